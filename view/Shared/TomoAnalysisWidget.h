#pragma once

// What the menu button rows of the VNS and AANS workbenches share: the menu buttons built from a
// table, the database and statics buttons, the wizard pages, the new-model option box and the
// copy it asks for, the job store, and the blending constant's dialog. Each window keeps its own
// model (of its own kind) and tells the base, through the hooks below, how to save and reopen it.

#include "Shared/BoxLayoutWidget.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWizard;

namespace Velmora {

class ComboStringList;
class DataStore;
class FileSelectorWidget_Grid;
class Grid3D;
class GridLayoutGroupBox;
class GridLayoutWidget;
class InterpSegy3D;
class Model_Base;
class ModelDatabaseButton;
class Program_Merge;
class Segy;
class SegyDictionary;
class StaticsButton;

class TomoAnalysisWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    // Adds one page to the wizard: stretch 0 lets the content fill the page, any other stretch
    // keeps it at the top with that stretch below it.
    static void addPage(QWizard& wizard, QWidget* content, const QString& title, int stretch);
    // The "New model creation options" box; its two controls become the window's members.
    GridLayoutGroupBox* createNewModelWidget(const QString& suffix);
    // The SEG-Y import's scan: blocks of 10000 traces into one reused gather, every trace's samples
    // and (Trace, CdpX), (Trace, CdpY) handed to the interpolator. Returns the traces added.
    static int64_t segyScan(Segy& segy, const std::shared_ptr<SegyDictionary>& map, InterpSegy3D& interpolator,
                            double top, double step);

    std::shared_ptr<Program_Merge> m_merge;
    QPushButton* m_analysisButton = nullptr;
    ModelDatabaseButton* m_databaseButton = nullptr;
    StaticsButton* m_staticsButton = nullptr;
    QLineEdit* m_newModelName = nullptr;
    QCheckBox* m_createNewModel = nullptr;

signals:
    void reloadModelList();
    void dataModified();
    // The window's model holds another save than its folder (another window or job saved it
    // since), or an edit's save was refused (here or through the database and statics buttons):
    // the model is to be read again.
    void readAgain();

public:
    // The row's line says that it waits for that work on its model ("" hides it), unless the
    // row's own work shows its progress there.
    virtual void showWaiting(const QString& work) = 0;

public slots:
    void handleDatabase();
    virtual void handleWaterVelMod() = 0;

protected:
    // kindFolder: the merge's folder of this kind of model ("VNS", "AANS"); nameKey: the job
    // store's key of the model's name.
    TomoAnalysisWidget(std::shared_ptr<Program_Merge> merge, std::string kindFolder, std::string nameKey);

    // One menu entry: a text and its slot, or a separator (no text).
    struct Entry {
        const char* text;
        const char* slot;
    };
    using Menus = std::vector<std::pair<const char*, std::vector<Entry>>>;
    // One button a menu, in order; the buttons by title.
    std::map<QString, QPushButton*> addMenus(const Menus& menus);
    // The database and statics buttons after the menus, then the stretch; the window hands its
    // model to the statics button itself.
    void addModelButtons(const std::shared_ptr<Model_Base>& model);

    // True, after saying why (and readAgain), when the window's model holds another save than
    // its folder: an edit is not made on it.
    bool refusedAsChanged();
    // The same for a work that is no edit (an import), its refusal naming it and titled as it is.
    bool refusedAsChanged(const std::string& work, const QString& title);
    // The edit's saves made as one set over the save the model holds (ModelEditSave); false, the
    // user told why and the window's model read again, when they were refused.
    bool saveEdit(const std::shared_ptr<Model_Base>& model, const std::function<void()>& edit);

    // Shows the row's line of a work (or of a wait) in `bar`: `format` with %v of %m done, the bar
    // empty without a total (a busy bar shows no text). It is made as wide as its text is at
    // its longest and drawn above the row's other controls, which the window greys meanwhile, so
    // that it is read whole, count included, in a window narrower than the row.
    static void showLine(QProgressBar* bar, const QString& format, int64_t done, int64_t total);
    // The end of a work saved, said on the row's line until the next work or wait shows there:
    // "<The work> is saved in model <name>." (" (new model)" for a copy).
    static void showSaved(QProgressBar* bar, const QString& work, const std::string& model, bool copy);
    // The history line of a layer edit: "<what>: <values>, layers <top> to <bottom>" as the
    // layer list names them (", inside the polygon" where only that part is edited).
    static std::string layerEditHistory(const std::string& what, const std::string& values,
                                        const std::vector<std::string>& layers, int top, int bottom, bool inside);
    // A value as a history line gives it (8 significant digits, no trailing zeros).
    static std::string historyValue(double value);

    // True when an editing action is to write a copy (the box checked).
    bool copyRequested() const;
    // Saves the full copy under the typed name and gives its folder; empty when the name is
    // refused (a message says why) and nothing was written. The window's model keeps its name on
    // disk and is opened again afterwards.
    std::string writeCopy();
    // The same under a name read before the dialog closed (its box goes with the dialog).
    std::string writeCopy(const std::string& newName);
    // False, with the message writeCopy gives, when the name is not valid or taken.
    bool copyNameOk(const std::string& newName);
    // What writeCopy does with the model, on any thread (a worker's draft of the window's model
    // for a work into a new model): its options take the new name, and `save` writes the model
    // whole into a hidden folder beside `folder`, which then takes its name (FolderBuild). False,
    // with the reason, when something stood under the name already or came there meanwhile (made
    // since the name was checked: left as it is) or the save failed: nothing of the copy is left.
    static bool saveCopy(Model_Base& model, const std::string& folder, const std::string& name,
                         const std::function<bool(const std::string& into, std::string& reason)>& save,
                         std::string& reason);
    // The same for a model that saves itself to a folder (saveToPath).
    template <class Model>
    static bool saveCopy(Model& model, const std::string& folder, const std::string& name, std::string& reason)
    {
        return saveCopy(
            static_cast<Model_Base&>(model), folder, name,
            [&model](const std::string& into, std::string& why) { return model.saveToPath(into, false, why); }, reason);
    }
    // A job store with "Merge_Name", "QuandorPath" and the model's name.
    std::shared_ptr<DataStore> jobStore() const;
    // The "Set blending function to a constant" dialog; false when cancelled, else the fraction.
    static bool askBlendConstant(float& fraction);

    // ---- pieces of the import dialogs ----
    // The SEG-Y import's help on the header map and the sample spacing, then the group of the
    // file, its header map, the surface elevation and the sample spacing.
    class SegyFiles {
    public:
        SegyFiles(BoxLayoutWidget* content, const QString& title);
        ~SegyFiles();
        // After the dialog is accepted: the two numbers within their limits and the two paths.
        void read();
        // The file and its map; false (a message says why) when the file holds 4 traces or fewer
        // or the map lacks (Trace, CdpX) or (Trace, CdpY).
        bool open(std::shared_ptr<Segy>& segy, std::shared_ptr<SegyDictionary>& map) const;

        double top = 0;
        double step = 0;
        std::string segyPath;
        std::string mapPath;

    private:
        std::unique_ptr<FileSelectorWidget_Grid> m_segy;
        std::unique_ptr<FileSelectorWidget_Grid> m_map;
        QLineEdit* m_surface = nullptr;
        QLineEdit* m_spacing = nullptr;
    };
    // "Modify which depths": all, above or below the modification depth.
    static QComboBox* addWhichDepths(GridLayoutGroupBox* box, int row);

    // The volume export dialog of both windows: attribute, elevation range and sample spacing
    // (defaults given), output file and, with withGridFile, the CSV file of a bin grid.
    class ExportForm {
    public:
        ExportForm(const std::vector<std::string>& attributes, const QString& output, bool withGridFile,
                   const QString& top, const QString& bottom, const QString& spacing);
        ~ExportForm();
        // Shows the dialog; when accepted, the values below are read (numbers within their limits).
        bool exec(const QString& title);
        // The bin grid of the CSV file; null when there is none or it cannot be fitted.
        std::shared_ptr<Grid3D> bins() const;

        std::string attribute;
        std::string path;
        double maximum = 0;
        double minimum = 0;
        double step = 0;

    private:
        GridLayoutWidget* m_grid = nullptr;
        ComboStringList* m_attribute = nullptr;
        QLineEdit* m_top = nullptr;
        QLineEdit* m_bottom = nullptr;
        QLineEdit* m_spacing = nullptr;
        std::unique_ptr<FileSelectorWidget_Grid> m_file;
        std::unique_ptr<FileSelectorWidget_Grid> m_gridFile;
        std::string m_gridPath;
    };

    // ---- what each window adds ----
    virtual Model_Base& modelBase() const = 0;
    virtual bool modelExists(const std::string& name) const = 0;
    // False, with the reason, when the copy could not be saved whole.
    virtual bool saveModelTo(const std::string& folder, std::string& reason) = 0;
    virtual void reopenModel(const std::string& name) = 0;

private:
    std::string m_kindFolder;
    std::string m_nameKey;
};

} // namespace Velmora
