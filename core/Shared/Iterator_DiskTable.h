#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class DataStore;
class DiskTable;
class GeometryTable;
class Polygon;
class Table;

// Walks the rows of a disk table whose "ShotRow" and "StationRow" columns hold rows of the shot
// and station tables, joins each row with its shot and station geometry and hands the accepted
// rows to the caller through public members. Filters: pick, branch, offset range, polygons.
class Iterator_DiskTable {
public:
    Iterator_DiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                       std::shared_ptr<DiskTable> diskTable, const std::string& pickColumn);
    Iterator_DiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                       std::shared_ptr<DiskTable> diskTable);
    virtual ~Iterator_DiskTable();

    Iterator_DiskTable(const Iterator_DiskTable&) = delete;
    Iterator_DiskTable& operator=(const Iterator_DiskTable&) = delete;

    void prep();
    void restart();
    virtual bool next();
    void checkStuff();
    void prepareOffsetRangeOptions(const std::shared_ptr<DataStore>& options);
    void preparePolygonOptions(const std::shared_ptr<Polygon>& polygon, const std::shared_ptr<DataStore>& options);
    void printbad();

    static constexpr int32_t NoValue = -9999;

    bool m_requirePick = false;
    bool m_requireBranch = false;
    bool m_valid = false;
    std::string m_pickColumn = "Pick_User";
    double m_percent = 0;
    int64_t m_numKilled = 0;
    int64_t m_numKilledShots = 0;
    int64_t m_numKilledStations = 0;
    bool m_offsetInside = false;
    bool m_offsetOutside = false;
    double m_minOffset = 0;
    double m_maxOffset = 0;
    std::shared_ptr<Polygon> m_polygon;
    bool m_polyShotIn = false;
    bool m_polyShotOut = false;
    bool m_polyStationIn = false;
    bool m_polyStationOut = false;
    bool m_polyCdpIn = false;
    bool m_polyCdpOut = false;
    std::shared_ptr<DiskTable> m_diskTable;
    int64_t m_rows = 0;
    int64_t m_row = -1;
    int32_t m_colShot = NoValue;
    int32_t m_colStation = NoValue;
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
    // For the child iterator: the key columns it walks.
    Iterator_DiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                       std::shared_ptr<DiskTable> diskTable, const std::string& pickColumn, const std::string& shotKey,
                       const std::string& stationKey);
    // Steps 2 and 3 of the row check: the shot and station rows of the current row; false rejects.
    virtual bool resolveRows();

    std::string m_shotKey;
    std::string m_stationKey;
};

} // namespace Velmora
