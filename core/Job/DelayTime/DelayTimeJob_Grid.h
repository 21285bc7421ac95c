#pragma once

// The delay-time statics job with gridded refractor velocities ("DelayTimeJob_Grid"): for every
// refractor branch a velocity field on the model grid and a delay time per shot and station,
// solved by alternating delay-time passes over all first-break picks with velocity-grid passes,
// and written back into the named delay-time model of the merge, which is then saved. Every pass
// runs fork-join on the workers of DelayTimeJob_Grid_Thread. A run that cannot start (a merge,
// model or pick version that is not there) ends "Failed" with the reason and writes nothing.

#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/DelayTime/DelayTimeJob_Pool.h"
#include "Job/Job_Base.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Float_2D;
class Branch;
class DTJ_Wrapper;
class DelayTimeJob_Grid_Thread;
class DelayTime_Grid;
class DelayTime_Grid_AnisotropyNode_Branch;
class DelayTime_VelocityLimits;
class Interpolator_Geometry;
class Model_DT;
class Program_Merge;
class Table;
class VelocityGrid_DT;

class DelayTimeJob_Grid : public Job_Base {
public:
    explicit DelayTimeJob_Grid(bool flag = true);
    ~DelayTimeJob_Grid() override;

    void run() override;
    std::string processDescription() override;

    // ---- steps ---------------------------------------------------------------------------------
    // Builds the workers and their pick slices; the number of pick rows extracted.
    int64_t prepDatasetTables();
    void computeCrudeVelocities(int compressionMethod);
    void compressAndSyncVelocities(int compressionMethod);
    void computeV_Grid(double maxRatio, double raypathFold, float weightScale);
    // The two halves of a velocity-grid pass: the sweep over the picks, which gathers the update's
    // sums and returns the picks' mean refractor-time misfit under the grids and delay times as they
    // are, and the update made from the sums of the last sweep.
    double velocityGridSweep(float weightScale);
    void velocityGridUpdate(double maxRatio, double raypathFold);
    void computeDT(int iterations, bool useAnisotropy);
    void computeDelayTimeGrids();
    void compute_azimuth(bool firstPass);

    // The worker count for a processor count: at least one, at most 16.
    static int32_t workerCount(int processors);
    // The first row and the number of rows of worker i's slice of a table of `rows` rows.
    static void sliceRows(int64_t rows, int32_t workers, int32_t worker, int64_t& first, int64_t& count);

    // ---- state (in this order) -----------------------------------------------------------------
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    std::shared_ptr<Branch> m_branch;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::shared_ptr<DTJ_Wrapper> m_shotWrapper;
    std::shared_ptr<DTJ_Wrapper> m_stationWrapper;
    std::shared_ptr<Interpolator_Geometry> m_geometryInterpolator;
    std::shared_ptr<DelayTime_VelocityLimits> m_velocityLimits;
    std::map<int32_t, std::shared_ptr<VelocityGrid_DT>> m_crudeGrids;
    double m_waterVelocity = 5000;
    std::vector<std::shared_ptr<DelayTimeJob_Grid_Thread>> m_threads;
    // The workers' threads, kept from pass to pass.
    DelayTimeJob_Pool m_pool;
    int32_t m_branchCount = 0;
    double m_smoothPercent = 100;
    double m_smoothRadius = 2000;
    int32_t m_smoothMethod = 0;
    double m_linearCompression = 2;
    double m_nonlinearCompression = 1;
    // The part of the misfit the last kept velocity-grid pass took away.
    double m_lastPassGain = 0;
    // Velocity-grid passes: the three scheduled ones, then more while each still lowers the misfit
    // by at least this part of it.
    static constexpr int kMostVelocityPasses = 20;
    static constexpr double kPassGainToGoOn = 0.01;
    int32_t m_compressionMethod = 0;
    bool m_compressAfterGradient = true;
    bool m_useAnisotropy = false;
    std::map<int32_t, std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>> m_anisotropyBranches;
    std::string m_pickName;
    // Why the picks' scratch tables cannot be used ("" when they were written whole).
    std::string m_scratchRefusal;
    std::shared_ptr<DelayTime_Grid> m_grid;

private:
    // What a velocity-grid pass changes, as it found it: the velocity, error and fold columns of
    // the tables, the grid's velocity and update arrays, and the model grids the pass puts.
    struct KeptPass {
        DelayTimeJob_VelocityColumns columns;
        std::map<std::pair<int32_t, std::string>, std::shared_ptr<Array_Float_2D>> arrays;
        std::map<std::string, std::shared_ptr<Array_Float_2D>> modelGrids;
    };
    KeptPass keepPass();
    // The kept state written back; the delay times are then solved again for those velocities.
    void takeBackPass(const KeptPass& kept);

    // Ends the run before anything is written: the reason as status comment, "Result" "Failed".
    void fail(const std::string& reason);
    void copySolutionToWorker(DelayTimeJob_Grid_Thread& worker);
    void clipToLimits(int32_t branch, const std::shared_ptr<Array_Float_2D>& velocity);
};

} // namespace Velmora
