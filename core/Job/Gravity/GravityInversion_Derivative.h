#pragma once

// One group of consecutive model layers of the gravity-gradient inversion: run computes the
// tensor-misfit derivative of every prism below a valid measurement node; change turns them
// into a density update of the worker's layers, regridded from the interior nodes and smoothed.
// Each worker writes only its own arrays and, in change, only its own layers of the shared
// volumes (whose put marks the range through an atomic flag), and prints whole lines.

#include "Gravity/gravity_units.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Double_3D;
class Array_Float_3D;
class Array_I32_2D;
class GravityModel_Grid;

class GravityInversion_Derivative {
public:
    GravityInversion_Derivative();
    ~GravityInversion_Derivative();

    void run();
    double compute_derivative(int row, int column, int layer);
    void change();

    // Valid where the measured Txx grid is; interior when also more than 5 nodes from the edge.
    bool valid(int row, int column) const;
    bool interior(int row, int column) const;

    int32_t m_firstLayer = 0;
    int32_t m_lastLayer = -1;
    int32_t m_maxLayer = 0;
    std::shared_ptr<Array_I32_2D> m_edgeDistance;
    std::shared_ptr<Array_Double_3D> m_derivative;
    std::shared_ptr<Array_Float_3D> m_derivativeVolume;
    double m_absSum = 0;
    double m_count = 0;
    double m_changeScalar = 0;
    int32_t m_radius = 20;
    double m_nodeSpacing = 100;
    // Metres per length unit of the model (gravity_metresPerUnit of its units).
    double m_toMetres = gravity_feetToMetres;
    // Txx, Txy, Txz, Tyy, Tyz, Tzz.
    std::array<std::shared_ptr<GravityModel_Grid>, 6> m_measured;
    std::array<std::shared_ptr<GravityModel_Grid>, 6> m_computed;
    std::shared_ptr<Array_Float_3D> m_density;
    std::shared_ptr<Array_Float_3D> m_prismCenterZ;
    std::shared_ptr<Array_Float_3D> m_prismHeight;
    std::shared_ptr<GravityModel_Grid> m_acquisitionElevation;
};

} // namespace Velmora
