/*
 * Stores and fetches shared Table objects in a DataStore by key, handing each call to
 * DataStoreObjects; one getter also passes the caller's ok flag on to the checked lookup.
 */
#include "Shared/Base/DataStore.h"

#include "Shared/Base/DataStore_Objects.h"
#include "Shared/Tables/Table.h"

namespace Velmora {

void DataStore::buffer_Table_put(const std::string& key, const std::shared_ptr<Table>& table)
{
    DataStoreObjects::put(*this, key, table);
}

std::shared_ptr<Table> DataStore::buffer_Table_get(const std::string& key)
{
    return DataStoreObjects::get<Table>(*this, key, "NoName", 0);
}

std::shared_ptr<Table> DataStore::buffer_Table_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Table>(*this, key, ok, "NoName", 0);
}

} // namespace Velmora
