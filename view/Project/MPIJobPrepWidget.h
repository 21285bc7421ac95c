#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace Velmora {

class FileSelectorWidget_Grid;

// The form of the "MPI options" dialog: turns the job saved as "zvk_mpi.data" into a /bin/sh
// script that runs the MPI worker ZVK_MPI under mpirun, locally or on a host list; shows the
// script while the settings change and, on prep_mpi(), writes it (owner only) and starts it.
// Settings are remembered in the "mpi" child of the per-user defaults.
class MPIJobPrepWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit MPIJobPrepWidget(bool showCurrentJob);

    static QString applicationDir();

    QRadioButton* m_rad_local = nullptr;
    QRadioButton* m_rad_hosts = nullptr;
    QLineEdit* m_le_processes = nullptr;
    QLineEdit* m_le_hosts = nullptr;
    QLineEdit* m_le_lib_paths = nullptr;
    QLineEdit* m_le_options = nullptr;
    FileSelectorWidget_Grid* m_fs_quandor_path = nullptr;
    FileSelectorWidget_Grid* m_fs_mpi_path = nullptr;
    QCheckBox* m_chk_redirect = nullptr;
    FileSelectorWidget_Grid* m_fs_script_output = nullptr;
    QCheckBox* m_chk_ld_command_line = nullptr;
    QListWidget* m_list = nullptr;
    std::vector<std::string> m_script;

public slots:
    void check_status();
    void prep_mpi();

private:
    void buildScript();
    bool m_constructing = true;
};

} // namespace Velmora
