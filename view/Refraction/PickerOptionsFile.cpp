#include "Refraction/PickerOptionsFile.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <cstdio>

namespace Velmora {

std::shared_ptr<DataStore> PickerOptionsFile::read(const std::string& path)
{
    if (path.empty())
        return DataStore::instance();
    bool damaged = false;
    auto store = QuandorFileSystem::singleton().dataStore_readChecked(path, damaged);
    if (damaged) {
        // Set aside, not lost, and the window starts with its defaults.
        const std::string aside = path + ".bad";
        Errors::handle("damaged options file " + path + " renamed to " + aside, __LINE__, __FILE__);
        std::rename(path.c_str(), aside.c_str());
    }
    return store ? store : DataStore::instance();
}

} // namespace Velmora
