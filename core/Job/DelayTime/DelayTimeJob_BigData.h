#pragma once

#include "Job/DelayTime/DelayTimeJob_BigData_Rows.h"
#include "Job/DelayTime/DelayTimeJob_LeastSquares.h"
#include "Job/DelayTime/DelayTimeJob_Pool.h"
#include "Job/Job_Base.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Branch;
class DT_TableWrapper_Merge;
class DelayTimeJob_BigData_Thread;
class DelayTimeJob_PickFold;
class DelayTime_VelocityLimits;
class Interpolator_Geometry;
class Model_DT;
class Program_Merge;
class Table;
class VelocityGrid_DT;

// The delay-time statics job for large merges: per refractor branch a delay time and a refractor
// velocity for every shot and station of a merge's delay-time model, solved from the first
// breaks of every dataset, which are never loaded as a whole: the picks are cut into a fixed
// number of slices by their count (delayTimeJob_sliceCount), one worker each, which reads its
// slice from a scratch table of its own, kept in memory after the first pass only up to a fixed
// budget per worker (DelayTimeJob_BigData_Thread::PickCacheBytes). The per-row working records
// of a pass belong to the threads that run the workers, not to the workers: the job's memory
// grows with its rows, its picks and the machine's threads. The model is rewritten in place
// and saved only when the run gets to its end; a refused or failed run ends "Failed" with its
// reason and leaves the model on disk as it was.
class DelayTimeJob_BigData : public Job_Base {
public:
    explicit DelayTimeJob_BigData(bool flag = false);
    ~DelayTimeJob_BigData() override;

    void run() override;
    std::string processDescription() override;

    // Builds the workers and their pick tables; false with a reason when there is nothing to solve.
    bool prepDatasetTables();
    // Counts a slice's usable picks per shot and station row.
    void tallyFold(Table& part, DelayTimeJob_PickFold& fold);

    // ---- solver passes ------------------------------------------------------------------------
    void computeCrudeVelocities(int compressionMethod);
    void compressAndSyncVelocities(int compressionMethod);
    void computeDT(int iterations);
    // The standard velocity pass; from its second iteration on, an update that raised the misfit
    // is taken back and the pass ends.
    void computeV_UseShtStation(int iterations, int compressionMethod);
    // The velocity-only analysis: the standard velocity pass of four iterations on the delay
    // times as they are, kept only when the misfit it leaves is no higher than where it started.
    void velocityOnlyAnalysis();
    void computeV_Gradient(int iterations, double factor, int compressionMethod);
    void computeDelayTimeGrids();
    // After the method's own steps: damped Gauss-Newton updates of the pick equation's
    // least-squares misfit (DelayTimeJob_LeastSquares) of the given unknowns, the velocity
    // correction no rougher than the smoothing in use. An update that does not lower the misfit
    // is tried at half its length, twice, then undone, and the passes end; they also end once one
    // lowers it by less than kLeastSquaresGainToGoOn of itself, or after kMostLeastSquaresPasses.
    // The history's line gives the saved values' misfits and how many picks the weighting of the
    // last update kept took down, or that no weighted update was kept.
    void leastSquaresPasses(DelayTimeJob_LeastSquares::Unknowns unknowns);
    static constexpr int kMostLeastSquaresPasses = 12;
    static constexpr double kLeastSquaresGainToGoOn = 0.01;
    // The quality columns of the model as it will be saved, after the last pass: each row's
    // Error_b (the mean absolute misfit of its picks of the branch, each once and unweighted, so
    // that a mispick shows in its rows) and Count_b (those picks), the geometry errors, and
    // "UpdateError": the mean absolute misfit of all those picks, or for the velocity-only
    // analysis the weighted misfit its standard velocity pass reports. Rows none of whose picks
    // count keep Count 0 and Error 0.
    void qualityColumns();

    // Whether the least-squares passes step at all (they still measure and write their history
    // line): off only for a benchmark that measures what they cost.
    static void setLeastSquaresPasses(bool on) { s_leastSquaresPasses = on; }
    static inline bool s_leastSquaresPasses = true;
    // Equal mean shot and station delay times per branch, their sum unchanged.
    void balanceDelayTimes();
    void print_avg_vel(const std::string& label);
    void print_avg_dt(const std::string& label);

    // The worker count for a processor count: at least one, at most 16.
    static int32_t workerCount(int processors);
    // The least work a sweep gives a thread, in picks and shot and station rows: about a
    // millisecond of a pass; less would not pay for waking a thread and joining it.
    static constexpr int64_t SweepUnitsPerThread = int64_t(1) << 15;
    // One pass of every worker on the pool's threads; for the crude pass the shot and station
    // positions are packed into the given copies first. The threads are as many as the work
    // gives (BoundedRunner::capFor), counted in picks and shot and station rows of all workers,
    // with at least unitsPerThread each, and at most one per worker. Thread t takes workers t,
    // t + threads, … (the same ones on every pass) and keeps the sums of every worker it takes in
    // its own records of the given rows (DelayTimeJob_BigData_Rows::records), in fixed point: after the
    // pass the threads' sums are added into the wrappers the workers' views show, as integers
    // first, so each row's double sum is the same bits whatever the thread count and whichever
    // thread took which worker, and the records are as many as the threads, not as the workers.
    // A term beyond its sum's bound makes the sweep run once more at a bound that holds it.
    // The caller clears the wrappers' sums the pass keeps beforehand. A worker's exception is
    // passed on once every worker ran (the first worker's first), and no sums are added then.
    static void runSweep(DelayTimeJob_Pool& pool, const std::vector<std::shared_ptr<DelayTimeJob_BigData_Thread>>& workers,
                         void (DelayTimeJob_BigData_Thread::*pass)(), DelayTimeJob_BigData_Rows& shotRows,
                         DelayTimeJob_BigData_Rows& stationRows, int64_t unitsPerThread = SweepUnitsPerThread);
    // The coarse bin size of a branch: 3 × the merge grid spacing within 0.02 to 1200 for
    // smoothing method 1, else at least that and a tenth of the smoothing radius, at most 1200.
    static double crudeBinSize(double mergeSpacing, int32_t smoothMethod, double maxOffset, double smoothPercent);
    // The weight scale of delay-time iteration k (from 1): wide at first, 30 from the sixth on.
    static double dtWeightScale(int k) { return std::max(200.0 / (k + 1), 30.0); }

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    std::shared_ptr<Branch> m_branch;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::string m_analysis;
    std::shared_ptr<DT_TableWrapper_Merge> m_shotWrapper;
    std::shared_ptr<DT_TableWrapper_Merge> m_stationWrapper;
    std::map<int32_t, std::shared_ptr<VelocityGrid_DT>> m_crudeGrids;
    std::shared_ptr<DelayTime_VelocityLimits> m_velocityLimits;
    double m_waterVelocity = 5000;
    std::vector<std::shared_ptr<DelayTimeJob_BigData_Thread>> m_threads;
    // The workers' threads, kept from pass to pass.
    DelayTimeJob_Pool m_pool;
    // The shot and station positions the crude sweep reads, packed once before it for every worker.
    DelayTimeJob_BigData_Rows m_shotRows, m_stationRows;
    int32_t m_branchCount = 0;
    double m_smoothPercent = 100;
    double m_smoothRadius = 2000;
    int32_t m_smoothMethod = 0;
    double m_linearCompression = 2;
    double m_nonlinearCompression = 1;
    int32_t m_compressionMethod = 0;
    bool m_compressAfterGradient = true;
    std::string m_pickName;
    // The usable picks prepDatasetTables found, for the reasons of a failed run.
    int64_t m_usablePicks = 0;

    // The weighted mean misfit of the standard velocity pass's first iteration: that of the
    // velocities the pass started with.
    double m_startMisfit = 0;

    // The first fatal condition a worker met, "" while there is none.
    std::string m_failure;

    // A test seam: when set, called on each worker once its picks are in place, so that a test
    // can give one a fault that only damaged input would. Never set by the system.
    static inline std::function<void(DelayTimeJob_BigData_Thread&)> s_workerPreparedForTest;
    // A test seam: when above 0, the least work a sweep gives a thread and the picks of a block of
    // the least-squares passes, lowered so that a small merge runs on several threads. Never set
    // by the system.
    static inline int64_t s_leastWorkForTest = 0;

private:
    // The delay times and velocities of both working arrays, every branch, for a take-back.
    struct KeptValues {
        std::vector<std::vector<float>> values;
    };
    KeptValues keepValues() const;
    void restoreValues(const KeptValues& kept);
    // Both working arrays read again from their tables.
    void reloadWrappers();
    // Runs one pass on every worker; false once a worker has met a fatal condition.
    bool sweep(void (DelayTimeJob_BigData_Thread::*pass)());
    // The sums of the threads' records of the sweep `generation` into the wrappers the first
    // worker's views show, the rows shared out among the pool's threads.
    static void addSweepSums(DelayTimeJob_Pool& pool, const std::vector<std::shared_ptr<DelayTimeJob_BigData_Thread>>& workers,
                             uint64_t generation, DelayTimeJob_BigData_Rows& shotRows,
                             DelayTimeJob_BigData_Rows& stationRows, int32_t threads, int64_t unitsPerThread);
    double workerAverage(const char* caller);
    // The misfit the standard velocity pass would report for the velocities as they are.
    double standardVelocityMisfit();
    // Rows below the minimum fold take the attribute from their neighbours, with the pass's interpolator.
    void lowFoldFill(Interpolator_Geometry& interpolator, int32_t attribute, double low, double high, int32_t fold);
    void fail(const std::string& reason);
    void printAverages(const char* prefix, int32_t attribute, const std::string& label);
};

} // namespace Velmora
