/*
 * Joins a trace table to its shot and station tables by ID and then steps through the joined rows.
 * prep() resolves the IDs once and caches match flags, killed flags, offset and azimuth by trace
 * row; next() advances m_row and lets checkStuff() judge the row against those caches until one is
 * accepted. The accepted row's values stay in members for the caller to read until the next call.
 * Thinning by offset and the grid window are optional stages switched on by flags, and
 * prepTomoDecimation() belongs before the walk because it zeroes the thinning counters.
 */
#include "Shared/Grids/Iterator_TraceTable.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/GeometryTable.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Velmora {

Iterator_TraceTable::Iterator_TraceTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                                         std::shared_ptr<Table> traceTable, const std::string& pickColumn)
    : Iterator_ShotStation(std::move(shotTable), std::move(stationTable)), m_traceTable(std::move(traceTable))
{
    prep(pickColumn);
}

Iterator_TraceTable::Iterator_TraceTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                                         std::shared_ptr<Table> traceTable)
    : Iterator_TraceTable(std::move(shotTable), std::move(stationTable), std::move(traceTable), WG::Pick_User)
{
}

Iterator_TraceTable::~Iterator_TraceTable() = default;

void Iterator_TraceTable::prep(const std::string& pickColumn)
{
    // Cleared first so that the early returns below leave the iterator invalid, and next() then
    // returns false without touching the caches.
    m_valid = false;
    m_skipKilledTraces = true;
    if (!m_traceTable || !m_shotTable || !m_stationTable) {
        Errors::printLine("Iterator_TraceTable::prep() fail 1");
        return;
    }
    if (!m_traceTable->column_exists(WG::StationID)) {
        Errors::printLine("Iterator_TraceTable::prep() fail 2");
        return;
    }
    if (!m_traceTable->column_exists(WG::ShotID)) {
        Errors::printLine("Iterator_TraceTable::prep() fail 3");
        return;
    }
    if (m_shotTable->row_count() == 0 || m_stationTable->row_count() == 0) {
        Errors::printLine("Iterator_TraceTable::prep() fail 4");
        return;
    }
    Table& t = *m_traceTable;
    m_rows = static_cast<int64_t>(t.row_count());
    m_colShotID = static_cast<int32_t>(t.column_index(WG::ShotID, DataType::Int64));
    m_colStationID = static_cast<int32_t>(t.column_index(WG::StationID, DataType::Int64));
    m_colShotRow = static_cast<int32_t>(t.column_index(WG::ShotRow, DataType::Int64));
    m_colStationRow = static_cast<int32_t>(t.column_index(WG::StationRow, DataType::Int64));
    // These three columns are optional. An absent one leaves NoValue as its index, which has to be
    // tested before the index is used to read a cell.
    m_colKilled = t.column_indexIfValid(WG::Killed, NoValue);
    m_colPick = t.column_indexIfValid(pickColumn, NoValue);
    m_colBranch = t.column_indexIfValid(WG::Branch, NoValue);

    const auto n = static_cast<uint64_t>(m_rows);
    m_offsets = std::make_shared<Array_Float_1D>(n);
    m_azimuths = std::make_shared<Array_Float_1D>(n);
    m_matched = std::make_shared<Array_Bool_1D>(n);
    m_endKilled = std::make_shared<Array_Bool_1D>(n);
    m_traceKilledFlags = std::make_shared<Array_Bool_1D>(n);
    // The starting values describe an unmatched row: not matched, and killed on both counts. The
    // loop below overwrites them only for rows where both IDs resolve.
    m_matched->clear(false);
    m_endKilled->clear(true);
    m_traceKilledFlags->clear(true);

    prepGeometry();

    m_numMatched = 0;
    m_numUnmatched = 0;
    const auto& shots = m_shotTable->m_mapID;
    const auto& stations = m_stationTable->m_mapID;
    for (int64_t i = 0; i < m_rows; ++i) {
        const auto r = static_cast<size_t>(i);
        const auto ri = static_cast<int32_t>(i);
        // Both cells are reset before the lookup, so a second prep() against other tables leaves
        // no old row numbers behind. A row with only one ID found keeps NoMatch in both.
        t.putInt32(r, static_cast<size_t>(m_colShotRow), NoMatch);
        t.putInt32(r, static_cast<size_t>(m_colStationRow), NoMatch);
        auto shot = shots.find(t.getInt64(r, static_cast<size_t>(m_colShotID)));
        auto station = stations.find(t.getInt64(r, static_cast<size_t>(m_colStationID)));
        if (shot == shots.end() || station == stations.end()) {
            ++m_numUnmatched;
            continue;
        }
        ++m_numMatched;
        m_matched->put(ri, true);
        const auto sr = static_cast<int32_t>(shot->second);
        const auto gr = static_cast<int32_t>(station->second);
        t.putInt32(r, static_cast<size_t>(m_colShotRow), sr);
        t.putInt32(r, static_cast<size_t>(m_colStationRow), gr);
        m_endKilled->put(ri, m_shotGeometry->getKilled(sr) || m_stationGeometry->getKilled(gr));
        m_traceKilledFlags->put(ri, m_colKilled != NoValue && t.getInt32(r, static_cast<size_t>(m_colKilled)) != 0);
        // The vector runs from shot to station. With dx 300 and dy 400 the offset is 500 and the
        // azimuth about 0.927 radians, measured counterclockwise from the easting axis and not
        // clockwise from north.
        const double dx = m_stationGeometry->getEasting(gr) - m_shotGeometry->getEasting(sr);
        const double dy = m_stationGeometry->getNorthing(gr) - m_shotGeometry->getNorthing(sr);
        m_offsets->put(r, static_cast<float>(std::sqrt(dx * dx + dy * dy)));
        m_azimuths->put(r, static_cast<float>(std::atan2(dy, dx)));
    }
    // One matched row is enough; unmatched rows are passed over later through m_matched.
    m_valid = m_numMatched > 0;
    m_numReturned = 0;
    clearCounts();
}

void Iterator_TraceTable::prepTomoDecimation(double minOffset, double maxOffset, int32_t every)
{
    m_decMinOffset = minOffset;
    m_decMaxOffset = maxOffset;
    m_decimate = true;
    m_decFarSeen = 0;
    m_decInBand = 0;
    m_decFarKept = 0;
    m_decNearKept = 0;
    // Zero or a negative value becomes 1, which turns the thinning off but leaves the offset band
    // in force.
    m_decEvery = every <= 0 ? 1 : every;
    // Thinning starts 30 percent of the way into the band. A band of 1000 to 11000 gives 4000:
    // nearer offsets are all kept, and from 4000 on only one in m_decEvery is.
    m_decThreshold = minOffset + 0.3 * (maxOffset - minOffset);
}

void Iterator_TraceTable::checkStuff()
{
    // Rejection is the default, so each early return below rejects the row and only the last line
    // accepts it.
    m_accepted = false;
    if (m_row >= m_rows || m_row < 0)
        return;
    const auto ri = static_cast<int32_t>(m_row);
    const auto r = static_cast<size_t>(m_row);
    if (!m_matched->get(ri))
        return;
    Table& t = *m_traceTable;
    m_shotRow = t.getInt32(r, static_cast<size_t>(m_colShotRow));
    m_stationRow = t.getInt32(r, static_cast<size_t>(m_colStationRow));
    readPairIDs();
    m_shotKilled = m_shotGeometry->getKilled(m_shotRow);
    m_stationKilled = m_stationGeometry->getKilled(m_stationRow);
    // These counters go up once per matched trace row, before any filter. A killed shot with 50
    // matched traces adds 50, not 1.
    if (m_shotKilled)
        ++m_numKilledShots;
    if (m_stationKilled)
        ++m_numKilledStations;
    m_traceKilled = m_traceKilledFlags->get(ri);
    if (m_traceKilled && m_skipKilledTraces) {
        ++m_numKilled;
        return;
    }
    if (m_skipKilledShotStation && (m_shotKilled || m_stationKilled)) {
        ++m_numKilled;
        return;
    }
    m_branch = m_colBranch != NoValue ? t.getInt32(r, static_cast<size_t>(m_colBranch)) : NoValue;
    m_pick = m_colPick != NoValue ? t.getDouble(r, static_cast<size_t>(m_colPick)) : NoValue;
    m_shotChanged = m_shotID != m_lastShotID;
    m_lastShotID = m_shotID;

    readPairGeometry(false);
    m_offset = m_offsets->get(r);
    m_azimuth = m_azimuths->get(r);

    if (m_decimate) {
        // Both band limits are inclusive, and a row outside them leaves the thinning counters
        // alone.
        if (m_offset < m_decMinOffset || m_offset > m_decMaxOffset)
            return;
        ++m_decInBand;
        // With m_decEvery at 3, far rows 3, 6, 9 and so on are kept. The count runs on across
        // shots. With m_decEvery at 1 far rows take the else branch and are counted in
        // m_decNearKept.
        if (m_offset >= m_decThreshold && m_decEvery > 1) {
            ++m_decFarSeen;
            if (m_decFarSeen % m_decEvery != 0)
                return;
            ++m_decFarKept;
        } else {
            ++m_decNearKept;
        }
    }
    m_accepted = true;
}

bool Iterator_TraceTable::next()
{
    if (!m_valid)
        return false;
    do {
        // The row advances before it is judged, so after a true return m_row is the accepted row
        // itself.
        ++m_row;
        if (m_row >= m_rows)
            return false;
        checkStuff();
    } while (!m_accepted);
    ++m_numReturned;
    if (m_gridWindow && m_grid && m_shotChanged)
        gridWindow();
    return true;
}

void Iterator_TraceTable::gridWindow()
{
    ModelGrid& grid = *m_grid;
    // The result can be ignored because the float indices are set even for a point off the grid.
    // The calls here also move the grid's current point, which ends at the last position looked
    // up.
    grid.setWorldCoords(m_shotX, m_shotY);
    std::ostringstream line;
    line << "Iterator_TraceTable::next() X " << grid.m_floatIndexX << " " << grid.m_nodeCountX;
    Errors::printLine(line.str());
    const auto lowU = static_cast<int32_t>(std::floor(grid.m_floatIndexX));
    const auto lowV = static_cast<int32_t>(std::floor(grid.m_floatIndexY));
    // A float index of 7.4 gives nodes 6 to 9: the two around the point and one more on each side.
    m_minI = lowU - 1;
    m_maxI = lowU + 2;
    m_minJ = lowV - 1;
    m_maxJ = lowV + 2;
    Table& t = *m_traceTable;
    // The scan stops at the first row that does not carry this shot, so it relies on a shot's
    // traces standing together. Killed and thinned-out traces widen the window too, since no
    // filter is applied here.
    for (int64_t row = m_row; row < m_rows; ++row) {
        const int32_t sr = t.getInt32(static_cast<size_t>(row), static_cast<size_t>(m_colShotRow));
        if (sr < 0 || static_cast<uint64_t>(sr) >= m_shotTable->row_count() || m_shotGeometry->getID(sr) != m_shotID)
            break;
        const int32_t gr = t.getInt32(static_cast<size_t>(row), static_cast<size_t>(m_colStationRow));
        if (gr < 0 || static_cast<uint64_t>(gr) >= m_stationTable->row_count())
            continue;
        grid.setWorldCoords(m_stationGeometry->getEasting(gr), m_stationGeometry->getNorthing(gr));
        const auto u = static_cast<int32_t>(std::floor(grid.m_floatIndexX));
        const auto v = static_cast<int32_t>(std::floor(grid.m_floatIndexY));
        m_minI = std::min(m_minI, u - 1);
        m_maxI = std::max(m_maxI, u + 2);
        m_minJ = std::min(m_minJ, v - 1);
        m_maxJ = std::max(m_maxJ, v + 2);
    }
    // Clipping comes last, after stations off the grid have widened the range. If everything lies
    // off one side the range is empty: a highest index of -4 against a lowest of 0.
    m_minI = std::max(m_minI, 0);
    m_maxI = std::min(m_maxI, grid.m_nodeCountX - 1);
    m_minJ = std::max(m_minJ, 0);
    m_maxJ = std::min(m_maxJ, grid.m_nodeCountY - 1);
}

} // namespace Velmora
