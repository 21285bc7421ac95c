// The statics export of a merge: every statics column of every model gathered into the merge's
// own shot and station rows with a legend, or one small table pair per model and column, each
// export in a time-stamped folder of its own under "StaticsExport".

#include "ProgramLogic/Program_Merge.h"

#include "Refraction/ModelFolderReader.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Base/date_time_4.h"
#include "Shared/Tables/Table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <tuple>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace Velmora {

namespace {

const char* const kSource = "ProgramLogic/program_merge";

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// "Statics_" or "STATICS_", exactly these two spellings.
bool isStaticsColumn(const std::string& name)
{
    return name.rfind("Statics_", 0) == 0 || name.rfind("STATICS_", 0) == 0;
}

// A model's two tables for its statics, read as one save left them; false (reported) when the
// model cannot be read, and false without a word when it stores no tables.
bool staticsTables(const std::string& modelFolder, std::shared_ptr<Table>& shots, std::shared_ptr<Table>& stations)
{
    std::string refusal;
    if (!ModelFolderReader::tables(modelFolder, shots, stations, refusal)) {
        Errors::handle("the statics of the model " + modelFolder + " are not read: " + refusal, __LINE__, kSource);
        return false;
    }
    return shots && stations;
}

// The statics columns that a model has in both its tables, in sorted order.
std::vector<std::string> staticsColumns(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations)
{
    std::vector<std::string> names;
    for (const auto& name : Table::columns_intersection(shots, stations))
        if (isStaticsColumn(name))
            names.push_back(name);
    return names;
}

// Copies a model's statics column into the export column, row by ID; the count of model IDs
// the export table lacks.
int64_t copyStatics(const std::shared_ptr<Table>& model, const std::string& idName, const std::string& column,
                    const std::shared_ptr<Table>& target, const std::string& exportName)
{
    const auto to = static_cast<size_t>(target->column_index(exportName, DataType::Float64));
    const int32_t ids = model->column_indexIfValid(idName, -1);
    const int32_t from = model->column_indexIfValid(column, -1);
    int64_t missing = 0;
    if (ids < 0 || from < 0)
        return missing;
    for (uint64_t r = 0; r < model->row_count(); ++r) {
        const auto found = target->m_mapID.find(model->getInt64(r, static_cast<size_t>(ids)));
        if (found == target->m_mapID.end() || found->second >= target->row_count()) {
            ++missing;
            continue;
        }
        target->putDouble(static_cast<size_t>(found->second), to, model->getDouble(r, static_cast<size_t>(from)));
    }
    return missing;
}

void printRange(const std::string& label, const std::shared_ptr<Table>& table, const std::string& column)
{
    const auto range = table->column_range(column, false);
    std::cout << label << column << "  " << range->m_min << "  " << range->m_max << std::endl;
}

} // namespace

std::function<std::string()> Program_Merge::s_staticsStampHook;

namespace {

// One statics build: the legend, the export columns' descriptions and the merge's two tables
// with an export column for every statics column of every model.
struct StaticsBuild {
    std::vector<std::string> legend;
    std::map<std::string, std::string> descriptions;
    int counter = 100;
    std::shared_ptr<Table> shots;
    std::shared_ptr<Table> stations;
};

// The statics columns of one model into the build, numbered on from its counter.
void addModelStatics(StaticsBuild& b, const std::string& kind, const std::string& modelName,
                     const std::string& modelFolder)
{
    if (!b.shots || !b.stations)
        return;
    std::shared_ptr<Table> shots, stations;
    if (!staticsTables(modelFolder, shots, stations))
        return;
    for (const auto& column : staticsColumns(shots, stations)) {
        const std::string exportName = "V_" + std::to_string(b.counter);
        b.legend.push_back(" ");
        b.legend.push_back("Export column name: " + exportName);
        b.legend.push_back("Model name: " + modelName);
        b.legend.push_back("Statics column name: " + column);
        ++b.counter;
        b.descriptions[exportName] = kind + "____" + modelName + "____" + column.substr(8);

        // The export column exists on both sides even where the model has no row.
        b.shots->column_index(exportName, DataType::Float64);
        const int64_t badStations = copyStatics(stations, "StationID", column, b.stations, exportName);
        if (badStations > 0)
            std::cout << " station numBadID " << badStations << std::endl;
        printRange("stationTable  ", stations, column);
        printRange("m_tempStationTable  ", b.stations, exportName);
        copyStatics(shots, "ShotID", column, b.shots, exportName);
    }
}

} // namespace

Program_Merge::StaticsResult Program_Merge::statics_build()
{
    auto b = std::make_shared<StaticsBuild>();
    {
        // The merge's tables are copied under its mutex; the models' tables, read from their
        // folders, are not, so that a window using the merge meanwhile never waits for the disk.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        b->shots = geometry_Shot()->clone();
        b->stations = geometry_Station()->clone();
    }
    b->shots->prepMapID();
    b->stations->prepMapID();
    b->legend.push_back("----------------BEGIN DELAY TIME MODELS-------------------------");
    for (const auto& name : delayTime_list())
        addModelStatics(*b, "DT", name, delayTime_path(name));
    b->legend.push_back(" ");
    b->legend.push_back(" ");
    b->legend.push_back("----------------BEGIN AANS TOMOGRAPHY MODELS-------------------------");
    for (const auto& name : aans_list())
        addModelStatics(*b, "AANS", name, aans_path(name));
    b->legend.push_back(" ");
    b->legend.push_back(" ");
    b->legend.push_back("----------------BEGIN VNS TOMOGRAPHY MODELS-------------------------");
    for (const auto& name : vns_list())
        addModelStatics(*b, "VNS", name, vns_path(name));

    // The merge holds the last build, as its other users read it.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_staticsLegend = b->legend;
    m_staticsDescriptions = b->descriptions;
    m_staticsCounter = b->counter;
    m_tempShotTable = b->shots;
    m_tempStationTable = b->stations;
    return {b->legend, b->shots, b->stations, static_cast<int>(b->descriptions.size())};
}

void Program_Merge::statics_BuildExportTables()
{
    statics_build();
}

void Program_Merge::statics_BuildTables(const std::string& kind, const std::string& modelName,
                                        const std::string& modelFolder)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    StaticsBuild b{m_staticsLegend, m_staticsDescriptions, m_staticsCounter, m_tempShotTable, m_tempStationTable};
    addModelStatics(b, kind, modelName, modelFolder);
    m_staticsLegend = b.legend;
    m_staticsDescriptions = b.descriptions;
    m_staticsCounter = b.counter;
}

namespace {

std::string errorText(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

// The files of one export, each flushed to the disk as soon as it is written: a kill finds every
// earlier file whole, and the first write or flush that fails stops the rest and says which file
// and why.
class ExportFiles {
public:
    explicit ExportFiles(std::string folder) : m_folder(std::move(folder)) {}

    bool text(const std::string& name, const std::vector<std::string>& lines)
    {
        if (failed())
            return false;
        const std::string path = m_folder + "/" + name;
        QuandorFileSystem::writeFailure_clear();
        if (!qfs().ascii_save(path, lines)) {
            const std::string why = QuandorFileSystem::writeFailure_text();
            m_failure = why.empty() ? "cannot write " + path : why;
            return false;
        }
        return flushed(path);
    }

    bool csv(const std::string& name, const std::shared_ptr<Table>& table)
    {
        if (failed())
            return false;
        const std::string path = m_folder + "/" + name;
        errno = 0;
        if (!Table::exportCSV(table, path))
            return fail(path, errno);
        return flushed(path);
    }

    bool failed() const { return !m_failure.empty(); }
    const std::string& failure() const { return m_failure; }

private:
    bool flushed(const std::string& path)
    {
        if (qfs().path_flush(path, QuandorFileSystem::ReplaceFlush::File))
            return true;
        return fail(path, errno);
    }

    bool fail(const std::string& path, int error)
    {
        m_failure = "cannot write " + path + ": " + errorText(error);
        return false;
    }

    std::string m_folder;
    std::string m_failure;
};

const char* const kWideEndings[] = {"_legend.txt", "_shot.csv", "_station.csv"};

// One model's per-column file pairs; the statics columns written.
int exportModelFiles(ExportFiles& files, const std::string& kind, const std::string& modelName,
                     const std::string& modelFolder)
{
    std::shared_ptr<Table> shots, stations;
    if (!staticsTables(modelFolder, shots, stations))
        return 0;
    int columns = 0;
    for (const auto& column : staticsColumns(shots, stations)) {
        const std::string file = kind + "___" + modelName + "___" + column.substr(8);
        // Column and model names become file names here: one that cannot be is left out.
        if (!QuandorFileSystem::name_valid(file + "___station.csv")) {
            Errors::handle("bad statics file name \"" + file + "\"", __LINE__, kSource);
            continue;
        }
        for (const auto& [table, idName, ending] :
             {std::tuple<std::shared_ptr<Table>, std::string, std::string>{shots, "ShotID", "___shot.csv"},
              std::tuple<std::shared_ptr<Table>, std::string, std::string>{stations, "StationID", "___station.csv"}}) {
            const std::vector<std::string> names{idName,      column,     "LineNumber", "PointNumber",
                                                 "PointIndex", "Easting", "Northing",   "Elevation",
                                                 "Datum_Final", "Datum_Intermediate"};
            if (!files.csv(file + ending, table->clone_columns(names)))
                return columns;
        }
        ++columns;
    }
    return columns;
}

// The hidden folder put in place under the first free name of the stamp ("<stamp>", then
// "<stamp>_2", "_3", ...): an export already there, of this program or another, is never
// replaced. The wide form's files carry the folder's name (written as `name`) and follow it.
// The name it took; "" with why when none.
std::string placeExport(const std::string& hidden, const std::string& base, const std::string& stamp,
                        const std::string& name, bool wide, std::string& why)
{
    std::string filesNamed = name;
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = n == 1 ? stamp : stamp + "_" + std::to_string(n);
        const std::string target = base + "/" + candidate;
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0)
            continue;
        if (wide && candidate != filesNamed) {
            for (const char* ending : kWideEndings) {
                const std::string from = hidden + "/" + filesNamed + ending;
                const std::string to = hidden + "/" + candidate + ending;
                if (::rename(from.c_str(), to.c_str()) != 0) {
                    why = "cannot rename " + from + ": " + errorText(errno);
                    return {};
                }
            }
            filesNamed = candidate;
        }
        // What finds the files reaches the disk before the export is in place.
        if (!qfs().path_flush(hidden, QuandorFileSystem::ReplaceFlush::Folder)) {
            why = "cannot write " + hidden + ": " + errorText(errno);
            return {};
        }
        if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EEXIST || errno == ENOTEMPTY)
            continue;
        // A disk that cannot rename without replacing (a network disk): the name was free a moment
        // ago, and a folder put there since by another export holds files, which a rename refuses.
        if ((errno == EINVAL || errno == ENOSYS) && ::rename(hidden.c_str(), target.c_str()) == 0)
            return candidate;
        if (errno == EEXIST || errno == ENOTEMPTY)
            continue;
        why = "cannot put the export in place at " + target + ": " + errorText(errno);
        return {};
    }
    why = "no free name for an export of " + stamp + " in " + base;
    return {};
}

// The first name of the stamp that no export has taken yet.
std::string freeName(const std::string& base, const std::string& stamp)
{
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = n == 1 ? stamp : stamp + "_" + std::to_string(n);
        struct stat st {};
        if (::lstat((base + "/" + candidate).c_str(), &st) != 0)
            return candidate;
    }
    return stamp;
}

} // namespace

bool Program_Merge::statics_exportsFolder(std::string& folder, std::string& why)
{
    folder = path_sub("StaticsExport");
    if (folder.empty()) {
        why = "the merge has no folder for its statics exports";
        return false;
    }
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    const bool inTheWay = std::filesystem::exists(std::filesystem::symlink_status(folder, error));
    why = "cannot make the folder " + folder + ": " +
          (inTheWay ? std::string("a file of that name is in its place") : errorText(error.value()));
    folder.clear();
    return false;
}

Program_Merge::StaticsExported Program_Merge::statics_export(bool oneFile, bool requireStatics)
{
    StaticsExported exported;
    std::string base;
    if (!statics_exportsFolder(base, exported.failure))
        return exported;
    // What a killed export left here, hidden, goes at this opening of the folder; a live run's
    // export (this program's too) is still being written and stays.
    RunLeftovers::removeDeadIn(base);

    // What this build made is written, even when another build starts meanwhile.
    StaticsResult built;
    if (!oneFile) {
        built = statics_build();
        exported.columns = built.columns;
        if (requireStatics && built.columns == 0)
            return exported;
    }
    const std::string stamp = s_staticsStampHook ? s_staticsStampHook() : date_time_4();
    const std::string name = freeName(base, stamp);
    // The files are written into a hidden folder beside the export's place, which takes its
    // stamp once every file is whole: a kill or a failure meanwhile leaves no export holding
    // part of its files, and nothing that lists as one.
    const std::string hidden = QuandorFileSystem::file_temporaryName(base + "/" + name);
    if (::mkdir(hidden.c_str(), 0777) != 0) {
        exported.failure = "cannot make the folder " + hidden + ": " + errorText(errno);
        return exported;
    }
    // Whatever ends the export before it is in place (a failure, an exception) takes the hidden
    // folder with it.
    struct Unplaced {
        const std::string& hidden;
        bool placed = false;
        ~Unplaced()
        {
            if (!placed)
                qfs().path_removeAll(hidden);
        }
    } unplaced{hidden};
    ExportFiles files(hidden);
    if (!oneFile) {
        files.text(name + "_legend.txt", built.legend) && files.csv(name + "_shot.csv", built.shots) &&
            files.csv(name + "_station.csv", built.stations);
    } else {
        struct Kind {
            const char* name;
            std::vector<std::string> (Program_Merge::*list)();
            std::string (Program_Merge::*path)(const std::string&);
        };
        for (const Kind& kind : {Kind{"DelayTime", &Program_Merge::delayTime_list, &Program_Merge::delayTime_path},
                                 Kind{"AANS", &Program_Merge::aans_list, &Program_Merge::aans_path},
                                 Kind{"VNS", &Program_Merge::vns_list, &Program_Merge::vns_path}})
            for (const auto& modelName : (this->*kind.list)())
                if (!files.failed())
                    exported.columns += exportModelFiles(files, kind.name, modelName, (this->*kind.path)(modelName));
    }
    std::string why = files.failure();
    std::string placed;
    if (why.empty() && !(requireStatics && exported.columns == 0))
        placed = placeExport(hidden, base, stamp, name, !oneFile, why);
    if (placed.empty()) {
        exported.failure = why;
        return exported;
    }
    unplaced.placed = true;
    exported.folder = base + "/" + placed;
    // The export is in place; a folder that cannot be flushed after it is said, as a file's
    // replacement says it.
    if (!qfs().path_flush(base, QuandorFileSystem::ReplaceFlush::Folder))
        Errors::printLine("Program_Merge: the folder " + base + " could not be flushed after the export " + placed +
                          " was put in it: " + errorText(errno));
    return exported;
}

std::string Program_Merge::statics_ExportAll(std::string* failure)
{
    const StaticsExported exported = statics_export(false, false);
    if (failure)
        *failure = exported.failure;
    return exported.folder;
}

std::string Program_Merge::statics_ExportAll_OneFile(std::string* failure)
{
    const StaticsExported exported = statics_export(true, false);
    if (failure)
        *failure = exported.failure;
    return exported.folder;
}

void Program_Merge::statics_export_model(const std::string& kind, const std::string& modelName,
                                         const std::string& modelFolder, const std::string& exportFolder)
{
    ExportFiles files(exportFolder);
    exportModelFiles(files, kind, modelName, modelFolder);
    if (files.failed())
        Errors::handle("the statics of the model " + modelName + " are not all exported: " + files.failure(),
                       __LINE__, kSource);
}

} // namespace Velmora
