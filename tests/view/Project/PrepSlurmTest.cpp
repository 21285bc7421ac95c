// Preparing an MPI or cluster run from a tomography window: the stamped parameter file, the two
// questions and the form each answer leads to.

#include "FileContents.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Fixes the clock, clears the old parameter file and fills the "mpi" defaults, so that each form
// opens with known paths. The starter records program starts, which is how the tests see what
// would have been run.
class PrepSlurm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // tm_year counts from 1900 and tm_mon from 0, so month 2 is March; the file is then
        // stamped "March_05_2024_14_07_09".
        std::tm when{};
        when.tm_year = 2024 - 1900;
        when.tm_mon = 2;
        when.tm_mday = 5;
        when.tm_hour = 14;
        when.tm_min = 7;
        when.tm_sec = 9;
        // A negative value lets mktime() work out daylight saving itself, so the hour stays 14
        // when the time is turned back into local time.
        when.tm_isdst = -1;
        const std::time_t fixed = std::mktime(&when);
        // The hook is static and outlives the fixture, so TearDown() has to clear it. The time is
        // captured by value because the local is gone when the hook runs.
        Tools_Qt::s_prepClockHook = [fixed] { return fixed; };
        // The file lies under the application's data path, not in the temporary folder. One left
        // by an earlier test would spoil the checks on whether it exists.
        fs::remove(parameterFile());
        fs::create_directories(dir / "q");
        std::ofstream(dir / "q" / "ZVK_MPI") << "#!/bin/sh\n";
        auto defaults = QuandorAppData::singleton().defaults_get();
        // The defaults belong to a singleton, so the tree is dropped first to keep an earlier
        // test's entries out of the form. tree_get() must then give a usable tree for the name
        // just removed.
        defaults->tree_remove("mpi");
        defaults->tree_get("mpi")->value_put("m_fs_quandor_path", (dir / "q").string());
        defaults->tree_get("mpi")->value_put("m_fs_mpi_path", (dir / "mpi.sh").string());
    }
    void TearDown() override { Tools_Qt::s_prepClockHook = nullptr; }
    static std::string parameterFile() { return QuandorAppData::singleton().m_quandorPath + "/zvk_mpi.data"; }
    // Builds a new store on each call, without a "JobCreationDate"; the stamp found in the saved
    // file is therefore added by prep_SLURM().
    static std::shared_ptr<DataStore> job()
    {
        auto store = DataStore::instance();
        store->value_put("ClassName", "Program_VNS");
        store->value_put("Merge_Name", "m1");
        return store;
    }

    TempDir dir;
    RecordingStarter starter;
};

} // namespace

TEST_F(PrepSlurm, YesRunsTheMpiFormAndNeverAsksAboutSlurm)
{
    ModalDriver driver;
    // The answers are lined up before the call, since the dialogs are modal and prep_SLURM()
    // returns only after the last one closes.
    driver.press("Do you want to prepare to run an MPI job?", "Yes");
    driver.press("MPI options", "OK", [](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        const QImage picture = showAndGrab(dialog, "MPIOptionsDialog");
        expectDrawn(picture, QRect(list->mapTo(dialog, QPoint(0, 0)), list->size()),
                    list->palette().color(QPalette::Base));
    });
    Tools_Qt::prep_SLURM(job(), "runA");
    driver.finish();

    auto saved = QuandorFileSystem::singleton().dataStore_read(parameterFile());
    EXPECT_EQ(saved->value_get("JobCreationDate"), "March_05_2024_14_07_09");
    EXPECT_EQ(saved->value_get("Merge_Name"), "m1");
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].program, "/bin/sh");
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{QString::fromStdString((dir / "mpi.sh").string())});
    // Masking with perms::all leaves the special bits out. The script must be readable, writable
    // and executable for its owner and closed to group and others (0700).
    EXPECT_EQ(fs::status(dir / "mpi.sh").permissions() & fs::perms::all, fs::perms::owner_all);

    // Cancelled: still no second question, and nothing started.
    driver.press("Do you want to prepare to run an MPI job?", "Yes");
    // The recorder still holds the start of the first run, so a count that stays at 1 means this
    // run started nothing.
    driver.press("MPI options", "Cancel");
    Tools_Qt::prep_SLURM(job(), "runA");
    driver.finish();
    EXPECT_EQ(starter.starts().size(), 1u);
}

// The null job goes first, while SetUp() has just removed the parameter file, so its absence
// afterwards shows that nothing was written. With a real job the file is there even though both
// questions are answered with No.
TEST_F(PrepSlurm, NoAndNoLeaveTheParameterFileAndANullJobDoesNothing)
{
    Tools_Qt::prep_SLURM(nullptr, "runA");
    EXPECT_FALSE(fs::exists(parameterFile()));

    ModalDriver driver;
    driver.press("Do you want to prepare to run an MPI job?", "No");
    driver.press("Do you want to prepare to run a Slurm job?", "No");
    Tools_Qt::prep_SLURM(job(), "runA");
    driver.finish();
    EXPECT_TRUE(fs::exists(parameterFile()));
    EXPECT_TRUE(starter.starts().empty());
}

TEST_F(PrepSlurm, NoThenYesWritesTheClusterJobFile)
{
    fs::create_directories(dir / "logs");
    fs::create_directories(dir / "mpi");
    // These defaults fill the Slurm form, so pressing OK without typing is enough to get a job
    // file in the temporary folder.
    auto slurm = QuandorAppData::singleton().defaults_get()->tree_get("slurm");
    slurm->value_put("m_fs_job_log_path", (dir / "logs").string());
    slurm->value_put("m_fs_quandor_path", (dir / "q").string());
    slurm->value_put("m_fs_mpi_path", (dir / "mpi").string());
    slurm->value_put("m_fs_job_file", (dir / "job.sh").string());
    ModalDriver driver;
    driver.press("Do you want to prepare to run an MPI job?", "No");
    driver.press("Do you want to prepare to run a Slurm job?", "Yes");
    driver.press("Slurm options", "OK", [](QWidget* dialog) { showAndGrab(dialog, "SlurmOptionsDialog"); });
    // The last box is recognised by the submit command it shows. The command holds the temporary
    // path, so the expected text has to be put together at run time.
    driver.press("rjs " + QString::fromStdString((dir / "job.sh").string()) + " &", "OK");
    Tools_Qt::prep_SLURM(job(), "runA");
    driver.finish();
    const auto lines = fileLines((dir / "job.sh").string());
    ASSERT_EQ(lines.size(), 20u);
    // The fifth line carries the run name, which is the second argument of prep_SLURM() and not an
    // entry of the job store.
    EXPECT_NE(lines[4].find(" name=runA"), std::string::npos);
}
