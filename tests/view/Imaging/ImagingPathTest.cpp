// The geophysicist's path through an image project: the manager built as the launch code builds
// it, its tables and map, the three viewers sharing the project, a map click reaching the gather
// and velocity viewers (not the stack manager), the gather drawn and a tracker click on it.

#include "ImagingViewFixture.h"

#include "Gather/Gather.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Viewport2D.h"
#include "Graphics/Painter_Widget.h"
#include "Imaging/ImageGatherViewerWidget.h"
#include "Imaging/ImageProjectManagerWidget.h"
#include "Imaging/ImageStackManagerWidget.h"
#include "Imaging/ImageVelocityViewerWidget.h"
#include "Imaging/Image_Gather_Manager.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Grid3D.h"

#include <QMainWindow>

using namespace Velmora;
using namespace ImagingViewTest;

namespace {

// Opens the stack, velocity and gather windows from one project manager and follows a map click
// through the project object they share. The gather and velocity windows take over the clicked
// bin, while the stack window keeps its own lines. The click also selects the gather that the
// tracker then works on, so it has to come before the click in the gather plot. The second test
// emits the project's click signal directly and counts how often each viewer receives it.
template <class T> T* centralOf(QMainWindow* m)
{
    return qobject_cast<T*>(m->centralWidget());
}

} // namespace

TEST(ImagingPath, ManagerViewersSharedClicksAndTheTracker)
{
    Fixture f;
    ImageProjectManagerWidget* mp = nullptr;
    capture([&] { mp = new ImageProjectManagerWidget(f.root, "p"); });
    // Deletes the manager at the end of the test and with it the viewer windows, which are its
    // children; the viewer pointers below are borrowed. Being declared after the fixture, it goes
    // first.
    std::unique_ptr<ImageProjectManagerWidget> owner(mp);
    ImageProjectManagerWidget& manager = *mp;
    manager.resize(1300, 900);
    EXPECT_EQ(manager.m_stackTable->getString(0, 0), "s1");
    EXPECT_EQ(manager.m_velocityTable->getString(0, 0), "v1");
    EXPECT_EQ(manager.m_gatherTable->getString(0, 0), "g1");
    showAndGrab(&manager, "manager");

    // The three viewers, each in its own main window.
    clickRow(manager.m_stackTableWidget, 0);
    // Only the stack table had a row clicked beforehand; the velocity and gather viewers must open
    // without one.
    capture([&] {
        manager.stack_open();
        manager.velocity_open();
        manager.gather_open();
    });
    ImageStackManagerWidget* stack = nullptr;
    ImageVelocityViewerWidget* velocity = nullptr;
    ImageGatherViewerWidget* gathers = nullptr;
    // Each viewer is the central widget of a main window that is a direct child of the manager.
    // The cast gives null for the other viewer types, and the conditional keeps a match once
    // found, so the order of the windows does not matter.
    for (QMainWindow* m : manager.findChildren<QMainWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        stack = stack ? stack : centralOf<ImageStackManagerWidget>(m);
        velocity = velocity ? velocity : centralOf<ImageVelocityViewerWidget>(m);
        gathers = gathers ? gathers : centralOf<ImageGatherViewerWidget>(m);
        EXPECT_EQ(m->size(), QSize(1300, 900));
    }
    // Ends the test before a missing viewer is dereferenced.
    ASSERT_TRUE(stack && velocity && gathers);
    // The same object, not an equal one: clicks travel as signals of the project, so a viewer with
    // its own copy would never hear them.
    EXPECT_EQ(stack->m_project, manager.m_project);
    EXPECT_EQ(velocity->m_project, manager.m_project);
    EXPECT_EQ(gathers->m_project, manager.m_project);
    // Remembered before the click, to show afterwards that the stack window did not follow it.
    const int stackInline = stack->m_selectedInline;

    // A click on the gather viewer's map at bin (1, 2).
    const Grid3D& g = *manager.m_project->m_grid;
    // Sets the clicker's position directly and calls the handler without an event; the gather plot
    // further down gets a real mouse event.
    gathers->m_mapClicker->m_WorldX = g.worldX(1, 2);
    gathers->m_mapClicker->m_WorldY = g.worldY(1, 2);
    StallMeter meter;
    const qint64 clickStall = meter.measure([&] { capture([&] { gathers->handle_map_mouse_click(nullptr); }); });
    EXPECT_LT(clickStall, 200);
    EXPECT_EQ(gathers->m_leInline->text(), "1");
    EXPECT_EQ(gathers->m_leCrossline->text(), "2");
    EXPECT_EQ(velocity->m_leInline->text(), "1");
    EXPECT_EQ(velocity->m_leCrossline->text(), "2");
    EXPECT_EQ(stack->m_selectedInline, stackInline);
    EXPECT_TRUE(stack->m_leInline->text().isEmpty());
    // The edits could change without the gather set following; the plot and the tracker below need
    // the set itself to be at bin (1, 2).
    EXPECT_EQ(gathers->m_gatherSet->m_currentInline, 1);
    EXPECT_EQ(gathers->m_gatherSet->m_currentCrossline, 2);

    // The gather as wiggles, then a click at the event's depth: five filled plots and the marks.
    QMainWindow* gatherWindow = qobject_cast<QMainWindow*>(gathers->parentWidget());
    // setCentralWidget makes the main window the viewer's parent, so the cast finds the window
    // that is to be grabbed.
    ASSERT_TRUE(gatherWindow);
    QImage picture = showAndGrab(gatherWindow, "gather-viewer");
    EXPECT_GT(pixelsOf(picture, inside(gatherWindow, gathers->m_gatherPlot->m_painter), QColor(0, 0, 0)), 500);
    // Halfway across the plot, at the event's depth: sample number times interval gives the world
    // depth, and scale and offset turn it into a pixel row. The window must already be shown,
    // since both the width and the transform depend on its final size.
    const QPoint at(gathers->m_gatherPlot->m_painter->width() / 2,
                    int(EventSample * GatherInterval * gathers->m_gatherPlot->m_viewport->m_ScaleY +
                        gathers->m_gatherPlot->m_viewport->m_OffsetY));
    // Sent to the painter as a real click, so the way from the widget to the tracker is exercised
    // as well.
    const qint64 trackStall = meter.measure([&] {
        capture([&] { QTest::mouseClick(gathers->m_gatherPlot->m_painter, Qt::LeftButton, Qt::NoModifier, at); });
    });
    EXPECT_LT(trackStall, 200);
    EXPECT_EQ(gathers->m_tools->entry_list("BestShift")->m_entries.size(), 48u);
    picture = showAndGrab(gatherWindow, "gather-viewer-tracked");
    for (Painter_CompositeWidget* plot : gathers->m_resultPlots)
        EXPECT_GT(colouredPixels(picture, inside(gatherWindow, plot->m_painter)), 100);
    const QRect wiggles = inside(gatherWindow, gathers->m_gatherPlot->m_painter);
    // Cyan and magenta are the marks the tracker click leaves on top of the black wiggles.
    EXPECT_GT(pixelsOf(picture, wiggles, QColor(0, 255, 255)), 20);
    EXPECT_GT(pixelsOf(picture, wiggles, QColor(255, 0, 255)), 20);
}

TEST(ImagingPath, OneClickReachesTheGatherAndVelocityViewersOnce)
{
    Fixture f(true, false);
    // Records each delivery and then passes it to the base class, so the viewer behaves as usual.
    // The override is virtual, so a connection made in the base constructor still reaches it once
    // the object is complete.
    struct CountingGather : ImageGatherViewerWidget {
        using ImageGatherViewerWidget::ImageGatherViewerWidget;
        void mouse_click_world(double x, double y) override
        {
            seen.emplace_back(x, y);
            ImageGatherViewerWidget::mouse_click_world(x, y);
        }
        std::vector<std::pair<double, double>> seen;
    };
    // The same recorder for the velocity viewer; a viewer connected twice would leave two entries
    // for one click.
    struct CountingVelocity : ImageVelocityViewerWidget {
        using ImageVelocityViewerWidget::ImageVelocityViewerWidget;
        void mouse_click_world(double x, double y) override
        {
            seen.emplace_back(x, y);
            ImageVelocityViewerWidget::mouse_click_world(x, y);
        }
        std::vector<std::pair<double, double>> seen;
    };
    // Declared outside the lambda so that the viewers outlive the capture that builds them.
    std::unique_ptr<CountingGather> gathers;
    std::unique_ptr<CountingVelocity> velocity;
    std::unique_ptr<ImageStackManagerWidget> stack;
    capture([&] {
        gathers = std::make_unique<CountingGather>(f.project);
        velocity = std::make_unique<CountingVelocity>(f.project);
        stack = std::make_unique<ImageStackManagerWidget>(f.project, "s1");
    });
    capture([&] { emit f.project->mouse_click_map(1030, 2040); });
    // Must hold before the first entry is read, so it ends the test on failure.
    ASSERT_EQ(gathers->seen.size(), 1u);
    ASSERT_EQ(velocity->seen.size(), 1u);
    // Exact comparison is fine: both numbers are whole and pass through the signal as doubles,
    // without any conversion to bins.
    EXPECT_EQ(gathers->seen[0], std::make_pair(1030.0, 2040.0));
    EXPECT_EQ(velocity->seen[0], gathers->seen[0]);
    // The stack manager keeps its lines.
    EXPECT_EQ(stack->m_selectedInline, 0);
    EXPECT_TRUE(stack->m_leInline->text().isEmpty());
    EXPECT_TRUE(stack->m_leCrossline->text().isEmpty());
}
