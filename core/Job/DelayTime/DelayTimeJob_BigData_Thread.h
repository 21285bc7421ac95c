#pragma once

#include "Job/DelayTime/DelayTimeJob_BigData_Records.h"
#include "Job/DelayTime/DelayTimeJob_BigData_Rows.h"
#include "Job/DelayTime/DelayTimeJob_LeastSquares.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Disk/DiskTable.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DT_TableWrapper_Dataset;
class VelocityGrid_DT;

// One worker of the large-merge delay-time job: a contiguous slice of the merge's picks in a
// scratch disk table of its own, walked once per pass. Each pass method runs on one thread the job
// starts; the worker writes only its own members and grids, and the records of the thread it runs
// on (useRecords; its own when it runs alone). Its scratch folder goes with it.
// A pass reads its picks from memory or through a small window in chunks, and each pick end from
// one record holding the row's values and compact sums in single precision, which take the adds
// in pick order, for the rows its picks reach; as the pass ends, the sweep adds them into the
// thread's integer sums of the sweep (addPassSums), which it adds into the job's double sums at
// its end (DelayTimeJob_BigData::runSweep): every sum is the same bits whichever thread ran
// which slice.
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
    // The quality sums of the model as it stands, over the picks the least-squares passes use
    // (offset and time above 0) whose ends both hold a delay time and a velocity: per row and
    // branch each pick once, unweighted, in Count and SumErr (its absolute misfit under
    // t = Ds + Dr + 2000 x / (Vs + Vr)), and per row the geometry-error sums of the picks of every
    // branch (kept in branch 1's slots, as the other delay-time jobs keep them).
    void computeQuality();
    // Every pick the solving passes use, with an offset and a time above 0, into m_solvePicks
    // (its time corrected as theirs), for the least-squares passes.
    void collectSolvePicks();
    // Distance and azimuth between a shot and a station with the position corrections; returns
    // the azimuth.
    double offset_with_error(int32_t shotRow, int32_t stationRow);

    // The column indices of the six pick columns and the row count, from m_picks.
    void prepColumns();
    // Packed positions the job filled for the next sweep from views of the same arrays as this
    // worker's (nullptr: none); the crude pass uses them only when they match its views, else it
    // packs its own.
    void useRows(const DelayTimeJob_BigData_Rows* shots, const DelayTimeJob_BigData_Rows* stations)
    {
        m_sharedShotRows = shots;
        m_sharedStationRows = stations;
    }
    // What the workers of one sweep share: the sweep's generation of integer sums, the picks of
    // all its workers, which bound the terms a row's sums can take, and per sum slot a least
    // bound of a term's size (0: the pass's own), which a sweep made again raises.
    static constexpr int32_t SumSlots = 12; // the job's (DT_TableWrapper_Merge::SumCount)
    struct Share {
        uint64_t generation = 0;
        int64_t picks = 0;
        double leastBound[SumSlots] = {};
    };
    // The records of the thread the next pass runs on and the sweep's share (nullptr: the
    // worker's own records, and the scales of its slice alone).
    void useRecords(DelayTimeJob_BigData_Records* shots, DelayTimeJob_BigData_Records* stations,
                    const Share* share = nullptr)
    {
        m_shotRecords = shots;
        m_stationRecords = stations;
        m_share = share;
    }
    // The sums the last pass kept, added into the integer sums of its records' generation (that
    // of the share it ran with); false when the records' integer sums are of another layout.
    bool addPassSums();
    // The records the last pass wrote its shot or station sums into.
    const DelayTimeJob_BigData_Records* passRecords(bool shots) const { return shots ? m_shotFilled : m_stationFilled; }
    // The bounds of a term's size for sums that have none of their own: a pick's misfit (ms),
    // an offset or a geometry error (m or ft). A sweep made again raises them where a slice's
    // sums go beyond.
    static constexpr double MisfitBound = 65536;
    static constexpr double DistanceBound = 131072;

    // Whether the last pass kept sums per row for the sweep to add into the job's: float 4 + k of
    // each record holding its slot k's sum, the geometry-error sums (GeomX, GeomY, GeomN) after
    // them, in branch 1's records only, when it keeps those. False from a pass that kept no sums.
    bool passKeptSums() const { return m_passKept; }
    // The slots of the geometry-error sums, in record order.
    static constexpr int32_t GeometrySlots[3] = {DT_Sum::GeomX, DT_Sum::GeomY, DT_Sum::GeomN};
    // A sum of the last pass at a slot, branch and row, as its records hold it: 0 for a slot the
    // pass did not keep or a row or branch outside them or the rows its picks reach. Valid until those records are filled
    // again: for a worker run alone until its next pass, in a sweep until the thread's next slice.
    float shotSum(int32_t slot, int32_t branch, int64_t row) const;
    float stationSum(int32_t slot, int32_t branch, int64_t row) const;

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

    // What collectSolvePicks() found; the job moves it out.
    DelayTimeJob_LeastSquares::Slice m_solvePicks;

    // Picks of the last pass left out because their mean velocity was 0 or below.
    int64_t m_noVelocity = 0;
    // Set by a pass that met a fatal condition: the job ends the run with this text.
    bool m_failed = false;
    std::string m_failure;

    // Rows of the pick window: small enough to stay in the core's own cache beside the sums.
    static constexpr int64_t WindowRows = 1024;
    // A slice of at most this many bytes of picks (PickBytes each) is read once, at the first
    // pass after prepColumns(), and kept in memory for the passes after it; a larger one is
    // streamed through the window on every pass. The job never changes a slice once prepared.
    static constexpr int64_t PickBytes = 21;
    static constexpr int64_t PickCacheBytes = int64_t(32) << 20;
    // This worker's budget (0: always stream); read at the first pass after prepColumns().
    int64_t m_pickCacheBytes = PickCacheBytes;
    bool picksInMemory() const { return m_pickCached; }
    // The kept slice holds its shot and station rows as 16-bit offsets (see PickCache).
    bool picksNarrow() const { return m_pickCached && m_pickCache.narrow; }
    // The shot and station rows the slice's picks reach, lo … hi − 1 before they are held to the
    // views' rows (all rows for a slice that is streamed); known from the first pass on.
    int64_t m_shotLo = 0, m_shotHi = INT64_MAX, m_stationLo = 0, m_stationHi = INT64_MAX;

private:
    struct PickRow;
    struct Chunk;
    // The columns of picks first … first + n − 1, in the cache or in m_chunk; the rows can be
    // read up to index `ahead` − 1 (ahead ≥ n), for hints.
    struct Picks {
        const int32_t *s, *r;
        const int8_t* b;
        const float *x, *az, *t;
        int64_t n;
        int64_t ahead;
    };
    // A slice kept in memory. When its shot rows span at most 65536 values, and so do its
    // station rows (as in any merge of no more shots and stations), both are kept as 16-bit
    // offsets from their least value and widened a chunk at a time: a pass then reads 13 bytes
    // a pick from memory instead of 17, and every worker's slice leaves more of the shared
    // cache to the others. The rows read the same either way.
    struct PickCache {
        std::vector<int32_t> s, r;
        std::vector<uint16_t> s16, r16;
        int32_t sBase = 0, rBase = 0;
        bool narrow = false;
        std::vector<int8_t> b;
        std::vector<float> x, az, t;
    };
    // This worker's lock-free reader of m_picks, refreshed at the start of each sweep.
    std::unique_ptr<DiskTable::ReadWindow> m_window;
    std::unique_ptr<Chunk> m_chunk;
    PickCache m_pickCache;
    bool m_pickCacheTried = false;
    bool m_pickCached = false;
    const DelayTimeJob_BigData_Rows* m_sharedShotRows = nullptr;
    const DelayTimeJob_BigData_Rows* m_sharedStationRows = nullptr;
    DelayTimeJob_BigData_Rows m_ownShotRows, m_ownStationRows;
    const DelayTimeJob_BigData_Rows* m_shotRows = nullptr;
    const DelayTimeJob_BigData_Rows* m_stationRows = nullptr;
    // The records the next pass writes: the thread's, or these of the worker's own.
    DelayTimeJob_BigData_Records* m_shotRecords = nullptr;
    DelayTimeJob_BigData_Records* m_stationRecords = nullptr;
    DelayTimeJob_BigData_Records m_ownShotRecords, m_ownStationRecords;
    // The pass's records per branch and row (DelayTimeJob_BigData_Records): the row's four values,
    // then its compact sums (m_width floats, the geometry sums after them), m_stride floats each.
    DelayTimeJob_BigData_Records* m_shotFilled = nullptr;
    DelayTimeJob_BigData_Records* m_stationFilled = nullptr;
    const Share* m_share = nullptr;
    DelayTimeJob_BigData_Records::Layout m_layout;
    float* m_shotCells = nullptr;
    float* m_stationCells = nullptr;
    const uint64_t* m_shotKilled = nullptr;
    const uint64_t* m_stationKilled = nullptr;
    int32_t m_width = 0;
    int32_t m_stride = 0;
    int32_t m_branches = 0;
    std::vector<int32_t> m_passSlots;
    bool m_passGeometry = false;
    bool m_passKept = false;

    // The packed positions for the crude pass, the job's when they fit, else this worker's own.
    void prepRows();
    // The window refreshed, and the slice read into the cache when it is due and fits.
    void prepPicks();
    // `count` rows from `first` on, read through the window.
    void decodeRows(int64_t first, int64_t count, int32_t* s, int32_t* r, int8_t* b, float* x, float* az, float* t);
    // The next picks from row `first` on: the rest of the cache, or a chunk read through the window.
    Picks readPicks(int64_t first);
    // Pick j with its ends' values from their records; false for a pick no solving pass uses.
    bool readPick(const Picks& c, int64_t j, PickRow& p);
    // The records of both views with compact sums of `width` (at most 8) floats, and the
    // geometry sums after them when the pass keeps those, at zero.
    void startCells(int32_t width);
    // The pass's record of a branch and row.
    float* shotCell(int32_t b, int32_t s) const;
    float* stationCell(int32_t b, int32_t r) const;
    // The geometry sums of a row, in its branch-1 record.
    float* shotGeometry(int32_t s) const;
    float* stationGeometry(int32_t r) const;
    // Runs `body(p, shotSums, stationSums)` on every pick a solving pass uses, in row order.
    template <class Body>
    void solvePicks(Body&& body);
    // The counters cleared and compact sums of `width` floats per row for the pass's `slots`
    // (float k of a record's sums for slots[k]), the geometry sums after them when `geometry`;
    // false, keeping no sums, when the worker has nothing to sweep.
    // `bounds` gives each slot's largest term in size (Count: a count; SameAsCount: its sum is
    // the count; Zero: it stays 0), for the integer sums.
    bool startPass(double pickCount, std::initializer_list<int32_t> slots, std::initializer_list<double> bounds,
                   int32_t width, bool geometry = false);
    static constexpr double Count = 0, SameAsCount = -1, Zero = -2;
    void makeLayout(const std::vector<double>& bounds);
    float recordSum(const DelayTimeJob_BigData_Records* records, int32_t slot, int32_t branch, int64_t row) const;
    // The pick's time left to the refractor; false when it is not above `minimum`, or when the
    // pick has no velocity (then counted).
    bool velocityResidue(const PickRow& p, double minimum, double& residue);
    // Count, weight, the weighted estimate in `slot` and the error, for both ends of a pick.
    static void addPickSums(float* shot, float* station, double w, double shotEstimate, double stationEstimate, double e);
};

} // namespace Velmora
