/*
 * Helps choosers find stored models and the columns of their shot and station tables. The numbers
 * taken by modelFolder() and columns() follow the order of the entries that the two fill methods
 * put in a combo. A usual path runs from the model folder through the list of models to a read of
 * both tables or of just their column names. Both reads go through one helper, which works under
 * the caller's notice and reports a refusal to the user.
 */
#include "Shared/ModelColumnLists.h"

#include "Refraction/ModelFolderReader.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Shared/Utf8.h"

#include <QComboBox>

#include <filesystem>
#include <functional>

namespace Velmora {

// The order is fixed by modelFolder(), which takes the entry's index as the model type.
void ModelColumnLists::fillModelTypes(QComboBox* combo)
{
    combo->addItems({"Delay time models", "VNS Tomography models", "AANS Tomography models"});
}

// The indexes are those columns() tests: 0 for both tables, 1 for shots, 2 for stations.
void ModelColumnLists::fillTableChoices(QComboBox* combo)
{
    combo->addItems({"Both Shot and Station tables", "Only the Shot table", "Only the Station table"});
}

std::string ModelColumnLists::modelFolder(const std::string& mergeFolder, int type)
{
    static const char* const kinds[3] = {"/DelayTime", "/VNS", "/AANS"};
    // A type out of range falls back to delay time, so -1 or 7 gives "/DelayTime" and the array is
    // never read past its end.
    const int family = type >= ModelFamily::DelayTime && type <= ModelFamily::AANS ? type : ModelFamily::DelayTime;
    return mergeFolder + kinds[family];
}

std::vector<std::string> ModelColumnLists::models(const std::string& folder)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    std::vector<std::string> names;
    if (folder.empty() || !fs.path_exists(folder))
        return names;
    for (const std::string& name : fs.subdirs(folder)) {
        const std::string description = folder + "/" + name + "/" + WG::DescriptionFile;
        // A subfolder counts as a model only if its description file exists and is not empty.
        if (fs.file_exists(description) && fs.file_length(description) > 0)
            names.push_back(name);
    }
    return names;
}

std::shared_ptr<Table> ModelColumnLists::readTable(const std::string& folder, const std::string& name)
{
    // An invalid folder gives null, which columns() accepts and answers with an empty list.
    if (!TableFileManager::isValidPath(folder))
        return nullptr;
    return TableFileManager::table_read(folder, name);
}

namespace {

// A model folder read for a chooser under its notice: one that another run holds is read again
// once it is free; one that cannot be read otherwise (its lock refused, a save left unfinished)
// is the user's to hear of, not a fault of the program.
void readFor(QWidget* parent, ModelOpenNotice& notice, const std::string& modelFolder,
             const std::function<bool(std::string&)>& read, const std::string& notRead)
{
    std::string refusal;
    // The notice gets just the last part of the path, such as "run3" for "/data/VNS/run3".
    const std::string name = std::filesystem::path(modelFolder).filename().string();
    // A failed read is reported only if the notice is not waiting; while it waits, the read is
    // still to be repeated and a message would come too early.
    if (!notice.read(name, read, refusal) && !notice.waiting())
        ModelEditSave::tell(parent, Utf8::toQt("The " + notRead + ": " + refusal), ModelColumnLists::RefusalTitle);
}

} // namespace

// Returns no success flag: the result arrives in the two table pointers.
void ModelColumnLists::readModelTables(QWidget* parent, ModelOpenNotice& notice, const std::string& modelFolder,
                                       std::shared_ptr<Table>& shots, std::shared_ptr<Table>& stations)
{
    readFor(parent, notice, modelFolder,
            [&](std::string& refusal) { return ModelFolderReader::tables(modelFolder, shots, stations, refusal); },
            "tables of the model " + modelFolder + " are not read");
}

// Fetches names without handing out tables, for callers that need only the lists.
void ModelColumnLists::storedModelColumns(QWidget* parent, ModelOpenNotice& notice, const std::string& modelFolder,
                                          std::vector<std::string>& shots, std::vector<std::string>& stations)
{
    readFor(parent, notice, modelFolder,
            [&](std::string& refusal) { return ModelFolderReader::storedColumns(modelFolder, shots, stations, refusal); },
            "columns of the model " + modelFolder + " are not listed");
}

std::vector<std::string> ModelColumnLists::columns(int tables, const std::shared_ptr<Table>& shots,
                                                   const std::shared_ptr<Table>& stations)
{
    // Both tables are required even when the choice names just one of them.
    if (!shots || !stations)
        return {};
    if (tables == 1)
        return shots->column_names();
    if (tables == 2)
        return stations->column_names();
    // Any number other than 1 or 2 gives the columns found in both tables.
    return Table::columns_intersection(shots, stations);
}

std::vector<std::string> ModelColumnLists::startingWith(const std::vector<std::string>& names,
                                                        const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const std::string& name : names)
        if (name.compare(0, prefix.size(), prefix) == 0)
            kept.push_back(name);
    return kept;
}

} // namespace Velmora
