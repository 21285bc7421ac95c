/*
 * Typed entry points of DataStore for lines and polygons, each handing its key to the shared
 * DataStoreObjects templates. The getters with an ok flag go through getChecked, the others
 * through get.
 */
#include "Shared/Base/DataStore.h"

#include "Shared/Base/DataStore_Objects.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"

namespace Velmora {

void DataStore::buffer_Line_put(const std::string& key, const std::shared_ptr<Line>& line)
{
    DataStoreObjects::put(*this, key, line);
}

std::shared_ptr<Line> DataStore::buffer_Line_get(const std::string& key)
{
    // The four trailing numbers match Line's coordinate constructor, (0,0) to (1,1); Line has no
    // default constructor, whereas the Polygon getters pass no such values.
    return DataStoreObjects::get<Line>(*this, key, 0.0, 0.0, 1.0, 1.0);
}

std::shared_ptr<Line> DataStore::buffer_Line_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Line>(*this, key, ok, 0.0, 0.0, 1.0, 1.0);
}

void DataStore::buffer_Polygon_put(const std::string& key, const std::shared_ptr<Polygon>& polygon)
{
    DataStoreObjects::put(*this, key, polygon);
}

std::shared_ptr<Polygon> DataStore::buffer_Polygon_get(const std::string& key)
{
    return DataStoreObjects::get<Polygon>(*this, key);
}

std::shared_ptr<Polygon> DataStore::buffer_Polygon_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Polygon>(*this, key, ok);
}

} // namespace Velmora
