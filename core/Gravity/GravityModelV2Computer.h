#pragma once

#include "Gravity/GravityComputation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Double_2D;
class Array_Float_3D;
class GravityModelV2;
class GravityModelV2_Grid;

// One share of a layered model's forward computation: a list of nodes, and for each the
// point-mass sum of the cells within a square radius (the kernel of the first-generation
// computation) over per-node views of the density, prism centre and prism height volumes, into
// full-size result arrays. Shares hold the views, the elevation grid and the result arrays in
// common; the inputs are written by nobody while they run, and each share writes only its own
// accumulators and, in the result arrays, only the cells of its own nodes: no lock.
class GravityModelV2Computer {
public:
    // Builds its own per-node views of the model's volumes.
    GravityModelV2Computer(GravityModelV2* model, int radius, const std::string& densityName);
    // A further share of the same computation: the views, elevation, radius, spacing and the
    // nine result arrays of first, an empty node list and accumulators of its own.
    struct SameComputation {};
    GravityModelV2Computer(const GravityModelV2Computer& first, SameComputation);

    void prep(int x, int y, int radius);
    // The node (m_x, m_y) into the nine accumulators, observed at its acquisition elevation.
    void compute();
    // Thread body: every node of m_nodes into the result arrays.
    void run();
    // Whether the views and the elevation fit the model's node and layer counts.
    bool inputsFit() const;

    // ---- state --------------------------------------------------------------------------------
    double m_gz = 0;
    double m_gx = 0;
    double m_gy = 0;
    double m_txz = 0;
    double m_tyz = 0;
    double m_txy = 0;
    double m_txx = 0;
    double m_tyy = 0;
    double m_tzz = 0;
    std::shared_ptr<Array_Double_2D> m_outTx;
    std::shared_ptr<Array_Double_2D> m_outTy;
    std::shared_ptr<Array_Double_2D> m_outTz;
    std::shared_ptr<Array_Double_2D> m_outTxz;
    std::shared_ptr<Array_Double_2D> m_outTyz;
    std::shared_ptr<Array_Double_2D> m_outTxy;
    std::shared_ptr<Array_Double_2D> m_outTxx;
    std::shared_ptr<Array_Double_2D> m_outTyy;
    std::shared_ptr<Array_Double_2D> m_outTzz;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_radius = 0;
    double m_size = 0;
    // Metres per length unit of the model (gravity_metresPerUnit of its units).
    double m_toMetres = gravity_feetToMetres;
    std::shared_ptr<Array_Float_3D> m_density;
    std::shared_ptr<Array_Float_3D> m_centerZ;
    std::shared_ptr<Array_Float_3D> m_height;
    std::shared_ptr<GravityModelV2_Grid> m_elevation;
    std::vector<std::pair<int32_t, int32_t>> m_nodes;
    // The views laid out for run(), shared by every share; null leaves run() on compute().
    std::shared_ptr<const GravityComputation::PointMassCells> m_cells;

private:
    void results_make(int nx, int ny);
    int32_t m_numX = 0;
    int32_t m_numY = 0;
    int32_t m_numZ = 0;
};

} // namespace Velmora
