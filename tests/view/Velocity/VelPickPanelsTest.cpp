// The velocity picker's analysis panels on their own plot row: the semblance scan and its
// options, picking by mouse, keys and calls, and the gather panel's moveout with the picks.

#include "VelocityTestSupport.h"

#include "Graphics/SemblanceHotKeyWidget.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/ViewKeyNames.h"
#include "Velocity/Semblance.h"
#include "Velocity/VelPick_Analysis_Gather.h"
#include "Velocity/VelPick_Analysis_VelocitySemblance.h"

#include "FileContents.h"
#include "Mouse.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Collects the name carried by each analysisSignal of a panel, in the order emitted, so a test can
// check both which signals came and how many. The connected lambda captures this, so the object
// has to stay where it is for as long as the panel can emit.
struct Signals {
    std::vector<std::string> names;
    void listen(VelPick_Analysis_Base& panel)
    {
        QObject::connect(&panel, &VelPick_Analysis_Base::analysisSignal,
                         [this](int, std::string, std::string name) { names.push_back(name); });
    }
};

// A semblance panel in column 1 of the plot row, with a pick location at (0, 0) and a synthetic
// gather of 1000 samples at 4 ms. The location comes from the analysis's own collection, so picks
// made through the panel show up in pickTimes and in the saved pick file.
struct SemblanceHost : PanelHost {
    std::shared_ptr<VelPick_Analysis_VelocitySemblance> panel;
    std::shared_ptr<PickLocation> location;

    // Only hands over the location and the gather. Tests that read m_image, m_vmin or m_dv call
    // performAnalysis themselves, after setting the options.
    explicit SemblanceHost(int traces = 48)
    {
        panel = VelPick_Analysis_VelocitySemblance::instance(plot.get(), 1, analysis, nullptr, nullptr, columnStore(1),
                                                            0, 4, 1000);
        location = analysis->m_picks->location_get(0, 0, 1);
        panel->setPickLocation(location);
        panel->setBinnedGather(hyperbolicGather(offsetsFrom(50, 50, traces), 0, 4, 1000));
    }

    // The values stay texts, as a user would type them, so tests can pass numbers out of range;
    // the next performAnalysis reads them.
    void options(const std::string& minVel, const std::string& maxVel, const std::string& numVel,
                 const std::string& window)
    {
        panel->m_options->value_put("MinVel", minVel);
        panel->m_options->value_put("MaxVel", maxVel);
        panel->m_options->value_put("NumVel", numVel);
        panel->m_options->value_put("Window", window);
    }

    std::vector<double> pickTimes()
    {
        std::vector<double> t;
        for (const auto& p : location->list_get("Velocity")->m_picks)
            t.push_back(p->m_time);
        return t;
    }
};

// Velocity of the largest semblance within ±2 samples of a time.
double bestVelocity(VelPick_Analysis_VelocitySemblance& p, double time)
{
    // One sample is 4 ms, so 1000 ms gives sample 250 and the search covers 248 to 252. Nothing
    // bounds the index: the time must lie at least two samples inside both ends of the trace.
    const int centre = int(time / 4);
    int bestK = 0;
    // Starts below zero so that an image of zeros still sets bestK. The comparison is strict, so
    // among equal values the lowest velocity wins.
    float best = -1;
    for (int k = 0; k < p.m_image->m_length1; ++k)
        for (int i = centre - 2; i <= centre + 2; ++i)
            if (p.m_image->m_data[k][i] > best) {
                best = p.m_image->m_data[k][i];
                bestK = k;
            }
    // Image rows are velocities: with a minimum of 1500 and a step of 50, row 10 stands for 2000.
    return p.m_vmin + bestK * p.m_dv;
}

} // namespace

TEST(VelPickPanels, SemblanceScanAsATable)
{
    struct Row {
        const char *minVel, *maxVel, *numVel, *window;
        int rows;
        double vmin, dv;
        int window_used;
    };
    // The step is (max - min) / (count - 1), so 11 velocities from 2000 to 7000 lie 500 apart. The
    // other rows hold the limits: a count of 1 becomes 10 and 2000 becomes 1000, a window of 200
    // becomes 101 and 2 becomes 5, velocities are held to 100 and 20000, and an empty range gets a
    // step of 1.
    const std::vector<Row> rows = {
        {"2000", "7000", "11", "11", 11, 2000, 500, 11}, {"2000", "7000", "1", "11", 10, 2000, 5000.0 / 9, 11},
        {"2000", "7000", "11", "8", 11, 2000, 500, 8},   {"2000", "7000", "11", "200", 11, 2000, 500, 101},
        {"3000", "3000", "11", "11", 11, 3000, 1, 11},   {"50", "90000", "2000", "2", 1000, 100, 19900.0 / 999, 5},
    };
    SemblanceHost h;
    for (const auto& r : rows) {
        // One panel serves all rows, so each run must take up the new options and keep nothing of
        // the previous scan.
        h.options(r.minVel, r.maxVel, r.numVel, r.window);
        h.panel->performAnalysis();
        ASSERT_TRUE(h.panel->m_image) << r.minVel << " " << r.maxVel;
        EXPECT_EQ(h.panel->m_image->m_length1, r.rows) << r.numVel;
        EXPECT_EQ(h.panel->m_image->m_length2, 1000);
        EXPECT_DOUBLE_EQ(h.panel->m_vmin, r.vmin);
        EXPECT_NEAR(h.panel->m_dv, r.dv, 1e-9);
        EXPECT_EQ(h.panel->m_window, r.window_used) << r.window;
    }
    // The panel keeps an even window such as 8 in m_window; the step to an odd length belongs to
    // Semblance.
    EXPECT_EQ(Semblance::normalisedWindow(8), 9);

    // 2000, 2500 … 7000: the image spans 1500 to 7500 in the column.
    h.options("2000", "7000", "11", "11");
    h.panel->performAnalysis();
    const auto& v = *h.plot->colWidget(1)->m_viewport;
    // The column reaches one velocity step of 500 beyond the scan on both sides: 2000 - 500 and
    // 7000 + 500.
    EXPECT_DOUBLE_EQ(v.m_BoundsX->m_min, 1500);
    EXPECT_DOUBLE_EQ(v.m_BoundsX->m_max, 7500);

    // Missing keys receive the scan's defaults as "%f" texts.
    SemblanceHost fresh;
    fresh.panel->performAnalysis();
    EXPECT_EQ(fresh.panel->m_options->value_get("MinVel"), "4000.000000");
    EXPECT_EQ(fresh.panel->m_options->value_get("MaxVel"), "11000.000000");
    EXPECT_EQ(fresh.panel->m_image->m_length1, 100);
}

TEST(VelPickPanels, SemblancePeaksAtTheEventsAndFewTracesGiveZeros)
{
    SemblanceHost h;
    h.options("1500", "3500", "41", "11");
    StallMeter meter;
    EXPECT_LT(meter.measure([&] { h.panel->performAnalysis(); }), 200);
    // 41 velocities from 1500 to 3500 lie 50 apart, so the tolerance lets the peak miss by one
    // image row at most.
    for (const auto& e : velocityEvents())
        EXPECT_NEAR(bestVelocity(*h.panel, e.t0), e.velocity, 50) << e.t0;

    // Nine traces are too few for a semblance, yet the scan still makes an image. Maximum and
    // minimum both being 0 shows that every value in it is zero.
    SemblanceHost nine(9);
    nine.options("1500", "3500", "41", "11");
    nine.panel->performAnalysis();
    ASSERT_TRUE(nine.panel->m_image);
    EXPECT_EQ(nine.panel->m_image->max(), 0.0f);
    EXPECT_EQ(nine.panel->m_image->min(), 0.0f);

    // Without a location or a gather the column stays empty.
    h.panel->setPickLocation(nullptr);
    // The panel still holds the image of the first scan here, so this run has to drop it, not
    // merely skip the work.
    h.panel->performAnalysis();
    EXPECT_FALSE(h.panel->m_image);

    // The stretch is held between 5 and 200 percent; 40 lies inside and passes unchanged.
    for (const auto& [in, out] : {std::pair{2.0f, 5.0f}, std::pair{500.0f, 200.0f}, std::pair{40.0f, 40.0f}}) {
        nine.panel->setStretchPercent(in);
        EXPECT_EQ(nine.panel->m_stretchPercent, out) << in;
    }
}

TEST(VelPickPanels, PickingAsATable)
{
    struct Step {
        char kind; // 'L' left click, 'R' right click
        double time;
    };
    struct Row {
        std::vector<double> before;
        std::vector<Step> steps;
        std::vector<double> after;
    };
    // A left click 40 ms from a pick replaces it, while one 60 ms away adds a second. A right
    // click at 1030 removes only the nearer pick, 1000 at 30 ms rather than 1070 at 40 ms, and one
    // 100 ms away removes nothing.
    const std::vector<Row> rows = {
        {{}, {{'L', 1000}, {'L', 1040}}, {1040}},
        {{}, {{'L', 1000}, {'L', 1060}}, {1000, 1060}},
        {{1000, 1070}, {{'R', 1030}}, {1070}},
        {{1000}, {{'R', 1100}}, {1000}},
    };
    for (const auto& r : rows) {
        SemblanceHost h;
        Signals s;
        s.listen(*h.panel);
        // Earlier picks go straight into the list, past the panel, so they raise no signal and the
        // count below covers the steps alone.
        for (double t : r.before)
            h.location->list_get("Velocity")->pick_add(t, 2500, 5);
        for (const auto& step : r.steps)
            if (step.kind == 'L')
                h.panel->handleLeftClick(2500, step.time);
            else
                h.panel->handleRightClick(2500, step.time);
        EXPECT_EQ(h.pickTimes(), r.after);
        // Every pick and every deletion (also one that removed nothing) saves and signals.
        EXPECT_EQ(s.names.size(), r.steps.size());
        // Reads the file into a second collection, so the check covers what was written and not
        // what the panel holds in memory.
        PickCollection saved(0, 4, 1000);
        ASSERT_TRUE(saved.read(h.analysis->m_picksPath));
        ASSERT_EQ(saved.m_locations.size(), 1u);
        EXPECT_EQ(saved.m_locations[0]->list_get("Velocity")->m_picks.size(), r.after.size());
    }
}

TEST(VelPickPanels, MouseAndKeysNeedALocationAndMoreThanThreeTraces)
{
    // The two counts lie on either side of the limit: with 3 traces clicks and keys do nothing,
    // with 4 they pick.
    for (int traces : {3, 4}) {
        SemblanceHost h(traces);
        SemblanceHotKeyWidget keys;
        h.panel->m_hotKeys = &keys;
        Signals s;
        s.listen(*h.panel);
        h.options("1500", "3500", "41", "11");
        // The scan sets the column's velocity bounds, so it must run before h.pixel turns
        // velocities and times into positions.
        h.panel->performAnalysis();
        QApplication::processEvents();
        Painter_Widget* plot = h.painter(1);
        const QPoint at = h.pixel(1, 2500, 1000);
        click(plot, at);
        // A key press carries no position: the A key picks where the cursor was last, so this move
        // decides the second pick.
        move(plot, h.pixel(1, 3000, 2000));
        QTest::keyClick(plot, Qt::Key_A);
        if (traces == 3) {
            EXPECT_TRUE(h.pickTimes().empty());
            EXPECT_TRUE(s.names.empty());
            continue;
        }
        ASSERT_EQ(h.pickTimes().size(), 2u);
        // The tolerances leave room for rounding a time or velocity to a whole pixel.
        EXPECT_NEAR(h.pickTimes()[0], 1000, 10);
        EXPECT_NEAR(h.pickTimes()[1], 2000, 10);
        EXPECT_NEAR(h.location->list_get("Velocity")->m_picks[1]->m_value, 3000, 40);
        // "Delete pick" on D at the last cursor position.
        QTest::keyClick(plot, Qt::Key_D);
        EXPECT_EQ(h.pickTimes().size(), 1u);
        // A mouse move saves nothing.
        const std::string before = readFile(h.analysis->m_picksPath);
        s.names.clear();
        move(plot, h.pixel(1, 2000, 500));
        EXPECT_EQ(readFile(h.analysis->m_picksPath), before);
        EXPECT_EQ(s.names, std::vector<std::string>{VelocityAnalysisSignals::MouseMoved});
        // Without a location nothing is picked.
        h.panel->setPickLocation(nullptr);
        click(plot, at);
        // The host still holds the location the panel has let go of, so a pick added to it by
        // mistake would be counted here.
        EXPECT_EQ(h.pickTimes().size(), 1u);
    }
}

TEST(VelPickPanels, OptionsDialogStoresTheTextsTheScanWouldUse)
{
    SemblanceHost h;
    Signals s;
    s.listen(*h.panel);
    // The returned function keeps its own copy of the texts, as it runs later, once the dialog is
    // open. They go in the order minimum, maximum, count, window.
    auto fill = [](std::vector<QString> texts) {
        return [texts](QWidget* dialog) {
            const auto edits = dialog->findChildren<QLineEdit*>();
            ASSERT_EQ(edits.size(), 4);
            for (int i = 0; i < 4; ++i)
                edits[i]->setText(texts[size_t(i)]);
        };
    };
    {
        ModalDriver driver;
        // The answer is set up first because handleOptionButton returns only after the dialog has
        // closed.
        driver.press("Velocity semblance options", "OK", fill({"1500", "3500", "abc", "11"}));
        h.panel->handleOptionButton();
        driver.finish();
    }
    auto& o = *h.panel->m_options;
    EXPECT_EQ(o.value_get("MinVel", ""), "1500");
    EXPECT_EQ(o.value_get("MaxVel", ""), "3500");
    // An unreadable count is stored as the 100 that the scan uses, not as the typed text.
    EXPECT_EQ(o.value_get("NumVel", ""), "100");
    EXPECT_EQ(o.value_get("Window", ""), "11");
    EXPECT_EQ(h.panel->m_image->m_length1, 100) << "rerun after OK";
    EXPECT_EQ(s.names, std::vector<std::string>{VelocityAnalysisSignals::OptionsModified});
    {
        ModalDriver driver;
        driver.press("Velocity semblance options", "Cancel", fill({"2000", "2000", "20", "5"}));
        h.panel->handleOptionButton();
        driver.finish();
    }
    EXPECT_EQ(o.value_get("MinVel", ""), "1500");
    EXPECT_EQ(s.names.size(), 2u) << "signalled also after Cancel";

    // The dialog's own defaults for missing keys.
    SemblanceHost fresh;
    // This panel has never scanned: a scan would have stored its own defaults, 4000 and 11000, and
    // the dialog would show those instead.
    ModalDriver driver;
    driver.expect("Velocity semblance options", [](QWidget* dialog) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 4);
        EXPECT_EQ(edits[0]->text(), "3000");
        EXPECT_EQ(edits[1]->text(), "16000");
        ModalDriver::clickButton(dialog, "Cancel");
    });
    fresh.panel->openOptionsDialog();
    driver.finish();
    // Opening the dialog stores its defaults, and Cancel does not take them back.
    EXPECT_EQ(fresh.panel->m_options->value_get("MaxVel", ""), "16000");
}

TEST(VelPickPanels, GatherPanelMovesOutWithThePicks)
{
    PanelHost h;
    auto panel =
        VelPick_Analysis_Gather::instance(h.plot.get(), 0, h.analysis, nullptr, nullptr, h.columnStore(0), 0, 4, 1000);
    auto location = h.analysis->m_picks->location_get(0, 0, 1);
    auto gather = hyperbolicGather(offsetsFrom(50, 50, 24), 0, 4, 1000);
    panel->setPickLocation(location);
    panel->setBinnedGather(gather);
    panel->performAnalysis();
    // Compares the pointers: without picks the panel draws the very gather it was given, not a
    // copy.
    EXPECT_EQ(panel->m_drawnGather, gather) << "no picks: the binned gather as it is";
    EXPECT_TRUE(h.columnStore(0)->tree_exists("Offset"));
    EXPECT_TRUE(h.columnStore(0)->tree_exists("Temp"));

    // At velocity 2000 an event at 400 ms arrives at offset 1000 after sqrt(400² + 500²), about
    // 640 ms. Moveout with this pick must bring it back to 400 ms on all traces, within one
    // sample.
    location->list_get("Velocity")->pick_add(400, 2000, 5);
    panel->performAnalysis();
    ASSERT_TRUE(panel->m_drawnGather);
    ASSERT_NE(panel->m_drawnGather, gather);
    ASSERT_EQ(panel->m_drawnGather->traceCount(), 24);
    int checked = 0;
    for (int i = 0; i < 24; ++i) {
        auto trace = panel->m_drawnGather->getTrace(i, false);
        EXPECT_NEAR(peakTime(*trace, 0, 4, 400, 10), 400, 4) << i;
        ++checked;
    }
    EXPECT_EQ(checked, 24);

    const QImage img = showAndGrab(h.plot.get(), "GatherPanel");
    // h.pixel counts from the column's painter, but the image shows the whole plot row, so the
    // painter's origin is added.
    const QPoint line = h.pixel(0, 0, 400) + h.painter(0)->mapTo(h.plot.get(), QPoint(0, 0));
    int green = 0;
    // Looks at every seventh pixel along the row; more than three hits mean a line across the
    // column and not a stray pixel.
    for (int x = 0; x < h.painter(0)->width(); x += 7)
        green += img.pixelColor(h.painter(0)->mapTo(h.plot.get(), QPoint(x, 0)).x(), line.y()) == QColor(0, 255, 0);
    EXPECT_GT(green, 3) << "green pick line at 400 ms";
}
