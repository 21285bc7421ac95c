#pragma once

// The AANS travel-time tomography job: N update passes and one evaluation pass. Each pass traces
// every selected pick of a merge through copies of an AANS model on worker threads, merges their
// sums into the model, updates, post-processes and saves the slowness, with per-shot and
// per-station statistics and their grids. A refused or failed run ends "Failed" with its reason;
// the output folder then holds the last completed pass, or nothing when the run was refused in
// its preparation. A distributed run gives each rank a block of the picks and sums the ranks'
// contributions through m_reduceSum, so that every rank makes the same update.

#include "Job/Job_Base.h"
#include "Job/TomoAANS/AANS_Job_Base.h"
#include "Job/TomoVNS/TomoVNSJob_CPU.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class AANS_Job_Model;
class AANS_Model;

// What pass p of the schedule does.
struct AANS_Job_Pass {
    double tolerance = 1000;      // misfit tolerance of the pick weight, ms
    double percent = 66;          // update percentage g
    bool apply = true;            // the update changes the slowness (and post-processing runs)
    int32_t smoothHMax = 0;       // horizontal smoothing radii; 0, 0 for none
    int32_t smoothHMin = 0;
    int32_t smoothVRadius = 1;    // vertical smoothing
    float smoothVStrength = 0.2f;
    bool increase = true;         // forced increase with depth
    float increaseFactor = 1.005f;
    int32_t increaseLayer = 1;
};

class AANS_Job_CPU : public Job_Base, public AANS_Job_Base {
public:
    explicit AANS_Job_CPU(bool flag = true);
    ~AANS_Job_CPU() override;

    void run() override;
    std::string processDescription() override;

    // Copies, workers and their pick shares; false (the run failed with the reason) when no pick
    // was extracted.
    bool prepModels();
    // The model saved as one set into the output folder; false (the run failed with the reason)
    // when the save was refused, the folder's model then left as it was.
    bool saveModel();

    // ---- rules as functions, so that they are tested as tables ---------------------------------
    // A third of the memory for copies of the model; at most four threads share one copy.
    static TomoVNSJob_Sizing sizing(int32_t threads, int64_t totalMB, int64_t modelMB);
    // Pass p of N (the settings read by prep decide the later passes' smoothing and increase).
    AANS_Job_Pass pass(int32_t p) const;

    std::vector<std::shared_ptr<AANS_Job_Model>> m_workers;
    std::vector<std::shared_ptr<AANS_Model>> m_models;

    // ---- distributed run -------------------------------------------------------------------------
    // This rank and the number of ranks: the rank takes its block of every connection's picks.
    int32_t m_rank = 0;
    int32_t m_rankCount = 1;
    // Sums the values in place over every rank; empty in a run on one machine.
    std::function<void(std::vector<double>&)> m_reduceSum;

    // Err and Resid of the last merged pass.
    double m_lastError = 0;
    double m_lastResidual = 0;

private:
    void fail(const std::string& reason);
    void postProcess(const AANS_Job_Pass& settings, int32_t p, bool edge, ElapsedTimer& timer);
    void clampSlowness();
    // Every worker finished its pass, on every rank.
    bool workersFinished();
    // The model's sums, statistics and statistic columns summed over the ranks.
    void reduceOverRanks();
};

} // namespace Velmora
