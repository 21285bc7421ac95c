#pragma once

// The Brenlow import that first writes each chosen project into an HDF5 file in one output
// folder: the same project table and row checks as the direct import, plus the output file's
// name check and a per-row seismic choice; the launch starts one job for all chosen rows.

#include "Shared/BoxLayoutWidget.h"
#include "Shared/BrenlowImportRows.h"

#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class ColorLabel;
class FileSelectorWidget_Grid;

class HDF5_BrenlowImportWidget : public BoxLayoutWidget, public BrenlowImportRows {
    Q_OBJECT
public:
    explicit HDF5_BrenlowImportWidget(const std::string& home);

    void updaterow(int row);
    QWidget* create_top();
    QWidget* create_bottom();

    FileSelectorWidget_Grid* m_fsOutputPath = nullptr;
    const Columns m_columns{0, 1, 2, 3, 4, 5, 6, 9, 10, 11};
    int m_colHdfName = 7;
    int m_colSeismic = 8;
    std::vector<ColorLabel*> m_hdfLabels;
    std::vector<QCheckBox*> m_chkSeismic;

public slots:
    void text_edited(const QString& text);
    void handle_quandor_path();
    void update_all();
    void launch_import();
    void handle_import();
};

} // namespace Velmora
