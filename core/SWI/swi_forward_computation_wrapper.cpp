/*
 * Sets up the model arrays and result grids for a layered-model dispersion solve, runs the solver
 * over them and turns its roots into frequency and velocity pairs. Both constructors size every
 * array from the layer count and the grid counts, so those counts must not change afterwards.
 * Model values have to be in place before compute, which builds the scan grids, calls the solver
 * and derives frequencies. get_points then reads only cells whose found flag is set.
 */
#include "SWI/swi_forward_computation_wrapper.h"

#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/swi_forward_computation.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include <algorithm>

namespace Velmora {

swi_forward_computation_wrapper::swi_forward_computation_wrapper(int n)
    : m_solver(std::make_shared<swi_forward_computation>()), m_layerCount(std::max(n, 0))
{
    const auto layers = static_cast<uint64_t>(m_layerCount);
    m_thickness = Array_Double_1D::instance(layers);
    m_vp = Array_Double_1D::instance(layers + 1);
    m_vs = Array_Double_1D::instance(layers + 1);
    m_density = Array_Double_1D::instance(layers + 1);
    // Until the caller fills them, the model arrays hold zeros, including the extra half-space
    // entry.
    for (const auto& a : {m_thickness, m_vp, m_vs, m_density})
        a->clear(0.0);
    m_wavelengths = Array_Double_1D::instance(static_cast<uint64_t>(m_wavelengthCount));
    m_curveWavelength = Array_Double_2D::instance(m_wavelengthCount, m_modeCount);
    m_curveVelocity = Array_Double_2D::instance(m_wavelengthCount, m_modeCount);
    m_curveFrequency = Array_Double_2D::instance(m_wavelengthCount, m_modeCount);
    m_curveFound = Array_Bool_2D::instance(m_wavelengthCount, m_modeCount);
    m_curveFound->clear(false);
    m_rootCount = Array_I32_1D::instance(static_cast<uint64_t>(m_wavelengthCount));
    // Replaces the header's default of 100 and must precede the allocation below, which takes its
    // length from it.
    m_velocityCount = 200;
    m_velocityScan = Array_Double_1D::instance(static_cast<uint64_t>(m_velocityCount));
}

// A null model becomes a zero-layer one, leaving just the zeroed half-space entry.
swi_forward_computation_wrapper::swi_forward_computation_wrapper(const std::shared_ptr<SWI_Inversion_Results_Shot>& model)
    : swi_forward_computation_wrapper(model ? model->N : 0)
{
    if (!model)
        return;
    // Source arrays that are null or shorter than count are padded with 0.0 instead of being read
    // past their end.
    auto copy = [](const std::shared_ptr<Array_Double_1D>& from, const std::shared_ptr<Array_Double_1D>& to, int count) {
        for (int i = 0; i < count; ++i)
            to->m_data[i] = from && static_cast<uint64_t>(i) < from->m_length ? from->m_data[i] : 0.0;
    };
    copy(model->Vp, m_vp, m_layerCount + 1);
    copy(model->Vs, m_vs, m_layerCount + 1);
    copy(model->Rho, m_density, m_layerCount + 1);
    copy(model->H, m_thickness, m_layerCount);
}

swi_forward_computation_wrapper::~swi_forward_computation_wrapper() = default;

void swi_forward_computation_wrapper::compute(double minFrequency, double maxFrequency, double minVelocity,
                                              double maxVelocity)
{
    const int32_t W = m_wavelengthCount;
    const int32_t V = m_velocityCount;
    // With minVelocity 100 and frequencies 5 to 50, wavelengths run from 80 / 5 = 16 down to 80 /
    // 50 = 1.6. minFrequency must not be zero, as the first entry divides by it.
    for (int32_t i = 0; i < W; ++i)
        m_wavelengths->m_data[i] = 0.8 * minVelocity / (minFrequency + i * (maxFrequency - minFrequency) / (W - 1));
    for (int32_t j = 0; j < V; ++j)
        m_velocityScan->m_data[j] = 0.5 * minVelocity + j * (1.3 * maxVelocity - 0.5 * minVelocity) / (V - 1);
    m_solver->m_option1 = false;
    // Detail mode keeps the scan on the calling thread, whatever m_threads says, and leaves its
    // lines in the solver's m_details.
    m_solver->m_option2 = true;
    m_solver->compute_dispersion_curves(m_modeCount, m_rootCount, m_curveFound, m_curveVelocity, m_curveWavelength,
                                        m_velocityScan, m_wavelengths, m_thickness, m_vp, m_vs, m_density,
                                        m_layerCount);
    // A root at velocity 200 and wavelength 16 gets frequency 12.5, not the frequency that
    // generated the wavelength. Cells without a root are skipped because their velocity is only a
    // placeholder.
    for (int32_t i = 0; i < W; ++i)
        for (int32_t m = 0; m < m_modeCount; ++m)
            if (m_curveFound->m_data[i][m])
                m_curveFrequency->m_data[i][m] = m_curveVelocity->m_data[i][m] / m_curveWavelength->m_data[i][m];
    m_computed = true;
}

std::vector<std::pair<double, double>> swi_forward_computation_wrapper::get_points(int mode)
{
    std::vector<std::pair<double, double>> points;
    if (!m_computed || mode < 0 || mode >= m_modeCount)
        return points;
    for (int32_t i = 0; i < m_wavelengthCount; ++i)
        if (m_curveFound->m_data[i][mode])
            points.emplace_back(m_curveFrequency->m_data[i][mode], m_curveVelocity->m_data[i][mode]);
    return points;
}

} // namespace Velmora
