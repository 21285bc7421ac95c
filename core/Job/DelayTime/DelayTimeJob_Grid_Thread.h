#pragma once

// One worker of the gridded delay-time job: a contiguous share of every dataset's picks in a
// scratch disk table, private copies of the shot and station tables, private working arrays and
// grids, and the sums of one pass. The job copies its solution in before a pass, runs the pass
// body on a thread of its own and adds the sums back after the join; a worker never touches the
// job's objects. Destroying a worker removes its scratch folder.

#include "Shared/Disk/DiskTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Branch;
class DTJ_Wrapper;
class DelayTime_Grid;
class DelayTime_Grid_AnisotropyNode_Branch;
class Table;
class VelocityGrid_DT;

class DelayTimeJob_Grid_Thread {
public:
    DelayTimeJob_Grid_Thread();
    virtual ~DelayTimeJob_Grid_Thread();

    DelayTimeJob_Grid_Thread(const DelayTimeJob_Grid_Thread&) = delete;
    DelayTimeJob_Grid_Thread& operator=(const DelayTimeJob_Grid_Thread&) = delete;

    // ---- pass bodies (one slice walk each) ---------------------------------------------------
    void computeCrudeVelocities();
    void computeDT();
    void computeV_Grid();
    void compute_azimuth();

    // Caches the six column indices of the slice and its row count.
    void prepPickColumns();

    // ---- state (in this order) -----------------------------------------------------------------
    std::string m_pickName;
    std::shared_ptr<Branch> m_branch;
    int32_t m_branchCount = 0;
    std::shared_ptr<Table> m_shotTableCopy;
    std::shared_ptr<Table> m_stationTableCopy;
    std::shared_ptr<DTJ_Wrapper> m_shotWrapper;
    std::shared_ptr<DTJ_Wrapper> m_stationWrapper;
    std::string m_scratchPath;
    int64_t m_rowCount = 0;
    std::map<int32_t, std::shared_ptr<VelocityGrid_DT>> m_crudeGrids;
    std::shared_ptr<DiskTable> m_picks;
    int32_t m_colShotRow = -1;
    int32_t m_colStationRow = -1;
    int32_t m_colBranch = -1;
    int32_t m_colOffset = -1;
    int32_t m_colAzimuth = -1;
    int32_t m_colPick = -1;
    double m_waterVelocity = 5000;
    double m_weightScale = 100;
    bool m_lastIteration = false;
    double m_sumError = 0;
    double m_sumWeight = 0;
    double m_pickCount = 0;
    std::map<int32_t, std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>> m_anisotropyBranches;
    std::shared_ptr<DelayTime_Grid> m_grid;
    bool m_firstPass = false;
    bool m_anisotropicTimes = false;

private:
    // One pick of the slice with its ends' positions; false when the row cannot be used
    // (its shot or station row lies outside the table copies).
    struct Pick {
        int32_t branch = 0;
        int32_t shotRow = 0;
        int32_t stationRow = 0;
        float offset = 0;
        float azimuth = 0;
        float time = 0;
        double xs = 0, ys = 0, xr = 0, yr = 0;
    };
    // The position columns of the table copies, looked up once per pass.
    void prepPositions();
    bool readPick(int64_t row, Pick& pick);
    bool killed(const Pick& pick) const;
    // readPick, and false for a pick off the branches or with a killed end.
    bool readSolverPick(int64_t row, Pick& pick);
    // P: the pick time with both ends' uphole and water-bottom corrections, in single precision.
    float correctedTime(const Pick& pick) const;
    float delayTime(const std::shared_ptr<DTJ_Wrapper>& wrapper, int32_t branch, int32_t row) const;
    // P less both ends' delay times on the pick's branch.
    float refractorTime(const Pick& pick) const;
    // Corrections for this pass and zeroed pass sums.
    void startPass();
    // False when this worker has no picks; otherwise the positions are ready.
    bool preparePicks();

    // This worker's lock-free reader of m_picks, made by preparePicks.
    std::unique_ptr<DiskTable::ReadWindow> m_window;
    int64_t m_shotEasting = -1, m_shotNorthing = -1, m_stationEasting = -1, m_stationNorthing = -1;
};

} // namespace Velmora
