// The large-merge job's least-squares solver on small surveys built here: its operator against
// its transpose with velocity nodes in two directions, and the rules a step obeys when it is
// written (a fifth of a velocity at most, 500 m/s at the least, the branch's velocity limits,
// rows below the minimum fold keeping their delay times), each against the figure the pick
// equation t = Ds + Dr + 2000 x / (Vs + Vr) gives by hand.

#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_LeastSquares.h"
#include "Job/DelayTime/DelayTimeJob_Pool.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "DelayTimeLeastSquaresSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Position {
    double x, y;
};

// Shots and stations at given positions with working arrays of `branches` branches, and picks
// of every shot at every station (offset above 0) whose times the given truth makes exactly.
struct Survey {
    std::shared_ptr<Table> shots, stations;
    std::shared_ptr<DT_TableWrapper_Merge> ws, wr;
    std::vector<DelayTimeJob_LeastSquares::Slice> slices{2};
    int32_t branches = 1;

    Survey(const std::vector<Position>& shotAt, const std::vector<Position>& stationAt, int32_t branchCount)
        : branches(branchCount)
    {
        shots = table("Shot", shotAt);
        stations = table("Station", stationAt);
        capture([&] {
            ws = DT_TableWrapper_Merge::instance(shots, branches);
            wr = DT_TableWrapper_Merge::instance(stations, branches);
        });
    }

    static std::shared_ptr<Table> table(const char* name, const std::vector<Position>& at)
    {
        auto t = Table::instance(name, at.size());
        const auto e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
        const auto n = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
        for (size_t r = 0; r < at.size(); ++r) {
            t->putDouble(r, e, at[r].x);
            t->putDouble(r, n, at[r].y);
        }
        return t;
    }

    Position at(const DT_TableWrapper_Merge& w, int64_t r) const { return {w.m_easting[r], w.m_northing[r]}; }

    // Every row of both sides: value ← f(branch, position).
    void set(int32_t attribute, const std::function<double(int32_t, Position)>& f)
    {
        for (auto* w : {ws.get(), wr.get()})
            for (int32_t b = 1; b <= branches; ++b)
                for (int64_t r = 0; r < w->m_rowCount; ++r)
                    w->value(attribute, b, r) = static_cast<float>(f(b, at(*w, r)));
    }

    // The pick of shot s at station r on branch b, timed by the values the wrappers hold now.
    void addPick(int32_t s, int32_t r, int32_t b)
    {
        const Position p = at(*ws, s), q = at(*wr, r);
        const double x = std::hypot(q.x - p.x, q.y - p.y);
        if (!(x > 0))
            return;
        const double t = ws->value(DT_Key::DelayTime, b, s) + wr->value(DT_Key::DelayTime, b, r)
            + 2000 * x / (ws->value(DT_Key::Velocity, b, s) + wr->value(DT_Key::Velocity, b, r));
        auto& slice = slices[static_cast<size_t>(s + r) % slices.size()];
        slice.s.push_back(s);
        slice.r.push_back(r);
        slice.b.push_back(static_cast<int8_t>(b));
        slice.x.push_back(static_cast<float>(x));
        slice.t.push_back(static_cast<float>(t));
    }
};

} // namespace

// ⟨A v, u⟩ = ⟨v, Aᵀ u⟩ for random v and u, with delay times and velocity nodes of two branches
// as unknowns, the nodes spread over both directions of the survey (rows between four nodes).
TEST(DelayTimeLeastSquares, OperatorAndItsTransposeAgree)
{
    std::vector<Position> stationAt, shotAt;
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 3; ++j)
            stationAt.push_back({100.0 * i, 100.0 * j});
    shotAt = {{50, 50}, {250, 150}, {450, 250}, {150, 250}, {370, 20}};
    Survey survey(shotAt, stationAt, 2);
    // Truth: delay times and velocities varying over the survey and between branches.
    survey.set(DT_Key::DelayTime, [](int32_t b, Position p) { return 4 + 2 * b + 0.004 * p.x + 0.003 * p.y; });
    survey.set(DT_Key::Velocity, [](int32_t b, Position p) { return 1800 + 600 * b + 1.5 * p.x - 0.8 * p.y; });
    for (int32_t s = 0; s < survey.ws->m_rowCount; ++s)
        for (int32_t r = 0; r < survey.wr->m_rowCount; ++r)
            survey.addPick(s, r, 1 + (s + r) % 2);
    // The model the step starts from, away from the truth.
    survey.set(DT_Key::DelayTime, [](int32_t b, Position p) { return 5 + b + 0.001 * p.x; });
    survey.set(DT_Key::Velocity, [](int32_t b, Position) { return 2000 + 500 * b; });

    DelayTimeJob_Pool pool;
    DelayTimeJob_LeastSquares solver(pool, *survey.ws, *survey.wr, 2, survey.slices);
    for (int32_t b = 1; b <= 2; ++b)
        solver.setRadius(b, 150);
    ASSERT_TRUE(solver.solveStep(DelayTimeJob_LeastSquares::Unknowns::Both, 1));
    const int64_t rows = survey.ws->m_rowCount + survey.wr->m_rowCount;
    const int64_t unknowns = leastSquaresUnknowns(solver);
    // 500 m over 150 m: 5 nodes along x; 300 m: 3 along y; per branch.
    ASSERT_EQ(unknowns, 2 * (rows + 5 * 3));

    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<double> v(static_cast<size_t>(unknowns));
        for (double& e : v)
            e = normal(random);
        // Velocity nodes alone on the first trial: the node columns take part on their own.
        if (trial == 0)
            for (int32_t b = 0; b < 2; ++b)
                for (int64_t j = 0; j < rows; ++j)
                    v[static_cast<size_t>(b * (rows + 15) + j)] = 0;
        leastSquaresMultiply(solver, v);
        const std::vector<std::vector<float>> av = leastSquaresU(solver);
        double avNorm = 0;
        for (const auto& part : av)
            for (const float e : part)
                avNorm += double(e) * e;
        ASSERT_GT(avNorm, 0);
        double left = 0;
        for (auto& part : leastSquaresU(solver))
            for (float& e : part)
                e = static_cast<float>(normal(random));
        for (size_t k = 0; k < av.size(); ++k)
            for (size_t i = 0; i < av[k].size(); ++i)
                left += double(av[k][i]) * leastSquaresU(solver)[k][i];
        const std::vector<double> atu = leastSquaresMultiplyTransposed(solver);
        ASSERT_EQ(atu.size(), v.size());
        double right = 0, scale = 0;
        for (size_t j = 0; j < v.size(); ++j) {
            right += v[j] * atu[j];
            scale += std::fabs(v[j] * atu[j]);
        }
        // u is kept in single precision, so A v is rounded to it once before the product.
        EXPECT_NEAR(left, right, 1e-6 * scale) << left << " against " << right;
    }
}

// The rules a step obeys when it is written, one row each: the velocities the full step leaves
// against the figure worked out by hand from the pick equation, a shot with fewer picks than the
// minimum fold keeping its delay time, and no delay time below 0.1 ms.
TEST(DelayTimeLeastSquares, StepRules)
{
    struct Case {
        const char* what;
        DelayTimeJob_LeastSquares::Unknowns unknowns;
        // The shots' true delay times rise by shotSlope ms a metre along the line.
        double startDelay, truthDelay, shotSlope, startVelocity, truthVelocity, low, high;
        int32_t minFold;
        // The velocity of every row after the full step (NAN: not checked), within `tolerance`.
        double velocity, tolerance;
    };
    using U = DelayTimeJob_LeastSquares::Unknowns;
    // With one velocity node and the delay times right, the step of a velocity V that should be
    // W is the linearised one, V² (1/V − 1/W): from 2000 towards 2100, 95.24.
    const Case cases[] = {
        {"within every rule", U::Velocities, 5, 5, 0, 2000, 2100, 0, 0, 1, 2000 + 4000.0 / 42, 0.05},
        {"a step of more than a fifth", U::Velocities, 5, 5, 0, 2000, 4000, 0, 0, 1, 2400, 0},
        {"no velocity below 500", U::Velocities, 5, 5, 0, 600, 400, 0, 0, 1, 500, 0},
        {"the branch's upper limit", U::Velocities, 5, 5, 0, 2000, 2300, 1500, 2100, 1, 2100, 0},
        {"the branch's lower limit", U::Velocities, 5, 5, 0, 2000, 1700, 1900, 2500, 1, 1900, 0},
        {"rows below the minimum fold keep their delay times", U::Both, 25, 20, 0.01, 2000, 2000, 0, 0, 3, NAN, 0},
        // Delay times the step takes below zero (a shot's true delay time of 0.5 ms, with no more
        // than their sum fixed by the picks) stop at the floor.
        {"no delay time below 0.1 ms", U::Both, 8, 0.5, 0.01, 2000, 2000, 0, 0, 3, NAN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Position> stationAt, shotAt;
        for (int i = 0; i <= 20; ++i)
            stationAt.push_back({50.0 * i, 0});
        for (int i = 0; i <= 5; ++i)
            shotAt.push_back({200.0 * i, 0});
        // The last shot has two picks only.
        shotAt.push_back({1200, 0});
        Survey survey(shotAt, stationAt, 1);
        const int32_t thin = survey.ws->m_rowCount - 1;
        survey.set(DT_Key::DelayTime, [&](int32_t, Position) { return c.truthDelay; });
        for (int32_t r = 0; r < survey.ws->m_rowCount; ++r)
            survey.ws->value(DT_Key::DelayTime, 1, r) = static_cast<float>(c.truthDelay + c.shotSlope * survey.ws->m_easting[r]);
        survey.set(DT_Key::Velocity, [&](int32_t, Position) { return c.truthVelocity; });
        for (int32_t s = 0; s < thin; ++s)
            for (int32_t r = 0; r < survey.wr->m_rowCount; ++r)
                survey.addPick(s, r, 1);
        survey.addPick(thin, 19, 1);
        survey.addPick(thin, 20, 1);
        survey.set(DT_Key::DelayTime, [&](int32_t, Position) { return c.startDelay; });
        survey.set(DT_Key::Velocity, [&](int32_t, Position) { return c.startVelocity; });

        DelayTimeJob_Pool pool;
        DelayTimeJob_LeastSquares solver(pool, *survey.ws, *survey.wr, 1, survey.slices);
        solver.setRadius(1, 0);
        ASSERT_TRUE(solver.solveStep(c.unknowns, c.minFold));
        solver.applyStep(1, {0, c.low}, {0, c.high});
        for (auto* w : {survey.ws.get(), survey.wr.get()})
            for (int64_t r = 0; r < w->m_rowCount; ++r) {
                SCOPED_TRACE(w->m_table->name() + " row " + std::to_string(r));
                if (!std::isnan(c.velocity)) {
                    EXPECT_NEAR(w->value(DT_Key::Velocity, 1, r), static_cast<float>(c.velocity), c.tolerance);
                }
                if (c.unknowns == U::Velocities) {
                    EXPECT_EQ(w->value(DT_Key::DelayTime, 1, r), static_cast<float>(c.startDelay));
                }
            }
        int floored = 0;
        for (auto* w : {survey.ws.get(), survey.wr.get()})
            for (int64_t r = 0; r < w->m_rowCount; ++r) {
                EXPECT_GE(w->value(DT_Key::DelayTime, 1, r), 0.1f) << w->m_table->name() << " row " << r;
                floored += w->value(DT_Key::DelayTime, 1, r) == 0.1f;
            }
        if (c.truthDelay < 1) {
            EXPECT_GT(floored, 0);
        }
        if (c.minFold > 2 && c.truthDelay > 1) {
            EXPECT_EQ(survey.ws->value(DT_Key::DelayTime, 1, thin), static_cast<float>(c.startDelay));
            // The shots with their fold take the differences of their true delay times (only a
            // constant is left free between shots and stations).
            for (int32_t s = 1; s < thin; ++s)
                EXPECT_NEAR(survey.ws->value(DT_Key::DelayTime, 1, s) - survey.ws->value(DT_Key::DelayTime, 1, 0),
                            c.shotSlope * survey.ws->m_easting[s], 0.05)
                    << "shot " << s;
        }
    }
}

// Picks without offsets (t = Ds + Dr: no pick the job collects, but the class takes any): every
// velocity term is 0, so the velocity sums have a bound of 0. The step still solves the delay
// times (each pick's residual taken away) and leaves every velocity as it was; nothing the
// passes write or measure is other than a number.
TEST(DelayTimeLeastSquares, PicksWithoutOffsetsSolveTheDelayTimesAndKeepTheVelocities)
{
    std::vector<Position> shotAt, stationAt;
    for (int i = 0; i < 6; ++i)
        shotAt.push_back({100.0 * i, 0});
    for (int i = 0; i < 9; ++i)
        stationAt.push_back({70.0 * i, 20});
    Survey survey(shotAt, stationAt, 1);
    // The truth the picks are made of: shot and station delay times of their own.
    const auto shotDelay = [](int32_t s) { return 6.0 + 0.5 * s; };
    const auto stationDelay = [](int32_t r) { return 4.0 + 0.25 * r; };
    for (int32_t s = 0; s < survey.ws->m_rowCount; ++s)
        for (int32_t r = 0; r < survey.wr->m_rowCount; ++r) {
            auto& slice = survey.slices[static_cast<size_t>(s + r) % survey.slices.size()];
            slice.s.push_back(s);
            slice.r.push_back(r);
            slice.b.push_back(1);
            slice.x.push_back(0.0f);
            slice.t.push_back(static_cast<float>(shotDelay(s) + stationDelay(r)));
        }
    survey.set(DT_Key::DelayTime, [](int32_t, Position) { return 5; });
    survey.set(DT_Key::Velocity, [](int32_t, Position p) { return 2000 + p.x; });

    DelayTimeJob_Pool pool;
    DelayTimeJob_LeastSquares solver(pool, *survey.ws, *survey.wr, 1, survey.slices);
    solver.setRadius(1, 200);
    ASSERT_TRUE(solver.solveStep(DelayTimeJob_LeastSquares::Unknowns::Both, 1));
    solver.applyStep(1, {}, {});
    for (auto* w : {survey.ws.get(), survey.wr.get()})
        for (int64_t r = 0; r < w->m_rowCount; ++r) {
            SCOPED_TRACE(w->m_table->name() + " row " + std::to_string(r));
            EXPECT_EQ(w->value(DT_Key::Velocity, 1, r), static_cast<float>(2000 + w->m_easting[r]));
            EXPECT_TRUE(std::isfinite(w->value(DT_Key::DelayTime, 1, r)));
        }
    // Only the sum of a shot's and a station's delay time is fixed by the picks: each pick's
    // sum is its time.
    for (int32_t s = 0; s < survey.ws->m_rowCount; ++s)
        for (int32_t r = 0; r < survey.wr->m_rowCount; ++r)
            EXPECT_NEAR(survey.ws->value(DT_Key::DelayTime, 1, s) + survey.wr->value(DT_Key::DelayTime, 1, r),
                        shotDelay(s) + stationDelay(r), 2e-3)
                << "shot " << s << " station " << r;
    const DelayTimeJob_LeastSquares::Fit fit = solver.measure();
    EXPECT_EQ(fit.picks, 6 * 9);
    EXPECT_LT(fit.rms, 2e-3);
    EXPECT_TRUE(std::isfinite(fit.robust));
}
