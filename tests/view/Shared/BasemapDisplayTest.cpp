// The basemap panel as its owner uses it: the panel beside a map plot, the owner clearing its base
// layers and calling prepPainter on every selectionChanged(); the merge's geometry database read
// while the interface stays live, also when another process holds it locked.

#include "Shared/Base/DataTypeTools.h"
#include "SyntheticMergeFixture.h"
#include "ViewTest.h"
#include "../../core/Sqlite/SqliteTestSupport.h"

#include "Graphics/PRWrapper.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/RefractionProject_BasemapDisplay.h"
#include "Shared/Tables/Table.h"
#include "Shared/WorkerRun.h"
#include "Sqlite/SqliteShared.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The merge's geometry written as the tables SHOT and STATION of "<merge>/geometry.db".
void writeGeometry(const std::string& mergePath, std::shared_ptr<Table> shot, std::shared_ptr<Table> station)
{
    // The names are set on the caller's own tables, and both are set before either is written.
    // Shot and station must therefore be two objects: one table passed twice would be written
    // twice as STATION.
    shot->m_name = "SHOT";
    station->m_name = "STATION";
    SqliteShared::singleton().createTable(mergePath + "/geometry.db", shot, false);
    SqliteShared::singleton().createTable(mergePath + "/geometry.db", station, false);
}

// Base layers of other kinds are skipped and the order of drawing is kept, so a test can rely on
// the shot layer coming before the station layer.
std::vector<std::shared_ptr<PR_Table>> baseTables(Painter_CompositeWidget& plot)
{
    std::vector<std::shared_ptr<PR_Table>> tables;
    for (const auto& w : plot.m_painter->m_ImageWrapper->m_Base)
        if (auto t = std::dynamic_pointer_cast<PR_Table>(w->m_Renderable))
            tables.push_back(t);
    return tables;
}

// The owner of the test: the panel beside a map, redrawn as the panel asks.
struct Host {
    // The layout makes panel and plot children of the window, which deletes them when the Host
    // goes. The connection below captures this, so a Host must stay where it was built and not be
    // copied or moved.
    QWidget window;
    RefractionProject_BasemapDisplay* panel;
    Painter_CompositeWidget* plot;

    Host()
    {
        auto* layout = new QHBoxLayout(&window);
        panel = new RefractionProject_BasemapDisplay();
        plot = new Painter_CompositeWidget(nullptr, false, false, 1);
        layout->addWidget(panel);
        layout->addWidget(plot, 1);
        window.resize(900, 420);
        QObject::connect(panel, &RefractionProject_BasemapDisplay::selectionChanged, plot, [this] {
            // prepPainter() only adds layers and does not take away those of an earlier call.
            // Without this clearing each signal would leave two more on the map.
            plot->m_painter->clearRenderables_Base();
            panel->prepPainter(plot);
            plot->unzoom();
        });
    }
};

// A data root list of an empty root first and the merge's root second: the panel opens on the
// empty one, and the user then chooses the other.
void listRoots(const std::string& empty, const std::string& root)
{
    // The list belongs to a singleton shared by the whole process, so each test sets its own, and
    // does so before building a panel, whose combos are filled from it.
    QuandorAppData::singleton().quandorPathList_set({empty, root});
}

} // namespace

TEST(RefractionProject_BasemapDisplay, ShowsAnotherMergesShotsAndStationsOnTheMap)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto shots = f.merge->geometry_Shot();
    auto stations = f.merge->geometry_Station();
    writeGeometry(DPM::merge_path(f.root, f.mergeName), shots, stations);
    TempDir empty;
    listRoots(empty.str(), f.root);

    Host host;
    host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    RefractionProject_BasemapDisplay& panel = *host.panel;
    EXPECT_EQ(panel.title(), "Display refraction project geometry");
    // The first root holds no merge, so no read is started and the table pointers stay null until
    // another root is chosen.
    EXPECT_EQ(panel.m_comboMerge->count(), 0);
    EXPECT_FALSE(panel.m_tableShot);
    EXPECT_FALSE(panel.m_display->isChecked());
    EXPECT_EQ(panel.m_colorPicker->m_color, QColor(200, 200, 200));
    EXPECT_EQ(panel.m_pointSize->text(), "3");

    // Made before the root is changed, so that the signal of the load is counted from the start.
    QSignalSpy changed(&panel, &RefractionProject_BasemapDisplay::selectionChanged);
    panel.m_comboPath->setCurrentIndex(1);
    ASSERT_EQ(panel.m_comboMerge->count(), 1);
    EXPECT_EQ(panel.m_comboMerge->currentText(), "line");
    // The merge combo is filled as soon as the root changes, but the tables are read by a worker
    // and arrive through the event loop, so they can be looked at only after this wait.
    ASSERT_TRUE(changed.wait(20000));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(panel.m_tableShot && panel.m_tableStation);
    EXPECT_EQ(panel.m_tableShot->row_count(), shots->row_count());
    EXPECT_EQ(panel.m_tableStation->row_count(), stations->row_count());
    EXPECT_GT(shots->row_count(), 0u);
    // Unticked: the owner's redraw added nothing.
    EXPECT_TRUE(baseTables(*host.plot).empty());

    QTest::mouseClick(panel.m_display, Qt::LeftButton);
    // Ticking emits at once, with no wait, because the tables are already held. The Host's handler
    // has run by the time the click returns.
    EXPECT_EQ(changed.count(), 2);
    {
        ModalDriver driver;
        driver.press("", "OK", [](QWidget* dialog) {
            qobject_cast<QColorDialog*>(dialog)->setCurrentColor(QColor(255, 0, 0));
        });
        // The click opens the colour dialog and returns only once the driver has pressed OK, so
        // the new colour and its signal are in place on the next lines.
        QTest::mouseClick(panel.m_colorPicker, Qt::LeftButton);
        driver.finish();
    }
    EXPECT_EQ(changed.count(), 3);
    // Clearing, typing and Return together raise the count by just one, so the map is redrawn once
    // for a new size and not for every edit.
    panel.m_pointSize->clear();
    QTest::keyClicks(panel.m_pointSize, "7");
    QTest::keyClick(panel.m_pointSize, Qt::Key_Return);
    EXPECT_EQ(changed.count(), 4);

    const auto layers = baseTables(*host.plot);
    // Three redraws have been made since the box was ticked, yet there are only two layers,
    // because the Host cleared the old ones each time.
    ASSERT_EQ(layers.size(), 2u);
    // The pointers themselves are compared: the layers draw the tables the panel holds, not copies
    // of them.
    EXPECT_EQ(layers[0]->m_table, panel.m_tableShot);
    EXPECT_EQ(layers[1]->m_table, panel.m_tableStation);
    for (const auto& l : layers) {
        EXPECT_FALSE(l->m_colorByColumn);
        EXPECT_EQ(l->m_markerSize, 7);
        EXPECT_EQ(l->m_color, QColor(255, 0, 0));
        EXPECT_EQ(l->m_xColumn, "Easting");
        EXPECT_EQ(l->m_yColumn, "Northing");
    }

    const QImage image = showAndGrab(&host.window, "basemap");
    const QPoint origin = host.plot->m_painter->mapTo(&host.window, QPoint(0, 0));
    const Viewport2D& v = *host.plot->m_viewport;
    // Turns a row's coordinates into a pixel of the window's picture: scale and offset of the
    // viewport give the place in the painter, cut to whole pixels, and the painter's origin moves
    // it into the window.
    auto pixel = [&](const std::shared_ptr<Table>& t, size_t row) {
        const double x = t->getDouble(row, t->column_index("Easting", DataType::Float64));
        const double y = t->getDouble(row, t->column_index("Northing", DataType::Float64));
        return origin + QPoint(int(x * v.m_ScaleX + v.m_OffsetX), int(y * v.m_ScaleY + v.m_OffsetY));
    };
    const QPoint shot = pixel(panel.m_tableShot, 3);
    const QPoint station = pixel(panel.m_tableStation, 5);
    // Two pixels above the centre: still inside the 7-pixel marker, clear of the plot's zero line.
    expectColor(image, shot + QPoint(0, -2), QColor(255, 0, 0));
    expectColor(image, station + QPoint(0, -2), QColor(255, 0, 0));
    // Away from every point (40 pixels off the line of points) the background shows.
    const QColor background = image.pixelColor(shot + QPoint(0, 40));
    // The two background samples lie on opposite sides of the points, below the shot and above the
    // station, and must have the same colour.
    EXPECT_NE(background, QColor(255, 0, 0));
    EXPECT_EQ(background, image.pixelColor(station + QPoint(0, -40)));
}

TEST(RefractionProject_BasemapDisplay, LoadsNothingWithoutMergesOrDatabase)
{
    TempDir empty;
    QuandorAppData::singleton().quandorPathList_set({empty.str()});
    {
        RefractionProject_BasemapDisplay panel;
        Painter_CompositeWidget plot(nullptr, false, false, 1);
        EXPECT_EQ(panel.m_comboMerge->count(), 0);
        EXPECT_FALSE(panel.loading());
        panel.m_display->setChecked(true);
        // Ticked but with null tables: the call must add no layer rather than one without a table.
        panel.prepPainter(&plot);
        EXPECT_TRUE(baseTables(plot).empty());
    }

    // A merge folder without "geometry.db": two empty tables whose layers draw nothing.
    DPM::merge_path(empty.str(), "bare");
    RefractionProject_BasemapDisplay panel;
    // The result of the merge_path() call above is dropped; it is made for the folder, which the
    // panel finds as its one merge.
    ASSERT_EQ(panel.m_comboMerge->count(), 1);
    QSignalSpy changed(&panel, &RefractionProject_BasemapDisplay::selectionChanged);
    // The read was started while the panel was being built, before the spy existed. Its signal
    // cannot be missed, since the tables are handed over through the event loop, which first runs
    // in this wait.
    ASSERT_TRUE(changed.wait(20000));
    ASSERT_TRUE(panel.m_tableShot && panel.m_tableStation);
    EXPECT_EQ(panel.m_tableShot->row_count(), 0u);
    EXPECT_EQ(panel.m_tableStation->row_count(), 0u);

    Painter_CompositeWidget plot(nullptr, false, false, 1);
    panel.prepPainter(&plot);
    EXPECT_TRUE(baseTables(plot).empty()) << "unticked";
    panel.m_display->setChecked(true);
    panel.prepPainter(&plot);
    panel.prepPainter(&plot);
    EXPECT_EQ(baseTables(plot).size(), 4u) << "every call adds two layers";
    plot.resize(300, 200);
    plot.unzoom();
    const QImage image = showAndGrab(&plot, "empty-layers");
    const QRect area = plot.m_painter->geometry();
    const QColor bg = image.pixelColor(area.center());
    // A sample at every seventh pixel, 20 pixels in from the edges to stay clear of the frame.
    // ASSERT ends the test at the first odd pixel instead of reporting hundreds.
    for (int y = area.top() + 20; y < area.bottom() - 20; y += 7)
        for (int x = area.left() + 20; x < area.right() - 20; x += 7)
            ASSERT_EQ(image.pixelColor(x, y), bg) << x << "," << y;
}

TEST(RefractionProject_BasemapDisplay, PointSizeIsLimitedAndWrittenBack)
{
    TempDir root;
    QuandorAppData::singleton().quandorPathList_set({root.str()});
    const std::string merge = DPM::merge_path(root.str(), "m");
    auto shot = Table::instance("x", 1);
    auto station = Table::instance("x", 1);
    for (auto& t : {shot, station}) {
        t->putDouble(0, t->column_index("Easting", DataType::Float64), 10);
        t->putDouble(0, t->column_index("Northing", DataType::Float64), 20);
    }
    writeGeometry(merge, shot, station);
    RefractionProject_BasemapDisplay panel;
    QSignalSpy changed(&panel, &RefractionProject_BasemapDisplay::selectionChanged);
    ASSERT_TRUE(changed.wait(20000));
    EXPECT_EQ(panel.m_tableShot->row_count(), 1u);
    panel.m_display->setChecked(true);
    // The size is held between 3 and 15: 40 comes down to 15, 2 goes up to 3, 9 stays, and text
    // that is no number gives 3. The field is read when prepPainter() is called, so no Return is
    // needed, and the size used is written back into it. A new plot for each case keeps the layer
    // count at two.
    for (auto [typed, size] : std::vector<std::pair<QString, int>>{{"40", 15}, {"x", 3}, {"2", 3}, {"9", 9}}) {
        Painter_CompositeWidget plot(nullptr, false, false, 1);
        panel.m_pointSize->setText(typed);
        panel.prepPainter(&plot);
        const auto layers = baseTables(plot);
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(layers[0]->m_markerSize, size) << typed.toStdString();
        EXPECT_EQ(layers[1]->m_markerSize, size) << typed.toStdString();
        EXPECT_EQ(panel.m_pointSize->text(), QString::number(size));
    }
}

TEST(RefractionProject_BasemapDisplay, ALockedDatabaseKeepsTheInterfaceLiveAndTheLatestChoiceWins)
{
    TempDir root;
    QuandorAppData::singleton().quandorPathList_set({root.str()});
    // Merge "a" holds one shot, merge "b" two; the panel opens on "a" (the list is sorted).
    auto tables = [](size_t rows) {
        // The number of rows tells the merges apart later: one row means the tables of "a", two
        // rows those of "b".
        auto t = Table::instance("x", rows);
        for (size_t r = 0; r < rows; ++r) {
            t->putDouble(r, t->column_index("Easting", DataType::Float64), double(r));
            t->putDouble(r, t->column_index("Northing", DataType::Float64), 0);
        }
        return t;
    };
    const std::string a = DPM::merge_path(root.str(), "a");
    const std::string b = DPM::merge_path(root.str(), "b");
    writeGeometry(a, tables(1), tables(1));
    writeGeometry(b, tables(2), tables(2));

    RefractionProject_BasemapDisplay panel;
    ASSERT_EQ(panel.m_comboMerge->count(), 2);
    {
        // The first load must be over before anything is locked; otherwise its signal would be
        // counted among those of the choices made below.
        QSignalSpy first(&panel, &RefractionProject_BasemapDisplay::selectionChanged);
        ASSERT_TRUE(first.wait(20000));
    }
    ASSERT_EQ(panel.m_tableShot->row_count(), 1u);

    // A locked "b": choosing it keeps the interface live and shows the wait cursor.
    {
        LockingChild lock(b + "/geometry.db", "BEGIN EXCLUSIVE");
        // The lock is taken by another process, so the test has to wait until it is really held.
        // Choosing "b" earlier could let the read through and leave nothing to wait for.
        ASSERT_TRUE(lock.waitLocked());
        QSignalSpy changed(&panel, &RefractionProject_BasemapDisplay::selectionChanged);
        QThread* emittedOn = nullptr;
        // A direct connection runs the lambda on whichever thread emits, so it records that
        // thread. A queued one would run on the panel's thread and hide a signal sent by the
        // worker.
        QObject::connect(&panel, &RefractionProject_BasemapDisplay::selectionChanged, &panel,
                         [&] { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);
        StallMeter meter;
        // The event loop runs for 400 ms with the database locked. A read on the interface's
        // thread would block for that whole time and exceed the 200 ms allowed.
        const qint64 stall = meter.measure([&] {
            panel.m_comboMerge->setCurrentIndex(1);
            QTest::qWait(400);
        });
        EXPECT_LT(stall, 200);
        EXPECT_TRUE(panel.loading());
        EXPECT_EQ(panel.cursor().shape(), Qt::WaitCursor);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(panel.m_tableShot->row_count(), 1u) << "the old tables stay until the new arrive";

        ASSERT_TRUE(lock.release());
        // Ten minutes is only a ceiling, as the wait ends with the signal. The short wait after it
        // gives a wrongly repeated signal the time to show up in the count.
        ASSERT_TRUE(changed.wait(600000));
        QTest::qWait(50);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(emittedOn, qApp->thread());
        EXPECT_FALSE(panel.loading());
        EXPECT_EQ(panel.cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(panel.m_tableShot->row_count(), 2u);
        // The lambda connected above writes to emittedOn, which ends with this block. Without the
        // disconnect, the next signal would write to a variable that no longer exists.
        QObject::disconnect(&panel, nullptr, &panel, nullptr);
    }

    // "a" locked and chosen, then "b" chosen while a's read waits: b's tables are held.
    {
        LockingChild lock(a + "/geometry.db", "BEGIN EXCLUSIVE");
        ASSERT_TRUE(lock.waitLocked());
        QSignalSpy changed(&panel, &RefractionProject_BasemapDisplay::selectionChanged);
        // Index 0 is "a", whose read now waits for the lock. The pause lets that read begin before
        // "b" is chosen, so the older request is still open when the newer one is made.
        panel.m_comboMerge->setCurrentIndex(0);
        QTest::qWait(100);
        panel.m_comboMerge->setCurrentIndex(1);
        EXPECT_TRUE(panel.loading());
        ASSERT_TRUE(lock.release());
        ASSERT_TRUE(changed.wait(600000));
        // Both reads are back once the panel no longer waits; only b's counted.
        for (int i = 0; i < 200 && panel.loading(); ++i)
            QTest::qWait(10);
        QTest::qWait(100);
        // The result for "a" arrives after the choice has moved on, so it is dropped without a
        // signal and must not replace the tables of "b", whichever read ends first.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(panel.m_mergeName, "b");
        EXPECT_EQ(panel.m_tableShot->row_count(), 2u);
        EXPECT_EQ(panel.m_tableStation->row_count(), 2u);
    }
}

TEST(RefractionProject_BasemapDisplay, TenThousandRowsLoadWithoutStallingTheInterface)
{
    TempDir root;
    QuandorAppData::singleton().quandorPathList_set({root.str()});
    const std::string merge = DPM::merge_path(root.str(), "big");
    // Lays the points out as a square grid of spacing 10 with 100 points to a row. The division is
    // a whole-number one: row 1234 lies at Easting 34 * 10 = 340 and Northing 12 * 10 = 120.
    auto rows = [](size_t n) {
        auto t = Table::instance("x", n);
        const auto e = t->column_index("Easting", DataType::Float64), nn = t->column_index("Northing", DataType::Float64);
        for (size_t r = 0; r < n; ++r) {
            t->putDouble(r, e, double(r % 100) * 10);
            t->putDouble(r, nn, double(r / 100) * 10);
        }
        return t;
    };
    writeGeometry(merge, rows(10000), rows(10000));

    Host host;
    host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    host.panel->m_display->setChecked(true);
    // Made after the box is ticked, since ticking can emit the same signal and would then be taken
    // for the end of the load.
    QSignalSpy changed(host.panel, &RefractionProject_BasemapDisplay::selectionChanged);
    StallMeter meter;
    // The Host's handler runs inside the measured span too, so the limit covers handing over the
    // tables and adding them to the map as well as the wait for the worker.
    const qint64 stall = meter.measure([&] {
        host.panel->reloadProjects();
        ASSERT_TRUE(changed.wait(60000));
    });
    std::cout << "basemap: longest stall while loading 2 x 10^4 rows: " << stall << " ms\n";
    // The limit is on the longest single stall, not on the time the load takes, which may be
    // longer.
    EXPECT_LT(stall, 200);
    EXPECT_EQ(host.panel->m_tableShot->row_count(), 10000u);
    EXPECT_EQ(baseTables(*host.plot).size(), 2u);
}

TEST(RefractionProject_BasemapDisplay, TablesArrivingAfterThePanelIsGoneAreDropped)
{
    TempDir root;
    QuandorAppData::singleton().quandorPathList_set({root.str()});
    const std::string merge = DPM::merge_path(root.str(), "m");
    auto one = Table::instance("x", 1);
    one->putDouble(0, one->column_index("Easting", DataType::Float64), 1);
    writeGeometry(merge, one, Table::instance("y", 0));
    // Locked before the panel is built, so that the read its constructor starts is certain to be
    // still waiting when the panel is deleted.
    LockingChild lock(merge + "/geometry.db", "BEGIN EXCLUSIVE");
    ASSERT_TRUE(lock.waitLocked());
    auto* panel = new RefractionProject_BasemapDisplay();
    ASSERT_TRUE(panel->loading());
    // The lock is released only after this line, so the destructor has to return while the read is
    // still pending. One that waited for the worker would hold up the test here.
    delete panel;
    ASSERT_TRUE(lock.release());
    // The worker ends once the lock is gone, its tables handed over; a marker handed over after
    // them runs after them, so once it ran the panel's hand-over has run too, on this thread,
    // and found no panel (a sanitizer build would report a touch of the deleted one).
    ASSERT_TRUE(QTest::qWaitFor([] { return WorkerRun::running() == 0; }, 600000));
    bool marked = false;
    QThread* markedOn = nullptr;
    WorkerRun::start(nullptr, [&] { WorkerRun::handOver([&] { marked = true; markedOn = QThread::currentThread(); }); },
                     nullptr);
    // The flag and the thread pointer are captured by reference through two lambdas, so the test
    // must not return before the marker has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return marked; }, 20000));
    EXPECT_EQ(markedOn, qApp->thread());
}
