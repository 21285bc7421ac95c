// The picking window's "Kill trace" hot key as the user meets it on "LineA": with the cursor over
// a trace the key kills it in the dataset's trace table and the window draws it greyed; the
// project window's "Unkill traces" brings it back and says how many it unkilled. On a trace table
// without a "Killed" column (every merge the SEG-Y import makes) the key says why it did nothing.

#include "PickWriteHolder.h"
#include "ProjectWindowFixture.h"
#include "TraceTableRewrite.h"

#include "Graphics/PR_Wiggles.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Project/IPC_Controller.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"

#include <QMenu>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::string traceTableFolder(const RefractionFixture& f)
{
    return f.root + "/datasets/LineA/TraceTable";
}

// The dataset's "Killed" column as stored, row by row (empty without the column).
std::vector<int> killedColumn(const RefractionFixture& f)
{
    auto table = DiskTable::instance(traceTableFolder(f), false);
    std::vector<int> values;
    const int32_t c = table->column_indexIfValid("Killed");
    for (int64_t r = 0; c >= 0 && r < table->m_totalRows; ++r)
        values.push_back(table->getInt32(r, c));
    return values;
}

// The user sets hot key B to "Kill trace" in the window's hot-key list.
void bindKillTrace(RefractionSeismicWidget& p)
{
    ComboStringList* b = p.m_hotKeys->m_keyCombos[size_t(Qt::Key_B - Qt::Key_A)];
    b->setCurrentIndex(b->findText("Kill trace"));
    ASSERT_EQ(b->currentText(), "Kill trace");
}

// The trace table given a "Killed" column, every trace alive, and the merge opened afresh on it;
// the project window (kept in w) and its picking window on shot 1001; null without one.
RefractionSeismicWidget* openForKilling(ProjectWindowFixture& p, std::unique_ptr<TabbedWindow>& w)
{
    capture([&] {
        rewriteTraceTable(traceTableFolder(p.f), {{"Killed", DataType::Int32}}, [](Table& t) {
            t.setColumn_Int32("Killed", 0);
        });
        Program_Merge_Collection::singleton().remove_unused();
    });
    w = std::make_unique<TabbedWindow>(p.f.options(), false);
    w->resize(1300, 900);
    w->show();
    RefractionSeismicWidget* picker = openPicker(*w);
    if (picker)
        capture([&] { loadID(*picker, "1001"); });
    return picker;
}

// The pixels of the gather plot's picture in the killed colour, and the leftmost and rightmost
// column that holds one.
struct Grey {
    int count = 0, left = 1 << 30, right = -1;
};
Grey greyPixels(const QImage& image, const QColor& grey)
{
    Grey g;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == grey) {
                ++g.count;
                g.left = std::min(g.left, x);
                g.right = std::max(g.right, x);
            }
    return g;
}

} // namespace

#ifdef QUANDOR_RUNNER
TEST(PickingWindowKillTrace, TheKeyKillsTheTraceUnderTheCursorAndUnkillBringsItBack)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    std::unique_ptr<TabbedWindow> w;
    RefractionSeismicWidget* picker = openForKilling(p, w);
    ASSERT_NE(picker, nullptr);
    bindKillTrace(*picker);
    const QImage before = showAndGrab(picker->m_gatherPlot, "KillTraceBefore");
    const QColor grey = picker->m_wiggles->m_colorKilled;
    EXPECT_EQ(greyPixels(before, grey).count, 0);

    const std::vector<int> order = drawnOrder(picker->m_gather);
    ASSERT_EQ(order.size(), size_t(RefractionFixture::StationCount));
    const int k = 9;
    const int64_t row = headerOf(picker->m_gather, order[k], "Trace", "Counter");
    const int64_t station = headerOf(picker->m_gather, order[k], "Station", "StationID");
    const double x = picker->m_gather->getTrace(order[k], false)->m_worldX;
    const double spacing = picker->m_gather->getTrace(order[k + 1], false)->m_worldX - x;
    const double arrival = RefractionFixture::arrival(static_cast<int>(station - 1000));
    capture([&] { pressOver(*picker, Qt::Key_B, order[k], arrival); });

    // The trace table: that row killed, no other.
    const std::vector<int> killed = killedColumn(p.f);
    ASSERT_EQ(killed.size(), size_t(RefractionFixture::ShotCount * RefractionFixture::StationCount));
    for (size_t r = 0; r < killed.size(); ++r)
        EXPECT_EQ(killed[r], int64_t(r) == row ? 1 : 0) << "row " << r;
    EXPECT_TRUE(picker->m_keyNoticeLabel->text().contains(
        QString("Trace killed: shot 1001, station %1").arg(station)))
        << picker->m_keyNoticeLabel->text().toStdString();

    // The picture: that trace alone in the killed colour, where it was.
    const QImage after = showAndGrab(picker->m_gatherPlot, "KillTraceKilled");
    const Grey g = greyPixels(after, grey);
    EXPECT_GT(g.count, 30);
    const QPoint inPlot = surface(*picker)->mapTo(picker->m_gatherPlot, QPoint(0, 0));
    const int at = pixelOf(*picker, x, arrival).x() + inPlot.x();
    const int step = pixelOf(*picker, x + spacing, arrival).x() + inPlot.x() - at;
    ASSERT_GT(step, 4);
    // Its wiggle swings up to about a trace spacing either way, its fill to the right.
    EXPECT_GE(g.left, at - step - 2);
    EXPECT_LE(g.right, at + 2 * step);
    // Its neighbours are drawn as before, in the wiggle colour.
    const QRect left(at - step, inPlot.y(), 2, surface(*picker)->height());
    EXPECT_GT(pixelsOf(after, left, picker->m_wiggles->m_colorPositive), 0);

    // "Unkill traces" from the project window: the job as the window starts it, run by the
    // built runner; its finished event tells the window, which reads the traces again.
    RecordingStarter starter;
    {
        ModalDriver driver;
        driver.press("Unkill traces", "OK");
        capture([&] { menuEntry(w->m_menuDatabase, "Unkill traces")->trigger(); });
        driver.finish();
    }
    ASSERT_EQ(starter.starts().size(), 1u);
    HomeAt home(p.f.root);
    EventReader reader;
    const RunnerResult run = runRunner(nullptr, reader);
    ASSERT_EQ(run.status, 0) << run.out;
    auto finished = finishedUpdate(run);
    ASSERT_TRUE(finished) << run.out;
    for (const int v : killedColumn(p.f))
        EXPECT_EQ(v, 0);
    {
        ModalDriver driver;
        driver.press("Pick modification finished\nUnkill traces: 1 traces unkilled", "OK");
        capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(finished); });
        driver.finish();
    }
    const QImage back = showAndGrab(picker->m_gatherPlot, "KillTraceUnkilled");
    EXPECT_EQ(greyPixels(back, grey).count, 0);
    const QRect own(at, inPlot.y(), std::max(2, step / 2), surface(*picker)->height());
    EXPECT_GT(pixelsOf(back, own, picker->m_wiggles->m_colorPositive), 0);
    dropTopWindows();
}
#endif

TEST(PickingWindowKillTrace, WithoutAKilledColumnTheKeySaysWhyAndChangesNothing)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string data = traceTableFolder(f) + "/data";
    TabbedWindow w(f.options(), false);
    w.resize(1300, 900);
    w.show();
    RefractionSeismicWidget* picker = openPicker(w);
    ASSERT_NE(picker, nullptr);
    capture([&] { loadID(*picker, "1001"); });
    bindKillTrace(*picker);
    showAndGrab(picker->m_gatherPlot, "KillTraceRefusedBefore");
    const std::vector<int> order = drawnOrder(picker->m_gather);
    ASSERT_FALSE(order.empty());
    std::ifstream in(data, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    capture([&] { pressOver(*picker, Qt::Key_B, order[5], 60); });
    EXPECT_TRUE(picker->m_keyNoticeLabel->text().contains(
        "Kill trace: the trace table of this trace's dataset has no \"Killed\" column"))
        << picker->m_keyNoticeLabel->text().toStdString();
    EXPECT_TRUE(picker->m_keyNoticeLabel->text().contains("nothing was killed"));
    // The tooltip says why and what the user can do instead.
    const QString why = picker->m_keyNoticeLabel->toolTip();
    EXPECT_TRUE(why.contains("A merge the SEG-Y import made keeps no \"Killed\" column in its trace tables"))
        << why.toStdString();
    EXPECT_TRUE(why.contains("\"Kill single pick\" removes the trace's pick")) << why.toStdString();
    // Every press says so again, over another trace as over the same one.
    picker->m_keyNoticeLabel->setText("");
    capture([&] { pressOver(*picker, Qt::Key_B, order[2], 60); });
    EXPECT_TRUE(picker->m_keyNoticeLabel->text().contains(
        "Kill trace: the trace table of this trace's dataset has no \"Killed\" column; nothing was killed"))
        << picker->m_keyNoticeLabel->text().toStdString();
    std::ifstream again(data, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), bytes);
    EXPECT_EQ(drawnOrder(picker->m_gather).size(), order.size());
    const QImage image = showAndGrab(&w, "KillTraceRefused");
    EXPECT_EQ(greyPixels(image, picker->m_wiggles->m_colorKilled).count, 0);
}

// The key pressed while another run writes the trace table (a child holds its lock as an import's
// write does): the press returns at once, nothing is killed, and the line says which table is
// held and to kill the trace again once that has ended; the child never sees the window wait. Once
// it has let go the key kills the trace.
TEST(PickingWindowKillTrace, AKillDuringAnotherRunsWriteWaitsOnNoThreadKillsNothingAndSaysWhy)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    std::unique_ptr<TabbedWindow> w;
    RefractionSeismicWidget* picker = openForKilling(p, w);
    ASSERT_NE(picker, nullptr);
    bindKillTrace(*picker);
    showAndGrab(picker->m_gatherPlot, "KillTraceDuringAWriteBefore");
    const std::vector<int> order = drawnOrder(picker->m_gather);
    ASSERT_EQ(order.size(), size_t(RefractionFixture::StationCount));
    const int k = 9;
    const int64_t row = headerOf(picker->m_gather, order[k], "Trace", "Counter");
    const int64_t station = headerOf(picker->m_gather, order[k], "Station", "StationID");
    const double arrival = RefractionFixture::arrival(static_cast<int>(station - 1000));

    const std::string table = traceTableFolder(p.f);
    SteppedChild writer(pickWriteHolding(table));
    ASSERT_EQ(writer.next(), 'L');
    const auto start = std::chrono::steady_clock::now();
    capture([&] { pressOver(*picker, Qt::Key_B, order[k], arrival); });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(200));
    const std::string line = picker->m_keyNoticeLabel->text().toStdString();
    showAndGrab(picker, "KillTraceDuringAWrite");
    EXPECT_NE(line.find("Kill trace: the trace table "), std::string::npos) << line;
    EXPECT_NE(line.find("LineA/TraceTable is being "), std::string::npos) << line;
    EXPECT_NE(line.find("; nothing was killed: kill the trace again once it has ended"), std::string::npos) << line;
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    writer.tell();
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(writer.wait(), 0) << "the window waited for the writer's lock";
    for (const int v : killedColumn(p.f))
        EXPECT_EQ(v, 0);

    capture([&] { pressOver(*picker, Qt::Key_B, order[k], arrival); });
    const std::vector<int> killed = killedColumn(p.f);
    ASSERT_EQ(killed.size(), size_t(RefractionFixture::ShotCount * RefractionFixture::StationCount));
    for (size_t r = 0; r < killed.size(); ++r)
        EXPECT_EQ(killed[r], int64_t(r) == row ? 1 : 0) << "row " << r;
    EXPECT_TRUE(picker->m_keyNoticeLabel->text().contains(QString("Trace killed: shot 1001, station %1").arg(station)))
        << picker->m_keyNoticeLabel->text().toStdString();
}
