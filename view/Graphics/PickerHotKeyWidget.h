#pragma once

// The options panel of first-break picking and the code that turns key presses, drawn lines and
// clicks on a shown gather into picks in one pick header. Key and mouse bindings belong to the
// user (one file in the home directory shared by every picking panel); the pick event belongs to
// the merge.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class ComboStringList;
class DataStore;
class Gather;
class KeyClickUIH;
class MouseClickUIH;
class Picker;
class PolyLineUIH;
class Program_Merge;

class PickerHotKeyWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit PickerHotKeyWidget(std::shared_ptr<Program_Merge> merge);

    std::string getKeyAction(int key);
    std::string getMouseAction(const std::string& name);
    bool pick_key(std::shared_ptr<Gather> gather, std::shared_ptr<KeyClickUIH> handler);
    bool pick_poly(std::shared_ptr<Gather> gather, std::shared_ptr<PolyLineUIH> handler);
    bool pick_mouse(std::shared_ptr<Gather> gather, std::shared_ptr<MouseClickUIH> handler);
    void preparePolyLine(std::shared_ptr<PolyLineUIH> handler);
    void setTableColumn(const std::string& table, const std::string& column);

    std::shared_ptr<Program_Merge> m_merge;
    ComboStringList* m_eventCombo = nullptr;
    QCheckBox* m_pickHidden = nullptr;
    std::vector<ComboStringList*> m_keyCombos;
    std::vector<std::string> m_actions;
    std::shared_ptr<DataStore> m_store;
    std::vector<std::string> m_leftButtonList;
    ComboStringList* m_leftButtonCombo = nullptr;
    std::string m_pickTable = "Trace";
    std::string m_pickColumn = "Pick_User";
    std::shared_ptr<Picker> m_picker;

signals:
    void hotKeysChanged();

public slots:
    void handle_pick_event();
    void load_options();
    void save_options();
    void handleKeyCombo();
    void handleEventCombo();
    void handleLeftMouseCombo();
    void handleRightMouseCombo();
    void ipc_pickControlsChanged();

private:
    // Writes the whole store to the user's file and tells every picking panel of the process.
    void storeChanged();
};

} // namespace Velmora
