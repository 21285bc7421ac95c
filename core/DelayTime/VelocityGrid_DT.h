#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_1D;
class Array_Double_2D;
class Array_I32_1D;
class Buffer;
class Table;

// The coarse square-cell velocity grid of one refractor branch over all shots and stations:
// first estimates from per-cell line fits of time against offset, re-gridding of the velocity
// columns, and the older path-based velocity update. One thread per object: workers fill their
// own grids and the caller merges them with crude_add(other). A grid that could not be laid out
// (no rows, cell size 0 or below, bad record) has no cells and every call on it does nothing.
class VelocityGrid_DT {
public:
    VelocityGrid_DT(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations, double cellSize,
                    int32_t branch, int32_t halfWidth);
    explicit VelocityGrid_DT(const std::shared_ptr<Buffer>& buffer);

    static std::shared_ptr<VelocityGrid_DT> instance(const std::shared_ptr<Table>& shots,
                                                     const std::shared_ptr<Table>& stations, double cellSize,
                                                     int32_t branch, int32_t halfWidth);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    std::shared_ptr<Array_Double_2D> get(const std::string& name);
    bool hasCells() const { return m_nx > 0 && m_ny > 0; }
    void clear();

    // ---- first estimates ----------------------------------------------------------------------
    void crude_alloc();
    void crude_clear();
    void crude_add(double x, double y, double offset, double time);
    // Both ends of one pick: exactly crude_add(x1, y1, offset, time) then
    // crude_add(x2, y2, offset, time), with the pick's checks made once.
    void crude_addPair(double x1, double y1, double x2, double y2, double offset, double time);
    void crude_add(const std::shared_ptr<VelocityGrid_DT>& other);
    void crude_finish();

    // ---- path update --------------------------------------------------------------------------
    void allocPath(int32_t count);
    double prepPath(double x1, double y1, double x2, double y2);
    void addError(double observedTime, double weight);
    void finish(double factor, double minimumFold);
    void compress_linear(const std::string& name, double factor);

    // ---- tables -------------------------------------------------------------------------------
    void copyToTable_Velocity(const std::shared_ptr<Table>& table);
    void copyToTable_DelayTime(const std::shared_ptr<Table>& table);

    static constexpr int32_t Magic = 876201;
    static constexpr int32_t Version = 1000;

    double m_cellSize = 0;
    int32_t m_branch = 1;
    double m_x0 = 0;
    double m_y0 = 0;
    int32_t m_nx = 0;
    int32_t m_ny = 0;
    std::shared_ptr<Array_Bool_2D> m_dataMask;
    std::map<std::string, std::shared_ptr<Array_Double_2D>> m_arrays;
    int32_t m_pathNodeCount = 0;
    double m_pathLength = 0;
    double m_pathSegmentLength = 0;
    double m_pathTime = 0;
    std::shared_ptr<Array_I32_1D> m_pathIX;
    std::shared_ptr<Array_I32_1D> m_pathIY;
    std::shared_ptr<Array_Double_1D> m_pathX;
    std::shared_ptr<Array_Double_1D> m_pathY;
    std::shared_ptr<Array_Double_1D> m_pathV;
    int64_t m_crudeBadIndex = 0;

private:
    bool cell(double x, double y, int32_t& i, int32_t& j) const;
    // Whether the crude fit takes a pick of this offset and time (the sums made ready first).
    bool crudeTakes(double offset, double time);
    // One end's cell takes the pick (or the count of bad indices grows).
    void crudeCell(double x, double y, double offset, double time);
    void makeReady();

    // Row access to the coarse sums, prepared once so that crude_add looks nothing up by name.
    double** m_crudeSum = nullptr;
    double** m_crudeSumX = nullptr;
    double** m_crudeSumT = nullptr;
    double** m_crudeSumXT = nullptr;
    double** m_crudeSumXX = nullptr;
};

} // namespace Velmora
