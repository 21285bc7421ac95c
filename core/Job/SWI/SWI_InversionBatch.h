#pragma once

// The surface-wave batch inversion: every picked location of a surface-wave project is inverted
// for a layered earth model on a pool of worker threads, and all models of the run are written
// into one inversion-results file, named by the analysis name, in the project's "/inversions"
// folder. The job the runner made is the one job the windows see: its workers are prepared as
// thread helpers and send no status of their own; worker 0's progress is shown on the job.

#include "Job/Job_Base.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class Program_Merge;
class SWI_Inversion;
class SWI_Inversion_Results_Collection;
class SWI_Model;

class SWI_InversionBatch : public Job_Base {
public:
    explicit SWI_InversionBatch(bool flag = false);
    ~SWI_InversionBatch() override;

    void run() override;
    // One worker: the locations w, w + W, w + 2W, … of the project.
    void run_subset();
    std::string processDescription() override;

    // Worker count for a hardware thread count: one per thread, at least one.
    static int32_t workerCount(int hardwareThreads);
    // The layer count the window's combo means: 1 … 10.
    static int32_t layerCount(int32_t option);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_model;
    std::shared_ptr<SWI_Inversion_Results_Collection> m_results;
    int32_t m_threadIndex = 0;
    int32_t m_threadCount = 0;
    int32_t m_layerCount = 0;
    int32_t m_maxMode = 0;
    double m_totalThickness = 0;
    bool m_allowThicknessUpdate = true;
    double m_density = 0;
    double m_poisson = 0;
    double m_velocityStep = 0;
    double m_minFrequency = 0;
    double m_maxFrequency = 0;
    double m_edgeWeight = 0;
    double m_edgeRange = 0;
    double m_analysisFrequencyStep = 0;

    // Runs one prepared inversion; tests put a recorder here. Copied into every worker.
    std::function<void(SWI_Inversion&)> m_invert;
    // The job whose status worker 0's percentages go to (the coordinator).
    SWI_InversionBatch* m_parent = nullptr;

private:
    void fail(const std::string& reason);
};

} // namespace Velmora
