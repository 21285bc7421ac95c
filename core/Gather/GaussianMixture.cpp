/*
 * Keeps one weighted normal density and moves it to and from a 16-byte record of version, mean,
 * sigma and weight. Every constructor path ends in compute_fac, which derives the two density
 * factors from the sigma, so code that changes m_sigma afterwards must call it again.
 */
#include "Gather/GaussianMixture.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Gather/probabilitypicks";
constexpr float kSqrtTwoPi = 2.5066282532517663f;
} // namespace

GaussianMixture::GaussianMixture(float mean, float sigma, float weight, float fourth)
    : m_mean(mean), m_sigma(sigma), m_weight(weight), m_fourth(fourth)
{
    compute_fac();
}

GaussianMixture::GaussianMixture(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("0", __LINE__, kSource);
        compute_fac();
        return;
    }
    const uint64_t end = buffer->m_arrayLength;
    const int32_t version = buffer->getInt32();
    // The three values are consumed whatever the version, so that a list read after a bad
    // component stays aligned on its records.
    const float mean = buffer->getFloatIEEE();
    const float sigma = buffer->getFloatIEEE();
    const float weight = buffer->getFloatIEEE();
    if (version != Version) {
        Errors::handle("Bad version", __LINE__, kSource);
        compute_fac(); // weight 0, sigma 1: present but without effect
        return;
    }
    m_mean = mean;
    m_sigma = sigma;
    m_weight = weight;
    compute_fac();
    // The values are already in place by now, so a cut record is reported but the component keeps
    // what was read.
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
}

void GaussianMixture::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    // The order must match the reads in the buffer constructor.
    buffer->putInt32(Version);
    buffer->putFloatIEEE(m_mean);
    buffer->putFloatIEEE(m_sigma);
    buffer->putFloatIEEE(m_weight);
}

bool GaussianMixture::usable() const
{
    // A NaN fails the first comparison, infinity the second.
    return m_sigma > 0 && std::isfinite(m_sigma);
}

void GaussianMixture::compute_fac()
{
    if (!usable()) {
        m_exponentFactor = 0;
        m_normalisation = 0;
        return;
    }
    // A sigma of 2 gives 0.5 / 4 = 0.125 here and about 0.199 for the normalisation.
    m_exponentFactor = 0.5f / (m_sigma * m_sigma);
    m_normalisation = 1.0f / (m_sigma * kSqrtTwoPi);
}

} // namespace Velmora
