#pragma once

// Letter keys bound to the location-map actions of velocity picking, with the left-button
// choice; kept in the in-memory per-user defaults.

#include "Shared/GroupBoxLayoutWidget.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class ComboStringList;
class DataStore;
class HotKeyComboSet;

class BasemapHotKeyWidget : public GroupBoxLayoutWidget {
    Q_OBJECT
public:
    BasemapHotKeyWidget();
    ~BasemapHotKeyWidget() override;

    std::string getKeyAction(int key) const;
    int getSelIndex(const std::string& text) const;

    std::unique_ptr<HotKeyComboSet> m_keys;
    std::shared_ptr<DataStore> m_tree;
    ComboStringList* m_leftMouse = nullptr;

signals:
    void hotKeysChanged();

public slots:
    void handleComboChanged(int row);
};

} // namespace Velmora
