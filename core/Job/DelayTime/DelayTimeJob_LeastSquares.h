#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velmora {

class DT_TableWrapper_Merge;
class DelayTimeJob_Pool;

// Damped Gauss-Newton steps of the large-merge delay-time equation t = Ds + Dr + x / mean(Vs, Vr)
// over every pick the solving passes use, for the delay times of shots and stations and a smooth
// correction of the refractor velocities together (or either alone). The velocity correction
// lives on nodes one smoothing radius apart, each row taking it bilinearly from its nodes, so it
// is no rougher than the velocity smoothing; an axis along which the rows span less than the
// smoothing window (two radii) has one node. Each step is a column-scaled LSQR solve of the
// linearised equations, matrix-free, each pick weighted by its residual under the values the step
// starts from (Huber: weight 1 up to RobustFactor times the residuals' scale, 1.4826 times their
// median absolute value but not below ScaleFloor, and threshold / |residual| above it), so that a
// few mispicks or cycle skips do not pull the answer; no pick is left out. The picks are walked
// in blocks (of BlockPicks unless the caller asks otherwise), whatever slices the caller hands
// over: sums over picks add the blocks' in block order, sums per row are added in fixed point, so
// that the results are the same bit for bit whatever the thread count. Beside the caller's picks
// it keeps 10 bytes a pick (the velocity coefficient and LSQR's vector u in single precision, the
// weight in 16 bits), and for each thread 16 bytes a branch for each shot and station row its
// picks reach (the threads take consecutive blocks, so in a merge whose traces come in order
// these are few). The caller keeps or takes back what applyStep() wrote.
class DelayTimeJob_LeastSquares {
public:
    // What a step may change.
    enum class Unknowns { Both, Velocities, DelayTimes };

    // Picks of one worker: rows, branch, offset and corrected time.
    struct Slice {
        std::vector<int32_t> s, r;
        std::vector<int8_t> b;
        std::vector<float> x, t;
    };

    // The picks are walked in blocks of blockPicks (BlockPicks unless a caller asks for smaller
    // ones, as a test does to run a small survey on several threads).
    DelayTimeJob_LeastSquares(DelayTimeJob_Pool& pool, DT_TableWrapper_Merge& shots, DT_TableWrapper_Merge& stations,
                              int32_t branchCount, std::vector<Slice> slices, int64_t blockPicks = BlockPicks);
    ~DelayTimeJob_LeastSquares();

    DelayTimeJob_LeastSquares(const DelayTimeJob_LeastSquares&) = delete;
    DelayTimeJob_LeastSquares& operator=(const DelayTimeJob_LeastSquares&) = delete;

    // The velocity nodes of a branch, `radius` apart over the rows' extent (one node along an
    // axis shorter than two radii; a radius of 0 or less: one node).
    void setRadius(int32_t branch, double radius);

    // The misfits (ms) of the picks whose ends both have a delay time and a velocity, under the
    // wrappers' values as they are. `robust` is sqrt(2 mean(Huber loss)) at the threshold of the
    // last step (that of these values when no step was solved yet): the RMS where no pick lies
    // above it; `weightedDown` counts the picks whose residual is above the threshold.
    struct Fit {
        double rms = 0, meanAbsolute = 0, robust = 0, threshold = 0;
        int64_t picks = 0, weightedDown = 0;
    };
    Fit measure();
    // The same at a given threshold (an earlier step's): `robust` and `weightedDown` at it.
    Fit measureAt(double threshold);
    // The RMS misfit of measure(); the count of its picks in `picks`.
    double misfit(int64_t* picks = nullptr);

    // Solves the next step from the wrappers' values, the picks weighted anew from their
    // residuals; rows with fewer than minFold picks keep their delay times. False when there is
    // nothing to solve.
    bool solveStep(Unknowns unknowns, int32_t minFold);
    // The robust misfit of the values the last step started from, at its own threshold.
    double startMisfit() const { return m_startMisfit; }
    // Writes the values plus `fraction` of the step into the wrappers: delay times not below
    // 0.1 ms, velocities moved by at most a fifth of themselves, not below 500, and within
    // [low, high] of their branch when high > low.
    void applyStep(double fraction, const std::vector<double>& low, const std::vector<double>& high);

    // The LSQR iterations of the last step.
    int32_t lastIterations() const { return m_iterations; }

    static constexpr int32_t MostIterations = 100;
    static constexpr int64_t BlockPicks = int64_t(1) << 15;
    // The Huber threshold in units of the residuals' scale.
    static constexpr double RobustFactor = 1.345;
    // The residuals' scale (ms) is not taken below this: on exact picks the weighting then
    // leaves every pick at weight 1 rather than chasing rounding.
    static constexpr double ScaleFloor = 0.1;

private:
    struct Weights;
    // A run of one caller's slice inside a block.
    struct Segment {
        int32_t slice = 0;
        int64_t begin = 0, end = 0;
    };
    // body(block, thread, segment) over every block, the blocks shared out among the threads.
    template <class Body>
    void eachBlock(Body&& body);
    int32_t threadCount() const;
    // u ← A·v − α u (weighted, scaled columns); its squared norm.
    double multiply(const std::vector<double>& v, double alpha);
    // The residuals into u and the coefficients refreshed, a used pick's weight set to 1;
    // the count of used picks.
    int64_t linearise();
    // The median of |u| over the used picks, exactly (its float bits found in three counts).
    double medianAbsolute(int64_t picks);
    // The weights from the residuals in u at m_threshold; u and the coefficients weighted.
    // Their weighted sum of squares.
    double weigh();
    // v = Aᵀ·u (weighted, scaled columns).
    void multiplyTransposed(std::vector<double>& v);
    // The picks' sums per row (rowSlots() of them): term(slice, pick, d, v) gives a used pick's
    // term of the delay-time rows and of the velocity rows, |d| ≤ boundD and |v| ≤ boundV.
    // Added in 64-bit fixed point, so that no thread count changes a bit; each thread's partial
    // sums span only the shot and station rows its picks reach (prepWindows).
    template <class Term>
    void rowSums(std::vector<double>& out, double boundD, double boundV, Term&& term);
    void prepWeights();
    // The shot and station rows [lo, hi) that each of `threads` threads' blocks reach.
    void prepWindows(int32_t threads);

    int64_t rowSlots() const;
    int64_t dShot(int32_t b, int64_t row) const;
    // Pick j of the slice when both its ends hold a delay time and a velocity: the ends' velocity
    // sum v and its residual e (ms) under the values as they are.
    bool residual(const Slice& s, std::size_t j, double& v, double& e) const;
    int64_t dStation(int32_t b, int64_t row) const;
    int64_t vShot(int32_t b, int64_t row) const;
    int64_t vStation(int32_t b, int64_t row) const;

    DelayTimeJob_Pool& m_pool;
    DT_TableWrapper_Merge& m_shots;
    DT_TableWrapper_Merge& m_stations;
    int32_t m_branchCount = 0;
    int64_t m_shotRows = 0, m_stationRows = 0;
    std::vector<Slice> m_slices;
    int64_t m_blockPicks = BlockPicks;
    int64_t m_picks = 0;
    std::vector<std::vector<Segment>> m_blocks;
    // Per slice: each pick's weighted coefficient of the velocity sum, −2000 x / (Vs + Vr)² times
    // its weight; the square root of its weight in steps of 1 / 65535 (0 for a pick left out);
    // the vector u of LSQR.
    std::vector<std::vector<float>> m_coefficient;
    std::vector<std::vector<uint16_t>> m_weight;
    std::vector<std::vector<float>> m_u;
    // Per thread: the rows its picks reach, its fixed-point row sums over them, its counts.
    struct Window {
        int64_t shotLo = 0, shotHi = 0, stationLo = 0, stationHi = 0;
    };
    std::vector<Window> m_windows;
    std::vector<std::vector<int64_t>> m_partial;
    std::vector<std::vector<int64_t>> m_counts;
    // Per block: its sums over picks.
    std::vector<double> m_blockSums;
    // The Huber threshold (ms) of the last step, 0 before; the largest |coefficient|.
    double m_threshold = 0;
    double m_startMisfit = 0;
    double m_largestCoefficient = 0;
    std::vector<double> m_radius;
    std::vector<Weights> m_weights;
    // Unknowns: per branch its shot and station delay times, then its nodes.
    std::vector<int64_t> m_nodeBase;
    int64_t m_unknowns = 0;
    std::vector<double> m_scale;
    std::vector<double> m_step;
    int32_t m_iterations = 0;
};

} // namespace Velmora
