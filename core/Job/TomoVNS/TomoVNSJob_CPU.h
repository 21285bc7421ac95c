#pragma once

// The VNS travel-time tomography job: over a fixed number of iterations it traces every selected
// pick of a merge through a VNS model on worker threads, merges their sums into the model,
// updates, post-processes and saves the slowness, with per-shot and per-station statistics and
// their grids. A refused or failed run ends "Failed" with its reason; the output folder then
// holds the last completed iteration, or nothing when the run was refused in its preparation.
// A distributed run gives each rank a block of the picks and sums the ranks' contributions
// through m_reduceSum, so that every rank makes the same update.

#include "Job/Job_Base.h"
#include "Job/TomoVNS/TomoJob_Base.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class TomoVNS;
class TomoVNSJob_CPU_Model;

// Model copies, threads per copy and workers for a machine.
struct TomoVNSJob_Sizing {
    int32_t copies = 1;
    int32_t threadsPerCopy = 1;
    int32_t workers = 1;
    bool operator==(const TomoVNSJob_Sizing&) const = default;
};

// How iteration i updates the slowness.
enum class TomoVNSJob_Update {
    Ratio,      // the ratio update alone
    Slope,      // the ratio update without applying it, then the slope update
};

class TomoVNSJob_CPU : public Job_Base, public TomoJob_Base {
public:
    explicit TomoVNSJob_CPU(bool flag = false);
    ~TomoVNSJob_CPU() override;

    void run() override;
    std::string processDescription() override;

    // The model saved as one set into the output folder; false (the run failed with the reason)
    // when the save was refused, the folder's model then left as it was.
    bool saveModel();
    void computeResidualGS();
    // Copies, workers and their pick shares; false (the run failed with the reason) when no
    // pick was extracted.
    bool prepModels();
    void hti_compute(int passCount);
    void updateHTI();
    // The merge-only loop: no worker thread is started here.
    void run_GPU();
    void prepGPUModel();

    // ---- the steps of one iteration of run, in their order --------------------------------------
    // Every copy takes the model's slowness and clears its sums.
    void refreshCopies();
    // Every worker's pass over its picks, each on a thread of its own, all joined.
    void pickPass(bool anisotropy, bool weightDepth, bool weightDepthSq);
    // The copies' sums and the workers' statistic columns into the model (and over the ranks).
    void mergePass();
    // The slowness update of iteration i.
    void updateSlowness(int32_t i);
    // Interpolation, water velocity, smoothing, clamps, increase with depth and blending.
    void postProcess(int32_t i, bool edge, ElapsedTimer& timer);

    // ---- rules as functions, so that they are tested as tables ---------------------------------
    // Threads per machine from "leMaxThreads" (clamped to 4..256) and the hardware count: at most
    // both, at least 2.
    static int32_t threadsPerMachine(int32_t maxThreadsOption, int hardwareThreads);
    // A third of the memory for copies of the model; at most maxPerCopy threads share one copy.
    static TomoVNSJob_Sizing sizing(int32_t threads, int64_t totalMB, int64_t modelMB, int32_t maxPerCopy = 6);
    // The slowness update of iteration i of n (experimental slope mode).
    static TomoVNSJob_Update slopeSchedule(int32_t i, int32_t n);
    // Horizontal smoothing radii of iteration i; (0, 0) for none.
    std::pair<int32_t, int32_t> horizontalSmoothing(int32_t i) const;
    // Vertical smoothing radius and weight of iteration i.
    std::pair<int32_t, float> verticalSmoothing(int32_t i) const;
    // The rows of a connection's picks that worker k of this rank takes: the rank's block of
    // rows / ranks + 1 rows, then the worker's block of that.
    static void pickShare(int64_t rows, int32_t ranks, int32_t rank, int32_t workers, int32_t worker, int64_t& first,
                          int64_t& count);
    // Depth layers per interpolating thread of the anisotropy pass.
    static int32_t htiLayersPerThread(int32_t layers, int threads);

    std::string m_pickName;
    std::vector<std::shared_ptr<TomoVNSJob_CPU_Model>> m_workers;
    std::vector<std::shared_ptr<TomoVNS>> m_models;

    // ---- distributed run -------------------------------------------------------------------------
    // This rank and the number of ranks: the rank takes its block of every connection's picks.
    int32_t m_rank = 0;
    int32_t m_rankCount = 1;
    // Sums the values in place over every rank; empty in a run on one machine.
    std::function<void(std::vector<double>&)> m_reduceSum;

    // The blocks prepGPUModel packed ("Slowness", "NodeZ") and their sizes in bytes.
    std::shared_ptr<float> m_gpuSlowness;
    int64_t m_gpuSlownessBytes = 0;
    std::shared_ptr<float> m_gpuNodeZ;
    int64_t m_gpuNodeZBytes = 0;

    // Err and Resid of the last merged iteration.
    double m_lastError = 0;
    double m_lastResidual = 0;

private:
    void fail(const std::string& reason);
    // Every worker finished its pass, on every rank.
    bool workersFinished();
    // The model's sums, statistics and statistic columns summed over the ranks.
    void reduceOverRanks();
    // The anisotropy layers' bins summed over the ranks, so that every rank solves the same.
    void reduceAnisotropyOverRanks();
};

} // namespace Velmora
