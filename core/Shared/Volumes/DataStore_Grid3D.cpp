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
    bool ok = true;
    return buffer_Grid3D_get(key, ok);
}

// The grid reads a copy of the record, as every object get does (DataStore_Objects.h).
std::shared_ptr<Grid3D> DataStore::buffer_Grid3D_get(const std::string& key, bool& ok)
{
    ok = true;
    auto grid = std::make_shared<Grid3D>();
    if (buffer_exists(key))
        ok = DataStoreObjects::readCopy(*this, key, [&grid](const std::shared_ptr<Buffer>& copy) { grid->deserialize(copy); });
    return grid;
}

} // namespace Velmora
