/*
 * Lists the subfolders of a log path with their birth times. The path starts from the same "slurm"
 * defaults that the job form saves, and a change of it or a press of the reload button runs
 * reload_list(), which refills m_jobs and m_folders together.
 */
#include "Project/SlurmJobWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

namespace Velmora {

SlurmJobWidget::SlurmJobWidget() : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
{
    auto defaults = QuandorAppData::singleton().defaults_get()->tree_get("slurm");
    auto* grid = addGridLayoutWidget(0, 3, 3);
    m_fs_job_log_path = new FileSelectorWidget_Grid(grid, 0, "Log file storage path", false);
    m_fs_job_log_path->setParent(this);
    m_fs_job_log_path->m_edit->setText(Utf8::toQt(defaults->value_get("m_fs_job_log_path", "")));
    connect(m_fs_job_log_path, SIGNAL(valueChanged()), this, SLOT(reload_list()));

    auto* splitter = new QSplitter(Qt::Horizontal);
    // The list parameter is a reference to the member pointer, so each call sets m_jobs or m_file.
    // Both calls must come before reload_list() below, which uses m_jobs.
    auto pane = [&](const QString& button, const char* slot, QListWidget*& list) {
        auto* box = new BoxLayoutWidget(new QVBoxLayout(), 0, 3);
        box->addHorizontalBoxLayoutWidget(0, 0, 3)->addPushButton(button, 0, this, slot);
        list = new QListWidget();
        box->addWidget(list, 10);
        splitter->addWidget(box);
    };
    pane("Reload list", SLOT(reload_list()), m_jobs);
    pane("Reload file", SLOT(reload_file()), m_file);
    addWidget(splitter, 10);
    reload_list();
}

void SlurmJobWidget::reload_list()
{
    // Cleared ahead of the path test, so an empty or missing path leaves an empty list instead of
    // old jobs.
    m_folders.clear();
    m_jobs->clear();
    auto& files = QuandorFileSystem::singleton();
    const std::string logPath = Utf8::toStd(m_fs_job_log_path->m_edit->text());
    if (logPath.empty() || !files.path_exists(logPath))
        return;
    for (const std::string& name : files.subdirs(logPath)) {
        // Added in step with the rows: row i of m_jobs belongs to m_folders[i].
        m_folders.push_back(name);
        const QFileInfo info(Utf8::toQt(logPath + "/" + name));
        // Some file systems record no birth time; the row then ends after the dashes.
        const QDateTime born = info.birthTime();
        m_jobs->addItem(Utf8::toQt(name) + " ---- " +
                        (born.isValid() ? born.toString("MM/dd/yyyy hh:mm") : QString()));
    }
}

void SlurmJobWidget::reload_file()
{
}

} // namespace Velmora
