/*
 * Adjusts a model's density volume so that its computed tensor components come closer to the
 * measured ones. The constructor copies the measured grids, masks the nodes where all six have
 * data and splits those nodes into shares. computeForwardModel must then run, since it supplies
 * the computed grids that update_XC_CG starts from. The update lets the shares fill a common
 * change volume in parallel, spreads each layer of it over the whole grid and adds it to the input
 * density. New computed grids need another computeForwardModel call.
 */
#include "Gravity/GravityModel_Inversion.h"

#include "Gravity/GMI_Thread.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/gravity_units.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravitymodel";

} // namespace

// The position in this list is the index c used for the measured, computed, difference and
// correlation grids, so the order must match wherever c is used.
const char* const GravityModel_Inversion::Components[6] = {"Txx", "Txy", "Txz", "Tyy", "Tyz", "Tzz"};

GravityModel_Inversion::GravityModel_Inversion(std::shared_ptr<GravityProject> project,
                                               std::shared_ptr<GravityModel> model, int smoothHalfWidth)
    : m_project(std::move(project)), m_model(std::move(model))
{
    // The model parameter has been moved from by now, so the body has to go through m_model.
    GravityModel& m = *m_model;
    m_numX = m.m_numX;
    m_numY = m.m_numY;
    m_numZ = m.m_numZ;
    m_update = std::make_shared<Array_Double_3D>(m_numX, m_numY, m_numZ);
    std::cout << "GravityModel_Inversion::GravityModel_Inversion  m_numX " << m_numX << std::endl;
    std::cout << "GravityModel_Inversion::GravityModel_Inversion  m_numY " << m_numY << std::endl;
    for (int c = 0; c < 6; ++c) {
        // Cloned because the smoothing below works in place and would otherwise alter the model's
        // own grid.
        m_measured[c] = m.grid_get(Components[c])->clone();
        if (smoothHalfWidth > 0)
            m_measured[c]->m_values->smooth(smoothHalfWidth);
    }
    m_mask = Array_Bool_2D::instance(std::max(m_numX, 1), std::max(m_numY, 1));
    m_numValid = 0;
    std::cout << "GravityModel_Inversion::GravityModel_Inversion  m_numValid " << m_numValid << std::endl;
    for (int i = 0; i < m_numX; ++i)
        for (int j = 0; j < m_numY; ++j) {
            // A node missing from even one component is left out, as its tensor would be
            // incomplete.
            bool valid = true;
            for (const auto& grid : m_measured)
                valid = valid && grid->valid(i, j);
            if (valid) {
                m_mask->put(i, j, true);
                ++m_numValid;
            }
        }
    std::cout << "GravityModel_Inversion::GravityModel_Inversion  m_numValid " << m_numValid << std::endl;

    const int threads = std::max(1, Tools_System::maxThreads());
    // Nodes per share: 700 valid nodes on 8 threads give 700 / 7 + 10 = 110, hence six full shares
    // and one of 40. The inner max keeps the divisor at 1 on a single thread.
    const int32_t size = m_numValid / std::max(threads - 1, 1) + 10;
    // One share exists even when no node is valid, which the later use of front() and back()
    // relies on.
    m_shares.push_back(std::make_shared<GMI_Thread>());
    for (int i = 0; i < m_numX; ++i)
        for (int j = 0; j < m_numY; ++j) {
            if (!m_mask->get(i, j))
                continue;
            m_shares.back()->m_nodes.emplace_back(i, j);
            // The next share is opened as soon as one is full, so the last can stay empty: 175
            // nodes on 8 threads make five shares of 35 and a sixth without nodes.
            if (static_cast<int32_t>(m_shares.back()->m_nodes.size()) >= size)
                m_shares.push_back(std::make_shared<GMI_Thread>());
        }
    // These are starting values. update_XC_CG replaces the window and fetches the volumes it needs
    // again, while the mask, sizes, surface and unit factor stay as set here.
    for (const auto& share : m_shares) {
        share->m_window = 30;
        share->m_mask = m_mask;
        share->m_numX = m_numX;
        share->m_numY = m_numY;
        share->m_numZ = m_numZ;
        share->m_density = m.volume_get(WG::Density);
        share->m_prismCenterZ = m.volume_get(WG::PrismCenterZ);
        share->m_prismHeight = m.volume_get(WG::PrismHeight);
        share->m_surface = m.grid_get(WG::Surface);
        share->m_acquisition = m.grid_get(WG::AcquisitionElevation);
        share->m_size = m.m_size;
        share->m_toMetres = gravity_metresPerUnit(m.m_units);
    }
}

void GravityModel_Inversion::computeForwardModel(int radius, const std::string& densityName)
{
    GravityModel& m = *m_model;
    m.computeForward_Integration("Inversion", radius, densityName);
    for (int c = 0; c < 6; ++c) {
        // The forward run is given the suffix "Inversion", and its grids are looked up as, for
        // example, "Txx_Inversion".
        m_computed[c] = m.grid_get(std::string(Components[c]) + "_Inversion");
        m_difference[c] = GravityModel_Grid::weightedDifference(m_computed[c], m_measured[c]);
        m_crossCorr[c] = GravityModel_Grid::crossCorr(m_computed[c], m_measured[c], 13);
    }
    const char* const labels[6] = {"txx", "txy", "txz", "tyy", "tyz", "tzz"};
    // The average was set when the comparison was built, so it covers only nodes that had a
    // result.
    for (int c = 0; c < 6; ++c)
        std::cout << "GravityModel_Inversion::computeForwardModel m_" << labels[c] << "_error  "
                  << m_difference[c]->m_averageAbs << std::endl;
    for (int c = 0; c < 6; ++c) {
        m_crossCorr[c]->computeStatistics();
        std::cout << "GravityModel_Inversion::computeForwardModel m_" << labels[c] << "_xc  "
                  << m_crossCorr[c]->m_average << std::endl;
    }
}

void GravityModel_Inversion::update_GS(const std::string& inputName, const std::string& outputName)
{
    m_inputName = inputName;
    m_outputName = outputName;
}

void GravityModel_Inversion::update_XC_CG(int window, int firstLayer, int lastLayer, int smoothHalfWidth,
                                          double step, const std::string& inputName, const std::string& outputName)
{
    GravityModel& m = *m_model;
    m_window = window;
    m_inputName = inputName;
    m_outputName = outputName;
    // The last layer is limited first and then bounds the first one, so the range is never
    // reversed: with 20 layers, a request for 25 to 30 becomes layer 19 alone.
    const int last = std::clamp(lastLayer, 0, std::max(m_numZ - 1, 0));
    const int first = std::clamp(firstLayer, 0, last);

    // The update starts from the computed grids of a forward computation.
    if (!m_computed[0]) {
        Errors::handle("Density update before any forward computation", __LINE__, kSource);
        return;
    }
    if (!m.forward_inputsFit(inputName))
        return;
    // The shares address the grids by model node, so each must cover m_numX × m_numY; larger grids
    // pass.
    for (int c = 0; c < 6; ++c)
        for (const auto& grid : {m_computed[c], m_measured[c]})
            if (!grid->readOk() || grid->m_values->m_length1 < m_numX || grid->m_values->m_length2 < m_numY) {
                Errors::handle("Density update: the tensor grids do not fit the model", __LINE__, kSource);
                return;
            }

    // The change volume is kept between calls, so results of an earlier update are wiped before
    // the shares write.
    m_update->clear(0.0);
    m_shares.front()->m_verbose = true;
    for (const auto& share : m_shares) {
        share->m_window = window;
        share->m_update = m_update;
        share->m_firstLayer = first;
        share->m_lastLayer = last;
        share->m_step = static_cast<float>(step);
        share->m_inputName = inputName;
        share->m_outputName = outputName;
        // The input volume may be another than the density set in the constructor, so it is looked
        // up by name here.
        share->m_density = m.volume_get(inputName);
        share->m_prismCenterZ = m.volume_get(WG::PrismCenterZ);
        share->m_prismHeight = m.volume_get(WG::PrismHeight);
        share->m_acquisition = m.grid_get(WG::AcquisitionElevation);
        for (int c = 0; c < 6; ++c) {
            share->m_measured[c] = m_measured[c];
            // Each share gets its own copy of the computed values, so shares running together do
            // not disturb one another; seven shares hold 42 arrays. The measured grids are shared
            // between them.
            share->m_computed[c] = m_computed[c]->m_values->clone();
        }
    }
    // Each share writes its own copies and the update cells of its own nodes.
    BoundedRunner::run(static_cast<int32_t>(m_shares.size()),
                       [this](int32_t k) { m_shares[static_cast<size_t>(k)]->run_xc_cg(); });
    m_update->m_rangeStale = true;

    auto change = m.volume_get("CG_Change");
    auto in = m.volume_get(inputName);
    auto out = m.volume_get(outputName);
    // The output starts as a copy of the input, but only in the chosen layers; the others keep
    // what the output volume already held.
    for (int k = first; k <= last; ++k)
        for (int i = 0; i < m_numX; ++i)
            for (int j = 0; j < m_numY; ++j)
                out->put(i, j, k, in->get(i, j, k));

    Interpolator_EmptyGrid layer(m_numX, m_numY);
    for (int k = first; k <= last; ++k) {
        // One interpolator serves all layers, so it must be emptied before the nodes of the next
        // layer go in.
        layer.clear();
        int64_t added = 0;
        for (const auto& share : m_shares)
            for (const auto& [row, column] : share->m_nodes) {
                layer.add(row, column, static_cast<float>(m_update->get(row, column, k)), 1.0f);
                ++added;
            }
        // Without a node the interpolator would hand back an earlier layer: no change instead.
        std::shared_ptr<Array_Float_2D> filled;
        if (added > 0) {
            filled = layer.finish(10, false);
            if (smoothHalfWidth > 0)
                filled->smooth(smoothHalfWidth);
        }
        // Every cell of the layer gets a change here, including cells outside the mask, which take
        // theirs from the filled layer.
        for (int i = 0; i < m_numX; ++i)
            for (int j = 0; j < m_numY; ++j)
                change->put(i, j, k, filled ? filled->m_data[i][j] : 0.0f);
    }
    for (int i = 0; i < m_numX; ++i)
        for (int j = 0; j < m_numY; ++j)
            for (int k = first; k <= last; ++k) {
                // out still holds the input density here. The sum is limited to 1.61 to 2.7: 2.65
                // + 0.10 is stored as 2.7 and 1.65 - 0.10 as 1.61. The change volume keeps the
                // unlimited value, so output minus input can differ from it.
                const float v = change->get(i, j, k) + out->get(i, j, k);
                out->put(i, j, k, v < 1.61f ? 1.61f : (v > 2.7f ? 2.7f : v));
            }
}

} // namespace Velmora
