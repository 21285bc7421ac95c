#pragma once

// The project table that both Brenlow import windows show: the project folders under
// "<home>/RefractionProjects", one grid row of controls per project, the checks of a row (new
// name under the data root, trace count, CSV exports) shown in its labels, and which rows may be
// imported. The windows add their own columns and checks and build their own job stores.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class DataStore;
class GridLayoutWidget;
class Polygon;

class BrenlowImportRows {
public:
    explicit BrenlowImportRows(const std::string& home);
    virtual ~BrenlowImportRows() = default;

    // ---- checks and texts ----------------------------------------------------------------------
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
    // Starts each job in the job runner, pausing 500 ms between starts while the windows paint.
    static void startJobs(const std::vector<std::shared_ptr<DataStore>>& jobs);

    // ---- the table -----------------------------------------------------------------------------
    struct Columns {
        int import, status, name, count, units, version, csv, polygon, newName, newNameStatus;
    };
    // The headings in grid row 0 and one row per listed project below, inside a scroll area. The
    // owner's slots handle_import() and text_edited(QString) receive the row controls' signals;
    // extraCells adds the owner's own cells of project i in grid row i + 1.
    QWidget* buildTable(const std::vector<QString>& headings, const Columns& columns, QObject* owner,
                        const std::function<void(GridLayoutWidget*, size_t)>& extraCells);

    // The first steps of a row check: flag false, status "ERROR", then the name, trace-count and
    // CSV checks; true when all three passed. Rows out of range give false.
    bool checkCommon(int row);
    // Sets the row flag and, when true, the status "OK".
    void finishRow(int row, bool ok);
    // The row whose import box or version combo, or whose new-name edit, sent a signal; -1 if none.
    int rowOfControl(QObject* sender) const;
    int rowOfNameEdit(QObject* sender) const;
    // Ticked, and importable at its last check.
    bool chosen(size_t row);
    // Re-checks the row of the control that sent a signal (log lines as the windows write them).
    void handleImportFrom(QObject* sender, const std::function<void(int)>& updaterow);
    void textEditedFrom(QObject* sender, const std::function<void(int)>& updaterow);

    // ---- state ---------------------------------------------------------------------------------
    std::string m_lumbraHome;
    std::string m_projectsFolder;
    std::vector<std::string> m_quandorPaths;
    ComboStringList* m_cmbQuandorData = nullptr;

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
    std::vector<QComboBox*> m_polygonCombos;
    std::vector<QLineEdit*> m_newNames;
    std::vector<ColorLabel*> m_newNameStatus;
    std::map<int, bool> m_rowOk;
};

} // namespace Velmora
