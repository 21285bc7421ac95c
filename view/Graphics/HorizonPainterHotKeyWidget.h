#pragma once

// Letter keys bound to the horizon-painting actions, kept in the in-memory per-user defaults.

#include <QGroupBox>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class ComboStringList;
class DataStore;
class HotKeyComboSet;

class HorizonPainterHotKeyWidget : public QGroupBox {
    Q_OBJECT
public:
    HorizonPainterHotKeyWidget();
    ~HorizonPainterHotKeyWidget() override;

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
