// The job monitor: rows from job-update events in the order their PIDs first reported, the
// selected-PID field, and stopping a job, which only a listed job program of this user allows.

#include "Capture.h"
#include "ReceiverPort.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Job/QtUDP_Sender.h"
#include "Project/JobMonitorWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace

TEST(JobMonitor, RowsKeepTheOrderInWhichTheirJobsFirstReported)
{
    receiverPort();
    JobMonitorWidget w;
    w.resize(900, 300);
    std::vector<std::string> headers;
    for (size_t c = 0; c < w.m_table->column_count(); ++c)
        headers.push_back(w.m_table->column_name(c));
    EXPECT_EQ(headers,
              (std::vector<std::string>{"Name", "PID", "Type", "Merge", "Model", "Status", "Process", "Result",
                                        "Start date", "End date", "Run time", "Percent"}));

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
    w.ipc_jobupdate(status("9999999", "1"));
    showAndGrab(&w, "kill_field");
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
        EXPECT_EQ(row(w, 0)[5], "Status1");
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

    // The job's last status comes back with the next reload.
    w.refresh();
    EXPECT_EQ(row(w, 1)[5], "Running");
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
