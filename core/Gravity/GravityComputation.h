#pragma once

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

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

    // The valid nodes of the mask inside nx × ny (x outer, y inner) handed out in turn to shares
    // made by make: a share takes nodes until it holds per, then the next one is made, so every
    // share but the last holds exactly per nodes and the last the rest, possibly none.
    template <class Share>
    static std::vector<std::shared_ptr<Share>> share_out(const Array_Bool_2D* mask, int nx, int ny, int64_t per,
                                                         const std::function<std::shared_ptr<Share>()>& make);
    // Runs every share's run() on threads of their own (BoundedRunner): each writes only its own
    // arrays, the inputs are read by all and written by none.
    template <class Share>
    static void runAll(const std::vector<std::shared_ptr<Share>>& shares);
    // The shares' results at their nodes, one interpolator of nx × ny per component in the order
    // of componentNames (weight 1 each); arraysOf(share) gives its nine arrays in that order.
    template <class Share, class Arrays>
    static std::vector<std::shared_ptr<Interpolator_EmptyGrid_Double>>
    gather(const std::vector<std::shared_ptr<Share>>& shares, int nx, int ny, Arrays arraysOf);
    // Tz, Tx, Ty, Txx, Tyy, Tzz, Txy, Txz, Tyz.
    static const std::vector<std::string>& componentNames();

    // The nodes valid in the mask inside nx × ny (a node outside the mask is not valid).
    static int64_t validCount(const Array_Bool_2D* mask, int nx, int ny);

    // The point-mass sum at node (x, y) over the cells of the per-node volumes within the square
    // radius: every cell of node (i, j) and layer k is a mass of density × height × node area at
    // its centre, observed at the elevation e; a cell at distance zero is skipped. The results
    // go to Tz, Tx, Ty (mGal), Txz, Tyz, Txy, Txx, Tyy, Tzz (Eötvös) of out. The volumes must
    // share their sizes.
    struct Components {
        double &tz, &tx, &ty, &txz, &tyz, &txy, &txx, &tyy, &tzz;
    };
    static void pointMassSum(const Array_Float_3D& density, const Array_Float_3D& centre, const Array_Float_3D& height,
                             double size, int x, int y, int radius, double e, const Components& out);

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

template <class Share>
std::vector<std::shared_ptr<Share>> GravityComputation::share_out(const Array_Bool_2D* mask, int nx, int ny,
                                                                  int64_t per,
                                                                  const std::function<std::shared_ptr<Share>()>& make)
{
    std::vector<std::shared_ptr<Share>> list{make()};
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            if (!mask || !mask->get(i, j))
                continue;
            list.back()->m_nodes.emplace_back(i, j);
            if (static_cast<int64_t>(list.back()->m_nodes.size()) >= per)
                list.push_back(make());
        }
    return list;
}

template <class Share>
void GravityComputation::runAll(const std::vector<std::shared_ptr<Share>>& shares)
{
    BoundedRunner::run(static_cast<int32_t>(shares.size()),
                       [&shares](int32_t k) { shares[static_cast<size_t>(k)]->run(); });
}

template <class Share, class Arrays>
std::vector<std::shared_ptr<Interpolator_EmptyGrid_Double>>
GravityComputation::gather(const std::vector<std::shared_ptr<Share>>& shares, int nx, int ny, Arrays arraysOf)
{
    std::vector<std::shared_ptr<Interpolator_EmptyGrid_Double>> gathered;
    for (int c = 0; c < 9; ++c)
        gathered.push_back(Interpolator_EmptyGrid_Double::instance(nx, ny));
    for (const auto& share : shares) {
        const std::array<std::shared_ptr<Array_Double_2D>, 9> arrays = arraysOf(*share);
        for (const auto& [x, y] : share->m_nodes)
            for (size_t c = 0; c < 9; ++c)
                gathered[c]->add(x, y, arrays[c]->get(x, y), 1.0);
    }
    return gathered;
}

} // namespace Velmora
