// The frequency side panel on a gather whose traces carry a 25 Hz cosine burst: the trace nearest
// the point, the analysis window, the spectrum, the energy ratios, the signal table and curves.

#include "Capture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Gather/GatherDictionary.h"
#include "Graphics/PR_FFT_1D.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/FrequencyWidget.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <tuple>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A trace of 1000 samples at 2 ms covers 0 to 1998 ms, and one 25 Hz period of 40 ms is 20
// samples; the expected windows below follow from these numbers.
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
            // Both ends are included, so samples 100 to 300 carry the burst. It begins after 5 and
            // ends after 15 whole cycles, where the cosine is 1, so it starts and stops at full
            // height.
            s[size_t(k)] = ms >= 200 && ms <= 600 ? float(std::cos(2 * M_PI * 25 * ms / 1000)) : 0.0f;
        }
        t->insertArray(Samples, s.data(), true);
        t->m_sampleInterval = float(Dt);
        // Nothing paints this gather, so the position and the drawn flag that a wiggle display
        // would set are filled in by hand. The search for the nearest trace depends on both.
        t->m_worldX = i;
        t->m_drawn = true;
    }
    return g;
}

// Places the point, x in display units and y in ms, and recomputes. The trace and index of an
// earlier call are cleared first, so a test reads the outcome of this call and not a leftover;
// -9999 is the index that stays when no trace is found.
void analyse(FrequencyWidget& w, double x, double y)
{
    w.m_x = x;
    w.m_y = y;
    w.m_trace.reset();
    w.m_nearestIndex = -9999;
    w.recompute();
}

// The comparison is exact, so pixels blended with the background are not counted. The tests
// therefore ask for a minimum number of pixels, not for an exact one.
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
    // 400 ms is sample 200, so the window of 200 samples runs from sample 100 to 299, that is 200
    // to 598 ms. It lies inside the burst and holds exactly 10 periods, which is why one sine is
    // enough to describe it.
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
    // Stops below n / 2, the Nyquist bin (250 Hz at 2 ms), because the upper half of a real
    // signal's spectrum mirrors the lower one.
    for (int i = 1; i < n / 2; ++i)
        if (mag->m_data[i] > mag->m_data[best])
            best = i;
    // n samples last n * Dt ms, so the bins are 1000 / (n * Dt) Hz apart. With n = 256, for
    // example, that is 1.953 Hz, and the bin closest to 25 Hz is 13, at 25.39 Hz; hence the
    // tolerance of one bin.
    const double bin = 1000.0 / (n * Dt);
    EXPECT_NEAR(best * bin, 25, bin);
    EXPECT_EQ(w.m_spectrum->m_sampleInterval, Dt);
    EXPECT_EQ(w.m_spectrum->m_maxFrequency, 70);
    EXPECT_EQ(w.m_spectrum->m_markerSize, 5);
    // Axis titles of the three plots.
    for (const auto& [plot, h, v] : {std::tuple{w.m_spectrumPlot, "Frequency", "Amplitude"},
                                     std::tuple{w.m_ratioPlot, "Frequency", "Energy ratio"},
                                     std::tuple{w.m_signalPlot, "Sample", "Amplitude"}}) {
        EXPECT_EQ(plot->m_hAxis->m_title, h);
        EXPECT_EQ(plot->m_vAxis->m_title, v);
    }

    // Blue stems in the spectrum; red, black and green curves under "Signal plots".
    w.m_tabs->setCurrentIndex(2);
    EXPECT_EQ(w.m_tabs->tabText(2), "Signal plots");
    // Grabbed while the signal tab is current, because the curves cut out of this picture further
    // down must be on screen.
    const QImage panel = showAndGrab(&w, "FrequencyPanel");

    // The tallest blue stem is drawn at stem `best`'s frequency.
    const QImage stems = showAndGrab(w.m_spectrumPlot->m_painter, "Spectrum");
    int tallest = -1, tallestCount = 0;
    for (int x = 0; x < stems.width(); ++x) {
        int count = 0;
        for (int y = 0; y < stems.height(); ++y)
            count += stems.pixelColor(x, y) == QColor(0, 0, 255) ? 1 : 0;
        // Strictly greater, so the leftmost of equally tall columns is kept. A picture without a
        // blue pixel leaves tallest at -1, which ends the test before the viewport is asked.
        if (count > tallestCount) {
            tallestCount = count;
            tallest = x;
        }
    }
    ASSERT_GE(tallest, 0);
    const auto& vp = *w.m_spectrumPlot->m_viewport;
    // The tolerance is one pixel's share of the 70 Hz axis, 0.175 Hz if it were 400 pixels wide,
    // plus a little for rounding. A stem cannot be located more closely than the pixel column it
    // is painted in.
    EXPECT_NEAR(vp.getWorldX(tallest), best * bin, 70.0 / vp.m_Width + 1e-9);

    const QImage spectrum = panel.copy(QRect(w.m_spectrumPlot->mapTo(&w, QPoint(0, 0)), w.m_spectrumPlot->size()));
    EXPECT_GT(colourCount(spectrum, QColor(0, 0, 255)), 20);
    const QImage curves = panel.copy(QRect(w.m_signalPlot->mapTo(&w, QPoint(0, 0)), w.m_signalPlot->size()));
    EXPECT_GT(colourCount(curves, QColor(255, 0, 0)), 50);
    EXPECT_GT(colourCount(curves, QColor(0, 0, 0)), 50);
    EXPECT_GT(colourCount(curves, QColor(0, 255, 0)), 50);

    // The energy ratios: the one sine of the window, then nothing is left to fit (a fit that
    // finds nothing counts as no sine, not as the previous one again); black squares.
    for (size_t k = 1; k < w.m_ratioPoints.size(); ++k)
        EXPECT_EQ(w.m_ratioPoints[k], std::make_pair(0.0, 0.0)) << k;
    w.m_tabs->setCurrentIndex(0);
    EXPECT_EQ(w.m_tabs->tabText(0), "Dominant frequencies");
    EXPECT_GT(colourCount(showAndGrab(w.m_ratioPlot->m_painter, "EnergyRatios"), QColor(0, 0, 0)), 2 * 25);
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
        // The start is the cursor sample less 100. 400 ms is sample 200 and gives 100; 10 ms is
        // sample 5 and gives -95, held at 0; 1990 ms is sample 995 and gives 895, held at 1000 -
        // 200 = 800.
        analyse(w, c.x, c.y);
        EXPECT_EQ(w.m_nearestIndex, c.trace) << c.x;
        EXPECT_EQ(w.m_windowLength, 200) << c.y;
        EXPECT_EQ(w.m_windowStart, c.start) << c.y;
    }
    // A trace that is not drawn is never chosen.
    w.m_gather->getTrace(3, false)->m_drawn = false;
    // Traces 2 and 4 are now equally far from x = 3, and the lower index is taken, as in the 3.5
    // case.
    analyse(w, 3, 400);
    EXPECT_EQ(w.m_nearestIndex, 2);
}

TEST(FrequencyWidget, FieldsClampAndEntireTraceKeepsTheSignals)
{
    FrequencyWidget w(nullptr);
    w.m_gather = burstGather();
    w.m_maxFrequencyEdit->setText("500");
    w.m_windowEdit->setText("abc");
    // The recompute reads both fields and writes them back corrected. 240 stays under the 250 Hz
    // Nyquist limit of 2 ms sampling. The window is typed in ms: 200 ms is 100 samples, so centred
    // on sample 200 it starts at 150.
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
    // The same pointer, not merely equal contents, shows that the table was not rebuilt. Its 100
    // rows still belong to the 200 ms window, although the spectrum now covers 1000 samples.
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
    // The window is 200 samples long by now, yet the table is still the 100-row object taken
    // before the click.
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
    // A gather with its 24 traces hidden must end like no gather: the index stays as analyse set
    // it, with no spectrum or table.
    analyse(w, 1, 100);
    EXPECT_EQ(w.m_nearestIndex, -9999);
    EXPECT_FALSE(w.m_spectrum);
    EXPECT_FALSE(w.m_signalTable);
}

namespace {

// A one-shot merge made through the data library: 24 stations, the burst traces of burstGather().
struct BurstMerge {
    // Members are initialised in this order: root needs dir, and previous must hold the old data
    // path before the constructor body replaces it. The destructor body runs ahead of the member
    // destructors, so the path is put back while dir still exists.
    TempDir dir;
    std::string root = dir.str();
    std::string previous = QuandorAppData::singleton().m_quandorPath;
    bool built = false;

    BurstMerge()
    {
        QuandorAppData::singleton().path_SetQuandorData(root);
        std::filesystem::create_directories(dir / "datasets");
        const std::string dataset = (dir / "datasets" / "Burst").string();
        capture([&] {
            {
                SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
                auto g = burstGather();
                auto& d = *g->m_dictionary;
                for (int i = 0; i < Traces; ++i) {
                    auto t = g->getTrace(i, false);
                    // The shot is the same for each trace, ID 1 at x = -100, while stations count
                    // from 1 and stand 25 apart. Trace 10 is thus station 11 at x = 250, with an
                    // offset of 350 from the shot.
                    for (const auto& [plane, id, x] : {std::tuple{std::string("Shot"), 1, -100.0},
                                                       std::tuple{std::string("Station"), i + 1, 25.0 * i}}) {
                        t->putHeader_Int64(d.index(plane, plane + "ID", DataType::Int64), id);
                        t->putHeader_Int64(d.index(plane, "LineNumber", DataType::Int64), 1);
                        t->putHeader_Int64(d.index(plane, "PointNumber", DataType::Int64), id);
                        t->putHeader_Int64(d.index(plane, "PointIndex", DataType::Int64), 1);
                        t->putHeader_Double(d.index(plane, "Easting", DataType::Float64), x);
                        t->putHeader_Double(d.index(plane, "Northing", DataType::Float64), 0);
                        t->putHeader_Double(d.index(plane, "Elevation", DataType::Float64), 100);
                    }
                    t->putHeader_Double(d.index("Trace", "Offset", DataType::Float64), 25.0 * i + 100);
                }
                b.add_gather(g);
                b.finish();
            }
            MergeBuilder_SeismicDataset m;
            m.datasets = {dataset};
            built = m.build("Burst", root);
        });
    }
    ~BurstMerge()
    {
        capture([&] {
            Program_Merge_Collection::singleton().remove_unused();
            QuandorAppData::singleton().path_SetQuandorData(previous);
        });
    }
};

} // namespace

TEST(FrequencyWidget, BesideAWiggleDisplayOfAMerge)
{
    // Declared first so that it is destroyed last: the test lets go of the merge and the gather
    // before this destructor asks the collection to remove unused merges.
    BurstMerge f;
    ASSERT_TRUE(f.built);
    auto merge = Program_Merge_Collection::singleton().merge("Burst", f.root);
    ASSERT_TRUE(merge);
    auto gather = Gather::instance();
    capture([&] { merge->gather(gather, 1000, true, "Shot"); });
    ASSERT_EQ(gather->traceCount(), Traces);
    ASSERT_EQ(gather->getTrace(0, false)->m_samples->m_length, uint64_t(Samples));

    // The wiggle display lays the traces out when it paints; the panel reads that layout.
    QSplitter host;
    auto* plot = new Painter_CompositeWidget(nullptr, false, false, 0);
    auto wiggles = std::make_shared<PR_Wiggles>();
    wiggles->setEnsemble(gather);
    plot->addRenderable_Base(wiggles, 0);
    plot->setScaleMethod(2);
    host.addWidget(plot);
    auto* w = new FrequencyWidget(nullptr);
    host.addWidget(w);
    host.resize(1300, 900);
    plot->unzoom();
    // The picture itself is not used. The grab makes the display paint, which fills in the m_drawn
    // and m_worldX that the panel reads, so it has to come before the analysis.
    showAndGrab(&host, "GatherAndPanel");
    ASSERT_TRUE(gather->getTrace(10, false)->m_drawn);

    w->m_gather = gather;
    // The display chooses the trace positions itself, so the position of trace 10 is read back and
    // not assumed to be 10.
    analyse(*w, gather->getTrace(10, false)->m_worldX, 400);
    EXPECT_EQ(w->m_nearestIndex, 10);
    ASSERT_TRUE(w->m_signalTable);
    EXPECT_EQ(w->m_signalTable->row_count(), 200u);
    ASSERT_FALSE(w->m_ratioPoints.empty());
    EXPECT_NEAR(w->m_ratioPoints[0].first, 25, 1);
    w->m_tabs->setCurrentIndex(2);
    const QImage image = showAndGrab(&host, "GatherAndPanelAnalysed");
    const QImage spectrum =
        image.copy(QRect(w->m_spectrumPlot->mapTo(&host, QPoint(0, 0)), w->m_spectrumPlot->size()));
    EXPECT_GT(colourCount(spectrum, QColor(0, 0, 255)), 20);
    const QImage curves = image.copy(QRect(w->m_signalPlot->mapTo(&host, QPoint(0, 0)), w->m_signalPlot->size()));
    for (const QColor& c : {QColor(255, 0, 0), QColor(0, 0, 0), QColor(0, 255, 0)})
        EXPECT_GT(colourCount(curves, c), 50) << c.name().toStdString();
}
