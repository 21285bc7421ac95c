#pragma once

// The letter-key bindings shared by the small hot-key panels: one combo per letter A … Z over the
// panel's action list, the choices kept in a subtree of the per-user defaults store.

#include <map>
#include <memory>
#include <string>
#include <vector>

class QGridLayout;
class QObject;
class QWidget;

namespace Velmora {

class ComboStringList;
class DataStore;

class HotKeyComboSet {
public:
    // The subtree of the defaults store (reported and replaced by an empty store when missing),
    // given the default letters when it holds no values; then one combo per letter.
    HotKeyComboSet(const std::string& subtree, std::vector<std::string> actions,
                   const std::map<char, std::string>& defaults, QWidget* parent);

    // Letter i in row (i mod rows), label in column 2 × (i div rows), combo in the next column.
    void place(QGridLayout* grid, int rows);
    // One row per letter on a grid of the box's own (margins and spacing 2, stretches 1 and 5).
    void placeInColumn(QWidget* box);
    // Connects every combo's currentIndexChanged(int) to the receiver's slot.
    void connect(QObject* receiver, const char* slot);

    std::string getKeyAction(int key) const;
    int getSelIndex(const std::string& text) const;
    // Stores the current text of the sending combo under its letter; false when it is not one.
    bool storeSender(QObject* sender);

    std::vector<ComboStringList*> m_combos;
    std::vector<std::string> m_actions;
    std::shared_ptr<DataStore> m_tree;
};

// The subtree of the per-user defaults store, or a new empty store (reported) when missing.
std::shared_ptr<DataStore> hotKeyDefaultsTree(const std::string& subtree, const char* missingMessage, int line);

// A combo filled with the list (entry 0 the empty string) and set to the stored text's entry.
ComboStringList* hotKeyCombo(QWidget* parent, std::vector<std::string>& list, int selected);

} // namespace Velmora
