#pragma once

// The command bar of the delay-time workbench: the "Branch", "Analysis" and "Model" menus, the
// database and statics buttons, the branch status and "Refresh all data", bound to one model of
// the open merge. It proposes the next workflow step and starts the delay-time analysis jobs;
// after a change it tells its window through branchChanged() or reloadAll(), never by reloading
// anything itself. Each change of the model is saved as one set, only over the save the model
// holds (ModelEditSave): a model another window or job saved since is not changed, the user is
// told, and reloadAll() asks the window to read it again.

#include "Shared/BoxLayoutWidget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QWidget;
class QWizard;

namespace Velmora {

class Bounds;
class ColorLabel;
class DataStore;
class DelayTimeMath;
class ModelDatabaseButton;
class Model_DT;
class Program_Merge;
class StaticsButton;

class DelayTimeAnalysisWidgets : public BoxLayoutWidget {
    Q_OBJECT
public:
    DelayTimeAnalysisWidgets(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);
    ~DelayTimeAnalysisWidgets() override;

    // One entry of a menu: its text and slot; an empty text is a separator.
    struct MenuEntry {
        const char* text;
        const char* slot;
    };
    static const std::vector<MenuEntry>& branchMenu();
    static const std::vector<MenuEntry>& analysisMenu();
    static const std::vector<MenuEntry>& modelMenu();

    // A wizard page holding the content above a stretch; the id the wizard gave it.
    static int addPage(QWizard& wizard, QWidget* content, const QString& title);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    QPushButton* m_analysisButton = nullptr;
    QPushButton* m_modelButton = nullptr;
    QPushButton* m_branchButton = nullptr;
    ModelDatabaseButton* m_databaseButton = nullptr;
    StaticsButton* m_staticsButton = nullptr;
    ColorLabel* m_statusLabel = nullptr;
    std::shared_ptr<DelayTimeMath> m_math;
    std::shared_ptr<Bounds> m_refractorVelocityRange;

signals:
    void branchChanged();
    void reloadAll();
    // The model's pick version was chosen in one of the bar's dialogs.
    void pickVersionChanged();

public slots:
    void show_suggestions();
    // A failed analysis: its reason, then the analysis offered again (the model is unchanged).
    void show_failedAnalysis(const QString& reason);
    void refreshModelDT();
    void reloadAllData();
    void handleDatabase();
    void branch_openDialog();
    void branch_updateStatus();
    void branch_exportCSV();
    void branch_importCSV();
    void branch_Synthetics();
    void branch_CopyShotStation();
    void menu_Model_AssignV0();
    void menu_Model_AssignPercentV1();
    void menu_Model_AssignConstantZ1();
    void menu_Model_AssignZ1();
    void menu_Model_Hybrid();
    void menu_Model_CompressZ1();
    void menu_Model_LinearDepthScale();
    void menu_Model_ShiftZ1();
    void menu_Model_RecomputeV0();
    void menu_Model_ComputeVerticalProfiles();
    void menu_Statics_Elevation();
    void menu_Statics();
    void menu_Statics_ExportAll();
    void placeHolder();
    void menu_Analysis_SynGLI();
    void menu_Analysis_Default_NoGrid();
    void menu_Analysis_Default_Grid();
    void menu_Analysis_JustDT();
    void menu_Analysis_JustV();
    void menu_Analysis_Modify();

    // The synthetic pick file of a flat two-layer model on the merge's live gathers; false when
    // the file cannot be written. The caller has checked that the refractor is the faster layer.
    static bool writeSyntheticGLI(Program_Merge& merge, const std::string& path, double v0, double v1, double z1,
                                  double azimuth, double percent);

    // The first-refractor velocity range into m_refractorVelocityRange; false (after a message)
    // when it holds no valid value.
    bool compute_bounds_v1();
    // Invalid first-refractor velocities and delay times interpolated from the valid ones; false
    // (after a message) when either fails.
    bool interpolate_invalid();

private:
    // "Velocity_0" and the elevation of every valid branch from "Elevation_1" up, saved.
    void saveLayerColumns();
    // Every layer shortcut: its change (false when it went no further), the layer columns and
    // the record saved with it as one set, then the reload asked.
    void finishShortcut(const std::vector<std::string>& history, const std::function<bool()>& change);
    // The change made and saved as one set over the save the model holds; false, the user told
    // why and the reload asked (reloadAll), when it was not.
    bool saveEdit(const std::function<void()>& change);
    // The same for the saves an analysis makes before its job starts: a refusal says that the
    // analysis did not start, and why.
    bool saveBeforeAnalysis(const std::function<void()>& change);
    // A history record: one line with its date and blank line, the last line saving.
    void historyRecord(const std::vector<std::string>& lines);
    bool interpolateInvalidValues();
    // The branch values interpolated onto every shot and station and saved (within the caller's
    // save); false when no branch is valid.
    bool branch_copyValues();
    // interpolateInvalidValues saved on its own, before a dialog; false (after a message) when
    // it failed or its save was refused.
    bool interpolatedBeforeDialog();
    // Whether the model holds a delay-time solution from picks; else the reason under the title,
    // and false.
    bool solvedFromPicks(const char* title);
    // "Elevation_1" in both tables, else the message; false then.
    bool refractorElevationComputed();
    // The two standard sequences differ only in a few fields and in the job they start.
    void runStandardSequence(bool grid);
    // The two partial updates: "DTA_Analysis_JustDT" or "DTA_Analysis_JustV".
    void runPartialUpdate(bool velocity);
    // The suggestion of the two standard analyses, run as chosen.
    void suggest_analysis();
    int validBranches() const;
};

} // namespace Velmora
