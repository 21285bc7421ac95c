#include "Refraction/ModelFolderReader.h"

#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <tuple>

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

// A table folder's manager only where a table is stored: a manager makes its folder.
std::shared_ptr<TableFileManager> stored(const std::string& folder, const std::string& name)
{
    return TableFileManager::isValidPath(folder) ? TableFileManager::instance(folder, name) : nullptr;
}

} // namespace

bool ModelFolderReader::tables(const std::string& modelFolder, std::shared_ptr<Table>& shots,
                               std::shared_ptr<Table>& stations, std::string& refusal,
                               const std::vector<std::string>* columns)
{
    shots.reset();
    stations.reset();
    const auto lock = settled(modelFolder, refusal);
    if (!lock)
        return false;
    for (auto [folder, name, table] : {std::make_tuple(ShotFolder, "Shot", &shots),
                                       std::make_tuple(StationFolder, "Station", &stations)}) {
        const auto files = stored(modelFolder + "/" + folder, name);
        if (files)
            *table = columns ? files->table_read(*columns) : files->table_read();
    }
    return true;
}

bool ModelFolderReader::storedColumns(const std::string& modelFolder, std::vector<std::string>& shots,
                                      std::vector<std::string>& stations, std::string& refusal)
{
    shots.clear();
    stations.clear();
    const auto lock = settled(modelFolder, refusal);
    if (!lock)
        return false;
    for (auto [folder, name, list] : {std::make_tuple(ShotFolder, "Shot", &shots),
                                      std::make_tuple(StationFolder, "Station", &stations)}) {
        const auto files = stored(modelFolder + "/" + folder, name);
        if (files)
            *list = files->column_list();
    }
    return true;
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
