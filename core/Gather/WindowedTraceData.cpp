#include "Gather/WindowedTraceData.h"

#include "Gather/Trace.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Gather/DominantFrequency_V2.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/gather";

// The interpolator needs this many samples; shorter copies give a window of zeros.
constexpr uint64_t kInterpolatorMinimum = 4;

} // namespace

WindowedTraceData::WindowedTraceData()
    : m_traceCopy(Array_Float_1D::instance(Array_Float_1D::MinimumLength)),
      m_windowSamples(Array_Float_1D::instance(Array_Float_1D::MinimumLength)),
      m_interpolator(std::make_shared<LinearArrayInterpolator1D>()),
      m_sineFit(DominantFrequency_V2::instance())
{
}

WindowedTraceData::~WindowedTraceData() = default;

void WindowedTraceData::prepareInterpolator()
{
    // A 3-sample trace is valid input here but below what the interpolator accepts; asking it
    // anyway would report once per trace, and a gather of such traces would end the process.
    if (m_traceCopy->length() < kInterpolatorMinimum) {
        m_interpolator = std::make_shared<LinearArrayInterpolator1D>();
        return;
    }
    m_interpolator->prepareInput(m_traceCopy, m_traceTime0, m_traceInterval);
}

void WindowedTraceData::insertTrace(std::shared_ptr<Trace> trace, float windowStart, float windowInterval,
                                    int32_t count)
{
    m_ready = false;
    m_fitValid = false;
    m_sineToResidual = 0;
    m_thirdEnergy = {0.0, 0.0, 0.0};

    if (!trace || !trace->m_samples)
        return;
    m_sourceTrace = std::move(trace);
    const std::shared_ptr<Array_Float_1D>& samples = m_sourceTrace->m_samples;
    if (samples->length() <= 2)
        return;
    if (count < 1) {
        Errors::handle("window sample count < 1", __LINE__, kSource);
        return;
    }

    if (m_traceCopy->length() != samples->length())
        m_traceCopy = Array_Float_1D::instance(samples->length());
    m_traceCopy->copy_from(samples);

    m_traceTime0 = m_sourceTrace->getCurrentTime0();
    m_traceInterval = m_sourceTrace->m_sampleInterval;
    prepareInterpolator();

    m_windowStart = windowStart;
    m_windowInterval = windowInterval;
    // The array type keeps at least its minimum length, so a short window holds extra values
    // that the energies below do not count.
    const uint64_t windowLength = std::max<uint64_t>(static_cast<uint64_t>(count), Array_Float_1D::MinimumLength);
    if (m_windowSamples->length() != windowLength)
        m_windowSamples = Array_Float_1D::instance(windowLength);
    m_interpolator->interpolate(m_windowSamples, windowStart, windowInterval);

    const int32_t third = count / 3;
    const float* w = m_windowSamples->data();
    for (int32_t k = 0; k < third; ++k) {
        const float a = w[k] * w[k];
        const float b = w[k + third] * w[k + third];
        const float c = w[k + 2 * third] * w[k + 2 * third];
        m_thirdEnergy[0] += a;
        m_thirdEnergy[1] += b;
        m_thirdEnergy[2] += c;
    }
    m_ready = true;
}

double WindowedTraceData::energy_ratio()
{
    const double e1 = m_thirdEnergy[0];
    const double e2 = m_thirdEnergy[1];
    const double e3 = m_thirdEnergy[2];
    // The floor keeps an all-zero window from dividing by zero: 0 / 1e-15 = 0.
    const double top = std::max({std::max(e1, 1e-15), e2, e3});
    return std::min({e1, e2, e3}) / top;
}

void WindowedTraceData::scale_by_energy_ratio()
{
    const double r = energy_ratio();
    const double s = 0.2 / (r + 0.2);
    m_traceCopy->multiply(static_cast<float>(s * s));
    prepareInterpolator();
}

void WindowedTraceData::dominant_frequency_compute()
{
    m_sineToResidual = 0;
    m_fitValid = false;
    if (!m_ready)
        return;
    m_sineFit->computeDominantFrequency(m_windowSamples);
    m_fitValid = m_sineFit->m_computed;
    if (m_fitValid && m_sineFit->m_energyOutput > 0)
        m_sineToResidual = m_sineFit->m_energySine / m_sineFit->m_energyOutput;
}

void WindowedTraceData::scale_by_dominant_frequency()
{
    if (!m_fitValid)
        return;
    const double s = 0.5 / (m_sineToResidual + 0.5);
    m_traceCopy->multiply(static_cast<float>(s * s));
    prepareInterpolator();
}

} // namespace Velmora
