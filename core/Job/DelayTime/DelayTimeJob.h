#pragma once

// The single-table delay-time statics job: solves the delay time and refractor velocity of every
// branch at every shot and station of a merge's delay-time model from the first-break picks, and
// rewrites that model in place (columns, grids, options, history). Single-threaded; no window
// starts it, only an execution data that names the class.

#include "Job/Job_Base.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Branch;
class DTJ_Wrapper;
class DiskTable;
class Interpolator_Geometry;
class Iterator_DiskTable;
class Model_DT;
class Program_Merge;
class Table;
class VelocityGrid_DT;

class DelayTimeJob : public Job_Base {
public:
    explicit DelayTimeJob(bool flag = true);
    ~DelayTimeJob() override;

    void run() override;
    std::string processDescription() override;

    // The picks of m_pickName as per-pick arrays, and the trace iterator of the gridded passes.
    void prepTraceTable();
    // Kept for the interface; nothing calls it.
    void prepRefractorTravelTime(bool, bool);

    // ---- delay-time pass ----------------------------------------------------------------------
    bool computeDT(int iterations, bool fixedVelocity, bool);
    void computeDelayTimeGrids();

    // ---- velocity passes ----------------------------------------------------------------------
    bool computeCrudeVelocities(int compressionMethod);
    // The standard velocity pass; from its second iteration on, an update that raised the misfit
    // is taken back and the pass ends.
    bool computeV_UseShtStation(int iterations, int compressionMethod);
    // The velocity-only analysis: the standard velocity pass of four iterations on the delay
    // times as they are, kept only when the misfit it leaves is no higher than where it started.
    void velocityOnlyAnalysis(int compressionMethod);
    bool computeV_Gradient(int iterations, double damping, int compressionMethod);
    void compressAndSyncVelocities(int compressionMethod);
    void compressRange_Linear(int attribute, double factor);
    void compressRange_Nonlinear(int attribute, double factor);

    // ---- velocity-grid and anisotropy passes --------------------------------------------------
    bool computeV_Grid(int compressionMethod, bool);
    bool computeAnisotropy();
    // The azimuth sector (6° each over 0 to 180°) of a direction in radians, and the number of
    // points sampled along a path of that length.
    static int32_t anisotropySector(double azimuth);
    static int32_t anisotropySampleCount(double distance);

    // ---- state (in this order) ----------------------------------------------------------------
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    std::shared_ptr<Branch> m_branch;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::shared_ptr<DTJ_Wrapper> m_shotWrapper;
    std::shared_ptr<DTJ_Wrapper> m_stationWrapper;
    std::shared_ptr<Interpolator_Geometry> m_geometryInterpolator;
    std::map<int32_t, std::shared_ptr<VelocityGrid_DT>> m_velocityGrids;
    std::shared_ptr<Iterator_DiskTable> m_traceIterator;
    double m_waterVelocity = 5000;
    std::vector<float> m_tracePick;
    std::vector<float> m_traceOffset;
    std::vector<float> m_traceAzimuth;
    std::vector<int32_t> m_traceShotRow;
    std::vector<int32_t> m_traceStationRow;
    std::vector<int32_t> m_traceBranch;
    int64_t m_traceCount = 0;
    // The usable picks of the run, for the reasons of a failed run.
    int64_t m_usablePicks = 0;
    int32_t m_branchCount = 0;
    double m_smoothPercent = 100;
    double m_linearCompression = 2;
    double m_nonlinearCompression = 1;
    int32_t m_compressionMethod = 0;
    bool m_compressAfterGradient = true;
    std::string m_pickName = "Pick_User";
    // Why the picks' scratch tables cannot be used ("" when they were written whole).
    std::string m_scratchRefusal;

    // The one scratch table that joins the picks of every connection; its folder goes with it.
    std::shared_ptr<DiskTable> m_traceTable;

    // The misfit of the velocities the last standard velocity pass started with, at the weight
    // scale of its first iteration.
    double m_startMisfit = 0;

    // Counted per pass instead of reported per pick (see the passes).
    int64_t m_lastNoVelocity = 0;
    int64_t m_lastOutsideCells = 0;

private:
    // Both working arrays read again from their tables.
    void reloadWrappers();
    // Ends the run through the failure path: nothing of the run is saved.
    void fail(const std::string& reason);
    void releaseAll();
    void noteNoVelocity(const char* pass, int64_t count);
    double standardVelocitySweep(float m, double& firstScaleMisfit, int64_t& noVelocity);
    // The weight scale of the standard velocity pass is this over (iteration + 1).
    static constexpr float kStandardScale = 50.0F;
};

} // namespace Velmora
