// The data tree window's creation dialogs: a merge from existing datasets, datasets and merges
// from SEG-Y, GLI3D and binary pick files (each a job request), and the gravity projects, uphole
// surveys and image projects made in the window process. Every typed name becomes a folder name
// and passes the single-folder-name check before anything is created or started.

#include "Project/QuandorTreeWidget.h"

#include "Gravity/GravityProject.h"
#include "Imaging/Project_Image.h"
#include "Project/CreationForms.h"
#include "Project/QuandorItem.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"
#include "Uphole/UpholeSurvey.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/SparseGatherWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WaitDialog.h"
#include "Shared/WidgetDialog.h"
#include "Shared/WorkerRun.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTreeView>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

namespace {

// Both overloads turn form text into UTF-8 std::string, so names, paths and numbers reach the
// request store in one encoding. Numbers stay text: a bin size typed as 200 is stored as "200".
std::string text(QLineEdit* edit) { return Utf8::toStd(edit->text()); }
std::string text(QComboBox* combo) { return Utf8::toStd(combo->currentText()); }

using CreationForms::addRootsList;
using CreationForms::addRootsRow;
using CreationForms::addUnitsRow;

} // namespace

// The parent decides which window the refusal box belongs to: dataset_newDataset_Segy passes its
// still open dialog, so the user can correct the name there, while the other callers in this class
// pass the tree window after their form has closed. The test covers only the form of the name.
// Whether a folder with that name exists already is a separate question that a caller must ask
// itself.
bool QuandorTreeWidget::folderNameAccepted(QWidget* parent, const std::string& name, const QString& title)
{
    if (QuandorFileSystem::name_valid(name))
        return true;
    QMessageBox::critical(parent, title, "Name must be a single folder name");
    return false;
}

// ---- a merge from existing datasets -------------------------------------------------------------

void QuandorTreeWidget::merge_new_existing_datasets()
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* name = grid->addLabelLineEdit("Name", "", 1, nullptr, nullptr);
    QLineEdit* size = grid->addLabelLineEdit("Bin size", "200", 2, nullptr, nullptr);
    QComboBox* units = addUnitsRow(grid, "Default units", 3);
    box->addLabel("Dataset selection", 0, Qt::AlignLeft);

    auto table = Table::instance("name", 0);
    // The order of this list fixes the column numbers used below: 0 is the dataset name and 1 its
    // data root, and both the filling loop and the reading of the selection address them by
    // number. A new column therefore belongs at the end, or both places must change with it.
    for (const char* column : {"Name", "QuandorData path of merge", "Sort", "Shot count", "Station count",
                               "Trace count"})
        table->column_index(column, DataType::Text);
    for (const UsableDataset& d : usableDatasets()) {
        const auto row = static_cast<size_t>(table->row_add());
        table->putString(row, 0, d.name);
        table->putString(row, 1, d.root);
        table->putString(row, 2, d.description->value_get(WG::Sort, "None"));
        // The counts are converted because the columns were declared as text; they are shown to
        // help the user choose and are not passed on to the job.
        table->putString(row, 3, std::to_string(d.shots));
        table->putString(row, 4, std::to_string(d.stations));
        table->putString(row, 5, std::to_string(d.traces));
    }
    auto* view = new SimpleTableWidget;
    view->setTable(table, true, true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    box->addWidget(view, 10);

    // The returned dialog is held until the method ends because the fields and the table view
    // inside it are still read below.
    auto dialog = WidgetDialog::runModal("New merge", box);
    if (!dialog)
        return;
    std::vector<std::string> entries;
    // Asking for the selected rows by column 0 yields one index per row, so a dataset is entered
    // once although its row has six cells.
    for (const QModelIndex& index : view->selectionModel()->selectedRows(0)) {
        const int row = index.row();
        // The negative test comes before the cast, since a negative row turned into an unsigned
        // number would become a huge one. Each entry joins name and root with a comma: dataset L1
        // under /data becomes "L1,/data". The root has to travel along because the same dataset
        // name may occur under several roots.
        if (row >= 0 && static_cast<uint64_t>(row) < table->row_count())
            entries.push_back(table->getString(size_t(row), 0) + "," + table->getString(size_t(row), 1));
    }
    if (entries.empty()) {
        QMessageBox::critical(this, "Cannot merge", "Must select at least one dataset");
        return;
    }
    if (name->text().isEmpty()) {
        QMessageBox::critical(this, "Cannot merge", "Must enter merge name");
        return;
    }
    if (!folderNameAccepted(this, text(name), "Cannot merge"))
        return;
    // The store is the whole request: the job sees nothing of the form except what is put here,
    // and WG::ClassName names the job class that is to handle it.
    auto store = DataStore::instance();
    store->value_put(WG::Merge_Name, text(name));
    store->value_put(WG::QuandorPath, text(roots));
    store->list_put("Datasets", entries);
    store->value_put("leSize", text(size));
    store->value_put(WG::Units, text(units));
    store->value_put(WG::ClassName, "ProjectMergeJob_Datasets");
    // This is the last test before the start. Up to here only the local store has been filled, so
    // returning drops the request and starts no job.
    if (mergeExists(text(roots), text(name))) {
        QMessageBox::critical(this, "Cannot create new merge", "Merge already exists");
        return;
    }
    Tools_Qt::execute_SingleCPU(store);
}

// ---- import requests ----------------------------------------------------------------------------

void QuandorTreeWidget::dataset_newDataset_Segy()
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("New dataset name", "", 0, nullptr, nullptr);
    QLineEdit* size = grid->addLabelLineEdit("Bin size", "200", 1, nullptr, nullptr);
    auto* headerMap = new FileSelectorWidget_Grid(grid, 2, "Header map", true);
    // Setting the parent hands the selector to Qt's parent-child ownership, so it is deleted
    // together with the grid and needs no delete here.
    headerMap->setParent(grid);
    auto* files = new MultiFileSelectionWidget("Select SEG-Y files");
    files->m_filter = "SEGY files (*.sgy *.segy);; All files (*.*)";
    box->addWidget(files, 10);
    GroupBoxLayoutWidget* group = box->addGroupBox(0, "QuandorData path", new QVBoxLayout, 3, 3);
    auto* roots = new ComboStringList;
    std::vector<std::string> rootList = QuandorAppData::singleton().quandorPathList_get();
    roots->insertList(rootList);
    group->addWidget(roots, 0);
    box->addSpacing(20);
    auto* sparse = new SparseGatherWidget;
    box->addWidget(sparse, 0);

    // A refusal leaves the dialog open with the files, name and map entered.
    auto dialog = std::make_unique<WidgetDialog>(nullptr, "Create new project using SEG-Y files", box, true);
    // The && chain stops at the first refusal, so the user deals with the map first, then the
    // files, then the name. The lambda captures by reference, which holds because exec() is modal
    // and returns while the dialog and the field pointers are still in scope.
    dialog->m_acceptCheck = [&] {
        return CreationForms::prestackMapAccepted(dialog.get(), text(headerMap->m_edit)) &&
               CreationForms::segyFilesAccepted(dialog.get(), files->selected_std()) &&
               folderNameAccepted(dialog.get(), text(name), "Cannot import SEGY");
    };
    dialog->exec();
    // Accepting already implies that the three checks passed, so the values are read below without
    // testing them again.
    if (!dialog->m_accepted)
        return;
    const std::vector<std::string> list = files->selected_std();
    auto store = DataStore::instance();
    sparse->prepTree(store);
    store->value_put("DatasetName", text(name));
    store->value_put("Dictionary", text(headerMap->m_edit));
    store->value_put(WG::QuandorPath, text(roots));
    store->list_put("Files", list);
    store->value_put("leSize", text(size));
    store->value_put(WG::ClassName, "SegyImportJob");
    Tools_Qt::execute_SingleCPU(store);
}

void QuandorTreeWidget::merge_new_gli3d() { gli3d(true); }
void QuandorTreeWidget::dataset_newDataset_GLI() { gli3d(false); }

// Both menu commands share this form. The flag changes the name label, adds the note about the
// dataset and is sent on as "is_merge", so that one job class can serve both cases.
void QuandorTreeWidget::gli3d(bool isMerge)
{
    auto* grid = new GridLayoutWidget(3, 3);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* name = grid->addLabelLineEdit(isMerge ? "New merge name" : "New dataset name", "", 1, nullptr, nullptr);
    // The running row number closes the gap left by the note. For a merge the note takes row 2,
    // the file row 3 and the bin size row 4; for a dataset the file takes row 2 and the bin size
    // row 3.
    int row = 2;
    if (isMerge)
        grid->addLabel("Will create a dataset with the same name", row++, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto* file = new FileSelectorWidget_Grid(grid, row++, "GLI file name", true);
    file->setParent(grid);
    QLineEdit* size = grid->addLabelLineEdit("Bin size", "200", row, nullptr, nullptr);

    const QString title = "Import GLI3D file";
    auto dialog = WidgetDialog::runModal(title, grid);
    // The order of the two tests matters: after a cancel, || stops before the name check, which
    // would otherwise show a message about a form the user has just given up.
    if (!dialog || !folderNameAccepted(this, text(name), title))
        return;
    auto store = DataStore::instance();
    // Name, root and file are each stored twice, here and again under the keys further down. A
    // change to one of these values must be made in both places, or the two sets disagree.
    store->value_put("DatasetName", text(name));
    store->value_put(WG::QuandorPath, text(roots));
    store->value_put("GLI", text(file->m_edit));
    store->value_putBool("is_merge", isMerge);
    store->value_put("leSize", text(size));
    // The import job reads its file, name and root under these keys.
    store->value_put("fsgli", text(file->m_edit));
    store->value_put("leMergeName", text(name));
    store->value_put("cmbQuandorData", text(roots));
    store->value_put(WG::ClassName, "GliImportJob");
    Tools_Qt::execute_SingleCPU(store);
}

void QuandorTreeWidget::merge_new_binary_pick_format() { binary_picks(true); }
void QuandorTreeWidget::dataset_newDataset_Binary() { binary_picks(false); }

// The form serves merges and datasets alike; apart from the name label, only the "is_merge" value
// differs between them.
void QuandorTreeWidget::binary_picks(bool isMerge)
{
    auto* grid = new GridLayoutWidget(3, 3);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* name = grid->addLabelLineEdit(isMerge ? "Merge name" : "Dataset name", "", 1, nullptr, nullptr);
    QLineEdit* datasetCount = grid->addLabelLineEdit("Dataset count", "5", 2, nullptr, nullptr);
    // The last argument is false for selectors labelled as a path, here and in multiple_binary,
    // and true for those labelled as a file, such as the header map and the GLI file.
    auto* folder = new FileSelectorWidget_Grid(grid, 3, "Binary data path", false);
    folder->setParent(grid);
    QLineEdit* size = grid->addLabelLineEdit("Bin size", "200", 4, nullptr, nullptr);
    QLineEdit* decimation = grid->addLabelLineEdit("Decimation", "1", 5, nullptr, nullptr);

    const QString title = "New dataset using binary picks";
    auto dialog = WidgetDialog::runModal(title, grid);
    if (!dialog || !folderNameAccepted(this, text(name), title))
        return;
    auto store = DataStore::instance();
    // Count, decimation and bin size are sent as the text in their fields; left at their defaults
    // they go out as "5", "1" and "200".
    store->value_put("leDatasetCount", text(datasetCount));
    store->value_put("leDec", text(decimation));
    store->value_put("leSize", text(size));
    store->value_put("DatasetName", text(name));
    store->value_put(WG::QuandorPath, text(roots));
    store->value_put("BinaryPath", text(folder->m_edit));
    store->value_putBool("is_merge", isMerge);
    // The import job reads its folder, name and root under these keys.
    store->value_put("fsbin", text(folder->m_edit));
    store->value_put("leMergeName", text(name));
    store->value_put("cmbQuandorData", text(roots));
    store->value_put(WG::ClassName, "BinaryImportJob");
    Tools_Qt::execute_SingleCPU(store);
}

void QuandorTreeWidget::merge_new_multiple_binary_pick_format() { multiple_binary(true); }
void QuandorTreeWidget::dataset_multiple_Binary() { multiple_binary(false); }

// This form asks for a prefix instead of one name, because a top level path can yield several data
// sets. The request accordingly carries "Prefix" and "ParentPath" where binary_picks sends
// "DatasetName" and "BinaryPath".
void QuandorTreeWidget::multiple_binary(bool isMerge)
{
    auto* grid = new GridLayoutWidget(3, 3);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* prefix = grid->addLabelLineEdit(
        isMerge ? "Merge / dataset name prefix (optional)" : "Dataset name prefix (optional)", "PREFIX_", 1, nullptr,
        nullptr);
    QLineEdit* datasetCount = grid->addLabelLineEdit("Dataset count", "5", 2, nullptr, nullptr);
    auto* folder = new FileSelectorWidget_Grid(grid, 3, "Top level path", false);
    folder->setParent(grid);

    const QString title = "Multiple binary pick data import";
    auto dialog = WidgetDialog::runModal(title, grid);
    // The prefix is optional; when given it begins folder names.
    if (!dialog || (!prefix->text().isEmpty() && !folderNameAccepted(this, text(prefix), title)))
        return;
    auto store = DataStore::instance();
    store->value_put("leDatasetCount", text(datasetCount));
    // The form has no fields for decimation and bin size, so both are fixed here. The bin size is
    // 100, not the 200 that the other import forms offer as a default.
    store->value_put("leDec", "1");
    store->value_put("leSize", "100");
    store->value_put("Prefix", text(prefix));
    store->value_put(WG::QuandorPath, text(roots));
    store->value_put("ParentPath", text(folder->m_edit));
    store->value_putBool("is_merge", isMerge);
    store->value_put(WG::ClassName, "BinaryImportJob_Multiple");
    Tools_Qt::execute_SingleCPU(store);
}

// ---- projects made in the window ----------------------------------------------------------------

void QuandorTreeWidget::gravity_new()
{
    // No job request is built here: the project is made directly in this process, so it exists as
    // soon as the statement that constructs it has run and the tree can be refreshed at once.
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Project name", "", 0, nullptr, nullptr);
    QComboBox* units = addUnitsRow(grid, "Project units", 1);
    QListWidget* roots = addRootsList(box, 10);

    auto dialog = WidgetDialog::runModal("Create new gravity project", box);
    if (!dialog)
        return;
    const QString title = "Cannot create project";
    if (name->text().isEmpty()) {
        QMessageBox::critical(this, title, "Must enter name");
        return;
    }
    // A list widget has no current item until one is chosen, and the pointer is dereferenced below
    // to get the root, so this test must stay ahead of that use.
    if (!roots->currentItem()) {
        QMessageBox::critical(this, title, "Must select QuandorData directory");
        return;
    }
    if (!folderNameAccepted(this, text(name), title))
        return;
    // The project object is a temporary that lives for this one statement: it is constructed from
    // root, name and units, asked through unitsKept for a text, and destroyed. An empty text means
    // there is nothing to tell the user.
    const std::string kept =
        GravityProject(Utf8::toStd(roots->currentItem()->text()), text(name), text(units)).unitsKept(text(units));
    if (!kept.empty())
        QMessageBox::information(this, "Create new gravity project", Utf8::toQt(kept));
    // The refill needs a group item to work on, so it happens only when the context menu was
    // opened on an item of type 6. The null test comes first because there may be no context item.
    if (m_contextItem && m_contextItem->m_type == 6)
        reloadRootGravity(m_contextItem);
}

void QuandorTreeWidget::uphole_newSurvey()
{
    auto* grid = new GridLayoutWidget(3, 3);
    ComboStringList* roots = addRootsRow(grid, 0);
    QLineEdit* name = grid->addLabelLineEdit("New uphole survey name", "", 1, nullptr, nullptr);
    auto dialog = WidgetDialog::runModal("Create new uphole survey", grid);
    if (!dialog)
        return;
    // The survey name has to pass two separate tests, its length and its form as a folder name;
    // either refusal ends the command before the survey object is constructed.
    if (!UpholeSelectionWidget::newSurveyNameLongEnough(this, name->text()))
        return;
    if (!folderNameAccepted(this, text(name), "Create new uphole survey"))
        return;
    // The object is constructed for its effect alone and discarded at once. The reload follows it,
    // so that the tree is read again after the survey has been made.
    UpholeSurvey(text(roots), text(name));
    reloadTree();
}

// The result is the path of the new project folder. Both image commands treat a result of two
// characters or fewer as a failure, so an empty string stops them.
std::string QuandorTreeWidget::image_create_new_project(QListWidget* roots, QLineEdit* nameEdit)
{
    return CreationForms::newImageProjectFolder(this, roots, nameEdit, "Name must be a single folder name");
}

void QuandorTreeWidget::image_new_csv()
{
    CreationForms::CsvImageForm form;
    QListWidget* roots = form.roots;
    QLineEdit* name = form.name;
    QComboBox* units = form.units;
    auto dialog = WidgetDialog::runModal("Create new image project", form.box);
    if (!dialog)
        return;
    // The grid is read before the project folder is made, so a CSV that cannot be used leaves no
    // new project behind.
    auto imported = form.readGrid(this);
    if (!imported)
        return;
    const std::string folder = image_create_new_project(roots, name);
    if (folder.size() <= 2)
        return;
    // The grid is written into the folder before the project is opened, so Project_Image finds
    // grid.csv already in place. If no project comes back, the units are simply not set.
    imported->exportCSV(folder + "/grid.csv", true);
    if (auto project = Project_Image::instance(Utf8::toStd(roots->currentItem()->text()), text(name)))
        project->units_put(text(units));
    // The group is expanded after the refill so that the new project can be seen under it. With no
    // context item, or one of another type, the tree is left as it is.
    if (m_contextItem && m_contextItem->m_type == 4) {
        reloadRootImage(m_contextItem);
        m_tree->expand(m_contextItem->index());
    }
}

void QuandorTreeWidget::image_new_stack() { image_from_segy(false); }
void QuandorTreeWidget::image_new_velocity() { image_from_segy(true); }

// The flag is used twice, to build the form and to choose the import call at the end, so one
// method covers both stacks and velocities. The order is form, grid, folder, project, volume, and
// each step needs the result of the one before.
void QuandorTreeWidget::image_from_segy(bool velocity)
{
    CreationForms::SegyImageForm form(velocity);
    auto dialog = WidgetDialog::runModal("Create new image project", form.box);
    // The source must be read before the worker starts, because the grid is built from form.segy
    // and form.dictionary.
    if (!dialog || !form.readSource(this))
        return;
    // Reading every trace header and the import itself run off the interface thread.
    std::shared_ptr<Grid3D> grid;
    {
        // The inner block ends the wait dialog before an error box or a name check can appear. The
        // worker writes the result into grid by reference, and grid is read right after the block,
        // so run() must not return before the work is finished.
        WaitDialog wait(this, "Create new image project", "Reading the grid from the SEG-Y headers");
        WorkerRun::run(this, [&] { grid = Grid3D::create_from_segy(form.segy, form.dictionary); });
    }
    // Testing here, ahead of the folder, means that SEG-Y headers which give no usable grid do not
    // leave an empty project.
    if (!CreationForms::gridUsable(grid)) {
        QMessageBox::critical(this, "Cannot create project", "Grid could not be read");
        return;
    }
    const std::string folder = image_create_new_project(form.roots, form.name);
    if (folder.size() <= 2)
        return;
    grid->exportCSV(folder + "/grid.csv", true);
    auto project = Project_Image::instance(Utf8::toStd(form.roots->currentItem()->text()), text(form.name));
    if (!project)
        return;
    project->units_put(text(form.units));
    // Everything the import needs is copied out of the form on the interface thread. Qt widgets
    // may not be used from another thread, so the worker below sees only these plain values and
    // the project.
    const double t0 = form.firstSample();
    const double dt = form.sampleInterval();
    const std::string segyPath = text(form.segyFile->m_edit);
    const std::string mapPath = text(form.mapFile->m_edit);
    const std::string stackType = text(form.type);
    const std::string volumeName = text(form.volume);
    {
        WaitDialog wait(this, "Create new image project", "Importing the SEG-Y volume");
        WorkerRun::run(this, [&] {
            if (velocity)
                project->velocity_import_segy(segyPath, mapPath, stackType, volumeName, t0, dt, 1);
            else
                project->stack_import_segy(segyPath, mapPath, stackType, volumeName, t0, dt);
        });
    }
    // The refill waits until the import has returned, so the group is read again with the volume
    // step already done.
    if (m_contextItem && m_contextItem->m_type == 4) {
        reloadRootImage(m_contextItem);
        m_tree->expand(m_contextItem->index());
    }
}

} // namespace Velmora
