#pragma once

#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Iterator_ShotStation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class DataStore;
class DiskTable;
class Polygon;
class Table;

// Walks the rows of a disk table whose "ShotRow" and "StationRow" columns hold rows of the shot
// and station tables, joins each row with its shot and station geometry and hands the accepted
// rows to the caller through public members. Filters: pick, branch, offset range, polygons.
// A walk holds the table (DiskTable::ReadHold) from its first row to its end (or the iterator's),
// so that every row it gives comes from one state of the table, none of a write in progress.
class Iterator_DiskTable : public Iterator_ShotStation {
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


    bool m_requirePick = false;
    bool m_requireBranch = false;
    std::string m_pickColumn = "Pick_User";
    double m_percent = 0;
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
    int32_t m_colShot = NoValue;
    int32_t m_colStation = NoValue;

protected:
    // For the child iterator: the key columns it walks.
    Iterator_DiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                       std::shared_ptr<DiskTable> diskTable, const std::string& pickColumn, const std::string& shotKey,
                       const std::string& stationKey);
    // Steps 2 and 3 of the row check: the shot and station rows of the current row; false rejects.
    virtual bool resolveRows();

    std::string m_shotKey;
    std::string m_stationKey;

private:
    std::unique_ptr<DiskTable::ReadHold> m_hold;
};

} // namespace Velmora
