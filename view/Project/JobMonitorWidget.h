#pragma once

// The "Job monitor" tab: one row per job process of this user that reported its status since the
// window opened, keyed by the PID text of its job-update events; rows keep the order in which
// their PIDs first reported and never move, and the view scrolls to a new row. Other users' jobs,
// and jobs whose process had ended before it was seen running, are not listed. A listed job of
// this user can be stopped from here. A failed job's reason shows in its row, and a double click
// opens the job's summary. A job whose process has ended without its last status (killed from
// outside, by the out-of-memory killer) says so in its row when the table is shown again and at
// "Reload table". A row is judged by the run of the last process that reported in it: a later job
// whose process takes a listed PID (ids wrap) takes the row over. Nothing is kept on disk.

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"

#include <cstdint>
#include <functional>
#include <QPointer>

#include <map>
#include <memory>
#include <string>

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QShowEvent;
class QTableWidgetItem;

namespace Velmora {

class DataStore;
class SimpleTableWidget;
class Table;

class JobMonitorWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    JobMonitorWidget();

    // Re-fills the row of the PID from its last job data; an unknown PID does nothing.
    void update(const std::string& pid);

    // Why the process may not be stopped from here, or empty when it may: it must be the PID of
    // a listed row, alive, this user's, and run one of the suite's job programs.
    std::string kill_refusal(int pid);

    // The user id owning the running process, -1 when no such process runs (ended, a zombie, or
    // never there). Read from /proc.
    static int64_t processOwner(long pid);
    // The owner lookup that decides which jobs are listed; processOwner unless a test puts
    // another in its place. Stopping a job always checks /proc itself.
    std::function<int64_t(long)> m_ownerOf = &JobMonitorWidget::processOwner;
    // The start lookup that tells the run of a reporting process (clock ticks after boot, -1 when
    // it cannot be read); QuandorFileSystem::process_startTicks unless a test puts another in its
    // place. A status from a process whose start differs from its row's is a new run.
    std::function<int64_t(long)> m_startOf = &QuandorFileSystem::process_startTicks;

    // What the "Reason" cell shows: for a failed job, the reason its runner gave at the end, else
    // its last status comment; empty for a job that has not failed.
    static std::string failureReason(DataStore& job);
    // What the "Status" and "Reason" cells of a job show once its process has ended without its
    // last status.
    static const char* const EndedWithoutResult;
    static const char* const EndedWithoutResultReason;

    // Opens the summary of the row's job in a window of its own; a job without one, or whose
    // summary lies outside this user's job files, gets a message saying so.
    void openSummary(int row);
    // The last summary window opened.
    QPointer<QDialog> m_summaryWindow;
    QPlainTextEdit* m_summaryText = nullptr;

    std::shared_ptr<Table> m_table;
    SimpleTableWidget* m_tableWidget = nullptr;
    QLineEdit* m_pidEdit = nullptr;

public slots:
    void killSelectedPID();
    void handleItemClicked(QTableWidgetItem* item);
    void handleItemDoubleClicked(QTableWidgetItem* item);
    void ipc_jobupdate(std::shared_ptr<DataStore> ds);
    void refresh();
    void clearAll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(size_t row, DataStore& job);
    // Whether the job's process has ended though its last status never came.
    bool endedWithoutResult(const std::string& pid, DataStore& job) const;

    // Column indexes in the order of creation: the twelve status columns, then "Reason".
    int64_t m_columns[13] = {};
    std::map<std::string, size_t> m_rows;
    std::map<std::string, std::shared_ptr<DataStore>> m_jobs;
    // The run a listed row holds: the process start it was taken with (-1 when it could not be
    // read) and the run as the liveness rule of run tokens names it (see ipc_jobupdate).
    struct Run {
        int64_t start = -1;
        std::string token;
    };
    std::map<std::string, Run> m_runs;
};

} // namespace Velmora
