/*
 * Steps through a disk table and stops at each row that passes the active filters, leaving the
 * joined values in members for the caller. prep comes first: it resolves the columns and the row
 * count, and next returns false while m_valid is unset. next then advances and calls checkStuff
 * until a row is accepted or the table ends. The offset and polygon options set flags and limits
 * that checkStuff reads, so they act from the next row checked.
 */
#include "Shared/Disk/Iterator_DiskTable.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Geometry/Polygon.h"

#include <cmath>

namespace Velmora {

Iterator_DiskTable::Iterator_DiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                                       std::shared_ptr<DiskTable> diskTable, const std::string& pickColumn)
    : Iterator_DiskTable(std::move(shotTable), std::move(stationTable), std::move(diskTable), pickColumn,
                         WG::ShotRow, WG::StationRow)
{
    prep();
}

Iterator_DiskTable::Iterator_DiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                                       std::shared_ptr<DiskTable> diskTable)
    : Iterator_DiskTable(std::move(shotTable), std::move(stationTable), std::move(diskTable), WG::Pick_User)
{
}

// Does not call prep: a child passes its own key columns here and has to run prep before walking.
Iterator_DiskTable::Iterator_DiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                                       std::shared_ptr<DiskTable> diskTable, const std::string& pickColumn,
                                       const std::string& shotKey, const std::string& stationKey)
    : Iterator_ShotStation(std::move(shotTable), std::move(stationTable)), m_pickColumn(pickColumn),
      m_diskTable(std::move(diskTable)), m_shotKey(shotKey), m_stationKey(stationKey)
{
}

Iterator_DiskTable::~Iterator_DiskTable() = default;

void Iterator_DiskTable::prep()
{
    // Stays false when a table or key column is missing. A missing pick or branch column does not
    // stop prep; checkStuff deals with it.
    m_valid = false;
    if (!m_diskTable || !m_shotTable || !m_stationTable || !m_diskTable->column_exists(m_stationKey)
        || !m_diskTable->column_exists(m_shotKey))
        return;
    m_rows = m_diskTable->m_totalRows;
    m_colShot = m_diskTable->column_index(m_shotKey);
    m_colStation = m_diskTable->column_index(m_stationKey);
    m_colPick = m_diskTable->column_index(m_pickColumn);
    m_colBranch = m_diskTable->column_indexIfValid(WG::Branch);
    prepGeometry();
    m_valid = true;
    restart();
}

void Iterator_DiskTable::restart()
{
    clearCounts();
}

bool Iterator_DiskTable::next()
{
    m_percent = 0;
    if (!m_valid)
        return false;
    // Taken at the first step, so an iterator that is built but not walked holds nothing.
    if (!m_hold)
        m_hold = std::make_unique<DiskTable::ReadHold>(*m_diskTable);
    do {
        ++m_row;
        if (m_row >= m_rows) {
            m_percent = 100;
            m_hold.reset();
            return false;
        }
        checkStuff();
    } while (!m_accepted);
    // A row that gets here is below m_rows, so the divisor is at least 1. Row 50 of 200 gives 25.
    m_percent = static_cast<double>(m_row) * 100.0 / static_cast<double>(m_rows);
    return true;
}

bool Iterator_DiskTable::resolveRows()
{
    m_shotRow = m_diskTable->getInt32(m_row, m_colShot);
    m_stationRow = m_diskTable->getInt32(m_row, m_colStation);
    return pairRowsValid();
}

void Iterator_DiskTable::checkStuff()
{
    // Turns true only at the very end, so each early return rejects the row. After a rejection,
    // members such as m_offset may still belong to an earlier row.
    m_accepted = false;
    if (m_row >= m_rows || m_row < 0)
        return;
    if (!resolveRows())
        return;

    m_branch = NoValue;
    if (m_colBranch != NoValue) {
        m_branch = m_diskTable->getInt32(m_row, m_colBranch);
        if (m_requireBranch && m_branch < 1)
            return;
    } else if (m_requireBranch) {
        return;
    }
    m_pick = NoValue;
    if (m_colPick != NoValue) {
        m_pick = m_diskTable->getDouble(m_row, m_colPick);
        if (m_requirePick && m_pick < 0.5)
            return;
    } else if (m_requirePick) {
        return;
    }

    // Missing columns read as the marker, without a report per row.
    readPairIDs();
    readPairGeometry(true);
    // A dx of 300 and a dy of 400 give 500. The azimuth is in radians, measured from the x axis.
    m_offset = std::sqrt(m_dx * m_dx + m_dy * m_dy);
    m_azimuth = std::atan2(m_dy, m_dx);

    // Both tests let the limits themselves through: with 100 to 500, offsets 100 and 500 pass
    // either one, 300 passes only the inside test and 600 only the outside test.
    if (m_offsetInside && (m_offset < m_minOffset || m_offset > m_maxOffset))
        return;
    if (m_offsetOutside && m_offset > m_minOffset && m_offset < m_maxOffset)
        return;

    if (m_polygon) {
        Polygon& p = *m_polygon;
        // Shot, station and midpoint are tested independently, and a row must pass each test that
        // is switched on.
        if (m_polyShotIn || m_polyShotOut) {
            const bool in = p.contains(m_shotX, m_shotY);
            if ((m_polyShotIn && !in) || (m_polyShotOut && in))
                return;
        }
        if (m_polyStationIn || m_polyStationOut) {
            const bool in = p.contains(m_stationX, m_stationY);
            if ((m_polyStationIn && !in) || (m_polyStationOut && in))
                return;
        }
        if (m_polyCdpIn || m_polyCdpOut) {
            const bool in = p.contains(m_midX, m_midY);
            if ((m_polyCdpIn && !in) || (m_polyCdpOut && in))
                return;
        }
    }
    m_accepted = true;
}

void Iterator_DiskTable::prepareOffsetRangeOptions(const std::shared_ptr<DataStore>& options)
{
    if (!options)
        return;
    const int32_t method = options->value_getInt32(WG::Offset_Method, 0);
    // Other values, the default 0 among them, switch both offset tests off.
    m_offsetInside = method == 1;
    m_offsetOutside = method == 2;
    m_minOffset = options->value_getDouble_Range(WG::MinOffset, 0, 0, 100000);
    m_maxOffset = options->value_getDouble_Range(WG::MaxOffset, 0, 0, 100000);
}

void Iterator_DiskTable::preparePolygonOptions(const std::shared_ptr<Polygon>& polygon,
                                               const std::shared_ptr<DataStore>& options)
{
    m_polygon = polygon;
    // Returns before the mode flags are touched; they start as false, so in a new iterator such a
    // polygon filters nothing.
    if (!polygon || polygon->size() < 3 || !options)
        return;
    const auto mode = [&](const std::string& key, bool& in, bool& out) {
        const int32_t v = options->value_getInt32(key, 0);
        in = v == 1;
        out = v == 2;
    };
    mode(WG::Polygon_ShotMethod, m_polyShotIn, m_polyShotOut);
    mode(WG::Polygon_StationMethod, m_polyStationIn, m_polyStationOut);
    mode(WG::Polygon_CdpMethod, m_polyCdpIn, m_polyCdpOut);
}

} // namespace Velmora
