#pragma once

// Where an import writes: the new dataset folder "<root>/<kind>/<prefix><name>", else
// "<root>/<kind>/<prefix>v<k>_<name>" for the first free k from 2. The kind folder
// ("SeismicDatasets", "PickDatasets") is made when missing. Empty when it cannot be made.

#include <string>

namespace Velmora {

class ImportFolders {
public:
    // prefix ends with "_" ("segy_import_", "binary_picks_import_").
    static std::string datasetFolder(const std::string& root, const std::string& kind, const std::string& prefix,
                                     const std::string& name);
    // Why a job may not write under this data root with this name (merge, dataset or project
    // name), or "" when it may: the root must be an existing folder, the name a valid folder name.
    static std::string targetProblem(const std::string& root, const std::string& name);
};

} // namespace Velmora
