#pragma once

#include "VNS/EikonalColumnScheme.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_1D;
class Array_Double_1D;
class Array_Double_2D;

// One point where a grid ray path crosses a cell edge: on the vertical edge of column ix between
// nodes iz and iz + 1 (vert), or on the horizontal edge at node iz between columns ix and ix + 1.
class Eikonal_2D_PathNode {
public:
    int32_t ix = 0;
    int32_t iz = 0;
    bool vert = false;
    double frac = 0;
    double t = 0;
    double slowness = 0;
    double x = 0;
    double z = 0;
    double err = 0;
};

// First-arrival times on a regular vertical grid standing on the straight line from a shot to a
// station: columns m_spacing apart along the line, nodes m_spacing apart from m_maxZ downwards
// (node index grows downwards). Marched column by column from the shot by the shared column
// scheme, then the station time and the ray path traced back as edge crossings. Calling order:
// setEndPoints, fill data_2d("Slowness") (a growing setEndPoints renews every named array),
// fireShot, setStation. One thread, no lock.
class Eikonal_2D {
public:
    Eikonal_2D(double maxZ, double spacing, int nodeCountZ);

    void setEndPoints(double x1, double y1, double x2, double y2);
    void allocateMemory();
    // The named array, made on first use; the same array for a name until the next allocateMemory.
    std::shared_ptr<Array_Double_1D> data_1d(const std::string& name);
    std::shared_ptr<Array_Double_2D> data_2d(const std::string& name);
    void fireShot(double z);
    // The station time (−9999 when the line is invalid or the station within two columns) and the
    // ray path in m_pathNodes[0 .. m_pathNodeCount − 1], station first.
    double setStation(double z);

    // ---- the scheme's steps -------------------------------------------------------------------
    void updateColumn(int column);
    void updateVert(int node);
    void updateCorner(int node, int step);
    void path_vertical_station(int ix, int iz);
    void path_horizontal_station(int ix, int iz);
    void path_vertical(int ix, int iz);
    void path_horizontal(int ix, int iz);

    // ---- self-tests (console output only) -----------------------------------------------------
    static void testLinearVelocity();
    static void testConstantVelocity();

    // ---- state --------------------------------------------------------------------------------
    double m_maxZ = 0;
    double m_minZ = 0;
    double m_spacing = 1;
    int32_t m_nodeCountZ = 2;
    double m_diagonal = 0;
    int32_t m_columnCapacity = 0;
    bool m_valid = false;
    std::shared_ptr<Array_Double_1D> m_cdpX;
    std::shared_ptr<Array_Double_1D> m_cdpY;
    double m_length = 0;
    double m_angle = 0;
    int32_t m_lastColumn = 0;
    std::map<std::string, std::shared_ptr<Array_Double_1D>> m_data1d;
    std::map<std::string, std::shared_ptr<Array_Double_2D>> m_data2d;
    std::shared_ptr<Array_Bool_1D> m_vertical;
    std::shared_ptr<Array_Double_2D> m_slowness;
    std::shared_ptr<Array_Double_2D> m_time;
    double m_shotZ = 0;
    double m_shotIndexZ = 0;
    int32_t m_upperShotIndexZ = 0;
    int32_t m_lowerShotIndexZ = 1;
    double m_lowerShotWeightZ = 0;
    double m_upperShotWeightZ = 1;
    double m_shotSlowness = 0;
    double m_stationZ = 0;
    double m_stationTime = -9999;
    double m_stationIndexZ = 0;
    int32_t m_upperStationIndexZ = 0;
    int32_t m_lowerStationIndexZ = 1;
    double m_lowerStationWeightZ = 0;
    double m_upperStationWeightZ = 1;
    double m_stationSlowness = 0;
    std::shared_ptr<Eikonal_2D_PathNode> m_currentNode;
    std::shared_ptr<Eikonal_2D_PathNode> m_nextNode;
    double m_currentX = 0;
    double m_currentZ = 0;
    double m_currentSlowness = 0;
    double m_currentTime = 0;
    double m_bestError = 0;
    std::vector<std::shared_ptr<Eikonal_2D_PathNode>> m_pathNodes;
    int32_t m_pathNodeCount = 0;
    double PathMinZ = 0;
    double PathMaxZ = 0;
    int32_t m_subSteps = 9;
    double m_subStepLength = 0;
    double m_subStepFraction = 1.0 / 9;
    // The column scheme with the row views of the column being computed and the one before it.
    EikonalColumnScheme m_scheme{1e-5, true, 2};

private:
    // An elevation moved 0.001 inside the grid, its fractional node index, the nodes above and
    // below it and their weights: the shot's and the station's placement.
    void place(double z, double& clamped, double& index, int32_t& upper, int32_t& lower, double& lowerWeight,
               double& upperWeight) const;
    // One sample of an edge search: the candidate of the point (x, z) with time t and slowness s.
    void sample(int ix, int iz, bool vert, double f, double x, double z, double t, double s, bool station);
    void edge(int ix, int iz, bool vert, bool station);
    // Whether the trace ends at m_nextNode.
    bool atShot() const;
};

} // namespace Velmora
