// The AANS profile window: its panels, the reloads with and without a line, the travel-time table
// of "Print details" on a section of its own, and the waveform window built on a filled section.

#include "AansWorkbench.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "AANS/AANS_ProfileWidget.h"
#include "AANS/AANS_Waveform_Widget.h"
#include "FWI/FWI_Profile.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/MouseMoveUIH.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Profile {
    AansWorkbench w;
    std::unique_ptr<AANS_ProfileWidget> window;
    Captured opened;
    Profile()
    {
        if (!w.ok())
            return;
        opened = capture([&] { window = std::make_unique<AANS_ProfileWidget>(w.f.merge, "Area1"); });
        window->resize(1200, 900);
    }
};

// The lines of the output that carry the travel-time table.
std::vector<std::string> tableRows(const std::string& out)
{
    std::vector<std::string> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  off1 ", 0) == 0)
            rows.push_back(line);
    return rows;
}

int countColoured(const QImage& image, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.saturation() > 100 ? 1 : 0;
        }
    return n;
}

} // namespace

TEST(AANS_ProfileWidget, PanelsStartOnVelocityAndTimeAndAReloadWithoutALineStillReports)
{
    Profile p;
    ASSERT_TRUE(p.window) << p.w.f.built.out << p.w.made.out;
    AANS_ProfileWidget& w = *p.window;
    ASSERT_EQ(w.m_attributes.size(), 3u);
    EXPECT_EQ(w.m_attributes[0]->currentText(), "Velocity");
    EXPECT_EQ(w.m_attributes[1]->currentText(), "Velocity");
    EXPECT_EQ(w.m_attributes[2]->currentText(), "Time");
    const std::vector<std::string> names = w.attributes();
    EXPECT_EQ(names.front(), "Velocity");
    EXPECT_EQ(names[names.size() - 2], "Time");
    EXPECT_EQ(names.back(), "VelocityIncrease");
    for (auto* box : w.findChildren<QCheckBox*>()) {
        EXPECT_NE(box->text(), "Show nodes");
        EXPECT_NE(box->text(), "Grid lines");
    }

    // Without a line: the signal and the mouse tracker.
    QSignalSpy changed(&w, &AANS_ProfileWidget::profileChanged);
    capture([&] { w.reload(); });
    EXPECT_EQ(changed.count(), 1);
    const std::shared_ptr<UIH> tracker = w.m_mouseMove;
    for (Painter_CompositeWidget* plot : w.m_plots)
        EXPECT_EQ(plot->m_painter->m_UIHs.back(), tracker);

    // A line the model does not cover: neither.
    for (Painter_CompositeWidget* plot : w.m_plots)
        plot->m_painter->m_UIHs.clear();
    capture([&] { w.ipc_line(-9000, -9000, -8000, -9000); });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(w.m_profile->Valid);
    for (Painter_CompositeWidget* plot : w.m_plots)
        EXPECT_TRUE(std::find(plot->m_painter->m_UIHs.begin(), plot->m_painter->m_UIHs.end(), tracker) ==
                    plot->m_painter->m_UIHs.end());
}

TEST(AANS_ProfileWidget, PrintDetailsWritesTwoHundredRowsAndThePanelsKeepTheLine)
{
    Profile p;
    ASSERT_TRUE(p.window) << p.w.f.built.out;
    AANS_ProfileWidget& w = *p.window;
    // Along the line's direction the table reaches 5398 from its start: a diagonal of the area.
    capture([&] { w.ipc_line(300, 1200, 800, 1200); });
    ASSERT_TRUE(w.m_profile->Valid);
    const int columns = w.m_profile->NumColumnsUsed;
    const float time = w.m_profile->ReceiverTime;
    EXPECT_GT(time, 0);

    w.m_printDetails->setChecked(true);
    const Captured c = capture([&] { w.reload(); });
    const auto rows = tableRows(c.out);
    ASSERT_EQ(rows.size(), 200u) << c.out.substr(0, 2000);
    const char* labels[] = {"  off1 ", "  tinc ", "  minz ", "  maxz ", "  time ", "  depth ", "  ci ", "  lci ", "  uci "};
    size_t at = 0;
    for (const char* label : labels) {
        const size_t found = rows.front().find(label, at);
        ASSERT_NE(found, std::string::npos) << label << " in " << rows.front();
        at = found + 1;
    }
    EXPECT_EQ(rows.front().rfind("  off1 5000  tinc ", 0), 0u) << rows.front();
    EXPECT_EQ(rows.back().rfind("  off1 5398  tinc ", 0), 0u) << rows.back();
    // The panels draw the current line, not the last diagnostic section.
    EXPECT_EQ(w.m_profile->NumColumnsUsed, columns);
    EXPECT_FLOAT_EQ(w.m_profile->ReceiverTime, time);

    // No table for a reload without a valid section.
    const Captured none = capture([&] { w.ipc_line(-9000, -9000, -8000, -9000); });
    EXPECT_TRUE(tableRows(none.out).empty());
}

TEST(AANS_ProfileWidget, SectionsAreDrawnInEveryPanel)
{
    Profile p;
    ASSERT_TRUE(p.window) << p.w.f.built.out;
    AANS_ProfileWidget& w = *p.window;
    capture([&] { w.ipc_line(200, 1200, 2200, 1200); });
    ASSERT_TRUE(w.m_profile->Valid);
    const QImage picture = showAndGrab(&w, "Sections");
    for (Painter_CompositeWidget* plot : w.m_plots) {
        const QRect frame(plot->m_painter->mapTo(&w, QPoint(0, 0)), plot->m_painter->size());
        EXPECT_GT(countColoured(picture, frame), frame.width() * frame.height() / 4);
    }
}

TEST(AANS_Waveform_Widget, SectionDescriptionRelationsModelAndSynthetic)
{
    AansWorkbench wb;
    ASSERT_TRUE(wb.ok()) << wb.f.built.out << wb.made.out;
    std::unique_ptr<AANS_Waveform_Widget> window;
    std::shared_ptr<AANS_Profile> section;
    capture([&] {
        window = std::make_unique<AANS_Waveform_Widget>(wb.f.merge, "Area1");
        auto model = wb.f.merge->aans_get("Area1", false);
        section = model->profile_create(false);
        model->profile_populate(section, 300, 1200, 2100, 1200, true, false);
    });
    ASSERT_TRUE(section->Valid);
    window->resize(1300, 1000);
    AANS_Waveform_Widget& w = *window;
    EXPECT_TRUE(w.m_validLabel->text().contains("Not valid"));
    EXPECT_FALSE(w.m_spacing->isEnabled());

    capture([&] { w.setProfile(section); });
    EXPECT_EQ(w.m_spacing->count(), 49);
    EXPECT_EQ(w.m_spacing->currentIndex(), 3);
    EXPECT_TRUE(w.m_validLabel->text().contains("Yes"));
    // A buffer of 5 is shown in the node counts, although the model limits it to 10 .. 100.
    w.m_buffer->setText("5");
    capture([&] { QTest::keyClick(w.m_buffer, Qt::Key_Return); });
    EXPECT_TRUE(w.m_modelNodesX->text().contains(QString::number(4 * (section->NumColumnsUsed - 1) + 11)));
    // A Ricker frequency above the maximum turns it red; a finer grid turns it green.
    w.m_ricker->setText("200");
    capture([&] { QTest::keyClick(w.m_ricker, Qt::Key_Return); });
    EXPECT_TRUE(w.m_maximumFrequency->text().startsWith("<font color=red>")) << w.m_maximumFrequency->text().toStdString();
    w.m_ricker->setText("15");
    capture([&] { QTest::keyClick(w.m_ricker, Qt::Key_Return); });
    EXPECT_TRUE(w.m_maximumFrequency->text().startsWith("<font color=green>"));

    w.m_buffer->setText("40");
    // The default step of 0.5 ms is stable on a third of the section's node spacing (up to 0.54 ms
    // at its 19000), not on a quarter (0.40 ms).
    w.m_spacing->setCurrentIndex(2);
    capture([&] {
        QTest::keyClick(w.m_buffer, Qt::Key_Return);
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == "Generate 2D model")
                b->click();
    });
    ASSERT_TRUE(w.m_fwi->m_valid);
    // The clock starts a tenth of a second before zero (whole steps of the single-precision step).
    EXPECT_NEAR(w.m_fwi->m_currentTime, -0.1, 0.001);
    EXPECT_TRUE(w.m_currentTime->text().contains("-99.5")) << w.m_currentTime->text().toStdString();
    capture([&] {
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == "Propagate")
                b->click();
    });
    EXPECT_GT(w.m_fwi->m_currentTime, -0.06);
    capture([&] {
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == "Create synthetic")
                b->click();
    });
    EXPECT_EQ(w.m_thickness.back()->text(), "300");
    EXPECT_LT(w.m_fwi->m_currentTime, -0.09);
    capture([&] {
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == "Propagate")
                b->click();
    });
    w.m_propagation->setText("250");
    capture([&] {
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == "Propagate")
                b->click();
    });
    const QImage picture = showAndGrab(&w, "Waveform");
    for (Painter_CompositeWidget* plot : {w.m_velocityPlot, w.m_wavefieldPlot, w.m_gatherPlot}) {
        const QRect frame(plot->m_painter->mapTo(&w, QPoint(0, 0)), plot->m_painter->size());
        expectDrawn(picture, frame, picture.pixelColor(frame.topLeft() + QPoint(2, 2)));
    }
    EXPECT_GE(w.m_gatherTraces, 2);
}

TEST(AANS_Waveform_Widget, AGatherOfOneTraceIsNotDrawnAndZeroVelocitiesShowNa)
{
    AansWorkbench wb;
    ASSERT_TRUE(wb.ok()) << wb.f.built.out;
    std::unique_ptr<AANS_Waveform_Widget> window;
    capture([&] { window = std::make_unique<AANS_Waveform_Widget>(wb.f.merge, "Area1"); });
    AANS_Waveform_Widget& w = *window;
    // A valid section whose slowness is unbounded: a minimum velocity of 0.
    auto section = AANS_Profile::instance(10, 300, 40, false);
    section->setEndPoints(0, 0, 400, 0);
    section->Valid = true;
    for (int32_t c = 0; c < section->NumColumnsUsed; ++c)
        for (int32_t k = 0; k < 10; ++k)
            section->ColumnList[size_t(c)]->data_get("Slowness")->put(uint64_t(k), std::numeric_limits<float>::infinity());
    ASSERT_EQ(section->velocity_minimum(), 0.0f);
    capture([&] { w.setProfile(section); });
    EXPECT_EQ(w.m_maximumFrequency->text().contains("n/a"), true) << w.m_maximumFrequency->text().toStdString();
    EXPECT_TRUE(w.m_maximumGrid->text().contains("n/a"));
    // Without a built model there is no gather to draw.
    capture([&] { w.reloadPlots(); });
    EXPECT_EQ(w.m_gatherTraces, 0);
}

namespace {

double labelNumber(ColorLabel* label)
{
    QString text = label->text();
    text.remove(QRegularExpression("<[^>]*>"));
    return text.trimmed().toDouble();
}

// The largest |p| of the wavefield; infinite once a value is not a number.
double largestPressure(FWI_Profile& fwi)
{
    auto p = fwi.array_f2d_get("Waveform_p_zero");
    double top = 0;
    for (int32_t i = 0; i < p->m_length1; ++i)
        for (int32_t j = 0; j < p->m_length2; ++j) {
            const float v = p->m_data[i][j];
            if (std::isnan(v))
                return std::numeric_limits<double>::infinity();
            top = std::max(top, double(std::fabs(v)));
        }
    return top;
}

void click(QWidget& w, const QString& text)
{
    capture([&] {
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == text)
                b->click();
    });
}

} // namespace

// The stability relation shows the step the modeller needs. Its Courant number lies between the
// analytic CFL bound of the fourth-order scheme in 2-D, sqrt(3/8) (which the same analysis without
// the modeller's vertical smoothing gives), and the 1-D bound sqrt(3)/2 of the horizontal waves the
// smoothing leaves alone. The modeller itself stays bounded just below the shown step and grows
// without bound just above it; the window refuses such a step when the model is built, and when
// faster synthetic layers make the built model's step unstable, it refuses to propagate.
TEST(AANS_Waveform_Widget, TheShownStepIsTheModellersStableStepAndALargerOneIsRefused)
{
    EXPECT_NEAR(AANS_Waveform_Widget::stableCourant(false), std::sqrt(3.0 / 8.0), 1e-9);
    const double courant = AANS_Waveform_Widget::stableCourant();
    EXPECT_GT(courant, std::sqrt(3.0 / 8.0));
    EXPECT_LE(courant, std::sqrt(3.0) / 2);

    AansWorkbench wb;
    ASSERT_TRUE(wb.ok()) << wb.f.built.out << wb.made.out;
    std::unique_ptr<AANS_Waveform_Widget> window;
    std::shared_ptr<AANS_Profile> section;
    capture([&] {
        window = std::make_unique<AANS_Waveform_Widget>(wb.f.merge, "Area1");
        auto model = wb.f.merge->aans_get("Area1", false);
        section = model->profile_create(false);
        model->profile_populate(section, 300, 1200, 2100, 1200, true, false);
    });
    ASSERT_TRUE(section->Valid);
    AANS_Waveform_Widget& w = *window;
    capture([&] { w.setProfile(section); });
    // A coarser grid than the default keeps the shown step inside the time-step field's 0.1 .. 10 ms.
    w.m_spacing->setCurrentIndex(0);
    const double grid = section->Size;
    const double vMax = section->velocity_maximum();
    const double shown = labelNumber(w.m_maximumDt);
    EXPECT_NEAR(shown, courant * grid / vMax * 1000, 1e-5 * shown);
    ASSERT_GT(shown * 1.08, 0.1);
    ASSERT_LT(shown * 1.08, 10.0);
    EXPECT_TRUE(w.m_maximumDt->text().startsWith("<font color=green>")) << w.m_maximumDt->text().toStdString();

    // Just below: built and propagated, the field stays at the source's size.
    w.m_timeStep->setText(QString::number(0.97 * shown, 'g', 6));
    capture([&] { QTest::keyClick(w.m_timeStep, Qt::Key_Return); });
    EXPECT_TRUE(w.m_maximumDt->text().startsWith("<font color=green>"));
    click(w, "Generate 2D model");
    ASSERT_TRUE(w.m_fwi->m_valid);
    EXPECT_NEAR(w.m_fwi->m_dt * 1000, 0.97 * shown, 1e-4 * shown);
    w.m_propagation->setText("400");
    click(w, "Propagate");
    EXPECT_GT(w.m_fwi->m_currentTime, 0.25);
    const double below = largestPressure(*w.m_fwi);
    EXPECT_GT(below, 0);
    EXPECT_LT(below, 101) << "the field grew at a step below the shown one";

    // Just above, the modeller's field grows until it reaches its clip.
    const float stableDt = w.m_fwi->m_dt;
    w.m_fwi->m_dt = static_cast<float>(1.08 * shown / 1000);
    capture([&] {
        w.m_fwi->wave_reset();
        w.m_fwi->wave_propagate(0.4f);
    });
    EXPECT_GE(largestPressure(*w.m_fwi), 199) << "the field stayed bounded at a step above the shown one";
    w.m_fwi->m_dt = stableDt;
    capture([&] { w.m_fwi->wave_reset(); });

    // The window refuses that step, the model stays as it was built.
    w.m_timeStep->setText(QString::number(1.08 * shown, 'g', 6));
    capture([&] { QTest::keyClick(w.m_timeStep, Qt::Key_Return); });
    EXPECT_TRUE(w.m_maximumDt->text().startsWith("<font color=red>")) << w.m_maximumDt->text().toStdString();
    {
        ModalDriver driver;
        driver.press("is above the stable step of " + QString::number(shown, 'g', 6) + " ms", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Time step too large"); });
        click(w, "Generate 2D model");
        driver.finish();
    }
    EXPECT_EQ(w.m_fwi->m_dt, stableDt);

    // Synthetic layers five times faster than the section: the built step is no longer stable,
    // and the window does not propagate with it.
    for (QLineEdit* v : w.m_velocity)
        v->setText(QString::number(5 * vMax, 'g', 6));
    click(w, "Create synthetic");
    const float before = w.m_fwi->m_currentTime;
    {
        ModalDriver driver;
        driver.press("Time step too large", "OK");
        click(w, "Propagate");
        driver.finish();
    }
    EXPECT_EQ(w.m_fwi->m_currentTime, before);
}

TEST(AANS_ProfileWidget, AProfileAndAWaveformWindowOpenedByThemselvesFollowTheModelTheWorkbenchReadsAgain)
{
    // Opened by name beside the workbench, both windows hold the object it holds. Another program
    // saves the model slowing down with depth, 4000 at the top to 1000 at the bottom, and the user
    // clicks "Reload all data": the workbench takes a new object, and so do both windows, the
    // profile drawing the new velocities.
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    std::unique_ptr<AANS_ProfileWidget> profile;
    std::unique_ptr<AANS_Waveform_Widget> waveform;
    capture([&] {
        profile = std::make_unique<AANS_ProfileWidget>(o.w.f.merge, "Area1");
        waveform = std::make_unique<AANS_Waveform_Widget>(o.w.f.merge, "Area1");
        profile->resize(1200, 900);
        profile->ipc_line(200, 1200, 2200, 1200);
    });
    const auto old = o.window->model();
    ASSERT_EQ(profile->m_model, old);
    ASSERT_EQ(waveform->m_model, old);
    const QImage before = showAndGrab(profile.get(), "ProfileBeforeTheReload");
    QWidget* painter = profile->m_plots[0]->m_painter;
    const QRect section(painter->mapTo(profile.get(), QPoint(0, 0)), painter->size());

    capture([&] {
        auto other = AANS_Model::instance(o.w.modelPath(), o.w.f.merge->geometry_Shot(), o.w.f.merge->geometry_Station());
        other->threeD_Get("Slowness")->clear(1000.0f / 4000, 1000.0f / 1000);
        EXPECT_TRUE(other->threeD_save());
    });
    QPushButton* reload = button(o.window->m_analysisWidget, "Reload all data");
    ASSERT_TRUE(reload);
    capture([&] {
        QTest::mouseClick(reload, Qt::LeftButton);
        EXPECT_TRUE(worksEnded());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !o.window->reading(); }, 60000));
    });
    const auto now = o.window->model();
    ASSERT_NE(now, old);
    EXPECT_EQ(profile->m_model, now);
    EXPECT_EQ(waveform->m_model, now);
    EXPECT_FLOAT_EQ(middleSlowness(*profile->m_model, 0), 0.25f);
    const QImage after = showAndGrab(profile.get(), "ProfileAfterTheReload");
    EXPECT_GT(countChanged(before, after, section), section.width() * section.height() / 20)
        << "the section shows the model as it was";
}
