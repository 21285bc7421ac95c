#include "ProgramLogic/Base_Connection.h"

#include "Gather/Gather.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "Shared/CrudeRayCoverage.h"
#include "Shared/DataStore.h"
#include "Shared/DiskTable.h"
#include "Shared/Table.h"

#include <utility>

namespace Velmora {

Base_Connection::Base_Connection(std::shared_ptr<Table> shots, std::shared_ptr<Table> stations,
                                 std::shared_ptr<DataStore> store)
{
    // The ID maps are built on copies, so that loading never adds rows to the merge's tables.
    m_store = store ? store->clone() : DataStore::instance();
    m_merge_shot_table = shots ? shots->clone() : Table::instance("Shot");
    m_merge_station_table = stations ? stations->clone() : Table::instance("Station");
}

Base_Connection::~Base_Connection() = default;

void Base_Connection::dxdy_threaded_gather()
{
    m_dxdy_gather = dxdy_gather(m_dxdy_dx, m_dxdy_dy, m_dxdy_name);
}

} // namespace Velmora
