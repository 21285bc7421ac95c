#pragma once

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include <string>
#include <vector>

namespace Velmora {

// The regular files of a gravity folder whose names end with the suffix, sorted. Hidden names are
// left out: they are the temporary files of replacing saves, never tables, grids or volumes.
inline std::vector<std::string> gravity_fileList(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    for (std::string& name : QuandorFileSystem::singleton().files_standard(folder, suffix))
        if (!name.empty() && name[0] != '.' && Tools_Strings::endsWith(name, suffix))
            names.push_back(std::move(name));
    return names;
}

} // namespace Velmora
