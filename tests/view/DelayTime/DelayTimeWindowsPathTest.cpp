// The path through the workbench's windows as a user takes it on a new model: creation, the
// suggested branch assignment, the weathering-velocity shortcut, a profile and a pick check.

#include "DelayTimeWorkbench.h"
#include "Mouse.h"

#include "DelayTime/BranchWidget.h"
#include "DelayTime/DTPickQCWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeMapWidget.h"
#include "DelayTime/DelayTimeProfileWidget.h"
#include "DelayTime/DelayTimeProfile_HeaderWidget.h"
#include "DelayTime/NewDTModelWidget.h"
#include "DelayTime/NewModelDialogs.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/PR_DelayTimeProfile.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/Bounds.h"
#include "Shared/ColorLabel.h"
#include "Shared/Tables/Table.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Turns a position in the map's own coordinates into a widget pixel with the viewport's scale and
// offset, cut to whole pixels: with scale 0.5 and offset 10, x = 100 lands on pixel 60. The
// viewport is read at the moment of the call, so a result must not be kept across a resize or a
// new zoom.
QPoint mapPixel(RefractionMapWidget* map, double x, double y)
{
    const Viewport2D& v = *map->m_plot->m_viewport;
    return QPoint(int(x * v.m_ScaleX + v.m_OffsetX), int(y * v.m_ScaleY + v.m_OffsetY));
}

// Counts the pixels that match the colour exactly; blended edge pixels of a smoothed line do not
// count. Both ends of the rectangle are included, because QRect's right() and bottom() are its
// last pixels, and the rectangle must lie inside the image.
int countColour(const QImage& image, const QRect& rect, const QColor& colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

TEST(DelayTimeWindowsPath, FromANewModelToThePickCheck)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    QuandorAppData::singleton().suggestions_set(true);

    // Created with the creation function, opened by the host.
    std::string name;
    {
        // The answer is registered before the creation call, since that call does not return until
        // its dialog is closed.
        ModalDriver driver;
        driver.expect("Create new delay time model", [](QWidget* dialog) {
            dialog->findChild<NewDTModelWidget*>()->m_name->setText("my model-1");
            ModalDriver::clickButton(dialog, "OK");
        });
        capture([&] { name = NewModelDialogs::create_delaytime(nullptr, w.f.merge); });
        driver.finish();
    }
    // The blank and the hyphen of "my model-1" are dropped. All later steps use the returned name,
    // as it is the one the model folder carries.
    ASSERT_EQ(name, "mymodel1");

    WorkbenchHost host(w.f.merge);
    ModalDriver driver;
    // These four answers are queued before the window exists. The dialogs appear one after another
    // once the event loop runs, each as a consequence of the answer before it.
    driver.press("Suggested next step", "No branches assigned - open branch assignment dialog");
    driver.expect("Branch Assignment", [](QWidget* dialog) {
        auto* editor = dialog->findChild<BranchWidget*>();
        // A map click near shot 1 (at 0, 0), key "1" on the gather plot, a drag along the breaks.
        RefractionMapWidget* map = editor->m_map;
        // The click has to come first, as it gives the editor the location checked on the next
        // line. The point lies 10 units beside the shot, so the map must find the shot near a
        // click and not only exactly under it.
        click(map->m_plot->m_painter, mapPixel(map, 10, 0));
        EXPECT_TRUE(editor->m_location);
        // Key and drag are written into the handlers' fields and passed on directly, so no
        // keyboard focus or mouse events on the gather plot are needed.
        editor->m_plotKeyUIH->m_Key = Qt::Key_1;
        editor->handlePlotKey(editor->m_plotKeyUIH.get());
        auto& drag = *editor->m_plotLineUIH;
        // The line climbs 540 over a horizontal distance of 1300, a slope of about 0.415.
        drag.m_StartX = 200, drag.m_StartY = 120, drag.m_EndX = 1500, drag.m_EndY = 660, drag.m_Dragging = false;
        editor->handlePlotLine(&drag);
        ModalDriver::clickButton(dialog, "OK");
    });
    driver.press("Interpolate delay times/velocities to shots/stations?", "Yes");
    // Closing the second suggestion ends the chain here, so no analysis is started from it.
    driver.press("Suggested next step", "Close window");
    DelayTimeWidget* window = nullptr;
    capture([&] { window = host.add_delaytime(name); });
    ASSERT_TRUE(window && window->m_dt);
    host.tabs.resize(1300, 850);
    host.tabs.show();
    // The wait ends with the fourth answer, matching the four registered above, or fails after 20
    // seconds.
    capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= 4; }, 20000)); });
    driver.finish();
    // The one dragged line must count as one refractor. The columns checked next come from
    // answering "Yes" to the interpolation.
    EXPECT_EQ(window->m_analysisWidget->m_statusLabel->text(), "<font color=blue>Single refractor assigned</font>");
    for (const auto& table : {window->m_dt->m_shotTable, window->m_dt->m_stationTable})
        for (const char* column : {"DelayTime_1", "Velocity_1"})
            EXPECT_TRUE(table->column_exists(column)) << table->name() << " " << column;

    // Delay times from the dragged line alone make no model: the shortcut says why and what to run,
    // and builds nothing.
    {
        // "DelayTime_1" exists by now, yet it was only interpolated from the branch, and that must
        // not pass for a solution.
        ModalDriver refused;
        refused.press("Cannot assign the weathering velocity", "OK", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("has no delay time solution from its picks"));
        });
        capture([&] { window->m_analysisWidget->menu_Model_AssignV0(); });
        refused.finish();
    }
    EXPECT_FALSE(window->m_dt->m_shotTable->column_exists("Elevation_1"));
    // Solved as an analysis leaves it (the analysis itself runs in the workbench's runner tests).
    capture([&] {
        // Stands in for a finished analysis: counts in both tables and a solution that is not
        // dirty. The values are saved as well as set, because the shortcut below ends in a reload
        // of the model.
        for (const auto& table : {window->m_dt->m_shotTable, window->m_dt->m_stationTable})
            table->column_cleardouble("Count_1", 12);
        window->m_dt->geom_columnSave("Count_1");
        window->m_dt->m_options->value_putBool("SolutionDirty", false);
        window->m_dt->dataStore_save();
    });

    // The weathering-velocity shortcut saves the layers; the reload shows it in the history.
    const auto before = w.snapshot(name);
    {
        ModalDriver shortcut;
        shortcut.press("Set weathering velocity", "OK");
        capture([&] { window->m_analysisWidget->menu_Model_AssignV0(); });
        shortcut.finish();
    }
    bool velocity0 = false, elevation1 = false;
    for (const auto& [file, bytes] : w.snapshot(name)) {
        // A file counts as changed when it is new or its bytes differ; at() is reached only for
        // names that the earlier snapshot holds.
        const bool changed = !before.count(file) || before.at(file) != bytes;
        velocity0 |= changed && file.find("Velocity_0") != std::string::npos;
        elevation1 |= changed && file.find("Elevation_1") != std::string::npos;
    }
    EXPECT_TRUE(velocity0);
    EXPECT_TRUE(elevation1);
    EXPECT_FALSE(window->m_mapWidget->m_historyList->findItems("Model generation:", Qt::MatchExactly).isEmpty());

    // A drag on the single-profile map: the section and four header curves.
    window->m_tabs->setCurrentWidget(window->m_profileWidget);
    // The tab is shown and drawn before the drag, since mapPixel depends on the viewport the map
    // has by then.
    showAndGrab(&host.tabs, "PathProfileBefore");
    RefractionMapWidget* profileMap = window->m_profileWidget->m_map;
    capture([&] {
        drag(profileMap->m_plot->m_painter, mapPixel(profileMap, 100, 0), mapPixel(profileMap, 2800, 0),
             Qt::LeftButton);
    });
    // The section counts as drawn only if the painter holds the very object of the profile widget,
    // compared by pointer.
    bool section = false;
    for (const auto& wrapper : window->m_profileWidget->m_plot->m_painter->m_ImageWrapper->m_Base)
        section |= wrapper->m_Renderable == window->m_profileWidget->m_profilePR;
    EXPECT_TRUE(section);
    ASSERT_EQ(window->m_profileWidget->m_headers.size(), 4u);
    for (auto* band : window->m_profileWidget->m_headers)
        EXPECT_TRUE(band->m_computed && band->m_range->m_valid);
    showAndGrab(&host.tabs, "PathProfile");

    // A click on a shot in "Pick QC": red picks and blue predictions.
    window->m_tabs->setCurrentWidget(window->m_pickQCWidget);
    // Drawn once for the same reason as the profile tab: the click position is computed from the
    // live viewport.
    showAndGrab(&host.tabs, "PathPickQCBefore");
    RefractionMapWidget* qcMap = window->m_pickQCWidget->m_map;
    capture([&] { click(qcMap->m_plot->m_painter, mapPixel(qcMap, 800, 0)); });
    ASSERT_TRUE(window->m_pickQCWidget->m_filteredGather);
    const QImage image = showAndGrab(&host.tabs, "PathPickQC");
    QWidget* plot = window->m_pickQCWidget->m_gatherPlot->m_painter;
    // The grabbed image covers the whole tab widget, so the plot's rectangle is moved into that
    // widget's coordinates before counting.
    const QRect r(plot->mapTo(&host.tabs, QPoint(0, 0)), plot->size());
    // More than 30 pixels of the pure colour are asked for, so a few stray ones do not pass as
    // drawn picks or predictions.
    EXPECT_GT(countColour(image, r, QColor(255, 0, 0)), 30);
    EXPECT_GT(countColour(image, r, QColor(0, 0, 255)), 30);
    QuandorAppData::singleton().suggestions_set(true);
}
