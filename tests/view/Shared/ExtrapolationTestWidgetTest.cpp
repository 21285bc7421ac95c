// The trace extrapolation test window: its fields, runs without a gather or without the trend
// header, the local slant stack (scan range, ties, smoothing window, short windows, a dipping
// event carried into the padding), the Fourier filter against NumPy, noisy traces, a panel too
// small for the 2-D transform, and the padded gather on its bands.

#include "Capture.h"
#include "TestSupport.h"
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

int argmax(const std::shared_ptr<Array_Float_1D>& a)
{
    return int(std::max_element(a->m_data, a->m_data + a->m_length) - a->m_data);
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

TEST(ExtrapolationTestWidget, LocalSlantStackCarriesADippingEventIntoThePadding)
{
    ExtrapolationTestWidget w;
    prepare(w, dipping(10), "Local radon", 5);
    const Captured c = run(w);
    EXPECT_TRUE(c.printed("ExtrapolationTestWidget::extrapolate() num_noisy 0"));
    ASSERT_EQ(w.m_traces.size(), 20u);
    ASSERT_EQ(w.m_panel->m_length1, 20);
    // Each padding trace continues the dip outwards from the nearest data traces.
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(argmax(w.m_traces[size_t(i)]), 100 + 2 * (i - 5), 1) << i;
    // The last padding trace left its scan: moveouts within ±15, samples 15 … 250 − 17 only.
    for (int t = 0; t < 250; ++t) {
        const bool scanned = t >= 15 && t <= 250 - 17;
        EXPECT_EQ(w.m_B->m_data[t] < 10000, scanned) << t;
        EXPECT_LE(std::fabs(w.m_A->m_data[t]), 15.0f) << t;
        if (!scanned)
            EXPECT_EQ(w.m_A->m_data[t], 0.0f) << t;
    }
    // The last one filled is the outermost trailing trace, its pulse at 128, each neighbour
    // inwards two samples earlier: a moveout of -2 samples per trace over three traces.
    EXPECT_EQ(w.m_A->m_data[128], -6.0f);
    // Padding traces are normalised to a sum of squares of 1000.
    double squares = 0;
    for (float v : samples(w.m_traces[0]))
        squares += double(v) * v;
    EXPECT_NEAR(squares, 1000, 1);
}

TEST(ExtrapolationTestWidget, TiesSmoothingWindowAndShortWindows)
{
    // A silent gather: every moveout fits equally, the most negative one wins.
    ExtrapolationTestWidget w;
    prepare(w, gather(4, [](int, int) { return 0.0f; }), "Local radon", 5);
    run(w);
    for (int t = 15; t <= 250 - 17; ++t)
        ASSERT_EQ(w.m_A->m_data[t], -15.0f) << t;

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
