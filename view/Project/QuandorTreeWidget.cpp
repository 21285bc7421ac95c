// The data tree window: its layout, the building of the tree and the reaction to selection.

#include "Project/QuandorTreeWidget.h"

#include "Database/SqliteGeometryWidget.h"
#include "Project/GridDelegate.h"
#include "Project/IPC_Controller.h"
#include "Project/JobMonitorWidget.h"
#include "Project/QuandorItem.h"
#include "Refraction/ModelFolderReader.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/DatasetWidget.h"
#include "Shared/MultiPathSelectionWidget.h"
#include "Shared/SimpleDiskTableWidget.h"
#include "Shared/SystemHardwareWidget.h"
#include "Shared/Utf8.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace Velmora {

// The order matters: createTop() makes the tree view and reloadTree() fills it, reading
// m_connectMenu on the way. The empty model made here is only a first value, which reloadTree()
// replaces and deletes as it does any older one.
QuandorTreeWidget::QuandorTreeWidget() : QSplitter(Qt::Vertical)
{
    m_model = new QStandardItemModel(this);
    m_connectMenu = true;
    m_contextItem = nullptr;
    addWidget(createTop());
    addWidget(createBottom());
    reloadTree();

    // The signals are connected last, when the widgets and the tree their handlers may touch
    // already exist. Qt drops these connections when this window is destroyed, even though the
    // controller is a separate singleton.
    IPC_Controller& ipc = IPC_Controller::singleton();
    connect(&ipc, &IPC_Controller::ipc_ping, this, &QuandorTreeWidget::ipc_ping);
    connect(&ipc, &IPC_Controller::ipc_message, this, &QuandorTreeWidget::ipc_handle_message);
    connect(&ipc, &IPC_Controller::ipc_jobupdate, this, &QuandorTreeWidget::ipc_jobupdate);
    connect(&ipc, &IPC_Controller::ipc_mergeCreated, this, &QuandorTreeWidget::ipc_mergeCreated);
    connect(&ipc, &IPC_Controller::ipc_datasetsCreated, this, &QuandorTreeWidget::ipc_datasetsCreated);
    connect(&m_pingTimer, &QTimer::timeout, this, &QuandorTreeWidget::handleCheckMemory);
    // The interval is in milliseconds, so handleCheckMemory() runs about every two seconds while
    // the event loop is free.
    m_pingTimer.start(2000);
}

QuandorTreeWidget::~QuandorTreeWidget() = default;

// The monitor is created without a parent; addWidget() in the constructor makes the splitter its
// parent and so its owner.
QWidget* QuandorTreeWidget::createBottom() { return new JobMonitorWidget(); }

// Builds the upper half and stores the widgets that the other methods fill later. Nothing here
// loads the tree or a selection; the widgets start empty until reloadTree() and the selection
// handlers run.
QWidget* QuandorTreeWidget::createTop()
{
    auto* outer = new QSplitter(Qt::Horizontal);
    auto* left = new QSplitter(Qt::Vertical);
    outer->addWidget(left);

    auto* upper = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = upper->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Show application suggestions", 0, this, SLOT(suggestions_show()));
    m_pathLabel = row->addColorLabel("", 10, Qt::AlignRight | Qt::AlignHCenter | Qt::AlignVCenter);
    m_pathLabel->setTextBlue(Utf8::toQt(QuandorAppData::singleton().m_quandorPath).toHtmlEscaped());
    row->addPushButton("Select path", 0, this, SLOT(selectPath()));
    auto* pathTabs = new QTabWidget;
    upper->addWidget(pathTabs, 10);
    m_pathSelection = new MultiPathSelectionWidget("Available QuandorData paths", true, true);
    // The list is filled before the connections below are made, so this first filling does not
    // call handleQuandorDataPathsChanged() while the window is still being built.
    m_pathSelection->list_insert(QuandorAppData::singleton().quandorPathList_get());
    pathTabs->addTab(m_pathSelection, "QuandorData path selection");
    pathTabs->addTab(new SystemHardwareWidget(), "System info");
    connect(m_pathSelection, &MultiPathSelectionWidget::changed, this,
            &QuandorTreeWidget::handleQuandorDataPathsChanged);
    connect(m_pathSelection, &MultiPathSelectionWidget::check_file_system, this,
            &QuandorTreeWidget::check_file_system);

    auto* lower = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* buttons = lower->addHorizontalBoxLayoutWidget(0, 3, 3);
    buttons->addPushButton("Reload", 0, this, SLOT(reloadTree()))->setIcon(QIcon(":Images/42a.png"));
    buttons->addPushButton("Segy viewer", 0, this, SLOT(segy_newViewer()))->setIcon(QIcon(":Images/Wiggles.png"));
    buttons->addSpacing(40);
    buttons->addStretch(10);
    buttons->addPushButton("Train Sorvane", 0, this, SLOT(sorvane_train()))->setIcon(QIcon(":Images/train.png"));
    m_tree = new QTreeView;
    lower->addWidget(m_tree, 10);

    left->addWidget(upper);
    left->addWidget(lower);
    // Extra height goes to the tree: the path panel has stretch 0 and the tree panel 10, so
    // enlarging the window leaves the upper part near its size.
    left->setStretchFactor(0, 0);
    left->setStretchFactor(1, 10);

    // The order in which tabs are added here is relied on elsewhere: merge is 0, dataset 1 and
    // model 2, and the selection handlers switch to them by these numbers. Inserting a tab before
    // the last one means changing those calls.
    m_detailTabs = new QTabWidget;
    outer->addWidget(m_detailTabs);

    auto* mergeTab = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_mergeLabel = mergeTab->addColorLabel("", 0, Qt::AlignCenter);
    auto* mergeSplit = new QSplitter(Qt::Vertical);
    m_datasetWidget = new DatasetWidget();
    m_mergeGeometry = new SqliteGeometryWidget();
    mergeSplit->addWidget(m_datasetWidget);
    mergeSplit->addWidget(m_mergeGeometry);
    mergeTab->addWidget(mergeSplit, 10);
    m_detailTabs->addTab(mergeTab, "Selected merge");

    auto* datasetTab = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_datasetLabel = datasetTab->addColorLabel("", 0, Qt::AlignCenter);
    m_datasetGeometry = new SqliteGeometryWidget();
    datasetTab->addWidget(m_datasetGeometry, 10);
    m_traceTable = new SimpleDiskTableWidget();
    // The trace table becomes one more tab inside the geometry widget's own tab bar, not a tab of
    // m_detailTabs, so it does not shift the numbers above.
    m_datasetGeometry->m_tabs->addTab(m_traceTable, "Trace table");
    m_detailTabs->addTab(datasetTab, "Selected dataset");

    auto* modelTab = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* modelRow = modelTab->addHorizontalBoxLayoutWidget(0, 3, 3);
    m_modelLabel = modelRow->addColorLabel("", 10, Qt::AlignCenter);
    modelRow->addPushButton("Reload history", 0, this, SLOT(reloadModelHistory()));
    m_historyList = new QListWidget;
    modelTab->addWidget(m_historyList, 10);
    m_detailTabs->addTab(modelTab, "Selected model");
    return outer;
}

// Returns nullptr for an invalid index (row and column are -1), for an index of another kind of
// model, and for a cell that holds no QuandorItem, such as the columns beside "Merges". Callers
// need only test the result.
QuandorItem* QuandorTreeWidget::itemFromIndex(const QModelIndex& index)
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return nullptr;
    auto* model = qobject_cast<const QStandardItemModel*>(index.model());
    if (!model)
        return nullptr;
    return dynamic_cast<QuandorItem*>(model->itemFromIndex(index));
}

// ---- description stores -------------------------------------------------------------------------

std::shared_ptr<DataStore> QuandorTreeWidget::description(const std::string& folder)
{
    // A damaged file gives nullptr instead of a partly read store. count() turns that into -9999,
    // so usableDatasets() leaves the dataset out.
    bool damaged = false;
    auto store = QuandorFileSystem::singleton().dataStore_readChecked(folder + "/" + WG::DescriptionFile, damaged);
    return damaged ? nullptr : store;
}

bool QuandorTreeWidget::mergeExists(const std::string& root, const std::string& name)
{
    // The tests run left to right and stop at the first failure, so the name is checked before it
    // is joined into a path, and the description is looked at only when the folder is there.
    return !root.empty() && QuandorFileSystem::name_valid(name) &&
           QuandorFileSystem::singleton().path_exists(root + "/Merges/" + name) && DPM::merge_exists(root, name);
}

int64_t QuandorTreeWidget::count(const std::shared_ptr<DataStore>& store, const std::string& key)
{
    // A null store and a missing key give the same -9999. As it is negative, a test for a count
    // above zero rejects both without a separate check.
    return store ? store->value_getInt64(key, -9999) : -9999;
}

std::string QuandorTreeWidget::storeStr_I64(std::shared_ptr<DataStore> store, const std::string& key)
{
    // The two failures stay distinct in the text: no store at all gives "nullptr", while a store
    // without the key gives "-9999".
    if (!store)
        return "nullptr";
    return std::to_string(count(store, key));
}

std::string QuandorTreeWidget::storeStr_I64(std::shared_ptr<DataStore> store, const std::string& key,
                                            const std::string& suffix)
{
    // The null case is handled here as well, so that the suffix is not added to it: 1200 with the
    // suffix "traces" gives "1200 traces", but a null store gives plain "nullptr".
    if (!store)
        return "nullptr";
    return storeStr_I64(store, key) + " " + suffix;
}

std::vector<std::pair<std::string, std::string>> QuandorTreeWidget::datasetPairs()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& root : QuandorAppData::singleton().quandorPathList_get())
        for (const std::string& name : DPM::dataset_list(root))
            pairs.emplace_back(name, root);
    // The name comes first in the pair, so datasets are ordered by name across all roots and by
    // root only on equal names: "L2" under /a, "L1" under /b and "L1" under /a come out as L1 /a,
    // L1 /b, L2 /a.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Keeps the datasets that exist and whose description gives positive shot, station and trace
// counts, in the order of datasetPairs(). With 120 shots, 300 stations and 0 traces a dataset is
// left out.
std::vector<QuandorTreeWidget::UsableDataset> QuandorTreeWidget::usableDatasets()
{
    std::vector<UsableDataset> list;
    for (const auto& [name, root] : datasetPairs()) {
        if (!DPM::dataset_exists(root, name))
            continue;
        UsableDataset d{name, root, description(root + "/Datasets/" + name)};
        d.shots = count(d.description, WG::ShotCount);
        d.stations = count(d.description, WG::StationCount);
        d.traces = count(d.description, WG::TraceCount);
        // This test also guarantees a non-null description in the list, because a null one yields
        // -9999 for all three counts. reloadTree() depends on that when it reads the data source.
        if (d.shots > 0 && d.stations > 0 && d.traces > 0)
            list.push_back(d);
    }
    return list;
}

// ---- the tree -----------------------------------------------------------------------------------

namespace {

// appendRow() takes a list of the base class pointer, which a list of QuandorItem pointers does
// not convert to. The cells pass to the model's ownership once the row is appended.
QList<QStandardItem*> rowOf(std::initializer_list<QuandorItem*> cells)
{
    QList<QStandardItem*> row;
    for (QuandorItem* cell : cells)
        row << cell;
    return row;
}

} // namespace

// Builds a complete new model beside the one on display and swaps it in at the end, so the view
// does not show a half-filled tree. Item pointers taken from the earlier model must not be kept
// across this call.
void QuandorTreeWidget::reloadTree()
{
    // The context item points into the model that is about to be replaced, so it is dropped before
    // anything else.
    m_contextItem = nullptr;
    QStandardItemModel* old = m_model;
    m_model = new QStandardItemModel(this);
    // Rows may fill fewer than the six columns: merge rows have five cells and leave "Source"
    // empty, uphole rows have two.
    m_model->invisibleRootItem()->setColumnCount(6);
    m_model->setHorizontalHeaderLabels({" ", "QuandorData path", "Shots", "Stations", "Traces", "Source"});

    const std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();

    // The top nodes carry no path or name, and types 0, 2, 6 and 8 have no case in
    // selectionChangedSlot(), so selecting one of them loads nothing.
    auto* merges = new QuandorItem("", "", "Merges", 0, 0);
    m_model->appendRow(merges);
    for (const std::string& root : roots) {
        for (const std::string& name : DPM::merge_list(root)) {
            // One look at each description: whether the merge exists, and what it says.
            bool exists = false;
            bool damaged = false;
            auto store = DPM::merge_dataStoreChecked(root, name, exists, damaged);
            if (!exists)
                continue;
            // A damaged description shows as one without counts.
            if (!store || damaged)
                store = DataStore::instance();
            // The first cell is kept in a variable because the model groups hang below it;
            // QTreeView shows children only under the first column. The remaining cells repeat
            // type 1, root and name but use icon number 10, which has no picture.
            auto* first = new QuandorItem(root, name, name, 1, 1);
            merges->appendRow(rowOf({first, new QuandorItem(root, name, root, 1, 10),
                                     new QuandorItem(root, name, storeStr_I64(store, WG::ShotCount), 1, 10),
                                     new QuandorItem(root, name, storeStr_I64(store, WG::StationCount), 1, 10),
                                     new QuandorItem(root, name, storeStr_I64(store, WG::TraceCount), 1, 10)}));
            // Each group keeps the merge's root and name, from which refillModels() finds the
            // folder. The odd numbers 11, 13 and 15 mark groups, and the models below them get the
            // next even one: 12, 14 and 16.
            auto* dt = new QuandorItem(root, name, "Delay time models", 11, 11);
            auto* ans = new QuandorItem(root, name, "AANS models", 13, 13);
            auto* vns = new QuandorItem(root, name, "VNS models", 15, 15);
            first->appendRow(dt);
            first->appendRow(ans);
            first->appendRow(vns);
            reloadRootDT(dt);
            reloadRootANS(ans);
            reloadRootVNS(vns);
        }
    }

    auto* datasets = new QuandorItem("", "", "Datasets", 2, 2);
    m_model->appendRow(datasets);
    // Unlike merges, which appear root by root, the datasets come already sorted by name over all
    // roots.
    for (const UsableDataset& d : usableDatasets()) {
        const std::string& root = d.root;
        const std::string& name = d.name;
        datasets->appendRow(rowOf({new QuandorItem(root, name, name, 3, 3), new QuandorItem(root, name, root, 3, 10),
                                   new QuandorItem(root, name, std::to_string(d.shots), 3, 10),
                                   new QuandorItem(root, name, std::to_string(d.stations), 3, 10),
                                   new QuandorItem(root, name, std::to_string(d.traces), 3, 10),
                                   new QuandorItem(root, name, d.description->value_get(WG::DataSource, "Error"),
                                                   3, 10)}));
    }

    auto* upholes = new QuandorItem("", "", "Uphole surveys", 8, 8);
    m_model->appendRow(upholes);
    for (const std::string& root : roots)
        for (const std::string& name : DPM::uphole_list(root))
            upholes->appendRow(rowOf({new QuandorItem(root, name, name, 9, 9), new QuandorItem(root, name, root, 9, 10)}));

    auto* gravity = new QuandorItem("", "", "Gravity projects", 6, 6);
    m_model->appendRow(gravity);
    reloadRootGravity(gravity);

    // Setting a model gives the view a new selection model, so the connection below has to be made
    // after this line and again on each reload; otherwise clicks would go unnoticed after the
    // first one.
    m_tree->setModel(m_model);
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QuandorTreeWidget::selectionChangedSlot);
    // The menu signal comes from the view itself, which outlives a change of model. It is
    // connected only on the first pass, since a second connection would call the menu handler
    // twice for one click.
    if (m_connectMenu) {
        m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_tree, &QTreeView::customContextMenuRequested, this, &QuandorTreeWidget::onCustomContextMenu);
        m_connectMenu = false;
    }
    m_tree->resizeColumnToContents(0);
    m_tree->resizeColumnToContents(1);
    // The view does not own its delegate, so the one from the previous reload has to be released
    // here. It is fetched before being replaced, and deleted only if its parent is this window: on
    // the first pass it is the view's built-in delegate, which must be left alone.
    QAbstractItemDelegate* oldDelegate = m_tree->itemDelegate();
    m_tree->setItemDelegate(new GridDelegate(this));
    if (oldDelegate && oldDelegate->parent() == this)
        oldDelegate->deleteLater();
    m_tree->setColumnWidth(0, 300);
    m_tree->setColumnWidth(1, 300);
    // The old model goes once the view has let go of it; its items are no longer referred to.
    if (old)
        old->deleteLater();
}

namespace {

// One model group: a node per sub-folder of the merge's model folder of that kind.
void refillModels(QuandorItem* group, const char* kind, int type)
{
    // The group is emptied first, so refilling it again and again does not list a model twice. The
    // removed child items are deleted, but the group item itself stays valid.
    group->removeRows(0, group->rowCount());
    const std::string folder = DPM::merge_path(group->m_path, group->m_name) + "/" + kind;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    // A merge without models of this kind may have no such folder; the group then stays empty.
    if (fs.path_exists(folder))
        for (const std::string& model : fs.subdirs(folder))
            group->appendRow(new QuandorItem(group->m_path, group->m_name, model, type, type));
}

} // namespace

// The folder names must match those used by the handle...Selected() methods, and the type numbers
// the cases in selectionChangedSlot(); a new model kind needs an entry in all these places.
void QuandorTreeWidget::reloadRootDT(QuandorItem* group) { refillModels(group, "DelayTime", 12); }
void QuandorTreeWidget::reloadRootANS(QuandorItem* group) { refillModels(group, "AANS", 14); }
void QuandorTreeWidget::reloadRootVNS(QuandorItem* group) { refillModels(group, "VNS", 16); }

// Gathers the projects of all roots under one node, so the group itself carries no root and each
// child stores its own.
void QuandorTreeWidget::reloadRootGravity(QuandorItem* group)
{
    group->removeRows(0, group->rowCount());
    for (const std::string& root : QuandorAppData::singleton().quandorPathList_get())
        for (const std::string& name : DPM::gravity_list(root))
            group->appendRow(new QuandorItem(root, name, name, 7, 7));
}

void QuandorTreeWidget::reloadRootImage(QuandorItem* group)
{
    group->removeRows(0, group->rowCount());
    for (const std::string& root : QuandorAppData::singleton().quandorPathList_get())
        for (const std::string& name : DPM::image_list(root))
            group->appendRow(new QuandorItem(root, name, name, 5, 5));
}

// ---- selection ----------------------------------------------------------------------------------

void QuandorTreeWidget::selectionChangedSlot(const QItemSelection&, const QItemSelection&)
{
    // The current index is used instead of the two selections passed in, since one row is acted on
    // at a time. Any cell of the row will do, because all of them carry the same type, root and
    // name.
    const QModelIndex index = m_tree->selectionModel()->currentIndex();
    QuandorItem* item = itemFromIndex(index);
    if (!item)
        return;
    // Shared by the group cases: rereads the folders, then opens the node. Expanding comes second
    // because the refill removes and recreates the child rows. The item can still be used
    // afterwards, as only its children are replaced.
    auto refill = [this, item](const char* what, void (QuandorTreeWidget::*reload)(QuandorItem*)) {
        std::cout << "QuandorTreeWidget::selectionChangedSlot " << what << std::endl;
        (this->*reload)(item);
        m_tree->expand(item->index());
    };
    switch (item->m_type) {
    case 3:
        // The choice is copied into members instead of keeping the item, so it survives a reload
        // of the tree, which deletes the items.
        m_datasetPath = item->m_path;
        m_datasetName = item->m_name;
        handleDatasetSelected();
        break;
    case 1:
        m_mergePath = item->m_path;
        m_mergeName = item->m_name;
        handleMergeSelected();
        break;
    case 4: refill("ImageRoot", &QuandorTreeWidget::reloadRootImage); break;
    case 15: refill("VNSRoot", &QuandorTreeWidget::reloadRootVNS); break;
    case 11: refill("DelayTimeRoot", &QuandorTreeWidget::reloadRootDT); break;
    case 13: refill("AANSRoot", &QuandorTreeWidget::reloadRootANS); break;
    case 12:
    case 14:
    case 16:
        // For a model node m_name is the merge and m_text the model: a model "Run1" of merge
        // "North" has the name "North" and the text "Run1". The three fields are set before the
        // handlers below, which build the folder from them.
        m_modelDataPath = item->m_path;
        m_modelMergeName = item->m_name;
        m_modelName = item->m_text;
        if (item->m_type == 14)
            handleAANSSelected();
        else if (item->m_type == 16)
            handleVNSSelected();
        else
            handleDelayTimeSelected();
        break;
    default: break;
    }
}

void QuandorTreeWidget::handleMergeSelected()
{
    // The geometry view is emptied first and given a path only if the folder exists, so a merge
    // that has vanished from disk does not leave the previous merge's data on display.
    m_mergeGeometry->setPath("");
    // Both fields are assigned before reload(), so that the dataset widget is refreshed with the
    // new merge already in place.
    m_datasetWidget->m_projectPath = m_mergePath;
    m_datasetWidget->m_mergeName = m_mergeName;
    m_datasetWidget->reload();
    // The label text is HTML, so names are escaped; a character such as an ampersand or an angle
    // bracket in a folder name is then shown as typed.
    m_mergeLabel->setText("<font color=blue>" + Utf8::toQt(m_mergeName).toHtmlEscaped() + " === " +
                          Utf8::toQt(m_mergePath).toHtmlEscaped() + "</font>");
    m_detailTabs->setCurrentIndex(0);
    const std::string folder = DPM::merge_path(m_mergePath, m_mergeName);
    if (!folder.empty() && QuandorFileSystem::singleton().path_exists(folder))
        m_mergeGeometry->setPath(folder);
}

// Reloads only the geometry of the merge chosen last, leaving the label, the dataset list and the
// current tab as they are. Clearing the path first means the same folder is set afresh instead of
// being set to the value it already has.
void QuandorTreeWidget::handleLoadMergeData()
{
    m_mergeGeometry->setPath("");
    const std::string folder = DPM::merge_path(m_mergePath, m_mergeName);
    if (!folder.empty() && QuandorFileSystem::singleton().path_exists(folder))
        m_mergeGeometry->setPath(folder);
}

void QuandorTreeWidget::handleDatasetSelected()
{
    m_datasetGeometry->setPath("");
    // Both views are emptied before the folder is checked, so the geometry and the trace table
    // cannot end up showing two different datasets.
    m_traceTable->setDiskTablePath("");
    m_datasetLabel->setText("<font color=blue>" + Utf8::toQt(m_datasetName).toHtmlEscaped() + " === " +
                            Utf8::toQt(m_datasetPath).toHtmlEscaped() + "</font>");
    m_detailTabs->setCurrentIndex(1);
    const std::string folder = DPM::dataset_path(m_datasetPath, m_datasetName);
    if (!folder.empty() && QuandorFileSystem::singleton().path_exists(folder)) {
        m_datasetGeometry->setPath(folder);
        // The trace table is a fixed sub-folder or file name below the dataset folder, and is
        // opened only when that folder was found.
        m_traceTable->setDiskTablePath(folder + "/TraceTable");
    }
}

void QuandorTreeWidget::handleAANSSelected()
{
    // The folder is remembered in a member because the "Reload history" button calls
    // reloadModelHistory() later without a new selection. The VNS and delay-time handlers differ
    // only in the sub-folder.
    m_modelFolder = DPM::merge_path(m_modelDataPath, m_modelMergeName) + "/AANS/" + m_modelName;
    reloadModelHistory();
}

void QuandorTreeWidget::handleVNSSelected()
{
    m_modelFolder = DPM::merge_path(m_modelDataPath, m_modelMergeName) + "/VNS/" + m_modelName;
    reloadModelHistory();
}

void QuandorTreeWidget::handleDelayTimeSelected()
{
    m_modelFolder = DPM::merge_path(m_modelDataPath, m_modelMergeName) + "/DelayTime/" + m_modelName;
    reloadModelHistory();
}

// Works purely from the members set by the last model selection, so it can be repeated to pick up
// lines added since.
void QuandorTreeWidget::reloadModelHistory()
{
    // Cleared before reading, so a refused history leaves an empty list below the new model's name
    // and not the lines of the model shown before.
    m_historyList->clear();
    m_detailTabs->setCurrentIndex(2);
    m_modelLabel->setText("<font color=blue>" + Utf8::toQt(m_modelMergeName).toHtmlEscaped() + " === " +
                          Utf8::toQt(m_modelName).toHtmlEscaped() + "</font>");
    // Read as the model's opening reads it: never the history of a save only half in place.
    std::vector<std::string> lines;
    // Receives the reason when the reader declines; it goes to the console only, and the window
    // shows just the empty list.
    std::string refusal;
    if (ModelFolderReader::history(m_modelFolder, lines, false, refusal))
        m_historyList->addItems(Utf8::toQt(lines));
    else
        std::cout << "QuandorTreeWidget::reloadModelHistory " << refusal << std::endl;
}

void QuandorTreeWidget::handleExpanded(const QModelIndex& index)
{
    std::cout << "QuandorTreeWidget::handleExpanded" << std::endl;
    // Newly opened rows can be wider than those visible before, so the first two columns are
    // fitted again. An index that leads to no QuandorItem changes nothing.
    if (itemFromIndex(index)) {
        m_tree->resizeColumnToContents(0);
        m_tree->resizeColumnToContents(1);
    }
}

} // namespace Velmora
