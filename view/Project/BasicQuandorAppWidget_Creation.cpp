// The project-creation operations of the start window: merged projects, field-data imports (each
// hands a job store to the job runner), the Brenlow import window and the image projects, which
// are made in this process.

#include "Project/BasicQuandorAppWidget.h"

#include "Imaging/Project_Image.h"
#include "Job/SegyImportHDF5.h"
#include "Project/CreationForms.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/EventLoopTurn.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/PlainMessage.h"
#include "Shared/Postgresql_BrenlowImportWidget.h"
#include "Segy/SegyFirstSampleLabel.h"
#include "Segy/SegyMapEditorButton.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WidgetDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSettings>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

#include <iostream>

namespace Velmora {

namespace {

using CreationForms::addRootsRow;
using CreationForms::addUnitsRow;

// The jobs make folders of the typed name; a name that would change the path is refused here,
// under the dialog's own title, before anything starts.
bool projectNameAccepted(const std::string& name, const QString& title)
{
    if (QuandorFileSystem::name_valid(name))
        return true;
    QMessageBox::critical(nullptr, title, "Project name not valid");
    return false;
}

// Both overloads return UTF-8 text, which is what the stores and file paths here take. The combo
// overload reads the shown wording, so where a choice is stored through it, the item text itself
// is the data and not its index.
std::string text(QLineEdit* edit) { return Utf8::toStd(edit->text()); }
std::string text(QComboBox* combo) { return Utf8::toStd(combo->currentText()); }

// Runs the form in a parentless modal dialog with Cancel; true when accepted.
bool runDialog(const QString& title, QWidget* form, std::unique_ptr<WidgetDialog>& dialog)
{
    // The dialog goes out through the reference so that it outlives this call: callers read the
    // form's fields after exec() has returned, and the dialog has to stay in place until they are
    // done.
    dialog = std::make_unique<WidgetDialog>(nullptr, title, form, true);
    dialog->exec();
    return dialog->m_accepted;
}

} // namespace

int BasicQuandorAppWidget::addPage(QWizard& wizard, QWidget* content, const QString& title)
{
    return CreationForms::addWizardPage(wizard, content, title);
}

// ---- merged projects ----------------------------------------------------------------------------

void BasicQuandorAppWidget::new_merge_picks() { new_merge(WG::DatasetMethod_PDS); }
// The two entry points differ only in the dataset method they pass, which both filters the
// projects offered and is stored for the job.
void BasicQuandorAppWidget::new_merge_seismic() { new_merge(WG::DatasetMethod_Seismic); }

// Lists the existing projects of one dataset method, lets the user mark several, and packs the
// marked ones with the form's settings into a store for the merge job. Nothing is started until
// the selection and the name have passed their checks.
void BasicQuandorAppWidget::new_merge(const std::string& datasetMethod)
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* grid = new GridLayoutWidget(3, 3);
    box->addWidget(grid, 0);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* name = grid->addLabelLineEdit("Name", "", 1, nullptr, nullptr);
    QLineEdit* size = grid->addLabelLineEdit("Bin size", "200", 2, nullptr, nullptr);
    QComboBox* units = addUnitsRow(grid, "Default units", 3);
    QCheckBox* autoInc = grid->addCheckBox("Automatically increment shot/station line numbers to avoid conflicts", 4,
                                           1, nullptr, nullptr);
    // On by default, so shot and station line numbers that clash between the merged projects are
    // moved apart unless the user opts out.
    autoInc->setChecked(true);

    // The columns are set up in this order, and the putString calls below address them by number:
    // 0 is the name, 1 the data root, 5 the creation date. A new column belongs at the end, or
    // those numbers and the getString calls after the dialog must change too.
    auto table = Table::instance("name", 0);
    for (const char* column : {"Name", "QuandorData path of merge", "Shot count", "Station count", "Trace count",
                               "Date created"})
        table->column_index(column, DataType::Text);
    forEachMerge("new_merge", [&](const std::string& root, const std::string& merge,
                                  const std::shared_ptr<DataStore>& store) {
        // A store with no method recorded counts as "DatasetMethod_Standard", so it is listed only
        // when that is the method asked for. Projects of other methods are left out here and so
        // cannot be picked for the merge.
        if (store->value_get(WG::DatasetMethod, "DatasetMethod_Standard") != datasetMethod)
            return;
        // The row is added only after the filter, so a skipped project leaves no blank row.
        const auto row = static_cast<size_t>(table->row_add());
        table->putString(row, 0, merge);
        table->putString(row, 1, root);
        table->putString(row, 2, storeStr_I64(store, WG::ShotCount));
        table->putString(row, 3, storeStr_I64(store, WG::StationCount));
        table->putString(row, 4, storeStr_I64(store, WG::TraceCount));
        table->putString(row, 5, store->value_get(WG::Time, ""));
    });
    auto* tableWidget = new SimpleTableWidget;
    tableWidget->setTable(table, true, true);
    // Whole-row selection matters for the reading below: selectedRows() reports just those rows in
    // which every column is selected.
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::MultiSelection);
    box->addWidget(tableWidget, 10);

    std::unique_ptr<WidgetDialog> dialog;
    if (!runDialog("New merged project", box, dialog))
        return;

    std::vector<std::string> merges;
    // Column 0 is asked for so that each selected row comes back once, as a single index.
    for (const QModelIndex& index : tableWidget->selectionModel()->selectedRows(0)) {
        const int row = index.row();
        // The sign is tested before the cast, since a negative row cast to an unsigned type would
        // become a huge number. Each accepted row gives one "name,root" string: the project North
        // under /data becomes "North,/data".
        if (row >= 0 && static_cast<uint64_t>(row) < table->row_count())
            merges.push_back(table->getString(static_cast<size_t>(row), 0) + "," +
                             table->getString(static_cast<size_t>(row), 1));
    }
    const QString title = "Cannot create new merged project";
    // These checks run after the dialog has closed, so a refusal ends the operation and the user
    // starts again from an empty form. The SEG-Y import checks while its dialog is still open.
    if (merges.empty()) {
        QMessageBox::critical(nullptr, title, "Must select at least one dataset");
        return;
    }
    // An empty name is caught before the general name check so that it gets its own message.
    if (name->text().isEmpty()) {
        QMessageBox::critical(nullptr, title, "Must enter merge name");
        return;
    }
    if (!projectNameAccepted(text(name), title))
        return;

    // The keys and the value types written here are the contract with the job. The bin size
    // travels as the typed text and is not parsed in this window.
    auto store = DataStore::instance();
    store->value_putBool("chk_auto_inc", autoInc->isChecked());
    store->value_put(WG::Merge_Name, text(name));
    store->value_put(WG::QuandorPath, text(roots));
    store->value_put(WG::DatasetMethod, datasetMethod);
    store->list_put("Merges", merges);
    store->value_put("leSize", text(size));
    store->value_put(WG::Units, text(units));
    // The class name travels in the same store as the settings and tells which job they are meant
    // for, so it has to be in place before the store is handed over.
    store->value_put(WG::ClassName, "ProjectMergeJob_Merges");
    Tools_Qt::execute_SingleCPU(store);
}

// ---- field data ---------------------------------------------------------------------------------

void BasicQuandorAppWidget::new_import_segy()
{
    // Builds the SEG-Y import form, checks the entries while the dialog is still open, and hands
    // the accepted ones to the import job.
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* mapGrid = new GridLayoutWidget(3, 3);
    auto* headerMap = new FileSelectorWidget_Grid(mapGrid, 0, "Header map", true);
    // The selector lays its fields out in mapGrid and is not itself added to a layout, so it gets
    // a parent here. As a child of box it is deleted together with the form.
    headerMap->setParent(box);
    headerMap->m_filter = "SEGY dictionary files (*.segy_csv);; All files (*.*)";
    // The button works on the map's line edit, so the selector has to exist first, although the
    // button is laid out above it.
    box->addWidget(new SegyMapEditorButton(headerMap->m_edit), 0);
    box->addWidget(mapGrid, 0);
    // The file list is created before the first-sample label, which takes it as an argument, but
    // is added to the box after it. Creation order and screen order differ on purpose.
    auto* files = new MultiFileSelectionWidget("Select SEG-Y files");
    files->m_filter = "SEGY files (*.sgy *.segy);; All files (*.*)";
    // Time zero is easily mistaken: the time the map gives is shown before anything starts.
    box->addWidget(new SegyFirstSampleLabel(headerMap->m_edit, files), 0);
    box->addWidget(files, 50);
    box->boxLayout()->addSpacing(30);
    auto* grid = new GridLayoutWidget(3, 3);
    box->addWidget(grid, 0);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* name = grid->addLabelLineEdit("Project name", "", 1, nullptr, nullptr);
    grid->addLabel(" ", 2, 1, Qt::AlignLeft);
    QComboBox* units = addUnitsRow(grid, "Units", 3);
    QCheckBox* toMeters = grid->addCheckBox("Convert to meters (test purposes)", 4, 1, nullptr, nullptr);
    QComboBox* generation = grid->addLabelCombo("Dataset generation", 5, nullptr, nullptr);
    // The job receives the index of this choice: 0 for one project per file, 1 for a single
    // combined project. Reordering the items would silently swap the two modes.
    generation->addItems({"Create one Project for each SEGY file", "Combine all segy data into one Project"});

    // A refusal leaves the dialog open with the files, name and units entered.
    auto dialog = std::make_unique<WidgetDialog>(nullptr, "SEGY import", box, true);
    // The lambda captures locals by reference, which holds because exec() below blocks until the
    // dialog closes, while all of them are still in scope. The checks are joined with &&, so they
    // stop at the first refusal and the user sees one message at a time: map first, then files,
    // then name.
    dialog->m_acceptCheck = [&] {
        return CreationForms::prestackMapAccepted(dialog.get(), text(headerMap->m_edit)) &&
               CreationForms::segyFilesAccepted(dialog.get(), files->selected_std()) &&
               projectNameAccepted(text(name), "Cannot import SEGY");
    };
    dialog->exec();
    // Past this point the map, the file list and the name have passed the accept check, so they
    // are not checked again.
    if (!dialog->m_accepted)
        return;

    const std::vector<std::string> list = files->selected_std();

    auto store = DataStore::instance();
    store->list_put("Files", list);
    store->value_put("Dictionary", text(headerMap->m_edit));
    store->value_put("cmbQuandorData", text(roots));
    store->value_put("leMergeName", text(name));
    // The index is stored here, unlike the units just below, which go as text.
    store->value_putInt32("cmbDatasetMethod", generation->currentIndex());
    store->value_put("cmbUnits", text(units));
    store->value_putBool("chk_convert_to_meters", toMeters->isChecked());
    store->value_put(WG::ClassName, "SegyImportHDF5");
    // The launch key ties this window to the job it starts: the same string goes into the store
    // and into m_importLaunches. It is recorded before the job is started, so the window already
    // knows the key by the time the job can run. The unique suffix keeps two imports started from
    // one window apart.
    const std::string launch = "import_" + QuandorFileSystem::unique_suffix();
    store->value_put(SegyImportHDF5::LaunchKey, launch);
    m_importLaunches.insert(launch);
    Tools_Qt::execute_SingleCPU(store);
    // The runner reads the one execution-data file at its start; the window keeps painting meanwhile.
    EventLoopTurn::pause(500);
}

void BasicQuandorAppWidget::new_import_gli3d()
{
    // Imports one GLI3D file as one project. The form holds a single grid, so the grid itself
    // serves as the dialog's content and as the parent of the file selector.
    auto* grid = new GridLayoutWidget(3, 3);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* name = grid->addLabelLineEdit("Project name", "", 1, nullptr, nullptr);
    grid->addLabel(" ", 2, 1, Qt::AlignLeft);
    auto* file = new FileSelectorWidget_Grid(grid, 3, "GLI3D file name", true);
    file->setParent(grid);
    QLineEdit* size = grid->addLabelLineEdit("Bin size", "100", 4, nullptr, nullptr);

    std::unique_ptr<WidgetDialog> dialog;
    if (!runDialog("New Project using GLI3D file", grid, dialog))
        return;
    // The name is checked after the dialog has closed; a refusal drops the entries and no job
    // starts.
    if (!projectNameAccepted(text(name), "Cannot import GLI"))
        return;
    auto store = DataStore::instance();
    store->value_put("leSize", text(size));
    store->value_put("fsgli", text(file->m_edit));
    // The multi-file import names the same job class but fills the store differently: here one
    // path under "fsgli", there a list under "Files" with an increment and a generation mode. A
    // change to the job has to keep both layouts working.
    store->value_put(WG::ClassName, "GliImportJob");
    store->value_put("cmbQuandorData", text(roots));
    store->value_put("leMergeName", text(name));
    Tools_Qt::execute_SingleCPU(store);
}

void BasicQuandorAppWidget::new_import_multiple_gli3d()
{
    // Imports several GLI3D files, either as one project each or combined into one. The name is a
    // root name for that reason.
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* grid = new GridLayoutWidget(3, 3);
    box->addWidget(grid, 0);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* name = grid->addLabelLineEdit("Root project name", "", 1, nullptr, nullptr);
    QLineEdit* size = grid->addLabelLineEdit("Bin size", "50", 2, nullptr, nullptr);
    grid->addLabel("Increment used if combining data", 3, 1, Qt::AlignLeft);
    QLineEdit* increment = grid->addLabelLineEdit("LineNumber increment", "1000000", 4, nullptr, nullptr);
    QComboBox* generation = grid->addLabelCombo("Dataset generation", 5, nullptr, nullptr);
    // As in the SEG-Y form, the index is what the job gets: 0 keeps the files apart, 1 combines
    // them.
    generation->addItems({"Create one Project for each GLI3D file", "Combine all GLI3D data into one Project"});
    auto* files = new MultiFileSelectionWidget("Select GLI3D files");
    box->addWidget(files, 50);

    std::unique_ptr<WidgetDialog> dialog;
    if (!runDialog("New Project(s) using GLI3D files", box, dialog))
        return;
    const QString title = "Cannot import GLI";
    const std::vector<std::string> list = files->selected_std();
    // An empty list is refused before the name is looked at, so no job starts without input.
    if (list.empty()) {
        QMessageBox::critical(nullptr, title, "Must select at least one GLI3D file");
        return;
    }
    if (!projectNameAccepted(text(name), title))
        return;
    auto store = DataStore::instance();
    // The increment is stored in both modes, though the form says it matters only when the data
    // are combined. The generation index stored below tells the two modes apart.
    store->value_put("leIncrement", text(increment));
    store->value_put("leSize", text(size));
    store->value_put(WG::ClassName, "GliImportJob");
    store->value_put("cmbQuandorData", text(roots));
    store->value_put("leMergeName", text(name));
    store->value_putInt32("cmbDatasetMethod", generation->currentIndex());
    store->list_put("Files", list);
    Tools_Qt::execute_SingleCPU(store);
}

void BasicQuandorAppWidget::new_import_binary_picks()
{
    auto* grid = new GridLayoutWidget(3, 3);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* name = grid->addLabelLineEdit("Project name", "", 1, nullptr, nullptr);
    grid->addLabel(" ", 2, 1, Qt::AlignLeft);
    // The last argument is false here, where the file fields of the other forms pass true: this
    // field takes a folder.
    auto* folder = new FileSelectorWidget_Grid(grid, 3, "Binary data path", false);
    folder->setParent(grid);
    QLineEdit* size = grid->addLabelLineEdit("Bin size", "200", 4, nullptr, nullptr);

    std::unique_ptr<WidgetDialog> dialog;
    if (!runDialog("New project using binary picks", grid, dialog))
        return;
    if (!projectNameAccepted(text(name), "Cannot import binary picks"))
        return;
    auto store = DataStore::instance();
    store->value_put("leSize", text(size));
    // The folder has a key of its own, "fsbin", while the data root, name and bin size use the
    // same keys as the GLI3D imports.
    store->value_put("fsbin", text(folder->m_edit));
    store->value_put(WG::ClassName, "BinaryImportJob");
    store->value_put("cmbQuandorData", text(roots));
    store->value_put("leMergeName", text(name));
    Tools_Qt::execute_SingleCPU(store);
}

void BasicQuandorAppWidget::new_import_brenlow_picks() { new_import_brenlow(WG::DatasetMethod_PDS); }
void BasicQuandorAppWidget::new_import_brenlow_seismic() { new_import_brenlow(WG::DatasetMethod_Seismic); }

// Asks for the source directory first and builds the import widget only once there is one, since
// the widget takes that directory in its constructor.
void BasicQuandorAppWidget::new_import_brenlow(const std::string& datasetMethod)
{
    const QString home = Tools_Path::instance()->getPath("Select LumbraHome directory");
    // A cancelled choice gives an empty string. The limit also turns away very short paths: "C:"
    // has 2 characters and is refused, "C:/" has 3 and passes.
    if (home.size() <= 2)
        return;
    auto* brenlow = new Postgresql_BrenlowImportWidget(Utf8::toStd(home), datasetMethod);
    std::unique_ptr<WidgetDialog> dialog;
    // The widget carries out the import itself, so no job store is filled here. It is launched
    // while dialog is still in scope, as the widget is that dialog's content.
    if (runDialog("Directly import Brenlow project data", brenlow, dialog))
        brenlow->launch_import();
}

// ---- data root ----------------------------------------------------------------------------------

void BasicQuandorAppWidget::selectPath()
{
    // Lets the user choose another data root, saves it for later sessions and switches the running
    // window to it.
    QuandorAppData& data = QuandorAppData::singleton();
    Tools_Path* paths = Tools_Path::instance();
    // The current root is set as the remembered path before the chooser opens, so the choice can
    // begin from there.
    paths->setRememberedPath(Utf8::toQt(data.m_quandorPath));
    const QString chosen = paths->getPath("Select path");
    if (chosen.size() <= 2)
        return;
    QSettings settings;
    // The path goes to the settings first, and sync() writes it out at once instead of leaving
    // that to a later moment.
    settings.setValue("Path", chosen);
    settings.sync();
    // The application data must take the new root before reload() runs, or the window would be
    // filled from the old one.
    data.path_SetQuandorData(Utf8::toStd(chosen));
    reload();
}

// ---- image projects -----------------------------------------------------------------------------

namespace {

using CreationForms::gridUsable;

} // namespace

std::string BasicQuandorAppWidget::image_create_new_project(QListWidget* roots, QLineEdit* nameEdit)
{
    // Gives the new folder's path, or an empty string when the entries were refused or the folder
    // could not be made; callers must test it before writing anything.
    return CreationForms::newImageProjectFolder(nullptr, roots, nameEdit, "Name not valid");
}

void BasicQuandorAppWidget::image_new_csv()
{
    // The form object holds plain pointers to its widgets, so the fields may be read only while
    // the dialog that shows them exists. Here both last until the function returns.
    CreationForms::CsvImageForm form;
    QLineEdit* name = form.name;
    QComboBox* units = form.units;
    std::unique_ptr<WidgetDialog> dialog;
    if (!runDialog("Create new image project", form.box, dialog))
        return;
    // The grid is read before the folder is made, so a bad file leaves nothing behind on disk.
    auto grid = form.readGrid(nullptr);
    if (!grid)
        return;
    const std::string folder = image_create_new_project(form.roots, name);
    if (folder.size() <= 2)
        return;
    grid->exportCSV(folder + "/grid.csv", true);
    // currentItem() can be used without a null test here, because a folder comes back only when a
    // data root was current in the list.
    auto project = Project_Image::instance(Utf8::toStd(form.roots->currentItem()->text()), text(name));
    if (project)
        project->units_put(text(units));
    image_reload_projects();
}

void BasicQuandorAppWidget::image_new_stack() { new_image_from_segy(false); }
void BasicQuandorAppWidget::image_new_velocity() { new_image_from_segy(true); }

void BasicQuandorAppWidget::new_image_from_segy(bool velocity)
{
    // The flag sets the form's labels now and picks the import call further down.
    CreationForms::SegyImageForm form(velocity);
    std::unique_ptr<WidgetDialog> dialog;
    // The || keeps readSource() from running after a cancel. When it succeeds it has filled
    // form.dictionary and form.segy, which the grid fit below depends on.
    if (!runDialog("Create new image project", form.box, dialog) || !form.readSource(nullptr))
        return;
    // A grid that cannot be fitted makes no project folder.
    auto grid = Grid3D::create_from_segy(form.segy, form.dictionary);
    // The check also covers a null grid, so grid may be dereferenced freely after it.
    if (!gridUsable(grid)) {
        QMessageBox::critical(nullptr, "Cannot create project", "Grid could not be read");
        return;
    }
    const std::string folder = image_create_new_project(form.roots, form.name);
    if (folder.empty())
        return;
    // The fitted grid is saved in the project folder before the project is opened and the volume
    // imported.
    grid->exportCSV(folder + "/grid.csv", true);
    auto project = Project_Image::instance(Utf8::toStd(form.roots->currentItem()->text()), text(form.name));
    if (!project)
        return;
    project->units_put(text(form.units));

    // Every entry is copied out of the form before the long import starts. The two numbers come
    // back clamped to their ranges, so the import never gets a zero or negative sample interval.
    const std::string segyPath = text(form.segyFile->m_edit);
    const std::string mapPath = text(form.mapFile->m_edit);
    const std::string stackType = text(form.type);
    const std::string volumeName = text(form.volume);
    const double sample0 = form.firstSample();
    const double sampleInterval = form.sampleInterval();
    setCursor(Qt::WaitCursor);
    // Filled in by the import: failure holds the reason when nothing was made, and cut tells where
    // the file ended early.
    Project_Image::SegyImportRun run;
    const bool made =
        velocity ? project->velocity_import_segy(segyPath, mapPath, stackType, volumeName, sample0, sampleInterval, 1,
                                                 &run)
                 : project->stack_import_segy(segyPath, mapPath, stackType, volumeName, sample0, sampleInterval, &run);
    // The cursor is put back before any message box opens, so the user does not answer it under a
    // wait cursor.
    setCursor(Qt::ArrowCursor);
    image_reload_projects();
    // Whatever the file held that the new project lacks is said, as every SEG-Y import says it.
    const QString volume = (velocity ? "velocity " : "stack ") + Utf8::toQt(volumeName);
    // At most one message appears. A failed import reports its reason, and an early end of the
    // file is mentioned only when a volume was made all the same.
    if (!made)
        plainMessage(nullptr, QMessageBox::Warning, "Create new image project",
                     "The " + volume + " was not imported: " + Utf8::toQt(run.failure) + ".");
    else if (!run.cut.empty())
        plainMessage(nullptr, QMessageBox::Warning, "Create new image project",
                     "The " + volume + " holds what the file held before its end: " + Utf8::toQt(run.cut) + ".");
}

void BasicQuandorAppWidget::image_open_project()
{
    // sender() gives an object only while a signal is being handled, and the cast gives null
    // unless that object is a QAction. A direct call therefore returns here without effect.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // The project is carried by the action's dynamic properties. One that was never set reads as
    // an empty string and is refused by the test below.
    const std::string name = Utf8::toStd(action->property("name").toString());
    const std::string path = Utf8::toStd(action->property("path").toString());
    if (path.size() <= 1 || name.empty())
        return;
    auto store = DataStore::instance();
    // The action's visible text goes along as well, next to the name and path that identify the
    // project.
    store->value_put("LCImageProject", Utf8::toStd(action->text()));
    store->value_put(WG::Image_Name, name);
    store->value_put(WG::QuandorPath, path);
    Tools_Qt::execute_GUI("LCImageProject", store);
}

void BasicQuandorAppWidget::image_reload_projects() { }

} // namespace Velmora
