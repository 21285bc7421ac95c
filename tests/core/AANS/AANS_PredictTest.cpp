/*
 * Checks the travel times a model predicts for the traces of a shot gather, along 2D profiles and
 * with a 3D solver. Gathers are built by hand with shot and station headers, the model writes its
 * results into trace headers, and the tests read them back by table and column name. The 2D
 * results are compared with a profile fired directly, and the threaded driver with the serial one,
 * byte by byte. A trace that cannot be predicted must stay recognisable, by -9999 or by the pick
 * it had before.
 */
#include "AansFixture.h"

#include "AANS/AANS_3D.h"
#include "AANS/AANS_GatherPredictThread.h"
#include "AANS/AANS_Profile.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataTypeTools.h"

#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Brace lists such as {900, 600, 995} fill x, y and elevation by position, so the order of these
// fields matters to the tests.
struct Receiver {
    double x, y, elevation;
    double stationResidual = 0;
};

// One shot at (sx, sy) on the surface 995 with a depth of 3, receivers on the surface.
std::shared_ptr<Gather> shotGather(double sx, double sy, const std::vector<Receiver>& receivers, bool withOffset = true)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t ex = d.index("Shot", "Easting", DataType::Float64), ny = d.index("Shot", "Northing", DataType::Float64);
    const int32_t ez = d.index("Shot", "Elevation", DataType::Float64), ed = d.index("Shot", "Depth", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    const int32_t rz = d.index("Station", "Elevation", DataType::Float64);
    // A value of -1 means that the gather has no Offset column at all, which differs from a column
    // holding zeros. The 3D test asks for such a gather.
    const int32_t off = withOffset ? d.index("Trace", "Offset", DataType::Float64) : -1;
    for (const auto& r : receivers) {
        auto t = g->appendTrace();
        t->putHeader_Double(ex, sx);
        t->putHeader_Double(ny, sy);
        t->putHeader_Double(ez, 995);
        t->putHeader_Double(ed, 3);
        t->putHeader_Double(rx, r.x);
        t->putHeader_Double(ry, r.y);
        t->putHeader_Double(rz, r.elevation);
        if (off >= 0)
            t->putHeader_Double(off, std::hypot(r.x - sx, r.y - sy));
    }
    return g;
}

double header(const std::shared_ptr<Gather>& g, int trace, const std::string& table, const std::string& column)
{
    return g->getTrace(trace, false)->getHeader_Double(g->m_dictionary->index_if_exists(table, column));
}

// A trace without the flag counts as unmodified. Looking it up with find keeps the check from
// adding an entry to the trace's flags.
bool modified(const std::shared_ptr<Gather>& g, int trace)
{
    const auto& flags = g->getTrace(trace, false)->m_flags;
    const auto f = flags.find("PickModified");
    return f != flags.end() && f->second;
}

// 30 × 30 columns 50 apart, 40 nodes from 1000 every 10, velocity 1500 + 0.8 × depth.
std::shared_ptr<AANS_Model> gradientModel(const TempDir& dir)
{
    auto m = newAans(dir, aansGrid(30, 30, 50), 40, 1000, 10, 995);
    // Depth is held at zero above the surface: node 0 at 1000 gets velocity 1500, and node 1 at
    // 990 lies 5 deep and gets 1504. Slowness is 1000 divided by velocity.
    fillArray(m->threeD_Get("Slowness"),
              [](int, int, int k) { return 1000.0 / (1500.0 + 0.8 * std::max(0.0, 995.0 - (1000.0 - 10.0 * k))); });
    fillArray(m->threeD_Get("Count"), [](int i, int j, int k) { return i + j + k; });
    return m;
}

// Lays receivers on a spiral around (700, 700). The distance wraps at 600, so coordinates stay
// between 100 and 1300, inside the 30 columns of 50, however many receivers are asked for. The
// angle keeps growing, so receivers after a wrap do not fall on the earlier ones.
std::vector<Receiver> receiversAlong(int n, double step)
{
    std::vector<Receiver> r;
    for (int k = 0; k < n; ++k) {
        const double a = 0.37 * k;
        const double o = 100 + step * k;
        r.push_back({700 + std::fmod(o, 600) * std::cos(a), 700 + std::fmod(o, 600) * std::sin(a), 995});
    }
    return r;
}

// Every header value of every trace, as bytes, and the trace flags.
std::vector<unsigned char> headerBytes(const std::shared_ptr<Gather>& g)
{
    // Comparing bytes is stricter than comparing doubles: the last bit and the sign of a zero
    // count too. Values are taken in slot order, so two gathers match only if their columns were
    // also created in the same order.
    std::vector<unsigned char> bytes;
    const int32_t slots = static_cast<int32_t>(g->m_dictionary->m_list.size());
    for (int t = 0; t < g->traceCount(); ++t) {
        auto trace = g->getTrace(t, false);
        for (int32_t s = 0; s < slots; ++s) {
            const double v = trace->getHeader_Double(s);
            unsigned char b[8];
            std::memcpy(b, &v, 8);
            bytes.insert(bytes.end(), b, b + 8);
        }
        bytes.push_back(modified(g, t) ? 1 : 0);
    }
    return bytes;
}

} // namespace

// The picks must equal, to the last bit, those of a profile set up and fired here by hand, both
// with and without the parabola.
TEST(AansPredict, TwoDimensionalPredictionsEqualAHandFiredProfile)
{
    TempDir dir;
    auto m = gradientModel(dir);
    auto g = shotGather(500, 600, {{900, 600, 995}, {500, 1200, 995}, {1100, 1100, 995}});
    auto r = capture([&] { m->gather_PredictedPicks(g, "Predicted", false, false, false); });
    EXPECT_EQ(r.reports, 0);
    EXPECT_TRUE(r.out.find("num_invalid") == std::string::npos);
    const double stations[3][2] = {{900, 600}, {500, 1200}, {1100, 1100}};
    for (int t = 0; t < 3; ++t) {
        // A new profile for each station, so nothing from an earlier ray can influence the
        // expected times.
        auto p = m->profile_create(false);
        capture([&] { m->profile_populate(p, 500, 600, stations[t][0], stations[t][1], true, true); });
        ASSERT_TRUE(p->Valid);
        p->UseParabola = true;
        // The shot is fired from 995 - 3 = 992, its elevation less its depth. The option must be
        // set before firing, and the receiver elevation after it, before ReceiverTime is read.
        p->setShot_fast(992);
        p->setReceiver_Z(995);
        const double timeNew = p->ReceiverTime;
        // The same profile is fired again without the parabola for the second header. MaxDepth
        // below is therefore checked against the path of this second run.
        p->UseParabola = false;
        p->setShot_fast(992);
        p->setReceiver_Z(995);
        const double timeOld = p->ReceiverTime;
        EXPECT_GT(timeNew, 100) << t;
        EXPECT_EQ(header(g, t, "Trace", "Predicted"), timeNew) << t;
        EXPECT_EQ(header(g, t, "Trace", "Predicted_OLD"), timeOld) << t;
        EXPECT_EQ(header(g, t, "Trace", "AANSMethodDiff"), timeOld - timeNew) << t;
        EXPECT_EQ(header(g, t, "Trace", "MaxDepth"), std::max(p->ShotZ, p->ReceiverZ) - p->PathMinimumZ) << t;
        EXPECT_TRUE(modified(g, t)) << t;
    }

    // A receiver within the shot's first cell: the ray ends at its first crossing, and the
    // profile's earlier rays leave nothing in the path (whatever profile predicts it).
    auto near = shotGather(500, 600, {{503.7, 600, 995}});
    capture([&] { m->gather_PredictedPicks(near, "Predicted", false, false, false); });
    EXPECT_GE(header(near, 0, "Trace", "MaxDepth"), 0);
    EXPECT_LT(header(near, 0, "Trace", "MaxDepth"), 10);

    // A gather without traces: nothing written, nothing printed.
    auto empty = Gather::instance();
    // Both drivers must accept a gather without traces and must not even create the header column.
    r = capture([&] {
        m->gather_PredictedPicks(empty, "Predicted", false, false, false);
        AANS_GatherPredictThread(m.get(), empty, "Predicted", false, false, false);
    });
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(empty->m_dictionary->exists("Trace", "Predicted"));
}

// A station residual is subtracted from the prediction only when it lies strictly between -200 and
// 200.
TEST(AansPredict, StationResidualsWithinTheRange)
{
    TempDir dir;
    auto m = gradientModel(dir);
    std::vector<Receiver> receivers;
    // Six receivers at one place have the same travel time, so differences between their picks
    // come from the residuals alone. Trace 0 has residual 0 and supplies the base.
    for (int k = 0; k < 6; ++k)
        receivers.push_back({900, 600, 995});
    auto g = shotGather(500, 600, receivers);
    const int32_t plain = g->m_dictionary->index("Station", "AANS_Residual", DataType::Float64);
    const double residuals[] = {0, 200, -200, 199, -199, 50};
    for (int t = 0; t < 6; ++t)
        g->getTrace(t, false)->putHeader_Double(plain, residuals[t]);
    capture([&] { m->gather_PredictedPicks(g, "Predicted", false, true, false); });
    const double base = header(g, 0, "Trace", "Predicted");
    const double baseOld = header(g, 0, "Trace", "Predicted_OLD");
    // Exactly 200 and -200 are ignored, while 199 and -199 are applied. With 199 the pick becomes
    // base - 199, with -199 base + 199.
    const double applied[] = {0, 0, 0, 199, -199, 50};
    for (int t = 0; t < 6; ++t) {
        EXPECT_DOUBLE_EQ(header(g, t, "Trace", "Predicted"), base - applied[t]) << t;
        EXPECT_DOUBLE_EQ(header(g, t, "Trace", "Predicted_OLD"), baseOld - applied[t]) << t;
    }

    // The Gauss-Seidel residual is preferred when asked for and present.
    const int32_t gs = g->m_dictionary->index("Station", "AANS_ResidualGS", DataType::Float64);
    for (int t = 0; t < 6; ++t)
        g->getTrace(t, false)->putHeader_Double(gs, 10);
    capture([&] { m->gather_PredictedPicks(g, "Predicted", false, true, true); });
    // Trace 3 tells the two columns apart, since its plain residual is 199 and the other one is
    // 10. The call after this leaves the last flag false and must return to 199 although both
    // columns exist.
    EXPECT_DOUBLE_EQ(header(g, 3, "Trace", "Predicted"), base - 10);
    capture([&] { m->gather_PredictedPicks(g, "Predicted", false, true, false); });
    EXPECT_DOUBLE_EQ(header(g, 3, "Trace", "Predicted"), base - 199);
}

// When a profile cannot be filled, the pick already in the target header must survive. Both
// drivers have to behave alike.
TEST(AansPredict, AFailedFillKeepsTheUserPick)
{
    TempDir dir;
    auto m = gradientModel(dir);
    auto make = [] {
        // The second receiver at x 5000 lies far beyond the last column at 29 * 50 = 1450, so its
        // profile fails while its neighbours on either side succeed.
        auto g = shotGather(500, 600, {{900, 600, 995}, {5000, 600, 995}, {500, 1000, 995}});
        const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
        for (int t = 0; t < 3; ++t)
            g->getTrace(t, false)->putHeader_Double(pick, 123);
        return g;
    };
    // The reference writes to another header, which gives the expected times for the two good
    // traces.
    auto reference = make();
    capture([&] { m->gather_PredictedPicks(reference, "Predicted", false, false, false); });
    for (int threaded = 0; threaded < 2; ++threaded) {
        auto g = make();
        auto r = capture([&] {
            if (threaded)
                AANS_GatherPredictThread(m.get(), g, "Pick_User", false, false, false);
            else
                m->gather_PredictedPicks(g, "Pick_User", false, false, false);
        });
        EXPECT_EQ(r.linesStartingWith("AANS_Model::gather_PredictedPicks num_invalid 1"), 1) << threaded;
        EXPECT_EQ(header(g, 1, "Trace", "Pick_User"), 123) << threaded;
        EXPECT_FALSE(modified(g, 1));
        // The companion headers have no earlier user value to protect, so they are marked with
        // -9999 while the pick keeps 123.
        for (const char* h : {"Pick_User_OLD", "AANSMethodDiff", "MaxDepth"})
            EXPECT_EQ(header(g, 1, "Trace", h), -9999) << h;
        for (int t : {0, 2}) {
            EXPECT_EQ(header(g, t, "Trace", "Pick_User"), header(reference, t, "Trace", "Predicted")) << t;
            EXPECT_TRUE(modified(g, t));
        }
    }
    // A header the call creates holds -9999 for the unpredicted trace.
    auto fresh = make();
    capture([&] { m->gather_PredictedPicks(fresh, "Fresh", false, false, false); });
    EXPECT_EQ(header(fresh, 1, "Trace", "Fresh"), -9999);
}

// The threaded driver must produce the same headers and flags as the serial one, whatever the
// number of threads.
TEST(AansPredict, ThreadedDriverWritesTheSameHeaders)
{
    TempDir dir;
    auto m = gradientModel(dir);
    // The counts take in an empty gather, a single trace, the values around 8, which is also one
    // of the caps, and gathers much larger than the highest cap.
    for (const int n : {0, 1, 7, 8, 9, 100, 1000}) {
        auto receivers = receiversAlong(n, 7.3);
        if (n > 50)
            receivers[static_cast<size_t>(n / 2)].x = 9000; // one trace that cannot be filled
        auto reference = shotGather(700, 700, receivers);
        capture([&] { m->gather_PredictedPicks(reference, "Predicted", false, false, false); });
        const auto expected = headerBytes(reference);
        CapOverride override;
        for (const int cap : {1, 8, 15}) {
            override.set(cap);
            // A fresh gather for every cap, as a used one would already hold the headers and flags
            // being tested.
            auto g = shotGather(700, 700, receivers);
            capture([&] { AANS_GatherPredictThread(m.get(), g, "Predicted", false, false, false); });
            EXPECT_EQ(headerBytes(g), expected) << n << " traces, cap " << cap;
        }
    }
}

TEST(AansPredict, ThreeDimensionalPredictions)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(30, 30, 25, 0, {{20, 20}}), 30, 1000, 25, 1000);
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 0.5; });
    // Column (10, 20) is covered but has no slowness: its cells give -9999 and are counted.
    auto s = m->threeD_Get("Slowness");
    // The column is taken out just while the solver is constructed, so the solver sees a covered
    // column without slowness. The pointer is put back afterwards because the array must again
    // hold its own storage.
    float* held = s->m_pData[10][20];
    s->m_pData[10][20] = nullptr;
    AANS_3D solver(m);
    s->m_pData[10][20] = held;

    auto g = shotGather(300, 300, {{400, 300, 1000}, {300, 550, 1000},    // inside
                                   {2000, 300, 1000},                      // off the grid
                                   {20 * 25 + 5, 20 * 25 + 5, 1000},       // off the coverage
                                   {10 * 25 + 5, 20 * 25 + 5, 1000},       // corner without slowness
                                   {600, 300, -5000}},                     // below the last node
                        false);
    auto r = capture([&] { solver.gather_predict_picks(g, "Predicted3D_1", true); });
    // The expected count is 80 + 2 = 82 rings from a reach of 2000 and cells of 25. The farthest
    // receiver is just 1700 from the shot, and this gather has no Offset header.
    EXPECT_EQ(solver.m_rings, static_cast<int>(2000 / 25) + 2);
    // Traces 2, 3 and 4 are the three bad ones. The receiver below the last node is not among
    // them, as it still gets a time.
    EXPECT_EQ(r.linesStartingWith("AANS_3D::gather_predict_picks num_bad_coords 3"), 1) << r.out;
    // The shot sits at 992 and the receivers at 1000, hence the 8. The straight ray takes about 50
    // here and 125 for the next trace, and 8 percent is allowed for the solver's grid.
    EXPECT_NEAR(header(g, 0, "Trace", "Predicted3D_1"), 0.5 * std::hypot(100, 8), 0.08 * 50);
    EXPECT_NEAR(header(g, 1, "Trace", "Predicted3D_1"), 0.5 * std::hypot(250, 8), 0.08 * 125);
    for (int t : {2, 3, 4})
        EXPECT_EQ(header(g, t, "Trace", "Predicted3D_1"), -9999) << t;
    // Below the last node: the last node's time plus the vertical distance to it at slowness 0.5.
    EXPECT_NEAR(header(g, 5, "Trace", "Predicted3D_1"), solver.time(24, 12, 29) + (1000 - 29 * 25 + 5000) * 0.5,
                0.1);

    // A shot off the grid: receivers inside get 100000, outside -9999.
    auto off = shotGather(-500, 300, {{400, 300, 1000}, {2000, 300, 1000}});
    // The same solver is used again for another shot, so results of the first gather must not show
    // up in the second.
    capture([&] { solver.gather_predict_picks(off, "Predicted3D_2", false); });
    EXPECT_EQ(header(off, 0, "Trace", "Predicted3D_2"), 100000);
    EXPECT_EQ(header(off, 1, "Trace", "Predicted3D_2"), -9999);

    // Every receiver placed: nothing printed about bad coordinates; an empty gather does nothing.
    auto good = shotGather(300, 300, {{400, 300, 1000}});
    r = capture([&] { solver.gather_predict_picks(good, "P", true); });
    EXPECT_TRUE(r.out.find("num_bad_coords") == std::string::npos);
    r = capture([&] { solver.gather_predict_picks(Gather::instance(), "P", true); });
    EXPECT_EQ(r.out, "");
}
