// The large-merge workers' sweeps against a plain reference kept here: every pick read through
// the window cell by cell, every value from the views' arrays, every sum added straight into
// the view's slots. Each worker's sums, counters and coarse grids must be the reference's bit
// for bit, with picks kept in memory or streamed, one worker alone or several on the pool
// over the job's shared packed rows.

#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/DelayTime/DelayTimeJob_BigData_Thread.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "TestSupport.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

namespace {

constexpr int kShots = 60, kStations = 400, kBranches = 2;

// ---- the reference: the sweeps as they were written before the packed layouts ----------------

struct RefPick {
    int32_t s = 0, r = 0, b = 0;
    float x = 0, az = 0, t = 0;
    float ds = 0, dr = 0, vs = 0, vr = 0, time = 0, meanV = 0;
};

struct Reference {
    DT_TableWrapper_Dataset& sh;
    DT_TableWrapper_Dataset& st;
    DiskTable::ReadWindow picks;
    int64_t rows;
    int32_t branchCount;
    int32_t cs, cr, cb, cx, ca, ct;
    double sumError = 0, sumWeight = 0, pickCount = 0;
    int64_t noVelocity = 0;

    Reference(DelayTimeJob_BigData_Thread& w, DT_TableWrapper_Dataset& shots, DT_TableWrapper_Dataset& stations)
        : sh(shots), st(stations), picks(*w.m_picks), rows(w.m_rowCount), branchCount(w.m_branchCount),
          cs(w.m_shotRowColumn), cr(w.m_stationRowColumn), cb(w.m_branchColumn), cx(w.m_offsetColumn),
          ca(w.m_azimuthColumn), ct(w.m_pickColumn)
    {
        sh.clearSums();
        st.clearSums();
    }

    bool read(int64_t i, RefPick& p)
    {
        p.s = picks.getInt32(i, cs);
        p.r = picks.getInt32(i, cr);
        p.b = picks.getInt32(i, cb);
        p.x = picks.getFloat(i, cx);
        p.az = picks.getFloat(i, ca);
        p.t = picks.getFloat(i, ct);
        if (p.s < 0 || p.s >= sh.m_rowCount || p.r < 0 || p.r >= st.m_rowCount || p.b > branchCount)
            return false;
        if (sh.m_killed[p.s] != 0 || st.m_killed[p.r] != 0 || p.b <= 0)
            return false;
        p.ds = sh.value(DT_Key::DelayTime, p.b, p.s);
        p.dr = st.value(DT_Key::DelayTime, p.b, p.r);
        p.vs = sh.value(DT_Key::Velocity, p.b, p.s);
        p.vr = st.value(DT_Key::Velocity, p.b, p.r);
        const float uphole = sh.m_upholeCorr[p.s] + st.m_upholeCorr[p.r];
        const float water = sh.m_waterBottomCorr[p.s] + st.m_waterBottomCorr[p.r];
        p.time = static_cast<float>(static_cast<double>(p.t) + static_cast<double>(uphole) + static_cast<double>(water));
        p.meanV = 0.5f * (p.vs + p.vr);
        return true;
    }

    void add(const RefPick& p, int32_t slot, double w, double gs, double gr, double e)
    {
        sh.sum(DT_Sum::Count, p.b, p.s) += 1.0f;
        sh.sum(DT_Sum::SumW, p.b, p.s) += static_cast<float>(w);
        sh.sum(slot, p.b, p.s) += static_cast<float>(w * gs);
        sh.sum(DT_Sum::SumErr, p.b, p.s) += static_cast<float>(e);
        st.sum(DT_Sum::Count, p.b, p.r) += 1.0f;
        st.sum(DT_Sum::SumW, p.b, p.r) += static_cast<float>(w);
        st.sum(slot, p.b, p.r) += static_cast<float>(w * gr);
        st.sum(DT_Sum::SumErr, p.b, p.r) += static_cast<float>(e);
    }

    void computeDT(double scale, bool last)
    {
        RefPick p;
        for (int64_t i = 0; i < rows; ++i) {
            if (!read(i, p))
                continue;
            if (!(p.meanV > 0)) {
                ++noVelocity;
                continue;
            }
            const double f = 1000.0 * p.x / p.meanV;
            const double e = std::fabs(static_cast<double>(p.ds) + p.dr + f - p.time);
            const double w = std::pow(scale / (scale + e), 2);
            add(p, 2, w, std::clamp(p.time - p.dr - f, 1.0, 2000.0), std::clamp(p.time - p.ds - f, 1.0, 2000.0), e);
            sumError += e;
            sumWeight += w;
            pickCount += 1;
            if (last) {
                const float sn = std::sin(p.az), cs = std::cos(p.az);
                const double d = 0.001 * p.meanV * (static_cast<double>(p.time) - p.ds - p.dr) - p.x;
                st.sum(DT_Sum::GeomX, 1, p.r) += static_cast<float>(cs * d);
                st.sum(DT_Sum::GeomY, 1, p.r) += static_cast<float>(sn * d);
                st.sum(DT_Sum::GeomN, 1, p.r) += 1.0f;
                sh.sum(DT_Sum::GeomX, 1, p.s) -= static_cast<float>(cs * d);
                sh.sum(DT_Sum::GeomY, 1, p.s) -= static_cast<float>(sn * d);
                sh.sum(DT_Sum::GeomN, 1, p.s) += 1.0f;
            }
        }
    }

    bool residue(const RefPick& p, double minimum, double& r)
    {
        r = static_cast<double>(p.time) - p.ds - p.dr;
        if (!(r > minimum))
            return false;
        if (!(p.meanV > 0)) {
            ++noVelocity;
            return false;
        }
        return true;
    }

    void computeV(double scale)
    {
        pickCount = 1e-10;
        RefPick p;
        for (int64_t i = 0; i < rows; ++i) {
            double r = 0;
            if (!read(i, p) || !residue(p, 5, r))
                continue;
            const double f = 1000.0 * p.x / p.meanV;
            const double e = std::fabs(f + (static_cast<double>(p.ds) + p.dr) - p.time);
            const double w = std::pow(scale / (scale + e), 2);
            const double paired = 2000.0 * p.x / r;
            add(p, 3, w, std::clamp(paired - p.vr, 700.0, 26000.0), std::clamp(paired - p.vs, 700.0, 26000.0), e);
            pickCount += w;
            sumError += e * w;
        }
    }

    void computeGradient()
    {
        RefPick p;
        for (int64_t i = 0; i < rows; ++i) {
            double r = 0;
            if (!read(i, p) || !residue(p, 20, r))
                continue;
            const double f = 1000.0 * p.x / p.meanV;
            const double g = (f - r) * 0.001;
            const double a = 1000.0 * std::fabs(g);
            if (!(a < 50))
                continue;
            sh.addGrad(p.s, p.b, g, a, 1, p.x);
            st.addGrad(p.r, p.b, g, a, 1, p.x);
            sumError += a;
            pickCount += 1;
        }
    }

    void computeCrude(std::map<int32_t, std::shared_ptr<VelocityGrid_DT>>& grids)
    {
        for (auto& [b, grid] : grids)
            grid->crude_clear();
        for (int64_t i = 0; i < rows; ++i) {
            const int32_t s = picks.getInt32(i, cs), r = picks.getInt32(i, cr), b = picks.getInt32(i, cb);
            const float x = picks.getFloat(i, cx), t = picks.getFloat(i, ct);
            if (s < 0 || s >= sh.m_rowCount || r < 0 || r >= st.m_rowCount)
                continue;
            auto grid = grids.find(b);
            if (grid == grids.end())
                continue;
            grid->second->crude_add(sh.m_easting[s], sh.m_northing[s], x, t);
            grid->second->crude_add(st.m_easting[r], st.m_northing[r], x, t);
        }
    }
};

// ---- the fixture --------------------------------------------------------------------------------

std::shared_ptr<Table> geometry(const char* name, int rows, std::mt19937& random)
{
    auto t = Table::instance(name, static_cast<size_t>(rows));
    const auto e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    const auto k = static_cast<size_t>(t->column_index("Killed", DataType::Int32));
    std::uniform_real_distribution<double> position(0, 6000);
    for (int r = 0; r < rows; ++r) {
        t->putDouble(static_cast<size_t>(r), e, position(random));
        t->putDouble(static_cast<size_t>(r), n, position(random));
        t->putInt32(static_cast<size_t>(r), k, r % 23 == 5 ? 1 : 0);
    }
    return t;
}

void fillValues(DT_TableWrapper_Merge& w, std::mt19937& random)
{
    std::uniform_real_distribution<float> delay(5, 40), velocity(1800, 3000), corr(-4, 4);
    for (int32_t r = 0; r < w.m_rowCount; ++r) {
        for (int32_t b = 1; b <= kBranches; ++b) {
            w.value(DT_Key::DelayTime, b, r) = delay(random);
            // A few rows without a velocity.
            w.value(DT_Key::Velocity, b, r) = r % 37 == 3 ? -9999.0f : velocity(random);
        }
        w.m_upholeCorr->m_data[r] = corr(random);
        w.m_waterBottomCorr->m_data[r] = corr(random);
    }
}

struct Sweeps {
    TempDir dir;
    std::shared_ptr<Table> shots, stations;
    std::shared_ptr<DT_TableWrapper_Merge> ws, wr;
    std::vector<std::shared_ptr<DelayTimeJob_BigData_Thread>> workers;

    // `picks` picks cut into `count` slices, one worker each; rows out of range, killed ends,
    // branches 0, 3 and 200 and ends without velocity among them.
    Sweeps(int64_t picks, int count, bool stream, unsigned seed = 11)
    {
        std::mt19937 random(seed);
        shots = geometry("Shot", kShots, random);
        stations = geometry("Station", kStations, random);
        ws = DT_TableWrapper_Merge::instance(shots, kBranches);
        wr = DT_TableWrapper_Merge::instance(stations, kBranches);
        fillValues(*ws, random);
        fillValues(*wr, random);
        std::uniform_int_distribution<int> shot(-2, kShots + 1), station(-2, kStations + 1), branch(0, 29);
        std::uniform_real_distribution<double> noise(-60, 60), angle(-3.1, 3.1);
        const int branches[] = {0, 3, 200, -1};
        const int64_t slice = picks / count + 1;
        for (int i = 0; i < count; ++i) {
            auto w = std::make_shared<DelayTimeJob_BigData_Thread>();
            w->m_picks = DiskTable::instance((dir / ("w" + std::to_string(i))).string(), false);
            delayTimeJob_addPickColumns(*w->m_picks);
            const int64_t begin = i * slice, end = std::min(picks, begin + slice);
            if (end > begin) {
                auto t = Table::instance("Trace", static_cast<size_t>(end - begin));
                const auto col = [&](const char* name, int32_t type) { return static_cast<size_t>(t->column_index(name, type)); };
                const size_t cs = col("ShotRow", DataType::Int32), cr = col("StationRow", DataType::Int32),
                             cb = col("Branch", DataType::Int32), cx = col("Offset", DataType::FloatIEEE),
                             ca = col("Azimuth", DataType::FloatIEEE), ct = col("Pick", DataType::FloatIEEE);
                for (size_t r = 0; r < static_cast<size_t>(end - begin); ++r) {
                    const int a = shot(random), z = station(random);
                    const int pick = branch(random);
                    const int b = pick < 4 ? branches[pick] : 1 + pick % 2;
                    double x = 1500;
                    if (a >= 0 && a < kShots && z >= 0 && z < kStations) {
                        const double dx = stations->getDouble(size_t(z), 0) - shots->getDouble(size_t(a), 0);
                        const double dy = stations->getDouble(size_t(z), 1) - shots->getDouble(size_t(a), 1);
                        x = std::sqrt(dx * dx + dy * dy);
                    }
                    t->putInt32(r, cs, a);
                    t->putInt32(r, cr, z);
                    t->putInt32(r, cb, b);
                    t->putFloat(r, cx, static_cast<float>(x + noise(random) * 0.5));
                    t->putFloat(r, ca, static_cast<float>(angle(random)));
                    t->putFloat(r, ct, static_cast<float>(40 + 1000 * x / 2400 + noise(random)));
                }
                w->m_picks->construct_addTable(t);
            }
            w->m_picks->saveInfo();
            w->prepColumns();
            w->m_threadIndex = i;
            w->m_branchCount = kBranches;
            w->m_pickCacheBytes = stream ? 0 : DelayTimeJob_BigData_Thread::PickCacheBytes;
            w->m_shotData = std::make_shared<DT_TableWrapper_Dataset>(ws.get());
            w->m_stationData = std::make_shared<DT_TableWrapper_Dataset>(wr.get());
            for (int32_t b = 1; b <= kBranches; ++b)
                w->m_crudeGrids[b] = VelocityGrid_DT::instance(shots, stations, 400, b, 0);
            workers.push_back(w);
        }
    }
};

std::vector<uint32_t> bits(const float* data, int64_t n)
{
    std::vector<uint32_t> out(static_cast<size_t>(n));
    std::memcpy(out.data(), data, out.size() * sizeof(float));
    return out;
}

// Every sum slot of every branch, bit for bit.
void expectSameSums(const DT_TableWrapper_Dataset& got, const DT_TableWrapper_Dataset& want, const char* what)
{
    for (int32_t slot = 0; slot < DT_TableWrapper_Merge::SumCount; ++slot)
        for (int32_t b = 1; b <= kBranches; ++b)
            EXPECT_EQ(bits(got.m_sumData[slot][b], got.m_rowCount), bits(want.m_sumData[slot][b], want.m_rowCount))
                << what << " slot " << slot << " branch " << b;
}

void expectSameGrids(DelayTimeJob_BigData_Thread& w, std::map<int32_t, std::shared_ptr<VelocityGrid_DT>>& want)
{
    for (int32_t b = 1; b <= kBranches; ++b)
        for (const char* name : {"CrudeSum", "CrudeSumX", "CrudeSumT", "CrudeSumXT", "CrudeSumXX"}) {
            auto got = w.m_crudeGrids[b]->get(name);
            auto ref = want[b]->get(name);
            ASSERT_TRUE(got && ref);
            for (int32_t i = 0; i < got->m_length1; ++i)
                ASSERT_EQ(0, std::memcmp(got->m_data[i], ref->m_data[i], sizeof(double) * size_t(got->m_length2)))
                    << name << " branch " << b << " column " << i;
        }
}

enum class Pass { DT, DTLast, V, Gradient, Crude };

// Runs `pass` on every worker (on the pool with the job's shared rows when `pool`, else each
// alone), then checks each against the reference over its slice.
void checkPass(Sweeps& f, Pass pass, bool pool)
{
    using W = DelayTimeJob_BigData_Thread;
    void (W::*body)() = pass == Pass::V ? &W::computeV_UseShtStation
        : pass == Pass::Gradient        ? &W::computeV_Gradient
        : pass == Pass::Crude           ? &W::computeCrudeVelocities
                                        : &W::computeDT;
    for (auto& w : f.workers) {
        w->m_weightScale = pass == Pass::V ? 50 : 66.7;
        w->m_lastIteration = pass == Pass::DTLast;
    }
    capture([&] {
        if (pool) {
            DelayTimeJob_Pool threads;
            DelayTimeJob_BigData_Rows shots, stations;
            // Every worker on a thread of its own, however small its slice.
            DelayTimeJob_BigData::runSweep(threads, f.workers, body, shots, stations, 1);
        } else {
            for (auto& w : f.workers)
                ((*w).*body)();
        }
    });
    for (auto& w : f.workers) {
        SCOPED_TRACE(w->m_threadIndex);
        EXPECT_FALSE(w->m_failed) << w->m_failure;
        DT_TableWrapper_Dataset sh(f.ws.get()), st(f.wr.get());
        Reference ref(*w, sh, st);
        std::map<int32_t, std::shared_ptr<VelocityGrid_DT>> grids;
        switch (pass) {
        case Pass::DT:
        case Pass::DTLast:
            ref.computeDT(66.7, pass == Pass::DTLast);
            break;
        case Pass::V:
            ref.computeV(50);
            break;
        case Pass::Gradient:
            ref.computeGradient();
            break;
        case Pass::Crude:
            for (int32_t b = 1; b <= kBranches; ++b)
                grids[b] = VelocityGrid_DT::instance(f.shots, f.stations, 400, b, 0);
            ref.computeCrude(grids);
            expectSameGrids(*w, grids);
            continue;
        }
        expectSameSums(*w->m_shotData, sh, "shots");
        expectSameSums(*w->m_stationData, st, "stations");
        EXPECT_EQ(std::memcmp(&w->m_sumError, &ref.sumError, sizeof(double)), 0) << w->m_sumError << " " << ref.sumError;
        EXPECT_EQ(std::memcmp(&w->m_pickCount, &ref.pickCount, sizeof(double)), 0) << w->m_pickCount << " " << ref.pickCount;
        if (pass == Pass::DT || pass == Pass::DTLast) {
            EXPECT_EQ(std::memcmp(&w->m_sumWeight, &ref.sumWeight, sizeof(double)), 0);
        }
        EXPECT_EQ(w->m_noVelocity, ref.noVelocity);
        // The fixture reaches every kind of sum.
        EXPECT_GT(ref.pickCount, 10.0);
    }
}

} // namespace

// Slices of several windows and chunks, kept in memory or
// streamed, alone and on the pool; each pass twice, the second over changed values and after
// the others, so that nothing of a pass leaks into the next.
TEST(DelayTimeJobBigDataSweep, SumsMatchTheReferenceBitForBit)
{
    for (const bool stream : {false, true})
        for (const int count : {1, 3}) {
            SCOPED_TRACE(std::string(stream ? "streamed " : "in memory ") + std::to_string(count));
            Sweeps f(5200, count, stream);
            for (const bool pool : {count > 1, false})
                for (int round = 0; round < 2; ++round) {
                    for (const Pass pass : {Pass::DT, Pass::V, Pass::Gradient, Pass::DTLast, Pass::Crude})
                        checkPass(f, pass, pool);
                    std::mt19937 random(round + 3);
                    fillValues(*f.ws, random);
                    fillValues(*f.wr, random);
                }
            for (auto& w : f.workers)
                EXPECT_EQ(w->picksInMemory(), !stream && w->m_rowCount > 0);
        }
}

// A worker left with no picks and a job with a worker whose views are not the shared ones:
// the first sweeps nothing, the second packs its own positions for the crude pass.
TEST(DelayTimeJobBigDataSweep, EmptySliceAndForeignViews)
{
    Sweeps f(2000, 2, false);
    Sweeps other(900, 1, false, 5);
    f.workers.push_back(other.workers[0]);
    auto empty = std::make_shared<DelayTimeJob_BigData_Thread>();
    f.workers.push_back(empty);
    DelayTimeJob_Pool threads;
    DelayTimeJob_BigData_Rows shots, stations;
    for (auto& w : f.workers)
        w->m_weightScale = 40;
    capture([&] { DelayTimeJob_BigData::runSweep(threads, f.workers, &DelayTimeJob_BigData_Thread::computeDT, shots, stations); });
    EXPECT_EQ(empty->m_pickCount, 0.0);
    for (size_t k = 0; k < 3; ++k) {
        auto& w = f.workers[k];
        DT_TableWrapper_Dataset sh(k < 2 ? f.ws.get() : other.ws.get()), st(k < 2 ? f.wr.get() : other.wr.get());
        Reference ref(*w, sh, st);
        ref.computeDT(40, false);
        expectSameSums(*w->m_shotData, sh, "shots");
        expectSameSums(*w->m_stationData, st, "stations");
        EXPECT_EQ(w->m_pickCount, ref.pickCount);
    }
    capture([&] {
        DelayTimeJob_BigData::runSweep(threads, f.workers, &DelayTimeJob_BigData_Thread::computeCrudeVelocities, shots, stations);
    });
    for (size_t k = 0; k < 3; ++k) {
        auto& w = f.workers[k];
        EXPECT_FALSE(w->m_failed) << w->m_failure;
        DT_TableWrapper_Dataset sh(k < 2 ? f.ws.get() : other.ws.get()), st(k < 2 ? f.wr.get() : other.wr.get());
        Reference ref(*w, sh, st);
        const auto& tables = k < 2 ? f : other;
        std::map<int32_t, std::shared_ptr<VelocityGrid_DT>> grids;
        for (int32_t b = 1; b <= kBranches; ++b)
            grids[b] = VelocityGrid_DT::instance(tables.shots, tables.stations, 400, b, 0);
        ref.computeCrude(grids);
        expectSameGrids(*w, grids);
    }
}

// A sweep takes its threads from the work, each whole workers in turn: a small merge's sweep
// starts no thread beside the caller's, and on 1, 2, 3 or 15 threads every worker's sums,
// counters and coarse grids are the same bits.
TEST(DelayTimeJobBigDataSweep, ThreadsFromTheWorkGiveTheSameSums)
{
    using W = DelayTimeJob_BigData_Thread;
    {
        Sweeps f(5200, 3, false);
        DelayTimeJob_Pool threads;
        DelayTimeJob_BigData_Rows shots, stations;
        capture([&] { DelayTimeJob_BigData::runSweep(threads, f.workers, &W::computeDT, shots, stations); });
        EXPECT_EQ(threads.threads(), 0);
        for (auto& w : f.workers) {
            DT_TableWrapper_Dataset sh(f.ws.get()), st(f.wr.get());
            Reference ref(*w, sh, st);
            ref.computeDT(w->m_weightScale, false);
            expectSameSums(*w->m_shotData, sh, "shots");
            expectSameSums(*w->m_stationData, st, "stations");
        }
    }

    // Everything a worker leaves after each pass, as bits.
    const auto state = [](Sweeps& f) {
        std::vector<uint32_t> out;
        for (auto& w : f.workers) {
            for (const DT_TableWrapper_Dataset* view : {w->m_shotData.get(), w->m_stationData.get()})
                for (int32_t slot = 0; slot < DT_TableWrapper_Merge::SumCount; ++slot)
                    for (int32_t b = 1; b <= kBranches; ++b) {
                        const auto v = bits(view->m_sumData[slot][b], view->m_rowCount);
                        out.insert(out.end(), v.begin(), v.end());
                    }
            for (const double d : {w->m_sumError, w->m_sumWeight, w->m_pickCount}) {
                uint64_t u = 0;
                std::memcpy(&u, &d, sizeof u);
                out.push_back(static_cast<uint32_t>(u));
                out.push_back(static_cast<uint32_t>(u >> 32));
            }
            out.push_back(static_cast<uint32_t>(w->m_noVelocity));
            for (int32_t b = 1; b <= kBranches; ++b) {
                auto grid = w->m_crudeGrids[b]->get("CrudeSumXT");
                for (int32_t i = 0; i < grid->m_length1; ++i)
                    for (int32_t j = 0; j < grid->m_length2; ++j) {
                        uint64_t u = 0;
                        std::memcpy(&u, &grid->m_data[i][j], sizeof u);
                        out.push_back(static_cast<uint32_t>(u));
                        out.push_back(static_cast<uint32_t>(u >> 32));
                    }
            }
        }
        return out;
    };
    std::vector<std::vector<uint32_t>> results;
    for (const int cap : {1, 2, 3, 15}) {
        SCOPED_TRACE(cap);
        const CapOverride limit(cap);
        Sweeps f(5200, 15, false);
        DelayTimeJob_Pool threads;
        DelayTimeJob_BigData_Rows shots, stations;
        std::vector<uint32_t> all;
        capture([&] {
            for (auto& w : f.workers) {
                w->m_weightScale = 66.7;
                w->m_lastIteration = true;
            }
            for (void (W::*pass)() : {&W::computeDT, &W::computeV_UseShtStation, &W::computeV_Gradient,
                                      &W::computeCrudeVelocities}) {
                DelayTimeJob_BigData::runSweep(threads, f.workers, pass, shots, stations, 1);
                const auto now = state(f);
                all.insert(all.end(), now.begin(), now.end());
            }
        });
        EXPECT_EQ(threads.threads(), std::min(cap, BoundedRunner::cap()) - 1);
        results.push_back(all);
    }
    for (size_t k = 1; k < results.size(); ++k)
        EXPECT_TRUE(results[k] == results[0]) << "cap #" << k;
}

// A kept slice holds its rows as 16-bit offsets when they span at most 65536 values and as
// they are when they span more (here a few rows far out of range, which every pass leaves out):
// either way each pass gives the reference's sums, alone and on the pool.
TEST(DelayTimeJobBigDataSweep, KeptRowsNarrowOrWideGiveTheReferenceSums)
{
    Sweeps f(5200, 3, false);
    // Worker 0 stays narrow, from row −2 on; worker 1's station rows reach 70000, worker 2's
    // shot rows go down to −2^31 and its station rows up to 2^31 − 1.
    auto& narrow = *f.workers[0];
    auto& wide = *f.workers[1];
    auto& widest = *f.workers[2];
    for (int64_t row = 5; row < wide.m_rowCount; row += 97)
        wide.m_picks->putInt32(row, wide.m_stationRowColumn, 70000);
    widest.m_picks->putInt32(3, widest.m_shotRowColumn, std::numeric_limits<int32_t>::min());
    widest.m_picks->putInt32(widest.m_rowCount - 1, widest.m_stationRowColumn, std::numeric_limits<int32_t>::max());
    for (const bool pool : {false, true})
        for (const Pass pass : {Pass::DT, Pass::V, Pass::Gradient, Pass::DTLast, Pass::Crude})
            checkPass(f, pass, pool);
    EXPECT_TRUE(narrow.picksInMemory() && narrow.picksNarrow());
    EXPECT_TRUE(wide.picksInMemory() && !wide.picksNarrow());
    EXPECT_TRUE(widest.picksInMemory() && !widest.picksNarrow());
}

// The job adds its workers' sums row by row in worker order, on 1, 2, 3 or 15 threads: each
// slot of the wrappers is the double sum of the workers' single-precision sums, added one
// worker after the other, bit for bit.
TEST(DelayTimeJobBigDataSweep, WorkerSumsAddedInWorkerOrderOnAnyThreadCount)
{
    using W = DelayTimeJob_BigData_Thread;
    Sweeps f(5200, 7, false);
    DelayTimeJob_BigData_Rows shots, stations;
    {
        DelayTimeJob_Pool threads;
        capture([&] { DelayTimeJob_BigData::runSweep(threads, f.workers, &W::computeDT, shots, stations, 1); });
    }
    const std::initializer_list<int32_t> slots = {DT_Sum::SumDT, DT_Sum::SumW, DT_Sum::SumErr, DT_Sum::Count};
    // The wrappers' sums start from values of their own, which the adds go on from: large and
    // of full precision, so that every add rounds and another order of workers shows.
    const auto origin = [](int32_t slot, int32_t r) { return 1e6 * std::sqrt(r + 2.0) + slot; };
    const auto start = [&](DT_TableWrapper_Merge& w) {
        for (const int32_t slot : slots)
            for (int32_t b = 1; b <= kBranches; ++b)
                for (int32_t r = 0; r < w.m_rowCount; ++r)
                    w.sum(slot, b, r) = origin(slot, r);
    };
    const auto expected = [&](DT_TableWrapper_Merge& w, bool shot) {
        std::vector<uint64_t> out;
        for (const int32_t slot : slots)
            for (int32_t b = 1; b <= kBranches; ++b)
                for (int32_t r = 0; r < w.m_rowCount; ++r) {
                    double sum = origin(slot, r);
                    for (auto& worker : f.workers)
                        sum += (shot ? worker->m_shotData : worker->m_stationData)->m_sumData[slot][b][r];
                    uint64_t u = 0;
                    std::memcpy(&u, &sum, sizeof u);
                    out.push_back(u);
                }
        return out;
    };
    const auto got = [&](DT_TableWrapper_Merge& w) {
        std::vector<uint64_t> out;
        for (const int32_t slot : slots)
            for (int32_t b = 1; b <= kBranches; ++b)
                for (int32_t r = 0; r < w.m_rowCount; ++r) {
                    uint64_t u = 0;
                    std::memcpy(&u, &w.m_sumData[slot][b][r], sizeof u);
                    out.push_back(u);
                }
        return out;
    };
    const auto wantShots = expected(*f.ws, true), wantStations = expected(*f.wr, false);
    // The workers' sums reach every slot, so that a lost or repeated worker shows.
    int64_t nonZero = 0;
    for (auto& worker : f.workers)
        for (int32_t r = 0; r < kStations; ++r)
            nonZero += worker->m_stationData->m_sumData[DT_Sum::SumDT][1][r] != 0 ? 1 : 0;
    EXPECT_GT(nonZero, kStations);
    for (const int cap : {1, 2, 3, 15}) {
        SCOPED_TRACE(cap);
        const CapOverride limit(cap);
        start(*f.ws);
        start(*f.wr);
        DelayTimeJob_Pool threads;
        DelayTimeJob_BigData::addWorkerSums(threads, f.workers, slots, *f.ws, *f.wr, 1);
        EXPECT_EQ(threads.threads(), std::min(cap, BoundedRunner::cap()) - 1);
        EXPECT_TRUE(got(*f.ws) == wantShots);
        EXPECT_TRUE(got(*f.wr) == wantStations);
    }
    // A small merge's adds start no thread beside the caller's.
    DelayTimeJob_Pool threads;
    DelayTimeJob_BigData::addWorkerSums(threads, f.workers, {DT_Sum::Count}, *f.ws, *f.wr);
    EXPECT_EQ(threads.threads(), 0);
}
