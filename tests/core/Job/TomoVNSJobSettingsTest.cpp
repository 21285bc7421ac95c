// The VNS job's settings as prep reads them, and whole runs in this process: the anisotropy
// pass on the last iteration, the machine's thread count overridden to 0 and 1, and a data root
// this process may not write.

#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "Job/TomoVNS/TomoVNSJob_CPU_Model.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "ReadOnlyRun.h"
#include "ScratchFolderRefusal.h"
#include "ThreadOverride.h"
#include "VnsJobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Matches whole lines: a history line with anything before or after the expected text does not
// count. Checks on lines that go on with further values use hasPrefix instead.
bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The search may only start at position 0, so this is a starts-with test: the text further along a
// line cannot match. An empty history gives false.
bool hasPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

} // namespace

// Calls prep alone, without running an iteration. Each case changes a few options, then looks at
// what prep left in the job's fields, in the options and in the model's history.
TEST(TomoVNSJobSettings, PrepReadsClampsAndRecords)
{
    // The case "fast" expects plane 29, one below the 30 given here, so the two numbers change
    // together.
    VnsJobFixture f(1.0, 41, 30);
    ASSERT_TRUE(f.ok());
    EventReader reader;
    // set edits the options before prep sees them. check runs after prep and gets the option store
    // the job itself holds, so it can also see values that prep wrote back.
    struct Case {
        const char* what;
        std::function<void(DataStore&)> set;
        std::function<void(TomoVNSJob_CPU&, DataStore&)> check;
    };
    const Case cases[] = {
        {"anisotropy test", [](DataStore& o) { o.value_put("leIterations", "1"); },
         [](TomoVNSJob_CPU& j, DataStore& o) {
             // One iteration is raised to 6, and the raised number goes back into the options, so
             // later readers of leIterations agree with m_iterations.
             EXPECT_EQ(j.m_iterations, 6);
             EXPECT_EQ(o.value_get("leIterations", ""), "6");
         }},
        {"too many", [](DataStore& o) { o.value_put("leIterations", "1000"); },
         [](TomoVNSJob_CPU& j, DataStore&) { EXPECT_EQ(j.m_iterations, 240); }},
        {"fast", [](DataStore& o) {
             // The limit kept is 0.97 of the maximum entered: 25000 × 0.97 = 24250. The minimum
             // stays at 2000, and the history records the reduced limit, not the entered one.
             o.value_put("leMaxVel", "25000");
             o.value_put("leMinVel", "2000");
             o.value_put("leHiFreqPlane", "400");
         },
         [](TomoVNSJob_CPU& j, DataStore&) {
             EXPECT_DOUBLE_EQ(j.m_maxVelocity, 24250);
             EXPECT_TRUE(hasLine(j.m_tomo->m_history, "Velocity range: 2000 to 24250"));
             EXPECT_EQ(j.m_hiFreqPlane, 29);
         }},
        {"blend without function", [](DataStore& o) { o.value_put("UseBlendFunction", "1"); },
         [](TomoVNSJob_CPU& j, DataStore&) {
             // Asking for blending without giving a function turns it off and does not refuse the
             // run. The history must not claim blending either.
             EXPECT_FALSE(j.m_useBlend);
             EXPECT_FALSE(j.m_blendInput);
             EXPECT_FALSE(hasLine(j.m_tomo->m_history, "Blending turned on"));
         }},
        {"no method chosen", [](DataStore& o) {
             o.value_put("radComp_Cell", "0");
             o.value_put("radCompVNS", "0");
         },
         [](TomoVNSJob_CPU& j, DataStore&) {
             // With neither method chosen the job falls back to the VNS travel times.
             EXPECT_TRUE(j.m_compVNS);
             EXPECT_TRUE(hasLine(j.m_tomo->m_history, "Standard VNS travel times"));
         }},
        {"both methods", [](DataStore& o) {
             o.value_put("radComp_Cell", "1");
             o.value_put("radCompVNS", "1");
         },
         [](TomoVNSJob_CPU& j, DataStore&) {
             // With both chosen VNS stays on, but the history names the method with a different
             // line than in the case before.
             EXPECT_TRUE(j.m_compVNS);
             EXPECT_TRUE(hasPrefix(j.m_tomo->m_history, "Travel time computes using NT 80.000000  4"));
         }},
        {"no vertical smoothing", [](DataStore& o) { o.value_put("chkSmoothV", "0"); },
         [](TomoVNSJob_CPU& j, DataStore&) {
             EXPECT_FALSE(j.m_smoothV);
             EXPECT_TRUE(hasLine(j.m_tomo->m_history, "Verical smoothing NOT turned on!"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto options = f.options(12);
        c.set(*options);
        // A new job and new options for each case keep one case's settings out of the next.
        TomoVNSJob_CPU job(true);
        job.prep_thread(options);
        bool ok = false;
        std::string refused;
        // The callback keeps the reason prep gives for a refusal, so that the assertion below can
        // print it.
        capture([&] { ok = job.prep(job.m_options, [&](const std::string& r) { refused = r; }); });
        ASSERT_TRUE(ok) << refused;
        c.check(job, *job.m_options);
        // The cases share one fixture and one output name. Without this the next prep would meet
        // the folder of the case before.
        std::filesystem::remove_all(f.modelPath("new_name"));
    }
}

// A whole run with the anisotropy pass. The order of the steps is read from the positions of their
// messages in the captured output.
TEST(TomoVNSJobSettings, AnisotropyOnTheLastIterationWithOneThread)
{
    VnsJobFixture f(1.05);
    ASSERT_TRUE(f.ok());
    EventReader reader;
    // Stands before the job is made and lives to the end of the test, so the override covers the
    // whole run.
    ThreadOverride threads(0);
    auto options = f.options(6);
    options->value_put("chkComputeAnis", "1");
    options->value_put("chkExcludeOffset", "1");
    options->value_put("leExcludeMinOff", "4000");
    options->value_put("leExcludeMaxOff", "7000");
    auto job = std::make_unique<TomoVNSJob_CPU>(true);
    const Captured run = capture([&] { job->execute(options); });
    ASSERT_NE(job->status_Get("Result"), "Failed") << run.out;

    // Two workers on a machine said to have no threads; one interpolating thread takes every layer.
    EXPECT_EQ(job->m_workers.size(), 2u);
    // With 6 iterations the pass belongs between the fifth and the sixth: its message must come
    // after "Iter 5," and before "Iter 6,".
    const size_t iter5 = run.out.find("Iter 5,");
    const size_t hti = run.out.find("TomoVNSJob_CPU::hti_compute threads done");
    const size_t iter6 = run.out.find("Iter 6,");
    ASSERT_NE(hti, std::string::npos) << run.out;
    EXPECT_LT(iter5, hti);
    EXPECT_LT(hti, iter6);
    // Searching on from just behind the first message shows that the pass ran once, not once per
    // iteration.
    EXPECT_EQ(run.out.find("TomoVNSJob_CPU::hti_compute threads done", hti + 1), std::string::npos);
    EXPECT_NE(run.out.find("num_threads 1 numz_per_thread 24"), std::string::npos);
    for (const auto& w : job->m_workers)
        EXPECT_TRUE(w->m_useAnisotropy);
    const auto history = job->m_tomo->m_history;
    EXPECT_TRUE(hasPrefix(history, "HTI anisotropy, max = 4.000000, smooth 4, 1"));
    EXPECT_TRUE(hasLine(history, "Exclude picks in range range: 4000 to 7000"));
    EXPECT_TRUE(hasLine(history, "Number of threads per machine: 2"));
    EXPECT_TRUE(job->m_tomo->m_threeD.count("Anisotropy_Azimuth"));
    EXPECT_TRUE(job->m_tomo->m_threeD.count("Anisotropy_Percent"));
    job.reset();

    // The job is destroyed by now. The model comes from the merge, so these checks are on what the
    // run saved, not on the job's m_tomo.
    std::shared_ptr<TomoVNS> saved;
    capture([&] { saved = f.merge->merge->vns_get("new_name", true); });
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->m_threeD.count("Anisotropy_Azimuth"));
    // One "Iter " line per iteration: the anisotropy pass adds none of its own.
    EXPECT_EQ(std::count_if(saved->m_history.begin(), saved->m_history.end(),
                            [](const std::string& l) { return l.rfind("Iter ", 0) == 0; }),
              6);
}

// A thread count of 1 still gives two workers, the lower limit that threadsPerMachine keeps.
TEST(TomoVNSJobSettings, OneHardwareThreadStillRunsTwoWorkers)
{
    VnsJobFixture f(1.05);
    ASSERT_TRUE(f.ok());
    EventReader reader;
    ThreadOverride threads(1);
    auto options = f.options(6);
    auto job = std::make_unique<TomoVNSJob_CPU>(true);
    const Captured run = capture([&] { job->execute(options); });
    ASSERT_NE(job->status_Get("Result"), "Failed") << run.out;
    EXPECT_EQ(job->m_workers.size(), 2u);
    // A wide upper bound on the error, not an expected value. NaN fails it as well, since every
    // ordered comparison with NaN is false.
    EXPECT_LT(job->m_lastError, 10);
    job.reset();
    EXPECT_TRUE(std::filesystem::exists(f.modelPath("new_name") + "/threed.data"));
}

// On a data root this process may not write, the run cannot make the scratch folder for the picks
// it extracts: it ends "Failed" naming that folder and the system's reason, not that the merge
// gave no picks, and the data root is as it was.
TEST(TomoVNSJobSettings, OnAReadOnlyDataRootTheRunSaysItsScratchFolderCannotBeMade)
{
    VnsJobFixture f(1.05);
    ASSERT_TRUE(f.ok());
    // ScratchDisk is there beforehand, so it is not the folder the run fails to make.
    std::filesystem::create_directories(f.root() + "/ScratchDisk");
    // Opened once, as the window that offers it opens it: the first opening completes the folder.
    capture([&] { f.merge->merge->vns_get(f.modelName, true); });
    EventReader reader;
    // Taken after the preparations above, so that the folders they made are not counted as changes
    // by the run.
    const auto before = f.dataRoot();
    const ReadOnlyRun run = runOnReadOnlyRoot<TomoVNSJob_CPU>(f.root(), f.options(6));
    // A non-empty text says why the read-only run could not be done here. It has to be checked
    // first, as the result below then means nothing.
    if (!run.skipped.empty())
        GTEST_SKIP() << run.skipped;
    expectScratchFolderRefused(run.result, run.comments, f.root(), run.out.out);
    EXPECT_EQ(listingChanges(before, f.dataRoot()), std::vector<std::string>{});
    EXPECT_TRUE(f.merge->scratchLeft().empty());
}
