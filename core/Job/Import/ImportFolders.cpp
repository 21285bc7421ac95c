#include "Job/Import/ImportFolders.h"

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/DPM.h"

#include <filesystem>

namespace Velmora {

std::string ImportFolders::datasetFolder(const std::string& root, const std::string& kind, const std::string& prefix,
                                         const std::string& name)
{
    const std::string parent = DPM::path_QuandorSubPath(root, kind);
    if (parent.empty())
        return {};
    auto& fs = QuandorFileSystem::singleton();
    std::string folder = parent + "/" + prefix + name;
    for (int k = 2; fs.path_exists(folder); ++k)
        folder = parent + "/" + prefix + "v" + std::to_string(k) + "_" + name;
    return folder;
}

std::string ImportFolders::targetProblem(const std::string& root, const std::string& name)
{
    // A relative or missing root would scatter folders where the process happens to run; a name
    // with a path in it would write outside the data root.
    std::error_code error;
    if (root.empty() || !std::filesystem::is_directory(root, error))
        return "data root is not an existing folder: " + root;
    if (!QuandorFileSystem::name_valid(name))
        return "bad name: " + name;
    return {};
}

} // namespace Velmora
