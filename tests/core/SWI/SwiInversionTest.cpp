// The layered inversion: compressional velocities, preparation and resampling of the picks,
// the curve velocity between picks, the misfit, the result table, the update moves on a
// counting evaluator, the recovery of a two-layer model from its own dispersion curve, and
// models solved again giving what a new solve gives.

#include "SWI/SWI_Inversion.h"
#include "SWI/SWI_Inversion_Pick_Data.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "SwiFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// An inversion prepared on three mode-0 picks, with its solver replaced by an evaluator.
std::unique_ptr<SWI_Inversion> prepared(int32_t n = 2)
{
    auto inv = std::make_unique<SWI_Inversion>();
    inv->Verbose = false;
    inv->PickList->add(0, 5, 300);
    inv->PickList->add(0, 10, 250);
    inv->PickList->add(0, 20, 200);
    inv->prep(n, 0.25, 0.25);
    for (int32_t i = 0; i < n; ++i)
        inv->H->m_data[i] = 10;
    inv->Rho->clear(2000);
    inv->MinThickness = 5;
    inv->MaxThickness = 15;
    return inv;
}

// A misfit of 10 plus the squared distance from a target model.
struct Bowl {
    std::vector<double> vs, h;
    double operator()(const std::shared_ptr<Array_Double_1D>& H, const std::shared_ptr<Array_Double_1D>& Vs,
                      const std::shared_ptr<Array_Double_1D>&) const
    {
        double e = 10;
        for (size_t i = 0; i < vs.size(); ++i)
            e += (Vs->m_data[i] - vs[i]) * (Vs->m_data[i] - vs[i]);
        for (size_t i = 0; i < h.size(); ++i)
            e += (H->m_data[i] - h[i]) * (H->m_data[i] - h[i]);
        return e;
    }
};

std::vector<double> valuesOf(const std::shared_ptr<Array_Double_1D>& a, int n)
{
    return std::vector<double>(a->m_data, a->m_data + n);
}

} // namespace

TEST(SwiInversion, CompressionalVelocityFromPoisson)
{
    struct Row {
        double nu, factor;
    };
    for (const Row& r : {Row{-0.1, std::sqrt(2.0)}, Row{0, std::sqrt(2.0)}, Row{0.25, std::sqrt(3.0)},
                         Row{0.49999, std::sqrt(50000.99999995)}, Row{0.5, std::sqrt(50000.99999995)},
                         Row{0.4, std::sqrt(2 * 0.6 / 0.2)}})
        EXPECT_DOUBLE_EQ(SWI_Inversion::compute_vp(100, r.nu), 100 * r.factor) << r.nu;
}

TEST(SwiInversion, PreparationResamplesThePicks)
{
    SWI_Inversion inv;
    inv.Verbose = false;
    EXPECT_EQ(inv.AverageVelocity, 0);
    inv.prep(2, 0.25, 0.25);
    EXPECT_FALSE(inv.Prepared);
    EXPECT_FALSE(inv.H);
    inv.PickList->add(0, 5, 300);
    inv.PickList->add(0, 10, 250);
    inv.PickList->add(0, 20, 200);
    inv.PickList->add(1, 8, 900);
    inv.PickList->add(1, 12, 800);
    auto c = capture([&] { inv.prep(2, 0.25, 0.25); });
    EXPECT_EQ(c.reports, 0);
    ASSERT_TRUE(inv.Prepared);
    EXPECT_EQ(inv.PickCount, 3);
    EXPECT_EQ(inv.MaxVelocity, 300);
    EXPECT_EQ(inv.MinFreq, 5);
    EXPECT_DOUBLE_EQ(inv.AverageVelocity, 250);
    ASSERT_EQ(inv.PickData.size(), 1u);
    const auto& d = *inv.PickData[0];
    EXPECT_DOUBLE_EQ(d.SampleStep, 0.05);
    // The samples cover the picked band, both ends included, and no more.
    EXPECT_DOUBLE_EQ(d.FirstFrequency, 5);
    EXPECT_EQ(d.SampleCount, 301);
    EXPECT_NEAR(d.LastFrequency, 20, 1e-9);
    for (int i = 0; i < d.SampleCount; ++i)
        EXPECT_EQ(d.SampleWeight->m_data[i], 1.0);
    EXPECT_EQ(inv.Vs->m_data[2], 0);
    EXPECT_EQ(inv.VelocityScan->m_data[0], 0.8 * 200);
    EXPECT_DOUBLE_EQ(inv.VelocityScan->m_data[199], 1.4 * 300);
    EXPECT_DOUBLE_EQ(inv.Wavelengths->m_data[0], 0.8 * 250 / (0.3 * 5));

    inv.EdgeWeight = 1;
    inv.prep(2, 0.25, 0.25);
    // The weights fall off over the edge range (1 Hz), whatever the step: the first pick weighs
    // 1 + e^0 + e^-15, a quarter hertz inside 1 + e^-0.25 + e^-14.75.
    EXPECT_NEAR(inv.PickData[0]->SampleWeight->m_data[0], 2 + std::exp(-15.0), 1e-12);
    EXPECT_NEAR(inv.PickData[0]->SampleWeight->m_data[5], 1 + std::exp(-0.25) + std::exp(-14.75), 1e-12);
    // A range below three samples is widened to them: 0.1 Hz gives 0.15 at a 0.05 sample step.
    inv.EdgeRange = 0.1;
    inv.prep(2, 0.25, 0.25);
    EXPECT_NEAR(inv.PickData[0]->SampleWeight->m_data[3], 1 + std::exp(-1.0) + std::exp(-14.85 / 0.15), 1e-12);
    inv.EdgeRange = 1;

    // Higher modes join when MaxMode allows them.
    inv.MaxMode = 1;
    inv.prep(2, 0.25, 0.25);
    EXPECT_EQ(inv.PickData.size(), 2u);
    EXPECT_EQ(inv.PickData[1]->Mode, 1);

    // A repeated frequency is reported and used.
    inv.PickList->m_picks.push_back(std::make_shared<SWI_Pick>(0, 10, 260));
    c = capture([&] { inv.prep(2, 0.25, 0.25); });
    EXPECT_EQ(c.fileMessages(), std::vector<std::string>{"SWI/swi_inversion: Frequency must increase"});
    EXPECT_EQ(inv.PickData[0]->Frequencies.size(), 4u);
    EXPECT_TRUE(inv.PickData[0]->Prepared);

    // N below 1, or no mode-0 pick: reported, nothing set up.
    SWI_Inversion none;
    none.PickList->add(1, 5, 300);
    c = capture([&] { none.prep(2, 0.25, 0.25); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_FALSE(none.Prepared);
    EXPECT_EQ(none.model_table(1.0)->row_count(), 0u);
    none.run();
    EXPECT_EQ(none.ComputeCount, 0);
    EXPECT_EQ(none.compute(none.H, none.Vs, none.Vp, 0), 0);
}

TEST(SwiInversion, PickDataCoverThePickedBandAtEveryStep)
{
    // Three picks: the curve is the parabola through them (Lagrange's form, not the fit).
    const auto parabola = [](double f) {
        return 300 * (f - 10) * (f - 20) / ((5 - 10) * (5 - 20)) + 250 * (f - 5) * (f - 20) / ((10 - 5) * (10 - 20))
               + 200 * (f - 5) * (f - 10) / ((20 - 5) * (20 - 10));
    };
    struct Row {
        double frequencyStep;
        int samples;
        double last;
    };
    // Sample step 0.2 of the frequency step: 1 Hz gives 0.2 (76 samples), 0.25 Hz 0.05 (301),
    // 2 Hz 0.4, whose grid stops at 19.8 below the last pick.
    for (const Row& r : {Row{1, 76, 20}, Row{0.25, 301, 20}, Row{2, 38, 19.8}}) {
        SCOPED_TRACE(r.frequencyStep);
        SWI_Inversion inv;
        inv.Verbose = false;
        inv.PickList->add(0, 5, 300);
        inv.PickList->add(0, 10, 250);
        inv.PickList->add(0, 20, 200);
        inv.prep(2, 0.25, r.frequencyStep);
        ASSERT_EQ(inv.PickData.size(), 1u);
        SWI_Inversion_Pick_Data& d = *inv.PickData[0];
        ASSERT_TRUE(d.Prepared);
        EXPECT_DOUBLE_EQ(d.FirstFrequency, 5);
        EXPECT_EQ(d.SampleCount, r.samples);
        EXPECT_NEAR(d.LastFrequency, r.last, 1e-9);
        // Every sample lies on the picked curve, none outside the band.
        for (int i = 0; i < d.SampleCount; ++i) {
            const double f = d.FirstFrequency + i * d.SampleStep;
            EXPECT_GE(f, 5 - 1e-9);
            EXPECT_LE(f, 20 + 1e-9);
            EXPECT_NEAR(d.SampleVelocity->m_data[i], parabola(f), 1e-6) << f;
        }
        // Both ends match with the picks' own velocities; a hair outside matches nothing.
        struct Look {
            double f;
            bool matched;
        };
        for (const Look& l : {Look{5, true}, Look{20, true}, Look{12.5, true}, Look{4.99, false}, Look{20.01, false},
                              Look{5 - r.frequencyStep, false}, Look{20 + r.frequencyStep, false}}) {
            d.lookup(l.f);
            EXPECT_EQ(d.Matched, l.matched) << l.f;
        }
        d.lookup(5);
        EXPECT_NEAR(d.MatchedVelocity, 300, 1e-6);
        d.lookup(20);
        EXPECT_NEAR(d.MatchedVelocity, parabola(d.LastFrequency), 1e-6);
    }
}

TEST(SwiInversion, CurveVelocityFromZeroToFivePicks)
{
    SWI_Inversion_Pick_Data d(0);
    double v = 0, w = 0;
    EXPECT_EQ(d.compute_velocity_from_picks(7, v, w), 0);
    EXPECT_EQ(v, 1000.0);
    d.Frequencies = {5};
    d.Velocities = {300};
    EXPECT_EQ(d.compute_velocity_from_picks(7, v, w), 1);
    EXPECT_EQ(v, 300);
    EXPECT_EQ(w, 1.0);
    d.Frequencies = {5, 10};
    d.Velocities = {300, 250};
    d.compute_velocity_from_picks(20, v, w);
    EXPECT_DOUBLE_EQ(v, 150);
    // Three and more: the parabola through up to five picks around the nearest; a far outlier
    // outside that window does not count.
    auto q = [](double f) { return 400 - 3 * f + 0.05 * f * f; };
    d.Frequencies = {5, 8, 11};
    d.Velocities = {q(5), q(8), q(11)};
    d.compute_velocity_from_picks(9.5, v, w);
    EXPECT_NEAR(v, q(9.5), 1e-6);
    d.Frequencies = {5, 6, 7, 8, 9, 10, 30};
    d.Velocities = {q(5), q(6), q(7), q(8), q(9), q(10), 5000};
    d.compute_velocity_from_picks(6.2, v, w);
    EXPECT_NEAR(v, q(6.2), 1e-6);
}

TEST(SwiInversion, MisfitMatchesRootsOnTheResampledCurve)
{
    auto inv = prepared();
    const auto& d = *inv->PickData[0];
    auto setRoot = [&](int r, int m, double f, double v) {
        inv->CurveFound->m_data[r][m] = true;
        inv->CurveFrequency->m_data[r][m] = f;
        inv->CurveVelocity->m_data[r][m] = v;
    };
    // No root in the band: exactly the penalty.
    inv->CurveFound->clear(false);
    setRoot(0, 0, 100, 250);
    EXPECT_EQ(inv->compute_error(), 20000);
    EXPECT_EQ(inv->Penalty, 20000);
    EXPECT_EQ(inv->AverageError, 0);
    // The first pick matches sample 0; just below it, or First + Count·Step, matches nothing.
    inv->CurveFound->clear(false);
    setRoot(0, 0, d.FirstFrequency, d.SampleVelocity->m_data[0] + 10);
    setRoot(1, 0, d.FirstFrequency + d.SampleCount * d.SampleStep, 0);
    setRoot(2, 1, 10, 0);
    setRoot(3, 0, d.FirstFrequency - 0.9 * d.SampleStep, 0);
    const double e = inv->compute_error();
    EXPECT_EQ(inv->ComparedCount, 1);
    EXPECT_DOUBLE_EQ(e, 100 / 1.001);
    EXPECT_DOUBLE_EQ(inv->AverageError, 10);
    EXPECT_DOUBLE_EQ(inv->MaximumError, 10);
    EXPECT_EQ(inv->ModeError_Count[0], 1);
    EXPECT_EQ(inv->ModeError_Count[1], 0);
    auto c = capture([&] { inv->print_mode("X"); });
    EXPECT_NE(c.out.find("print_mode  prefix X mode 1 Mode_MinFreq 1000"), std::string::npos) << c.out;
    EXPECT_EQ(c.out.find("mode 0 "), std::string::npos);
    // Without pick data the misfit is 0.
    inv->PickData.clear();
    EXPECT_EQ(inv->compute_error(), 0);
    EXPECT_EQ(inv->AverageError, 0);
}

TEST(SwiInversion, ModelTable)
{
    auto inv = prepared(2);
    for (int i = 0; i <= 2; ++i) {
        inv->Vs->m_data[i] = 100 * (i + 1);
        inv->Vp->m_data[i] = 200 * (i + 1);
    }
    inv->H->m_data[1] = 7;
    auto t = inv->model_table(3.2808);
    EXPECT_EQ(t->name(), "name");
    ASSERT_EQ(t->column_count(), 4u);
    EXPECT_EQ(t->column_name(0), "Layer");
    EXPECT_EQ(t->column_name(1), "V_S");
    EXPECT_EQ(t->column_name(2), "V_P");
    EXPECT_EQ(t->column_name(3), "H");
    EXPECT_EQ(t->column_datatype("Layer"), 7);
    ASSERT_EQ(t->row_count(), 3u);
    EXPECT_EQ(t->getString(0, 0), "1");
    EXPECT_EQ(t->getString(1, 0), "2");
    EXPECT_EQ(t->getString(2, 0), "Half space");
    EXPECT_DOUBLE_EQ(t->getDouble(2, 1), 300 * 3.2808);
    EXPECT_DOUBLE_EQ(t->getDouble(1, 2), 400 * 3.2808);
    EXPECT_DOUBLE_EQ(t->getDouble(1, 3), 7 * 3.2808);
    for (double written : {10 * 3.2808, 7 * 3.2808})
        EXPECT_NE(t->getDouble(2, 3), written);
}

void setModel(SWI_Inversion& inv, const std::vector<double>& vs, const std::vector<double>& h)
{
    for (size_t i = 0; i < vs.size(); ++i) {
        inv.Vs->m_data[i] = vs[i];
        inv.Vp->m_data[i] = SWI_Inversion::compute_vp(vs[i], inv.Poisson);
    }
    for (size_t i = 0; i < h.size(); ++i)
        inv.H->m_data[i] = h[i];
}

TEST(SwiInversionMoves, ABestFitModelStaysPut)
{
    auto inv = prepared(2);
    inv->MinThickness = 2;
    const std::vector<double> vs = {200, 300, 400};
    inv->Evaluator = Bowl{vs, {3, 10}};
    inv->SeedProvider = [] { return 7u; };
    setModel(*inv, vs, {3, 10});
    const std::vector<double> vp = valuesOf(inv->Vp, 3);
    const std::vector<std::function<double()>> moves = {
        [&] { return inv->update_velocity_bulk(5); },
        [&] { return inv->update_velocity_vertical(0.6, 20); },
        [&] { return inv->update_velocity_gradient(5); },
        [&] { return inv->update_grid_h(2, 1.1); },
        [&] { return inv->update_grid_velocity(3, 1.05); },
        [&] { return inv->update_grid_bulk(1, 1.1, 1.02); },
        [&] { return inv->update_h_random(20, 0.5); },
        [&] { return inv->update_velocity_random(20, 0.5); },
        [&] { return inv->update_h_and_velocity_random(20, 0.5); },
    };
    for (size_t m = 0; m < moves.size(); ++m) {
        EXPECT_EQ(moves[m](), 10) << m;
        EXPECT_EQ(valuesOf(inv->Vs, 3), vs) << m;
        EXPECT_EQ(valuesOf(inv->Vp, 3), vp) << m;
        EXPECT_EQ(valuesOf(inv->H, 2), (std::vector<double>{3, 10})) << m;
    }
    // The thickness line search keeps its floor of 4.
    EXPECT_EQ(inv->update_h_gradient(0.2), 10);
    EXPECT_EQ(valuesOf(inv->H, 2), (std::vector<double>{4, 10}));
}

TEST(SwiInversionMoves, MovesFindABetterModel)
{
    auto inv = prepared(2);
    const Bowl bowl{{210, 290, 420}, {12, 8}};
    inv->Evaluator = bowl;
    setModel(*inv, {200, 300, 400}, {10, 10});
    inv->update_velocity_bulk(5);
    // +5 helps the sum of squares once (205, 305, 405), a second step no longer.
    EXPECT_EQ(inv->Vs->m_data[0], 205);
    EXPECT_DOUBLE_EQ(inv->Vp->m_data[0], 205 * std::sqrt(3.0));
    const double before = bowl(inv->H, inv->Vs, inv->Vp);
    EXPECT_LT(inv->update_velocity_gradient(5), before);
    EXPECT_LT(inv->update_h_gradient(0.2), before);
    EXPECT_GT(inv->H->m_data[0], 10);
    EXPECT_LT(inv->H->m_data[1], 10);
}

TEST(SwiInversionMoves, RandomMovesAcceptAboveTwoAndGrowTheirCount)
{
    auto inv = prepared(2);
    inv->SeedProvider = [] { return 11u; };
    setModel(*inv, {200, 300, 400}, {10, 10});
    // Every trial lower but not above 2: nothing accepted.
    int64_t calls = 0;
    inv->Evaluator = [&](auto&, auto&, auto&) { return calls++ == 0 ? 100.0 : 1.5; };
    inv->ComputeCount = 0;
    EXPECT_EQ(inv->update_velocity_random(20, 0.5), 100);
    EXPECT_EQ(inv->ComputeCount, 21);
    EXPECT_EQ(valuesOf(inv->Vs, 3), (std::vector<double>{200, 300, 400}));

    // Four acceptances with count 20: 60 trials.
    calls = 0;
    inv->Evaluator = [&](auto&, auto&, auto&) {
        const int64_t c = calls++;
        return c == 0 ? 1000.0 : c <= 4 ? 1000.0 - 100 * c : 5000.0;
    };
    inv->ComputeCount = 0;
    EXPECT_EQ(inv->update_h_random(20, 0.5), 600);
    EXPECT_EQ(inv->ComputeCount, 61);

    // Accepting every trial stops at 200.
    calls = 0;
    inv->Evaluator = [&](auto&, auto&, auto&) { return 1000.0 - static_cast<double>(calls++); };
    inv->ComputeCount = 0;
    inv->update_h_and_velocity_random(20, 0.5);
    EXPECT_EQ(inv->ComputeCount, 201);
}

TEST(SwiInversionMoves, TiltStopsAfterTheFirstBadTrialPastThree)
{
    auto inv = prepared(2);
    setModel(*inv, {200, 300, 400}, {10, 10});
    int64_t calls = 0;
    // The model 100; trials k = -20 .. 3 at 120; k = 4 at 200, more than 1.5 × 100.
    inv->Evaluator = [&](auto&, auto&, auto&) {
        const int64_t c = calls++;
        return c == 0 ? 100.0 : c <= 24 ? 120.0 : c == 25 ? 200.0 : 100.0;
    };
    inv->ComputeCount = 0;
    EXPECT_EQ(inv->update_velocity_vertical(0.6, 20), 100);
    EXPECT_EQ(inv->ComputeCount, 27);
    EXPECT_EQ(valuesOf(inv->Vs, 3), (std::vector<double>{200, 300, 400}));

    // The best tilt is applied: top × g, half-space × 1/g.
    calls = 0;
    inv->Evaluator = [&](auto&, auto&, const std::shared_ptr<Array_Double_1D>&) {
        const int64_t c = calls++;
        return c == 1 ? 50.0 : 100.0; // k = -20: g = 0.6
    };
    inv->update_velocity_vertical(0.6, 20);
    EXPECT_DOUBLE_EQ(inv->Vs->m_data[0], 200 * 0.6);
    EXPECT_DOUBLE_EQ(inv->Vs->m_data[2], 400 / 0.6);
    EXPECT_DOUBLE_EQ(inv->Vs->m_data[1], 300 * (0.6 + (1 / 0.6 - 0.6) / 2));
}

TEST(SwiInversionMoves, ScheduleStagesMessagesAndFrozenThicknesses)
{
    auto inv = prepared(2);
    inv->SeedProvider = [] { return 3u; };
    const Bowl bowl{{240, 280, 330}, {14, 6}};
    const SWI_Inversion* self = inv.get();
    bool lastOnModel = false;
    inv->Evaluator = [&](const std::shared_ptr<Array_Double_1D>& h, const std::shared_ptr<Array_Double_1D>& vs,
                         const std::shared_ptr<Array_Double_1D>& vp) {
        lastOnModel = h == self->H && vs == self->Vs;
        return bowl(h, vs, vp);
    };
    inv->Iterations = 0;
    inv->run();
    EXPECT_TRUE(lastOnModel);
    EXPECT_TRUE(inv->Messages.empty());

    inv->Iterations = 1;
    inv->AllowThicknessUpdate = false;
    inv->H->m_data[0] = 10;
    inv->H->m_data[1] = 10;
    auto c = capture([&] { inv->run(); });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(valuesOf(inv->H, 2), (std::vector<double>{10, 10}));
    ASSERT_GE(inv->Messages.size(), 2u);
    EXPECT_EQ(inv->Messages[0], "   ");
    EXPECT_EQ(inv->Messages[1], "Begin iteration 1");
    EXPECT_EQ(inv->Messages[2].rfind("Layer 1  Gradient ", 0), 0u);
    EXPECT_NE(inv->Messages[2].find(" (step 1.000000)"), std::string::npos);
    EXPECT_EQ(inv->Messages[5].rfind("Step = 5.000000    error = ", 0), 0u) << inv->Messages[5];
    EXPECT_NEAR(inv->Vs->m_data[0], 240, 5);

    inv->AllowThicknessUpdate = true;
    inv->Verbose = true;
    c = capture([&] { inv->run(); });
    EXPECT_NE(c.out.find("-------------------------------------\n"), std::string::npos);
    EXPECT_NE(c.out.find("SWI_Inversion::update_grid_bulk()  niter "), std::string::npos);
    EXPECT_NEAR(inv->H->m_data[0], 14, 1.5);
}

// Picks from the forward solver for 10 m of Vs 200 over Vs 400 are inverted back.
TEST(SwiInversion, RecoversATwoLayerModel)
{
    SWI_Inversion inv;
    inv.Verbose = false;
    double sum = 0;
    for (const auto& [f, v] : swiTwoLayerPicks()) {
        inv.PickList->add(0, f, v);
        sum += v;
    }
    ASSERT_EQ(inv.PickList->m_picks.size(), 25u);
    inv.prep(1, 0.25, 0.25);
    inv.H->m_data[0] = 10;
    inv.MinThickness = 5;
    inv.MaxThickness = 15;
    inv.Rho->clear(2000);
    inv.SeedProvider = [] { return 12345u; };
    inv.run();
    EXPECT_LT(inv.AverageError, 0.02 * sum / 25);
    EXPECT_NEAR(inv.Vs->m_data[0], 200, 10);
    EXPECT_NEAR(inv.Vs->m_data[1], 400, 20);
}

namespace {

// What one compute leaves: the misfit and every cell the solver writes.
struct Solved {
    double misfit = 0;
    std::vector<int32_t> roots;
    std::vector<uint8_t> found;
    std::vector<double> velocity;
    std::vector<double> frequency;
};

Solved solve(SWI_Inversion& inv, const std::vector<double>& h, const std::vector<double>& vs)
{
    auto H = Array_Double_1D::instance(h.size());
    auto Vs = Array_Double_1D::instance(vs.size());
    auto Vp = Array_Double_1D::instance(vs.size());
    for (size_t i = 0; i < h.size(); ++i)
        H->m_data[i] = h[i];
    for (size_t i = 0; i < vs.size(); ++i) {
        Vs->m_data[i] = vs[i];
        Vp->m_data[i] = SWI_Inversion::compute_vp(vs[i], 0.25);
    }
    Solved s;
    s.misfit = inv.compute(H, Vs, Vp, 0);
    for (int32_t r = 0; r < inv.WavelengthCount; ++r) {
        s.roots.push_back(inv.RootCount->m_data[r]);
        for (int32_t m = 0; m < inv.Modes; ++m) {
            const bool found = inv.CurveFound->m_data[r][m];
            s.found.push_back(found ? 1 : 0);
            s.velocity.push_back(inv.CurveVelocity->m_data[r][m]);
            s.frequency.push_back(found ? inv.CurveFrequency->m_data[r][m] : 0.0);
        }
    }
    return s;
}

bool sameSolve(const Solved& a, const Solved& b)
{
    return std::memcmp(&a.misfit, &b.misfit, sizeof(double)) == 0 && a.roots == b.roots && a.found == b.found
           && std::memcmp(a.velocity.data(), b.velocity.data(), a.velocity.size() * sizeof(double)) == 0
           && a.velocity.size() == b.velocity.size() && a.frequency.size() == b.frequency.size()
           && std::memcmp(a.frequency.data(), b.frequency.data(), a.frequency.size() * sizeof(double)) == 0;
}

// The Rayleigh velocity over the shear velocity of a half-space with Vp = sqrt(3) Vs: the root
// of (2 - x²)² = 4 sqrt(1 - x²/3) sqrt(1 - x²) between 0.5 and 0.99, by bisection.
double rayleighRatio()
{
    const auto f = [](double x) {
        return (2 - x * x) * (2 - x * x) - 4 * std::sqrt(1 - x * x / 3) * std::sqrt(1 - x * x);
    };
    double lo = 0.5, hi = 0.99;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (f(lo) * f(mid) <= 0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace

TEST(SwiInversion, AModelSolvedAgainGivesItsOwnCurves)
{
    // A layered model, a uniform one (layers of the half-space's material), and more models
    // between their returns than are kept.
    const std::vector<double> h{10, 10};
    const std::vector<double> layered{200, 300, 400};
    const std::vector<double> uniform{250, 250, 250};
    auto inv = prepared();
    const Solved first = solve(*inv, h, layered);
    const Solved flat = solve(*inv, h, uniform);
    for (int other = 0; other < 40; ++other)
        solve(*inv, {8 + 0.1 * other, 12}, {210.0 + other, 320, 390});
    const Solved again = solve(*inv, h, layered);
    const Solved flatAgain = solve(*inv, h, uniform);
    // Back to back, and once more after another model.
    const Solved twice = solve(*inv, h, layered);
    solve(*inv, {9, 9}, layered);
    const Solved thrice = solve(*inv, h, layered);

    auto fresh = prepared();
    const Solved reference = solve(*fresh, h, layered);
    EXPECT_TRUE(sameSolve(first, reference));
    EXPECT_TRUE(sameSolve(again, reference));
    EXPECT_TRUE(sameSolve(twice, reference));
    EXPECT_TRUE(sameSolve(thrice, reference));
    EXPECT_TRUE(sameSolve(flatAgain, flat));

    // The uniform model is a half-space: its first root is the Rayleigh wave at every wavelength
    // (the sign changes above the shear velocity are the layers' own).
    const double rayleigh = rayleighRatio() * 250;
    int rootsFound = 0;
    for (int32_t r = 0; r < inv->WavelengthCount; ++r) {
        if (!flatAgain.found[size_t(r) * size_t(inv->Modes)])
            continue;
        ++rootsFound;
        EXPECT_NEAR(flatAgain.velocity[size_t(r) * size_t(inv->Modes)], rayleigh, 0.02) << r;
    }
    EXPECT_EQ(rootsFound, inv->WavelengthCount);
    // The layered model's fundamental mode runs from near the half-space's Rayleigh velocity at
    // long wavelengths to the top layer's at short ones.
    const size_t M = size_t(inv->Modes);
    const double longest = again.velocity[0];
    const double shortest = again.velocity[size_t(inv->WavelengthCount - 1) * M];
    EXPECT_LT(shortest, rayleighRatio() * 200 + 2);
    EXPECT_GT(longest, shortest + 50);
}

TEST(SwiInversion, AModelSolvedAgainAfterTheScanOrDensitiesChangedIsSolvedAnew)
{
    const std::vector<double> h{10, 10};
    const std::vector<double> uniform{250, 250, 250};
    auto inv = prepared();
    const Solved before = solve(*inv, h, uniform);
    // A finer scan around the Rayleigh velocity, written in place.
    const double rayleigh = rayleighRatio() * 250;
    for (int32_t j = 0; j < inv->VelocityScanCount; ++j)
        inv->VelocityScan->m_data[j] = rayleigh - 5 + j * 10.0 / (inv->VelocityScanCount - 1);
    const Solved finer = solve(*inv, h, uniform);
    EXPECT_FALSE(sameSolve(before, finer));
    for (int32_t r = 0; r < inv->WavelengthCount; ++r) {
        ASSERT_TRUE(finer.found[size_t(r) * size_t(inv->Modes)]) << r;
        EXPECT_NEAR(finer.velocity[size_t(r) * size_t(inv->Modes)], rayleigh, 0.002) << r;
    }
    auto fresh = prepared();
    std::copy_n(inv->VelocityScan->m_data, inv->VelocityScanCount, fresh->VelocityScan->m_data);
    EXPECT_TRUE(sameSolve(finer, solve(*fresh, h, uniform)));

    // A denser top layer changes the curve: solved anew, as a fresh object with the same
    // densities solves it.
    inv->Rho->m_data[0] = 2600;
    fresh->Rho->m_data[0] = 2600;
    const Solved denser = solve(*inv, h, uniform);
    EXPECT_FALSE(sameSolve(denser, finer));
    EXPECT_TRUE(sameSolve(denser, solve(*fresh, h, uniform)));
}
