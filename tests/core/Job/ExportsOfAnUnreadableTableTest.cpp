// The exports of a whole merge, run by the job runner as a window starts them, where one
// dataset's trace table cannot be read: a stopped pick import left picks in it that cannot be put
// back (its journal is damaged). Such a table reads nothing, so an export would leave that
// dataset's picks out and end "Success": each export fails instead, with the table's own reason
// in its comment and its summary file, no error report, and its output as it was.

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/PickJournal.h"
#include "Shared/Project/QuandorAppData.h"
#include "Seismic/SegyDictionary.h"

#include "Capture.h"
#include "FailedLaunch.h"
#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobTestSupport.h"
#include "StoppedPickWrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

TEST(ExportsOfAnUnreadableTable, EachExportFailsSayingWhyAndLeavesItsOutputAsItWas)
{
    // Two datasets, A and B, of 2 shots of 5 traces with picks.
    JobMerge f(2, 5, 4, nullptr, 2, true);
    const std::string a = f.root + "/Datasets/A/TraceTable";
    const std::string b = f.root + "/Datasets/B/TraceTable";
    // B's journal names this run, which still runs: the job's opening of the merge leaves it to
    // its writer, and the export's reading, which holds the tables, finds it damaged.
    leaveStoppedPickWrite(b, {a, b}, QuandorFileSystem::run_token(), storedPicks(b),
                          [](int64_t r) { return 1000.0f + float(r); }, StoppedJournal::CellsCut);
    const std::string journal = b + "/" + PickJournal::FileName;
    ASSERT_TRUE(fs::exists(journal));
    const std::string reason = "Nothing was exported, as a dataset's picks cannot be read: " + damagedJournalReason(b);

    auto map = SegyDictionary::instance();
    map->addPrestack();
    const std::string dictionary = f.root + "/prestack.csv";
    capture([&] { ASSERT_TRUE(map->saveCSV(dictionary)); });
    const std::string out = f.root + "/out";
    fs::create_directories(out + "/binary");
    struct Case {
        std::string className, key, output, file;
    };
    // file: what each export writes and must find as it was.
    const Case cases[] = {
        {"ExportSegy", "fsout", out + "/all.sgy", out + "/all.sgy"},
        {"Gli3DExport_Job", "file", out + "/all.gli", out + "/all.gli"},
        {"PickExport_XYP_Job", "File", out + "/all.xyp", out + "/all.xyp"},
        {"BinaryPickFormatExport_Job", "path", out + "/binary", out + "/binary/pick.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        { std::ofstream(c.file) << "an earlier export\n"; }
        auto options = DataStore::instance();
        options->value_put("ClassName", c.className);
        options->value_put("Merge_Name", "M");
        options->value_put("QuandorPath", f.root);
        options->value_put("pickName", "Pick_User");
        options->value_put("fsdict", dictionary);
        options->value_put(c.key, c.output);
        QuandorAppData::singleton().executionData_Save(options);
        FailedLaunch launch(c.className);
        launch.run();
        EXPECT_EQ(launch.status, 1) << launch.out.out.substr(0, 3000);
        EXPECT_EQ(launch.out.reports, 0) << launch.out.out.substr(0, 3000);

        // The window hears the failure and its reason.
        std::vector<std::string> comments;
        ASSERT_NO_FATAL_FAILURE(launch.expectFailed(comments));
        EXPECT_EQ(comments, std::vector<std::string>{reason});

        // The summary file keeps it.
        ASSERT_NO_FATAL_FAILURE(launch.expectSummaryKeeps(reason));

        EXPECT_TRUE(readFile(c.file) == "an earlier export\n") << "the export wrote " << c.file;
    }
    // Nothing of the stopped write was settled meanwhile.
    EXPECT_TRUE(fs::exists(journal));
}
