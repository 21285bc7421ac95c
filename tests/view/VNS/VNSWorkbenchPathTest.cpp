// The path through the VNS workbench as its user takes it: open the model as the project window
// does, show a layer, edit into a copy, start the model update, drag a profile line and look at a
// shot's picks, with no interface stall over 200 ms.

#include "VnsWorkbench.h"

#include "Mouse.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Gather/Gather.h"
#include "VNS/VNSPickQCWidget.h"
#include "VNS/VNSProfileWidget.h"
#include "VNS/VNS_Profile_Base.h"

#include <QRadioButton>
#include <QWizard>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

TEST(VNSWorkbenchPath, LayerCopyUpdateProfileAndPicks)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    RecordingStarter starter;
    StallMeter meter;
    VnsHost host(w.f.merge);
    host.tabs.resize(1300, 800);
    VNSMapWidget* window = nullptr;
    qint64 stall = meter.measure([&] { capture([&] { window = host.add_vns("Line1"); }); });
    ASSERT_TRUE(window && window->model());
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));

    // "Layer from 3D volume", "Velocity", the first depth.
    stall = std::max(stall, meter.measure([&] {
        capture([&] {
            window->m_rad3D->click();
            window->m_combo3D->tryToSelect("Velocity");
            window->m_comboDepth->setCurrentIndex(0);
            window->reload();
        });
    }));
    const QImage map = showAndGrab(&host.tabs, "PathLayer");
    const Viewport2D& v = *window->m_plot->m_viewport;
    const QPoint cell = window->m_plot->m_painter->mapTo(&host.tabs, QPoint(PR_Pixels::x(v, 400), PR_Pixels::y(v, 50)));
    bool drawn = false;
    expectColor(map, cell, window->m_plot->m_colorArray->brush(topVelocity(10), &drawn)->color());

    // "Set layer velocities" into a copy: the original stays as it was, on disk and in the window.
    const auto original = w.snapshot();
    ModalDriver driver;
    driver.press("Modify velocity of selected layers", "OK");
    stall = std::max(stall, meter.measure([&] { capture([&] { window->m_analysisWidget->menu_Modify_SetLayerVelocity(); }); }));
    // The copy is written and edited on a worker, the window greyed meanwhile.
    capture([&] { EXPECT_TRUE(waitForEdit(window->m_analysisWidget)); });
    driver.finish();
    EXPECT_TRUE(std::filesystem::exists(w.modelPath("Line1_SetLayer") + "/threed.data"));
    EXPECT_EQ(w.snapshot(), original);
    EXPECT_EQ(window->model()->m_name, "Line1");

    // "Batch job: Launch model update".
    driver.expect("VNS model update", [](QWidget* wizard) { qobject_cast<QWizard*>(wizard)->accept(); });
    stall = std::max(stall, meter.measure([&] { capture([&] { window->m_analysisWidget->menu_Analysis_Default(); }); }));
    driver.finish();
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(w.f.root + "/execution.data")->value_get("ClassName", ""),
              "TomoVNSJob_CPU");

    // A line dragged on the map: the profile tab draws the section.
    QWidget* painter = window->m_plot->m_painter;
    const QPoint from(PR_Pixels::x(v, 0), PR_Pixels::y(v, 0)), to(PR_Pixels::x(v, 2000), PR_Pixels::y(v, 0));
    stall = std::max(stall, meter.measure([&] { capture([&] { drag(painter, from, to, Qt::LeftButton); }); }));
    ASSERT_TRUE(window->m_profileWidget->m_line);
    EXPECT_TRUE(window->m_profileWidget->m_profile->Valid);
    window->m_tabs->setCurrentIndex(4);
    const QImage section = showAndGrab(&host.tabs, "PathProfile");
    QWidget* panel = window->m_profileWidget->m_plots[0]->m_painter;
    expectDrawn(section, QRect(panel->mapTo(&host.tabs, QPoint(0, 0)), panel->size()), Qt::white);

    // A shot clicked on the map of "Pick QC": red picks and blue predictions.
    window->m_tabs->setCurrentIndex(1);
    VNSPickQCWidget* qc = window->m_pickQCWidget;
    showAndGrab(&host.tabs, "PathPickQCEmpty");
    const Viewport2D& m = *qc->m_map->m_plot->m_viewport;
    const QPoint shot(PR_Pixels::x(m, 1000), PR_Pixels::y(m, 0));
    stall = std::max(stall, meter.measure([&] { capture([&] { click(qc->m_map->m_plot->m_painter, shot); }); }));
    EXPECT_EQ(qc->m_map->m_currentID, 1010);
    ASSERT_TRUE(qc->m_displayGather);
    EXPECT_GT(qc->m_displayGather->traceCount(), 0);
    const QImage picks = showAndGrab(&host.tabs, "PathPickQC");
    const QRect gatherPlot(qc->m_gatherPlot->m_painter->mapTo(&host.tabs, QPoint(0, 0)), qc->m_gatherPlot->m_painter->size());
    int red = 0, blue = 0;
    for (int y = gatherPlot.top(); y <= gatherPlot.bottom(); ++y)
        for (int x = gatherPlot.left(); x <= gatherPlot.right(); ++x) {
            red += picks.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
            blue += picks.pixelColor(x, y) == QColor(0, 0, 255) ? 1 : 0;
        }
    EXPECT_GT(red, 30);
    EXPECT_GT(blue, 30);
    EXPECT_LE(stall, 200);
}
