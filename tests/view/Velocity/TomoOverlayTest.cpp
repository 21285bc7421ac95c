// The velocity picker's RMS overlays from the merge's tomography models: a VNS model of constant
// velocity 2000 over the whole line and an AANS model covering only its first nodes.

#include "VelocityTestSupport.h"

#include "HeldFolderClick.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "WorkerLatch.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_Model.h"
#include "AANS/AANS_ModelWidget.h"
#include "Graphics/PR_LineCollection.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/ModelWork.h"
#include "Shared/Utf8.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNSAnalysisWidget.h"
#include "VNS/VNSMapWidget.h"
#include "Velocity/VelPick_Analysis_VelocitySemblance.h"
#include "Velocity/VelocityPickerWidget.h"
#include "GridFields.h"


#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Nodes of spacing 65 from (−100, −100), 41 × 41, the first `covered` of each axis covered.
std::shared_ptr<ModelGrid> modelGrid(int covered)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(-100, -100, 65, 0, 41, 41);
    auto cover = grid->arrayBool2D_get("RayPath_Coverage", false);
    for (int i = 0; i < 41; ++i)
        for (int j = 0; j < 41; ++j)
            cover->put(i, j, i < covered && j < covered);
    return grid;
}

struct TomoMerge : RefractionFixture {
    TomoMerge() : RefractionFixture("TomoLine", {velocityShot()})
    {
        ColorScaleManager::singleton().generate_defaults();
        if (!ok())
            return;
        auto m = merge();
        capture([&] {
            // VNS "v2000": 24 levels down to 480 below the surface, velocity 2000 everywhere.
            const std::string vns = m->path_sub("VNS") + "/v2000";
            std::filesystem::create_directories(vns);
            auto depths = Array_Float_1D::instance(24);
            for (uint64_t k = 0; k < 24; ++k)
                depths->put(k, float(480.0 * double(k) / 23));
            auto model = std::make_shared<TomoVNS>(vns, "v2000", m->geometry_Shot(), m->geometry_Station(),
                                                   modelGrid(41), depths);
            auto s = model->threeD_Get("Slowness");
            for (int i = 0; i < 41; ++i)
                for (int j = 0; j < 41; ++j)
                    for (int k = 0; k < 24; ++k)
                        s->put(i, j, k, 0.5f);
            model->save_base();
            model->threeD_save();

            // AANS "a3000": 25 levels every 20 below 140, 3000 everywhere, nodes 0 … 9 covered.
            const std::string aans = m->path_sub("AANS") + "/a3000";
            std::filesystem::create_directories(aans);
            auto a = std::make_shared<AANS_Model>(aans, "a3000", m->geometry_Shot(), m->geometry_Station(),
                                                  modelGrid(10), 25, 140.0, 20.0);
            auto as = a->threeD_Get("Slowness");
            for (int i = 0; i < as->size1(); ++i)
                for (int j = 0; j < as->size2(); ++j)
                    if (as->valid(i, j))
                        for (int k = 0; k < as->size3(); ++k)
                            as->put(i, j, k, 1000.0f / 3000.0f);
            a->threeD_save();
        });
    }
};

} // namespace

TEST(TomoOverlays, CurvesOfBothModelsFollowTheLocationAndTheBoxes)
{
    TomoMerge f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    VelocityPickerWidget w(f.merge(), "va", 2);
    w.resize(1400, 900);
    w.show();
    QApplication::processEvents();
    auto* semb = dynamic_cast<VelPick_Analysis_VelocitySemblance*>(w.m_panels[1].get());
    ASSERT_NE(semb, nullptr);

    // Lists filled; no model held yet, so both entries are empty.
    EXPECT_EQ(w.m_vnsCombo->count(), 1);
    EXPECT_EQ(w.m_ansCombo->count(), 1);
    ASSERT_EQ(semb->m_overlays.count("VNS"), 1u);
    ASSERT_EQ(semb->m_overlays.count("ANS"), 1u);
    EXPECT_FALSE(semb->m_overlays["VNS"]);
    EXPECT_FALSE(semb->m_overlays["ANS"]);

    // Both boxes on at a location both models cover.
    w.handleMapLeftClick(0, 0);
    w.m_vnsBox->click();
    w.m_ansBox->click();
    ASSERT_TRUE(w.m_vnsModel);
    ASSERT_TRUE(w.m_aansModel);
    ASSERT_TRUE(w.m_vnsVelocities);
    ASSERT_TRUE(w.m_ansVelocities);
    const double e = w.m_vnsModel->grid_value("Elevation", 0, 0);
    const double zmin = w.m_vnsModel->rangeZ()->m_min;
    const double h = (e - zmin) / 99;
    EXPECT_NEAR(zmin, e - 480, 1e-3);
    for (uint64_t i = 0; i < 100; ++i) {
        EXPECT_NEAR(w.m_vnsVelocities->get(i), 2000, 1e-2) << i;
        EXPECT_NEAR(w.m_vnsTimes->get(i), (3000 - e) / 10000 * 1000 + i * h, 1e-2) << i;
        EXPECT_NEAR(w.m_ansVelocities->get(i), 3000, 1e-2) << i;
    }
    ASSERT_TRUE(semb->m_overlays["VNS"]);
    ASSERT_TRUE(semb->m_overlays["ANS"]);
    EXPECT_EQ(semb->m_overlays["VNS"]->m_pen.color(), QColor(255, 0, 0));
    EXPECT_EQ(semb->m_overlays["ANS"]->m_pen.color(), QColor(0, 0, 255));
    EXPECT_EQ(semb->m_overlays["VNS"]->m_pen.width(), 3);
    EXPECT_EQ(semb->m_overlays.begin()->first, "ANS") << "drawn first";

    // A datum below Zmin + 20 is raised for the VNS curve and kept for the AANS curve; an
    // unreadable replacement velocity becomes 3000, written back.
    w.m_datumEdit->setText("-1000");
    w.m_replacementEdit->setText("abc");
    w.handleTomoDatumMod();
    EXPECT_EQ(w.m_replacementEdit->text(), "3000");
    EXPECT_NEAR(w.m_vnsTimes->get(0), float((zmin + 20 - e) / 3000) * 1000, 1e-3);
    const double ea = w.m_aansModel->grid_value("Elevation", 0, 0);
    EXPECT_NEAR(w.m_ansTimes->get(0), float((-1000 - ea) / 3000) * 1000, 1e-3);
    w.m_datumEdit->setText("zz");
    w.m_replacementEdit->setText("10000");
    w.handleTomoDatumMod();
    EXPECT_EQ(w.m_datumEdit->text(), "3000");

    // Outside the AANS coverage only the VNS curve is drawn (a scan around it, so it shows).
    auto velocity = semb->m_options;
    velocity->value_put("MinVel", "1500");
    velocity->value_put("MaxVel", "3500");
    w.handleMapLeftClick(2000, 0);
    EXPECT_TRUE(semb->m_overlays["VNS"]);
    EXPECT_FALSE(semb->m_overlays["ANS"]);
    EXPECT_FALSE(w.m_ansVelocities);
    const QImage img = showAndGrab(&w, "TomoOverlays");
    auto* column = w.m_plot->colWidget(1)->m_painter;
    int red = 0;
    for (int y = 0; y < column->height(); ++y)
        for (int x = 0; x < column->width(); ++x)
            red += img.pixelColor(column->mapTo(&w, QPoint(x, y))) == QColor(255, 0, 0);
    EXPECT_GT(red, 50) << "the red VNS curve";

    // Switching a box off keeps its model, so its curve stays.
    w.m_vnsBox->click();
    EXPECT_FALSE(w.m_vnsBox->isChecked());
    EXPECT_TRUE(semb->m_overlays["VNS"]);

    // Off both models: no curve and no NaN.
    w.handleMapLeftClick(9000, 9000);
    EXPECT_FALSE(semb->m_overlays["VNS"]);
    EXPECT_FALSE(semb->m_overlays["ANS"]);
}

TEST(TomoOverlays, AnEmptyModelListGivesNoCurve)
{
    RefractionFixture f("NoModels", {velocityShot()});
    ASSERT_TRUE(f.ok()) << f.built.out;
    ColorScaleManager::singleton().generate_defaults();
    VelocityPickerWidget w(f.merge(), "va", 2);
    EXPECT_EQ(w.m_vnsCombo->count(), 0);
    EXPECT_EQ(w.m_ansCombo->count(), 0);
    w.handleMapLeftClick(0, 0);
    ASSERT_TRUE(w.m_location);
    w.m_vnsBox->click();
    w.m_ansBox->click();
    EXPECT_FALSE(w.m_vnsModel);
    EXPECT_FALSE(w.m_aansModel);
    for (const auto& panel : w.m_panels) {
        EXPECT_FALSE(panel->m_overlays["VNS"]);
        EXPECT_FALSE(panel->m_overlays["ANS"]);
    }
}

// The VNS box ticked while another run holds the model's folder (a job's opening holds it for the
// job's whole run): the tick is back at once without asking for the lock, the Tomo tab says who
// holds the model, and once the holder lets go the red curve is drawn without a new tick.
TEST(TomoOverlays, AVnsModelAnotherRunHoldsIsDrawnOnceItHasLetGo)
{
    TomoMerge f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    VelocityPickerWidget w(f.merge(), "va", 2);
    w.resize(1400, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* semb = dynamic_cast<VelPick_Analysis_VelocitySemblance*>(w.m_panels[1].get());
    ASSERT_NE(semb, nullptr);
    // A scan around the model's 2000 m/s, so that its curve shows.
    semb->m_options->value_put("MinVel", "1500");
    semb->m_options->value_put("MaxVel", "3500");
    capture([&] { w.handleMapLeftClick(0, 0); });
    ASSERT_TRUE(w.m_location);
    const auto redPixels = [&](const QImage& image) {
        auto* column = w.m_plot->colWidget(1)->m_painter;
        int red = 0;
        for (int y = 0; y < column->height(); ++y)
            for (int x = 0; x < column->width(); ++x)
                red += image.pixelColor(column->mapTo(&w, QPoint(x, y))) == QColor(255, 0, 0);
        return red;
    };
    // The user opens the Tomo tab, where the box and the line are.
    QWidget* tomo = w.m_vnsBox->parentWidget();
    while (tomo && !qobject_cast<QTabWidget*>(tomo->parentWidget() ? tomo->parentWidget()->parentWidget() : nullptr))
        tomo = tomo->parentWidget();
    ASSERT_TRUE(tomo);
    qobject_cast<QTabWidget*>(tomo->parentWidget()->parentWidget())->setCurrentWidget(tomo);
    QApplication::processEvents();
    ASSERT_TRUE(w.m_vnsBox->isVisible());

    const std::string folder = f.merge()->vns_path("v2000");
    SteppedChild holder(pickWriteHolding(folder));
    ASSERT_EQ(holder.next(), 'L');
    const HeldClick ticked = clickWhileHeld(w.m_vnsBox);
    ASSERT_TRUE(w.m_vnsBox->isChecked());
    EXPECT_LE(ticked.stall, 200);
    EXPECT_FALSE(w.m_vnsModel) << "the model opened while another run held its folder";
    EXPECT_FALSE(semb->m_overlays["VNS"]);
    EXPECT_EQ(Utf8::toStd(w.m_vnsOpen->notice()),
              "The model v2000 is being written by another run: it is read once that has ended");
    EXPECT_EQ(ticked.said.reports, 0) << ticked.said.out;
    const int redWhileHeld = redPixels(showAndGrab(&w, "VnsModelBeingWritten"));

    const AfterLetGo later =
        letGoAndWaitFor(holder, "the tick waited for the model's folder on the interface thread",
                        [&] { return semb->m_overlays["VNS"] && w.m_vnsOpen->notice().isEmpty(); });
    ASSERT_TRUE(later.came) << later.said.out;
    EXPECT_EQ(later.said.reports, 0) << later.said.out;
    ASSERT_TRUE(w.m_vnsVelocities);
    // Velocity 2000 everywhere in the model: so is every RMS velocity of its curve.
    for (uint64_t i = 0; i < 100; ++i)
        EXPECT_NEAR(w.m_vnsVelocities->get(i), 2000, 1e-2) << i;
    EXPECT_GT(redPixels(showAndGrab(&w, "VnsModelDrawnAfterTheWrite")), redWhileHeld + 50) << "the red VNS curve";
}

// A workbench of a model whose curve the picker draws sets every level to one velocity (its work
// held on a latch meanwhile): the picker's curve of that model follows the object the workbench
// saved into, at that velocity, and is drawn there; before, it kept the model's velocity.
TEST(TomoOverlays, ACurveFollowsAWorkAWorkbenchOfItsModelSaved)
{
    struct Case {
        const char* name;
        QColor colour;
        double before;
        double after;
    };
    const Case cases[] = {{"v2000", QColor(255, 0, 0), 2000, 4000}, {"a3000", QColor(0, 0, 255), 3000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TomoMerge f;
        ASSERT_TRUE(f.ok()) << f.built.out;
        const bool vns = c.name[0] == 'v';
        VelocityPickerWidget w(f.merge(), "va", 2);
        w.resize(1400, 900);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        auto* semb = dynamic_cast<VelPick_Analysis_VelocitySemblance*>(w.m_panels[1].get());
        ASSERT_NE(semb, nullptr);
        // A scan wide enough for both velocities, so that the curve shows before and after.
        semb->m_options->value_put("MinVel", "1500");
        semb->m_options->value_put("MaxVel", "5500");
        capture([&] {
            w.handleMapLeftClick(0, 0);
            (vns ? w.m_vnsBox : w.m_ansBox)->click();
        });
        const auto velocities = [&] { return vns ? w.m_vnsVelocities : w.m_ansVelocities; };
        ASSERT_TRUE(velocities());
        EXPECT_NEAR(velocities()->get(50), c.before, 1e-2);

        QTabWidget host;
        host.resize(1400, 900);
        QWidget* bench = nullptr;
        capture([&] {
            if (vns) {
                auto* window = new VNSMapWidget(f.merge(), c.name);
                host.addTab(window, "VNS");
                EXPECT_TRUE(QTest::qWaitFor([window] { return !window->opening(); }, 60000));
                bench = window->m_analysisWidget;
            } else {
                auto* window = new AANS_ModelWidget(f.merge(), c.name);
                host.addTab(window, "AANS");
                EXPECT_TRUE(QTest::qWaitFor([window] { return !window->opening(); }, 60000));
                bench = window->m_analysisWidget;
            }
        });
        ASSERT_TRUE(bench);
        const QRect column(w.m_plot->colWidget(1)->m_painter->mapTo(&w, QPoint(0, 0)),
                           w.m_plot->colWidget(1)->m_painter->size());
        const auto curvePixels = [&](const QImage& image) {
            int n = 0;
            for (int y = column.top(); y <= column.bottom(); ++y)
                for (int x = column.left(); x <= column.right(); ++x)
                    n += image.pixelColor(x, y) == c.colour;
            return n;
        };
        const QImage before = showAndGrab(&w, std::string(c.name) + "_CurveBefore");
        ASSERT_GT(curvePixels(before), 50) << "no curve drawn";

        {
            WorkerLatch latch;
            ModalDriver driver;
            driver.press("Modify velocity of selected layers", "OK", [&](QWidget* d) {
                for (auto* box : d->findChildren<QCheckBox*>())
                    if (box->text() == "Create new model")
                        box->setChecked(false);
                const QString v = QString::number(c.after);
                field<QLineEdit>(d, "Velocity at top")->setText(v);
                field<QLineEdit>(d, "Velocity at bottom")->setText(v);
                auto* bottom = field<ComboStringList>(d, "Bottom layer");
                bottom->setCurrentIndex(bottom->count() - 1);
            });
            capture([&] {
                if (vns)
                    static_cast<VNSAnalysisWidget*>(bench)->menu_Modify_SetLayerVelocity();
                else
                    static_cast<AANS_AnalysisWidget*>(bench)->menu_Modify_SetLayerVelocity();
            });
            ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
            driver.finish();
            // Nothing of the work is drawn while it runs.
            EXPECT_NEAR(velocities()->get(50), c.before, 1e-2);
            latch.open();
            capture([&] {
                EXPECT_TRUE(QTest::qWaitFor([] { return ModelWork::idle() && WorkerRun::running() == 0; }, 60000));
            });
        }
        // The RMS velocity of a column of one velocity is that velocity, at every sample.
        ASSERT_TRUE(velocities());
        int wrong = 0;
        for (uint64_t i = 0; i < 100; ++i)
            wrong += std::fabs(velocities()->get(i) - c.after) > 1e-2;
        EXPECT_EQ(wrong, 0) << "samples of the curve at another velocity than " << c.after
                            << ", the middle one at " << velocities()->get(50);
        const QImage after = showAndGrab(&w, std::string(c.name) + "_CurveAfter");
        EXPECT_GT(curvePixels(after), 50) << "no curve drawn";
        EXPECT_GT(countChanged(before, after, column), curvePixels(before)) << "the curve is drawn where it was";
    }
}
