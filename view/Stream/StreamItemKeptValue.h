#pragma once

#include <string>
#include <vector>

namespace Velmora {

class DataStore;

// A control that cannot yet show its stored value (an empty list, a header selector without a
// dictionary, a chooser without a project) must not overwrite that value with the blank it
// shows: editors write such a control back through this, so the stored value stays until the
// control can show it or the user changes it.
void putShownOrKeep(DataStore& store, const std::string& key, const std::string& shown, bool controlShowsValue);
// The same for a value kept as a list of texts.
void putShownOrKeep(DataStore& store, const std::string& key, const std::vector<std::string>& shown,
                    bool controlShowsValue);

} // namespace Velmora
