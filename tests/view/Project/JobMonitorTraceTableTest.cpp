// The job monitor over trace-table edits run by the built runner as a window starts them: a pick
// kill then a trace unkill, each listed "Finished" and "Success", each summary the monitor opens
// holding the counts of what the job changed.

#include "../../core/Job/JobMergeFixture.h"
#include "Capture.h"
#include "JobTestSupport.h"
#include "ReceiverPort.h"
#include "TestSupport.h"
#include "TraceTableRewrite.h"
#include "ViewTest.h"

#include "Project/JobMonitorWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;

#ifdef QUANDOR_RUNNER

namespace {

constexpr int kShots = 3;
constexpr int kTraces = 5;

// JobMerge's geometry: shot s at (100 + 200 s, 200), its trace i at (30 (1 + s + i), 10).
double offsetOf(int s, int i)
{
    const double dx = 30.0 * (1 + s + i) - (100.0 + 200.0 * s);
    return std::sqrt(dx * dx + 190.0 * 190.0);
}

// The dataset's trace table written anew with a "Killed" column, 1 where killed(shot, trace).
void addKilled(const std::string& root, const std::function<bool(int, int)>& killed)
{
    rewriteTraceTable(root + "/Datasets/A/TraceTable", {{"Killed", DataType::Int32}}, [&](Table& rows) {
        const auto k = static_cast<size_t>(rows.column_index("Killed", DataType::Int32));
        for (size_t r = 0; r < rows.row_count(); ++r)
            rows.putInt32(r, k, killed(static_cast<int>(r) / kTraces, static_cast<int>(r) % kTraces) ? 1 : 0);
    });
}

// The runners here have ended by the time the monitor reads their datagrams: they stand for
// jobs seen running as this user's.
int64_t everyPidIsMine(long)
{
    return static_cast<int64_t>(::getuid());
}

} // namespace

TEST(JobMonitor, TraceTableEditsFinishSuccessAndTheirSummariesHoldTheCounts)
{
    receiverPort();
    JobMerge f(kShots, kTraces, 8, nullptr, 1, true);
    // The kill takes the picks of the traces whose offset lies between 200 and 300; killed
    // before: all of shot 2 and trace 1 of shot 0, none of them inside those offsets.
    const double lo = 200, hi = 300;
    const auto inside = [&](int s, int i) { return lo <= offsetOf(s, i) && offsetOf(s, i) <= hi; };
    const auto killedAtStart = [](int s, int i) { return s == 2 || (s == 0 && i == 1); };
    capture([&] { addKilled(f.root, killedAtStart); });
    int picksKilled = 0, tracesKilled = 0;
    for (int s = 0; s < kShots; ++s)
        for (int i = 0; i < kTraces; ++i) {
            ASSERT_FALSE(inside(s, i) && killedAtStart(s, i));
            tracesKilled += killedAtStart(s, i);
            // Every trace has a positive pick.
            picksKilled += inside(s, i);
        }
    ASSERT_GT(picksKilled, 1);
    ASSERT_GT(tracesKilled, 1);

    JobMonitorWidget w;
    w.m_ownerOf = everyPidIsMine;
    w.resize(1000, 300);
    w.show();

    const auto request = [&](const std::function<void(DataStore&)>& operation) {
        auto o = DataStore::instance();
        o->value_put("ClassName", "TraceTableModJob");
        o->value_put("Merge_Name", "M");
        o->value_put("QuandorPath", f.root);
        operation(*o);
        return o;
    };
    const std::vector<std::pair<std::shared_ptr<DataStore>, std::string>> runs = {
        {request([&](DataStore& o) {
             auto k = DataStore::instance();
             k->value_put("Pick", "Pick_User");
             o.tree_put("PickKill", k);
             o.value_putInt32("Offset_Method", 1);
             o.value_putDouble("MinOffset", lo);
             o.value_putDouble("MaxOffset", hi);
         }),
         "Kill picks: " + std::to_string(picksKilled) + " picks of Pick_User killed"},
        {request([](DataStore& o) { o.tree_put("TraceUnkill", DataStore::instance()); }),
         "Unkill traces: " + std::to_string(tracesKilled) + " traces unkilled"},
    };

    SimpleTableWidget* t = w.m_tableWidget;
    for (size_t n = 0; n < runs.size(); ++n) {
        // Started as a window starts a job: the execution data saved, then the runner; its
        // datagrams reach the monitor through its own receiver.
        QuandorAppData::singleton().executionData_Save(runs[n].first);
        int status = -1;
        const std::string out = runProgram({QUANDOR_RUNNER}, &status);
        ASSERT_EQ(status, 0) << out;
        const size_t r = n;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return w.m_table->row_count() == n + 1 && w.m_table->getString(r, 5) == "Finished"
                       && w.m_table->getString(r, 7) == "Success";
            },
            20000))
            << out;
        EXPECT_EQ(w.m_table->getString(r, 12), "");

        // As the user sees it: the row is drawn, and a double click opens its summary.
        const QImage image = showAndGrab(&w, "trace_table_row_" + std::to_string(n));
        const QPoint cell = t->viewport()->mapTo(&w, QPoint(t->columnViewportPosition(7), t->rowViewportPosition(int(r))));
        expectDrawn(image, QRect(cell, QSize(t->columnWidth(7), t->rowHeight(int(r)))), image.pixelColor(cell + QPoint(1, 1)));
        doubleClick(t->viewport(),
                    QPoint(t->columnViewportPosition(0) + 5, t->rowViewportPosition(int(r)) + t->rowHeight(int(r)) / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.m_summaryWindow && w.m_summaryWindow->isVisible(); }, 10000));
        const std::string shown = w.m_summaryText->toPlainText().toStdString();
        EXPECT_NE(shown.find("\nComment: " + runs[n].second + "\n"), std::string::npos) << shown;
        const QImage summary = showAndGrab(w.m_summaryWindow, "trace_table_summary_" + std::to_string(n));
        const QPoint text = w.m_summaryText->viewport()->mapTo(w.m_summaryWindow, QPoint(0, 0));
        expectDrawn(summary, QRect(text, QSize(w.m_summaryText->viewport()->width(), 40)),
                    summary.pixelColor(text + QPoint(1, 1)));
        w.m_summaryWindow->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.m_summaryWindow || !w.m_summaryWindow->isVisible(); }, 10000));
    }
    // Two jobs, two rows: the second overwrote neither the first's row nor its summary.
    EXPECT_NE(w.m_table->getString(0, 1), w.m_table->getString(1, 1));
    doubleClick(t->viewport(), QPoint(t->columnViewportPosition(0) + 5, t->rowViewportPosition(0) + t->rowHeight(0) / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.m_summaryWindow && w.m_summaryWindow->isVisible(); }, 10000));
    const std::string first = w.m_summaryText->toPlainText().toStdString();
    EXPECT_NE(first.find("\nComment: " + runs[0].second + "\n"), std::string::npos) << first;
    EXPECT_EQ(first.find(runs[1].second), std::string::npos) << first;
    w.m_summaryWindow->close();
}

#endif
