#pragma once

// The window of one profile collection of a merge ("ProfileCollections/<name>" in the merge
// folder): the collection's profiles as lines on the merge's map, the profile picked by a click
// near its line, its stacks listed and one shown as a wiggle section with bin mixing, and the
// jobs that add free-form profiles and compute stacks on every profile. It reloads when such a
// job of this merge and collection reports that it finished.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QTabWidget;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class DataStore;
class Gather;
class GatherDisplayWidget;
class KeyClickUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_LineSegments;
class Painter_CompositeWidget;
class Profile;
class Profile_Stack;
class Program_Merge;
class RefractionMapWidget;
class ScreenCapper;
class StreamEditorWidget;
class UIH;

class ProfileManagerWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    // A collection name that is no single folder name is refused with a box: the window then
    // makes no folder and shows no profile.
    ProfileManagerWidget(std::shared_ptr<Program_Merge> merge, const std::string& collectionName);
    ~ProfileManagerWidget() override;

    QWidget* createLeft();
    QWidget* createNewProfileWidget();
    QWidget* createStackSelection();
    QWidget* createMainPlotWidget();
    std::shared_ptr<ScreenCapper> screenCapper();

    std::shared_ptr<Program_Merge> m_merge;
    std::string m_collectionName;
    std::string m_collectionPath;
    std::shared_ptr<Profile> m_profile;
    std::vector<std::shared_ptr<PR_LineSegments>> m_profileLines;
    std::shared_ptr<Profile_Stack> m_stack;
    std::shared_ptr<Gather> m_stackGather;
    std::string m_currentStack;
    std::vector<std::string> m_availableStacks;
    std::vector<std::string> m_selectedStacks;
    std::shared_ptr<MouseClickUIH> m_mouseClickUIH;
    std::shared_ptr<KeyClickUIH> m_keyClickUIH;
    std::shared_ptr<MouseMoveUIH> m_mouseMoveUIH;
    std::shared_ptr<ScreenCapper> m_screenCapper;
    std::shared_ptr<ScreenCapper> m_plotScreenCapper;

    ColorLabel* m_headerLabel = nullptr;
    QTabWidget* m_mainTabs = nullptr;
    RefractionMapWidget* m_map = nullptr;
    ColorLabel* m_statusLabel = nullptr;
    Painter_CompositeWidget* m_mainPlot = nullptr;
    ColorLabel* m_stackLabel = nullptr;
    ComboStringList* m_traceMixing = nullptr;
    QListWidget* m_selectedList = nullptr;
    QListWidget* m_availableList = nullptr;
    GatherDisplayWidget* m_displayWidget = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;

public slots:
    void handleUIH_MouseClick(UIH* sender);
    void handleUIH_MouseMove(UIH* sender);
    void handleUIH_KeyClick(UIH* sender);
    void handleList_All(int row);
    void handleList_Selected(int row);
    void clearSelectedStacks();
    void add_new_profiles();
    void deleteAllStacks();
    void handleStackCombo();
    void reloadListOfStacks();
    void reloadMainPlot();
    void handleMapClick(double x, double y);
    void reload_map();
    void stack();
    void ipc_handle_message(std::shared_ptr<DataStore> message);
    void ipc_jobupdate(std::shared_ptr<DataStore> status);

private:
    // The sub-folders of the collection that are profiles (a non-empty "options.store").
    std::vector<std::string> profileFolders();
    void refillSelectedList();
};

} // namespace Velmora
