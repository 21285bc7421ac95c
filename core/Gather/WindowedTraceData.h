#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class ArrayInterpolator1D;
class DominantFrequency_V2;
class Trace;

// Cuts a time window out of one trace, resampled onto its own axis, and measures how evenly
// its energy spreads over the window's three thirds and how well a single sine explains it.
// Either measure can damp a copy of the trace; the source trace is never changed. One object
// serves one trace at a time and takes no lock.
class WindowedTraceData {
public:
    WindowedTraceData();
    ~WindowedTraceData();

    WindowedTraceData(const WindowedTraceData&) = delete;
    WindowedTraceData& operator=(const WindowedTraceData&) = delete;

    // Copies the trace and resamples the window start + k × interval, k = 0 .. count − 1.
    void insertTrace(std::shared_ptr<Trace> trace, float windowStart, float windowInterval, int32_t count);

    // min(E1, E2, E3) / max(max(E1, 1e-15), E2, E3) over the window's thirds.
    double energy_ratio();
    // Multiplies the copy by (0.2 / (ratio + 0.2))², damping windows of even energy.
    void scale_by_energy_ratio();

    // Fits a single sine to the window; sets m_fitValid and m_sineToResidual.
    void dominant_frequency_compute();
    // Multiplies the copy by (0.5 / (sine-to-residual + 0.5))² when the last fit succeeded.
    void scale_by_dominant_frequency();

    bool m_ready = false;
    std::shared_ptr<Trace> m_sourceTrace;
    float m_traceTime0 = 0;
    float m_traceInterval = 0;
    std::shared_ptr<Array_Float_1D> m_traceCopy;
    float m_windowStart = 0;
    float m_windowInterval = 0;
    std::shared_ptr<Array_Float_1D> m_windowSamples;
    std::shared_ptr<ArrayInterpolator1D> m_interpolator;
    bool m_fitValid = false;
    // The single-sine estimator, kept across windows so that its work arrays are reused.
    std::shared_ptr<DominantFrequency_V2> m_sineFit;
    double m_sineToResidual = 0;
    // Sums of squares of the first, second and last third of the window.
    std::array<double, 3> m_thirdEnergy{0.0, 0.0, 0.0};

private:
    // Prepares the interpolator on the current copy; a copy too short to interpolate leaves it
    // unprepared, so the window reads 0.
    void prepareInterpolator();

};

} // namespace Velmora
