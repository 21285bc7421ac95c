/*
 * Hands out gathers from a prestack database with geometry added. The constructor fetches both
 * tables once and prepares their ID maps; gather then copies the trace IDs to the shot and station
 * headers and lets each table update the result.
 */
#include "Sqlite/Dataset_PSDB.h"

#include "Gather/Gather.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/Database_Prestack.h"

namespace Velmora {

Dataset_PSDB::Dataset_PSDB(std::shared_ptr<Database_Prestack> database) : m_database(std::move(database))
{
    if (!m_database)
        return;
    m_shotTable = m_database->table("Shot");
    m_stationTable = m_database->table("Station");
    if (m_shotTable)
        m_shotTable->prepMapID();
    if (m_stationTable)
        m_stationTable->prepMapID();
    m_order = m_database->text("Order", "Error");
}

std::shared_ptr<Gather> Dataset_PSDB::gather(int index)
{
    if (!m_database)
        return Gather::instance();
    auto result = m_database->gather(index);
    // A missing gather is replaced by Gather::instance(), as it is without a database.
    if (!result)
        return Gather::instance();
    result->copyHeader_Int64("Trace", "ShotID", "Shot", "ShotID");
    result->copyHeader_Int64("Trace", "StationID", "Station", "StationID");
    if (m_shotTable)
        m_shotTable->updateGather(result, true, true, false);
    if (m_stationTable)
        m_stationTable->updateGather(result, true, true, false);
    return result;
}

} // namespace Velmora
