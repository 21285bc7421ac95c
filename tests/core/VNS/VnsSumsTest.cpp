/*
 * Checks how a pick's sums are built up in a small model of constant slowness. The first tests
 * fill a profile from the model and then feed hand-made path rows, times and lengths to the
 * summing calls, so the expected weights can be worked out on paper. The later ones trace picks
 * through the model and compare the accumulated arrays and error totals of one thread with those
 * of several. Outcomes of single picks must match exactly there, while array totals may differ by
 * float rounding, because the additions come in another order. The summing calls add to what is
 * already held, so a test clears the sums where it needs a fresh start.
 */
#include "VnsFixture.h"
#include "VnsPickPass.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/Tools_System.h"
#include "VNS/VNS_Profile_Base.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// 20 × 20 nodes of 10 (two corners uncovered), 11 levels every 10 below 100, slowness 0.5.
std::shared_ptr<TomoVNS> sumsModel()
{
    auto model = vnsModel("", 20, 20, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    model->threeD_Get("Slowness")->clear(0.5f);
    return model;
}

// Adds in double, so that the float columns are not rounded again by the test itself. Uncovered
// nodes have a null column and are skipped.
double sumOf(const std::shared_ptr<Partial3D_Float>& a)
{
    double s = 0;
    for (int i = 0; i < a->m_length1; ++i)
        for (int j = 0; j < a->m_length2; ++j)
            if (const float* c = a->m_pData[i][j])
                for (int k = 0; k < a->m_length3; ++k)
                    s += c[k];
    return s;
}

} // namespace

TEST(VnsPopulation, FailuresNamesAndValues)
{
    auto model = sumsModel();
    auto profile = model->profile_VNS_Create(2);
    // A profile only 4.9 long is refused without a word, whereas the end at x = 200 below, outside
    // the model, is refused with a message and leaves the profile marked invalid.
    auto quiet = capture([&] { EXPECT_FALSE(model->profile_VNS_Populate(profile, 50, 50, 54.9, 50, false, false)); });
    EXPECT_TRUE(quiet.out.empty());

    auto outside = capture([&] { EXPECT_FALSE(model->profile_VNS_Populate(profile, 50, 50, 200, 50, false, false)); });
    EXPECT_NE(outside.out.find("TomoVNS::profile_Populate bad "), std::string::npos);
    EXPECT_FALSE(profile->Valid);

    model->threeD_Get("Anisotropy_Azimuth");
    model->threeD_Get("Count")->clear(3.0f);
    auto slowness = model->threeD_Get("Slowness");
    // Plain division would turn slowness 0.0005 into velocity 2,000,000. The expected 999999.94 is
    // what 0.001 gives, so the conversion stops at that slowness, while the profile's own slowness
    // keeps 0.0005.
    slowness->put(5, 5, 0, 0.0005f);
    slowness->put(5, 5, 1, 0.001f);
    auto fresh = model->profile_VNS_Create(2);
    ASSERT_TRUE(model->profile_VNS_Populate(fresh, 50, 50, 150, 50, false, true));
    EXPECT_TRUE(fresh->Valid);
    EXPECT_FALSE(fresh->model_exists("Anisotropy_Azimuth"));
    EXPECT_FALSE(fresh->model_exists("Count"));
    // Column 0 lies on node (5, 5) and takes its values unchanged.
    EXPECT_FLOAT_EQ(fresh->model_get("Slowness")->m_data[0][0], 0.0005f);
    EXPECT_FLOAT_EQ(fresh->model_get("Velocity")->m_data[0][0], 999999.94f);
    EXPECT_FLOAT_EQ(fresh->model_get("Velocity")->m_data[0][1], 1000.0f / 0.001f);
    // Level 10 is 100 deep and the surface stands at 100, so its height is 0.
    EXPECT_NEAR(fresh->model_get("NodeZ")->m_data[0][10], 0, 1e-3);
    EXPECT_NEAR(fresh->data("Elevation")->m_data[3], 100, 1e-3);

    // The two last flags are swapped against the call above: this time "Count" is carried into the
    // same, already filled profile.
    ASSERT_TRUE(model->profile_VNS_Populate(fresh, 50, 50, 150, 50, true, false));
    EXPECT_TRUE(fresh->model_exists("Count"));
    EXPECT_FLOAT_EQ(fresh->model_get("Count")->m_data[4][2], 3.0f);
}

TEST(VnsSums, WindowsRatiosAndWeights)
{
    auto model = sumsModel();
    auto p = model->profile_VNS_Create(2);
    ASSERT_TRUE(model->profile_VNS_Populate(p, 50, 50, 150, 50, false, false));
    for (int n = 0; n <= p->MaxValidX; ++n)
        p->PathRow->m_data[n] = 4; // node 2, exactly
    p->MaxPathRow = 4;

    struct Case {
        double observed, predicted, length;
        float weight, ratio;
    };
    // The weight falls as 50 / (50 + |predicted - observed|) from 5 at no misfit: 200 against 100
    // gives 5 * 50 / 150 = 1.67. The ratio is predicted over observed, held between 0.75 and
    // 1.3333, so the 2 of that case becomes 1.3333 and the 0.5 of the next becomes 0.75.
    const Case cases[] = {
        {4.999, 5, 100, 0, 0},                     // below the window
        {5, 5, 2000, 5, 1},                        // t = 1, offset weight 0.5
        {100, 200, 2000, 5 * 50.0f / 150, 1.3333f}, // ratio clamped high
        {100, 50, 2000, 5 * 50.0f / 100, 0.75f},    // ratio clamped low
        {100, 99999, 2000, 0, 0},                  // a failed pick
    };
    for (const Case& c : cases) {
        model->analysis_ClearSums(false);
        p->ReceiverTime = c.predicted;
        p->Length = c.length;
        const float w = model->profile_VNS_AddSums(p, c.observed, 50, 2000, 300, false, false, false);
        EXPECT_NEAR(w, c.weight, 1e-4) << c.observed << " " << c.predicted;
        const double weight = sumOf(model->threeD_Get("Weight"));
        // A pick of no weight must leave the array empty, and the ratio below would then be 0 / 0.
        if (c.weight == 0) {
            EXPECT_EQ(weight, 0);
            continue;
        }
        // "Change" collects weight times ratio, so dividing by the summed weight gives the ratio
        // back, however the pick was spread over the nodes.
        EXPECT_NEAR(sumOf(model->threeD_Get("Change")) / weight, c.ratio, 1e-4);
        // The row lies on node 2: nothing reaches another level.
        auto W = model->threeD_Get("Weight");
        EXPECT_GT(W->get(5, 5, 2), 0);
        EXPECT_EQ(W->get(5, 5, 1) + W->get(5, 5, 3), 0);
        EXPECT_EQ(model->profile_VNS_AddSums_HR(p, 100, 50, 2000, 300) == 0, c.predicted > 20000);
    }
    // The failed pick left the loop before the high-resolution call, so that call gets its own
    // failed time here.
    p->ReceiverTime = 99999;
    EXPECT_EQ(model->profile_VNS_AddSums_HR(p, 100, 50, 2000, 300), 0);

    // Depth-squared weighting against the deepest path row.
    p->ReceiverTime = 100;
    // Observed and predicted agree, so without depth weighting this pick would weigh 5. With the
    // path fixed at row 4, the weight drops from 10 to 1.11 and 0.05 as the deepest row moves away
    // to 6 and 18.
    for (const auto& [maxRow, factor] : {std::pair<int, double>{4, 10}, {6, 10.0 / 9}, {18, 0.05}}) {
        p->MaxPathRow = maxRow;
        EXPECT_NEAR(model->profile_VNS_AddSums(p, 100, 50, 2000, 300, false, true, false), factor, 1e-5);
    }

    // Slope sums never pass the node count with refinement 2.
    for (int n = 0; n <= p->MaxValidX; ++n)
        p->PathRow->m_data[n] = 19;
    // Row 19 at refinement 2 is 9.5 levels down, between the last two of the 11 levels. The call
    // still returns a weight but stores no fold there; row 8, which is level 4, does store it.
    p->MaxPathRow = 19;
    EXPECT_GT(model->profile_VNS_AddSlope(p, 100, 50, 0), 0);
    EXPECT_EQ(sumOf(model->decimated_get(6, "VNS_SlopeFold")), 0);
    for (int n = 0; n <= p->MaxValidX; ++n)
        p->PathRow->m_data[n] = 8;
    p->MaxPathRow = 8;
    model->profile_VNS_AddSlope(p, 100, 50, 0);
    EXPECT_GT(sumOf(model->decimated_get(6, "VNS_SlopeFold")), 0);

    // A bad profile index is reported once per back-projection.
    p->CornerIndex1->m_data[2] = 999;
    auto bad = capture([&] { model->profile_VNS_AddSums(p, 100, 50, 2000, 300, false, false, false); });
    EXPECT_EQ(bad.count("bad ix"), 1);
}

TEST(VnsSums, HighResolutionSegmentWeights)
{
    auto model = sumsModel();
    auto p = model->profile_VNS_Create(2);
    // Each segment end gets a trapezoid weight times a linear share. For four steps the trapezoid
    // is 0.125, 0.25, 0.25, 0.25, 0.125 and the share of the previous end runs 1, 0.75, 0.5, 0.25,
    // 0, so j = 1 gives 0.25 * 0.75 = 0.1875. The current end is the mirror image, and both rows
    // together add up to 1.
    const float prev[5] = {0.125f, 0.1875f, 0.125f, 0.0625f, 0};
    const float cur[5] = {0, 0.0625f, 0.125f, 0.1875f, 0.125f};
    for (int j = 0; j <= 4; ++j) {
        EXPECT_FLOAT_EQ(p->WeightPrev->m_data[4][j], prev[j]);
        EXPECT_FLOAT_EQ(p->WeightCur->m_data[4][j], cur[j]);
    }
}

TEST(VnsSums, MergingAndThreadedPickPass)
{
    auto master = sumsModel();
    auto worker = master->clone(true);
    worker->analysis_ClearSums(false);
    for (int i = 0; i < 3; ++i)
        worker->analysis_AddError(1, 2);
    master->analysis_ClearSums(false);
    master->analysis_AddSums(worker, false, false);
    // In double, 3 + 1e-20 is just 3: the tiny terms spell out how the total is put together but
    // do not move the expected value.
    EXPECT_DOUBLE_EQ(master->m_errorCount, 3 + 1e-20 + 1e-20 - 1e-20);
    EXPECT_DOUBLE_EQ(master->m_errorSumWeight, 6 + 1e-20);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(20, 170);
    std::vector<VnsPick> picks;
    for (int i = 0; i < 200; ++i) {
        const double sx = at(random), sy = at(random), rx = at(random), ry = at(random);
        const double offset = std::hypot(rx - sx, ry - sy);
        // Straight-line time at slowness 0.5, scaled in seven steps from 0.85 to 1.15, plus 1. An
        // offset of 100 thus gives observed times from 43.5 to 58.5, early and late ones mixed.
        picks.push_back({sx, sy, rx, ry, 0.5 * offset * (1.0 + 0.05 * ((i % 7) - 3)) + 1});
    }
    auto one = sumsModel();
    vnsPickPass(one, picks, {1, 1, 16, true, {}});
    auto four = sumsModel();
    std::atomic<int> alive{0};
    std::atomic<int> most{0};
    // The callback receives the change in the number of running threads and keeps the highest
    // count seen. When the exchange fails, seen is reloaded, so the loop ends as soon as another
    // thread has stored a peak at least as high.
    VnsPickPassOptions options{4, 2, 16, true, [&](int d) {
                                   const int now = alive += d;
                                   int seen = most.load();
                                   while (now > seen && !most.compare_exchange_weak(seen, now)) {
                                   }
                               }};
    vnsPickPass(four, picks, options);
    EXPECT_LE(most.load(), std::max(1, Tools_System::maxThreads()));
    for (const char* name : {"Weight", "Change", "Count", "Error"}) {
        const double a = sumOf(one->threeD_Get(name));
        const double b = sumOf(four->threeD_Get(name));
        EXPECT_NEAR(a, b, 1e-5 * std::max(1.0, std::fabs(a))) << name;
    }
    // Without this, two passes that both added nothing would agree and pass.
    EXPECT_GT(one->m_errorCount, 10);
    for (const auto& [a, b] : {std::pair<double, double>{one->m_errorCount, four->m_errorCount},
                              {one->m_errorSumWeight, four->m_errorSumWeight},
                              {one->m_errorSumAbs, four->m_errorSumAbs},
                              {one->m_errorSumWeighted, four->m_errorSumWeighted}})
        EXPECT_NEAR(a, b, 1e-5 * std::max(1.0, std::fabs(a)));
}

// Six threads on two shared copies, each pick's sums going to the first copy found free: every
// pick's outcome, predicted time and weight is byte for byte that of the single-threaded step on
// one model, and the merged sums hold the same additions in another order.
TEST(VnsSums, PicksOnSharedCopiesKeepTheirBytes)
{
    std::mt19937 random(11);
    // Ends are drawn from -10 to 200, beyond the nodes on both sides, so that some picks cannot be
    // traced and the failing path is compared too.
    std::uniform_real_distribution<double> at(-10, 200), late(0.8, 1.2);
    std::vector<VnsPick> picks;
    for (int i = 0; i < 600; ++i) {
        const double sx = at(random), sy = at(random), rx = at(random), ry = at(random);
        picks.push_back({sx, sy, rx, ry, 0.5 * std::hypot(rx - sx, ry - sy) * late(random) + 1});
    }
    // The defaults matter: where a failed trace leaves an output unwritten, both runs hold the
    // same zero bytes for the comparison.
    struct Result {
        bool traced = false;
        double predicted = 0, weight = 0;
    };
    // Generic in its target, so the same call with the same flags runs on a plain model and on a
    // set of copies.
    const auto trace = [](auto&& target, const std::shared_ptr<VNS_Profile_Base>& p, const VnsPick& k) {
        Result r;
        r.traced = TomoVNSJob_CPU_Model::tracePick(target, p, k.sx, k.sy, -999999.0f, k.rx, k.ry, -999999.0f,
                                                   k.observed, false, true, false, false, true, false, 50, 2000,
                                                   r.predicted, r.weight);
        return r;
    };
    auto single = sumsModel();
    single->analysis_ClearSums(false);
    const auto p = single->profile_VNS_Create(2);
    std::vector<Result> expected;
    capture([&] {
        for (const auto& k : picks)
            expected.push_back(trace(*single, p, k));
    });

    // Cloned after the single-threaded run has filled its sums, hence the clearing before the
    // copies are used.
    const std::vector<std::shared_ptr<TomoVNS>> copies = {single->clone(true), single->clone(true)};
    for (const auto& c : copies)
        c->analysis_ClearSums(false);
    // Sized beforehand, and each index is written by one thread only, so the results need no lock.
    std::vector<Result> got(picks.size());
    std::atomic<size_t> next{0};
    capture([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&, t] {
                // Each thread has its own set over the same two copies. Threads 0, 2 and 4 have
                // copy 0 as home, and 1, 3 and 5 have copy 1.
                TomoVNSJob_PickCopies<TomoVNS> set;
                for (size_t c = 0; c < copies.size(); ++c)
                    set.add(copies[c].get(), c == static_cast<size_t>(t) % copies.size());
                const auto q = copies[set.home]->profile_VNS_Create(2);
                // The shared counter hands out blocks of eight picks; 600 picks make 75 blocks,
                // and a thread stops once its block starts at 600 or later.
                for (size_t b = next.fetch_add(8); b < picks.size(); b = next.fetch_add(8))
                    for (size_t n = b; n < std::min(b + 8, picks.size()); ++n)
                        got[n] = trace(set, q, picks[n]);
            });
        for (auto& t : threads)
            t.join();
    });
    int traced = 0;
    for (size_t n = 0; n < picks.size(); ++n) {
        traced += expected[n].traced;
        EXPECT_EQ(got[n].traced, expected[n].traced) << n;
        // Comparing bytes is stricter than ==, which would let 0.0 pass for -0.0.
        EXPECT_EQ(std::memcmp(&got[n].predicted, &expected[n].predicted, sizeof(double)), 0) << n;
        EXPECT_EQ(std::memcmp(&got[n].weight, &expected[n].weight, sizeof(double)), 0) << n;
    }
    EXPECT_GT(traced, 200);
    EXPECT_LT(traced, 600) << "some picks must leave the model";
    for (const char* name : {"Weight", "Change", "Count", "Error"}) {
        const double a = sumOf(single->threeD_Get(name));
        const double b = sumOf(copies[0]->threeD_Get(name)) + sumOf(copies[1]->threeD_Get(name));
        EXPECT_NEAR(a, b, 1e-5 * std::max(1.0, std::fabs(a))) << name;
    }
    // The count grows by whole picks, so unlike the float arrays it must match exactly.
    EXPECT_EQ(copies[0]->m_errorCount + copies[1]->m_errorCount, single->m_errorCount);
}

// A pick on a copy whose lock another thread holds (the job's threads sharing a copy) waits,
// watching and then asleep, until the lock is given back, and then adds what it adds alone.
TEST(VnsSums, APickOnAHeldCopyWaitsForItsLock)
{
    // The ends are 114 apart, about 57 in time at slowness 0.5, against 70 observed: the pick has
    // a real misfit to add.
    const VnsPick pick{40, 60, 150, 90, 70};
    auto alone = sumsModel();
    auto shared = sumsModel();
    for (auto& m : {alone, shared})
        m->analysis_ClearSums(false);
    const auto reference = alone->profile_VNS_Create(2);
    vnsPick(*alone, reference, pick, true);
    ASSERT_GT(sumOf(alone->threeD_Get("Weight")), 0);

    for (bool timed : {false, true}) {
        shared->analysis_ClearSums(false);
        const auto profile = shared->profile_VNS_Create(2);
        // The mutex is recursive, so this thread can still read the shared model's arrays below
        // while it keeps the worker out.
        std::unique_lock<std::recursive_mutex> held(shared->m_mutex);
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        int64_t waited = 0;
        std::thread worker([&] {
            started = true;
            vnsPick(*shared, profile, pick, true, timed ? &waited : nullptr);
            done = true;
        });
        // Without this wait, the checks below could pass merely because the worker had not begun.
        while (!started)
            std::this_thread::yield();
        // Whether the worker watches or sleeps by now, it cannot have passed the held lock.
        EXPECT_FALSE(done.load());
        EXPECT_EQ(sumOf(shared->threeD_Get("Weight")), 0.0);
        // Must come before the join: the worker needs this lock to finish, and joining first would
        // hang.
        held.unlock();
        worker.join();
        EXPECT_TRUE(done.load());
        // Exact equality is fair here, since one pick on cleared sums makes the same additions in
        // the same order.
        for (const char* name : {"Weight", "Change", "Count", "Error"})
            EXPECT_EQ(sumOf(shared->threeD_Get(name)), sumOf(alone->threeD_Get(name))) << name;
        EXPECT_EQ(shared->m_errorSumWeight, alone->m_errorSumWeight);
    }
}
