#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace Velmora {

class GeometryTable;
class Table;

// What the trace iterators hand the caller for each accepted row: the shot and station rows it
// joins, their geometry, the pair's midpoint, offset and azimuth, and the counts of what was
// passed over. The walk itself (which rows, which filters) belongs to each iterator.
class Iterator_ShotStation {
public:
    static constexpr int32_t NoValue = -9999;

    void printbad();

    bool m_valid = false;
    int64_t m_numKilled = 0;
    int64_t m_numKilledShots = 0;
    int64_t m_numKilledStations = 0;
    int64_t m_rows = 0;
    int64_t m_row = -1;
    int32_t m_colPick = NoValue;
    int32_t m_colBranch = NoValue;
    double m_pick = NoValue;
    int32_t m_branch = NoValue;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<GeometryTable> m_shotGeometry;
    int32_t m_shotID = NoValue;
    int32_t m_shotRow = NoValue;
    int32_t m_shotLine = NoValue;
    int32_t m_shotPoint = NoValue;
    int32_t m_shotIndex = NoValue;
    double m_shotX = 0;
    double m_shotY = 0;
    double m_shotElevation = 0;
    double m_shotDepth = 0;
    double m_shotUphole = 0;
    std::shared_ptr<Table> m_stationTable;
    std::shared_ptr<GeometryTable> m_stationGeometry;
    int32_t m_stationID = NoValue;
    int32_t m_stationRow = NoValue;
    int32_t m_stationLine = NoValue;
    int32_t m_stationPoint = NoValue;
    int32_t m_stationIndex = NoValue;
    double m_stationX = 0;
    double m_stationY = 0;
    double m_stationElevation = 0;
    double m_stationDepth = 0;
    double m_midX = 0;
    double m_midY = 0;
    double m_dx = 0;
    double m_dy = 0;
    double m_azimuth = 0;
    double m_offset = 0;
    std::map<int32_t, int32_t> m_badShots;
    std::map<int32_t, int32_t> m_badStations;
    bool m_accepted = false;

protected:
    Iterator_ShotStation(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable);
    ~Iterator_ShotStation();

    Iterator_ShotStation(const Iterator_ShotStation&) = delete;
    Iterator_ShotStation& operator=(const Iterator_ShotStation&) = delete;

    // Maps the shot and station tables by ID and takes their geometry readers.
    void prepGeometry();
    // Back to before the first row, with no killed or bad rows counted.
    void clearCounts();
    // Whether m_shotRow and m_stationRow are rows of their tables.
    bool pairRowsValid() const;
    // The IDs of m_shotRow and m_stationRow; the marker where the table has no ID column.
    void readPairIDs();
    // Reads the geometry of m_shotRow and m_stationRow (all but the IDs) and the pair's midpoint
    // and coordinate differences. Missing line, point, index and elevation columns read as the
    // marker without a report per row; with checkCoordinates missing coordinates do as well.
    void readPairGeometry(bool checkCoordinates);
};

} // namespace Velmora
