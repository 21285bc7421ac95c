/*
 * Stores and fetches model grids by string key, handing each call to the shared DataStoreObjects
 * templates; the overload with a flag goes through getChecked, which receives the caller's ok by
 * reference.
 */
#include "Shared/Base/DataStore.h"

#include "Shared/Base/DataStore_Objects.h"
#include "Shared/Grids/ModelGrid.h"

namespace Velmora {

void DataStore::buffer_ModelGrid_put(const std::string& key, const std::shared_ptr<ModelGrid>& grid)
{
    DataStoreObjects::put(*this, key, grid);
}

std::shared_ptr<ModelGrid> DataStore::buffer_ModelGrid_get(const std::string& key)
{
    return DataStoreObjects::get<ModelGrid>(*this, key);
}

std::shared_ptr<ModelGrid> DataStore::buffer_ModelGrid_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<ModelGrid>(*this, key, ok);
}

} // namespace Velmora
