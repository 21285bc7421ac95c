/*
 * Typed access to moveout trend objects in the data store, with each method passing its key on to
 * the DataStoreObjects helpers.
 */
#include "Shared/Base/DataStore.h"

#include "Refraction/MoveoutTrendData.h"
#include "Shared/Base/DataStore_Objects.h"

namespace Velmora {

void DataStore::buffer_MoveoutTrendData_put(const std::string& key, const std::shared_ptr<MoveoutTrendData>& trend)
{
    DataStoreObjects::put(*this, key, trend);
}

std::shared_ptr<MoveoutTrendData> DataStore::buffer_MoveoutTrendData_get(const std::string& key)
{
    return DataStoreObjects::get<MoveoutTrendData>(*this, key);
}

std::shared_ptr<MoveoutTrendData> DataStore::buffer_MoveoutTrendData_get(const std::string& key, bool& ok)
{
    // ok gets no value here first; it is left to getChecked.
    return DataStoreObjects::getChecked<MoveoutTrendData>(*this, key, ok);
}

} // namespace Velmora
