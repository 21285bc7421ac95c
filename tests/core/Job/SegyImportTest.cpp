// SEG-Y import: small shot-sorted files written by the library's own SEG-Y writer, imported in
// this process through the job's execute and once through the built runner as a window starts it.

#include "Job/Job_Base.h"
#include "Job/SegyImportHDF5.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Base/RunRecord.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "DatasetSamples.h"
#include "FileContents.h"
#include "JobRunHere.h"
#include "JobTestSupport.h"
#include "OtherUser.h"
#include "RunnerOutcome.h"
#include "RunTokens.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {


struct Keys {
    int shotPoint;
    int stationPoint;
};

// A file of shots × traces × samples through the default pre-stack map: shot s at line 1 point
// 100 + s, trace t at station line 2 point 1 + s + t, unless key() says otherwise; shot X
// 1000 + 25 s, station X 1000 + 25 (s + t).
void writeSegy(const fs::path& path, int shots, int traces, int samples,
               std::function<Keys(int s, int t)> key = nullptr)
{
    auto map = SegyDictionary::instance();
    map->addPrestack();
    SegyExporter exporter(map, path.string(), samples, 2.0f, {"test file"});
    ASSERT_TRUE(exporter.ready());
    for (int s = 0; s < shots; ++s) {
        auto gather = Gather::instance();
        gather->m_sampleCount = samples;
        auto& d = *gather->m_dictionary;
        const int32_t shotLine = d.index("Shot", "LineNumber", DataType::Int32);
        const int32_t shotPoint = d.index("Shot", "PointNumber", DataType::Int32);
        const int32_t stationLine = d.index("Station", "LineNumber", DataType::Int32);
        const int32_t stationPoint = d.index("Station", "PointNumber", DataType::Int32);
        const int32_t shotX = d.index("Shot", "Easting", DataType::Float64);
        const int32_t shotY = d.index("Shot", "Northing", DataType::Float64);
        const int32_t stationX = d.index("Station", "Easting", DataType::Float64);
        const int32_t stationY = d.index("Station", "Northing", DataType::Float64);
        for (int t = 0; t < traces; ++t) {
            auto trace = gather->appendTrace();
            std::vector<float> values(static_cast<size_t>(samples));
            for (int k = 0; k < samples; ++k)
                values[static_cast<size_t>(k)] = float(s) + float(t) / 64.0f + float(k) / 1024.0f;
            trace->insertArray(values.size(), values.data(), true);
            const Keys keys = key ? key(s, t) : Keys{100 + s, 1 + s + t};
            trace->putHeader_Double(shotLine, 1);
            trace->putHeader_Double(shotPoint, keys.shotPoint);
            trace->putHeader_Double(stationLine, 2);
            trace->putHeader_Double(stationPoint, keys.stationPoint);
            trace->putHeader_Double(shotX, 1000 + 25 * s);
            trace->putHeader_Double(shotY, 500);
            trace->putHeader_Double(stationX, 1000 + 25 * (s + t));
            trace->putHeader_Double(stationY, 520);
        }
        exporter.appendEnsemble(gather);
    }
}

std::string writeDictionary(const fs::path& folder)
{
    auto map = SegyDictionary::instance();
    map->addPrestack();
    const std::string path = (folder / "prestack.csv").string();
    EXPECT_TRUE(map->saveCSV(path));
    return path;
}

// What an import writes into its dataset folder.
const std::set<std::string> kDatasetFiles = {
    "ShotGathers.data", "ShotGathers.lookup_offset", "ShotGathers.lookup_count", "TraceTable/", "shot.csv",
    "station.csv", "shot.bin", "station.bin", "coverage.buffer", "information", "history.txt"};

std::shared_ptr<DataStore> importOptions(const fs::path& root, const std::vector<std::string>& files,
                                         const std::string& dictionary, const std::string& merge)
{
    auto options = DataStore::instance();
    options->list_put("Files", files);
    options->value_put("leMergeName", merge);
    options->value_put("cmbQuandorData", root.string());
    options->value_put("Dictionary", dictionary);
    return options;
}

int64_t csvRows(const fs::path& path)
{
    return static_cast<int64_t>(fileLines(path).size()) - 1; // after the column line
}

// Every gather of the merge in its order table: the trace count per ID.
std::vector<int> gatherSizes(const std::string& merge, const fs::path& root)
{
    std::vector<int> sizes;
    auto m = Program_Merge::instance(merge, root.string());
    if (!m)
        return sizes;
    auto order = m->geometry_OrderTable();
    const int32_t id = order->column_indexIfValid("ShotID", -1);
    if (id < 0)
        return sizes;
    for (size_t row = 0; row < order->row_count(); ++row) {
        auto g = Gather::instance();
        m->gather(g, static_cast<long>(order->getInt64(row, static_cast<size_t>(id))), true, "Shot");
        sizes.push_back(g->traceCount());
    }
    return sizes;
}

// Every sample of every trace the merge reads back, compared with what writeSegy wrote for the
// trace's shot and station (the file's IBM words hold these short binary fractions exactly). The
// number of traces compared.
int expectSamplesAsWritten(const std::string& merge, const fs::path& root, int samples)
{
    int compared = 0;
    auto m = Program_Merge::instance(merge, root.string());
    EXPECT_TRUE(m);
    if (!m)
        return compared;
    auto order = m->geometry_OrderTable();
    const int32_t id = order->column_indexIfValid("ShotID", -1);
    EXPECT_GE(id, 0);
    if (id < 0)
        return compared;
    for (size_t row = 0; row < order->row_count(); ++row) {
        auto g = Gather::instance();
        m->gather(g, static_cast<long>(order->getInt64(row, static_cast<size_t>(id))), true, "Shot");
        const int32_t shotPoint = g->m_dictionary->index_if_exists("Shot", "PointNumber");
        const int32_t stationPoint = g->m_dictionary->index_if_exists("Station", "PointNumber");
        EXPECT_GE(shotPoint, 0);
        EXPECT_GE(stationPoint, 0);
        if (shotPoint < 0 || stationPoint < 0)
            return compared;
        for (int i = 0; i < g->traceCount(); ++i) {
            auto trace = g->getTrace(i, false);
            const int s = trace->getHeader_Int32(shotPoint) - 100;
            const int t = trace->getHeader_Int32(stationPoint) - 1 - s;
            std::vector<double> written(static_cast<size_t>(samples));
            for (int k = 0; k < samples; ++k)
                written[static_cast<size_t>(k)] = double(s) + double(t) / 64.0 + double(k) / 1024.0;
            const SampleComparison c = compareDatasetSamples(trace->m_samples, written);
            EXPECT_TRUE(c.ok()) << "shot " << s << " trace " << t << ": " << c.text;
            ++compared;
        }
    }
    return compared;
}

const std::regex kDateLine("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");

// A dataset folder as an import into one dataset leaves it: the files it writes, the trace count
// of its "information", one shot-table row per shot, and a history that dates the creation, names
// every file once in the order given and dates the end of the build. Its "information", for the
// caller's own checks (null when missing).
std::shared_ptr<DataStore> expectDataset(const fs::path& folder, int64_t traces, int64_t shots,
                                         const std::vector<std::string>& files)
{
    EXPECT_EQ(folderEntries(folder), kDatasetFiles) << folder;
    auto info = information(folder);
    EXPECT_TRUE(info) << folder;
    if (info) {
        EXPECT_EQ(info->value_getInt64("TraceCount", -1), traces) << folder;
    }
    EXPECT_EQ(csvRows(folder / "shot.csv"), shots) << folder;

    const auto history = fileLines(folder / "history.txt");
    std::vector<std::string> expected = {"(date)", "Creation date", " ", "Segy file(s)"};
    expected.insert(expected.end(), files.begin(), files.end());
    expected.insert(expected.end(), {" ", "(date)", "Build finished"});
    EXPECT_EQ(history.size(), expected.size()) << folder;
    for (size_t k = 0; k < std::min(history.size(), expected.size()); ++k) {
        if (expected[k] == "(date)") {
            EXPECT_TRUE(std::regex_match(history[k], kDateLine)) << k << ": " << history[k];
        } else {
            EXPECT_EQ(history[k], expected[k]) << k;
        }
    }
    return info;
}

// The import's summary and log files under the data root's "JobFiles" that are not in `before`:
// those a run wrote, whatever runs in this process wrote there earlier.
std::vector<fs::path> newSummaries(const fs::path& root, const std::set<fs::path>& before = {})
{
    std::vector<fs::path> found;
    if (!fs::exists(root / "JobFiles"))
        return found;
    for (const auto& e : fs::recursive_directory_iterator(root / "JobFiles"))
        if (e.is_regular_file() && e.path().filename().string().rfind("SegyImportHDF5_", 0) == 0 &&
            !before.count(e.path()))
            found.push_back(e.path());
    return found;
}

std::set<fs::path> summariesNow(const fs::path& root)
{
    const auto all = newSummaries(root);
    return {all.begin(), all.end()};
}

} // namespace

TEST(SegyImport, ImportsShotsIntoADatasetAndAMerge)
{
    TempDir dir;
    const fs::path file = dir / "five.sgy";
    writeSegy(file, 5, 48, 50);
    const std::string dictionary = writeDictionary(dir.path());

    const JobRun first = runHere<SegyImportHDF5>(importOptions(dir.path(), {file.string()}, dictionary, "m"));
    EXPECT_EQ(first.result, "") << first.out.out;
    EXPECT_EQ(first.out.reports, 0) << first.out.out;
    auto info = expectDataset(dir / "SeismicDatasets" / "segy_import_m", 240, 5, {file.string()});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value_get("Units", ""), "Feet");
    EXPECT_EQ(info->value_get("Order", ""), "Shot");

    EXPECT_EQ(gatherSizes("m", dir.path()), std::vector<int>(5, 48));
    EXPECT_EQ(expectSamplesAsWritten("m", dir.path(), 50), 240);
    const auto merges = first.ofType("Event_MergeCreated");
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0]->value_get("Merge_Name", ""), "m");
    EXPECT_EQ(merges[0]->value_get("QuandorPath", ""), dir.str());
    const auto types = eventTypes(first.events);
    EXPECT_EQ(types.back(), "Event_JobUpdate");
    EXPECT_EQ(first.events.back()->tree_get("JobData")->value_get("Status", ""), "Finished");

    // The same merge name again: refused before anything is written, so no dataset that no
    // merge uses is left behind.
    for (int k = 0; k < 2; ++k) {
        const JobRun again = runHere<SegyImportHDF5>(importOptions(dir.path(), {file.string()}, dictionary, "m"));
        EXPECT_EQ(again.result, "Failed");
        EXPECT_TRUE(again.ofType("Event_MergeCreated").empty());
        ASSERT_EQ(again.comments.size(), 1u);
        EXPECT_EQ(again.comments[0], "merge m already exists: nothing imported");
    }
    EXPECT_EQ(folderEntries(dir / "SeismicDatasets"), (std::set<std::string>{"segy_import_m/"}));
    EXPECT_EQ(folderEntries(dir / "Merges"), (std::set<std::string>{"m/"}));

    // A dataset folder left by an earlier run without its merge: the next free versioned folder.
    fs::remove_all(dir / "Merges" / "m");
    const JobRun versioned = runHere<SegyImportHDF5>(importOptions(dir.path(), {file.string()}, dictionary, "m"));
    EXPECT_EQ(versioned.result, "") << versioned.out.out;
    EXPECT_TRUE(fs::exists(dir / "SeismicDatasets" / "segy_import_v2_m" / "information"));
    EXPECT_EQ(versioned.ofType("Event_MergeCreated").size(), 1u);
}

// Five files into one dataset: the sort scan runs four files, then one; every file's shots are
// kept, each file named once in the history, and one merge made.
TEST(SegyImport, SeveralFilesIntoOneDataset)
{
    TempDir dir;
    const std::string dictionary = writeDictionary(dir.path());
    const std::vector<int> shots = {2, 3, 1, 2, 2};
    std::vector<std::string> files;
    for (size_t f = 0; f < shots.size(); ++f) {
        files.push_back((dir / ("part" + std::to_string(f) + ".sgy")).string());
        const int first = 100 + 10 * static_cast<int>(f);
        writeSegy(files.back(), shots[f], 12, 10, [first](int s, int t) { return Keys{first + s, 1 + s + t}; });
    }
    auto options = importOptions(dir.path(), files, dictionary, "all");
    options->value_putInt32("cmbDatasetMethod", 1);
    const JobRun imported = runHere<SegyImportHDF5>(options);
    EXPECT_EQ(imported.result, "") << imported.out.out;

    // The history names every file once, in the order given.
    expectDataset(dir / "SeismicDatasets" / "segy_import_all", 10 * 12, 10, files);
    EXPECT_EQ(folderEntries(dir / "SeismicDatasets"), (std::set<std::string>{"segy_import_all/"}));
    EXPECT_EQ(gatherSizes("all", dir.path()), std::vector<int>(10, 12));

    const auto merges = imported.ofType("Event_MergeCreated");
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0]->value_get("Merge_Name", ""), "all");
    EXPECT_EQ(folderEntries(dir / "Merges"), (std::set<std::string>{"all/"}));
}

TEST(SegyImport, ConvertToMetersScalesCoordinatesAndNamesTheUnit)
{
    TempDir dir;
    const fs::path file = dir / "feet.sgy";
    writeSegy(file, 2, 16, 20);
    auto options = importOptions(dir.path(), {file.string()}, writeDictionary(dir.path()), "mm");
    options->value_put("cmbUnits", "Feet");
    options->value_putBool("chk_convert_to_meters", true);
    const JobRun imported = runHere<SegyImportHDF5>(options);
    ASSERT_EQ(imported.result, "") << imported.out.out;
    auto info = information(dir / "SeismicDatasets" / "segy_import_mm");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value_get("Units", ""), "Meters");

    auto m = Program_Merge::instance("mm", dir.str());
    ASSERT_TRUE(m);
    auto order = m->geometry_OrderTable();
    const int32_t id = order->column_indexIfValid("ShotID", -1);
    ASSERT_GE(id, 0);
    ASSERT_EQ(order->row_count(), 2u);
    for (size_t row = 0; row < 2; ++row) {
        auto g = Gather::instance();
        m->gather(g, static_cast<long>(order->getInt64(row, static_cast<size_t>(id))), true, "Shot");
        ASSERT_EQ(g->traceCount(), 16);
        const double shotX = g->headerDouble(0, "Shot", "Easting");
        const int s = shotX > 1010 * 0.3048 ? 1 : 0;
        EXPECT_NEAR(shotX, (1000 + 25 * s) * SegyImportHDF5::FeetToMeters, 1e-6);
        EXPECT_NEAR(g->headerDouble(0, "Shot", "Northing"), 500 * 0.30480370641307, 1e-6);
        EXPECT_NEAR(g->headerDouble(3, "Station", "Easting"), (1000 + 25 * (s + 3)) * 0.30480370641307, 1e-6);
    }
}

TEST(SegyImport, FileSortedBothWaysIsImportedOnce)
{
    TempDir dir;
    const fs::path file = dir / "both.sgy";
    // Every trace at one station: the file is station-sorted as well.
    writeSegy(file, 3, 24, 20, [](int s, int) { return Keys{100 + s, 7}; });
    const JobRun imported = runHere<SegyImportHDF5>(importOptions(dir.path(), {file.string()}, writeDictionary(dir.path()), "b"));
    EXPECT_EQ(imported.result, "") << imported.out.out;
    EXPECT_TRUE(imported.out.printed("SegyImportHDF5::run() station_sorts 1")) << imported.out.out;
    EXPECT_TRUE(imported.out.printed("SegyImportHDF5::run() shot_count 3"));
    EXPECT_EQ(gatherSizes("b", dir.path()), std::vector<int>(3, 24));
    EXPECT_EQ(imported.ofType("Event_MergeCreated").size(), 1u);
}

// Files in one dataset are station-sorted only if every one is: a later station-sorted file
// does not hide an earlier one that is not.
TEST(SegyImport, StationOrderHoldsOnlyIfEveryFileHasIt)
{
    TempDir dir;
    const fs::path shotOnly = dir / "a.sgy";
    writeSegy(shotOnly, 2, 24, 20);
    const fs::path both = dir / "b.sgy";
    writeSegy(both, 2, 24, 20, [](int s, int) { return Keys{200 + s, 7}; });
    auto options = importOptions(dir.path(), {shotOnly.string(), both.string()}, writeDictionary(dir.path()), "ab");
    options->value_putInt32("cmbDatasetMethod", 1);
    const JobRun imported = runHere<SegyImportHDF5>(options);
    EXPECT_EQ(imported.result, "") << imported.out.out;
    EXPECT_TRUE(imported.out.printed("SegyImportHDF5::run() station_sorts 0")) << imported.out.out;
    EXPECT_TRUE(imported.out.printed("SegyImportHDF5::run() station_count 0"));
    EXPECT_TRUE(imported.out.printed("SegyImportHDF5::run() shot_count 4"));
}

TEST(SegyImport, RefusalsWriteNothingAndFail)
{
    TempDir dir;
    const std::string dictionary = writeDictionary(dir.path());
    const fs::path good = dir / "good.sgy";
    writeSegy(good, 2, 24, 20);
    const fs::path unsorted = dir / "unsorted.sgy";
    writeSegy(unsorted, 2, 24, 20, [](int s, int t) { return Keys{100 + s + (t % 2), 1 + t}; });
    // The file headers and a part of one trace.
    const fs::path partial = dir / "partial.sgy";
    {
        { SegyExporter header(SegyDictionary::instance(), partial.string(), 20, 2.0f, {}); }
        std::ofstream(partial, std::ios::app | std::ios::binary) << std::string(100, '\0');
        ASSERT_GT(fs::file_size(partial), 3600u);
    }
    std::vector<std::string> sixFiles;
    for (int i = 0; i < 5; ++i) {
        sixFiles.push_back((dir / ("s" + std::to_string(i) + ".sgy")).string());
        writeSegy(sixFiles.back(), 2, 12, 10);
    }
    sixFiles.push_back(unsorted.string());

    struct Case {
        const char* what;
        std::function<void(DataStore&)> change;
        const char* reason;
        // A comment before the refusal that says why, when there is one.
        std::string why = "";
    };
    const std::vector<Case> cases = {
        {"no files", [](DataStore& o) { o.list_put("Files", {}); }, "no SEG-Y files given"},
        {"no data root", [](DataStore& o) { o.value_put("cmbQuandorData", "Error"); }, "data root is not"},
        {"root not a folder", [&](DataStore& o) { o.value_put("cmbQuandorData", good.string()); },
         "data root is not"},
        {"bad merge name", [](DataStore& o) { o.value_put("leMergeName", "../x"); }, "bad merge name: ../x"},
        {"unsorted file", [&](DataStore& o) { o.list_put("Files", {unsorted.string()}); }, "not all shot-sorted"},
        // A file without one whole trace is skipped as unreadable, with its own reason.
        {"no whole trace", [&](DataStore& o) { o.list_put("Files", {partial.string()}); }, "no readable SEG-Y file",
         "SEG-Y file holds no whole trace: " + partial.string()},
        {"missing file", [&](DataStore& o) { o.list_put("Files", {(dir / "none.sgy").string()}); },
         "no readable SEG-Y file"},
        {"unsorted sixth in one dataset",
         [&](DataStore& o) {
             o.list_put("Files", sixFiles);
             o.value_putInt32("cmbDatasetMethod", 1);
         },
         "not all shot-sorted"},
        {"no dictionary", [](DataStore& o) { o.value_put("Dictionary", ""); }, "no header-word map"},
    };
    for (const Case& c : cases) {
        auto options = importOptions(dir.path(), {good.string()}, dictionary, "r");
        c.change(*options);
        const JobRun imported = runHere<SegyImportHDF5>(options);
        EXPECT_EQ(imported.result, "Failed") << c.what << "\n" << imported.out.out;
        ASSERT_FALSE(imported.comments.empty()) << c.what;
        EXPECT_NE(imported.comments.back().find(c.reason), std::string::npos) << c.what << ": " << imported.comments.back();
        if (!c.why.empty()) {
            EXPECT_NE(std::find(imported.comments.begin(), imported.comments.end(), c.why), imported.comments.end())
                << c.what;
        }
        EXPECT_TRUE(imported.ofType("Event_MergeCreated").empty()) << c.what;
        EXPECT_TRUE(folderEntries(dir / "SeismicDatasets").empty()) << c.what;
        EXPECT_FALSE(fs::exists(dir / "Merges")) << c.what;
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "x")) << c.what;
    }
}

// A copy cut inside its fourth trace holds three whole traces, too few to show a shot order: the
// refusal names the cut first, with the file, not the order. The whole file of the same shot
// imports.
TEST(SegyImport, ACutFileIsRefusedForItsCut)
{
    TempDir dir;
    const std::string dictionary = writeDictionary(dir.path());
    const fs::path cut = dir / "cut.sgy";
    writeSegy(cut, 1, 24, 50); // 440 bytes a trace
    fs::resize_file(cut, 3600 + 3 * 440 + 100);
    const JobRun refused = runHere<SegyImportHDF5>(importOptions(dir.path(), {cut.string()}, dictionary, "c"));
    EXPECT_EQ(refused.result, "Failed") << refused.out.out;
    ASSERT_FALSE(refused.comments.empty());
    EXPECT_EQ(refused.comments.back(), "cut short: file ends inside trace 4: 100 of 440 bytes in " + cut.string()
                                           + "; the 3 whole traces before it are not shot-sorted: nothing imported");
    // First the words every SEG-Y import says a cut file with.
    EXPECT_EQ(refused.comments.front(), "SEG-Y file " + cut.string() + " is cut short: file ends inside trace 4: 100 of "
                                        "440 bytes; the 3 whole traces before it are read, the 100 bytes of trace 4 are not");
    EXPECT_FALSE(fs::exists(dir / "Merges" / "c"));

    const fs::path whole = dir / "whole.sgy";
    writeSegy(whole, 1, 24, 50);
    EXPECT_EQ(runHere<SegyImportHDF5>(importOptions(dir.path(), {whole.string()}, dictionary, "w")).result, "");
}

TEST(SegyImport, PerFileModeRunsChildrenInBatches)
{
    TempDir dir;
    const std::string dictionary = writeDictionary(dir.path());
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        files.push_back((dir / ("f" + std::to_string(i) + ".sgy")).string());
        writeSegy(files.back(), 1, 12, 10);
    }
    struct Case {
        size_t files;
        size_t reporting; // children that report: slot 0 of each batch
    };
    for (const Case& c : {Case{12, 2}, Case{9, 1}}) {
        const std::string merge = "p" + std::to_string(c.files);
        const JobRun imported = runHere<SegyImportHDF5>(
            importOptions(dir.path(), std::vector<std::string>(files.begin(), files.begin() + long(c.files)),
                          dictionary, merge));
        EXPECT_EQ(imported.result, "") << imported.out.out;
        std::set<std::string> expected;
        for (size_t i = 1; i <= c.files; ++i)
            expected.insert(merge + "_file_" + std::to_string(i));
        std::set<std::string> made, announced;
        for (const auto& name : folderEntries(dir / "Merges"))
            if (name.rfind(merge + "_", 0) == 0)
                made.insert(name.substr(0, name.size() - 1));
        for (const auto& e : imported.ofType("Event_MergeCreated"))
            announced.insert(e->value_get("Merge_Name", ""));
        EXPECT_EQ(made, expected);
        EXPECT_EQ(announced, expected);
        size_t reporting = 0;
        for (const auto& e : imported.ofType("Event_JobUpdate"))
            reporting += e->tree_get("JobData")->value_get("Current", "") == "Finding sort order" ? 1 : 0;
        EXPECT_EQ(reporting, c.reporting) << c.files;
        for (size_t i = 1; i <= c.files; ++i)
            EXPECT_TRUE(fs::exists(dir / "SeismicDatasets" / ("segy_import_" + merge + "_file_" + std::to_string(i)) /
                                   "history.txt"));
    }

    // A file that cannot be read fails its child and so the parent, with a comment naming it;
    // the others are imported.
    std::vector<std::string> withMissing = {files[0], (dir / "none.sgy").string(), files[2]};
    const JobRun imported = runHere<SegyImportHDF5>(importOptions(dir.path(), withMissing, dictionary, "q"));
    EXPECT_EQ(imported.result, "Failed");
    ASSERT_EQ(imported.comments.size(), 1u);
    EXPECT_NE(imported.comments[0].find("file 2 " + withMissing[1]), std::string::npos) << imported.comments[0];
    EXPECT_TRUE(fs::exists(dir / "Merges" / "q_file_1"));
    EXPECT_FALSE(fs::exists(dir / "Merges" / "q_file_2"));
    EXPECT_TRUE(fs::exists(dir / "Merges" / "q_file_3"));
}

// The dataset folders no merge's connection names.
std::vector<std::string> datasetsWithoutMerge(const fs::path& root)
{
    std::set<fs::path> named;
    if (fs::exists(root / "Merges"))
        for (const auto& e : fs::recursive_directory_iterator(root / "Merges"))
            if (e.path().extension() == ".connection") {
                auto store = QuandorFileSystem::singleton().dataStore_read(e.path().string());
                if (store)
                    named.insert(fs::weakly_canonical(store->value_get("Path", "")));
            }
    std::vector<std::string> orphans;
    if (fs::exists(root / "SeismicDatasets"))
        for (const auto& e : fs::directory_iterator(root / "SeismicDatasets"))
            if (!named.count(fs::weakly_canonical(e.path())))
                orphans.push_back(e.path().filename().string());
    return orphans;
}

// What a reader finds under the merge name: "absent", "whole" (it opens, and holds every
// gather and trace of the file with its samples), "refused: <why>", or "opens, not whole".
std::string mergeState(const fs::path& root, const std::string& merge, int shots, int traces, int samples)
{
    if (!fs::exists(root / "Merges" / merge))
        return "absent";
    std::string refusal;
    std::shared_ptr<Program_Merge> opened;
    capture([&] { opened = Program_Merge::instance(merge, root.string(), refusal); });
    if (!opened)
        return "refused: " + refusal;
    const int64_t described = opened->m_description->value_getInt64("TraceCount", -1);
    opened.reset();
    std::vector<int> sizes;
    capture([&] { sizes = gatherSizes(merge, root); });
    if (described != int64_t{shots} * traces || sizes != std::vector<int>(static_cast<size_t>(shots), traces))
        return "opens, not whole";
    int compared = 0;
    capture([&] { compared = expectSamplesAsWritten(merge, root, samples); });
    return compared == shots * traces ? "whole" : "opens, not whole";
}

#ifdef QUANDOR_RUNNER
TEST(SegyImport, RunnerImportsAFileAsAWindowLaunchesIt)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    const fs::path file = root / "demo.sgy";
    writeSegy(file, 120, 24, 100);
    const std::string dictionary = writeDictionary(root);

    auto data = importOptions(root, {file.string()}, dictionary, "demo");
    data->value_put("ClassName", "SegyImportHDF5");
    const auto earlier = summariesNow(root);
    const RunnerResult run = runRunner(data, reader);
    ASSERT_EQ(run.status, 0) << run.out;

    expectDataset(root / "SeismicDatasets" / "segy_import_demo", 2880, 120, {file.string()});

    const fs::path merge = root / "Merges" / "demo";
    EXPECT_TRUE(fs::exists(merge / "Description.file"));
    EXPECT_TRUE(fs::is_directory(merge / "ShotTable"));
    EXPECT_TRUE(fs::is_directory(merge / "StationTable"));
    int connections = 0;
    for (const auto& e : fs::recursive_directory_iterator(merge))
        connections += e.path().extension() == ".connection" ? 1 : 0;
    EXPECT_EQ(connections, 1);

    // The summary file and no log file.
    const auto summaries = newSummaries(root, earlier);
    ASSERT_EQ(summaries.size(), 1u); // no ".log" beside it: the job holds no log lines
    EXPECT_EQ(summaries[0].extension(), ".txt");
    const auto summary = fileLines(summaries[0]);
    ASSERT_GE(summary.size(), 6u);
    EXPECT_EQ(summary[0], "SegyImportHDF5");
    EXPECT_EQ(summary[1], "Single CPU (not MPI)");
    EXPECT_EQ(summary[3], " ");
    EXPECT_EQ(summary[4], "DataStore::printContents BEGIN");
    EXPECT_EQ(summary[5], "VALUE: ClassName = SegyImportHDF5");
    EXPECT_EQ(summary.back(), "DataStore::printContents END");
    const std::set<std::string> lines(summary.begin(), summary.end());
    EXPECT_TRUE(lines.count("VALUE: Dictionary = " + dictionary));
    EXPECT_TRUE(lines.count("STRINGLIST: Files = 1"));

    // The events in order.
    std::vector<std::string> updates;
    for (const auto& e : run.events) {
        ASSERT_TRUE(e);
        const std::string type = e->value_get("Event_Type", "");
        if (type != "Event_JobUpdate") {
            updates.push_back(type);
            continue;
        }
        auto status = e->tree_get("JobData");
        if (status->value_get("Status", "") == "Finished") {
            updates.push_back("Finished " + status->value_get("Percent", "") +
                              (status->value_get("EndDate", "").empty() ? " no end" : ""));
            continue;
        }
        updates.push_back(status->value_get("JobName", "") + "|" + status->value_get("Current", "") + "|" +
                          status->value_get("Percent", ""));
    }
    EXPECT_EQ(updates, (std::vector<std::string>{"SEGY import||0", "SEGY import|Finding sort order|0",
                                                 "SEGY import|SEGY conversion|0", "SEGY import|SEGY conversion|0.000000",
                                                 "SEGY import|SEGY conversion|41.666667",
                                                 "SEGY import|SEGY conversion|83.333333", "Event_MergeCreated",
                                                 "Event_JobFinished", "Finished 100"}));
    const auto created = eventsOfType(run.events, "Event_MergeCreated");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->value_get("Merge_Name", ""), "demo");
    EXPECT_EQ(created[0]->value_get("QuandorPath", ""), root.string());
    const auto finished = eventsOfType(run.events, "Event_JobFinished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->tree_get("JobData")->value_get("ClassName", ""), "SegyImportHDF5");
    EXPECT_FALSE(finished[0]->tree_get("JobData")->value_exists("Result"));
}


// A second import under a merge name in use fails before it writes anything.
TEST(SegyImport, RunnerRefusesATakenMergeName)
{
    TempDir dir;
    const fs::path file = dir / "two.sgy";
    writeSegy(file, 2, 12, 20);
    const std::string dictionary = writeDictionary(dir.path());
    const fs::path root = dir / "data";
    fs::create_directories(root);
    ASSERT_EQ(runHere<SegyImportHDF5>(importOptions(root, {file.string()}, dictionary, "taken")).result, "");
    ASSERT_TRUE(fs::exists(root / "Merges" / "taken"));
    const auto before = folderTree(root);

    EventReader reader;
    ASSERT_TRUE(reader.m_bound);

    auto data = importOptions(root, {file.string()}, dictionary, "taken");
    data->value_put("ClassName", "SegyImportHDF5");
    const RunnerResult run = runRunner(data, reader);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(folderTree(root) == before);
    EXPECT_TRUE(eventsOfType(run.events, "Event_MergeCreated").empty());
    const auto finished = eventsOfType(run.events, "Event_JobFinished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->tree_get("JobData")->value_get("Result", ""), "Failed");
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.back()->tree_get("JobData")->list_get("Comments"),
              (std::vector<std::string>{"merge taken already exists: nothing imported"}));
}

// A file cut inside a trace: its whole traces are imported, and the comment and the summary say
// what was left out.
TEST(SegyImport, RunnerImportsTheWholeTracesOfACutFile)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    const fs::path file = root / "cut.sgy";
    writeSegy(file, 5, 48, 400); // 1840 bytes a trace
    const auto size = fs::file_size(file);
    fs::resize_file(file, size - 1840 + 1440);
    const std::string dictionary = writeDictionary(root);

    auto data = importOptions(root, {file.string()}, dictionary, "cut");
    data->value_put("ClassName", "SegyImportHDF5");
    const auto earlier = summariesNow(root);
    const RunnerResult run = runRunner(data, reader);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(gatherSizes("cut", root), (std::vector<int>{48, 48, 48, 48, 47}));

    const std::string comment = "SEG-Y file " + file.string()
                                + " is cut short: file ends inside trace 240: 1440 of 1840 bytes; the 239 whole traces"
                                  " before it are read, the 1440 bytes of trace 240 are not";
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.back()->tree_get("JobData")->list_get("Comments"), (std::vector<std::string>{comment}));
    const auto summaries = newSummaries(root, earlier);
    ASSERT_EQ(summaries.size(), 1u);
    const auto summary = fileLines(summaries[0]);
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(summary.back(), "Comment: " + comment);
}

// ---- imports killed on the way ----------------------------------------------------------------

// Stops the import at a named step, as a kill -9 there would, while it lives.
struct StopAt {
    explicit StopAt(const std::string& step) { setenv("QUANDOR_SEGY_IMPORT_STOP_AT", step.c_str(), 1); }
    ~StopAt() { unsetenv("QUANDOR_SEGY_IMPORT_STOP_AT"); }
};

const std::vector<std::string> kImportSteps = {"staged",           "dataset_gather",    "dataset_built",
                                               "merge_folder",     "merge_tables",      "merge_description",
                                               "merge_backups",    "merge_connections", "merge_in_place"};

// The import killed at each step of its build: afterwards the merge is absent (killed before
// its one rename) or whole (killed after it), never one that opens as valid without its traces;
// run again, the import ends with a whole merge on a dataset of the plain name, and nothing of
// the killed run is left: no staging folder, no temporary file, no dataset without a merge.
TEST(SegyImport, RunnerKilledAtEachStepLeavesNoMergeThatLooksWhole)
{
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    const int shots = 6, traces = 12, samples = 50;
    const fs::path file = root / "kill.sgy";
    writeSegy(file, shots, traces, samples);
    const std::string dictionary = writeDictionary(root);

    for (size_t k = 0; k < kImportSteps.size(); ++k) {
        const std::string& step = kImportSteps[k];
        SCOPED_TRACE(step);
        const std::string name = "killed_" + std::to_string(k);
        auto data = importOptions(root, {file.string()}, dictionary, name);
        data->value_put("ClassName", "SegyImportHDF5");

        EventReader reader;
        ASSERT_TRUE(reader.m_bound);
        RunnerResult killed;
        {
            StopAt stop(step);
            killed = runRunner(data, reader);
        }
        ASSERT_NE(killed.out.find("reached " + step + "\n"), std::string::npos) << killed.out;
        EXPECT_NE(killed.status, 0);
        EXPECT_TRUE(eventsOfType(killed.events, "Event_MergeCreated").empty());
        const std::string afterKill = mergeState(root, name, shots, traces, samples);
        EXPECT_EQ(afterKill, step == "merge_in_place" ? "whole" : "absent");

        const RunnerResult again = runRunner(data, reader);
        const std::string afterRerun = mergeState(root, name, shots, traces, samples);
        EXPECT_EQ(afterRerun, "whole");
        if (step == "merge_in_place") {
            // The merge was whole already: the name is taken and it stays as it is.
            EXPECT_EQ(again.status, 1) << again.out;
            EXPECT_EQ(outcome(again).comments,
                      (std::vector<std::string>{"merge " + name + " already exists: nothing imported"}));
        } else {
            EXPECT_EQ(again.status, 0) << again.out;
            EXPECT_EQ(eventsOfType(again.events, "Event_MergeCreated").size(), 1u);
        }
        EXPECT_TRUE(fs::is_directory(root / "SeismicDatasets" / ("segy_import_" + name)));
        EXPECT_FALSE(fs::exists(root / "SeismicDatasets" / ("segy_import_v2_" + name)));
        EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});
        EXPECT_EQ(datasetsWithoutMerge(root), std::vector<std::string>{});
        std::cout << "kill point " << step << ": after the kill " << afterKill << "; run again: " << afterRerun
                  << std::endl;
    }
}

// An import killed twice (while it wrote its dataset, then inside its merge) leaves a staging
// folder and a dataset no merge names each time; the next import removes them before it starts
// and ends with a whole merge on the plain dataset name. A live run's scratch folder and its
// temporary file in a merge are left as they are, and its file is finished whole afterwards.
TEST(SegyImport, RunnerKilledTwiceThenRunToItsEndLeavesNothingBehind)
{
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    const int shots = 6, traces = 12, samples = 40;
    const fs::path file = root / "twice.sgy";
    writeSegy(file, shots, traces, samples);
    const std::string dictionary = writeDictionary(root);
    auto data = importOptions(root, {file.string()}, dictionary, "twice");
    data->value_put("ClassName", "SegyImportHDF5");
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);

    // A live run elsewhere: a scratch folder and a file replacement in progress in another merge.
    fs::create_directories(root / "Merges" / "other");
    const std::string target = (root / "Merges" / "other" / "PickModHistory.tbl").string();
    writeText(target, "old history");
    int report[2], gate[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(gate), 0);
    std::fflush(nullptr);
    const pid_t live = fork();
    if (live == 0) {
        ::close(report[0]);
        ::close(gate[1]);
        const std::string scratch = QuandorAppData::singleton().path_TempDisk();
        const bool replaced = QuandorFileSystem::singleton().file_replace(target, [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary);
            out << "new ";
            out.flush();
            const std::string line = scratch + "\n";
            (void)!::write(report[1], line.data(), line.size());
            char byte;
            while (::read(gate[0], &byte, 1) > 0) {
            }
            out << "history";
            return static_cast<bool>(out);
        });
        std::_Exit(replaced ? 0 : 3);
    }
    ::close(report[1]);
    ::close(gate[0]);
    // A check that ends the test early ends the live run with it.
    struct EndsWithTheTest {
        pid_t pid;
        ~EndsWithTheTest()
        {
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } ends{live};
    std::string liveScratch;
    for (char c; ::read(report[0], &c, 1) == 1 && c != '\n';)
        liveScratch += c;
    ::close(report[0]);
    ASSERT_TRUE(fs::is_directory(liveScratch));
    const auto liveTemporaries = hiddenTemporaries(root);
    ASSERT_EQ(liveTemporaries.size(), 1u);

    for (const std::string step : {"dataset_gather", "merge_description"}) {
        StopAt stop(step);
        const RunnerResult killed = runRunner(data, reader);
        ASSERT_NE(killed.out.find("reached " + step + "\n"), std::string::npos) << killed.out;
        EXPECT_EQ(mergeState(root, "twice", shots, traces, samples), "absent") << step;
        // What the killed run left: its staging folder in the merges folder and its dataset.
        EXPECT_EQ(hiddenTemporaries(root).size(), 2u) << step;
        EXPECT_EQ(datasetsWithoutMerge(root), std::vector<std::string>{"segy_import_twice"}) << step;
        std::cout << "killed at " << step << ": " << hiddenTemporaries(root).size() - 1
                  << " staging folder, dataset without merge " << datasetsWithoutMerge(root).size() << std::endl;
    }

    const RunnerResult run = runRunner(data, reader);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(mergeState(root, "twice", shots, traces, samples), "whole");
    EXPECT_EQ(datasetsWithoutMerge(root), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(root / "SeismicDatasets" / "segy_import_v2_twice"));
    EXPECT_EQ(hiddenTemporaries(root), liveTemporaries);
    EXPECT_TRUE(fs::is_directory(liveScratch));
    EXPECT_EQ(readFile(target), "old history");

    ::close(gate[1]);
    int status = 0;
    waitpid(live, &status, 0);
    ends.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(target), "new history");
    EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});
}

TEST(SegyImport, RunnerEndsWithStatusOneForAMissingFile)
{
    EventReader reader;
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    auto data = DataStore::instance();
    data->value_put("ClassName", "SegyImportHDF5");
    data->list_put("Files", {(root / "missing.sgy").string()});
    data->value_put("leMergeName", "gone");
    data->value_put("cmbQuandorData", root.string());
    const RunnerResult run = runRunner(data, reader);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_FALSE(fs::exists(root / "SeismicDatasets" / "segy_import_gone"));
    EXPECT_FALSE(fs::exists(root / "Merges" / "gone"));
    EXPECT_TRUE(eventsOfType(run.events, "Event_MergeCreated").empty());
    const auto finished = eventsOfType(run.events, "Event_JobFinished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->tree_get("JobData")->value_get("Result", ""), "Failed");
    ASSERT_FALSE(run.events.empty());
    auto last = run.events.back()->tree_get("JobData");
    EXPECT_EQ(last->value_get("Status", ""), "Finished");
    EXPECT_EQ(last->list_get("Comments"),
              (std::vector<std::string>{"cannot read SEG-Y file: " + (root / "missing.sgy").string(),
                                        "no readable SEG-Y file"}));
}
#endif

// The recording delay of the file (set by segyio in bytes 109-110 after the writer made it) is
// the time zero of every imported trace; a delay of 0 imports as before, at 0.
TEST(SegyImport, TracesKeepTheRecordingDelayAsTheirTimeZero)
{
    TempDir dir;
    const std::string dictionary = writeDictionary(dir.path());
    for (int delay : {-100, 0, 40}) {
        const fs::path file = dir / ("delay" + std::to_string(delay + 1000) + ".sgy");
        writeSegy(file, 2, 12, 20);
        const std::string script =
            "import sys, segyio\n"
            "with segyio.open(sys.argv[1], 'r+', ignore_geometry=True) as f:\n"
            "    for i in range(f.tracecount):\n"
            "        f.header[i] = {segyio.TraceField.DelayRecordingTime: int(sys.argv[2])}\n"
            "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
            "    print(f.samples[0])\n";
        int status = -1;
        const std::string first =
            runProgram({"/usr/bin/python3", "-c", script, file.string(), std::to_string(delay)}, &status);
        ASSERT_EQ(status, 0);
        ASSERT_DOUBLE_EQ(std::stod(first), double(delay));

        const std::string merge = "d" + std::to_string(delay + 1000);
        const JobRun imported = runHere<SegyImportHDF5>(importOptions(dir.path(), {file.string()}, dictionary, merge));
        ASSERT_EQ(imported.result, "") << imported.out.out;
        auto m = Program_Merge::instance(merge, dir.str());
        ASSERT_TRUE(m);
        auto order = m->geometry_OrderTable();
        const int32_t id = order->column_indexIfValid("ShotID", -1);
        ASSERT_GE(id, 0);
        ASSERT_EQ(order->row_count(), 2u);
        for (size_t row = 0; row < order->row_count(); ++row) {
            auto g = Gather::instance();
            m->gather(g, static_cast<long>(order->getInt64(row, static_cast<size_t>(id))), true, "Shot");
            ASSERT_EQ(g->traceCount(), 12);
            for (int i = 0; i < g->traceCount(); ++i) {
                EXPECT_FLOAT_EQ(g->getTrace(i, false)->getCurrentTime0(), float(delay)) << "delay " << delay;
                EXPECT_FLOAT_EQ(g->getTrace(i, false)->m_sampleInterval, 2.0f);
            }
        }
    }
}

// ---- imports that cannot write, and merges kept elsewhere ------------------------------------

namespace {

// The dataset folders of imports under this merge name ("segy_import_<name>", "…v<k>_<name>").
std::vector<std::string> datasetsOf(const fs::path& root, const std::string& merge)
{
    std::vector<std::string> found;
    if (fs::exists(root / "SeismicDatasets"))
        for (const auto& e : fs::directory_iterator(root / "SeismicDatasets")) {
            const std::string name = e.path().filename().string();
            if (name.rfind("segy_import_", 0) == 0 && name.size() > merge.size()
                && name.compare(name.size() - merge.size(), merge.size(), merge) == 0)
                found.push_back(name);
        }
    return found;
}

// The file a refusal "cannot write <file>: <reason>: nothing imported" names, and its reason.
struct NamedFailure {
    std::string path;
    std::string reason;
};
NamedFailure namedFailure(const std::string& comment)
{
    static const std::regex form("cannot write (/[^:]+): ([^:]+): nothing imported");
    std::smatch m;
    if (!std::regex_match(comment, m, form))
        return {};
    return {m[1].str(), m[2].str()};
}

// Every file of the folders and its bytes, for "left as it was".
std::map<std::string, std::string> bytesOf(const std::vector<fs::path>& folders)
{
    std::map<std::string, std::string> all;
    for (const auto& folder : folders)
        for (const auto& [name, bytes] : folderTree(folder.string()))
            all[(folder / name).string()] = bytes;
    return all;
}

} // namespace

// A "Merges" folder that is a link to another disk: the merge is staged where the link leads and
// put in place there with one rename, and the import ends whole; the same name again is refused.
TEST(SegyImport, IntoAMergesFolderLinkedToAnotherDiskEndsWhole)
{
    TempDir dir;
    SmallDisk disk(uint64_t(16) << 20);
    const fs::path target = disk.ok() ? disk.path() / "merges" : dir / "elsewhere" / "merges";
    if (!disk.ok())
        std::cout << "no second disk (" << disk.why() << "): the link leads to a folder of the same disk" << std::endl;
    fs::create_directories(target);
    const fs::path root = dir / "root";
    fs::create_directories(root);
    fs::create_symlink(target, root / "Merges");
    const int shots = 4, traces = 24, samples = 60;
    const fs::path file = dir / "linked.sgy";
    writeSegy(file, shots, traces, samples);
    const std::string dictionary = writeDictionary(dir.path());

    const JobRun imported = runHere<SegyImportHDF5>(importOptions(root, {file.string()}, dictionary, "linked"));
    EXPECT_EQ(imported.result, "") << imported.out.out;
    EXPECT_EQ(imported.ofType("Event_MergeCreated").size(), 1u);
    EXPECT_EQ(mergeState(root, "linked", shots, traces, samples), "whole");
    EXPECT_TRUE(fs::is_symlink(root / "Merges"));
    EXPECT_TRUE(fs::exists(target / "linked" / "Description.file"));
    EXPECT_EQ(hiddenTemporaries(target), std::vector<std::string>{});
    EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});

    const JobRun again = runHere<SegyImportHDF5>(importOptions(root, {file.string()}, dictionary, "linked"));
    EXPECT_EQ(again.result, "Failed");
    EXPECT_EQ(again.comments, (std::vector<std::string>{"merge linked already exists: nothing imported"}));
    EXPECT_EQ(datasetsOf(root, "linked"), std::vector<std::string>{"segy_import_linked"});
}

// The flush of the built merge before it is put in place fails (a disk that gives an I/O error):
// the import is refused with that reason and the file, and leaves no dataset, no staging folder
// and no merge; without the fault the same import ends whole.
TEST(SegyImport, AFailedFlushBeforeTheMergeIsPlacedLeavesNothing)
{
    TempDir dir;
    const int shots = 3, traces = 12, samples = 40;
    const fs::path file = dir / "flush.sgy";
    writeSegy(file, shots, traces, samples);
    const std::string dictionary = writeDictionary(dir.path());
    const fs::path root = dir / "data";
    fs::create_directories(root);

    auto& files = QuandorFileSystem::singleton();
    struct Seam {
        ~Seam() { QuandorFileSystem::singleton().m_replaceFlush = nullptr; }
    } seam;
    std::vector<std::string> failed;
    // Only the merge's own files in the staging folder fail, as they are flushed before the
    // rename: the hidden new files of its saves, and what it builds in hidden folders, are flushed
    // as usual.
    files.m_replaceFlush = [&](QuandorFileSystem::ReplaceFlush what, int32_t fd) {
        char link[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
        const std::string path = n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
        const size_t merge = path.find("/Merges/flushed/");
        const bool staged = path.find("/Merges/.flushed.tmp") != std::string::npos && merge != std::string::npos;
        if (what == QuandorFileSystem::ReplaceFlush::File && staged && path.find("/.", merge) == std::string::npos) {
            failed.push_back(path);
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    };
    const JobRun refused = runHere<SegyImportHDF5>(importOptions(root, {file.string()}, dictionary, "flushed"));
    files.m_replaceFlush = nullptr;
    EXPECT_EQ(refused.result, "Failed") << refused.out.out;
    ASSERT_FALSE(failed.empty());
    ASSERT_FALSE(refused.comments.empty());
    const NamedFailure failure = namedFailure(refused.comments.back());
    EXPECT_EQ(failure.reason, "Input/output error") << refused.comments.back();
    EXPECT_EQ(fs::weakly_canonical(failure.path), fs::weakly_canonical(failed.front())) << refused.comments.back();
    EXPECT_TRUE(refused.ofType("Event_MergeCreated").empty());
    EXPECT_EQ(datasetsOf(root, "flushed"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(root / "Merges" / "flushed"));
    EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});

    EXPECT_EQ(runHere<SegyImportHDF5>(importOptions(root, {file.string()}, dictionary, "flushed")).result, "");
    EXPECT_EQ(mergeState(root, "flushed", shots, traces, samples), "whole");
    EXPECT_EQ(datasetsOf(root, "flushed"), std::vector<std::string>{"segy_import_flushed"});
}

#ifdef QUANDOR_RUNNER
namespace {

// The built runner started through argv (the runner itself, or a program that starts it) with
// its standard input and output on pipes of the test: a runner waiting at a step goes on when its
// input ends. Killed with the test if the test ends early.
struct PipedRunner {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string output;

    explicit PipedRunner(const std::vector<std::string>& argv)
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
    }
    ~PipedRunner()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (in >= 0)
            ::close(in);
        if (out >= 0)
            ::close(out);
    }
    PipedRunner(const PipedRunner&) = delete;
    PipedRunner& operator=(const PipedRunner&) = delete;

    // Reads the output until a whole line equals line; false when the output ends first.
    bool waitForLine(const std::string& line)
    {
        for (size_t from = 0;;) {
            for (size_t end = output.find('\n', from); end != std::string::npos; end = output.find('\n', from)) {
                if (output.compare(from, end - from, line) == 0)
                    return true;
                from = end + 1;
            }
            char chunk[4096];
            const ssize_t n = ::read(out, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            output.append(chunk, static_cast<size_t>(n));
        }
    }

    // Ends the input, reads the rest of the output and waits for the end: the exit status, -1
    // when a signal ended it.
    int finish()
    {
        ::close(in);
        in = -1;
        char chunk[4096];
        for (ssize_t n; (n = ::read(out, chunk, sizeof chunk)) > 0;)
            output.append(chunk, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Sets a test seam of the import while it lives.
struct ImportSeam {
    std::string name;
    ImportSeam(const std::string& variable, const std::string& step) : name(variable) { setenv(name.c_str(), step.c_str(), 1); }
    ~ImportSeam() { unsetenv(name.c_str()); }
};

void saveExecutionData(const std::shared_ptr<DataStore>& data)
{
    capture([&] { QuandorAppData::singleton().executionData_Save(data); });
}

// The built runner started on the import data, waiting at step until its input ends.
std::unique_ptr<PipedRunner> startPausedImport(const std::shared_ptr<DataStore>& data, const std::string& step)
{
    saveExecutionData(data);
    ImportSeam pause("QUANDOR_SEGY_IMPORT_PAUSE_AT", step);
    return std::make_unique<PipedRunner>(std::vector<std::string>{QUANDOR_RUNNER});
}

// The runner started in a process-id space of its own on an HDF5 import of file as name, with the
// seam variable set to its gather step while it starts. The runner is not the space's first
// process, which no signal of its own would end.
std::unique_ptr<PipedRunner> startContainedImport(const fs::path& root, const fs::path& file,
                                                  const std::string& dictionary, const std::string& name,
                                                  const std::string& seam)
{
    const std::vector<std::string> contained = {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child",
                                                "/bin/sh", "-c", "\"$0\"; exit $?", QUANDOR_RUNNER};
    auto data = importOptions(root, {file.string()}, dictionary, name);
    data->value_put("ClassName", "SegyImportHDF5");
    saveExecutionData(data);
    ImportSeam step(seam, "dataset_gather");
    return std::make_unique<PipedRunner>(contained);
}

} // namespace

// A data root on a disk that fills up (a small file system of its own), imports launched as a
// window launches them: an import with less room than it needs fails with the system's reason and
// the file it could not write, wherever the disk ends (in the staging, the dataset, the merge),
// leaves the merge and dataset imported before it byte for byte, and leaves nothing of its own:
// no dataset, no staging folder, no merge. Where the disk ends in the merge's backup tables
// alone, the import ends whole without them and says so. Once the room is there again, the same
// import ends whole.
TEST(SegyImport, RunnerOnADiskThatFillsUpFailsWithTheSystemsReasonAndKeepsTheOldData)
{
    SmallDisk disk(uint64_t(12) << 20);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    const fs::path home = QuandorAppData::singleton().m_quandorPath; // the runner's own records stay there
    const int shots = 20, traces = 48, samples = 250;
    const fs::path file = home / "line.sgy";
    writeSegy(file, shots, traces, samples);
    const std::string dictionary = writeDictionary(home);
    const fs::path root = disk.path() / "data";
    fs::create_directories(root);
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const auto launch = [&](const std::string& merge) {
        auto data = importOptions(root, {file.string()}, dictionary, merge);
        data->value_put("ClassName", "SegyImportHDF5");
        return runRunner(data, reader);
    };

    const uint64_t before = disk.freeBytes();
    ASSERT_EQ(launch("old").status, 0);
    const uint64_t need = before - disk.freeBytes();
    ASSERT_EQ(mergeState(root, "old", shots, traces, samples), "whole");
    const std::vector<fs::path> oldData = {root / "Merges" / "old", root / "SeismicDatasets" / "segy_import_old"};
    const auto oldBytes = bytesOf(oldData);
    std::cout << "a whole import takes " << need << " bytes of the disk" << std::endl;

    std::set<std::string> failedIn; // where the disk ended: the dataset, or the staging and merge
    for (int k = 0; k < 8; ++k) {
        const uint64_t room = need * static_cast<uint64_t>(k) / 8;
        SCOPED_TRACE("room " + std::to_string(room));
        ASSERT_TRUE(disk.fillLeaving(room));
        const RunnerResult refused = launch("new");
        disk.freeSpace();
        const RunnerOutcome end = outcome(refused);
        ASSERT_FALSE(end.comments.empty()) << refused.out;
        if (refused.status == 0) {
            // The disk ended in the merge's backup tables, which a merge does without: whole and
            // announced, each backup it left out said with the system's reason.
            for (const std::string& said : end.comments) {
                EXPECT_EQ(said.rfind("merge new built without its backup ", 0), 0u) << said;
                EXPECT_NE(said.find(": No space left on device"), std::string::npos) << said;
            }
            EXPECT_EQ(end.result, "");
            EXPECT_EQ(eventsOfType(refused.events, "Event_MergeCreated").size(), 1u);
            EXPECT_EQ(mergeState(root, "new", shots, traces, samples), "whole");
            EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});
            EXPECT_TRUE(bytesOf(oldData) == oldBytes);
            failedIn.insert("backups");
            std::cout << "room " << room << " of " << need << ": whole, " << end.comments.back() << std::endl;
            // The next room starts from the disk as it was.
            fs::remove_all(root / "Merges" / "new");
            fs::remove_all(root / "SeismicDatasets" / "segy_import_new");
            continue;
        }
        EXPECT_EQ(refused.status, 1) << refused.out;
        EXPECT_EQ(end.result, "Failed");
        const NamedFailure failure = namedFailure(end.comments.back());
        EXPECT_EQ(failure.reason, "No space left on device") << end.comments.back();
        EXPECT_EQ(failure.path.rfind(root.string() + "/", 0), 0u) << end.comments.back();
        EXPECT_TRUE(eventsOfType(refused.events, "Event_MergeCreated").empty());
        EXPECT_EQ(datasetsOf(root, "new"), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(root / "Merges" / "new"));
        EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});
        EXPECT_TRUE(bytesOf(oldData) == oldBytes);
        failedIn.insert(failure.path.find("/SeismicDatasets/") != std::string::npos ? "dataset" : "staging or merge");
        int reports = 0;
        for (size_t at = refused.out.find("MESSAGE: "); at != std::string::npos; at = refused.out.find("MESSAGE: ", at + 1))
            ++reports;
        std::cout << "room " << room << " of " << need << " (" << reports << " reports): " << end.comments.back()
                  << std::endl;
    }
    EXPECT_EQ(failedIn.count("dataset"), 1u);
    EXPECT_EQ(failedIn.count("staging or merge"), 1u);
    EXPECT_EQ(mergeState(root, "old", shots, traces, samples), "whole");

    const RunnerResult whole = launch("new");
    EXPECT_EQ(whole.status, 0) << whole.out;
    EXPECT_EQ(eventsOfType(whole.events, "Event_MergeCreated").size(), 1u);
    EXPECT_EQ(mergeState(root, "new", shots, traces, samples), "whole");
    EXPECT_EQ(datasetsOf(root, "new"), std::vector<std::string>{"segy_import_new"});
    EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});
}

// The disk fills while the import's merge copies its tables into their backups (the import
// paused after the merge's description, then the disk filled but for room for what follows the
// backups): the import ends whole and announced, its comments say which backups it left out and
// the system's reason, and nothing of them is left in the merge, cut or hidden.
TEST(SegyImport, RunnerWhoseBackupsFindTheDiskFullEndsWholeAndSaysWhatItLacks)
{
    SmallDisk disk(uint64_t(12) << 20);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    const fs::path home = QuandorAppData::singleton().m_quandorPath;
    const int shots = 4, traces = 12, samples = 40;
    const fs::path file = home / "backups.sgy";
    writeSegy(file, shots, traces, samples);
    const fs::path root = disk.path() / "data";
    fs::create_directories(root);
    auto data = importOptions(root, {file.string()}, writeDictionary(home), "backups");
    data->value_put("ClassName", "SegyImportHDF5");
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const auto run = startPausedImport(data, "merge_description");
    ASSERT_TRUE(run->waitForLine("paused at merge_description")) << run->output;
    // What each table folder of the staged merge takes of the disk; the room left is less than
    // either needs.
    std::map<std::string, uint64_t> taken;
    for (const auto& e : fs::recursive_directory_iterator(root / "Merges")) {
        const std::string table = e.path().parent_path().filename().string();
        struct stat st {};
        if ((table == "ShotTable" || table == "StationTable") && ::lstat(e.path().c_str(), &st) == 0)
            taken[table] += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    ASSERT_EQ(taken.size(), 2u);
    const uint64_t room = std::min(taken["ShotTable"], taken["StationTable"]) - 4096;
    ASSERT_TRUE(disk.fillLeaving(room));
    const int status = run->finish();
    disk.freeSpace();
    EXPECT_EQ(status, 0) << run->output;

    RunnerResult result;
    result.events = decodeEvents(reader.drain());
    const RunnerOutcome end = outcome(result);
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(end.result, "");
    ASSERT_EQ(end.comments.size(), 2u) << run->output;
    for (size_t i = 0; i < 2; ++i) {
        const std::string table = i == 0 ? "ShotTable" : "StationTable";
        const std::string head = "merge backups built without its backup " + table + "_BACKUP: cannot write " +
                                 (root / "Merges" / "backups" / (table + "_BACKUP")).string() + "/";
        const std::string tail = ": No space left on device";
        const std::string& said = end.comments[i];
        EXPECT_EQ(said.rfind(head, 0), 0u) << said;
        EXPECT_TRUE(Tools_Strings::endsWith(said, tail)) << said;
    }
    EXPECT_EQ(eventsOfType(result.events, "Event_MergeCreated").size(), 1u);
    EXPECT_EQ(mergeState(root, "backups", shots, traces, samples), "whole");
    EXPECT_EQ(folderEntries((root / "Merges" / "backups").string()).count("ShotTable_BACKUP/"), 0u);
    EXPECT_EQ(folderEntries((root / "Merges" / "backups").string()).count("StationTable_BACKUP/"), 0u);
    EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});
}

// Another import puts a merge of the same name in place while this one builds its own: the rename
// is refused, and the dataset this import wrote goes with its staging folder; the other merge
// stays as it is.
TEST(SegyImport, RunnerRefusedByAMergeMadeMeanwhileLeavesNoDataset)
{
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    const fs::path file = root / "meanwhile.sgy";
    writeSegy(file, 3, 12, 40);
    auto data = importOptions(root, {file.string()}, writeDictionary(root), "meanwhile");
    data->value_put("ClassName", "SegyImportHDF5");
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const auto run = startPausedImport(data, "merge_connections");
    ASSERT_TRUE(run->waitForLine("paused at merge_connections")) << run->output;
    EXPECT_EQ(datasetsOf(root, "meanwhile"), std::vector<std::string>{"segy_import_meanwhile"});
    fs::create_directories(root / "Merges" / "meanwhile");
    writeText((root / "Merges" / "meanwhile" / "Description.file").string(), "another import's merge");

    EXPECT_EQ(run->finish(), 1) << run->output;
    RunnerResult result;
    result.events = decodeEvents(reader.drain());
    EXPECT_EQ(outcome(result).comments, (std::vector<std::string>{"merge meanwhile already exists: nothing imported"}));
    EXPECT_TRUE(eventsOfType(result.events, "Event_MergeCreated").empty());
    EXPECT_EQ(readFile((root / "Merges" / "meanwhile" / "Description.file").string()), "another import's merge");
    EXPECT_EQ(datasetsOf(root, "meanwhile"), std::vector<std::string>{});
    EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});
}

// An import started in a process-id space of its own (a container) on the same data root: a job
// launched outside meanwhile runs its clean-up, which removes a dead run's scratch folder but
// keeps the container's staging folder and dataset, and the import finishes whole. Killed in
// the container, the import's leftovers go at the next launch outside: its record shows it dead.
TEST(SegyImport, RunnerInAContainerFinishesWholeWhileALaunchOutsideCleansUp)
{
    int status = -1;
    const std::string probe = runProgram({"unshare", "--pid", "--fork", "--mount-proc", "true"}, &status);
    if (status != 0)
        GTEST_SKIP() << "cannot start a process in a process-id space of its own (unshare): " << probe;
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    const int shots = 6, traces = 24, samples = 50;
    const fs::path file = root / "contained.sgy";
    writeSegy(file, shots, traces, samples);
    const std::string dictionary = writeDictionary(root);
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    // A launch outside: a small import of its own, whose launch cleans the root up first.
    const fs::path small = root / "outside.sgy";
    writeSegy(small, 1, 12, 20);
    int outside = 0;
    const auto launchOutside = [&] {
        auto other = importOptions(root, {small.string()}, dictionary, "outside_" + std::to_string(++outside));
        other->value_put("ClassName", "SegyImportHDF5");
        return runRunner(other, reader);
    };

    const auto run = startContainedImport(root, file, dictionary, "contained", "QUANDOR_SEGY_IMPORT_PAUSE_AT");
    ASSERT_TRUE(run->waitForLine("paused at dataset_gather")) << run->output;
    const auto staged = hiddenTemporaries(root);
    ASSERT_EQ(staged.size(), 1u);
    ASSERT_EQ(datasetsOf(root, "contained"), std::vector<std::string>{"segy_import_contained"});
    const std::string deadScratch = "ScratchDisk/temp_" + deadRunToken() + "_1000";
    fs::create_directories(root / deadScratch);

    const RunnerResult cleaned = launchOutside();
    EXPECT_EQ(cleaned.status, 0) << cleaned.out;
    EXPECT_FALSE(fs::exists(root / deadScratch)) << "the launch outside ran its clean-up";
    EXPECT_EQ(hiddenTemporaries(root), staged);
    EXPECT_EQ(datasetsOf(root, "contained"), std::vector<std::string>{"segy_import_contained"});

    reader.drain();
    EXPECT_EQ(run->finish(), 0) << run->output;
    RunnerResult finished;
    finished.events = decodeEvents(reader.drain());
    EXPECT_EQ(eventsOfType(finished.events, "Event_MergeCreated").size(), 1u);
    EXPECT_EQ(mergeState(root, "contained", shots, traces, samples), "whole");
    EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});

    // Killed in the container at the same step: its staging folder and dataset stay until a launch
    // outside finds its record's lock free.
    {
        const auto killed =
            startContainedImport(root, file, dictionary, "contained_killed", "QUANDOR_SEGY_IMPORT_STOP_AT");
        EXPECT_TRUE(killed->waitForLine("reached dataset_gather")) << killed->output;
        EXPECT_NE(killed->finish(), 0);
    }
    EXPECT_EQ(hiddenTemporaries(root).size(), 1u);
    EXPECT_EQ(datasetsOf(root, "contained_killed"), std::vector<std::string>{"segy_import_contained_killed"});
    EXPECT_EQ(launchOutside().status, 0);
    EXPECT_EQ(hiddenTemporaries(root), std::vector<std::string>{});
    EXPECT_EQ(datasetsOf(root, "contained_killed"), std::vector<std::string>{});
    EXPECT_EQ(datasetsWithoutMerge(root), std::vector<std::string>{});
}
// Another user of the data root, who may write nowhere in it but its records folder (left open
// to all, as an earlier version made it), writes there a record of a run of another machine that
// lists the records folder and, in it, a staging folder whose import record names a finished
// dataset of this user's; and puts a free file of its own in the place of the record of a live
// import in a process-id space of its own (a container). A launch outside then removes neither:
// the finished merge stays whole, the live import keeps its staging folder and dataset and
// finishes whole, and the records folder gets the sticky bit.
TEST(SegyImport, WhatAnotherUserWritesInTheRootMakesNoLaunchRemoveAnImport)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    int status = -1;
    const std::string probe = runProgram({"unshare", "--pid", "--fork", "--mount-proc", "true"}, &status);
    if (status != 0)
        GTEST_SKIP() << "cannot start a process in a process-id space of its own (unshare): " << probe;
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    const std::string dictionary = writeDictionary(root);
    const fs::path doneFile = root / "shared_done.sgy";
    writeSegy(doneFile, 3, 12, 20);
    const JobRun done = runHere<SegyImportHDF5>(importOptions(root, {doneFile.string()}, dictionary, "shared_done"));
    ASSERT_EQ(done.result, "") << done.out.out;
    ASSERT_EQ(datasetsOf(root, "shared_done").size(), 1u);
    const fs::path doneDataset = root / "SeismicDatasets" / datasetsOf(root, "shared_done")[0];
    const auto doneBytes = bytesOf({doneDataset, root / "Merges" / "shared_done"});

    const int shots = 6, traces = 24, samples = 50;
    const fs::path file = root / "shared_live.sgy";
    writeSegy(file, shots, traces, samples);
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const auto run = startContainedImport(root, file, dictionary, "shared_live", "QUANDOR_SEGY_IMPORT_PAUSE_AT");
    ASSERT_TRUE(run->waitForLine("paused at dataset_gather")) << run->output;
    const auto staged = hiddenTemporaries(root);
    ASSERT_EQ(staged.size(), 1u);
    const std::string liveToken = QuandorFileSystem::temporary_token(fs::path(staged[0]).filename().string());
    const fs::path records = root / QuandorFileSystem::RunRecordsFolder;
    ASSERT_TRUE(fs::exists(RunRecord::path(root.string(), liveToken)));
    fs::permissions(records, fs::perms::all);
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
        | fs::perms::others_exec;
    fs::permissions(root, open);

    auto named = DataStore::instance();
    named->value_put("Path", doneDataset.string());
    named->value_put("Merge_Name", "gone");
    const auto buffer = QuandorFileSystem::dataStore_record(named);
    const std::string bytes(reinterpret_cast<const char*>(buffer->m_array), buffer->length());
    const std::string machine = QuandorFileSystem::run_tokenElsewhere(QuandorFileSystem::RunElsewhere::OtherMachine);
    const int wrote = asOtherUser(root, [&] {
        const auto put = [](const std::string& path, const std::string& text) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            const bool whole = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            return fd >= 0 && ::close(fd) == 0 && whole;
        };
        const std::string folder = QuandorFileSystem::RunRecordsFolder;
        const std::string stage = folder + "/.shared_done.tmp" + machine + "_0";
        if (!put(RunRecord::path(".", machine), folder + "\n") || ::mkdir(stage.c_str(), 0755) != 0
            || !put(stage + "/" + RunLeftovers::ImportRecord, bytes))
            return 1;
        const std::string live = RunRecord::path(".", liveToken);
        return ::unlink(live.c_str()) == 0 && put(live, "Merges\n") ? 0 : 2;
    });
    ASSERT_EQ(wrote, 0);

    const fs::path small = root / "shared_outside.sgy";
    writeSegy(small, 1, 12, 20);
    auto other = importOptions(root, {small.string()}, dictionary, "shared_outside");
    other->value_put("ClassName", "SegyImportHDF5");
    const RunnerResult outside = runRunner(other, reader);
    EXPECT_EQ(outside.status, 0) << outside.out;
    EXPECT_TRUE(bytesOf({doneDataset, root / "Merges" / "shared_done"}) == doneBytes) << "the finished import changed";
    EXPECT_EQ(mergeState(root, "shared_done", 3, 12, 20), "whole");
    // The live staging folder, and the other user's, which is theirs to remove.
    const auto left = hiddenTemporaries(root);
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
              (std::set<std::string>{staged[0], std::string(QuandorFileSystem::RunRecordsFolder) + "/.shared_done.tmp" + machine + "_0"}));
    EXPECT_EQ(datasetsOf(root, "shared_live"), std::vector<std::string>{"segy_import_shared_live"});
    EXPECT_NE(fs::status(records).permissions() & fs::perms::sticky_bit, fs::perms::none);

    reader.drain();
    EXPECT_EQ(run->finish(), 0) << run->output;
    EXPECT_EQ(mergeState(root, "shared_live", shots, traces, samples), "whole");
    EXPECT_EQ(mergeState(root, "shared_done", 3, 12, 20), "whole");
}
#endif
