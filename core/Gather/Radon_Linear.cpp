/*
 * Stacks a gather along straight lines of time against offset into a panel of velocity by
 * intercept time, and spreads such a panel back over the traces. The calls build on each other:
 * insert_gather keeps a clone with one interpolator per trace, forward fills the panel through
 * simple_sum and keeps one interpolator per velocity row, and simple_inverse reads those rows. A
 * new gather or a new forward call drops the earlier rows, so the inverse needs a forward run
 * after each insert_gather.
 */
#include "Gather/Radon_Linear.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>

namespace Velmora {

namespace {

// The cubic interpolator needs 4 samples; shorter series read 0 everywhere instead of being
// reported once per trace or row.
std::shared_ptr<CubicArrayInterpolator1D> prepared(const std::shared_ptr<Array_Float_1D>& samples, float x0,
                                                   float dx)
{
    auto interpolator = CubicArrayInterpolator1D::instance();
    if (samples && samples->m_length >= 4)
        interpolator->prepareInput(samples, x0, dx);
    return interpolator;
}

} // namespace

Radon_Linear::~Radon_Linear() = default;

// State is cleared before the checks, so a gather that is turned down leaves nothing of the
// previous one to transform.
void Radon_Linear::insert_gather(const std::shared_ptr<Gather>& gather)
{
    m_gather.reset();
    m_panel.reset();
    m_traceInterpolators.clear();
    m_offsets.clear();
    m_rowInterpolators.clear();
    m_rowVelocities.clear();
    if (!gather || gather->traceCount() < 3 || !gather->m_dictionary ||
        !gather->m_dictionary->exists("Trace", "Offset"))
        return;
    m_gather = gather->clone();
    const int32_t slot = m_gather->m_dictionary->index("Trace", "Offset", DataType::Float64);
    for (int j = 0; j < m_gather->traceCount(); ++j) {
        auto trace = m_gather->getTrace(j, false);
        // Offsets and interpolators are pushed in pairs, because simple_sum matches them by index.
        m_offsets.push_back(trace->getHeader_Double(slot));
        m_traceInterpolators.push_back(prepared(trace->m_samples, 0, trace->m_sampleInterval));
    }
}

double Radon_Linear::simple_sum(double tau, double velocity)
{
    if (m_traceInterpolators.empty() || velocity == 0)
        return 0;
    double sum = 0;
    for (size_t j = 0; j < m_traceInterpolators.size(); ++j) {
        // The factor 1000 turns seconds into ms: offset 500, velocity 2000 and tau 100 read the
        // trace at 250 + 100 = 350 ms.
        const double t = 1000 * m_offsets[j] / velocity + tau;
        sum += m_traceInterpolators[j]->interpolate(static_cast<float>(t));
    }
    // Divides by the number of traces, including those too short to interpolate, which add 0.
    return sum / static_cast<double>(m_traceInterpolators.size());
}

void Radon_Linear::forward(double tauStart, double tauEnd, int32_t tauCount, double velocityStart,
                           double velocityEnd, int32_t velocityCount)
{
    m_rowInterpolators.clear();
    m_rowVelocities.clear();
    if (!m_gather)
        return;
    if (tauCount < 2 || velocityCount < 2) {
        Errors::handle("Radon_Linear::forward needs at least 2 intercept times and 2 velocities", __LINE__,
                       "Shared/radon_linear");
        return;
    }
    const double velocityStep = (velocityEnd - velocityStart) / (velocityCount - 1);
    for (int32_t k = 0; k < velocityCount; ++k) {
        // The whole velocity axis is tested before anything is stored, since simple_sum and the
        // inverse divide by it. From -1000 to 1000, 5 velocities step by 500 and hit 0 at k = 2,
        // while 4 velocities step over it.
        if (velocityStart + k * velocityStep == 0) {
            Errors::handle("Radon_Linear::forward velocity of 0", __LINE__, "Shared/radon_linear");
            return;
        }
    }
    m_tauStart = tauStart;
    m_tauEnd = tauEnd;
    m_tauCount = tauCount;
    m_velocityStart = velocityStart;
    m_velocityEnd = velocityEnd;
    m_velocityCount = velocityCount;
    m_panel = Array_Float_2D::instance(velocityCount, tauCount);
    // Both ends belong to the axis: 0 to 1000 with 251 times gives a step of 4.
    const double tauStep = (tauEnd - tauStart) / (tauCount - 1);
    auto row = Array_Float_1D::instance(static_cast<uint64_t>(tauCount));
    row->confirm_length(static_cast<uint64_t>(tauCount));
    for (int32_t k = 0; k < velocityCount; ++k) {
        const double v = velocityStart + k * velocityStep;
        for (int32_t i = 0; i < tauCount; ++i) {
            const float value = static_cast<float>(simple_sum(tauStart + i * tauStep, v));
            m_panel->m_data[k][i] = value;
            row->m_data[i] = value;
        }
        row->m_rangeStale = true;
        m_rowInterpolators.push_back(prepared(row, static_cast<float>(tauStart), static_cast<float>(tauStep)));
        m_rowVelocities.push_back(v);
    }
    m_panel->m_rangeStale = true;
}

void Radon_Linear::simple_inverse(double velocityMin, double velocityMax)
{
    // Without at least two rows from forward, the result stays this new gather.
    m_inverse = Gather::instance();
    if (m_rowInterpolators.size() < 2 || !m_gather)
        return;
    m_inverse = m_gather->clone();
    const int32_t slot = m_inverse->m_dictionary->index("Trace", "Offset", DataType::Float64);
    for (int j = 0; j < m_inverse->traceCount(); ++j) {
        auto trace = m_inverse->getTrace(j, false);
        const double x = trace->getHeader_Double(slot);
        const double dt = trace->m_sampleInterval;
        if (!trace->m_samples)
            continue;
        float* out = trace->m_samples->data();
        for (uint64_t i = 0; i < trace->m_samples->m_length; ++i) {
            const double t = static_cast<double>(i) * dt;
            double sum = 0;
            for (size_t k = 0; k < m_rowInterpolators.size(); ++k) {
                const double v = m_rowVelocities[k];
                // Both limits are inclusive; with no velocity inside them the trace is filled with
                // zeros.
                if (v < velocityMin || v > velocityMax)
                    continue;
                // Undoes the shift of simple_sum: t = 350, x = 500 and v = 2000 read the row at
                // tau 100. The sum is not divided by the number of rows, so its size depends on
                // how many velocities pass the limits.
                sum += m_rowInterpolators[k]->interpolate(static_cast<float>(t - 1000 * x / v));
            }
            out[i] = static_cast<float>(sum);
        }
    }
}

} // namespace Velmora
