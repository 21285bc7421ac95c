#pragma once

// The row of menu buttons of the VNS workbench through which the user works on one VNS model:
// model-update and error jobs, layer edits, derived attributes, imports, exports, blending
// functions, and the database and statics tools. Most editing dialogs start with the new-model
// option box: the action writes the window's own model, or a full copy saved under the typed name
// (the original keeps its name on disk and in memory). Every edit and import runs on a worker
// through the model work (runEdit, ModelWork): the files and other models it reads are read first,
// on a worker too (an input another run holds is refused, never waited for), then a draft of
// the model (or the copy, written and opened on the worker) is filled and saved as one set, only
// over the save the window's model holds; the VNS window is greyed meanwhile with the row's line
// saying what it does, every other window stays usable, and the window's model (with every other
// window of the model) takes the saved draft on the interface thread. A model another window or
// job saved since is read again (readAgain) rather than saved over, a work refused or failed
// leaves the model as it was, and the user is told either way.

#include "Shared/Base/FolderLock.h"
#include "Shared/ModelWork.h"
#include "Shared/TomoAnalysisWidget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QProgressBar;
class QPushButton;

namespace Velmora {

class InterpSegy3D;
class Interpolator3D;
class Model_DT;
class Segy;
class SegyDictionary;
class TomoVNS;

class VNSAnalysisWidget : public TomoAnalysisWidget {
    Q_OBJECT
public:
    VNSAnalysisWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model);

    // One editing action's work on the model.
    struct Edit {
        // The action's dialog title: the boxes of its end carry it.
        QString title;
        // What the work is ("the ASCII import"): the busy line of every window of the model names
        // it, with the model.
        QString work;
        // An import: its refusals name it as `work` does, in boxes of its title, where an edit's
        // say "the edit".
        bool import = false;
        // A history line of the work's own, saved in its set ("" none).
        std::string history;
        // Into a new model of that name (the new-model box's choice, read before its dialog went),
        // written from the window's model on the worker.
        bool copy = false;
        std::string copyName;
        // On the worker: the edit of the model given (a draft of the window's, or the copy), whose
        // tools save into the set. It holds copies of what it uses, never a widget.
        std::function<void(TomoVNS& model, const ModelWork::Progress& progress)> edit;
        // The row's line while counted ("Interpolating column %v of %m"); before, the title.
        QString counted;
        // Once saved, in a box: "<made> into model <name>." ("" says nothing).
        QString made;
        // Once saved, on the interface thread, after the box (an end of its own).
        std::function<void()> saved;
        // The signal of the end besides the list's reload that a new model asks.
        enum class Then { Nothing, DataModified, ReloadModelList };
        Then then = Then::Nothing;
    };
    // Starts the edit's work: false, after saying why, when nothing was started (a refused copy
    // name, a model another window or job saved since, another work on the model).
    bool runEdit(Edit edit);
    // True while a work of this row runs (from its start until its end is said).
    bool working() const { return m_working; }
    // True while a work of this row into its own model runs whose saved end emits dataModified:
    // the handler of that signal reads the model again and redraws it, so the window of the row
    // need not redraw for the work's hand-over as well.
    bool workEndsInDataModified() const { return m_working && m_endsInDataModified; }
    void showWaiting(const QString& work) override;
    // The new-model box's choice, read while its dialog is there: whether to write a copy, and
    // its name.
    bool copyChosen(std::string& name) const;

    // The interpolator lengths of the SEG-Y import: bin size, horizontal and vertical decay.
    struct SegyLengths {
        double bin = 0;
        double horizontal = 0;
        double vertical = 0;
    };
    static SegyLengths segyLengths(double nodeSpacing, double sampleSpacing, double horizontal, double vertical);
    // The text import's parse: lines of x, y, z, value (or x, y, ignored, z, value), points with a
    // value above 0.0001 into the interpolator; the first two lines echoed when echo is set.
    // Returns the points kept.
    static int64_t asciiPoints(const std::vector<std::string>& lines, Interpolator3D& interpolator, bool echo);

    // Seeds of the random test file's generators; empty: the system's random device. Tests put a
    // fixed source in its place.
    static std::function<uint32_t()> s_seedSource;

    std::shared_ptr<TomoVNS> m_model;
    // Hidden but while the row's work runs or waits: what it does, or what it waits for.
    QProgressBar* m_progress = nullptr;
    // Whether an export's worker runs (the SEG-Y volume's or the text listing's); its progress
    // line shows meanwhile.
    bool exporting() const { return m_exporting; }
    QProgressBar* m_exportProgress = nullptr;
    QPushButton* m_anisotropyButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_modificationsButton = nullptr;

public slots:
    void refreshVNS();
    void handleWaterVelMod() override;
    void menu_Anisotropy_ImportDelayTime();
    void menu_Gravity_Gardner();
    void menu_Gravity_ComputeDensity();
    void menu_Gravity_ComputeAB();
    void menu_Shear_ImportSimpleVolume();
    void menu_Shear_ComputeRatio();
    void menu_Shear_ComputeAlphaBeta();
    void menu_Shear_Poisson();
    void menu_Analysis_Default();
    void menu_Analysis_ComputeError();
    void menu_Analysis_TestHTI();
    void menu_Analysis_DirectArrival();
    void menu_Analysis_SyntheticPicks();
    void menu_Analysis_SyntheticUpholes();
    void menu_Statics_Elevation();
    void menu_Statics();
    void menu_Statics_ExportAll();
    void menu_Modify_SetLayers();
    void menu_Modify_SetLayerVelocity();
    void menu_Modify_ResidualError();
    void menu_Modify_SmoothH();
    void menu_Modify_SmoothV();
    void menu_Modify_PolygonEdit();
    void menu_Modify_AsciiTest();
    void menu_Blend_Constant();
    void menu_Blend_Simple();
    void menu_Blend_DelayTime();
    void menu_Import_VNS();
    void menu_Import_GravityVolume();
    void menu_Import_ASCII();
    void menu_Import_SEGY();
    void menu_Import_DelayTime();
    void menu_Import_SWI();
    void menu_Import_SimpleVolume();
    void menu_Import_Uphole();
    void menu_Export_Segy();
    void menu_Export_Segy_CSV();
    void menu_Export_Ascii_Space();
    void menu_Export_Ascii_Template();
    void display_LaunchProfile();

protected:
    Model_Base& modelBase() const override;
    bool modelExists(const std::string& name) const override;
    bool saveModelTo(const std::string& folder, std::string& reason) override;
    void reopenModel(const std::string& name) override;

signals:
    // The row's work ended: its end is about to be said, or it was refused before any work.
    void workEnded();

private:
    void importSimpleVolume(bool shear);
    // A layer edit's work: into the copy the dialog's box asks for, the list of models reloaded.
    Edit layerEdit(const QString& title);
    // The row's line: a count of that format, or the text without one.
    void showProgress(const QString& format, int64_t done, int64_t total);
    // The line hidden, the work over (workEnded).
    void stopWork();
    // On a worker, then on the interface thread: a file's reading before an edit, which goes on
    // (then) only when it read; a failure is said under title, after `unread`.
    void readFirst(const QString& title, const QString& reading, std::function<void()> read, std::function<void()> then,
                   const QString& unread = "The file could not be read");
    // What an import's reading of another model met: the model (and its folder) another run, or
    // another thread of this program, held, so that nothing of it was read.
    struct InputHeld {
        std::string name;
        std::string folder;
        bool reading = false;
        bool thisProgram = false;
    };
    // On the worker: `open` reads one input of an import into an object of the work's own, with no
    // wait for another run's hold of its folder (a job's opening holds one for the job's whole
    // run), and gives false when it met such a hold and read nothing; `held` then names it.
    static bool openInput(const std::string& name, const std::string& folder,
                          const std::function<bool(const FolderLock::NoWait& scope)>& open, InputHeld& held);
    // readFirst for an import from other models (read through openInput): one that was held stops
    // the import before anything is written, said in a box, and the user runs it again later.
    void readInputs(const QString& title, const QString& reading, const QString& unread,
                    std::function<void(InputHeld& held)> read, std::function<void()> then);
    // An edit made with the delay-time model of the merge of that name: the model read so (with
    // copies of the project's tables it merges from), looked at on the interface thread by
    // `accepted` (which says why it refuses it), then runEdit with `edit` on the worker. A model
    // the merge lacks reads nothing and edits nothing.
    void editWithDelayTime(Edit e, const std::string& name,
                           std::function<void(TomoVNS& model, const std::shared_ptr<Model_DT>& dt)> edit,
                           std::function<bool(Model_DT& dt)> accepted = {});
    bool m_working = false;
    bool m_endsInDataModified = false;
    // The SEG-Y export dialog and run; withGridFile adds the CSV grid row and exports over it.
    void export_Segy(bool withGridFile);
    // The window a long export or a work greys: the VNS map window that holds this row, else the row.
    QWidget* exportWindow();

    bool m_exporting = false;
};

} // namespace Velmora
