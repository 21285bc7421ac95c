/*
 * Joins dataset folders into one new merge in two phases: the checks and the search for line
 * shifts run in memory, then the folder and its files are written. The datasets are read into a
 * list, and a common line increment is raised until the joined shot and station tables show no
 * conflict. The tables of that last pass are the ones saved, and its increment goes into the
 * connection files, so the stored geometry and the recorded shifts agree.
 */
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"

#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>

namespace Velmora {

namespace {

const char* const kSource = "ProgramLogic/program_merge";

// One dataset as the search needs it: the tables are loaded once and joined anew in each pass, and
// the line range tells beforehand whether a shift can be applied.
struct Dataset {
    std::string path;
    std::shared_ptr<Table> shots;
    std::shared_ptr<Table> stations;
    // The line numbers of both tables, so that no shift leaves the Int32 range.
    int64_t minLine = 0;
    int64_t maxLine = 0;
};

// A geometry table of a dataset, or null when its record is missing or cut short.
std::shared_ptr<Table> readTable(const std::string& path)
{
    auto& files = QuandorFileSystem::singleton();
    if (!files.file_exists(path))
        return {};
    auto buffer = files.buffer_read_file(path);
    if (!buffer)
        return {};
    buffer->m_position = 0;
    // A record cut short is turned away before the table is made from it; build reports the null
    // result with the dataset's path.
    if (!Table::record_countsFit(*buffer))
        return {};
    return Table::instance(buffer);
}

void lineRange(Dataset& d)
{
    bool any = false;
    for (const auto& table : {d.shots, d.stations}) {
        const int32_t col = table->column_indexIfValid("LineNumber", -1);
        if (col < 0)
            continue;
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            const int64_t line = table->getInt32(r, static_cast<size_t>(col));
            d.minLine = any ? std::min(d.minLine, line) : line;
            d.maxLine = any ? std::max(d.maxLine, line) : line;
            any = true;
        }
    }
}

bool shiftFits(const Dataset& d, int64_t shift)
{
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // The shift is tested by itself too, because build narrows it to 32 bits. At increment
    // 99000000 the 22nd dataset's shift is 2178000000, above the limit of 2147483647, even if
    // negative lines would bring the sum back into range.
    return shift <= hi && d.maxLine + shift <= hi && d.minLine + shift >= lo;
}

int64_t conflictCount(const Program_Connection_Table& a, const Program_Connection_Table& b)
{
    return static_cast<int64_t>(a.m_conflicts->row_count() + b.m_conflicts->row_count());
}

} // namespace

MergeBuilder_SeismicDataset::MergeBuilder_SeismicDataset() = default;

void MergeBuilder_SeismicDataset::reached(const std::string& step)
{
    // Calling an empty std::function throws, so an unset hook is skipped.
    if (stepReached)
        stepReached(step);
}

bool MergeBuilder_SeismicDataset::build(const std::string& name, const std::string& projectPath)
{
    auto& files = QuandorFileSystem::singleton();
    // A builder used twice must not hand on the warnings of its earlier merge.
    warnings.clear();
    // Creating the merge makes its folder: a refused name must stop the build first.
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad merge name: " + name, __LINE__, kSource);
        return false;
    }

    // Creating over a merge would replace its tables and description and leave its connection
    // files beside the new ones: an occupied merge folder is refused untouched.
    {
        // The error_code overloads report through the variable instead of throwing. An existing
        // but empty folder passes; a plain file or a folder with content is refused.
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(projectPath) / "Merges" / name;
        if (std::filesystem::exists(folder, error) &&
            !(std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error))) {
            Errors::handle("merge folder already in use: " + folder.string(), __LINE__, kSource);
            return false;
        }
    }

    // 1. The datasets must exist, be readable and fit together.
    std::vector<Dataset> list;
    std::string units, method, order;
    bool seismic = false;
    int64_t traceCount = 0;
    for (size_t i = 0; i < datasets.size(); ++i) {
        const std::string& path = datasets[i];
        if (!files.path_exists(path)) {
            Errors::handle("dataset folder missing: " + path, __LINE__, kSource);
            return false;
        }
        bool damaged = false;
        auto info = files.dataStore_readChecked(path + "/information", damaged);
        if (!info) {
            Errors::handle("unreadable dataset information: " + path, __LINE__, kSource);
            return false;
        }
        const std::string dsOrder = info->value_get(WG::Order, "ERROR");
        const std::string dsMethod = info->value_get(WG::DatasetMethod, "ERROR");
        const bool dsSeismic = info->value_getBool(WG::HasSeismic, true);
        // The first dataset sets what the others are compared with. Its seismic flag is stored
        // only after this chain, which is why the comparison starts with the second.
        if (i == 0) {
            units = info->value_get(WG::Units, "Meters");
            method = dsMethod;
            order = dsOrder;
        } else if (dsMethod != method || dsOrder != order || dsSeismic != seismic) {
            Errors::handle("dataset does not fit the ones before it (method, order or samples): " + path, __LINE__,
                           kSource);
            return false;
        }
        seismic = dsSeismic;
        traceCount += info->value_getInt64(WG::TraceCount, 0);
        Dataset d;
        d.path = path;
        d.shots = readTable(path + "/shot.bin");
        d.stations = readTable(path + "/station.bin");
        if (!d.shots || !d.stations) {
            Errors::handle("unreadable dataset geometry: " + path, __LINE__, kSource);
            return false;
        }
        // Measured on the unshifted lines, before any pass, since shiftFits adds the shift itself.
        lineRange(d);
        list.push_back(d);
    }

    // 2. The line increment: each dataset shifted by its position + 1 times it.
    std::shared_ptr<Table> shots, stations;
    int64_t increment = 0;
    int64_t tried = 0;
    bool found = false;
    int64_t conflicts = 0;
    for (int32_t pass = 0; pass < MaxPasses; ++pass) {
        bool fits = true;
        for (size_t i = 0; i < list.size(); ++i)
            fits = fits && shiftFits(list[i], static_cast<int64_t>(i + 1) * increment);
        // Shifts only grow with the increment, so once one leaves the range no later pass could
        // fit.
        if (!fits)
            break;
        // Kept apart from increment, which is raised after a failed pass and may then never be
        // tried; the report names this one.
        tried = increment;
        // Each pass starts from empty tables, because a failed one leaves behind rows joined under
        // its own shifts.
        shots = Table::instance("Shot", 0);
        stations = Table::instance("Station", 0);
        std::cout << "begin loop with line_increment = " << increment << std::endl;
        bool failed = false;
        conflicts = 0;
        // Datasets are joined in list order into the same two tables, so each meets the points of
        // those before it. The first conflict ends the pass, and conflicts then counts that
        // dataset's points alone.
        for (size_t i = 0; i < list.size() && !failed; ++i) {
            const auto shift = static_cast<int32_t>(static_cast<int64_t>(i + 1) * increment);
            Program_Connection_Table shotMap(shots, list[i].shots, shift);
            Program_Connection_Table stationMap(stations, list[i].stations, shift);
            conflicts = conflictCount(shotMap, stationMap);
            failed = conflicts > 0;
            std::cout << (failed ? "conflicts with path =  " : "no conflicts with path =  ") << list[i].path
                      << std::endl;
            std::cout << "LineNumber ranges for index  " << i << std::endl;
            shots->column_printrange("LineNumber");
            stations->column_printrange("LineNumber");
        }
        if (!failed) {
            std::cout << "No conflicts, line_increment  " << increment << std::endl;
            // Leaving here keeps shots, stations and increment as this pass made them; everything
            // written below depends on the three matching.
            found = true;
            break;
        }
        std::cout << "Conflicts, line_increment  " << increment << std::endl;
        // Without autoIncrement only the unshifted lines are tried.
        if (!autoIncrement)
            break;
        increment += LineIncrementStep;
    }
    if (!found) {
        Errors::handle("no line shift clears the conflicts: " + std::to_string(conflicts) +
                           " conflicting points at line increment " + std::to_string(tried),
                       __LINE__, kSource);
        return false;
    }

    // 3. The merge folder with its empty geometry.
    auto merge = std::make_shared<Program_Merge>(name, projectPath, method, true);
    // The first step that touches the disk; all refusals above leave it unchanged.
    if (!merge->valid()) {
        Errors::handle("cannot create merge: " + name, __LINE__, kSource);
        return false;
    }
    reached("merge_folder");

    // 4.-6. Tables and description.
    for (const auto& table : {shots, stations}) {
        // Set on the joined tables before they are saved, so that the stored tables and their
        // backups carry both columns.
        table->setColumn_Int32("Killed", 0);
        table->setColumn_Int32("Polarity", 1);
    }
    merge->m_shotTableFile->table_save(shots);
    merge->m_stationTableFile->table_save(stations);
    reached("merge_tables");
    auto& description = *merge->m_description;
    description.value_putInt64(WG::TraceCount, traceCount);
    description.value_putInt64(WG::ShotCount, static_cast<int64_t>(shots->row_count()));
    description.value_putInt64(WG::StationCount, static_cast<int64_t>(stations->row_count()));
    description.value_put(WG::Units, units);
    description.value_put(WG::DataSource, "Seismic_Prestack");
    description.value_put(WG::DatasetMethod, method);
    description.value_put(WG::Order, order);
    merge->dataStore_Save();
    reached("merge_description");

    // 7. Untouched copies of the tables as built, each put in place whole. The merge is whole
    // without them: a copy that cannot be made is absent and said, and its failed write is not
    // left noted for a caller that stops at a failed write of the merge itself.
    const bool failedBefore = QuandorFileSystem::writeFailure_first().error != 0;
    bool backedUp = true;
    for (const std::string table : {"ShotTable", "StationTable"}) {
        std::string why;
        if (files.copy(merge->path_sub(table), merge->path() + "/" + table + "_BACKUP", true, why))
            continue;
        backedUp = false;
        warnings.push_back("merge " + name + " built without its backup " + table + "_BACKUP: " + why);
        std::cout << "MergeBuilder_SeismicDataset::build " << warnings.back() << std::endl;
    }
    // Cleared only if no failure was noted before the copies: an earlier one belongs to another
    // write and must stay visible to the caller.
    if (!backedUp && !failedBefore)
        QuandorFileSystem::writeFailure_clear();
    reached("merge_backups");

    // 8.-9. One connection file per dataset.
    const std::string folder = merge->path_sub(seismic ? "Seismic_DatasetConnections" : "PDS_DatasetConnections");
    for (size_t i = 0; i < list.size(); ++i) {
        // The same formula as in the search, so the stored shift is the one already applied to the
        // saved lines. For the third dataset at increment 1000000 it gives 3000000, stored under
        // ID 1002 in id_1002.connection.
        const int64_t shift = static_cast<int64_t>(i + 1) * increment;
        const int64_t id = 1000 + static_cast<int64_t>(i);
        std::cout << "MergeBuilder_SeismicDataset::build store shifts " << " path " << list[i].path
                  << " station_line_increment " << shift << " shot_line_increment " << shift << std::endl;
        auto store = DataStore::instance();
        store->value_putInt64(WG::LineShiftShot, shift);
        store->value_putInt64(WG::LineShiftStation, shift);
        store->value_putInt64(WG::ConnectionID, id);
        store->value_put(WG::Path, list[i].path);
        store->value_put(WG::Order, order);
        files.dataStore_save(folder + "/id_" + std::to_string(id) + ".connection", store);
    }
    reached("merge_connections");
    return true;
}

} // namespace Velmora
