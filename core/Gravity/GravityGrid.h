#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class Bounds;
class DataStore;
class Table;

// One measured survey quantity binned onto a regular horizontal grid: node (i, j) lies at
// origin + (i, j) × bin size, i along x; a value and a validity flag per node. Stored as a
// DataStore file ("Name", "OriginX", "OriginY", "BinSize", "Array", "Valid"). Operations that
// take another grid compare node by node and need the same origin and spacing (sameCoord).
// No lock and no threads: one thread at a time.
class GravityGrid {
public:
    GravityGrid();
    explicit GravityGrid(const std::string& path);
    GravityGrid(double originX, double originY, double binSize, int32_t nx, int32_t ny, const std::string& name);
    // Bins the table's "Easting", "Northing" and "Value" onto nx × ny nodes and saves the grid.
    GravityGrid(double originX, double originY, double binSize, int32_t nx, int32_t ny,
                const std::shared_ptr<Table>& table, const std::string& path, const std::string& name);
    // As above on a grid sized from the table's extent past the origin.
    GravityGrid(double originX, double originY, double binSize, const std::shared_ptr<Table>& table,
                const std::string& path, const std::string& name);

    // ---- storage ------------------------------------------------------------------------------
    void save();
    void getFromTree();
    // The state of the last save (or of the file read); empty name and path.
    std::shared_ptr<GravityGrid> clone();

    // ---- queries ------------------------------------------------------------------------------
    int32_t nx() const;
    int32_t ny() const;
    double coordX(int32_t i) const { return m_originX + i * m_binSize; }
    double coordY(int32_t j) const { return m_originY + j * m_binSize; }
    bool indexOK(int32_t i, int32_t j) const;
    bool valueOK(int32_t i, int32_t j) const;
    double value(int32_t i, int32_t j) const;
    bool worldValid(double x, double y) const;
    int32_t numValid(int32_t i, int32_t j, int32_t ri, int32_t rj) const;
    double average(int32_t i, int32_t j, int32_t ri, int32_t rj) const;
    int64_t totalNodesOK() const;
    int64_t totalNodesInvalid() const;
    bool worldValidRange(const std::shared_ptr<Bounds>& x, const std::shared_ptr<Bounds>& y) const;
    bool sameCoord(const std::shared_ptr<GravityGrid>& other) const;
    std::shared_ptr<Bounds> arrayRange() const;
    double average() const;
    double error_L1(const std::shared_ptr<GravityGrid>& other) const;
    double error_L2(const std::shared_ptr<GravityGrid>& other) const;
    double computeValue(double x, double y, bool& found) const;

    // ---- edits and derived grids (in place) ---------------------------------------------------
    void setConstant(double c);
    void resetAverage(double target);
    bool addTwoGrids(const std::shared_ptr<GravityGrid>& a, const std::shared_ptr<GravityGrid>& b, double wa,
                     double wb);
    void computeDX(double scale);
    void computeDY(double scale);
    bool crossCorr(const std::shared_ptr<GravityGrid>& a, const std::shared_ptr<GravityGrid>& b, int32_t window);
    double setMouseMove(double x, double y);
    double setMouseClick(double x, double y);

    // ---- gap filling and integration from the two axis derivatives ----------------------------
    void interpolateInvalid();
    double ker(int32_t radius, bool apply, bool& ok, bool fillInvalid, int32_t i, int32_t j,
               const std::shared_ptr<GravityGrid>& gx, const std::shared_ptr<GravityGrid>& gy);
    bool computeTzMethod1(const std::shared_ptr<GravityGrid>& gx, const std::shared_ptr<GravityGrid>& gy,
                          int32_t radius, int32_t iterations);

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<DataStore> m_tree;
    std::string m_name;
    double m_originX = 0;
    double m_originY = 0;
    double m_binSize = 10;
    std::shared_ptr<Array_Double_2D> m_array;
    std::shared_ptr<Array_Bool_2D> m_valid;
    // A stored array was rejected: saves write both records back as they came, not the arrays
    // standing in for them, until new arrays are made.
    bool m_arraysKept = false;
    std::string m_path;

    // Working state of the integration; set only there, read only by ker.
    int32_t m_ringRowLow = 0;
    int32_t m_ringRowHigh = 0;
    int32_t m_ringColLow = 0;
    int32_t m_ringColHigh = 0;
    bool m_useRingLines = false;
    bool m_printVotes = false;

    // Pointer positions the windows show.
    bool m_mouseMoveSet = false;
    double m_mouseMoveX = 0;
    double m_mouseMoveY = 0;
    double m_mouseMoveValue = 0;
    int32_t m_mouseMoveI = 0;
    int32_t m_mouseMoveJ = 0;
    bool m_mouseClickSet = false;
    double m_mouseClickX = 0;
    double m_mouseClickY = 0;
    double m_mouseClickValue = 0;
    int32_t m_mouseClickI = 0;
    int32_t m_mouseClickJ = 0;

private:
    void makeArrays(int32_t nx, int32_t ny);
    // Every node invalid with value 0.
    void clearNodes();
    // Spreads every row at or past the origin onto its four surrounding nodes with the fractions
    // clamped to [low, 1 - low], then sets the nodes that gathered weight.
    void binRows(const std::shared_ptr<Table>& table, int64_t cE, int64_t cN, int64_t cV, double low,
                 float initialWeight);
    void derive(double scale, int32_t di, int32_t dj);
    // The mean of measure(this - other) over the nodes valid in both; 0 without the other grid.
    double meanOverCommon(const std::shared_ptr<GravityGrid>& other, const std::function<double(double)>& measure) const;
    void snapToNode(double x, double y, int32_t& i, int32_t& j) const;
};

} // namespace Velmora
