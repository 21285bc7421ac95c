// The data jobs on the user's road, each launched as a window launches it (execution data saved,
// the built runner started, its datagrams heard): a binary folder imported and its far picks
// killed; then on a seismic merge a dx/dy sort, grid profiles, their stacks and the shot and
// station stacks of a delay-time model, each job's product on disk for the next.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Job/Import/ImportBinary_TC.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "JobMergeFixture.h"
#include "JobTestSupport.h"
#include "RefractorBranch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#ifdef QUANDOR_RUNNER
namespace {

// One launch: exit 0, datagrams ending with the finished event and the last status, no failure.
void expectFinished(const RunnerResult& run, const std::string& job)
{
    EXPECT_EQ(run.status, 0) << job << "\n" << run.out;
    const auto types = eventTypes(run.events);
    // The checks below index size() - 2, which would wrap around on an unsigned size under 2. A
    // fatal assertion here returns from this helper only, and the calling test carries on with its
    // next line.
    ASSERT_GE(types.size(), 2u) << job;
    EXPECT_EQ(types[types.size() - 2], "Event_JobFinished") << job;
    EXPECT_EQ(types.back(), "Event_JobUpdate") << job;
    ASSERT_TRUE(run.events.back()) << job;
    // The default "" counts as a pass, so only an explicit "Failed" is rejected and an event
    // without a Result goes through.
    EXPECT_NE(run.events.back()->tree_get("JobData")->value_get("Result", ""), "Failed") << job << "\n" << run.out;
    EXPECT_NE(run.events[types.size() - 2]->value_get("Result", ""), "Failed") << job;
}

// Fills in the three keys shared by the jobs that work on an existing merge. The caller adds the
// job's own options to the returned store before handing it to runRunner.
std::shared_ptr<DataStore> launch(const std::string& className, const std::string& merge, const std::string& root)
{
    auto o = DataStore::instance();
    o->value_put("ClassName", className);
    o->value_put("Merge_Name", merge);
    o->value_put("QuandorPath", root);
    return o;
}

void saveGeometry(const fs::path& path, const std::string& name, int count, double x0, double dx, double y)
{
    ImportBinary_TC tc(name);
    Table& t = *tc.m_table;
    for (int k = 0; k < count; ++k) {
        const auto r = static_cast<size_t>(t.row_add());
        t.putInt32(r, static_cast<size_t>(tc.m_colID), 10 + k);
        t.putInt32(r, static_cast<size_t>(tc.m_colLineNumber), name == "Shot" ? 1 : 2);
        t.putInt32(r, static_cast<size_t>(tc.m_colPointNumber), 100 + k);
        t.putDouble(r, static_cast<size_t>(tc.m_colEasting), x0 + dx * k);
        t.putDouble(r, static_cast<size_t>(tc.m_colNorthing), y);
    }
    QuandorFileSystem::singleton().buffer_save(path.string(), tc.serialize1(), true);
}

} // namespace

// Six launches share one reader. The first two work on the imported data set, the other four on
// the separate merge "M". Order matters in both halves: the kill needs the import's TraceTable,
// and the profile stacks need collection "C" from the grid job.
TEST(DataJobsRoad, BinaryImportToStacks)
{
    // The reader has to be bound before the first launch, because expectFinished judges each run
    // by the events it received.
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const fs::path root = QuandorAppData::singleton().m_quandorPath;

    // ---- a binary folder: 3 shots at x 0, 500, 1000; 11 stations every 100 m; all picked ------
    const fs::path folder = root / "binary";
    fs::create_directories(folder);
    saveGeometry(folder / "shot.dat", "Shot", 3, 0, 500, 0);
    saveGeometry(folder / "rec.dat", "Station", 11, 0, 100, 0);
    {
        // The inner block closes the stream, so all picks are flushed to disk before the runner
        // reads the folder.
        std::ofstream out(folder / "pick.dat", std::ios::binary);
        for (int32_t s = 0; s < 3; ++s)
            for (int32_t r = 0; r < 11; ++r) {
                // These must equal the IDs that saveGeometry gave the rows, 10 + index. Each
                // record is 12 bytes with no padding: shot ID, station ID, then a float time.
                const int32_t shot = 10 + s, station = 10 + r;
                // Half the offset plus 5, so shot 1 at x 500 and station 3 at x 300 give 200 / 2 +
                // 5 = 105. The added 5 keeps the time above zero where shot and station coincide.
                const float time = static_cast<float>(std::fabs(500.0 * s - 100.0 * r) / 2.0 + 5.0);
                out.write(reinterpret_cast<const char*>(&shot), 4);
                out.write(reinterpret_cast<const char*>(&station), 4);
                out.write(reinterpret_cast<const char*>(&time), 4);
            }
    }
    // Built by hand because the import is given its folder, merge name and root under keys of its
    // own, not those launch sets.
    auto import = DataStore::instance();
    import->value_put("ClassName", "BinaryImportJob");
    import->value_put("fsbin", folder.string());
    import->value_put("leMergeName", "bin");
    import->value_put("cmbQuandorData", root.string());
    import->value_putDouble("leSize", 25);
    const RunnerResult imported = runRunner(import, reader);
    expectFinished(imported, "BinaryImportJob");
    {
        // The last word once more, as an independent reader of the byte layout sees it.
        auto bytes = Buffer::instance(0);
        // Only the bytes up to m_position are decoded, since the buffer's array may be larger than
        // what was written.
        imported.events.back()->serialize(bytes);
        const std::string decoded = pythonDecode(Bytes(bytes->m_array, bytes->m_array + bytes->m_position));
        EXPECT_NE(decoded.find("V Event_Type=Event_JobUpdate"), std::string::npos) << decoded;
        EXPECT_NE(decoded.find("REST 0"), std::string::npos) << decoded;
    }
    const auto dataset = root / "PickDatasets" / "binary_picks_import_bin";
    ASSERT_TRUE(fs::exists(dataset / "TraceTable")) << imported.out;

    // ---- picks beyond 600 m killed in the dataset's trace table ------------------------------
    auto kill = launch("TraceTableModJob", "bin", root.string());
    auto k = DataStore::instance();
    k->value_put("Pick", "Pick_User");
    kill->tree_put("PickKill", k);
    kill->value_putInt32("Offset_Method", 2);
    kill->value_putDouble("MinOffset", 0);
    // The limit itself survives: station 6 lies exactly 600 from shot 0 and station 4 exactly 600
    // from shot 2, and the expected count of 8 includes neither.
    kill->value_putDouble("MaxOffset", 600);
    const RunnerResult killed = runRunner(kill, reader);
    expectFinished(killed, "TraceTableModJob");
    {
        auto table = DiskTable::instance((dataset / "TraceTable").string(), false);
        const int32_t pick = table->column_index("Pick_User");
        // Counts over all 33 rows, 3 shots by 11 stations, so the check doesn't depend on row
        // order. The value -9999 is exact in a float, which makes the equality test reliable.
        int64_t dead = 0;
        for (int64_t r = 0; r < 33; ++r)
            dead += table->getFloat(r, pick) == -9999.0f;
        // Offsets above 600: shot 0 to stations 7..10, shot 2 to stations 0..3, none of shot 1.
        EXPECT_EQ(dead, 8) << killed.out;
    }

    // ---- the seismic merge with a velocity analysis and a delay-time model -------------------
    JobMerge f(6, 5, 40);
    {
        auto merge = f.open();
        ASSERT_TRUE(merge);
        capture([&] {
            merge->grid_get()->set(0, 0, 25, 0, 80, 20);
            merge->grid_save();
            merge->velocity_create("v", 0, 2, 40);
            // The folder name "line" is what the CreateShotStationStack launch later passes as
            // ModelName_DelayTime, so the two must stay the same.
            const std::string model = merge->path_sub("DelayTime") + "/line";
            fs::create_directories(model);
            auto grid = std::make_shared<ModelGrid>();
            grid->set(-100, -100, 50, 0, 60, 10);
            auto m = std::make_shared<Model_DT>(model, "line", merge->geometry_Shot(), merge->geometry_Station(), grid);
            m->branch_set(oneRefractorBranch(800, 100, 0, 5000, 2000, 10));
            m->geom_columnInit("Velocity_0", 800);
            // The runner is a separate process and sees only what is on disk, so the branch and
            // the Velocity_0 column set above must be saved before the next launch.
            m->save_all();
        });
    }
    // No options beyond the three common keys are set, so the 100 and 20000 in the folder name
    // expected below don't come from this test.
    const RunnerResult sorted = runRunner(launch("DxDySort", "M", f.root), reader);
    expectFinished(sorted, "DxDySort");
    EXPECT_TRUE(fs::exists(f.root + "/Datasets/A/DX_DY_Sorts/binsize_100____offset_20000/description"));
    const auto types = eventTypes(sorted.events);
    // Searched for anywhere in the list, because expectFinished has already fixed what the last
    // two events are.
    EXPECT_NE(std::find(types.begin(), types.end(), "Event_DXDYCreated"), types.end());

    auto grid = launch("GenerateProfileUsingGrid", "M", f.root);
    grid->value_put("ProfileCollectionName", "C");
    grid->value_putInt32("leSpacingX", 500);
    grid->value_putInt32("leSpacingY", 30000);
    grid->value_putDouble("leMaxTime", 80);
    grid->value_putDouble("leDigi", 2);
    const RunnerResult profiled = runRunner(grid, reader);
    expectFinished(profiled, "GenerateProfileUsingGrid");
    const std::string collection = f.path() + "/ProfileCollections/C";
    EXPECT_TRUE(fs::exists(collection + "/Profile_1001/bins.data")) << profiled.out;

    auto stacks = launch("GenerateProfileStacks", "M", f.root);
    // "C" and "v" must match the collection made by the previous launch and the velocity created
    // during the merge setup.
    stacks->value_put("ProfileCollectionName", "C");
    stacks->value_put("Velocity", "v");
    const RunnerResult stacked = runRunner(stacks, reader);
    expectFinished(stacked, "GenerateProfileStacks");
    EXPECT_TRUE(fs::exists(collection + "/Profile_1001/Stacks/prefix____NOSTATICS")) << stacked.out;

    auto shotStation = launch("CreateShotStationStack", "M", f.root);
    shotStation->value_put("ModelName_DelayTime", "line");
    shotStation->value_putDouble("leMinTime", -20);
    shotStation->value_putDouble("leMaxTime", 40);
    const RunnerResult shotStacks = runRunner(shotStation, reader);
    expectFinished(shotStacks, "CreateShotStationStack");
    EXPECT_TRUE(fs::exists(f.path() + "/DelayTime/line/ShotStationStacks/Stackname_branch_1/stacks.data")) << shotStacks.out;
    ASSERT_FALSE(shotStacks.events.empty());
}
#endif
