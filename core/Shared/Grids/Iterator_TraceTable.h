#pragma once

#include "Shared/Tables/Iterator_ShotStation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_1D;
class Array_Float_1D;
class ModelGrid;
class Table;

// Walks the rows of an in-memory trace table holding "ShotID" and "StationID". Preparation
// resolves the IDs once (writing "ShotRow" and "StationRow" into the trace table, −999 where no
// match), computes offsets and azimuths, and the walk filters killed traces, shots and stations,
// can thin far offsets for tomography, and can give each new shot's window of grid nodes.
class Iterator_TraceTable : public Iterator_ShotStation {
public:
    Iterator_TraceTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                        std::shared_ptr<Table> traceTable, const std::string& pickColumn);
    Iterator_TraceTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                        std::shared_ptr<Table> traceTable);
    ~Iterator_TraceTable();

    Iterator_TraceTable(const Iterator_TraceTable&) = delete;
    Iterator_TraceTable& operator=(const Iterator_TraceTable&) = delete;

    void prep(const std::string& pickColumn);
    bool next();
    void checkStuff();
    void prepTomoDecimation(double minOffset, double maxOffset, int32_t every);

    static constexpr int32_t NoMatch = -999;

    bool m_skipKilledTraces = true;
    bool m_skipKilledShotStation = true;
    bool m_decimate = false;
    double m_decMinOffset = 1000000;
    double m_decMaxOffset = 0;
    int32_t m_decEvery = 1;
    double m_decThreshold = 0;
    int32_t m_decFarSeen = 0;
    int32_t m_decInBand = 0;
    int32_t m_decFarKept = 0;
    int32_t m_decNearKept = 0;
    int64_t m_numReturned = 0;
    int64_t m_numMatched = 0;
    int64_t m_numUnmatched = 0;
    std::shared_ptr<Table> m_traceTable;
    int32_t m_colShotRow = NoValue;
    int32_t m_colStationRow = NoValue;
    int32_t m_colKilled = NoValue;
    std::shared_ptr<Array_Float_1D> m_offsets;
    std::shared_ptr<Array_Float_1D> m_azimuths;
    std::shared_ptr<Array_Bool_1D> m_matched;
    std::shared_ptr<Array_Bool_1D> m_endKilled;
    std::shared_ptr<Array_Bool_1D> m_traceKilledFlags;
    bool m_traceKilled = false;
    bool m_shotKilled = false;
    bool m_stationKilled = false;
    int32_t m_lastShotID = -999999;
    bool m_shotChanged = false;
    bool m_gridWindow = false;
    std::shared_ptr<ModelGrid> m_grid;
    int32_t m_minI = 0;
    int32_t m_maxI = 0;
    int32_t m_minJ = 0;
    int32_t m_maxJ = 0;

private:
    void gridWindow();

    int32_t m_colShotID = NoValue;
    int32_t m_colStationID = NoValue;
};

} // namespace Velmora
