/*
 * Writes small datasets into temporary folders, merges them with MergeBuilder_SeismicDataset and
 * compares the files, printed lines and return values with worked-out results. Data runs from
 * shotGather through dataset into a dataset folder, then through build into a folder under the
 * project's Merges, where store, table and column read it back. Output and reports are caught by
 * capture, so messages can be checked beside files. The last two tests step into a running build
 * through stepReached, to fill the disk or to have a child process killed. The write failure noted
 * by QuandorFileSystem and its flush hook are shared across a process, so their setting and
 * reading must be ordered with care.
 */
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderBuild.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "FileContents.h"
#include "SmallDisk.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

namespace fs = std::filesystem;

// Two shots with equal line and point but different x make the clashes these tests need; x becomes
// the Easting header.
struct ShotPoint {
    double line, point, x;
};

// Shot at (line, point, x), recorded by stations 1..3 of line 2 at x 0, 30, 60.
std::shared_ptr<Gather> shotGather(const ShotPoint& s, bool samples)
{
    // The header slots are looked up once in this gather's own dictionary and then used for its
    // three traces.
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t sl = d.index("Shot", "LineNumber", DataType::Float64), sp = d.index("Shot", "PointNumber", DataType::Float64);
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64);
    const int32_t rl = d.index("Station", "LineNumber", DataType::Float64), rp = d.index("Station", "PointNumber", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64);
    for (int i = 0; i < 3; ++i) {
        // Each trace repeats the shot's headers and differs only in its station, so every
        // ShotPoint adds three traces and one shot to a merge.
        auto t = g->appendTrace();
        t->putHeader_Double(sl, s.line);
        t->putHeader_Double(sp, s.point);
        t->putHeader_Double(sx, s.x);
        t->putHeader_Double(rl, 2);
        t->putHeader_Double(rp, 1 + i);
        t->putHeader_Double(rx, 30.0 * i);
        // Without samples the trace carries headers only. The flag is the same one dataset gives
        // the builder, so gathers and dataset agree on their kind.
        if (samples) {
            std::vector<float> v{1, 2, 3, 4};
            t->insertArray(v.size(), v.data(), true);
            t->m_sampleInterval = 2;
        }
    }
    return g;
}

// Writes one gather per shot and returns the dataset's folder. The order is only passed to the
// builder: the gathers are shot gathers even under "Station", which is enough for a dataset whose
// order differs from its neighbour's.
std::string dataset(const TempDir& dir, const std::string& name, const std::vector<ShotPoint>& shots,
                    bool seismic = true, const std::string& order = "Shot")
{
    const std::string path = (dir / name).string();
    capture([&] {
        SeismicDatasetBuilder b(path, order, "Meters", seismic);
        for (const auto& s : shots)
            b.add_gather(shotGather(s, seismic));
        // The dataset is finished before its path is returned, because callers go on to merge it
        // or to cut, remove and rewrite its files.
        b.finish();
    });
    return path;
}

std::shared_ptr<DataStore> store(const fs::path& path)
{
    return QuandorFileSystem::singleton().dataStore_read(path.string());
}

std::shared_ptr<Table> table(const fs::path& merge, const std::string& folder, const std::string& name)
{
    return TableFileManager::table_read((merge / folder).string(), name);
}

// Gives the column's values in row order, read through getInt64 whatever type the column has, so
// it suits whole numbers such as lines, IDs and flags. An empty table gives an empty vector.
std::vector<int64_t> column(const std::shared_ptr<Table>& t, const std::string& name)
{
    std::vector<int64_t> v;
    // The name must belong to the table when it has rows, since the fallback -1 is no usable index
    // once cast to size_t.
    const auto c = static_cast<size_t>(t->column_indexIfValid(name, -1));
    for (uint64_t r = 0; r < t->row_count(); ++r)
        v.push_back(t->getInt64(r, c));
    return v;
}

// Keeps all that a test needs after the builder is gone: the result, the captured output and a
// copy of the warnings.
struct Build {
    bool ok = false;
    Captured cap;
    std::vector<std::string> warnings;
};

// Each call makes a new builder, so no setting or warning carries over from one build to the next.
// The merge lands in project/Merges/name.
Build build(const std::vector<std::string>& datasets, const std::string& project, bool autoIncrement = true,
            const std::string& name = "M", const std::function<void(const std::string&)>& stepReached = nullptr)
{
    MergeBuilder_SeismicDataset b;
    b.datasets = datasets;
    b.autoIncrement = autoIncrement;
    b.stepReached = stepReached;
    Build r;
    // The result is set through the reference inside the capture, so what the build prints and
    // reports ends up in cap.
    r.cap = capture([&] { r.ok = b.build(name, project); });
    r.warnings = b.warnings;
    return r;
}

// The names in a merge folder that are neither its own nor a lock file: what a backup left.
std::vector<std::string> backupLeftovers(const fs::path& merge)
{
    // Matching "_BACKUP" anywhere in the name finds a finished ShotTable_BACKUP as well as a
    // hidden name such as .ShotTable_BACKUP.tmp with more behind it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(merge)) {
        const std::string name = e.path().filename().string();
        if (name.find("_BACKUP") != std::string::npos)
            names.push_back(name);
    }
    // A directory is listed in no set order, so the names are sorted before tests compare them
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Shots that share line, point and index 50 units apart clash at shift 0; the next pass moves
// the datasets to lines 1000000 and 2000000 apart. 5 units apart they are one shot.
TEST(MergeBuilder_SeismicDataset, LineShiftsClearConflicts)
{
    TempDir dir, project;
    struct Case {
        double x2;
        int64_t shift;
        std::vector<int64_t> shotLines, stationLines;
    };
    for (const Case& k : {Case{50, 1000000, {1000001, 2000001}, {1000002, 1000002, 1000002, 2000002, 2000002, 2000002}},
                          Case{5, 0, {1}, {2, 2, 2}}}) {
        // The cases share both temporary folders, so x2 goes into the names. M50 and M5 keep the
        // second build from meeting a folder already in use.
        const std::string name = "M" + std::to_string(int(k.x2));
        const auto a = dataset(dir, "a" + name, {{1, 10, 0}});
        const auto b = dataset(dir, "b" + name, {{1, 10, k.x2}});
        const auto r = build({a, b}, project.str(), true, name);
        ASSERT_TRUE(r.ok) << r.cap.out;
        EXPECT_EQ(r.cap.reports, 0) << r.cap.out;
        // A conflict at increment 0 must be printed exactly when the case expects a shift; the
        // closing "No conflicts" line then names the increment that was kept.
        EXPECT_EQ(r.cap.printed("Conflicts, line_increment  0"), k.shift > 0) << r.cap.out;
        EXPECT_TRUE(r.cap.printed("No conflicts, line_increment  " + std::to_string(k.shift))) << r.cap.out;

        const fs::path merge = project / "Merges" / name;
        const std::vector<std::string> paths{a, b};
        // Connection IDs start at 1000 and follow the order of the dataset list, so id_1000
        // belongs to a and id_1001 to b.
        for (int i = 0; i < 2; ++i) {
            const auto id = std::to_string(1000 + i);
            auto c = store(merge / "Seismic_DatasetConnections" / ("id_" + id + ".connection"));
            ASSERT_TRUE(c) << id;
            // The fallback -1 is never a right answer here, so a missing key fails the check even
            // in the case where the shift is 0.
            EXPECT_EQ(c->value_getInt64("LineShiftShot", -1), (i + 1) * k.shift) << id;
            EXPECT_EQ(c->value_getInt64("LineShiftStation", -1), (i + 1) * k.shift) << id;
            EXPECT_EQ(c->value_getInt64("ConnectionID", -1), 1000 + i);
            EXPECT_EQ(c->value_get("Path", ""), paths[size_t(i)]);
            EXPECT_EQ(c->value_get("Order", ""), "Shot");
            EXPECT_TRUE(r.cap.printed("MergeBuilder_SeismicDataset::build store shifts  path " + paths[size_t(i)] +
                                      " station_line_increment " + std::to_string((i + 1) * k.shift) +
                                      " shot_line_increment " + std::to_string((i + 1) * k.shift)))
                << r.cap.out;
        }
        EXPECT_FALSE(fs::exists(merge / "PDS_DatasetConnections"));
        EXPECT_EQ(column(table(merge, "ShotTable", "Shot"), "LineNumber"), k.shotLines);
        EXPECT_EQ(column(table(merge, "StationTable", "Station"), "LineNumber"), k.stationLines);

        // The merge opens on what was written: both datasets attached, IDs mapped.
        std::shared_ptr<Program_Merge> m;
        const auto opened = capture([&] { m = Program_Merge::instance(name, project.str()); });
        ASSERT_TRUE(m);
        EXPECT_EQ(opened.reports, 0) << opened.out;
        ASSERT_EQ(m->connector_count(), 2);
        for (int i = 0; i < 2; ++i) {
            auto c = m->connector_get(i);
            EXPECT_TRUE(c->m_loaded);
            EXPECT_EQ(c->m_connection_id, 1000 + i);
            EXPECT_EQ(c->m_line_shift_shot, (i + 1) * k.shift);
        }
        EXPECT_EQ(m->m_orderPrimary, "Shot");
        // The merge is let go inside a capture, before the next case, so that anything printed on
        // closing stays out of the test's output.
        capture([&] { m.reset(); });
    }
}

// The tables as built and their byte copies; every point alive with polarity 1; the description.
TEST(MergeBuilder_SeismicDataset, TablesBackupsAndDescription)
{
    TempDir dir, project;
    const auto a = dataset(dir, "a", {{1, 10, 0}, {1, 11, 25}});
    const auto b = dataset(dir, "b", {{1, 10, 50}});
    const auto r = build({a, b}, project.str());
    ASSERT_TRUE(r.ok) << r.cap.out;
    EXPECT_EQ(r.warnings, std::vector<std::string>{});
    const fs::path merge = project / "Merges" / "M";
    EXPECT_EQ(backupLeftovers(merge), (std::vector<std::string>{"ShotTable_BACKUP", "StationTable_BACKUP"}));

    for (const std::string folder : {"ShotTable", "StationTable"}) {
        const fs::path from = merge / folder, to = merge / (folder + "_BACKUP");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(from))
            names.push_back(e.path().filename().string());
        ASSERT_FALSE(names.empty());
        for (const auto& n : names)
            EXPECT_EQ(readBytes((to / n).string()), readBytes((from / n).string())) << folder << "/" << n;
        // The loop above shows that each table file has an equal copy; the count shows that the
        // backup holds nothing more.
        size_t copies = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(to))
            ++copies;
        EXPECT_EQ(copies, names.size()) << folder;
    }
    auto shots = table(merge, "ShotTable", "Shot");
    auto stations = table(merge, "StationTable", "Station");
    ASSERT_EQ(shots->row_count(), 3u);
    ASSERT_EQ(stations->row_count(), 6u);
    for (const auto& t : {shots, stations}) {
        EXPECT_EQ(t->column_datatype("Killed"), DataType::Int32);
        EXPECT_EQ(t->column_datatype("Polarity"), DataType::Int32);
        for (const int64_t v : column(t, "Killed"))
            EXPECT_EQ(v, 0);
        for (const int64_t v : column(t, "Polarity"))
            EXPECT_EQ(v, 1);
    }
    // Shot IDs run on across the datasets: two for a, then one for b.
    EXPECT_EQ(column(shots, "ShotID"), (std::vector<int64_t>{1000, 1001, 1002}));

    auto d = store(merge / "Description.file");
    ASSERT_TRUE(d);
    // Three shots with three traces each make 9, while the stations are counted once per distinct
    // point, which makes 6.
    EXPECT_EQ(d->value_getInt64("TraceCount", -1), 9);
    EXPECT_EQ(d->value_getInt64("ShotCount", -1), 3);
    EXPECT_EQ(d->value_getInt64("StationCount", -1), 6);
    EXPECT_EQ(d->value_get("Units", ""), "Meters");
    EXPECT_EQ(d->value_get("DataSource", ""), "Seismic_Prestack");
    EXPECT_EQ(d->value_get("DatasetMethod", ""), "DatasetMethod_Seismic");
    EXPECT_EQ(d->value_get("Order", ""), "Shot");
    EXPECT_FALSE(d->value_get("Time", "").empty());
}

// Every refusal gives false and one report, and leaves no merge folder behind.
TEST(MergeBuilder_SeismicDataset, RefusalsWriteNothing)
{
    TempDir dir, project;
    const auto a = dataset(dir, "a", {{1, 10, 0}});
    const auto clash = dataset(dir, "clash", {{1, 10, 50}});
    const auto headerOnly = dataset(dir, "pds", {{1, 10, 0}}, false);
    const auto stationOrder = dataset(dir, "station", {{1, 10, 0}}, true, "Station");
    const auto damaged = dataset(dir, "damaged", {{1, 10, 0}});
    // The file stays in place but is cut to 10 bytes, so this case differs from one where a file
    // is missing.
    fs::resize_file(fs::path(damaged) / "information", 10);
    const auto noGeometry = dataset(dir, "nogeometry", {{1, 10, 0}});
    fs::remove(fs::path(noGeometry) / "station.bin");

    // A dataset whose own shot table holds one line, point and index twice, 50 units apart.
    const auto selfClash = dataset(dir, "self", {{1, 10, 0}});
    {
        auto& files = QuandorFileSystem::singleton();
        auto t = files.table_read(selfClash + "/shot.bin");
        // The new row starts as a copy of row 0, column by column through doubles. Line, point and
        // index therefore agree between the two rows without being named here.
        const auto r = static_cast<size_t>(t->row_add());
        for (size_t c = 0; c < t->column_count(); ++c)
            t->putDouble(r, c, t->getDouble(0, c));
        // Only the ID and the position are changed. Both rows belong to one dataset and move by
        // the same shift, so no increment can part them and the search runs to MaxPasses.
        t->putInt64(r, static_cast<size_t>(t->column_indexIfValid("ShotID", -1)), 1001);
        t->putDouble(r, static_cast<size_t>(t->column_indexIfValid("Easting", -1)), 50);
        files.table_save(selfClash + "/shot.bin", t);
    }
    // Lines so high that the first shift leaves the Int32 range.
    const auto highA = dataset(dir, "highA", {{2147000000, 10, 0}});
    const auto highB = dataset(dir, "highB", {{2147000000, 10, 50}});

    // Name and message have defaults, so a row gives them only where it needs a different merge
    // name or a check of the exact text.
    struct Case {
        std::string what;
        std::vector<std::string> datasets;
        bool autoIncrement;
        int passes; // "begin loop" lines, -1 for any number up to the bound
        std::string name = "M";
        std::string message = "";
    };
    // A count of 0 passes means that the refusal comes before the search for a line shift begins;
    // the other counts tell how far the search got.
    const std::vector<Case> cases{
        {"missing folder", {a, (dir / "nowhere").string()}, true, 0},
        {"seismic beside header-only", {a, headerOnly}, true, 0},
        {"another order", {a, stationOrder}, true, 0},
        {"damaged information", {a, damaged}, true, 0},
        {"no station table", {a, noGeometry}, true, 0},
        {"conflict without the search", {a, clash}, false, 1, "M",
         "no line shift clears the conflicts: 1 conflicting points at line increment 0"},
        {"points that clash among themselves", {selfClash}, true, MergeBuilder_SeismicDataset::MaxPasses},
        {"shift past the Int32 lines", {highA, highB}, true, 1},
        {"bad merge name", {a}, true, 0, ".."},
    };
    for (const auto& k : cases) {
        const auto r = build(k.datasets, project.str(), k.autoIncrement, k.name);
        EXPECT_FALSE(r.ok) << k.what;
        EXPECT_EQ(r.cap.reports, 1) << k.what << "\n" << r.cap.out;
        EXPECT_EQ(r.cap.linesStartingWith("begin loop with line_increment = "), k.passes) << k.what;
        // All cases share one project, so a folder left by one refusal would also fail the cases
        // after it.
        EXPECT_FALSE(fs::exists(project / "Merges" / "M")) << k.what;
        if (!k.message.empty()) {
            EXPECT_EQ(r.cap.messages(), (std::vector<std::string>{k.message}));
        }
    }
}

// A merge folder already in use is left as it is; an empty one left behind is used.
TEST(MergeBuilder_SeismicDataset, OccupiedMergeFolderIsRefusedUntouched)
{
    TempDir dir, project;
    const auto a = dataset(dir, "a", {{1, 10, 0}});
    const auto b = dataset(dir, "b", {{1, 11, 25}});
    ASSERT_TRUE(build({a, b}, project.str()).ok);
    const fs::path merge = project / "Merges" / "M";
    const auto description = readBytes((merge / "Description.file").string());
    // The second build lists only a, so writing over the first merge would change its description,
    // and the connection of b is there to show that nothing was cleared away.
    const auto r = build({a}, project.str());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.cap.messages(), (std::vector<std::string>{"merge folder already in use: " + merge.string()}));
    EXPECT_EQ(readBytes((merge / "Description.file").string()), description);
    EXPECT_TRUE(fs::exists(merge / "Seismic_DatasetConnections" / "id_1001.connection"));

    fs::create_directories(project / "Merges" / "Empty");
    EXPECT_TRUE(build({a}, project.str(), true, "Empty").ok);
}

// No dataset: a merge with empty tables and an empty header-only connection folder.
TEST(MergeBuilder_SeismicDataset, EmptyListGivesAnEmptyMerge)
{
    TempDir project;
    const auto r = build({}, project.str());
    ASSERT_TRUE(r.ok) << r.cap.out;
    EXPECT_EQ(r.cap.reports, 0) << r.cap.out;
    const fs::path merge = project / "Merges" / "M";
    // With no dataset to tell the kind, the header-only connection folder is the one that gets
    // made, and it holds no connection file.
    ASSERT_TRUE(fs::is_directory(merge / "PDS_DatasetConnections"));
    EXPECT_TRUE(fs::is_empty(merge / "PDS_DatasetConnections"));
    EXPECT_FALSE(fs::exists(merge / "Seismic_DatasetConnections"));
    EXPECT_EQ(table(merge, "ShotTable", "Shot")->row_count(), 0u);
    EXPECT_EQ(table(merge, "StationTable", "Station")->row_count(), 0u);
    auto d = store(merge / "Description.file");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value_getInt64("TraceCount", -1), 0);
    EXPECT_EQ(d->value_get("Units", "x"), "");
    EXPECT_EQ(d->value_get("DatasetMethod", "x"), "");
    EXPECT_EQ(d->value_get("Order", "x"), "");
}

// Header-only datasets get their connection files in their own folder.
TEST(MergeBuilder_SeismicDataset, HeaderOnlyDatasetsConnectAsSuch)
{
    TempDir dir, project;
    // Points 10 and 11 differ, so the two datasets do not clash and this test is about the
    // connection folder alone.
    const auto a = dataset(dir, "a", {{1, 10, 0}}, false);
    const auto b = dataset(dir, "b", {{1, 11, 25}}, false);
    const auto r = build({a, b}, project.str());
    ASSERT_TRUE(r.ok) << r.cap.out;
    const fs::path merge = project / "Merges" / "M";
    EXPECT_TRUE(fs::exists(merge / "PDS_DatasetConnections" / "id_1000.connection"));
    EXPECT_TRUE(fs::exists(merge / "PDS_DatasetConnections" / "id_1001.connection"));
    EXPECT_FALSE(fs::exists(merge / "Seismic_DatasetConnections"));
    EXPECT_EQ(store(merge / "Description.file")->value_get("DatasetMethod", ""), "DatasetMethod_PDS");
}

// The disk fills once the tables and the description are written: both backups are left out,
// each said with the file it could not write and the system's reason, and nothing of them stands
// in the merge folder, cut or hidden. The merge itself is whole: it opens on both datasets, and
// the failed backup is not left noted as a failed write of the merge.
TEST(MergeBuilder_SeismicDataset, BackupsThatFindTheDiskFullAreLeftOutAndSaid)
{
    // The shift gives 8388608 bytes, or 8 MiB. Where such a disk cannot be set up the test is
    // skipped with the reason, not failed.
    SmallDisk disk(8 << 20);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    // The datasets stay on the ordinary temporary folder and only the project goes on the small
    // disk, so that just the merge's own writes run out of room.
    TempDir dir;
    const auto a = dataset(dir, "a", {{1, 10, 0}, {1, 11, 25}});
    const auto b = dataset(dir, "b", {{1, 10, 50}});
    const fs::path project = disk.path() / "project";
    fs::create_directories(project);
    // A noted failure outlasts the call that caused it, so it is cleared here; otherwise one from
    // an earlier test could be taken for this build's.
    QuandorFileSystem::writeFailure_clear();
    // Room for the connection files, not for a table's copy.
    const auto r = build({a, b}, project.string(), true, "M", [&](const std::string& step) {
        // Filling the disk at this step lets the tables and the description be written in full and
        // leaves 16384 bytes for what follows.
        if (step == "merge_description") {
            ASSERT_TRUE(disk.fillLeaving(16 * 1024));
        }
    });
    // Read right after the build, before anything else touches the disk, so the note can only come
    // from the build. An error of 0 means none was noted.
    const auto noted = QuandorFileSystem::writeFailure_first();
    // Room is given back before the merge is opened below, so the opening is judged on what the
    // build left and not on a full disk.
    disk.freeSpace();
    ASSERT_TRUE(r.ok) << r.cap.out;
    EXPECT_EQ(noted.error, 0) << noted.path;
    EXPECT_EQ(r.cap.reports, 0) << r.cap.out;
    const fs::path merge = project / "Merges" / "M";
    ASSERT_EQ(r.warnings.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string table = i == 0 ? "ShotTable" : "StationTable";
        // The text is checked from both ends: the head stops at the backup folder's slash and the
        // tail starts after the file name. Which file met the full disk is left open.
        const std::string head = "merge M built without its backup " + table + "_BACKUP: cannot write " +
                                 (merge / (table + "_BACKUP")).string() + "/";
        const std::string tail = ": No space left on device";
        const std::string& said = r.warnings[i];
        EXPECT_EQ(said.rfind(head, 0), 0u) << said;
        EXPECT_TRUE(Tools_Strings::endsWith(said, tail)) << said;
        EXPECT_TRUE(r.cap.printed("MergeBuilder_SeismicDataset::build " + said)) << r.cap.out;
    }
    EXPECT_EQ(backupLeftovers(merge), std::vector<std::string>{});
    std::shared_ptr<Program_Merge> m;
    const auto opened = capture([&] { m = Program_Merge::instance("M", project.string()); });
    ASSERT_TRUE(m) << opened.out;
    EXPECT_EQ(opened.reports, 0) << opened.out;
    EXPECT_EQ(m->connector_count(), 2);
    EXPECT_EQ(table(merge, "ShotTable", "Shot")->row_count(), 3u);
    capture([&] { m.reset(); });
}

// A build killed while it puts a backup in place leaves the backup under its hidden name only,
// never the table's name; the merge's next opening removes it, and keeps a backup that this live
// process is building meanwhile.
TEST(MergeBuilder_SeismicDataset, ABackupLeftByAKilledBuildGoesAtTheNextOpening)
{
    TempDir dir, project;
    const auto a = dataset(dir, "a", {{1, 10, 0}});
    // The signal ends the whole process that builds, so the build runs in a child and the test
    // process lives on to look at what is left.
    SteppedChild child([&](const SteppedChild::Side&) {
        MergeBuilder_SeismicDataset b;
        b.datasets = {a};
        // The first flush after the description is the shot table backup's, before it is in place.
        b.stepReached = [](const std::string& step) {
            // The flush hook is set only once the description is reported, so the flushes before
            // that step go through as usual and the first one after it kills the child.
            if (step == "merge_description")
                QuandorFileSystem::singleton().m_replaceFlush = [](auto, int32_t) -> int {
                    ::kill(::getpid(), SIGKILL);
                    // Needed only for the return type, as SIGKILL can be neither caught nor
                    // blocked and ends the process first.
                    return -1;
                };
        };
        b.build("M", project.str());
        return 0;
    });
    // SIGKILL is 9, so the expected status is 137. It shows that the child died in the hook and
    // did not come through to its return of 0.
    ASSERT_EQ(child.wait(), 128 + SIGKILL);
    const fs::path merge = project / "Merges" / "M";
    const std::vector<std::string> left = backupLeftovers(merge);
    ASSERT_EQ(left.size(), 1u);
    // Only the start of the hidden name is compared, because more may follow it.
    EXPECT_EQ(left[0].rfind(".ShotTable_BACKUP.tmp", 0), 0u) << left[0];

    // This backup folder belongs to the running test process, while the other one's process is
    // dead. It must stay in scope through the opening and the last check, which expects it to be
    // the only one left.
    FolderBuild live((merge / "StationTable_BACKUP").string());
    ASSERT_TRUE(live.made()) << live.failure();
    std::shared_ptr<Program_Merge> m;
    const auto opened = capture([&] { m = Program_Merge::instance("M", project.str()); });
    ASSERT_TRUE(m) << opened.out;
    capture([&] { m.reset(); });
    EXPECT_EQ(backupLeftovers(merge), std::vector<std::string>{fs::path(live.folder()).filename().string()});
}
