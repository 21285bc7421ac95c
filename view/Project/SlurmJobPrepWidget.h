#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace Velmora {

class ColorLabel;
class DataStore;
class FileSelectorWidget_Grid;

// The form of the "Slurm options" dialog: collects the batch parameters, checks them as the user
// types, previews the cluster job file and on prep_slurm() writes it and names the command that
// submits it; nothing is submitted from here. Names the site's tool reads (partition, job name)
// and the counts must be plain, since the file is run by /bin/sh.
class SlurmJobPrepWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit SlurmJobPrepWidget(const std::string& jobName);

    void prep_slurm_strings();
    // Problems that stop the file from being written (the others are only shown).
    QStringList blockingIssues() const;

    std::shared_ptr<DataStore> m_defaults;
    QLineEdit* m_le_node_count = nullptr;
    QLineEdit* m_le_partition = nullptr;
    QLineEdit* m_le_priority = nullptr;
    QLineEdit* m_le_job_name = nullptr;
    FileSelectorWidget_Grid* m_fs_job_log_path = nullptr;
    FileSelectorWidget_Grid* m_fs_quandor_path = nullptr;
    FileSelectorWidget_Grid* m_fs_mpi_path = nullptr;
    FileSelectorWidget_Grid* m_fs_job_file = nullptr;
    ColorLabel* m_status = nullptr;
    QListWidget* m_list = nullptr;
    std::vector<std::string> m_strings;

public slots:
    void check_status();
    void handle_text_edit(const QString& text);
    void prep_slurm();
};

} // namespace Velmora
