// The trace extrapolation test window: its fields, runs without a gather or without the trend
// header, the local slant stack (scan range, ties, smoothing window, short windows, a dipping
// event carried into the padding), the Fourier filter against NumPy, noisy traces, a panel too
// small for the 2-D transform, and the padded gather on its bands.

#include "Capture.h"
#include "TestSupport.h"
#include "ThreadOverride.h"
#include "ViewTest.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ComboStringList.h"
#include "Shared/ExtrapolationTestWidget.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

constexpr int Samples = 300; // 4 ms

// n traces on a 4 ms axis from 0, each with value(trace, sample); with the ("Trace",
// "Trend_Time") header unless told otherwise.
std::shared_ptr<Gather> gather(int n, const std::function<float(int, int)>& value, bool trendHeader = true)
{
    auto g = Gather::instance(nullptr, nullptr, 0, 4, Samples);
    if (trendHeader)
        g->m_dictionary->index("Trace", "Trend_Time", DataType::Float64);
    std::vector<float> s(Samples);
    for (int i = 0; i < n; ++i) {
        auto t = g->appendTrace();
        for (int k = 0; k < Samples; ++k)
            s[size_t(k)] = value(i, k);
        t->insertArray(Samples, s.data(), true);
    }
    return g;
}

// A pulse at sample 100 + 2 i of trace i: an event dipping by two samples per trace.
std::shared_ptr<Gather> dipping(int n)
{
    return gather(n, [](int i, int k) {
        const double d = k - (100 + 2 * i);
        return float(std::exp(-d * d / 18.0));
    });
}

// Two waves over every sample, both dipping by two samples per trace.
double wave(double shifted)
{
    return std::sin(2 * M_PI * shifted / 20) + 0.5 * std::sin(2 * M_PI * shifted / 33);
}
std::shared_ptr<Gather> planeWaves(int n)
{
    return gather(n, [](int i, int k) { return float(wave(k - 2.0 * i)); });
}

// Correlation of a trace with a wave over samples [a, b].
double correlation(const std::shared_ptr<Array_Float_1D>& trace, const std::function<double(int)>& expected, int a,
                   int b)
{
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const int n = b - a + 1;
    for (int k = a; k <= b; ++k) {
        const double x = trace->m_data[k], y = expected(k);
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    return (sxy - sx * sy / n) / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
}

std::shared_ptr<Gather> noise(int n)
{
    auto random = std::make_shared<std::mt19937>(5);
    return gather(n, [random](int, int) { return std::normal_distribution<float>(0, 1)(*random); });
}

// The widget set for a run on a 250-sample grid from 0 ms.
void prepare(ExtrapolationTestWidget& w, std::shared_ptr<Gather> g, const QString& method, int padding)
{
    w.setGather(std::move(g));
    w.m_method->setCurrentIndex(w.m_method->findText(method));
    w.m_minTime->setText("0");
    w.m_sampleCount->setText("250");
    w.m_padding->setText(QString::number(padding));
}

Captured run(ExtrapolationTestWidget& w)
{
    QPushButton* button = nullptr;
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == "Extrapolate")
            button = b;
    return capture([&] { QTest::mouseClick(button, Qt::LeftButton); });
}

std::vector<float> samples(const std::shared_ptr<Array_Float_1D>& a)
{
    return std::vector<float>(a->m_data, a->m_data + a->m_length);
}

} // namespace

TEST(ExtrapolationTestWidget, FieldsAndRunsThatComputeNothing)
{
    std::unique_ptr<ExtrapolationTestWidget> w;
    const Captured built = capture([&] { w = std::make_unique<ExtrapolationTestWidget>(); });
    EXPECT_FALSE(w->m_building);
    EXPECT_EQ(built.linesStartingWith("ExtrapolationTestWidget::extrapolate()"), 0);
    EXPECT_EQ(w->m_method->count(), 2);
    EXPECT_EQ(w->m_minTime->text(), "-350");
    w->setGather(dipping(6));
    EXPECT_TRUE(w->m_traces.empty()) << "setting the gather computes nothing";

    // Sample count 5000 → 1000, an empty minimum time → −300, 100 → 0.
    w->m_sampleCount->setText("5000");
    w->m_minTime->setText("");
    Captured c = run(*w);
    EXPECT_TRUE(c.printed("ExtrapolationTestWidget::extrapolate() num_noisy 0"));
    EXPECT_EQ(w->m_sampleCount->text(), "1000");
    EXPECT_EQ(w->m_ns, 1000);
    EXPECT_EQ(w->m_minTime->text(), "-300");
    EXPECT_FLOAT_EQ(w->m_tmin, -300);
    ASSERT_EQ(w->m_traces.size(), 16u);
    EXPECT_EQ(w->m_traces[7]->m_length, 1000u);
    w->m_minTime->setText("100");
    QTest::keyClick(w->m_minTime, Qt::Key_Return);
    EXPECT_EQ(w->m_minTime->text(), "0");
    EXPECT_FLOAT_EQ(w->m_tmin, 0);

    // Without the trend header a run only clears the results; the plot keeps its gather.
    w->setGather(gather(3, [](int, int k) { return float(k % 7); }, false));
    run(*w);
    EXPECT_TRUE(w->m_traces.empty());
    EXPECT_FALSE(w->m_panel);
    EXPECT_EQ(w->m_plot->m_painter->m_ImageWrapper->m_Base.size(), 1u);
    w->setGather(nullptr);
    run(*w);
    EXPECT_TRUE(w->m_traces.empty());
}

TEST(ExtrapolationTestWidget, LocalSlantStackCarriesTheDipIntoThePadding)
{
    ExtrapolationTestWidget w;
    prepare(w, planeWaves(10), "Local radon", 5);
    const Captured c = run(w);
    EXPECT_TRUE(c.printed("ExtrapolationTestWidget::extrapolate() num_noisy 0"));
    ASSERT_EQ(w.m_traces.size(), 20u);
    ASSERT_EQ(w.m_panel->m_length1, 20);
    // Each padding trace continues the waves outwards; the two next to the data, predicted from
    // data traces only, best.
    for (int i : {0, 1, 2, 3, 4, 15, 16, 17, 18, 19}) {
        const double r = correlation(w.m_traces[size_t(i)], [i](int k) { return wave(k - 2.0 * (i - 5)); }, 20, 225);
        EXPECT_GT(r, i == 4 || i == 15 ? 0.99 : 0.9) << i;
    }
    // Padding traces are normalised to a sum of squares of 1000.
    double squares = 0;
    for (float v : samples(w.m_traces[0]))
        squares += double(v) * v;
    EXPECT_NEAR(squares, 1000, 1);
}

TEST(ExtrapolationTestWidget, SlantStackScanRangeAndMoveout)
{
    // Padding 5: moveouts −15 … 15 over samples 15 … 250 − 17. Three window traces, trace k
    // (nearest first) the waves 2 (k + 1) samples later: a moveout of 2 samples per trace, q = 6.
    ExtrapolationTestWidget w;
    w.m_padCount = 5;
    w.m_ns = 250;
    w.m_A = Array_Float_1D::instance(250);
    w.m_B = Array_Float_1D::instance(250);
    w.m_target = Array_Float_1D::instance(250);
    for (int k = 0; k < 3; ++k) {
        auto t = Array_Float_1D::instance(250);
        for (int u = 0; u < 250; ++u)
            t->m_data[u] = float(wave(u - 2.0 * (k + 1)));
        w.m_window.push_back(t);
    }
    w.local_radon_max_trace();
    for (int t = 0; t < 250; ++t) {
        const bool scanned = t >= 15 && t <= 250 - 17;
        EXPECT_EQ(w.m_B->m_data[t] < 10000, scanned) << t;
        EXPECT_EQ(w.m_A->m_data[t], scanned ? 6.0f : 0.0f) << t;
    }
    EXPECT_GT(correlation(w.m_target, [](int k) { return wave(k); }, 20, 225), 0.99);
    double squares = 0;
    for (float v : samples(w.m_target))
        squares += double(v) * v;
    EXPECT_NEAR(squares, 1000, 1);
}

TEST(ExtrapolationTestWidget, TiesSmoothingWindowAndShortWindows)
{
    // Equal data traces of one value: every moveout fits equally, the most negative one wins.
    // (Padding 1: the last trace filled predicts from data traces only.)
    ExtrapolationTestWidget w;
    prepare(w, gather(4, [](int, int) { return 0.0f; }), "Local radon", 1);
    run(w);
    for (int t = 3; t <= 250 - 5; ++t)
        ASSERT_EQ(w.m_A->m_data[t], -3.0f) << t;

    // A window of 0 or 1 sample uses each sample's moveout as it is; 9 smooths.
    std::vector<std::vector<float>> padding;
    for (const char* window : {"0", "1", "9"}) {
        prepare(w, dipping(8), "Local radon", 3);
        w.m_corrWindow->setText(window);
        run(w);
        padding.push_back(samples(w.m_traces[0]));
    }
    EXPECT_EQ(padding[0], padding[1]);
    EXPECT_NE(padding[1], padding[2]);

    // Two traces, five wanted, padding 1: each side predicts from the three entries it has.
    prepare(w, dipping(2), "Local radon", 1);
    w.m_corrTraces->setText("5");
    const Captured c = run(w);
    ASSERT_EQ(w.m_traces.size(), 4u);
    EXPECT_TRUE(c.printed("ExtrapolationTestWidget::local_radon_max()  t 0"));
    EXPECT_TRUE(c.printed("ExtrapolationTestWidget::local_radon_max()  t 3"));
    EXPECT_EQ(c.linesStartingWith("Array_Float_1D::print_range   window"), 6);
    EXPECT_EQ(c.linesStartingWith("Array_Float_1D::print_range   window 2"), 2);
    EXPECT_EQ(c.reports, 0);
}

TEST(ExtrapolationTestWidget, SlantStackAgainstNumPyOnAnyThreadCount)
{
    int status = -1;
    runProgram({"/usr/bin/python3", "-c", "import numpy"}, &status);
    if (status != 0)
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";
    // The scan in NumPy: float32 linear interpolation at t + (k + 1) q / n, the misfit
    // Σ |v − mean| in doubles, its first least moveout; then the weighted moveout over the
    // smoothing window, the stack along it, the three-point filter and the normalisation to
    // Σ x² = 1000.
    const char* script = R"(
import sys, numpy as np
H, ns, n, half = map(int, sys.argv[1:5])
tr = np.array(sys.stdin.read().split(), dtype=np.float64).astype(np.float32).reshape(n, ns)
def get(a, pos):
    pos = np.asarray(pos, dtype=np.float64)
    out = np.empty(pos.shape, np.float32)
    lo = ~(pos > 0); hi = ~lo & (pos >= ns - 1); mid = ~lo & ~hi
    i = np.floor(pos[mid]).astype(np.int64)
    f = (pos[mid] - i).astype(np.float32)
    out[mid] = (np.float32(1) - f) * a[i] + f * a[i + 1]
    out[lo] = a[0]; out[hi] = a[-1]
    return out
t = np.arange(H, ns - H - 1)
q = np.arange(-H, H + 1)
s = (q.astype(np.float32) / np.float32(n)).astype(np.float64)
V = [get(tr[k], t[:, None] + (k + 1) * s[None, :]).astype(np.float64) for k in range(n)]
mean = np.zeros(V[0].shape)
for k in range(n): mean = mean + V[k]
mean = mean / n
mis = np.zeros(V[0].shape)
for k in range(n): mis = mis + np.abs(V[k] - mean)
best = mis.argmin(axis=1)
A = np.zeros(ns, np.float32); B = np.full(ns, 10000, np.float32)
A[t] = q[best]; B[t] = mis[np.arange(len(t)), best]
x = np.zeros(ns)
for u in t:
    lo, hi = max(0, u - half), min(ns - 1, u + half)
    c = 1.0 / (B[lo:hi + 1].astype(np.float64) + 0.0001)
    Q = (c * A[lo:hi + 1]).sum() / (1e-15 + c.sum())
    x[u] = sum(float(get(tr[k], u + (k + 1) * Q / n)) for k in range(n)) / n
y = np.empty(ns); y[0] = (x[0] + x[1]) / 2; y[-1] = (x[-2] + x[-1]) / 2
y[1:-1] = 0.25 * x[:-2] + 0.5 * x[1:-1] + 0.25 * x[2:]
y -= y.mean(); y /= y.std(ddof=1); y *= np.sqrt(1000 / (y * y).sum())
print(*[repr(float(v)) for v in np.concatenate([A, B, y])])
)";
    // Window traces of dipping waves in noise: padding 50 over 1000 samples with three traces
    // (moveouts −150 … 150 at samples 150 … 848), and shorter scans with other trace counts and
    // smoothing windows.
    struct Case {
        int padding, ns, n, smoothing;
    };
    for (const Case& c : {Case{50, 1000, 3, 9}, Case{7, 250, 2, 5}, Case{20, 400, 5, 0}, Case{12, 300, 11, 31}}) {
        const int H = 3 * c.padding;
        const std::string name = std::to_string(c.padding) + " " + std::to_string(c.n);
        ExtrapolationTestWidget w;
        w.m_padCount = c.padding;
        w.m_ns = c.ns;
        w.m_corrWindow->setText(QString::number(c.smoothing));
        std::mt19937 random(9);
        std::normal_distribution<float> noise(0, 0.3f);
        std::ostringstream window;
        window.precision(9);
        for (int k = 0; k < c.n; ++k) {
            auto t = Array_Float_1D::instance(uint64_t(c.ns));
            for (int u = 0; u < c.ns; ++u) {
                t->m_data[u] = float(wave(u - 1.5 * (k + 1)) + 0.7 * wave(0.5 * u + 2.5 * (k + 1))) + noise(random);
                window << t->m_data[u] << "\n";
            }
            w.m_window.push_back(t);
        }
        // One thread and eight: the same values bit for bit.
        std::vector<std::vector<float>> results[2];
        for (int pass = 0; pass < 2; ++pass) {
            ThreadOverride threads(pass == 0 ? 1 : 8);
            w.m_A = Array_Float_1D::instance(uint64_t(c.ns));
            w.m_B = Array_Float_1D::instance(uint64_t(c.ns));
            w.m_target = Array_Float_1D::instance(uint64_t(c.ns));
            w.local_radon_max_trace();
            results[pass] = {samples(w.m_A), samples(w.m_B), samples(w.m_target)};
        }
        ASSERT_EQ(results[0], results[1]) << name;
        EXPECT_EQ(std::count_if(results[0][1].begin(), results[0][1].end(), [](float b) { return b < 10000; }),
                  c.ns - 2 * H - 1)
            << name;

        const std::string out = runProgram({"/usr/bin/python3", "-c", script, std::to_string(H), std::to_string(c.ns),
                                            std::to_string(c.n), std::to_string(c.smoothing / 2)},
                                           &status, window.str());
        ASSERT_EQ(status, 0) << out;
        std::istringstream in(out);
        std::vector<double> expected;
        for (double v; in >> v;)
            expected.push_back(v);
        ASSERT_EQ(expected.size(), size_t(3 * c.ns)) << name;
        int dipping = 0;
        for (size_t u = 0; u < size_t(c.ns); ++u) {
            ASSERT_EQ(results[0][0][u], float(expected[u])) << name << " moveout at " << u;
            ASSERT_EQ(results[0][1][u], float(expected[size_t(c.ns) + u])) << name << " misfit at " << u;
            ASSERT_NEAR(results[0][2][u], expected[size_t(2 * c.ns) + u], 1e-4) << name << " stack at " << u;
            dipping += results[0][0][u] != 0;
        }
        EXPECT_GT(dipping, (c.ns - 2 * H) / 2) << name << ": the fixture exercises moveouts other than 0";
    }
}

TEST(ExtrapolationTestWidget, FourierFilterAgainstNumPy)
{
    int status = -1;
    runProgram({"/usr/bin/python3", "-c", "import numpy"}, &status);
    if (status != 0)
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";
    // The resampled data traces, as the slant stack leaves them.
    ExtrapolationTestWidget w;
    prepare(w, dipping(12), "Local radon", 4);
    run(w);
    const int rows = 20, ns = 250;
    std::ostringstream panel;
    panel.precision(9);
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < ns; ++k)
            panel << (i < 4 || i >= 16 ? 0.0f : w.m_traces[size_t(i)]->m_data[k]) << "\n";
    // The transform's convention: unitary, exp(+i…) forward (NumPy's inverse), then back.
    const char* script = R"(
import sys, numpy as np
f1, f2 = float(sys.argv[1]), float(sys.argv[2])
p = np.array([float(v) for v in sys.stdin.read().split()]).reshape(20, 250)
L1, L2 = 32, 256
a = np.zeros((L1, L2)); a[:20, :250] = p
X = np.fft.ifft2(a, norm="ortho")
h1, h2 = L1 // 2, L2 // 2
X[int(f1 * h1):h1 + 1, :] = 0
X[:, int(f2 * h2):h2 + 1] = 0
r = np.fft.fft2(X, norm="ortho").real[:20, :250]
print(*[repr(v) for v in r.ravel()])
)";
    for (const auto& [f1, f2] : {std::pair{"0.94", "0.94"}, std::pair{"0.05", "0.4"}}) {
        const std::string out =
            runProgram({"/usr/bin/python3", "-c", script, f1, f2}, &status, panel.str());
        ASSERT_EQ(status, 0) << out;
        std::istringstream in(out);
        std::vector<double> expected;
        for (double v; in >> v;)
            expected.push_back(v);
        ASSERT_EQ(expected.size(), size_t(rows * ns));

        prepare(w, dipping(12), "Fourier", 4);
        w.m_noiseLimit->setText("1.0");
        w.m_fraction1->setText(f1);
        w.m_fraction2->setText(f2);
        const Captured c = run(w);
        EXPECT_TRUE(c.printed("ExtrapolationTestWidget::extrapolate() num_noisy 0"));
        EXPECT_TRUE(c.printed("ExtrapolationTestWidget::fourier() L1 32 L2 256"));
        double scale = 0;
        for (double v : expected)
            scale = std::max(scale, std::fabs(v));
        for (int i = 0; i < rows; ++i)
            for (int k = 0; k < ns; ++k)
                ASSERT_NEAR(w.m_traces[size_t(i)]->m_data[k], expected[size_t(i * ns + k)], 1e-4 * scale)
                    << f1 << " " << f2 << " " << i << " " << k;
    }
}

TEST(ExtrapolationTestWidget, NoisyTracesAndPanelsTooSmallForTheTransform)
{
    ExtrapolationTestWidget w;
    prepare(w, noise(6), "Fourier", 2);
    Captured c = run(w);
    EXPECT_TRUE(c.printed("ExtrapolationTestWidget::extrapolate() num_noisy 6"));
    for (int i = 2; i < 8; ++i)
        for (float v : samples(w.m_traces[size_t(i)]))
            ASSERT_EQ(v, 0.0f);
    w.m_noiseLimit->setText("1.0");
    c = run(w);
    EXPECT_TRUE(c.printed("ExtrapolationTestWidget::extrapolate() num_noisy 0"));
    prepare(w, noise(6), "Local radon", 2);
    w.m_noiseLimit->setText("0.01");
    c = run(w);
    EXPECT_TRUE(c.printed("ExtrapolationTestWidget::extrapolate() num_noisy 0")) << "no blanking in the slant stack";

    // One trace and padding 1: three rows, no 2-D transform; the data trace stays as resampled.
    prepare(w, dipping(1), "Local radon", 1);
    run(w);
    const auto resampled = samples(w.m_traces[1]);
    prepare(w, dipping(1), "Fourier", 1);
    w.m_noiseLimit->setText("1.0");
    c = run(w);
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(c.linesStartingWith("ExtrapolationTestWidget::fourier() 3 x 250 panel is too small"), 1);
    ASSERT_EQ(w.m_traces.size(), 3u);
    EXPECT_EQ(samples(w.m_traces[1]), resampled);
    EXPECT_EQ(w.m_plot->m_painter->m_ImageWrapper->m_Base.size(), 1u);
}

TEST(ExtrapolationTestWidget, PaddedGatherOnItsBands)
{
    ExtrapolationTestWidget w;
    prepare(w, dipping(8), "Local radon", 3);
    run(w);
    ASSERT_EQ(w.m_plot->m_painter->m_ImageWrapper->m_Base.size(), 1u);
    auto wiggles = std::dynamic_pointer_cast<PR_Wiggles>(w.m_plot->m_painter->m_ImageWrapper->m_Base[0]->m_Renderable);
    ASSERT_TRUE(wiggles);
    EXPECT_EQ(wiggles, w.m_wiggles);
    EXPECT_EQ(w.m_plot->m_viewport->m_ScaleMethod, 2);
    auto g = wiggles->m_ensemble;
    ASSERT_EQ(g->traceCount(), 14);
    const int32_t index = g->m_dictionary->index_if_exists("Trace", "IndexInFile");
    const int32_t interp = g->m_dictionary->index_if_exists("Trace", "Interp");
    ASSERT_GE(index, 0);
    ASSERT_GE(interp, 0);
    for (int i = 0; i < 14; ++i) {
        auto t = g->getTrace(i, false);
        EXPECT_EQ(t->getHeader_Int32(index), i);
        EXPECT_EQ(t->getHeader_Int32(interp), i < 3 || i >= 11 ? 0 : 1) << i;
    }
    EXPECT_FLOAT_EQ(g->m_time0, 0);
    EXPECT_FLOAT_EQ(g->m_sampleInterval, 4);

    w.resize(1100, 700);
    const QImage picture = showAndGrab(&w, "PaddedGather");
    const QPoint origin = w.m_plot->m_painter->mapTo(&w, QPoint(0, 0));
    const int height = w.m_plot->m_painter->height();
    for (int i = 0; i < 14; ++i) {
        auto t = g->getTrace(i, false);
        ASSERT_TRUE(t->m_drawn) << i;
        int band = 0;
        for (int y = 0; y < height; ++y)
            band += picture.pixelColor(origin.x() + t->m_screenX + 3, origin.y() + y) == QColor(200, 255, 255);
        if (i < 3 || i >= 11)
            EXPECT_GT(band, height / 2) << "padding trace " << i;
        else
            EXPECT_EQ(band, 0) << "data trace " << i;
    }
}
