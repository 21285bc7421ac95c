/*
 * Runs Program_Merge against merge folders in a temporary project and checks both the object and
 * the files it leaves. A typical test lays out a merge with Project or registryMerge, opens it as
 * a second object, acts on it and reads the folder back. Noisy calls run inside capture, so the
 * tests can count reports and look for printed text. The connection-loading tests change static
 * members of Program_Merge, which they must put back before their locals go. The later tests cover
 * the cached and uncached models inside a merge, with child processes standing in for other runs
 * that hold, save or get killed.
 */
#include "ProgramLogic/Program_Merge.h"

#include "AANS/AANS_Model.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/PickModData.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Refraction/ModelSaveSet.h"
#include "Refraction/MoveoutTrendData.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Stack/Stack_Old.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_ModelRead.h"
#include "Velocity/PickCollection.h"
#include "Velocity/VelocityManager.h"

#include "Capture.h"
#include "FileContents.h"
#include "FlushSpy.h"
#include "PickWriteHolder.h"
#include "ModelSaveFiles.h"
#include "SaveKillPoints.h"
#include "TestSupport.h"
#include "TwoShotDataset.h"

#include <sys/stat.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaMethod>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

namespace fs = std::filesystem;

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// A project folder with helpers that lay out merges and datasets the way the builder leaves them.
struct Project {
    // Declared before root, because members are initialised in declaration order and root takes
    // its text from dir. Swapping the two would read a folder that has not been constructed yet.
    TempDir dir;
    std::string root = dir.str();

    // Only builds the text, so it can also be used to check that a folder was never made:
    // merge("M") is root + "/Merges/M".
    std::string merge(const std::string& name) const { return root + "/Merges/" + name; }

    // The merge lives only inside the lambda, so its destructor has run before this returns. The
    // files on disk are then those of a closed merge, and a test can overwrite them without an
    // open object writing its own copy back later.
    void create(const std::string& name, const std::string& method) const
    {
        capture([&] { Program_Merge m(name, root, method, true); });
    }

    // The parent folder is made first, and the returned path is what connection() stores under
    // "Path". The seismic flag is passed on twice, so a dataset made here has both of those parts
    // or neither.
    std::string dataset(const std::string& name, const std::string& order, bool seismic) const
    {
        const std::string path = root + "/Datasets/" + name;
        fs::create_directories(root + "/Datasets");
        capture([&] { writeTwoShotDataset(path, order, seismic, seismic, false); });
        return path;
    }

    // The merge's tables become the dataset's own, so every dataset ID maps onto itself.
    void tablesFrom(const std::string& name, const std::string& dataset) const
    {
        // Needs the files that dataset() wrote and the folder that create() made, so it is called
        // after both and before open(), which reads the merge's tables.
        capture([&] {
            TableFileManager(merge(name) + "/ShotTable", "Shot").table_save(qfs().table_read(dataset + "/shot.bin"));
            TableFileManager(merge(name) + "/StationTable", "Station")
                .table_save(qfs().table_read(dataset + "/station.bin"));
        });
    }

    // Writes one connection file by hand. The folder must match the merge's method, as in
    // "Seismic_DatasetConnections" for "DatasetMethod_Seismic", and the file name decides the
    // place in the loading order.
    void connection(const std::string& name, const std::string& folder, const std::string& file,
                    const std::string& dataset, const std::string& order, int id) const
    {
        auto s = DataStore::instance();
        s->value_put("Path", dataset);
        s->value_put("Order", order);
        // A negative id leaves the key out altogether instead of storing the number. The test of
        // damaged connections passes -1 to get a file without a ConnectionID.
        if (id >= 0)
            s->value_putInt64("ConnectionID", id);
        fs::create_directories(merge(name) + "/" + folder);
        qfs().dataStore_save(merge(name) + "/" + folder + "/" + file, s);
    }

    // Hands back the object even when the opening failed, so a caller that may meet a bad folder
    // checks valid(). The pointer is declared outside the lambda so that the merge outlives the
    // capture, which also means that its closing output is not captured here.
    std::shared_ptr<Program_Merge> open(const std::string& name, Captured* out = nullptr) const
    {
        std::shared_ptr<Program_Merge> m;
        const auto c = capture([&] { m = std::make_shared<Program_Merge>(name, root); });
        if (out)
            *out = c;
        return m;
    }
};

// Builds a table in memory from rows of easting, northing and elevation. The ID column takes the
// table's name, so "Shot" gives "ShotID", and the columns are asked for with their types before
// any row is added because the table starts without them.
std::shared_ptr<Table> geometryTable(const std::string& name, const std::vector<std::array<double, 3>>& rows)
{
    auto t = Table::instance(name);
    const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    const auto e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    const auto z = static_cast<size_t>(t->column_index("Elevation", DataType::Float64));
    for (size_t r = 0; r < rows.size(); ++r) {
        t->row_add();
        // IDs count up from 1000 in row order: the first row is 1000 and the third 1002. Later
        // tests look rows up by these numbers.
        t->putInt64(r, id, 1000 + static_cast<int64_t>(r));
        t->putDouble(r, e, rows[r][0]);
        t->putDouble(r, n, rows[r][1]);
        t->putDouble(r, z, rows[r][2]);
    }
    return t;
}

// Copies the first n bytes so that a record's start can be compared. The buffer must hold at least
// n bytes, since its length is not consulted.
Bytes head(const std::shared_ptr<Buffer>& b, size_t n)
{
    return Bytes(b->m_array, b->m_array + n);
}

} // namespace

// ---- construction ---------------------------------------------------------------------------------

TEST(Program_Merge, CreatingWritesAnEmptyMergeFolder)
{
    Project p;
    {
        // The pointer lives in an inner block, so the created merge is closed before the second
        // half of the test tries a name that must be refused.
        std::shared_ptr<Program_Merge> m;
        capture([&] { m = std::make_shared<Program_Merge>("M", p.root, "DatasetMethod_Seismic", true); });
        ASSERT_TRUE(m->valid());
        EXPECT_TRUE(m->m_created);
        // A merge that was just created has no order yet. One that is opened gets "Station" or
        // "Shot" as its primary order, as the opening tests show.
        EXPECT_EQ(m->m_orderPrimary, "");
        EXPECT_EQ(m->m_orderSecondary, "");
        EXPECT_EQ(m->m_path, p.merge("M"));
        EXPECT_EQ(m->m_datasetMethod, "DatasetMethod_Seismic");
        auto d = qfs().dataStore_read(p.merge("M") + "/Description.file");
        EXPECT_FALSE(d->value_get("Time", "").empty());
        EXPECT_EQ(d->value_get("DatasetMethod", ""), "DatasetMethod_Seismic");
        EXPECT_GT(fs::file_size(p.merge("M") + "/ModelGrid"), 0u);
        for (const char* folder : {"/ShotTable", "/StationTable"}) {
            EXPECT_TRUE(fs::is_directory(p.merge("M") + folder));
            EXPECT_TRUE(fs::is_empty(p.merge("M") + folder)) << folder;
        }
        EXPECT_FALSE(fs::exists(p.merge("M") + "/Seismic_DatasetConnections"));
        // With both orders empty the order table falls back to the shot table. It is the same
        // object that geometry_Shot() returns, not a copy, and it has no rows.
        auto order = m->geometry_OrderTable();
        EXPECT_EQ(order, m->geometry_Shot());
        EXPECT_EQ(order->row_count(), 0u);
        EXPECT_EQ(m->connector_count(), 0);
    }
    // A name that cannot be a folder creates nothing.
    std::shared_ptr<Program_Merge> bad;
    const auto c = capture([&] { bad = std::make_shared<Program_Merge>("../x", p.root, "DatasetMethod_PDS", true); });
    EXPECT_FALSE(bad->valid());
    EXPECT_EQ(c.reports, 1);
    // Both places are looked at because "../x" could go wrong in two ways: followed literally from
    // Merges it ends at root + "/x", and with the dots stripped it ends at "/Merges/x".
    EXPECT_FALSE(fs::exists(p.root + "/x"));
    EXPECT_FALSE(fs::exists(p.root + "/Merges/x"));
}

// An opening that finds no usable description still gives an object, but an invalid one that
// reports once, has no connectors and never writes. Each case is tried through the constructor and
// then through instance(), which returns null instead.
TEST(Program_Merge, NameWithoutReadableDescriptionGivesAnInvalidObjectAndNoFolder)
{
    Project p;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes; // written as "Description.file" unless `missing`
        bool missing;
    };
    // The cases are no folder at all, a description of zero bytes, and a file whose eight bytes
    // are the ones RangeTestsAndRecompute finds at the start of a stored range, so a record of
    // another kind under the description's name.
    const std::vector<Case> cases{{"Missing", {}, true},
                                  {"Empty", {}, false},
                                  {"Foreign", {0x64, 0x23, 0x07, 0x00, 0xe8, 0x03, 0x00, 0x00}, false}};
    for (const auto& c : cases) {
        const std::string file = p.merge(c.name) + "/Description.file";
        if (!c.missing) {
            fs::create_directories(p.merge(c.name));
            writeBytes(file, c.bytes);
        }
        Captured cap;
        {
            // Scoped so that the destructor runs before the folder is inspected. A closing that
            // wrote a description or a grid would then show up in the checks below.
            auto m = p.open(c.name, &cap);
            EXPECT_FALSE(m->valid()) << c.name;
            EXPECT_EQ(cap.reports, 1) << c.name << cap.out;
            EXPECT_TRUE(cap.has("no merge description: " + file)) << cap.out;
            EXPECT_EQ(m->connector_count(), 0);
            // Both calls would save on a valid merge. On an invalid one they must do nothing, or
            // the absent folder would come into being and the foreign file would be overwritten.
            m->history_add("x", false, false, true);
            m->dataStore_Save();
        }
        if (c.missing) {
            EXPECT_FALSE(fs::exists(p.merge(c.name)));
        } else {
            // Nothing beside the file came, and the file is as it was.
            EXPECT_EQ(std::distance(fs::directory_iterator(p.merge(c.name)), fs::directory_iterator()), 1) << c.name;
            EXPECT_EQ(readBytes(file), c.bytes) << c.name;
        }
        std::shared_ptr<Program_Merge> none;
        // The constructor cannot return null, so it marks the object invalid; instance() does the
        // check for the caller and hands out an empty pointer, again with one report.
        const auto again = capture([&] { none = Program_Merge::instance(c.name, p.root); });
        EXPECT_FALSE(none);
        EXPECT_EQ(again.reports, 1);
    }
    // A name that cannot be a folder is refused the same way.
    Captured cap;
    auto bad = p.open("..", &cap);
    EXPECT_FALSE(bad->valid());
    EXPECT_EQ(cap.reports, 1);
}

// Covers a merge made with the standard method and one whose description was replaced by an empty
// store. Both must open without a report, without making a connection folder, and with "Station"
// as primary and "Shot" as secondary order.
TEST(Program_Merge, OpeningWithoutDatasetMethodMakesNoConnectionAndStationOrder)
{
    Project p;
    p.create("Std", "DatasetMethod_Standard");
    p.create("None", "DatasetMethod_Seismic");
    // A description without the key reads as "DatasetMethod_Standard".
    qfs().dataStore_save(p.merge("None") + "/Description.file", DataStore::instance());
    for (const char* name : {"Std", "None"}) {
        Captured cap;
        auto m = p.open(name, &cap);
        ASSERT_TRUE(m->valid());
        EXPECT_EQ(cap.reports, 0) << cap.out;
        EXPECT_EQ(m->m_datasetMethod, "DatasetMethod_Standard");
        EXPECT_EQ(m->connector_count(), 0);
        EXPECT_FALSE(m->m_connected);
        EXPECT_FALSE(fs::exists(p.merge(name) + "/Seismic_DatasetConnections"));
        EXPECT_FALSE(fs::exists(p.merge(name) + "/PDS_DatasetConnections"));
        EXPECT_EQ(m->m_orderPrimary, "Station");
        EXPECT_EQ(m->m_orderSecondary, "Shot");
        EXPECT_EQ(m->geometry_OrderTable(), m->geometry_Station());
        EXPECT_EQ(m->geometry_Station()->name(), "Station");
    }
    // The store saved above had no such key and the fallback passed here is empty, so finding the
    // method shows that the default was written into the file by the opening or closing in the
    // loop.
    auto d = qfs().dataStore_read(p.merge("None") + "/Description.file");
    EXPECT_EQ(d->value_get("DatasetMethod", ""), "DatasetMethod_Standard");
}

// Three connections to one dataset, with the IDs 1, 2 and 10 in their file names. The tables are
// the dataset's own, so the connections can load, and the order stored as "Shot" must turn the
// merge from its station default.
TEST(Program_Merge, ConnectionsLoadInByteOrderAndSetThePrimaryOrder)
{
    Project p;
    const std::string ds = p.dataset("ds", "Shot", true);
    p.create("M", "DatasetMethod_Seismic");
    p.tablesFrom("M", ds);
    for (int n : {1, 2, 10})
        p.connection("M", "Seismic_DatasetConnections", "id_" + std::to_string(n) + ".connection", ds, "Shot", n);
    Captured cap;
    auto m = p.open("M", &cap);
    EXPECT_EQ(cap.reports, 0) << cap.out;
    ASSERT_EQ(m->connector_count(), 3);
    EXPECT_TRUE(m->m_connected);
    // File names are compared byte by byte, not by number. After "id_1" comes "." in one name and
    // "0" in the other, and "." is the smaller byte, so id_1 precedes id_10; id_2 comes last
    // because "2" is greater than "1".
    const std::vector<int> ids{1, 10, 2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m->connector_get(k)->m_connection_id, ids[static_cast<size_t>(k)]);
        EXPECT_TRUE(m->connector_get(k)->m_loaded);
    }
    EXPECT_EQ(m->m_orderPrimary, "Shot");
    EXPECT_EQ(m->m_orderSecondary, "Station");
    EXPECT_EQ(m->geometry_OrderTable(), m->geometry_Shot());
    EXPECT_EQ(m->geometry_Shot()->row_count(), 2u);

    // The two indices just outside the valid 0 to 2. Each must give a null connection and a single
    // report rather than reach past the list.
    for (int bad : {-1, 3}) {
        std::shared_ptr<Base_Connection> none;
        const auto c = capture([&] { none = m->connector_get(bad); });
        EXPECT_FALSE(none);
        EXPECT_EQ(c.reports, 1);
        EXPECT_TRUE(c.has("bad index"));
    }
}

// The counterpart for a dataset written without seismic and in station order. The connection sits
// in the folder of the PDS method, and loading it must make "Station" primary without a report.
TEST(Program_Merge, HeaderOnlyDatasetInStationOrderGivesStationPrimary)
{
    Project p;
    const std::string ds = p.dataset("pds", "Station", false);
    p.create("M", "DatasetMethod_PDS");
    p.tablesFrom("M", ds);
    p.connection("M", "PDS_DatasetConnections", "id_1000.connection", ds, "Station", 1000);
    Captured cap;
    auto m = p.open("M", &cap);
    EXPECT_EQ(cap.reports, 0) << cap.out;
    ASSERT_EQ(m->connector_count(), 1);
    EXPECT_TRUE(m->connector_get(0)->m_loaded);
    EXPECT_EQ(m->m_orderPrimary, "Station");
    EXPECT_EQ(m->m_orderSecondary, "Shot");
}

// Four files, of which only the first can load: id_1 takes ID 5, id_2 repeats it, id_3 has no ID
// and id_4 cannot be read. The unloaded ones keep their place in the list, so the indices still
// follow the files.
TEST(Program_Merge, DuplicateMissingOrDamagedConnectionIDsLeaveTheirConnectionUnloaded)
{
    Project p;
    const std::string ds = p.dataset("ds", "Shot", true);
    p.create("M", "DatasetMethod_Seismic");
    p.tablesFrom("M", ds);
    const std::string folder = "Seismic_DatasetConnections";
    p.connection("M", folder, "id_1.connection", ds, "Shot", 5);
    p.connection("M", folder, "id_2.connection", ds, "Shot", 5);
    p.connection("M", folder, "id_3.connection", ds, "Shot", -1);
    writeBytes(p.merge("M") + "/" + folder + "/id_4.connection", {1, 2, 3, 4, 5, 6, 7, 8});
    Captured cap;
    auto m = p.open("M", &cap);
    ASSERT_EQ(m->connector_count(), 4);
    const std::vector<bool> loaded{true, false, false, false};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(m->connector_get(k)->m_loaded, loaded[static_cast<size_t>(k)]) << k;
    // One report for each of the three connections that stayed unloaded. The one that loaded is
    // enough to set the primary order.
    EXPECT_EQ(cap.reports, 3) << cap.out;
    EXPECT_TRUE(cap.has("duplicate ConnectionID 5: " + p.merge("M") + "/" + folder + "/id_2.connection"));
    EXPECT_TRUE(cap.has("unreadable connection file: " + p.merge("M") + "/" + folder + "/id_4.connection"));
    EXPECT_EQ(m->m_orderPrimary, "Shot");
}

TEST(Program_Merge, ConnectionsLoadOnThreadsOfTheirOwn)
{
    Project p;
    const std::string ds = p.dataset("ds", "Shot", true);
    p.create("M", "DatasetMethod_Seismic");
    p.tablesFrom("M", ds);
    for (int n = 1; n <= 4; ++n)
        p.connection("M", "Seismic_DatasetConnections", "id_" + std::to_string(n) + ".connection", ds, "Shot", n);

    // Every loading thread waits until all four have started: only loads that run side by side
    // all get through. The datasets are small: each load is made worth a thread of its own.
    Program_Merge::s_loadBytesPerThread = 1;
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    bool allMet = true;
    // Waiting releases the mutex, so the other loading threads can enter and count themselves. If
    // fewer than four ever run together, the twenty-second limit ends the wait and clears allMet,
    // so the test fails instead of hanging.
    Program_Merge::s_connectionLoadHook = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        cv.notify_all();
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived >= 4; }))
            allMet = false;
    };
    auto m = p.open("M");
    // The hook is static and refers to this test's locals by reference. Left in place, it would be
    // called by the next merge that loads connections, after those locals are gone; the thread
    // share is put back for the same reason of shared state.
    Program_Merge::s_connectionLoadHook = nullptr;
    Program_Merge::s_loadBytesPerThread = Program_Merge::LoadBytesPerThread;
    EXPECT_EQ(arrived, 4);
    EXPECT_TRUE(allMet);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(m->connector_get(k)->m_loaded);
}

// Checks the thread rule first as plain arithmetic through loadThreads(), then as behaviour, by
// opening a merge of four connections under two different shares and recording which threads did
// the loading.
TEST(Program_Merge, LoadingThreadsFollowTheDatasetsWork)
{
    // The rule: one thread per share of geometry bytes, at least one, at most one per load and
    // the machine's cap.
    struct Rule {
        int32_t loads;
        int64_t bytes;
        int32_t threads;
    };
    const int64_t share = Program_Merge::LoadBytesPerThread;
    const int32_t cap = BoundedRunner::cap();
    // Whole shares count: 3 * share - 1 bytes hold two of them, so four loads get two threads,
    // while share - 1 bytes hold none and are raised to one thread. Forty shares with four loads
    // stop at four, and a single load never gets more than one, however large.
    for (const Rule r : {Rule{0, 0, 1}, Rule{1, 100 * share, 1}, Rule{4, 0, 1}, Rule{4, share - 1, 1},
                         Rule{4, 2 * share, std::min(2, cap)}, Rule{4, 3 * share - 1, std::min(2, cap)},
                         Rule{4, 40 * share, std::min(4, cap)}, Rule{1000, 100000 * share, cap}})
        EXPECT_EQ(Program_Merge::loadThreads(r.loads, r.bytes), r.threads) << r.loads << " loads, " << r.bytes;

    Project p;
    const std::string ds = p.dataset("ds", "Shot", true);
    p.create("M", "DatasetMethod_Seismic");
    p.tablesFrom("M", ds);
    for (int n = 1; n <= 4; ++n)
        p.connection("M", "Seismic_DatasetConnections", "id_" + std::to_string(n) + ".connection", ds, "Shot", n);
    // The geometry of one dataset. The four connections all point to that dataset, so the opening
    // weighs 4 * bytes, and a share of 2 * bytes divides this into two threads.
    const auto bytes = static_cast<int64_t>(fs::file_size(ds + "/shot.bin") + fs::file_size(ds + "/station.bin"));

    // Each load notes its thread and how many loads run beside it. Where two threads are
    // expected, a load waits for a second one to start, so that both are seen; one thread is
    // told by its identity (the opening thread's), which needs no wait.
    std::mutex mutex;
    std::condition_variable cv;
    std::set<std::thread::id> threads;
    int running = 0, most = 0, arrived = 0;
    bool waitForTwo = false;
    // Runs on the loading threads, so the shared counters are touched only under the mutex. A load
    // stays counted in running while it waits, which is what lets most reach two.
    Program_Merge::s_connectionLoadHook = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        ++arrived;
        most = std::max(most, ++running);
        cv.notify_all();
        // With waitForTwo off the condition holds at once and the load goes straight on. With it
        // on, the first load stays here until a second has arrived, so a fast first thread cannot
        // finish all four by itself.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return !waitForTwo || arrived >= 2; });
        --running;
    };
    struct Case {
        int64_t perThread;
        int threads;
    };
    // Four small datasets at the built-in share: one after another on the opening thread. At a
    // share of two datasets' geometry: two threads.
    for (const Case c : {Case{Program_Merge::LoadBytesPerThread, 1}, Case{2 * bytes, std::min(2, cap)}}) {
        Program_Merge::s_loadBytesPerThread = c.perThread;
        threads.clear();
        // The hook serves both cases, so its counters start again before each opening. They are
        // written without the lock here because no loading thread is running yet.
        running = most = arrived = 0;
        waitForTwo = c.threads > 1;
        auto m = p.open("M");
        EXPECT_EQ(arrived, 4) << c.perThread;
        EXPECT_EQ(most, c.threads) << c.perThread;
        EXPECT_EQ(static_cast<int>(threads.size()), c.threads) << c.perThread;
        if (c.threads == 1) {
            EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(m->connector_get(k)->m_loaded) << k;
    }
    Program_Merge::s_connectionLoadHook = nullptr;
    Program_Merge::s_loadBytesPerThread = Program_Merge::LoadBytesPerThread;
}

// ---- description, grid, range and geometry ---------------------------------------------------------

TEST(Program_Merge, DefaultNodeSpacingFollowsTheUnitsExactly)
{
    Project p;
    std::shared_ptr<Program_Merge> m;
    capture([&] { m = std::make_shared<Program_Merge>("M", p.root, "DatasetMethod_Standard", true); });
    EXPECT_DOUBLE_EQ(m->defaultNodeSpacing(), 100.0);
    // Nothing set the units beforehand; asking for the spacing is what leaves the default "Feet"
    // in the description.
    EXPECT_EQ(m->m_description->value_get("Units"), "Feet");
    struct Case {
        const char* units;
        double spacing;
    };
    // The comparison is exact and sensitive to case: only "Meters" gives 25, while "meters" falls
    // through to the 100 that feet get.
    for (const Case c : {Case{"Meters", 25.0}, Case{"meters", 100.0}, Case{"Feet", 100.0}}) {
        m->m_description->value_put("Units", c.units);
        EXPECT_DOUBLE_EQ(m->defaultNodeSpacing(), c.spacing) << c.units;
    }
}

// Refitting is for grids too small to be of use, and needs both geometry tables to fit to. The
// tables are saved before the opening so that the merge has them loaded when grid_get() is called.
TEST(Program_Merge, GridGetRefitsSmallGridsOnlyWithBothTablesLoaded)
{
    Project p;
    p.create("M", "DatasetMethod_Standard");
    capture([&] {
        TableFileManager(p.merge("M") + "/ShotTable", "Shot")
            .table_save(geometryTable("Shot", {{0, 0, 5}, {1000, 800, 5}}));
        TableFileManager(p.merge("M") + "/StationTable", "Station")
            .table_save(geometryTable("Station", {{100, 100, 5}, {900, 700, 5}}));
    });
    auto m = p.open("M");
    struct Case {
        int nx, ny;
        bool refit;
    };
    for (const Case c : {Case{10, 19, true}, Case{10, 20, false}}) {
        // The two sizes sit on either side of the limit: 10 by 19 makes 190 nodes and is refitted,
        // 10 by 20 makes 200 and is kept. The spacing of 7 is a marker that shows whether the grid
        // was touched.
        m->m_grid->set(0, 0, 7, 0, c.nx, c.ny);
        capture([&] { m->grid_get(); });
        const bool same = m->m_grid->m_nodeCountX == c.nx && m->m_grid->m_nodeCountY == c.ny &&
                          m->m_grid->m_nodeSpacingH == 7;
        EXPECT_EQ(!same, c.refit) << c.nx << "x" << c.ny;
    }
    // A created merge has no tables loaded: nothing to fit to.
    std::shared_ptr<Program_Merge> fresh;
    capture([&] { fresh = std::make_shared<Program_Merge>("N", p.root, "DatasetMethod_Standard", true); });
    fresh->m_grid->set(0, 0, 7, 0, 10, 19);
    fresh->grid_get();
    EXPECT_EQ(fresh->m_grid->m_nodeCountY, 19);
}

// First sets the ranges by hand to test the overlap rules on their own, then has them recomputed
// from the tables and checks that the result is stored in the description and returns with the
// next opening.
TEST(Program_Merge, RangeTestsAndRecompute)
{
    Project p;
    p.create("M", "DatasetMethod_Standard");
    auto shots = geometryTable("Shot", {{10, 30, 0}, {20, 40, 0}, {-500, -500, 0}});
    const auto killed = static_cast<size_t>(shots->column_index("Killed", DataType::Int32));
    // The third shot lies far outside the others, at -500 in both directions. Marked as killed, it
    // must not stretch the range.
    shots->putInt32(2, killed, 1);
    capture([&] {
        TableFileManager(p.merge("M") + "/ShotTable", "Shot").table_save(shots);
        TableFileManager(p.merge("M") + "/StationTable", "Station").table_save(geometryTable("Station", {{15, 50, 0}}));
    });
    auto m = p.open("M");

    struct Segment {
        double low;
        bool overlaps;
    };
    // The segment runs from 0 to 10 in both directions. Against a range starting at 10 it touches
    // the edge, which counts as overlap; against one starting at 10.5 it does not. Reversing the
    // line's ends must give the same answer.
    for (const Segment s : {Segment{10, true}, Segment{10.5, false}}) {
        for (const auto& r : {m->m_rangeX, m->m_rangeY}) {
            r->m_valid = true;
            r->m_min = s.low;
            r->m_max = 20;
        }
        EXPECT_EQ(m->range_LineSegment(0, 0, 10, 10), s.overlaps) << s.low;
        EXPECT_EQ(m->range_LineSegment(std::make_shared<Line>(10, 10, 0, 0)), s.overlaps) << s.low;
    }
    EXPECT_FALSE(m->range_LineSegment(std::shared_ptr<Line>()));
    // Both points lie inside the range of 10.5 to 20 left by the loop above, yet two points
    // enclose nothing and are refused. The third point alone turns the answer to true.
    auto two = std::make_shared<Polygon>();
    two->add(12, 12);
    two->add(15, 15);
    EXPECT_FALSE(m->range_Polygon(two));
    two->add(12, 15);
    EXPECT_TRUE(m->range_Polygon(two));
    EXPECT_FALSE(m->range_Polygon(nullptr));

    auto x = m->m_rangeX;
    bool valid = false;
    // Replaces the values set by hand above. The pointer taken before it shows that the range
    // object is kept, so code holding that object sees the new limits.
    capture([&] { valid = m->range_Recompute(); });
    EXPECT_TRUE(valid);
    EXPECT_EQ(m->range_X(), x); // the same object, recomputed in place
    // Easting covers 10 and 20 from the live shots and 15 from the station, giving 10 to 20.
    // Northing covers 30 and 40 from the shots and 50 from the station, giving 30 to 50, so both
    // tables contribute.
    EXPECT_DOUBLE_EQ(x->m_min, 10);
    EXPECT_DOUBLE_EQ(x->m_max, 20);
    EXPECT_DOUBLE_EQ(m->range_Y()->m_min, 30);
    EXPECT_DOUBLE_EQ(m->range_Y()->m_max, 50);
    // Read from disk while the merge is still open, which shows that the recompute itself saves
    // the ranges and does not leave them to the closing.
    auto d = qfs().dataStore_read(p.merge("M") + "/Description.file");
    for (const char* key : {"RangeX", "RangeY"}) {
        ASSERT_TRUE(d->buffer_exists(key)) << key;
        EXPECT_EQ(head(d->buffer_get(key), 8), Bytes({0x64, 0x23, 0x07, 0x00, 0xe8, 0x03, 0x00, 0x00})) << key;
    }
    // The stored ranges come back at the next opening.
    m.reset();
    auto again = p.open("M");
    EXPECT_TRUE(again->m_rangeY->m_valid);
    EXPECT_DOUBLE_EQ(again->m_rangeY->m_max, 50);
}

// A table that lacks some of the derived columns is completed at loading and saved; one that has
// its initial positions and depths is left alone. The shot table plays the first part and the
// station table the second.
TEST(Program_Merge, GeometryLoadCompletesInitialPositionsAndDepths)
{
    Project p;
    p.create("M", "DatasetMethod_Standard");
    auto shots = geometryTable("Shot", {{10, 20, 5}, {30, 40, 6}});
    // Deliberately wrong values, with the elevation left out. The gap makes the load fill the
    // initial position anew from the current one, so the first shot ends at 10 and 20 and not at
    // the 1 and 2 set here.
    shots->setColumn_Double("Easting_Initial", 1);
    shots->setColumn_Double("Northing_Initial", 2);
    auto stations = geometryTable("Station", {{1, 2, 3}});
    // All five columns are present, so the value 7 must survive the opening. Had the load
    // recomputed them, the first station would show its easting of 1.
    for (const char* c : {"Easting_Initial", "Northing_Initial", "Elevation_Initial", "WaterDepth", "Depth"})
        stations->setColumn_Double(c, 7);
    capture([&] {
        TableFileManager(p.merge("M") + "/ShotTable", "Shot").table_save(shots);
        TableFileManager(p.merge("M") + "/StationTable", "Station").table_save(stations);
    });
    auto m = p.open("M");

    // What the folder now holds, read by a manager of its own.
    auto stored = TableFileManager::table_read(p.merge("M") + "/ShotTable", "Shot");
    for (const auto& t : {m->geometry_Shot(), stored}) {
        ASSERT_EQ(t->row_count(), 2u);
        for (size_t r = 0; r < 2; ++r) {
            EXPECT_DOUBLE_EQ(t->getDouble(r, t->column_index("Easting_Initial", DataType::Float64)), r ? 30 : 10);
            EXPECT_DOUBLE_EQ(t->getDouble(r, t->column_index("Northing_Initial", DataType::Float64)), r ? 40 : 20);
            EXPECT_DOUBLE_EQ(t->getDouble(r, t->column_index("Elevation_Initial", DataType::Float64)), r ? 6 : 5);
            for (const char* c : {"DistanceMoved", "DirectionMoved", "WaterDepth", "Depth"})
                EXPECT_DOUBLE_EQ(t->getDouble(r, t->column_index(c, DataType::Float64)), 0) << c;
        }
    }
    // A table with every column is left as it was.
    auto st = m->geometry_Station();
    EXPECT_DOUBLE_EQ(st->getDouble(0, st->column_index("Easting_Initial", DataType::Float64)), 7);
    EXPECT_FALSE(st->column_exists("DistanceMoved"));

    EXPECT_FALSE(m->geometry_Shot()->column_exists("Polarity"));
    // The reload adds what the opening had not: it confirms the killed and polarity columns in
    // both tables, with 0 and 1 as starting values, and saves them, as the fresh reads below show.
    m->geometry_reload();
    for (const char* folder : {"/ShotTable", "/StationTable"}) {
        // Adding 1 steps over the leading slash, so "/ShotTable" is compared as "ShotTable" and
        // picks the table name "Shot"; the other folder picks "Station".
        auto t = TableFileManager::table_read(p.merge("M") + folder, folder + 1 == std::string("ShotTable") ? "Shot" : "Station");
        ASSERT_TRUE(t->column_exists("Killed")) << folder;
        ASSERT_TRUE(t->column_exists("Polarity")) << folder;
        EXPECT_EQ(t->getInt32(0, t->column_index("Killed", DataType::Int32)), 0);
        EXPECT_EQ(t->getInt32(0, t->column_index("Polarity", DataType::Int32)), 1);
    }
    EXPECT_EQ(m->geometry_Shot()->getInt32(1, m->geometry_Shot()->column_index("Polarity", DataType::Int32)), 1);
}

// The closing prints one line with the merge's name and makes sure that both files are there, with
// the description as it stands in memory.
TEST(Program_Merge, DestructorPrintsAndRewritesDescriptionAndGrid)
{
    Project p;
    p.create("M", "DatasetMethod_Standard");
    auto m = p.open("M");
    m->m_description->value_put("WaterVelocity", "1500");
    // With both files gone, their presence after the reset can only come from the destructor. The
    // grid was not edited, so this also shows that an absent file is written even when nothing in
    // it changed.
    fs::remove(p.merge("M") + "/Description.file");
    fs::remove(p.merge("M") + "/ModelGrid");
    const auto c = capture([&] { m.reset(); });
    EXPECT_TRUE(c.printed("Program_Merge::~Program_Merge() M")) << c.out;
    EXPECT_TRUE(fs::exists(p.merge("M") + "/ModelGrid"));
    EXPECT_EQ(qfs().dataStore_read(p.merge("M") + "/Description.file")->value_get("WaterVelocity", ""), "1500");
}

// What a closing writes: nothing it did not change, so that a reader's copy never goes back over
// another process's save and a disk that may only be read stays as it is.
TEST(Program_Merge, AMergeThatOnlyReadWritesNoneOfItsFilesAndKeepsAnotherProcesssSave)
{
    Project p;
    p.create("M", "DatasetMethod_Standard");
    {
        // A settling pass: the first use of a merge writes what it works out, and grid_save()
        // makes sure that grid.csv exists. Without it, the readings below would have a reason to
        // write and the comparison would fail.
        auto m = p.open("M");
        capture([&] {
            m->grid_save();
            // What a reader works out once (the survey's range, the units' default) is kept.
            m->range_X();
            m->defaultNodeSpacing();
            m.reset();
        });
    }
    const std::string folder = p.merge("M");
    const std::vector<std::string> files{folder + "/ModelGrid", folder + "/Description.file", folder + "/grid.csv"};
    // Set back in time, so that any write of them shows in their times whatever the clock's grain.
    struct Stamp {
        // The three fields catch different kinds of writing: a file renamed over the old one
        // changes the inode, a write in place changes the time, and the bytes show whether the
        // content moved.
        ino_t inode;
        int64_t modified;
        std::string bytes;
        bool operator==(const Stamp&) const = default;
    };
    auto stampOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return Stamp{st.st_ino, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     readFile(path)};
    };
    std::vector<Stamp> before;
    for (const auto& file : files) {
        // One entry for the access time and one for the modification time. The stamp is taken only
        // after both are set, so the old time is part of what must stay.
        const struct timespec old[2] = {{946684800, 0}, {946684800, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0) << file;
        before.push_back(stampOf(file));
    }

    // Read and closed, twice over, with a look at what a reader asks of it.
    for (int i = 0; i < 2; ++i) {
        auto m = p.open("M");
        ASSERT_TRUE(m && m->valid());
        capture([&] {
            m->range_X();
            m->defaultNodeSpacing();
            m.reset();
        });
    }
    for (size_t k = 0; k < files.size(); ++k)
        EXPECT_TRUE(stampOf(files[k]) == before[k]) << files[k] << " was written by a merge that only read it";

    // Two openings of one merge: the one that saved is kept when the one that only read closes after it.
    auto reader = p.open("M");
    // Both objects read the files before either changes them, so the reader holds the old
    // description and grid throughout.
    auto writer = p.open("M");
    ASSERT_TRUE(reader && writer);
    writer->m_description->value_put("WaterVelocity", "1500");
    writer->m_grid->m_inlineAtOrigin = 4321;
    // The order is the point: the reader closes last, when its copy is out of date. If its
    // destructor wrote without having changed anything, the velocity and the inline number saved
    // by the writer would be lost.
    capture([&] {
        writer->grid_save();
        writer.reset();
        reader.reset();
    });
    EXPECT_EQ(qfs().dataStore_read(folder + "/Description.file")->value_get("WaterVelocity", ""), "1500");
    ModelGrid grid;
    capture([&] { grid.read(folder + "/ModelGrid"); });
    EXPECT_EQ(grid.m_inlineAtOrigin, 4321);
    std::string corners;
    ASSERT_TRUE(qfs().ascii_read_text(folder + "/grid.csv", corners));
    // The corner file begins with the inline number at the origin, so its first five characters
    // tell whether the writer's grid is still the one on disk.
    EXPECT_EQ(corners.substr(0, 5), "4321,") << corners;
}

// ---- side records -----------------------------------------------------------------------------------

TEST(Program_Merge, HistoryAndPickModificationHistory)
{
    Project p;
    p.create("M", "DatasetMethod_Standard");
    auto m = p.open("M");
    // The two true flags put a blank entry and one further line before the text, which makes three
    // entries. The last flag is false, so nothing reaches the disk until history_save() is called.
    m->history_add("done", true, true, false);
    ASSERT_EQ(m->m_history.size(), 3u);
    EXPECT_EQ(m->m_history[0], " ");
    EXPECT_EQ(m->m_history[2], "done");
    EXPECT_FALSE(fs::exists(p.merge("M") + "/History.txt"));
    m->history_save();
    const auto read = m->history_read();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], " ");
    EXPECT_EQ(read[1], m->m_history[1]);
    EXPECT_EQ(read[2], "done");

    // A null store adds nothing, not even the heading lines that the flags ask for, so the count
    // stays at three.
    m->history_add(std::shared_ptr<DataStore>(), "Options", true, true, true);
    EXPECT_EQ(m->m_history.size(), 3u);
    auto store = DataStore::instance();
    store->value_put("Key", "Value");
    // One key adds at least two lines, since the count must go from three to more than four. With
    // the last flag true the file is saved at once and holds as many lines as the memory does.
    capture([&] { m->history_add(store, "Options", false, false, true); });
    EXPECT_GT(m->m_history.size(), 4u);
    EXPECT_EQ(m->history_read().size(), m->m_history.size());

    // Each call writes the table itself: it is read back from disk below while the merge is still
    // open and without any save in between.
    m->pickModHistory_add("Pick_User", "Snap", "a.txt");
    m->pickModHistory_add("Pick_Back1", "Copy", "b.txt");
    auto t = qfs().table_read(p.merge("M") + "/PickModHistory.tbl");
    ASSERT_EQ(t->row_count(), 2u);
    EXPECT_EQ(t->name(), "PickModHistory");
    for (const char* c : {"Name", "Action", "File"})
        EXPECT_EQ(t->column_datatype(c), DataType::Text) << c;
    EXPECT_EQ(t->getString(1, static_cast<size_t>(t->column_index("Action", DataType::Text))), "Copy");
    // A reopened merge continues the same table.
    m.reset();
    EXPECT_EQ(p.open("M")->m_pickModHistory->row_count(), 2u);
}

// The selection polygon that jobs read while a window rewrites it: a new file flushed to the
// disk, renamed over the old one, then the folder flushed.
TEST(Program_Merge, PolygonReplacedWholeAndFlushed)
{
    Project p;
    p.create("M", "DatasetMethod_Seismic");
    auto m = p.open("M");
    ASSERT_TRUE(m->valid());
    // Resolved to its real path, because it is compared as text with the folder that the spy
    // records.
    const std::string folder = fs::canonical(p.merge("M")).string();
    const std::string path = folder + "/polygon.csv";
    // A null polygon still writes a file. That gives the test an inode to know the old file by
    // when the next save replaces it.
    m->polygon_temp_put(nullptr);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const ino_t old = st.st_ino;

    auto triangle = std::make_shared<Polygon>();
    triangle->add(0, 0);
    triangle->add(10, 0);
    triangle->add(0, 10);
    // Set up after the first save, so the two flushes counted below belong to the triangle's save
    // alone.
    FlushSpy spy;
    m->polygon_temp_put(triangle);
    ASSERT_EQ(spy.m_flushes.size(), 2u);
    const auto& file = spy.m_flushes[0];
    const auto& dir = spy.m_flushes[1];
    EXPECT_EQ(file.what, FlushSpy::What::File);
    EXPECT_EQ(file.bytes, readBytes(path)) << "the whole new file was flushed";
    // Each flush carries the folder's names and inodes as they were at that moment. At the first,
    // the name still leads to the old file; at the second, it leads to the inode that was flushed
    // first. Together they prove the order of flush, rename, flush.
    EXPECT_EQ(file.folder.at("polygon.csv"), old) << "before the rename";
    EXPECT_EQ(dir.what, FlushSpy::What::Folder);
    EXPECT_EQ(dir.path, folder);
    EXPECT_EQ(dir.folder.at("polygon.csv"), file.inode) << "after the rename";
    m->polygon_temp_reload();
    EXPECT_EQ(m->polygon_temp_get()->size(), 3);
}

// Takes the small side records through the same round: what an empty or null input gives, when the
// file first appears, and what returns when the merge is opened again.
TEST(Program_Merge, LocationsPolygonStaticsOptionsAndCoverage)
{
    Project p;
    p.create("M", "DatasetMethod_Standard");
    auto m = p.open("M");

    std::shared_ptr<Location> empty;
    // An index outside the empty list gives a blank location with one report, not a null pointer,
    // so a caller can read its fields without a check.
    const auto bad = capture([&] { empty = m->location_get(0); });
    EXPECT_EQ(bad.reports, 1);
    EXPECT_TRUE(bad.has("bad index"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->m_name.empty());
    const auto added = capture([&] { m->location_add(5, 6, "Well A"); });
    EXPECT_TRUE(added.printed("Program_Merge::location_add call location_save"));
    EXPECT_TRUE(added.printed("Program_Merge::location_add done"));
    EXPECT_EQ(head(qfs().buffer_read_file(p.merge("M") + "/locations"), 4), Bytes({0x32, 0x63, 0x04, 0x00}));

    // Clearing the polygon leaves a file of zero bytes rather than none, and a merge that holds no
    // usable polygon says so through polygon_temp_valid().
    m->polygon_temp_put(nullptr);
    EXPECT_TRUE(fs::exists(p.merge("M") + "/polygon.csv"));
    EXPECT_EQ(fs::file_size(p.merge("M") + "/polygon.csv"), 0u);
    EXPECT_FALSE(m->polygon_temp_valid());
    auto triangle = std::make_shared<Polygon>();
    triangle->add(0, 0);
    triangle->add(10, 0);
    triangle->add(0, 10);
    m->polygon_temp_put(triangle);
    // The reload builds a new object from the file, which is how the test knows that the three
    // points came from disk and not from the triangle it passed in.
    m->polygon_temp_reload();
    EXPECT_NE(m->polygon_temp_get(), triangle);
    EXPECT_EQ(m->polygon_temp_get()->size(), 3);
    EXPECT_TRUE(m->polygon_temp_valid());

    // Before anything is saved each call gives a new store, so an edit to one does not show in
    // another, and asking alone makes no file. Edits count only once they are handed to
    // statics_OptionsSave().
    auto first = m->statics_Options();
    first->value_put("A", "1");
    auto second = m->statics_Options();
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->value_exists("A"));
    EXPECT_FALSE(fs::exists(p.merge("M") + "/StaticsOptions"));
    m->statics_OptionsSave(first);
    EXPECT_EQ(m->statics_Options()->value_get("A", ""), "1");

    // Unlike the statics options, the coverage is made once and then shared, with the grid's node
    // spacing as its bin size. It too stays off the disk until it is saved.
    auto coverage = m->crudeRayCoverage_get();
    EXPECT_EQ(m->crudeRayCoverage_get(), coverage);
    EXPECT_DOUBLE_EQ(coverage->binSize(), m->m_grid->nodeSpacingH());
    EXPECT_FALSE(fs::exists(p.merge("M") + "/CrudeRayCover"));
    m->crudeRayCoverage_save();
    EXPECT_EQ(head(qfs().buffer_read_file(p.merge("M") + "/CrudeRayCover"), 4), Bytes({0xfe, 0x82, 0x99, 0x05}));

    // Everything comes back at the next opening.
    m.reset();
    auto again = p.open("M");
    ASSERT_EQ(again->location_count(), 1);
    EXPECT_EQ(again->location_get(0)->m_name, "Well A");
    EXPECT_DOUBLE_EQ(again->location_get(0)->m_y, 6);
    EXPECT_TRUE(again->polygon_temp_valid());
}

// One save writes the trend and its azimuth record but must signal only once, or listeners would
// redraw twice for a single edit. Reading replaces the held object, unless there is no file to
// read.
TEST(Program_Merge, MoveoutTrendSaveWritesBothRecordsAndSignalsOnce)
{
    Project p;
    p.create("M", "DatasetMethod_Standard");
    auto m = p.open("M");
    int emitted = 0;
    // A functor connected without a receiver object runs directly inside the emit, so the count is
    // already complete when the save returns and no event loop is needed.
    QObject::connect(m.get(), &Program_Merge::signal_trend_modified, [&] { ++emitted; });
    m->moveoutTrend_Save();
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(head(qfs().buffer_read_file(p.merge("M") + "/MoveoutTrend"), 4), Bytes({0x0d, 0xfe, 0x52, 0x00}));
    EXPECT_EQ(head(qfs().buffer_read_file(p.merge("M") + "/MoveoutTrend_Azimuth"), 4),
              Bytes({0xc4, 0x10, 0x9d, 0x00}));
    // Whole-buffer mode: the file is at least the buffer's first allocation.
    EXPECT_GE(fs::file_size(p.merge("M") + "/MoveoutTrend"), 200u);

    auto held = m->m_moveoutTrend;
    // Anyone who kept the earlier pointer goes on seeing the old trend after a read; the merge
    // must be asked again to get the new one.
    m->moveoutTrend_Read();
    EXPECT_NE(m->m_moveoutTrend, held);
    // A missing file leaves the held trend.
    fs::remove(p.merge("M") + "/MoveoutTrend");
    held = m->m_moveoutTrend;
    m->moveoutTrend_Read();
    EXPECT_EQ(m->m_moveoutTrend, held);
}

// Jobs read these files while windows rewrite them after every edit: each save is a new file
// renamed into place (a new inode), with the same bytes and no temporary file left behind.
TEST(Program_Merge, TrendAndPolygonSavesReplaceTheFileByRename)
{
    Project p;
    p.create("M", "DatasetMethod_Standard");
    auto m = p.open("M");
    const std::string folder = p.merge("M");
    auto inode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };

    // The first save only sets a starting point. The second one replaces a file that already
    // exists, which is the case that readers meet.
    m->moveoutTrend_Save();
    const auto trendSize = fs::file_size(folder + "/MoveoutTrend");
    const auto trendInode = inode(folder + "/MoveoutTrend");
    const auto azimuthInode = inode(folder + "/MoveoutTrend_Azimuth");
    m->moveoutTrend_Save();
    // A file rewritten in place would keep its inode. A new file is written beside the old one
    // while that still exists, so the two cannot share a number and a changed one proves the
    // replacement.
    EXPECT_NE(inode(folder + "/MoveoutTrend"), trendInode);
    EXPECT_NE(inode(folder + "/MoveoutTrend_Azimuth"), azimuthInode);
    EXPECT_EQ(fs::file_size(folder + "/MoveoutTrend"), trendSize);

    auto triangle = std::make_shared<Polygon>();
    triangle->add(1.5, 2);
    triangle->add(10, 0);
    triangle->add(0, 10);
    m->polygon_temp_put(triangle);
    const auto polygonInode = inode(folder + "/polygon.csv");
    m->polygon_temp_put(triangle);
    EXPECT_NE(inode(folder + "/polygon.csv"), polygonInode);

    // The grid too: a reader, or the opening after a kill, meets the old grid or the new one.
    capture([&] { m->grid_save(); });
    const auto gridInode = inode(folder + "/ModelGrid");
    const auto cornersInode = inode(folder + "/grid.csv");
    // Moves the grid so that the second save has a real change to write; otherwise an unchanged
    // inode could mean a skipped write as well as a write in place.
    m->m_grid->m_originX += 10;
    capture([&] { m->grid_save(); });
    EXPECT_NE(inode(folder + "/ModelGrid"), gridInode);
    EXPECT_NE(inode(folder + "/grid.csv"), cornersInode);
    std::vector<std::string> lines;
    qfs().ascii_read(folder + "/polygon.csv", lines, false);
    // The points are stored as text with six decimals, one per line, in the order they were added.
    EXPECT_EQ(lines, (std::vector<std::string>{"1.500000,2.000000", "10.000000,0.000000", "0.000000,10.000000"}));

    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// ---- signals ----------------------------------------------------------------------------------------

TEST(Program_Merge, SignalsInIndexOrderWithTheirArgumentTypes)
{
    // The list pins both the signatures and their order. A signal's index follows its declaration,
    // so one inserted in the middle shifts those after it and must be added here at the same
    // place.
    const QMetaObject& mo = Program_Merge::staticMetaObject;
    const std::vector<std::string> expected{
        "signal_trend_modified()",
        "signal_pick_event()",
        "signal_navigation()",
        "signal_selection()",
        "signal_polarity_flipped()",
        "signal_station_polarity_flipped(int64_t)",
        "signal_shot_polarity_flipped(int64_t)",
        "signal_shot_moved(int64_t)",
        "signal_station_moved(int64_t)",
        "signal_shot_killed(int64_t,bool)",
        "signal_station_killed(int64_t,bool)",
        "signal_shots_killed(std::vector<int64_t>,bool)",
        "signal_stations_killed(std::vector<int64_t>,bool)",
        "signal_traces_killed(std::vector<std::pair<int64_t,int64_t> >,bool)",
        "signal_database_modified()",
        "signal_picks_modified(std::shared_ptr<PickModData>)",
        "ipc_mergeCoordsUpdates()",
        "ipc_picksModified(std::string,std::shared_ptr<PickModData>)",
        "ipc_polygon_changed(std::string)",
        "ipc_line(double,double,double,double)",
        "ipc_selectShot(std::string,int64_t)",
        "ipc_selectStation(std::string,int64_t)",
        "ipc_selectLocation(std::string,double,double)",
        "ipc_selectTrace(std::string,int64_t,int64_t)",
        "signal_traces_reloaded()"};
    std::vector<std::string> signatures;
    // Starting at methodOffset() leaves out what QObject declares itself. Slots and invokable
    // methods are skipped by the type check, so only the signals of this class are compared.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        if (mo.method(i).methodType() == QMetaMethod::Signal)
            signatures.push_back(mo.method(i).methodSignature().toStdString());
    EXPECT_EQ(signatures, expected);
}

// A queued connection stores a copy of the arguments and delivers it later, which works only for
// types that Qt's meta-object system knows. The test sends a shared pointer, a vector and a string
// through one to show that they arrive whole.
TEST(Program_Merge, QueuedSignalsCarryTheirArgumentsAcrossThreads)
{
    // QCoreApplication keeps references to these, so they are declared before it and outlive it.
    // The application is needed for processEvents() to deliver anything.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    Project p;
    std::shared_ptr<Program_Merge> m;
    capture([&] { m = std::make_shared<Program_Merge>("M", p.root, "DatasetMethod_Standard", true); });
    // Lives on the test's own thread, so the queued functors run there and not on the sender's.
    // The variables they fill therefore need no lock.
    QObject receiver;
    std::shared_ptr<PickModData> gotRecord;
    std::vector<int64_t> gotList;
    bool gotKilled = false;
    std::string gotMerge;
    int64_t gotId = 0;
    QObject::connect(m.get(), &Program_Merge::signal_picks_modified, &receiver,
                     [&](std::shared_ptr<PickModData> pmd) { gotRecord = pmd; }, Qt::QueuedConnection);
    QObject::connect(m.get(), &Program_Merge::signal_shots_killed, &receiver,
                     [&](std::vector<int64_t> list, bool killed) {
                         gotList = list;
                         gotKilled = killed;
                     },
                     Qt::QueuedConnection);
    m->emit_ipc_selectShot(0); // direct: nobody listens yet
    QObject::connect(m.get(), &Program_Merge::ipc_selectStation, &receiver,
                     [&](std::string merge, int64_t id) {
                         gotMerge = merge;
                         gotId = id;
                     },
                     Qt::QueuedConnection);

    auto record = std::make_shared<PickModData>();
    // Emitting from another thread means that nothing can be delivered directly: the three calls
    // only queue their arguments.
    std::thread sender([&] {
        emit m->signal_picks_modified(record);
        emit m->signal_shots_killed({1001, 1003}, true);
        m->emit_ipc_selectStation(1042);
    });
    // The sender is finished before the first event is handled, so whatever arrives afterwards
    // comes from the stored copies. The loop then goes on until all three signals have been seen.
    sender.join();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return gotRecord && gotId != 0 && !gotList.empty();
    }));
    EXPECT_EQ(gotRecord, record);
    EXPECT_EQ(gotList, std::vector<int64_t>({1001, 1003}));
    EXPECT_TRUE(gotKilled);
    EXPECT_EQ(gotMerge, "M");
    EXPECT_EQ(gotId, 1042);
}

// ---- model registry ---------------------------------------------------------------------------------

namespace {

// A merge "M" whose tables hold four shots and four stations at elevation 100 inside a small grid.
std::shared_ptr<Program_Merge> registryMerge(const Project& p)
{
    p.create("M", "DatasetMethod_Standard");
    // Shots and stations share these four positions and both get the IDs 1000 to 1003. The largest
    // values, 41 and 35, stay inside smallGrid(), which reaches 50 by 40.
    const std::vector<std::array<double, 3>> points{{11, 11, 100}, {31, 21, 100}, {21, 31, 100}, {41, 35, 100}};
    capture([&] {
        TableFileManager(p.merge("M") + "/ShotTable", "Shot").table_save(geometryTable("Shot", points));
        TableFileManager(p.merge("M") + "/StationTable", "Station").table_save(geometryTable("Station", points));
    });
    return p.open("M");
}

// A grid of 6 by 5 nodes at a spacing of 10, with each node marked as covered by rays, so that
// models built on it have no part left out. Each call makes a new object, and no two models share
// one.
std::shared_ptr<ModelGrid> smallGrid()
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0, 6, 5);
    auto c = grid->arrayBool2D_get("RayPath_Coverage", false);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            c->put(i, j, true);
    return grid;
}

// Makes the parent folders first, so a test can lay out a whole model folder in one call. Empty
// text gives an empty file, which the listing test needs.
void writeFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    writeBytes(path, Bytes(text.begin(), text.end()));
}

} // namespace

// Follows one model through the cache: absent, read once, handed out again, replaced on request
// and deleted. The second argument of delayTime() asks for a fresh read, and false takes the
// cached object if there is one.
TEST(Program_MergeRegistry, DelayTimeModelsAreCachedReloadedAndDeleted)
{
    Project p;
    auto m = registryMerge(p);
    std::shared_ptr<Model_DT> none;
    capture([&] { none = m->delayTime("X", false); });
    EXPECT_FALSE(none);
    EXPECT_FALSE(m->delayTime_isOpen("X"));

    const std::string path = m->delayTime_path("X");
    EXPECT_EQ(path, p.merge("M") + "/DelayTime/X");
    fs::create_directories(path);
    // The constructor that takes a grid makes a new model in the folder. The object goes away at
    // the end of the statement, so the merge has to read the model from disk.
    capture([&] { std::make_shared<Model_DT>(path, "X", m->geometry_Shot(), m->geometry_Station(), smallGrid()); });
    capture([&] { m->location_add(1, 2, "A"); });

    std::shared_ptr<Model_DT> first, second, reloaded, after;
    capture([&] { first = m->delayTime("X", false); });
    ASSERT_TRUE(first);
    ASSERT_EQ(first->m_locations.size(), 1u);
    // The model gets a location object of its own with the same name, so editing the model's
    // locations cannot alter those of the merge.
    EXPECT_NE(first->m_locations[0], m->m_locations[0]);
    EXPECT_EQ(first->m_locations[0]->m_name, "A");
    // Every call hands the model fresh copies of the merge's locations, cached or not.
    capture([&] { m->location_add(3, 4, "B"); });
    capture([&] { second = m->delayTime("X", false); });
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->m_locations.size(), 2u);

    // A reload replaces the cached object instead of refreshing it, and later calls give the new
    // one. A caller that kept the first pointer still has a working but separate model.
    capture([&] { reloaded = m->delayTime("X", true); });
    EXPECT_NE(reloaded, first);
    capture([&] { after = m->delayTime("X", false); });
    EXPECT_EQ(after, reloaded);
    EXPECT_TRUE(m->delayTime_isOpen("X"));
    EXPECT_EQ(m->delayTime_list(), std::vector<std::string>{"X"});

    const auto deleted = capture([&] { m->delayTime_delete("X"); });
    EXPECT_EQ(deleted.reports, 0) << deleted.out;
    EXPECT_FALSE(m->delayTime_isOpen("X"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(m->delayTime_exists("X"));
    EXPECT_TRUE(fs::is_directory(p.merge("M") + "/DelayTime"));
    // Neither cached nor on disk: nothing visible happens.
    const auto again = capture([&] { m->delayTime_delete("X"); });
    EXPECT_EQ(again.reports, 0);
}

// A model that another run holds (a job that has it open) is not deleted: the call says why at
// once, the cached model stays and so does every file; let go, the model is deleted.
TEST(Program_MergeRegistry, DeleteKeepsAModelAnotherRunHolds)
{
    Project p;
    auto m = registryMerge(p);
    const std::string path = m->delayTime_path("X");
    fs::create_directories(path);
    capture([&] { std::make_shared<Model_DT>(path, "X", m->geometry_Shot(), m->geometry_Station(), smallGrid()); });
    std::shared_ptr<Model_DT> cached;
    capture([&] { cached = m->delayTime("X", false); });
    ASSERT_TRUE(cached);
    // Taken after the model has been read into the cache, so that the comparison in the loop sees
    // only what a refused deletion might have changed.
    const auto files = folderTree(path);
    for (const bool reading : {true, false}) {
        // Another process holds the folder until letGo() is called. It is called at the end of
        // each round, since the next kind of hold and the final deletion need the folder free.
        const auto letGo = heldByAnotherRun(path, reading);
        FolderRemoval::Refusal refusal;
        EXPECT_FALSE(m->delayTime_delete("X", &refusal));
        EXPECT_TRUE(refusal.held);
        EXPECT_EQ(refusal.reading, reading);
        // The refusal tells a hold by another process from one by this program. The cached model
        // opened above belongs to this program and does not stand in the way of the deletion.
        EXPECT_FALSE(refusal.thisProgram);
        EXPECT_EQ(refusal.why, "could not lock the folder " + path + ": it is being " +
                                   (reading ? "read" : "written") + " by another run");
        EXPECT_TRUE(m->delayTime_isOpen("X"));
        EXPECT_EQ(folderTree(path), files);
        letGo();
    }
    FolderRemoval::Refusal refusal;
    EXPECT_TRUE(m->delayTime_delete("X", &refusal)) << refusal.why;
    EXPECT_FALSE(m->delayTime_isOpen("X"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(folderEntries(p.merge("M") + "/DelayTime"), std::set<std::string>{});
}

namespace {

// One save of the model that changes every kind of file it has: its description, its history and
// a column of both tables, all to generation g.
bool saveGeneration(Model_DT& model, int g, std::string& reason)
{
    // Everything between the begin and the commit belongs to one save. A commit that is refused
    // returns false with the reason, and the caller decides whether that is a failure or the
    // expected result.
    model.save_setBegin();
    model.m_options->value_putInt64("Generation", g);
    model.dataStore_save();
    model.history_add("generation " + std::to_string(g), false, false, true);
    model.geom_columnInit("Generation", g);
    return model.save_setCommit(reason);
}

// What an opening of the folder reads of the generation: "<description> <history> <shots>
// <stations>", each the generation it holds.
std::string generationRead(Program_Merge& m, const std::string& folder)
{
    std::shared_ptr<Model_DT> model;
    // Opens the folder directly and not through delayTime(), so the answer comes from disk and the
    // merge's cache is neither used nor filled.
    capture([&] { model = std::make_shared<Model_DT>(folder, m.geometry_Shot(), m.geometry_Station()); });
    if (!model->m_refusal.empty())
        return "not read: " + model->m_refusal;
    // The history line is itself "generation 2", so a folder wholly at the second generation reads
    // "2 generation 2 2 2". Differing numbers would show a save that landed only in part.
    std::string read = std::to_string(model->m_options->value_getInt64("Generation", -1));
    read += model->m_history.empty() ? " none" : " " + model->m_history.back();
    for (const auto& t : {model->m_shotTable, model->m_stationTable})
        read += " " + (t->column_exists("Generation") ? std::to_string(int(t->getDouble(0, static_cast<size_t>(
                                                             t->column_index("Generation", DataType::Float64)))))
                                                      : std::string("none"));
    return read;
}

// A merge with the delay-time model "X" at generation 1, read once (an opening confirms columns
// of the tables it reads, straight: the save as every later reading finds it).
struct GenerationOne {
    // The order of the members matters: the merge is made from the project and the path from the
    // merge. In reverse, the merge closes while its temporary folder still exists.
    Project p;
    std::shared_ptr<Program_Merge> m = registryMerge(p);
    std::string path = m->delayTime_path("X");
    GenerationOne()
    {
        fs::create_directories(path);
        capture([&] {
            auto model = std::make_shared<Model_DT>(path, "X", m->geometry_Shot(), m->geometry_Station(), smallGrid());
            std::string reason;
            EXPECT_TRUE(saveGeneration(*model, 1, reason)) << reason;
        });
        EXPECT_EQ(generationRead(*m, path), "1 generation 1 1 1");
    }
};

// The clone as the window makes it on its worker: another run's hold refuses it at once.
bool cloneAsTheWindow(Program_Merge& m, const std::string& to, ModelFolderCopy::Refusal& refusal,
                      const ModelFolderCopy::Progress& progress = {})
{
    const FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
    bool made = false;
    const auto c = capture([&] { made = m.delayTime_clone("X", to, refusal, progress); });
    // A refusal is returned through the refusal argument and is not reported as an error, so the
    // count stays at zero whether or not the clone was made.
    EXPECT_EQ(c.reports, 0) << c.out;
    return made;
}

// The names in the merge's delay-time folder.
std::set<std::string> delayTimeEntries(const Project& p) { return folderEntries(p.merge("M") + "/DelayTime"); }

} // namespace

// Another run saves the model while the clone copies it: its save waits for the copy (as every
// writer of another program does) or, when it may not wait, is refused; either way the clone is
// the save it started from, whole, and the other run's save lands in the model afterwards. The
// other run is told to save once the copy has copied its first file.
TEST(Program_MergeRegistry, ACloneIsOneSaveOfTheModelWhateverAnotherRunSavesMeanwhile)
{
    for (const bool otherWaits : {true, false}) {
        SCOPED_TRACE(otherWaits ? "the other run waits" : "the other run may not wait");
        GenerationOne x;
        const Project& p = x.p;
        const auto& m = x.m;
        const std::string& path = x.path;
        // The model's files as they were before either run starts. The clone is compared with this
        // and not with the model, which the other run may have moved on by then.
        const auto one = savedModelFiles(path);
        // A child process that talks to the test in single characters. It opens the model first
        // and says "o", or "n" if refused, then waits for "s" before it saves and answers with one
        // line. Opening ahead of time leaves only the save to meet the copy.
        SteppedChild other([&](const SteppedChild::Side& side) {
            std::shared_ptr<Model_DT> model;
            capture([&] { model = std::make_shared<Model_DT>(path, m->geometry_Shot(), m->geometry_Station()); });
            side.say(model->m_refusal.empty() ? 'o' : 'n');
            if (side.hear() != 's')
                return 1;
            // The guard applies for as long as it exists, so it is built only for the run that may
            // not wait and lives until after the save.
            std::optional<FolderLock::NoWait> noWait;
            if (!otherWaits)
                noWait.emplace(FolderLock::NoWait::WritesToo);
            std::string reason;
            bool saved = false;
            capture([&] { saved = saveGeneration(*model, 2, reason); });
            side.sayLine(saved ? "saved" : "refused: " + reason);
            return 0;
        });
        ASSERT_EQ(other.next(), 'o');
        const std::string lockFile = path + "/" + FolderLock::FileName;
        bool told = false;
        bool savedDuringTheCopy = false;
        ModelFolderCopy::Refusal refusal;
        // The progress callback runs inside the copy, so as long as it does not return the copy is
        // stopped with its hold on the model. It acts once, on the first report with something
        // done.
        const bool made = cloneAsTheWindow(*m, "Y", refusal, [&](int64_t done, int64_t) {
            if (told || done == 0)
                return;
            told = true;
            other.tell('s');
            // Until the other run has saved, or been refused, or waits for the copy's hold.
            for (int polls = 0; polls < 120000; ++polls) {
                // An answer at this point means that the other run did not wait. For the run that
                // may not wait this is the expected refusal; for the waiting one it fails the
                // check on savedDuringTheCopy below.
                if (other.hasSaid()) {
                    savedDuringTheCopy = true;
                    return;
                }
                // A waiting entry on the model's lock file shows that the other run has reached
                // its save and is blocked. Only then does the copy go on, so the two are known to
                // have met.
                for (const LockLine& l : locksOn(lockFile))
                    if (l.waiting)
                        return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ADD_FAILURE() << "the other run neither saved nor waited";
        });
        ASSERT_TRUE(made) << refusal.why;
        ASSERT_TRUE(told);
        const std::string said = other.nextLine();
        EXPECT_EQ(other.wait(), 0);
        EXPECT_FALSE(savedDuringTheCopy && otherWaits) << said;
        const std::string clone = m->delayTime_path("Y");
        // No path may differ between the saved files of the clone and those of the model at
        // generation 1, even though the model itself may be at generation 2 by now.
        EXPECT_EQ(changedPaths(one, savedModelFiles(clone)), std::vector<std::string>{});
        EXPECT_EQ(generationRead(*m, clone), "1 generation 1 1 1");
        if (otherWaits) {
            EXPECT_EQ(said, "saved");
            EXPECT_EQ(generationRead(*m, path), "2 generation 2 2 2");
        } else {
            // The copy holds the model as every reading of it does, the folder's lock alone.
            EXPECT_EQ(said, "refused: could not lock the folder " + path + ": it is being written by another run");
            EXPECT_EQ(generationRead(*m, path), "1 generation 1 1 1");
        }
        EXPECT_EQ(delayTimeEntries(p), (std::set<std::string>{"X/", "Y/"}));
    }
}

// A clone asked for while another run holds the model (a job that has it open, a reading) is
// refused at once, naming the holder: nothing is made under the new name, nothing is left beside.
TEST(Program_MergeRegistry, ACloneOfAModelAnotherRunHoldsIsRefusedAtOnce)
{
    GenerationOne x;
    const auto& m = x.m;
    const std::string& path = x.path;
    const auto files = folderTree(path);
    for (const bool reading : {true, false}) {
        const auto letGo = heldByAnotherRun(path, reading);
        ModelFolderCopy::Refusal refusal;
        EXPECT_FALSE(cloneAsTheWindow(*m, "Y", refusal));
        EXPECT_TRUE(refusal.held);
        EXPECT_EQ(refusal.reading, reading);
        EXPECT_FALSE(refusal.thisProgram);
        // The name is free, so the refusal must come from the hold on the source and not claim
        // that the new name is taken.
        EXPECT_FALSE(refusal.taken);
        EXPECT_EQ(refusal.why, "could not lock the folder " + path + ": it is being " +
                                   (reading ? "read" : "written") + " by another run");
        EXPECT_EQ(delayTimeEntries(x.p), std::set<std::string>{"X/"});
        EXPECT_EQ(folderTree(path), files);
        letGo();
    }
    // With both holds released the same call succeeds, which shows that the refusals left nothing
    // behind that blocks the name.
    ModelFolderCopy::Refusal refusal;
    EXPECT_TRUE(cloneAsTheWindow(*m, "Y", refusal)) << refusal.why;
    EXPECT_EQ(changedPaths(savedModelFiles(path), savedModelFiles(m->delayTime_path("Y"))), std::vector<std::string>{});
}

// A clone killed at any point of its run (each report of its progress, each flush, each file
// renamed) leaves no model under the new name: the name stays free and unlisted, the merge's
// next opening removes what the killed run left beside the models, and the clone made again is
// whole (as is one that a kill met under its name, had it taken it).
TEST(Program_MergeRegistry, ACloneKilledAnywhereLeavesNoModelUnderItsNewName)
{
    GenerationOne x;
    const Project& p = x.p;
    const auto& m = x.m;
    const auto one = savedModelFiles(x.path);
    const std::string clone = m->delayTime_path("Y");
    struct Walk {
        const char* name;
        std::function<bool(long k)> killedAt;
    };
    // Runs the clone in a child and kills it at the k-th point. Without a kind of file event the
    // points are the progress reports, counted in the callback; otherwise saveKilledAt() does the
    // counting. The result is true only if the child was killed.
    const auto cloneKilled = [&](std::optional<SaveKillAt> at, long k) {
        const auto run = [&] {
            ModelFolderCopy::Refusal refusal;
            auto reports = std::make_shared<long>(0);
            cloneAsTheWindow(*m, "Y", refusal, [reports, at, k](int64_t, int64_t) {
                if (!at && ++*reports == k)
                    ::kill(::getpid(), SIGKILL);
            });
        };
        if (at)
            return saveKilledAt(*at, k, run);
        // The kill is sent to the process that runs the callback, so the clone must run in a child
        // or the test itself would end.
        SteppedChild child([&](const SteppedChild::Side&) {
            run();
            return 0;
        });
        // A child ended by a signal is given back as 128 plus the signal's number. A clone that
        // finishes first returns 0, which ends the walk.
        return child.wait() == 128 + SIGKILL;
    };
    const std::vector<Walk> walks = {
        {"at a report of its progress", [&](long k) { return cloneKilled(std::nullopt, k); }},
        {"after a file or folder flush", [&](long k) { return cloneKilled(SaveKillAt::FileFlush, k); }},
        {"after a file renamed into place", [&](long k) { return cloneKilled(SaveKillAt::FileRename, k); }},
    };
    for (const Walk& walk : walks) {
        long killed = 0;
        // Goes through the kill points one after another until k lies beyond the last, when the
        // clone runs to its end. The limit of 500 stops a walk that would never finish.
        for (long k = 1; k < 500 && walk.killedAt(k); ++k) {
            SCOPED_TRACE(std::string(walk.name) + " " + std::to_string(k));
            ++killed;
            std::set<std::string> models;
            // Names that begin with a dot are what a killed run leaves beside the models, and they
            // do not count as models themselves.
            for (const std::string& name : delayTimeEntries(p))
                if (name[0] != '.')
                    models.insert(name);
            // A kill after the clone got its name may leave it there, but then it must be
            // complete. There is no state between: either the name is absent or the whole model
            // stands under it.
            if (models.count("Y/")) {
                EXPECT_EQ(changedPaths(one, savedModelFiles(clone)), std::vector<std::string>{});
            } else {
                EXPECT_EQ(models, std::set<std::string>{"X/"});
                EXPECT_FALSE(m->delayTime_exists("Y"));
                EXPECT_EQ(m->delayTime_list(), std::vector<std::string>{"X"});
            }
            // Opening the merge is what clears the leftovers, so the plain folder listing now has
            // to match the models alone.
            auto opened = p.open("M");
            ASSERT_TRUE(opened && opened->valid());
            EXPECT_EQ(delayTimeEntries(p), models);
            if (!models.count("Y/")) {
                ModelFolderCopy::Refusal refusal;
                EXPECT_TRUE(cloneAsTheWindow(*m, "Y", refusal)) << refusal.why;
            }
            EXPECT_EQ(changedPaths(one, savedModelFiles(clone)), std::vector<std::string>{});
            EXPECT_EQ(generationRead(*m, clone), "1 generation 1 1 1");
            // Frees the name for the next kill point; a clone already in place would be refused
            // and never reach that point.
            fs::remove_all(clone);
        }
        std::cout << walk.name << ": " << killed << " kill points" << std::endl;
        // Guards against a walk that kills nothing: if the events were no longer seen, the loop
        // would end at once and the checks inside it would never run.
        EXPECT_GE(killed, 2) << walk.name;
        // The run that was not killed made the clone whole.
        EXPECT_EQ(changedPaths(one, savedModelFiles(clone)), std::vector<std::string>{}) << walk.name;
        fs::remove_all(clone);
    }
}

// The clone's save is its own: a clone made again under the name of a clone that was deleted,
// from the same save of the model, takes no save from an object read from the one deleted.
TEST(Program_MergeRegistry, ACloneMadeAgainTakesNoSaveOfTheDeletedCloneBeforeIt)
{
    GenerationOne x;
    const auto& m = x.m;
    const std::string& path = x.path;
    const std::string clone = m->delayTime_path("Y");
    ModelFolderCopy::Refusal refusal;
    ASSERT_TRUE(cloneAsTheWindow(*m, "Y", refusal)) << refusal.why;
    // The clone carries a stamp of its own although its content is the same. This is what later
    // tells the second clone from the first.
    EXPECT_NE(ModelSaveSet::stamp_read(clone), ModelSaveSet::stamp_read(path));
    std::shared_ptr<Model_DT> old;
    // Read from the first clone and kept across its deletion, so it remembers the stamp of a save
    // that is no longer there.
    capture([&] { old = std::make_shared<Model_DT>(clone, m->geometry_Shot(), m->geometry_Station()); });
    ASSERT_TRUE(m->delayTime_delete("Y"));
    ASSERT_TRUE(cloneAsTheWindow(*m, "Y", refusal)) << refusal.why;
    std::string reason;
    // The folder has the same name and the same content as when the old object was read, yet the
    // save must be refused, and as one whose files have changed. Generation 7 must not reach the
    // new clone.
    capture([&] { EXPECT_FALSE(saveGeneration(*old, 7, reason)); });
    EXPECT_TRUE(old->save_refusedChanged()) << reason;
    EXPECT_EQ(generationRead(*m, clone), "1 generation 1 1 1");
}

// Followed literally from the DelayTime folder, "" and "." mean the folder itself, ".." the whole
// merge, "../X" a neighbour and "Y/.." the folder again. Each must be refused with one report, as
// a deletion would remove far more than one model.
TEST(Program_MergeRegistry, DeleteRefusesNamesThatAreNotOneFolderInsideDelayTime)
{
    Project p;
    auto m = registryMerge(p);
    writeFile(p.merge("M") + "/X/keep.txt", "keep");
    writeFile(p.merge("M") + "/DelayTime/Y/Description.file", "y");
    for (const char* name : {"", ".", "..", "../X", "Y/..", "a/b"}) {
        const auto c = capture([&] { m->delayTime_delete(name); });
        EXPECT_EQ(c.reports, 1) << name;
    }
    EXPECT_TRUE(fs::exists(p.merge("M") + "/X/keep.txt"));
    EXPECT_TRUE(fs::exists(p.merge("M") + "/DelayTime/Y/Description.file"));
    EXPECT_TRUE(fs::exists(p.merge("M") + "/Description.file"));
}

TEST(Program_MergeRegistry, ListsExistenceAndPathsOnPlainFolders)
{
    Project p;
    auto m = registryMerge(p);
    EXPECT_FALSE(fs::exists(p.merge("M") + "/DelayTime"));
    EXPECT_TRUE(m->delayTime_list().empty());
    // Asking for the list makes the folder when it is not there. The test therefore checks its
    // absence before the first call.
    EXPECT_TRUE(fs::is_directory(p.merge("M") + "/DelayTime"));

    using List = std::vector<std::string> (Program_Merge::*)();
    using Exists = bool (Program_Merge::*)(const std::string&);
    using Path = std::string (Program_Merge::*)(const std::string&);
    // Pointers to the three methods of a kind, so that one loop holds all four kinds of model to
    // the same rules.
    struct Kind {
        const char* folder;
        List list;
        Exists exists;
        Path path;
    };
    const std::vector<Kind> kinds{
        {"DelayTime", &Program_Merge::delayTime_list, &Program_Merge::delayTime_exists, &Program_Merge::delayTime_path},
        {"AANS", &Program_Merge::aans_list, &Program_Merge::aans_exists, &Program_Merge::aans_path},
        {"VNS", &Program_Merge::vns_list, &Program_Merge::vns_exists, &Program_Merge::vns_path},
        {"SWI", &Program_Merge::swi_list, &Program_Merge::swi_exists, &Program_Merge::swi_path}};
    for (const auto& k : kinds) {
        const std::string folder = p.merge("M") + "/" + k.folder;
        writeFile(folder + "/Good/Description.file", "d");
        writeFile(folder + "/.hidden/Description.file", "d");
        writeFile(folder + "/Empty/Description.file", "");
        fs::create_directories(folder + "/NoDescription");
        writeFile(folder + "/AFile", "f");
        EXPECT_EQ((m.get()->*k.list)(), std::vector<std::string>{"Good"}) << k.folder;
        // Existence is wider than listing: any entry of that name counts, even a plain file or a
        // folder without a description. A new model therefore cannot take a name that the list
        // does not show.
        for (const char* name : {"Good", "Empty", "NoDescription", "AFile"})
            EXPECT_TRUE((m.get()->*k.exists)(name)) << k.folder << " " << name;
        EXPECT_FALSE((m.get()->*k.exists)("Missing")) << k.folder;
        // For these kinds the path is only text. Velocity and stack paths differ, as the end of
        // this test shows: asking for them makes the folder.
        EXPECT_EQ((m.get()->*k.path)("New"), folder + "/New");
        EXPECT_FALSE(fs::exists(folder + "/New"));
        const auto bad = capture([&] { EXPECT_EQ((m.get()->*k.path)("../X"), ""); });
        EXPECT_EQ(bad.reports, 1);
    }
    EXPECT_EQ(m->delayTime_count(), 1);

    // Made in reverse order, so the sorted result below does not depend on the order of creation
    // or on how the disk lists its entries.
    fs::create_directories(p.merge("M") + "/Velocity/V2");
    fs::create_directories(p.merge("M") + "/Velocity/V1");
    fs::create_directories(p.merge("M") + "/Stacks/S1");
    EXPECT_EQ(m->velocity_list(), std::vector<std::string>({"V1", "V2"}));
    EXPECT_EQ(m->stack_list(), std::vector<std::string>{"S1"});
    EXPECT_EQ(m->velocity_path("V3"), p.merge("M") + "/Velocity/V3");
    EXPECT_TRUE(fs::is_directory(p.merge("M") + "/Velocity/V3"));
    EXPECT_EQ(m->stack_path("S2"), p.merge("M") + "/Stacks/S2");
    EXPECT_TRUE(fs::is_directory(p.merge("M") + "/Stacks/S2"));
    const auto bad = capture([&] {
        EXPECT_EQ(m->velocity_path(".."), "");
        EXPECT_EQ(m->stack_path("a/b"), "");
    });
    EXPECT_EQ(bad.reports, 2);
}

TEST(Program_MergeRegistry, VelocityAnalysesAsThePickerAndTheStackJobUseThem)
{
    Project p;
    auto m = registryMerge(p);
    const std::string folder = p.merge("M") + "/Velocity/V1";
    // Creating an analysis writes its time axis and an empty set of picks at once. The start, step
    // and count given here must be found again in the options file and in each manager opened
    // later.
    m->velocity_create("V1", 0, 4, 1000);
    auto options = qfs().dataStore_read(folder + "/options.ds");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->value_getDouble("Time0", -1), 0);
    EXPECT_EQ(options->value_getDouble("Digi", -1), 4);
    EXPECT_EQ(options->value_getInt32("Count", -1), 1000);
    const Bytes picks = readBytes(folder + "/picks");
    ASSERT_EQ(picks.size(), 1000u);
    EXPECT_EQ(Bytes(picks.begin(), picks.begin() + 12),
              (Bytes{0x8d, 0x2f, 0x64, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

    // A new manager on every call, on the stored axis.
    auto a = m->velocity_get("V1");
    auto b = m->velocity_get("V1");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->m_digi, 4);
    EXPECT_EQ(a->m_count, 1000);

    // The picker adds a pick and saves; the stack job reads the picks through an interpolator.
    auto list = a->m_picks->location_get(500, 0, 20)->list_get("Velocity");
    list->pick_add(400, 2200, 50);
    list->pick_add(1200, 3000, 50);
    // Has to come before the collection below is read: that one takes the picks from the file, not
    // from the manager held in memory.
    a->saveAll();
    auto collection = std::make_shared<PickCollection>(a->m_time0, a->m_digi, a->m_count);
    ASSERT_TRUE(collection->read(a->m_picksPath));
    Pick_Interpolator interpolator("Velocity", 1000, collection);
    auto function = interpolator.array(500, 0);
    auto expected = list->pickFunction(0);
    // Compares every fiftieth of the 1000 samples with the function built straight from the list.
    // The small tolerance allows for the values having gone through the file and the interpolator.
    for (int i = 0; i < 1000; i += 50)
        EXPECT_NEAR(function->m_data[i], expected->m_data[i], 1e-2) << i;

    // Bad names: null, one report, nothing made.
    for (const std::string name : {"..", "a/b"}) {
        const Captured out = capture([&] {
            EXPECT_FALSE(m->velocity_get(name));
            m->velocity_create(name, 0, 4, 1000);
        });
        // One report from the get and one from the create, so a refused name is told once per
        // call.
        EXPECT_EQ(out.reports, 2) << name;
    }
    EXPECT_EQ(m->velocity_list(), std::vector<std::string>{"V1"});
    EXPECT_EQ(std::distance(fs::directory_iterator(p.merge("M") + "/Velocity"), fs::directory_iterator()), 1);
}

TEST(Program_MergeRegistry, StacksOpenAsNewVolumesOnTheMergeTables)
{
    Project p;
    auto m = registryMerge(p);
    const std::string folder = m->stack_path("S");
    ASSERT_EQ(folder, p.merge("M") + "/Stacks/S");
    capture([&] {
        Stack_Old made(folder, "S", m->geometry_Shot(), m->geometry_Station(), smallGrid(), 0, 4, 10);
        // A pointer into the volume's own memory, so the value set through it is part of what
        // threeD_save() writes. Reading it back at node 2, 3 and sample 4 shows that the opened
        // stack comes from disk.
        float* trace = made.threeD_Get("Stack")->get(2, 3);
        trace[4] = 44;
        made.threeD_save();
    });
    std::shared_ptr<Stack_Old> a, b;
    // Stacks are not cached: two calls give two objects. Both still use the merge's own geometry
    // tables and not copies of them.
    capture([&] {
        a = m->stack_get("S");
        b = m->stack_get("S");
    });
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->threeD_List(), (std::vector<std::string>{"Stack"}));
    EXPECT_EQ(b->threeD_List(), a->threeD_List());
    EXPECT_EQ(b->threeD_Get("Stack")->get(2, 3, 4), 44);
    EXPECT_EQ(a->m_projectShotTable, m->geometry_Shot());
    EXPECT_EQ(a->m_projectStationTable, m->geometry_Station());

    const Captured bad = capture([&] { EXPECT_FALSE(m->stack_get("a/b")); });
    EXPECT_EQ(bad.reports, 1);
    EXPECT_FALSE(fs::exists(p.merge("M") + "/Stacks/a"));
}

// A window's AANS model is read off the interface thread: the source names the merge's model only
// while the folder is as that model was read, the read makes an object of its own and caches
// nothing, and the install makes it the one the merge hands out.
TEST(Program_MergeRegistry, AnAansSourceHoldsTheMergesModelOnlyWhileItsFolderIsAsItWasRead)
{
    Project p;
    auto m = registryMerge(p);
    const std::string path = m->aans_path("A");
    fs::create_directories(path);
    capture([&] { std::make_shared<AANS_Model>(path, "A", m->geometry_Shot(), m->geometry_Station(), smallGrid(), 5, 150, 20); });
    // The first read of the new folder adds the columns its tables lack: a read that writes
    // carries no stamp, and is not held as the folder is.
    std::shared_ptr<AANS_Model> first;
    // Called for its side effect as well: after this read the tables are complete, so the reads
    // below change nothing on disk and can carry a stamp.
    capture([&] { first = AANS_Model::instance(path, m->geometry_Shot(), m->geometry_Station()); });
    EXPECT_EQ(first->m_folderStamp, "");

    // An unknown name gives a source with an empty path, and reading from it returns null. The
    // caller needs no separate check for existence.
    Program_Merge::AansSource none = m->aans_source("None");
    EXPECT_TRUE(none.path.empty());
    std::string why;
    EXPECT_FALSE(Program_Merge::aans_read(none, why));

    // Nothing held yet: the read is an object of its own, and the merge still holds nothing.
    Program_Merge::AansSource source = m->aans_source("A");
    EXPECT_EQ(source.path, path);
    EXPECT_EQ(source.shots, m->geometry_Shot());
    EXPECT_FALSE(source.held);
    std::shared_ptr<AANS_Model> read;
    // A static method that works from the source alone. Whatever it needs was gathered beforehand,
    // which is why it can run while the merge stays with its own thread.
    capture([&] { read = Program_Merge::aans_read(source, why); });
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->m_folderStamp, AANS_Model::folderStamp(path));
    // The read left no trace in the merge. Only aans_install() changes what the merge holds.
    EXPECT_FALSE(m->aans_source("A").held);

    capture([&] { m->aans_install("A", read); });
    std::shared_ptr<AANS_Model> got;
    capture([&] { got = m->aans_get("A", false); });
    EXPECT_EQ(got, read);
    EXPECT_EQ(m->aans_source("A").held, read);

    // Written by another program: the source no longer names the held model, whose next read
    // is an object of its own again; aans_get still hands out the held one.
    {
        // The inner block closes this second object before the folder is looked at again, so its
        // save is complete.
        std::shared_ptr<AANS_Model> other;
        capture([&] {
            other = AANS_Model::instance(path, m->geometry_Shot(), m->geometry_Station());
            other->threeD_Get("Slowness")->put(0, 0, 0, 0.123f);
            other->threeD_save();
        });
    }
    source = m->aans_source("A");
    EXPECT_FALSE(source.held);
    std::shared_ptr<AANS_Model> again;
    capture([&] { again = Program_Merge::aans_read(source, why); });
    ASSERT_TRUE(again);
    EXPECT_NE(again, read);
    EXPECT_FLOAT_EQ(again->threeD_Get("Slowness")->get(0, 0, 0), 0.123f);
    // Taking the model through aans_get() does not check the folder, so it still gives the older
    // object. A caller that wants the new content has to read it through a source and install it.
    capture([&] { got = m->aans_get("A", false); });
    EXPECT_EQ(got, read);
    capture([&] { m->aans_install("A", again); });
    EXPECT_EQ(m->aans_source("A").held, again);
}

// Two models with the same life in the cache but different rules for locations: the VNS model gets
// the merge's list anew with each get, while the AANS model keeps its own edits until it is
// reloaded.
TEST(Program_MergeRegistry, VnsGetRenewsLocationsOnEveryCallAansGetLeavesThem)
{
    Project p;
    auto m = registryMerge(p);
    const std::string vns = m->vns_path("V");
    const std::string aans = m->aans_path("A");
    fs::create_directories(vns);
    fs::create_directories(aans);
    auto depths = Array_Float_1D::instance(3);
    depths->confirm_length(3);
    for (size_t k = 0; k < 3; ++k)
        depths->put(k, 10.0f * static_cast<float>(k));
    capture([&] {
        std::make_shared<TomoVNS>(vns, "V", m->geometry_Shot(), m->geometry_Station(), smallGrid(), depths);
        std::make_shared<AANS_Model>(aans, "A", m->geometry_Shot(), m->geometry_Station(), smallGrid(), 5, 150, 20);
        m->location_add(11, 11, "L1");
    });

    std::shared_ptr<TomoVNS> v, v2, v3;
    std::shared_ptr<AANS_Model> a, a2, a3;
    const auto c = capture([&] {
        v = m->vns_get("V", false);
        a = m->aans_get("A", false);
    });
    ASSERT_TRUE(v) << c.out;
    ASSERT_TRUE(a) << c.out;
    EXPECT_EQ(v->m_locations.size(), 1u);
    EXPECT_NE(v->m_locations[0], m->m_locations[0]);
    // Recorded and not assumed, since the test is about whether the list is left alone and not
    // about how many locations the model starts with.
    const size_t aansLocations = a->m_locations.size();

    // The model's own edit of its locations is replaced for VNS and kept for AANS.
    v->m_locations.clear();
    a->m_locations.push_back(std::make_shared<Location>());
    // Both models have been edited by hand at this point. The VNS list was emptied and must come
    // back with two entries; the AANS list gained one and must keep exactly that, without the new
    // "L2".
    capture([&] {
        m->location_add(21, 31, "L2");
        v2 = m->vns_get("V", false);
        a2 = m->aans_get("A", false);
    });
    EXPECT_EQ(v2, v);
    EXPECT_EQ(a2, a);
    ASSERT_EQ(v->m_locations.size(), 2u);
    EXPECT_EQ(v->m_locations[1]->m_name, "L2");
    EXPECT_EQ(a->m_locations.size(), aansLocations + 1);

    capture([&] {
        v3 = m->vns_get("V", true);
        a3 = m->aans_get("A", true);
    });
    EXPECT_NE(v3, v);
    EXPECT_NE(a3, a);
    EXPECT_EQ(m->vns_list(), std::vector<std::string>{"V"});
    EXPECT_EQ(m->aans_list(), std::vector<std::string>{"A"});
    capture([&] {
        EXPECT_FALSE(m->vns_get("None", false));
        EXPECT_FALSE(m->aans_get("None", false));
    });

    // A geometry edit reaches every cached model.
    auto shots = m->geometry_Shot();
    // Changes the merge's own table in memory. The models hold tables of their own, so the new
    // elevation reaches them only through geom_update_all_models().
    shots->putDouble(0, static_cast<size_t>(shots->column_index("Elevation", DataType::Float64)), 123.0);
    capture([&] { m->geom_update_all_models(); });
    for (const auto& model : {std::static_pointer_cast<Model_Base>(v3), std::static_pointer_cast<Model_Base>(a3)}) {
        auto t = model->m_shotTable;
        // Builds the lookup from ID to row that getRow() needs. The row is looked up and not taken
        // as 0, because a model's table may order its shots differently.
        t->prepMapID();
        const int64_t row = t->getRow(1000);
        ASSERT_GE(row, 0);
        EXPECT_DOUBLE_EQ(t->getDouble(static_cast<size_t>(row), static_cast<size_t>(t->column_index("Elevation", DataType::Float64))),
                         123.0);
    }
}

// A read plan is made on the merge's thread, run on another and installed afterwards. The test
// then goes through what keeps an installed model current and what makes it stale.
TEST(Program_MergeRegistry, AWindowsReadOfAVnsModelIsItsOwnUntilInstalledAndCurrentWhileItsFilesAre)
{
    Project p;
    auto m = registryMerge(p);
    const std::string vns = m->vns_path("V");
    fs::create_directories(vns);
    capture([&] {
        // A model of three levels.
        std::make_shared<TomoVNS>(vns, "V", m->geometry_Shot(), m->geometry_Station(), smallGrid(), 3, 1.0, -20.0);
        m->location_add(11, 11, "L1");
    });
    EXPECT_FALSE(m->vns_readPlan("None"));
    const auto shots = m->geometry_Shot();
    // Remembered so that the test can tell whether the read, which may add columns to the tables
    // it is given, has touched the merge's own.
    const size_t columns = shots->m_columns.size();
    auto plan = m->vns_readPlan("V");
    ASSERT_TRUE(plan);
    // Read on another thread, into an object that is nobody else's: not in the cache, on copies
    // of the merge's tables and locations, which the read leaves as they were.
    std::shared_ptr<TomoVNS> model;
    std::thread([&] { capture([&] { model = plan->read(); }); }).join();
    ASSERT_TRUE(model) << plan->refusal();
    EXPECT_TRUE(m->m_vnsModels.find("V") == m->m_vnsModels.end());
    EXPECT_FALSE(m->vns_current("V"));
    EXPECT_NE(model->m_projectShotTable, shots);
    ASSERT_EQ(model->m_locations.size(), 1u);
    EXPECT_NE(model->m_locations[0], m->m_locations[0]);
    EXPECT_EQ(shots->m_columns.size(), columns);

    // The install puts the model in the cache and swaps its copied tables for the merge's own, so
    // that later geometry edits reach it. The stamp ties it to the state of the files.
    m->vns_install("V", model, VNS_ModelRead::stamp(vns));
    EXPECT_EQ(m->vns_current("V"), model);
    EXPECT_EQ(model->m_projectShotTable, shots);
    EXPECT_EQ(model->m_projectStationTable, m->geometry_Station());
    // The merge's own opening of a model it holds refreshes it in place and keeps it current, as
    // a save of the model itself does; its files changed by another object (or a stamp of files
    // that changed during the read) make it stale.
    std::shared_ptr<TomoVNS> same;
    capture([&] { same = m->vns_get("V", false); });
    EXPECT_EQ(same, model);
    EXPECT_EQ(m->vns_current("V"), model);
    capture([&] { EXPECT_TRUE(model->threeD_save()); });
    EXPECT_EQ(m->vns_current("V"), model);
    // The same kind of save, but through an object unknown to the merge. Only the files tell of
    // it, and that is enough to make the held model stale.
    capture([&] { EXPECT_TRUE(TomoVNS::instance(vns, m->geometry_Shot(), m->geometry_Station())->threeD_save()); });
    EXPECT_FALSE(m->vns_current("V"));
    m->vns_install("V", model, VNS_ModelRead::stamp(vns));
    EXPECT_EQ(m->vns_current("V"), model);
    // An empty stamp matches no state of the files, so the model is held but is not counted as
    // current.
    m->vns_install("V", model, "");
    EXPECT_FALSE(m->vns_current("V"));
    // An object the merge reads itself is no window's read.
    m->vns_install("V", model, VNS_ModelRead::stamp(vns));
    // The reload puts an object of the merge's own in place of the window's. vns_current() then
    // gives nothing, although the merge does hold a model and the files are unchanged.
    std::shared_ptr<TomoVNS> reread;
    capture([&] { reread = m->vns_get("V", true); });
    EXPECT_NE(reread, model);
    EXPECT_FALSE(m->vns_current("V"));
}
