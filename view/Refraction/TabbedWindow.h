#pragma once

// The refraction project window: one merge opened in its own process, a teal tool bar with the
// tools and model menus of the merge, the "Database" and "Picks" menus, the merge summary as tab
// 0 "Information", and every display it opens either as a tab (left or, when split, right area)
// or as a top-level window of its own. Model menus are rebuilt whole from the merge folder;
// surface-wave windows start as processes of their own. Closing it saves what the displays hold
// and ends the process.

#include <QIcon>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace Velmora {

class DataStore;
class MergeInformationWidget;
class Program_Merge;

class TabbedWindow : public QMainWindow {
    Q_OBJECT
public:
    // A stand-alone display: a plain main window without a parent.
    class TopWindow : public QMainWindow {
    public:
        TopWindow() = default;
    };

    // "Merge_Name" and "QuandorPath" of the options name the merge ("ERROR" when missing). A
    // merge that cannot be opened is reported ("Cannot open merge") and ends the process with
    // status 1, before any folder is made.
    TabbedWindow(std::shared_ptr<DataStore> options, bool split, QWidget* parent = nullptr);
    ~TabbedWindow() override;

    // Opens the display that a launch code names; false for any other code.
    bool handle_open(const std::string& code, std::shared_ptr<DataStore> options);
    bool add_tab(QWidget* widget, QIcon icon, const std::string& name);
    bool add_tab(QWidget* widget, const std::string& name);
    // 0 cancelled, 1 tab, 2 stand-alone window.
    int open_window();
    bool open_standalone(QWidget* widget, const std::string& a, const std::string& b, int number);
    bool try_to_select_tab(const std::string& name);
    QAction* add_tab_space(int width);
    void child_resize(QWidget* widget);

    // The display family: true when a display was opened or brought forward, false when the
    // tab-or-window question was cancelled.
    bool add_picker(std::shared_ptr<DataStore> options);
    bool add_dxdy(std::shared_ptr<DataStore> options);
    bool add_vertprofile(std::shared_ptr<DataStore> options);
    bool add_delaytime(std::shared_ptr<DataStore> options);
    bool add_vns(std::shared_ptr<DataStore> options);
    bool add_aans(std::shared_ptr<DataStore> options);
    bool add_trendaz(std::shared_ptr<DataStore> options);
    bool add_trend(std::shared_ptr<DataStore> options);
    bool add_profile(std::shared_ptr<DataStore> options);
    bool add_velocity(std::shared_ptr<DataStore> options);
    // Starts the surface-wave main window of the merge in a new process.
    void add_swi(std::shared_ptr<DataStore> options);

    // What every display of the process holds and has not written yet, written now: the picking
    // windows' option stores and the stack windows' pending picks. The close of the window runs
    // it before the process ends.
    void save_displays();

    std::shared_ptr<Program_Merge> merge() const { return m_merge; }

    QTabWidget* m_tabsMain = nullptr;
    QTabWidget* m_tabsRight = nullptr;
    std::vector<QTabWidget*> m_tabWidgets;
    QSplitter* m_splitter = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    MergeInformationWidget* m_information = nullptr;
    QToolBar* m_toolBar = nullptr;
    QPushButton* m_btnVNS = nullptr;
    QPushButton* m_btnAANS = nullptr;
    QPushButton* m_btnDelayTime = nullptr;
    QPushButton* m_btnVelocity = nullptr;
    QPushButton* m_btnProfiles = nullptr;
    QPushButton* m_btnSWI = nullptr;
    QMenu* m_menuVNS = nullptr;
    QMenu* m_menuAANS = nullptr;
    QMenu* m_menuDelayTime = nullptr;
    QMenu* m_menuVelocity = nullptr;
    QMenu* m_menuProfiles = nullptr;
    QMenu* m_menuSWI = nullptr;
    QPushButton* m_btnDatabase = nullptr;
    QPushButton* m_btnPicks = nullptr;
    QMenu* m_menuDatabase = nullptr;
    QMenu* m_menuPicks = nullptr;
    std::string m_mergeName;
    std::string m_quandorPath;

public slots:
    void ipc_jobupdate(std::shared_ptr<DataStore> ds);
    void reload_menus();
    bool add_delaytime(const std::string& name);
    void tool_picker();
    void tool_dxdy();
    void tool_vert();
    void tool_trend();
    void tool_trendaz();
    void close_tab_main(int index);
    void close_tab_right(int index);
    void swi_new_model();
    void vns_new_model();
    void aans_new_model();
    void dt_new_model();
    void vel_new();
    void profiles_new();
    void profiles_new_empty();
    void swi_handle_action();
    void vns_handle_action();
    void vns_handle_kill();
    void aans_handle_action();
    void aans_handle_kill();
    void dt_handle_action();
    void dt_handle_kill();
    void vel_handle_action();
    void profile_handle_action();
    void database_ExportAllStatics();
    void database_ExportAllStatics_OneFile();
    void database_ExportBinarySubset();
    void database_ExportGLI();
    void database_OpenSQLiteEditor();
    void database_unkill_traces();
    void database_unkill_shots();
    void database_unkill_stations();
    void picks_copy();
    void picks_kill();
    void picks_selectcol_export();
    void picks_ascii_export();
    void picks_ascii_import_xy();
    void picks_ascii_import_lp();
    void picks_ffidchan_export();
    void picks_ffidchan_import();
    void picks_exportsegy();
    void handle_tab_index_main(int index);
    void handle_tab_index_right(int index);

protected:
    void enterEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addMenuButton(const QString& icon, const QString& text, QMenu*& menu);
    void fill_database_menu();
    void fill_picks_menu();
    // The text of the menu action that sent the signal; false for any other sender.
    bool senderText(std::string& text);
    // A new store with the merge's name and data root (and the given key when not empty).
    std::shared_ptr<DataStore> mergeStore(const std::string& key = std::string(),
                                          const std::string& value = std::string());
    // The binary and GLI3D pick exports: one dialog, a folder or a file in row 0.
    void pickExport(bool binary);
    // Asked to close while works of the program run (their saves not made yet): false, the close
    // put off, unless the user chooses to close now; "Close once it has ended" closes the window
    // by itself once the last of them has ended.
    bool closeDespiteWorks();
    bool m_closeOnceWorksEnd = false;
    QMetaObject::Connection m_watchingWorks;
    // The pick imports this window started whose end has not come: each one's job class, file
    // and column, as its job names them in its status.
    struct PickImportStarted {
        std::string className;
        std::string file;
        std::string column;
    };
    std::vector<PickImportStarted> m_pickImports;
    // Keeps the import a menu entry started (null: none started).
    void pickImport_started(const std::shared_ptr<DataStore>& job);
    // A pick import's end: its box, naming the file and the column, in the window that started
    // it; another window's import shows none here.
    void pickImport_ended(DataStore& status, const std::string& merge, const std::string& className);
    void staticsExport(bool oneFile);
    // Steps 2 and 3 of the model displays: a tab of that text, or a stand-alone window whose
    // display shows that model, is brought forward.
    template <class Display>
    bool bringModelForward(const std::string& tabText, const char* operation, const std::string& name);
    template <class Display>
    bool placeModelDisplay(Display* display, const std::string& standaloneName, const char* icon,
                           const std::string& tabText, int placement);
    template <class Display>
    bool addOncePerMerge(const std::string& tabText, const char* operation, const char* icon,
                         const std::function<Display*()>& make);
};

} // namespace Velmora
