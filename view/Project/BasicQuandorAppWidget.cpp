/*
 * Builds a splitter with the merge table and its launch buttons above and a set of tabs below, and
 * keeps one current merge for the row actions. The table is filled by reload, which walks the data
 * roots through forEachMerge. A click or right-click on a row goes through handle_table_row, which
 * records the merge and passes it to the model history tab; the context menu, openMergeDisplay and
 * merge_delete then work on that record. Signals from IPC_Controller reload the table when a merge
 * is created and report an import started here that ended in failure.
 */
#include "Project/BasicQuandorAppWidget.h"

#include "Database/SqliteWidgetDialog.h"
#include "Job/SegyImportHDF5.h"
#include "Graphics/PR_TomoExample.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Project/IPC_Controller.h"
#include "Project/JobMonitorWidget.h"
#include "Project/MPIJobPrepWidget.h"
#include "Project/ModelHistoryWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/NewHelpButton.h"
#include "Shared/QuandorDataPathWidget.h"
#include "Shared/QuandorModWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidgetItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

// Created without a parent, so whoever makes one must give it an owner; add_action hands it to the
// menu it joins.
MergeAction::MergeAction(const QString& text)
    : QAction(text, nullptr)
{
}

MergeAction::MergeAction(const QIcon& icon, const QString& text)
    : QAction(icon, text, nullptr)
{
}

namespace {

// The listed type of a merge's dataset method; empty for a merge that is not listed.
std::string typeWord(const std::string& method)
{
    // The match is exact and case-sensitive.
    if (method == "DatasetMethod_PSQL")
        return "PSQL";
    if (method == "DatasetMethod_PDS")
        return "Picks only";
    if (method == "DatasetMethod_Seismic")
        return "Seismic";
    if (method == "DatasetMethod_HDF5")
        return "HDF5";
    // The empty word is what keeps a merge out of the table: reload skips words of two characters
    // or fewer. A word added above must therefore have at least three characters, or its merges
    // stay hidden.
    return "";
}

// The order is fixed by use: reload writes cells 0 to 6 by number and handle_table_row reads name,
// path and type back from 0, 1 and 2. Moving a heading means changing both.
const char* const kColumns[] = {"Merge name", "QuandorData path", "Type", "Shot count", "Station count",
                                "Trace count", "Date created"};

} // namespace

// The order matters. createTop makes the table display that reload fills, and createBottom makes
// the history tab that a row click needs, so both come before the first reload.
BasicQuandorAppWidget::BasicQuandorAppWidget()
    : QSplitter(Qt::Vertical, nullptr)
{
    setStyleSheet("QSplitter::handle{background: teal;}");
    addWidget(createTop());
    addWidget(createBottom());

    // The controller is a singleton shared with the rest of the process. Qt drops these
    // connections when this window is destroyed, so nothing has to be disconnected by hand.
    IPC_Controller& ipc = IPC_Controller::singleton();
    connect(&ipc, &IPC_Controller::ipc_ping, this, &BasicQuandorAppWidget::ipc_ping);
    connect(&ipc, &IPC_Controller::ipc_message, this, &BasicQuandorAppWidget::ipc_handle_message);
    connect(&ipc, &IPC_Controller::ipc_jobupdate, this, &BasicQuandorAppWidget::ipc_jobupdate);
    connect(&ipc, &IPC_Controller::ipc_mergeCreated, this, &BasicQuandorAppWidget::ipc_mergeCreated);

    connect(&m_timer, &QTimer::timeout, this, &BasicQuandorAppWidget::handle_timer);
    m_timer.start(5000);
    reload();
}

BasicQuandorAppWidget::~BasicQuandorAppWidget()
{
    std::cout << "BasicQuandorAppWidget::~BasicQuandorAppWidget()" << std::endl;
    // The menu was created without a parent, so no widget deletes it and it has to be freed here.
    delete m_mergeMenu;
    m_table.reset();
}

QWidget* BasicQuandorAppWidget::createTop()
{
    auto* top = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    top->addWidget(create_merge_widgets(), 10);
    Tools_Qt::fontResize(top, -1, true);
    return top;
}

QWidget* BasicQuandorAppWidget::create_merge_widgets()
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* row = new BoxLayoutWidget(new QHBoxLayout, 3, 3);
    box->addWidget(row, 0);
    QBoxLayout* rowLayout = row->boxLayout();

    auto* paths = new QPushButton(QIcon(":Images/Open folder.png"), "QuandorData directories");
    connect(paths, &QPushButton::clicked, this, &BasicQuandorAppWidget::quandor_data_paths);
    rowLayout->addWidget(paths);

    m_projectCreation = new QPushButton(QIcon(":Images/78.png"), "Project creation");
    // setMenu does not take ownership of a menu, so the button is made its parent here and
    // destroys it along with itself. The synthetics menu below is built the same way.
    auto* creation = new QMenu(QString(), m_projectCreation);
    // SLOT turns the slot's name into text that is looked up at run time. Renaming one of these
    // slots still compiles, but its entry stops working until the text here is changed too.
    Tools_Qt::action(creation, "Brenlow projects ==> Just picks", this, SLOT(new_import_brenlow_picks()));
    Tools_Qt::action(creation, "Brenlow projects ==> Include seismic", this, SLOT(new_import_brenlow_seismic()));
    Tools_Qt::action(creation, "SEGY data", this, SLOT(new_import_segy()));
    Tools_Qt::action(creation, "GLI3D - import one file", this, SLOT(new_import_gli3d()));
    Tools_Qt::action(creation, "GLI3D - import multiple files", this, SLOT(new_import_multiple_gli3d()));
    Tools_Qt::action(creation, "Binary picks format", this, SLOT(new_import_binary_picks()));
    creation->addSeparator();
    Tools_Qt::action(creation, "Merge existing projects - Picks only format", this, SLOT(new_merge_picks()));
    Tools_Qt::action(creation, "Merge existing projects - Seismic format", this, SLOT(new_merge_seismic()));
    m_projectCreation->setMenu(creation);
    rowLayout->addWidget(m_projectCreation);

    rowLayout->addWidget(Tools_Qt::toolButton(":Images/42a.png", "Reload table", this, SLOT(reload())));
    rowLayout->addWidget(Tools_Qt::toolButton(":Images/Wiggles.png", "Open SEGY viewer", this, SLOT(segy_newViewer())));
    rowLayout->addWidget(
        Tools_Qt::toolButton(":Images/Database.png", "Open imported CSV database", this, SLOT(open_ascii_import())));
    rowLayout->addWidget(
        Tools_Qt::toolButton(":Images/semblance.png", "Open uphole survey database", this, SLOT(upholes())));
    rowLayout->addStretch(10);

    auto* synthetics = new QPushButton("Synthetics");
    auto* synthMenu = new QMenu(QString(), synthetics);
    Tools_Qt::action(synthMenu, "Create 3D synthetic", this, SLOT(create_synthetic_3D()));
    Tools_Qt::action(synthMenu, "Create collection of random synthetic 2D lines", this, SLOT(create_synthetic_2D()));
    synthetics->setMenu(synthMenu);
    rowLayout->addWidget(synthetics);
    rowLayout->addWidget(new NewHelpButton(nullptr, "Help"));

    const std::string layout = QuandorAppData::singleton().defaults_get()->value_get(
        WG::WindowLayout, "WindowLayoutStandard");
    std::cout << "BasicQuandorAppWidget::create_merge_widgets() " << " current_layout " << layout << std::endl;

    rowLayout->addWidget(Tools_Qt::toolButton(":Images/34.png", "Relaunch last MPI job", this, SLOT(restart_mpi())));

    m_tableWidget = new SimpleTableWidget;
    box->addWidget(m_tableWidget, 10);
    connect(m_tableWidget, &QTableWidget::itemClicked, this, &BasicQuandorAppWidget::handleItemClicked);
    // With this policy Qt emits customContextMenuRequested instead of handling the right-click
    // itself; without it context_menu would not be called.
    m_tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tableWidget, &QWidget::customContextMenuRequested, this, &BasicQuandorAppWidget::context_menu);
    // Built without a title on purpose of the later test: add_action copies the title into its
    // entries, and handle_merge_menu acts on entries whose copied title is empty. Giving this menu
    // a title would make both of its entries do nothing.
    m_mergeMenu = new QMenu;
    return box;
}

QWidget* BasicQuandorAppWidget::createBottom()
{
    m_tabs = new QTabWidget;
    m_tabs->addTab(new JobMonitorWidget(), "Job monitor");
    // Kept in a member, unlike the other pages, because handle_table_row passes it the merge the
    // user picks.
    m_modelHistory = new ModelHistoryWidget(nullptr);
    m_tabs->addTab(m_modelHistory, "Model history view");
    m_tabs->addTab(new QuandorModWidget(), "Quandor modification history");

    auto* plot = new Painter_CompositeWidget(nullptr, false, false, 10000);
    plot->m_showAxes = false;
    plot->placeWidgets();
    plot->m_vScrollVisible = false;
    plot->m_hScrollVisible = false;
    plot->placeWidgets();
    plot->addRenderable_Base(PR_TomoExample::instance(), 1000);
    // Its own scales: it neither follows nor reports the cursor and zoom of the map plots.
    plot->m_trackMouse = false;
    plot->m_sharedZoom = false;
    plot->setScaleMethod(1);
    plot->unzoom();
    m_tabs->addTab(plot, "Tomo model comparison");
    return m_tabs;
}

// A store that lacks the key gives -9999, so that number in a count column means the count was not
// recorded, while "nullptr" means there was no store at all.
std::string BasicQuandorAppWidget::storeStr_I64(std::shared_ptr<DataStore> store, const std::string& key)
{
    if (!store)
        return "nullptr";
    return Tools_Strings::toStrI64(store->value_getInt64(key, -9999));
}

// The null test is repeated here so that a missing store gives plain "nullptr" rather than
// "nullptr" followed by the suffix.
std::string BasicQuandorAppWidget::storeStr_I64(std::shared_ptr<DataStore> store, const std::string& key,
                                                const std::string& suffix)
{
    if (!store)
        return "nullptr";
    return storeStr_I64(store, key) + " " + suffix;
}

// Rebuilds the whole table from disk instead of patching rows. It also forgets the selected name
// and path, because the old row numbers may no longer point to the same merges; the user has to
// pick a row again.
void BasicQuandorAppWidget::reload()
{
    m_mergeName.clear();
    m_mergePath.clear();
    // The headings are registered in array order, so their positions match the cell numbers used
    // below.
    m_table = Table::instance("Merges", 0);
    for (const char* name : kColumns)
        m_table->column_index(name, DataType::Text);

    // The visitor runs inside this call, before setTable, so capturing this is enough and the
    // display receives a table that is already filled.
    forEachMerge("reload", [this](const std::string& root, const std::string& name,
                                  const std::shared_ptr<DataStore>& store) {
        // A description with no method falls back to a name that typeWord does not list, so its
        // merge is left out just like one with an unknown method.
        const std::string type = typeWord(store->value_get(WG::DatasetMethod, "DatasetMethod_Standard"));
        if (type.size() <= 2)
            return;
        const auto row = static_cast<size_t>(m_table->row_add());
        m_table->putString(row, 0, name);
        m_table->putString(row, 1, root);
        m_table->putString(row, 2, type);
        m_table->putString(row, 3, storeStr_I64(store, WG::ShotCount));
        m_table->putString(row, 4, storeStr_I64(store, WG::StationCount));
        m_table->putString(row, 5, storeStr_I64(store, WG::TraceCount));
        m_table->putString(row, 6, store->value_get(WG::Time, ""));
    });
    m_tableWidget->setTable(m_table, true, true);
}

// Visits root by root, and within a root in the order merge_list gives. The visitor is called with
// a store that is present and readable, so it needs no null test of its own.
void BasicQuandorAppWidget::forEachMerge(const std::string& caller, const MergeVisitor& visit)
{
    for (const std::string& root : QuandorAppData::singleton().quandorPathList_get()) {
        for (const std::string& name : DPM::merge_list(root)) {
            // One look at each description: whether the merge exists, and what it says.
            bool exists = false;
            bool damaged = false;
            auto store = DPM::merge_dataStoreChecked(root, name, exists, damaged);
            // A listed name without a description is passed over silently; the printed line below
            // is for descriptions that are there but cannot be read.
            if (!exists)
                continue;
            // A damaged description leaves its merge out instead of ending the program.
            if (!store || damaged) {
                std::cout << "BasicQuandorAppWidget::" << caller << "() merge description not readable " << root
                          << "/Merges/" << name << std::endl;
                continue;
            }
            visit(root, name, store);
        }
    }
}

// The clicked item is ignored and the display's current row is used instead. That row serves
// directly as an index into m_table, so the display must keep its rows in the table's order.
void BasicQuandorAppWidget::handleItemClicked(QTableWidgetItem*)
{
    if (!m_table || m_table->row_count() == 0)
        return;
    const int row = m_tableWidget->currentRow();
    if (row >= 0 && static_cast<uint64_t>(row) < m_table->row_count())
        handle_table_row(row);
}

// Makes the row's merge the current one for later actions. Just an empty table is caught here: the
// row itself must already be in range, which handleItemClicked and context_menu check before they
// call.
void BasicQuandorAppWidget::handle_table_row(int row)
{
    if (!m_table || m_table->row_count() == 0)
        return;
    m_mergeName = m_table->getString(static_cast<size_t>(row), 0);
    m_mergePath = m_table->getString(static_cast<size_t>(row), 1);
    m_mergeType = m_table->getString(static_cast<size_t>(row), 2);
    m_modelHistory->set_merge(m_mergePath, m_mergeName);
}

void BasicQuandorAppWidget::context_menu(const QPoint& pos)
{
    if (!m_table || m_table->row_count() == 0)
        return;
    // The position is in viewport coordinates, which is what rowAt expects. It gives -1 for a
    // click below the last row, and the test that follows then shows no menu.
    const int row = m_tableWidget->rowAt(pos.y());
    std::cout << "BasicQuandorAppWidget::context_menu " << row << " " << pos.x() << " " << pos.y() << std::endl;
    if (row < 0 || static_cast<uint64_t>(row) >= m_table->row_count())
        return;
    // The row under the cursor becomes the current merge before the menu opens, because the
    // entries carry no merge of their own and act on the recorded one.
    handle_table_row(row);
    // One menu is reused for all right-clicks. Clearing it deletes the previous entries, since
    // add_action made the menu their parent; without this they would pile up with each opening.
    m_mergeMenu->clear();
    fill_merge_menu(m_mergeMenu);
    // The menu is placed through the viewport, the widget the position was measured in. Mapping
    // through the table itself would shift it by the height of the headings.
    m_mergeMenu->exec(m_tableWidget->viewport()->mapToGlobal(pos));
}

// handle_merge_menu recognises the entries by these exact texts, so a changed wording must be
// changed there as well, or the entry does nothing.
void BasicQuandorAppWidget::fill_merge_menu(QMenu* menu)
{
    add_action(":Images/Globe.png", menu, "Merge manager window");
    menu->addSeparator();
    add_action(":Images/Delete.png", menu, "Delete this merge");
}

// The menu's title is copied into the entry so that the handler, which receives just the entry,
// can tell which menu it came from. The entry outlives the closing of the menu and is still there
// when the queued call arrives; it goes at the next clear.
void BasicQuandorAppWidget::add_action(QMenu* menu, const QString& key)
{
    auto* action = new MergeAction(key);
    action->setParent(menu);
    action->m_menuTitle = Utf8::toStd(menu->title());
    // Queued: the menu is closed before the chosen entry opens its own windows.
    connect(action, &QAction::triggered, this, &BasicQuandorAppWidget::handle_merge_menu, Qt::QueuedConnection);
    menu->addAction(action);
}

void BasicQuandorAppWidget::add_action(const QString& icon, QMenu* menu, const QString& key)
{
    add_action(menu, key);
    // Relies on the other overload having appended its entry last, so the icon lands on the entry
    // just added.
    menu->actions().back()->setIcon(QIcon(icon));
}

void BasicQuandorAppWidget::handle_merge_menu()
{
    // The chosen entry is found through sender(), so this works as a slot only; a direct call
    // finds no MergeAction and returns without doing anything.
    auto* action = qobject_cast<MergeAction*>(sender());
    if (!action)
        return;
    const std::string text = Utf8::toStd(action->text());
    std::cout << "BasicQuandorAppWidget::handle_merge_menu()" << "   title   " << text << "   menu    "
              << action->m_menuTitle << std::endl;
    setCursor(Qt::WaitCursor);
    if (action->m_menuTitle.empty() && text == "Merge manager window")
        openMergeDisplay("LCRefractionProject");
    // The wait cursor covers the launch of the tool. It is put back before the delete branch,
    // whose message boxes wait for the user.
    setCursor(Qt::ArrowCursor);
    if (action->m_menuTitle.empty() && text == "Delete this merge") {
        // This box offers no choice and merge_delete follows whatever way it is closed; the user
        // can still back out at the question asked there.
        QMessageBox::critical(this, "About to delete merge", "Be sure to close all applications using the merge first");
        merge_delete();
    }
}

// The tool learns which merge to open from the two values put in the store, so a row must have
// been picked first.
void BasicQuandorAppWidget::openMergeDisplay(const std::string& launchCode)
{
    auto store = DataStore::instance();
    store->value_put(WG::Merge_Name, m_mergeName);
    store->value_put(WG::QuandorPath, m_mergePath);
    Tools_Qt::execute_GUI(launchCode, store);
}

void BasicQuandorAppWidget::merge_delete()
{
    const QString name = Utf8::toQt(m_mergeName);
    const QString text = "Are you sure you want to delete " + name + "? Action cannot be undone. \n\n" +
                         "Be sure to close all windows and halt all batch jobs using " + name + " before continuing\n\n" +
                         "This will fail if you do not have adequate permissions";
    // Anything but Yes, including closing the box, leaves the merge alone.
    if (QMessageBox::question(this, "Delete merge", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) !=
        QMessageBox::Yes)
        return;
    // Only a plain name directly in the data root's "Merges" folder is removed, never through a shell.
    if (!QuandorFileSystem::name_valid(m_mergeName)) {
        QMessageBox::warning(this, "Cannot delete merge", "Merge name not valid: " + name);
        return;
    }
    // For example, root /data and merge Line7 give /data/Merges/Line7. The name is checked above
    // because it becomes the last part of a path that is removed with all its contents.
    const std::string path = m_mergePath + "/Merges/" + m_mergeName;
    std::cout << "BasicQuandorAppWidget::merge_delete() " << path << std::endl;
    if (!QuandorFileSystem::singleton().path_removeAll(path))
        std::cout << "BasicQuandorAppWidget::merge_delete() could not remove " << path << std::endl;
    setCursor(Qt::ArrowCursor);
    // Runs whether or not the removal worked: a deleted merge leaves the table, and one that is
    // still on disk with a readable description is listed again.
    reload();
}

void BasicQuandorAppWidget::restart_mpi()
{
    std::cout << "BasicQuandorAppWidget::restart_mpi()" << std::endl;
    const std::string file = QuandorAppData::singleton().m_quandorPath + "/zvk_mpi.data";
    // The relaunch depends on the file an earlier job left behind, so without it the options
    // dialog is not opened at all.
    if (!QuandorFileSystem::singleton().file_exists(file)) {
        QMessageBox::critical(this, "Cannot relaunch MPI", "No prior MPI job file exists");
        return;
    }
    auto* prep = new MPIJobPrepWidget(true);
    WidgetDialog dialog(nullptr, "MPI options", prep, true);
    // The options are used while the dialog is still in scope, since the widget was handed to it.
    if (dialog.exec() == QDialog::Accepted)
        prep->prep_mpi();
}

void BasicQuandorAppWidget::quandor_data_paths()
{
    auto* paths = new QuandorDataPathWidget();
    WidgetDialog dialog(nullptr, "Select QuandorData paths", paths, true);
    if (dialog.exec() == QDialog::Accepted) {
        paths->accept_changes();
        // The accepted paths decide which roots forEachMerge walks, so the table is rebuilt after
        // accept_changes and not before. Cancelling changes neither.
        reload();
    }
}

// These launchers put nothing in the store they pass, so the selected merge does not reach the
// tool; openMergeDisplay is the one that sends it.
void BasicQuandorAppWidget::segy_newViewer() { Tools_Qt::execute_GUI("LCSegyMapEditor", DataStore::instance()); }
void BasicQuandorAppWidget::upholes() { Tools_Qt::execute_GUI("LCUpholeProjectWidget", DataStore::instance()); }
void BasicQuandorAppWidget::gravity() { Tools_Qt::execute_GUI("LCGravityProjectWidget", DataStore::instance()); }
void BasicQuandorAppWidget::create_synthetic_3D() { Tools_Qt::create_synthetic_3D(); }
void BasicQuandorAppWidget::create_synthetic_2D() { Tools_Qt::create_synthetic_2D(); }

void BasicQuandorAppWidget::open_ascii_import() { SqliteWidgetDialog::ascii_import_dialog(); }

// The choice is put in the defaults and then saved, in that order, so that the next start can read
// it. The open window keeps its present layout.
void BasicQuandorAppWidget::window_layout_store(const std::string& layout)
{
    QuandorAppData& data = QuandorAppData::singleton();
    data.defaults_get()->value_put(WG::WindowLayout, layout);
    data.defaults_save();
    QMessageBox::information(this, "Window layout changed", "Change will take effect next time Quandor started");
}

void BasicQuandorAppWidget::window_layout_standard() { window_layout_store("WindowLayoutStandard"); }
void BasicQuandorAppWidget::window_layout_new() { window_layout_store("WindowLayoutNew"); }

void BasicQuandorAppWidget::handle_timer() { }
void BasicQuandorAppWidget::ipc_ping(int64_t) { }
void BasicQuandorAppWidget::ipc_handle_message() { }
void BasicQuandorAppWidget::ipc_jobupdate(std::shared_ptr<DataStore> ds)
{
    // Only the imports this window started; their dialog is gone, so the end is said here.
    if (!ds || ds->value_get(Job_Strings::Status, "") != Job_Strings::Finished)
        return;
    // Updates from other jobs also arrive here. An update without a launch mark, or with one this
    // window did not record, finds no match and is ignored.
    const auto launch = m_importLaunches.find(ds->value_get(SegyImportHDF5::LaunchKey, ""));
    if (launch == m_importLaunches.end())
        return;
    // Erased before any box is shown, and for successes too. The box below runs its own event
    // loop, so a repeated finish message could arrive while it is open; with the mark gone it is
    // ignored instead of opening a second box.
    m_importLaunches.erase(launch);
    if (ds->value_get(Job_Strings::Result, "") != Job_Strings::Failed)
        return;
    // The last comment is the refusal itself; those before it say what was met on the way.
    std::vector<std::string> comments = ds->list_get(Job_Strings::Comments);
    // The job's current text is a fallback for a job without comments. Given the comments A, B and
    // C, C becomes the reason and A and B go into the further details.
    std::string reason = ds->value_get(Job_Strings::Current, "");
    if (!comments.empty()) {
        reason = comments.back();
        comments.pop_back();
    }
    // Keeps the box from appearing without a message when neither source gave any text.
    if (reason.empty())
        reason = "the import ended without a reason";
    QMessageBox box(QMessageBox::Warning, "SEG-Y import failed", Utf8::toQt(reason),
                    QMessageBox::Ok, this);
    // The reason comes from the job, and Qt would otherwise guess its format; plain text shows
    // characters such as < as they are.
    box.setTextFormat(Qt::PlainText);
    std::string earlier;
    // The line break goes in front of a comment once some text is there, so the joined text
    // neither starts nor ends with an extra one: A and B become two lines.
    for (const std::string& c : comments)
        earlier += (earlier.empty() ? "" : "\n") + c;
    if (!earlier.empty())
        box.setInformativeText(Utf8::toQt(earlier));
    box.exec();
}

// The name and path are just printed; the new merge is found by the full reload, which also clears
// the user's current selection.
void BasicQuandorAppWidget::ipc_mergeCreated(const std::string& merge, const std::string& path)
{
    std::cout << "BasicQuandorAppWidget::ipc_mergeCreated() merge " << merge << std::endl;
    std::cout << "BasicQuandorAppWidget::ipc_mergeCreated() path " << path << std::endl;
    reload();
}

} // namespace Velmora
