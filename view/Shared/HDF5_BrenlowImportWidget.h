#pragma once

// The Brenlow import that first writes each chosen project into an HDF5 file in one output
// folder: the same project table and row checks as the direct import, plus the output file's
// name check and a per-row seismic choice; the launch starts one job for all chosen rows.

#include "Shared/BoxLayoutWidget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class FileSelectorWidget_Grid;
class Polygon;

class HDF5_BrenlowImportWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit HDF5_BrenlowImportWidget(const std::string& home);

    void updaterow(int row);
    QWidget* create_top();
    QWidget* create_bottom();

    std::string m_lumbraHome;
    std::string m_projectsFolder;
    std::vector<std::string> m_quandorPaths;
    ComboStringList* m_cmbQuandorData = nullptr;
    FileSelectorWidget_Grid* m_fsOutputPath = nullptr;

    int m_colImport = 0, m_colStatus = 1, m_colName = 2, m_colCount = 3, m_colUnits = 4, m_colVersion = 5,
        m_colCsv = 6, m_colHdfName = 7, m_colSeismic = 8, m_colPolygon = 9, m_colNewName = 10,
        m_colNewNameStatus = 11;

    std::vector<std::string> m_names;
    std::vector<std::string> m_baseNames;
    std::vector<bool> m_hasSeismic;
    std::vector<std::string> m_versionPaths;
    std::vector<std::string> m_traceTables;
    std::vector<std::shared_ptr<Polygon>> m_polygons;
    std::vector<int64_t> m_traceCounts;
    std::vector<QCheckBox*> m_chkImport;
    std::vector<ColorLabel*> m_status;
    std::vector<QLabel*> m_nameLabels;
    std::vector<ColorLabel*> m_countLabels;
    std::vector<QComboBox*> m_units;
    std::vector<ComboStringList*> m_versions;
    std::vector<ColorLabel*> m_csvLabels;
    std::vector<ColorLabel*> m_hdfLabels;
    std::vector<QCheckBox*> m_chkSeismic;
    std::vector<QComboBox*> m_polygonCombos;
    std::vector<QLineEdit*> m_newNames;
    std::vector<ColorLabel*> m_newNameStatus;
    std::map<int, bool> m_rowOk;

public slots:
    void text_edited(const QString& text);
    void handle_quandor_path();
    void update_all();
    void launch_import();
    void handle_import();
};

} // namespace Velmora
