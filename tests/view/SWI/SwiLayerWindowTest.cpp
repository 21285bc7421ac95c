// The layer-model forward window: what the solver receives at opening, the layer count and the
// slider ranges, the field limits, the predicted curves, the physics of a uniform model and the
// detail file.

#include "SwiTestSupport.h"

#include "SWI/SWI_LayerWidget.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/PR_Points.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"

#include "FileContents.h"
#include "FileDialogAnswers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {
// Holds one forward window for a test. The color scales are generated before the widget is built,
// and the fixed size keeps the plot large enough for the pixel checks.
struct Layers {
    Layers()
    {
        ColorScaleManager::singleton().generate_defaults();
        capture([&] { w = std::make_unique<SWI_LayerWidget>(); });
        w->resize(500, 1100);
    }
    std::unique_ptr<SWI_LayerWidget> w;
};
} // namespace

TEST(SwiLayerWindow, OpensComputedWithOneLayerInFeet)
{
    TempDir home;
    Layers l;
    SWI_LayerWidget& w = *l.w;
    ASSERT_TRUE(w.m_computed);
    EXPECT_FALSE(w.m_units->isEnabled());
    EXPECT_EQ(w.m_units->currentText(), "Feet (velocity in ft/sec)");
    // 2000 ft/s and 50 ft over 4000 ft/s, in metres.
    ASSERT_GE(w.m_vs->m_length, 2u);
    // The tolerance pins the conversion factor: 2000 / 3.2808 = 609.607, while 2000 * 0.3048 =
    // 609.600 would fail.
    EXPECT_NEAR(w.m_vs->m_data[0], 609.607, 1e-3);
    EXPECT_NEAR(w.m_vs->m_data[1], 1219.215, 1e-3);
    ASSERT_GE(w.m_h->m_length, 1u);
    EXPECT_NEAR(w.m_h->m_data[0], 15.240, 1e-3);
    // 1.8708 is the square root of 3.5, the Vp/Vs ratio that a Poisson's ratio of 0.3 gives: (2 -
    // 0.6) / (1 - 0.6) = 3.5.
    EXPECT_NEAR(w.m_vp->m_data[0] / w.m_vs->m_data[0], 1.8708, 1e-4);
    EXPECT_DOUBLE_EQ(w.m_rho->m_data[0], 2000);
    // Wavelengths run from long to short: 800 ft at index 0 down to 100 ft at index 99, both
    // stored in metres.
    EXPECT_NEAR(w.m_wavelengths->m_data[0], 243.843, 1e-3);
    EXPECT_NEAR(w.m_wavelengths->m_data[99], 30.480, 1e-3);
    // The scan spans 1400 to 5600 ft/s, which is 0.7 times the 2000 of the layer and 1.4 times the
    // 4000 of the half-space.
    EXPECT_NEAR(w.m_scanVelocities->m_data[0], 426.725, 1e-3);
    EXPECT_NEAR(w.m_scanVelocities->m_data[199], 1706.901, 1e-3);

    // One layer: the other five of both groups are off, the half-space on.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(w.m_vsSliders[size_t(i)]->isEnabled(), i == 0) << i;
        EXPECT_EQ(w.m_vsLabels[size_t(i)]->isEnabled(), i == 0) << i;
        EXPECT_EQ(w.m_hSliders[size_t(i)]->isEnabled(), i == 0) << i;
        EXPECT_EQ(w.m_hLabels[size_t(i)]->isEnabled(), i == 0) << i;
    }
    // Index 6 is the half-space. It has a velocity but no thickness, so there is no matching
    // thickness slider.
    EXPECT_TRUE(w.m_vsSliders[6]->isEnabled());
    const auto staircase = baseOf<PR_Points>(w.m_plot);
    ASSERT_EQ(staircase.size(), 1u);
    // Depths are negative downwards. Each layer gives two points and the half-space two more,
    // drawn 100 ft beyond the last boundary.
    EXPECT_EQ(staircase[0]->m_points,
              (std::vector<std::pair<double, double>>{{2000, 0}, {2000, -50}, {4000, -50}, {4000, -150}}));

    const QImage image = showAndGrab(&w, "LayerWindow");
    const QPoint origin = w.m_plot->m_painter->mapTo(&w, QPoint(0, 0));
    // Both probes sit halfway down a vertical run of the staircase, away from its corners.
    expectColor(image, origin + pixelOf(w.m_plot, 2000, -25), QColor(255, 0, 0));
    expectColor(image, origin + pixelOf(w.m_plot, 4000, -100), QColor(255, 0, 0));
}

TEST(SwiLayerWindow, RangesFieldsCurvesAndSignals)
{
    TempDir home;
    Layers l;
    SWI_LayerWidget& w = *l.w;
    QSignalSpy modified(&w, &SWI_LayerWidget::modified);
    // A velocity range narrower than 100 is widened to 100 and every label clamped into it.
    w.m_velocityMin->setText("3000");
    w.m_velocityMax->setText("3050");
    // Setting the text of a line edit does not count as finished editing, so the handler is called
    // directly once both limits are in place.
    capture([&] { w.handle_vel_slider_range(); });
    EXPECT_EQ(w.m_velocityMax->text(), "3100");
    for (size_t i = 0; i < 7; ++i) {
        const int v = w.m_vsLabels[i]->text().toInt();
        EXPECT_GE(v, 3000);
        EXPECT_LE(v, 3100);
        EXPECT_EQ(w.m_vsSliders[i]->value(), v);
    }
    // Field limits, written back.
    w.m_density->setText("25");
    w.m_maxFrequency->setText("high");
    modified.clear();
    capture([&] { w.handle_edit(); });
    EXPECT_EQ(w.m_density->text(), "20");
    EXPECT_EQ(w.m_maxFrequency->text(), "4");
    EXPECT_EQ(modified.count(), 1);
    // A slider step recomputes once.
    modified.clear();
    // A slider signals only when its value really changes, so the step is taken relative to the
    // current value.
    capture([&] { w.m_hSliders[0]->setValue(w.m_hSliders[0]->value() + 1); });
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(w.m_hLabels[0]->text().toInt(), w.m_hSliders[0]->value());
    // Predicted curves: overlay only, alpha 120, width 8; none for a mode outside 0 … 4.
    w.m_maxFrequency->setText("16");
    capture([&] { w.handle_edit(); });
    auto fk = w.get_pr_fk(0, QColor(0, 0, 255));
    // An empty curve would let the point loop below pass without checking anything.
    ASSERT_FALSE(fk->m_points.empty());
    EXPECT_FALSE(fk->m_drawBase);
    EXPECT_TRUE(fk->m_drawOverlay);
    EXPECT_EQ(fk->m_pen.color(), QColor(0, 0, 255, 120));
    EXPECT_EQ(fk->m_pen.width(), 8);
    auto fv = w.get_pr_fv(0, QColor(0, 0, 255));
    ASSERT_EQ(fv->m_points.size(), fk->m_points.size());
    // An fv point is (frequency, velocity) and the second member of an fk point is the wavenumber,
    // frequency / velocity: 10 Hz at 500 gives 0.02.
    for (size_t i = 0; i < fv->m_points.size(); ++i)
        EXPECT_NEAR(fk->m_points[i].second, fv->m_points[i].first / fv->m_points[i].second, 1e-12);
    EXPECT_TRUE(w.get_pr_fk(5, Qt::red)->m_points.empty());
    EXPECT_TRUE(w.get_pr_fk(-1, Qt::red)->m_points.empty());
    // Three layers: layers 1 to 3 on, the staircase eight points.
    w.m_layerCount->setCurrentIndex(2);
    EXPECT_TRUE(w.m_vsSliders[2]->isEnabled());
    EXPECT_FALSE(w.m_vsSliders[3]->isEnabled());
    // Two points for each of three layers and two for the half-space: 2 * (3 + 1) = 8.
    EXPECT_EQ(baseOf<PR_Points>(w.m_plot)[0]->m_points.size(), 8u);
}

TEST(SwiLayerWindow, UniformModelGivesTheRayleighVelocity)
{
    TempDir home;
    Layers l;
    SWI_LayerWidget& w = *l.w;
    // All seven velocities must be equal, the half-space included, so that no boundary has a
    // contrast and the medium acts as one half-space.
    for (size_t i = 0; i < 7; ++i)
        w.m_vsLabels[i]->setText("2000");
    w.m_poisson->setText("0.25");
    capture([&] { w.compute(); });
    int found = 0;
    // Column 0 is the fundamental mode. For a Poisson's ratio of 0.25 the Rayleigh velocity is
    // 0.9194 of the shear velocity, 1838.8 here, with 0.2 percent allowed. Unlike m_vs, m_velocity
    // is in the displayed unit, feet per second.
    for (int i = 0; i < SWI_LayerWidget::SampleCount; ++i)
        if (w.m_valid->get(i, 0)) {
            ++found;
            EXPECT_NEAR(w.m_velocity->m_data[i][0], 0.9194 * 2000, 0.002 * 0.9194 * 2000) << i;
        }
    // The loop skips samples without a root, so this count makes sure that every wavelength had
    // one.
    EXPECT_EQ(found, SWI_LayerWidget::SampleCount);
}

TEST(SwiLayerWindow, DetailsGoToTheFileTheUserNames)
{
    TempDir home;
    Layers l;
    SWI_LayerWidget& w = *l.w;
    const std::string file = home.str() + "/details.txt";
    ModalDriver driver;
    // The answer is registered first because the modal dialog blocks inside compute_details().
    driver.expect("Solver details", answerWith(QString::fromStdString(file), "Save"));
    capture([&] { w.compute_details(); });
    driver.finish();
    const std::string text = readFile(file);
    // A search that may match only at position 0 is a prefix test, so the file must begin with the
    // first determinant.
    EXPECT_EQ(text.rfind("idxk = 0  idxv = 0  mode = 0   det = (", 0), 0u) << text.substr(0, 100);
    // The details flag is down again after the run. Left up, the plain compute() below would still
    // be in detail mode.
    EXPECT_FALSE(w.m_details);
    // The next computation keeps no details; a cancelled dialog computes without them.
    capture([&] { w.compute(); });
    EXPECT_EQ(readFile(file), text);
    ModalDriver cancelled;
    cancelled.expect("Solver details", cancel());
    QSignalSpy modified(&w, &SWI_LayerWidget::modified);
    capture([&] { w.compute_details(); });
    cancelled.finish();
    EXPECT_EQ(modified.count(), 1);
}
