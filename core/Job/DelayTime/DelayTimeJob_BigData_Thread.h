#pragma once

#include "Shared/Disk/DiskTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class DT_TableWrapper_Dataset;
class VelocityGrid_DT;

// One worker of the large-merge delay-time job: a contiguous slice of the merge's picks in a
// scratch disk table of its own, walked once per pass into the worker's own sums, which the job
// adds together after joining. Each pass method runs on one thread the job starts; the worker
// writes only its own members, sums and grids. Its scratch folder goes with it.
class DelayTimeJob_BigData_Thread {
public:
    DelayTimeJob_BigData_Thread();
    virtual ~DelayTimeJob_BigData_Thread();

    DelayTimeJob_BigData_Thread(const DelayTimeJob_BigData_Thread&) = delete;
    DelayTimeJob_BigData_Thread& operator=(const DelayTimeJob_BigData_Thread&) = delete;

    void computeDT();
    void computeV_UseShtStation();
    void computeV_Gradient();
    void computeCrudeVelocities();
    // Distance and azimuth between a shot and a station with the position corrections; returns
    // the azimuth.
    double offset_with_error(int32_t shotRow, int32_t stationRow);

    // The column indices of the six pick columns and the row count, from m_picks.
    void prepColumns();

    int32_t m_threadIndex = 0;
    int32_t m_branchCount = 0;
    std::shared_ptr<DT_TableWrapper_Dataset> m_shotData;
    std::shared_ptr<DT_TableWrapper_Dataset> m_stationData;
    std::string m_scratchPath;
    int64_t m_rowCount = 0;
    std::shared_ptr<DiskTable> m_picks;
    int32_t m_shotRowColumn = -1;
    int32_t m_stationRowColumn = -1;
    int32_t m_branchColumn = -1;
    int32_t m_offsetColumn = -1;
    int32_t m_azimuthColumn = -1;
    int32_t m_pickColumn = -1;
    std::map<int32_t, std::shared_ptr<VelocityGrid_DT>> m_crudeGrids;
    double m_weightScale = 50;
    bool m_lastIteration = false;
    double m_sumError = 0;
    double m_sumWeight = 0;
    double m_pickCount = 0;
    double m_distance = 0;
    double m_azimuth = 0;

    // Picks of the last pass left out because their mean velocity was 0 or below.
    int64_t m_noVelocity = 0;
    // Set by a pass that met a fatal condition: the job ends the run with this text.
    bool m_failed = false;
    std::string m_failure;

private:
    struct PickRow;
    // This worker's lock-free reader of m_picks, refreshed at the start of each sweep.
    std::unique_ptr<DiskTable::ReadWindow> m_window;
    bool readPick(int64_t row, PickRow& p);
    void clearAll();
    // Clears the pass's sums and counters; false when the worker has nothing to sweep.
    bool startPass(double pickCount);
    // The pick's time left to the refractor; false when it is not above `minimum`, or when the
    // pick has no velocity (then counted).
    bool velocityResidue(const PickRow& p, double minimum, double& residue);
    // Count, weight, the weighted estimate in `slot` and the error, for both ends of a pick.
    void addPickSums(const PickRow& p, int32_t slot, double w, double shotEstimate, double stationEstimate, double e);
};

} // namespace Velmora
