// The cepstrum panel: eight curves of one trace (the trace, its spectrum, the cepstrum and the way
// back), replaced whole by the next trace, finite for a silent trace, empty for a trace too short
// to transform, and the cepstrum itself against NumPy.

#include "Capture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Graphics/PR_Array_Float_1D.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/CepstrumWidget.h"
#include "Shared/ComboStringList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<Array_Float_1D> trace(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    auto a = Array_Float_1D::instance(uint64_t(n));
    for (int i = 0; i < n; ++i)
        a->m_data[i] = float(std::exp(-0.01 * i) * std::sin(0.3 * i)) + noise(random);
    return a;
}

std::vector<Painter_CompositeWidget*> plots(CepstrumWidget& w)
{
    std::vector<Painter_CompositeWidget*> all(w.m_left.begin(), w.m_left.end());
    all.insert(all.end(), w.m_right.begin(), w.m_right.end());
    return all;
}

// The one curve of a plot, or null when the plot does not hold exactly one.
std::shared_ptr<PR_Array_Float_1D> curveOf(Painter_CompositeWidget* plot)
{
    const auto& base = plot->m_painter->m_ImageWrapper->m_Base;
    if (base.size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<PR_Array_Float_1D>(base[0]->m_Renderable);
}

std::vector<float> values(const std::shared_ptr<PR_Array_Float_1D>& curve)
{
    return std::vector<float>(curve->m_values->m_data, curve->m_values->m_data + curve->m_values->m_length);
}

} // namespace

TEST(CepstrumWidget, EightCurvesOfOneTraceReplacedByTheNext)
{
    CepstrumWidget w(nullptr);
    w.resize(900, 900);
    const Captured c = capture([&] { w.insert_array(trace(1000, 1), 2.0); });
    EXPECT_TRUE(c.printed("CepstrumWidget::compute() cepstral_compute ok "));
    EXPECT_EQ(c.linesStartingWith("CepstrumWidget::compute() unzoom ok "), 8);
    EXPECT_DOUBLE_EQ(w.m_sampleInterval, 2.0);

    const char* titles[] = {"Input data",         "Input data spectrum", "Cepstrum - real", "Cepstrum - imaginary",
                            "Inverse, step 1, real", "Inverse, exp, real", "Inverse, exp, imag", "Final"};
    const auto all = plots(w);
    for (size_t i = 0; i < all.size(); ++i) {
        auto curve = curveOf(all[i]);
        ASSERT_TRUE(curve) << i;
        EXPECT_EQ(curve->m_values->m_length, i == 0 ? 1000u : 1024u) << titles[i];
        EXPECT_EQ(all[i]->m_hAxis->m_title, titles[i]);
        EXPECT_EQ(all[i]->linkMode(), 1) << i;
        EXPECT_EQ(all[i]->m_viewport->m_ScaleMethod, 1) << i;
        ASSERT_EQ(all[i]->m_painter->m_ImageWrapper->m_Overlay.size(), 2u) << "cursor track and grid lines " << i;
    }
    // The curves are private copies: the panel's own input is not drawn.
    EXPECT_NE(curveOf(w.m_left[0])->m_values, w.m_input_array);
    // The rebuilt trace is the input (padded to 1024 with zeros).
    const auto rebuilt = values(curveOf(w.m_right[3]));
    for (int i : {0, 17, 500, 999})
        EXPECT_NEAR(rebuilt[size_t(i)], w.m_input_array->m_data[i], 1e-3) << i;
    EXPECT_NEAR(rebuilt[1010], 0.0f, 1e-3);

    const QImage picture = showAndGrab(&w, "CepstrumPanel");
    for (size_t i = 0; i < all.size(); ++i) {
        const QRect area(all[i]->m_painter->mapTo(&w, QPoint(0, 0)), all[i]->m_painter->size());
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor p = picture.pixelColor(x, y);
                dark += p.red() < 100 && p.green() < 100 && p.blue() < 100;
            }
        EXPECT_GT(dark, area.width() / 2) << "a curve across " << titles[i];
    }

    // The next trace replaces every curve; a null array changes nothing.
    w.insert_array(trace(500, 2), 4.0);
    for (size_t i = 0; i < all.size(); ++i) {
        auto curve = curveOf(all[i]);
        ASSERT_TRUE(curve) << i;
        EXPECT_EQ(curve->m_values->m_length, i == 0 ? 500u : 512u) << i;
    }
    const auto before = values(curveOf(w.m_left[2]));
    w.insert_array(nullptr, 8.0);
    EXPECT_DOUBLE_EQ(w.m_sampleInterval, 4.0);
    ASSERT_TRUE(curveOf(w.m_left[2]));

    // A choice in either combo redraws the same eight curves.
    w.m_thirdPlot->setCurrentIndex(2);
    EXPECT_EQ(w.m_thirdPlot->currentText(), "Phase");
    ASSERT_TRUE(curveOf(w.m_left[2]));
    EXPECT_EQ(values(curveOf(w.m_left[2])), before);
    w.m_fourthPlot->setCurrentIndex(7);
    EXPECT_EQ(values(curveOf(w.m_left[2])), before);
}

TEST(CepstrumWidget, SilentShortAndMissingTraces)
{
    CepstrumWidget w(nullptr);
    // A change before any trace empties the plots and says so.
    Captured c = capture([&] { w.m_thirdPlot->setCurrentIndex(1); });
    EXPECT_TRUE(c.printed("CepstrumWidget::compute() m_input_array null "));

    // All zeros: the logarithm's floor keeps every curve finite.
    w.insert_array(Array_Float_1D::instance(300), 2.0);
    for (auto* plot : plots(w)) {
        auto curve = curveOf(plot);
        ASSERT_TRUE(curve);
        for (float v : values(curve))
            ASSERT_TRUE(std::isfinite(v));
    }

    // Two samples cannot be transformed: the plots stay empty.
    auto two = Array_Float_1D::instance(2);
    const float pair[] = {1.0f, -1.0f};
    two->insertArray(2, pair, true);
    ASSERT_EQ(two->m_length, 2u);
    c = capture([&] { w.insert_array(two, 2.0); });
    EXPECT_TRUE(c.printed("CepstrumWidget::compute() cepstral_compute false "));
    EXPECT_FALSE(c.printed("CepstrumWidget::compute() cepstral_compute ok "));
    for (auto* plot : plots(w))
        EXPECT_TRUE(plot->m_painter->m_ImageWrapper->m_Base.empty());
}

TEST(CepstrumWidget, CepstrumMatchesNumPy)
{
    int status = -1;
    runProgram({"/usr/bin/python3", "-c", "import numpy"}, &status);
    if (status != 0)
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";

    auto input = trace(700, 3);
    std::ostringstream numbers;
    numbers.precision(9);
    for (uint64_t i = 0; i < input->m_length; ++i)
        numbers << input->m_data[i] << "\n";
    // The transform's convention: unitary, exp(+i…) forward, so the first step is NumPy's inverse;
    // the log spectrum is transformed back with the opposite sign.
    const char* script = R"(
import sys, numpy as np
x = np.array([float(v) for v in sys.stdin.read().split()])
n = 4
while n < len(x): n *= 2
X = np.fft.ifft(np.concatenate([x, np.zeros(n - len(x))]), norm="ortho")
m = np.abs(X)
small = m < 1e-12
L = np.where(small, -27.631021, np.log(np.where(small, 1.0, m))) + 1j * np.where(small, 0.0, np.angle(X))
C = np.fft.fft(L, norm="ortho")
for v in C: print(repr(v.real), repr(v.imag))
)";
    const std::string out = runProgram({"/usr/bin/python3", "-c", script}, &status, numbers.str());
    ASSERT_EQ(status, 0) << out;
    std::istringstream in(out);
    std::vector<double> re, im;
    for (double a, b; in >> a >> b;) {
        re.push_back(a);
        im.push_back(b);
    }
    ASSERT_EQ(re.size(), 1024u);

    CepstrumWidget w(nullptr);
    w.insert_array(input, 2.0);
    const auto real = values(curveOf(w.m_left[2]));
    const auto imag = values(curveOf(w.m_left[3]));
    ASSERT_EQ(real.size(), 1024u);
    double scaleRe = 0, scaleIm = 0;
    for (size_t i = 0; i < re.size(); ++i) {
        scaleRe = std::max(scaleRe, std::fabs(re[i]));
        scaleIm = std::max(scaleIm, std::fabs(im[i]));
    }
    // The imaginary part of a real trace's cepstrum is a rounding residue: both parts are held
    // to the cepstrum's own size.
    const double scale = std::max(scaleRe, scaleIm);
    for (size_t i = 0; i < re.size(); ++i) {
        ASSERT_NEAR(real[i], re[i], 1e-4 * scale) << i;
        ASSERT_NEAR(imag[i], im[i], 1e-4 * scale) << i;
    }
}
