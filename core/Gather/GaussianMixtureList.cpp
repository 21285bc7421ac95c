#include "Gather/GaussianMixtureList.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Gather/probabilitypicks";

// Every trace record carries its own list, so a gather of damaged picks would otherwise give
// one report per trace and the 101st would end the process.
struct ScopeState {
    bool active = false;
    bool silent = false;
    bool versionReported = false;
    bool sigmaReported = false;
};
thread_local ScopeState t_scope;

// Whether a report is due, given the list's own flag and the scope's flag of the same kind.
bool reportDue(bool& listFlag, bool& scopeFlag)
{
    if (listFlag)
        return false;
    listFlag = true;
    if (!t_scope.active)
        return true;
    if (t_scope.silent || scopeFlag)
        return false;
    scopeFlag = true;
    return true;
}
} // namespace

GaussianMixtureList::ReportScope::ReportScope(bool silent) : m_outer(!t_scope.active), m_wasSilent(t_scope.silent)
{
    if (m_outer)
        t_scope = ScopeState{true, silent, false, false};
    else if (silent)
        t_scope.silent = true;
}

GaussianMixtureList::ReportScope::~ReportScope()
{
    if (m_outer)
        t_scope = ScopeState{};
    else
        t_scope.silent = m_wasSilent;
}

GaussianMixtureList::GaussianMixtureList() = default;

GaussianMixtureList::GaussianMixtureList(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("0", __LINE__, kSource);
        return;
    }
    const uint64_t end = buffer->m_arrayLength;
    if (buffer->getInt32() != Version) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    const int32_t n = buffer->getInt32();
    if (!record_fits(*buffer, n, GaussianMixture::RecordBytes)) {
        Errors::handle("bad count", __LINE__, kSource);
        return;
    }
    m_list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (buffer->getInt32(buffer->m_position) != GaussianMixture::Version) {
            // The component stays in place without effect and the records after it are still read.
            reportBadVersion(__LINE__);
            buffer->m_position += GaussianMixture::RecordBytes;
            m_list.push_back(std::make_shared<GaussianMixture>(0.0f, 1.0f, 0.0f, 0.0f));
            continue;
        }
        auto component = std::make_shared<GaussianMixture>(buffer);
        if (!component->usable())
            reportBadSigma(__LINE__);
        m_list.push_back(component);
    }
    // A count read past the end is no empty list but a cut one.
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
}

void GaussianMixtureList::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Version);
    buffer->putInt32(static_cast<int32_t>(m_list.size()));
    for (const auto& component : m_list)
        component->serialize(buffer);
}

void GaussianMixtureList::reportBadSigma(int32_t line)
{
    if (reportDue(m_badSigmaReported, t_scope.sigmaReported))
        Errors::handle("bad sigma", line, kSource);
}

void GaussianMixtureList::reportBadVersion(int32_t line)
{
    if (reportDue(m_badVersionReported, t_scope.versionReported))
        Errors::handle("Bad version", line, kSource);
}

void GaussianMixtureList::add(float mean, float sigma, float weight, float fourth)
{
    // Also catches a NaN weight.
    if (!(weight >= MinimumWeight))
        weight = MinimumWeight;
    auto component = std::make_shared<GaussianMixture>(mean, sigma, weight, fourth);
    if (!component->usable())
        reportBadSigma(__LINE__);
    m_list.push_back(component);
}

std::shared_ptr<GaussianMixture> GaussianMixtureList::mixture(int32_t index)
{
    if (index < 0 || index >= count()) {
        Errors::handle("bad index", __LINE__, kSource);
        return nullptr;
    }
    return m_list[static_cast<size_t>(index)];
}

float GaussianMixtureList::probability(float time, float width)
{
    if (m_list.empty())
        return 0;
    const float h = width * 0.5f;
    float total = 0;
    float weights = 0;
    for (const auto& c : m_list) {
        // A component without a usable spread has no density: it takes no part.
        if (!c || !c->usable())
            continue;
        const float a = c->m_weight;
        weights += a;
        const float d = std::fabs(time - c->m_mean);
        const float reach = 3.0f * c->m_sigma;
        if (d > h + reach)
            continue;
        if (h > d + reach) {
            total += a;
            continue;
        }
        auto density = [&c](float t) {
            const float u = t - c->m_mean;
            return c->m_normalisation * std::exp(-c->m_exponentFactor * u * u);
        };
        // Trapezoid rule over the two halves of the window.
        total += a * h * (0.5f * density(time - h) + density(time) + 0.5f * density(time + h));
    }
    // Weights that cancel or vanish would give NaN or infinity.
    if (!(weights > 0))
        return 0;
    return total / weights;
}

void GaussianMixtureList::calculate_probability_distribution(const std::shared_ptr<Array_Float_1D>& out, float start,
                                                             float step)
{
    if (!out || out->m_length == 0 || !out->m_data)
        return;
    float* values = out->data();
    for (uint64_t i = 0; i < out->m_length; ++i)
        values[i] = probability(start + static_cast<float>(i) * step, step);
}

void GaussianMixtureList::copy_from_other_list(const std::shared_ptr<GaussianMixtureList>& other)
{
    // Taken before the own list is released, so that copying a list onto itself keeps it.
    std::vector<std::shared_ptr<GaussianMixture>> source;
    if (other)
        source = other->m_list;
    m_list.clear();
    for (const auto& c : source) {
        if (c)
            add(c->m_mean, c->m_sigma, c->m_weight, c->m_fourth);
    }
}

void GaussianMixtureList::sort_descend()
{
    std::sort(m_list.begin(), m_list.end(), sortProbabilityPick_descend);
}

void GaussianMixtureList::print()
{
    // Nothing to show: kept for callers that print every part of a trace.
}

bool sortProbabilityPick_descend(const std::shared_ptr<GaussianMixture>& a, const std::shared_ptr<GaussianMixture>& b)
{
    const bool aRanked = a && !std::isnan(a->m_weight);
    const bool bRanked = b && !std::isnan(b->m_weight);
    if (aRanked && bRanked)
        return a->m_weight > b->m_weight;
    return aRanked && !bRanked;
}

} // namespace Velmora
