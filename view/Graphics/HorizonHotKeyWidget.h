#pragma once

// Letter keys bound to the horizon-picking actions on stacks, kept in the per-user defaults
// and saved at each change.

#include <QGroupBox>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class ComboStringList;
class DataStore;
class HotKeyComboSet;

class HorizonHotKeyWidget : public QGroupBox {
    Q_OBJECT
public:
    HorizonHotKeyWidget();
    ~HorizonHotKeyWidget() override;

    std::string getKeyAction(int key) const;
    int getSelIndex(const std::string& text) const;

    std::unique_ptr<HotKeyComboSet> m_keys;
    std::shared_ptr<DataStore> m_tree;

signals:
    void hotKeysChanged();

public slots:
    void handleComboChanged(int row);
};

} // namespace Velmora
