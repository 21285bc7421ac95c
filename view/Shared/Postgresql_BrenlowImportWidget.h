#pragma once

// The import window for the outside firm Brenlow's refraction projects: one table row per project
// folder under "<home>/RefractionProjects", each checked for its trace table, its CSV exports and a
// free, valid new project name; the launch starts one import job per ticked row that passed its
// last check, half a second apart. The row checks are shared with the HDF5 variant.

#include <QSplitter>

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
class DataStore;
class Polygon;

class Postgresql_BrenlowImportWidget : public QSplitter {
    Q_OBJECT
public:
    Postgresql_BrenlowImportWidget(const std::string& home, const std::string& datasetMethod);

    void updaterow(int row);
    QWidget* create_help_widget();
    QWidget* create_top_widget();
    QWidget* create_bottom_widget();
    QWidget* create_brenlow_table_widget();

    // ---- checks and texts both Brenlow windows share ----------------------------------------
    // Project folders of the projects folder with at least two dot-separated parts, in name order,
    // with their base names and whether each has a non-empty seismic file.
    static void listProjects(const std::string& projectsFolder, std::vector<std::string>& names,
                             std::vector<std::string>& baseNames, std::vector<bool>& hasSeismic);
    // The new-name check under the data root, shown in the label.
    static bool checkName(const std::string& root, const std::string& name, ColorLabel* label);
    // The trace count of the trace table's first non-empty line, shown in the label; false (and a
    // count of 0) for a missing table or a line without exactly four fields.
    static bool checkTraceCount(const std::string& traceTable, int64_t& count, ColorLabel* label);
    // Whether the version's SHOT and RECEIVER exports exist and are not empty, shown in the label.
    static bool checkCsv(const std::string& versionsFolder, const std::string& version, ColorLabel* label);
    // The polygon choices of a row; one disabled "Polygon not valid" for fewer than three points.
    static void fillPolygonCombo(QComboBox* combo, const std::shared_ptr<Polygon>& polygon);
    static std::string helpParagraphSecond();
    static std::string helpParagraphThird();
    // Starts each job in the job runner, pausing 500 ms between starts while the window paints.
    static void startJobs(const std::vector<std::shared_ptr<DataStore>>& jobs);

    // ---- state ---------------------------------------------------------------------------------
    std::string m_datasetMethod;
    std::string m_lumbraHome;
    std::string m_projectsFolder;
    std::vector<std::string> m_quandorPaths;
    ComboStringList* m_cmbQuandorData = nullptr;

    int m_colImport = 0, m_colStatus = 1, m_colName = 2, m_colCount = 3, m_colUnits = 4, m_colVersion = 5,
        m_colCsv = 6, m_colPolygon = 7, m_colNewName = 8, m_colNewNameStatus = 9;

    std::vector<std::string> m_names;
    std::vector<std::string> m_baseNames;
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
    std::vector<QComboBox*> m_polygonCombos;
    std::vector<QLineEdit*> m_newNames;
    std::vector<ColorLabel*> m_newNameStatus;
    std::map<int, bool> m_rowOk;

public slots:
    void select_server();
    void text_edited(const QString& text);
    void handle_quandor_path();
    void update_all();
    void launch_import();
    void handle_import();
};

} // namespace Velmora
