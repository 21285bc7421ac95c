// The stack correlation worker on synthetic traces and the analysis job on stacks of plane
// waves: dips, options, worker divisions and refusals.

#include "Imaging/Image_Stack_Manager.h"
#include "Job/Image/StackCorrAnalysis.h"
#include "Job/Image/StackCorrAnalysis_Thread.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "FileContents.h"
#include "ImageJobsFixture.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

using namespace Velmora;
using namespace ImagingTest;
using namespace QuandorTest;

namespace {

// A broad-band signal that is not periodic over a few tens of samples.
float wave(double x)
{
    // The periods 17, 7.3 and 4.1 have no short common multiple, so a wrong shift does not match
    // as well as the right one. x may be fractional or negative, so a delayed trace is computed
    // exactly and needs no interpolation.
    return float(std::sin(2 * M_PI * x / 17.0) + 0.6 * std::sin(2 * M_PI * x / 7.3 + 1.0) +
                 0.3 * std::cos(2 * M_PI * x / 4.1 + 0.3));
}

std::vector<float> trace(int nz, double delay)
{
    std::vector<float> t(static_cast<size_t>(nz));
    for (int s = 0; s < nz; ++s)
        t[size_t(s)] = wave(s - delay);
    return t;
}

// A plane wave: trace (i, k) is the signal delayed by a·i + b·k samples.
std::shared_ptr<Partial3D_Float> planeWave(int ni, int nc, int nz, double a, double b)
{
    // With a = 0.5 and b = -0.3, trace (2, 1) is delayed by 0.7 samples. The tests expect a and b
    // back as the inline and crossline dips, in samples per trace.
    auto v = Partial3D_Float::instance(ni, nc, nz);
    for (int i = 0; i < ni; ++i)
        for (int k = 0; k < nc; ++k)
            v->insert(i, k, trace(nz, a * i + b * k).data());
    return v;
}

// A worker over the whole volume as one blob, prepared as the job prepares it.
std::unique_ptr<StackCorrAnalysis_Thread> worker(const std::shared_ptr<Partial3D_Float>& input, int m, int h)
{
    auto w = std::make_unique<StackCorrAnalysis_Thread>(false);
    w->prep_thread(DataStore::instance());
    w->m_input = input;
    w->m_ni = input->size1();
    w->m_nc = input->size2();
    w->m_nz = input->size3();
    w->m_maxShift = m;
    w->m_halfWindow = h;
    w->m_window = 2 * h + 1;
    // Index ranges include both ends, hence the minus 1. The analysis range and the blob range
    // coincide here, and the worker's own share, MinThreadAnalysisIndex1 to
    // MaxThreadAnalysisIndex1, covers the full first axis; a test may narrow them before it calls
    // analysis().
    w->m_analysisFirst1 = w->m_blobFirst1 = 0;
    w->m_analysisLast1 = w->m_blobLast1 = w->m_ni - 1;
    w->m_analysisFirst2 = w->m_blobFirst2 = 0;
    w->m_analysisLast2 = w->m_blobLast2 = w->m_nc - 1;
    w->MinThreadAnalysisIndex1 = 0;
    w->MaxThreadAnalysisIndex1 = w->m_ni - 1;
    return w;
}

std::vector<float> column(const std::shared_ptr<Partial3D_Float>& v, int i, int k)
{
    // The filler value shows up in a comparison if extract leaves samples unwritten, where a
    // buffer of zeros would pass the checks that expect 0.
    std::vector<float> c(size_t(v->size3()), -12345.0f);
    v->extract(i, k, c.data());
    return c;
}

std::shared_ptr<DataStore> analysisOptions(ImageJobsFixture& f, const std::string& name)
{
    auto o = DataStore::instance();
    o->value_put("ClassName", "StackCorrAnalysis");
    o->value_put("QuandorPath", f.root.str());
    o->value_put("Image_Name", "P");
    o->value_put("Stack_Name", "S");
    o->value_put("leAnalysisName", name);
    o->value_put("leWindow", "21");
    o->value_put("leMaxShift", "3");
    o->value_put("leRadius", "2");
    return o;
}

// The job run in this process, prepared as a helper so that it sends nothing.
std::unique_ptr<StackCorrAnalysis> runHere(const std::shared_ptr<DataStore>& options, std::string* out = nullptr)
{
    // The job is returned after run() so that a test can read its members, such as m_halfWindow
    // and m_workerCount. What it prints is kept off the test's output and handed over through out
    // when that is not null.
    auto job = std::make_unique<StackCorrAnalysis>(true);
    const auto c = capture([&] {
        job->prep_thread(options);
        job->run();
    });
    if (out)
        *out = c.out;
    return job;
}

// Keys are paths relative to arrays, so comparing two maps compares the set of files as well as
// their bytes. The input array is left out; the slashes in "/Stack/" keep the parent folder
// "/Stacks/" from matching.
std::map<std::string, std::vector<unsigned char>> arrayFiles(const std::string& arrays)
{
    std::map<std::string, std::vector<unsigned char>> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(arrays))
        if (e.is_regular_file() && e.path().string().find("/Stack/") == std::string::npos)
            all[std::filesystem::relative(e.path(), arrays).string()] = readBytes(e.path().string());
    return all;
}

} // namespace

// Correlates one pair: the trace at (1, 1) with its neighbour at (1, 2). The other seven positions
// of the 3 by 3 volume hold no trace, so the results at (1, 1) come from that neighbour alone.
TEST(StackCorrWorker, CorrelationScanCases)
{
    const int nz = 40;
    struct Case {
        const char* what;
        double delay; // of the neighbour at offset (0, 1)
        int m;
        float shift, tolerance;
    };
    for (const Case& c : {Case{"identical", 0, 3, 0, 0.5f}, Case{"delayed by 2", 2, 3, 2, 0.5f},
                          Case{"no shift", 0, 0, 0, 0}}) {
        auto v = Partial3D_Float::instance(3, 3, nz);
        v->insert(1, 1, trace(nz, 0).data());
        v->insert(1, 2, trace(nz, c.delay).data());
        auto w = worker(v, c.m, 6);
        w->MinThreadAnalysisIndex1 = w->MaxThreadAnalysisIndex1 = 1;
        w->m_analysisFirst2 = w->m_analysisLast2 = 1;
        w->m_i = 1;
        w->m_k = 1;
        w->m_di = 0;
        w->m_dj = 1;
        w->analysis();
        const auto maxCorr = column(w->m_maxCorr, 1, 1);
        // With half window 6 and shifts up to 3, a comparison reaches 9 samples from s. Samples 10
        // to 29 stay inside 0 to 39, so the cut-off windows at the ends are not judged.
        for (int s = 10; s < 30; ++s) {
            // Slot 5 of a 3 by 3 block, counted row by row. Around the centre (1, 1) the offset
            // (0, 1) and the trace (1, 2) give the same slot, so sample 10 is at 5 * 40 + 10 =
            // 210.
            const size_t at = size_t((1 * 3 + 2) * nz + s);
            EXPECT_NEAR(w->m_bestShift[at], c.shift, c.tolerance) << c.what << " " << s;
            if (c.delay == 0) {
                EXPECT_NEAR(maxCorr[size_t(s)], 1.0f, 1e-5) << c.what << " " << s;
            }
            if (c.m == 0) {
                EXPECT_EQ(w->m_bestShift[at], 0.0f) << c.what;
            }
        }
    }
}

TEST(StackCorrWorker, ConstantTracesLoneTracesAndFailedFits)
{
    const int nz = 30;
    // (0..2, 0..2) a plane wave, (1, 3) missing, a constant trace at (1, 4) and a trace at (1, 6),
    // neither with a neighbour.
    auto v = Partial3D_Float::instance(3, 7, nz);
    auto plane = planeWave(3, 3, nz, 0.5, -0.3);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            v->insert(i, k, column(plane, i, k).data());
    v->insert(1, 6, trace(nz, 0).data());
    // A constant has zero variance, so a correlation normalised by it is 0 / 0; the checks below
    // expect 0 rather than a NaN.
    std::vector<float> flat(size_t(nz), 2.5f);
    v->insert(1, 4, flat.data());
    // (2, 3) lies one step from (1, 4) on both axes, which makes it a diagonal neighbour. It also
    // touches (1, 2) and (2, 2) but not (1, 1), so it has no part in the dips checked at the end.
    v->insert(2, 3, flat.data());
    auto w = worker(v, 3, 6);
    w->analysis();
    // The lone trace: nothing counted, no fit (dips 0, not those of an earlier trace), DipCorr 0.
    for (const auto& out : {w->m_maxCorr, w->m_dipCorr, w->m_dipR, w->m_dipAz, w->m_dipI, w->m_dipC})
        for (float x : column(out, 1, 6))
            EXPECT_EQ(x, 0.0f);
    // The constant trace correlates with nothing: its constant neighbour at (2, 3) counts nothing.
    for (float x : column(w->m_maxCorr, 1, 4))
        EXPECT_EQ(x, 0.0f);
    for (float x : column(w->m_dipI, 1, 4))
        EXPECT_EQ(x, 0.0f);
    EXPECT_FALSE(w->m_dipI->valid(1, 3));
    // The trace with all eight neighbours has its dips.
    const auto dipI = column(w->m_dipI, 1, 1), dipC = column(w->m_dipC, 1, 1);
    for (int s = 8; s < 22; ++s) {
        EXPECT_NEAR(dipI[size_t(s)], 0.5, 0.1) << s;
        EXPECT_NEAR(dipC[size_t(s)], -0.3, 0.1) << s;
    }
}

// Calls compute_dip_corr() on its own. The eight neighbours equal the centre trace except for
// spikes at samples 0 and 19, and the dips are zero, so the correlation is 1 wherever the spikes
// are not counted. The window of sample 1 reaches sample 0, so counting an end sample would pull
// the value down.
TEST(StackCorrWorker, DipCorrelationLeavesOutTheEndSamples)
{
    const int nz = 20;
    auto centre = trace(nz, 0);
    auto neighbour = centre;
    neighbour[0] = 50.0f;
    neighbour[size_t(nz - 1)] = -50.0f;
    auto v = Partial3D_Float::instance(3, 3, nz);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            v->insert(i, k, (i == 1 && k == 1 ? centre : neighbour).data());
    auto w = worker(v, 2, 2);
    w->m_dipCorr = v->clone();
    w->m_centre = centre;
    w->m_neighbour.assign(size_t(nz), 0);
    w->m_sum.assign(size_t(nz), 0);
    w->m_count.assign(size_t(nz), 0);
    w->m_inlineDip.assign(size_t(nz), 0);
    w->m_crosslineDip.assign(size_t(nz), 0);
    w->m_i = 1;
    w->m_k = 1;
    w->compute_dip_corr();
    const auto d = column(w->m_dipCorr, 1, 1);
    for (int s = 1; s < nz - 1; ++s)
        EXPECT_NEAR(d[size_t(s)], 1.0f, 1e-5) << s;
}

TEST(StackCorrAnalysisJob, PlaneWaveDipsThroughTheRunner)
{
    GridSpec g;
    g.ni = 8;
    g.nc = 7;
    ImageJobsFixture f(g);
    const int nz = 60;
    writeStack(f, "S", planeWave(8, 7, nz, 0.4, -0.7));
    const RunnerResult run = runRunner(analysisOptions(f, "A"), f.reader);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 3000);
    // Every status came from the job itself: the workers send none, not even when released.
    int updates = 0;
    for (const auto& e : eventsOfType(run.events, "Event_JobUpdate")) {
        ++updates;
        EXPECT_EQ(e->tree_get("JobData")->value_get("JobName", ""), "Stack corr analysis");
    }
    EXPECT_GT(updates, 0);
    auto stack = std::make_shared<Image_Stack_Manager>(f.project->stack_path("S"), "S");
    for (const auto& suffix : StackCorrAnalysis::suffixes())
        EXPECT_TRUE(stack->array_exists("A_" + suffix)) << suffix;
    auto dipI = stack->data_disk("A_DipI_SS")->chunk(0, 7, 0, 6);
    auto dipC = stack->data_disk("A_DipC_SS")->chunk(0, 7, 0, 6);
    auto dipCorr = stack->data_disk("A_DipCorr")->chunk(0, 7, 0, 6);
    ASSERT_TRUE(dipI && dipC && dipCorr);
    // Border traces lack some neighbours and are left out: i from 1 to 6 and k from 1 to 5 have
    // all eight.
    for (int i = 1; i < 7; ++i)
        for (int k = 1; k < 6; ++k) {
            const auto a = column(dipI, i, k), b = column(dipC, i, k), c = column(dipCorr, i, k);
            // Window 21 and shift 3 give a half window of 12, as OptionCases shows, so a
            // comparison reaches 12 + 3 = 15 samples. Samples 15 to 44 therefore keep their
            // windows inside 0 to 59.
            for (int s = 15; s < nz - 15; ++s) {
                EXPECT_NEAR(a[size_t(s)], 0.4, 0.1) << i << "," << k << "," << s;
                EXPECT_NEAR(b[size_t(s)], -0.7, 0.1) << i << "," << k << "," << s;
                EXPECT_GT(c[size_t(s)], 0.95f) << i << "," << k << "," << s;
            }
        }
}

TEST(StackCorrAnalysisJob, OptionCases)
{
    GridSpec g;
    g.ni = 4;
    g.nc = 4;
    ImageJobsFixture f(g);
    writeStack(f, "S", planeWave(4, 4, 300, 0.2, 0.1));
    struct Case {
        const char* radius;
        const char* window;
        const char* shift;
        int m, h;
    };
    // The half window expected is (window + shift) / 2 rounded down, with the shift capped at 20:
    // (21 + 3) / 2 = 12, (21 + 20) / 2 = 20, (3 + 20) / 2 = 11. The second case would give 1 and
    // expects 2 instead.
    for (const Case& c : {Case{"5", "21", "3", 3, 12}, Case{"1", "2", "0", 0, 2}, Case{"1", "21", "25", 20, 20},
                          Case{"1", "3", "20", 20, 11}}) {
        auto o = analysisOptions(f, "B");
        o->value_put("leRadius", c.radius);
        o->value_put("leWindow", c.window);
        o->value_put("leMaxShift", c.shift);
        std::string out;
        auto job = runHere(o, &out);
        EXPECT_EQ(job->m_radius, 1);
        EXPECT_EQ(job->m_maxShift, c.m) << c.window;
        EXPECT_EQ(job->m_halfWindow, c.h) << c.window;
        EXPECT_EQ(job->m_window, 2 * c.h + 1) << c.window;
        EXPECT_EQ(job->status_Get("Result"), "") << c.window;
        EXPECT_EQ(out.find("Bad count"), std::string::npos) << c.window;
    }
    // An empty analysis name is accepted, and the arrays then start with the underscore that joins
    // name and suffix.
    auto o = analysisOptions(f, "");
    runHere(o);
    auto stack = std::make_shared<Image_Stack_Manager>(f.project->stack_path("S"), "S");
    EXPECT_TRUE(stack->array_exists("_DipCorr"));
    EXPECT_TRUE(stack->array_exists("_DipC_SS"));
}

TEST(StackCorrAnalysisJob, WorkerCountsGiveTheSameVolumes)
{
    GridSpec g;
    g.ni = 9;
    g.nc = 5;
    ImageJobsFixture f(g);
    writeStack(f, "S", planeWave(9, 5, 40, 0.3, 0.6));
    const std::string arrays = f.project->stack_path("S") + "/Arrays";
    std::map<std::string, std::vector<unsigned char>> first;
    for (int threads : {3, 8, 0, 1}) {
        ThreadOverride override(threads);
        auto job = runHere(analysisOptions(f, "W"));
        // The count expected is one worker fewer than the threads, but at least two: 3 gives 2, 8
        // gives 7, and both 0 and 1 give 2.
        EXPECT_EQ(job->m_workerCount, threads == 8 ? 7 : 2) << threads;
        EXPECT_TRUE(job->workers.empty());
        const auto files = arrayFiles(arrays);
        // An empty map would leave first empty and skip the comparison in the next round, so the
        // number of files is checked before it.
        EXPECT_EQ(files.size() >= 12, true);
        if (first.empty())
            first = files;
        else
            EXPECT_TRUE(files == first) << threads;
    }
}

TEST(StackCorrAnalysisJob, LargeStackDivision)
{
    GridSpec g;
    g.ni = 1000;
    g.nc = 30;
    ImageJobsFixture f(g);
    auto v = Partial3D_Float::instance(1000, 30, 4);
    std::vector<float> c = {1, 2, 0, 1};
    // Places 143 traces, at i = 0, 7 and so on up to 994, so the grid is large while there is
    // little to correlate; seven apart, they are not neighbours of one another.
    for (int i = 0; i < 1000; i += 7)
        v->insert(i, 3, c.data());
    writeStack(f, "S", v);
    ThreadOverride override(8);
    auto o = analysisOptions(f, "L");
    o->value_put("leWindow", "3");
    o->value_put("leMaxShift", "0");
    auto job = runHere(o);
    EXPECT_EQ(job->m_workerCount, 7);
    EXPECT_EQ(job->m_blobCount1, 5);
    EXPECT_EQ(job->m_blobCount2, 1);
}

TEST(StackCorrAnalysisJob, RefusalsStoreNothing)
{
    GridSpec g;
    g.ni = 4;
    g.nc = 4;
    ImageJobsFixture f(g);
    writeStack(f, "S", planeWave(4, 4, 20, 0, 0));
    // A stack folder without the "Stack" array.
    writeStack(f, "NoArray", planeWave(4, 4, 20, 0, 0));
    std::filesystem::remove_all(f.project->stack_path("NoArray") + "/Arrays/Stack");
    // A stack whose only inline index cannot be divided.
    writeStack(f, "Thin", planeWave(1, 4, 20, 0, 0));
    // A stack whose description of "Stack" is damaged: no part of it can be read.
    writeStack(f, "Broken", planeWave(4, 4, 20, 0, 0));
    writeBytes(f.project->stack_path("Broken") + "/Arrays/Stack/Description.file", {1, 2, 3});
    struct Case {
        const char* what;
        ImageJobsFixture* fixture;
        std::string stack, name;
    };
    for (const Case& c : {Case{"no array", &f, "NoArray", "R"}, Case{"one inline", &f, "Thin", "R"},
                          Case{"missing stack", &f, "Nope", "R"}, Case{"unreadable array", &f, "Broken", "R"},
                          Case{"bad analysis name", &f, "S", "a/b"}}) {
        auto o = analysisOptions(*c.fixture, c.name);
        o->value_put("Stack_Name", c.stack);
        const RunnerResult run = runRunner(o, c.fixture->reader);
        EXPECT_EQ(run.status, 1) << c.what << run.out.substr(0, 2000);
        EXPECT_EQ(finishedResult(run), "Failed") << c.what;
        // The four stacks are looked at after each refusal, not just the one named in the case, so
        // an "R_" array written to the wrong stack is noticed too.
        for (const char* stack : {"S", "NoArray", "Broken", "Thin"}) {
            const std::string arrays = c.fixture->project->m_folder + "/Stacks/" + stack + "/Arrays";
            if (!std::filesystem::exists(arrays))
                continue;
            for (const auto& e : std::filesystem::directory_iterator(arrays)) {
                EXPECT_EQ(e.path().filename().string().rfind("R_", 0), std::string::npos) << c.what;
            }
        }
    }
}
