/*
 * Checks the tomography worker on a small synthetic line whose velocity grows linearly with depth,
 * so that travel times have a closed form to compare with. The helpers build point tables, a model
 * and a pick table on disk, and join them into a worker that run_VNS drives. A run leaves results
 * in two places: statistics per point in the worker's own clones of the shot and station tables,
 * and volumes and error sums in the model, which several workers may share. The caller clears
 * those model sums before a pass whose totals are checked. The other tests cover the split of
 * picks into shares and the refilling of model copies.
 */
#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "Job/TomoVNS/TomoVNSJob_CPU_Model.h"
#include "Job/TomoVNS/TomoJob_Settings.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// One shot at the origin and stations along the x axis, all at elevation 100.
std::shared_ptr<Table> pointTable(const std::string& name, const std::vector<double>& xs)
{
    // Asking for a column by name and type creates it in the new table and gives its index. IDs
    // start at 1 while rows start at 0, so an ID is never equal to its row.
    auto t = Table::instance(name, xs.size());
    const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    const auto e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    const auto z = static_cast<size_t>(t->column_index("Elevation", DataType::Float64));
    for (size_t r = 0; r < xs.size(); ++r) {
        t->putInt64(r, id, 1 + static_cast<int64_t>(r));
        t->putDouble(r, e, xs[r]);
        t->putDouble(r, n, 0);
        t->putDouble(r, z, 100);
    }
    return t;
}

// 73 × 3 covered nodes of spacing 100 along x (nearest traced offset 150), 30 levels to 3000.
std::shared_ptr<TomoVNS> lineModel(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(-100, -100, 100, 0, 75, 3);
    auto cover = grid->arrayBool2D_get("RayPath_Coverage", false);
    for (int i = 0; i < 75; ++i)
        for (int j = 0; j < 3; ++j)
            cover->put(i, j, true);
    auto depths = Array_Float_1D::instance(30);
    depths->confirm_length(30);
    // Evenly spaced levels: k = 0 gives 0, k = 29 gives 3000, a step of about 103.4.
    for (int k = 0; k < 30; ++k)
        depths->put(static_cast<uint64_t>(k), static_cast<float>(3000.0 * k / 29));
    std::shared_ptr<TomoVNS> m;
    capture([&] { m = std::make_shared<TomoVNS>("", "W", shots, stations, grid, depths); });
    auto s = m->threeD_Get("Slowness");
    auto z = m->threeD_Get("NodeZ");
    // Slowness in ms per unit of distance for a velocity of 1500 + 0.8 × depth below the column's
    // top node: about 0.667 at the top and 1000 / 3900 ≈ 0.256 at depth 3000. The closed-form
    // times in the tests use the same 1500 and 0.8, so the three places must change together.
    for (int i = 0; i < 75; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 30; ++k)
                s->put(i, j, k, static_cast<float>(1000 / (1500 + 0.8 * (z->get(i, j, 0) - z->get(i, j, k)))));
    // The returned volumes are dropped; the calls are made for their effect on the model, before
    // it is cloned or handed to a worker.
    for (const char* name : {"Weight", "Change", "Count", "Error"})
        m->threeD_Get(name);
    return m;
}

// The rows are zero-based positions in the shot and station tables, not the IDs stored there; the
// pick is a time in ms.
struct Pick {
    int32_t shotRow, stationRow;
    double pick;
};

// Writes the picks to a disk table in the given folder. Offset and Azimuth are declared but get no
// values here, so the offset rules tested below have to come from the shot and station
// coordinates.
std::shared_ptr<DiskTable> pickTable(const std::string& folder, const std::vector<Pick>& picks)
{
    auto d = DiskTable::instance(folder, false);
    for (const auto& [name, type] : {std::pair{"ShotRow", 1}, {"StationRow", 1}, {"Offset", 4}, {"Azimuth", 4},
                                     {"Pick", 4}})
        d->construct_addColumn(name, type);
    d->construct_finishedAddingColumns();
    auto t = Table::instance("Trace", picks.size());
    const auto s = static_cast<size_t>(t->column_index("ShotRow", DataType::Int32));
    const auto r = static_cast<size_t>(t->column_index("StationRow", DataType::Int32));
    const auto p = static_cast<size_t>(t->column_index("Pick", DataType::FloatIEEE));
    for (size_t i = 0; i < picks.size(); ++i) {
        t->putInt64(i, s, picks[i].shotRow);
        t->putInt64(i, r, picks[i].stationRow);
        t->putDouble(i, p, picks[i].pick);
    }
    // Without picks no rows are added, but the columns are still declared and saved: this is how
    // an empty share is made.
    if (!picks.empty())
        d->construct_addTable(t);
    d->saveInfo();
    return d;
}

std::shared_ptr<TomoVNSJob_CPU_Model> worker(const std::shared_ptr<TomoVNS>& model, const std::shared_ptr<DiskTable>& picks)
{
    auto w = std::make_shared<TomoVNSJob_CPU_Model>();
    w->m_model = model;
    // Cloned so that each worker writes its statistics into tables of its own, while the model
    // itself is shared by pointer.
    w->m_shotTable = model->m_shotTable->clone();
    w->m_stationTable = model->m_stationTable->clone();
    w->m_diskTable = picks;
    return w;
}

// The casts are needed because column_index, given a type, can add a column and so is not a const
// call. The tables passed in are not const objects themselves, which keeps the casts valid.
double column(const Table& t, const char* name, size_t row)
{
    return const_cast<Table&>(t).getDouble(row, static_cast<size_t>(const_cast<Table&>(t).column_index(name, DataType::Float64)));
}

} // namespace

TEST(TomoVNSJobShares, ConsecutiveBlocksCoverEveryRowOnce)
{
    // Ten rows over four workers: three blocks of 3, and the last worker takes the 1 left.
    const std::pair<int64_t, int64_t> want[] = {{0, 3}, {3, 3}, {6, 3}, {9, 1}};
    for (int k = 0; k < 4; ++k) {
        int64_t first = 0, count = 0;
        TomoVNSJob_CPU::pickShare(10, 1, 0, 4, k, first, count);
        EXPECT_EQ(std::pair(first, count), want[k]) << k;
    }
    for (const int64_t rows : {0, 1, 10, 97, 1000})
        for (const int ranks : {1, 2, 3})
            for (const int workers : {1, 4, 6}) {
                // A multiset keeps repeats, so a row given to two workers shows up twice. The
                // right total together with one hit for each row rules out gaps, overlaps and rows
                // out of range. With 1 row and 3 × 6 shares, 17 shares must be empty.
                std::multiset<int64_t> seen;
                for (int r = 0; r < ranks; ++r)
                    for (int k = 0; k < workers; ++k) {
                        int64_t first = 0, count = 0;
                        TomoVNSJob_CPU::pickShare(rows, ranks, r, workers, k, first, count);
                        for (int64_t i = first; i < first + count; ++i)
                            seen.insert(i);
                    }
                ASSERT_EQ(static_cast<int64_t>(seen.size()), rows) << rows << " " << ranks << " " << workers;
                for (int64_t i = 0; i < rows; ++i)
                    EXPECT_EQ(seen.count(i), 1u) << i;
            }
}

TEST(TomoVNSJobWorker, OffsetRulesAndPicksOfNoWeight)
{
    TempDir dir;
    const std::vector<double> xs = {100, 3999, 4000, 5500, 7000, 7001, 2000};
    auto model = lineModel(pointTable("Shot", {0}), pointTable("Station", xs));
    // Time in ms between two surface points when velocity is 1500 + 0.8 × depth; 0.64 is 0.8
    // squared. An offset of 2000 gives about 1277 ms, which is why the 3 ms pick there is far off.
    // The ray to 7000 turns near depth 2100, within the model's 3000.
    auto time = [](double x) { return 1000 * std::acosh(1 + 0.64 * x * x / (2 * 1500.0 * 1500.0)) / 0.8; };
    std::vector<Pick> picks;
    for (int r = 0; r < 6; ++r)
        picks.push_back({0, r, time(xs[static_cast<size_t>(r)])});
    picks.push_back({0, 6, 3.0}); // a 3 ms pick at 2000
    auto w = worker(model, pickTable(dir.str() + "/picks", picks));
    // Both limits belong to the excluded range: 4000 and 7000 are dropped, 3999 and 7001 stay.
    w->m_excludeOffset = true;
    w->m_excludeMinOffset = 4000;
    w->m_excludeMaxOffset = 7000;
    model->analysis_ClearSums(false);
    capture([&] { w->run_VNS(); });
    ASSERT_TRUE(w->m_finished);

    // A cleared count or weight reads 1e-10 rather than 0, so the tight tolerance tells an
    // untouched station from one that took a pick.
    const Table& st = *w->m_stationTable;
    // 100 is nearer than 1.5 spacings; 4000, 5500 and 7000 lie in the excluded range.
    for (size_t r : {0u, 2u, 3u, 4u})
        EXPECT_NEAR(column(st, "VNS_Count", r), 1e-10, 1e-12) << r;
    // The 30 ms leave room for the difference between the exact times and those traced through the
    // gridded model.
    for (size_t r : {1u, 5u}) {
        EXPECT_NEAR(column(st, "VNS_Count", r), 1, 1e-9) << r;
        EXPECT_GT(column(st, "VNS_Weight", r), 0) << r;
        EXPECT_LT(std::fabs(column(st, "VNS_Residual", r)), 30) << r;
    }
    // The 3 ms pick counts with weight 0.
    EXPECT_NEAR(column(st, "VNS_Count", 6), 1, 1e-9);
    EXPECT_NEAR(column(st, "VNS_Weight", 6), 1e-10, 1e-12);
    // The three are the stations at 3999, 7001 and 2000; the pick of no weight is counted too.
    EXPECT_NEAR(model->m_errorCount, 3, 1e-9);
    EXPECT_NEAR(column(*w->m_shotTable, "VNS_Count", 0), 3, 1e-9);

    // An empty share finishes with the cleared statistics.
    auto empty = worker(model, pickTable(dir.str() + "/empty", {}));
    capture([&] { empty->run_VNS(); });
    EXPECT_TRUE(empty->m_finished);
    // Row 1 counted a pick in the first worker's table; the cleared value here shows that this
    // worker has its own clone.
    EXPECT_NEAR(column(*empty->m_stationTable, "VNS_Count", 1), 1e-10, 1e-12);
    EXPECT_EQ(column(*empty->m_stationTable, "VNS_Error", 1), 0);
}

TEST(TomoVNSJobWorker, SixWorkersOnOneCopyAddUpToOneWorker)
{
    TempDir dir;
    std::vector<double> xs;
    for (double x = 200; x <= 7000; x += 50)
        xs.push_back(x);
    auto shots = pointTable("Shot", {0, 300, 600});
    auto stations = pointTable("Station", xs);
    auto model = lineModel(shots, stations);
    std::vector<Pick> picks;
    for (int s = 0; s < 3; ++s)
        for (size_t r = 0; r < xs.size(); ++r) {
            // Offsets up to 200 are skipped, which keeps the picks clear of the near-offset limit
            // of 150. The times are made 5 % late so that residuals, and with them the summed
            // volumes, are not near zero.
            const double x = std::fabs(xs[r] - 300.0 * s);
            if (x > 200)
                picks.push_back({s, static_cast<int32_t>(r), 1.05 * 1000 * std::acosh(1 + 0.64 * x * x / 4.5e6) / 0.8});
        }

    // One worker over every pick.
    auto single = model->clone(true);
    single->analysis_ClearSums(false);
    auto one = worker(single, pickTable(dir.str() + "/all", picks));
    capture([&] { one->run_VNS(); });

    // Six workers sharing one copy, each on a block of the picks.
    auto shared = model->clone(true);
    // Cleared once, before any thread starts: the six add into the same sums, and a later clear
    // would lose what others had added.
    shared->analysis_ClearSums(false);
    std::vector<std::shared_ptr<TomoVNSJob_CPU_Model>> six;
    for (int k = 0; k < 6; ++k) {
        int64_t first = 0, count = 0;
        TomoVNSJob_CPU::pickShare(static_cast<int64_t>(picks.size()), 1, 0, 6, k, first, count);
        six.push_back(worker(shared, pickTable(dir.str() + "/w" + std::to_string(k),
                                               {picks.begin() + first, picks.begin() + first + count})));
    }
    // The threads hold raw pointers, so the vector of workers must outlive the joins; results are
    // read only after them.
    capture([&] {
        std::vector<std::thread> threads;
        for (auto& w : six)
            threads.emplace_back(&TomoVNSJob_CPU_Model::run_VNS, w.get());
        for (auto& t : threads)
            t.join();
    });
    for (const auto& w : six)
        ASSERT_TRUE(w->m_finished);

    // The count adds whole picks and must agree closely. The other sums get a relative tolerance,
    // since threads add in a varying order and rounding follows it.
    EXPECT_NEAR(shared->m_errorCount, single->m_errorCount, 1e-9);
    EXPECT_NEAR(shared->m_errorSumAbs, single->m_errorSumAbs, 1e-4 * single->m_errorSumAbs);
    EXPECT_NEAR(shared->m_errorSumWeight, single->m_errorSumWeight, 1e-4 * single->m_errorSumWeight);
    for (const char* name : {"Weight", "Change", "Count", "Error"}) {
        auto a = shared->threeD_Get(name);
        auto b = single->threeD_Get(name);
        // The difference is summed over the volume and compared with the volume's total, so a tiny
        // cell cannot fail the test alone.
        double sumA = 0, sumB = 0, diff = 0;
        for (int i = 0; i < a->size1(); ++i)
            for (int j = 0; j < a->size2(); ++j)
                for (int k = 0; k < a->size3(); ++k) {
                    sumA += std::fabs(a->get(i, j, k));
                    sumB += std::fabs(b->get(i, j, k));
                    diff += std::fabs(a->get(i, j, k) - b->get(i, j, k));
                }
        // Two volumes of zeros would agree trivially; this stops the test from passing that way.
        ASSERT_GT(sumB, 0) << name;
        EXPECT_LE(diff, 1e-4 * sumB) << name << " " << sumA << " " << sumB;
    }
}

TEST(TomoVNSJobCopies, RefilledSideBySideTheyHoldTheModelsSlownessAndNoSums)
{
    auto shots = pointTable("Shot", {0, 300});
    auto stations = pointTable("Station", {400, 800, 1200});
    auto model = lineModel(shots, stations);
    std::vector<std::shared_ptr<TomoVNS>> copies;
    for (int c = 0; c < 5; ++c)
        copies.push_back(model->clone(true));
    // The model moves on after the copies were made, and the copies carry a pass's sums.
    auto s = model->threeD_Get("Slowness");
    // Only the middle plane changes, by a factor from 1 to 1.01: i = 2, k = 3 gives 17 % 11 = 6,
    // so 1.006. Where the factor is 1, the added 1e-7 still exceeds a float's step near 0.667
    // (about 6e-8), so those nodes change too.
    for (int i = 0; i < 75; ++i)
        for (int k = 0; k < 30; ++k)
            s->put(i, 1, k, s->get(i, 1, k) * (1.0f + 0.001f * static_cast<float>((i * 7 + k) % 11)) + 1e-7f);
    for (auto& copy : copies) {
        for (const char* name : {"Weight", "Change", "Count", "Error"})
            copy->threeD_Get(name)->put(3, 1, 4, 2.5f);
        copy->m_errorCount = 40;
        copy->m_errorSumAbs = 7;
    }
    tomoSettings_refreshCopies(copies, *model, false);
    // Mismatches go into one total, so a failure gives one message instead of thousands.
    int64_t differ = 0;
    for (auto& copy : copies) {
        auto cs = copy->threeD_Get("Slowness");
        for (int i = 0; i < 75; ++i)
            for (int j = 0; j < 3; ++j) {
                const float a = s->get(i, j, 0), b = cs->get(i, j, 0);
                // Compares the bits, since == would take 0.0 and -0.0 as equal.
                differ += std::memcmp(&a, &b, sizeof a) != 0;
                for (int k = 0; k < 30; ++k) {
                    const float x = s->get(i, j, k), y = cs->get(i, j, k);
                    differ += std::memcmp(&x, &y, sizeof x) != 0;
                    for (const char* name : {"Weight", "Change", "Count", "Error"})
                        differ += copy->threeD_Get(name)->get(i, j, k) != 0.0f;
                }
            }
        // The cleared error count is exactly 1e-20, not 0, unlike the sum checked next.
        EXPECT_EQ(copy->m_errorCount, 1e-20);
        EXPECT_EQ(copy->m_errorSumAbs, 0);
    }
    EXPECT_EQ(differ, 0);
}
