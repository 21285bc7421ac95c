#include "Refraction/ModelFolderReader.h"

#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <utility>

namespace Velmora {

namespace {

// The model folder settled and locked for a reading; null, with refusal, when it is not to be read.
std::unique_ptr<FolderLock> settled(const std::string& modelFolder, std::string& refusal)
{
    auto lock = ModelSaveSet::settle(modelFolder, refusal);
    if (!lock && refusal.empty())
        refusal = "no model folder \"" + modelFolder + "\"";
    return lock;
}

// Runs each(manager, which) for both of the model's tables that are stored ("Shot", then
// "Station"), under one settling of the model folder; false, with refusal, when it is not read.
// A table folder's manager is made only where a table is stored: a manager makes its folder.
template <class Each>
bool eachStoredTable(const std::string& modelFolder, std::string& refusal, Each each)
{
    const auto lock = settled(modelFolder, refusal);
    if (!lock)
        return false;
    for (const auto& [folder, name] : {std::pair{ModelFolderReader::ShotFolder, "Shot"},
                                       std::pair{ModelFolderReader::StationFolder, "Station"}}) {
        const std::string path = modelFolder + "/" + folder;
        if (TableFileManager::isValidPath(path))
            each(*TableFileManager::instance(path, name), std::string(name) == "Shot");
    }
    return true;
}

} // namespace

bool ModelFolderReader::tables(const std::string& modelFolder, std::shared_ptr<Table>& shots,
                               std::shared_ptr<Table>& stations, std::string& refusal,
                               const std::vector<std::string>* columns)
{
    shots.reset();
    stations.reset();
    return eachStoredTable(modelFolder, refusal, [&](TableFileManager& files, bool shot) {
        (shot ? shots : stations) = columns ? files.table_read(*columns) : files.table_read();
    });
}

bool ModelFolderReader::storedColumns(const std::string& modelFolder, std::vector<std::string>& shots,
                                      std::vector<std::string>& stations, std::string& refusal)
{
    shots.clear();
    stations.clear();
    return eachStoredTable(modelFolder, refusal,
                           [&](TableFileManager& files, bool shot) { (shot ? shots : stations) = files.column_list(); });
}

bool ModelFolderReader::history(const std::string& modelFolder, std::vector<std::string>& lines, bool keepEmpty,
                                std::string& refusal)
{
    lines.clear();
    const auto lock = settled(modelFolder, refusal);
    if (!lock)
        return false;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    const std::string file = modelFolder + "/History.txt";
    if (fs.file_exists(file))
        fs.ascii_read(file, lines, keepEmpty);
    return true;
}

} // namespace Velmora
