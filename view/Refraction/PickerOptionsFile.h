#pragma once

// The option store file of a picking window ("<name>.store" in the merge's "PickerGuiOptions"):
// read checked, so that a damaged file is reported once, set aside as "<name>.store.bad" and the
// window starts with its defaults instead of ending the process.

#include <memory>
#include <string>

namespace Velmora {

class DataStore;

class PickerOptionsFile {
public:
    // The stored options, or a new empty store when the path is empty, missing or damaged.
    static std::shared_ptr<DataStore> read(const std::string& path);
};

} // namespace Velmora
