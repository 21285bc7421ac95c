/*
 * Turns the form's fields into a shell script held in m_strings, previews it and writes it on
 * request. Edits lead to check_status(), which gathers the blocking issues and the milder path
 * warnings and shows either these or a freshly built script. prep_slurm() tests the blocking
 * issues again, stores the fields as the new defaults, rebuilds the script and saves it. Both call
 * blockingIssues() before prep_slurm_strings(), which does no checks of its own.
 */
#include "Project/SlurmJobPrepWidget.h"

#include "Project/MPIJobPrepWidget.h"
#include "Project/ShellWords.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

namespace Velmora {

namespace {

QString stored(const std::shared_ptr<DataStore>& store, const char* key, const QString& def)
{
    return Utf8::toQt(store->value_get(key, Utf8::toStd(def)));
}

// toLongLong() tolerates a leading plus and surrounding spaces, but the field's text goes into the
// script as typed, so both are refused here: "16" passes, "+4" and " 4" do not. Empty text and
// numbers too large for 64 bits fail in the conversion itself.
bool isWholeNumber(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok && !text.contains('+') && !text.contains(' ');
}

} // namespace

SlurmJobPrepWidget::SlurmJobPrepWidget(const std::string& jobName) : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
{
    // Kept as a member because prep_slurm() writes the fields back to the same subtree that fills
    // them here.
    m_defaults = QuandorAppData::singleton().defaults_get()->tree_get("slurm");
    auto* grid = addGridLayoutWidget(0, 3, 3);
    grid->gridLayout()->setColumnStretch(0, 0);
    grid->gridLayout()->setColumnStretch(1, 20);
    grid->gridLayout()->setColumnStretch(2, 0);
    m_le_node_count = grid->addLabelLineEdit("Node count", stored(m_defaults, "m_le_node_count", "16"), 0, nullptr, nullptr);
    // The job name comes from the caller; the other fields start from the stored defaults.
    m_le_job_name = grid->addLabelLineEdit("Job name", Utf8::toQt(jobName), 1, nullptr, nullptr);
    m_le_partition = grid->addLabelLineEdit("Partition", stored(m_defaults, "m_le_partition", "zvk"), 2, nullptr, nullptr);
    m_le_priority = grid->addLabelLineEdit("Priority", stored(m_defaults, "m_le_priority", "100"), 3, nullptr, nullptr);
    // The text is set before the signal is connected, so filling in a default cannot reach
    // check_status() while later selectors and m_list are still null.
    auto selector = [&](int row, const QString& label, bool file, const char* key, const QString& def) {
        auto* fs = new FileSelectorWidget_Grid(grid, row, label, file);
        fs->setParent(this);
        fs->m_edit->setText(stored(m_defaults, key, def));
        connect(fs, SIGNAL(valueChanged()), this, SLOT(check_status()));
        return fs;
    };
    m_fs_job_log_path = selector(4, "Log file storage path", false, "m_fs_job_log_path", "");
    m_fs_quandor_path =
        selector(5, "Quandor installation path", false, "m_fs_quandor_path", MPIJobPrepWidget::applicationDir());
    m_fs_mpi_path = selector(6, "MPI installation path", false, "m_fs_mpi_path", "/d/sw/openmpi/1.10.7");
    m_fs_job_file = selector(7, "Slurm job file name", true, "m_fs_job_file", "");
    m_fs_job_file->m_open = false;
    // textEdited is emitted for typing only, so code that calls setText() on one of these fields
    // must call check_status() itself.
    for (QLineEdit* edit : {m_le_node_count, m_le_job_name, m_le_partition, m_le_priority})
        connect(edit, SIGNAL(textEdited(QString)), this, SLOT(handle_text_edit(QString)));

    addSpacing(30);
    QLabel* status = addLabel("Status", 0, Qt::AlignLeft);
    Tools_Qt::fontResize(status, 1, false);
    m_status = addColorLabel("", 0, Qt::AlignLeft);
    m_list = new QListWidget();
    m_list->setMinimumHeight(250);
    m_list->setMinimumWidth(600);
    addWidget(m_list, 10);
    setMinimumWidth(650);
    // Must stay last: it reads every field and writes to m_status and m_list.
    check_status();
}

void SlurmJobPrepWidget::handle_text_edit(const QString&)
{
    check_status();
}

// Node count, partition, priority and job name go into the script unquoted, so they are held to a
// strict form. Paths may hold blanks or quotes and are refused only for control characters: a line
// end in the log path would end the #rj comment and turn the rest into a command.
QStringList SlurmJobPrepWidget::blockingIssues() const
{
    QStringList issues;
    if (!isWholeNumber(m_le_node_count->text()))
        issues << "Node count must be a whole number";
    if (!ShellWords::isName(m_le_partition->text(), "._-"))
        issues << "Partition may hold only letters, digits, '.', '_' and '-'";
    if (!isWholeNumber(m_le_priority->text()))
        issues << "Priority must be a whole number";
    if (!ShellWords::isName(m_le_job_name->text(), "._-"))
        issues << "Job name may hold only letters, digits, '.', '_' and '-'";
    const std::pair<const char*, FileSelectorWidget_Grid*> paths[] = {{"Log file storage path", m_fs_job_log_path},
                                                                      {"Quandor installation path", m_fs_quandor_path},
                                                                      {"MPI installation path", m_fs_mpi_path},
                                                                      {"Slurm job file name", m_fs_job_file}};
    for (const auto& [label, fs] : paths)
        if (ShellWords::hasControl(fs->m_edit->text()))
            issues << QString(label) + " holds a control character";
    return issues;
}

void SlurmJobPrepWidget::check_status()
{
    auto& files = QuandorFileSystem::singleton();
    const QString jobName = m_le_job_name->text();
    const std::string logPath = Utf8::toStd(m_fs_job_log_path->m_edit->text());
    // The same folder that the script names as logdir: log path /logs and job run1 give /logs/run1
    // in both places.
    const std::string jobFolder = logPath + "/" + Utf8::toStd(jobName);
    const QString jobFile = m_fs_job_file->m_edit->text();

    m_list->clear();
    // The tests added below hold back the preview, but prep_slurm() does not repeat them, so a
    // missing path does not stop the file from being written.
    QStringList messages = blockingIssues();
    if (!files.path_exists(logPath))
        messages << "The root path for the log files does not exist";
    if (files.path_exists(jobFolder))
        messages << "A job with that name may already exist";
    if (!files.path_exists(Utf8::toStd(m_fs_quandor_path->m_edit->text())))
        messages << "The Quandor executable path does not exist";
    if (!files.path_exists(Utf8::toStd(m_fs_mpi_path->m_edit->text())))
        messages << "The MPI path does not exist";
    // Counts characters, so a name of up to three, such as "a.s", is taken as not chosen.
    if (jobFile.size() <= 3)
        messages << "Output file not selected";

    if (messages.isEmpty()) {
        // Escaped so that a < or & in the file name is not taken for markup.
        m_status->setTextGreen(("Everything looks OK. The following text will be saved to " + jobFile).toHtmlEscaped());
        prep_slurm_strings();
        m_list->addItems(Utf8::toQt(m_strings));
    } else {
        m_status->setTextRed("There are one or more issues with the Slurm options");
        m_list->addItems(messages);
    }
}

// Reads the fields afresh and replaces m_strings as a whole, so repeated calls do not add lines.
void SlurmJobPrepWidget::prep_slurm_strings()
{
    const QString nodes = m_le_node_count->text();
    const QString partition = m_le_partition->text();
    const QString priority = m_le_priority->text();
    const QString logPath = m_fs_job_log_path->m_edit->text();
    const QString job = m_le_job_name->text();
    const QString install = m_fs_quandor_path->m_edit->text();
    const QString mpi = m_fs_mpi_path->m_edit->text();
    // With the default counts and partition, log path /logs and job run1, the #rj line reads "#rj
    // nodes=16 partition=zvk priority=100 logdir=/logs/run1 name=run1"; to the shell it is a
    // comment. QNR_INSTALL_DIR must be set before the line that expands it. Because of set -eu,
    // the script ends before mpirun when SLURM_JOB_NODELIST is unset. The option -npernode 1
    // starts one process on each node.
    const QStringList lines{
        "#!/bin/sh",
        " ",
        "#NOTE - be sure the partition is correct!",
        " ",
        "#rj nodes=" + nodes + " partition=" + partition + " priority=" + priority + " logdir=" + logPath + "/" + job +
            " name=" + job,
        " ",
        // dash has no pipefail, and the file has no pipeline.
        "set -eu",
        " ",
        "echo \"Setting paths...\"",
        " ",
        "QNR_INSTALL_DIR=" + ShellWords::quote(install),
        // Exported, so mpirun and the workers it starts see it.
        "export LD_LIBRARY_PATH=${QNR_INSTALL_DIR}:" + ShellWords::quote(mpi + "/lib"),
        "echo $LD_LIBRARY_PATH",
        " ",
        "binary=" + ShellWords::quote(install + "/ZVK_MPI"),
        "mpirun_path=" + ShellWords::quote(mpi),
        " ",
        "echo \"Using these nodes\"",
        "echo ${SLURM_JOB_NODELIST}",
        "\"${mpirun_path}/bin/mpirun\" -npernode 1 \"${binary}\""};
    m_strings = Utf8::toStd(lines);
}

void SlurmJobPrepWidget::prep_slurm()
{
    const QStringList issues = blockingIssues();
    if (!issues.isEmpty()) {
        // Brings the list in the form in line with the issues named in the message box.
        check_status();
        QMessageBox::warning(this, "Slurm", "The job file was not written:\n" + issues.join('\n'));
        return;
    }
    // These keys must match the ones the constructor reads, or a field would not come back the
    // next time the form opens.
    m_defaults->value_put("m_le_node_count", Utf8::toStd(m_le_node_count->text()));
    m_defaults->value_put("m_le_job_name", Utf8::toStd(m_le_job_name->text()));
    m_defaults->value_put("m_le_partition", Utf8::toStd(m_le_partition->text()));
    m_defaults->value_put("m_le_priority", Utf8::toStd(m_le_priority->text()));
    m_defaults->value_put("m_fs_job_log_path", Utf8::toStd(m_fs_job_log_path->m_edit->text()));
    m_defaults->value_put("m_fs_quandor_path", Utf8::toStd(m_fs_quandor_path->m_edit->text()));
    m_defaults->value_put("m_fs_mpi_path", Utf8::toStd(m_fs_mpi_path->m_edit->text()));
    m_defaults->value_put("m_fs_job_file", Utf8::toStd(m_fs_job_file->m_edit->text()));
    QuandorAppData::singleton().defaults_save();

    // Built again because check_status() leaves m_strings untouched while it has messages to show,
    // so the last preview may be older than the fields.
    prep_slurm_strings();
    const QString file = m_fs_job_file->m_edit->text();
    QuandorFileSystem::singleton().ascii_save(Utf8::toStd(file), m_strings);
    QMessageBox::information(this, "Slurm", "Run the following command from a terminal:\nrjs " + file + " &");
}

} // namespace Velmora
