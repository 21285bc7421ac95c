#pragma once

// The training driver of the outside neural first-break picker: gathers the shots of several
// merges, draws which are used and whether each trains or tests, hands them to workers epoch by
// epoch and asks the service to save the model when an epoch's test error improves. The job
// runner runs it, and the training window embeds one object, runs `run` on a thread of its own
// and polls the accessors meanwhile: every polled value is atomic or read under a lock, and the
// worker list is replaced only at the start of `run`. Errors of the picking client end `run` at
// state 4 with one report; they never leave it.

#include "Gather/sorvane.h"
#include "Job/Job_Base.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Velmora {

class AANS_Model;
class MoveoutTrendData;
class MoveoutTrend_Azimuth;
class Program_Merge;
class Table;
class TomoVNS;

namespace Sorvane {

// The service addresses this process has reached once; each is tried only the first time.
class ConfigureIP {
public:
    static ConfigureIP& singleton();
    // Opens a broker connection on an address not tried yet (raising the client's error when it
    // cannot) and records it.
    void configure(const std::string& address);

private:
    std::mutex m_lock;
    std::set<std::string> m_tested;
};
} // namespace Sorvane

// One block of shots of one merge; the job and every worker share it, read only.
struct SorvaneTrainingEntry {
    std::shared_ptr<Program_Merge> merge;
    std::shared_ptr<Table> shotTable;
    int32_t firstRow = 0;
    int32_t rowCount = 0;
    std::shared_ptr<AANS_Model> aans;
    std::shared_ptr<TomoVNS> vns;
    std::shared_ptr<MoveoutTrendData> moveoutTrend;
    std::shared_ptr<MoveoutTrend_Azimuth> moveoutTrendAzimuth;
    double percentUsed = 100;
    double fractionTrain = 100;
    double fractionTest = 100;
    std::string pickVersion;
    // 0 none, 1 moveout trend, 2 azimuth moveout trend, 3 AANS model, 4 VNS model.
    int32_t moveoutMethod = 0;
};

// One worker. Its `run` does no work in this system; what it records is read under its lock.
class SorvaneTraining_Thread {
public:
    SorvaneTraining_Thread();
    ~SorvaneTraining_Thread();

    void run() {}

    // The next epoch's shots; the epoch's counters start again at 0.
    void assign(const std::vector<int32_t>& entryIndex, const std::vector<int32_t>& shotID,
                const std::vector<bool>& train, const std::vector<bool>& test);

    // Recording seams for the work a trained worker does.
    void record_trainingError(float ms);
    void record_testError(double sumMs, int64_t countedShots);

    // ---- read by the job's accessors -----------------------------------------------------------
    int32_t shotsTrained() const { return m_shotsTrained.load(); }
    int32_t shotsTested() const { return m_shotsTested.load(); }
    void trainingErrors(int32_t lastN, double& sum, int64_t& count);
    void testError(double& sum, int64_t& count);
    int64_t time(int32_t key);
    size_t assignedCount();
    std::vector<int32_t> assignedShots();

    std::vector<std::shared_ptr<SorvaneTrainingEntry>> m_entries;
    std::atomic<bool> m_trainingPhase{false};
    std::atomic<bool> m_testPhase{false};
    std::string m_modelName;
    bool m_moveOut = false;
    std::unique_ptr<Sorvane::Predict> m_predict;
    std::atomic<bool> m_stop{false};
    std::atomic<int32_t> m_shotsTrained{0};
    std::atomic<int32_t> m_shotsTested{0};

private:
    std::mutex m_lock;
    std::vector<int32_t> m_entryIndex;
    std::vector<int32_t> m_shotID;
    std::vector<bool> m_train;
    std::vector<bool> m_test;
    std::map<int32_t, int64_t> m_timing;
    std::vector<float> m_trainingErrors;
    int64_t m_testShotsCounted = 0;
    double m_testErrorSum = 0;
};

class SorvaneTraining : public Job_Base {
public:
    // For the job runner.
    explicit SorvaneTraining(bool flag);
    // For embedding: an empty options store of its own.
    SorvaneTraining();
    ~SorvaneTraining() override;

    void run() override;
    std::string processDescription() override;

    // ---- the steps of run, open to their callers -----------------------------------------------
    // Each false return leaves its reason in `m_failure`.
    bool prepSorvane();
    bool prepMerges();
    void prepShotArrays();
    void randomizeOrder();
    // Hands the shuffled shots to the workers, s = used / workers + 1 each.
    void distribute();
    // Drops the old workers and makes `count` new ones.
    void createWorkers(int32_t count);

    // ---- polled by an observer thread ----------------------------------------------------------
    int32_t numShotsTrainedThisEpoch();
    int32_t numShotsTestedThisEpoch();
    float trainingErrorRunningAverage(int32_t n);
    float trainingErrorAverageAll();
    double averageTestErrorThisEpoch();
    int64_t time(int32_t key);
    void askToStop();
    std::vector<std::shared_ptr<SorvaneTraining_Thread>> workers();

    std::atomic<int32_t> m_state{4};
    std::atomic<int32_t> m_epoch{0};
    std::atomic<int32_t> m_epochCount{0};
    std::atomic<int64_t> m_shotsSeen{0};
    std::atomic<int64_t> m_shotsUsed{0};
    std::atomic<int64_t> m_shotsTrain{0};
    std::atomic<int64_t> m_shotsTest{0};
    std::atomic<bool> m_stop{false};
    // Set once run has ended, whichever way, after the state code went back to 4: a window that
    // runs the job on a thread of its own tells by it that the thread is done.
    std::atomic<bool> m_finished{false};

    // Set by the embedding window before run; the runner's path reads "leNewModelName".
    std::string m_newModelName;
    std::string m_failure;

    // The shot lists of the whole training, one position per used shot.
    std::vector<int32_t> m_entryIndex;
    std::vector<int32_t> m_shotID;
    std::vector<bool> m_train;
    std::vector<bool> m_test;
    std::vector<std::shared_ptr<SorvaneTrainingEntry>> m_entries;

    std::string m_address;
    std::vector<std::string> m_listName, m_listHost, m_listAddress;
    std::string m_modelName;
    bool m_moveOut = true;

    // ---- test seams ----------------------------------------------------------------------------
    // Both random generators take this seed in place of the random device's.
    void seed_setForTest(uint32_t seed);
    // Called on each worker's phase thread after its run (epoch, test phase or not).
    std::function<void(SorvaneTraining_Thread&, int32_t, bool)> m_phaseSeam;
    // Called on every change of the state code.
    std::function<void(int32_t)> m_stateSeam;

private:
    void setState(int32_t state);
    void fail(const std::string& reason);
    uint32_t seed();
    void runPhase(bool testPhase);

    std::vector<std::shared_ptr<SorvaneTraining_Thread>> m_workers;
    std::vector<Sorvane::GPU> m_gpus;
    std::mutex m_workersLock;
    bool m_seedSet = false;
    uint32_t m_seed = 0;
};

} // namespace Velmora
