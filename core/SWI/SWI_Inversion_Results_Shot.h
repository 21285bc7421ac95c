#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Double_1D;
class Buffer;
class Elastic2D_NodeDefinition;

// One inverted layered model at the map point of one shot: N layers (H, and Vp, Vs, Rho with
// the half-space last) with the misfits of its inversion. Distance2 … ZTop are working values
// of the interpolations and displays and are not stored. A record read that fails leaves
// Valid false, N 0 and arrays of zeros (or none after a wrong magic or version).
class SWI_Inversion_Results_Shot {
public:
    SWI_Inversion_Results_Shot() = default;
    explicit SWI_Inversion_Results_Shot(const std::shared_ptr<Buffer>& buffer);

    static std::shared_ptr<SWI_Inversion_Results_Shot> instance();

    void serialize(const std::shared_ptr<Buffer>& buffer);
    // A copy of the stored fields; the working values start afresh.
    std::shared_ptr<SWI_Inversion_Results_Shot> clone();

    // The sum of the N thicknesses.
    double depth();
    // Values of the layer holding depth z below the top: a boundary belongs to the layer below,
    // the total depth and beyond (and any depth with N 0) to the half-space, a negative depth
    // to layer 0. -9999 for a model without arrays.
    double alpha_at_depth(double z);
    double beta_at_depth(double z);
    double rho_at_depth(double z);
    void prep_range_z();
    // Samples the model into the definition's n nodes: node i at depth i·depth()/(n − 1) with
    // Vp, Vs and density there, the last node in the half-space; one node gets depth 0 and the
    // values at 0. A null definition is left alone.
    void populate_e2d_node_definition(const std::shared_ptr<Elastic2D_NodeDefinition>& definition);

    // Adds weight times the other model's arrays into these, and weight into WeightSum.
    void interp_add(double weight, const std::shared_ptr<SWI_Inversion_Results_Shot>& other);
    void interp_finish();

    static constexpr int32_t Magic = 643728;
    static constexpr int32_t Version = 1000;

    // ---- stored ------------------------------------------------------------------------------
    int64_t ShotID = 0;
    double X = 0;
    double Y = 0;
    double AverageError = 0;
    double MaximumError = 0;
    int32_t N = 0;
    std::shared_ptr<Array_Double_1D> H;
    std::shared_ptr<Array_Double_1D> Vp;
    std::shared_ptr<Array_Double_1D> Vs;
    std::shared_ptr<Array_Double_1D> Rho;

    // ---- working values ----------------------------------------------------------------------
    double Elevation = 0;
    double Distance2 = 0;
    double WeightSum = 0;
    double LineWeight = 0;
    double ZBottom = 0;
    double ZTop = 0;
    // False after a record that could not be read whole.
    bool Valid = true;

private:
    double valueAtDepth(const std::shared_ptr<Array_Double_1D>& values, double z);
};

} // namespace Velmora
