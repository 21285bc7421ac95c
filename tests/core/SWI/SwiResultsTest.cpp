// Inversion results: the results file, the point, bin, depth, grid and profile interpolations,
// and the lock contract the batch inversion job relies on.

#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/swi_forward_computation_wrapper.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Geometry/Line.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "RecordBytes.h"
#include "SwiFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Builds a model of n layers over a base, so the velocity and density arrays hold n + 1 values.
// Shear velocity rises by 100 per layer from base, and the tests count on compressional velocity
// being twice that. With n 2 and base 200, Vs is 200, 300, 400 and the first thickness is 5.2, so
// two models with different bases differ in every value being averaged.
std::shared_ptr<SWI_Inversion_Results_Shot> layered(int64_t id, double x, double y, int n, double base,
                                                    double averageError = 0)
{
    auto m = swiModel(n, [base](int i) { return 5 + i + base / 1000; }, [base](int i) { return base + 100 * i; }, 2, 1800);
    m->ShotID = id;
    m->X = x;
    m->Y = y;
    m->AverageError = averageError;
    // The bound is inclusive to reach the entry below the last layer. A different density per
    // index makes a shifted copy show up in a comparison.
    for (int i = 0; i <= n; ++i)
        m->Rho->m_data[i] = 1800 + i;
    return m;
}

// Writes the file layout by hand, in the order the reader expects: magic, version, options holding
// N, model count, then the models. A negative count stands for the true number of shots; any other
// value is written as given, which lets a test promise more models than follow.
Bytes resultsFile(int32_t n, const std::vector<std::shared_ptr<SWI_Inversion_Results_Shot>>& shots,
                  int32_t count = -1)
{
    auto b = Buffer::instance(64);
    b->putInt32(9283333);
    b->putInt32(1000);
    auto options = DataStore::instance();
    options->value_putInt32("N", n);
    options->value_put("Units", "Meters");
    options->serialize(b);
    b->putInt32(count < 0 ? static_cast<int32_t>(shots.size()) : count);
    for (const auto& s : shots)
        s->serialize(b);
    return written(b);
}

// Writes the bytes under the test's temporary directory and returns the path, so dir has to
// outlive each use of that path.
std::string saved(const TempDir& dir, const Bytes& bytes, const std::string& name = "run")
{
    const std::string path = (dir / name).string();
    auto b = std::make_shared<Buffer>(bytes.data(), bytes.size());
    b->m_position = bytes.size();
    QuandorFileSystem::singleton().buffer_save(path, b, true);
    return path;
}

// Fills a collection without going through a file. The coordinate ranges are not touched, so a
// test that wants grids must expand them itself, and n must agree with the layer count of the
// shots.
std::shared_ptr<SWI_Inversion_Results_Collection> inMemory(int n,
                                                           const std::vector<std::shared_ptr<SWI_Inversion_Results_Shot>>& shots)
{
    auto c = std::make_shared<SWI_Inversion_Results_Collection>(n);
    for (const auto& s : shots) {
        c->Shots.push_back(s);
        // Assignment means a repeated ShotID leaves the last model in the map, while Shots keeps
        // both.
        c->ShotMap[s->ShotID] = s;
    }
    return c;
}

} // namespace

TEST(SwiResultsCollection, ReadsTheResultsFile)
{
    TempDir dir;
    // Two models share ID 5 on purpose: the list must keep all three in file order, while the map
    // has two entries and returns the later one, at X 20.
    const Bytes bytes = resultsFile(2, {layered(3, 0, 0, 2, 200), layered(5, 10, 0, 2, 300), layered(5, 20, 0, 2, 400)});
    // Pins the byte order: 9283333 is 0x008DA705 and 1000 is 0x3E8, both stored with the low byte
    // first.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0x05, 0xa7, 0x8d, 0x00, 0xe8, 0x03, 0x00, 0x00}));
    SWI_Inversion_Results_Collection c("run", saved(dir, bytes));
    EXPECT_EQ(c.Name, "run");
    EXPECT_EQ(c.N, 2);
    ASSERT_TRUE(c.Options);
    EXPECT_EQ(c.Options->value_get("Units"), "Meters");
    ASSERT_EQ(c.Shots.size(), 3u);
    ASSERT_EQ(c.ShotMap.size(), 2u);
    EXPECT_EQ(c.ShotMap[5]->X, 20);
    EXPECT_EQ(c.Shots[1]->X, 10);
    ASSERT_TRUE(c.ForwardModel);
    EXPECT_EQ(c.ForwardModel->m_layerCount, 2);
    EXPECT_EQ(c.CellSize, 100.0);
    EXPECT_FALSE(c.XRange->m_valid);

    // Bad magic, bad version: empty, N 0, no options, no modeller.
    for (auto [at, message] : {std::pair<size_t, std::string>{0, "magic"}, {4, "Bad version"}}) {
        Bytes bad = bytes;
        // Flipping the lowest bit is enough to spoil a field: byte 0 breaks the magic, and byte 4
        // turns version 1000 into 1001.
        bad[at] ^= 1;
        std::shared_ptr<SWI_Inversion_Results_Collection> r;
        auto out = capture([&] { r = std::make_shared<SWI_Inversion_Results_Collection>("x", saved(dir, bad, "bad")); });
        EXPECT_EQ(out.fileMessages(), std::vector<std::string>{"SWI/swi_inversion: " + message});
        EXPECT_EQ(r->N, 0);
        EXPECT_FALSE(r->Options);
        EXPECT_FALSE(r->ForwardModel);
        EXPECT_TRUE(r->Shots.empty());
        // With no models to average, the velocity falls back to 3000, so a refused file still
        // gives callers a usable number.
        EXPECT_EQ(r->interpolate_alpha(0, 0, 1), 3000.0);
    }

    // A count beyond the bytes: the records that fit, one report.
    const Bytes big = resultsFile(2, {layered(3, 0, 0, 2, 200), layered(4, 10, 0, 2, 300)}, 1000);
    std::shared_ptr<SWI_Inversion_Results_Collection> r;
    auto out = capture([&] { r = std::make_shared<SWI_Inversion_Results_Collection>("x", saved(dir, big, "big")); });
    // The file claims 1000 models and holds two. Reading has to stop at the first one that does
    // not fit, otherwise there would be a report for each of the 998 absent ones.
    EXPECT_EQ(out.reports, 1);
    EXPECT_EQ(r->Shots.size(), 2u);
}

TEST(SwiResultsCollection, BinUsesTheTwentyOneNearestOrAllWithinReach)
{
    // The two spacings select the two rules. At 2000 even the nearest model is far off, so the 21
    // nearest are used; at 10 all 30 lie within 300 of the origin and all take part.
    for (const double spacing : {2000.0, 10.0}) {
        std::vector<std::shared_ptr<SWI_Inversion_Results_Shot>> shots;
        for (int i = 0; i < 30; ++i)
            shots.push_back(layered(i + 1, spacing * (i + 1), 0, 1, 200 + i));
        auto c = inMemory(1, shots);
        c->ForwardModel = std::make_shared<swi_forward_computation_wrapper>(1);
        c->interpolate_bin(0, 0);
        const size_t used = spacing > 1000 ? 21 : 30;
        double weights = 1e-20;
        double vs = 0;
        for (size_t i = 0; i < used; ++i) {
            const double d2 = spacing * (i + 1) * spacing * (i + 1);
            // Bin weights are squared. At distance 500 the inner ratio is 0.5 and the weight 0.25;
            // at 2000 it is 1/17 squared, about 0.0035.
            const double w = std::pow(250000 / (250000 + d2), 2);
            weights += w;
            vs += w * (200 + static_cast<double>(i));
        }
        EXPECT_DOUBLE_EQ(c->BinShot->WeightSum, weights) << spacing;
        EXPECT_NEAR(c->BinShot->Vs->m_data[0], vs / weights, 1e-9) << spacing;
        EXPECT_EQ(c->BinX, 0);
        // The bin result must also reach the forward modeller, or curves computed from it would
        // belong to an earlier model. One value from each of the four arrays is compared.
        EXPECT_EQ(c->ForwardModel->m_vs->m_data[0], c->BinShot->Vs->m_data[0]);
        EXPECT_EQ(c->ForwardModel->m_vp->m_data[1], c->BinShot->Vp->m_data[1]);
        EXPECT_EQ(c->ForwardModel->m_thickness->m_data[0], c->BinShot->H->m_data[0]);
        EXPECT_EQ(c->ForwardModel->m_density->m_data[1], c->BinShot->Rho->m_data[1]);
        EXPECT_EQ(c->Shots.front()->ShotID, 1);
    }
}

TEST(SwiResultsCollection, OneModelIsReproducedEverywhere)
{
    // A weighted mean of a single model is that model at any distance, so every interpolation can
    // be checked against it without computing weights.
    auto one = layered(9, 100, 200, 2, 300);
    auto c = inMemory(2, {one});
    c->interpolate(500, -40);
    c->interpolate_bin(-3, 7);
    auto line = std::make_shared<Line>(0, 0, 300, 400);
    c->line_interp(line, 60);
    ASSERT_TRUE(c->LineValid);
    for (int i = 0; i <= 2; ++i) {
        EXPECT_NEAR(c->PointShot->Vs->m_data[i], one->Vs->m_data[i], 1e-9);
        EXPECT_NEAR(c->BinShot->Vp->m_data[i], one->Vp->m_data[i], 1e-9);
        for (const auto& s : c->LineShots)
            EXPECT_NEAR(s->Vs->m_data[i], one->Vs->m_data[i], 1e-9);
    }
    EXPECT_EQ(c->PointShot->X, 500);
    EXPECT_NEAR(c->PointShot->H->m_data[1], one->H->m_data[1], 1e-9);
    // The thicknesses are 5.3 and 6.3, so depth 1 lies in the first layer and depth 100 is below
    // 11.6, where the last velocity applies.
    EXPECT_NEAR(c->interpolate_alpha(1e5, 1e5, 1), one->Vp->m_data[0], 1e-9);
    EXPECT_NEAR(c->interpolate_alpha(1e5, 1e5, 100), one->Vp->m_data[2], 1e-9);

    // A bin model of another layer count is reported once.
    c->N = 1;
    // N now disagrees with the two-layer shot. Both calls run inside one capture, so the count
    // shows that the second mismatch stays silent.
    auto reports = capture([&] {
        c->interpolate_bin(1, 1);
        c->interpolate_bin(2, 2);
    });
    EXPECT_EQ(reports.count("bad N"), 1);

    // An empty collection still answers: bin and point models exist with zero values, the velocity
    // is the 3000 default, and a profile is marked invalid with no samples.
    SWI_Inversion_Results_Collection empty(2);
    EXPECT_EQ(empty.interpolate_alpha(0, 0, 5), 3000.0);
    empty.interpolate_bin(1, 2);
    ASSERT_TRUE(empty.BinShot);
    EXPECT_EQ(empty.BinShot->N, 2);
    EXPECT_EQ(empty.BinShot->Vs->m_data[2], 0);
    capture([&] { empty.interpolate(1, 2); });
    EXPECT_EQ(empty.PointShot->Vs->m_data[0], 0);
    empty.line_interp(line, 60);
    EXPECT_FALSE(empty.LineValid);
    EXPECT_TRUE(empty.LineShots.empty());
}

TEST(SwiResultsCollection, DepthVelocityFromTheTwentyNearest)
{
    // The models are stored farthest first, from 2400 down to 0, so taking the first 20 in list
    // order would give a wrong mean. The five from 2000 to 2400 must be left out.
    std::vector<std::shared_ptr<SWI_Inversion_Results_Shot>> shots;
    for (int i = 0; i < 25; ++i)
        shots.push_back(layered(i + 1, 100.0 * (24 - i), 0, 0, 1000.0 + (24 - i)));
    auto c = inMemory(0, shots);
    double sum = 0;
    double weights = 1e-16;
    for (int i = 0; i < 20; ++i) {
        const double d = 100.0 * i;
        // Unlike the bin weight, this one is not squared: a model at 500 counts half as much as
        // one at 0. The factor 2 in the sum turns Vs into Vp.
        const double w = 250000.0 / (250000.0 + d * d);
        sum += w * 2 * (1000.0 + i);
        weights += w;
    }
    EXPECT_NEAR(c->interpolate_alpha(0, 0, 5), sum / weights, 1e-9);
}

TEST(SwiResultsCollection, ProfileSampleCounts)
{
    auto c = inMemory(1, {layered(1, 0, 0, 1, 200), layered(2, 50, 50, 1, 400)});
    auto line = std::make_shared<Line>(10, 20, 110, 20);
    // Pairs of requested and produced sample counts. Requests are held between 50 and 1000, so 10
    // becomes 50 and 5000 becomes 1000, while 999 passes unchanged.
    for (auto [asked, made] : {std::pair<int, size_t>{10, 50}, {50, 50}, {999, 999}, {1000, 1000}, {5000, 1000}}) {
        c->line_interp(line, asked);
        ASSERT_EQ(c->LineShots.size(), made) << asked;
        EXPECT_EQ(c->LineShots.front()->X, 10);
        EXPECT_EQ(c->LineShots.front()->Y, 20);
        EXPECT_DOUBLE_EQ(c->LineShots.back()->X, 110);
        // Both ends of the line are samples, so there is one interval fewer than samples: 50
        // samples over length 100 lie 100/49 apart.
        EXPECT_DOUBLE_EQ(c->LineSpacing, 100.0 / (made - 1));
    }
    // The collection must not keep the caller's own Line object as its profile line.
    EXPECT_NE(c->ProfileLine, line);
}

TEST(SwiResultsCollection, MapGridsPerLayer)
{
    // Both models sit at the same place, so distance favours neither and only AverageError, 0
    // against 9, decides their shares.
    auto c = inMemory(2, {layered(1, 0, 0, 2, 200, 0), layered(2, 0, 0, 2, 400, 9)});
    // The ranges are still unset here, so there is no area to cover and no grid may be made.
    c->interpolate_all_grids(10);
    EXPECT_FALSE(c->GridsValid);
    EXPECT_TRUE(c->GridsVs.empty());
    c->XRange->expand(-50);
    c->XRange->expand(50);
    c->YRange->expand(-50);
    c->YRange->expand(60);
    c->interpolate_all_grids(10);
    ASSERT_TRUE(c->GridsValid);
    // Nodes lie on both edges: a width of 100 at step 10 gives 11, and a height of 110 gives 12.
    EXPECT_EQ(c->NX, 11);
    EXPECT_EQ(c->NY, 12);
    // Thickness has one grid per layer, while each velocity has one more for the material below.
    EXPECT_EQ(c->GridsH.size(), 2u);
    EXPECT_EQ(c->GridsVp.size(), 3u);
    EXPECT_EQ(c->GridsVs.size(), 3u);
    // Weights 100 and 1: the better fit dominates.
    EXPECT_NEAR(c->GridsVs[0]->m_data[5][5], (100 * 200.0 + 400.0) / 101, 1e-4);
    // The first index runs over X and the second over Y, since 11 is valid only among the 12 Y
    // nodes. The expected value is about 401.98.
    EXPECT_NEAR(c->GridsVs[2]->m_data[0][11], (100 * 400.0 + 600.0) / 101, 1e-4);
}

// Eight workers do what the batch job does while other threads read the shared collection.
TEST(SwiResultsCollection, WorkersAddUnderTheMutex)
{
    auto c = inMemory(1, {layered(1, 0, 0, 1, 200)});
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            for (int k = 0; k < 10; ++k) {
                // Gives every worker its own ten IDs, from 2 for the first up to 81 for the last,
                // next to model 1 that is already there.
                const int64_t id = 2 + w * 10 + k;
                std::shared_ptr<SWI_Inversion_Results_Shot> copy;
                {
                    // BinShot is shared, so the lock has to cover both the interpolation and the
                    // clone; otherwise another worker could replace the result between the two.
                    std::lock_guard<std::recursive_mutex> lock(c->Mutex);
                    c->interpolate_bin(10.0 * id, 0);
                    copy = c->BinShot->clone();
                }
                // The clone belongs to this thread alone until it is inserted, so it is edited
                // without the lock.
                copy->ShotID = id;
                copy->X = 10.0 * id;
                copy->Vs->m_data[0] = 200 + static_cast<double>(id);
                // The lookup and both insertions share one lock, which keeps an ID from being
                // added twice and keeps the map and the list in step.
                std::lock_guard<std::recursive_mutex> lock(c->Mutex);
                if (id >= 1 && !c->ShotMap.count(id)) {
                    c->ShotMap[id] = copy;
                    c->Shots.push_back(copy);
                }
            }
        });
    std::thread reader([&] {
        // The reader takes no lock itself and so relies on interpolate_alpha to guard the list,
        // which that call may also reorder.
        for (int k = 0; k < 50; ++k)
            c->interpolate_alpha(5.0 * k, 0, 2);
    });
    // All threads must be joined before the counts are read, and a std::thread destroyed while
    // joinable would end the process.
    for (auto& t : workers)
        t.join();
    reader.join();
    EXPECT_EQ(c->ShotMap.size(), 81u);
    EXPECT_EQ(c->Shots.size(), 81u);
    for (int64_t id = 1; id <= 81; ++id)
        EXPECT_EQ(c->ShotMap.count(id), 1u) << id;
}

TEST(SwiResultsCollection, DamagedResultsFilesReadAsDamagedOrAsTheyAre)
{
    sweepKind(settledKind("results file", resultsFile(2, {layered(3, 0, 0, 2, 200), layered(5, 10, 0, 2, 300)}),
                          [](const Bytes& input) {
                   // The process ID keeps test processes running at the same time from overwriting
                   // each other's file.
                   const auto path = (sweepScratch() / ("r" + std::to_string(getpid()))).string();
                   auto b = std::make_shared<Buffer>(input.empty() ? nullptr : input.data(), input.size());
                   b->m_position = input.size();
                   QuandorFileSystem::singleton().buffer_save(path, b, true);
                   SWI_Inversion_Results_Collection c("x", path);
                   // What was read, written as the file is.
                   ReadBack r;
                   auto again = Buffer::instance(64);
                   again->putInt32(9283333);
                   again->putInt32(1000);
                   // Options is null after a refused header, so it is written only when present.
                   if (c.Options)
                       c.Options->serialize(again);
                   again->putInt32(static_cast<int32_t>(c.Shots.size()));
                   for (const auto& s : c.Shots)
                       s->serialize(again);
                   r.written = written(again);
                   // These calls only exercise the interpolation on whatever was read. They come
                   // after the bytes are taken because interpolate_alpha can reorder Shots, which
                   // would change the written order.
                   c.interpolate_alpha(1, 1, 3);
                   c.interpolate_bin(1, 1);
                   return r;
               }, RecordPlace::File),
              {"bad magic", "Bad magic", "Unrecognized version"});
}

TEST(SwiResultsCollection, RepeatedPointsKeepTheSortUntilTheListChanges)
{
    // The order of Shots shows the state of the sort, nearest to the last query point first.
    auto c = inMemory(0, {layered(1, 100, 0, 0, 1000), layered(2, 300, 0, 0, 2000), layered(3, 500, 0, 0, 3000)});
    const double first = c->interpolate_alpha(0, 0, 1);
    EXPECT_EQ(c->interpolate_alpha(0, 0, 1), first);
    EXPECT_EQ(c->Shots.front()->ShotID, 1);
    // A model added nearer to the point takes part at once.
    auto near = layered(4, 1, 0, 0, 500);
    c->Shots.push_back(near);
    c->ShotMap[4] = near;
    // The point is unchanged but the list is not, so an order kept from the earlier call must be
    // dropped. The new model has Vp 1000 at distance 1 and pulls the mean from about 3580 to about
    // 2773.
    EXPECT_LT(c->interpolate_alpha(0, 0, 1), first);
    EXPECT_EQ(c->Shots.front()->ShotID, 4);
    // Moving the point must also sort again: from 600 the model at 500 is nearest.
    c->interpolate_alpha(600, 0, 1);
    EXPECT_EQ(c->Shots.front()->ShotID, 3);
}
