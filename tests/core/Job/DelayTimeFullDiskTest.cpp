// The large-merge delay-time analysis, launched through the runner as a window launches it, on a
// data root whose disk fills up (a small file system of its own) at every point of the run: the
// run fails with the system's reason, naming what it could not write (the picks' scratch tables,
// or a file of the model's save), never with a reason that points elsewhere ("Not enough usable
// picks") or only "Too many serious errors"; the model stays byte for byte as it was; the run's
// summary holds its end; and the same run, once the disk has room again, ends with the model a
// run on a roomy disk makes.

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobTestSupport.h"
#include "SmallDisk.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#ifdef QUANDOR_RUNNER
namespace {

// The solution columns of the model's two tables, value bits and all.
std::map<std::string, std::string> solution(const std::string& model)
{
    std::map<std::string, std::string> columns;
    for (const auto& [folder, name] : {std::pair{"ShotTable", "Shot"}, std::pair{"StationTable", "Station"}}) {
        auto table = TableFileManager::table_read(model + "/" + folder, name);
        for (const char* column : {"DelayTime_1", "Velocity_1"}) {
            if (!table->column_exists(column))
                continue;
            const auto c = static_cast<size_t>(table->column_index(column, table->column_datatype(column)));
            std::string bits;
            for (uint64_t r = 0; r < table->row_count(); ++r) {
                const double v = table->getDouble(r, c);
                bits.append(reinterpret_cast<const char*>(&v), sizeof v);
            }
            columns[std::string(name) + "/" + column] = bits;
        }
    }
    return columns;
}

// The text of the newest summary file under the root's job files.
std::string lastSummary(const std::string& root)
{
    std::string newest, text;
    if (!fs::exists(root + "/JobFiles"))
        return text;
    for (const auto& e : fs::recursive_directory_iterator(root + "/JobFiles"))
        if (e.is_regular_file() && e.path().extension() == ".txt" && e.path().string() > newest)
            newest = e.path().string();
    return newest.empty() ? text : readFile(newest);
}

} // namespace

TEST(DelayTimeFullDisk, ARunOnADiskThatFillsUpSaysWhyKeepsTheModelAndEndsWholeOnceThereIsRoom)
{
    SmallDisk disk(64 << 20);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    f.model.reset();
    // The data root goes onto the small disk; the dataset it was built from stays where it is.
    const std::string root = disk.str() + "/root";
    fs::copy(f.root, root, fs::copy_options::recursive);
    const std::string model = root + "/" + fs::relative(f.modelPath(), f.root).string();
    const std::string kept = (f.dir / "model-kept").string();
    fs::copy(model, kept, fs::copy_options::recursive);
    const auto before = folderTree(model);
    ASSERT_FALSE(before.empty());

    EventReader reader;
    const HomeAt home(root);
    // The execution data goes where the runner looks for it: under the data root it runs on.
    capture([&] { QuandorAppData::singleton().path_SetQuandorData(root); });
    auto options = f.options();
    options->value_put("QuandorPath", root);
    const auto launch = [&](uint64_t leave) {
        disk.freeSpace();
        fs::remove_all(model);
        fs::copy(kept, model, fs::copy_options::recursive);
        fs::remove_all(root + "/ScratchDisk");
        fs::remove_all(root + "/JobFiles");
        capture([&] { QuandorAppData::singleton().executionData_Save(options); });
        if (leave != UINT64_MAX) {
            EXPECT_TRUE(disk.fillLeaving(leave));
        }
        RunnerResult r = runRunner(nullptr, reader);
        disk.freeSpace();
        return r;
    };

    // The model a run on a roomy disk makes.
    const RunnerResult roomy = launch(UINT64_MAX);
    ASSERT_EQ(finishedResult(roomy), "Success") << roomy.out.substr(0, 4000);
    const auto whole = solution(model);
    ASSERT_EQ(whole.size(), 4u);
    ASSERT_NE(whole, solution(kept));

    // From a full disk up, in steps of 16 KiB, until the run has room enough.
    std::map<std::string, int> seen; // what could not be written -> runs that said so
    uint64_t leave = 0;
    for (;; leave += 16 << 10) {
        ASSERT_LT(leave, 8u << 20) << "the run never had room enough";
        SCOPED_TRACE("free bytes at the start: " + std::to_string(leave));
        const RunnerResult r = launch(leave);
        if (finishedResult(r) == "Success")
            break;
        EXPECT_EQ(finishedResult(r), "Failed");
        EXPECT_EQ(r.status, 1);
        const auto update = finishedUpdate(r);
        ASSERT_TRUE(update) << r.out.substr(0, 4000);
        // The run's last word is its failure (a note of the passes may come before it).
        const std::vector<std::string> comments = update->list_get("Comments");
        ASSERT_FALSE(comments.empty());
        const std::string said = comments.back();
        EXPECT_EQ(r.out.find("Too many serious errors"), std::string::npos) << said;
        EXPECT_EQ(said.find("Not enough usable picks"), std::string::npos) << said;
        EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
        const bool scratch = said.find("The picks could not be written to the scratch disk: could not write " + root
                                       + "/ScratchDisk/") != std::string::npos;
        const bool save = said.find("The delay time model \"line\" could not be saved: could not ") != std::string::npos;
        EXPECT_TRUE(scratch != save) << said;
        ++seen[scratch ? "scratch" : "save"];
        // The old model whole, nothing of the save left in it.
        EXPECT_TRUE(folderTree(model) == before) << said;
        // The summary holds the run's end (written where it could be: at the launch, and again at
        // the end once the scratch was gone).
        const std::string summary = lastSummary(root);
        EXPECT_EQ(summary.rfind("DelayTimeJob_BigData\n", 0), 0u) << summary;
        EXPECT_NE(summary.find("Comment: " + said), std::string::npos) << summary;
    }
    EXPECT_GT(seen["scratch"], 0);
    EXPECT_GT(seen["save"], 0) << "no free space made the model's save fail";
    std::cout << "runs: " << seen["scratch"] << " failed writing the scratch, " << seen["save"]
              << " failed saving the model, room enough from " << leave << " free bytes" << std::endl;

    // Room again: the same run ends whole, with the model the roomy run made.
    const RunnerResult again = launch(UINT64_MAX);
    EXPECT_EQ(finishedResult(again), "Success") << again.out.substr(0, 4000);
    EXPECT_EQ(solution(model), whole);
}
#endif
