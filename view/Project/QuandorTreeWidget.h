#pragma once

// The data tree window: everything stored under the user's data roots in one tree (merges with
// their delay-time, AANS and VNS models, datasets, uphole surveys, gravity projects), a detail
// pane for the selected merge, dataset or model, and the job monitor below. Its context menus
// open tool windows, start jobs, delete data and run the creation dialogs and the SEG-Y import
// wizard. Descriptions are read so that a missing or damaged one reads as empty; deletions touch
// only a direct child of a "Datasets" or "Merges" folder of one of the user's data roots.

#include <QModelIndex>
#include <QSplitter>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QItemSelection;
class QLineEdit;
class QListWidget;
class QStandardItemModel;
class QTabWidget;
class QTreeView;
class QWidget;
class QWizard;

namespace Velmora {

class ColorLabel;
class DataStore;
class DatasetWidget;
class MultiPathSelectionWidget;
class QuandorItem;
class SimpleDiskTableWidget;
class SqliteGeometryWidget;

class QuandorTreeWidget : public QSplitter {
    Q_OBJECT
public:
    QuandorTreeWidget();
    ~QuandorTreeWidget() override;

    QWidget* createTop();
    QWidget* createBottom();
    QuandorItem* itemFromIndex(const QModelIndex& index);
    void reloadRootGravity(QuandorItem* group);
    void reloadRootImage(QuandorItem* group);
    void reloadRootANS(QuandorItem* group);
    void reloadRootVNS(QuandorItem* group);
    void reloadRootDT(QuandorItem* group);
    static std::string storeStr_I64(std::shared_ptr<DataStore> store, const std::string& key);
    static std::string storeStr_I64(std::shared_ptr<DataStore> store, const std::string& key,
                                    const std::string& suffix);

    void openMergeDisplay(const std::string& launchCode);
    std::string image_create_new_project(QListWidget* roots, QLineEdit* name);
    int addPage(QWizard& wizard, QWidget* content, const QString& title);
    void gli3d(bool isMerge);
    void binary_picks(bool isMerge);
    void multiple_binary(bool isMerge);
    void segy_wizard(bool isMerge);

    // A description store of a merge or dataset folder; null when missing, empty or damaged.
    static std::shared_ptr<DataStore> description(const std::string& folder);
    // An int64 count of a store; -9999 when the store is null, the key missing or not a number.
    static int64_t count(const std::shared_ptr<DataStore>& store, const std::string& key);
    // The pairs (dataset name, data root) of every root, sorted by name, then root (byte-wise).
    static std::vector<std::pair<std::string, std::string>> datasetPairs();
    // The datasets of datasetPairs() that exist and hold three positive counts, in that order.
    struct UsableDataset {
        std::string name;
        std::string root;
        std::shared_ptr<DataStore> description;
        int64_t shots = 0;
        int64_t stations = 0;
        int64_t traces = 0;
    };
    static std::vector<UsableDataset> usableDatasets();
    // DPM::merge_exists without the empty merge folder that asking would leave behind.
    static bool mergeExists(const std::string& root, const std::string& name);
    // True when the typed name may become one folder name; else the dialog's own box says why.
    static bool folderNameAccepted(QWidget* parent, const std::string& name, const QString& title);

    QuandorItem* contextItem() const { return m_contextItem; }
    QStandardItemModel* model() const { return m_model; }
    QTreeView* tree() const { return m_tree; }

    ColorLabel* m_pathLabel = nullptr;
    QTreeView* m_tree = nullptr;
    QStandardItemModel* m_model = nullptr;
    bool m_connectMenu = true;
    QuandorItem* m_contextItem = nullptr;
    QModelIndex m_contextIndex;
    MultiPathSelectionWidget* m_pathSelection = nullptr;
    QTabWidget* m_detailTabs = nullptr;
    ColorLabel* m_mergeLabel = nullptr;
    DatasetWidget* m_datasetWidget = nullptr;
    std::string m_mergePath, m_mergeName;
    SqliteGeometryWidget* m_mergeGeometry = nullptr;
    ColorLabel* m_modelLabel = nullptr;
    QListWidget* m_historyList = nullptr;
    std::string m_modelDataPath, m_modelMergeName, m_modelName, m_modelFolder;
    ColorLabel* m_datasetLabel = nullptr;
    std::string m_datasetPath, m_datasetName;
    SqliteGeometryWidget* m_datasetGeometry = nullptr;
    SimpleDiskTableWidget* m_traceTable = nullptr;
    QTimer m_pingTimer;

public slots:
    void suggestions_show();
    void video_method();
    void check_file_system();
    void ipc_ping(int64_t count);
    void handleCheckMemory();
    void ipc_handle_message();
    void ipc_jobupdate(std::shared_ptr<DataStore> status);
    void ipc_mergeCreated(const std::string& merge, const std::string& path);
    void ipc_datasetsCreated();
    void handleLoadMergeData();
    void handleMergeSelected();
    void handleDatasetSelected();
    void handleAANSSelected();
    void handleVNSSelected();
    void handleDelayTimeSelected();
    void reloadModelHistory();
    void onCustomContextMenu(const QPoint& point);
    void selectionChangedSlot(const QItemSelection& selected, const QItemSelection& deselected);
    void selectPath();
    void handleExpanded(const QModelIndex& index);
    void reloadTree();
    void handleQuandorDataPathsChanged();
    void handleManageQuandorDirectories();
    void segy_newViewer();
    void model_openModel();
    void merge_new_existing_datasets();
    void merge_new_segy_wizard();
    void merge_new_gli3d();
    void merge_new_binary_pick_format();
    void merge_new_multiple_binary_pick_format();
    void merge_delete();
    void merge_openMerge();
    void merge_openMoveoutTrend();
    void merge_openMoveoutTrendAz();
    void merge_openPicker();
    void merge_openDXDY();
    void merge_openVertical();
    void merge_openSQLEditor();
    void dataset_newDataset_Segy_Wizard();
    void dataset_newDataset_Segy();
    void dataset_newDataset_GLI();
    void dataset_newDataset_Binary();
    void dataset_multiple_Binary();
    void dataset_delete();
    void uphole_newSurvey();
    void uphole_openSurvey();
    void sorvane_train();
    void gravity_new();
    void gravity_open_project();
    void image_new_csv();
    void image_new_stack();
    void image_new_velocity();
    void image_open_project();
    void test_mpi();

private:
    void image_from_segy(bool velocity);
    // The folder "<root>/<kind>/<name>" when root is one of the user's data roots, the name a
    // single folder name and the folder a direct child of "<root>/<kind>"; else "" and why.
    static std::string containedFolder(const std::string& root, const std::string& kind, const std::string& name,
                                       std::string& why);
};

} // namespace Velmora
