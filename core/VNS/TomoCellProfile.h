#pragma once

#include "VNS/TomoCellPathEntry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_1D;
class Array_Double_2D;
class Array_Float_2D;
class Array_I32_1D;
class Array_I32_2D;
class ModelGrid_Path;

// First-arrival times on a vertical section between a shot (x = 0) and a receiver (x = Offset)
// by a cell-edge network: square cells of constant slowness, NodesPerEdge time nodes on every
// cell edge, times carried from edge node to edge node across one cell at a time, column by
// column away from the shot. Every node keeps a back-pointer, so the receiver's ray is traced
// back to the shot as TomoCellPathEntry records, receiver first. Cell column j is centred on
// x = j·CellSize, cell row k on z = BottomZ + k·CellSize (row 0 the lowest). One thread.
class TomoCellProfile {
public:
    TomoCellProfile(int cellCountX, int cellCountZ, double topZ, double cellSize, int nodesPerEdge);

    // Edges of a cell.
    enum Edge { Top = 0, Left = 1, Right = 2, Bottom = 3 };

    // ---- arrays and geometry ------------------------------------------------------------------
    // (Re)builds every array and the six distance tables; "Slowness" becomes 0.1 everywhere.
    void setNodesPerEdge(int nodesPerEdge);
    void setWorldEndPoints(double shotX, double shotY, double receiverX, double receiverY);
    // "Velocity" is a new array of 1000 / slowness; any other name the stored array, made on
    // first use.
    std::shared_ptr<Array_Double_2D> data_2d_get(const std::string& name);
    void data_clear(const std::string& name, double value);
    std::shared_ptr<Array_Float_2D> interpolatedNodeZ(int nodeCountZ);
    void prepEdgeZ();

    // ---- travel times and ray path ------------------------------------------------------------
    void fireShot(double shotZ);
    void setReceiver(double receiverZ, double pickTime, bool verbose);

    // ---- the network's steps ------------------------------------------------------------------
    void prepCell(int column, int row);
    void update();
    void updateEdge(int fromEdge, int toEdge, const std::shared_ptr<Array_Double_2D>& table);
    std::shared_ptr<Array_Double_2D> lookup(double xA, double zA, double dxA, double dzA, double xB, double zB,
                                            double dxB, double dzB);
    void direct_fromshot(int edge);
    void direct_toreceiver(int edge);
    void modifyEdgeTimes(int line);

    // ---- diagnostics --------------------------------------------------------------------------
    void checkStraightLine(double slowness);
    void printcell(int column, int row);
    static void test();

    // ---- state --------------------------------------------------------------------------------
    double TopZ = 0;
    double BottomZ = 0;
    double CellSize = 1;
    int32_t CellCountX = 1;
    int32_t NodeCountX = 1;
    int32_t CellCountZ = 1;
    int32_t NodeCountZ = 1;
    int32_t NodesPerEdge = 1;
    double NodeSpacing = 1;
    std::shared_ptr<Array_Double_2D> Lookup_LeftRight;
    std::shared_ptr<Array_Double_2D> Lookup_LeftTop;
    std::shared_ptr<Array_Double_2D> Lookup_LeftBottom;
    std::shared_ptr<Array_Double_2D> Lookup_TopRight;
    std::shared_ptr<Array_Double_2D> Lookup_BottomRight;
    std::shared_ptr<Array_Double_2D> Lookup_TopBottom;
    std::map<std::string, std::shared_ptr<Array_Double_2D>> Data2D;
    std::shared_ptr<Array_Double_2D> TimeV;
    std::shared_ptr<Array_Double_2D> TimeH;
    std::shared_ptr<Array_I32_2D> FromCellXV;
    std::shared_ptr<Array_I32_2D> FromCellXH;
    std::shared_ptr<Array_I32_2D> FromCellZV;
    std::shared_ptr<Array_I32_2D> FromCellZH;
    std::shared_ptr<Array_Double_2D> SegmentV;
    std::shared_ptr<Array_Double_2D> SegmentH;
    std::shared_ptr<Array_I32_2D> FromTypeV;
    std::shared_ptr<Array_I32_2D> FromTypeH;
    std::shared_ptr<Array_I32_2D> FromNodeV;
    std::shared_ptr<Array_I32_2D> FromNodeH;
    std::shared_ptr<Array_I32_2D> FromLineV;
    std::shared_ptr<Array_I32_2D> FromLineH;
    std::shared_ptr<Array_Double_1D> LineSurfaceZ;
    std::shared_ptr<Array_Double_1D> ColumnSurfaceZ;
    std::shared_ptr<Array_I32_1D> LineSurfaceNode;

    // The current cell: its four edges (indexed by Edge) as views into the line arrays.
    struct CellEdge {
        double* time = nullptr;
        double* segment = nullptr;
        int32_t* cellX = nullptr;
        int32_t* cellZ = nullptr;
        int32_t* fromType = nullptr;
        int32_t* fromNode = nullptr;
        int32_t* fromLine = nullptr;
        int32_t type = 0;  // 0 horizontal line, 1 vertical line
        int32_t line = 0;  // the line the edge lies on
        int32_t start = 0; // index along the line of the edge's first node
        double x0 = 0;     // node i lies at (x0 + (i + 0.5)·dx, z0 + (i + 0.5)·dz)
        double z0 = 0;
        double dx = 0;
        double dz = 0;
    };
    CellEdge CurrentEdges[4];
    double CellSlowness = 0;
    double CornerX = 0;
    double CornerZ = 0;
    int32_t CellIndexX = 0;
    int32_t CellIndexZ = 0;

    double Offset = 0;
    double ProfileAzimuth = 0;
    int32_t ReceiverCellIndexX = 0;
    int32_t ReceiverCellIndexZ = 0;
    int32_t ShotCellIndexZ = 0;
    double ShotZ = 0;
    double ReceiverZ = 0;
    double PickTime = 0;
    double PredictedTime = 1e10;
    std::vector<std::shared_ptr<TomoCellPathEntry>> PathEntries;
    int32_t PathLast = 0;
    double PathMaxZ = 0;
    double PathMinZ = 0;
    int32_t PathMinCellZ = 0;
    std::shared_ptr<ModelGrid_Path> SurfacePath;
    std::shared_ptr<Array_Float_2D> PathNodeZ;

private:
    // Whether the last fireShot placed its shot inside the grid; setReceiver walks no path
    // from a shot that was refused.
    bool m_shotValid = false;
};

} // namespace Velmora
