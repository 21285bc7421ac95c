#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <string>
#include <vector>

class QListWidget;

namespace Velmora {

class FileSelectorWidget_Grid;

// Lists the job folders under the cluster log path, each with its creation time.
class SlurmJobWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SlurmJobWidget();

    FileSelectorWidget_Grid* m_fs_job_log_path = nullptr;
    QListWidget* m_jobs = nullptr;
    QListWidget* m_file = nullptr;
    std::vector<std::string> m_folders;

public slots:
    void reload_list();
    void reload_file();
};

} // namespace Velmora
