/*
 * Checks two interpolators against references computed inside the tests. In the first half,
 * resample() runs the model-to-bin resampler on a tilted-plane property, and the result is
 * compared bit for bit with referenceLayer(), which builds each depth layer on the calling thread;
 * captured output shows how many loop and worker lines were printed. The second half feeds
 * InterpSegy3D synthetic traces, then checks the selection made by prepLocation, the vertical
 * weighting in interpolate, and the layers that generate_model_grid makes for a set of surfaces.
 * Bad input must produce one report and leave the stored data as it was.
 */
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/Volumes/InterpSegy3D_Trace.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Volumes/Interpolator_FullArray_ModelGrid_To_Grid3D.h"
#include "Shared/Grids/ModelGrid.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const double kPi = 3.14159265358979323846;
const char* const kLoop = "Interpolator_FullArray_ModelGrid_To_Grid3D::compute loop ";
// Ends in a space, and the text searched for in LastBatchAndWorkerLine begins with another, so the
// two spaces in a row are part of the match.
const char* const kRun = "Interpolator_FullArray_ModelGrid_To_Grid3D::run() ";

double property(double x, double y, int k)
{
    return 2 + 0.01 * x - 0.02 * y + k;
}

// A 40 × 40 model of 10 m nodes rotated by 30°, fully covered, carrying the property per depth sample.
struct Model {
    std::shared_ptr<ModelGrid> grid = std::make_shared<ModelGrid>();
    std::shared_ptr<Array_Float_3D> volume;

    explicit Model(int nz)
    {
        grid->set(0, 0, 10, kPi / 6, 40, 40);
        grid->arrayBool2D_get("RayPath_Coverage", true);
        volume = std::make_shared<Array_Float_3D>(40, 40, nz);
        // The property is evaluated at each node's world position, not at its index, because the
        // rotation makes the two differ.
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                for (int k = 0; k < nz; ++k)
                    volume->m_data[i][j][k] = static_cast<float>(property(grid->nodeX(i, j), grid->nodeY(i, j), k));
    }
};

// Bins at x = x0 + 10·inline, y = y0 + 10·crossline for inlines and crosslines 0 … n − 1.
std::shared_ptr<Grid3D> binGrid(double x0, double y0, int nInline, int nCrossline)
{
    auto grid = std::make_shared<Grid3D>();
    for (int il = 0; il < nInline; ++il)
        for (int xl = 0; xl < nCrossline; ++xl)
            grid->addToHasher(il, xl, 0, 0, x0 + 10.0 * il, y0 + 10.0 * xl, 0, 0);
    // Has to follow the last addToHasher; the callers read m_valid, the counts and the origin only
    // after this.
    grid->finishedAddingHasher();
    return grid;
}

struct Resampled {
    std::shared_ptr<Array_Float_3D> target;
    Captured printed;
};

// The target takes its first two sizes from the bins and its depth from nz, which has to equal the
// depth of the model's volume, since compute() refuses a mismatch. Only compute() runs inside the
// capture, so the counted lines and reports are its own.
Resampled resample(const Model& model, const std::shared_ptr<Grid3D>& bins, int nz)
{
    Resampled r;
    r.target = std::make_shared<Array_Float_3D>(bins->m_inlineCount, bins->m_crosslineCount, nz);
    Interpolator_FullArray_ModelGrid_To_Grid3D resampler;
    resampler.m_modelGrid = model.grid;
    resampler.m_grid3D = bins;
    resampler.m_source = model.volume;
    resampler.m_target = r.target;
    r.printed = capture([&] { resampler.compute(); });
    return r;
}

// One depth sample built on this thread with one interpolator, as a worker builds it.
std::shared_ptr<Array_Float_2D> referenceLayer(const Model& model, const Grid3D& bins, int k)
{
    // setWorldCoords leaves its result in fields of the grid, so the work is done on a private
    // copy and the const model stays as it was. The position goes back to 0 because the copy reads
    // from where the buffer stands, and the coverage array is cloned across separately since this
    // serialization leaves arrays out.
    auto buffer = Buffer::instance(0);
    model.grid->serialize_no_arrays(buffer);
    buffer->m_position = 0;
    ModelGrid copy(buffer);
    copy.arrayBool2D_put("RayPath_Coverage", model.grid->arrayBool2D_get("RayPath_Coverage", false)->clone());
    Interpolator_EmptyGrid g(bins.m_inlineCount, bins.m_crosslineCount);
    float*** s = model.volume->m_data;
    for (int a = 0; a < bins.m_inlineCount; ++a)
        for (int b = 0; b < bins.m_crosslineCount; ++b) {
            // The origin belongs to inline 0 and crossline 0, so the loop index is first turned
            // into a real line number by adding the minimum. The sum is made in double.
            const double il = double(bins.m_inlineMin) + a, xl = double(bins.m_crosslineMin) + b;
            // A bin outside the model adds nothing here; finish() below settles what value it ends
            // with.
            if (!copy.setWorldCoords(bins.m_xOrigin + il * bins.m_xPerInline + xl * bins.m_xPerCrossline,
                                     bins.m_yOrigin + il * bins.m_yPerInline + xl * bins.m_yPerCrossline))
                continue;
            // These fields describe the cell found by the last successful setWorldCoords, so they
            // are read before the next bin overwrites them. The four weights sum to 1 up to
            // rounding. They stay in float, and in this order, because the caller compares bits,
            // and another precision or grouping could change the last one.
            const int i0 = copy.m_lowerIndexX, j0 = copy.m_lowerIndexY;
            const float fx = copy.m_fractionX, fy = copy.m_fractionY;
            g.add(a, b,
                  (1 - fx) * (1 - fy) * s[i0][j0][k] + (1 - fx) * fy * s[i0][j0 + 1][k] +
                      fx * (1 - fy) * s[i0 + 1][j0][k] + fx * fy * s[i0 + 1][j0 + 1][k],
                  1);
        }
    return g.finish(3, false);
}

} // namespace

TEST(ModelToBinGrid, BatchesLayersAndExactValues)
{
    Model model(25);
    // Inlines past 25 leave the model: those bins are gap-filled.
    auto bins = binGrid(50, 150, 32, 10);
    ASSERT_TRUE(bins->m_valid);
    const Resampled r = resample(model, bins, 25);
    EXPECT_EQ(r.printed.reports, 0);
    // 25 samples give 3 loop lines, 0 to 2. Together with the 20 and 35 of the next test, which
    // give 3 and 4, this fits nz / 10 + 1 in integer division.
    EXPECT_EQ(r.printed.linesStartingWith(kLoop), 3);
    for (int b = 0; b < 3; ++b)
        EXPECT_TRUE(r.printed.printed(kLoop + std::to_string(b)));
    EXPECT_EQ(r.printed.linesStartingWith(kRun), 0);

    // A separate grid with the same geometry tells inside bins from outside ones, so the model's
    // own grid is not moved by the check.
    ModelGrid probe;
    probe.set(0, 0, 10, kPi / 6, 40, 40);
    probe.arrayBool2D_get("RayPath_Coverage", true);
    int inside = 0, outside = 0;
    for (int k = 0; k < 25; ++k) {
        const auto layer = referenceLayer(model, *bins, k);
        for (int a = 0; a < bins->m_inlineCount; ++a)
            for (int b = 0; b < bins->m_crosslineCount; ++b) {
                const float got = r.target->m_data[a][b][k];
                const float want = layer->get(a, b);
                // Compares the bytes, not the values: even 0.0 against -0.0 would fail.
                ASSERT_EQ(std::memcmp(&got, &want, 4), 0) << a << " " << b << " " << k;
                const double x = 50 + 10.0 * a, y = 150 + 10.0 * b;
                if (probe.setWorldCoords(x, y)) {
                    // The exact property is known only for bins inside the model; the others are
                    // covered by the byte comparison alone. The tolerance is relative above 1 and
                    // absolute below it: 1e-4 for the value -0.5, 2.35e-3 for 23.5.
                    EXPECT_NEAR(got, property(x, y, k), 1e-4 * std::max(1.0, std::fabs(property(x, y, k))));
                    ++inside;
                } else {
                    ++outside;
                }
            }
    }
    // Both kinds of bin must occur, or one half of the checks above would pass without testing
    // anything.
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
}

TEST(ModelToBinGrid, LastBatchAndWorkerLine)
{
    Model twenty(20);
    auto bins = binGrid(50, 150, 4, 4);
    const Resampled r20 = resample(twenty, bins, 20);
    // An exact multiple of ten still prints a third line, numbered 2, although 20 samples fill
    // just two tens.
    EXPECT_EQ(r20.printed.linesStartingWith(kLoop), 3);
    EXPECT_TRUE(r20.printed.printed(std::string(kLoop) + "2"));

    Model deep(35);
    const Resampled r35 = resample(deep, bins, 35);
    EXPECT_EQ(r35.printed.linesStartingWith(kLoop), 4);
    EXPECT_EQ(r35.printed.linesStartingWith(kRun), 1);
    // The 16 of 16 are the 4 × 4 bins, all of them inside the model.
    EXPECT_NE(r35.printed.out.find(std::string(kRun) + " iz 30 numok 16 total 16"), std::string::npos)
        << r35.printed.out;

    // A bin grid beside the model: nothing to interpolate, zeros everywhere.
    auto away = binGrid(-5000, -5000, 3, 3);
    const Resampled outside = resample(twenty, away, 20);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int k = 0; k < 20; ++k)
                ASSERT_EQ(outside.target->m_data[a][b][k], 0.0f);
}

TEST(ModelToBinGrid, MismatchedInputsAreRefusedBeforeAnyWorker)
{
    Model model(5);
    auto bins = binGrid(50, 150, 4, 3);
    auto invalid = binGrid(50, 150, 4, 3);
    // Same geometry as the good bins, so the flag alone can cause the refusal.
    invalid->m_valid = false;
    // Each case starts from a resampler that is correctly set up and spoils one input, so the
    // single report can be put down to that input.
    struct Case {
        const char* name;
        std::function<void(Interpolator_FullArray_ModelGrid_To_Grid3D&)> spoil;
    };
    const Case cases[] = {
        {"source size", [](auto& r) { r.m_source = std::make_shared<Array_Float_3D>(40, 39, 5); }},
        {"target size", [](auto& r) { r.m_target = std::make_shared<Array_Float_3D>(4, 4, 5); }},
        {"target depth", [](auto& r) { r.m_target = std::make_shared<Array_Float_3D>(4, 3, 6); }},
        {"bin grid not valid", [&](auto& r) { r.m_grid3D = invalid; }},
        {"no model grid", [](auto& r) { r.m_modelGrid.reset(); }},
        {"no bin grid", [](auto& r) { r.m_grid3D.reset(); }},
        {"no source", [](auto& r) { r.m_source.reset(); }},
        {"no target", [](auto& r) { r.m_target.reset(); }},
    };
    for (const auto& c : cases) {
        Interpolator_FullArray_ModelGrid_To_Grid3D resampler;
        resampler.m_modelGrid = model.grid;
        resampler.m_grid3D = bins;
        resampler.m_source = model.volume;
        resampler.m_target = std::make_shared<Array_Float_3D>(4, 3, 5);
        // A marker that shows whether compute() wrote to or cleared the target before refusing.
        resampler.m_target->m_data[1][1][1] = 7;
        c.spoil(resampler);
        // Taken after spoiling, so it is the array compute() really saw; it is null in the "no
        // target" case.
        const auto target = resampler.m_target;
        const auto got = capture([&] { resampler.compute(); });
        EXPECT_EQ(got.reports, 1) << c.name;
        EXPECT_EQ(got.linesStartingWith(kLoop), 0) << c.name;
        // Cases that swap the target for one of another size lose the marker, and a null target
        // has no data, so the content check is limited to the original 4 × 3 × 5 shape.
        if (target && target->m_length1 == 4 && target->m_length2 == 3 && target->m_length3 == 5) {
            EXPECT_EQ(target->m_data[1][1][1], 7.0f) << c.name;
            EXPECT_EQ(target->m_data[0][0][0], 0.0f) << c.name;
        }
    }
}

// ---- trace interpolator ---------------------------------------------------------------------------

namespace {

std::shared_ptr<Array_Float_1D> samples(int n, const std::function<float(int)>& value)
{
    auto a = Array_Float_1D::instance(static_cast<uint64_t>(n));
    for (int k = 0; k < n; ++k)
        a->m_data[k] = value(k);
    return a;
}

// The vertically weighted mean of at most five samples around z, as one selected trace gives it.
double verticalMean(const Array_Float_1D& s, double top, double step, double z, double v)
{
    // The cast truncates toward zero and both loop ends are clamped to the trace. With top 100 and
    // step 4, z = 73 gives 27 / 4 = 6.75, so k0 = 6 and samples 4 to 8 are used. z = -50 gives k0
    // = 37, and with 30 samples both ends become 29, so the result is that one sample.
    const int n = static_cast<int>(s.m_length);
    const int k0 = static_cast<int>((top - z) / step);
    // The tiny starting weight keeps the division defined without changing the mean noticeably.
    double sum = 0, w = 1e-20;
    for (int k = std::max(std::min(k0 - 2, n - 1), 0); k <= std::max(std::min(k0 + 2, n - 1), 0); ++k) {
        const double dz = top - k * step - z;
        // The weight is 1 at the sample's own depth and falls to one half at distance v. For z =
        // 73 and v = 5, sample 6 lies at 76, so it weighs 25 / 34, about 0.74.
        const double weight = v * v / (dz * dz + v * v);
        sum += s.m_data[k] * weight;
        w += weight;
    }
    return sum / w;
}

} // namespace

TEST(InterpSegy3D, SelectionAndVerticalWeights)
{
    InterpSegy3D interp(10, 100, 5);
    // Before any trace or prepLocation the answer is plain 0.
    EXPECT_EQ(interp.interpolate(50), 0.0);
    const auto s = samples(30, [](int k) { return 1000.0f + 7.0f * k + (k % 3); });
    interp.add(s, 1000, 2000, 100, 4);
    // 75 m away (under 2 × the decay length), in the neighbouring big bin.
    interp.prepLocation(1000 + 60, 2000 + 45);
    // Only one trace was added, yet three entries are expected after three scans. They carry the
    // same samples, so their horizontal weight cancels and interpolate() can be compared with the
    // vertical mean of a single trace.
    EXPECT_EQ(interp.m_selection.size(), 3u);
    EXPECT_EQ(interp.m_scans, 3);
    // The offset 60, 45 is 75 long, and 75 / 100 gives the exponent.
    EXPECT_NEAR(interp.m_selection[0]->m_weight, std::exp(-0.75), 1e-12);
    for (double z : {100.0, 73.0, 42.5, 150.0, -50.0})
        EXPECT_NEAR(interp.interpolate(z), verticalMean(*s, 100, 4, z, 5), 1e-9) << z;

    InterpSegy3D here(10, 100, 5);
    for (int i = 0; i < 3; ++i)
        here.add(samples(10, [i](int k) { return float(k + i); }), 500, 500, 10, 1);
    here.prepLocation(500, 500);
    // Three traces at the very spot are enough for the first scan, and zero distance gives each
    // the weight exp(0) = 1.
    EXPECT_EQ(here.m_scans, 1);
    ASSERT_EQ(here.m_selection.size(), 3u);
    for (const auto& t : here.m_selection)
        EXPECT_EQ(t->m_weight, 1.0);
}

TEST(InterpSegy3D, SearchesThatFindNothingEnd)
{
    InterpSegy3D empty(10, 100, 5);
    empty.prepLocation(0, 0);
    EXPECT_TRUE(empty.m_selection.empty());
    EXPECT_EQ(empty.interpolate(0), 0.0);

    // There is a trace here, but 100000 away with a decay length of 1, so the search has to give
    // up rather than widen until it reaches it.
    InterpSegy3D far(10, 1, 5);
    far.add(samples(5, [](int) { return 3.0f; }), 100000, 0, 0, 1);
    far.prepLocation(0, 0);
    EXPECT_TRUE(far.m_selection.empty());
    EXPECT_EQ(far.m_selectionWeight, 0.0);
    EXPECT_EQ(far.interpolate(0), 0.0);

    struct Case {
        const char* name;
        std::shared_ptr<Array_Float_1D> s;
        double step;
    };
    InterpSegy3D refused(10, 100, 5);
    for (const Case& c : {Case{"step 0", samples(3, [](int) { return 1.0f; }), 0.0},
                          Case{"negative step", samples(3, [](int) { return 1.0f; }), -1.0},
                          Case{"null", nullptr, 1.0}}) {
        const auto got = capture([&] { refused.add(c.s, 0, 0, 0, c.step); });
        EXPECT_EQ(got.reports, 1) << c.name;
    }
    // A refused trace must leave no entry in either container, or later searches would meet it.
    EXPECT_TRUE(refused.m_traces.empty());
    EXPECT_TRUE(refused.m_bigBins.empty());
}

TEST(InterpSegy3D, ModelGridLayersPerSurface)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0, 20, 20);
    InterpSegy3D interp(10, 100, 5);
    // Each sample's value is its own index, so a layer value reads directly as the sample that was
    // picked.
    const int n = 40;
    for (double x : {15.0, 52.0, 95.0})
        interp.add(samples(n, [](int k) { return float(k); }), x, x + 3, 100, 0.4);
    // Outside the grid: would spoil every layer if it were used.
    interp.add(samples(n, [](int k) { return 1000.0f + k; }), -100, 50, 100, 0.4);

    std::vector<std::shared_ptr<Array_Float_2D>> surfaces;
    // The three elevations cover a depth inside the trace, one above its top and one below its
    // end. 150 gives -50 / 0.4 = -125, clamped to 0; -1000 gives 2750, clamped to 39.
    for (float e : {98.7f, 150.0f, -1000.0f}) {
        auto s = Array_Float_2D::instance(20, 20);
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                s->put(i, j, e);
        surfaces.push_back(s);
    }
    capture([&] { interp.generate_model_grid(grid, surfaces); });
    ASSERT_EQ(interp.m_layers.size(), 3u);
    // 100 − 98.7 is cut to 1 before the division: sample 2, not 3.
    const float want[3] = {2.0f, 0.0f, float(n - 1)};
    // Every trace inside the grid gives the same value for a flat surface, so the whole layer must
    // be constant, also at nodes far from a trace.
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                ASSERT_NEAR(interp.m_layers[size_t(p)]->get(i, j), want[p], 1e-4) << p << " " << i << " " << j;
}

TEST(InterpSegy3D, LayersEqualOneThreadFinishing)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0.2, 15, 12);
    InterpSegy3D interp(10, 100, 5);
    const int n = 60;
    // The step of 100 between traces exceeds the 60 samples, so values of different traces never
    // coincide.
    for (int t = 0; t < 6; ++t)
        interp.add(samples(n, [t](int k) { return float(100 * t + k); }), 20.0 + 17 * t, 30.0 + 9 * t, 100, 0.5);
    std::vector<std::shared_ptr<Array_Float_2D>> surfaces;
    for (int p = 0; p < 3; ++p) {
        auto s = Array_Float_2D::instance(15, 12);
        for (int i = 0; i < 15; ++i)
            for (int j = 0; j < 12; ++j)
                s->put(i, j, 95.0f - 3.0f * p - 0.7f * i + 0.3f * j);
        surfaces.push_back(s);
    }
    interp.generate_model_grid(grid, surfaces);
    ASSERT_EQ(interp.m_layers.size(), 3u);
    for (size_t p = 0; p < 3; ++p) {
        Interpolator_EmptyGrid one(15, 12);
        for (const auto& trace : interp.m_traces) {
            // The grid is moved only after generate_model_grid has returned. Traces are taken in
            // the order they were added, as a different order of float sums could change the last
            // bit.
            grid->setWorldCoords(trace->m_x, trace->m_y);
            if (!grid->m_inside)
                continue;
            for (int c = 0; c < 4; ++c) {
                const int ic = grid->m_cornerIndexX[c], jc = grid->m_cornerIndexY[c];
                const double e = surfaces[p]->get(ic, jc);
                // The depth difference is cut to a whole number before the division. For p = 2 at
                // node (10, 5) the surface is 83.5, so 16.5 becomes 16, and 16 / 0.5 picks sample
                // 32. Over these surfaces the index runs from 2 to 40, so the clamp does not act
                // here.
                const int k = std::clamp(int(double(int(trace->m_top - e)) / trace->m_step), 0, n - 1);
                one.add(ic, jc, trace->m_samples->m_data[k], grid->m_cornerWeightX[c] * grid->m_cornerWeightY[c]);
            }
        }
        // Must come after the last add and before m_values is read.
        one.finish_defaults();
        for (int i = 0; i < 15; ++i)
            for (int j = 0; j < 12; ++j) {
                const float a = interp.m_layers[p]->get(i, j), b = one.m_values->get(i, j);
                ASSERT_EQ(std::memcmp(&a, &b, 4), 0) << p << " " << i << " " << j;
            }
    }
}
