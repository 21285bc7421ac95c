#include "Project/JobMonitorWidget.h"

#include "Job/Job_Launch.h"
#include "Project/IPC_Controller.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora {

namespace {

struct JobColumn {
    const char* header;
    const std::string& key;
};

// Header text and the job-status key that fills it, in the order of creation.
const std::array<JobColumn, 12>& jobColumns()
{
    static const std::array<JobColumn, 12> columns{{
        {"Name", Job_Strings::JobName},
        {"PID", Job_Strings::PID},
        {"Type", Job_Strings::Type},
        {"Merge", Job_Strings::Merge_Name},
        {"Model", Job_Strings::ModelName},
        {"Status", Job_Strings::Status},
        {"Process", Job_Strings::Current},
        {"Result", Job_Strings::Result},
        {"Start date", Job_Strings::StartDate},
        {"End date", Job_Strings::EndDate},
        {"Run time", Job_Strings::ElapsedTime},
        {"Percent", Job_Strings::Percent},
    }};
    return columns;
}

enum { ColPID = 1, ColStatus = 5, ColProcess = 6, ColResult = 7, ColPercent = 11, ColReason = 12 };

// Summaries are small text files; a larger file is shown up to this many bytes.
constexpr std::streamsize kSummaryBytes = 4 << 20;

// The programs whose processes count as the suite's jobs.
bool isJobProgram(const std::string& exe)
{
    const std::string name = exe.substr(exe.find_last_of('/') + 1);
    return name == "Quandor_SingleCPU" || name == "ZVK_MPI";
}

// Whole base-10 number of a PID cell, -1 when the cell is not one.
long pidOf(const std::string& text)
{
    if (text.empty())
        return -1;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    return (errno == 0 && end && *end == '\0') ? v : -1;
}

} // namespace

JobMonitorWidget::JobMonitorWidget()
    : BoxLayoutWidget(new QVBoxLayout, 3, 3)
{
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Reload table", 0, this, SLOT(refresh()));
    row->addStretch(10);
    row->addLabel("Selected PID", 0, Qt::AlignCenter);
    m_pidEdit = row->addLineEdit("", 0, nullptr, nullptr);
    m_pidEdit->setMinimumWidth(80);
    row->addPushButton("Kill Selected PID", 0, this, SLOT(killSelectedPID()));

    m_tableWidget = new SimpleTableWidget;
    addWidget(m_tableWidget, 10);

    m_table = Table::instance("jobs", 0);
    for (size_t c = 0; c < jobColumns().size(); ++c)
        m_columns[c] = m_table->column_index(jobColumns()[c].header, DataType::Text);
    m_columns[ColReason] = m_table->column_index("Reason", DataType::Text);
    refresh();
    // The reason is read beside the result, not after the dates at the far right.
    m_tableWidget->horizontalHeader()->moveSection(static_cast<int>(m_columns[ColReason]),
                                                   static_cast<int>(m_columns[ColResult]) + 1);
    Tools_Qt::fontResize(this, -1, true);

    connect(&IPC_Controller::singleton(), &IPC_Controller::ipc_jobupdate, this, &JobMonitorWidget::ipc_jobupdate);
    connect(m_tableWidget, &QTableWidget::itemClicked, this, &JobMonitorWidget::handleItemClicked);
    connect(m_tableWidget, &QTableWidget::itemDoubleClicked, this, &JobMonitorWidget::handleItemDoubleClicked);
}

void JobMonitorWidget::fill(size_t row, DataStore& job)
{
    for (size_t c = 0; c < jobColumns().size(); ++c) {
        const std::string& key = jobColumns()[c].key;
        const bool named = key == Job_Strings::JobName || key == Job_Strings::PID;
        m_table->putString(row, static_cast<size_t>(m_columns[c]), job.value_get(key, named ? "Error" : ""));
    }
    m_table->putString(row, static_cast<size_t>(m_columns[ColReason]), failureReason(job));
}

std::string JobMonitorWidget::failureReason(DataStore& job)
{
    if (!job.value_exists(Job_Strings::Result) || job.value_get(Job_Strings::Result) != Job_Strings::Failed)
        return "";
    // A finished job's step is cleared, unless the runner's failure path put the reason there.
    if (job.value_exists(Job_Strings::Status) && job.value_get(Job_Strings::Status) == Job_Strings::Finished
        && job.value_exists(Job_Strings::Current) && !job.value_get(Job_Strings::Current).empty())
        return job.value_get(Job_Strings::Current);
    if (!job.list_exists(Job_Strings::Comments))
        return "";
    const std::vector<std::string> comments = job.list_get(Job_Strings::Comments);
    return comments.empty() ? std::string() : comments.back();
}

void JobMonitorWidget::update(const std::string& pid)
{
    const auto row = m_rows.find(pid);
    const auto job = m_jobs.find(pid);
    if (row == m_rows.end() || job == m_jobs.end() || !job->second || row->second >= m_table->row_count())
        return;
    fill(row->second, *job->second);
}

void JobMonitorWidget::ipc_jobupdate(std::shared_ptr<DataStore> ds)
{
    if (!ds || !ds->value_exists(Job_Strings::PID))
        return;
    const std::string pid = ds->value_get(Job_Strings::PID);
    // Every job on the machine broadcasts to every window: only this user's are listed. A job is
    // taken in while its process runs as this user; once listed, its last words are still taken
    // after the process has ended, but not those of another user's process that reuses the PID.
    const long number = pidOf(pid);
    const int64_t owner = number > 0 ? m_ownerOf(number) : -1;
    const int64_t self = static_cast<int64_t>(::getuid());
    const bool listed = m_rows.find(pid) != m_rows.end();
    if (listed ? (owner >= 0 && owner != self) : owner != self)
        return;
    const uint64_t shown = m_table->row_count();
    if (!listed)
        m_rows[pid] = static_cast<size_t>(m_table->row_add());
    // The run that reports, as the rule of run tokens names it in its earlier form: the process id
    // and its start as /proc gives it now, so that a later process that takes the id does not pass
    // for the job. A start that differs from the row's is a later job of this user given the same
    // id, or a new run: the row holds that run from now on. A status read after its process has
    // ended (no start) leaves the row's run as it is; a row first listed without a start holds
    // the id alone until a status comes with one.
    const int64_t start = number > 0 ? m_startOf(number) : -1;
    Run& run = m_runs[pid];
    const bool take = !listed || (start > 0 && start != run.start);
    const bool newRun = listed && take && run.start > 0;
    if (take) {
        run.start = start;
        run.token = start > 0 ? std::to_string(number) + "_" + std::to_string(start) + "-0" : pid;
    }
    // The last word of a job stuck on its status may come without the summary's name; a new
    // run's status never takes the name of the earlier job's summary.
    const auto before = m_jobs.find(pid);
    if (!newRun && before != m_jobs.end() && before->second && !ds->value_exists(Job_Launch::SummaryFileKey)
        && before->second->value_exists(Job_Launch::SummaryFileKey))
        ds->value_put(Job_Launch::SummaryFileKey, before->second->value_get(Job_Launch::SummaryFileKey));
    m_jobs[pid] = ds;
    update(pid);
    const int first = m_tableWidget->verticalScrollBar()->value();
    m_tableWidget->setTable(m_table, true, true);
    // A new row is brought into view; an update of an older row leaves the view where it was.
    if (m_table->row_count() > shown)
        m_tableWidget->scrollToBottom();
    else
        m_tableWidget->verticalScrollBar()->setValue(first);
}

const char* const JobMonitorWidget::EndedWithoutResult = "Ended without a result";
const char* const JobMonitorWidget::EndedWithoutResultReason =
    "the job's process ended without its last status (stopped from outside, or out of memory)";

bool JobMonitorWidget::endedWithoutResult(const std::string& pid, DataStore& job) const
{
    if (job.value_exists(Job_Strings::Status) && job.value_get(Job_Strings::Status) == Job_Strings::Finished)
        return false;
    const auto run = m_runs.find(pid);
    return run != m_runs.end() && !QuandorFileSystem::run_tokenRuns(run->second.token);
}

void JobMonitorWidget::refresh()
{
    for (const auto& [pid, row] : m_rows) {
        update(pid);
        const auto job = m_jobs.find(pid);
        if (job == m_jobs.end() || !job->second || row >= m_table->row_count() || !endedWithoutResult(pid, *job->second))
            continue;
        m_table->putString(row, static_cast<size_t>(m_columns[ColStatus]), EndedWithoutResult);
        m_table->putString(row, static_cast<size_t>(m_columns[ColReason]), EndedWithoutResultReason);
    }
    m_tableWidget->setTable(m_table, true, true);
}

void JobMonitorWidget::showEvent(QShowEvent* event)
{
    BoxLayoutWidget::showEvent(event);
    // A job may have ended while the table was out of sight.
    refresh();
}

void JobMonitorWidget::clearAll()
{
    m_rows.clear();
    m_jobs.clear();
    m_runs.clear();
    m_table->rows_clear();
    refresh();
}

void JobMonitorWidget::handleItemClicked(QTableWidgetItem*)
{
    const int row = m_tableWidget->currentRow();
    std::cout << "JobMonitorWidget::handleItemClicked r = " << row << std::endl;
    if (row >= 0 && static_cast<uint64_t>(row) < m_table->row_count())
        m_pidEdit->setText(
            Utf8::toQt(m_table->getString(static_cast<size_t>(row), static_cast<size_t>(m_columns[ColPID]))));
}

void JobMonitorWidget::handleItemDoubleClicked(QTableWidgetItem* item)
{
    if (item)
        openSummary(item->row());
}

void JobMonitorWidget::openSummary(int row)
{
    if (row < 0 || static_cast<uint64_t>(row) >= m_table->row_count())
        return;
    const std::string pid = m_table->getString(static_cast<size_t>(row), static_cast<size_t>(m_columns[ColPID]));
    const auto job = m_jobs.find(pid);
    if (job == m_jobs.end() || !job->second)
        return;
    DataStore& data = *job->second;
    const std::string name = data.value_exists(Job_Strings::JobName) ? data.value_get(Job_Strings::JobName) : "";
    const QString who = Utf8::toQt(name + " (PID " + pid + ")");
    const std::string named = data.value_exists(Job_Launch::SummaryFileKey) ? data.value_get(Job_Launch::SummaryFileKey) : "";
    const std::string reason = failureReason(data);
    const QString because = reason.empty() ? QString() : "\n\nReason: " + Utf8::toQt(reason);

    // The name comes with a datagram: only a file in this user's job files is opened.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root = fs::weakly_canonical(fs::path(QuandorAppData::singleton().m_quandorPath) / "JobFiles", error);
    const fs::path file = named.empty() ? fs::path() : fs::weakly_canonical(fs::path(named), error);
    const fs::path inside = file.empty() ? fs::path() : file.lexically_relative(root);
    if (!named.empty() && (error || inside.empty() || *inside.begin() == ".." || file.extension() != ".txt")) {
        QMessageBox::warning(this, "Job summary",
                             "The summary of job " + who + " is not among this user's job files: "
                                 + Utf8::toQt(named));
        return;
    }
    std::string text;
    if (!file.empty() && fs::is_regular_file(file, error)) {
        std::ifstream in(file, std::ios::binary);
        text.resize(static_cast<size_t>(kSummaryBytes));
        in.read(text.data(), kSummaryBytes);
        text.resize(static_cast<size_t>(in.gcount()));
    }
    if (text.empty()) {
        // A running job's summary is written at its end.
        QMessageBox::information(this, "Job summary", "No summary of job " + who + " has been written yet." + because);
        return;
    }

    auto* window = new QDialog(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Job summary - " + who);
    auto* layout = new QVBoxLayout(window);
    auto* path = new QLabel(Utf8::toQt(file.string()));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(path);
    m_summaryText = new QPlainTextEdit;
    m_summaryText->setReadOnly(true);
    m_summaryText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_summaryText->setPlainText(Utf8::toQt(text));
    layout->addWidget(m_summaryText, 10);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    layout->addWidget(buttons);
    window->resize(700, 450);
    m_summaryWindow = window;
    window->show();
    window->raise();
}

int64_t JobMonitorWidget::processOwner(long pid)
{
    if (pid <= 0)
        return -1;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string state;
    {
        std::ifstream statFile(proc + "/stat");
        std::string line;
        std::getline(statFile, line);
        // The state follows the program name, which is in parentheses and may hold blanks.
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size())
            state = line.substr(close + 2, 1);
    }
    struct stat st;
    if (::stat(proc.c_str(), &st) != 0 || state.empty() || state == "Z" || state == "X")
        return -1;
    return static_cast<int64_t>(st.st_uid);
}

std::string JobMonitorWidget::kill_refusal(int pid)
{
    const std::string number = std::to_string(pid);
    bool listed = false;
    for (size_t r = 0; r < m_table->row_count(); ++r)
        listed = listed || pidOf(m_table->getString(r, static_cast<size_t>(m_columns[ColPID]))) == pid;
    if (!listed)
        return "No listed job has the process id " + number;

    const std::string proc = "/proc/" + number;
    const int64_t owner = processOwner(pid);
    if (owner < 0)
        return "Process " + number + " has already ended";
    if (owner != static_cast<int64_t>(::getuid()))
        return "Process " + number + " belongs to another user";
    char exe[4096];
    const ssize_t length = ::readlink((proc + "/exe").c_str(), exe, sizeof(exe) - 1);
    if (length <= 0 || !isJobProgram(std::string(exe, static_cast<size_t>(length))))
        return "Process " + number + " is not a Quandor job";
    return "";
}

void JobMonitorWidget::killSelectedPID()
{
    const int pid = Tools_Qt::getIntLimits(m_pidEdit, -9999, -9999, 9999999);
    if (pid <= 0)
        return;
    // No shell and no process outside the listed jobs of this user: the number is checked
    // before the question and again before the signal, as the job may end meanwhile.
    std::string refusal = kill_refusal(pid);
    if (!refusal.empty()) {
        QMessageBox::warning(this, "Delete process", Utf8::toQt(refusal));
        return;
    }
    const QString question = "OK to delete process " + QString::number(pid) + "?";
    if (QMessageBox::question(this, "Delete process", question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::NoButton) != QMessageBox::Yes)
        return;
    refusal = kill_refusal(pid);
    if (refusal.empty() && ::kill(pid, SIGKILL) != 0)
        refusal = "Process " + std::to_string(pid) + " could not be stopped: " + std::strerror(errno);
    if (!refusal.empty()) {
        QMessageBox::warning(this, "Delete process", Utf8::toQt(refusal));
        return;
    }
    for (size_t r = 0; r < m_table->row_count(); ++r) {
        if (pidOf(m_table->getString(r, static_cast<size_t>(m_columns[ColPID]))) != pid)
            continue;
        for (const int c : {ColStatus, ColProcess, ColResult})
            m_table->putString(r, static_cast<size_t>(m_columns[c]), "Halted");
        m_table->putString(r, static_cast<size_t>(m_columns[ColPercent]), "0");
    }
    m_tableWidget->setTable(m_table, true, true);
}

} // namespace Velmora
