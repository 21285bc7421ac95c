// The gather sub-windows on a processed fixture shot: taper editing, deleting every zone and the
// Radon panel in "Input seismic"; the single-frequency, moveout-corrected gather in "Seismic,
// frequency and phase velocity applied".

#include "SwiTestSupport.h"

#include "SWI/SWI_MDI_DC_FV_Widget.h"
#include "SWI/SWI_MDI_Gather_FV_Widget.h"
#include "SWI/SWI_MDI_RawGatherWidget.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Radon_Linear.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"

#include "FileContents.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

void sendCursor(SWI_Model& p, double f, double v)
{
    p.Messages->value_putDouble(SWI_Model::Frequency, f);
    p.Messages->value_putDouble(SWI_Model::PhaseVelocity, v);
    p.Messages->value_putInt32(SWI_Model::Message, 7);
    emit p.message();
}

int32_t zoneCount(const std::string& path)
{
    const std::string bytes = readFile(path);
    int32_t count = -1;
    if (bytes.size() >= 8)
        std::memcpy(&count, bytes.data() + 4, 4);
    return count;
}

} // namespace

TEST(SwiRawGather, TaperEditingDeletionAndRadon)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    SwiWindow win(f);
    SWI_MainWIndow& w = *win.w;
    auto* raw = win.open<SWI_MDI_RawGatherWidget>(&SWI_MainWIndow::open_input_gather_display);
    ASSERT_TRUE(raw);
    // Opened before any processing: an empty plot, and "Compute" does nothing.
    EXPECT_TRUE(raw->m_seismicPlot->m_painter->m_ImageWrapper->m_Base.empty());
    raw->compute_radon();
    EXPECT_FALSE(raw->m_radon->m_panel);
    win.select(3);
    ready(&w, raw->m_seismicPlot);
    EXPECT_EQ(raw->m_seismicPlot->m_painter->m_ImageWrapper->m_Base.size(), 1u);

    // Mode keys.
    EXPECT_TRUE(raw->m_fastVelocityMode->isChecked());
    capture([&] { keyAt(raw->m_seismicPlot, 50, 300, Qt::Key_3); });
    EXPECT_TRUE(raw->m_slowVelocityMode->isChecked());
    capture([&] { keyAt(raw->m_seismicPlot, 50, 300, Qt::Key_9); });
    EXPECT_TRUE(raw->m_slowVelocityMode->isChecked());
    capture([&] { keyAt(raw->m_seismicPlot, 50, 300, Qt::Key_1); });
    EXPECT_TRUE(raw->m_fastVelocityMode->isChecked());

    SWI_SimpleTaperZone& z = *w.m_project->ActiveTaperZone;
    z.FastTime = 100;
    const std::string taper = f.projectPath("P") + "/taper_zone";
    fs::remove(taper);
    MessageSpy spy(w.m_project);
    // A move without the button does nothing.
    capture([&] { moveTo(raw->m_seismicPlot, 100, 300); });
    EXPECT_TRUE(spy.codes.empty());
    EXPECT_EQ(z.FastVelocity, -9999);
    // A drag through (100, 300 ms): the fast line passes through it.
    const QPoint at = pixelOf(raw->m_seismicPlot, 100, 300);
    const Viewport2D& v = *raw->m_seismicPlot->m_viewport;
    const double wx = v.getWorldX(at.x()), wy = v.getWorldY(at.y());
    StallMeter meter;
    const qint64 stall = meter.measure([&] {
        capture([&] {
            press(raw->m_seismicPlot->m_painter, at);
            move(raw->m_seismicPlot->m_painter, at, Qt::LeftButton);
            release(raw->m_seismicPlot->m_painter, at);
        });
    });
    EXPECT_LT(stall, 200);
    EXPECT_NEAR(z.FastVelocity, wx / (wy - 100) * 1000, 1e-6);
    EXPECT_NEAR(z.FastVelocity, 500, 15);
    ASSERT_GE(spy.codes.size(), 2u);
    EXPECT_EQ(spy.codes[0], 6); // the main window recomputed the image on 4
    // Saved on 4.
    EXPECT_EQ(zoneCount(taper), int32_t(w.m_project->TaperZones.size()));

    const QImage image = showAndGrab(raw, "RawGather");
    // Above the fast line: red translucent shading over the white plot.
    const QPoint early = raw->m_seismicPlot->m_painter->mapTo(raw, pixelOf(raw->m_seismicPlot, 62.5, 40));
    const QColor c = image.pixelColor(early);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 200);
    EXPECT_LT(c.blue(), 200);

    // Velocity mode with a point less than 1 ms after the intercept: nothing.
    spy.codes.clear();
    const double before = z.FastVelocity;
    z.FastTime = wy - 0.5;
    capture([&] {
        press(raw->m_seismicPlot->m_painter, at);
        move(raw->m_seismicPlot->m_painter, at, Qt::LeftButton);
        release(raw->m_seismicPlot->m_painter, at);
    });
    EXPECT_EQ(z.FastVelocity, before);
    EXPECT_TRUE(spy.codes.empty());
    // Intercept mode with an unset fast velocity: no value changes, the message still goes.
    capture([&] { keyAt(raw->m_seismicPlot, 50, 300, Qt::Key_2); });
    z.FastVelocity = -9999;
    z.FastTime = 100;
    capture([&] {
        press(raw->m_seismicPlot->m_painter, at);
        move(raw->m_seismicPlot->m_painter, at, Qt::LeftButton);
        release(raw->m_seismicPlot->m_painter, at);
    });
    EXPECT_EQ(z.FastTime, 100);
    EXPECT_FALSE(spy.codes.empty());

    // Delete every zone: the file holds 0 at once, the active shot's zone is made again unset.
    const int64_t active = w.m_project->ActiveID;
    spy.codes.clear();
    for (auto* b : raw->findChildren<QPushButton*>())
        if (b->text() == "Delete ALL taper information")
            capture([&] { b->click(); });
    EXPECT_FALSE(w.m_project->ActiveTaperZone);
    ASSERT_EQ(w.m_project->TaperZones.count(active), 1u);
    EXPECT_LE(w.m_project->TaperZones[active]->FastVelocity, 10);
    EXPECT_EQ(spy.codes.front(), 6);
    EXPECT_EQ(zoneCount(taper), 1);
    // Without an active shot nothing is made again: the file keeps its count of 0.
    w.m_project->ActiveID = -9999;
    for (auto* b : raw->findChildren<QPushButton*>())
        if (b->text() == "Delete ALL taper information")
            capture([&] { b->click(); });
    EXPECT_EQ(zoneCount(taper), 0);
    EXPECT_TRUE(w.m_project->TaperZones.empty());

    // The Radon panel.
    raw->m_minVelocity->setText("5");
    raw->m_maxVelocity->setText("abc");
    raw->m_minTau->setText("0");
    raw->m_maxTau->setText("1000");
    capture([&] { raw->compute_radon(); });
    EXPECT_EQ(raw->m_minVelocity->text(), "10");
    EXPECT_EQ(raw->m_maxVelocity->text(), "1500");
    raw->m_minVelocity->setText("800");
    raw->m_maxVelocity->setText("800");
    capture([&] { raw->compute_radon(); });
    EXPECT_EQ(raw->m_maxVelocity->text(), "801");
    raw->m_minTau->setText("500");
    raw->m_maxTau->setText("500");
    capture([&] { raw->compute_radon(); });
    EXPECT_EQ(raw->m_maxTau->text(), "501");
    raw->m_minTau->setText("0");
    raw->m_maxTau->setText("1000");
    raw->m_maxVelocity->setText("1000");
    capture([&] { raw->compute_radon(); });
    ASSERT_TRUE(raw->m_radon->m_panel);
    EXPECT_EQ(raw->m_radon->m_panel->m_length1, 200);
    EXPECT_EQ(raw->m_radon->m_panel->m_length2, 200);
    const auto& base = raw->m_radonPlot->m_painter->m_ImageWrapper->m_Base;
    ASSERT_EQ(base.size(), 1u);
    auto panel = std::dynamic_pointer_cast<PR_Array2D>(base[0]->m_Renderable);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->m_x0, 800);
    EXPECT_DOUBLE_EQ(panel->m_dx, 200.0 / 199);
    EXPECT_EQ(panel->m_y0, 0);
    EXPECT_DOUBLE_EQ(panel->m_dy, 1000.0 / 199);
    EXPECT_TRUE(panel->m_symmetric);
}

// A recording that starts 100 ms before the shot: "Input seismic" draws shot time as the picking
// window does, each trace from its own time zero, so that a wavelet lies at its arrival after the
// shot and the axis starts at -100 ms.
TEST(SwiRawGather, InputSeismicDrawsShotTime)
{
    SwiFixture f(-100);
    ASSERT_TRUE(f.ok());
    SwiWindow win(f);
    SWI_MainWIndow& w = *win.w;
    auto* raw = win.open<SWI_MDI_RawGatherWidget>(&SWI_MainWIndow::open_input_gather_display);
    ASSERT_TRUE(raw);
    win.select(3);
    ready(&w, raw->m_seismicPlot);
    ASSERT_TRUE(w.m_project->ProcessedGather && w.m_project->ProcessedGather->m_gather);
    const auto& g = w.m_project->ProcessedGather->m_gather;
    ASSERT_GT(g->traceCount(), 3);
    for (int i = 0; i < g->traceCount(); ++i)
        EXPECT_FLOAT_EQ(g->getTrace(i, false)->getCurrentTime0(), -100.0f) << i;

    // The axis holds the traces from their first sample (-100 ms) to their last (899 ms), with
    // the plot's margin of a hundredth of the span on each side.
    const Viewport2D& v = *raw->m_seismicPlot->m_viewport;
    const double last = -100 + (SwiFixture::SampleCount - 1) * SwiFixture::Interval;
    const double margin = (last + 100) / 100;
    EXPECT_NEAR(v.m_WorldYMin, -100 - margin, 1.5);
    EXPECT_NEAR(v.m_WorldYMax, last + margin, 1.5);

    // The filled lobe of the nearest trace's wavelet, right of its line, at its arrival in shot
    // time; none 100 ms later, where record time would put it.
    const QImage image = showAndGrab(raw, "RawGatherShotTime");
    auto* painter = raw->m_seismicPlot->m_painter;
    const double offset = 5;
    const auto dark = [&](double t) {
        const QPoint at = painter->mapTo(raw, pixelOf(raw->m_seismicPlot, offset, t));
        int count = 0;
        for (int dx = 2; dx <= 12; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                count += image.pixelColor(at + QPoint(dx, dy)).lightness() < 100;
        return count;
    };
    EXPECT_GT(dark(SwiFixture::arrival(offset)), 0) << "no wiggle at the arrival in shot time";
    EXPECT_EQ(dark(SwiFixture::arrival(offset) + 100), 0) << "a wiggle at the arrival in record time";
}

TEST(SwiFrequencyGather, SingleFrequencyMoveoutCorrectedGather)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    SwiWindow win(f);
    SWI_MainWIndow& w = *win.w;
    SWI_Model& p = *w.m_project;
    auto* fg = win.open<SWI_MDI_Gather_FV_Widget>(&SWI_MainWIndow::open_fv_gather_display);
    ASSERT_TRUE(fg);
    const auto& base = fg->m_plot->m_painter->m_ImageWrapper->m_Base;
    // Before any image: cursor messages are ignored.
    capture([&] { sendCursor(p, 10, 300); });
    EXPECT_TRUE(base.empty());

    win.select(3);
    auto* fv = win.open<SWI_MDI_DC_FV_Widget>(&SWI_MainWIndow::open_dc_fv_display);
    ASSERT_TRUE(fv);
    ready(&w, fv->m_plot);
    const double df = w.m_workspace->m_frequencyStep;
    StallMeter meter;
    const qint64 stall = meter.measure([&] { capture([&] { moveTo(fv->m_plot, 10, 300); }); });
    EXPECT_LT(stall, 200);
    ASSERT_EQ(base.size(), 1u);
    auto shown = fg->m_displayOptions->m_gather;
    ASSERT_TRUE(shown);
    const int32_t offsetSlot = shown->m_dictionary->index_if_exists("Trace", "Offset");
    const double v = p.Messages->value_getDouble(SWI_Model::PhaseVelocity, 0);
    for (int i = 0; i < shown->traceCount(); ++i) {
        auto t = shown->getTrace(i, false);
        const double offset = t->getHeader_Double(offsetSlot);
        EXPECT_NEAR(t->getCurrentTime0() - t->getInitialTime0(), -offset * 1000 / v, 1e-3) << offset;
        if (offset == 60) {
            EXPECT_NEAR(t->getCurrentTime0() - t->getInitialTime0(), -200, 3);
        }
    }
    // One frequency: every trace a sinusoid of 10 * df around its zero.
    fg->resize(900, 700);
    const QImage grabbed = showAndGrab(fg, "FrequencyGather");
    expectDrawn(grabbed, QRect(fg->m_plot->m_painter->mapTo(fg, QPoint(0, 0)), fg->m_plot->m_painter->size()),
                QColor(Qt::white));
    // The wiggles stand at their offsets: ink in the column of offset 60.
    const QPoint trace60 = fg->m_plot->m_painter->mapTo(fg, pixelOf(fg->m_plot, 60, 0));
    bool inked = false;
    for (int y = 0; y < fg->m_plot->m_painter->height() && !inked; ++y)
        for (int dx = -3; dx <= 3 && !inked; ++dx) {
            const QColor c = grabbed.pixelColor(trace60.x() + dx, fg->m_plot->m_painter->mapTo(fg, QPoint(0, y)).y());
            inked = c.red() < 100 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_TRUE(inked);

    // Offset 500 at 250: 2000 ms earlier; offset 0 unchanged.
    auto processed = p.ProcessedGather->m_gather;
    const int32_t slot = processed->m_dictionary->index_if_exists("Trace", "Offset");
    processed->getTrace(0, false)->putHeader_Double(slot, 500);
    processed->getTrace(1, false)->putHeader_Double(slot, 0);
    capture([&] { sendCursor(p, 10 * df, 250); });
    shown = fg->m_displayOptions->m_gather;
    EXPECT_NEAR(shown->getTrace(0, false)->getCurrentTime0() - shown->getTrace(0, false)->getInitialTime0(), -2000, 1e-3);
    EXPECT_EQ(shown->getTrace(1, false)->getCurrentTime0(), shown->getTrace(1, false)->getInitialTime0());
    // A phase velocity of 0: no shift. A frequency past the spectrum: the plot keeps its gather.
    capture([&] { sendCursor(p, 10 * df, 0); });
    shown = fg->m_displayOptions->m_gather;
    for (int i = 0; i < shown->traceCount(); ++i)
        EXPECT_EQ(shown->getTrace(i, false)->getCurrentTime0(), shown->getTrace(i, false)->getInitialTime0());
    capture([&] { sendCursor(p, 1e6, 300); });
    EXPECT_EQ(fg->m_displayOptions->m_gather, shown);

    // Many messages: one wiggle renderable.
    capture([&] {
        for (int i = 0; i < 100; ++i)
            sendCursor(p, 10 * df, 300);
    });
    EXPECT_EQ(base.size(), 1u);

    // The taper follows the flag of the last computation, not the box.
    auto& z = *p.ActiveTaperZone;
    z.FastVelocity = 500;
    z.FastTime = 100;
    const auto sampleAt = [&](int k) {
        capture([&] { sendCursor(p, 10 * df, 300); });
        return fg->m_displayOptions->m_gather->getTrace(5, false)->m_samples->m_data[k];
    };
    w.m_applyTaper->setChecked(true);
    EXPECT_NE(sampleAt(20), 0.0f);
    capture([&] { w.compute_dispersion_curve(); });
    const float tapered = sampleAt(20);
    w.m_applyTaper->setChecked(false);
    EXPECT_EQ(sampleAt(20), tapered);
    capture([&] { w.compute_dispersion_curve(); });
    EXPECT_NE(sampleAt(20), tapered);

    // A new gather (5) empties the plot.
    win.select(4);
    EXPECT_TRUE(base.empty());
}
