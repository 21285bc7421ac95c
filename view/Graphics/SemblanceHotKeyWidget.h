#pragma once

// Letter keys and mouse buttons bound to the velocity-picking actions on semblance panels,
// kept in the per-user defaults and saved at each change.

#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class ComboStringList;
class DataStore;
class HotKeyComboSet;

class SemblanceHotKeyWidget : public QTabWidget {
    Q_OBJECT
public:
    SemblanceHotKeyWidget();
    ~SemblanceHotKeyWidget() override;

    std::string getKeyAction(int key) const;
    int getSelIndex(const std::string& text) const;
    std::string getMouseAction(const std::string& button);

    std::unique_ptr<HotKeyComboSet> m_keys;
    std::shared_ptr<DataStore> m_tree;
    std::vector<std::string> m_mouseButtons;
    std::vector<std::string> m_mouseActions;
    std::vector<ComboStringList*> m_mouseCombos;
    std::shared_ptr<DataStore> m_treeMouse;

signals:
    void hotKeysChanged();

public slots:
    void handleComboChanged(int row);
    void handleComboMouseChanged(int row);
};

} // namespace Velmora
