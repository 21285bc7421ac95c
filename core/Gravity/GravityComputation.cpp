/*
 * Computes the gravity vector and gradient tensor of a layered density grid at chosen nodes,
 * taking each cell as a point mass at its centre and summing the columns in a square window around
 * the node. pointMassSum does this for one node straight from the volumes; pointMassRun does it
 * for several neighbouring nodes at once from a table that pointMassCells lays out beforehand.
 * shares makes objects that hold the same result arrays and table but work on their own nodes. run
 * takes the table when there is one and goes node by node otherwise, and both ways leave the last
 * node's values in the object's scalars.
 */
#include "Gravity/GravityComputation.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora {

GravityComputation::GravityComputation(GravityModel* model, int radius, const std::string& densityName)
    : m_radius(radius), m_size(model->m_size), m_toMetres(gravity_metresPerUnit(model->m_units))
{
    m_density = model->volume_get(densityName);
    m_prismCenterZ = model->volume_get(WG::PrismCenterZ);
    m_prismHeight = model->volume_get(WG::PrismHeight);
    m_surface = model->grid_get(WG::Surface);
    m_acquisition = model->grid_get(WG::AcquisitionElevation);
    // The results take their size from the density volume, so it must be present in the model. The
    // floor of 1 gives an empty volume real arrays too.
    const int32_t n1 = std::max(m_density->m_length1, 1);
    const int32_t n2 = std::max(m_density->m_length2, 1);
    for (auto* array : {&m_phiArray, &m_phiXArray, &m_phiYArray, &m_txArray, &m_tyArray, &m_tzArray, &m_txzArray,
                        &m_tyzArray, &m_txyArray, &m_txxArray, &m_tyyArray, &m_tzzArray})
        *array = Array_Double_2D::instance(n1, n2);
}

// Copies pointers, not data: the new object writes into the same twelve arrays as first and reads
// the same table. The node list and the current node's values are not taken over.
GravityComputation::GravityComputation(const GravityComputation& first, SameComputation)
    : m_phiArray(first.m_phiArray), m_phiXArray(first.m_phiXArray), m_phiYArray(first.m_phiYArray),
      m_txArray(first.m_txArray), m_tyArray(first.m_tyArray), m_tzArray(first.m_tzArray),
      m_txzArray(first.m_txzArray), m_tyzArray(first.m_tyzArray), m_txyArray(first.m_txyArray),
      m_txxArray(first.m_txxArray), m_tyyArray(first.m_tyyArray), m_tzzArray(first.m_tzzArray),
      m_radius(first.m_radius), m_size(first.m_size), m_toMetres(first.m_toMetres), m_density(first.m_density),
      m_prismCenterZ(first.m_prismCenterZ), m_prismHeight(first.m_prismHeight), m_surface(first.m_surface),
      m_acquisition(first.m_acquisition), m_cells(first.m_cells)
{
}

std::shared_ptr<GravityComputation> GravityComputation::instance(GravityModel* model, int radius,
                                                                 const std::string& densityName)
{
    return std::make_shared<GravityComputation>(model, radius, densityName);
}

const std::vector<std::string>& GravityComputation::componentNames()
{
    // This order, with Tz first, differs from the nine-value order of run and pointMassRun, which
    // starts tx, ty, tz. An index into one must not be used for the other.
    static const std::vector<std::string> names = {WG::Tz,  WG::Tx,  WG::Ty,  WG::Txx, WG::Tyy,
                                                   WG::Tzz, WG::Txy, WG::Txz, WG::Tyz};
    return names;
}

// Without a mask the count is 0; a null mask does not mean that all nodes are valid.
int64_t GravityComputation::validCount(const Array_Bool_2D* mask, int nx, int ny)
{
    int64_t valid = 0;
    for (int i = 0; mask && i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            valid += mask->get(i, j) ? 1 : 0;
    return valid;
}

int GravityComputation::forwardParts()
{
    return std::max(1, Tools_System::maxThreads()) * SharesPerThread;
}

std::vector<std::shared_ptr<GravityComputation>> GravityComputation::shares(GravityModel* model, int radius,
                                                                            const std::string& densityName,
                                                                            const std::shared_ptr<Array_Bool_2D>& mask,
                                                                            int parts)
{
    // One set of result arrays for all: a share per thread each with twelve arrays of the
    // model's size cost more to make and free than many small shares take to run.
    std::shared_ptr<GravityComputation> first;
    // The maker keeps its state in first without a lock, so it relies on being called for one
    // share after another. Its first call pays for the arrays and the table, and later calls only
    // copy pointers.
    return share_parts<GravityComputation>(mask.get(), model->m_numX, model->m_numY, parts, [&] {
        if (!first) {
            first = instance(model, radius, densityName);
            // Must be set before any further share is made, because the copies take the pointer as
            // it stands. If the volumes do not match, it is null and all the shares go node by
            // node.
            first->m_cells = pointMassCells(*first->m_density, *first->m_prismCenterZ, *first->m_prismHeight,
                                            first->m_size, first->m_toMetres);
            return first;
        }
        return std::make_shared<GravityComputation>(*first, SameComputation{});
    });
}

void GravityComputation::run()
{
    if (m_cells) {
        std::array<double, 9> last{};
        // The arrays are matched to results by position alone, so this list must keep the order in
        // which pointMassRun fills out.
        store_runs(m_nodes,
                   {m_txArray.get(), m_tyArray.get(), m_tzArray.get(), m_txzArray.get(), m_tyzArray.get(),
                    m_txyArray.get(), m_txxArray.get(), m_tyyArray.get(), m_tzzArray.get()},
                   *m_cells, m_radius, *m_acquisition->m_values, last);
        // A share without nodes has no last result; its row, column and components stay as they
        // were.
        if (!m_nodes.empty()) {
            m_row = m_nodes.back().first;
            m_col = m_nodes.back().second;
            m_tx = last[0], m_ty = last[1], m_tz = last[2], m_txz = last[3], m_tyz = last[4];
            m_txy = last[5], m_txx = last[6], m_tyy = last[7], m_tzz = last[8];
        }
        return;
    }
    store_nodes(m_nodes,
                {m_txArray.get(), m_tyArray.get(), m_tzArray.get(), m_txzArray.get(), m_tyzArray.get(),
                 m_txyArray.get(), m_txxArray.get(), m_tyyArray.get(), m_tzzArray.get()},
                [this](int32_t row, int32_t col, std::array<double, 9>& out) {
                    m_row = row;
                    m_col = col;
                    forward_compute_at_location();
                    out = {m_tx, m_ty, m_tz, m_txz, m_tyz, m_txy, m_txx, m_tyy, m_tzz};
                });
}

void GravityComputation::forward_compute_at_location()
{
    // The acquisition surface at the computed node: the point where the field is observed.
    pointMassSum(*m_density, *m_prismCenterZ, *m_prismHeight, m_size, m_toMetres, m_row, m_col, m_radius,
                 m_acquisition->m_values->get(m_row, m_col),
                 {m_tz, m_tx, m_ty, m_txz, m_tyz, m_txy, m_txx, m_tyy, m_tzz});
}

// The radius counts columns and the window is a square, so its corners are included, and every
// layer of a column takes part. The window is cut at the grid edge: x = 1 with radius 2 covers
// rows 0 to 3. e is in the model's length unit, like the centres, and becomes metres only within
// dz.
void GravityComputation::pointMassSum(const Array_Float_3D& density, const Array_Float_3D& centre,
                                      const Array_Float_3D& height, double size, double toMetres, int x, int y,
                                      int radius, double e, const Components& out)
{
    const double d = toMetres * size;
    const double area = d * d;
    const int32_t nx = density.m_length1;
    const int32_t ny = density.m_length2;
    const int32_t nz = density.m_length3;
    double tz = 0, tx = 0, ty = 0, txz = 0, tyz = 0, txy = 0, txx = 0, tyy = 0, tzz = 0;
    for (int32_t i = std::max(x - radius, 0); i <= std::min(x + radius, nx - 1); ++i) {
        const double dx = (x - i) * d;
        for (int32_t j = std::max(y - radius, 0); j <= std::min(y + radius, ny - 1); ++j) {
            const double dy = (y - j) * d;
            const float* rho = density.m_data[i][j];
            const float* mid = centre.m_data[i][j];
            const float* tall = height.m_data[i][j];
            const double xy2 = dx * dx + dy * dy;
            for (int32_t k = 0; k < nz; ++k) {
                // The horizontal differences run from the cell to the node, this one from the node
                // to the cell. A centre with a lower value than e therefore gives a negative dz,
                // and positive density there a negative tz.
                const double dz = (mid[k] - e) * toMetres;
                const double r2 = xy2 + dz * dz;
                // A cell centre on the observation point has no defined field there.
                if (r2 == 0)
                    continue;
                // Density times 1000 is in kg/m³ and the volume in m³: density 2.5 in a cell 20 m
                // high and 100 m square gives 2500 * 200,000 = 500,000,000 kg.
                const double mass = rho[k] * 1000.0 * (tall[k] * toMetres * area);
                const double dist = std::sqrt(r2);
                // g1 is G times mass over r³ and g5 the same over r⁵. For a cell at dx = dy = 0
                // and dz = -10, tz gets -10 / 1000 = -0.01 of G times mass, tzz gets 200 / 100,000
                // = 0.002, and txx and tyy get -0.001 each, so the diagonal adds up to zero.
                const double g1 = G * mass / (dist * r2);
                const double g5 = G * mass / (r2 * dist * r2);
                tz += dz * g1;
                tx += dx * g1;
                ty += dy * g1;
                txz += 3 * dx * dz * g5;
                tyz += 3 * dy * dz * g5;
                txy += 3 * dx * dy * g5;
                txx += (2 * dx * dx - dy * dy - dz * dz) * g5;
                tyy += (2 * dy * dy - dx * dx - dz * dz) * g5;
                tzz += (2 * dz * dz - dx * dx - dy * dy) * g5;
            }
        }
    }
    // With G in SI units, the first factor turns m/s² into mGal and the second turns 1/s² into
    // Eötvös.
    out.tz = tz * 100000;
    out.tx = tx * 100000;
    out.ty = ty * 100000;
    out.txz = txz * 1000000000;
    out.tyz = tyz * 1000000000;
    out.txy = txy * 1000000000;
    out.txx = txx * 1000000000;
    out.tyy = tyy * 1000000000;
    out.tzz = tzz * 1000000000;
}

// Lays out G times mass and the centre for each cell, so that neighbouring nodes need not work
// them out again. The table is a snapshot: a later change to density, centres or heights does not
// reach it.
std::shared_ptr<const GravityComputation::PointMassCells>
GravityComputation::pointMassCells(const Array_Float_3D& density, const Array_Float_3D& centre,
                                   const Array_Float_3D& height, double size, double toMetres)
{
    const int32_t nx = density.m_length1;
    const int32_t ny = density.m_length2;
    const int32_t nz = density.m_length3;
    const auto same = [&](const Array_Float_3D& v) {
        return v.m_data && v.m_length1 == nx && v.m_length2 == ny && v.m_length3 == nz;
    };
    // All three volumes need data and the same shape, as one set of indices reads them. The null
    // result is what sends run to the node-by-node way.
    if (nx < 1 || ny < 1 || nz < 1 || !same(density) || !same(centre) || !same(height))
        return nullptr;
    auto laid = std::make_shared<PointMassCells>();
    laid->nx = nx;
    laid->ny = ny;
    laid->nz = nz;
    laid->d = toMetres * size;
    laid->toMetres = toMetres;
    const double area = laid->d * laid->d;
    // Each column holds nz products followed by nz centres. With ny = 4 and nz = 3, column (1, 2)
    // starts at (1 * 4 + 2) * 2 * 3 = 36, with products at 36 to 38 and centres at 39 to 41. The
    // factors are widened first, so a large grid does not overflow 32 bits.
    laid->cells.resize(static_cast<size_t>(nx) * static_cast<size_t>(ny) * 2 * static_cast<size_t>(nz));
    // Rows of nodes shared among threads, each writing only its own rows' blocks.
    BoundedRunner::run(nx, BoundedRunner::capFor(nx, 8), [&](int32_t i) {
        double* to = laid->cells.data() + static_cast<size_t>(i) * static_cast<size_t>(ny) * 2 * static_cast<size_t>(nz);
        for (int32_t j = 0; j < ny; ++j, to += 2 * nz) {
            const float* rho = density.m_data[i][j];
            const float* mid = centre.m_data[i][j];
            const float* tall = height.m_data[i][j];
            for (int32_t k = 0; k < nz; ++k) {
                // The same operations as pointMassSum's, so that its products come out bit for bit.
                const double mass = rho[k] * 1000.0 * (tall[k] * toMetres * area);
                to[k] = G * mass;
                to[nz + k] = mid[k];
            }
        }
    });
    return laid;
}

// Computes the nodes (x, y0) to (x, y0 + n - 1), reading n elevations from e and writing n results
// to out in the order tx, ty, tz, txz, tyz, txy, txx, tyy, tzz. A run longer than RunNodes is cut
// short, so the caller must split it; an empty one leaves out untouched.
void GravityComputation::pointMassRun(const PointMassCells& cells, int x, int y0, int n, int radius, const double* e,
                                      std::array<double, 9>* out)
{
    n = std::clamp(n, 0, RunNodes);
    if (n == 0)
        return;
    const double d = cells.d;
    const double unit = cells.toMetres;
    const int32_t nx = cells.nx;
    const int32_t ny = cells.ny;
    const int32_t nz = cells.nz;
    // Nodes go in pairs, one per lane; a lane beyond the run or outside a cell's window adds +0,
    // which leaves a sum unchanged (a sum that starts at +0 never becomes -0).
    constexpr int Lanes = RunNodes + 2;
    // One row of sums per component, one lane per node. The aligned loads below need every row to
    // start on a 16-byte boundary, which holds only while Lanes, and so RunNodes, is even.
    alignas(16) double acc[9][Lanes] = {};
    alignas(16) double ev[Lanes];
    // Spare lanes repeat the last node's elevation, so e is never read past its n values: for n =
    // 3, lane 3 gets e[2].
    for (int p = 0; p < Lanes; ++p)
        ev[p] = e[std::min(p, n - 1)];
    // Covers the windows of all the nodes together; pLo and pHi then narrow each column to the
    // nodes it belongs to.
    const int32_t jLo = std::max(y0 - radius, 0);
    const int32_t jHi = std::min(y0 + n - 1 + radius, ny - 1);
    for (int32_t i = std::max(x - radius, 0); i <= std::min(x + radius, nx - 1); ++i) {
        const double dx = (x - i) * d;
        const double dx2 = dx * dx;
        const double dx3 = 3 * dx;
        const double dx2x = 2 * dx * dx;
        for (int32_t j = jLo; j <= jHi; ++j) {
            // The nodes whose window holds column j.
            const int pLo = std::max(0, j - radius - y0);
            // With y0 = 10, n = 4 and radius 2, column 9 gives pLo = 0 and pHi = 1, which are
            // nodes 10 and 11; node 12 starts its window at column 10.
            const int pHi = std::min(n - 1, j + radius - y0);
            const double* gm = cells.cells.data() + (static_cast<size_t>(i) * ny + j) * 2 * nz;
            const double* mid = gm + nz;
            // Rounding down to an even lane keeps the loads aligned. With pLo = 3 the pair starts
            // at lane 2, which the live mask then blanks.
            for (int q = pLo & ~1; q <= pHi; q += 2) {
#if defined(__SSE2__)
                // The set intrinsics take the high lane first, so q + 1 comes before q here and in
                // dy. -1 is all bits set, which lets a value through the AND.
                const __m128d live = _mm_castsi128_pd(_mm_set_epi64x(q + 1 <= pHi ? -1 : 0, q >= pLo ? -1 : 0));
                const __m128d vdx = _mm_set1_pd(dx);
                const __m128d vdx2 = _mm_set1_pd(dx2);
                const __m128d vdx3 = _mm_set1_pd(dx3);
                const __m128d two = _mm_set1_pd(2.0);
                const __m128d vunit = _mm_set1_pd(unit);
                const __m128d zero = _mm_setzero_pd();
                const __m128d dy = _mm_mul_pd(
                    _mm_set_pd(static_cast<double>(y0 + q + 1 - j), static_cast<double>(y0 + q - j)), _mm_set1_pd(d));
                const __m128d dy2 = _mm_mul_pd(dy, dy);
                const __m128d xy2 = _mm_add_pd(vdx2, dy2);
                // The factors that do not depend on the layer are taken out of the loop, but
                // grouped as pointMassSum evaluates them from left to right. Another grouping
                // could round differently, and the two ways would no longer agree.
                const __m128d dy3 = _mm_mul_pd(_mm_set1_pd(3.0), dy);
                const __m128d cxy = _mm_mul_pd(vdx3, dy);
                const __m128d cxx = _mm_sub_pd(_mm_set1_pd(dx2x), dy2);
                const __m128d cyy = _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(two, dy), dy), vdx2);
                const __m128d ve = _mm_load_pd(ev + q);
                __m128d tx = _mm_load_pd(acc[0] + q), ty = _mm_load_pd(acc[1] + q), tz = _mm_load_pd(acc[2] + q);
                __m128d txz = _mm_load_pd(acc[3] + q), tyz = _mm_load_pd(acc[4] + q), txy = _mm_load_pd(acc[5] + q);
                __m128d txx = _mm_load_pd(acc[6] + q), tyy = _mm_load_pd(acc[7] + q), tzz = _mm_load_pd(acc[8] + q);
                for (int32_t k = 0; k < nz; ++k) {
                    const __m128d dz = _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(mid[k]), ve), vunit);
                    const __m128d dz2 = _mm_mul_pd(dz, dz);
                    const __m128d r2 = _mm_add_pd(xy2, dz2);
                    // A cell centre on the observation point has no defined field there.
                    const __m128d keep = _mm_and_pd(_mm_cmpneq_pd(r2, zero), live);
                    const __m128d gmv = _mm_set1_pd(gm[k]);
                    const __m128d t = _mm_mul_pd(_mm_sqrt_pd(r2), r2);
                    const __m128d g1 = _mm_div_pd(gmv, t);
                    const __m128d g5 = _mm_div_pd(gmv, _mm_mul_pd(t, r2));
                    // The mask goes on the finished product. At r2 = 0 the divisions give infinity
                    // or NaN; the AND turns that into +0, whereas multiplying by zero would still
                    // leave NaN in the sum.
                    tz = _mm_add_pd(tz, _mm_and_pd(_mm_mul_pd(dz, g1), keep));
                    tx = _mm_add_pd(tx, _mm_and_pd(_mm_mul_pd(vdx, g1), keep));
                    ty = _mm_add_pd(ty, _mm_and_pd(_mm_mul_pd(dy, g1), keep));
                    txz = _mm_add_pd(txz, _mm_and_pd(_mm_mul_pd(_mm_mul_pd(vdx3, dz), g5), keep));
                    tyz = _mm_add_pd(tyz, _mm_and_pd(_mm_mul_pd(_mm_mul_pd(dy3, dz), g5), keep));
                    txy = _mm_add_pd(txy, _mm_and_pd(_mm_mul_pd(cxy, g5), keep));
                    txx = _mm_add_pd(txx, _mm_and_pd(_mm_mul_pd(_mm_sub_pd(cxx, dz2), g5), keep));
                    tyy = _mm_add_pd(tyy, _mm_and_pd(_mm_mul_pd(_mm_sub_pd(cyy, dz2), g5), keep));
                    const __m128d czz = _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(_mm_mul_pd(two, dz), dz), vdx2), dy2);
                    tzz = _mm_add_pd(tzz, _mm_and_pd(_mm_mul_pd(czz, g5), keep));
                }
                _mm_store_pd(acc[0] + q, tx), _mm_store_pd(acc[1] + q, ty), _mm_store_pd(acc[2] + q, tz);
                _mm_store_pd(acc[3] + q, txz), _mm_store_pd(acc[4] + q, tyz), _mm_store_pd(acc[5] + q, txy);
                _mm_store_pd(acc[6] + q, txx), _mm_store_pd(acc[7] + q, tyy), _mm_store_pd(acc[8] + q, tzz);
#else
                // Only the pair's real nodes inside the window are visited, so this branch needs
                // no mask. It adds cells in the same order as the vector branch.
                for (int p = std::max(q, pLo); p <= std::min(q + 1, pHi); ++p) {
                    const double dy = (y0 + p - j) * d;
                    const double xy2 = dx2 + dy * dy;
                    for (int32_t k = 0; k < nz; ++k) {
                        const double dz = (mid[k] - ev[p]) * unit;
                        const double r2 = xy2 + dz * dz;
                        if (r2 == 0)
                            continue;
                        const double t = std::sqrt(r2) * r2;
                        const double g1 = gm[k] / t;
                        const double g5 = gm[k] / (t * r2);
                        acc[2][p] += dz * g1;
                        acc[0][p] += dx * g1;
                        acc[1][p] += dy * g1;
                        acc[3][p] += dx3 * dz * g5;
                        acc[4][p] += 3 * dy * dz * g5;
                        acc[5][p] += dx3 * dy * g5;
                        acc[6][p] += (dx2x - dy * dy - dz * dz) * g5;
                        acc[7][p] += (2 * dy * dy - dx2 - dz * dz) * g5;
                        acc[8][p] += (2 * dz * dz - dx2 - dy * dy) * g5;
                    }
                }
#endif
            }
        }
    }
    // Only the n real nodes are copied out, and the spare lanes are dropped. Scaling comes after
    // the sum, as in pointMassSum.
    for (int p = 0; p < n; ++p)
        out[p] = {acc[0][p] * 100000,     acc[1][p] * 100000,     acc[2][p] * 100000,
                  acc[3][p] * 1000000000, acc[4][p] * 1000000000, acc[5][p] * 1000000000,
                  acc[6][p] * 1000000000, acc[7][p] * 1000000000, acc[8][p] * 1000000000};
}

void GravityComputation::store_runs(const std::vector<std::pair<int32_t, int32_t>>& nodes,
                                    const std::array<Array_Double_2D*, 9>& arrays, const PointMassCells& cells,
                                    int radius, Array_Double_2D& elevation, std::array<double, 9>& last)
{
    std::array<std::array<double, 9>, RunNodes> out{};
    std::array<double, RunNodes> e{};
    size_t a = 0;
    while (a < nodes.size()) {
        // The longest run of one x and consecutive y from node a, at most RunNodes.
        const auto [x, y0] = nodes[a];
        // Nodes (5,7), (5,8), (5,9), (6,7) give a run of three, if RunNodes allows it, and then a
        // new one at row 6. A gap, a repeated node or a step back also starts a new run, so any
        // order of nodes works, though row by row gives the longest runs.
        size_t b = a + 1;
        while (b < nodes.size() && b - a < static_cast<size_t>(RunNodes) && nodes[b].first == x &&
               nodes[b].second == y0 + static_cast<int32_t>(b - a))
            ++b;
        const int n = static_cast<int>(b - a);
        for (int p = 0; p < n; ++p)
            e[static_cast<size_t>(p)] = elevation.get(x, y0 + p);
        pointMassRun(cells, x, y0, n, radius, e.data(), out.data());
        for (int p = 0; p < n; ++p) {
            const int32_t y = y0 + p;
            for (size_t c = 0; c < 9; ++c) {
                Array_Double_2D& to = *arrays[c];
                // put() would also mark the range stale from every share's thread at once.
                if (x >= 0 && y >= 0 && x < to.m_length1 && y < to.m_length2)
                    to.m_data[x][y] = out[static_cast<size_t>(p)][c];
                else
                    to.put(x, y, out[static_cast<size_t>(p)][c]);
            }
        }
        // Overwritten by each run, so the list's last node remains at the end. A run has at least
        // one node, so the index is valid and the loop always moves on; an empty list leaves last
        // as the caller set it.
        last = out[static_cast<size_t>(n - 1)];
        a = b;
    }
}

void GravityComputation::compute_phi()
{
    m_phi = m_phiX = m_phiY = 0;
    const int32_t nx = m_density->m_length1;
    const int32_t ny = m_density->m_length2;
    for (int32_t i = std::max(m_row - m_radius, 0); i <= std::min(m_row + m_radius, nx - 1); ++i)
        for (int32_t j = std::max(m_col - m_radius, 0); j <= std::min(m_col + m_radius, ny - 1); ++j)
            m_acquisition->m_values->get(i, j);
}

void GravityComputation::run_phi()
{
    // compute_phi takes its node from m_row and m_col, so both are set before the call. Storing
    // through put() also marks the range of each array stale, unlike the direct writes in
    // store_runs.
    for (const auto& [row, col] : m_nodes) {
        m_row = row;
        m_col = col;
        compute_phi();
        m_phiArray->put(row, col, m_phi);
        m_phiXArray->put(row, col, m_phiX);
        m_phiYArray->put(row, col, m_phiY);
    }
}

} // namespace Velmora
