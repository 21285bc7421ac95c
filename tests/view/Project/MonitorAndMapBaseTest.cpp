// The file-system monitor polled over a temporary folder, and the map viewer base through a
// subclass of the test's own: its frame, its handler order and a click reaching its handler.

#include "TestSupport.h"
#include "ViewTest.h"

#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/WheelViewportUIH.h"
#include "Graphics/ZoomRectUIH.h"
#include "Project/DataViewerMapWidget_Base.h"
#include "Project/FileSystemMonitor.h"
#include "Project/SimpleQuandorWidget.h"
#include "Shared/ColorLabel.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Opening truncates what was there, and the stream closes on return, so the text is on disk before
// the monitor next looks. An empty text leaves a file of zero bytes, the one kind the monitor
// treats differently below.
void write(const fs::path& file, const std::string& text)
{
    std::ofstream out(file);
    out << text;
}

} // namespace

// Each round makes one change, asks modified() before a new snapshot and again after it. The first
// answer shows that the change is seen, the second whether the snapshot has absorbed it.
TEST(FileSystemMonitor, ReportsNewVanishedAndLaterFiles)
{
    TempDir dir;
    const fs::path folder = dir.path() / "watched";
    fs::create_directories(folder);
    write(folder / "a.txt", "a");
    const fs::path single = dir.path() / "single.txt";
    write(single, "s");

    FileSystemMonitor monitor;
    // The second folder does not exist: the false answer after the first snapshot also shows that
    // a missing folder neither throws nor counts as a change.
    monitor.m_paths = {folder.string(), (dir.path() / "missing").string()};
    monitor.m_files = {single.string()};
    monitor.updateCurrentStatus();
    EXPECT_FALSE(monitor.modified());

    struct Case {
        const char* what;
        std::function<void()> change;
        bool modified;
        // What modified() answers once updateCurrentStatus() has run after the change. It is true
        // only for the empty file.
        bool afterSnapshot;
    };
    // The order matters, since the cases share one folder. The second deletes the empty file of
    // the first; left in place, that file would keep every later answer true. The third moves the
    // time by two seconds explicitly, so it does not depend on how finely the file system stamps a
    // rewrite.
    const std::vector<Case> cases = {
        {"new empty file", [&] { write(folder / "empty.txt", ""); }, true, true},
        {"file deleted", [&] { fs::remove(folder / "empty.txt"); fs::remove(single); }, true, false},
        {"time set later",
         [&] { fs::last_write_time(folder / "a.txt", fs::last_write_time(folder / "a.txt") + std::chrono::seconds(2)); },
         true, false},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(monitor.modified(), c.modified) << c.what;
        monitor.updateCurrentStatus();
        // An empty file is listed but never recorded, so it stays new.
        EXPECT_EQ(monitor.modified(), c.afterSnapshot) << c.what;
        // This asks about the one folder only. The deleted single file lies outside it, so just
        // the lingering empty file can make the answer true.
        EXPECT_EQ(monitor.checkPathForNewFiles(folder.string()), c.afterSnapshot) << c.what;
    }
    // A missing folder reports nothing.
    EXPECT_FALSE(monitor.checkPathForNewFiles((dir.path() / "missing").string()));
}

// The second file is added after the first snapshot, so modified() is true beforehand. The 0
// collected later therefore comes from the snapshot in progress and not from an unchanged folder.
TEST(FileSystemMonitor, AnotherThreadAsksDuringASnapshot)
{
    TempDir dir;
    write(dir.path() / "a.txt", "a");
    FileSystemMonitor monitor;
    monitor.m_paths = {dir.str()};
    monitor.updateCurrentStatus();
    write(dir.path() / "b.txt", "b");
    ASSERT_TRUE(monitor.modified());

    std::vector<int> answers;
    monitor.m_updateSeam = [&] {
        // The snapshot is half built here: another thread asks and is told nothing changed.
        std::thread asker([&] { answers.push_back(monitor.modified() ? 1 : 0); });
        // Joining here makes the write to the vector finish before the main thread reads it. It
        // also means modified() must not wait for the running snapshot: that snapshot cannot go on
        // until this join returns, so both threads would hang.
        asker.join();
    };
    monitor.updateCurrentStatus();
    // Comparing the whole vector also checks that the seam ran exactly once.
    EXPECT_EQ(answers, std::vector<int>{0});
    monitor.m_updateSeam = nullptr;
    EXPECT_FALSE(monitor.modified());
}

namespace {

// Records what the base passes on. The click coordinates start at -1, outside the 0 to 20 range
// checked later, so a handler that is never reached cannot pass by accident.
class TestMapViewer : public DataViewerMapWidget_Base {
public:
    void handleMouseMoveSharedSS_XY(void* s, double, double) override
    {
        ++moves;
        sender = s;
    }
    void handleLeftClickSharedSS_XY(void* s, double x, double y) override
    {
        ++clicks;
        sender = s;
        clickX = x;
        clickY = y;
    }
    int moves = 0;
    int clicks = 0;
    void* sender = nullptr;
    double clickX = -1;
    double clickY = -1;
};

} // namespace

TEST(DataViewerMapWidget_Base, FrameHandlersAndAClick)
{
    TestMapViewer viewer;
    EXPECT_TRUE(viewer.m_trackMouse->isChecked());
    EXPECT_TRUE(viewer.m_sharedZoom->isChecked());
    const QRegularExpression tags("<[^>]*>");
    EXPECT_EQ(QString(viewer.m_positionLabel->text()).remove(tags), " ");
    EXPECT_EQ(QString(viewer.m_centreLabel->text()).remove(tags), " ");
    EXPECT_EQ(viewer.m_windowTitle, "Window title not set");

    Painter_CompositeWidget* plot = viewer.m_plot;
    // The order is part of what is checked: the plot's own zoomer, mover and wheel handler come
    // first, then the two the viewer adds. The size is asserted before the list is indexed.
    const auto& handlers = plot->m_painter->m_UIHs;
    ASSERT_EQ(handlers.size(), 5u);
    EXPECT_EQ(handlers[0], std::static_pointer_cast<UIH>(plot->m_zoomer));
    EXPECT_EQ(handlers[1], std::static_pointer_cast<UIH>(plot->m_mouseMover));
    EXPECT_EQ(handlers[2], std::static_pointer_cast<UIH>(plot->m_wheeler));
    EXPECT_EQ(handlers[3], std::static_pointer_cast<UIH>(viewer.m_mouseClick));
    EXPECT_EQ(handlers[4], std::static_pointer_cast<UIH>(viewer.m_mouseMove));

    // What a subclass shows: a few points.
    auto points = PR_Points::instance();
    // The points span 0 to 20 in both directions, which is where the bounds for the clicked
    // position come from.
    points->m_points = {{0, 0}, {10, 5}, {20, 20}};
    plot->addRenderable_Base(points, 1);
    viewer.resize(600, 500);
    plot->unzoom();
    const QImage image = showAndGrab(&viewer, "map_viewer_base");
    // The colour bar lies below the plot.
    ASSERT_NE(plot->m_colorWidget, nullptr);
    EXPECT_TRUE(plot->m_colorWidget->isVisible());
    const QRect painter(plot->m_painter->mapTo(&viewer, QPoint(0, 0)), plot->m_painter->size());
    const QRect bar(plot->m_colorWidget->mapTo(&viewer, QPoint(0, 0)), plot->m_colorWidget->size());
    // QRect::bottom() is top + height - 1, so a bar that starts directly under the plot has a top
    // one larger than this value.
    EXPECT_GE(bar.top(), painter.bottom());
    expectDrawn(image, bar, image.pixelColor(painter.center()));

    // The spy accepts more than one userEvent for a single click, while the subclass handler must
    // have been called exactly once.
    QSignalSpy clicked(viewer.m_mouseClick.get(), &UIH::userEvent);
    QTest::mouseClick(plot->m_painter, Qt::LeftButton, Qt::NoModifier, plot->m_painter->rect().center());
    EXPECT_GE(clicked.count(), 1);
    // The base hands the click to the subclass with itself as sender and the world position.
    EXPECT_EQ(viewer.clicks, 1);
    EXPECT_EQ(viewer.sender, &viewer);
    // Exact comparison of doubles is fine here, because the handler receives the stored values
    // themselves and nothing is recomputed.
    EXPECT_EQ(viewer.clickX, viewer.m_mouseClick->m_WorldX);
    EXPECT_EQ(viewer.clickY, viewer.m_mouseClick->m_WorldY);
    EXPECT_GT(viewer.clickX, 0.0);
    EXPECT_LT(viewer.clickX, 20.0);
    QTest::mouseClick(plot->m_painter, Qt::MiddleButton, Qt::NoModifier, plot->m_painter->rect().center());
    EXPECT_EQ(viewer.clicks, 1);

    SimpleQuandorWidget tabs(nullptr);
    EXPECT_EQ(tabs.count(), 0);
}
