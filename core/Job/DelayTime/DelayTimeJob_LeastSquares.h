#pragma once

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
// linearised equations, matrix-free: each product walks the picks, a slice per pool thread, every
// slice summing into arrays of its own that are added in slice order, so that the results do not
// depend on the thread count. The caller keeps or takes back what applyStep() wrote.
class DelayTimeJob_LeastSquares {
public:
    // What a step may change.
    enum class Unknowns { Both, Velocities, DelayTimes };

    // The picks of one worker: rows, branch, offset and corrected time.
    struct Slice {
        std::vector<int32_t> s, r;
        std::vector<int8_t> b;
        std::vector<float> x, t;
    };

    DelayTimeJob_LeastSquares(DelayTimeJob_Pool& pool, DT_TableWrapper_Merge& shots, DT_TableWrapper_Merge& stations,
                              int32_t branchCount, std::vector<Slice> slices);
    ~DelayTimeJob_LeastSquares();

    DelayTimeJob_LeastSquares(const DelayTimeJob_LeastSquares&) = delete;
    DelayTimeJob_LeastSquares& operator=(const DelayTimeJob_LeastSquares&) = delete;

    // The velocity nodes of a branch, `radius` apart over the rows' extent (one node along an
    // axis shorter than two radii; a radius of 0 or less: one node).
    void setRadius(int32_t branch, double radius);

    // The RMS misfit (ms) of the picks whose ends both have a delay time and a velocity, under
    // the wrappers' values as they are; the count of those picks in `picks`.
    double misfit(int64_t* picks = nullptr);

    // Solves the next step from the wrappers' values; rows with fewer than minFold picks keep
    // their delay times. False when there is nothing to solve.
    bool solveStep(Unknowns unknowns, int32_t minFold);
    // Writes the values plus `fraction` of the step into the wrappers: delay times not below
    // 0.1 ms, velocities moved by at most a fifth of themselves, not below 500, and within
    // [low, high] of their branch when high > low.
    void applyStep(double fraction, const std::vector<double>& low, const std::vector<double>& high);

    // The LSQR iterations of the last step.
    int32_t lastIterations() const { return m_iterations; }

    static constexpr int32_t MostIterations = 100;

private:
    struct Weights;
    // u ← A·v − α u (scaled columns) in the slices' u; its squared norm.
    double multiply(const std::vector<double>& v, double alpha);
    // The residuals t − predicted into u, the coefficients refreshed; their sum of squares.
    double residuals();
    // v = Aᵀ·u (scaled columns).
    void multiplyTransposed(std::vector<double>& v);
    // The picks' sums per row (slots of rowSlots() doubles), added over the slices in order.
    template <class Body>
    void rowSums(std::vector<double>& out, Body&& body);
    void prepWeights();

    int64_t rowSlots() const;
    int64_t dShot(int32_t b, int64_t row) const;
    int64_t dStation(int32_t b, int64_t row) const;
    int64_t vShot(int32_t b, int64_t row) const;
    int64_t vStation(int32_t b, int64_t row) const;

    DelayTimeJob_Pool& m_pool;
    DT_TableWrapper_Merge& m_shots;
    DT_TableWrapper_Merge& m_stations;
    int32_t m_branchCount = 0;
    int64_t m_shotRows = 0, m_stationRows = 0;
    std::vector<Slice> m_slices;
    // Per slice: each pick's coefficient of the velocity sum, −2000 x / (Vs + Vr)² (0 for a pick
    // left out), and the vector u of LSQR.
    std::vector<std::vector<float>> m_coefficient;
    std::vector<std::vector<double>> m_u;
    // Per slice: its row sums.
    std::vector<std::vector<double>> m_partial;
    std::vector<double> m_radius;
    std::vector<Weights> m_weights;
    // Unknowns: per branch its shot and station delay times, then its nodes.
    std::vector<int64_t> m_nodeBase;
    int64_t m_unknowns = 0;
    std::vector<double> m_scale;
    std::vector<double> m_step;
    int32_t m_iterations = 0;
    int64_t m_usedPicks = 0;
};

} // namespace Velmora
