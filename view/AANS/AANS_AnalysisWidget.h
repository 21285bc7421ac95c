#pragma once

// The row of menu buttons of the AANS workbench through which the user works on one AANS model:
// the model-update and synthetic-pick jobs, layer edits, imports, exports, blending functions,
// and the database and statics tools. Editing dialogs start with the new-model option box;
// getUpdateModel then gives the model to write: the window's own, or a full copy saved under the
// typed name in the merge's "AANS" folder (the original keeps its name on disk and in memory).
// The SEG-Y and text imports read and interpolate on workers, the AANS window greyed and the row's
// progress bar counting columns, every other window usable; the window may be closed or deleted
// meanwhile. They fill a copy of the model (AANS_Model::draft) and save it as one set; the model
// that the windows draw takes the import on the interface thread once it is saved, whether this
// window is still there or not. An import that stops leaves the model as it was. Each import ends
// with a message of what it made, or why it made nothing. The layer edits and the blending
// functions run the same way (ModelWork): on a draft that owns its copy of the array edited, or
// on the copy of the model saved on the worker, the window greyed with the row saying what it
// does; they end as they did in the menu call, with reloadModelList() (the layer edits) and
// dataModified(). Every edit and import is saved only over the save the window's model holds: a
// model another window or job saved since is read again (readAgain) rather than saved over, and
// the user is told.

#include "Shared/TomoAnalysisWidget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QProgressBar;

namespace Velmora {

class AANS_Model;
class Grid3D;
class Interpolator3D;

class AANS_AnalysisWidget : public TomoAnalysisWidget {
    Q_OBJECT
public:
    AANS_AnalysisWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<AANS_Model> model);
    // Another object of the same model from now on (one read again), for every button of the row.
    void setModel(std::shared_ptr<AANS_Model> model);

    // The model an editing action writes; null when the copy's name is refused, or when an
    // import or a reload works on the model (a message says why), and nothing was written.
    std::shared_ptr<AANS_Model> getUpdateModel();
    // The same with the new-model box's choice read before its dialog closed.
    std::shared_ptr<AANS_Model> getUpdateModel(bool copy, const std::string& name);

    // The SEG-Y import into the named attribute; with the flag the dialog carries the new-model
    // box and the copy is written.
    void importSegy(const std::string& attribute, bool offerNewModel);
    // The text import, same rules.
    void importAscii(const std::string& attribute, bool offerNewModel);
    // Lines of exactly four numbers x, y, z, value into the interpolator, whatever the value,
    // split at commas when the line holds one, else at blanks and tabs; blank lines skipped. The
    // other lines are counted in unreadCount and the first kUnreadShown of them listed in unread
    // as "line <n>: <text>". Returns the points kept.
    static int64_t asciiPoints(const std::vector<std::string>& lines, Interpolator3D& interpolator,
                               std::vector<std::string>* unread = nullptr, int64_t* unreadCount = nullptr);
    static constexpr size_t kUnreadShown = 5;
    // The text import's file layout as its dialog names it.
    static QString asciiLayout(const std::string& attribute);
    // True from an accepted import dialog until importEnded.
    bool importing() const { return m_importing; }
    // True from an accepted edit or blending dialog until its end has been said.
    bool editing() const { return m_editing; }
    // True while an edit or an import of this row into its own model runs on a worker: its saved
    // end emits dataModified, whose handler shows the result, so the window of the row need not
    // redraw for the work's hand-over as well.
    bool workEndsInDataModified() const { return m_endsInDataModified; }
    // The bar says that the window waits for that work on its model ("" hides it again), unless
    // the row's own import shows its progress there.
    void showWaiting(const QString& work) override;
    // The exports; true: a CSV file defines the grid.
    void export_Segy(bool withGridFile);
    void export_CSV(bool withGridFile);
    // Their work on a worker, the window greyed with the rows written counted, and its end said.
    void exportOnWorker(bool segy, std::shared_ptr<Grid3D> bins, const std::string& attribute, const std::string& file,
                        double top, double bottom, double step, const QString& title);

    std::shared_ptr<AANS_Model> m_model;
    // Hidden but while the text import works: what it is doing and its columns done.
    QProgressBar* m_progress = nullptr;

private:
    // True, after saying why, while an import or a reload works on the model.
    bool refusedWhileBusy();

    bool m_importing = false;
    bool m_editing = false;
    bool m_endsInDataModified = false;

signals:
    // An import ended: its message is about to show, or it was refused before any work.
    void importEnded();

public slots:
    void refreshAANS();
    void handleWaterVelMod() override;
    void menu_Analysis_Default();
    void menu_Analysis_SynPicks();
    void menu_Import_Vel_ASCII();
    void menu_Import_Vel_Segy();
    void menu_Import_Vel_Uphole();
    void menu_Modify_SetLayers();
    void menu_Modify_SetLayerVelocity();
    void menu_Modify_SmoothH();
    void menu_Modify_SmoothV();
    void menu_Export_ASCII_CSV();
    void menu_Export_ASCII();
    void menu_Export_Segy_CSV();
    void menu_Export_Segy();
    void menu_Blend_ImportAscii();
    void menu_Blend_ImportSegy();
    void menu_Blend_Constant();
    void menu_Blend_Simple();
    void menu_Blend_DelayTime();

protected:
    Model_Base& modelBase() const override;
    // ---- the imports' long part ----
    QWidget* importWindow();
    void showProgress(const QString& format, int64_t done, int64_t total);
    // The bar hidden, the import over (importEnded).
    void stopImport();
    // The model an import writes (getUpdateModel); null: the import is over, as stopImport leaves it.
    std::shared_ptr<AANS_Model> importTarget(bool copy, const std::string& name);
    // stopImport, then the message (a warning when failed) over the window.
    void endImport(const QString& title, const QString& text, bool failed);
    // Fills a draft of the model on a worker (the fill saves it, and may count columns for the
    // bar) with the history line, all saved as one set; the model then takes the draft on the
    // interface thread. Then announces the change, and the new model when copied, and says what
    // was made (with `after`, what the user must know of the input, as a warning), or that the
    // model is as it was.
    void interpolateThenReport(std::shared_ptr<AANS_Model> model, const std::string& name, bool copied,
                               const std::string& history,
                               std::function<bool(AANS_Model*, const std::function<void(int64_t, int64_t)>&)> fill,
                               QString title, QString made, QString after = QString());
    // ---- the edits' long part ----
    // What an edit is: `work` names it for every window of the model ("the horizontal smoothing",
    // "of <model>" added) and in the row's line once saved, `doing` is the row's line meanwhile,
    // `title` the dialog's; `array` the array it writes ("Slowness", "BlendFunction"); listToo:
    // reloadModelList() before dataModified() at its end; `history` the model's history line of
    // it, saved with it.
    struct Edit {
        QString work;
        QString doing;
        QString title;
        std::string array;
        bool listToo = false;
        std::string history;
    };
    // Runs the edit on a worker through the model work: on a draft of the window's model that
    // owns its copy of the array (the model takes it once saved), or with copy on the model saved
    // under copyName from the draft (its folder made there). Nothing is started when the window's
    // model holds another save than its folder (said, and read again) or the copy's name is
    // refused (said). A refused or failed edit says why and leaves the model as it was.
    void editOnWorker(const Edit& what, bool copy, const std::string& copyName, std::function<void(AANS_Model&)> edit);
    // The same for an edit that counts what it has done of all: the row's bar shows it.
    void editOnWorker(const Edit& what, bool copy, const std::string& copyName,
                      std::function<void(AANS_Model&, const std::function<void(int64_t, int64_t)>&)> edit);
    bool modelExists(const std::string& name) const override;
    bool saveModelTo(const std::string& folder, std::string& reason) override;
    void reopenModel(const std::string& name) override;
};

} // namespace Velmora
