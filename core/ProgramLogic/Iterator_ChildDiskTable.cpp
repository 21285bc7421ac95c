/*
 * Walks a dataset's own trace table while giving shot and station rows of the parent tables. The
 * base class does the stepping; next guards it against unset connections, and resolveRows turns
 * the two IDs of the current trace row into parent rows through the connections' maps. The maps
 * are only searched here, never changed.
 */
#include "ProgramLogic/Iterator_ChildDiskTable.h"

#include "ProgramLogic/Program_Connection_Table.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

namespace Velmora {

namespace {

const char* const kSource = "Shared/iterator_childdisktable";

// The parent row of a dataset ID; a find that inserts nothing, since the connection's threads
// share the map.
int32_t parentRow(const Program_Connection_Table& connection, int64_t id)
{
    auto found = connection.m_child_to_row.find(id);
    return found == connection.m_child_to_row.end() ? Iterator_DiskTable::NoValue
                                                    : static_cast<int32_t>(found->second);
}

} // namespace

Iterator_ChildDiskTable::Iterator_ChildDiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                                                 std::shared_ptr<DiskTable> diskTable, const std::string& pickColumn)
    : Iterator_DiskTable(std::move(shotTable), std::move(stationTable), std::move(diskTable), pickColumn, WG::ShotID,
                         WG::StationID)
{
    prep();
}

// Delegates with the user pick column, so prep still runs just once, in the constructor above.
Iterator_ChildDiskTable::Iterator_ChildDiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                                                 std::shared_ptr<DiskTable> diskTable)
    : Iterator_ChildDiskTable(std::move(shotTable), std::move(stationTable), std::move(diskTable), WG::Pick_User)
{
}

Iterator_ChildDiskTable::~Iterator_ChildDiskTable() = default;

std::shared_ptr<Iterator_ChildDiskTable> Iterator_ChildDiskTable::instance(std::shared_ptr<Table> shotTable,
                                                                           std::shared_ptr<Table> stationTable,
                                                                           std::shared_ptr<DiskTable> diskTable,
                                                                           const std::string& pickColumn)
{
    return std::make_shared<Iterator_ChildDiskTable>(std::move(shotTable), std::move(stationTable),
                                                     std::move(diskTable), pickColumn);
}

bool Iterator_ChildDiskTable::next()
{
    // Checked on every call because resolveRows dereferences both pointers unchecked. The flag
    // keeps a caller that polls again from repeating the report.
    if (!m_shotConnection || !m_stationConnection) {
        m_percent = 0;
        if (!m_reportedNoConnection)
            Errors::handle("no connection", __LINE__, kSource);
        m_reportedNoConnection = true;
        return false;
    }
    return Iterator_DiskTable::next();
}

// An ID the connection does not know becomes NoValue in m_shotRow or m_stationRow, and
// pairRowsValid then decides whether the pair counts. IDs are read as 64 bits, the key the maps
// are searched with; the row found is narrowed to 32.
bool Iterator_ChildDiskTable::resolveRows()
{
    const int64_t shotID = m_diskTable->getInt64(m_row, m_colShot);
    const int64_t stationID = m_diskTable->getInt64(m_row, m_colStation);
    m_shotRow = parentRow(*m_shotConnection, shotID);
    m_stationRow = parentRow(*m_stationConnection, stationID);
    return pairRowsValid();
}

} // namespace Velmora
