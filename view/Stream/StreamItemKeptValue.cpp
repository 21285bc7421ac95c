/*
 * Decides whether a control's content may replace a stored value: it may when the control really
 * shows the value or when the key does not exist yet. The second case means a blank can be stored,
 * but not over an existing value.
 */
#include "Stream/StreamItemKeptValue.h"

#include "Shared/Base/DataStore.h"

namespace Velmora {

void putShownOrKeep(DataStore& store, const std::string& key, const std::string& shown, bool controlShowsValue)
{
    if (controlShowsValue || !store.value_exists(key))
        store.value_put(key, shown);
}

void putShownOrKeep(DataStore& store, const std::string& key, const std::vector<std::string>& shown,
                    bool controlShowsValue)
{
    if (controlShowsValue || !store.list_exists(key))
        store.list_put(key, shown);
}

} // namespace Velmora
