// The refraction map panel as the windows that embed it meet it: its layout, the colour column and
// symbol size, the moves, selection by click and by ID, the handler order, the polygon shared by
// every panel of a merge, the defined line, and a model given by the embedding window.

#include "RefractionTestSupport.h"

#include "HeldFolderClick.h"
#include "Mouse.h"
#include "LockWaiters.h"
#include "SteppedChild.h"
#include "PickWriteHolder.h"
#include "VnsFixture.h"

#include "DelayTime/Model_DT.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/PR_Polygon.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/WheelViewportUIH.h"
#include "Graphics/ZoomRectUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Project/IPC_Controller.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/ModelSelectionWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include <poll.h>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Panel {
    RefractionFixture f;
    std::shared_ptr<Program_Merge> merge;
    std::unique_ptr<RefractionMapWidget> w;
    explicit Panel(bool tabbed = true, const std::string& kind = "Shot") : f("LineA", kind)
    {
        capture([&] {
            merge = f.merge();
            w = std::make_unique<RefractionMapWidget>(merge, tabbed);
        });
        w->resize(700, 600);
    }
};

QPoint mapPixel(RefractionMapWidget& map, double x, double y)
{
    const Viewport2D& v = *map.m_plot->m_viewport;
    return QPoint(int(std::lround(x * v.m_ScaleX + v.m_OffsetX)), int(std::lround(y * v.m_ScaleY + v.m_OffsetY)));
}

std::vector<std::shared_ptr<PRInterface>> overlays(RefractionMapWidget& map)
{
    std::vector<std::shared_ptr<PRInterface>> list;
    for (const auto& w : map.m_plot->m_painter->m_ImageWrapper->m_Overlay)
        list.push_back(w->m_Renderable);
    return list;
}

int countLines(const std::string& out, const std::string& line)
{
    int n = 0;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        n += l == line ? 1 : 0;
    return n;
}

template <class T> int countOf(const std::vector<std::shared_ptr<PRInterface>>& list)
{
    int n = 0;
    for (const auto& r : list)
        n += std::dynamic_pointer_cast<T>(r) ? 1 : 0;
    return n;
}

} // namespace

TEST(RefractionMapPanel, LayoutTabbedAndUntabbed)
{
    Panel tabbed(true);
    ASSERT_TRUE(tabbed.f.ok());
    auto& w = *tabbed.w;
    ASSERT_TRUE(w.m_tabs);
    ASSERT_EQ(w.m_tabs->count(), 3);
    EXPECT_EQ(w.m_tabs->tabText(0), "Plot");
    EXPECT_EQ(w.m_tabs->tabText(1), "Histogram");
    EXPECT_EQ(w.m_tabs->tabText(2), "Load times");
    EXPECT_TRUE(w.m_loadTimes);
    EXPECT_FALSE(w.m_sidePanel);
    ASSERT_EQ(w.m_mouseCombo->count(), 3);
    EXPECT_EQ(w.m_mouseCombo->itemText(0), "Select Shot");
    EXPECT_EQ(w.m_mouseCombo->itemText(1), "Define polygon");
    EXPECT_EQ(w.m_mouseCombo->itemText(2), "Define line");
    EXPECT_TRUE(w.m_shots->isChecked());
    EXPECT_FALSE(w.m_shots->isEnabled());
    EXPECT_FALSE(w.m_stations->isChecked());
    EXPECT_TRUE(w.m_stations->isEnabled());
    EXPECT_FALSE(w.m_blockMouseCombo);
    EXPECT_EQ(w.m_currentID, -1);
    EXPECT_TRUE(std::isnan(w.m_clickX));
    EXPECT_TRUE(std::isnan(w.m_clickY));
    EXPECT_EQ(w.m_highlightPR->m_markerSize, 15);
    EXPECT_EQ(w.m_highlightPR->m_color, QColor(0, 255, 0, 100));
    EXPECT_EQ(w.m_plot->m_painter->m_HistogramBox, w.m_histogram);

    Panel side(false, "Station");
    ASSERT_TRUE(side.f.ok());
    EXPECT_FALSE(side.w->m_tabs);
    EXPECT_FALSE(side.w->m_loadTimes);
    ASSERT_TRUE(side.w->m_sidePanel);
    EXPECT_TRUE(side.w->m_sidePanel->isAncestorOf(side.w->m_histogram));
    EXPECT_EQ(side.w->m_mouseCombo->itemText(0), "Select Station");
    EXPECT_TRUE(side.w->m_stations->isChecked());
    EXPECT_FALSE(side.w->m_stations->isEnabled());
    EXPECT_FALSE(side.w->m_shots->isChecked());
}

TEST(RefractionMapPanel, ColourColumnsAndSymbolSize)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    // Chosen after construction.
    EXPECT_EQ(w.m_colourCombo->currentText(), "Elevation");
    EXPECT_EQ(w.m_shotsPR->m_colorColumn, "Elevation");
    EXPECT_EQ(w.m_plot->m_colorWidget->m_title, "Elevation");

    // A column only the shots have is offered alone, not with both boxes on.
    p.merge->geometry_Shot()->setColumn_Double("OnlyShots", 1);
    w.reloadColorCombo();
    EXPECT_GE(w.m_colourCombo->findText("OnlyShots"), 0);
    w.m_colourCombo->setCurrentText("Northing");
    w.m_stations->click();
    EXPECT_LT(w.m_colourCombo->findText("OnlyShots"), 0);
    EXPECT_GE(w.m_colourCombo->findText("Easting"), 0);
    // The user's column is kept by a later refill.
    EXPECT_EQ(w.m_colourCombo->currentText(), "Northing");
    EXPECT_EQ(w.m_stationsPR->m_colorColumn, "Northing");

    for (const auto& [typed, shown] : {std::pair{"abc", "3"}, std::pair{"40", "15"}, std::pair{"1", "3"}, std::pair{"7", "7"}}) {
        w.m_sizeEdit->setText(typed);
        w.reloadPlot();
        EXPECT_EQ(w.m_sizeEdit->text(), shown) << typed;
        EXPECT_EQ(w.m_shotsPR->m_markerSize, w.m_sizeEdit->text().toInt());
    }
}

TEST(RefractionMapPanel, MovesDrawLinesOnlyBeyondHalfAUnit)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    auto shots = p.merge->geometry_Shot();
    ASSERT_TRUE(shots->column_exists("Easting_Initial"));
    const int ex = int(shots->column_index("Easting", DataType::Float64));
    const int ny = int(shots->column_index("Northing", DataType::Float64));
    shots->putDouble(0, size_t(ex), shots->getDouble(0, size_t(ex)) + 0.4);
    shots->putDouble(0, size_t(ny), shots->getDouble(0, size_t(ny)) + 0.4);
    w.m_moves->click();
    EXPECT_TRUE(w.m_shotsPR->m_drawMoved);
    EXPECT_EQ(countOf<PR_Table>(overlays(w)), 1);
    auto small = capture([&] { showAndGrab(&w, "MovedBy0.4"); });
    EXPECT_EQ(small.out.find("PR_Table::pri_RenderOverlay"), std::string::npos);

    shots->putDouble(1, size_t(ex), shots->getDouble(1, size_t(ex)) + 0.6);
    w.m_plot->m_painter->update();
    auto large = capture([&] { showAndGrab(&w, "MovedBy0.6"); });
    EXPECT_NE(large.out.find("PR_Table::pri_RenderOverlay  n 1 "), std::string::npos);
    EXPECT_EQ(large.out.find("PR_Table::pri_RenderOverlay  n 0 "), std::string::npos);

    w.m_moves->click();
    EXPECT_EQ(countOf<PR_Table>(overlays(w)), 0);
}

TEST(RefractionMapPanel, ClickSelectsTheNearestDrawnShotAndLoadsItsGather)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    w.setLoadGather(true, false);
    showAndGrab(&w, "Shots");
    QSignalSpy clicked(&w, &RefractionMapWidget::mapClicked);
    capture([&] { w.leftClick(RefractionFixture::shotX(1) + 3, 12); });
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(w.m_currentID, 1001);
    EXPECT_TRUE(w.m_idSelected);
    EXPECT_EQ(w.m_gather->traceCount(), RefractionFixture::StationCount);
    EXPECT_DOUBLE_EQ(w.m_clickX, RefractionFixture::shotX(1) + 3);

    // A killed shot is not selectable: the next nearest is.
    p.merge->geometry_kill_shot(1001, true);
    w.reloadPlot();
    showAndGrab(&w, "ShotKilled");
    capture([&] { w.leftClick(RefractionFixture::shotX(1) + 3, 12); });
    EXPECT_NE(w.m_currentID, 1001);
    p.merge->geometry_kill_shot(1001, false);

    // Signal-only: a press only reports its position.
    w.m_signalOnly = true;
    QSignalSpy position(&w, &RefractionMapWidget::leftClickSignal);
    clicked.clear();
    capture([&] { click(w.m_plot->m_painter, mapPixel(w, RefractionFixture::shotX(0), 0)); });
    ASSERT_EQ(position.count(), 1);
    EXPECT_NEAR(position[0][0].toDouble(), RefractionFixture::shotX(0), 5);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(w.m_gather);
    EXPECT_TRUE(w.gather());
    EXPECT_NE(w.gather(), w.gather());
}

TEST(RefractionMapPanel, MoveToIDFallsBackTo1000AndDoesNothingInLineMode)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    w.setLoadGather(true, false);
    QSignalSpy clicked(&w, &RefractionMapWidget::mapClicked);
    // Before any selection the steps do nothing.
    w.moveToNextGather();
    EXPECT_EQ(w.m_currentID, -1);
    capture([&] { w.moveToID(5); });
    EXPECT_EQ(w.m_currentID, 1000);
    EXPECT_EQ(w.m_gather->traceCount(), RefractionFixture::StationCount);
    EXPECT_EQ(clicked.count(), 1);
    capture([&] { w.moveToNextGather(); });
    EXPECT_EQ(w.m_currentID, 1001);

    // Without 1000 nothing is loaded or emitted.
    auto shots = p.merge->geometry_Shot();
    const size_t id = size_t(shots->column_index("ShotID", DataType::Int64));
    shots->putInt64(0, id, 3000);
    shots->prepMapID();
    clicked.clear();
    const auto before = w.m_gather->traceCount();
    capture([&] { w.moveToID(5); });
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(w.m_gather->traceCount(), before);

    // A repeated ID: reported once, nothing loaded, the process goes on.
    shots->putInt64(0, id, 1001);
    shots->m_mapID.clear();
    auto out = capture([&] {
        w.moveToID(7);
        w.moveToID(8);
    });
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(countLines(out.out, "RefractionMapWidget::moveToID Shot ID 1001 repeats; no gather is loaded by ID"), 1);
    shots->putInt64(0, id, 1000);
    shots->prepMapID();

    w.setDefineLine();
    EXPECT_EQ(w.m_mouseCombo->currentText(), "Define line");
    EXPECT_FALSE(w.m_mouseCombo->isEnabled());
    capture([&] { w.moveToID(1002); });
    EXPECT_FALSE(w.m_idSelected);
    EXPECT_NE(w.m_currentID, 1002);
    EXPECT_EQ(clicked.count(), 0);
}

TEST(RefractionMapPanel, CallerHandlersSitBetweenThePlotsOwnAndTheModeHandler)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    auto mine = std::make_shared<MouseClickUIH>();
    w.addUIH(mine);
    w.addUIH(nullptr);
    const auto& list = w.m_plot->m_painter->m_UIHs;
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0], std::static_pointer_cast<UIH>(w.m_plot->m_zoomer));
    EXPECT_EQ(list[1], std::static_pointer_cast<UIH>(w.m_plot->m_mouseMover));
    EXPECT_EQ(list[2], std::static_pointer_cast<UIH>(w.m_plot->m_wheeler));
    EXPECT_EQ(list[3], std::static_pointer_cast<UIH>(mine));
    EXPECT_EQ(list[4], std::static_pointer_cast<UIH>(w.m_clickUIH));
    EXPECT_EQ(list[5], std::static_pointer_cast<UIH>(w.m_moveUIH));
    w.m_mouseCombo->setCurrentIndex(1);
    EXPECT_EQ(w.m_plot->m_painter->m_UIHs[4], std::static_pointer_cast<UIH>(w.m_polyUIH));
    w.clearUIH();
    EXPECT_EQ(w.m_plot->m_painter->m_UIHs.size(), 5u);
}

TEST(RefractionMapPanel, PolygonIsSharedByEveryPanelOfTheMerge)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    std::unique_ptr<RefractionMapWidget> other;
    capture([&] { other = std::make_unique<RefractionMapWidget>(p.merge, false); });
    const std::string file = p.merge->m_path + "/polygon.csv";
    showAndGrab(&w, "BeforePolygon");

    auto finish = [&](const std::vector<std::pair<double, double>>& points) {
        w.m_polyUIH->m_Points = points;
        w.m_polyUIH->m_Active = false;
        capture([&] { w.handlePolyLine(w.m_polyUIH.get()); });
    };
    finish({{-300, -5}, {-50, -5}});
    EXPECT_EQ(countOf<PR_Polygon>(overlays(*other)), 0);

    finish({{-310, -5}, {-50, -5}, {-180, 30}});
    std::vector<std::string> lines;
    QuandorFileSystem::singleton().ascii_read(file, lines, false);
    EXPECT_EQ(lines, (std::vector<std::string>{"-310.000000,-5.000000", "-50.000000,-5.000000", "-180.000000,30.000000"}));
    EXPECT_EQ(countOf<PR_Polygon>(overlays(w)), 1);
    EXPECT_EQ(countOf<PR_Polygon>(overlays(*other)), 1);
    const QImage picture = showAndGrab(&w, "PointsAndPolygon");
    // The outline's top vertex is drawn over the white plot.
    const QPoint top = w.m_plot->m_painter->mapTo(&w, mapPixel(w, -180, 30));
    bool drawn = false;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            drawn |= picture.pixelColor(top + QPoint(dx, dy)) != QColor(Qt::white);
    EXPECT_TRUE(drawn);

    // Another merge's change is ignored.
    p.merge->polygon_temp_put(nullptr);
    capture([&] { other->ipc_polygon_changed("Other"); });
    EXPECT_EQ(countOf<PR_Polygon>(overlays(*other)), 1);

    capture([&] { w.polygon_clear(); });
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_EQ(countOf<PR_Polygon>(overlays(w)), 0);
    EXPECT_EQ(countOf<PR_Polygon>(overlays(*other)), 0);
}

TEST(RefractionMapPanel, LineDragOverTwelvePixelsDefinesTheLine)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    w.setDefineLine();
    showAndGrab(&w, "LineMode");
    QSignalSpy defined(&w, &RefractionMapWidget::lineDefined);
    QWidget* surface = w.m_plot->m_painter;
    const QPoint from(100, 100);
    auto dragTo = [&](const QPoint& to) {
        press(surface, from);
        move(surface, (from + to) / 2, Qt::LeftButton);
        move(surface, to, Qt::LeftButton);
        release(surface, to);
    };
    capture([&] { dragTo(from + QPoint(6, 6)); });
    EXPECT_EQ(defined.count(), 0);
    EXPECT_FALSE(w.m_line);
    capture([&] { dragTo(from + QPoint(7, 6)); });
    ASSERT_EQ(defined.count(), 1);
    ASSERT_TRUE(w.m_line);
    const Viewport2D& v = *w.m_plot->m_viewport;
    EXPECT_NEAR(w.m_line->m_x1, v.getWorldX(100), 1e-6);
    EXPECT_NEAR(w.m_line->m_x2, v.getWorldX(107), 1e-6);
}

TEST(RefractionMapPanel, ModelGivenByTheWindowIsDrawnAndGeometryReloadsOnItsMerge)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    auto shots = p.merge->geometry_Shot()->clone();
    auto stations = p.merge->geometry_Station()->clone();
    shots->column_shiftdouble("Easting", 5000);
    const std::string folder = p.merge->path_sub("DelayTime") + "/Given";
    std::filesystem::create_directories(folder);
    std::shared_ptr<Model_DT> model;
    capture([&] {
        model = std::make_shared<Model_DT>(folder, "Given", shots, stations, std::make_shared<ModelGrid>());
        w.setModel(model);
    });
    EXPECT_EQ(w.m_model, model);
    EXPECT_EQ(w.m_shotsPR->m_table, shots);
    // A later refill (the selector is off) keeps it.
    w.reloadColorCombo();
    EXPECT_EQ(w.m_shotsPR->m_table, shots);

    auto out = capture([&] {
        emit IPC_Controller::singleton().ipc_mergeGeometryUpdated("Other");
        emit IPC_Controller::singleton().ipc_mergeGeometryUpdated("LineA");
    });
    EXPECT_EQ(countLines(out.out, "RefractionMapWidget::ipc_mergeGeometryUpdated"), 1);
    capture([&] { w.setModel(nullptr); });
    EXPECT_EQ(w.m_shotsPR->m_table, p.merge->geometry_Shot());
}

// While a pick import writes a trace table of the merge (its write phase holds the table
// folder's lock, here a child process holding it), the panel's gather read does not wait on the
// interface thread: it shows no gather, says that the picks are being written, and reads the
// gather once the write has ended.
TEST(RefractionMapPanel, AGatherReadDuringAPickWriteSaysSoAndReadsOnceItHasEnded)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    w.setLoadGather(true, false);
    const std::string table = traceTableBelow(p.f.root);
    ASSERT_FALSE(table.empty());
    SteppedChild writer(pickWriteHolding(table));
    ASSERT_EQ(writer.next(), 'L');
    QSignalSpy clicked(&w, &RefractionMapWidget::mapClicked);
    const auto start = std::chrono::steady_clock::now();
    capture([&] { w.moveToID(1000); });
    const auto stall = std::chrono::steady_clock::now() - start;
    EXPECT_LT(stall, std::chrono::milliseconds(200));
    EXPECT_EQ(w.m_gather->traceCount(), 0);
    EXPECT_TRUE(w.pickNotice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(w.pickNotice());
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the panel waited for the write on its own thread";
    bool read = false;
    capture([&] { read = QTest::qWaitFor([&] { return w.m_gather->traceCount() > 0; }, 60000); });
    EXPECT_TRUE(read);
    EXPECT_EQ(w.m_gather->traceCount(), RefractionFixture::StationCount);
    EXPECT_TRUE(w.pickNotice().isEmpty()) << Utf8::toStd(w.pickNotice());
    EXPECT_GE(clicked.count(), 2);
}

// The gather under the pointer (read as the pointer moves over the map, for a window that tracks
// it) waits no more than the panel's own gather for a pick write: none is read, the panel says
// why, and the first move after the write has ended reads it.
TEST(RefractionMapPanel, AGatherUnderThePointerDuringAPickWriteSaysSoAndIsReadOnceItHasEnded)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    const std::string table = traceTableBelow(p.f.root);
    ASSERT_FALSE(table.empty());
    // The pointer over the second shot, as drawn.
    showAndGrab(&w, "PointerOverAShot");
    const double x = RefractionFixture::shotX(1) + 3, y = 12;
    capture([&] { w.load_temp_gather(x, y, true); });
    const int traces = w.m_tempGather->traceCount();
    ASSERT_EQ(traces, RefractionFixture::StationCount);
    SteppedChild writer(pickWriteHolding(table));
    ASSERT_EQ(writer.next(), 'L');
    const auto start = std::chrono::steady_clock::now();
    capture([&] { w.load_temp_gather(x, y, true); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(w.m_tempGather->traceCount(), 0);
    EXPECT_TRUE(w.pickNotice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(w.pickNotice());
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the panel waited for the write on its own thread";
    capture([&] { w.load_temp_gather(x, y, true); });
    EXPECT_EQ(w.m_tempGather->traceCount(), traces);
    EXPECT_TRUE(w.pickNotice().isEmpty()) << Utf8::toStd(w.pickNotice());
}

// A window that tracks the pointer reads the gather under it through the panel as the pointer
// moves. A shot clicked during a pick write is read again once the write has ended, even when a
// read under the pointer comes first and finds the picks whole: the clicked gather is shown
// whole within 1.5 s of the write's end without a new click, and the line is gone once it is.
TEST(RefractionMapPanel, AShotClickedDuringAPickWriteIsReadOnceItHasEndedThoughThePointerReadsFirst)
{
    Panel p;
    ASSERT_TRUE(p.f.ok());
    auto& w = *p.w;
    w.setLoadGather(true, false);
    // As a window that tracks the pointer does it.
    QObject::connect(&w, &RefractionMapWidget::mouseMoveSignal, &w,
                     [&w](double x, double y) { w.load_temp_gather(x, y, false); });
    const std::string table = traceTableBelow(p.f.root);
    ASSERT_FALSE(table.empty());
    showAndGrab(&w, "BeforeTheWrite");
    QWidget* plot = w.m_plot->m_painter;
    const QPoint shot = mapPixel(w, RefractionFixture::shotX(1), 12);
    const QPoint other = mapPixel(w, RefractionFixture::shotX(3), 12);

    SteppedChild writer(pickWriteHolding(table));
    ASSERT_EQ(writer.next(), 'L');
    capture([&] { click(plot, shot); });
    ASSERT_EQ(w.m_currentID, 1001);
    EXPECT_EQ(w.m_gather->traceCount(), 0);
    EXPECT_TRUE(w.pickNotice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(w.pickNotice());
    // The pointer moves on during the write: nothing under it is read either.
    capture([&] { move(plot, other); });
    EXPECT_EQ(w.m_tempGather->traceCount(), 0);
    // As the user sees it: the line is drawn above the map.
    QLabel* notice = nullptr;
    for (QLabel* label : w.m_controls->findChildren<QLabel*>())
        notice = label->text() == w.pickNotice() ? label : notice;
    ASSERT_TRUE(notice);
    const QImage during = showAndGrab(&w, "DuringTheWrite");
    EXPECT_GT(countDark(during, QRect(notice->mapTo(&w, QPoint(0, 0)), notice->size())), 0);

    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the panel waited for the write on its own thread";
    const auto ended = std::chrono::steady_clock::now();
    // The first read after the write is the pointer's, and it is whole.
    capture([&] { move(plot, other + QPoint(1, 0)); });
    EXPECT_EQ(w.m_tempGather->traceCount(), RefractionFixture::StationCount);
    const auto left = std::chrono::milliseconds(1500)
        - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ended);
    capture([&] {
        (void)QTest::qWaitFor([&] { return w.m_gather->traceCount() == RefractionFixture::StationCount; },
                              std::max(0, int(left.count())));
    });
    std::cout << "the clicked gather within 1.5 s of the write's end: " << w.m_gather->traceCount() << " of "
              << RefractionFixture::StationCount << " traces" << std::endl;
    EXPECT_EQ(w.m_gather->traceCount(), RefractionFixture::StationCount);
    EXPECT_EQ(w.m_currentID, 1001);
    EXPECT_TRUE(w.pickNotice().isEmpty()) << Utf8::toStd(w.pickNotice());
    showAndGrab(&w, "AfterTheWrite");
    EXPECT_FALSE(notice->isVisible());
}

// A VNS model that the merge has not read yet, chosen in the panel's model selector while another
// run holds the model's folder (a job's opening holds it for the job's whole run; a reading shares
// it): the choice is back at once, asking for no lock, the row says who holds the model, and once
// the holder lets go the panel shows the model without a new choice.
TEST(RefractionMapPanel, AVnsModelAnotherRunHoldsIsShownOnceItHasLetGo)
{
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "held by a reading" : "held by a writer");
        Panel p;
        ASSERT_TRUE(p.f.ok());
        auto& w = *p.w;
        const std::string folder = p.merge->vns_path("V");
        std::filesystem::create_directories(folder);
        vnsModel(folder);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ModelSelectionWidget& select = *w.m_modelSelect;
        // The merge has three shots, the model's own table four (VnsFixture): the map draws one.
        const auto shotsDrawn = [&] { return w.m_shotsPR->m_table ? w.m_shotsPR->m_table->row_count() : 0; };
        ASSERT_EQ(shotsDrawn(), uint64_t(RefractionFixture::ShotCount));

        // The user picks the kind first: the list then holds the model, not yet in use.
        select.m_type->setFocus();
        capture([&] { QTest::keyClick(select.m_type, Qt::Key_Down); });
        ASSERT_EQ(select.m_type->currentText(), "VNS");
        ASSERT_EQ(select.m_models->currentText(), "V");

        SteppedChild holder(tableHolding(folder, reading));
        ASSERT_EQ(holder.next(), 'L');
        const HeldClick chosen = clickWhileHeld(select.m_use);
        ASSERT_TRUE(select.m_use->isChecked());
        EXPECT_LE(chosen.stall, 200);
        EXPECT_FALSE(w.m_model) << "the model opened while another run held its folder";
        EXPECT_EQ(shotsDrawn(), uint64_t(RefractionFixture::ShotCount));
        const std::string said = std::string("The model V is ")
            + (reading ? "being read by another run" : "being written by another run") + ": it is read once that has ended";
        EXPECT_EQ(Utf8::toStd(select.m_openNotice->notice()), said);
        EXPECT_EQ(chosen.said.reports, 0) << chosen.said.out;
        showAndGrab(&w, reading ? "VnsModelBeingRead" : "VnsModelBeingWritten");

        const AfterLetGo later =
            letGoAndWaitFor(holder, "the choice waited for the model's folder on the interface thread",
                            [&] { return w.m_model && select.m_openNotice->notice().isEmpty(); });
        ASSERT_TRUE(later.came) << later.said.out;
        EXPECT_EQ(later.said.reports, 0) << later.said.out;
        EXPECT_EQ(w.m_model->m_modelType, "VNS");
        EXPECT_EQ(w.m_model->m_path, folder);
        EXPECT_EQ(w.m_shotsPR->m_table, w.m_model->m_shotTable);
        EXPECT_EQ(shotsDrawn(), 4u);
        showAndGrab(&w, reading ? "VnsModelShownAfterTheReading" : "VnsModelShownAfterTheWrite");
    }
}
