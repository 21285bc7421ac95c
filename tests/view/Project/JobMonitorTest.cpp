// The job monitor: rows from job-update events of this user's jobs in the order their PIDs first
// reported, the view following new rows, the selected-PID field, and stopping a job, which only a
// listed job program of this user allows.

#include "Capture.h"
#include "FileContents.h"
#include "JobTestSupport.h"
#include "ReceiverPort.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Job/Job_Launch.h"
#include "Job/QtUDP_Sender.h"
#include "Project/JobMonitorWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <csignal>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

const char* const kKeys[] = {"JobName", "PID",    "Type",      "Merge_Name", "ModelName",   "Status",
                             "Current", "Result", "StartDate", "EndDate",    "ElapsedTime", "Percent"};

// A full status of the job: every key's value is its name followed by the tag.
std::shared_ptr<DataStore> status(const std::string& pid, const std::string& tag)
{
    auto ds = DataStore::instance();
    for (const char* key : kKeys)
        ds->value_put(key, std::string(key) + tag);
    ds->value_put(Job_Strings::PID, pid);
    return ds;
}

std::vector<std::string> row(JobMonitorWidget& w, size_t r)
{
    std::vector<std::string> cells;
    for (size_t c = 0; c < w.m_table->column_count(); ++c)
        cells.push_back(w.m_table->getString(r, c));
    return cells;
}

std::vector<std::string> pids(JobMonitorWidget& w)
{
    std::vector<std::string> list;
    for (size_t r = 0; r < w.m_table->row_count(); ++r)
        list.push_back(w.m_table->getString(r, 1));
    return list;
}

QPushButton* button(QWidget& w, const QString& text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void clickRow(JobMonitorWidget& w, int r)
{
    SimpleTableWidget* t = w.m_tableWidget;
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                      QPoint(t->columnViewportPosition(0) + 5, t->rowViewportPosition(r) + t->rowHeight(r) / 2));
}

// A copy of the stand-in under the job runner's name, which it then runs as.
fs::path jobProgram(const TempDir& dir)
{
    const fs::path program = dir / "Quandor_SingleCPU";
    fs::copy_file(standinPath().toStdString(), program);
    return program;
}

// Starts the program as a child; with wait it stays until it is signalled. Returns its process
// id once the program has written its record, so it is known to run (or, without wait, to end).
void startJob(QProcess& process, const fs::path& program, const TempDir& record, bool wait, qint64& pid)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUANDOR_STANDIN_RECORD", QString::fromStdString(record.str()));
    if (wait)
        env.insert("QUANDOR_STANDIN_WAIT", "1");
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(program.string()), QStringList());
    ASSERT_TRUE(process.waitForStarted(20000));
    pid = process.processId();
    StandinRecord seen;
    ASSERT_TRUE(waitForStandinRecord(record.path(), seen));
}

// Owner lookup for tests whose events name made-up PIDs: every one runs as this user.
int64_t everyPidIsMine(long)
{
    return static_cast<int64_t>(::getuid());
}

} // namespace

TEST(JobMonitor, RowsKeepTheOrderInWhichTheirJobsFirstReported)
{
    receiverPort();
    JobMonitorWidget w;
    w.m_ownerOf = everyPidIsMine;
    w.resize(900, 300);
    std::vector<std::string> headers;
    for (size_t c = 0; c < w.m_table->column_count(); ++c)
        headers.push_back(w.m_table->column_name(c));
    EXPECT_EQ(headers,
              (std::vector<std::string>{"Name", "PID", "Type", "Merge", "Model", "Status", "Process", "Result",
                                        "Start date", "End date", "Run time", "Percent", "Reason"}));

    // Real job-update datagrams reach the widget through the event receiver.
    for (const char* pid : {"300", "20", "1000"})
        QtUDP_Sender::singleton().send_jobupdate(status(pid, "1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.m_table->row_count() == 3; }, 10000));
    EXPECT_EQ(pids(w), (std::vector<std::string>{"300", "20", "1000"}));
    QTest::mouseClick(button(w, "Reload table"), Qt::LeftButton);
    EXPECT_EQ(pids(w), (std::vector<std::string>{"300", "20", "1000"}));

    // A second status of 300 overwrites every cell of its row; the others stay.
    w.ipc_jobupdate(status("300", "2"));
    std::vector<std::string> second;
    for (const char* key : kKeys)
        second.push_back(std::string(key) + "2");
    second[1] = "300";
    second.push_back(""); // not failed: no reason
    EXPECT_EQ(row(w, 0), second);
    EXPECT_EQ(row(w, 1)[0], "JobName1");

    // Missing name and model; PIDs are matched as text.
    auto bare = DataStore::instance();
    bare->value_put(Job_Strings::PID, "0123");
    w.ipc_jobupdate(bare);
    w.ipc_jobupdate(status("123", "3"));
    w.ipc_jobupdate(nullptr);
    w.ipc_jobupdate(DataStore::instance()); // no PID: dropped
    ASSERT_EQ(w.m_table->row_count(), 5u);
    EXPECT_EQ(row(w, 3)[0], "Error");
    EXPECT_EQ(row(w, 3)[4], "");
    EXPECT_EQ(row(w, 4)[1], "123");
    EXPECT_EQ(w.m_tableWidget->rowCount(), 5);
    EXPECT_EQ(w.m_tableWidget->item(4, 1)->text(), "123");

    const QImage image = showAndGrab(&w, "job_rows");
    const QPoint cell = w.m_tableWidget->viewport()->mapTo(&w, QPoint(0, w.m_tableWidget->rowViewportPosition(0)));
    expectDrawn(image, QRect(cell, QSize(w.m_tableWidget->columnWidth(0), w.m_tableWidget->rowHeight(0))),
                image.pixelColor(cell + QPoint(1, 1)));

    const Captured c = capture([&] { clickRow(w, 2); });
    EXPECT_NE(c.out.find("JobMonitorWidget::handleItemClicked r = 2"), std::string::npos) << c.out;
    EXPECT_EQ(w.m_pidEdit->text(), "1000");
}

TEST(JobMonitor, KillFieldIsCheckedBeforeAnythingElse)
{
    receiverPort();
    JobMonitorWidget w;
    w.m_ownerOf = everyPidIsMine;
    w.ipc_jobupdate(status("9999999", "1"));
    showAndGrab(&w, "kill_field");
    // As shown: no process has that id, so the row says its job ended without a result.
    const std::vector<std::string> shown = row(w, 0);
    EXPECT_EQ(shown[5], JobMonitorWidget::EndedWithoutResult);
    struct Case {
        QString typed;
        QString field;
        bool box;
    };
    const Case cases[] = {{"", "-9999", false}, {"abc", "-9999", false}, {"0", "0", false}, {"-5", "-5", false},
                          {"12345678", "9999999", true}};
    for (const Case& k : cases) {
        w.m_pidEdit->setText(k.typed);
        ModalDriver driver;
        if (k.box)
            // 9999999 is listed, yet no such process can run: refused before any question.
            driver.press("Delete process", "OK", [](QWidget* box) {
                const QString text = ModalDriver::titleOrText(box);
                EXPECT_TRUE(text.contains("9999999")) << text.toStdString();
                EXPECT_FALSE(text.contains("OK to delete")) << text.toStdString();
            });
        QTest::mouseClick(button(w, "Kill Selected PID"), Qt::LeftButton);
        driver.finish();
        EXPECT_EQ(w.m_pidEdit->text(), k.field) << k.typed.toStdString();
        EXPECT_EQ(row(w, 0), shown);
    }
}

TEST(JobMonitor, YesStopsAListedJobOfThisUser)
{
    receiverPort();
    TempDir dir, record;
    QProcess job;
    qint64 jobPid = 0;
    startJob(job, jobProgram(dir), record, true, jobPid);
    const std::string pid = std::to_string(jobPid);

    JobMonitorWidget w;
    w.m_ownerOf = everyPidIsMine;
    auto running = status(pid, "1");
    running->value_put(Job_Strings::Type, "Local");
    running->value_put(Job_Strings::Status, "Running");
    w.ipc_jobupdate(status("77", "1"));
    w.ipc_jobupdate(running);
    showAndGrab(&w, "before_kill");
    clickRow(w, 1);
    ASSERT_EQ(w.m_pidEdit->text().toStdString(), pid);

    // No leaves it running; Yes ends it.
    ModalDriver no;
    no.press("OK to delete process " + QString::fromStdString(pid) + "?", "No");
    QTest::mouseClick(button(w, "Kill Selected PID"), Qt::LeftButton);
    no.finish();
    EXPECT_EQ(job.state(), QProcess::Running);
    EXPECT_EQ(row(w, 1)[5], "Running");

    ModalDriver yes;
    yes.press("OK to delete process " + QString::fromStdString(pid) + "?", "Yes");
    QTest::mouseClick(button(w, "Kill Selected PID"), Qt::LeftButton);
    yes.finish();
    ASSERT_TRUE(job.waitForFinished(20000));
    EXPECT_EQ(job.exitStatus(), QProcess::CrashExit);
    const std::vector<std::string> cells = row(w, 1);
    EXPECT_EQ((std::vector<std::string>{cells[5], cells[6], cells[7], cells[11]}),
              (std::vector<std::string>{"Halted", "Halted", "Halted", "0"}));
    EXPECT_EQ(row(w, 0)[5], "Status1");
    showAndGrab(&w, "after_kill");

    // The next reload finds the process gone without its last status, and says so.
    w.refresh();
    EXPECT_EQ(row(w, 1)[5], JobMonitorWidget::EndedWithoutResult);
}

TEST(JobMonitor, RefusesAnyProcessButAListedLiveJobProgram)
{
    receiverPort();
    TempDir dir, record;
    QProcess sleeper;
    sleeper.start("sleep", {"600"});
    ASSERT_TRUE(sleeper.waitForStarted(20000));
    QProcess ended;
    qint64 endedPid = 0;
    startJob(ended, jobProgram(dir), record, false, endedPid);
    ASSERT_TRUE(ended.state() == QProcess::NotRunning || ended.waitForFinished(20000));

    JobMonitorWidget w;
    // The ended job is listed as if it had been seen running; stopping it still checks /proc.
    w.m_ownerOf = everyPidIsMine;
    w.ipc_jobupdate(status(std::to_string(sleeper.processId()), "1"));
    w.ipc_jobupdate(status(std::to_string(endedPid), "2"));
    const std::vector<std::string> before0 = row(w, 0), before1 = row(w, 1);
    struct Case {
        qint64 pid;
        const char* reason;
    };
    const Case cases[] = {{sleeper.processId(), "is not a Quandor job"},
                          {endedPid, "has already ended"},
                          {sleeper.processId() + 1000000, "No listed job"}};
    for (const Case& k : cases) {
        w.m_pidEdit->setText(QString::number(k.pid));
        ModalDriver driver;
        driver.press("Delete process", "OK", [&](QWidget* box) {
            const QString text = ModalDriver::titleOrText(box);
            EXPECT_TRUE(text.contains(k.reason)) << text.toStdString();
        });
        QTest::mouseClick(button(w, "Kill Selected PID"), Qt::LeftButton);
        driver.finish();
        EXPECT_EQ(driver.answered(), 1);
    }
    EXPECT_EQ(sleeper.state(), QProcess::Running);
    EXPECT_EQ(row(w, 0), before0);
    EXPECT_EQ(row(w, 1), before1);
    sleeper.kill();
    sleeper.waitForFinished(20000);
}

// Jobs run as real processes: one killed from outside (kill -9) while it reported "Running 95",
// one still running, one that sent its last status and ended. At "Reload table" only the killed
// one says that it ended without a result; one killed while the table was out of sight says so
// once the table is shown again.
TEST(JobMonitor, AJobKilledFromOutsideSaysItEndedWithoutAResult)
{
    receiverPort();
    TempDir dir, killedRecord, liveRecord, doneRecord;
    const fs::path program = jobProgram(dir);
    QProcess killed, live, done;
    qint64 killedPid = 0, livePid = 0, donePid = 0;
    startJob(killed, program, killedRecord, true, killedPid);
    startJob(live, program, liveRecord, true, livePid);
    startJob(done, program, doneRecord, true, donePid);

    JobMonitorWidget w;
    w.resize(1100, 300);
    const auto report = [&](qint64 pid, const char* state) {
        auto s = status(std::to_string(pid), "1");
        s->value_put(Job_Strings::Status, state);
        s->value_put(Job_Strings::Percent, "95.000000");
        s->value_put(Job_Strings::Result, "");
        w.ipc_jobupdate(s);
    };
    report(killedPid, "Running");
    report(livePid, "Running");
    report(donePid, "Running");
    ASSERT_EQ(w.m_table->row_count(), 3u);
    report(donePid, "Finished");
    done.terminate();
    ASSERT_TRUE(done.waitForFinished(20000));
    QTest::mouseClick(button(w, "Reload table"), Qt::LeftButton);
    EXPECT_EQ(row(w, 0)[5], "Running");
    EXPECT_EQ(row(w, 1)[5], "Running");
    EXPECT_EQ(row(w, 2)[5], "Finished");

    // Killed from outside, and gone (reaped): the reload says so; the others stay as they were.
    ASSERT_EQ(::kill(static_cast<pid_t>(killedPid), SIGKILL), 0);
    ASSERT_TRUE(killed.waitForFinished(20000));
    QTest::mouseClick(button(w, "Reload table"), Qt::LeftButton);
    std::vector<std::string> cells = row(w, 0);
    EXPECT_EQ((std::vector<std::string>{cells[1], cells[5], cells[11], cells[12]}),
              (std::vector<std::string>{std::to_string(killedPid), JobMonitorWidget::EndedWithoutResult, "95.000000",
                                        JobMonitorWidget::EndedWithoutResultReason}));
    EXPECT_EQ(row(w, 1)[5], "Running");
    EXPECT_EQ(row(w, 1)[12], "");
    EXPECT_EQ(row(w, 2)[5], "Finished");
    // As the user sees it: the row's status cell holds the words.
    const QImage image = showAndGrab(&w, "ended_without_result");
    SimpleTableWidget* t = w.m_tableWidget;
    EXPECT_EQ(t->item(0, 5)->text().toStdString(), JobMonitorWidget::EndedWithoutResult);
    EXPECT_EQ(t->item(1, 5)->text(), "Running");
    const QPoint cell = t->viewport()->mapTo(&w, QPoint(t->columnViewportPosition(5), t->rowViewportPosition(0)));
    expectDrawn(image, QRect(cell, QSize(t->columnWidth(5), t->rowHeight(0))), image.pixelColor(cell + QPoint(1, 1)));

    // Killed while the table was hidden: shown again, the row says so.
    w.hide();
    ASSERT_EQ(::kill(static_cast<pid_t>(livePid), SIGKILL), 0);
    ASSERT_TRUE(live.waitForFinished(20000));
    EXPECT_EQ(row(w, 1)[5], "Running");
    w.show();
    EXPECT_EQ(row(w, 1)[5], JobMonitorWidget::EndedWithoutResult);
    EXPECT_EQ(t->item(1, 5)->text().toStdString(), JobMonitorWidget::EndedWithoutResult);
    // A later status of the job fills its row again.
    report(livePid, "Running");
    EXPECT_EQ(row(w, 1)[5], "Running");
}

TEST(JobMonitor, ListsOnlyTheJobsThatRunAsThisUser)
{
    receiverPort();
    QProcess mine, foreign, gone;
    for (QProcess* p : {&mine, &foreign, &gone}) {
        p->start("sleep", {"600"});
        ASSERT_TRUE(p->waitForStarted(20000));
    }
    const long minePid = static_cast<long>(mine.processId());
    const long foreignPid = static_cast<long>(foreign.processId());
    const long gonePid = static_cast<long>(gone.processId());
    gone.kill();
    ASSERT_TRUE(gone.waitForFinished(20000));

    JobMonitorWidget w;
    w.resize(900, 300);
    // Every process here runs as one user, so one real process stands for another user's: the
    // lookup reads /proc for all others.
    const int64_t self = static_cast<int64_t>(::getuid());
    w.m_ownerOf = [&](long pid) { return pid == foreignPid ? self + 1 : JobMonitorWidget::processOwner(pid); };
    EXPECT_EQ(JobMonitorWidget::processOwner(minePid), self);
    EXPECT_EQ(JobMonitorWidget::processOwner(gonePid), -1);

    // Through the event receiver as the jobs send them: another user's job, one whose process had
    // ended before it was seen, then this user's running job.
    auto running = status(std::to_string(minePid), "1");
    running->value_put(Job_Strings::Status, "Running");
    QtUDP_Sender::singleton().send_jobupdate(status(std::to_string(foreignPid), "1"));
    QtUDP_Sender::singleton().send_jobupdate(status(std::to_string(gonePid), "1"));
    QtUDP_Sender::singleton().send_jobupdate(running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.m_table->row_count() >= 1; }, 10000));
    // Events of one sender arrive in order: the two before the listed one were seen and dropped.
    EXPECT_EQ(pids(w), (std::vector<std::string>{std::to_string(minePid)}));

    // Not PIDs at all: nothing to check them against.
    for (const char* text : {"", "abc", "-5", "0"})
        w.ipc_jobupdate(status(text, "1"));
    EXPECT_EQ(pids(w), (std::vector<std::string>{std::to_string(minePid)}));

    // The listed job's last word after its process has ended still reaches its row; the foreign
    // job's never makes one.
    mine.kill();
    ASSERT_TRUE(mine.waitForFinished(20000));
    auto finished = status(std::to_string(minePid), "2");
    finished->value_put(Job_Strings::Status, "Finished");
    w.ipc_jobupdate(finished);
    w.ipc_jobupdate(status(std::to_string(foreignPid), "2"));
    ASSERT_EQ(pids(w), (std::vector<std::string>{std::to_string(minePid)}));
    EXPECT_EQ(row(w, 0)[5], "Finished");

    // Once another user's process holds a listed PID, its events leave the row alone.
    w.m_ownerOf = [&](long) { return self + 1; };
    w.ipc_jobupdate(status(std::to_string(minePid), "3"));
    EXPECT_EQ(row(w, 0)[5], "Finished");
    EXPECT_EQ(w.m_tableWidget->rowCount(), 1);

    const QImage image = showAndGrab(&w, "own_jobs");
    const QPoint cell = w.m_tableWidget->viewport()->mapTo(&w, QPoint(w.m_tableWidget->columnViewportPosition(1),
                                                                      w.m_tableWidget->rowViewportPosition(0)));
    expectDrawn(image, QRect(cell, QSize(w.m_tableWidget->columnWidth(1), w.m_tableWidget->rowHeight(0))),
                image.pixelColor(cell + QPoint(1, 1)));
    foreign.kill();
    foreign.waitForFinished(20000);
}

TEST(JobMonitor, TheViewFollowsNewRowsAndStaysForUpdates)
{
    receiverPort();
    JobMonitorWidget w;
    w.m_ownerOf = everyPidIsMine;
    w.resize(700, 220);
    showAndGrab(&w, "empty");
    SimpleTableWidget* t = w.m_tableWidget;
    // The row is inside the viewport, whole.
    const auto inView = [&](int r) {
        const int top = t->rowViewportPosition(r);
        return top >= 0 && top + t->rowHeight(r) <= t->viewport()->height();
    };
    for (int n = 0; n < 40; ++n) {
        w.ipc_jobupdate(status(std::to_string(1000 + n), "1"));
        ASSERT_TRUE(inView(n)) << "row " << n;
    }
    ASSERT_FALSE(inView(0));
    const int bottom = t->verticalScrollBar()->value();
    EXPECT_GT(bottom, 0);

    // A new status of a row out of view does not pull the view away from the newest rows.
    w.ipc_jobupdate(status("1000", "2"));
    EXPECT_EQ(t->verticalScrollBar()->value(), bottom);
    EXPECT_EQ(row(w, 0)[0], "JobName2");
    EXPECT_TRUE(inView(39));

    // The picture shows the newest row's PID: its cell has text, and it is the last job's.
    const QImage image = showAndGrab(&w, "newest_row");
    const QPoint cell = t->viewport()->mapTo(&w, QPoint(t->columnViewportPosition(1), t->rowViewportPosition(39)));
    expectDrawn(image, QRect(cell, QSize(t->columnWidth(1), t->rowHeight(39))), image.pixelColor(cell + QPoint(1, 1)));
    EXPECT_EQ(t->item(39, 1)->text(), "1039");
}

// What the reason cell takes from a status: the failure path's reason, else the last comment,
// and nothing for a job that has not failed.
TEST(JobMonitor, TheReasonCellOfAFailedJob)
{
    receiverPort();
    struct Case {
        const char* status;
        const char* result;
        const char* current;
        std::vector<std::string> comments;
        const char* reason;
    };
    const Case cases[] = {
        {"Finished", "Failed", "", {"cannot read SEG-Y file: /x/a.sgy", "no readable SEG-Y file"}, "no readable SEG-Y file"},
        {"Finished", "Failed", "exception: boom", {"an earlier note"}, "exception: boom"},
        {"Running", "Failed", "reading traces", {"file ends inside trace 4"}, "file ends inside trace 4"},
        {"Finished", "Failed", "", {}, ""},
        {"Finished", "Success", "", {"is cut short"}, ""},
        {"Running", "", "reading traces", {"a note"}, ""},
    };
    JobMonitorWidget w;
    w.m_ownerOf = everyPidIsMine;
    int pid = 500;
    for (const Case& k : cases) {
        auto s = status(std::to_string(pid++), "1");
        s->value_put(Job_Strings::Status, k.status);
        s->value_put(Job_Strings::Result, k.result);
        s->value_put(Job_Strings::Current, k.current);
        s->list_put(Job_Strings::Comments, k.comments);
        w.ipc_jobupdate(s);
        EXPECT_EQ(row(w, w.m_table->row_count() - 1)[12], k.reason) << k.status << " " << k.result;
    }
    EXPECT_EQ(w.m_tableWidget->item(0, 12)->text(), "no readable SEG-Y file");
}

#ifdef QUANDOR_RUNNER
// A failed import run by the built runner as a window starts it: its row says why, and a double
// click on the row opens the summary the runner wrote.
TEST(JobMonitor, AFailedImportShowsItsReasonAndOpensItsSummary)
{
    receiverPort();
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    const std::string missing = (root / "missing.sgy").string();
    RunnerResult run;
    {
        // The runner's datagrams are read here, then given to the monitor in their order.
        const std::string receiver = std::getenv("QUANDOR_EVENT_DESTINATION");
        {
            EventReader reader;
            ASSERT_TRUE(reader.m_bound);
            auto data = DataStore::instance();
            data->value_put("ClassName", "SegyImportHDF5");
            data->list_put("Files", {missing});
            data->value_put("leMergeName", "gone");
            data->value_put("cmbQuandorData", root.string());
            run = runRunner(data, reader);
        }
        ::setenv("QUANDOR_EVENT_DESTINATION", receiver.c_str(), 1);
    }
    ASSERT_EQ(run.status, 1) << run.out;
    std::vector<fs::path> summaries;
    for (const auto& entry : fs::recursive_directory_iterator(root / "JobFiles"))
        if (entry.path().filename().string().rfind("SegyImportHDF5_", 0) == 0 && entry.path().extension() == ".txt")
            summaries.push_back(entry.path());
    ASSERT_EQ(summaries.size(), 1u);
    std::ifstream in(summaries[0], std::ios::binary);
    const std::string summary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(summary.find("Comment: cannot read SEG-Y file: " + missing), std::string::npos) << summary;

    JobMonitorWidget w;
    w.resize(1000, 300);
    // The runner has ended: it stands for a job that was seen running as this user's.
    w.m_ownerOf = everyPidIsMine;
    size_t updates = 0;
    for (const auto& e : eventsOfType(run.events, "Event_JobUpdate")) {
        w.ipc_jobupdate(e->tree_get("JobData"));
        ++updates;
    }
    ASSERT_GT(updates, 0u);
    ASSERT_EQ(w.m_table->row_count(), 1u);
    const std::vector<std::string> cells = row(w, 0);
    EXPECT_EQ(cells[5], "Finished");
    EXPECT_EQ(cells[7], "Failed");
    EXPECT_EQ(cells[12], "no readable SEG-Y file");

    // The row as the user sees it: the reason's cell is drawn.
    SimpleTableWidget* t = w.m_tableWidget;
    const QImage image = showAndGrab(&w, "failed_row");
    const QPoint cell = t->viewport()->mapTo(&w, QPoint(t->columnViewportPosition(12), t->rowViewportPosition(0)));
    // Beside the result, in view without scrolling.
    EXPECT_EQ(t->columnViewportPosition(12), t->columnViewportPosition(7) + t->columnWidth(7));
    ASSERT_LE(t->columnViewportPosition(12) + t->columnWidth(12), t->viewport()->width());
    expectDrawn(image, QRect(cell, QSize(t->columnWidth(12), t->rowHeight(0))), image.pixelColor(cell + QPoint(1, 1)));

    // A double click on the row opens the summary, whole.
    doubleClick(t->viewport(), QPoint(t->columnViewportPosition(0) + 5, t->rowViewportPosition(0) + t->rowHeight(0) / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.m_summaryWindow && w.m_summaryWindow->isVisible(); }, 10000));
    EXPECT_EQ(w.m_summaryWindow->windowTitle().toStdString(), "Job summary - " + cells[0] + " (PID " + cells[1] + ")");
    EXPECT_EQ(w.m_summaryText->toPlainText().toStdString(), summary);
    const QImage shown = showAndGrab(w.m_summaryWindow, "summary");
    const QPoint text = w.m_summaryText->viewport()->mapTo(w.m_summaryWindow, QPoint(0, 0));
    expectDrawn(shown, QRect(text, QSize(w.m_summaryText->viewport()->width(), 40)), shown.pixelColor(text + QPoint(1, 1)));
    w.m_summaryWindow->close();
}
#endif

// Summaries named by an event are opened only from this user's job files; a job whose summary
// is not written yet says so.
TEST(JobMonitor, SummariesOnlyFromThisUsersJobFiles)
{
    receiverPort();
    const fs::path month = fs::path(QuandorAppData::singleton().path_JobFiles_Current());
    const fs::path written = month / "TestJob_01_02_03_04.txt";
    std::ofstream(written) << "TestJob\nSingle CPU (not MPI)\n";
    const fs::path pending = month / "TestJob_01_02_03_05.txt";
    std::ofstream(pending).flush();
    TempDir outside;
    const fs::path foreign = outside / "TestJob_01_02_03_06.txt";
    std::ofstream(foreign) << "not a summary of this user\n";
    const fs::path escaped = month.parent_path().parent_path() / "escaped.txt";
    std::ofstream(escaped) << "beside the job files\n";

    JobMonitorWidget w;
    w.m_ownerOf = everyPidIsMine;
    struct Case {
        std::string summary;
        const char* box;      // the message expected, or null for the summary window
    };
    const Case cases[] = {
        {written.string(), nullptr},
        {pending.string(), "has been written yet"},
        {"", "has been written yet"},
        {foreign.string(), "is not among this user's job files"},
        {(month / ".." / ".." / "escaped.txt").string(), "is not among this user's job files"},
        {(month / "TestJob_01_02_03_04.ds").string(), "is not among this user's job files"},
    };
    int pid = 700;
    for (const Case& k : cases) {
        auto s = status(std::to_string(pid), "1");
        if (!k.summary.empty())
            s->value_put(Job_Launch::SummaryFileKey, k.summary);
        w.ipc_jobupdate(s);
        const int r = static_cast<int>(w.m_table->row_count()) - 1;
        QPointer<QDialog> before = w.m_summaryWindow;
        ModalDriver driver;
        if (k.box)
            driver.press("Job summary", "OK", [&](QWidget* box) {
                const QString text = ModalDriver::titleOrText(box);
                EXPECT_TRUE(text.contains(QString::fromUtf8(k.box))) << text.toStdString() << " " << k.summary;
                EXPECT_TRUE(text.contains(QString::number(pid))) << text.toStdString();
            });
        w.openSummary(r);
        driver.finish();
        if (k.box) {
            EXPECT_EQ(w.m_summaryWindow, before) << k.summary;
        } else {
            ASSERT_TRUE(w.m_summaryWindow) << k.summary;
            EXPECT_EQ(w.m_summaryText->toPlainText(), "TestJob\nSingle CPU (not MPI)\n");
            w.m_summaryWindow->close();
        }
        ++pid;
    }
}

// Ids wrap: a later job of this user whose process is given the id of an ended job reports into
// that job's row. The earlier job ran as another process (a start /proc no longer shows for the
// id) and was killed from outside; the later one runs as a real job process. The row is judged by
// the run that reported last: "Running" while the later job lives, at "Reload table" and when the
// table is shown again, then "Ended without a result" once it is killed; the later job's row
// opens no summary of the earlier job.
TEST(JobMonitor, ALaterJobGivenTheIdOfAnEndedOneIsJudgedByItsOwnProcess)
{
    receiverPort();
    TempDir dir, laterRecord, otherRecord;
    const fs::path program = jobProgram(dir);
    QProcess later, other;
    qint64 laterPid = 0, otherPid = 0;
    startJob(later, program, laterRecord, true, laterPid);
    startJob(other, program, otherRecord, true, otherPid);
    const std::string pid = std::to_string(laterPid);
    const int64_t laterStart = QuandorFileSystem::process_startTicks(laterPid);
    ASSERT_GT(laterStart, 1);
    const fs::path summary = fs::path(QuandorAppData::singleton().path_JobFiles_Current()) / "Earlier_01_02_03_04.txt";
    std::ofstream(summary) << "the earlier job's summary\n";

    JobMonitorWidget w;
    w.resize(1100, 300);
    const auto report = [&](qint64 id, const char* name, const char* state, const std::string& summaryFile) {
        auto s = status(std::to_string(id), "1");
        s->value_put(Job_Strings::JobName, name);
        s->value_put(Job_Strings::Status, state);
        s->value_put(Job_Strings::Result, "");
        if (!summaryFile.empty())
            s->value_put(Job_Launch::SummaryFileKey, summaryFile);
        w.ipc_jobupdate(s);
    };
    // The earlier job: while it reported, the process with the id had started before the later one.
    w.m_startOf = [&](long id) {
        return id == laterPid ? laterStart - 1 : QuandorFileSystem::process_startTicks(id);
    };
    report(laterPid, "Earlier", "Running", summary.string());
    report(otherPid, "Other", "Running", "");
    QTest::mouseClick(button(w, "Reload table"), Qt::LeftButton);
    ASSERT_EQ(pids(w), (std::vector<std::string>{pid, std::to_string(otherPid)}));
    // Its process is gone: the process that has the id now started at another time.
    EXPECT_EQ(row(w, 0)[5], JobMonitorWidget::EndedWithoutResult);

    // From now on the id's process is the later job's, which reports into the same row.
    w.m_startOf = [](long id) { return QuandorFileSystem::process_startTicks(id); };
    report(laterPid, "Later", "Running", "");
    EXPECT_EQ(row(w, 0)[0], "Later");
    EXPECT_EQ(row(w, 0)[5], "Running");
    QTest::mouseClick(button(w, "Reload table"), Qt::LeftButton);
    EXPECT_EQ(row(w, 0)[5], "Running");
    EXPECT_EQ(row(w, 0)[12], "");
    w.hide();
    w.show();
    EXPECT_EQ(row(w, 0)[5], "Running");

    // As the user sees it: the later job's status cell holds what the running job's beside it does.
    SimpleTableWidget* t = w.m_tableWidget;
    const auto statusCell = [&](int r) {
        const QPoint at = t->viewport()->mapTo(&w, QPoint(t->columnViewportPosition(5), t->rowViewportPosition(r)));
        return QRect(at, QSize(t->columnWidth(5), t->rowHeight(r)));
    };
    const QImage running = showAndGrab(&w, "later_job_running");
    EXPECT_EQ(t->item(0, 5)->text(), "Running");
    const int runningDark = countDark(running, statusCell(1));
    EXPECT_GT(runningDark, 0);
    EXPECT_EQ(countDark(running, statusCell(0)), runningDark);

    // Its summary is not written yet: the earlier job's is not shown for it.
    {
        ModalDriver driver;
        driver.press("Job summary", "OK", [&](QWidget* box) {
            const QString text = ModalDriver::titleOrText(box);
            EXPECT_TRUE(text.contains("has been written yet")) << text.toStdString();
        });
        w.openSummary(0);
        driver.finish();
        EXPECT_EQ(driver.answered(), 1);
        EXPECT_FALSE(w.m_summaryWindow);
    }

    // Killed from outside, and reaped: its row now says so, the other job still runs.
    ASSERT_EQ(::kill(static_cast<pid_t>(laterPid), SIGKILL), 0);
    ASSERT_TRUE(later.waitForFinished(20000));
    QTest::mouseClick(button(w, "Reload table"), Qt::LeftButton);
    EXPECT_EQ(row(w, 0)[5], JobMonitorWidget::EndedWithoutResult);
    EXPECT_EQ(row(w, 0)[12], JobMonitorWidget::EndedWithoutResultReason);
    EXPECT_EQ(row(w, 1)[5], "Running");
    const QImage ended = showAndGrab(&w, "later_job_ended");
    EXPECT_EQ(t->item(0, 5)->text().toStdString(), JobMonitorWidget::EndedWithoutResult);
    EXPECT_GT(countDark(ended, statusCell(0)), runningDark);
    other.kill();
    other.waitForFinished(20000);
}
