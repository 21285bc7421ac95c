/*
 * Converts each sample of the zero-offset axis into the recorded time at which the trace has to be
 * read, then resamples the trace at those times. The compute forms overwrite m_inputTimes from a
 * constant or per-sample velocity, with or without eta, and compute_stretch derives m_stretch from
 * it. setInputData uses both arrays, so they must be current before it runs. The arrays are
 * reused, so each call replaces the previous result.
 */
#include "Velocity/Moveout.h"

#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"

#include <cmath>

namespace Velmora {

namespace {
constexpr const char* kSource = "Velocity/moveout";
constexpr float kMaxStretch = 5.0f;
} // namespace

Moveout::Moveout(float t0, float dt, int n) : m_t0(t0), m_dt(dt), m_n(n)
{
    // The stretch ratio of sample 0 copies sample 1's, so the axis needs two samples.
    if (n < 2) {
        Errors::handle("Moveout sample count below 2, using 2", __LINE__, kSource);
        m_n = 2;
    }
    m_stretch = Array_Float_1D::instance(static_cast<uint64_t>(m_n));
    m_inputTimes = Array_Float_1D::instance(static_cast<uint64_t>(m_n));
    m_output = Array_Float_1D::instance(static_cast<uint64_t>(m_n));
    m_interpolator = CubicArrayInterpolator1D::instance();
    noMoveout();
}

void Moveout::noMoveout()
{
    float* times = m_inputTimes->m_data;
    for (int32_t i = 0; i < m_n; ++i)
        times[i] = m_t0 + static_cast<float>(i) * m_dt;
}

// The length is compared with an array made by the same factory, not with m_n, because a very
// short request is raised to a minimum length.
bool Moveout::arrayUsable(const std::shared_ptr<Array_Float_1D>& array, const char* nullMessage, int32_t line)
{
    if (!array) {
        Errors::handle(nullMessage, line, kSource);
        return false;
    }
    if (array->length() != m_inputTimes->length()) {
        Errors::handle("Incorrect lengths", line, kSource);
        return false;
    }
    return true;
}

void Moveout::velocity_times(float offset, const float* velocity, float velocityConstant)
{
    float* times = m_inputTimes->m_data;
    const double x2 = static_cast<double>(offset) * offset;
    for (int32_t i = 0; i < m_n; ++i) {
        const float t = m_t0 + static_cast<float>(i) * m_dt;
        const float v = velocity ? velocity[i] : velocityConstant;
        // Velocities below 1, zero included, leave the sample unmoved, which also keeps the
        // division finite. Otherwise t in ms is squared to s² by 1e-6: t 1000, offset 1500 and
        // velocity 2000 give 1000·√(1 + 0.5625) = 1250 ms.
        if (v < 1.0f)
            times[i] = t;
        else
            times[i] = static_cast<float>(
                1000.0 * std::sqrt(static_cast<double>(t) * t * 1e-6 + x2 / (static_cast<double>(v) * v)));
    }
}

void Moveout::compute_velocity(bool withStretch, float offset, float velocity)
{
    velocity_times(offset, nullptr, velocity);
    if (withStretch)
        compute_stretch();
}

void Moveout::compute_velocity(bool withStretch, float offset, std::shared_ptr<Array_Float_1D> velocity)
{
    if (!arrayUsable(velocity, "Bad v", __LINE__))
        noMoveout();
    else
        velocity_times(offset, velocity->m_data, 0);
    // This runs after a rejected array too, so the ratios then match the unmoved times instead of
    // staying those of an earlier call.
    if (withStretch)
        compute_stretch();
}

void Moveout::eta_times(float offset, const float* velocity, float velocityConstant, const float* eta,
                        float etaConstant)
{
    float* times = m_inputTimes->m_data;
    const double x2 = static_cast<double>(offset) * offset;
    const double x4 = x2 * x2;
    for (int32_t i = 0; i < m_n; ++i) {
        const double t = m_t0 + static_cast<float>(i) * m_dt;
        const double v = velocity ? velocity[i] : velocityConstant;
        const double e = eta ? eta[i] : etaConstant;
        const double t02 = t * t * 1e-6;
        // The 1e-20 keeps the inner quotient finite when offset and time are both 0. For t 1000,
        // offset 2000, velocity 2000 and eta 0.1, u is 1.909 and the time about 1382 ms, against
        // 1414 ms with eta 0.
        const double u = t02 + (x2 - 2.0 * e * x4 / ((1.0 + 2.0 * e) * x2 + t02 * v * v + 1e-20)) / (v * v);
        // NaN fails the test as well.
        times[i] = u > 0 ? static_cast<float>(1000.0 * std::sqrt(u)) : 0.0f;
    }
}

void Moveout::compute_velocity_eta(bool withStretch, float offset, float velocity, std::shared_ptr<Array_Float_1D> eta)
{
    if (!arrayUsable(eta, "Bad eta", __LINE__))
        noMoveout();
    else
        eta_times(offset, nullptr, velocity, eta->m_data, 0);
    if (withStretch)
        compute_stretch();
}

void Moveout::compute_velocity_eta(bool withStretch, float offset, std::shared_ptr<Array_Float_1D> velocity,
                                   std::shared_ptr<Array_Float_1D> eta)
{
    if (!arrayUsable(velocity, "Bad v", __LINE__) || !arrayUsable(eta, "Bad eta", __LINE__))
        noMoveout();
    else
        eta_times(offset, velocity->m_data, 0, eta->m_data, 0);
    if (withStretch)
        compute_stretch();
}

void Moveout::compute_velocity_eta(bool withStretch, float offset, std::shared_ptr<Array_Float_1D> velocity, float eta)
{
    if (!arrayUsable(velocity, "Bad v", __LINE__))
        noMoveout();
    else
        eta_times(offset, velocity->m_data, 0, nullptr, eta);
    if (withStretch)
        compute_stretch();
}

void Moveout::compute_stretch()
{
    float* ratio = m_stretch->m_data;
    const float* times = m_inputTimes->m_data;
    for (int32_t i = 1; i < m_n; ++i) {
        const float t = m_t0 + static_cast<float>(i) * m_dt;
        // Near time zero the quotient would grow without bound, so times up to 0.1 ms, negative
        // ones included, take the cap directly.
        if (t > 0.1f) {
            const float r = times[i] / t;
            ratio[i] = r > kMaxStretch ? kMaxStretch : r;
        } else {
            ratio[i] = kMaxStretch;
        }
    }
    ratio[0] = ratio[1];
}

// Searches from the end for the last sample whose ratio reaches the limit. With 25 percent and
// ratios 5, 1.6, 1.3, 1.2, 1.1 the result is 2: samples 0 and 1 are muted, sample 2 is kept.
int Moveout::stretch_sample(float stretchPercent)
{
    const float limit = 1.0f + 0.01f * stretchPercent;
    const float* ratio = m_stretch->m_data;
    int32_t i = m_n - 1;
    for (; i > 0; --i) {
        const float r = ratio[i];
        // Written as a negation so that a NaN ratio also ends the search and counts as stretched.
        if (!(r < limit))
            break;
    }
    return i;
}

void Moveout::fillOutput(float* output, const float* inputTimes, int n, int muteIndex,
                         CubicArrayInterpolator1D& interpolator)
{
    for (int32_t j = 0; j < n; ++j)
        output[j] = j < muteIndex ? 0.0f : interpolator.interpolate(inputTimes[j]);
}

// The mute is taken from m_stretch as it stands: after a compute call without stretch,
// compute_stretch has to run first, or the ratios belong to older times.
void Moveout::setInputData(std::shared_ptr<Array_Float_1D> samples, float traceT0, float traceDt, float stretchPercent)
{
    m_interpolator->prepareInput(samples, traceT0, traceDt);
    m_muteIndex = stretch_sample(stretchPercent);
    fillOutput(m_output->m_data, m_inputTimes->m_data, m_n, m_muteIndex, *m_interpolator);
}

} // namespace Velmora
