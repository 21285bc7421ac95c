// The frequency side panel on a gather whose traces carry a 25 Hz cosine burst: the trace nearest
// the point, the analysis window, the spectrum, the energy ratios, the signal table and curves.

#include "ViewTest.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/PR_FFT_1D.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/FrequencyWidget.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

constexpr int Traces = 24;
constexpr int Samples = 1000;
constexpr double Dt = 2;

// Traces 0..23 at display x 0..23, as a wiggle display lays them out, each a 25 Hz cosine between
// 200 and 600 ms.
std::shared_ptr<Gather> burstGather()
{
    auto g = Gather::instance(nullptr, nullptr, 0, Dt, Samples);
    std::vector<float> s(Samples);
    for (int i = 0; i < Traces; ++i) {
        auto t = g->appendTrace();
        for (int k = 0; k < Samples; ++k) {
            const double ms = k * Dt;
            s[size_t(k)] = ms >= 200 && ms <= 600 ? float(std::cos(2 * M_PI * 25 * ms / 1000)) : 0.0f;
        }
        t->insertArray(Samples, s.data(), true);
        t->m_sampleInterval = float(Dt);
        t->m_worldX = i;
        t->m_drawn = true;
    }
    return g;
}

void analyse(FrequencyWidget& w, double x, double y)
{
    w.m_x = x;
    w.m_y = y;
    w.m_trace.reset();
    w.m_nearestIndex = -9999;
    w.recompute();
}

int colourCount(const QImage& image, const QColor& c)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == c ? 1 : 0;
    return n;
}

} // namespace

TEST(FrequencyWidget, HotKeyWindowOnA25HzBurst)
{
    FrequencyWidget w(nullptr);
    w.resize(500, 900);
    w.m_gather = burstGather();
    analyse(w, 10, 400);
    ASSERT_EQ(w.m_nearestIndex, 10);
    ASSERT_TRUE(w.m_signalTable);
    EXPECT_EQ(w.m_signalTable->name(), "sig");
    EXPECT_EQ(w.m_signalTable->row_count(), 200u);
    EXPECT_EQ(w.m_table->rowCount(), 200);
    ASSERT_EQ(w.m_ratioPoints.size(), 10u);
    EXPECT_NEAR(w.m_ratioPoints[0].first, 25, 1);
    EXPECT_GT(w.m_ratioPoints[0].second, 1);

    // The largest stem lies within one bin of 25 Hz; stem i is at i / (N dt / 1000) Hz.
    const int n = w.m_fft->powerOfTwo();
    ASSERT_GE(n, 200);
    const auto mag = w.m_fft->magnitude();
    int best = 0;
    for (int i = 1; i < n / 2; ++i)
        if (mag->m_data[i] > mag->m_data[best])
            best = i;
    const double bin = 1000.0 / (n * Dt);
    EXPECT_NEAR(best * bin, 25, bin);
    EXPECT_EQ(w.m_spectrum->m_sampleInterval, Dt);
    EXPECT_EQ(w.m_spectrum->m_maxFrequency, 70);
    EXPECT_EQ(w.m_spectrum->m_markerSize, 5);

    // Blue stems in the spectrum; red, black and green curves under "Signal plots".
    w.m_tabs->setCurrentIndex(2);
    EXPECT_EQ(w.m_tabs->tabText(2), "Signal plots");
    const QImage panel = showAndGrab(&w, "FrequencyPanel");
    const QImage spectrum = panel.copy(QRect(w.m_spectrumPlot->mapTo(&w, QPoint(0, 0)), w.m_spectrumPlot->size()));
    EXPECT_GT(colourCount(spectrum, QColor(0, 0, 255)), 20);
    const QImage curves = panel.copy(QRect(w.m_signalPlot->mapTo(&w, QPoint(0, 0)), w.m_signalPlot->size()));
    EXPECT_GT(colourCount(curves, QColor(255, 0, 0)), 50);
    EXPECT_GT(colourCount(curves, QColor(0, 0, 0)), 50);
    EXPECT_GT(colourCount(curves, QColor(0, 255, 0)), 50);
}

TEST(FrequencyWidget, NearestTraceAndWindowPlacement)
{
    FrequencyWidget w(nullptr);
    w.m_gather = burstGather();
    struct Case {
        double x, y;
        int trace, start;
    };
    // Exactly between traces 3 and 4 takes 3; the window is centred on the cursor sample and kept
    // inside the trace at both ends.
    for (const Case& c : {Case{3.5, 400, 3, 100}, Case{3.4, 401, 3, 100}, Case{22.9, 10, 23, 0},
                          Case{-5, 1990, 0, 800}, Case{0, 0, 0, 0}}) {
        analyse(w, c.x, c.y);
        EXPECT_EQ(w.m_nearestIndex, c.trace) << c.x;
        EXPECT_EQ(w.m_windowLength, 200) << c.y;
        EXPECT_EQ(w.m_windowStart, c.start) << c.y;
    }
    // A trace that is not drawn is never chosen.
    w.m_gather->getTrace(3, false)->m_drawn = false;
    analyse(w, 3, 400);
    EXPECT_EQ(w.m_nearestIndex, 2);
}

TEST(FrequencyWidget, FieldsClampAndEntireTraceKeepsTheSignals)
{
    FrequencyWidget w(nullptr);
    w.m_gather = burstGather();
    w.m_maxFrequencyEdit->setText("500");
    w.m_windowEdit->setText("abc");
    analyse(w, 10, 400);
    EXPECT_EQ(w.m_maxFrequencyEdit->text(), "240");
    EXPECT_EQ(w.m_spectrum->m_maxFrequency, 240);
    EXPECT_EQ(w.m_windowEdit->text(), "200");
    EXPECT_EQ(w.m_windowLength, 100);
    EXPECT_EQ(w.m_windowStart, 150);

    // "Use entire trace": the window field greys out, the spectrum covers the trace, and the
    // table and curves stay as they were.
    const auto table = w.m_signalTable;
    w.m_entireTrace->click();
    EXPECT_FALSE(w.m_windowEdit->isEnabled());
    EXPECT_EQ(w.m_windowLength, Samples);
    EXPECT_EQ(w.m_windowStart, 0);
    EXPECT_EQ(w.m_signalTable, table);
    EXPECT_EQ(w.m_table->rowCount(), 100);
    w.m_useWindow->click();
    EXPECT_TRUE(w.m_windowEdit->isEnabled());
    EXPECT_EQ(w.m_table->rowCount(), 100);

    // Tracking the mouse: the table stays, the spectrum still follows.
    const auto again = w.m_signalTable;
    w.m_trackMouse->click();
    w.m_windowEdit->setText("400");
    analyse(w, 5, 400);
    EXPECT_EQ(w.m_windowLength, 200);
    EXPECT_EQ(w.m_signalTable, again);
}

TEST(FrequencyWidget, NothingWithoutAGatherOrADrawnTrace)
{
    FrequencyWidget w(nullptr);
    analyse(w, 1, 100);
    EXPECT_EQ(w.m_nearestIndex, -9999);
    EXPECT_FALSE(w.m_spectrum);
    w.m_gather = burstGather();
    for (int i = 0; i < Traces; ++i)
        w.m_gather->getTrace(i, false)->m_drawn = false;
    analyse(w, 1, 100);
    EXPECT_EQ(w.m_nearestIndex, -9999);
    EXPECT_FALSE(w.m_spectrum);
    EXPECT_FALSE(w.m_signalTable);
}
