#pragma once

#include "Gravity/gravity_units.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class Array_Double_3D;
class Array_Float_3D;
class GravityModel_Grid;

// One share of a gravity density update: for each of its nodes and each layer of the update,
// the cell's density is tried at -step, 0 and +step; the tensor misfit in the window around the
// node gives each trial's cost, and a parabola through the three (or the better side) gives the
// cell's change in the update volume. A share writes only its private computed copies, its trial
// arrays and the update cells of its own nodes, so shares run on threads without a lock.
class GMI_Thread {
public:
    GMI_Thread() = default;

    // Thread body of an update.
    void run_xc_cg();
    void run() {}

    // The change of one cell from the misfits of its three trials; parabola tells whether the
    // three had an interior minimum.
    static double misfitChange(double fMinus, double fZero, double fPlus, double step, bool& parabola);

    // Window kernels over the clipped square around (row, column) on the nodes of the mask; p and
    // q are planes indexed [row][column].
    double linear(double** p, double** q, int window, int row, int column) const;
    double difference(double** p, double** q, int window, int row, int column) const;
    double correlation(double** p, double** q, int window, int row, int column) const;

    // ---- state --------------------------------------------------------------------------------
    bool m_verbose = false;
    int32_t m_numX = 0;
    int32_t m_numY = 0;
    int32_t m_numZ = 0;
    int32_t m_window = 0;
    std::shared_ptr<Array_Bool_2D> m_mask;
    std::shared_ptr<Array_Double_3D> m_update;
    float m_step = 0.01f;
    std::vector<std::pair<int32_t, int32_t>> m_nodes;
    std::shared_ptr<Array_Double_2D> m_trial[6];
    std::shared_ptr<Array_Double_2D> m_computed[6];
    std::shared_ptr<GravityModel_Grid> m_measured[6];
    double m_size = 0;
    // Metres per length unit of the model (gravity_metresPerUnit of its units).
    double m_toMetres = gravity_feetToMetres;
    std::shared_ptr<Array_Float_3D> m_density;
    std::shared_ptr<Array_Float_3D> m_prismCenterZ;
    std::shared_ptr<Array_Float_3D> m_prismHeight;
    std::shared_ptr<GravityModel_Grid> m_surface;
    std::shared_ptr<GravityModel_Grid> m_acquisition;
    std::string m_inputName;
    std::string m_outputName;
    int32_t m_firstLayer = 0;
    int32_t m_lastLayer = 0;

private:
    struct Window {
        int32_t i0, i1, j0, j1;
    };
    Window window(int w, int row, int column) const;
    // Node count and the means of p and q over the window's nodes of the mask.
    void means(double** p, double** q, const Window& win, double& n, double& mp, double& mq) const;
};

} // namespace Velmora
