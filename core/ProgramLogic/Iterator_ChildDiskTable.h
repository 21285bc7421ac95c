#pragma once

#include "Shared/Disk/Iterator_DiskTable.h"

#include <memory>
#include <string>

namespace Velmora {

class Program_Connection_Table;

// The disk-table iterator for a dataset's own trace table: its rows hold the dataset's "ShotID"
// and "StationID", which the caller's two connections translate into rows of the merge's shot
// and station tables. Both connections must be set before the first next.
class Iterator_ChildDiskTable : public Iterator_DiskTable {
public:
    Iterator_ChildDiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                            std::shared_ptr<DiskTable> diskTable, const std::string& pickColumn);
    Iterator_ChildDiskTable(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                            std::shared_ptr<DiskTable> diskTable);
    ~Iterator_ChildDiskTable() override;

    static std::shared_ptr<Iterator_ChildDiskTable> instance(std::shared_ptr<Table> shotTable,
                                                             std::shared_ptr<Table> stationTable,
                                                             std::shared_ptr<DiskTable> diskTable,
                                                             const std::string& pickColumn);

    bool next() override;

    std::shared_ptr<Program_Connection_Table> m_shotConnection;
    std::shared_ptr<Program_Connection_Table> m_stationConnection;

protected:
    bool resolveRows() override;

private:
    bool m_reportedNoConnection = false;
};

} // namespace Velmora
