/*
 * Loads and saves the options of a picking window through one store per file. read gives the
 * caller a usable store in each case, and readPanels hands its sub-stores to the three panels. On
 * the way back savePanels fills the store in memory only; write must follow for it to reach the
 * disk.
 */
#include "Refraction/PickerOptionsFile.h"

#include "Graphics/GatherBackgroundWidget.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/PickDisplayWidget.h"

#include <cstdio>

namespace Velmora {

std::shared_ptr<DataStore> PickerOptionsFile::read(const std::string& path)
{
    if (path.empty())
        return DataStore::instance();
    bool damaged = false;
    auto store = QuandorFileSystem::singleton().dataStore_readChecked(path, damaged);
    // The file is moved before the caller gets its store, so a later write to the same path cannot
    // overwrite the damaged contents.
    if (damaged) {
        // Set aside, not lost, and the window starts with its defaults.
        const std::string aside = QuandorFileSystem::file_keepAside(path);
        Errors::handle("damaged options file " + path + " renamed to " + aside, __LINE__, __FILE__);
    }
    return store ? store : DataStore::instance();
}

void PickerOptionsFile::write(const std::string& path, const std::shared_ptr<DataStore>& store)
{
    if (!path.empty())
        QuandorFileSystem::singleton().dataStore_save(path, store);
}

void PickerOptionsFile::readPanels(DataStore& store, GatherBackgroundWidget* background, PickDisplayWidget* picks,
                                   GatherDisplayWidget* display)
{
    background->readOptionsFromStore(store.tree_get("m_backgroundWidget"));
    picks->readOptionsFromStore(store.tree_get("m_pickDisplayWidget"));
    display->readOptionsFromStore(store.tree_get("m_displayWidget"));
}

// The three keys must stay equal to those in readPanels; a key changed on one side alone leaves
// that panel's saved options unread.
void PickerOptionsFile::savePanels(DataStore& store, GatherBackgroundWidget* background, PickDisplayWidget* picks,
                                   GatherDisplayWidget* display)
{
    background->saveOptionsToStore(store.tree_get("m_backgroundWidget"));
    picks->saveOptionsToStore(store.tree_get("m_pickDisplayWidget"));
    display->saveOptionsToStore(store.tree_get("m_displayWidget"));
}

} // namespace Velmora
