// The table views: SimpleTableWidget::setTable copies every cell into items (O(cells)), while
// SimpleTableView::setTable reads cells on demand (its row resize is O(rows)); the disk-table
// viewer's load of 300000 rows; and the selected-column pick export over a merge of 200 gathers
// of 100 traces (traces per second). The viewer's load and the export run on the interface
// thread: each reports the largest gap between the ticks of a 10 ms timer while it ran.
// Its own main: the widgets need a QApplication (offscreen platform).

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleDiskTableWidget.h"
#include "Shared/SimpleTableView.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/StaticProjectFunctions.h"
#include "Shared/Tables/Table.h"
#include "Shared/WidgetDialog.h"

#include "BenchFiles.h"
#include "BenchMerge.h"
#include "BenchQtMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Columns alternate between type codes 3 (even) and 6 (odd), the codes TableFolder.cpp pairs with
// its Int64 and Double arrays. Cell (r, c) is given r * 0.5 + c, so row 3, column 2 gets 3.5.
std::shared_ptr<Table> table(int64_t rows, int columns)
{
    auto t = Table::instance("Bench", 0);
    for (int c = 0; c < columns; ++c)
        t->column_index("C" + std::to_string(c), c % 2 ? 6 : 3);
    for (int64_t r = 0; r < rows; ++r) {
        const auto row = static_cast<size_t>(t->row_add());
        for (int c = 0; c < columns; ++c)
            t->putDouble(row, static_cast<size_t>(c), static_cast<double>(r) * 0.5 + c);
    }
    return t;
}

// The largest gap between the ticks of a 10 ms timer while the action runs, in milliseconds.
int64_t largestStall(const std::function<void()>& action)
{
    // Ticks are delivered only when the action lets this thread process events. With ticks at 10,
    // 20 and 150 ms and an end at 155 ms the gaps are 10, 10, 130 and 5, so 130 is returned.
    QTimer timer;
    QElapsedTimer clock;
    int64_t last = 0;
    int64_t largest = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const int64_t now = clock.elapsed();
        largest = std::max<int64_t>(largest, now - last);
        last = now;
    });
    timer.start(10);
    // No tick can arrive between starting the timer and starting the clock, as no event loop runs
    // here, so the lambda never reads an unstarted clock.
    clock.start();
    action();
    // The stretch after the last tick counts too. An action that never processes events leaves
    // last at 0, and its whole duration becomes the result.
    largest = std::max<int64_t>(largest, clock.elapsed() - last);
    return largest;
}

void BM_SimpleTableWidget_setTable(benchmark::State& state)
{
    // Built outside the loop, so filling the source table is not timed; constructing and
    // destroying the widget is.
    const auto t = table(state.range(0), 10);
    for (auto _ : state) {
        SimpleTableWidget widget;
        widget.setTable(t, true, false);
        benchmark::DoNotOptimize(widget.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 10);
}
BENCHMARK(BM_SimpleTableWidget_setTable)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SimpleTableView_setTable(benchmark::State& state)
{
    const auto t = table(state.range(0), 10);
    for (auto _ : state) {
        SimpleTableView view;
        view.setTable(t, true, true);
        benchmark::DoNotOptimize(view.model());
    }
    // Items are cells here as well, to compare with the widget's figure, although the view does
    // not visit each of them during setTable.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 10);
}
BENCHMARK(BM_SimpleTableView_setTable)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

const std::string& diskTable()
{
    // The static local builds the disk table on the first call only; later calls return the same
    // path. All columns are declared and closed before the rows are added.
    static const std::string made = [] {
        const std::string path = folder().file("TraceTable");
        auto d = DiskTable::instance(path, false);
        for (const char* name : {"ShotID", "StationID"})
            d->construct_addColumn(name, DataType::Int32);
        d->construct_addColumn("Pick_User", DataType::FloatIEEE);
        d->construct_addColumn("Pick_Back3", DataType::FloatIEEE);
        d->construct_finishedAddingColumns();
        d->construct_addTable(table(300000, 4));
        d->saveInfo();
        d->lookup_generate();
        return path;
    }();
    return made;
}

void BM_SimpleDiskTableWidget_load(benchmark::State& state)
{
    const std::string path = diskTable();
    int64_t stall = 0;
    for (auto _ : state) {
        SimpleDiskTableWidget viewer;
        // The row limit is set before the path, since setting the path is the measured load. It
        // equals the row count diskTable() writes and the count used for the items below.
        viewer.m_visibleRows->setText("300000");
        stall = std::max(stall, largestStall([&] { viewer.setDiskTablePath(path); }));
    }
    state.SetItemsProcessed(state.iterations() * 300000);
    state.counters["largest_stall_ms"] = static_cast<double>(stall);
}
BENCHMARK(BM_SimpleDiskTableWidget_load)->Unit(benchmark::kMillisecond)->Iterations(3);

const std::string& mergeRoot()
{
    static const std::string made = [] {
        setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
        const std::string r = folder().file("export");
        buildMerge(r, 200, 100, 10);
        return r;
    }();
    return made;
}

// Answers the export dialog as a user would: the file, one column of each kind, OK.
void answerExport(const QString& file)
{
    // The export blocks in its modal dialog, so the answer is queued beforehand and runs once
    // events are processed. It queues itself again until a WidgetDialog is the active modal
    // widget. The file name is captured by value because this function has returned by then.
    QTimer::singleShot(0, [file] {
        auto* dialog = qobject_cast<WidgetDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerExport(file);
            return;
        }
        dialog->findChild<QLineEdit*>()->setText(file);
        const QList<QListWidget*> lists = dialog->findChildren<QListWidget*>();
        for (int i = 0; i < lists.size(); ++i) {
            // The first list found gets the pick column and every later one "Easting"; a list
            // without an exact match keeps its selection unchanged.
            const QString wanted = i == 0 ? "Pick_User" : "Easting";
            for (QListWidgetItem* item : lists[i]->findItems(wanted, Qt::MatchExactly))
                item->setSelected(true);
        }
        dialog->handleAccept();
    });
}

void BM_SelectedColumnExport(benchmark::State& state)
{
    const std::string r = mergeRoot();
    QuandorAppData::singleton().path_SetQuandorData(r);
    auto merge = Program_Merge::instance("M", r);
    if (!merge) {
        state.SkipWithError("no merge");
        return;
    }
    const QString file = QString::fromStdString(folder().file("picks.csv"));
    int64_t stall = 0;
    for (auto _ : state) {
        // Each queued answer serves one dialog, so every iteration needs its own, placed before
        // the export starts.
        answerExport(file);
        stall = std::max(stall, largestStall([&] { StaticProjectFunctions::picks_selectcol_export(merge, nullptr); }));
    }
    state.SetItemsProcessed(state.iterations() * 200 * 100);
    // kIsRate divides by the measured time, so the total over all iterations is passed: 3
    // iterations of 200 * 100 traces give 60000.
    state.counters["traces_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) * 20000,
                                                             benchmark::Counter::kIsRate);
    state.counters["largest_stall_ms"] = static_cast<double>(stall);
}
BENCHMARK(BM_SelectedColumnExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
