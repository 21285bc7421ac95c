// The dispersion windows on a processed fixture shot: the taper given to the workspace, picking
// in the frequency-velocity window by key, line and cursor, the solution overlay, and the
// frequency-wavenumber window with its moveout.

#include "SwiTestSupport.h"

#include "SWI/SWI_MDI_DC_FK_Widget.h"
#include "SWI/SWI_MDI_DC_FV_Widget.h"
#include "SWI/SWI_ModeColor.h"
#include "SWI/SWI_Picks_PR.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "SWI/SWI_Trace.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/ComboStringList.h"
#include "Shared/SliderParameter_Double.h"

#include "FileContents.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

int peakColumn(const Array_Float_2D& image, int row)
{
    int best = 0;
    for (int j = 1; j < image.m_length2; ++j)
        if (image.m_data[row][j] > image.m_data[row][best])
            best = j;
    return best;
}

size_t modeCount(const SWI_PickList& list, int mode)
{
    size_t n = 0;
    for (const auto& p : list.m_picks)
        n += p->m_mode == mode ? 1 : 0;
    return n;
}

} // namespace

TEST(SwiProcessing, TaperGoesToTheWorkspaceOnlyAndUnsetZonesOnlySmooth)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    SwiWindow win(f);
    SWI_MainWIndow& w = *win.w;
    win.select(3);
    ASSERT_TRUE(w.m_project->ActiveTaperZone);
    SWI_SimpleTaperZone& z = *w.m_project->ActiveTaperZone;
    z.FastVelocity = 500;
    z.FastTime = 100;
    z.SlowVelocity = 200;
    z.SlowTime = 300;
    w.m_applyTaper->setChecked(true);
    capture([&] { w.compute_dispersion_curve(); });
    EXPECT_TRUE(w.m_project->ApplyTaper);
    const SWI_Math& m = *w.m_workspace;
    ASSERT_EQ(m.m_traceCount, SwiFixture::ReceiverCount);
    for (int i = 0; i < m.m_traceCount; ++i) {
        const auto& t = *m.m_pool[size_t(i)];
        const double early = t.m_offset * 2 + 100, late = t.m_offset * 5 + 300;
        // Four passes of the three-point filter reach four samples into the muted parts.
        for (uint64_t k = 0; k < t.m_samples->m_length; ++k)
            if (k + 5 < early || k > late + 5) {
                ASSERT_EQ(t.m_samples->m_data[k], 0.0f) << i << " " << k;
            }
    }
    // The processed gather that the windows show stays untapered.
    // Sample 95 of the nearest trace lies on the wavelet (arrival 117 ms) before the fast line.
    auto shown = w.m_project->ProcessedGather->m_gather->getTrace(0, false)->m_samples;
    EXPECT_NE(shown->m_data[95], 0.0f);
    EXPECT_EQ(m.m_pool[0]->m_samples->m_data[95], 0.0f);

    // Unset velocities: smoothing only, so the early samples survive.
    z.FastVelocity = -9999;
    z.SlowVelocity = -9999;
    capture([&] { w.compute_dispersion_curve(); });
    EXPECT_NE(m.m_pool[0]->m_samples->m_data[95], 0.0f);
}

TEST(SwiFrequencyVelocity, KeysLinesCursorAndThePickFile)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    SwiWindow win(f);
    SWI_MainWIndow& w = *win.w;
    win.select(3);
    auto* fv = win.open<SWI_MDI_DC_FV_Widget>(&SWI_MainWIndow::open_dc_fv_display);
    ASSERT_TRUE(fv);
    ready(&w, fv->m_plot);
    SWI_Math& m = *w.m_workspace;
    ASSERT_TRUE(m.m_ready);
    const double df = m.m_frequencyStep;
    EXPECT_DOUBLE_EQ(df, 1.0 / (double(0.001f) * 1024));
    // The 10 Hz row peaks at the moveout velocity.
    const int row = int(10 / df + 0.5);
    EXPECT_NEAR(m.m_minVelocity + peakColumn(*m.m_velocityImage, row) * m.m_velocityStep, 300, m.m_velocityStep / 2);

    SWI_PickList& picks = *w.m_project->ActivePickList;
    MessageSpy spy(w.m_project);
    capture([&] { keyAt(fv->m_plot, 10, 280, Qt::Key_A); });
    ASSERT_EQ(picks.m_picks.size(), 1u);
    EXPECT_EQ(picks.m_picks[0]->m_mode, 0);
    EXPECT_DOUBLE_EQ(picks.m_picks[0]->m_frequency, 10 * df);
    EXPECT_NEAR(picks.m_picks[0]->m_velocity, 300, m.m_velocityStep);
    EXPECT_EQ(spy.codes.back(), 3);

    // The main window saved the pick file on 3: its bytes.
    const std::string bytes = readFile(f.projectPath("P") + "/pick_shot");
    ASSERT_EQ(bytes.size(), 48u);
    const unsigned char head[] = {0xe8, 0x03, 0, 0, 0x01, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, 8), 0);
    int64_t id = 0;
    std::memcpy(&id, bytes.data() + 8, 8);
    EXPECT_EQ(id, w.m_project->ActiveID);
    const unsigned char record[] = {0x01, 0, 0, 0, 0x1b, 0x01, 0x0a, 0x00, 0xe8, 0x03, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 16, record, 16), 0);
    double frequency = 0, velocity = 0;
    std::memcpy(&frequency, bytes.data() + 32, 8);
    std::memcpy(&velocity, bytes.data() + 40, 8);
    EXPECT_DOUBLE_EQ(frequency, 10 * df);
    EXPECT_DOUBLE_EQ(velocity, picks.m_picks[0]->m_velocity);

    // Keys as one table; every key sends 3, the ends of the axis act on the first and last sample.
    struct Key {
        double x, y;
        int key;
        size_t modeZero; // picks of mode 0 after the key
    };
    const double lastF = (m.m_frequencyCount - 1) * df;
    const Key keys[] = {{10, 280, Qt::Key_A, 1},   {12, 444, Qt::Key_Z, 2},     {12.1, 0, Qt::Key_D, 1},
                        {-3, 500, Qt::Key_Z, 2},   {lastF + 5, 600, Qt::Key_Z, 3}, {5, 500, Qt::Key_Q, 3},
                        {5, 500, Qt::Key_C, 0}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.key);
        spy.codes.clear();
        capture([&] { keyAt(fv->m_plot, k.x, k.y, k.key); });
        EXPECT_EQ(spy.codes.back(), 3);
        EXPECT_EQ(modeCount(picks, 0), k.modeZero);
    }
    bool first = false, last = false;
    for (int i = 0; i < 1; ++i) {
        capture([&] { keyAt(fv->m_plot, -3, 500, Qt::Key_Z); });
        capture([&] { keyAt(fv->m_plot, lastF + 5, 600, Qt::Key_Z); });
    }
    for (const auto& p : picks.m_picks) {
        first |= p->m_frequency == 0 && std::abs(p->m_velocity - 500) < 20;
        last |= std::abs(p->m_frequency - lastF) < 1e-9 && std::abs(p->m_velocity - 600) < 20;
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(last);
    picks.add(1, 7, 500);
    picks.add(4, 7, 500);
    capture([&] { keyAt(fv->m_plot, 5, 500, Qt::Key_X); });
    EXPECT_TRUE(picks.m_picks.empty());

    // No maximum near the cursor: "A" adds nothing but still sends 3.
    const int flat = int(8 / df + 0.5);
    for (int j = 0; j < m.m_velocityImage->m_length2; ++j)
        m.m_velocityImage->m_data[flat][j] = 1.0f;
    spy.codes.clear();
    capture([&] { keyAt(fv->m_plot, 8, 500, Qt::Key_A); });
    EXPECT_TRUE(picks.m_picks.empty());
    EXPECT_EQ(spy.codes.back(), 3);

    // Arrow keys navigate: 2 first, then the new image.
    spy.codes.clear();
    capture([&] { keyAt(fv->m_plot, 10, 300, Qt::Key_Left); });
    ASSERT_FALSE(spy.codes.empty());
    EXPECT_EQ(w.m_project->ActiveGather->m_shotEasting, 200);
    picks.m_picks.clear();

    // The cursor: 7 with the snapped frequency and the raw velocity.
    SWI_PickList& now = *w.m_project->ActivePickList;
    spy.codes.clear();
    capture([&] { moveTo(fv->m_plot, 10.1, 333); });
    ASSERT_EQ(spy.codes, std::vector<int>{7});
    // The store keeps doubles as text of six decimals.
    EXPECT_NEAR(w.m_project->Messages->value_getDouble(SWI_Model::Frequency, 0), 10 * df, 1e-6);
    EXPECT_NEAR(w.m_project->Messages->value_getDouble(SWI_Model::PhaseVelocity, 0), 333,
                2 * (m.m_maxVelocity - m.m_minVelocity) / fv->m_plot->m_viewport->m_Height);

    // A line over 5-15 Hz at 400: one snapped pick per spanned sample; with Shift the line's own.
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        now.m_picks.clear();
        spy.codes.clear();
        const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
        capture([&] {
            moveTo(fv->m_plot, 5, 400);
            click(fv->m_plot->m_painter, pixelOf(fv->m_plot, 5, 400));
            moveTo(fv->m_plot, 15, 400);
            click(fv->m_plot->m_painter, pixelOf(fv->m_plot, 15, 400));
            mouseSend(fv->m_plot->m_painter, QEvent::MouseButtonDblClick, pixelOf(fv->m_plot, 15, 400), Qt::LeftButton,
                      Qt::LeftButton, mods);
        });
        EXPECT_EQ(spy.codes.back(), 3);
        size_t expected = 0;
        for (int i = 0; i < m.m_frequencyCount; ++i)
            expected += i * df >= 5.0 - 1e-9 && i * df <= 15 + 1e-9 ? 1 : 0;
        EXPECT_GE(now.m_picks.size(), expected - 1);
        EXPECT_LE(now.m_picks.size(), expected + 1);
        for (const auto& p : now.m_picks) {
            EXPECT_GT(p->m_velocity, 220);
            if (shift)
                EXPECT_NEAR(p->m_velocity, 400, 10);
            else
                EXPECT_NEAR(p->m_velocity, m.make_pick_fv(p->m_frequency, 400), 1) << p->m_frequency;
        }
    }
    // A line spanning no sample adds nothing and still sends 3.
    now.m_picks.clear();
    spy.codes.clear();
    capture([&] {
        click(fv->m_plot->m_painter, pixelOf(fv->m_plot, 10.0 * df + df * 0.2, 400));
        doubleClick(fv->m_plot->m_painter, pixelOf(fv->m_plot, 10.0 * df + df * 0.3, 400));
    });
    EXPECT_TRUE(now.m_picks.empty());
    EXPECT_EQ(spy.codes.back(), 3);

    capture([&] { keyAt(fv->m_plot, 10, 280, Qt::Key_A); });
    const QImage image = showAndGrab(fv, "FrequencyVelocity");
    const QPoint at = fv->m_plot->m_painter->mapTo(fv, pixelOf(fv->m_plot, now.m_picks[0]->m_frequency, now.m_picks[0]->m_velocity));
    expectColor(image, at, QColor(0, 0, 255));
    // The image is grey: white to grey (132).
    const QColor cell = image.pixelColor(fv->m_plot->m_painter->mapTo(fv, pixelOf(fv->m_plot, 15, 1500)));
    EXPECT_TRUE(cell.red() == cell.green() && cell.green() == cell.blue() && cell.red() >= 132) << cell.name().toStdString();
}

TEST(SwiFrequencyVelocity, SolutionOverlay)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("P", "R");
    SwiWindow win(f);
    win.select(3);
    auto* fv = win.open<SWI_MDI_DC_FV_Widget>(&SWI_MainWIndow::open_dc_fv_display);
    ASSERT_TRUE(fv);
    ASSERT_EQ(fv->m_solutions->count(), 1);
    auto curves = [&] {
        std::vector<std::shared_ptr<PR_Points>> found;
        for (const auto& r : fv->m_plot->m_painter->m_ImageWrapper->m_Overlay)
            if (auto p = std::dynamic_pointer_cast<PR_Points>(r->m_Renderable))
                found.push_back(p);
        return found;
    };
    EXPECT_TRUE(curves().empty());
    fv->m_overlay->setChecked(true);
    fv->m_minFrequency->setText("x");
    fv->m_maxFrequency->setText("30");
    capture([&] { fv->reload_plot(); });
    // The fields reach as high as the image can (200 Hz).
    EXPECT_EQ(fv->m_minFrequency->text(), "5");
    EXPECT_EQ(fv->m_maxFrequency->text(), "30");
    auto found = curves();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_FALSE(found[0]->m_points.empty());
    double metres = 0;
    for (const auto& [fq, v] : found[0]->m_points) {
        EXPECT_GE(fq, 5);
        EXPECT_LT(fq, 30);
        EXPECT_GT(v, 150);
        EXPECT_LT(v, 400);
        metres = v;
    }
    fv->m_maxFrequency->setText("");
    capture([&] { fv->reload_plot(); });
    EXPECT_EQ(fv->m_maxFrequency->text(), "5");
    EXPECT_TRUE(curves().empty());

    // The result file removed: no curve and no counted report.
    fv->m_maxFrequency->setText("20");
    fs::remove(f.projectPath("P") + "/inversions/R");
    const Captured c = capture([&] { fv->reload_plot(); });
    EXPECT_TRUE(curves().empty());
    EXPECT_EQ(c.out.find("BAd file"), std::string::npos);
    EXPECT_EQ(c.reports, 0);

    EXPECT_GT(metres, 0);

    // Feet: the same velocity range typed in feet gives the metre curve in feet, point by point.
    f.writeResults("P", "R");
    fv->m_minFrequency->setText("0");
    capture([&] { fv->reload_plot(); });
    found = curves();
    ASSERT_EQ(found.size(), 1u);
    const auto inMetres = found[0]->m_points;
    f.writeResults("PF", "R");
    SwiWindow feet(f, "PF");
    feet.w->m_minPhaseVelocity->setText(QString::number(200 * 3.2808, 'f', 4));
    feet.w->m_maxPhaseVelocity->setText(QString::number(2000 * 3.2808, 'f', 4));
    feet.select(3);
    auto* fvf = feet.open<SWI_MDI_DC_FV_Widget>(&SWI_MainWIndow::open_dc_fv_display);
    ASSERT_TRUE(fvf);
    fvf->m_overlay->setChecked(true);
    fvf->m_minFrequency->setText("0");
    fvf->m_maxFrequency->setText("20");
    capture([&] { fvf->reload_plot(); });
    std::vector<std::pair<double, double>> inFeet;
    for (const auto& r : fvf->m_plot->m_painter->m_ImageWrapper->m_Overlay)
        if (auto p = std::dynamic_pointer_cast<PR_Points>(r->m_Renderable))
            inFeet = p->m_points;
    ASSERT_EQ(inFeet.size(), inMetres.size());
    for (size_t i = 0; i < inFeet.size(); ++i) {
        EXPECT_NEAR(inFeet[i].first, inMetres[i].first, 1e-6 * inMetres[i].first) << i;
        EXPECT_NEAR(inFeet[i].second, inMetres[i].second * 3.2808, 1e-6 * inFeet[i].second) << i;
    }
}

TEST(SwiFrequencyWavenumber, MoveoutPicksAndCursor)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    SwiWindow win(f);
    SWI_MainWIndow& w = *win.w;
    win.select(3);
    auto* fk = win.open<SWI_MDI_DC_FK_Widget>(&SWI_MainWIndow::open_dc_fk_display);
    ASSERT_TRUE(fk);
    ready(&w, fk->m_plot);
    SWI_Math& m = *w.m_workspace;
    const double df = m.m_frequencyStep;

    // A slope of 0 or below: no shift even with the moveout on.
    fk->m_applyMoveout->setChecked(true);
    fk->m_slope->setValue(-0.2);
    capture([&] { fk->reload_plot(); });
    EXPECT_EQ(fk->m_moveoutSlope, 0);
    EXPECT_EQ(fk->m_moveoutIntercept, 0);
    for (uint64_t r = 0; r < fk->m_shifts->m_length; ++r)
        EXPECT_EQ(fk->m_shifts->m_data[r], 0.0f);

    // "Z" stores f / (y + LMO(f)); the centre row is not shifted and a pick there is the same.
    SWI_PickList& picks = *w.m_project->ActivePickList;
    const int centre = m.m_wavenumberImage->m_length1 / 2;
    const double fc = centre * df;
    const double k = fc / 300;
    capture([&] { keyAt(fk->m_plot, fc, k, Qt::Key_Z); });
    ASSERT_EQ(picks.m_picks.size(), 1u);
    const double flatVelocity = picks.m_picks[0]->m_velocity;
    picks.m_picks.clear();
    fk->m_slope->setValue(0.5);
    capture([&] { fk->reload_plot(); });
    EXPECT_NE(fk->m_moveoutSlope, 0);
    EXPECT_EQ(fk->m_shifts->m_data[centre], 0.0f);
    const double y = k - fk->lmo(fc);
    capture([&] { keyAt(fk->m_plot, fc, y, Qt::Key_Z); });
    ASSERT_EQ(picks.m_picks.size(), 1u);
    EXPECT_NEAR(picks.m_picks[0]->m_velocity, fc / (fk->m_plot->m_viewport->getWorldY(pixelOf(fk->m_plot, fc, y).y()) + fk->lmo(fc)), 1e-6);
    EXPECT_NEAR(picks.m_picks[0]->m_velocity, flatVelocity, 0.03 * flatVelocity);

    // Message 7 with a velocity not above the frequency: the cross-hair at k = 1 less the moveout.
    capture([&] {
        w.m_project->Messages->value_putDouble(SWI_Model::Frequency, fc);
        w.m_project->Messages->value_putDouble(SWI_Model::PhaseVelocity, 0);
        w.m_project->Messages->value_putInt32(SWI_Model::Message, 7);
        emit w.m_project->message();
    });
    EXPECT_NEAR(fk->m_plot->m_cursorTrack->m_y, 1 - fk->lmo(fc), 1e-6);

    // k < 1e-6 publishes nothing and picks nothing.
    MessageSpy spy(w.m_project);
    picks.m_picks.clear();
    const double below = -fk->lmo(fc) - 0.001;
    capture([&] {
        moveTo(fk->m_plot, fc, below);
        QTest::keyClick(fk->m_plot->m_painter, Qt::Key_Z);
    });
    EXPECT_TRUE(spy.codes.empty());
    EXPECT_TRUE(picks.m_picks.empty());

    // "A" snaps onto the image: near 300 at 10 Hz with the moveout off.
    fk->m_applyMoveout->setChecked(false);
    capture([&] { fk->reload_plot(); });
    const double f10 = int(10 / df + 0.5) * df;
    capture([&] { keyAt(fk->m_plot, f10, f10 / 290, Qt::Key_A); });
    ASSERT_EQ(picks.m_picks.size(), 1u);
    EXPECT_NEAR(picks.m_picks[0]->m_velocity, 300, 30);
    const QImage image = showAndGrab(fk, "FrequencyWavenumber");
    // The pick, at its wavenumber, filled blue; the image grey, and darkest along the event.
    const auto& pick = *picks.m_picks[0];
    // Two pixels off its centre, clear of the cross-hair left where the key was pressed.
    expectColor(image,
                fk->m_plot->m_painter->mapTo(fk, pixelOf(fk->m_plot, pick.m_frequency, pick.m_frequency / pick.m_velocity))
                    + QPoint(2, 2),
                QColor(0, 0, 255));
    const QColor event = image.pixelColor(fk->m_plot->m_painter->mapTo(fk, pixelOf(fk->m_plot, 7, 7.0 / 300)));
    const QColor away = image.pixelColor(fk->m_plot->m_painter->mapTo(fk, pixelOf(fk->m_plot, 7, 7.0 / 1500)));
    EXPECT_TRUE(event.red() == event.green() && event.green() == event.blue()) << event.name().toStdString();
    EXPECT_LT(event.red(), away.red());
}

TEST(SwiFrequencyWavenumber, AnImageOfOneRowHasNoSlope)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    SwiWindow win(f);
    win.select(3);
    auto* fk = win.open<SWI_MDI_DC_FK_Widget>(&SWI_MainWIndow::open_dc_fk_display);
    ASSERT_TRUE(fk);
    // The workspace's image cut to its row of 10 Hz.
    SWI_Math& m = *win.w->m_workspace;
    const int row = int(10 / m.m_frequencyStep + 0.5);
    auto one = Array_Float_2D::instance(1, m.m_wavenumberImage->m_length2);
    for (int j = 0; j < one->m_length2; ++j)
        one->m_data[0][j] = m.m_wavenumberImage->m_data[row][j];
    m.m_wavenumberImage = one;
    fk->m_applyMoveout->setChecked(true);
    fk->m_slope->setValue(0.5);
    capture([&] { fk->reload_plot(); });
    EXPECT_EQ(fk->m_moveoutSlope, 0);
    EXPECT_TRUE(std::isfinite(fk->m_moveoutIntercept));
    EXPECT_EQ(fk->m_picks->m_lmo_slope, 0);
}

TEST(SwiFrequencyVelocity, TheFieldsBandIsTheImageDrawnWithItsAxisAndTheLabelAbove)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    SwiWindow win(f);
    SWI_MainWIndow& w = *win.w;
    win.select(3);
    auto* fv = win.open<SWI_MDI_DC_FV_Widget>(&SWI_MainWIndow::open_dc_fv_display);
    ASSERT_TRUE(fv);
    // The shot's traces replaced by a gather of a known dispersion curve over 5-60 Hz, on a
    // 1-s record (bins 1 Hz apart).
    ASSERT_TRUE(w.m_project->ProcessedGather);
    w.m_project->ProcessedGather->m_gather = swiDispersiveGather(48, 1024, 0.9765625);
    w.m_minPhaseVelocity->setText("150");
    w.m_maxPhaseVelocity->setText("700");
    // The user types the band into the picking window's fields, Return in each.
    fv->m_minFrequency->setText("5");
    capture([&] { QTest::keyClick(fv->m_minFrequency, Qt::Key_Return); });
    fv->m_maxFrequency->setText("60");
    capture([&] { QTest::keyClick(fv->m_maxFrequency, Qt::Key_Return); });

    const SWI_Math& m = *w.m_workspace;
    ASSERT_TRUE(m.m_ready);
    EXPECT_NEAR(m.m_minFrequency, 5, 1e-5);
    EXPECT_EQ(m.m_frequencyCount, 55);
    EXPECT_EQ(w.m_maxFrequency->text(), "60");
    EXPECT_EQ(fv->m_minFrequency->text(), "5");
    EXPECT_EQ(fv->m_maxFrequency->text(), "60");

    auto* sub = w.m_mdi->subWindowList().back();
    ready(sub, fv->m_plot);
    const QImage image = showAndGrab(sub, "FrequencyVelocityBand5to60");
    // The frequency axis spans the band, from its minimum to its last row, with no more than
    // the plot frame's own margin (1.5 % of the span on either side).
    const Viewport2D& view = *fv->m_plot->m_viewport;
    const double span = m.rowFrequency(m.m_frequencyCount - 1) - 5;
    EXPECT_NEAR(view.m_ViewXMin, 5 - 0.015 * span, 0.001 * span);
    EXPECT_NEAR(view.m_ViewXMax, m.rowFrequency(m.m_frequencyCount - 1) + 0.015 * span, 0.001 * span);

    // Over the whole band the darkest pixel of a frequency's column lies on the known curve,
    // within one velocity step (or the pixel that step spans).
    const auto toSub = [&](QPoint p) { return fv->m_plot->m_painter->mapTo(sub, p); };
    const double pixelVelocity = (view.m_ViewYMax - view.m_ViewYMin) / view.m_Height;
    int columns = 0;
    for (double fq = 6; fq <= 58; fq += 4) {
        SCOPED_TRACE(fq);
        const int top = pixelOf(fv->m_plot, fq, 690).y(), bottom = pixelOf(fv->m_plot, fq, 160).y();
        // The darkest grey may span several pixels: its middle.
        int darkest = 256, first = 0, last = 0;
        for (int y = top; y <= bottom; ++y) {
            const int red = image.pixelColor(toSub(QPoint(pixelOf(fv->m_plot, fq, 0).x(), y))).red();
            if (red < darkest) {
                darkest = red;
                first = y;
            }
            if (red == darkest)
                last = y;
        }
        const int darkestY = (first + last) / 2;
        // The ridge is drawn: grey, the colour table's high end.
        EXPECT_LT(darkest, 160);
        const int expected = pixelOf(fv->m_plot, fq, swiKnownVelocity(fq)).y();
        EXPECT_NEAR(darkestY, expected, m.m_velocityStep / pixelVelocity + 2);
        ++columns;
    }
    EXPECT_EQ(columns, 14);

    // The mode label sits in its band above the plot: its colour is found there, and not in the
    // plot's top left corner where it used to cover the image.
    const QColor label = swi_mode_color(0).lighter(150);
    const QRect plotRect(toSub(QPoint(0, 0)), fv->m_plot->m_painter->size());
    int inBand = 0, overPlot = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = plotRect.left(); x < plotRect.left() + 120 && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - label.red()) > 2 || std::abs(c.green() - label.green()) > 2
                || std::abs(c.blue() - label.blue()) > 2)
                continue;
            if (plotRect.contains(x, y))
                ++overPlot;
            else if (y < plotRect.top())
                ++inBand;
        }
    EXPECT_GT(inBand, 100) << label.name().toStdString() << " "
                           << image.pixelColor(plotRect.left() + 5, plotRect.top() - 10).name().toStdString();
    EXPECT_EQ(overPlot, 0);
}
