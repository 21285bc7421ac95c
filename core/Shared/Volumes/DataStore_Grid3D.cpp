#include "Shared/Base/DataStore.h"

#include "Shared/Base/DataStore_Objects.h"
#include "Shared/Volumes/Grid3D.h"

namespace Velmora {

void DataStore::buffer_Grid3D_put(const std::string& key, const std::shared_ptr<Grid3D>& grid)
{
    DataStoreObjects::put(*this, key, grid);
}

std::shared_ptr<Grid3D> DataStore::buffer_Grid3D_get(const std::string& key)
{
    auto grid = std::make_shared<Grid3D>();
    if (buffer_exists(key))
        grid->deserialize(buffer_get(key));
    return grid;
}

} // namespace Velmora
