// The large-merge workers' sweeps against a plain reference kept here: every pick read through
// the window cell by cell, every value from the views' arrays, every sum added straight into
// single-precision sums of the reference's own. A worker run alone must keep the reference's sums
// bit for bit, with picks kept in memory or streamed; several on the pool over the job's shared
// packed rows and the threads' records must leave in the job's double sums the reference's sums
// of every worker in whole steps of the sweep's fixed point, added as one integer, whatever the
// thread count; counters and coarse grids must be the reference's bit for bit either way.

#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/DelayTime/DelayTimeJob_BigData_Thread.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/DelayTime/DelayTimeJob_FixedPoint.h"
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
#include <functional>
#include <limits>
#include <map>
#include <memory>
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

// Single-precision sums per slot, branch and row, as a worker's pass keeps them.
struct RefSums {
    int32_t rows = 0;
    std::vector<float> data;
    explicit RefSums(int32_t rowCount)
        : rows(rowCount),
          data(static_cast<size_t>(DT_TableWrapper_Merge::SumCount) * (kBranches + 1) * static_cast<size_t>(rowCount), 0.0f)
    {
    }
    float& operator()(int32_t slot, int32_t b, int64_t r)
    {
        return data[(static_cast<size_t>(slot) * (kBranches + 1) + static_cast<size_t>(b)) * static_cast<size_t>(rows)
                    + static_cast<size_t>(r)];
    }
    float operator()(int32_t slot, int32_t b, int64_t r) const
    {
        return data[(static_cast<size_t>(slot) * (kBranches + 1) + static_cast<size_t>(b)) * static_cast<size_t>(rows)
                    + static_cast<size_t>(r)];
    }
    // One regression sample of v against abscissa x with weight w and error e.
    void addGrad(int64_t row, int32_t b, double v, double e, double w, double x)
    {
        const float fv = static_cast<float>(v), fe = static_cast<float>(e), fw = static_cast<float>(w),
                    fx = static_cast<float>(x);
        const float wx = fw * fx;
        (*this)(DT_Sum::SumV, b, row) += fw * fv;
        (*this)(DT_Sum::SumXV, b, row) += fv * wx;
        (*this)(DT_Sum::SumXX, b, row) += fx * wx;
        (*this)(DT_Sum::SumX, b, row) += wx;
        (*this)(DT_Sum::SumW, b, row) += fw;
        (*this)(DT_Sum::SumErr, b, row) += fe;
        (*this)(DT_Sum::Count, b, row) += 1.0f;
    }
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
    RefSums shots, stations;

    Reference(DelayTimeJob_BigData_Thread& w, DT_TableWrapper_Dataset& shotView, DT_TableWrapper_Dataset& stationView)
        : sh(shotView), st(stationView), picks(*w.m_picks), rows(w.m_rowCount), branchCount(w.m_branchCount),
          cs(w.m_shotRowColumn), cr(w.m_stationRowColumn), cb(w.m_branchColumn), cx(w.m_offsetColumn),
          ca(w.m_azimuthColumn), ct(w.m_pickColumn), shots(shotView.m_rowCount), stations(stationView.m_rowCount)
    {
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
        shots(DT_Sum::Count, p.b, p.s) += 1.0f;
        shots(DT_Sum::SumW, p.b, p.s) += static_cast<float>(w);
        shots(slot, p.b, p.s) += static_cast<float>(w * gs);
        shots(DT_Sum::SumErr, p.b, p.s) += static_cast<float>(e);
        stations(DT_Sum::Count, p.b, p.r) += 1.0f;
        stations(DT_Sum::SumW, p.b, p.r) += static_cast<float>(w);
        stations(slot, p.b, p.r) += static_cast<float>(w * gr);
        stations(DT_Sum::SumErr, p.b, p.r) += static_cast<float>(e);
    }

    // A pick's offset error d along its azimuth, in branch 1's geometry sums of its ends.
    void addGeometry(const RefPick& p, double d)
    {
        const float sn = std::sin(p.az), cs = std::cos(p.az);
        stations(DT_Sum::GeomX, 1, p.r) += static_cast<float>(cs * d);
        stations(DT_Sum::GeomY, 1, p.r) += static_cast<float>(sn * d);
        stations(DT_Sum::GeomN, 1, p.r) += 1.0f;
        shots(DT_Sum::GeomX, 1, p.s) -= static_cast<float>(cs * d);
        shots(DT_Sum::GeomY, 1, p.s) -= static_cast<float>(sn * d);
        shots(DT_Sum::GeomN, 1, p.s) += 1.0f;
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
            if (last)
                addGeometry(p, 0.001 * p.meanV * (static_cast<double>(p.time) - p.ds - p.dr) - p.x);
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
            shots.addGrad(p.s, p.b, g, a, 1, p.x);
            stations.addGrad(p.r, p.b, g, a, 1, p.x);
            sumError += a;
            pickCount += 1;
        }
    }

    // The quality sums: each pick once, unweighted, and the geometry-error sums of every branch's
    // picks in branch 1's slots.
    void computeQuality()
    {
        RefPick p;
        for (int64_t i = 0; i < rows; ++i) {
            if (!read(i, p) || !(p.x > 0) || !(p.t > 0))
                continue;
            if (!(p.ds > -9990.0f) || !(p.dr > -9990.0f) || !(p.vs > 0) || !(p.vr > 0))
                continue;
            const double v = static_cast<double>(p.vs) + p.vr;
            const double residue = static_cast<double>(p.time) - p.ds - p.dr;
            const double e = std::fabs(residue - 2000.0 * p.x / v);
            shots(DT_Sum::Count, p.b, p.s) += 1.0f;
            shots(DT_Sum::SumErr, p.b, p.s) += static_cast<float>(e);
            stations(DT_Sum::Count, p.b, p.r) += 1.0f;
            stations(DT_Sum::SumErr, p.b, p.r) += static_cast<float>(e);
            sumError += e;
            pickCount += 1;
            addGeometry(p, 0.0005 * v * residue - p.x);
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

std::vector<uint32_t> floatBits(const std::vector<float>& values)
{
    std::vector<uint32_t> out(values.size());
    std::memcpy(out.data(), values.data(), out.size() * sizeof(float));
    return out;
}

uint64_t doubleBits(double value)
{
    uint64_t u = 0;
    std::memcpy(&u, &value, sizeof u);
    return u;
}

// Every sum slot of every branch that a worker run alone kept, against the reference's, bit for bit.
void expectWorkerSums(const DelayTimeJob_BigData_Thread& w, Reference& ref)
{
    for (int32_t slot = 0; slot < DT_TableWrapper_Merge::SumCount; ++slot)
        for (int32_t b = 1; b <= kBranches; ++b) {
            std::vector<float> gotShots, wantShots, gotStations, wantStations;
            for (int32_t r = 0; r < ref.shots.rows; ++r) {
                gotShots.push_back(w.shotSum(slot, b, r));
                wantShots.push_back(ref.shots(slot, b, r));
            }
            for (int32_t r = 0; r < ref.stations.rows; ++r) {
                gotStations.push_back(w.stationSum(slot, b, r));
                wantStations.push_back(ref.stations(slot, b, r));
            }
            EXPECT_EQ(floatBits(gotShots), floatBits(wantShots)) << "shots slot " << slot << " branch " << b;
            EXPECT_EQ(floatBits(gotStations), floatBits(wantStations)) << "stations slot " << slot << " branch " << b;
        }
}

// Every slot of every branch and row of a wrapper, as bits.
std::vector<uint64_t> wrapperBits(const DT_TableWrapper_Merge& w, const std::vector<int32_t>& slotList)
{
    std::vector<uint64_t> out;
    for (const int32_t slot : slotList)
        for (int32_t b = 1; b <= kBranches; ++b)
            for (int32_t r = 0; r < w.m_rowCount; ++r)
                out.push_back(doubleBits(w.m_sumData[slot][b][r]));
    return out;
}

std::vector<int32_t> allSlots()
{
    std::vector<int32_t> out;
    for (int32_t slot = 0; slot < DT_TableWrapper_Merge::SumCount; ++slot)
        out.push_back(slot);
    return out;
}

// The steps per unit of each slot the sweep's integer sums kept, as its records say (1 for a
// slot they did not keep, whose sums the reference holds at 0).
struct Scales {
    std::map<int32_t, double> of;
    explicit Scales(const DelayTimeJob_BigData_Records& records)
    {
        for (const auto& target : records.layout().targets)
            of[target.slot] = records.layout().scale[target.sum];
    }
    double operator()(int32_t slot) const
    {
        const auto found = of.find(slot);
        return found == of.end() ? 1.0 : found->second;
    }
};

// What a wrapper should hold after a sweep: from origin(slot, row), every worker's single-precision
// sum in whole steps of its slot (the nearest, halves away from zero), the steps added as one
// integer and that total once into double precision.
template <class Sums, class Origin>
std::vector<uint64_t> addedAsOneTotal(int32_t rows, const std::vector<int32_t>& slotList, const std::vector<Sums>& parts,
                                      const Origin& origin, const Scales& scales)
{
    std::vector<uint64_t> out;
    for (const int32_t slot : slotList)
        for (int32_t b = 1; b <= kBranches; ++b)
            for (int32_t r = 0; r < rows; ++r) {
                long long steps = 0;
                for (const auto& part : parts)
                    steps += std::llround(static_cast<double>(part(slot, b, r)) * scales(slot));
                out.push_back(doubleBits(origin(slot, r) + static_cast<double>(steps) / scales(slot)));
            }
    return out;
}

double fromZero(int32_t, int32_t) { return 0.0; }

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

enum class Pass { DT, DTLast, V, Gradient, Quality, Crude };

void (DelayTimeJob_BigData_Thread::*passOf(Pass pass))()
{
    using W = DelayTimeJob_BigData_Thread;
    switch (pass) {
    case Pass::V:
        return &W::computeV_UseShtStation;
    case Pass::Gradient:
        return &W::computeV_Gradient;
    case Pass::Quality:
        return &W::computeQuality;
    case Pass::Crude:
        return &W::computeCrudeVelocities;
    default:
        return &W::computeDT;
    }
}

void runReference(Reference& ref, Pass pass)
{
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
    case Pass::Quality:
        ref.computeQuality();
        break;
    case Pass::Crude:
        break;
    }
}

// Runs `pass` on every worker (on the pool with the job's shared rows and the threads' records
// when `pool`, else each alone), then checks each against the reference over its slice: a
// worker alone keeps the reference's sums, the pool leaves every worker's, in whole steps added
// as one integer, in the job's wrappers.
void checkPass(Sweeps& f, Pass pass, bool pool)
{
    void (DelayTimeJob_BigData_Thread::*body)() = passOf(pass);
    for (auto& w : f.workers) {
        w->m_weightScale = pass == Pass::V ? 50 : 66.7;
        w->m_lastIteration = pass == Pass::DTLast;
    }
    DelayTimeJob_BigData_Rows shots, stations;
    capture([&] {
        if (pool) {
            // The job clears its sums before each sweep.
            f.ws->clearSums();
            f.wr->clearSums();
            DelayTimeJob_Pool threads;
            // Every worker on a thread of its own, however small its slice.
            DelayTimeJob_BigData::runSweep(threads, f.workers, body, shots, stations, 1);
        } else {
            for (auto& w : f.workers)
                ((*w).*body)();
        }
    });
    DT_TableWrapper_Dataset sh(f.ws.get()), st(f.wr.get());
    std::vector<std::unique_ptr<Reference>> refs;
    for (auto& w : f.workers) {
        SCOPED_TRACE(w->m_threadIndex);
        EXPECT_FALSE(w->m_failed) << w->m_failure;
        refs.push_back(std::make_unique<Reference>(*w, sh, st));
        Reference& ref = *refs.back();
        if (pass == Pass::Crude) {
            std::map<int32_t, std::shared_ptr<VelocityGrid_DT>> grids;
            for (int32_t b = 1; b <= kBranches; ++b)
                grids[b] = VelocityGrid_DT::instance(f.shots, f.stations, 400, b, 0);
            ref.computeCrude(grids);
            expectSameGrids(*w, grids);
            continue;
        }
        runReference(ref, pass);
        if (!pool)
            expectWorkerSums(*w, ref);
        EXPECT_EQ(std::memcmp(&w->m_sumError, &ref.sumError, sizeof(double)), 0) << w->m_sumError << " " << ref.sumError;
        EXPECT_EQ(std::memcmp(&w->m_pickCount, &ref.pickCount, sizeof(double)), 0) << w->m_pickCount << " " << ref.pickCount;
        if (pass == Pass::DT || pass == Pass::DTLast) {
            EXPECT_EQ(std::memcmp(&w->m_sumWeight, &ref.sumWeight, sizeof(double)), 0);
        }
        EXPECT_EQ(w->m_noVelocity, ref.noVelocity);
        // The fixture reaches every kind of sum.
        EXPECT_GT(ref.pickCount, 10.0);
    }
    if (!pool || pass == Pass::Crude)
        return;
    std::vector<RefSums> shotParts, stationParts;
    for (const auto& ref : refs) {
        shotParts.push_back(ref->shots);
        stationParts.push_back(ref->stations);
    }
    const Scales scales(shots.records(0));
    EXPECT_TRUE(wrapperBits(*f.ws, allSlots()) == addedAsOneTotal(f.ws->m_rowCount, allSlots(), shotParts, fromZero, scales));
    EXPECT_TRUE(wrapperBits(*f.wr, allSlots()) == addedAsOneTotal(f.wr->m_rowCount, allSlots(), stationParts, fromZero, scales));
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
                    for (const Pass pass : {Pass::DT, Pass::V, Pass::Gradient, Pass::DTLast, Pass::Quality, Pass::Crude})
                        checkPass(f, pass, pool);
                    std::mt19937 random(round + 3);
                    fillValues(*f.ws, random);
                    fillValues(*f.wr, random);
                }
            for (auto& w : f.workers)
                EXPECT_EQ(w->picksInMemory(), !stream && w->m_rowCount > 0);
        }
}

// The quality sweep counts the geometry error of every branch's picks, in branch 1's slots: on
// the fixture's picks of branches 1 and 2, each shot's and station's geometry-error count is the
// count of all its picks the sweep takes, not of its branch-1 picks alone.
TEST(DelayTimeJobBigDataSweep, QualityCountsTheGeometryErrorOfEveryBranch)
{
    Sweeps f(5200, 1, false);
    DelayTimeJob_BigData_Thread& w = *f.workers[0];
    capture([&] { w.computeQuality(); });
    int64_t branch2 = 0;
    for (const bool shot : {true, false})
        for (int32_t r = 0; r < (shot ? kShots : kStations); ++r) {
            const auto sum = [&](int32_t slot, int32_t b) { return shot ? w.shotSum(slot, b, r) : w.stationSum(slot, b, r); };
            EXPECT_EQ(sum(DT_Sum::GeomN, 1), sum(DT_Sum::Count, 1) + sum(DT_Sum::Count, 2)) << shot << " row " << r;
            EXPECT_EQ(sum(DT_Sum::GeomN, 2), 0.0f);
            branch2 += static_cast<int64_t>(sum(DT_Sum::Count, 2));
        }
    EXPECT_GT(branch2, 100);
}

// A worker left with no picks and a job with a worker whose views are not the shared ones:
// the first sweeps nothing, the second packs its own positions for the crude pass and adds its
// sums into the wrappers its views show.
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
    for (auto* w : {f.ws.get(), f.wr.get(), other.ws.get(), other.wr.get()})
        w->clearSums();
    capture([&] { DelayTimeJob_BigData::runSweep(threads, f.workers, &DelayTimeJob_BigData_Thread::computeDT, shots, stations); });
    EXPECT_EQ(empty->m_pickCount, 0.0);
    EXPECT_FALSE(empty->passKeptSums());
    DT_TableWrapper_Dataset sh(f.ws.get()), st(f.wr.get()), otherSh(other.ws.get()), otherSt(other.wr.get());
    std::vector<RefSums> shotParts, stationParts;
    for (size_t k = 0; k < 3; ++k) {
        auto& w = f.workers[k];
        Reference ref(*w, k < 2 ? sh : otherSh, k < 2 ? st : otherSt);
        ref.computeDT(40, false);
        EXPECT_EQ(w->m_pickCount, ref.pickCount);
        if (k < 2) {
            shotParts.push_back(ref.shots);
            stationParts.push_back(ref.stations);
            continue;
        }
        EXPECT_TRUE(wrapperBits(*other.ws, allSlots())
                    == addedAsOneTotal(other.ws->m_rowCount, allSlots(), std::vector<RefSums>{ref.shots}, fromZero,
                                       Scales(shots.records(0))));
        EXPECT_TRUE(wrapperBits(*other.wr, allSlots())
                    == addedAsOneTotal(other.wr->m_rowCount, allSlots(), std::vector<RefSums>{ref.stations}, fromZero,
                                       Scales(shots.records(0))));
    }
    EXPECT_TRUE(wrapperBits(*f.ws, allSlots())
                == addedAsOneTotal(f.ws->m_rowCount, allSlots(), shotParts, fromZero, Scales(shots.records(0))));
    EXPECT_TRUE(wrapperBits(*f.wr, allSlots())
                == addedAsOneTotal(f.wr->m_rowCount, allSlots(), stationParts, fromZero, Scales(shots.records(0))));
    capture([&] {
        DelayTimeJob_BigData::runSweep(threads, f.workers, &DelayTimeJob_BigData_Thread::computeCrudeVelocities, shots, stations);
    });
    for (size_t k = 0; k < 3; ++k) {
        auto& w = f.workers[k];
        EXPECT_FALSE(w->m_failed) << w->m_failure;
        DT_TableWrapper_Dataset viewSh(k < 2 ? f.ws.get() : other.ws.get()), viewSt(k < 2 ? f.wr.get() : other.wr.get());
        Reference ref(*w, viewSh, viewSt);
        const auto& tables = k < 2 ? f : other;
        std::map<int32_t, std::shared_ptr<VelocityGrid_DT>> grids;
        for (int32_t b = 1; b <= kBranches; ++b)
            grids[b] = VelocityGrid_DT::instance(tables.shots, tables.stations, 400, b, 0);
        ref.computeCrude(grids);
        expectSameGrids(*w, grids);
    }
}

// A sweep takes its threads from the work, each taking a fixed share of the workers: a small merge's sweep
// starts no thread beside the caller's, and on 1, 2, 3 or 15 threads the job's sums, every
// worker's counters and coarse grids are the same bits.
TEST(DelayTimeJobBigDataSweep, ThreadsFromTheWorkGiveTheSameSums)
{
    using W = DelayTimeJob_BigData_Thread;
    {
        Sweeps f(5200, 3, false);
        DelayTimeJob_Pool threads;
        DelayTimeJob_BigData_Rows shots, stations;
        f.ws->clearSums();
        f.wr->clearSums();
        capture([&] { DelayTimeJob_BigData::runSweep(threads, f.workers, &W::computeDT, shots, stations); });
        EXPECT_EQ(threads.threads(), 0);
        DT_TableWrapper_Dataset sh(f.ws.get()), st(f.wr.get());
        std::vector<RefSums> shotParts, stationParts;
        for (auto& w : f.workers) {
            Reference ref(*w, sh, st);
            ref.computeDT(w->m_weightScale, false);
            shotParts.push_back(ref.shots);
            stationParts.push_back(ref.stations);
        }
        const Scales scales(shots.records(0));
        EXPECT_TRUE(wrapperBits(*f.ws, allSlots()) == addedAsOneTotal(f.ws->m_rowCount, allSlots(), shotParts, fromZero, scales));
        EXPECT_TRUE(wrapperBits(*f.wr, allSlots()) == addedAsOneTotal(f.wr->m_rowCount, allSlots(), stationParts, fromZero, scales));
    }

    // Everything a sweep leaves: the job's sums, and each worker's counters and grid, as bits.
    const auto state = [](Sweeps& f) {
        std::vector<uint64_t> out = wrapperBits(*f.ws, allSlots());
        const auto stations = wrapperBits(*f.wr, allSlots());
        out.insert(out.end(), stations.begin(), stations.end());
        for (auto& w : f.workers) {
            for (const double d : {w->m_sumError, w->m_sumWeight, w->m_pickCount})
                out.push_back(doubleBits(d));
            out.push_back(static_cast<uint64_t>(w->m_noVelocity));
            for (int32_t b = 1; b <= kBranches; ++b) {
                auto grid = w->m_crudeGrids[b]->get("CrudeSumXT");
                for (int32_t i = 0; i < grid->m_length1; ++i)
                    for (int32_t j = 0; j < grid->m_length2; ++j)
                        out.push_back(doubleBits(grid->m_data[i][j]));
            }
        }
        return out;
    };
    std::vector<std::vector<uint64_t>> results;
    for (const int cap : {1, 2, 3, 15}) {
        SCOPED_TRACE(cap);
        const CapOverride limit(cap);
        Sweeps f(5200, 15, false);
        DelayTimeJob_Pool threads;
        DelayTimeJob_BigData_Rows shots, stations;
        std::vector<uint64_t> all;
        capture([&] {
            for (auto& w : f.workers) {
                w->m_weightScale = 66.7;
                w->m_lastIteration = true;
            }
            for (void (W::*pass)() : {&W::computeDT, &W::computeV_UseShtStation, &W::computeV_Gradient, &W::computeQuality,
                                      &W::computeCrudeVelocities}) {
                f.ws->clearSums();
                f.wr->clearSums();
                DelayTimeJob_BigData::runSweep(threads, f.workers, pass, shots, stations, 1);
                const auto now = state(f);
                all.insert(all.end(), now.begin(), now.end());
            }
        });
        EXPECT_EQ(threads.threads(), std::min(cap, BoundedRunner::cap()) - 1);
        // The records are the threads', one set each, not the workers'.
        EXPECT_EQ(shots.threadCount(), std::min(cap, BoundedRunner::cap()));
        EXPECT_EQ(stations.threadCount(), std::min(cap, BoundedRunner::cap()));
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
        for (const Pass pass : {Pass::DT, Pass::V, Pass::Gradient, Pass::DTLast, Pass::Quality, Pass::Crude})
            checkPass(f, pass, pool);
    EXPECT_TRUE(narrow.picksInMemory() && narrow.picksNarrow());
    EXPECT_TRUE(wide.picksInMemory() && !wide.picksNarrow());
    EXPECT_TRUE(widest.picksInMemory() && !widest.picksNarrow());
}

// The sweep adds its workers' sums into the wrappers' as one exact total of whole steps, on 1, 2,
// 3 or 15 threads: each slot of the wrappers is its value of their own plus the workers'
// single-precision sums each to the nearest step, the same bits whichever thread took which
// worker; the steps are fine enough that the total is the workers' exact sum to far below a
// float's rounding, and coarse enough that no sum of the sweep's picks overflows.
TEST(DelayTimeJobBigDataSweep, WorkerSumsAddedAsOneExactTotalOnAnyThreadCount)
{
    using W = DelayTimeJob_BigData_Thread;
    Sweeps f(5200, 7, false);
    const std::vector<int32_t> slotList = {DT_Sum::SumDT, DT_Sum::SumW, DT_Sum::SumErr, DT_Sum::Count};
    // Each worker's sums as it keeps them alone.
    struct Kept {
        std::vector<float> shots, stations;
        int32_t shotRows = 0, stationRows = 0;
        float at(const std::vector<float>& v, int32_t rows, int32_t slot, int32_t b, int32_t r) const
        {
            return v[(static_cast<size_t>(slot) * (kBranches + 1) + static_cast<size_t>(b)) * static_cast<size_t>(rows)
                     + static_cast<size_t>(r)];
        }
    };
    std::vector<Kept> kept;
    capture([&] {
        for (auto& worker : f.workers) {
            worker->computeDT();
            Kept k;
            k.shotRows = f.ws->m_rowCount;
            k.stationRows = f.wr->m_rowCount;
            for (const bool shot : {true, false}) {
                const int32_t rows = shot ? k.shotRows : k.stationRows;
                std::vector<float>& v = shot ? k.shots : k.stations;
                v.assign(static_cast<size_t>(DT_TableWrapper_Merge::SumCount) * (kBranches + 1) * static_cast<size_t>(rows), 0.0f);
                for (int32_t slot = 0; slot < DT_TableWrapper_Merge::SumCount; ++slot)
                    for (int32_t b = 1; b <= kBranches; ++b)
                        for (int32_t r = 0; r < rows; ++r)
                            v[(static_cast<size_t>(slot) * (kBranches + 1) + static_cast<size_t>(b)) * static_cast<size_t>(rows)
                              + static_cast<size_t>(r)] = shot ? worker->shotSum(slot, b, r) : worker->stationSum(slot, b, r);
            }
            kept.push_back(std::move(k));
        }
    });
    std::vector<std::function<float(int32_t, int32_t, int32_t)>> shotParts, stationParts;
    for (const Kept& k : kept) {
        shotParts.push_back([&k](int32_t slot, int32_t b, int32_t r) { return k.at(k.shots, k.shotRows, slot, b, r); });
        stationParts.push_back([&k](int32_t slot, int32_t b, int32_t r) { return k.at(k.stations, k.stationRows, slot, b, r); });
    }
    // The wrappers' sums start from values of their own, which the adds go on from: large and
    // of full precision, so that adding the workers' sums one by one would round, where one total
    // rounds once.
    const auto origin = [](int32_t slot, int32_t r) { return 1e6 * std::sqrt(r + 2.0) + slot; };
    const auto start = [&](DT_TableWrapper_Merge& w) {
        for (const int32_t slot : slotList)
            for (int32_t b = 1; b <= kBranches; ++b)
                for (int32_t r = 0; r < w.m_rowCount; ++r)
                    w.sum(slot, b, r) = origin(slot, r);
    };
    std::vector<uint64_t> wantShots, wantStations;
    // The workers' sums reach every slot, so that a lost or repeated worker shows.
    int64_t nonZero = 0;
    for (const Kept& k : kept)
        for (int32_t r = 0; r < kStations; ++r)
            nonZero += k.at(k.stations, k.stationRows, DT_Sum::SumDT, 1, r) != 0 ? 1 : 0;
    EXPECT_GT(nonZero, kStations);
    for (const int cap : {1, 2, 3, 15}) {
        SCOPED_TRACE(cap);
        const CapOverride limit(cap);
        start(*f.ws);
        start(*f.wr);
        DelayTimeJob_Pool threads;
        DelayTimeJob_BigData_Rows shots, stations;
        capture([&] { DelayTimeJob_BigData::runSweep(threads, f.workers, &W::computeDT, shots, stations, 1); });
        EXPECT_EQ(threads.threads(), std::min(cap, BoundedRunner::cap()) - 1);
        if (wantShots.empty()) {
            const Scales scales(shots.records(0));
            int64_t picks = 0;
            for (auto& w : f.workers)
                picks += w->m_rowCount;
            for (const int32_t slot : slotList) {
                const double step = 1 / scales(slot);
                // The pass's terms: a count, weights of at most 1, estimates of at most 2000 ms,
                // misfits; a step of a count is a pick.
                EXPECT_LE(step, slot == DT_Sum::Count ? 1.0 : 0x1p-30) << slot;
                const double largest = slot == DT_Sum::Count || slot == DT_Sum::SumW ? 1 : slot == DT_Sum::SumDT ? 2000 : 65536;
                EXPECT_LT(static_cast<double>(picks) * largest * scales(slot), 0x1p62) << slot;
            }
            wantShots = addedAsOneTotal(f.ws->m_rowCount, slotList, shotParts, origin, scales);
            wantStations = addedAsOneTotal(f.wr->m_rowCount, slotList, stationParts, origin, scales);
            // Against the workers' sums added one after the other in double precision: as close
            // as the steps' rounding of seven floats allows.
            for (int32_t r = 0; r < kStations; ++r) {
                double inOrder = origin(DT_Sum::SumDT, r);
                for (const auto& part : stationParts)
                    inOrder += static_cast<double>(part(DT_Sum::SumDT, 1, r));
                EXPECT_NEAR(f.wr->sum(DT_Sum::SumDT, 1, r), inOrder, 1e-9 + 4e-16 * std::fabs(inOrder)) << r;
            }
        }
        EXPECT_TRUE(wrapperBits(*f.ws, slotList) == wantShots);
        EXPECT_TRUE(wrapperBits(*f.wr, slotList) == wantStations);
    }
    // A small merge's sweep and adds start no thread beside the caller's.
    DelayTimeJob_Pool threads;
    DelayTimeJob_BigData_Rows shots, stations;
    capture([&] { DelayTimeJob_BigData::runSweep(threads, f.workers, &W::computeDT, shots, stations); });
    EXPECT_EQ(threads.threads(), 0);
}

// A pick three million seconds late gives its rows misfit sums far beyond what the sweep's
// fixed point was made for: the sweep runs once more at a bound that holds them, so the job's
// sums are the reference's in whole steps, not cut at the bound, the same bits on 1, 3 or 15
// threads.
TEST(DelayTimeJobBigDataSweep, SumsBeyondTheirBoundRunTheSweepAgainAtABoundThatHoldsThem)
{
    using W = DelayTimeJob_BigData_Thread;
    std::vector<std::vector<uint64_t>> results;
    for (const int cap : {1, 3, 15}) {
        SCOPED_TRACE(cap);
        const CapOverride limit(cap);
        Sweeps f(5200, 3, false);
        for (int64_t row = 0; row < f.workers[1]->m_rowCount; row += 50)
            f.workers[1]->m_picks->putFloat(row, f.workers[1]->m_pickColumn, 3e9f);
        for (auto& w : f.workers)
            w->m_weightScale = 66.7;
        f.ws->clearSums();
        f.wr->clearSums();
        DelayTimeJob_Pool threads;
        DelayTimeJob_BigData_Rows shots, stations;
        capture([&] { DelayTimeJob_BigData::runSweep(threads, f.workers, &W::computeDT, shots, stations, 1); });
        DT_TableWrapper_Dataset sh(f.ws.get()), st(f.wr.get());
        std::vector<RefSums> shotParts, stationParts;
        float largest = 0;
        for (auto& w : f.workers) {
            Reference ref(*w, sh, st);
            ref.computeDT(66.7, false);
            EXPECT_EQ(std::memcmp(&w->m_sumError, &ref.sumError, sizeof(double)), 0);
            for (int32_t r = 0; r < kShots; ++r)
                largest = std::max(largest, ref.shots(DT_Sum::SumErr, 1, r));
            shotParts.push_back(ref.shots);
            stationParts.push_back(ref.stations);
        }
        // Far beyond a slice's picks times the misfits' own bound.
        EXPECT_GT(largest, 1e9f);
        EXPECT_GT(largest, 1800 * W::MisfitBound);
        const Scales scales(shots.records(0));
        EXPECT_LT(scales(DT_Sum::SumErr), DelayTimeJob_FixedPoint::scaleFor(5200, W::MisfitBound));
        EXPECT_TRUE(wrapperBits(*f.ws, allSlots()) == addedAsOneTotal(f.ws->m_rowCount, allSlots(), shotParts, fromZero, scales));
        EXPECT_TRUE(wrapperBits(*f.wr, allSlots()) == addedAsOneTotal(f.wr->m_rowCount, allSlots(), stationParts, fromZero, scales));
        double most = 0;
        for (int32_t r = 0; r < kShots; ++r)
            most = std::max(most, f.ws->sum(DT_Sum::SumErr, 1, r));
        EXPECT_GE(most, static_cast<double>(largest));
        results.push_back(wrapperBits(*f.ws, allSlots()));
        const auto more = wrapperBits(*f.wr, allSlots());
        results.back().insert(results.back().end(), more.begin(), more.end());
    }
    for (size_t k = 1; k < results.size(); ++k)
        EXPECT_TRUE(results[k] == results[0]) << k;
}

// A slice whose picks reach shots 10 to 14 and stations 100 to 149 only: its pass fills and keeps
// the records of those rows alone, so that a thread's memory follows the rows its slices reach,
// and its sums are still the reference's; a thread that takes it alone keeps integer sums of those
// rows, one that takes both slices of every row the two reach.
TEST(DelayTimeJobBigDataSweep, RecordsHoldTheRowsTheSlicesReach)
{
    using W = DelayTimeJob_BigData_Thread;
    Sweeps f(5200, 2, false);
    W& narrow = *f.workers[0];
    for (int64_t row = 0; row < narrow.m_rowCount; ++row) {
        narrow.m_picks->putInt32(row, narrow.m_shotRowColumn, static_cast<int32_t>(10 + row % 5));
        narrow.m_picks->putInt32(row, narrow.m_stationRowColumn, static_cast<int32_t>(100 + row % 50));
    }
    for (auto& w : f.workers)
        w->m_weightScale = 66.7;
    capture([&] { narrow.computeDT(); });
    EXPECT_EQ(narrow.passRecords(true)->filledLo(), 10);
    EXPECT_EQ(narrow.passRecords(true)->filledHi(), 15);
    EXPECT_EQ(narrow.passRecords(false)->filledLo(), 100);
    EXPECT_EQ(narrow.passRecords(false)->filledHi(), 150);
    DT_TableWrapper_Dataset sh(f.ws.get()), st(f.wr.get());
    {
        Reference ref(narrow, sh, st);
        ref.computeDT(66.7, false);
        EXPECT_GT(ref.pickCount, 1000.0);
        expectWorkerSums(narrow, ref);
    }
    std::vector<RefSums> shotParts, stationParts;
    for (auto& w : f.workers) {
        Reference ref(*w, sh, st);
        ref.computeDT(66.7, false);
        shotParts.push_back(ref.shots);
        stationParts.push_back(ref.stations);
    }
    for (const int cap : {2, 1}) {
        SCOPED_TRACE(cap);
        const CapOverride limit(cap);
        f.ws->clearSums();
        f.wr->clearSums();
        DelayTimeJob_Pool threads;
        DelayTimeJob_BigData_Rows shots, stations;
        capture([&] { DelayTimeJob_BigData::runSweep(threads, f.workers, &W::computeDT, shots, stations, 1); });
        const bool alone = std::min(cap, BoundedRunner::cap()) > 1;
        EXPECT_EQ(shots.records(0).sumsLo(), alone ? 10 : 0);
        EXPECT_EQ(shots.records(0).sumsHi(), alone ? 15 : kShots);
        EXPECT_EQ(stations.records(0).sumsLo(), alone ? 100 : 0);
        EXPECT_EQ(stations.records(0).sumsHi(), alone ? 150 : kStations);
        const Scales scales(shots.records(0));
        EXPECT_TRUE(wrapperBits(*f.ws, allSlots()) == addedAsOneTotal(f.ws->m_rowCount, allSlots(), shotParts, fromZero, scales));
        EXPECT_TRUE(wrapperBits(*f.wr, allSlots()) == addedAsOneTotal(f.wr->m_rowCount, allSlots(), stationParts, fromZero, scales));
    }
}
