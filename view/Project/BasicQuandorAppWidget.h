#pragma once

// The start window: every merge under the user's data roots in one table, the project-creation
// and tool launchers, and four tabs (job monitor, model history, modification history, tomography
// node-layout comparison). It reloads the table when another process reports a new merge.

#include <QAction>
#include <QSplitter>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class QLineEdit;
class QListWidget;
class QMenu;
class QTabWidget;
class QWizard;
class QPushButton;
class QTableWidgetItem;

namespace Velmora {

class DataStore;
class ModelHistoryWidget;
class SimpleTableWidget;
class Table;

// An entry of the merge context menu; it remembers the title of the menu it was added to.
class MergeAction : public QAction {
    Q_OBJECT
public:
    explicit MergeAction(const QString& text);
    MergeAction(const QIcon& icon, const QString& text);
    std::string m_menuTitle;
};

class BasicQuandorAppWidget : public QSplitter {
    Q_OBJECT
public:
    BasicQuandorAppWidget();
    ~BasicQuandorAppWidget() override;

    std::shared_ptr<Table> mergeTable() const { return m_table; }
    SimpleTableWidget* mergeTableWidget() const { return m_tableWidget; }
    QTabWidget* tabs() const { return m_tabs; }
    const std::string& selectedName() const { return m_mergeName; }
    const std::string& selectedPath() const { return m_mergePath; }
    const std::string& selectedType() const { return m_mergeType; }

    // Every merge of every data root, in list order, with its description store; a missing, empty
    // or damaged description leaves its merge out with one printed line naming the caller.
    using MergeVisitor = std::function<void(const std::string& root, const std::string& name,
                                            const std::shared_ptr<DataStore>& description)>;
    static void forEachMerge(const std::string& caller, const MergeVisitor& visit);

    // A count of the store as grouped digits; "nullptr" for no store.
    static std::string storeStr_I64(std::shared_ptr<DataStore> store, const std::string& key);
    static std::string storeStr_I64(std::shared_ptr<DataStore> store, const std::string& key,
                                    const std::string& suffix);

public slots:
    void restart_mpi();
    void open_ascii_import();
    void handle_timer();
    void context_menu(const QPoint& pos);
    void handle_merge_menu();
    void selectPath();
    void quandor_data_paths();
    void reload();
    void segy_newViewer();
    void gravity();
    void upholes();
    void handleItemClicked(QTableWidgetItem* item);
    void merge_delete();
    void create_synthetic_3D();
    void create_synthetic_2D();
    void window_layout_standard();
    void window_layout_new();
    void image_new_csv();
    void image_new_stack();
    void image_new_velocity();
    void image_open_project();
    void image_reload_projects();
    void new_import_brenlow_picks();
    void new_import_brenlow_seismic();
    void new_import_segy();
    void new_import_gli3d();
    void new_import_multiple_gli3d();
    void new_import_binary_picks();
    void new_merge_picks();
    void new_merge_seismic();
    void ipc_ping(int64_t pingCount);
    void ipc_handle_message();
    void ipc_jobupdate(std::shared_ptr<DataStore> ds);
    void ipc_mergeCreated(const std::string& merge, const std::string& path);

public:
    void handle_table_row(int row);
    void openMergeDisplay(const std::string& launchCode);
    void fill_merge_menu(QMenu* menu);
    void add_action(QMenu* menu, const QString& key);
    void add_action(const QString& icon, QMenu* menu, const QString& key);

    // ---- project creation (dialogs in BasicQuandorAppWidget_Creation.cpp) -----------------------
    int addPage(QWizard& wizard, QWidget* content, const QString& title);
    void new_merge(const std::string& datasetMethod);
    // The new image project's folder, or "" after telling the user why not.
    std::string image_create_new_project(QListWidget* roots, QLineEdit* name);

private:
    QWidget* createTop();
    QWidget* createBottom();
    QWidget* create_merge_widgets();
    void window_layout_store(const std::string& layout);
    void new_import_brenlow(const std::string& datasetMethod);
    void new_image_from_segy(bool velocity);

    QPushButton* m_projectCreation = nullptr;
    QMenu* m_mergeMenu = nullptr;
    std::shared_ptr<Table> m_table;
    SimpleTableWidget* m_tableWidget = nullptr;
    std::string m_mergeType;
    std::string m_mergeName;
    std::string m_mergePath;
    // The launch marks of the SEG-Y imports this window started and has not seen finish.
    std::set<std::string> m_importLaunches;
    ModelHistoryWidget* m_modelHistory = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTimer m_timer;
};

} // namespace Velmora
