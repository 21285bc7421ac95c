#include "AansFixture.h"

#include "AANS/AANS_Profile.h"
#include "Job/TomoAANS/AANS_Job_Model.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/CpuRelax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Pick {
    double sx, sy, rx, ry, observed;
};

// What one pick gave: its outcome, predicted time and weight.
struct PickResult {
    AANS_Job_Model::PickOutcome outcome = AANS_Job_Model::PickOutcome::NotFilled;
    double predicted = 0;
    double weight = 0;
    bool operator==(const PickResult& o) const
    {
        return outcome == o.outcome && std::memcmp(&predicted, &o.predicted, sizeof predicted) == 0 &&
               std::memcmp(&weight, &o.weight, sizeof weight) == 0;
    }
};

const char* const kSums[4] = {"Weight", "Change", "Count", "Error"};

// A rotated grid with a hole in its coverage, a layered model and a second 2-D grid; picks from
// 50 to 1200 m, some crossing the hole or leaving the grid.
struct SharedCopies : ::testing::Test {
    TempDir dir;
    std::shared_ptr<AANS_Model> master;
    std::vector<Pick> picks;

    void SetUp() override
    {
        master = newAans(dir, aansGrid(30, 30, 50, 0.3, {{14, 14}, {14, 15}, {15, 14}}), 30, 500, 10, 450);
        master->grid_get("Elevation")->clear(450.0f);
        master->grid_get("Other")->clear(7.0f);
        fillArray(master->threeD_Get("Slowness"), [](int i, int j, int k) {
            return 1000.0 / (1400.0 + 3.0 * i + 2.0 * j + 0.9 * std::max(0.0, 450.0 - (500.0 - 10.0 * k)));
        });
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> pos(-200, 1300), off(50, 1200), ang(0, 6.283185307179586),
            late(0.9, 1.2);
        while (picks.size() < 1200) {
            const double sx = pos(rng), sy = pos(rng), o = off(rng), a = ang(rng);
            picks.push_back({sx, sy, sx + o * std::cos(a), sy + o * std::sin(a), late(rng) * o / 1.5});
        }
    }

    std::shared_ptr<AANS_Model> copy()
    {
        auto c = master->clone(true);
        c->analysis_ClearSums(false);
        return c;
    }

    // The pick step as the job had it: fill and sums each under the copy's own lock.
    PickResult reference(AANS_Model& m, const std::shared_ptr<AANS_Profile>& p, const Pick& k)
    {
        PickResult r;
        m.profile_populate(p, k.sx, k.sy, k.rx, k.ry, false, false);
        if (!p->Valid)
            return r;
        r.outcome = AANS_Job_Model::PickOutcome::TooFewColumns;
        if (p->NumColumnsUsed <= 3)
            return r;
        r.outcome = AANS_Job_Model::PickOutcome::NotTimed;
        p->setShot_fast(450);
        if (!p->setReceiver_Z(450))
            return r;
        r.outcome = AANS_Job_Model::PickOutcome::Summed;
        r.weight = m.profile_addSums(p, k.observed, 1000, 75, false, true, false);
        r.predicted = static_cast<double>(p->ReceiverTime);
        m.analysis_AddError(r.predicted - k.observed, r.weight);
        return r;
    }

    static PickResult traced(const AANS_Model::PickFill& fill, const AANS_Job_Model::PickCopies& copies,
                             const std::shared_ptr<AANS_Profile>& p, const Pick& k)
    {
        PickResult r;
        r.outcome = AANS_Job_Model::tracePick(fill, copies, p, k.sx, k.sy, 450, k.rx, k.ry, 450, k.observed, 1000,
                                              75, false, true, false, r.predicted, r.weight);
        return r;
    }

    // The sums of the copies added up in copy order, as the job merges them.
    std::vector<float> merged(const std::vector<std::shared_ptr<AANS_Model>>& copies, const char* name)
    {
        std::vector<float> out;
        for (size_t c = 0; c < copies.size(); ++c) {
            const auto a = copies[c]->threeD_Get(name);
            size_t n = 0;
            for (int i = 0; i < a->m_length1; ++i)
                for (int j = 0; j < a->m_length2; ++j)
                    if (const float* col = a->m_pData[i][j])
                        for (int k = 0; k < a->m_length3; ++k, ++n) {
                            if (c == 0)
                                out.push_back(col[k]);
                            else
                                out[n] += col[k];
                        }
        }
        return out;
    }
};

} // namespace

// One worker on its own copy: every pick's outcome, time and weight, the four sum arrays and the
// error sums are those of the locked step, byte for byte.
TEST_F(SharedCopies, OneWorkerGivesTheLockedStepsBytes)
{
    auto before = copy();
    auto p = before->profile_create(true);
    std::vector<PickResult> expected;
    capture([&] {
        for (const auto& k : picks)
            expected.push_back(reference(*before, p, k));
    });

    auto after = copy();
    auto q = after->profile_create(true);
    AANS_Model::PickFill fill;
    after->pickFill_prepare(fill);
    AANS_Job_Model::PickCopies copies;
    copies.add(after.get(), true);
    std::vector<PickResult> got;
    capture([&] {
        for (const auto& k : picks)
            got.push_back(traced(fill, copies, q, k));
    });

    int outcomes[4] = {0, 0, 0, 0};
    for (size_t n = 0; n < picks.size(); ++n) {
        EXPECT_TRUE(got[n] == expected[n]) << "pick " << n;
        ++outcomes[static_cast<int>(expected[n].outcome)];
    }
    EXPECT_GT(outcomes[static_cast<int>(AANS_Job_Model::PickOutcome::NotFilled)], 10);
    EXPECT_GT(outcomes[static_cast<int>(AANS_Job_Model::PickOutcome::Summed)], 300);
    for (const char* name : kSums)
        EXPECT_TRUE(merged({before}, name) == merged({after}, name)) << name;
    for (auto member : {&AANS_Model::m_analysisCount, &AANS_Model::m_analysisSumWeight,
                        &AANS_Model::m_analysisSumAbsResidual, &AANS_Model::m_analysisSumWeightedResidual})
        EXPECT_EQ(std::memcmp(&((*before).*member), &((*after).*member), sizeof(double)), 0);
}

// Six workers on two shared copies, picks taken in blocks from a shared counter: every pick's
// outcome, time and weight is byte for byte the locked step's on one thread; the merged sums hold
// the same additions in another order.
TEST_F(SharedCopies, SixWorkersOnTwoCopiesGiveEveryPicksBytes)
{
    auto single = copy();
    auto p = single->profile_create(true);
    std::vector<PickResult> expected;
    capture([&] {
        for (const auto& k : picks)
            expected.push_back(reference(*single, p, k));
    });

    const std::vector<std::shared_ptr<AANS_Model>> shared = {copy(), copy()};
    std::vector<PickResult> got(picks.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    capture([&] {
        for (int t = 0; t < 6; ++t)
            workers.emplace_back([&, t] {
                const size_t own = static_cast<size_t>(t) % shared.size();
                AANS_Model::PickFill fill;
                shared[0]->pickFill_prepare(fill);
                AANS_Job_Model::PickCopies copies;
                for (size_t c = 0; c < shared.size(); ++c)
                    copies.add(shared[c].get(), c == own);
                auto q = shared[own]->profile_create(true);
                for (size_t b = next.fetch_add(8); b < picks.size(); b = next.fetch_add(8))
                    for (size_t n = b; n < std::min(b + 8, picks.size()); ++n)
                        got[n] = traced(fill, copies, q, picks[n]);
            });
        for (auto& w : workers)
            w.join();
    });

    for (size_t n = 0; n < picks.size(); ++n)
        EXPECT_TRUE(got[n] == expected[n]) << "pick " << n;
    for (const char* name : kSums) {
        const auto a = merged({single}, name);
        const auto b = merged(shared, name);
        ASSERT_EQ(a.size(), b.size());
        // Rounding in another order of additions, against the array's scale (residuals cancel).
        float scale = 0;
        for (const float v : a)
            scale = std::max(scale, std::fabs(v));
        for (size_t n = 0; n < a.size(); ++n)
            ASSERT_NEAR(a[n], b[n], 1e-4 * std::fabs(a[n]) + 1e-5 * scale) << name << " " << n;
    }
    EXPECT_EQ(shared[0]->m_analysisCount + shared[1]->m_analysisCount, single->m_analysisCount);
}

// The first free of several mutexes is taken, looking from the home one on; with all taken the
// caller waits, watching all of them and then sleeping on the home one, which it gets when that
// one is let go.
TEST(LockFirstFree, TakesAFreeOneAndWaitsWhenAllAreTaken)
{
    std::recursive_mutex a, b, c;
    std::recursive_mutex* all[3] = {&a, &b, &c};
    size_t taken = 9;
    {
        std::unique_lock<std::recursive_mutex> held(b);
        std::thread([&] {
            const auto lock = lockFirstFree(all, 3, 1, taken);
            EXPECT_TRUE(lock.owns_lock());
        }).join();
        EXPECT_EQ(taken, 2u);
    }
    std::unique_lock<std::recursive_mutex> ha(a), hb(b), hc(c);
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        started = true;
        const auto lock = lockFirstFree(all, 3, 0, taken);
        done = true;
    });
    while (!started)
        std::this_thread::yield();
    EXPECT_FALSE(done.load());
    ha.unlock();
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(taken, 0u);
}

// Another thread holds the home copy a moment (a worker preparing its fill from the first copy)
// while a worker asks for a copy to sum into. A worker that shares its home copy takes the other,
// free one at once; a worker alone on its copy waits for it, so that its sums never land in
// another worker's copy and a run's additions keep one order whatever the threads' timing.
TEST(PickCopies, AWorkerAloneOnItsCopyWaitsForIt)
{
    struct Copy {
        std::recursive_mutex m_mutex;
    };
    struct Case {
        bool homeAlone;
        size_t taken;
        bool returnsWhileHeld;
    };
    for (const Case c : {Case{false, 1, true}, Case{true, 0, false}}) {
        SCOPED_TRACE(c.homeAlone ? "alone" : "shared");
        Copy home, other;
        TomoVNSJob_PickCopies<Copy> copies;
        copies.add(&home, true);
        copies.add(&other, false);
        copies.homeAlone = c.homeAlone;

        std::unique_lock<std::recursive_mutex> held(home.m_mutex);
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        size_t taken = 9;
        std::thread worker([&] {
            size_t t = 9;
            const auto lock = copies.lockFree(t, nullptr);
            EXPECT_TRUE(lock.owns_lock());
            std::lock_guard<std::mutex> g(m);
            taken = t;
            done = true;
            cv.notify_all();
        });
        // A bound on a wait, not a timing: the shared worker returns at once, the alone one
        // never while the copy is held.
        bool returned = false;
        {
            std::unique_lock<std::mutex> g(m);
            returned = cv.wait_for(g, std::chrono::milliseconds(c.returnsWhileHeld ? 20000 : 300),
                                   [&] { return done; });
        }
        EXPECT_EQ(returned, c.returnsWhileHeld);
        held.unlock();
        worker.join();
        EXPECT_EQ(taken, c.taken);
    }
}
