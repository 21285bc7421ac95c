/*
 * Computes travel times from a shot to the nodes of a 3-D slowness volume by finite differences,
 * and turns them into predicted arrival times for the traces of a gather. The constructor caches
 * raw column pointers into the slowness, time, state and back-pointer volumes, and the solvers
 * work through those. fire_shot clears the times, locates the shot, seeds the nodes around it,
 * then sweeps columns in square rings outwards; gather_predict_picks fires one such shot and reads
 * times near each receiver. The node solvers share the scratch members m_a, m_b, m_c and m_terms,
 * so one object solves one node at a time, and the shot entry points hold m_mutex. A second route,
 * fire_shot_binary_heap with try_to_add_node, keeps a list of active nodes instead of sweeping.
 */
#include "AANS/AANS_3D.h"

#include "AANS/AANS_Model.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Volumes/Partial3D_Int32.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "AANS/aans_3d";

// Face neighbours in the order every node update visits them.
constexpr int32_t kFace[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

} // namespace

// ---- active-node list -------------------------------------------------------------------------------

bool sortNodesByTime(const std::shared_ptr<AANS_3D_BinaryHeapNode>& a,
                     const std::shared_ptr<AANS_3D_BinaryHeapNode>& b)
{
    // Earlier times sort first, which puts the next node to take at the front of the list.
    return a && b && a->time < b->time;
}

void AANS_3D_BinaryHeap::add(int32_t i, int32_t j, int32_t k, float time)
{
    // Topping up below ten means the front node taken next always exists, and that at least nine
    // remain in the pool afterwards.
    if (m_pool.size() < 10)
        for (int n = 0; n < 100; ++n)
            m_pool.push_back(std::make_shared<AANS_3D_BinaryHeapNode>());
    auto node = m_pool.front();
    m_pool.erase(m_pool.begin());
    node->i = i;
    node->j = j;
    node->k = k;
    node->time = time;
    m_lastAdded = node;
    ActiveNodeList.push_back(node);
}

void AANS_3D_BinaryHeap::add_temp_fixed_list(int32_t i, int32_t j, int32_t k)
{
    // Entries are reused: the live ones are the first TempFixedNodeCount, and the list grows only
    // when the count has caught up with its size. With a count of 3 and five entries, entry 3 is
    // overwritten. The time field is left as it was.
    if (TempFixedNodeCount >= TempFixedNodeList.size())
        TempFixedNodeList.push_back(std::make_shared<AANS_3D_BinaryHeapNode>());
    auto& node = TempFixedNodeList[TempFixedNodeCount];
    node->i = i;
    node->j = j;
    node->k = k;
    ++TempFixedNodeCount;
}

// Despite the class name there is no heap order here: the whole list is sorted and its earliest
// node is moved to m_lastTaken. Nodes appended by add are therefore in no order until this runs.
// On an empty list m_lastTaken keeps its previous node.
void AANS_3D_BinaryHeap::finish_adding()
{
    if (ActiveNodeList.empty())
        return;
    std::sort(ActiveNodeList.begin(), ActiveNodeList.end(), sortNodesByTime);
    m_lastTaken = ActiveNodeList.front();
    ActiveNodeList.erase(ActiveNodeList.begin());
    // The taken node goes back to the pool while m_lastTaken still points to it. It joins at the
    // back, behind at least nine others, so its values survive the next few adds but not
    // indefinitely.
    m_pool.push_back(m_lastTaken);
}

// ---- construction -----------------------------------------------------------------------------------

AANS_3D::AANS_3D(const std::shared_ptr<AANS_Model>& model) : m_model(model)
{
    // With no model the object stays unset, and shot_setup refuses each shot.
    if (!m_model)
        return;
    m_maximumZ = m_model->m_maximumZ;
    m_nodeSpacingZ = m_model->m_nodeSpacingZ;
    m_grid = m_model->m_modelGrid;
    m_h = m_grid ? m_grid->m_nodeSpacingH : 0;
    m_slowness = m_model->threeD_Get("Slowness");
    // The clone supplies a time column wherever slowness has one, which the m_T pointers below
    // depend on. The copied slowness values are overwritten by clearTimes before a shot.
    m_times = m_slowness->clone();
    nx = m_slowness->m_length1;
    ny = m_slowness->m_length2;
    nz = m_slowness->m_length3;
    m_state = Partial3D_Int32::instance(nx, ny, nz);
    m_backPointer = Partial3D_Int32::instance(nx, ny, nz);
    m_validColumns = Array_Bool_2D::instance(std::max(nx, 1), std::max(ny, 1));
    const size_t columns = static_cast<size_t>(std::max(nx, 0)) * static_cast<size_t>(std::max(ny, 0));
    // A null entry marks a column without slowness. Code that walks these arrays directly has to
    // skip it, as clearTimes does.
    m_S.assign(columns, nullptr);
    m_T.assign(columns, nullptr);
    m_stateColumns.assign(columns, nullptr);
    m_backColumns.assign(columns, nullptr);
    std::vector<int32_t> zeros(static_cast<size_t>(std::max(nz, 0)), 0);
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            const bool valid = m_slowness->valid(i, j);
            m_validColumns->put(i, j, valid);
            if (!valid)
                continue;
            m_state->insert(i, j, zeros.data());
            m_backPointer->insert(i, j, zeros.data());
            // These pointers lead into storage the volumes own, so they are fetched after insert
            // has created the columns, and they must be fetched again if a volume ever replaces a
            // column.
            m_S[column(i, j)] = m_slowness->m_pData[i][j];
            m_T[column(i, j)] = m_times->m_pData[i][j];
            m_stateColumns[column(i, j)] = m_state->m_pData[i][j];
            m_backColumns[column(i, j)] = m_backPointer->m_pData[i][j];
        }
    // A zero spacing gives a zero inverse instead of a division by zero. The squared inverses
    // weight the quadratic terms: a spacing of 25 gives 0.04 and 0.0016.
    m_hInv = m_h > 0 ? 1 / m_h : 0;
    m_hInv2 = m_hInv * m_hInv;
    m_dz = m_nodeSpacingZ;
    m_dzInv = m_dz > 0 ? 1 / m_dz : 0;
    m_dzInv2 = m_dzInv * m_dzInv;
    if (m_grid) {
        m_x0 = m_grid->m_originX;
        m_y0 = m_grid->m_originY;
        // World-coordinate step for one node along a grid axis, of length m_h; the angle is in
        // radians.
        m_ux = m_h * std::cos(m_grid->m_angle);
        m_uy = m_h * std::sin(m_grid->m_angle);
    }
    // Lists the 26 neighbours with their distances. path_back_to_shot stores positions in this
    // list, so the loop order is part of the meaning of m_backPointer: (-1,-1,-1) is 0, (0,0,-1)
    // is 12 and, as the centre is skipped, (0,0,1) is 13. With m_h 20 and m_dz 10, the step
    // (1,1,1) has length sqrt(400 + 400 + 100) = 30.
    for (int32_t di = -1; di <= 1; ++di)
        for (int32_t dj = -1; dj <= 1; ++dj)
            for (int32_t dk = -1; dk <= 1; ++dk) {
                if (di == 0 && dj == 0 && dk == 0)
                    continue;
                AANS_3D_PathNode step;
                step.di = di;
                step.dj = dj;
                step.dk = dk;
                step.distance = std::sqrt((di * m_h) * (di * m_h) + (dj * m_h) * (dj * m_h) + (dk * m_dz) * (dk * m_dz));
                m_neighbours.push_back(step);
            }
}

AANS_3D::~AANS_3D() = default;

bool AANS_3D::valid(int32_t i, int32_t j, int32_t k) const
{
    return k >= 0 && k < nz && validColumn(i, j);
}

// ---- shot setup ---------------------------------------------------------------------------------------

void AANS_3D::clearTimes()
{
    // Leftovers from an earlier shot must go: forBox keeps the smaller of the old and new time,
    // and the solvers trust any neighbour whose time is below the node's own.
    for (float* t : m_T)
        if (t)
            std::fill(t, t + nz, m_infinite);
}

double AANS_3D::shotDistance(int32_t i, int32_t j, int32_t k) const
{
    const double dx = nodeX(i, j) - m_shotX;
    const double dy = nodeY(i, j) - m_shotY;
    const double dz = nodeZ(k) - m_shotZ;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Places the shot in its grid cell and averages the slowness there. It returns false when the grid
// does not accept the position or any of the four corner columns has no slowness, even one with
// zero weight. The rest of a shot relies on the corner and layer members set here.
bool AANS_3D::shot_setup(double x, double y, double z)
{
    m_shotX = x;
    m_shotY = y;
    m_shotZ = z;
    if (!m_grid || !m_model || nz < 1 || !m_grid->setWorldCoords(x, y))
        return false;
    for (int c = 0; c < 4; ++c) {
        // The grid holds the corners of its latest setWorldCoords call only, so they are copied
        // before a receiver lookup replaces them. The weight is the product of both directions:
        // 0.75 and 0.5 give 0.375.
        m_cornerI[c] = m_grid->m_cornerIndexX[c];
        m_cornerJ[c] = m_grid->m_cornerIndexY[c];
        m_cornerWeight[c] = static_cast<double>(m_grid->m_cornerWeightX[c]) * m_grid->m_cornerWeightY[c];
    }
    for (int c = 0; c < 4; ++c)
        if (!validColumn(m_cornerI[c], m_cornerJ[c])) {
            Errors::handle("Bad shot indices", __LINE__, kSource);
            return false;
        }
    m_model->compute_index_z(z, m_iz0, m_iz1, m_w0, m_w1);
    // Layers outside the volume fall back to its first or last one. Both indices may then be
    // equal, which the weighted mean below still handles.
    m_iz0 = std::clamp(m_iz0, 0, nz - 1);
    m_iz1 = std::clamp(m_iz1, 0, nz - 1);
    double sum = 0;
    double weights = 0;
    for (int c = 0; c < 4; ++c) {
        const double b = m_cornerWeight[c];
        sum += slowness(m_cornerI[c], m_cornerJ[c], m_iz0) * b * m_w0 +
               slowness(m_cornerI[c], m_cornerJ[c], m_iz1) * b * m_w1;
        weights += b * (m_w0 + m_w1);
    }
    // Weighted mean over eight nodes. With equal corner weights of 0.25, layer weights of 0.75 and
    // 0.25, and layer slownesses of 0.4 and 0.8, it gives 0.3 + 0.2 = 0.5. The tiny term keeps
    // zero weights from dividing by zero.
    m_shotSlowness = static_cast<float>(sum / (1e-12 + weights));
    return true;
}

// Gives the nodes around the shot straight-ray times and passes each to visit. The box reaches two
// nodes beyond the shot's cell, because addSecondOrderTerm reads two nodes away and needs times to
// start from: corners 10 and 11 give i from 8 to 13. Nodes off the volume are skipped, and a
// smaller time already present is kept.
template <typename Visit>
void AANS_3D::forBox(Visit&& visit)
{
    const int32_t iLow = *std::min_element(m_cornerI, m_cornerI + 4) - 2;
    const int32_t iHigh = *std::max_element(m_cornerI, m_cornerI + 4) + 2;
    const int32_t jLow = *std::min_element(m_cornerJ, m_cornerJ + 4) - 2;
    const int32_t jHigh = *std::max_element(m_cornerJ, m_cornerJ + 4) + 2;
    for (int32_t i = iLow; i <= iHigh; ++i)
        for (int32_t j = jLow; j <= jHigh; ++j)
            for (int32_t k = m_iz0 - 2; k <= m_iz1 + 2; ++k) {
                if (!valid(i, j, k))
                    continue;
                float& t = time(i, j, k);
                // Distance times the mean of the node's and the shot's slowness: 0.4 and 0.6 over
                // a distance of 10 give 5.
                const double direct = (static_cast<double>(slowness(i, j, k)) + m_shotSlowness) * 0.5 * shotDistance(i, j, k);
                t = std::min(t, static_cast<float>(direct));
                visit(i, j, k, t);
            }
}

// ---- shots --------------------------------------------------------------------------------------------

bool AANS_3D::fire_shot(double x, double y, double z, double maxOffset, bool firstOrder)
{
    // The mutex is recursive because gather_predict_picks already holds it when it calls this
    // method.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_num_bad_count_2d = 0;
    m_num_bad_count_1d = 0;
    m_num_bad_desc_1d = 0;
    m_num_bad_desc_2d = 0;
    // Clearing comes before the setup check, so a refused shot leaves cleared times rather than
    // those of the previous shot.
    clearTimes();
    if (!shot_setup(x, y, z))
        return false;
    for (int c = 0; c < 4; ++c)
        fire_shot_to_column(m_cornerI[c], m_cornerJ[c], x, y, z);
    forBox([](int32_t, int32_t, int32_t, float) {});
    // The window starts inverted so that the first ring sets it through min and max. Only
    // second-order sweeps widen it, and path_back_to_shot visits just the columns inside it.
    i_min = nx - 1;
    i_max = 0;
    j_min = ny - 1;
    j_max = 0;
    // An offset of 2000 with a spacing of 25 gives 80 + 2 = 82. forRings stops at distance m_rings
    // - 1, here 81 nodes, one past the offset.
    m_rings = static_cast<int32_t>(maxOffset / m_h) + 2;
    if (firstOrder)
        propagate_simple_first_order();
    else
        propagate_simple_second_order();
    std::cout << "AANS_3D::fire_shot " << " m_num_bad_count_2d " << m_num_bad_count_2d << " m_num_bad_count_1d "
              << m_num_bad_count_1d << " m_num_bad_desc_1d " << m_num_bad_desc_1d << " m_num_bad_desc_2d "
              << m_num_bad_desc_2d << std::endl;
    return true;
}

// Prepares a solve through the active-node list: on success only the box around the shot has
// times, and its nodes are in the list, still unsorted.
bool AANS_3D::fire_shot_binary_heap(double x, double y, double z, double maxOffset)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_shotX = x;
    m_shotY = y;
    m_shotZ = z;
    if (!m_heap)
        m_heap = std::make_shared<AANS_3D_BinaryHeap>();
    clearTimes();
    // State 2 is the one try_to_add_node accepts. The constructor fills the states with 0, so no
    // node qualifies before this has run.
    for (int32_t* s : m_stateColumns)
        if (s)
            std::fill(s, s + nz, 2);
    if (!shot_setup(x, y, z))
        return false;
    forBox([&](int32_t i, int32_t j, int32_t k, float t) { m_heap->add(i, j, k, t); });
    std::cout << " AANS_3D::fire_shot_binary_heap " << m_heap->TempFixedNodeList.size() << " "
              << m_heap->ActiveNodeList.size() << std::endl;
    m_rings = static_cast<int32_t>(maxOffset / m_h) + 2;
    return true;
}

// Fills one column with straight-ray times, then lets vertical travel along the column shorten
// them. The coordinate arguments are ignored: the position and slowness come from shot_setup,
// which must have succeeded first.
void AANS_3D::fire_shot_to_column(int32_t i, int32_t j, double, double, double)
{
    if (!validColumn(i, j))
        return;
    float* T = m_T[column(i, j)];
    const float* S = m_S[column(i, j)];
    for (int32_t k = 0; k < nz; ++k)
        T[k] = static_cast<float>(shotDistance(i, j, k) * (static_cast<double>(m_shotSlowness) + S[k]) * 0.5);
    // Each pass offers a node the time of its neighbour plus one vertical step at their mean
    // slowness: from 1.0, with m_dz 10 and slownesses 0.02 and 0.04, the next node gets at most
    // 1.3. One pass each way is enough, since a fastest route within a single column never has to
    // turn back.
    for (int32_t m = nz - 1; m >= 1; --m)
        T[m - 1] = std::min(T[m - 1], static_cast<float>(T[m] + m_dz * (static_cast<double>(S[m]) + S[m - 1]) * 0.5));
    for (int32_t m = 1; m < nz; ++m)
        T[m] = std::min(T[m], static_cast<float>(T[m - 1] + m_dz * (static_cast<double>(S[m - 1]) + S[m]) * 0.5));
}

// ---- node updates -------------------------------------------------------------------------------------

void AANS_3D::node_direct(int32_t i, int32_t j, int32_t k)
{
    const double tp = time(i, j, k);
    const double sp = slowness(i, j, k);
    double best = m_infinite;
    bool any = false;
    for (const auto& f : kFace) {
        const int32_t a = i + f[0], b = j + f[1], c = k + f[2];
        if (!valid(a, b, c))
            continue;
        const float tn = time(a, b, c);
        // Only neighbours already reached and earlier than this node may feed it. Written as
        // negated comparisons, the test also rejects a NaN time.
        if (!(tn <= m_reached) || !(tn < tp))
            continue;
        const double candidate = tn + sp * (f[2] != 0 ? m_dz : m_h);
        if (!any || candidate < best) {
            best = candidate;
            any = true;
        }
    }
    if (any && best < m_reached)
        time(i, j, k) = static_cast<float>(best);
}

// Solves the sum of w * (t - tn)^2 = s^2 for t over the earlier face neighbours, with w the
// inverse squared spacing. With spacing 1, s = 1 and a single neighbour at 2, a = 1, b = -4 and c
// = 3, so t = (2 + 4) / 2 = 3, one step later. A second neighbour at 2 on another axis brings t
// down to about 2.71.
void AANS_3D::node_first_order(int32_t i, int32_t j, int32_t k)
{
    m_a = 0;
    m_b = 0;
    m_c = 0;
    m_terms = 0;
    const double tp = time(i, j, k);
    for (const auto& f : kFace) {
        const int32_t a = i + f[0], b = j + f[1], c = k + f[2];
        if (!valid(a, b, c))
            continue;
        const double tn = time(a, b, c);
        if (!(tn <= m_reached) || !(tn < tp))
            continue;
        const double w = f[2] != 0 ? m_dzInv2 : m_hInv2;
        m_a += w;
        m_b += -2 * tn * w;
        m_c += tn * tn * w;
        ++m_terms;
    }
    // No neighbour is earlier, as at a node the sweep has not reached yet. node_direct applies the
    // same tests, so the time stays as it is.
    if (m_terms == 0) {
        node_direct(i, j, k);
        ++m_num_bad_count_1d;
        return;
    }
    const double s = slowness(i, j, k);
    m_c -= s * s;
    const double d = m_b * m_b - 4 * m_a * m_c;
    // Neighbour times too far apart for one wavefront have no real solution. With spacing 1 and s
    // = 1, times 0 and 2 give a = 2, b = -4, c = 3 and d = -8; node_direct then uses the earliest
    // one and gets 1.
    if (d < 0) {
        node_direct(i, j, k);
        ++m_num_bad_desc_1d;
        return;
    }
    // The larger root is the one later than the weighted mean of the neighbour times, as an
    // arrival coming from them must be.
    const double t = (std::sqrt(d) - m_b) / (2 * m_a);
    if (t > 0 && t < tp)
        time(i, j, k) = static_cast<float>(t);
}

// Adds one direction's term from the one-sided difference (3t - 4ta + tb) / 2h. Squared, it equals
// 2.25 / h^2 * (t - (4ta - tb) / 3)^2, which is where alpha and t come from. With ta = 2, tb = 1
// and spacing 1, t is 7/3, and s = 1 then yields 7/3 + 1/1.5 = 3, continuing the even slope.
void AANS_3D::addSecondOrderTerm(int32_t i, int32_t j, int32_t k, int32_t di, int32_t dj, int32_t dk)
{
    const int32_t ai = i + di, aj = j + dj, ak = k + dk;
    const int32_t bi = i + 2 * di, bj = j + 2 * dj, bk = k + 2 * dk;
    if (!valid(ai, aj, ak) || !valid(bi, bj, bk))
        return;
    const double tp = time(i, j, k);
    const double ta = time(ai, aj, ak);
    const double tb = time(bi, bj, bk);
    // Times must fall steadily away from the node, tb < ta < tp; otherwise this direction adds
    // nothing.
    if (!(ta <= m_reached) || !(tb <= m_reached) || !(ta < tp) || !(tb < ta))
        return;
    const double alpha = 2.25 * (dk != 0 ? m_dzInv2 : m_hInv2);
    const double t = (4 * ta - tb) * 0.3333333;
    m_a += alpha;
    m_b += -2 * alpha * t;
    m_c += alpha * t * t;
    ++m_terms;
}

void AANS_3D::try_2d_x(int32_t i, int32_t j, int32_t k, int32_t step)
{
    addSecondOrderTerm(i, j, k, step, 0, 0);
}

void AANS_3D::node_second_order(int32_t i, int32_t j, int32_t k)
{
    m_a = 0;
    m_b = 0;
    m_c = 0;
    m_terms = 0;
    addSecondOrderTerm(i, j, k, 1, 0, 0);
    try_2d_x(i, j, k, -1);
    addSecondOrderTerm(i, j, k, 0, 1, 0);
    addSecondOrderTerm(i, j, k, 0, -1, 0);
    addSecondOrderTerm(i, j, k, 0, 0, 1);
    addSecondOrderTerm(i, j, k, 0, 0, -1);
    // No direction has two usable nodes in a row, so the first-order solver takes over, and
    // m_terms then holds its count.
    if (m_terms == 0) {
        ++m_num_bad_count_2d;
        node_first_order(i, j, k);
        return;
    }
    const double s = slowness(i, j, k);
    m_c -= s * s;
    const double d = m_b * m_b - 4 * m_a * m_c;
    if (d < 0) {
        ++m_num_bad_desc_2d;
        // node_first_order overwrites m_terms, so the second-order count is put back for
        // try_to_add_node, which reads it after the call.
        const int32_t terms = m_terms;
        node_first_order(i, j, k);
        m_terms = terms;
        return;
    }
    const double t = (std::sqrt(d) - m_b) / (2 * m_a);
    if (t > 0 && t < time(i, j, k))
        time(i, j, k) = static_cast<float>(t);
}

// ---- sweeps -------------------------------------------------------------------------------------------

void AANS_3D::column_first_order(int32_t i, int32_t j)
{
    if (!validColumn(i, j))
        return;
    // Each node sees the value just written before it, so one pass carries a time the whole way
    // towards higher k and the next carries it back.
    for (int32_t k = 0; k < nz; ++k)
        node_first_order(i, j, k);
    for (int32_t k = nz - 1; k >= 0; --k)
        node_first_order(i, j, k);
}

void AANS_3D::column_second_order(int32_t i, int32_t j)
{
    if (!validColumn(i, j))
        return;
    for (int32_t k = 0; k < nz; ++k)
        node_second_order(i, j, k);
    for (int32_t k = nz - 1; k >= 0; --k)
        node_second_order(i, j, k);
}

// Sweeps square rings of columns around the shot's first corner, at distances 1 to m_rings - 1.
// The centre column is not swept; fire_shot_to_column has already filled it. Positions may lie off
// the grid, since the column methods ignore invalid ones.
template <typename Column>
void AANS_3D::forRings(Column&& sweep, bool secondOrder)
{
    const int32_t ic = m_cornerI[0];
    const int32_t jc = m_cornerJ[0];
    for (int32_t r = 2; r <= m_rings; ++r) {
        const int32_t d = r - 1;
        sweep(ic + d, jc);
        sweep(ic - d, jc);
        sweep(ic, jc + d);
        sweep(ic, jc - d);
        // From the middle of each side towards the corners, so a column has a neighbour swept just
        // before it as well as the ring inside. At m = d both groups meet, and the four corner
        // columns are swept twice.
        for (int32_t m = 1; m <= d; ++m) {
            sweep(ic + d, jc + m);
            sweep(ic + d, jc - m);
            sweep(ic - d, jc + m);
            sweep(ic - d, jc - m);
            sweep(ic + m, jc + d);
            sweep(ic - m, jc + d);
            sweep(ic + m, jc - d);
            sweep(ic - m, jc - d);
        }
        if (!secondOrder)
            continue;
        // The side middles were swept before their neighbours in this ring had times, so they are
        // swept again, together with the corners, once the ring is complete.
        for (const auto& [a, b] : {std::pair{ic + d, jc}, std::pair{ic - d, jc}, std::pair{ic, jc + d},
                                   std::pair{ic, jc - d}, std::pair{ic + d, jc + d}, std::pair{ic - d, jc + d},
                                   std::pair{ic + d, jc - d}, std::pair{ic - d, jc - d}})
            sweep(a, b);
        i_min = std::min(i_min, ic - d);
        i_max = std::max(i_max, ic + d);
        j_min = std::min(j_min, jc - d);
        j_max = std::max(j_max, jc + d);
    }
}

void AANS_3D::propagate_simple_first_order()
{
    forRings([this](int32_t i, int32_t j) { column_first_order(i, j); }, false);
}

void AANS_3D::propagate_simple_second_order()
{
    // The second pass starts with times already present on the outer rings, so arrivals that
    // travel back inwards, such as those through a faster zone, can lower inner nodes.
    for (int pass = 0; pass < 2; ++pass)
        forRings([this](int32_t i, int32_t j) { column_second_order(i, j); }, true);
}

// Stores for each node in the swept window the neighbour through which the shot is reached
// soonest, as a position in m_neighbours. Needs the times of a finished second-order shot.
void AANS_3D::path_back_to_shot()
{
    // Rings can reach past the grid, so the window is clamped here.
    for (int32_t i = std::max(i_min, 0); i <= std::min(i_max, nx - 1); ++i)
        for (int32_t j = std::max(j_min, 0); j <= std::min(j_max, ny - 1); ++j) {
            if (!validColumn(i, j))
                continue;
            int32_t* back = m_backColumns[column(i, j)];
            for (int32_t k = 0; k < nz; ++k) {
                float best = 1000000.0f;
                int32_t index = 0;
                const double sp = slowness(i, j, k);
                for (size_t n = 0; n < m_neighbours.size(); ++n) {
                    const auto& step = m_neighbours[n];
                    const int32_t a = i + step.di, b = j + step.dj, c = k + step.dk;
                    if (!valid(a, b, c))
                        continue;
                    const double candidate = (sp + slowness(a, b, c)) * 0.5 * step.distance + time(a, b, c);
                    // The strict test keeps the first of equal candidates. Index 0 also remains
                    // when no candidate is below the starting value.
                    if (candidate < best) {
                        best = static_cast<float>(candidate);
                        index = static_cast<int32_t>(n);
                    }
                }
                back[k] = index;
            }
        }
}

void AANS_3D::try_to_add_node(int32_t i, int32_t j, int32_t k)
{
    if (!valid(i, j, k) || m_stateColumns[column(i, j)][k] != 2)
        return;
    node_second_order(i, j, k);
    // Without an earlier neighbour the node keeps state 2 and can be tried again later.
    if (m_terms < 1)
        return;
    // State 1 keeps a node from entering the list a second time. The time has been solved by now,
    // so the list gets the new value.
    m_stateColumns[column(i, j)][k] = 1;
    if (!m_heap)
        m_heap = std::make_shared<AANS_3D_BinaryHeap>();
    m_heap->add(i, j, k, time(i, j, k));
}

// ---- diagnostics --------------------------------------------------------------------------------------

void AANS_3D::print_column_range(int32_t i, int32_t j)
{
    if (!validColumn(i, j))
        return;
    // A column with no time below m_reached prints m_reached as its low value.
    float low = m_reached;
    float high = 0;
    for (int32_t k = 0; k < nz; ++k) {
        low = std::min(low, time(i, j, k));
        high = std::max(high, time(i, j, k));
    }
    std::cout << " AANS_3D::print_column_range " << i << " " << j << " " << low << " " << high << std::endl;
}

void AANS_3D::print_column_times(int32_t i, int32_t j)
{
    if (!validColumn(i, j))
        return;
    for (int32_t k = 0; k < nz; ++k)
        std::cout << " AANS_3D::print_column_times " << i << " " << j << " " << k << " " << time(i, j, k)
                  << std::endl;
}

// ---- predicted picks ----------------------------------------------------------------------------------

void AANS_3D::gather_predict_picks(const std::shared_ptr<Gather>& gather, const std::string& name, bool firstOrder)
{
    if (!gather || gather->traceCount() < 1 || !m_model)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int32_t slot = gather->m_dictionary->index("Trace", name, DataType::Float64);
    const double maxOffset = gather->headerMaximum("Trace", "Offset", 2000.0);
    Gather_Iterator it(gather);
    if (!it.next())
        return;
    // One shot, at the first trace's source position, serves the whole gather, so its traces are
    // expected to share that source.
    fire_shot(it.m_shotX, it.m_shotY, it.m_shotZ - it.m_shotDepth, maxOffset, firstOrder);
    int64_t bad = 0;
    do {
        // Written first, so a trace skipped below keeps -9999 as its mark for no prediction.
        it.m_trace->putHeader_Double(slot, -9999.0);
        // A receiver off the grid, its coverage or the slowness columns has no time to read.
        bool placed = m_grid && m_grid->setWorldCoords(it.m_stationX, it.m_stationY);
        int32_t ci[4], cj[4];
        double cw[4];
        for (int c = 0; placed && c < 4; ++c) {
            ci[c] = m_grid->m_cornerIndexX[c];
            cj[c] = m_grid->m_cornerIndexY[c];
            cw[c] = static_cast<double>(m_grid->m_cornerWeightX[c]) * m_grid->m_cornerWeightY[c];
            placed = validColumn(ci[c], cj[c]);
        }
        if (!placed) {
            ++bad;
            // In a do-while loop, continue goes on to the it.next() test, so the iterator still
            // advances.
            continue;
        }
        const double rz = it.m_stationZ;
        int32_t iz[2];
        double wz[2];
        m_model->compute_index_z(rz, iz[0], iz[1], wz[0], wz[1]);
        iz[0] = std::clamp(iz[0], 0, nz - 1);
        iz[1] = std::clamp(iz[1], 0, nz - 1);
        double sum = 0;
        double weights = 0;
        for (int c = 0; c < 4; ++c)
            for (int z = 0; z < 2; ++z) {
                sum += slowness(ci[c], cj[c], iz[z]) * cw[c] * wz[z];
                weights += cw[c] * wz[z];
            }
        // Slowness at the receiver, averaged over the eight surrounding nodes as shot_setup does
        // for the shot.
        const double sr = sum / (1e-12 + weights);
        double prediction = 100000;
        for (int c = 0; c < 4; ++c)
            for (int z = 0; z < 2; ++z) {
                const double dx = nodeX(ci[c], cj[c]) - it.m_stationX;
                const double dy = nodeY(ci[c], cj[c]) - it.m_stationY;
                const double dz = nodeZ(iz[z]) - rz;
                const double t = time(ci[c], cj[c], iz[z]) + std::sqrt(dx * dx + dy * dy + dz * dz) * sr;
                // The prediction is the earliest arrival through any of the eight nodes, not an
                // interpolation. With slowness 0.02, a node at 1.20 and 10 away gives 1.40, one at
                // 1.25 and 5 away gives 1.35, and 1.35 wins. The starting value caps the result at
                // 100000.
                prediction = std::min(prediction, t);
            }
        it.m_trace->putHeader_Double(slot, prediction);
    } while (it.next());
    if (bad > 0)
        std::cout << "AANS_3D::gather_predict_picks num_bad_coords " << bad << std::endl;
}

} // namespace Velmora
