#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class Array_Float_3D;
class GravityModel;
class GravityModel_Grid;

// One share of a forward gravity computation: a list of nodes, and for each the point-mass sum
// of every prism within a square window of the integration radius, giving the three gravity
// components (mGal) and the six tensor components (Eötvös) into full-size result arrays. A share
// reads the model's volumes and acquisition grid, written by nobody while shares run, and writes
// only its own accumulators and arrays, so shares run on threads of their own without a lock.
class GravityComputation {
public:
    GravityComputation(GravityModel* model, int radius, const std::string& densityName);
    static std::shared_ptr<GravityComputation> instance(GravityModel* model, int radius,
                                                        const std::string& densityName);

    // The valid nodes of the mask (inside the model's node counts) in shares of
    // valid / threads + 5 nodes, x outer and y inner; a share that fills with the last node is
    // followed by an empty one.
    static std::vector<std::shared_ptr<GravityComputation>> shares(GravityModel* model, int radius,
                                                                   const std::string& densityName,
                                                                   const std::shared_ptr<Array_Bool_2D>& mask,
                                                                   int threads);

    // Thread body: every node of the share into the nine result arrays.
    void run();
    void forward_compute_at_location();
    // Placeholder of a potential pass: zeros.
    void compute_phi();
    void run_phi();

    // ---- state --------------------------------------------------------------------------------
    double m_phi = 0;
    double m_phiX = 0;
    double m_phiY = 0;
    double m_tz = 0;
    double m_tx = 0;
    double m_ty = 0;
    double m_txz = 0;
    double m_tyz = 0;
    double m_txy = 0;
    double m_txx = 0;
    double m_tyy = 0;
    double m_tzz = 0;
    std::shared_ptr<Array_Double_2D> m_phiArray;
    std::shared_ptr<Array_Double_2D> m_phiXArray;
    std::shared_ptr<Array_Double_2D> m_phiYArray;
    std::shared_ptr<Array_Double_2D> m_txArray;
    std::shared_ptr<Array_Double_2D> m_tyArray;
    std::shared_ptr<Array_Double_2D> m_tzArray;
    std::shared_ptr<Array_Double_2D> m_txzArray;
    std::shared_ptr<Array_Double_2D> m_tyzArray;
    std::shared_ptr<Array_Double_2D> m_txyArray;
    std::shared_ptr<Array_Double_2D> m_txxArray;
    std::shared_ptr<Array_Double_2D> m_tyyArray;
    std::shared_ptr<Array_Double_2D> m_tzzArray;
    int32_t m_row = 0;
    int32_t m_col = 0;
    int32_t m_radius = 0;
    double m_size = 0;
    std::shared_ptr<Array_Float_3D> m_density;
    std::shared_ptr<Array_Float_3D> m_prismCenterZ;
    std::shared_ptr<Array_Float_3D> m_prismHeight;
    std::shared_ptr<GravityModel_Grid> m_surface;
    std::shared_ptr<GravityModel_Grid> m_acquisition;
    std::vector<std::pair<int32_t, int32_t>> m_nodes;

    // Feet to metres: 1 / 3.2808, kept because stored models rely on it.
    static constexpr double FeetToMetres = 0.30480370641307;
    static constexpr double G = 6.674e-11;
};

} // namespace Velmora
