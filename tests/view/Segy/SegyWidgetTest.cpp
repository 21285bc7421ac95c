// The SEG-Y window: opening a file and its header display, the first-trace field and value-type
// combo, the menus, the prestack database path, and the header range scan.

#include "SegyWindowFixture.h"

#include "Capture.h"
#include "FileDialogAnswers.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Segy/SegyScanRawHeaderWidget.h"
#include "Segy/SegyWidget.h"
#include "Seismic/Segy.h"
#include "Shared/ColorLabel.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/WorkerRun.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <future>
#include <sstream>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Opens fixture files in a real SegyWidget and reads the results back from its labels, tables and
// rendered pixels. Small helpers look rows up by their byte range, answer the file dialog and wait
// for the scan, so that a test can speak of bytes "73-76" and not of row numbers. Scans run on a
// worker that needs the reader's mutex; ReaderHold takes that mutex from another thread to freeze
// a scan while the test looks at the window or destroys it. A missing cell reads as an empty
// string.
QString cellText(QTableWidget* table, int row, int column)
{
    auto* item = table->item(row, column);
    return item ? item->text() : QString();
}

// Returns the first match from the top, or -1. cellText turns a row of -1 into an empty string,
// because the table has no item there.
int rowOf(QTableWidget* table, const QString& first)
{
    for (int r = 0; r < table->rowCount(); ++r)
        if (cellText(table, r, 0) == first)
            return r;
    return -1;
}

// Each column needs a header item, since its text is read without a null check.
QStringList headerTexts(QTableWidget* table)
{
    QStringList names;
    for (int c = 0; c < table->columnCount(); ++c)
        names << table->horizontalHeaderItem(c)->text();
    return names;
}

// Answers "Select SEG-Y file" with the path and presses the window's open button.
void openThrough(SegyWidget& window, const std::string& path)
{
    // The dialog is modal and open() does not return while it is up, so the answer must be queued
    // beforehand.
    ModalDriver driver;
    driver.expect("Select SEG-Y file", answerWith(QString::fromStdString(path), "Open"));
    window.open();
    driver.finish();
}

// Presses "Scan file" and waits, with a bound, until the worker's tables are shown.
bool scanAndWait(SegyScanRawHeaderWidget* scan)
{
    // The spy has to exist before the click, or a signal sent during the click would be missed.
    QSignalSpy shown(scan, &SegyScanRawHeaderWidget::scanned);
    scan->m_scanButton->click();
    // wait() looks for a further signal, so one that has already arrived is checked first;
    // otherwise the call would sit out the full 60 seconds and fail.
    return shown.count() == 1 || shown.wait(60000);
}

// Holds the reader's mutex on a thread of its own from construction until the condition holds,
// so that a scan started meanwhile is seen in progress.
class ReaderHold {
public:
    // The mutex is kept by reference and must outlive this object. The condition runs on the
    // holding thread, so what it reads has to be fit for sharing between threads, such as an
    // atomic.
    ReaderHold(std::recursive_mutex& mutex, std::function<bool()> until)
    {
        std::promise<void> locked;
        auto started = locked.get_future();
        m_thread = std::thread([&mutex, until = std::move(until), &locked] {
            // The lock is released when the thread function ends, on the condition or after 120000
            // sleeps of at least 1 ms, about two minutes.
            std::lock_guard<std::recursive_mutex> lock(mutex);
            locked.set_value();
            // Bounded, so that a broken scan fails the test instead of hanging it.
            for (int i = 0; i < 120000 && !until(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // Returning before the mutex is taken would let a scan started next slip through first.
        started.wait();
    }
    // Joining blocks until the condition holds or the bound runs out, so a test must make the
    // condition true before the object leaves its scope.
    ~ReaderHold() { m_thread.join(); }

private:
    std::thread m_thread;
};

// setText alone does not count as finished input for a QLineEdit; the Return key makes the window
// take the value.
void setFirst(SegyWidget& window, const QString& text)
{
    window.m_firstTraceEdit->setText(text);
    QTest::keyClick(window.m_firstTraceEdit, Qt::Key_Return);
}

// dir is declared first because the path in fixture is built from it. The file is written with the
// default spec, which gives 36 traces of 50 samples.
struct SegyWindow : testing::Test {
    TempDir dir;
    std::string fixture = (dir / "fixture.sgy").string();
    void SetUp() override { ASSERT_TRUE(writeSegyFixture(fixture)); }
};

} // namespace

TEST(SegyWidgetPaths, PrestackDatabasePathKeepsTheFolderAndDropsTheLastSuffix)
{
    // Only a dot inside the last path part can start a suffix, so the folder run.2 stays whole.
    // With two dots the last one counts: a.b.sgy becomes a.b.db. The leading dot of .hidden starts
    // no suffix, so .db is appended.
    const std::pair<std::string, std::string> cases[] = {
        {"/data/line_7.sgy", "/data/line_7.db"},     {"/data/run.2/a.sgy", "/data/run.2/a.db"},
        {"/home/u/.cache/x.sgy", "/home/u/.cache/x.db"}, {"/data/a.b.sgy", "/data/a.b.db"},
        {"/data/noext", "/data/noext.db"},           {"/data/.hidden", "/data/.hidden.db"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SegyWidget::prestackDatabasePath(in), out) << in;
}

TEST_F(SegyWindow, OpenShowsTheTextualBinaryAndRawHeaders)
{
    SegyWidget window(false, false);
    EXPECT_FALSE(window.m_segy->fileOkay());
    EXPECT_EQ(window.count(), 4);
    EXPECT_EQ(window.tabText(0), "Select SEG-Y file, define dictionary");
    EXPECT_EQ(window.tabText(1), "Scan header ranges");
    EXPECT_EQ(window.m_ebcdicList->count(), 0);
    EXPECT_EQ(window.m_rawTable->rowCount(), 0);

    StallMeter meter;
    // The meter watches for stalls while the file loads; opening must not hold up the interface
    // for long.
    const qint64 stall = meter.measure([&] { openThrough(window, fixture); });
    EXPECT_LT(stall, 200);
    EXPECT_TRUE(window.m_fileLabel->text().contains("blue"));
    EXPECT_TRUE(window.m_fileLabel->text().contains(QString::fromStdString(fixture)));
    EXPECT_EQ(window.m_prestackDatabasePath, (dir / "fixture.db").string());
    EXPECT_EQ(window.m_ebcdicList->count(), 40);

    auto* header = window.m_fileHeaderTable;
    ASSERT_EQ(header->rowCount(), 9);
    EXPECT_EQ(cellText(header, 0, 0), "Job ID");
    EXPECT_EQ(cellText(header, 8, 0), "Units");
    // Rows are looked up by name in column 0, and the value stands in column 2. The 2000
    // microseconds are the fixture's interval of 2 ms.
    EXPECT_EQ(cellText(header, rowOf(header, "Samples per trace"), 2), "50");
    EXPECT_EQ(cellText(header, rowOf(header, "Sample interval (micro)"), 2), "2000");

    EXPECT_EQ(window.m_traceCountLabel->text(), "36");
    auto* raw = window.m_rawTable;
    EXPECT_EQ(headerTexts(raw), (QStringList{"Bytes", "1", "2", "3", "4", "5"}));
    // A trace header has 240 bytes and a 4-byte value can start at any byte that leaves room for
    // it: 240 - 4 + 1 = 237 rows, which overlap.
    ASSERT_EQ(raw->rowCount(), 237);
    EXPECT_EQ(cellText(raw, 0, 0), "1-4");
    EXPECT_EQ(cellText(raw, 1, 0), "2-5");
    const int sx = rowOf(raw, "73-76");
    // Row 0 starts at byte 1, so the value starting at byte 73 is in row 72.
    ASSERT_EQ(sx, 72);
    // The first five traces belong to the first shot and share its source position. The header
    // stores the coordinate times 100 as an integer.
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(cellText(raw, sx, t + 1), QString::number(std::llround(fixtureSourceX(0) * 100)));
    EXPECT_EQ(cellText(raw, rowOf(raw, "69-72"), 1), QString::number(-6488164));

    window.resize(1400, 800);
    const QImage image = showAndGrab(&window, "segy-window-open");
    // The markup was checked above; this makes sure that the colour really reaches the screen.
    EXPECT_TRUE(anyPixel(image, rectIn(window.m_fileLabel, &window), isBlue)) << "no blue text in the file label";
    // The viewport's rectangle is relative to the list, so it is moved by the list's position in
    // the window to match the picture.
    const QRect list = window.m_ebcdicList->viewport()->geometry().translated(
        window.m_ebcdicList->mapTo(&window, QPoint(0, 0)));
    expectDrawn(image, list, window.m_ebcdicList->viewport()->palette().color(QPalette::Base));

    // The same file again reloads everything and leaves the map alone.
    window.m_dictionary->addPrestack();
    const size_t entries = window.m_dictionary->size();
    // The list is emptied by hand, so that 40 lines afterwards prove a real reload and not
    // leftovers.
    window.m_ebcdicList->clear();
    openThrough(window, fixture);
    EXPECT_EQ(window.m_ebcdicList->count(), 40);
    EXPECT_EQ(window.m_dictionary->size(), entries);
}

TEST_F(SegyWindow, CancelledOpenChangesNothing)
{
    SegyWidget window(false, false);
    openThrough(window, fixture);
    // Comparing with the text from the first open shows that a cancelled dialog keeps the earlier
    // file.
    const QString label = window.m_fileLabel->text();
    ModalDriver driver;
    driver.expect("Select SEG-Y file", cancel());
    window.open();
    driver.finish();
    EXPECT_EQ(window.m_fileLabel->text(), label);
    EXPECT_EQ(window.m_traceCountLabel->text(), "36");
}

TEST_F(SegyWindow, FirstTraceFieldAndValueTypeCombo)
{
    SegyWidget window(false, false);
    // Before any file: an empty table and no report.
    const Captured before = capture([&] { window.m_rawTypeCombo->setCurrentIndex(1); });
    EXPECT_EQ(before.reports, 0);
    EXPECT_EQ(window.m_rawTable->rowCount(), 0);
    // Back to 4-byte integers, because the row checks after opening expect that type.
    window.m_rawTypeCombo->setCurrentIndex(0);

    EXPECT_EQ(window.m_rawTypeCombo->count(), 4);
    const QStringList items = {"Int32", "Int16", "Float_IBM", "Float_IEEE"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(window.m_rawTypeCombo->itemText(i), items[i]);

    openThrough(window, fixture);
    // The field is held between 1 and 10000000, whatever the number of traces in the file. The
    // last case leaves 3 in the field, and the cell check after the loop relies on it.
    const std::pair<QString, QString> cases[] = {{"0", "1"}, {"abc", "1"}, {"20000000", "10000000"}, {"3", "3"}};
    for (const auto& [in, out] : cases) {
        setFirst(window, in);
        EXPECT_EQ(window.m_firstTraceEdit->text(), out) << in.toStdString();
    }
    // From trace 3 the columns are still named 1..5 and hold the traces 3..7.
    EXPECT_EQ(cellText(window.m_rawTable, 24, 1), "3");
    // Trace 37 is one past the end of the 36. No trace column is left, but the byte ranges stay
    // listed.
    setFirst(window, "37");
    EXPECT_EQ(window.m_rawTable->columnCount(), 1);
    EXPECT_EQ(window.m_rawTable->rowCount(), 237);

    setFirst(window, "1");
    window.m_rawTypeCombo->setCurrentIndex(1);
    // A 2-byte value has two more places to start in the 240 bytes: 240 - 2 + 1 = 239 rows.
    ASSERT_EQ(window.m_rawTable->rowCount(), 239);
    EXPECT_EQ(cellText(window.m_rawTable, 0, 0), "1-2");
    EXPECT_EQ(cellText(window.m_rawTable, 1, 0), "2-3");
    EXPECT_EQ(cellText(window.m_rawTable, rowOf(window.m_rawTable, "157-158"), 1), "2026");
}

TEST_F(SegyWindow, DamagedAndUnusualFiles)
{
    // One window takes all the files in turn, so each step also shows that nothing is left over
    // from the file before.
    SegyWidget window(false, false);
    const std::string shortFile = (dir / "short.sgy").string();
    {
        std::ofstream out(shortFile, std::ios::binary);
        out << std::string(100, 'x');
    }
    const Captured c = capture([&] { openThrough(window, shortFile); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("File too short")) << c.out;
    EXPECT_TRUE(window.m_fileLabel->text().contains(QString::fromStdString(shortFile)));
    EXPECT_EQ(window.m_traceCountLabel->text(), "0");
    EXPECT_EQ(window.m_rawTable->rowCount(), 0);

    // A header the reader rejects leaves it without a file name, and the window without a path.
    const std::string zeros = (dir / "zeros.sgy").string();
    {
        std::ofstream out(zeros, std::ios::binary);
        // 4000 bytes are more than the 3600 of the file headers, so the file is not turned down
        // for its length and the reader gets as far as parsing them.
        out << std::string(4000, '\0');
    }
    const Captured z = capture([&] { openThrough(window, zeros); });
    EXPECT_TRUE(z.has("Failed to correctly parse header bytes")) << z.out;
    EXPECT_EQ(window.m_prestackDatabasePath, "");
    EXPECT_EQ(window.m_traceCountLabel->text(), "0");

    // The listing keeps the signed 16-bit word: 40 ms is 40000 micro.
    const std::string slow = (dir / "slow.sgy").string();
    SegyFixtureSpec spec;
    spec.intervalMs = 40.0f;
    ASSERT_TRUE(writeSegyFixture(slow, spec));
    openThrough(window, slow);
    // 40000 does not fit a signed 16-bit word, whose largest value is 32767, so it reads as 40000
    // - 65536 = -25536.
    EXPECT_EQ(cellText(window.m_fileHeaderTable, rowOf(window.m_fileHeaderTable, "Sample interval (micro)"), 2), "-25536");

    // Outside text goes into the label literally.
    std::filesystem::create_directories(dir / "<b>&");
    const std::string odd = (dir / "<b>&" / "f.sgy").string();
    ASSERT_TRUE(writeSegyFixture(odd));
    openThrough(window, odd);
    // The label holds markup, so the brackets and the ampersand of the folder name must be
    // escaped, or the name would be taken for a bold tag and vanish from the shown path.
    EXPECT_TRUE(window.m_fileLabel->text().contains("&lt;b&gt;&amp;"));
    EXPECT_FALSE(window.m_fileLabel->text().contains("<b>"));
}

TEST_F(SegyWindow, MenusInOrderAndSyntheticDialog)
{
    SegyWidget window(false, false);
    QMenu* exportMenu = nullptr;
    QMenu* syntheticMenu = nullptr;
    // The buttons are found by their text, so renaming one leaves its menu pointer null and stops
    // the test at the checks below.
    for (auto* button : window.findChildren<QPushButton*>()) {
        if (button->text() == "Export options")
            exportMenu = button->menu();
        if (button->text() == "Synthetic generation")
            syntheticMenu = button->menu();
    }
    ASSERT_NE(exportMenu, nullptr);
    ASSERT_NE(syntheticMenu, nullptr);
    QStringList exports, synthetics;
    for (auto* a : exportMenu->actions())
        exports << a->text();
    for (auto* a : syntheticMenu->actions())
        synthetics << a->text();
    EXPECT_EQ(exports, (QStringList{"Export small portion", "Break SEG-Y into equal segments",
                                    "Break SEG-Y into equal segments - shot order", "Convert into numpz",
                                    "Create SEGY filtered using header", "Break into multiple segy files using two headers",
                                    "Generate SQLite prestack storage database file"}));
    EXPECT_EQ(synthetics, (QStringList{"Create 3D synthetic", "Create collection of random synthetic 2D lines"}));

    // The recorder must be in place before the action is triggered, so that any start would be
    // noted. Cancelling the dialog has to leave its list empty.
    RecordingStarter starter;
    ModalDriver driver;
    driver.press("Generate synthetic picks", "Cancel");
    // Index 0 is the 3D synthetic entry, as the order checked just above guarantees.
    syntheticMenu->actions()[0]->trigger();
    driver.finish();
    EXPECT_TRUE(starter.starts().empty());
}

TEST_F(SegyWindow, ScanHeaderRanges)
{
    SegyWidget window(false, false);
    auto* scan = window.m_scanWidget;
    // Before any file: four empty tables, nothing read, nothing reported.
    const Captured none = capture([&] { EXPECT_TRUE(scanAndWait(scan)); });
    EXPECT_EQ(none.reports, 0);
    for (auto* t : scan->m_tables)
        EXPECT_EQ(t->rowCount(), 0);

    // A count below the minimum is raised to 100, and text that is no number gives 100000. The
    // scan also finishes without an open file. The 100000 stays in the field and covers all 36
    // traces of the fixture opened next.
    const std::pair<QString, QString> counts[] = {{"5", "100"}, {"abc", "100000"}};
    for (const auto& [in, out] : counts) {
        scan->m_countEdit->setText(in);
        EXPECT_TRUE(scanAndWait(scan));
        EXPECT_EQ(scan->m_countEdit->text(), out);
    }

    openThrough(window, fixture);
    window.setCurrentIndex(1);
    StallMeter meter;
    EXPECT_LT(meter.measure([&] { ASSERT_TRUE(scanAndWait(scan)); }), 200);
    // The first table holds 2-byte values and has 239 starting bytes; the other three hold 4-byte
    // values and have 237.
    const int rows[] = {239, 237, 237, 237};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scan->m_tables[i]->rowCount(), rows[i]);
    auto* int32 = scan->m_tables[1];
    const int sx = rowOf(int32, "73-76");
    // Column 1 is the smallest value and column 2 the largest. Over three shots these are the
    // sources with index 0 and 2.
    EXPECT_EQ(cellText(int32, sx, 1), QString::number(std::llround(fixtureSourceX(0) * 100)));
    EXPECT_EQ(cellText(int32, sx, 2), QString::number(std::llround(fixtureSourceX(2) * 100)));
    EXPECT_EQ(cellText(scan->m_tables[0], rowOf(scan->m_tables[0], "41-42"), 1),
              cellText(scan->m_tables[0], rowOf(scan->m_tables[0], "41-42"), 2));
    // These bytes are the same in all traces, so smallest and largest must agree however the bytes
    // are decoded. Table 0 is checked separately because its rows are named by two bytes.
    for (int i = 1; i < 4; ++i) {
        const int r = rowOf(scan->m_tables[i], "41-44");
        EXPECT_EQ(cellText(scan->m_tables[i], r, 1), cellText(scan->m_tables[i], r, 2)) << i;
    }

    window.resize(1400, 800);
    const QImage image = showAndGrab(&window, "segy-window-scan");
    const QRect table = int32->viewport()->geometry().translated(int32->mapTo(&window, QPoint(0, 0)));
    expectDrawn(image, table, int32->viewport()->palette().color(QPalette::Base));

    // segyio finds the same ranges.
    const std::string script = R"(
import sys, segyio
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    for b in (1, 25, 73, 77, 81, 85):
        v = f.attributes(b)[:]
        print(b, int(v.min()), int(v.max()))
)";
    // Starts at a value other than 0, so a status that is never filled in fails the check.
    int status = -1;
    std::istringstream out(runProgram({"/usr/bin/python3", "-c", script, fixture}, &status));
    ASSERT_EQ(status, 0);
    int byte = 0;
    long long lo = 0, hi = 0;
    int seen = 0;
    while (out >> byte >> lo >> hi) {
        // The script prints the first byte of a field; 73 becomes the row name "73-76".
        const int r = rowOf(int32, QString("%1-%2").arg(byte).arg(byte + 3));
        EXPECT_EQ(cellText(int32, r, 1), QString::number(lo)) << byte;
        EXPECT_EQ(cellText(int32, r, 2), QString::number(hi)) << byte;
        ++seen;
    }
    // Without this count, a script that printed nothing would pass, as the loop would not run at
    // all.
    EXPECT_EQ(seen, 6);

    // Another file does not rescan.
    const QString before = cellText(int32, sx, 2);
    const std::string other = (dir / "other.sgy").string();
    SegyFixtureSpec spec;
    // With one shot the source with index 2 is gone. It gave the largest value in this row, so
    // this is the cell where an unwanted rescan would show.
    spec.shots = 1;
    ASSERT_TRUE(writeSegyFixture(other, spec));
    openThrough(window, other);
    EXPECT_EQ(cellText(int32, sx, 2), before);
}

TEST_F(SegyWindow, ScanRunsOnAWorkerAndClosingTheWindowStopsIt)
{
    // Held by a pointer so that the window can be destroyed in the middle of the test.
    auto window = std::make_unique<SegyWidget>(false, false);
    openThrough(*window, fixture);
    auto* scan = window->m_scanWidget;
    // A holder of its own keeps the reader, and the mutex in it, alive after the window is gone.
    auto segy = window->m_segy;

    // While the reader is busy elsewhere the button returns at once, disabled; a second press
    // starts nothing; the tables come on the interface thread once the reader is free.
    std::atomic<bool> release{false};
    std::vector<QThread*> shownOn;
    // The lambda has no receiver object, so it runs directly on the thread that emits the signal.
    // That makes the recorded thread the one that really showed the tables.
    QObject::connect(scan, &SegyScanRawHeaderWidget::scanned, [&] { shownOn.push_back(QThread::currentThread()); });
    {
        ReaderHold hold(segy->m_mutex, [&] { return release.load(); });
        scan->m_scanButton->click();
        EXPECT_TRUE(scan->scanning());
        EXPECT_FALSE(scan->m_scanButton->isEnabled());
        // A click on the disabled button would do nothing by itself, so the method is called
        // directly to test its own guard.
        scan->scan();
        // Gives a result that was wrongly handed over a chance to arrive before the tables are
        // checked for being empty.
        QCoreApplication::processEvents();
        EXPECT_EQ(scan->m_tables[1]->rowCount(), 0);
        EXPECT_TRUE(shownOn.empty());
        // Must come before the closing brace, where the destructor of hold waits for this flag.
        release = true;
    }
    QSignalSpy shown(scan, &SegyScanRawHeaderWidget::scanned);
    // The result may already have arrived, and wait() would not see it again, so the recorded list
    // is checked first.
    ASSERT_TRUE(shownOn.size() == 1 || shown.wait(60000));
    ASSERT_EQ(shownOn.size(), 1u);
    EXPECT_EQ(shownOn[0], QCoreApplication::instance()->thread());
    EXPECT_FALSE(scan->scanning());
    EXPECT_TRUE(scan->m_scanButton->isEnabled());
    EXPECT_EQ(scan->m_tables[1]->rowCount(), 237);
    // A second scan's result could still be queued; handling the events lets it show up in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownOn.size(), 1u) << "the second press scanned again";

    // Closing the window mid-scan: the worker stops at its next trace, nothing reaches the gone
    // window, and the reader is left whole for its other holders.
    // The worker holds the stop flag, not the window: the hold reads the flag after the window
    // has gone, and the window's result, handed over once the worker ends, finds no window.
    segy->m_rangeInt32.reset();
    std::vector<bool> delivered;
    WorkerRun::setResultHook([&](bool to) { delivered.push_back(to); });
    {
        // The flag is copied out of the scan widget, because that widget is destroyed while hold
        // still reads the flag.
        const auto stop = scan->m_stop;
        ReaderHold hold(segy->m_mutex, [stop] { return stop->load(); });
        scan->m_scanButton->click();
        ASSERT_TRUE(scan->scanning());
        // The worker is still waiting for the mutex here. Destroying the window sets the stop
        // flag, hold then lets go, and the worker finds the flag set when it gets the reader.
        window.reset();
    }
    // Both conditions are needed: the worker has to end, and the hand-over of its result has to
    // have been tried. qWaitFor keeps handling events meanwhile, which the hand-over depends on.
    const bool ended = QTest::qWaitFor([&] { return WorkerRun::running() == 0 && !delivered.empty(); }, 60000);
    // The hook refers to a local list, so it is taken out before the ASSERT below can leave the
    // test.
    WorkerRun::setResultHook({});
    ASSERT_TRUE(ended);
    // Exactly one hand-over, and it found no window.
    EXPECT_EQ(delivered, std::vector<bool>{false});
    std::lock_guard<std::recursive_mutex> lock(segy->m_mutex);
    ASSERT_TRUE(segy->m_rangeInt32);
    // Row 72 holds the four bytes from 73 and column 2 the largest value; a 0 there means that no
    // trace was added to the range.
    EXPECT_EQ(segy->m_rangeInt32->getInt32(72, 2), 0) << "the scan went on after the window closed";
    EXPECT_TRUE(segy->fileOkay());
}

// A file that is not SEG-Y, one too short for the file headers, and a cut copy: the window says
// which and why in red, where it showed only blank panes and a count of 0 before.
TEST_F(SegyWindow, SaysWhenAFileIsNotSegyOrCutShort)
{
    const std::string text = (dir / "notes.sgy").string();
    {
        std::ofstream out(text);
        // 200 lines of more than 50 characters exceed the 3600 header bytes, so this file fails on
        // its content and not on its length.
        for (int i = 0; i < 200; ++i)
            out << "This is a text file, line " << i << ", not seismic data at all.\n";
    }
    const std::string tiny = (dir / "tiny.sgy").string();
    // The unnamed stream is closed at the end of the statement, so the five bytes are on disk
    // before the file is opened.
    std::ofstream(tiny) << "short";
    const std::string cut = (dir / "cut.sgy").string();
    {
        std::ifstream in(fixture, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A trace takes 240 + 50 × 4 = 440 bytes. Cutting 100 leaves 340 bytes of trace 36, and 35
        // whole traces before it.
        bytes.resize(bytes.size() - 100);
        std::ofstream(cut, std::ios::binary) << bytes;
    }
    struct Case {
        std::string path;
        QString says;
        QString count;
    };
    // The whole fixture comes last, so its case also proves that the red message of the file
    // before it is cleared.
    const std::vector<Case> cases = {
        {text, "is not a SEG-Y file that can be read: Failed to correctly parse header bytes", "0"},
        {tiny, "is not a SEG-Y file that can be read: only 5 bytes, not more than the 3600 bytes of the SEG-Y file headers", "0"},
        {cut, "is cut short: file ends inside trace 36: 340 of 440 bytes; the 35 whole traces before it are read, the "
              "340 bytes of trace 36 are not", "35"},
        {fixture, "", "36"},
    };
    SegyWidget window(false, false);
    window.resize(1400, 900);
    for (const Case& c : cases) {
        // The reports are caught here and not looked at; this test is about what the window itself
        // says.
        capture([&] { openThrough(window, c.path); });
        const QString label = window.m_fileLabel->text();
        EXPECT_EQ(window.m_traceCountLabel->text(), c.count) << c.path;
        const QImage image = showAndGrab(&window, "segy-file-state");
        const QRect rect = rectIn(window.m_fileLabel, &window);
        if (c.says.isEmpty()) {
            EXPECT_TRUE(label.contains("blue")) << label.toStdString();
            EXPECT_FALSE(label.contains("is not a SEG-Y file")) << label.toStdString();
            // Blue must be there and red must be gone, as seen in the picture and not just in the
            // label's markup.
            EXPECT_TRUE(anyPixel(image, rect, isBlue));
            EXPECT_FALSE(anyPixel(image, rect, isRed));
            continue;
        }
        EXPECT_TRUE(label.contains(c.says)) << label.toStdString();
        EXPECT_TRUE(label.contains(QString::fromStdString(c.path))) << label.toStdString();
        EXPECT_TRUE(anyPixel(image, rect, isRed)) << c.path;
    }
}
