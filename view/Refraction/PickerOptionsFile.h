#pragma once

// The option store file of a picking window ("<name>.store" in the merge's "PickerGuiOptions"):
// read checked, so that a damaged file is reported once, set aside as "<name>.store.bad" and the
// window starts with its defaults instead of ending the process.

#include <memory>
#include <string>

namespace Velmora {

class DataStore;
class GatherBackgroundWidget;
class GatherDisplayWidget;
class PickDisplayWidget;

class PickerOptionsFile {
public:
    // The stored options, or a new empty store when the path is empty, missing or damaged.
    static std::shared_ptr<DataStore> read(const std::string& path);
    // The store written in place; nothing without a path.
    static void write(const std::string& path, const std::shared_ptr<DataStore>& store);

    // The panels every picking window keeps, each in the sub-store of its member's name.
    static void readPanels(DataStore& store, GatherBackgroundWidget* background, PickDisplayWidget* picks,
                           GatherDisplayWidget* display);
    static void savePanels(DataStore& store, GatherBackgroundWidget* background, PickDisplayWidget* picks,
                           GatherDisplayWidget* display);
};

} // namespace Velmora
