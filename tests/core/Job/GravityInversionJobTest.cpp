// The gravity-gradient inversion job: the layer split, the prism derivative, the update rules
// and the iterations on a small first-generation model.

#include "Job/Gravity/GravityInversion_Derivative.h"
#include "Job/Gravity/GravityInversion_GaussSeidel.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityProject.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/FolderLock.h"

#include "../Gravity/GravityFixture.h"
#include "Capture.h"
#include "SteppedChild.h"
#include "TestSupport.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <latch>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
using GravityTest::ModelFixture;
using GravityTest::ModelSetup;
namespace fs = std::filesystem;

namespace {

// The position in this list is the component's index in a worker's m_measured and m_computed: 0, 3
// and 5 are the diagonal terms, and 1, 2 and 4 the mixed ones. Reordering it would pair the wrong
// grids with the derivative's factors.
const char* const kT[6] = {"Txx", "Txy", "Txz", "Tyy", "Tyz", "Tzz"};

// A model of n × n nodes and nz layers whose measured grids are random and valid except on the
// listed nodes, flown at 1100.
std::unique_ptr<ModelFixture> gravityModel(int n, int nz, const std::vector<std::pair<int, int>>& invalid = {})
{
    ModelSetup s;
    s.numX = n;
    s.numY = n;
    s.numZ = nz;
    auto f = std::make_unique<ModelFixture>(s);
    // The fixed seed makes two calls with the same arguments build the same model. The comparison
    // of serial and parallel workers rests on that, as does the order in which the grids are
    // filled.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-5, 5);
    auto& m = *f->model;
    for (const char* name : kT) {
        auto g = m.grid_get(name);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                g->m_values->put(i, j, value(random));
                g->m_valid->put(i, j, true);
            }
        // Clears only the valid flag, on each of the six grids; the random value stays underneath.
        for (const auto& [i, j] : invalid)
            g->m_valid->put(i, j, false);
    }
    auto e = m.grid_get("AcquisitionElevation");
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            e->m_values->put(i, j, 1100);
            e->m_valid->put(i, j, true);
        }
    // The job is given just the project folder and the model's name, so the grids and the density
    // have to be on disk before it starts.
    capture([&] {
        m.grid_save();
        m.volume_get("Density");
        m.volume_save("Density");
    });
    return f;
}

// Options for a run on model M, or another of the same project, with the iteration count, radius
// and layer limit passed as text. The input volume is "Density" and the result goes to out, so the
// starting density stays available for comparison.
std::shared_ptr<DataStore> inversionOptions(ModelFixture& f, const std::string& out, int iterations,
                                            const std::string& model = "M")
{
    auto o = DataStore::instance();
    o->value_put("ClassName", "GravityInversion_GaussSeidel");
    o->value_put("GravityProject", "P");
    o->value_put("QuandorPath", f.dir.str());
    o->value_put("GravityModel", model);
    o->value_put("comboInversionDensityIn", "Density");
    o->value_put("comboInversionDensityOut", out);
    o->value_put("leInversionIter", std::to_string(iterations));
    o->value_put("leInversionRadius", "5");
    o->value_put("comboInversionMaxLayer", "1");
    return o;
}

// Runs the job on the calling thread and returns when it is done. Both pointers may be null; steps
// receives a single entry, the step the job was on at its end.
Captured runJob(const std::shared_ptr<DataStore>& o, std::string* result = nullptr,
                std::vector<std::string>* steps = nullptr)
{
    std::string r;
    Captured c = capture([&] {
        GravityInversion_GaussSeidel job(true);
        job.prep_thread(o);
        job.run();
        // The status has to be read while the job, local to this lambda, still exists.
        r = job.status_Get("Result");
        if (steps)
            steps->push_back(job.status_Get("Current"));
    });
    if (result)
        *result = r;
    return c;
}

} // namespace

TEST(GravityInversionJob, LayerSplitTable)
{
    using Split = std::vector<std::pair<int32_t, int32_t>>;
    // Layers per worker are rounded up: 10 over 4 gives 3, so the last worker gets the one layer
    // left over. Both ends of a range are inclusive.
    EXPECT_EQ(GravityInversion_GaussSeidel::layerSplit(10, 4), (Split{{0, 2}, {3, 5}, {6, 8}, {9, 9}}));
    // No more workers than layers: 8 threads for 3 layers give three ranges of one layer.
    EXPECT_EQ(GravityInversion_GaussSeidel::layerSplit(3, 8), (Split{{0, 0}, {1, 1}, {2, 2}}));
    // Zero threads count as one, which takes all the layers.
    EXPECT_EQ(GravityInversion_GaussSeidel::layerSplit(5, 0), (Split{{0, 4}}));
    EXPECT_EQ(GravityInversion_GaussSeidel::layerSplit(5, 1), (Split{{0, 4}}));
    // 9 layers on 8 threads: two layers each; the last three workers hold none.
    const Split nine = GravityInversion_GaussSeidel::layerSplit(9, 8);
    ASSERT_EQ(nine.size(), 8u);
    EXPECT_EQ(nine[4], (std::pair<int32_t, int32_t>{8, 8}));
    // A worker without layers is marked by first > last, so a loop from first to last does
    // nothing.
    for (size_t w = 5; w < 8; ++w)
        EXPECT_GT(nine[w].first, nine[w].second) << w;
}

TEST(GravityInversionJob, DerivativeAndUpdateRules)
{
    auto f = gravityModel(5, 3);
    auto& m = *f->model;
    GravityInversion_Derivative w;
    w.m_firstLayer = 0;
    w.m_lastLayer = 2;
    // The worker holds layers 0 to 2 but may update layer 0 alone; the later checks on layer 2
    // depend on this.
    w.m_maxLayer = 0;
    // Wide enough for all 25 nodes to take part, as the reference sum below has no radius cut.
    w.m_radius = 20;
    w.m_nodeSpacing = m.m_size;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-3, 3);
    for (size_t n = 0; n < 6; ++n) {
        // Clones, so that the random values put into the computed grids do not reach the model's
        // own. Without those values computed would equal measured and each misfit would be zero.
        w.m_measured[n] = m.grid_get(kT[n])->clone();
        w.m_computed[n] = m.grid_get(kT[n])->clone();
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                w.m_computed[n]->m_values->put(i, j, value(random));
    }
    w.m_density = m.volume_get("Density");
    w.m_prismCenterZ = m.volume_get("PrismCenterZ");
    w.m_prismHeight = m.volume_get("PrismHeight");
    w.m_acquisitionElevation = m.grid_get("AcquisitionElevation");
    w.m_derivative = std::make_shared<Array_Double_3D>(5, 5, 3);
    w.m_derivativeVolume = std::make_shared<Array_Float_3D>(5, 5, 3);

    // The point-mass sum, evaluated term by term here.
    const double f0 = 0.30480370641307;
    // The node spacing in metres. The prism's area is h × h, and its height and centre below are
    // converted with the same factor.
    const double h = f0 * m.m_size;
    // The centre prism has nodes on all sides; the corner prism has them on one side only, so its
    // dx is never negative and its dy never positive.
    for (const auto& [r, c] : {std::pair{2, 2}, {0, 4}}) {
        const double v = f0 * w.m_prismHeight->get(r, c, 0) * h * h;
        const double z0 = f0 * w.m_prismCenterZ->get(r, c, 0);
        double expected = 0;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                const double dx = (i - r) * h, dy = (j - c) * h, dz = f0 * 1100 - z0;
                const double d2 = dx * dx + dy * dy + dz * dz;
                const double u = 0.06674 * v / std::pow(d2, 2.5);
                double d[6];
                // The misfit is computed minus measured; swapping the two would turn the sign of
                // the whole derivative.
                for (int n = 0; n < 6; ++n)
                    d[n] = w.m_computed[static_cast<size_t>(n)]->m_values->get(i, j) -
                           w.m_measured[static_cast<size_t>(n)]->m_values->get(i, j);
                // Each misfit is weighted by the prism's effect on that component, with a common
                // divisor of distance to the fifth power. Straight above the prism dx and dy are
                // 0, which leaves dz² × (2·d[5] - d[0] - d[3]).
                expected += u * ((2 * dx * dx - dy * dy - dz * dz) * d[0] + (2 * dy * dy - dx * dx - dz * dz) * d[3] +
                                 (2 * dz * dz - dx * dx - dy * dy) * d[5] + 3 * dx * dy * d[1] + 3 * dy * dz * d[4] +
                                 3 * dx * dz * d[2]);
            }
        EXPECT_NEAR(w.compute_derivative(r, c, 0), expected, 1e-9 * std::fabs(expected)) << r << " " << c;
    }

    // A measurement point at a prism's centre adds no term and no NaN.
    w.m_prismCenterZ->put(2, 2, 0, 1100.0f);
    // The prism centre now lies exactly at the flight height of 1100, so at node (2, 2) the
    // distance is 0. The plain formula would multiply an infinite factor by zero and give NaN,
    // which would spoil the whole sum.
    EXPECT_TRUE(std::isfinite(w.compute_derivative(2, 2, 0)));

    // Interior: valid and more than 5 nodes from the edge.
    w.m_edgeDistance = std::make_shared<Array_I32_2D>(5, 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            w.m_edgeDistance->put(i, j, 6);
    // One node exactly at the limit: 5 is not interior, 6 is, so the comparison is strict.
    w.m_edgeDistance->put(1, 1, 5);
    EXPECT_FALSE(w.interior(1, 1));
    EXPECT_TRUE(w.interior(2, 3));

    // Update: huge positive and negative derivatives clamp to 3.0 and 1.6; layers past the
    // maximum keep density and "Derivative".
    w.m_derivative->clear(0.0);
    w.m_derivative->put(0, 0, 0, -1e6);
    w.m_derivative->put(4, 4, 0, 1e6);
    w.m_changeScalar = 1;
    // A marker in layer 2, past the maximum layer. It survives only if change() leaves that layer
    // of the volume alone.
    w.m_derivativeVolume->put(0, 0, 2, 7.0f);
    const float deepBefore = w.m_density->get(3, 3, 2);
    capture([&] { w.change(); });
    EXPECT_EQ(w.m_derivativeVolume->get(0, 0, 2), 7.0f);
    EXPECT_EQ(w.m_density->get(3, 3, 2), deepBefore);
    EXPECT_EQ(w.m_derivativeVolume->get(1, 1, 0), 0.0f); // not interior
    // Both start outside the range 1.6 to 3.0, so the first density read replaces them.
    float lo = 10, hi = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            lo = std::min(lo, w.m_density->get(i, j, 0));
            hi = std::max(hi, w.m_density->get(i, j, 0));
        }
    // The small allowance is for float rounding, as 1.6 has no exact float value.
    EXPECT_GE(lo, 1.6f - 1e-5f);
    EXPECT_LE(hi, 3.0f + 1e-5f);
    // A layer pushed to a single value would satisfy both limits, so some spread is asked for too.
    EXPECT_GT(hi, lo);
}

// The job's layer workers share the model's density and derivative volumes, each writing only
// its own layers. Started at the same moment they leave the bytes that one after another leave;
// under ThreadSanitizer this also proves that nothing else they write is shared.
TEST(GravityInversionJob, LayerWorkersAtOnceLeaveTheBytesOfOneAfterAnother)
{
    constexpr int kLayers = 6;
    constexpr int kWorkers = 3;
    // Builds the workers for one model. The seed is set anew on each call, so both models get the
    // same computed grids.
    const auto prepare = [&](ModelFixture& f) {
        auto& m = *f.model;
        auto derivativeVolume = m.volume_get("Derivative");
        std::array<std::shared_ptr<GravityModel_Grid>, 6> measured, computed;
        std::mt19937 random(11);
        std::uniform_real_distribution<double> value(-3, 3);
        for (size_t n = 0; n < 6; ++n) {
            measured[n] = m.grid_get(kT[n])->clone();
            computed[n] = m.grid_get(kT[n])->clone();
            for (int i = 0; i < 16; ++i)
                for (int j = 0; j < 16; ++j)
                    computed[n]->m_values->put(i, j, value(random));
        }
        const auto distance = measured[0]->m_valid->distance_from_edge();
        std::vector<std::shared_ptr<GravityInversion_Derivative>> workers;
        // Six layers over three workers give the ranges 0 to 1, 2 to 3 and 4 to 5, which do not
        // overlap.
        for (const auto& [first, last] : GravityInversion_GaussSeidel::layerSplit(kLayers, kWorkers)) {
            auto w = std::make_shared<GravityInversion_Derivative>();
            w->m_firstLayer = first;
            w->m_lastLayer = last;
            w->m_maxLayer = kLayers - 1;
            w->m_radius = 5;
            w->m_nodeSpacing = m.m_size;
            w->m_changeScalar = 0.05;
            // The workers hold the same measured and computed grids and the same distances, not
            // copies, so run() and change() may only read them.
            w->m_measured = measured;
            w->m_computed = computed;
            w->m_edgeDistance = distance;
            w->m_density = m.volume_get("Density");
            w->m_derivativeVolume = derivativeVolume;
            w->m_prismCenterZ = m.volume_get("PrismCenterZ");
            w->m_prismHeight = m.volume_get("PrismHeight");
            w->m_acquisitionElevation = m.grid_get("AcquisitionElevation");
            // Belongs to one worker and is just deep enough for its own layers: for layers 2 and 3
            // it is 16 × 16 × 2, so a layer's number in the model is not its index here.
            w->m_derivative = std::make_shared<Array_Double_3D>(16, 16, last - first + 1);
            workers.push_back(w);
        }
        return workers;
    };
    // Copies the volume row by row into one block, so that memcmp can compare it without relying
    // on how the rows lie in memory.
    const auto bytes = [](Array_Float_3D& v) {
        std::vector<float> out;
        for (int i = 0; i < v.m_length1; ++i)
            for (int j = 0; j < v.m_length2; ++j)
                out.insert(out.end(), v.m_data[i][j], v.m_data[i][j] + v.m_length3);
        return out;
    };

    // Two invalid corners: nodes near them are not interior, so each layer is regridded.
    const std::vector<std::pair<int, int>> corners = {{0, 0}, {15, 15}};
    auto serial = gravityModel(16, kLayers, corners);
    auto parallel = gravityModel(16, kLayers, corners);
    const auto one = prepare(*serial);
    const auto all = prepare(*parallel);
    // The latch below waits for exactly kWorkers arrivals; with fewer workers the threads would
    // wait for ever.
    ASSERT_EQ(all.size(), static_cast<size_t>(kWorkers));
    const Captured serialRun = capture([&] {
        for (const auto& w : one) {
            w->run();
            w->change();
        }
    });
    const Captured parallelRun = capture([&] {
        std::latch start(kWorkers);
        std::vector<std::thread> threads;
        // Each thread keeps its own shared pointer to its worker but refers to the latch, so the
        // joins below must come before the latch goes out of scope.
        for (const auto& w : all)
            threads.emplace_back([&start, w] {
                start.arrive_and_wait();
                w->run();
                w->change();
            });
        for (auto& t : threads)
            t.join();
    });
    EXPECT_EQ(serialRun.reports, 0) << serialRun.out;
    EXPECT_EQ(parallelRun.reports, 0) << parallelRun.out;
    auto& m1 = *serial->model;
    auto& m2 = *parallel->model;
    const auto density = bytes(*m1.volume_get("Density"));
    // Checked first, since memcmp takes its length from the serial volume. Comparing bytes is
    // stricter than comparing values: it tells -0 from 0 and holds for NaN as well.
    ASSERT_EQ(density.size(), static_cast<size_t>(16 * 16 * kLayers));
    EXPECT_EQ(std::memcmp(density.data(), bytes(*m2.volume_get("Density")).data(), density.size() * sizeof(float)), 0);
    const auto derivative = bytes(*m1.volume_get("Derivative"));
    EXPECT_EQ(std::memcmp(derivative.data(), bytes(*m2.volume_get("Derivative")).data(),
                          derivative.size() * sizeof(float)),
              0);
    // The layers did change, and the line of each of the first five came out whole.
    EXPECT_NE(density, bytes(*gravityModel(16, kLayers, corners)->model->volume_get("Density")));
    // Six layers are updated, but the pattern takes iz 0 to 4 only, so a line for layer 5 would
    // fail the match. The count 256 is the 16 × 16 nodes of a layer.
    const std::regex whole("GravityInversion_Derivative::change\\(\\)  iz [0-4] average \\S+ averaged \\S+ "
                           "min \\S+ max \\S+ count 256");
    std::istringstream lines(parallelRun.out);
    int layerLines = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("change()") != std::string::npos) {
            // regex_match needs the whole line to fit, so a line mixed with another thread's
            // output fails here.
            EXPECT_TRUE(std::regex_match(line, whole)) << line;
            ++layerLines;
        }
    EXPECT_EQ(layerLines, 5) << parallelRun.out;
}

TEST(GravityInversionJob, IterationsSaveEveryStepAndRefusalsChangeNothing)
{
    auto f = gravityModel(16, 4, {{0, 0}, {15, 15}});
    std::vector<std::string> steps;
    std::string result;
    const Captured c = runJob(inversionOptions(*f, "Dens2", 2), &result, &steps);
    EXPECT_NE(result, "Failed") << c.out;
    EXPECT_NE(c.out.find(" iter 1 average_derivative "), std::string::npos);
    EXPECT_NE(c.out.find(" delta_density 0.016"), std::string::npos) << c.out;
    // 0.0128 is 0.8 × 0.016: the density step is a fifth smaller in the second iteration.
    EXPECT_NE(c.out.find(" delta_density 0.0128"), std::string::npos);
    auto m = f->reopen();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->volume_exists("Dens2"));
    EXPECT_TRUE(m->volume_exists("Derivative"));
    auto edge = m->grid_get("DistanceFromEdge");
    // Distances are counted in steps along rows and columns from the nearest invalid node: (5, 5)
    // is 5 + 5 = 10 from the corner (0, 0), and (8, 1) is 8 + 1 = 9. The outer border is no edge
    // by itself, or (8, 1) would have 1.
    EXPECT_FALSE(edge->valid(0, 0));
    EXPECT_EQ(edge->m_values->get(0, 1), 1.0);
    EXPECT_EQ(edge->m_values->get(5, 5), 10.0);
    EXPECT_EQ(edge->m_values->get(8, 1), 9.0);
    // The deep layers change only through the increase with depth.
    const auto before = m->volume_get("Density");
    const auto after = m->volume_get("Dens2");
    EXPECT_NE(after->get(8, 8, 0), before->get(8, 8, 0));

    // Refusals: nothing saved, the density untouched.
    for (const auto& [what, change] :
         std::vector<std::pair<std::string, std::pair<std::string, std::string>>>{
             {"model", {"GravityModel", "Nothing"}},
             {"name", {"comboInversionDensityOut", "../x"}},
             {"root", {"QuandorPath", f->dir.str() + "/missing"}}}) {
        // Each case starts from options that work and spoils one of them, so the failure can be
        // put down to that key.
        auto o = inversionOptions(*f, "Dens3", 1);
        o->value_put(change.first, change.second);
        std::string r;
        runJob(o, &r);
        EXPECT_EQ(r, "Failed") << what;
        auto again = f->reopen();
        EXPECT_FALSE(again->volume_exists("Dens3")) << what;
    }
    // No interior node: an 11 × 11 grid whose middle is 5 from the edge.
    auto small = gravityModel(11, 2, {{0, 0}, {0, 10}, {10, 0}, {10, 10}});
    // Makes the whole border invalid on the six grids. The best node, (5, 5), is then 5 steps from
    // (0, 5), and interior asks for more than 5, so none of the 121 nodes qualifies.
    for (const char* name : kT)
        for (int i = 0; i < 11; ++i)
            for (int j = 0; j < 11; ++j)
                if (i == 0 || j == 0 || i == 10 || j == 10)
                    small->model->grid_get(name)->m_valid->put(i, j, false);
    capture([&] { small->model->grid_save(); });
    std::string r;
    runJob(inversionOptions(*small, "Dens2", 1), &r);
    EXPECT_EQ(r, "Failed");
    EXPECT_FALSE(small->reopen()->volume_exists("Dens2"));
}

// A model made in metres inverts as its twin in feet, whose every length is the same distance
// in feet: the tensor misfits, the prism derivatives and the density update are the same, each
// model's lengths taken in its own unit.
TEST(GravityInversionJob, AModelInMetresInvertsAsItsTwinInFeet)
{
    // The derivative does not depend on the unit as long as the lengths agree: prism volume gives
    // the factor cubed, the squared offsets give it twice more, and distance to the fifth power
    // divides all five out. A single length left in the other unit would break this.
    constexpr double kFeet = 0.30480370641307;
    auto f = gravityModel(16, 4, {{0, 0}, {15, 15}});
    auto& m = *f->model;
    capture([&] {
        // Spacing, bottom depth and the surface point are lengths and are scaled; the node and
        // layer counts and the bottom to top ratio are not.
        GravityModel w("W", f->project->model_path("W"), 0, 0, m.m_size * kFeet, m.m_numX, m.m_numY, m.m_numBuffer,
                       m.m_modelBottomZ * kFeet, m.m_bottomTopRatio, m.m_numZ,
                       GravityTest::points({{150 * kFeet, 150 * kFeet, 1000 * kFeet}}), 1.0, false, "Meters");
        // The tensor values are copied as they are, since only lengths differ between the twins.
        for (const char* name : kT) {
            w.grid_get(name)->m_values->copy_from(m.grid_get(name)->m_values);
            w.grid_get(name)->m_valid->copyFromOther(m.grid_get(name)->m_valid);
        }
        auto e = w.grid_get("AcquisitionElevation");
        e->m_values->clear(1100 * kFeet);
        e->m_valid->clear(true);
        w.grid_save();
        w.volume_get("Density");
        w.volume_save("Density");
    });
    for (const char* model : {"M", "W"}) {
        std::string result;
        const Captured c = runJob(inversionOptions(*f, "Dens2", 1, model), &result);
        EXPECT_NE(result, "Failed") << model << c.out;
    }
    std::shared_ptr<GravityModel> feet = f->reopen(), metres;
    capture([&] { metres = f->project->model_get("W"); });
    ASSERT_TRUE(feet && metres);
    EXPECT_EQ(metres->m_units, "Meters");
    EXPECT_NEAR(metres->volume_get("PrismCenterZ")->get(3, 3, 1), feet->volume_get("PrismCenterZ")->get(3, 3, 1) * kFeet,
                1e-3);
    int changed = 0;
    for (const char* volume : {"Dens2", "Derivative"}) {
        const auto a = feet->volume_get(volume), b = metres->volume_get(volume);
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j)
                for (int k = 0; k < 4; ++k) {
                    // The allowance is relative for values above 1 and absolute below: a density
                    // of 2.5 may differ by 2.5e-4, a derivative of 0.01 by 1e-4.
                    const double want = a->get(i, j, k);
                    ASSERT_NEAR(b->get(i, j, k), want, 1e-4 * std::max(1.0, std::fabs(want)))
                        << volume << " " << i << " " << j << " " << k;
                    // Counts the nodes whose density moved away from the input, by adding the
                    // comparison as 0 or 1.
                    changed += std::string(volume) == "Dens2" && want != feet->volume_get("Density")->get(i, j, k);
                }
    }
    // Two runs that changed nothing would agree as well; more than 100 of the 1024 nodes must have
    // moved for the agreement to mean something.
    EXPECT_GT(changed, 100);
}

// Another run saves the model while the job runs (a window's import, made just as the job comes
// to commit its first save): the job saves only over the save it read, so it ends failed, saying
// so, and the other run's save stays as it made it.
TEST(GravityInversionJob, AnotherRunsSaveMeanwhileEndsTheJobWithoutItsResult)
{
    auto f = gravityModel(16, 4, {{0, 0}, {15, 15}});
    const std::string line = "Imported by the other run";
    // The other run waits until it is told to go on, then opens the model, adds a history line,
    // saves, and answers with one line. If hear() returns 0 it leaves with 2, which the check on
    // wait() below reports.
    SteppedChild other([&](const SteppedChild::Side& side) {
        if (side.hear() == 0)
            return 2;
        GravityModel m("M", f->path);
        m.history_add(line, false, false);
        m.history_save();
        side.sayLine(m.save_lastRefusal().empty() ? "saved" : "refused: " + m.save_lastRefusal());
        return 0;
    });
    // The lock call's seam is a plain function: what it needs is kept here for the test's run.
    static SteppedChild* saving;
    static std::string folder, said;
    saving = &other;
    folder = f->path;
    // The variable is static and an empty value arms the callback, so it has to be cleared before
    // each run of the test.
    said.clear();
    FolderLock::s_lockCall = [](const std::string& locked, bool exclusive) {
        // Acts once, at the first exclusive lock on the model's folder. The job is held in
        // nextLine() until the other run has answered, so that save is complete before the job
        // goes on to its own.
        if (exclusive && said.empty() && locked == folder) {
            saving->tell();
            said = saving->nextLine();
        }
        return -2;
    };
    std::string result;
    const Captured c = runJob(inversionOptions(*f, "Dens2", 2), &result);
    // Taken off before the checks: it is a static, and later locks in this process would otherwise
    // still go through it.
    FolderLock::s_lockCall = nullptr;
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(said, "saved");
    EXPECT_EQ(result, "Failed");
    EXPECT_NE(c.out.find("The gravity model M was changed while the job ran: its result is not saved; run it again"),
              std::string::npos)
        << c.out;
    const auto stored = f->reopen();
    ASSERT_TRUE(stored);
    // The other run's line is still the last in the history, and the job's volumes and distance
    // grid are absent, so nothing of the job's result was mixed into that save.
    EXPECT_EQ(stored->m_history.back(), line);
    EXPECT_FALSE(stored->volume_exists("Dens2"));
    EXPECT_FALSE(stored->volume_exists("Derivative"));
    EXPECT_EQ(stored->m_grids.count("DistanceFromEdge"), 0u);
}

TEST(GravityInversionJob, EdgeDistancesAgreeWithScipy)
{
    // Two of the invalid nodes lie inside the grid, so distances are also measured around holes
    // and not just from the corners.
    auto f = gravityModel(16, 2, {{0, 0}, {15, 15}, {7, 3}, {3, 12}});
    runJob(inversionOptions(*f, "Dens2", 1));
    auto edge = f->reopen()->grid_get("DistanceFromEdge");
    std::string input;
    // One line per node, the valid flag and the distance, with j running fastest; the script's
    // reshape to 16 × 16 × 2 relies on that order.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            input += std::to_string(edge->valid(i, j) ? 1 : 0) + " " +
                     std::to_string(static_cast<long>(edge->m_values->get(i, j))) + "\n";
    // The taxicab transform gives each valid node its steps to the nearest invalid one and, like
    // the job, does not count the border of the array as an edge. Only valid nodes are compared.
    const std::string script = "import sys, numpy, scipy.ndimage\n"
                               "v = numpy.loadtxt(sys.stdin).reshape(16, 16, 2)\n"
                               "d = scipy.ndimage.distance_transform_cdt(v[:, :, 0] > 0, metric='taxicab')\n"
                               "m = v[:, :, 0] > 0\n"
                               "print(int(numpy.abs(d[m] - v[:, :, 1][m]).max()), int(m.sum()))\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script}, &status, input);
    ASSERT_EQ(status, 0) << out;
    // The largest difference is 0 over 256 - 4 = 252 valid nodes; the count shows that the
    // comparison was not made on an empty set.
    EXPECT_EQ(out, "0 252\n");
}
