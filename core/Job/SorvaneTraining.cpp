/*
 * Trains a picking model over several epochs, with the shots of one or more merges spread over
 * worker threads. The run prepares the service, the merges and a train/test split once; each epoch
 * then shuffles the shots, deals them out, runs a training phase and a test phase, and saves the
 * model when the test error has improved. Workers collect their errors under their own locks, and
 * the job sums them on request, so progress can be read from another thread while the run goes on.
 * Preparation failures, and exceptions derived from std::exception, end in a failed status and
 * state 4.
 */
#include "Job/SorvaneTraining.h"

#include "ProgramLogic/Program_Merge.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <random>
#include <thread>

namespace Velmora {

// ---- Sorvane::ConfigureIP --------------------------------------------------------------------------

namespace Sorvane {

ConfigureIP& ConfigureIP::singleton()
{
    static ConfigureIP instance;
    return instance;
}

// Tests each address once per process. The lock is held during the test, so a second caller with
// the same address waits for the result and does not start its own test.
void ConfigureIP::configure(const std::string& address)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_tested.count(address))
        return;
    std::cout << "ConfigureIP::configure() attempt ip " << address << std::endl;
    {
        // Built only for the effect of its constructor and destroyed at once. If it throws, the
        // insert below is skipped and a later call tries the address again.
        Config config(address);
    }
    std::cout << "ConfigureIP::configure() SUCCESS ip " << address << std::endl;
    m_tested.insert(address);
}

} // namespace Sorvane

// ---- SorvaneTraining_Thread ------------------------------------------------------------------------

SorvaneTraining_Thread::SorvaneTraining_Thread() = default;
SorvaneTraining_Thread::~SorvaneTraining_Thread() = default;

// Gives the worker its shots for one epoch; entry i of all four lists describes the same shot. The
// test sums and shot counters restart here, so this may run only between epochs. m_trainingErrors
// is left alone, which lets the training averages reach back over earlier epochs.
void SorvaneTraining_Thread::assign(const std::vector<int32_t>& entryIndex, const std::vector<int32_t>& shotID,
                                    const std::vector<bool>& train, const std::vector<bool>& test)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_entryIndex = entryIndex;
    m_shotID = shotID;
    m_train = train;
    m_test = test;
    m_testShotsCounted = 0;
    m_testErrorSum = 0;
    m_shotsTrained = 0;
    m_shotsTested = 0;
}

void SorvaneTraining_Thread::record_trainingError(float ms)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_trainingErrors.push_back(ms);
}

void SorvaneTraining_Thread::record_testError(double sumMs, int64_t countedShots)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_testErrorSum += sumMs;
    m_testShotsCounted += countedShots;
}

// Adds to the caller's sum and count without resetting them, so one pair can be passed through all
// workers. A negative lastN takes every error: with 5 stored, 3 adds the last three and -1 adds
// all five.
void SorvaneTraining_Thread::trainingErrors(int32_t lastN, double& sum, int64_t& count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const size_t n = lastN < 0 ? m_trainingErrors.size() : std::min(size_t(lastN), m_trainingErrors.size());
    for (size_t i = m_trainingErrors.size() - n; i < m_trainingErrors.size(); ++i) {
        sum += m_trainingErrors[i];
        ++count;
    }
}

// Adds the raw sum and the shot count, not an average, so that workers with more shots weigh more
// in the total.
void SorvaneTraining_Thread::testError(double& sum, int64_t& count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    sum += m_testErrorSum;
    count += m_testShotsCounted;
}

int64_t SorvaneTraining_Thread::time(int32_t key)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_timing[key];
}

size_t SorvaneTraining_Thread::assignedCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_shotID.size();
}

// Returns a copy, so the caller can go through it while a later assign replaces the list.
std::vector<int32_t> SorvaneTraining_Thread::assignedShots()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_shotID;
}

// ---- SorvaneTraining -------------------------------------------------------------------------------

SorvaneTraining::SorvaneTraining(bool flag)
    : Job_Base(flag)
{
}

// Creates its own options, so the object can be filled in and run without a launcher supplying
// them.
SorvaneTraining::SorvaneTraining()
    : Job_Base(false)
{
    m_options = DataStore::instance();
}

SorvaneTraining::~SorvaneTraining() = default;

std::string SorvaneTraining::processDescription()
{
    return "Sorvane training";
}

void SorvaneTraining::seed_setForTest(uint32_t seed)
{
    m_seedSet = true;
    m_seed = seed;
}

// A fixed seed is returned again on each call. The split and each shuffle start their own
// generator from it, so they repeat exactly from run to run; otherwise every call draws a new
// seed.
uint32_t SorvaneTraining::seed()
{
    if (m_seedSet)
        return m_seed;
    std::random_device device("default");
    return device();
}

// run uses 3 while preparing, 0 for training, 1 for testing, 2 for saving and 4 at the end. The
// callback runs on the calling thread after the state is stored, so a slow one holds up the run.
void SorvaneTraining::setState(int32_t state)
{
    m_state = state;
    if (m_stateSeam)
        m_stateSeam(state);
}

void SorvaneTraining::fail(const std::string& reason)
{
    std::cout << "SorvaneTraining::run() FAILED: " << reason << std::endl;
    status_Fail(reason);
}

// Hands out a copy of the list, so callers can loop without holding the lock, and the shared
// pointers keep the workers alive even if createWorkers replaces the list meanwhile.
std::vector<std::shared_ptr<SorvaneTraining_Thread>> SorvaneTraining::workers()
{
    std::lock_guard<std::mutex> lock(m_workersLock);
    return m_workers;
}

// The workers are made before the lock is taken and put in place in one step, so another thread
// sees either the old set or the complete new one.
void SorvaneTraining::createWorkers(int32_t count)
{
    std::vector<std::shared_ptr<SorvaneTraining_Thread>> made;
    for (int32_t i = 0; i < count; ++i)
        made.push_back(std::make_shared<SorvaneTraining_Thread>());
    std::lock_guard<std::mutex> lock(m_workersLock);
    m_workers = std::move(made);
}

void SorvaneTraining::run()
{
    // Every way out of the run ends here, after its last state change.
    struct Finished {
        // A reference to the job's own flag. The destructor fires on every return as well as at
        // the normal end, so whoever waits for m_finished finds the last state already set.
        std::atomic<bool>& flag;
        ~Finished() { flag = true; }
    } finished{m_finished};
    m_finished = false;
    setState(3);
    m_failure.clear();
    try {
        m_options->printContents("", true);
        // Clears the stop left from an earlier run, so that the same object can be run again.
        m_stop = false;
        const int32_t threadCount = m_options->value_getInt32_Range("leThreadCount", 4, 1, 64);
        std::cout << "SorvaneTraining::run() create ThreadCount.. " << threadCount << std::endl;
        createWorkers(threadCount);
        std::cout << "SorvaneTraining::run() threads created: " << workers().size() << std::endl;

        // The order of preparation matters: prepSorvane needs the workers to exist, prepMerges
        // reads the m_moveOut that prepSorvane sets, and prepShotArrays draws from the entries
        // that prepMerges collects.
        if (!prepSorvane()) {
            fail(m_failure);
            setState(4);
            return;
        }
        std::cout << "SorvaneTraining::run() after prepSorvane" << std::endl;
        if (!prepMerges()) {
            fail(m_failure);
            setState(4);
            return;
        }
        std::cout << "SorvaneTraining::run() after prepMerges" << std::endl;
        prepShotArrays();
        std::cout << "SorvaneTraining::run() after prepShotArrays" << std::endl;

        // The window sets the name; a launch from the runner carries it as an option.
        if (m_newModelName.empty() && m_options->value_exists("leNewModelName"))
            m_newModelName = m_options->value_get("leNewModelName", "");
        bool unnamedReported = false;

        m_epochCount = m_options->value_getInt32_Range("leEpochCount", 10, 1, 100);
        m_epoch = 0;
        // Far above any error expected in practice, so the first epoch normally counts as an
        // improvement.
        double best = 1e10;
        while (m_epoch < m_epochCount && !m_stop) {
            std::cout << "SorvaneTraining::run() Epoch " << m_epoch << std::endl;
            setState(0);
            // Shuffling comes before dealing out, so each worker gets a different mix of shots in
            // every epoch. The distribution also resets the test sums read after the test phase.
            randomizeOrder();
            distribute();
            runPhase(false);
            setState(1);
            runPhase(true);
            const double e = averageTestErrorThisEpoch();
            // With test errors of 12, 9 and 10, the model is saved after the first and second
            // epochs only. A stop during the epoch blocks the save, because the error may then
            // rest on a part of the test shots.
            if (e < best && !m_stop) {
                if (m_newModelName.empty()) {
                    // A save under the bare name ".hdf5" would be of no use to anyone.
                    if (!unnamedReported)
                        status_AddComment("No new model name given (\"leNewModelName\"): the model is not saved");
                    unnamedReported = true;
                } else {
                    setState(2);
                    // Only the first worker's predictor is asked to save, and the name is the same
                    // at each improvement.
                    workers().front()->m_predict->save(m_newModelName + ".hdf5");
                }
                // Updated even when no name was given, so the comparison goes on in the same way
                // with or without saving.
                best = e;
            }
            m_epoch = m_epoch + 1;
        }
    } catch (const std::exception& e) {
        // Worker errors arrive here too, rethrown by runPhase. The state change to 4 follows
        // outside the try block, so a failed run also reaches its end state.
        fail(std::string("training stopped by an error: ") + e.what());
    }
    setState(4);
}

// Runs all workers once, each on its own thread, and returns when the last one is done; the two
// phases of an epoch therefore never overlap. The first error in worker order is thrown on to run,
// and the others are dropped.
void SorvaneTraining::runPhase(bool testPhase)
{
    const auto list = workers();
    std::vector<std::thread> threads;
    // One slot for each worker, sized before the threads start, so they can write without a lock.
    std::vector<std::string> errors(list.size());
    const int32_t epoch = m_epoch;
    for (size_t i = 0; i < list.size(); ++i) {
        // Set before the thread starts, so the worker sees the right phase from its first step.
        list[i]->m_trainingPhase = !testPhase;
        list[i]->m_testPhase = testPhase;
        // The index is captured by value because the loop changes it while threads are already
        // running; the rest is by reference and outlives them through the joins below.
        threads.emplace_back([&, i] {
            // An exception that left the thread function would end the whole process, so it is
            // kept as text and thrown again after the joins.
            try {
                list[i]->run();
                if (m_phaseSeam)
                    m_phaseSeam(*list[i], epoch, testPhase);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            } catch (...) {
                errors[i] = "unknown error";
            }
        });
    }
    // All threads are joined before anything is thrown, since destroying a joinable std::thread
    // terminates the program.
    for (std::thread& t : threads)
        t.join();
    for (const std::string& error : errors)
        if (!error.empty())
            throw std::runtime_error("worker: " + error);
}

// Checks the service address and the GPU lists, then gives each worker its own predictor. On
// false, m_failure holds the reason that run reports.
bool SorvaneTraining::prepSorvane()
{
    // An unset address takes the user's default; an empty one names no service.
    m_address = m_options->value_exists("m_leIP") ? m_options->value_get("m_leIP", "") : Sorvane::defaultAddress();
    std::cout << "SorvaneTraining::prepSorvane() before Config " << m_address << std::endl;
    if (m_address.empty()) {
        m_failure = "No address of the picking service (\"m_leIP\", or the default \"SorvaneAddress\")";
        std::cout << "SorvaneTraining::prepSorvane() " << m_failure << std::endl;
        return false;
    }
    Sorvane::ConfigureIP::singleton().configure(m_address);
    std::cout << "SorvaneTraining::prepSorvane() after Config" << std::endl;

    m_listName = m_options->list_get("listName");
    m_listHost = m_options->list_get("listHost");
    m_listAddress = m_options->list_get("listAddress");
    m_gpus.clear();
    // The three lists are read by the same index below, so the host and address lists must reach
    // at least as far as the names; extra items in them are ignored.
    if (m_listHost.size() < m_listName.size() || m_listAddress.size() < m_listName.size()) {
        m_failure = "The GPU lists \"listHost\" and \"listAddress\" are shorter than \"listName\"";
        return false;
    }
    for (size_t i = 0; i < m_listName.size(); ++i) {
        m_gpus.push_back(Sorvane::GPU{m_listName[i], m_listHost[i], m_listAddress[i], ""});
        std::cout << "SorvaneTraining::prepSorvane()  gpu.name " << m_listName[i] << std::endl;
        std::cout << "SorvaneTraining::prepSorvane()  gpu.host " << m_listHost[i] << std::endl;
        std::cout << "SorvaneTraining::prepSorvane()  gpu.address " << m_listAddress[i] << std::endl;
    }
    if (m_gpus.empty()) {
        m_failure = "No GPU worker selected (\"listName\")";
        return false;
    }
    m_moveOut = m_options->value_getBool("Model_Moveout", true);
    m_modelName = m_options->value_get("Model_Name", "");
    std::cout << "SorvaneTraining::prepSorvane()  model.moveOut " << (m_moveOut ? 1 : 0) << std::endl;
    std::cout << "SorvaneTraining::prepSorvane()  model.name " << m_modelName << std::endl;
    for (const auto& t : workers()) {
        t->m_moveOut = m_options->value_getBool("Model_Moveout", true);
        t->m_modelName = m_options->value_get("Model_Name", "");
        std::cout << "SorvaneTraining::prepSorvane()  t->model.moveOut " << (t->m_moveOut ? 1 : 0) << std::endl;
        std::cout << "SorvaneTraining::prepSorvane()  t->model.name " << t->m_modelName << std::endl;
        // A separate object for each worker, so the threads do not share one predictor. This is
        // why the workers must be created before this method runs.
        t->m_predict = std::make_unique<Sorvane::Predict>(m_address, t->m_modelName, m_gpus, t->m_moveOut);
        std::cout << "SorvaneTraining::process run m_dtp with model  " << t->m_modelName << std::endl;
    }
    return true;
}

// Turns the numbered option trees "Merge_0", "Merge_1" and so on into training entries. A merge
// that does not open is skipped with a comment, and the run fails only if no entry at all is left.
bool SorvaneTraining::prepMerges()
{
    m_entries.clear();
    const int32_t numMerges = m_options->value_getInt32_Range("numMerges", 0, 0, 100);
    if (numMerges < 1) {
        m_failure = "No merge to train on (\"numMerges\" is 0)";
        return false;
    }
    for (int32_t i = 0; i < numMerges; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Merge_%d", i);
        auto store = m_options->tree_get(key);
        const std::string name = store->value_get("listMergeName", "Error");
        const std::string path = store->value_get("listMergePath", "Error");
        const int32_t method = store->value_getInt32_Range("listMoveoutMethod", 0, 0, 4);
        // Methods 3 and 4 cut the shot table into six blocks of equal size, each its own entry: 96
        // rows give blocks of 16 that start at rows 0, 16, 32, 48, 64 and 80. The other methods
        // use one entry for the whole table.
        const int32_t parts = (method == 3 || method == 4) ? 6 : 1;
        auto merge = std::make_shared<Program_Merge>(name, path);
        if (!merge->valid()) {
            const std::string reason =
                "Merge \"" + name + "\" in " + path + " does not open" + withReason(merge->refusal()) + ": skipped";
            std::cout << "SorvaneTraining::prepMerges() " << reason << std::endl;
            status_AddComment(reason);
            continue;
        }
        auto shots = merge->geometry_Shot();
        const int32_t rows = shots ? int32_t(shots->row_count()) : 0;
        const int32_t block = rows / parts;
        bool valid = true;
        for (int32_t k = 0; k < parts; ++k) {
            auto entry = std::make_shared<SorvaneTrainingEntry>();
            // The first part takes the merge opened above and each further part opens its own, so
            // no two entries share a merge object.
            entry->merge = k == 0 ? merge : std::make_shared<Program_Merge>(name, path);
            entry->shotTable = entry->merge->geometry_Shot();
            entry->firstRow = k * block;
            entry->rowCount = block;
            entry->percentUsed = store->value_getDouble_Range("listPercentUsed", 100, 0, 100);
            entry->fractionTrain = store->value_getDouble_Range("listFractionTrain", 100, 0, 100);
            entry->fractionTest = store->value_getDouble_Range("listFractionTest", 100, 0, 100);
            entry->moveoutMethod = method;
            const std::string model = store->value_get("listMoveoutModel", "Error");
            // A model that uses moveout needs a source for it, and method 0 has none. Without
            // moveout in the model, none of these branches applies and the entry stays valid.
            if (method == 0 && m_moveOut) {
                valid = false;
            } else if (method == 1 && m_moveOut) {
                entry->moveoutTrend = entry->merge->m_moveoutTrend;
                valid = entry->moveoutTrend && entry->moveoutTrend->numValid() > 0;
            } else if (method == 2 && m_moveOut) {
                entry->moveoutTrendAzimuth = entry->merge->m_moveoutTrendAzimuth;
                valid = entry->moveoutTrendAzimuth && !entry->moveoutTrendAzimuth->m_locations.empty();
            } else if (method == 3 && m_moveOut) {
                entry->aans = entry->merge->aans_get(model, false);
                valid = entry->aans != nullptr;
            } else if (method == 4 && m_moveOut) {
                entry->vns = entry->merge->vns_get(model, false);
                valid = entry->vns != nullptr;
            }
            entry->pickVersion = store->value_get("listPickVersion", "Error");
            // An entry without a shot table is left out here, so later code can use shotTable
            // without a null test.
            if (valid && entry->shotTable)
                m_entries.push_back(entry);
        }
    }
    if (m_entries.empty()) {
        m_failure = "No merge gave shots to train on (each needs a moveout source when the model uses moveout)";
        return false;
    }
    // Workers get the same entries in the same order, because the entry indexes dealt out by
    // distribute point into this list.
    for (const auto& t : workers())
        t->m_entries = m_entries;
    return true;
}

// Chooses the shots to use and splits them into training and test shots. This happens once per
// run, not per epoch, so a shot never moves from one side to the other and the test error comes
// from shots kept out of the training list.
void SorvaneTraining::prepShotArrays()
{
    std::mt19937 twister(seed());
    m_entryIndex.clear();
    m_shotID.clear();
    m_train.clear();
    m_test.clear();
    int64_t seen = 0, used = 0, train = 0, test = 0;
    for (size_t e = 0; e < m_entries.size(); ++e) {
        const auto& entry = m_entries[e];
        // A percentage becomes a probability: 100 takes practically every shot and 0 takes none,
        // as the draw lies from 0 up to 1. The share is met on average, not exactly.
        const double p = entry->percentUsed * 0.01;
        // Both fractions 0 give NaN, and every used shot then tests.
        const double q = entry->fractionTrain / (entry->fractionTrain + entry->fractionTest);
        const int64_t column = entry->shotTable->column_index("ShotID", DataType::Int32);
        // Held to the table's present row count, so that a block never reads past its end.
        const int64_t end = std::min<int64_t>(int64_t(entry->firstRow) + entry->rowCount, int64_t(entry->shotTable->row_count()));
        for (int64_t row = entry->firstRow; row < end; ++row) {
            ++seen;
            const double u = std::generate_canonical<double, 53>(twister);
            // Written as a negated comparison, so a NaN percentage would skip the shot. A skipped
            // shot uses one random number and a used one two, so with a fixed seed a change in one
            // entry shifts the draws of all later ones.
            if (!(p > u))
                continue;
            ++used;
            m_entryIndex.push_back(int32_t(e));
            m_shotID.push_back(entry->shotTable->getInt32(size_t(row), size_t(column)));
            const double v = std::generate_canonical<double, 53>(twister);
            if (q > v) {
                m_train.push_back(true);
                m_test.push_back(false);
                ++train;
            } else {
                m_train.push_back(false);
                m_test.push_back(true);
                ++test;
            }
        }
    }
    m_shotsSeen = seen;
    m_shotsUsed = used;
    m_shotsTrain = train;
    m_shotsTest = test;
    std::cout << "SorvaneTraining::prepShotArrays " << " TotalShots " << seen << " TotalShots_Used " << used
              << " numTrain " << train << " numTest " << test << std::endl;
}

// Shuffles the four shot lists in place, with the same swaps in each, so that entry, shot and
// train/test mark stay together. The order carries over from epoch to epoch: even with a fixed
// seed, each call rearranges the result of the last one.
void SorvaneTraining::randomizeOrder()
{
    std::mt19937 twister(seed());
    const int64_t n = int64_t(m_shotID.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int64_t j = 0; j < n; ++j) {
            const double u = std::generate_canonical<double, 53>(twister);
            // Turns the draw into a position: with 10 shots, 0.37 gives 3. The range test below
            // guards against a draw that rounds up to n.
            const int64_t g = int64_t(u * double(n));
            if (g != j && g >= 0 && g < n) {
                std::swap(m_entryIndex[size_t(j)], m_entryIndex[size_t(g)]);
                std::swap(m_shotID[size_t(j)], m_shotID[size_t(g)]);
                // Elements of vector<bool> are proxy objects and not real references, so they need
                // the vector's own static swap.
                std::vector<bool>::swap(m_train[size_t(j)], m_train[size_t(g)]);
                std::vector<bool>::swap(m_test[size_t(j)], m_test[size_t(g)]);
            }
        }
    }
    for (int64_t s = 0; s < std::min<int64_t>(10, n); ++s)
        std::cout << "SorvaneTraining::randomizeOrder " << " Epoch " << m_epoch << " MergeIndexList[s] "
                  << m_entryIndex[size_t(s)] << " ShotIndexList[s] " << m_shotID[size_t(s)] << " TrainList[s] "
                  << (m_train[size_t(s)] ? 1 : 0) << " TestList[s] " << (m_test[size_t(s)] ? 1 : 0) << std::endl;
}

// Deals the shuffled shots out in consecutive runs, one for each worker, without overlap or gap.
// Every worker is assigned, even with an empty run, because assign also clears the counters of the
// previous epoch.
void SorvaneTraining::distribute()
{
    const auto list = workers();
    if (list.empty())
        return;
    const size_t total = m_shotID.size();
    // The added 1 makes the shares cover the remainder: 10 shots over 4 workers give a share of 3
    // and runs of 3, 3, 3 and 1. With 8 shots the runs are 3, 3, 2 and 0.
    const size_t share = total / list.size() + 1;
    size_t position = 0;
    for (const auto& t : list) {
        const size_t end = std::min(total, position + share);
        t->assign(std::vector<int32_t>(m_entryIndex.begin() + long(position), m_entryIndex.begin() + long(end)),
                  std::vector<int32_t>(m_shotID.begin() + long(position), m_shotID.begin() + long(end)),
                  std::vector<bool>(m_train.begin() + long(position), m_train.begin() + long(end)),
                  std::vector<bool>(m_test.begin() + long(position), m_test.begin() + long(end)));
        position = end;
    }
}

// Counts from the last distribute onwards, since assign sets the workers' counters to 0. During a
// phase the sum is a snapshot, as the workers are read one after another.
int32_t SorvaneTraining::numShotsTrainedThisEpoch()
{
    int32_t sum = 0;
    for (const auto& t : workers())
        sum += t->shotsTrained();
    return sum;
}

int32_t SorvaneTraining::numShotsTestedThisEpoch()
{
    int32_t sum = 0;
    for (const auto& t : workers())
        sum += t->shotsTested();
    return sum;
}

// Takes the last n errors of each worker, not of the whole job: with 4 workers, n = 50 averages up
// to 200 values.
float SorvaneTraining::trainingErrorRunningAverage(int32_t n)
{
    // Caught here because trainingErrors reads a negative number as a request for all errors.
    if (n <= 0)
        return 0.0f;
    double sum = 0;
    int64_t count = 0;
    for (const auto& t : workers())
        t->trainingErrors(n, sum, count);
    // The small addition avoids a division by zero, so no errors give 0. Its effect is slight
    // otherwise: a sum of 30 over 2 errors gives 14.99925, not 15.
    return float(sum / (0.0001 + double(count)));
}

// Covers all epochs since the workers were created, because assign does not clear the training
// errors.
float SorvaneTraining::trainingErrorAverageAll()
{
    double sum = 0;
    int64_t count = 0;
    for (const auto& t : workers())
        t->trainingErrors(-1, sum, count);
    return float(sum / (0.0001 + double(count)));
}

// Divides the pooled sum by the pooled count: 30 ms over 3 shots and 50 ms over 2 give 80 / 5 =
// 16, not the 17.5 that averaging the workers' own averages would give.
double SorvaneTraining::averageTestErrorThisEpoch()
{
    double sum = 0;
    int64_t count = 0;
    for (const auto& t : workers())
        t->testError(sum, count);
    return count > 1 ? sum / double(count) : 0.0;
}

// Adds up the workers' values for one key. They work in parallel, so the total can exceed the time
// that has really passed.
int64_t SorvaneTraining::time(int32_t key)
{
    int64_t sum = 0;
    for (const auto& t : workers())
        sum += t->time(key);
    return sum;
}

// Returns at once without waiting for the run to end. The epoch loop tests the job's flag only
// before an epoch and before a save, so each worker is given its own flag as well; m_finished
// tells when the run is over.
void SorvaneTraining::askToStop()
{
    m_stop = true;
    for (const auto& t : workers())
        t->m_stop = true;
}

} // namespace Velmora
