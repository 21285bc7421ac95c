#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_3D;
class GMI_Thread;
class GravityModel;
class GravityModel_Grid;
class GravityProject;

// Adjusts the density of a first-generation gravity model so that its forward-computed tensor
// grids match the measured ones: repeated steps of computeForwardModel (forward computation and
// comparison) and update_XC_CG (a trial of -step, 0, +step per cell, a parabola through the
// window misfits, the changes interpolated per layer and added, limited to 1.61..2.7 g/cm³).
// The measured grids, the mask of nodes valid in all six and the node shares are fixed at
// construction. Saving the changed volumes is the caller's.
class GravityModel_Inversion {
public:
    GravityModel_Inversion(std::shared_ptr<GravityProject> project, std::shared_ptr<GravityModel> model,
                           int smoothHalfWidth);

    void computeForwardModel(int radius, const std::string& densityName);
    // Needs the computed grids of an earlier computeForwardModel; without them it reports once
    // and changes nothing.
    void update_XC_CG(int window, int firstLayer, int lastLayer, int smoothHalfWidth, double step,
                      const std::string& inputName, const std::string& outputName);
    void update_GS(const std::string& inputName, const std::string& outputName);

    // The six tensor components in the order every list of this class keeps.
    static const char* const Components[6];

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<GravityProject> m_project;
    std::shared_ptr<GravityModel> m_model;
    int32_t m_window = 30;
    int32_t m_numX = 0;
    int32_t m_numY = 0;
    int32_t m_numZ = 0;
    std::shared_ptr<Array_Bool_2D> m_mask;
    int32_t m_numValid = 0;
    std::shared_ptr<Array_Double_3D> m_update;
    std::shared_ptr<GravityModel_Grid> m_measured[6];
    std::shared_ptr<GravityModel_Grid> m_computed[6];
    std::shared_ptr<GravityModel_Grid> m_crossCorr[6];
    std::shared_ptr<GravityModel_Grid> m_difference[6];
    std::vector<std::shared_ptr<GMI_Thread>> m_shares;
    std::string m_inputName;
    std::string m_outputName;
};

} // namespace Velmora
