#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class CubicArrayInterpolator1D;

// Normal moveout of one trace onto a fixed zero-offset axis (t0 + i·dt, n samples, ms): the input
// times come from one of the compute_velocity forms (always with the stretch ratios), then
// setInputData fills the output trace, zero before the stretch-mute index. Not shared between
// threads. After a "Bad v", "Bad eta" or "Incorrect lengths" report the input times are the output
// times (no moveout).
class Moveout {
public:
    Moveout(float t0, float dt, int n);

    void compute_velocity(bool withStretch, float offset, float velocity);
    void compute_velocity(bool withStretch, float offset, std::shared_ptr<Array_Float_1D> velocity);
    void compute_velocity_eta(bool withStretch, float offset, float velocity, std::shared_ptr<Array_Float_1D> eta);
    void compute_velocity_eta(bool withStretch, float offset, std::shared_ptr<Array_Float_1D> velocity,
                              std::shared_ptr<Array_Float_1D> eta);
    void compute_velocity_eta(bool withStretch, float offset, std::shared_ptr<Array_Float_1D> velocity, float eta);
    void compute_stretch();
    int stretch_sample(float stretchPercent);
    void setInputData(std::shared_ptr<Array_Float_1D> samples, float traceT0, float traceDt, float stretchPercent);

    // Output sample j from the prepared interpolator: 0 before the mute index.
    static void fillOutput(float* output, const float* inputTimes, int n, int muteIndex,
                           CubicArrayInterpolator1D& interpolator);

    float m_t0 = 0;
    float m_dt = 0;
    int32_t m_n = 2;
    std::shared_ptr<Array_Float_1D> m_stretch;
    std::shared_ptr<Array_Float_1D> m_inputTimes;
    std::shared_ptr<CubicArrayInterpolator1D> m_interpolator;
    std::shared_ptr<Array_Float_1D> m_output;
    int32_t m_muteIndex = 0;

private:
    // Whether an array of per-sample values can be read for every output sample; reported when not.
    bool arrayUsable(const std::shared_ptr<Array_Float_1D>& array, const char* nullMessage, int32_t line);
    void noMoveout();
    // Input times of the hyperbola, from the per-sample velocities or, when null, the constant.
    void velocity_times(float offset, const float* velocity, float velocityConstant);
    void eta_times(float offset, const float* velocity, float velocityConstant, const float* eta,
                   float etaConstant);
};

} // namespace Velmora
