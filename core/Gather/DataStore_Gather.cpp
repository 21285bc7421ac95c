/*
 * Gives the data store its typed put and get for gathers; the members forward to the
 * DataStoreObjects helpers, and the checked get passes the caller's ok flag along.
 */
#include "Shared/Base/DataStore.h"

#include "Gather/Gather.h"
#include "Shared/Base/DataStore_Objects.h"

namespace Velmora {

void DataStore::buffer_Gather_put(const std::string& key, const std::shared_ptr<Gather>& gather)
{
    DataStoreObjects::put(*this, key, gather);
}

std::shared_ptr<Gather> DataStore::buffer_Gather_get(const std::string& key)
{
    return DataStoreObjects::get<Gather>(*this, key);
}

std::shared_ptr<Gather> DataStore::buffer_Gather_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Gather>(*this, key, ok);
}

} // namespace Velmora
