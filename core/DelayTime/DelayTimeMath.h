#pragma once

#include "DelayTime/GeomComputeEntry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_1D;
class Array_I32_1D;
class Branch;
class DelayTime_Grid;
class Gather;
class Model_DT;
class Table;

// The workspace of the delay-time arithmetic: one shot or station row at a time copied into the
// layer stack (velocities, delay times, elevations), the ordering checks, statics, model
// preparation, the per-gather delay-time solution and synthetic pick times. Arrays, pools and
// accumulators are allocated once and reused; one thread at a time.
class DelayTimeMath {
public:
    // Per-branch accumulator of the per-gather solution.
    class DelayTimeBranch {
    public:
        int32_t m_branchNumber = 0;
        double m_misfit = 0;
        double m_delayTime = 0;
        double m_sum = 0;
        double m_count = 0;
        double m_weightSum = 1e-20;
        double m_misfitSum = 0;
    };

    DelayTimeMath();
    ~DelayTimeMath();

    DelayTimeMath(const DelayTimeMath&) = delete;
    DelayTimeMath& operator=(const DelayTimeMath&) = delete;

    // ---- layer stack of one row ---------------------------------------------------------------
    void allocateArrays(int n);
    void prepGeomTable(std::shared_ptr<Table> table);
    bool tableToArrays(int row);
    bool arraysToTable(int row);
    bool confirmIncreasingV(float step);
    bool confirmIncreasingDT(float step);
    bool confirmDecreasingZ(float step);
    bool confirmAll();

    // ---- statics and model preparation --------------------------------------------------------
    double computeIntStatic(double start, double datum);
    void computeElevationStatics(double datum, double velocity);
    void statics_PrepareFlatIntDatum(std::shared_ptr<Model_DT> model, double elevation);
    void statics_PrepareFlatFinalDatum(std::shared_ptr<Model_DT> model, double elevation);
    void statics_compute(std::shared_ptr<Model_DT> model, const std::string& column, double replacementVelocity);
    bool model_prep(std::shared_ptr<Model_DT> model);
    double model_maxerror(std::shared_ptr<Table> table);
    void model_maxerror(std::shared_ptr<Model_DT> model);

    // ---- per-gather solution and synthetic picks ----------------------------------------------
    void computeDelayTime_NotGridded(std::shared_ptr<Gather> gather, std::shared_ptr<Branch> branch,
                                     std::string pickName, double x, double y);
    void computeDelayTime_NotGridded(std::shared_ptr<Gather> gather, std::shared_ptr<Branch> branch,
                                     std::string pickName);
    void computeDelayTime_Gridded(std::shared_ptr<Gather> gather, std::shared_ptr<DelayTime_Grid> grid,
                                  bool anisotropy, std::shared_ptr<Branch> branch, std::string pickName, double x,
                                  double y);
    void computeDelayTime_Gridded(std::shared_ptr<Gather> gather, std::shared_ptr<DelayTime_Grid> grid,
                                  bool anisotropy, std::shared_ptr<Branch> branch, std::string pickName);
    int computePickTimes(std::shared_ptr<Gather> gather, const std::string& pickName, double V0, double Z1, double V1,
                         double azimuth, double percent);
    void computePickTimes(std::shared_ptr<Gather> gather, const std::string& pickName, double V0, double Z1,
                          double V1, double Z2, double V2, double Z3, double V3);

    // ---- geometry-error search of a shot or station position ---------------------------------
    void computeGeometryError_NotGridded(std::shared_ptr<Gather> gather, std::shared_ptr<Branch> branch,
                                         std::string plane, std::string pickName);
    void computeGeometryError_Gridded(std::shared_ptr<Gather> gather, std::shared_ptr<DelayTime_Grid> grid,
                                      bool anisotropy, std::shared_ptr<Branch> branch, std::string plane,
                                      std::string pickName);

    // ---- first-layer and weathering-velocity edits ---------------------------------------------
    // Each sets the first refractor elevation or the weathering velocity of every shot and station
    // row, then lets the model derive the other and the deeper elevations. A model that fails
    // model_prep is left unchanged.
    void setZ1_Hybrid(std::shared_ptr<Model_DT> model, double velocity, double depth, double percent,
                      double radius);
    void setZ1_Compress(std::shared_ptr<Model_DT> model, double factor);
    void setZ1_Shift(std::shared_ptr<Model_DT> model, double amount);
    void setZ1_ConstElevation(std::shared_ptr<Model_DT> model, double elevation, double minFraction,
                              double maxFraction);
    void setZ1_SurfaceElevation(std::shared_ptr<Model_DT> model, double depth, double radius, double minFraction,
                                double maxFraction);
    void setV0_Percent(std::shared_ptr<Model_DT> model, double percent, double radius);
    void setV0_Shortcut(std::shared_ptr<Model_DT> model, double velocity, double radius);

    static constexpr int32_t Slots = 30;

    int32_t m_maxBranch = 0;
    double m_sourceDepth = 0;
    double m_datumIntermediate = 0;
    double m_datumFinal = 0;
    double m_weatheringMinFraction = 0.1;
    double m_weatheringMaxFraction = 0.9;
    std::shared_ptr<Array_Double_1D> m_delayTimes;
    std::shared_ptr<Array_Double_1D> m_velocities;
    std::shared_ptr<Array_Double_1D> m_elevations;
    bool m_tableValid = false;
    std::shared_ptr<Table> m_table;
    std::shared_ptr<Array_I32_1D> m_velocityColumns;
    std::shared_ptr<Array_I32_1D> m_delayTimeColumns;
    std::shared_ptr<Array_I32_1D> m_elevationColumns;
    int32_t m_depthColumn = -9999;
    int32_t m_datumIntermediateColumn = -9999;
    int32_t m_datumFinalColumn = -9999;
    // Geometry-error results of the last search.
    bool m_geomValid = false;
    std::string m_geomMessage;
    double m_geomDistance = 0;
    double m_geomAzimuth = 0;
    std::map<int32_t, double> m_geomDelays;
    double m_originalX = 0;
    double m_originalY = 0;
    double m_estimatedX = 0;
    double m_estimatedY = 0;
    int32_t m_usedCount = 0;
    int32_t m_initialCount = 0;
    std::vector<std::shared_ptr<GeomComputeEntry>> m_entries;
    std::vector<std::shared_ptr<GeomComputeEntry>> m_initialEntries;
    std::vector<std::shared_ptr<GeomComputeEntry>> m_initialList;
    std::vector<std::shared_ptr<DelayTimeBranch>> m_branches;

private:
    void resetBranches();
    bool ownPosition(const std::shared_ptr<Gather>& gather, const std::string& pickName, double& x, double& y);
    void solve(const std::shared_ptr<Gather>& gather, const std::shared_ptr<DelayTime_Grid>& grid, bool anisotropy,
               const std::shared_ptr<Branch>& branch, const std::string& pickName, double x, double y);
    // The geometry-error search shared by both forms; a null grid selects the not-gridded form.
    void geomSearch(const std::shared_ptr<Gather>& gather, const std::shared_ptr<DelayTime_Grid>& grid,
                    bool anisotropy, const std::shared_ptr<Branch>& branch, const std::string& plane,
                    const std::string& pickName, bool gridded);
    // Selects the usable records for trial position (x, y) into the pool; returns their count.
    int32_t geomSelect(const std::shared_ptr<Gather>& gather, const std::shared_ptr<DelayTime_Grid>& grid,
                       bool anisotropy, const std::shared_ptr<Branch>& branch, const std::string& plane,
                       int32_t pickSlot, bool gridded, double x, double y,
                       std::vector<std::shared_ptr<GeomComputeEntry>>& pool, int32_t& maxB);
    std::vector<GeomComputeEntry*> m_used;
};

} // namespace Velmora
