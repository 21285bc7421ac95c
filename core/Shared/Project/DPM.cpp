/*
 * Turns a project path and an item name into folders on disk, and reads, lists and tests what lies
 * in them. A request for an item runs through itemPath: the name is checked, path_QuandorSubPath
 * gives the category folder, and the item folder is made if asked for. An empty string is the
 * failure value handed up this chain, so callers test for it before they append a file name.
 * Asking has effects: the category folder is made even when a caller only wants a list. File
 * access goes through the QuandorFileSystem singleton.
 */
#include "Shared/Project/DPM.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <cstdio>

namespace Velmora {

namespace {

const char* const kFile = "Shared/dpm";

// These category names are the folder names on disk. Changing one makes the items of existing
// projects disappear from lists, tables and existence tests, because a new, empty folder is made
// under the new name.
const char* const kMerges = "Merges";
const char* const kDatasets = "Datasets";
const char* const kUpholeSurveys = "UpholeSurveys";
const char* const kWellCollections = "WellCollections";
const char* const kGravityProjects = "GravityProjects";
const char* const kImages = "Images";
const char* const kGuiOptions = "GuiOptions";

// Text columns of the project window's tables.

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

// The line argument is handed down from the calling function, so that a report points at the
// operation that was asked for and not at this shared helper.
bool checkName(const std::string& name, const char* what, int line)
{
    if (QuandorFileSystem::name_valid(name))
        return true;
    Errors::handle(std::string("bad ") + what + " name \"" + name + "\"", line, kFile);
    return false;
}

// The category folder (made) followed by the item name; "" for a bad name. Where made is given,
// it tells whether the item folder is there once asked for (path_create's answer).
std::string itemPath(const std::string& project, const char* category, const std::string& name,
                     bool create, int line, bool* made = nullptr)
{
    // The item name is checked before the category folder is asked for, so a bad name leaves
    // nothing behind on disk.
    if (!checkName(name, "item", line))
        return {};
    // This makes the category folder even when create is false; that flag governs the item folder
    // alone.
    const std::string folder = DPM::path_QuandorSubPath(project, category);
    if (folder.empty())
        return {};
    const std::string item = folder + "/" + name;
    if (create) {
        // A failure to make the folder shows only in made: the path is returned either way. A
        // caller that must know whether the folder is there has to pass made or test the path
        // itself.
        const bool there = fs().path_create(item);
        if (made)
            *made = there;
    }
    return item;
}

// An empty item means that the path step has already reported the trouble. It becomes an empty
// store here, because appending the file name to it would give a path at the root of the file
// system.
std::shared_ptr<DataStore> description(const std::string& item)
{
    if (item.empty())
        return DataStore::instance();
    return fs().dataStore_read(item + "/" + WG::DescriptionFile);
}

std::vector<std::string> listOf(const std::string& project, const char* category)
{
    const std::string folder = DPM::path_QuandorSubPath(project, category);
    if (folder.empty())
        return {};
    return fs().subdirs(folder);
}

// The folder alone decides: no description file is needed. The item folder is not made by asking,
// as that would turn every answer into true.
bool itemExists(const std::string& project, const char* category, const std::string& name, int line)
{
    const std::string item = itemPath(project, category, name, false, line);
    return !item.empty() && fs().path_exists(item);
}

// Builds one row per item folder from its description file. With no usable category folder the
// table comes back with its columns but without rows, so callers need no null test.
std::shared_ptr<Table> itemTable(const std::string& project, const char* tableName, const char* category,
                                 bool withID)
{
    auto table = Table::instance(tableName, 0);
    const int64_t colName = table->column_index("Name", DataType::Text);
    // The -1 is a placeholder for a table without an ID column; the cast to size_t further down is
    // reached only when withID is true.
    const int64_t colID = withID ? table->column_index("ID", DataType::Text) : -1;
    const int64_t colTime = table->column_index("Creation time", DataType::Text);
    const int64_t colTraces = table->column_index("Traces", DataType::Text);
    const int64_t colStations = table->column_index("Stations", DataType::Text);
    const int64_t colShots = table->column_index("Shots", DataType::Text);
    table->column_index("Seismic", DataType::Text);

    const std::string folder = DPM::path_QuandorSubPath(project, category);
    if (folder.empty())
        return table;

    std::string unreadable;
    for (const auto& name : fs().subdirs(folder)) {
        // A folder without a usable description is still listed, so the user can see and
        // remove it; its files are left alone.
        const std::string path = folder + "/" + name + "/" + WG::DescriptionFile;
        bool damaged = false;
        std::shared_ptr<DataStore> store = fs().dataStore_readChecked(path, damaged);
        if (!store) {
            unreadable += (unreadable.empty() ? "" : ", ") + name;
            // An empty store lets the row be filled by the same calls as a good one. The defaults
            // then show: "Error" for the ID and the creation time, blanks for the counts.
            store = DataStore::instance();
        }
        const auto row = static_cast<size_t>(table->row_add());
        table->putString(row, static_cast<size_t>(colName), name);
        if (withID)
            table->putString(row, static_cast<size_t>(colID), store->value_get(WG::ProjectID, "Error"));
        table->putString(row, static_cast<size_t>(colTime), store->value_get(WG::Time, "Error"));
        table->putString(row, static_cast<size_t>(colTraces), store->value_get(WG::TraceCount, ""));
        table->putString(row, static_cast<size_t>(colStations), store->value_get(WG::StationCount, ""));
        table->putString(row, static_cast<size_t>(colShots), store->value_get(WG::ShotCount, ""));
    }
    // Unreadable folders are gathered as one comma-separated text, such as "A, B", and reported
    // once after the loop, so that many damaged items do not give a report each.
    if (!unreadable.empty())
        Errors::handle("no readable " + std::string(WG::DescriptionFile) + " in " + folder + ": " + unreadable,
                       __LINE__, kFile);
    return table;
}

} // namespace

// ---- paths --------------------------------------------------------------------------------------

std::string DPM::path_QuandorSubPath(const std::string& project, const std::string& name)
{
    // An empty project path would put the folder at the root of the file system.
    if (project.empty()) {
        Errors::handle("no project path", __LINE__, kFile);
        return {};
    }
    if (!checkName(name, "folder", __LINE__))
        return {};
    const std::string path = project + "/" + name;
    // The result is not looked at: the returned path tells where the folder belongs, not that it
    // exists.
    fs().path_create(path);
    return path;
}

std::string DPM::merge_path(const std::string& project, const std::string& merge)
{
    return itemPath(project, kMerges, merge, true, __LINE__);
}

std::string DPM::dataset_path(const std::string& project, const std::string& dataset)
{
    return itemPath(project, kDatasets, dataset, true, __LINE__);
}

std::string DPM::uphole_path(const std::string& project, const std::string& survey)
{
    return itemPath(project, kUpholeSurveys, survey, true, __LINE__);
}

std::string DPM::well_path(const std::string& project, const std::string& name)
{
    return itemPath(project, kWellCollections, name, true, __LINE__);
}

std::string DPM::gravity_path(const std::string& project, const std::string& name)
{
    return itemPath(project, kGravityProjects, name, true, __LINE__);
}

std::string DPM::image_path(const std::string& project, const std::string& name)
{
    return itemPath(project, kImages, name, true, __LINE__);
}

std::string DPM::path_GuiOptions(const std::string& project, const std::string& name)
{
    return itemPath(project, kGuiOptions, name, true, __LINE__);
}

namespace {
// Gives, for example, project/Merges/M1/DelayTime/A. The model name is checked first, so a bad one
// does not cause the merge folder to be made. A caller that writes into the model folder must make
// the kind and model levels itself.
std::string modelPath(const std::string& project, const std::string& merge, const char* kind,
                      const std::string& model, int line)
{
    if (!checkName(model, "model", line))
        return {};
    const std::string folder = DPM::merge_path(project, merge);
    if (folder.empty())
        return {};
    return folder + "/" + kind + "/" + model;
}
} // namespace

std::string DPM::merge_path_delayTime(const std::string& project, const std::string& merge,
                                      const std::string& model)
{
    return modelPath(project, merge, "DelayTime", model, __LINE__);
}

std::string DPM::merge_path_vns(const std::string& project, const std::string& merge, const std::string& model)
{
    return modelPath(project, merge, "VNS", model, __LINE__);
}

std::string DPM::merge_path_aans(const std::string& project, const std::string& merge, const std::string& model)
{
    return modelPath(project, merge, "AANS", model, __LINE__);
}

std::string DPM::merge_path_flows(const std::string& project, const std::string& merge)
{
    const std::string folder = merge_path(project, merge);
    if (folder.empty())
        return {};
    const std::string path = folder + "/Flows";
    // Unlike the model folders, this one is made here, after merge_path has made its parent.
    fs().path_create(path);
    return path;
}

std::string DPM::merge_datasetList_FileName(const std::string& project, const std::string& merge)
{
    const std::string folder = merge_path(project, merge);
    if (folder.empty())
        return {};
    // The merge folder is made on the way, but not the file, so a reader may be given a name that
    // does not exist yet.
    return folder + "/Datasets.csv";
}

// ---- descriptions -------------------------------------------------------------------------------

std::shared_ptr<DataStore> DPM::merge_dataStore(const std::string& project, const std::string& merge)
{
    // The path function makes the merge folder first. Reading the description of an unknown merge
    // therefore leaves an empty folder, which merge_list then names; the other description readers
    // work the same way.
    return description(merge_path(project, merge));
}

std::shared_ptr<DataStore> DPM::dataset_dataStore(const std::string& project, const std::string& dataset)
{
    return description(dataset_path(project, dataset));
}

std::shared_ptr<DataStore> DPM::uphole_dataStore(const std::string& project, const std::string& survey)
{
    return description(uphole_path(project, survey));
}

std::shared_ptr<DataStore> DPM::well_dataStore(const std::string& project, const std::string& name)
{
    return description(well_path(project, name));
}

std::shared_ptr<DataStore> DPM::gravity_dataStore(const std::string& project, const std::string& name)
{
    return description(gravity_path(project, name));
}

// ---- lists --------------------------------------------------------------------------------------

std::vector<std::string> DPM::merge_list(const std::string& project)
{
    return listOf(project, kMerges);
}

std::vector<std::string> DPM::dataset_list(const std::string& project)
{
    // The file-system check leaves its scratch datasets here; they are no user's data.
    std::vector<std::string> names;
    // The prefix has ten characters: "check_disk" and "check_disk_7" are left out, while the
    // shorter "check_dis" is kept.
    for (auto& name : listOf(project, kDatasets))
        if (name.compare(0, 10, "check_disk") != 0 || name.size() < 10)
            names.push_back(std::move(name));
    return names;
}

std::vector<std::string> DPM::uphole_list(const std::string& project)
{
    return listOf(project, kUpholeSurveys);
}

std::vector<std::string> DPM::well_list(const std::string& project)
{
    return listOf(project, kWellCollections);
}

std::vector<std::string> DPM::gravity_list(const std::string& project)
{
    return listOf(project, kGravityProjects);
}

std::vector<std::string> DPM::image_list(const std::string& project)
{
    return listOf(project, kImages);
}

// ---- existence tests ----------------------------------------------------------------------------

bool DPM::merge_exists(const std::string& project, const std::string& merge)
{
    // path_create has just asked whether the folder is there: not asked twice.
    bool made = false;
    const std::string folder = itemPath(project, kMerges, merge, true, __LINE__, &made);
    // The folder is made by asking, so its presence proves nothing; the description file is what
    // makes it a merge.
    return !folder.empty() && made && fs().file_exists(folder + "/" + WG::DescriptionFile);
}

std::shared_ptr<DataStore> DPM::merge_dataStoreChecked(const std::string& project, const std::string& merge,
                                                       bool& exists, bool& damaged)
{
    // Both flags are cleared before the first return, so a bad name or a folder that cannot be
    // made reads as absent and undamaged, whatever the caller had in them.
    exists = false;
    damaged = false;
    bool made = false;
    const std::string folder = itemPath(project, kMerges, merge, true, __LINE__, &made);
    if (folder.empty() || !made)
        return nullptr;
    auto store = fs().dataStore_readChecked(folder + "/" + WG::DescriptionFile, damaged, exists);
    // A store is handed out only together with exists, so a caller may take a non-null result as
    // proof that the merge is there.
    return exists ? store : nullptr;
}

bool DPM::dataset_exists(const std::string& project, const std::string& dataset)
{
    // Here create is false, so testing for a dataset does not make its folder, whereas
    // merge_exists does make the merge's.
    const std::string folder = itemPath(project, kDatasets, dataset, false, __LINE__);
    return !folder.empty() && fs().path_exists(folder) && fs().file_exists(folder + "/" + WG::DescriptionFile);
}

bool DPM::uphole_exists(const std::string& project, const std::string& survey)
{
    const std::string folder = itemPath(project, kUpholeSurveys, survey, false, __LINE__);
    if (folder.empty())
        return false;
    Errors::printLine("DPM:: uphole_exists() " + folder);
    // The folder is enough, without a description. Since uphole_path makes it, a survey whose path
    // or description was asked for earlier can pass this test.
    return fs().path_exists(folder);
}

bool DPM::well_exists(const std::string& project, const std::string& name)
{
    return itemExists(project, kWellCollections, name, __LINE__);
}

bool DPM::gravity_exists(const std::string& project, const std::string& name)
{
    return itemExists(project, kGravityProjects, name, __LINE__);
}

bool DPM::dataset_hasSeismic(const std::string& project, const std::string& dataset)
{
    const std::string folder = dataset_path(project, dataset);
    // dataset_path makes the dataset folder, so this question leaves one behind even for an
    // unknown name.
    return !folder.empty() && fs().file_exists(folder + "/tensor.seismic");
}

bool DPM::merge_hasSeismic(const std::string&, const std::string&)
{
    return false;
}

// ---- dataset list of a merge --------------------------------------------------------------------

void DPM::merge_datasetList_save(const std::string& project, const std::string& merge,
                                 const std::vector<std::pair<std::string, std::string>>& pairs)
{
    const std::string path = merge_datasetList_FileName(project, merge);
    if (path.empty())
        return;
    std::vector<std::string> lines;
    lines.reserve(pairs.size());
    // A field holding a separator, a quote or a line end is quoted so that it reads back whole.
    for (const auto& [first, second] : pairs)
        lines.push_back(Tools_Strings::csvField(first) + "," + Tools_Strings::csvField(second));
    fs().ascii_save(path, lines);
}

// Rebuilds the pairs by joining lines until the quotes close. The lines "a and b",c fail to close
// after the first, are joined with the line end between them, and give the pair of a, line end, b
// and c.
std::vector<std::pair<std::string, std::string>> DPM::merge_datasetList_read(const std::string& project,
                                                                             const std::string& merge)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string path = merge_datasetList_FileName(project, merge);
    if (path.empty())
        return pairs;
    std::vector<std::string> lines;
    // Empty lines are kept here only because a quoted field may span them.
    fs().ascii_read(path, lines, true);

    std::string record;
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A record that is still open grows in place: a quote left unclosed must not make
        // the read quadratic in the length of the file.
        if (open) {
            record += '\n';
            record += lines[i];
        } else {
            record = lines[i];
        }
        std::vector<std::string> tokens;
        // A record without a quote takes the plain split. One that is still open holds its opening
        // quote, so it always goes to the other branch.
        if (record.find('"') == std::string::npos) {
            open = false;
            Tools_Strings::splitCSV(record, tokens);
        } else {
            open = !Tools_Strings::splitCSV_Quoted(record, tokens);
            // On the last line there is nothing left to join, so an unclosed record falls through
            // and is used with the tokens found so far.
            if (open && i + 1 < lines.size())
                continue;
        }
        open = false;
        // Blank lines and records with one field are dropped without a report, and fields after
        // the second are ignored.
        if (tokens.size() >= 2)
            pairs.emplace_back(tokens[0], tokens[1]);
    }
    return pairs;
}

// ---- objects ------------------------------------------------------------------------------------

std::shared_ptr<Table> DPM::merge_table(const std::string& project)
{
    return itemTable(project, "Program_Merge", kMerges, true);
}

std::shared_ptr<Table> DPM::dataset_table(const std::string& project)
{
    // Datasets are listed without the project ID column that merge_table asks for, so column
    // positions differ between the two tables.
    return itemTable(project, "Program_Dataset", kDatasets, false);
}

} // namespace Velmora
