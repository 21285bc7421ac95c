#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class AANS_Model;
class Array_Bool_2D;
class Gather;
class ModelGrid;
class Partial3D_Float;
class Partial3D_Int32;

// One of the 26 neighbour steps of a node, with its length in world units.
class AANS_3D_PathNode {
public:
    int32_t di = 0;
    int32_t dj = 0;
    int32_t dk = 0;
    double distance = 0;
};

// A node of the active list of the narrow-band start.
class AANS_3D_BinaryHeapNode {
public:
    int32_t i = 0;
    int32_t j = 0;
    int32_t k = 0;
    float time = 999999.0f;
};

// True when both nodes exist and a is strictly earlier than b.
bool sortNodesByTime(const std::shared_ptr<AANS_3D_BinaryHeapNode>& a,
                     const std::shared_ptr<AANS_3D_BinaryHeapNode>& b);

// The active nodes of a narrow-band front, with a pool of spare nodes refilled 100 at a time.
// add does not keep the list ordered; finish_adding takes the earliest node out.
class AANS_3D_BinaryHeap {
public:
    void add(int32_t i, int32_t j, int32_t k, float time);
    void add_temp_fixed_list(int32_t i, int32_t j, int32_t k);
    void finish_adding();

    std::vector<std::shared_ptr<AANS_3D_BinaryHeapNode>> m_pool;
    std::vector<std::shared_ptr<AANS_3D_BinaryHeapNode>> ActiveNodeList;
    std::shared_ptr<AANS_3D_BinaryHeapNode> m_lastAdded;
    std::shared_ptr<AANS_3D_BinaryHeapNode> m_lastTaken;
    std::vector<std::shared_ptr<AANS_3D_BinaryHeapNode>> TempFixedNodeList;
    uint64_t TempFixedNodeCount = 0;
};

// First-arrival times of one shot over the AANS model's node grid: straight-ray times near the
// shot, then eikonal updates column by column over square rings of columns growing outward, each
// column swept down and back up. The slowness is the model's own array, read in place; the time
// field is this object's and holds the last shot's times (FLT_MAX where never reached). The
// column layout is fixed at construction. One shot at a time: the recursive mutex is held for a
// whole shot and for a whole gather prediction.
class AANS_3D {
public:
    explicit AANS_3D(const std::shared_ptr<AANS_Model>& model);
    virtual ~AANS_3D();

    AANS_3D(const AANS_3D&) = delete;
    AANS_3D& operator=(const AANS_3D&) = delete;

    // ---- shots --------------------------------------------------------------------------------
    // False when the shot is off the grid or its coverage (no message) or its cell has a corner
    // without slowness ("Bad shot indices"); the time field is then all FLT_MAX.
    bool fire_shot(double x, double y, double z, double maxOffset, bool firstOrder);
    // Seeds the active list with the box around the shot; no marching follows.
    bool fire_shot_binary_heap(double x, double y, double z, double maxOffset);
    void path_back_to_shot();
    bool valid(int32_t i, int32_t j, int32_t k) const;

    // ---- predicted picks ----------------------------------------------------------------------
    // Fires the first trace's shot and writes every receiver's time into ("Trace", name):
    // -9999 for a receiver off the grid, its coverage or the slowness columns, 100000 for one
    // the shot never reached.
    void gather_predict_picks(const std::shared_ptr<Gather>& gather, const std::string& name, bool firstOrder);

    // ---- steps (public for the diagnostics and tests) -----------------------------------------
    void fire_shot_to_column(int32_t i, int32_t j, double x, double y, double z);
    void node_direct(int32_t i, int32_t j, int32_t k);
    void node_first_order(int32_t i, int32_t j, int32_t k);
    void node_second_order(int32_t i, int32_t j, int32_t k);
    void try_2d_x(int32_t i, int32_t j, int32_t k, int32_t step);
    void column_first_order(int32_t i, int32_t j);
    void column_second_order(int32_t i, int32_t j);
    void propagate_simple_first_order();
    void propagate_simple_second_order();
    void try_to_add_node(int32_t i, int32_t j, int32_t k);
    void print_column_range(int32_t i, int32_t j);
    void print_column_times(int32_t i, int32_t j);

    // Time and slowness of a node; the node must be valid.
    float time(int32_t i, int32_t j, int32_t k) const { return m_T[column(i, j)][k]; }
    float& time(int32_t i, int32_t j, int32_t k) { return m_T[column(i, j)][k]; }
    float slowness(int32_t i, int32_t j, int32_t k) const { return m_S[column(i, j)][k]; }
    double nodeX(int32_t i, int32_t j) const { return m_x0 + i * m_ux - j * m_uy; }
    double nodeY(int32_t i, int32_t j) const { return m_y0 + i * m_uy + j * m_ux; }
    double nodeZ(int32_t k) const { return m_maximumZ - k * m_nodeSpacingZ; }

    // ---- state (in this order) ----------------------------------------------------------------
    std::recursive_mutex m_mutex;
    std::shared_ptr<AANS_Model> m_model;
    double m_maximumZ = 0;
    double m_nodeSpacingZ = 0;
    std::shared_ptr<ModelGrid> m_grid;
    double m_h = 0;
    int32_t nx = 0;
    int32_t ny = 0;
    int32_t nz = 0;
    std::shared_ptr<Partial3D_Float> m_slowness;
    std::shared_ptr<Partial3D_Float> m_times;
    std::shared_ptr<Partial3D_Int32> m_state;
    std::shared_ptr<Partial3D_Int32> m_backPointer;
    std::shared_ptr<Array_Bool_2D> m_validColumns;
    float m_infinite = 3.4028235e38f;
    float m_reached = 1.7014117e38f;
    double m_hInv = 0;
    double m_hInv2 = 0;
    double m_dz = 0;
    double m_dzInv = 0;
    double m_dzInv2 = 0;
    uint64_t m_num_bad_count_2d = 0;
    uint64_t m_num_bad_count_1d = 0;
    uint64_t m_num_bad_desc_1d = 0;
    uint64_t m_num_bad_desc_2d = 0;
    double m_a = 0;
    double m_b = 0;
    double m_c = 0;
    int32_t m_terms = 0;
    std::shared_ptr<AANS_3D_BinaryHeap> m_heap;
    double m_shotX = 0;
    double m_shotY = 0;
    double m_shotZ = 0;
    int32_t m_cornerI[4] = {0, 0, 0, 0};
    int32_t m_cornerJ[4] = {0, 0, 0, 0};
    double m_cornerWeight[4] = {0, 0, 0, 0};
    float m_shotSlowness = 0;
    int32_t m_iz0 = 0;
    int32_t m_iz1 = 0;
    double m_w0 = 1;
    double m_w1 = 0;
    int32_t m_rings = 0;
    int32_t i_min = 0;
    int32_t i_max = 0;
    int32_t j_min = 0;
    int32_t j_max = 0;
    std::vector<AANS_3D_PathNode> m_neighbours;

private:
    size_t column(int32_t i, int32_t j) const { return static_cast<size_t>(i) * static_cast<size_t>(ny) + j; }
    bool validColumn(int32_t i, int32_t j) const
    {
        return i >= 0 && i < nx && j >= 0 && j < ny && m_S[column(i, j)] != nullptr;
    }
    // The shot's cell, Z nodes and slowness; false as fire_shot says.
    bool shot_setup(double x, double y, double z);
    double shotDistance(int32_t i, int32_t j, int32_t k) const;
    // The direct time of the box around the shot, min'd into the field; each node to visit.
    template <typename Visit>
    void forBox(Visit&& visit);
    void clearTimes();
    // The face neighbours of a node: the steps, in the order +i, -i, +j, -j, +k, -k.
    void addSecondOrderTerm(int32_t i, int32_t j, int32_t k, int32_t di, int32_t dj, int32_t dk);
    template <typename Column>
    void forRings(Column&& sweep, bool secondOrder);

    // Column storage, indexed i * ny + j; null where the model has no slowness column.
    std::vector<float*> m_S;
    std::vector<float*> m_T;
    std::vector<int32_t*> m_stateColumns;
    std::vector<int32_t*> m_backColumns;
    double m_x0 = 0;
    double m_y0 = 0;
    double m_ux = 0;
    double m_uy = 0;
};

} // namespace Velmora
