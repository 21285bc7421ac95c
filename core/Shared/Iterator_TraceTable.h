/*
 * Holds the state of one walk over a trace table: the tables, the columns in use, the current row
 * with its shot and station values, and the settings and counters of the filters. Switches and
 * results are alike public members, so nothing here stops a caller from changing them in the
 * middle of a walk. The defaults describe a walk that has not begun, with m_row at -1 and m_valid
 * false.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

// Forward declarations are enough because these types appear here only inside shared_ptr; code
// that uses their members needs their own headers.
class Array_Bool_1D;
class Array_Float_1D;
class GeometryTable;
class ModelGrid;
class Table;

// Walks the rows of an in-memory trace table holding "ShotID" and "StationID". Preparation
// resolves the IDs once (writing "ShotRow" and "StationRow" into the trace table, −999 where no
// match), computes offsets and azimuths, and the walk filters killed traces, shots and stations,
// can thin far offsets for tomography, and can give each new shot's window of grid nodes.
class Iterator_TraceTable {
public:
    Iterator_TraceTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                        std::shared_ptr<Table> traceTable, const std::string& pickColumn);
    Iterator_TraceTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                        std::shared_ptr<Table> traceTable);
    // Not virtual, and neither is next(), so unlike Iterator_DiskTable this class is not laid out
    // as a base.
    ~Iterator_TraceTable();

    Iterator_TraceTable(const Iterator_TraceTable&) = delete;
    Iterator_TraceTable& operator=(const Iterator_TraceTable&) = delete;

    void prep(const std::string& pickColumn);
    bool next();
    void checkStuff();
    void prepTomoDecimation(double minOffset, double maxOffset, int32_t every);
    void printbad();

    // Keep the two marks apart: a member at NoValue has not been set, while NoMatch stands for an
    // ID that has no row.
    static constexpr int32_t NoValue = -9999;
    static constexpr int32_t NoMatch = -999;

    bool m_skipKilledTraces = true;
    bool m_skipKilledShotStation = true;
    bool m_valid = false;
    bool m_decimate = false;
    // The default band is empty, since no offset is both above 1000000 and below 0.
    double m_decMinOffset = 1000000;
    double m_decMaxOffset = 0;
    int32_t m_decEvery = 1;
    double m_decThreshold = 0;
    int32_t m_decFarSeen = 0;
    int32_t m_decInBand = 0;
    int32_t m_decFarKept = 0;
    int32_t m_decNearKept = 0;
    int64_t m_numReturned = 0;
    int64_t m_numKilled = 0;
    int64_t m_numKilledShots = 0;
    int64_t m_numKilledStations = 0;
    int64_t m_numMatched = 0;
    int64_t m_numUnmatched = 0;
    std::shared_ptr<Table> m_traceTable;
    int64_t m_rows = 0;
    int64_t m_row = -1;
    int32_t m_colShotRow = NoValue;
    int32_t m_colStationRow = NoValue;
    int32_t m_colKilled = NoValue;
    int32_t m_colPick = NoValue;
    int32_t m_colBranch = NoValue;
    std::shared_ptr<Array_Float_1D> m_offsets;
    std::shared_ptr<Array_Float_1D> m_azimuths;
    std::shared_ptr<Array_Bool_1D> m_matched;
    std::shared_ptr<Array_Bool_1D> m_endKilled;
    std::shared_ptr<Array_Bool_1D> m_traceKilledFlags;
    bool m_traceKilled = false;
    // -9999 is exact in a double, so a comparison with NoValue needs no tolerance.
    double m_pick = NoValue;
    int32_t m_branch = NoValue;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<GeometryTable> m_shotGeometry;
    bool m_shotKilled = false;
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
    bool m_stationKilled = false;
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
    // Differs from both NoValue and NoMatch, so neither mark can be mistaken for the previous
    // shot.
    int32_t m_lastShotID = -999999;
    bool m_shotChanged = false;
    bool m_gridWindow = false;
    std::shared_ptr<ModelGrid> m_grid;
    int32_t m_minI = 0;
    int32_t m_maxI = 0;
    int32_t m_minJ = 0;
    int32_t m_maxJ = 0;
    bool m_accepted = false;

private:
    void gridWindow();

    // Column positions of the IDs, not IDs themselves; m_colShotRow and m_colStationRow are the
    // matching columns for resolved rows.
    int32_t m_colShotID = NoValue;
    int32_t m_colStationID = NoValue;
};

} // namespace Velmora
