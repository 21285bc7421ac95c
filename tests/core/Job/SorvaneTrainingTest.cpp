// The neural picker training driver: merges split into blocks, shots drawn and dealt to the
// workers, the epochs against the stand-in service with their saves and state codes, stopping,
// the client's failures ending the run cleanly, and the accessors an observer polls.

#include "Gather/sorvane.h"
#include "Job/SorvaneTraining.h"
#include "Shared/Base/DataStore.h"

#include "Capture.h"
#include "JobMergeFixture.h"
#include "JobTestSupport.h"
#include "RunnerOutcome.h"
#include "SorvaneFixture.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Describes one merge as the driver reads it. The last three numbers are percentages from 0 to
// 100: the share of shots used, then the train and test shares that decide how the used ones are
// split.
std::shared_ptr<DataStore> mergeStore(const std::string& name, const std::string& path, int method, double used = 100,
                                      double train = 100, double test = 100)
{
    auto m = DataStore::instance();
    m->value_put("listMergeName", name);
    m->value_put("listMergePath", path);
    m->value_putInt32("listMoveoutMethod", method);
    m->value_putDouble("listPercentUsed", used);
    m->value_putDouble("listFractionTrain", train);
    m->value_putDouble("listFractionTest", test);
    m->value_put("listPickVersion", "Pick_User");
    return m;
}

// Stores the merges as Merge_0, Merge_1 and so on; numMerges must agree with them, since it is set
// separately from the entries. Tests that call prepMerges directly with moveout off also set
// m_moveOut themselves.
std::shared_ptr<DataStore> trainingOptions(const std::vector<std::shared_ptr<DataStore>>& merges, bool moveout)
{
    auto o = DataStore::instance();
    o->value_putInt32("numMerges", int32_t(merges.size()));
    for (size_t i = 0; i < merges.size(); ++i)
        o->tree_put("Merge_" + std::to_string(i), merges[i]);
    o->value_putBool("Model_Moveout", moveout);
    o->value_put("Model_Name", "base");
    return o;
}

void addService(const std::shared_ptr<DataStore>& o, RunningStandIn& standIn, const std::string& address = "")
{
    o->value_put("m_leIP", address.empty() ? standIn->brokerAddress() : address);
    o->list_put("listName", {"gpu0"});
    o->list_put("listHost", {"127.0.0.1"});
    o->list_put("listAddress", {standIn->workerAddress()});
}

// A run of one merge (method 0, no moveout) against the stand-in.
void serviceRun(SorvaneTraining& job, const JobMerge& f, RunningStandIn& standIn, int32_t epochs, const std::string& newName,
                const std::string& address = "")
{
    job.m_options = trainingOptions({mergeStore("M", f.root, 0)}, false);
    addService(job.m_options, standIn, address);
    job.m_options->value_putInt32("leEpochCount", epochs);
    // The new model's name goes straight into the member here; the runner test passes it as the
    // option leNewModelName instead.
    job.m_newModelName = newName;
}

// Counts occurrences of needle, moving on by one character after each hit, so overlapping ones
// count too.
int count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// Joins the four parallel arrays at each index, so a test can tell whether a shuffle moved entry,
// shot and both flags together.
std::vector<std::tuple<int32_t, int32_t, bool, bool>> tuples(const SorvaneTraining& job)
{
    std::vector<std::tuple<int32_t, int32_t, bool, bool>> all;
    for (size_t i = 0; i < job.m_shotID.size(); ++i)
        all.emplace_back(job.m_entryIndex[i], job.m_shotID[i], job.m_train[i], job.m_test[i]);
    return all;
}

// Binds to port 0 so that the system picks a free port, reads that port back and closes the
// socket. Nothing listens there afterwards, so a client finds no broker.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname reads this as the buffer size and overwrites it with the length used, so it must
    // be set beforehand.
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace

TEST(SorvaneTraining, PrepMergesBlocksAndMoveoutSources)
{
    JobMerge f(100, 1, 4);
    {
        // Methods 3 and 4 cut 100 rows into 6 blocks of 16; rows 96..99 stay unused.
        SorvaneTraining job;
        job.m_options = trainingOptions({mergeStore("M", f.root, 3)}, false);
        job.m_moveOut = false;
        // The workers have to exist before prepMerges, which hands the entries to each of them;
        // worker 1 is checked for all six below.
        job.createWorkers(2);
        capture([&] { EXPECT_TRUE(job.prepMerges()); });
        ASSERT_EQ(job.m_entries.size(), 6u);
        for (size_t k = 0; k < 6; ++k) {
            // 100 / 6 rounds down to 16, so the blocks start at 0, 16, 32, 48, 64 and 80 and the
            // last one ends at row 95.
            EXPECT_EQ(job.m_entries[k]->firstRow, int32_t(16 * k));
            EXPECT_EQ(job.m_entries[k]->rowCount, 16);
        }
        EXPECT_EQ(job.workers()[1]->m_entries.size(), 6u);
        capture([&] { job.prepShotArrays(); });
        // 6 * 16 = 96: the count comes from the blocks, not from the merge's 100 rows.
        EXPECT_EQ(job.m_shotsSeen.load(), 96);
    }
    {
        // With moveout required, method 0 and a missing model give nothing; "numMerges" 0 fails.
        SorvaneTraining job;
        // Both merges drop out for different reasons, the first for its method and the second for
        // its model, so no entry is left and prepMerges fails.
        job.m_options = trainingOptions({mergeStore("M", f.root, 0), mergeStore("M", f.root, 4)}, true);
        job.createWorkers(1);
        capture([&] { EXPECT_FALSE(job.prepMerges()); });
        EXPECT_FALSE(job.m_failure.empty());
        // The same job is used again, so the reason must now name numMerges and not repeat the
        // earlier failure.
        job.m_options->value_putInt32("numMerges", 0);
        capture([&] { EXPECT_FALSE(job.prepMerges()); });
        EXPECT_NE(job.m_failure.find("numMerges"), std::string::npos);
    }
    {
        // A merge that does not open is skipped with one report; the next one still counts.
        SorvaneTraining job;
        job.m_options = trainingOptions({mergeStore("Nope", f.root, 0), mergeStore("M", f.root, 0)}, false);
        job.m_moveOut = false;
        job.createWorkers(1);
        capture([&] { EXPECT_TRUE(job.prepMerges()); });
        EXPECT_EQ(job.m_entries.size(), 1u);
        ASSERT_EQ(job.status_CommentsNoWait().size(), 1u);
        EXPECT_NE(job.status_CommentsNoWait()[0].find("Nope"), std::string::npos);
    }
}

TEST(SorvaneTraining, ShotDrawingAndDistribution)
{
    JobMerge f(10, 1, 4);
    struct Case {
        double used, train, test;
        int64_t expectUsed, expectTest;
    };
    // With used at 0 no shot is drawn, whatever the other shares say. With all 10 used, shares of
    // 0 and 0 send every shot to testing, and 100 and 0 send none there.
    for (const Case& c : {Case{0, 100, 100, 0, 0}, Case{100, 0, 0, 10, 10}, Case{100, 100, 0, 10, 0}}) {
        SorvaneTraining job;
        job.m_options = trainingOptions({mergeStore("M", f.root, 0, c.used, c.train, c.test)}, false);
        job.m_moveOut = false;
        job.createWorkers(4);
        capture([&] { job.prepMerges(); });
        const Captured out = capture([&] { job.prepShotArrays(); });
        EXPECT_EQ(job.m_shotsUsed.load(), c.expectUsed);
        EXPECT_EQ(job.m_shotsTest.load(), c.expectTest);
        EXPECT_EQ(int64_t(job.m_shotID.size()), c.expectUsed);
        // The printed summary has to agree with the counters; the training count is what remains
        // of the used shots after the test shots, for example 10 - 10 = 0 in the second case.
        EXPECT_NE(out.out.find("TotalShots 10 TotalShots_Used " + std::to_string(c.expectUsed) + " numTrain "
                               + std::to_string(c.expectUsed - c.expectTest) + " numTest "
                               + std::to_string(c.expectTest)),
                  std::string::npos)
            << out.out;
    }

    // 4 workers and 10 shots: 3, 3, 3, 1; the shuffle keeps each shot's tuple; a seed repeats.
    std::vector<std::tuple<int32_t, int32_t, bool, bool>> firstOrder;
    for (int run = 0; run < 2; ++run) {
        SorvaneTraining job;
        // The seed comes before prepShotArrays because the compared tuples hold the train and test
        // flags as well as the order, and with shares of 50 and 50 those flags are drawn too.
        job.seed_setForTest(7);
        job.m_options = trainingOptions({mergeStore("M", f.root, 0, 100, 50, 50)}, false);
        job.m_moveOut = false;
        job.createWorkers(4);
        capture([&] { job.prepMerges(); });
        capture([&] { job.prepShotArrays(); });
        auto before = tuples(job);
        const Captured out = capture([&] { job.randomizeOrder(); });
        // One line is printed per shot up to ten, so all 10 shots appear here.
        EXPECT_EQ(count(out.out, "SorvaneTraining::randomizeOrder "), 10);
        auto after = tuples(job);
        // The first run only records its order; the second, with the same seed, must reproduce it
        // exactly.
        if (run == 0)
            firstOrder = after;
        else
            EXPECT_EQ(after, firstOrder);
        // Sorting both sides removes the order, so equality means that no tuple was lost, doubled
        // or mixed with another shot's flags.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after);
        job.distribute();
        std::vector<size_t> shares;
        for (const auto& t : job.workers())
            shares.push_back(t->assignedCount());
        // The share is 10 / 4 rounded up, so three workers take 3 and the last takes the 1 left
        // over.
        EXPECT_EQ(shares, (std::vector<size_t>{3, 3, 3, 1}));
    }
    {
        // Fewer than ten shots print as many lines as there are.
        SorvaneTraining job;
        job.m_options = trainingOptions({mergeStore("M", f.root, 0)}, false);
        job.m_moveOut = false;
        job.createWorkers(1);
        capture([&] { job.prepMerges(); });
        // Shortening the entry before prepShotArrays leaves four shots to draw, without building a
        // smaller merge.
        job.m_entries[0]->rowCount = 4;
        capture([&] { job.prepShotArrays(); });
        EXPECT_EQ(count(capture([&] { job.randomizeOrder(); }).out, "SorvaneTraining::randomizeOrder "), 4);
    }
}

TEST(SorvaneTraining, EpochsSaveOnlyOnBetterTestErrors)
{
    SorvaneSettingsGuard settings;
    RunningStandIn standIn;
    JobMerge f(10, 1, 4);
    SorvaneTraining job;
    serviceRun(job, f, standIn, 4, "trained");
    job.m_options->value_putInt32("leThreadCount", 2);
    // Test error per epoch: 5, 3, 3, 1 (only worker 0 records it, two shots each).
    const double errors[4] = {5, 3, 3, 1};
    // The epoch passed in counts from 0 and indexes the errors directly. Worker 0 records a sum of
    // 2 * 5 over 2 shots in the first epoch, which averages to 5.
    job.m_phaseSeam = [&](SorvaneTraining_Thread& t, int32_t epoch, bool test) {
        if (test && &t == job.workers()[0].get())
            t.record_testError(2 * errors[epoch], 2);
    };
    std::vector<int32_t> states;
    job.m_stateSeam = [&](int32_t s) { states.push_back(s); };
    EXPECT_FALSE(job.m_finished.load());
    const Captured out = capture([&] { job.run(); });
    EXPECT_EQ(job.m_state.load(), 4);
    EXPECT_TRUE(job.m_finished.load());
    EXPECT_TRUE(job.status_CommentsNoWait().empty()) << out.out;
    int saves = 0;
    // A save request has two frames, the word and the file name; other requests are passed over.
    for (const auto& frames : standIn->workerRequests())
        if (frames.size() == 2 && frames[0] == "save") {
            EXPECT_EQ(frames[1], "trained.hdf5");
            ++saves;
        }
    EXPECT_EQ(saves, 3); // epochs 1, 2 and 4
    // After the opening 3, each epoch shows 0 and 1, followed by 2 only when it saves. The third
    // epoch's error of 3 merely equals the best so far, so it has no 2; the final 4 marks the end.
    EXPECT_EQ(states, (std::vector<int32_t>{3, 0, 1, 2, 0, 1, 2, 0, 1, 0, 1, 2, 4}));

    // The address is tried once per process.
    SorvaneTraining again;
    // The options are cloned so that the second job has the same address while its epoch count can
    // be changed separately.
    again.m_options = job.m_options->clone();
    again.m_options->value_putInt32("leEpochCount", 1);
    const Captured second = capture([&] { again.run(); });
    // The output of both runs is searched together: one attempt in total means that the second job
    // did not configure the address again.
    EXPECT_EQ(count(out.out + second.out, "ConfigureIP::configure() attempt ip "), 1);
}

TEST(SorvaneTraining, StopDuringTheFirstEpochEndsWithoutSaving)
{
    SorvaneSettingsGuard settings;
    RunningStandIn standIn;
    JobMerge f(10, 1, 4);
    SorvaneTraining job;
    serviceRun(job, f, standIn, 5, "trained");
    std::vector<int32_t> states;
    job.m_stateSeam = [&](int32_t s) { states.push_back(s); };
    // The stop is requested from inside a training phase, while the epoch is already under way,
    // and not between epochs.
    job.m_phaseSeam = [&](SorvaneTraining_Thread&, int32_t, bool test) {
        if (!test)
            job.askToStop();
    };
    capture([&] { job.run(); });
    // One epoch was entered out of the five asked for. Its states still pass through 1, but no 2
    // follows, which agrees with the absence of a save request.
    EXPECT_EQ(job.m_epoch.load(), 1);
    EXPECT_EQ(states, (std::vector<int32_t>{3, 0, 1, 4}));
    for (const auto& frames : standIn->workerRequests())
        EXPECT_NE(frames.front(), "save");
}

TEST(SorvaneTraining, ClientFailuresEndTheRunWithOneReport)
{
    JobMerge f(10, 1, 4);
    struct Case {
        std::string what;
        std::string address; // "" the stand-in's broker
        std::string override; // the worker the broker names
    };
    const std::string down = "127.0.0.1:" + std::to_string(closedPort());
    // Each case breaks a different step: reaching the broker, matching the worker it names against
    // the options, and reading the address at all.
    for (const Case& c : {Case{"broker down", down, ""}, Case{"worker not offered", "", "192.0.2.1:5555"},
                          Case{"unparsable address", "not an address", ""}}) {
        SorvaneSettingsGuard settings;
        // Short timeouts keep the waiting cases quick. Sorvane::settings() is shared, so they must
        // be set before run and apply to whichever client is made next.
        Sorvane::settings().brokerReplyTimeoutMs = 200;
        Sorvane::settings().freeWorkerTimeoutMs = 200;
        SorvaneStandIn::Options options;
        options.workerAddressOverride = c.override;
        RunningStandIn standIn(options);
        SorvaneTraining job;
        serviceRun(job, f, standIn, 1, "x", c.address);
        const Captured out = capture([&] { job.run(); });
        EXPECT_EQ(job.m_state.load(), 4) << c.what;
        EXPECT_TRUE(job.m_finished.load()) << c.what;
        // Exactly one comment is expected, so a failure must not be reported again as the run
        // winds down.
        EXPECT_EQ(job.status_CommentsNoWait().size(), 1u) << c.what << out.out;
        EXPECT_EQ(job.status_Get("Result"), "Failed") << c.what;
    }
    {
        // An empty address names no service; an unset one takes the user's default.
        SorvaneTraining job;
        job.m_options = trainingOptions({mergeStore("M", f.root, 0)}, false);
        job.m_options->value_put("m_leIP", "");
        capture([&] { EXPECT_FALSE(job.prepSorvane()); });
        EXPECT_NE(job.m_failure.find("m_leIP"), std::string::npos);
        // Fresh options drop the m_leIP key altogether, which is a different case from a key that
        // is present but empty.
        job.m_options = trainingOptions({mergeStore("M", f.root, 0)}, false);
        // The return value is left unchecked, because whether a service answers at the default
        // address depends on the machine; only the chosen address matters.
        capture([&] { job.prepSorvane(); });
        EXPECT_EQ(job.m_address, Sorvane::defaultAddress());
    }
}

TEST(SorvaneTraining, AccessorsAndAPollingObserver)
{
    SorvaneTraining job;
    // A job that has never run has the same state code as one that has ended, so an observer needs
    // m_finished to tell them apart.
    EXPECT_EQ(job.m_state.load(), 4);
    EXPECT_EQ(job.trainingErrorRunningAverage(10), 0.0f);
    job.createWorkers(2);
    auto w = job.workers();
    for (float e : {1.0f, 2.0f, 3.0f})
        w[0]->record_trainingError(e);
    w[1]->record_trainingError(10.0f);
    // Last two of worker 0 (2, 3) and the one of worker 1 (10).
    EXPECT_NEAR(job.trainingErrorRunningAverage(2), 15.0 / 3.0001, 1e-5);
    // The divisor is the number of values plus 0.0001, so it is never zero. All four values give
    // 16 / 4.0001, about 3.9999, and the tolerance is tight enough to tell that from 4.
    EXPECT_NEAR(job.trainingErrorAverageAll(), 16.0 / 4.0001, 1e-5);
    // A window of zero or fewer values gives 0, even though errors have been recorded.
    EXPECT_EQ(job.trainingErrorRunningAverage(0), 0.0f);
    EXPECT_EQ(job.trainingErrorRunningAverage(-3), 0.0f);
    w[0]->record_testError(4.0, 1);
    // With only worker 0 recorded the average is still 0. Once worker 1 adds its part it is (4 +
    // 8) / (1 + 2) = 4, weighted by shots and not a mean of the two workers' means.
    EXPECT_EQ(job.averageTestErrorThisEpoch(), 0.0);
    w[1]->record_testError(8.0, 2);
    EXPECT_DOUBLE_EQ(job.averageTestErrorThisEpoch(), 4.0);
    EXPECT_EQ(job.time(17), 0);

    // An interface-like thread polls everything while run works.
    SorvaneSettingsGuard settings;
    RunningStandIn standIn;
    JobMerge f(20, 1, 4);
    SorvaneTraining running;
    serviceRun(running, f, standIn, 3, "polled");
    // Both flags are atomic because they cross threads: started tells the test that polling has
    // begun, done tells the observer to leave.
    std::atomic<bool> started{false}, done{false};
    std::thread observer([&] {
        while (!done) {
            started = true;
            (void)running.m_state.load();
            (void)running.m_epoch.load();
            (void)running.m_shotsUsed.load();
            (void)running.numShotsTrainedThisEpoch();
            (void)running.numShotsTestedThisEpoch();
            (void)running.trainingErrorRunningAverage(10);
            (void)running.averageTestErrorThisEpoch();
            (void)running.time(1);
            std::this_thread::yield();
        }
    });
    // Waiting here makes sure that the observer is already polling when run begins, so the set-up
    // steps are observed as well.
    while (!started)
        std::this_thread::yield();
    capture([&] { running.run(); });
    // This must come before join, since the observer loops until it sees the flag. The join in
    // turn must come before running goes out of scope, because the thread holds references to it.
    done = true;
    observer.join();
    EXPECT_EQ(running.m_state.load(), 4);
    EXPECT_EQ(running.m_epoch.load(), 3);
}

TEST(SorvaneTraining, ThroughTheRunner)
{
    SorvaneSettingsGuard settings;
    RunningStandIn standIn;
    JobMerge f(10, 1, 4);
    EventReader reader;
    auto o = trainingOptions({mergeStore("M", f.root, 0)}, false);
    o->value_put("ClassName", "SorvaneTraining");
    addService(o, standIn);
    o->value_putInt32("leEpochCount", 1);
    // Through the runner the name can only travel as an option; the save request checked below
    // shows that it arrived.
    o->value_put("leNewModelName", "fromRunner");
    RunnerResult run = runRunner(o, reader);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(outcome(run).finished);
    EXPECT_EQ(outcome(run).result, "");
    bool saved = false;
    // One matching request among all those the worker received is enough; the flag stays set once
    // it is found.
    for (const auto& frames : standIn->workerRequests())
        saved = saved || (frames.size() == 2 && frames[0] == "save" && frames[1] == "fromRunner.hdf5");
    EXPECT_TRUE(saved);

    // A failing client ends the job "Failed" with exit status 1 and its reason as a comment.
    o->value_put("m_leIP", "not an address");
    // The same options and reader are used again with only the address changed, so the different
    // outcome comes from the address alone.
    run = runRunner(o, reader);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(outcome(run).result, "Failed");
    EXPECT_EQ(outcome(run).comments.size(), 1u);
}
