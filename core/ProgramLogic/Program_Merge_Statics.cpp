// The statics export of a merge: every statics column of every model gathered into the merge's
// own shot and station rows with a legend, or one small table pair per model and column, each
// export in a time-stamped folder of its own under "StaticsExport".

#include "ProgramLogic/Program_Merge.h"

#include "Refraction/ModelFolderReader.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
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
    return {b->legend, b->shots, b->stations};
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

std::string Program_Merge::statics_exportFolder()
{
    const std::string base = path_sub("StaticsExport");
    if (base.empty()) {
        Errors::handle("no statics export folder", __LINE__, kSource);
        return {};
    }
    const std::string stamp = s_staticsStampHook ? s_staticsStampHook() : date_time_4();
    // A folder already made (an export earlier in the same second) is never written into again.
    for (int n = 1; n < 10000; ++n) {
        const std::string path = base + "/" + (n == 1 ? stamp : stamp + "_" + std::to_string(n));
        std::error_code error;
        if (std::filesystem::create_directory(path, error))
            return path;
        if (error || !std::filesystem::exists(path, error)) {
            Errors::handle("cannot make \"" + path + "\"", __LINE__, kSource);
            return {};
        }
    }
    Errors::handle("no free statics export folder for " + stamp, __LINE__, kSource);
    return {};
}

std::string Program_Merge::statics_ExportAll(std::string* failure)
{
    // What this build made is written, even when another build starts meanwhile.
    const StaticsResult built = statics_build();
    const std::string folder = statics_exportFolder();
    if (folder.empty()) {
        if (failure)
            *failure = "no export folder could be made in " + path_sub("StaticsExport");
        return {};
    }
    // The files are written into a hidden folder beside the export's, which takes its place whole
    // (the export's own folder is empty until then): a kill meanwhile leaves no export holding
    // part of its files.
    const std::string stamp = std::filesystem::path(folder).filename().string();
    const std::string hidden = QuandorFileSystem::file_temporaryName(folder);
    QuandorFileSystem::writeFailure_clear();
    qfs().path_create(hidden);
    const std::string prefix = hidden + "/" + stamp;
    qfs().ascii_save(prefix + "_legend.txt", built.legend);
    Table::exportCSV(built.shots, prefix + "_shot.csv");
    Table::exportCSV(built.stations, prefix + "_station.csv");
    // A write or a flush that failed names its file and why.
    const bool flushed = qfs().folder_flushAll(hidden);
    std::string why = QuandorFileSystem::writeFailure_text();
    if (why.empty() && !flushed)
        why = "cannot flush the export's files to the disk";
    else if (why.empty() && std::rename(hidden.c_str(), folder.c_str()) != 0)
        why = "cannot put the export in place: " + std::string(std::strerror(errno));
    if (why.empty())
        return folder;
    qfs().path_removeAll(hidden);
    std::error_code error;
    std::filesystem::remove(folder, error);
    if (failure)
        *failure = why;
    return {};
}

std::string Program_Merge::statics_ExportAll_OneFile()
{
    const std::string folder = statics_exportFolder();
    if (folder.empty())
        return {};
    for (const auto& name : delayTime_list())
        statics_export_model("DelayTime", name, delayTime_path(name), folder);
    for (const auto& name : aans_list())
        statics_export_model("AANS", name, aans_path(name), folder);
    for (const auto& name : vns_list())
        statics_export_model("VNS", name, vns_path(name), folder);
    return folder;
}

void Program_Merge::statics_export_model(const std::string& kind, const std::string& modelName,
                                         const std::string& modelFolder, const std::string& exportFolder)
{
    std::shared_ptr<Table> shots, stations;
    if (!staticsTables(modelFolder, shots, stations))
        return;
    for (const auto& column : staticsColumns(shots, stations)) {
        const std::string file = kind + "___" + modelName + "___" + column.substr(8);
        // Column and model names become file names here: one that cannot be is left out.
        if (!QuandorFileSystem::name_valid(file + "___station.csv")) {
            Errors::handle("bad statics file name \"" + file + "\"", __LINE__, kSource);
            continue;
        }
        const std::string stem = exportFolder + "/" + file;
        for (const auto& [table, idName, ending] :
             {std::tuple<std::shared_ptr<Table>, std::string, std::string>{shots, "ShotID", "___shot.csv"},
              std::tuple<std::shared_ptr<Table>, std::string, std::string>{stations, "StationID", "___station.csv"}}) {
            const std::vector<std::string> names{idName,      column,     "LineNumber", "PointNumber",
                                                 "PointIndex", "Easting", "Northing",   "Elevation",
                                                 "Datum_Final", "Datum_Intermediate"};
            Table::exportCSV(table->clone_columns(names), stem + ending);
        }
    }
}

} // namespace Velmora
