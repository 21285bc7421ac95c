// The project window's menus: the model menus rebuilt from the merge folder, the creation of
// models, velocity versions and profile collections, the deletion of a delay-time model, the
// reaction to finished jobs of the merge, and the "Database" and "Picks" actions.

#include "Refraction/TabbedWindow.h"

#include "AANS/AANS_NewModelWidget.h"
#include "Database/SqliteWidgetDialog.h"
#include "DelayTime/DelayTimeWidget.h"
#include "DelayTime/NewModelDialogs.h"
#include "Job/PickImportReader.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GeometryWrites.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelFolderRemoval.h"
#include "Shared/StaticProjectFunctions.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "VNS/NewVNSModelWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

// Empties a menu whose entry may be the one whose signal is running: the actions and submenus
// go at the next turn of the event loop, never while their signal is being delivered.
void emptyMenu(QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* a : menu->actions()) {
        menu->removeAction(a);
        if (QMenu* sub = a->menu())
            sub->deleteLater();
        if (a->parent() == menu)
            a->deleteLater();
    }
}

// Every sub-folder of a kind's folder of the merge, without making the folder.
std::vector<std::string> subFolders(const Program_Merge& merge, const char* kind)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    const std::string folder = merge.path() + "/" + kind;
    if (!fs.path_exists(folder))
        return {};
    return fs.subdirs(folder);
}

void addEntries(QMenu* menu, const std::vector<std::string>& names, const QObject* receiver, const char* slot)
{
    for (const std::string& name : names)
        Tools_Qt::action(menu, Utf8::toQt(name), receiver, slot);
}

// Names and paths from outside are shown as they are: the boxes take no rich text.
int plainBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const std::string& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    QMessageBox box(icon, title, Utf8::toQt(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

// The merge tells its windows of a change of its tables once the columns are written.
std::function<void()> databaseModified(const std::shared_ptr<Program_Merge>& merge)
{
    return [merge] { emit merge->signal_database_modified(); };
}

// Every shot (station) unkilled in the merge, its columns written on a worker, the window greyed.
void unkillAll(QWidget* window, const std::shared_ptr<Program_Merge>& merge, bool shots)
{
    Program_Merge::GeometryWrite later;
    merge->geometry_unkill(shots, &later);
    GeometryWrites::follow(window, merge, std::move(later), databaseModified(merge));
}

// A collection name becomes a folder under "ProfileCollections".
bool collectionNameOk(QWidget* parent, const std::string& name)
{
    if (QuandorFileSystem::name_valid(name))
        return true;
    QMessageBox::critical(parent, "Cannot create collection", "Collection name not valid");
    return false;
}

} // namespace

// ---- model menus --------------------------------------------------------------------------------

void TabbedWindow::reload_menus()
{
    for (QMenu* menu : {m_menuVNS, m_menuAANS, m_menuDelayTime, m_menuSWI, m_menuVelocity, m_menuProfiles})
        emptyMenu(menu);

    Tools_Qt::action(m_menuSWI, "Create new surface wave inversion model", this, SLOT(swi_new_model()));
    Tools_Qt::action(m_menuSWI, "Reload list of models", this, SLOT(reload_menus()));
    m_menuSWI->addSeparator();
    addEntries(m_menuSWI, m_merge->swi_list(), this, SLOT(swi_handle_action()));

    Tools_Qt::action(m_menuVNS, "Create new VNS tomography model", this, SLOT(vns_new_model()));
    Tools_Qt::action(m_menuVNS, "Reload list of models", this, SLOT(reload_menus()));
    m_menuVNS->addSeparator();
    addEntries(m_menuVNS, subFolders(*m_merge, "VNS"), this, SLOT(vns_handle_action()));

    Tools_Qt::action(m_menuAANS, "Create new AANS tomography model", this, SLOT(aans_new_model()));
    Tools_Qt::action(m_menuAANS, "Reload list of models", this, SLOT(reload_menus()));
    m_menuAANS->addSeparator();
    addEntries(m_menuAANS, subFolders(*m_merge, "AANS"), this, SLOT(aans_handle_action()));

    Tools_Qt::action(m_menuDelayTime, "Create new delay time solution model", this, SLOT(dt_new_model()));
    Tools_Qt::action(m_menuDelayTime, "Reload list of models", this, SLOT(reload_menus()));
    m_menuDelayTime->addSeparator();
    const std::vector<std::string> delayTime = subFolders(*m_merge, "DelayTime");
    addEntries(m_menuDelayTime->addMenu("Open model"), delayTime, this, SLOT(dt_handle_action()));
    addEntries(m_menuDelayTime->addMenu("Delete model"), delayTime, this, SLOT(dt_handle_kill()));

    if (m_menuVelocity) {
        Tools_Qt::action(m_menuVelocity, "Create new stacking velocity", this, SLOT(vel_new()));
        Tools_Qt::action(m_menuVelocity, "Reload list of velocity fields", this, SLOT(reload_menus()));
        m_menuVelocity->addSeparator();
        addEntries(m_menuVelocity, m_merge->velocity_list(), this, SLOT(vel_handle_action()));
    }
    if (m_menuProfiles) {
        Tools_Qt::action(m_menuProfiles, "Create collection of 2D profiles using project grid", this,
                         SLOT(profiles_new()));
        Tools_Qt::action(m_menuProfiles, "Create empty collection of 2D profiles", this, SLOT(profiles_new_empty()));
        Tools_Qt::action(m_menuProfiles, "Reload list of profiles", this, SLOT(reload_menus()));
        m_menuProfiles->addSeparator();
        addEntries(m_menuProfiles, QuandorFileSystem::singleton().subdirs(m_merge->path_sub("ProfileCollections")),
                   this, SLOT(profile_handle_action()));
    }
}

// ---- model creation -----------------------------------------------------------------------------

void TabbedWindow::dt_new_model()
{
    // The dialog's own function checks and cleans the name; a model is opened only when one was
    // made, under the name it was made with.
    const std::string name = NewModelDialogs::create_delaytime(this, m_merge);
    if (name.empty())
        return;
    add_delaytime(name);
    reload_menus();
}

void TabbedWindow::vns_new_model()
{
    const std::string name = NewVNSModelWidget::run(m_merge);
    if (name.empty())
        return;
    add_vns(mergeStore("ModelName_VNS", name));
    reload_menus();
}

void TabbedWindow::aans_new_model()
{
    std::cout << "TabbedWindow::aans_new_model() 1" << std::endl;
    const std::string name = AANS_NewModelWidget::run(m_merge);
    std::cout << "TabbedWindow::aans_new_model() 2" << std::endl;
    if (name.empty())
        return;
    add_aans(mergeStore("ModelName_AANS", name));
    reload_menus();
}

void TabbedWindow::swi_new_model()
{
    if (m_merge->m_orderPrimary != "Shot") {
        QMessageBox::critical(this, "Cannot create SWI model", "This requires shot ordered data");
        return;
    }
    const bool feet = m_merge->m_description->value_get("Units", "Feet") == "Feet";
    const QString unit = feet ? "(ft)" : "(m)";
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("SWI model name", "", 0, nullptr, nullptr);
    QLineEdit* maxOffset = grid->addLabelLineEdit("Maximum offset " + unit, feet ? "3000" : "1000", 1, nullptr, nullptr);
    QLineEdit* lineOffset =
        grid->addLabelLineEdit("Max shot / line offset " + unit, feet ? "300" : "100", 2, nullptr, nullptr);
    QLineEdit* fold = grid->addLabelLineEdit("Minimum traces per line", "7", 3, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Run batch job", box, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    auto job = DataStore::instance();
    job->value_put("le_name", Utf8::toStd(name->text()));
    job->value_put("le_max_off", Utf8::toStd(maxOffset->text()));
    job->value_put("le_bin_size", feet ? "1000" : "100");
    job->value_put("le_max_shot_offset", Utf8::toStd(lineOffset->text()));
    job->value_put("le_min_line_fold", Utf8::toStd(fold->text()));
    job->value_put("Merge_Name", m_merge->name());
    job->value_put("QuandorPath", m_merge->projectPath());
    job->value_put("ClassName", "SWI_ModelCreation");
    Tools_Qt::execute_SingleCPU(job);
    QMessageBox::information(this, "Batch job running", "Running batch job to extract traces");
}

void TabbedWindow::vel_new()
{
    auto* grid = new GridLayoutWidget(3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Version name", "Default", 0, nullptr, nullptr);
    QLineEdit* minimum = grid->addLabelLineEdit("Minimum time", "0", 1, nullptr, nullptr);
    QLineEdit* maximum = grid->addLabelLineEdit("Maximum time", "4000", 2, nullptr, nullptr);
    QLineEdit* interval = grid->addLabelLineEdit("Sample interval", "4", 3, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Create new velocity version", grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    const float t0 = float(Tools_Qt::getDoubleLimits(minimum, 0, 0, 10000));
    const float t1 = float(Tools_Qt::getDoubleLimits(maximum, 4000, double(t0) + 100, 100000));
    const float dt = float(Tools_Qt::getDoubleLimits(interval, 4, 0.1, 20));
    const int count = int((double(t1) - double(t0)) / double(dt) + 0.5) + 1;
    const std::string version = Utf8::toStd(name->text());
    // The version name becomes a folder; a refused one would open a picker on nothing.
    if (!QuandorFileSystem::name_valid(version)) {
        QMessageBox::critical(this, "Cannot create velocity version", "Version name not valid");
        return;
    }
    m_merge->velocity_create(version, t0, dt, count);
    reload_menus();
    add_velocity(mergeStore("VelocityVersionName", version));
}

void TabbedWindow::profiles_new()
{
    std::shared_ptr<ModelGrid> modelGrid = m_merge->grid_get();
    const double spacing = modelGrid ? modelGrid->nodeSpacingH() : 0;
    const int64_t inlineSize = modelGrid ? int64_t(modelGrid->m_nodeCountX * spacing) : 0;
    const int64_t crosslineSize = modelGrid ? int64_t(modelGrid->m_nodeCountY * spacing) : 0;

    auto* grid = new GridLayoutWidget(3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Name of the new collection", "Default", 0, nullptr, nullptr);
    grid->addLabelLabel("Total inline dimension (ft/m)", Utf8::toQt(Tools_Strings::toStrI64(inlineSize)), 1);
    grid->addLabelLabel("Total crossline dimension (ft/m)",
                        Utf8::toQt(Tools_Strings::toStrI64(crosslineSize)), 2);
    QLineEdit* spacingX = grid->addLabelLineEdit("Inline line spacing (ft/m)", "5000", 3, nullptr, nullptr);
    QLineEdit* spacingY = grid->addLabelLineEdit("Crossline line spacing (ft/m)", "5000", 4, nullptr, nullptr);
    QLineEdit* time0 = grid->addLabelLineEdit("Start time (ms)", "0", 5, nullptr, nullptr);
    QLineEdit* time1 = grid->addLabelLineEdit("End time (ms)", "2000", 6, nullptr, nullptr);
    QLineEdit* digi = grid->addLabelLineEdit("Sample interval (ms)", "4", 7, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Generate new profiles", grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    const std::string collection = Utf8::toStd(name->text());
    if (!collectionNameOk(this, collection))
        return;
    QuandorFileSystem::singleton().path_create(m_merge->path_sub("ProfileCollections") + "/" + collection);
    auto job = DataStore::instance();
    job->value_put("leSpacingX", Utf8::toStd(spacingX->text()));
    job->value_put("leSpacingY", Utf8::toStd(spacingY->text()));
    job->value_put("leTime0", Utf8::toStd(time0->text()));
    job->value_put("leMaxTime", Utf8::toStd(time1->text()));
    job->value_put("leDigi", Utf8::toStd(digi->text()));
    job->value_put("Merge_Name", m_merge->name());
    job->value_put("QuandorPath", m_merge->projectPath());
    job->value_put("ProfileCollectionName", collection);
    job->value_put("ClassName", "GenerateProfileUsingGrid");
    Tools_Qt::execute_SingleCPU(job);
    QMessageBox::information(this, "Profile creation started",
                             "The display will open automatically when the profiles are created");
}

void TabbedWindow::profiles_new_empty()
{
    bool ok = false;
    const std::string name =
        Utf8::toStd(QInputDialog::getText(this, "New profile collection", "Name of the new collection",
                                          QLineEdit::Normal, "", &ok));
    if (!ok || name.size() < 2)
        return;
    if (!collectionNameOk(this, name))
        return;
    m_merge->path_sub("ProfileCollections");
    add_profile(mergeStore("ProfileCollectionName", name));
    reload_menus();
}

// ---- deleting a delay-time model ----------------------------------------------------------------

void TabbedWindow::dt_handle_kill()
{
    std::string name;
    if (!senderText(name))
        return;
    if (plainBox(this, QMessageBox::Question, "Action cannot be undone", "OK to delete model " + name,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // A work of the model would end in a folder that is gone, and a job that has it open would
    // lose it under its feet: refused before any of its windows goes.
    const std::string folder = m_merge->delayTime_path(name);
    const auto act = ModelFolderRemoval::Act::Delete;
    if (ModelFolderRemoval::refused(this, name, folder, act))
        return;
    // A stand-alone window of the model would go on editing a removed folder: it goes first.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QMainWindow*>(w);
        if (!window || window == this)
            continue;
        auto* display = qobject_cast<DelayTimeWidget*>(window->centralWidget());
        if (display && display->m_modelName == name) {
            window->close();
            window->deleteLater();
        }
    }
    // Its tabs go too, and so do their displays: nothing may reload or save a removed model.
    const QString tab = Utf8::toQt("DelayTime - " + name);
    auto removeFrom = [&tab](QTabWidget* area, int first) {
        for (int i = first; i < area->count();) {
            if (area->tabText(i) == tab) {
                QWidget* display = area->widget(i);
                area->removeTab(i);
                display->deleteLater();
            } else {
                ++i;
            }
        }
    };
    removeFrom(m_tabsMain, 1);
    if (m_tabsRight)
        removeFrom(m_tabsRight, 0);
    // A hold taken since the look above keeps the model all the same, and says so.
    if (FolderRemoval::Refusal refusal; !m_merge->delayTime_delete(name, &refusal))
        ModelFolderRemoval::tellRefused(this, name, folder, refusal, act);
    reload_menus();
}

// ---- job events ---------------------------------------------------------------------------------

void TabbedWindow::ipc_jobupdate(std::shared_ptr<DataStore> ds)
{
    if (!ds)
        return;
    const std::string merge = ds->value_get("Merge_Name", "");
    const std::string status = ds->value_get("Status", "");
    const std::string className = ds->value_get("ClassName", "");
    if (merge != m_merge->name() || status != "Finished")
        return;
    // A job of this merge runs in a process of its own: what it wrote (a batch run's picks) is
    // read again before anything of this window reads the merge's traces.
    m_merge->traces_reload();
    if (className == "PickImport_XYP_Job" || className == "PickImport_LinePointPick_Job" ||
        className == "PickImport_FFIDChan_Job") {
        pickImport_ended(*ds, merge, className);
        return;
    }
    // The notice that the job runs goes before its result shows, never behind it.
    StaticProjectFunctions::batchNotice_closeFor(merge, className);
    if (className == "TraceTableModJob") {
        std::string comments;
        for (const std::string& c : ds->list_get("Comments"))
            comments += (comments.empty() ? "" : "\n") + c;
        // A job that could not act changed nothing: saying it finished would read as done.
        if (ds->value_get("Result", "") == "Failed") {
            plainBox(this, QMessageBox::Warning, "Pick modification failed", comments);
            return;
        }
        // What it changed, as its job record says it ("Unkill traces: 3 traces unkilled").
        plainBox(this, QMessageBox::Information, " ",
                 "Pick modification finished" + (comments.empty() ? std::string() : "\n" + comments));
    } else if (className == "PickExport_XYP_Job" || className == "BinaryPickFormatExport_Job" ||
               className == "Gli3DExport_Job") {
        // How many picks the file got (0 included): an empty file alone says nothing.
        std::string comments;
        for (const std::string& c : ds->list_get("Comments"))
            comments += (comments.empty() ? "" : "\n") + c;
        if (ds->value_get("Result", "") == "Failed")
            plainBox(this, QMessageBox::Warning, "Pick export failed", comments);
        else
            plainBox(this, QMessageBox::Information, "Pick export finished", comments);
    } else if (className == "GenerateProfileUsingGrid") {
        add_profile(mergeStore("ProfileCollectionName", ds->value_get("ProfileCollectionName", "")));
    }
}

void TabbedWindow::pickImport_started(const std::shared_ptr<DataStore>& job)
{
    if (job)
        m_pickImports.push_back({job->value_get("ClassName", ""), job->value_get("File", ""), job->value_get("pickName", "")});
}

void TabbedWindow::pickImport_ended(DataStore& status, const std::string& merge, const std::string& className)
{
    // An import names its file and column in its status: it is this window's when this window
    // started an import of them, and another window's otherwise, whose end that window tells (the
    // traces shown here were read again all the same). A runner that names neither is told of
    // here as ever.
    std::string heading;
    if (status.value_exists("File") && status.value_exists("pickName")) {
        const std::string file = status.value_get("File");
        const std::string column = status.value_get("pickName");
        const auto mine = std::find_if(m_pickImports.begin(), m_pickImports.end(), [&](const PickImportStarted& p) {
            return p.className == className && p.file == file && p.column == column;
        });
        if (mine == m_pickImports.end()) {
            Errors::printLine("TabbedWindow: a pick import of " + file + " into \"" + column +
                              "\" that another window started has ended");
            return;
        }
        m_pickImports.erase(mine);
        heading = "Pick import of " + file + " into \"" + column + "\"";
    }
    // The notice that it runs goes before its result shows, never behind it.
    StaticProjectFunctions::batchNotice_closeFor(merge, className);
    // The import's counts (lines read, picks written, lines unmatched and unreadable) or its
    // reason for changing nothing.
    std::string text = heading;
    for (const std::string& c : status.list_get("Comments"))
        text += (text.empty() ? "" : "\n") + c;
    if (status.value_get("Result", "") == "Failed")
        plainBox(this, QMessageBox::Warning, "Pick import failed", text);
    else
        plainBox(this, QMessageBox::Information, "Pick import finished", text);
}

// ---- "Database" and "Picks" ---------------------------------------------------------------------

void TabbedWindow::fill_database_menu()
{
    QMenu* m = m_menuDatabase;
    Tools_Qt::action(m, "Open SQLite database editor", this, SLOT(database_OpenSQLiteEditor()));
    m->addSeparator();
    Tools_Qt::action(m, "Export statics - all statics fields saved in three files", this,
                     SLOT(database_ExportAllStatics()));
    Tools_Qt::action(m, "Export statics - one statics field per file", this, SLOT(database_ExportAllStatics_OneFile()));
    m->addSeparator();
    Tools_Qt::action(m, "Export binary pick file format", this, SLOT(database_ExportBinarySubset()));
    Tools_Qt::action(m, "Export GLI3D pick file", this, SLOT(database_ExportGLI()));
    m->addSeparator();
    Tools_Qt::action(m, "Export segy file", this, SLOT(picks_exportsegy()));
    m->addSeparator();
    Tools_Qt::action(m, "Unkill traces", this, SLOT(database_unkill_traces()));
    Tools_Qt::action(m, "Unkill all shots", this, SLOT(database_unkill_shots()));
    Tools_Qt::action(m, "Unkill all stations", this, SLOT(database_unkill_stations()));
}

void TabbedWindow::fill_picks_menu()
{
    QMenu* m = m_menuPicks;
    Tools_Qt::action(m, "Copy first break picks", this, SLOT(picks_copy()));
    Tools_Qt::action(m, "Kill first break picks", this, SLOT(picks_kill()));
    QMenu* exports = m->addMenu("Export picks");
    Tools_Qt::action(exports, "Select columns", this, SLOT(picks_selectcol_export()));
    Tools_Qt::action(exports, "(FFID CHAN PICK) file", this, SLOT(picks_ffidchan_export()));
    Tools_Qt::action(exports, "(sx,sy,rx,ry,p) file", this, SLOT(picks_ascii_export()));
    QMenu* imports = m->addMenu("Import picks");
    Tools_Qt::action(imports, "(sx, sy, rx, ry, p ) file", this, SLOT(picks_ascii_import_xy()));
    Tools_Qt::action(imports, "(sline, spoint, rline, rpoint, pick) file", this, SLOT(picks_ascii_import_lp()));
    QAction* ffid = Tools_Qt::action(imports, "(FFID CHAN PICK) file", this, SLOT(picks_ffidchan_import()));
    // That import matches on a field record and a channel column, which a merge the SEG-Y import
    // makes does not keep: the entry says so before any file is chosen.
    const std::vector<std::string> missing =
        m_merge->trace_columnsMissing({PickImportReader::FieldRecordColumn, PickImportReader::ChannelColumn});
    if (!missing.empty()) {
        std::string names;
        for (size_t i = 0; i < missing.size(); ++i)
            names += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + ("\"" + missing[i] + "\"");
        ffid->setEnabled(false);
        ffid->setToolTip(Utf8::toQt("Not available: the merge's trace tables have no " + names +
                                    " column" + (missing.size() > 1 ? "s" : "") +
                                    " to match the file's field records and channels on"));
        imports->setToolTipsVisible(true);
    }
}

void TabbedWindow::database_OpenSQLiteEditor()
{
    // The editor changes the merge's tables here; their files and the models' go on a worker.
    SqliteWidgetDialog::ChangeList changes;
    if (!SqliteWidgetDialog::showDialog(m_merge->path(), changes, m_merge->geometry_Shot(), m_merge->geometry_Station(),
                                        false))
        return;
    ColumnSaveQueue::Saves saves;
    for (const auto& [table, column] : changes)
        if (auto copy = m_merge->geometry_columnCopy(table == "Shot", column); copy.files)
            saves.push_back(std::move(copy));
    m_merge->geom_update_all_models(saves);
    GeometryWrites::follow(this, m_merge, m_merge->geometry_queue(std::move(saves)), databaseModified(m_merge));
}

void TabbedWindow::staticsExport(bool oneFile)
{
    // Every model's tables are read, waiting for another run's hold of a model where one has it,
    // and the files written on a worker, as the statics button runs its exports: the window is
    // greyed meanwhile.
    StaticsButton::runExport(this, m_merge, oneFile, "Statics stored in path ");
}

void TabbedWindow::database_ExportAllStatics()
{
    staticsExport(false);
}

void TabbedWindow::database_ExportAllStatics_OneFile()
{
    staticsExport(true);
}

void TabbedWindow::pickExport(bool binary)
{
    auto* grid = new GridLayoutWidget(3, 3);
    FileSelectorWidget_Grid output(grid, 0, binary ? "Output path" : "Output file name", !binary);
    output.m_open = binary;
    QCheckBox* poly = grid->addCheckBox("Limit to polygon, if defined", 1, 1, nullptr, nullptr);
    std::vector<std::string> versions = m_merge->trace_pickVersions();
    ComboStringList* version = grid->addLabelComboStringList("Pick version", 2, versions, nullptr, nullptr);
    version->tryToSelect("Pick_User");
    WidgetDialog dialog(nullptr, binary ? "Export binary subset" : "Export GLI3D pick file", grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    auto job = DataStore::instance();
    job->value_put("pickName", Utf8::toStd(version->currentText()));
    job->value_put(binary ? "path" : "file", Utf8::toStd(output.m_edit->text()));
    job->value_putBool("poly", poly->isChecked());
    job->value_put("Merge_Name", m_merge->name());
    job->value_put("QuandorPath", m_merge->projectPath());
    job->value_put("ClassName", binary ? "BinaryPickFormatExport_Job" : "Gli3DExport_Job");
    Tools_Qt::execute_SingleCPU(job);
}

void TabbedWindow::database_ExportBinarySubset()
{
    pickExport(true);
}

void TabbedWindow::database_ExportGLI()
{
    pickExport(false);
}

void TabbedWindow::picks_exportsegy()
{
    auto* grid = new GridLayoutWidget(3, 3);
    FileSelectorWidget_Grid dictionary(grid, 0, "Select Segy dictionary", true);
    dictionary.m_open = true;
    FileSelectorWidget_Grid output(grid, 1, "Select Segy file", true);
    output.m_open = false;
    QCheckBox* shot = grid->addCheckBox("Require shot inside polygon", 2, 1, nullptr, nullptr);
    QCheckBox* station = grid->addCheckBox("Require station inside polygon", 3, 1, nullptr, nullptr);
    QCheckBox* cmp = grid->addCheckBox("Require CMP inside polygon", 4, 1, nullptr, nullptr);
    std::shared_ptr<Polygon> polygon = m_merge->polygon_temp_get();
    const bool defined = polygon && polygon->size() >= 3;
    for (QCheckBox* box : {shot, station, cmp}) {
        box->setChecked(false);
        box->setEnabled(defined);
    }
    WidgetDialog dialog(nullptr, "Output SEGY file", grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    auto job = DataStore::instance();
    job->value_putBool("chk_poly_shot_inside", shot->isChecked());
    job->value_putBool("chk_poly_station_inside", station->isChecked());
    job->value_putBool("chk_poly_cmp_inside", cmp->isChecked());
    job->value_put("fsdict", Utf8::toStd(dictionary.m_edit->text()));
    job->value_put("fsout", Utf8::toStd(output.m_edit->text()));
    job->value_put("Merge_Name", m_merge->name());
    job->value_put("QuandorPath", m_merge->projectPath());
    job->value_put("ClassName", "ExportSegy");
    Tools_Qt::execute_SingleCPU(job);
}

void TabbedWindow::database_unkill_traces()
{
    StaticProjectFunctions::database_unkill_traces(m_merge, this);
}

void TabbedWindow::database_unkill_shots()
{
    unkillAll(this, m_merge, true);
}

void TabbedWindow::database_unkill_stations()
{
    unkillAll(this, m_merge, false);
}

void TabbedWindow::picks_copy()
{
    StaticProjectFunctions::picks_copy(m_merge, nullptr, this);
}

void TabbedWindow::picks_kill()
{
    StaticProjectFunctions::picks_kill(m_merge, this);
}

void TabbedWindow::picks_selectcol_export()
{
    StaticProjectFunctions::picks_selectcol_export(m_merge, nullptr);
}

void TabbedWindow::picks_ascii_export()
{
    StaticProjectFunctions::picks_ascii_export(m_merge, nullptr);
}

void TabbedWindow::picks_ascii_import_xy()
{
    pickImport_started(StaticProjectFunctions::picks_ascii_import_xy(m_merge, nullptr));
}

void TabbedWindow::picks_ascii_import_lp()
{
    pickImport_started(StaticProjectFunctions::picks_ascii_import_lp(m_merge, nullptr));
}

void TabbedWindow::picks_ffidchan_export()
{
    StaticProjectFunctions::picks_ffidchan_export(m_merge, nullptr);
}

void TabbedWindow::picks_ffidchan_import()
{
    pickImport_started(StaticProjectFunctions::picks_ffidchan_import(m_merge, nullptr));
}

} // namespace Velmora
