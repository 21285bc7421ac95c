/*
 * Builds a workbench's row of menu and model buttons and supplies the dialog pieces and save steps
 * that its editing, import and export actions share. The derived window provides the model through
 * modelBase(), saveModelTo() and reopenModel(). An edit goes through saveEdit(), and a refusal on
 * the window's own model emits readAgain(). A copy goes from its typed name through copyNameOk()
 * and saveCopy() to its final folder, after which the original is reopened. The import and export
 * forms copy their controls into plain members while the dialog still exists, so that later steps
 * can run without it.
 */
#include "Shared/TomoAnalysisWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/FolderBuild.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/ModelEditSave.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/WidgetDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace Velmora {

TomoAnalysisWidget::TomoAnalysisWidget(std::shared_ptr<Program_Merge> merge, std::string kindFolder,
                                       std::string nameKey)
    : BoxLayoutWidget(new QHBoxLayout, 3, 3), m_merge(std::move(merge)), m_kindFolder(std::move(kindFolder)),
      m_nameKey(std::move(nameKey))
{
}

// Walks the table in order, so the buttons appear in the order of the table, while the returned
// map is sorted by title. Two menus with the same title would both be shown, but the map would
// keep the later one.
std::map<QString, QPushButton*> TomoAnalysisWidget::addMenus(const Menus& menus)
{
    std::map<QString, QPushButton*> buttons;
    for (const auto& [title, entries] : menus) {
        QPushButton* button = addPushButton(title, 0, nullptr, nullptr);
        // The menus have no parent: each belongs to its button from here on.
        auto* menu = new QMenu(QString());
        button->setMenu(menu);
        // QPushButton::setMenu() does not take ownership, so this connection is what frees the
        // menu. Without it each menu would outlive its button.
        connect(button, &QObject::destroyed, menu, &QObject::deleteLater);
        for (const Entry& e : entries) {
            if (!e.text)
                menu->addSeparator();
            else
                Tools_Qt::action(menu, e.text, this, e.slot);
        }
        buttons[QString(title)] = button;
    }
    // The lookup uses operator[], so a table without an "Analysis" title leaves the member null
    // and adds a null entry under that title to the returned map.
    m_analysisButton = buttons["Analysis"];
    return buttons;
}

// Both buttons report through the same two slots, so a change made by the database or by the
// statics reaches the window in the same way. The water velocity signal comes from the database
// button alone.
void TomoAnalysisWidget::addModelButtons(const std::shared_ptr<Model_Base>& model)
{
    m_databaseButton = new ModelDatabaseButton(m_merge, model);
    addWidget(m_databaseButton, 0);
    connect(m_databaseButton, &ModelDatabaseButton::modelModified, this, &TomoAnalysisWidget::handleDatabase);
    connect(m_databaseButton, &ModelDatabaseButton::waterVelModified, this, &TomoAnalysisWidget::handleWaterVelMod);
    connect(m_databaseButton, &ModelDatabaseButton::readAgain, this, &TomoAnalysisWidget::readAgain);

    m_staticsButton = new StaticsButton(m_merge);
    addWidget(m_staticsButton, 0);
    connect(m_staticsButton, &StaticsButton::modelModified, this, &TomoAnalysisWidget::handleDatabase);
    connect(m_staticsButton, &StaticsButton::readAgain, this, &TomoAnalysisWidget::readAgain);
    addStretch(10);
}

// ---- helpers of the editing dialogs -----------------------------------------------------------

void TomoAnalysisWidget::addPage(QWizard& wizard, QWidget* content, const QString& title, int stretch)
{
    auto* page = new QWizardPage;
    page->setTitle(title);
    auto* layout = new QVBoxLayout;
    page->setLayout(layout);
    // A zero stretch gives the content factor 10 against a spacer of 0, so it takes the page's
    // spare height. Otherwise the factors are reversed and the spacer pushes the content to the
    // top.
    if (stretch == 0) {
        layout->addWidget(content, 10);
        layout->addStretch(0);
    } else {
        layout->addWidget(content, 0);
        layout->addStretch(stretch);
    }
    wizard.addPage(page);
}

// The box starts ticked, so a copy is the default. For a model "M1" and the suffix "edit" the
// proposed name is "M1_edit". Each call points the two members at the newest box, which is the one
// copyRequested() and writeCopy() then read.
GridLayoutGroupBox* TomoAnalysisWidget::createNewModelWidget(const QString& suffix)
{
    auto* box = new GridLayoutGroupBox("New model creation options", 3, 3);
    m_createNewModel = box->addCheckBox("Create new model", 0, 1, nullptr, nullptr);
    m_createNewModel->setChecked(true);
    m_newModelName = box->addLabelLineEdit("New model name", Utf8::toQt(modelBase().m_name) + "_" + suffix,
                                           1, nullptr, nullptr);
    return box;
}

// Call this before changing the model: a true result means stop. The signal goes out after
// ModelEditSave::current() has returned, so the reread does not start in the middle of the check.
bool TomoAnalysisWidget::refusedAsChanged()
{
    if (ModelEditSave::current(this, modelBase()))
        return false;
    emit readAgain();
    return true;
}

bool TomoAnalysisWidget::refusedAsChanged(const std::string& work, const QString& title)
{
    if (ModelEditSave::current(this, modelBase(), work, title))
        return false;
    emit readAgain();
    return true;
}

bool TomoAnalysisWidget::saveEdit(const std::shared_ptr<Model_Base>& model, const std::function<void()>& edit)
{
    // A copy's refusal leaves the window's own model as it is: nothing is read again.
    const bool own = model.get() == &modelBase();
    // Ownership is judged by address, not by name: a separate draft object of the same model
    // counts as a copy. The flag goes to ModelEditSave as well, so both sides treat the refusal
    // alike.
    if (ModelEditSave::run(this, *model, edit, own))
        return true;
    if (own)
        emit readAgain();
    return false;
}

void TomoAnalysisWidget::showLine(QProgressBar* bar, const QString& format, int64_t done, int64_t total)
{
    // The lower bound of 1 keeps the range from becoming 0 to 0, which Qt draws as a busy bar.
    // With done 0 and total 0 the bar shows 0 of 1, which is empty. The upper bound is there
    // because the bar takes int values.
    const int shownTotal = static_cast<int>(std::clamp<int64_t>(total, 1, INT32_MAX));
    bar->setRange(0, shownTotal);
    bar->setValue(static_cast<int>(std::clamp<int64_t>(done, 0, INT32_MAX)));
    bar->setFormat(format);
    // At its longest the count done has as many digits as the total; a model's name makes the
    // line as long as it is.
    QString longest = format;
    // For the format "%v of %m" and a total of 12000, the text measured is "12000 of 12000". The
    // width is thus fixed by the total and does not grow as the count rises.
    longest.replace("%v", QString::number(shownTotal)).replace("%m", QString::number(shownTotal));
    bar->setMinimumWidth(std::max(260, bar->fontMetrics().horizontalAdvance(longest) + 24));
    bar->setVisible(true);
    bar->raise();
}

void TomoAnalysisWidget::showSaved(QProgressBar* bar, const QString& work, const std::string& model, bool copy)
{
    QString words = work;
    // Indexing the first character needs a non-empty string.
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    // One of one fills the bar. The work "import" saved as a copy named "A" reads "Import is saved
    // in model A (new model)."
    showLine(bar, words + " is saved in model " + Utf8::toQt(model) + (copy ? " (new model)." : "."), 1, 1);
}

std::string TomoAnalysisWidget::layerEditHistory(const std::string& what, const std::string& values,
                                                 const std::vector<std::string>& layers, int top, int bottom,
                                                 bool inside)
{
    // An index outside the list is written as its number: with two layers, index 5 gives "5".
    // Testing k >= 0 first keeps a negative index from becoming a huge size_t.
    const auto layer = [&](int k) {
        return k >= 0 && static_cast<size_t>(k) < layers.size() ? layers[static_cast<size_t>(k)] : std::to_string(k);
    };
    return what + ": " + values + ", layers " + layer(top) + " to " + layer(bottom) +
           (inside ? ", inside the polygon" : "");
}

// Under the 'g' format 1234.56789 becomes "1234.5679", 1500.0 becomes "1500", and 1e9 switches to
// "1e+09".
std::string TomoAnalysisWidget::historyValue(double value) { return Utf8::toStd(QString::number(value, 'g', 8)); }

// The null test covers a window that has not built the option box yet. It cannot tell that a box
// has gone with its dialog, so ask while the dialog still exists.
bool TomoAnalysisWidget::copyRequested() const { return m_createNewModel && m_createNewModel->isChecked(); }

std::string TomoAnalysisWidget::writeCopy()
{
    // Before an option box has been built, the name passed on is an empty string, and the name
    // check decides about it.
    return writeCopy(m_newModelName ? Utf8::toStd(m_newModelName->text()) : std::string());
}

bool TomoAnalysisWidget::copyNameOk(const std::string& newName)
{
    // The typed name becomes a folder: a bad or taken name writes nothing.
    if (!QuandorFileSystem::name_valid(newName)) {
        QMessageBox::critical(nullptr, "Cannot create new model", "Model name not valid");
        return false;
    }
    const std::string folder = m_merge->path_sub(m_kindFolder) + "/" + newName;
    // Two tests are needed: modelExists() asks the window, while the folder test also catches a
    // directory that the window does not count as a model. The name must have passed the validity
    // test first, as it is joined into a path here.
    if (modelExists(newName) || std::filesystem::exists(folder)) {
        QMessageBox::critical(nullptr, "Cannot create new model",
                              Utf8::toQt("Model " + newName + " already exists").toHtmlEscaped());
        return false;
    }
    return true;
}

bool TomoAnalysisWidget::saveCopy(Model_Base& model, const std::string& folder, const std::string& name,
                                  const std::function<bool(const std::string& into, std::string& reason)>& save,
                                  std::string& reason)
{
    static const std::string taken = "a model of that name was made by another window or job meanwhile";
    // The name is set before saving so that the files written carry it. It stays in the model's
    // options on every way out, including the failures, so a caller that goes on using this model
    // has to put the old name back, as writeCopy() does.
    model.m_options->value_put(WG::Name, name);
    // A folder that another window or job made since the name was checked is that one's model,
    // which the copy neither writes into nor removes.
    std::error_code error;
    // symlink_status() looks at the link itself, so a link whose target is gone still counts as
    // taken. The error_code form reports a failed lookup without throwing.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
        reason = taken;
        return false;
    }
    // Built beside its place and put there whole: a copy cut short (a kill) lists as no model and
    // keeps no name taken, and its hidden folder goes at the merge's next opening.
    FolderBuild build(folder);
    if (!build.made()) {
        reason = build.failure();
        return false;
    }
    // The save must write into the build's folder, never into `folder`: the final name appears
    // with install() alone.
    if (!save(build.folder(), reason))
        return false;
    if (build.install(reason))
        return true;
    // The name can still be taken between the test above and the install. That case gets the fixed
    // wording in place of the install's own reason.
    if (build.taken())
        reason = taken;
    return false;
}

std::string TomoAnalysisWidget::writeCopy(const std::string& newName)
{
    // Kept as a string of its own, because the options are renamed during the copy and
    // reopenModel() needs the name after that.
    const std::string oldName = modelBase().m_name;
    if (!copyNameOk(newName))
        return {};
    const std::string folder = m_merge->path_sub(m_kindFolder) + "/" + newName;
    std::string reason;
    const bool saved = saveCopy(
        modelBase(), folder, newName, [this](const std::string& into, std::string& why) { return saveModelTo(into, why); },
        reason);
    // The copy alone takes the new name: a later save of the original must not persist it.
    modelBase().m_options->value_put(WG::Name, oldName);
    // This comes before the result is examined, so success and failure both leave the window on
    // the original model. Do not keep references obtained from modelBase() across this call, since
    // the hook may replace the model.
    reopenModel(oldName);
    if (!saved) {
        QMessageBox::critical(nullptr, "Cannot create new model",
                              Utf8::toQt("Model " + newName + " could not be saved: " + reason).toHtmlEscaped());
        return {};
    }
    return folder;
}

// The key for the model's name comes from the constructor, so one function serves every kind of
// model. The name is read from the window's model at the time of the call, so a job asked for
// after a reopen gets the current one.
std::shared_ptr<DataStore> TomoAnalysisWidget::jobStore() const
{
    auto store = DataStore::instance();
    store->value_put(WG::Merge_Name, m_merge->name());
    store->value_put(WG::QuandorPath, m_merge->projectPath());
    store->value_put(m_nameKey, modelBase().m_name);
    return store;
}

// The caller's value is left untouched when the dialog is cancelled. An entry of 25 gives about
// 0.25, and the field is read while the dialog, and with it the field, still exists.
bool TomoAnalysisWidget::askBlendConstant(float& fraction)
{
    auto* grid = new GridLayoutWidget(3, 3);
    QLineEdit* percent = grid->addLabelLineEdit("Blending percent", "0.0", 0, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Set blending function to a constant", grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Percentages become fractions in single precision.
    fraction = static_cast<float>(Tools_Qt::getDoubleLimits(percent, 0, 0, 100)) * 0.01f;
    return true;
}

// ---- pieces of the import dialogs -------------------------------------------------------------

TomoAnalysisWidget::SegyFiles::SegyFiles(BoxLayoutWidget* content, const QString& title)
{
    Tools_HTML html;
    html.html_paragraph("The SEGY header map must define (Trace, CdpX) and (Trace, CdpY). ");
    html.html_paragraph("The sample spacing must be defined below, the value in the SEGY file header is ignored. ");
    auto* browser = new QTextBrowser;
    browser->setReadOnly(true);
    browser->setHtml(Utf8::toQt(html.html_end()));
    content->addWidget(browser, 0);

    GridLayoutGroupBox* files = content->addGridLayoutGroupBox(title, 0, 3, 3);
    m_segy = std::make_unique<FileSelectorWidget_Grid>(files, 0, "Select SEGY file", true);
    m_segy->m_caption = "Select SEGY file";
    m_map = std::make_unique<FileSelectorWidget_Grid>(files, 1, "Select header map", true);
    m_map->m_caption = "Select header map";
    m_surface = files->addLabelLineEdit("Surface elevation (ft/m)", "0", 2, nullptr, nullptr);
    m_spacing = files->addLabelLineEdit("Sample spacing (ft/m)", "20", 3, nullptr, nullptr);
}

// Defined here because the header merely forward-declares FileSelectorWidget_Grid, and destroying
// a unique_ptr needs the complete type.
TomoAnalysisWidget::SegyFiles::~SegyFiles() = default;

// Has to run while the dialog's controls exist. open() then works from the stored paths and
// touches no control, so it may come after the dialog has closed.
void TomoAnalysisWidget::SegyFiles::read()
{
    top = Tools_Qt::getDoubleLimits(m_surface, 0, -20000, 20000);
    step = Tools_Qt::getDoubleLimits(m_spacing, 20, 0.001, 20000);
    segyPath = Utf8::toStd(m_segy->m_edit->text());
    mapPath = Utf8::toStd(m_map->m_edit->text());
}

// The outputs are assigned before the checks finish: `segy` is replaced even when the file is
// refused, and `map` even when it lacks a coordinate. Go by the return value, not by whether the
// pointers are set.
bool TomoAnalysisWidget::SegyFiles::open(std::shared_ptr<Segy>& segy, std::shared_ptr<SegyDictionary>& map) const
{
    segy = std::make_shared<Segy>();
    segy->setFileName(segyPath);
    if (segy->traceCount() <= 4) {
        QMessageBox::critical(nullptr, "Cannot import", "SEGY not valid?");
        return false;
    }
    map = SegyDictionary::instance();
    map->readCSV(mapPath);
    if (!map->exists("Trace", "CdpX") || !map->exists("Trace", "CdpY")) {
        QMessageBox::critical(nullptr, "Cannot import", "Map not valid (Trace::CdpX and Trace::CdpY");
        return false;
    }
    return true;
}

QComboBox* TomoAnalysisWidget::addWhichDepths(GridLayoutGroupBox* box, int row)
{
    auto* which = new QComboBox;
    // The order fixes the indexes: 0 is all depths, 1 above and 2 below. Code that reads
    // currentIndex() depends on it.
    which->addItems({"Modify all depths", "Modify only layers above modification depth",
                     "Modify only layers below modification depth"});
    box->addLabelWidget("Modify which depths", which, row);
    return which;
}

// ---- the export dialog ------------------------------------------------------------------------

TomoAnalysisWidget::ExportForm::ExportForm(const std::vector<std::string>& attributes, const QString& output,
                                           bool withGridFile, const QString& top, const QString& bottom,
                                           const QString& spacing)
    : m_grid(new GridLayoutWidget(3, 3))
{
    std::vector<std::string> names = attributes;
    m_attribute = m_grid->addLabelComboStringList("Select attribute", 0, names, nullptr, nullptr);
    m_top = m_grid->addLabelLineEdit("Maximum elevation (ft/m)", top, 1, nullptr, nullptr);
    m_bottom = m_grid->addLabelLineEdit("Minimum elevation (ft/m)", bottom, 2, nullptr, nullptr);
    m_spacing = m_grid->addLabelLineEdit("Sample spacing (ft/m)", spacing, 3, nullptr, nullptr);
    m_file = std::make_unique<FileSelectorWidget_Grid>(m_grid, 4, output, true);
    // This path is for output, whereas the grid CSV below is read by bins(), so the flag is
    // cleared on this selector alone.
    m_file->m_open = false;
    m_file->m_caption = output;
    if (withGridFile) {
        m_gridFile = std::make_unique<FileSelectorWidget_Grid>(m_grid, 5, "CSV grid file name", true);
        m_gridFile->m_caption = "CSV grid file name";
    }
}

TomoAnalysisWidget::ExportForm::~ExportForm() = default;

// A form can be shown once: the dialog takes the grid with its controls, so after this call,
// accepted or cancelled, the control pointers must not be used. What later steps need is copied
// out before the return.
bool TomoAnalysisWidget::ExportForm::exec(const QString& title)
{
    WidgetDialog dialog(nullptr, title, m_grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    maximum = Tools_Qt::getDoubleLimits(m_top, 0, -200000, 200000);
    minimum = Tools_Qt::getDoubleLimits(m_bottom, 0, -200000, 200000);
    step = Tools_Qt::getDoubleLimits(m_spacing, 10, 0.5, 2000);
    attribute = Utf8::toStd(m_attribute->currentText());
    // The dialog takes the controls with it.
    path = Utf8::toStd(m_file->m_edit->text());
    if (m_gridFile)
        m_gridPath = Utf8::toStd(m_gridFile->m_edit->text());
    return true;
}

std::shared_ptr<Grid3D> TomoAnalysisWidget::ExportForm::bins() const
{
    // The selector pointer serves here just to tell whether a grid was asked for. The path comes
    // from the member that exec() filled, as the edit field no longer exists by now.
    if (!m_gridFile)
        return nullptr;
    auto g = std::make_shared<Grid3D>();
    return g->importCSV(m_gridPath, true) ? g : nullptr;
}

// ---- small slots ------------------------------------------------------------------------------

void TomoAnalysisWidget::handleDatabase() {}

int64_t TomoAnalysisWidget::segyScan(Segy& segy, const std::shared_ptr<SegyDictionary>& map,
                                     InterpSegy3D& interpolator, double top, double step)
{
    // One reused gather of at most one block: a large file never sits in memory whole.
    auto gather = Gather::instance();
    constexpr int64_t kBlock = 10000;
    const int64_t traces = segy.traceCount();
    int64_t added = 0;
    // With 25000 traces the blocks start at 0, 10000 and 20000, and the last one holds the
    // remaining 5000.
    for (int64_t start = 0; start < traces; start += kBlock) {
        const int count = segy.sequentialEnsemble(gather, map, true, true, start, kBlock, false);
        // An empty or failed read ends the scan, and the traces added so far are still returned. A
        // caller can compare the result with the trace count to notice a short scan.
        if (count <= 0)
            break;
        // The positions are looked up anew for each block, because they belong to the dictionary
        // of the gather just filled, not to `map`.
        const int32_t sx = gather->m_dictionary->index("Trace", "CdpX", DataType::Float64);
        const int32_t sy = gather->m_dictionary->index("Trace", "CdpY", DataType::Float64);
        for (int t = 0; t < count; ++t) {
            auto trace = gather->getTrace(t, false);
            // A trace without samples is skipped and not counted.
            if (!trace || !trace->m_samples)
                continue;
            // The interpolator keeps the samples; the gather's arrays are reused by the next block.
            auto samples = Array_Float_1D::instance(trace->m_samples->length());
            samples->copy_from(trace->m_samples);
            interpolator.add(samples, trace->getHeader_Double(sx), trace->getHeader_Double(sy), top, step);
            ++added;
        }
    }
    return added;
}

} // namespace Velmora
