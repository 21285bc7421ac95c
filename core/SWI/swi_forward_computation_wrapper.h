#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_1D;
class Array_Double_2D;
class Array_I32_1D;
class SWI_Inversion_Results_Shot;
class swi_forward_computation;

// One layered model with its dispersion grids and results: compute scans 200 trial velocities
// at 100 wavelengths for up to 5 modes, and get_points gives a mode as (frequency, phase
// velocity) pairs. The caller fills the model arrays (or takes them from an inverted model).
class swi_forward_computation_wrapper {
public:
    explicit swi_forward_computation_wrapper(int n);
    explicit swi_forward_computation_wrapper(const std::shared_ptr<SWI_Inversion_Results_Shot>& model);
    ~swi_forward_computation_wrapper();

    swi_forward_computation_wrapper(const swi_forward_computation_wrapper&) = delete;
    swi_forward_computation_wrapper& operator=(const swi_forward_computation_wrapper&) = delete;

    // Wavelengths of a wave at 0.8 × minVelocity at evenly spaced frequencies, velocities from
    // 0.5 × minVelocity to 1.3 × maxVelocity; a point's frequency is its velocity over its
    // wavelength.
    void compute(double minFrequency, double maxFrequency, double minVelocity, double maxVelocity);
    // The found roots of a mode in increasing wavelength index; empty for a mode outside
    // 0 .. mode count - 1 or before compute.
    std::vector<std::pair<double, double>> get_points(int mode);

    std::shared_ptr<swi_forward_computation> m_solver;
    int32_t m_layerCount = 0;
    double m_unused = 0.3;
    int32_t m_wavelengthCount = 100;
    int32_t m_velocityCount = 100;
    std::shared_ptr<Array_Double_1D> m_thickness;
    std::shared_ptr<Array_Double_1D> m_vp;
    std::shared_ptr<Array_Double_1D> m_vs;
    std::shared_ptr<Array_Double_1D> m_density;
    std::shared_ptr<Array_Double_1D> m_wavelengths;
    std::shared_ptr<Array_Double_2D> m_curveWavelength;
    std::shared_ptr<Array_Double_2D> m_curveVelocity;
    std::shared_ptr<Array_Double_2D> m_curveFrequency;
    std::shared_ptr<Array_Bool_2D> m_curveFound;
    std::shared_ptr<Array_I32_1D> m_rootCount;
    int32_t m_modeCount = 5;
    std::shared_ptr<Array_Double_1D> m_velocityScan;
    bool m_computed = false;
};

} // namespace Velmora
