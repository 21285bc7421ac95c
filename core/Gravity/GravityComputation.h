#pragma once

#include "Gravity/gravity_units.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"

#include <algorithm>
#include <array>
#include <atomic>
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
// only its own accumulators and, in the result arrays, only the cells of its own nodes, so
// shares run on threads of their own without a lock, whether or not they share the arrays.
class GravityComputation {
public:
    GravityComputation(GravityModel* model, int radius, const std::string& densityName);
    // A further share of the same computation: the inputs, radius, spacing and the twelve result
    // arrays of first, an empty node list and accumulators of its own.
    struct SameComputation {};
    GravityComputation(const GravityComputation& first, SameComputation);
    static std::shared_ptr<GravityComputation> instance(GravityModel* model, int radius,
                                                        const std::string& densityName);

    // The valid nodes of the mask (inside the model's node counts) in shares of
    // valid / parts + 5 nodes, x outer and y inner; a share that fills with the last node is
    // followed by an empty one. Every share writes into the result arrays of the first.
    static std::vector<std::shared_ptr<GravityComputation>> shares(GravityModel* model, int radius,
                                                                   const std::string& densityName,
                                                                   const std::shared_ptr<Array_Bool_2D>& mask,
                                                                   int parts);
    // Shares per thread of a forward computation: nodes near the model's edges sum smaller
    // windows than those inside, and a thread may be slowed by others on the machine, so the
    // runner's threads take many small shares in turn rather than one large one each.
    static constexpr int SharesPerThread = 32;
    // The share count of a forward computation on this machine: SharesPerThread for each of
    // its threads (at least one thread).
    static int forwardParts();

    // The valid nodes of the mask inside nx × ny in shares of valid / parts + 5 nodes (5 when nx
    // is below 1), handed out by share_out: the one split of both model generations.
    template <class Share>
    static std::vector<std::shared_ptr<Share>> share_parts(const Array_Bool_2D* mask, int nx, int ny, int parts,
                                                           const std::function<std::shared_ptr<Share>()>& make);

    // The valid nodes of the mask inside nx × ny (x outer, y inner) handed out in turn to shares
    // made by make: a share takes nodes until it holds per, then the next one is made, so every
    // share but the last holds exactly per nodes and the last the rest, possibly none.
    template <class Share>
    static std::vector<std::shared_ptr<Share>> share_out(const Array_Bool_2D* mask, int nx, int ny, int64_t per,
                                                         const std::function<std::shared_ptr<Share>()>& make);
    // The body of a share's run(), for both generations: for every node (x, y) of nodes in order,
    // values(x, y, out) gives its nine results in the order of arrays, which go to cell (x, y) of
    // each. Only that cell is written, not the array's range mark (a fresh array is marked
    // already), so shares of one set of arrays run side by side; a node outside an array is
    // reported by put().
    template <class Values>
    static void store_nodes(const std::vector<std::pair<int32_t, int32_t>>& nodes,
                            const std::array<Array_Double_2D*, 9>& arrays, Values values);
    // Runs every share's run() on the bounded runner's threads, each taking the next share in
    // turn: each writes only its own nodes' cells, the inputs are read by all and written by none.
    // With progress, the shares done of all after each one, from the thread that ran it.
    template <class Share>
    static void runAll(const std::vector<std::shared_ptr<Share>>& shares,
                       const std::function<void(int64_t done, int64_t total)>& progress = {});
    // The shares' results at their nodes, one interpolator of nx × ny per component in the order
    // of componentNames (weight 1 each); arraysOf(share) gives its nine arrays in that order.
    // The components are gathered side by side, each in share and node order.
    template <class Share, class Arrays>
    static std::vector<std::shared_ptr<Interpolator_EmptyGrid_Double>>
    gather(const std::vector<std::shared_ptr<Share>>& shares, int nx, int ny, Arrays arraysOf);
    // Tz, Tx, Ty, Txx, Tyy, Tzz, Txy, Txz, Tyz.
    static const std::vector<std::string>& componentNames();

    // The nodes valid in the mask inside nx × ny (a node outside the mask is not valid).
    static int64_t validCount(const Array_Bool_2D* mask, int nx, int ny);

    // The point-mass sum at node (x, y) over the cells of the per-node volumes within the square
    // radius: every cell of node (i, j) and layer k is a mass of density × height × node area at
    // its centre, observed at the elevation e; a cell at distance zero is skipped. Lengths (size,
    // centres, heights, e) are in the model's unit, toMetres metres each. The results go to Tz,
    // Tx, Ty (mGal), Txz, Tyz, Txy, Txx, Tyy, Tzz (Eötvös) of out. The volumes must share their
    // sizes.
    struct Components {
        double &tz, &tx, &ty, &txz, &tyz, &txy, &txx, &tyy, &tzz;
    };
    static void pointMassSum(const Array_Float_3D& density, const Array_Float_3D& centre, const Array_Float_3D& height,
                             double size, double toMetres, int x, int y, int radius, double e, const Components& out);

    // The per-node volumes laid out for the sums over many nodes: for node (i, j) its layers'
    // G × mass (as pointMassSum forms it) and centre elevation, side by side in one block, so
    // that a node's cells are read once for every nearby observation point. Built once per
    // computation and read by every share.
    struct PointMassCells {
        int32_t nx = 0, ny = 0, nz = 0;
        double d = 0; // node spacing in metres
        double toMetres = 0; // metres per model length unit
        std::vector<double> cells; // node (i, j): nz values G × mass, then nz centre elevations
    };
    // Null when the volumes do not share their sizes.
    static std::shared_ptr<const PointMassCells> pointMassCells(const Array_Float_3D& density,
                                                                const Array_Float_3D& centre,
                                                                const Array_Float_3D& height, double size,
                                                                double toMetres);
    // The sums of pointMassSum at the n ≤ RunNodes nodes (x, y0 + p), each observed at e[p], into
    // out[p] in the order Tx, Ty, Tz, Txz, Tyz, Txy, Txx, Tyy, Tzz: bit for bit the same values,
    // each node adding its own terms in the same order, while every cell is read once for the run
    // and two nodes are computed side by side in one vector register.
    static constexpr int RunNodes = 16;
    static void pointMassRun(const PointMassCells& cells, int x, int y0, int n, int radius, const double* e,
                             std::array<double, 9>* out);
    // A share's nodes into the nine arrays (in the order of pointMassRun's results), in runs of
    // nodes of one x and consecutive y, each observed at its cell of elevation; the rest as
    // store_nodes.
    static void store_runs(const std::vector<std::pair<int32_t, int32_t>>& nodes,
                           const std::array<Array_Double_2D*, 9>& arrays, const PointMassCells& cells, int radius,
                           Array_Double_2D& elevation, std::array<double, 9>& last);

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
    // Metres per length unit of the model (gravity_metresPerUnit of its units).
    double m_toMetres = gravity_feetToMetres;
    std::shared_ptr<Array_Float_3D> m_density;
    std::shared_ptr<Array_Float_3D> m_prismCenterZ;
    std::shared_ptr<Array_Float_3D> m_prismHeight;
    std::shared_ptr<GravityModel_Grid> m_surface;
    std::shared_ptr<GravityModel_Grid> m_acquisition;
    std::vector<std::pair<int32_t, int32_t>> m_nodes;
    // The volumes laid out for run(), shared by every share of the computation.
    std::shared_ptr<const PointMassCells> m_cells;

    // Feet to metres: 1 / 3.2808, kept because stored models rely on it.
    static constexpr double FeetToMetres = gravity_feetToMetres;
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
std::vector<std::shared_ptr<Share>> GravityComputation::share_parts(const Array_Bool_2D* mask, int nx, int ny,
                                                                    int parts,
                                                                    const std::function<std::shared_ptr<Share>()>& make)
{
    const int64_t per = nx < 1 ? 5 : validCount(mask, nx, ny) / std::max(parts, 1) + 5;
    return share_out<Share>(mask, nx, ny, per, make);
}

template <class Values>
void GravityComputation::store_nodes(const std::vector<std::pair<int32_t, int32_t>>& nodes,
                                     const std::array<Array_Double_2D*, 9>& arrays, Values values)
{
    std::array<double, 9> out{};
    for (const auto& [x, y] : nodes) {
        values(x, y, out);
        for (size_t c = 0; c < 9; ++c) {
            Array_Double_2D& a = *arrays[c];
            // put() would also mark the range stale from every share's thread at once.
            if (x >= 0 && y >= 0 && x < a.m_length1 && y < a.m_length2)
                a.m_data[x][y] = out[c];
            else
                a.put(x, y, out[c]);
        }
    }
}

template <class Share>
void GravityComputation::runAll(const std::vector<std::shared_ptr<Share>>& shares,
                                const std::function<void(int64_t done, int64_t total)>& progress)
{
    const auto total = static_cast<int64_t>(shares.size());
    std::atomic<int64_t> done{0};
    if (progress)
        progress(0, total);
    BoundedRunner::run(static_cast<int32_t>(shares.size()), [&](int32_t k) {
        shares[static_cast<size_t>(k)]->run();
        if (progress)
            progress(done.fetch_add(1) + 1, total);
    });
}

template <class Share, class Arrays>
std::vector<std::shared_ptr<Interpolator_EmptyGrid_Double>>
GravityComputation::gather(const std::vector<std::shared_ptr<Share>>& shares, int nx, int ny, Arrays arraysOf)
{
    // Every share's arrays looked up here, once: the components' threads then only read them
    // (copies of the handles on every thread would all count on the shares' one set of arrays).
    std::vector<std::array<Array_Double_2D*, 9>> arrays;
    arrays.reserve(shares.size());
    for (const auto& share : shares) {
        const std::array<std::shared_ptr<Array_Double_2D>, 9> held = arraysOf(*share);
        std::array<Array_Double_2D*, 9> raw{};
        for (size_t c = 0; c < 9; ++c)
            raw[c] = held[c].get();
        arrays.push_back(raw);
    }
    std::vector<std::shared_ptr<Interpolator_EmptyGrid_Double>> gathered(9);
    // Each component on its own interpolator: the same adds in the same order on any thread.
    BoundedRunner::run(9, [&](int32_t k) {
        const auto c = static_cast<size_t>(k);
        auto into = Interpolator_EmptyGrid_Double::instance(nx, ny);
        for (size_t s = 0; s < shares.size(); ++s) {
            Array_Double_2D& from = *arrays[s][c];
            for (const auto& [x, y] : shares[s]->m_nodes)
                into->add(x, y, from.get(x, y), 1.0);
        }
        gathered[c] = into;
    });
    return gathered;
}

} // namespace Velmora
