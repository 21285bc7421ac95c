// The elastic modeller: grid and time step from the constructor's arguments, taper, material
// grids, the threaded step against a plain single-threaded one, recording and wave arrival times.

#include "Elastic/Elastic2D.h"
#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Capture.h"
#include "SwiFixtures.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

using namespace Velmora;

namespace {

// Five wave fields and the two running velocity sums; the constructor test expects one gather for
// each name and no others.
const char* const Recorded[] = {"e2d_vx", "e2d_vz", "e2d_txx", "e2d_tzz", "e2d_txz", "e2d_sum_vx", "e2d_sum_vz"};

// width, depth, taper, spacing, station spacing, frequency, maximum velocity, trace length,
// sample interval, Poisson's ratio, unit factor.
std::shared_ptr<Elastic2D> makeModel(double width, double depth, double taper, double h, double station,
                                     double vmax, double interval, double length = 0.2)
{
    // The constructor prints its derived values, which are caught here to keep the test output
    // short. GoogleTest allows one stdout capture at a time, so a caller must not be capturing
    // already. Note the argument order: this helper takes the interval before the length, the
    // constructor the reverse.
    testing::internal::CaptureStdout();
    auto m = std::make_shared<Elastic2D>(width, depth, taper, h, station, 15.0, vmax, length, interval, 0.25, 1.0);
    testing::internal::GetCapturedStdout();
    return m;
}

std::shared_ptr<Elastic2D_NodeDefinition> twoLayers(double depth)
{
    // The slots used here are depth, an unused 0, shear velocity and density. Integer division
    // gives densities 1800, 1800, 2000, 2000. For a depth of 60 the upper layer ends at 24 and the
    // lower one starts at 27, with a linear ramp between.
    auto d = Elastic2D_NodeDefinition::instance(4);
    const double z[] = {0, depth * 0.4, depth * 0.45, depth}, vs[] = {300, 300, 600, 600};
    for (int i = 0; i < 4; ++i)
        d->m_nodes[i]->m_values = {z[i], 0, vs[i], 1800.0 + 200 * (i / 2)};
    return d;
}

double traceValue(const std::shared_ptr<Trace>& t, int i)
{
    return t->m_samples->m_data[i];
}

// Passes 1 to 10 as written, source and recording on row 2, recording from step 0.
struct Reference {
    int nx, nz;
    std::vector<std::vector<double>> vx, vz, txx, tzz, txz, sx, sz, lm, mu, rho, taper;
    explicit Reference(Elastic2D& m) : nx(m.m_nx), nz(m.m_nz)
    {
        const auto grid = [&](const char* name) {
            std::vector<std::vector<double>> g(static_cast<size_t>(nx), std::vector<double>(static_cast<size_t>(nz)));
            auto a = m.array_2d(name);
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < nz; ++j)
                    g[size_t(i)][size_t(j)] = a->m_data[i][j];
            return g;
        };
        // All seven fields start as copies of the model's vx, which is zero only before the first
        // step. A Reference therefore has to be built after the materials are set and before the
        // model runs.
        vx = vz = txx = tzz = txz = sx = sz = grid("e2d_vx");
        lm = grid("e2d_lm");
        mu = grid("e2d_mu");
        rho = grid("e2d_rho");
        taper = grid("e2d_taper");
    }
    void step(const Elastic2D& m, int n)
    {
        const int s = 2;
        const double c = m.m_dt / m.m_node_spacing;
        const double t = n * m.m_dt - m.m_time0;
        // The wavelet is centred on m_time0, so t starts negative and the peak comes at step
        // m_time0 / dt. The source is added to the vertical stress before the velocities are
        // updated, so it acts within the same step.
        tzz[size_t(m.m_source_column)][2] += 10000.0 * (1.0 - m.m_wavelet_beta * t * t) * std::exp(-m.m_wavelet_alpha * t * t);
        const auto b = [&](int i, int j) { return c / rho[size_t(i)][size_t(j)]; };
#define A(g, i, j) g[size_t(i)][size_t(j)]
        // Velocities are computed from stresses alone, so the order of columns does not matter
        // here. The outermost columns and the last row are left out because the differences read a
        // neighbour on either side. The vx loop starts one row lower, since row s gets its vx from
        // the surface pass below.
        for (int i = 1; i < nx - 1; ++i) {
            for (int j = s + 1; j < nz - 1; ++j)
                A(vx, i, j) += b(i, j) * (A(txx, i, j) - A(txx, i - 1, j)) + b(i, j) * (A(txz, i, j) - A(txz, i, j - 1));
            for (int j = s; j < nz - 1; ++j)
                A(vz, i, j) += b(i, j) * (A(tzz, i, j + 1) - A(tzz, i, j)) + b(i, j) * (A(txz, i + 1, j) - A(txz, i, j));
        }
        std::vector<double> temp(static_cast<size_t>(nx));
        for (int i = 1; i < nx - 1; ++i)
            temp[size_t(i)] = A(vx, i, s + 1) + A(vz, i, s) + A(vz, i - 1, s);
        for (int i = 1; i < nx - 1; ++i) {
            // This fills vz in the row above the surface, which the stress pass reads as j - 1
            // when j is s. With Poisson's ratio 0.25, lm equals mu and r is 1/3.
            const double r = A(lm, i, s) / (2.0 * A(mu, i, s) + A(lm, i, s));
            A(vz, i, s - 1) = A(vz, i, s + 1) + r * ((A(vx, i + 1, s) - A(vx, i, s)) + (A(vx, i + 1, s + 1) - A(vx, i, s + 1)));
        }
        // Row s of vx is written only now because the loop above still needs its values from the
        // previous step, at both i and i + 1. Writing straight from the first loop would change vz
        // above the surface.
        for (int i = 1; i < nx - 1; ++i)
            A(vx, i, s) = temp[size_t(i)];
        // This pass reads vx at i + 1 and vz at i - 1, so all velocities, the surface rows
        // included, have to be finished before the first stress is touched.
        for (int i = 1; i < nx - 1; ++i) {
            for (int j = s; j < nz - 1; ++j) {
                const double p = A(lm, i, j) + 2.0 * A(mu, i, j);
                const double a = A(vx, i + 1, j) - A(vx, i, j);
                const double e = A(vz, i, j) - A(vz, i, j - 1);
                // The products are evaluated from left to right, c · p before a. Another grouping
                // could round differently and break the bit-for-bit comparison with the threaded
                // step.
                A(txx, i, j) += c * p * a + c * A(lm, i, j) * e;
                A(tzz, i, j) += c * A(lm, i, j) * a + c * p * e;
            }
            for (int j = s + 1; j < nz - 1; ++j)
                A(txz, i, j) += c * A(mu, i, j) * (A(vx, i, j + 1) - A(vx, i, j)) + c * A(mu, i, j) * (A(vz, i, j) - A(vz, i - 1, j));
            // These surface values overwrite what the loop above put in row s, so they have to
            // follow it, and tzz needs the new value of row s + 1. The opposite sign makes the
            // vertical stress cancel between the two rows. Negating a zero gives -0.0, which a
            // comparison of bits notices.
            A(txx, i, s) = 0;
            A(txz, i, s) = 0;
            A(tzz, i, s) = -A(tzz, i, s + 1);
        }
        // Damping covers the whole grid, edges included, and comes after both updates; the sums
        // add velocities that are already damped.
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < nz; ++j) {
                // The parentheses around *g are needed: the macro appends the index directly, and
                // a bare *g[...] would index the pointer first.
                for (auto* g : {&vx, &vz, &txx, &tzz, &txz})
                    A((*g), i, j) *= A(taper, i, j);
                A(sx, i, j) += A(vx, i, j);
                A(sz, i, j) += A(vz, i, j);
            }
#undef A
    }
};

} // namespace

TEST(Elastic2DModel, ConstructorDerivesGridStepAndRecording)
{
    struct Case { double station; double interval; int perStation; int stepsPerSample; double dtOverDt0; };
    // h 2, vmax 1000: dt0 = 0.001.
    const Case cases[] = {
        {0.9, 0.0005, 1, 1, 0.5},   // below half a spacing: one node; interval below dt0
        {5.2, 0.0045, 3, 5, 0.9},   // 2.6 spacings: 3 nodes; 4.5·dt0: 5 steps of 0.9·dt0
        {10, 0.002, 5, 3, 2.0 / 3},
    };
    // A station of 5.2 becomes 3 nodes, so its real spacing is 6 and int(0.5 + 100 / 6) gives 17
    // traces. An interval of exactly two dt0 still gets three steps, which keeps the step strictly
    // below dt0.
    for (const auto& c : cases) {
        auto m = makeModel(100, 40, 10, 2, c.station, 1000, c.interval);
        EXPECT_EQ(m->m_nodes_per_station, c.perStation) << c.station;
        EXPECT_EQ(m->m_traces_per_gather, int(0.5 + 100 / (2.0 * c.perStation))) << c.station;
        EXPECT_EQ(m->m_steps_per_recording_sample, c.stepsPerSample) << c.interval;
        EXPECT_NEAR(m->m_dt, c.dtOverDt0 * 0.001, 1e-15) << c.interval;
        // With a taper of 10 and spacing 2 the grid is (100 + 4 · 10) / 2 + 1 = 71 columns wide
        // and (40 + 10) / 2 + 1 = 26 rows deep: the taper widens both sides and the bottom, not
        // the top.
        EXPECT_EQ(m->m_nx, 71);
        EXPECT_EQ(m->m_nz, 26);
        EXPECT_EQ(m->m_taper, 6);
        EXPECT_EQ(m->m_source_column, 12);
        EXPECT_EQ(m->m_samples_per_trace, int(0.2 / c.interval));
        EXPECT_DOUBLE_EQ(m->m_time0, 0.08);
        EXPECT_DOUBLE_EQ(m->m_wavelet_alpha, 9.869587728099999 * 225);
        EXPECT_DOUBLE_EQ(m->m_propagation_time, 2.0);
        for (const char* name : Recorded) {
            auto g = m->gather(name);
            ASSERT_EQ(g->traceCount(), m->m_traces_per_gather);
            // Asking again for the same name has to return the same gather, since recorded samples
            // would otherwise be split over several objects.
            EXPECT_EQ(g, m->gather(name));
            const int index = g->m_dictionary->index_if_exists("Trace", "IndexX");
            const int offset = g->m_dictionary->index_if_exists("Trace", "Offset");
            for (int k = 1; k <= m->m_traces_per_gather; ++k) {
                auto t = g->getTrace(k - 1, false);
                // The first receiver stands one station to the right of the source column, which
                // is 2 · m_taper. Offsets follow the rounded spacing of whole nodes, not the
                // spacing that was asked for.
                EXPECT_EQ(t->getHeader_Int32(index), 2 * m->m_taper + k * m->m_nodes_per_station);
                EXPECT_DOUBLE_EQ(t->getHeader_Double(offset), k * 2.0 * m->m_nodes_per_station);
                EXPECT_EQ(t->m_samples->m_length, uint64_t(m->m_samples_per_trace));
            }
        }
        EXPECT_EQ(m->m_gathers.size(), 7u);
        EXPECT_DOUBLE_EQ(m->array_2d("e2d_rho")->max(), 0);
    }

    testing::internal::CaptureStdout();
    Elastic2D m(100, 40, 10, 2, 5.2, 15, 1000, 0.2, 0.0045, 0.25, 1);
    std::istringstream out(testing::internal::GetCapturedStdout());
    const char* labels[] = {" receiver_station_spacing 5.2 node_spacing 2", " m_nodes_per_station 3 m_traces_per_gather 17",
        " receiver_station_spacing 6", " total_model_width 140", " m_nx 71 m_nz 26", " m_dt 0.001",
        " m_taper 6 m_steps_per_recording_sample 5 m_dt 0.0009", " m_samples_per_trace 44 m_time0 0.08 m_dt 0.0009 m_wavelet_alpha"};
    std::string line;
    for (const char* label : labels) {
        // rfind with position 0 tests for a prefix, so the text after each label may vary. The
        // final getline proves that nothing is printed beyond the listed lines.
        ASSERT_TRUE(std::getline(out, line));
        EXPECT_EQ(line.rfind(std::string("Elastic2D::Elastic2D") + label, 0), 0u) << line;
    }
    EXPECT_FALSE(std::getline(out, line));
}

TEST(Elastic2DModel, Taper)
{
    auto m = makeModel(40, 20, 8, 1, 2, 1000, 0.001);
    auto taper = m->array_2d("e2d_taper");
    const double t = m->m_taper;
    // The two sides are one node out of step: column 0 is a full taper width from the undamped
    // area and gets 0.5, while the last column and row are one node nearer. For a taper of 9 nodes
    // that edge is 1 - 0.5 · 64 / 81, about 0.605. Corners multiply both factors.
    const double edge = 1 - 0.5 * (t - 1) * (t - 1) / (t * t);
    const int nx = m->m_nx, nz = m->m_nz;
    EXPECT_DOUBLE_EQ(taper->get(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(taper->get(0, 5), 0.5);
    EXPECT_DOUBLE_EQ(taper->get(nx - 1, 3), edge);
    EXPECT_DOUBLE_EQ(taper->get(30, nz - 1), edge);
    EXPECT_DOUBLE_EQ(taper->get(0, nz - 1), 0.5 * edge);
    EXPECT_DOUBLE_EQ(taper->get(nx - 1, nz - 1), edge * edge);
    EXPECT_DOUBLE_EQ(taper->get(1, 4), 1 - 0.5 * (t - 1) * (t - 1) / (t * t));
    for (int i = int(t) + 1; i <= nx - t; ++i)
        for (int j = 0; j <= nz - t; ++j)
            ASSERT_EQ(taper->get(i, j), 1.0) << i << " " << j;
    // The first rows match row 0 in each column: the free surface is not damped from above, as
    // that would weaken surface waves.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(taper->get(i, j), taper->get(i, 0));
}

TEST(Elastic2DModel, MaterialsFromNodeDefinition)
{
    auto m = makeModel(40, 30, 8, 1, 2, 5000, 0.001);
    auto d = Elastic2D_NodeDefinition::instance(3);
    d->m_nodes[0]->m_values = {0, 9999, 400, 1800};
    d->m_nodes[1]->m_values = {20, 9999, 800, 2000};
    d->m_nodes[2]->m_values = {200, 9999, 800, 2200};
    m->step_all(); // density 0: reports and does nothing
    EXPECT_EQ(m->m_step_count, 0);
    // The factor 2 scales lengths: node row j looks up depth 2j and the velocity found is halved,
    // while density is taken as it is. Row 7 reads depth 14, where the velocity is 400 + 400 · 14
    // / 20 = 680, giving 340, and the density is 1940.
    m->update_velocity_using_node_definition(d, 2);
    auto vs = m->array_2d("e2d_vs"), rho = m->array_2d("e2d_rho"), vp = m->array_2d("e2d_vp");
    for (int j = 0; j < m->m_nz; j += 7) {
        const double depth = j * 2.0;
        EXPECT_DOUBLE_EQ(vs->get(3, j), d->value_at_depth_linear(2, depth) / 2) << j;
        EXPECT_DOUBLE_EQ(rho->get(m->m_nx - 1, j), d->value_at_depth_linear(3, depth)) << j;
        // For Poisson's ratio 0.25, (Vp / Vs)² = 2 · 0.75 / 0.5 = 3. Vp comes from Vs this way, so
        // the 9999 in the definition must not show up.
        EXPECT_DOUBLE_EQ(vp->get(3, j), vs->get(3, j) * std::sqrt(3.0)) << j;
        const double s = vs->get(3, j), r = rho->get(3, j);
        EXPECT_DOUBLE_EQ(m->array_2d("e2d_mu")->get(3, j), s * (r * s));
        EXPECT_DOUBLE_EQ(m->array_2d("e2d_lm")->get(3, j), (vp->get(3, j) * vp->get(3, j) - 2 * s * s) * r);
    }
    m->update_velocity_using_node_definition(nullptr, 1);

    m->step();
    m->step();
    EXPECT_EQ(m->m_step_count, 2);
    auto vxBefore = m->array_2d("e2d_vx")->clone();
    // The index is set by hand to show that smoothing rewinds the recording, while the step count
    // and the wave fields carry on unchanged.
    m->m_sample_index = 3;
    m->smooth_vertical(2);
    EXPECT_EQ(m->m_sample_index, 0);
    EXPECT_EQ(m->m_step_count, 2);
    for (int i = 0; i < m->m_nx; ++i)
        for (int j = 0; j < m->m_nz; ++j)
            ASSERT_EQ(m->array_2d("e2d_vx")->get(i, j), vxBefore->get(i, j));
    EXPECT_DOUBLE_EQ(vp->get(5, 10), vs->get(5, 10) * std::sqrt(3.0));
}

TEST(Elastic2DModel, VpAboveTheChosenVelocityChoosesTheStepAgain)
{
    // At spacing 1 a maximum of 500 allows dt0 = 0.5 / 500 = 0.001. The definition brings Vp to
    // about 1732, so the step must fall to 0.00029 or less, and the 0.004 interval then needs at
    // least 14 steps.
    auto m = makeModel(40, 30, 8, 1, 2, 500, 0.004);
    const int before = m->m_steps_per_recording_sample; // dt0 0.001
    auto d = Elastic2D_NodeDefinition::instance(2);
    d->set_simple(1000, 1000, 30);
    for (auto& n : d->m_nodes)
        n->m_values[3] = 2000;
    testing::internal::CaptureStdout();
    m->update_velocity_using_node_definition(d, 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("maximum_velocity"), std::string::npos);
    EXPECT_GT(m->m_steps_per_recording_sample, before);
    EXPECT_LE(m->m_dt, 0.5 / (1000 * std::sqrt(3.0)));
    // The recording interval stays fixed; only its division into steps changes.
    EXPECT_NEAR(m->m_dt * m->m_steps_per_recording_sample, 0.004, 1e-15);
}

TEST(Elastic2DModel, ThreadedStepEqualsSingleThreadedOrder)
{
    // 120 × 60 nodes, two layers.
    auto m = makeModel(79, 49, 10, 1, 3, 1200, 0.001, 0.5);
    ASSERT_EQ(m->m_nx, 120);
    ASSERT_EQ(m->m_nz, 60);
    m->update_velocity_using_node_definition(twoLayers(60), 1);
    // The run covers (propagation time + m_time0) / dt steps. The extra half step keeps rounding
    // from turning 300 into 299 or 301.
    m->m_propagation_time = 300.5 * m->m_dt - m->m_time0;

    Reference ref(*m);
    std::vector<std::vector<float>> refTraces(size_t(m->m_traces_per_gather));
    int sample = 0;
    for (int n = 0; n < 300; ++n) {
        ref.step(*m, n);
        if (n % m->m_steps_per_recording_sample == 0 && sample < m->m_samples_per_trace) {
            for (int k = 0; k < m->m_traces_per_gather; ++k)
                refTraces[size_t(k)].push_back(float(ref.vz[size_t(2 * m->m_taper + (k + 1) * m->m_nodes_per_station)][2]));
            ++sample;
        }
    }
    // Each step_all starts again from zero fields, so a single reference serves all nine
    // combinations. The worker count decides how columns are shared out and the pool size how many
    // threads run them; neither may alter a value.
    for (int workers : {4, 8, 64})
        for (int pool : {1, 3, 15}) {
            m->m_test_worker_count = workers;
            m->m_test_pool_size = pool;
            m->step_all();
            ASSERT_EQ(m->m_step_count, 300);
            EXPECT_EQ(m->m_thread_count, workers);
            const std::pair<const char*, const std::vector<std::vector<double>>*> fields[] = {{"e2d_vx", &ref.vx},
                {"e2d_vz", &ref.vz}, {"e2d_txx", &ref.txx}, {"e2d_tzz", &ref.tzz}, {"e2d_txz", &ref.txz},
                {"e2d_sum_vx", &ref.sx}, {"e2d_sum_vz", &ref.sz}};
            for (const auto& [name, grid] : fields) {
                auto a = m->array_2d(name);
                int differ = 0;
                for (int i = 0; i < m->m_nx; ++i)
                    for (int j = 0; j < m->m_nz; ++j)
                        differ += a->m_data[i][j] != (*grid)[size_t(i)][size_t(j)];
                EXPECT_EQ(differ, 0) << name << " workers " << workers << " pool " << pool;
            }
            EXPECT_EQ(m->m_sample_index, sample);
            auto g = m->gather("e2d_vz");
            for (int k = 0; k < m->m_traces_per_gather; ++k)
                for (int i = 0; i < sample; ++i)
                    ASSERT_EQ(traceValue(g->getTrace(k, false), i), refTraces[size_t(k)][size_t(i)]);
        }
    // Guards against a comparison of fields that are all zero.
    EXPECT_GT(m->array_2d("e2d_sum_vz")->max(), 0);
}

TEST(Elastic2DModel, BlocksOfAnyWidthGiveTheSingleThreadedBits)
{
    // Workers own blocks of neighbouring columns; the counts give blocks of 0 to 5 and of many
    // columns, and the comparison is of the bits (a zero keeps its sign).
    struct Case {
        double width;
        int nx;
        std::vector<int> workers;
    };
    // Widths 79 and 9 give 120 and 50 columns, of which 118 and 48 are inside the edges. So 118
    // workers on the first grid have about one column each, and 64 on the second leave some with
    // nothing to do.
    const Case cases[] = {{79, 120, {1, 2, 23, 30, 39, 40, 59, 117, 118}}, {9, 50, {5, 13, 16, 47, 48, 64}}};
    for (const auto& c : cases) {
        auto m = makeModel(c.width, 49, 10, 1, 3, 1200, 0.001, 0.5);
        ASSERT_EQ(m->m_nx, c.nx);
        m->update_velocity_using_node_definition(twoLayers(60), 1);
        const int steps = 150;
        m->m_propagation_time = (steps + 0.5) * m->m_dt - m->m_time0;
        Reference ref(*m);
        const std::pair<const char*, const std::vector<std::vector<double>>*> fields[] = {{"e2d_vx", &ref.vx},
            {"e2d_vz", &ref.vz}, {"e2d_txx", &ref.txx}, {"e2d_tzz", &ref.tzz}, {"e2d_txz", &ref.txz},
            {"e2d_sum_vx", &ref.sx}, {"e2d_sum_vz", &ref.sz}};
        // Per field, trace and sample: the reference's value on the recording row.
        std::vector<std::vector<std::vector<float>>> traces(7, std::vector<std::vector<float>>(size_t(m->m_traces_per_gather)));
        for (int n = 0; n < steps; ++n) {
            ref.step(*m, n);
            if (n % m->m_steps_per_recording_sample != 0 || int(traces[0][0].size()) >= m->m_samples_per_trace)
                continue;
            for (size_t f = 0; f < 7; ++f)
                for (int k = 0; k < m->m_traces_per_gather; ++k)
                    traces[f][size_t(k)].push_back(
                        float((*fields[f].second)[size_t(2 * m->m_taper + (k + 1) * m->m_nodes_per_station)][2]));
        }
        // Without recorded samples the trace comparison below would pass on empty data.
        ASSERT_GT(traces[0][0].size(), 10u);
        for (int workers : c.workers) {
            m->m_test_worker_count = workers;
            m->m_test_pool_size = 3;
            m->step_all();
            ASSERT_EQ(m->m_step_count, steps);
            for (size_t f = 0; f < 7; ++f) {
                const auto& [name, grid] = fields[f];
                auto a = m->array_2d(name);
                int differ = 0;
                // Each column is one contiguous run of m_nz doubles, so it is compared whole; the
                // count is of differing columns, not nodes.
                for (int i = 0; i < m->m_nx; ++i)
                    differ += std::memcmp(a->m_data[i], (*grid)[size_t(i)].data(), sizeof(double) * size_t(m->m_nz)) != 0;
                EXPECT_EQ(differ, 0) << name << " nx " << c.nx << " workers " << workers;
                auto g = m->gather(name);
                differ = 0;
                for (int k = 0; k < m->m_traces_per_gather; ++k)
                    differ += std::memcmp(g->getTrace(k, false)->m_samples->m_data, traces[f][size_t(k)].data(),
                                          sizeof(float) * traces[f][size_t(k)].size()) != 0;
                EXPECT_EQ(differ, 0) << name << " traces, nx " << c.nx << " workers " << workers;
            }
        }
    }
}

TEST(Elastic2DModel, Recording)
{
    ThreadOverride threads(2);
    auto m = makeModel(40, 30, 8, 1, 2, 1000, 0.002, 0.03);
    m->update_velocity_using_node_definition(twoLayers(40), 1);
    ASSERT_EQ(m->m_steps_per_recording_sample, 5);
    // Steps before the wavelet peak record nothing; the first sample comes at the first multiple
    // of the steps per sample with t ≥ −0.00001.
    const int firstStep = int(std::ceil((m->m_time0 - 0.00001) / m->m_dt / 5)) * 5;
    while (m->m_step_count < firstStep) {
        m->step();
        ASSERT_EQ(m->m_sample_index, 0) << m->m_step_count;
    }
    m->step();
    EXPECT_EQ(m->m_sample_index, 1);
    auto g = m->gather("e2d_vz");
    const int column = 2 * m->m_taper + m->m_nodes_per_station;
    // Single calls of step() record row 4 and wait for the wavelet's peak, whereas step_all
    // records row 2 from step 0, as Reference does. The two kinds of run are therefore not
    // interchangeable.
    EXPECT_EQ(traceValue(g->getTrace(0, false), 0), float(m->array_2d("e2d_vz")->get(column, 4)));
    while (m->m_sample_index < m->m_samples_per_trace)
        m->step();
    auto vz = m->array_2d("e2d_vz")->clone();
    const float last = traceValue(g->getTrace(0, false), m->m_samples_per_trace - 1);
    // Ten steps cover two more sample times. The full trace must neither grow nor have its last
    // value overwritten, although the field itself moves on.
    for (int i = 0; i < 10; ++i)
        m->step();
    EXPECT_EQ(m->m_sample_index, m->m_samples_per_trace);
    EXPECT_EQ(traceValue(g->getTrace(0, false), m->m_samples_per_trace - 1), last);
    EXPECT_NE(m->array_2d("e2d_vz")->get(column, 4), vz->get(column, 4));

    m->reset_propagation();
    EXPECT_EQ(m->m_step_count, 0);
    EXPECT_EQ(m->m_sample_index, 0);
    EXPECT_EQ(g->getTrace(0, false)->m_samples->max(), 0.0f);
    EXPECT_EQ(g->getTrace(0, false)->m_samples->min(), 0.0f);
    EXPECT_EQ(m->array_2d("e2d_vz")->max(), 0.0);

    // This makes the run zero steps long; the workers are set up all the same.
    m->m_propagation_time = -m->m_time0;
    m->step_all();
    EXPECT_EQ(m->m_step_count, 0);
    EXPECT_EQ(m->m_workers.size(), 4u);
    m->m_propagation_time = 20.5 * m->m_dt - m->m_time0;
    m->step_all();
    EXPECT_EQ(m->m_step_count, 20);
    // Samples fall on steps 0, 5, 10 and 15. The single step() afterwards continues from the count
    // that step_all left.
    EXPECT_EQ(m->m_sample_index, 4);
    m->step();
    EXPECT_EQ(m->m_step_count, 21);
}

TEST(Elastic2DModel, ReceiverOutsideTheGridIsReportedOncePerRun)
{
    ThreadOverride threads(2);
    auto m = makeModel(40, 30, 8, 1, 2, 1000, 0.002, 0.03);
    m->update_velocity_using_node_definition(twoLayers(40), 1);
    auto g = m->gather("e2d_vx");
    // Moves one receiver past the last column. The run records eight samples, but the bad index
    // may be reported only once, and the trace gets a marker value in place of data read outside
    // the grid.
    g->getTrace(1, false)->putHeader_Int32(g->m_dictionary->index("Trace", "IndexX", DataType::Int32), m->m_nx + 3);
    m->m_propagation_time = 40.5 * m->m_dt - m->m_time0;
    const auto run = QuandorTest::capture([&] { m->step_all(); });
    EXPECT_EQ(m->m_sample_index, 8);
    EXPECT_EQ(run.reports, 1);
    EXPECT_TRUE(QuandorTest::reported(run, "Bad index"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(traceValue(g->getTrace(1, false), i), -999999.0f) << i;
}

TEST(Elastic2DModel, HomogeneousHalfSpaceArrivals)
{
    ThreadOverride threads(1); // four workers taking turns on the calling thread
    // The definition's Vp (5000 here) must not reach the grid.
    auto shot = QuandorTest::swiModel(1, [](int) { return 100.0; }, [](int) { return 1000.0; }, 5.0, 2000);
    auto d = Elastic2D_NodeDefinition::instance(12);
    shot->populate_e2d_node_definition(d);
    testing::internal::CaptureStdout();
    // The maximum of 1800 lies just above the Vp of 1732, so the time step chosen here can stay.
    // The length of 0.8 is enough for the slowest arrival, 600 / 919.4 + 0.08, or about 0.73.
    Elastic2D m(600, 300, 100, 2.5, 10, 15, 1800, 0.8, 0.0005, 0.25, 1.0);
    m.update_velocity_using_node_definition(d, 1.0);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(m.array_2d("e2d_vp")->get(50, 50), 1732.05, 0.01);
    m.step_all();

    const double vp = 1000 * std::sqrt(3.0), vr = 0.9194 * 1000;
    const double dt = m.m_sample_interval;
    const auto peak = [&](const char* name, double offset, double lo, double hi) {
        auto g = m.gather(name);
        // Traces stand 10 apart and the first is at offset 10, so offset 300 is trace 29.
        auto t = g->getTrace(int(std::lround(offset / 10)) - 1, false);
        int best = -1;
        // The window is cut to the samples that exist, and the largest absolute value wins,
        // because the sign of an arrival does not matter here.
        for (int i = std::max(0, int(lo / dt)); i <= std::min(m.m_samples_per_trace - 1, int(hi / dt)); ++i)
            if (best < 0 || std::fabs(traceValue(t, i)) > std::fabs(traceValue(t, best)))
                best = i;
        return best * dt;
    };
    const auto slopeVelocity = [](const std::vector<double>& x, const std::vector<double>& t) {
        double mx = 0, mt = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            mx += x[i] / x.size();
            mt += t[i] / x.size();
        }
        double sxx = 0, sxt = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            sxx += (x[i] - mx) * (x[i] - mx);
            sxt += (x[i] - mx) * (t[i] - mt);
        }
        // This is the inverse of the least-squares slope of time against offset. A delay common to
        // all times drops out, so the speed is tested apart from m_time0. The offsets must differ,
        // or the division has no meaning.
        return sxx / sxt;
    };
    const std::vector<double> offsets = {300, 400, 500, 600};
    std::vector<double> pTimes, rTimes;
    for (double x : offsets) {
        const double tp = x / vp + m.m_time0;
        // The P wave is searched near its expected time only, since the stronger surface wave
        // follows on the same trace: at offset 300 they come at about 0.253 and 0.406. The surface
        // wave is the largest on vz and needs no such window.
        pTimes.push_back(peak("e2d_vx", x, tp - 0.05, tp + 0.05));
        EXPECT_NEAR(pTimes.back(), tp, 0.006) << x;
        const double tr = x / vr + m.m_time0;
        rTimes.push_back(peak("e2d_vz", x, 0, m.m_samples_per_trace * dt));
        EXPECT_NEAR(rTimes.back(), tr, 0.010) << x;
    }
    EXPECT_NEAR(slopeVelocity(offsets, pTimes), vp, 0.03 * vp);
    EXPECT_NEAR(slopeVelocity(offsets, rTimes), vr, 0.02 * vr);
}

TEST(Elastic2DModel, ThreadCountFromTheGridUnlessTheCallerGivesOne)
{
    // The grid's nodes against the least nodes per thread, within the machine's threads (or a
    // lower cap); a count the caller gives holds whatever the grid and the machine.
    const int per = int(Elastic2D::MinNodesPerThread);
    // The cases use per - 1 as a grid depth, which has to be at least 1.
    ASSERT_GT(per, 1);
    struct Case { int nx; int nz; int machine; int cap; int given; int threads; };
    const Case cases[] = {
        {10, 10, 15, 0, 0, 1},          // far too small to share
        {1, per - 1, 15, 0, 0, 1},      // just below one thread's share
        {2, per, 15, 0, 0, 2},          // two shares exactly
        {3, per - 1, 15, 0, 0, 2},      // just below three
        {7, per, 15, 0, 0, 7},
        {40, per, 15, 0, 0, 15},        // more shares than the machine has threads
        {40, per, 4, 0, 0, 4},
        {40, per, 15, 3, 0, 3},         // a lower cap
        {40, per, 1, 0, 0, 1},
        {10, 10, 15, 0, 6, 6},          // given: more threads than the grid would get
        {40, per, 15, 0, 2, 2},         // given: fewer
        {40, per, 4, 0, 20, 20},        // given: more than the machine has
    };
    for (const auto& c : cases) {
        ThreadOverride machine(c.machine);
        CapOverride cap(c.cap);
        Elastic2D m(c.nx, c.nz, 1.0);
        // A count of 0 means that the caller gives none, and then the grid decides: nodes / per
        // rounded down, at least 1, at most the machine's threads or the cap.
        m.m_test_pool_size = c.given;
        EXPECT_EQ(m.poolSize(), c.threads) << c.nx << " x " << c.nz << " machine " << c.machine << " cap " << c.cap
                                           << " given " << c.given;
    }
}

TEST(Elastic2DModel, PropagationRunsOnTheThreadsOfItsGrid)
{
    // A run takes the count of its grid, or the caller's, and never more threads than workers;
    // the fields come out the same on each.
    ThreadOverride machine(15);
    const int per = int(Elastic2D::MinNodesPerThread);
    // 341 × 211 nodes: some threads' shares, fewer than the machine's threads.
    auto large = makeModel(300, 200, 10, 1, 3, 1200, 0.001);
    ASSERT_EQ(large->m_nx, 341);
    ASSERT_EQ(large->m_nz, 211);
    const int shares = 341 * 211 / per;
    // The share count has to lie strictly between one thread and the machine's 15, or the large
    // cases could not tell which limit was applied.
    ASSERT_GE(shares, 2);
    ASSERT_LT(shares, 15);
    auto small = makeModel(40, 30, 8, 1, 2, 1000, 0.002, 0.03);
    ASSERT_LT(small->m_nx * small->m_nz, per);
    struct Case { std::shared_ptr<Elastic2D> model; int given; int workers; int threads; };
    const Case cases[] = {
        {small, 0, 0, 1}, {small, 3, 0, 3}, {small, 3, 2, 2}, {large, 0, 0, shares}, {large, 0, 1, 1},
        {large, shares + 1, 0, shares + 1},
    };
    for (const auto& c : cases) {
        c.model->update_velocity_using_node_definition(twoLayers(60), 1);
        // This has to follow the material update, which may choose m_dt again: the small model
        // allows 1000, while the layers reach a Vp of 600 · √3, about 1039.
        c.model->m_propagation_time = 12.5 * c.model->m_dt - c.model->m_time0;
        // The models are shared between cases, so both settings are written each time, zeros
        // included, to clear what the previous case left.
        c.model->m_test_pool_size = c.given;
        c.model->m_test_worker_count = c.workers;
        c.model->step_all();
        EXPECT_EQ(c.model->m_step_count, 12);
        EXPECT_EQ(c.model->m_run_threads, c.threads) << c.model->m_nx << " given " << c.given << " workers " << c.workers;
    }
    // The same grid on one thread and on five gives the same bits.
    large->m_test_pool_size = 1;
    large->m_test_worker_count = 0;
    large->step_all();
    // A copy is needed because the next run overwrites the same array.
    const auto one = large->array_2d("e2d_vz")->clone();
    int moved = 0;
    for (int i = 0; i < large->m_nx; ++i)
        for (int j = 0; j < large->m_nz; ++j)
            moved += one->m_data[i][j] != 0;
    // Makes sure the wave has spread from the source before the runs are compared; two untouched
    // grids would agree trivially.
    EXPECT_GT(moved, 50);
    large->m_test_pool_size = 5;
    large->step_all();
    auto five = large->array_2d("e2d_vz");
    int differ = 0;
    for (int i = 0; i < large->m_nx; ++i)
        differ += std::memcmp(five->m_data[i], one->m_data[i], sizeof(double) * size_t(large->m_nz)) != 0;
    EXPECT_EQ(differ, 0);
}
