/*
 * Keeps 26 letter combos in step with a subtree of the per-user defaults. The constructor loads
 * the subtree, seeds it if empty and builds the combos; the panel then places and connects them.
 * From there storeSender carries a changed combo into the tree, while getKeyAction answers from
 * the combos. Position i in m_combos stands for letter 'A' + i throughout, so their order must not
 * change.
 */
#include "Graphics/HotKeyComboSet.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace Velmora {

namespace {
const char* kSource = "Graphics/keymanagerwidgets";
} // namespace

std::shared_ptr<DataStore> hotKeyDefaultsTree(const std::string& subtree, const char* missingMessage, int line)
{
    auto tree = QuandorAppData::singleton().defaults_get()->tree_get(subtree);
    if (!tree) {
        Errors::handle(missingMessage, line, kSource);
        // Keeps m_tree non-null. This store is not attached to the defaults, so bindings put in it
        // are not saved with them.
        tree = DataStore::instance();
    }
    return tree;
}

ComboStringList* hotKeyCombo(QWidget* parent, std::vector<std::string>& list, int selected)
{
    auto* combo = new ComboStringList(list);
    // The Qt parent owns the combo and deletes it; m_combos merely points to it.
    combo->setParent(parent);
    combo->setCurrentIndex(selected);
    return combo;
}

HotKeyComboSet::HotKeyComboSet(const std::string& subtree, std::vector<std::string> actions,
                               const std::map<char, std::string>& defaults, QWidget* parent)
    : m_actions(std::move(actions)), m_tree(hotKeyDefaultsTree(subtree, "m_tree.get() == nullptr", __LINE__))
{
    // Seeding happens only while the subtree is wholly empty, so defaults never mix into choices
    // already stored.
    if (m_tree->value_keys().empty())
        for (const auto& [letter, action] : defaults)
            m_tree->value_put(std::string(1, letter), action);
    // Must precede the combos: entry 0 then means no action, and getSelIndex returns 0 for a text
    // it does not know.
    m_actions.insert(m_actions.begin(), "");
    for (int i = 0; i < 26; ++i) {
        const std::string letter(1, char('A' + i));
        m_combos.push_back(hotKeyCombo(parent, m_actions, getSelIndex(m_tree->value_get(letter, ""))));
    }
}

void HotKeyComboSet::place(QGridLayout* grid, int rows)
{
    for (int i = 0; i < 26; ++i) {
        // With 10 rows, M (i = 12) goes to row 2, label in column 2 and combo in column 3.
        const int column = 2 * (i / rows);
        grid->addWidget(new QLabel(QString(QChar('A' + i))), i % rows, column);
        grid->addWidget(m_combos[static_cast<size_t>(i)], i % rows, column + 1);
    }
}

void HotKeyComboSet::placeInColumn(QWidget* box)
{
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 5);
    place(grid, 26);
}

void HotKeyComboSet::connect(QObject* receiver, const char* slot)
{
    // The slot is matched by its text at run time, so it must come from the SLOT macro and take an
    // int or nothing.
    for (ComboStringList* c : m_combos)
        QObject::connect(c, SIGNAL(currentIndexChanged(int)), receiver, slot);
}

std::string HotKeyComboSet::getKeyAction(int key) const
{
    // 65 is 'A', as in Qt's key codes. Other keys give an empty action, including a lowercase code
    // such as 97, which yields 32.
    const int i = key - 65;
    if (i < 0 || i >= static_cast<int>(m_combos.size()))
        return "";
    return Utf8::toStd(m_combos[static_cast<size_t>(i)]->currentText());
}

int HotKeyComboSet::getSelIndex(const std::string& text) const
{
    const auto it = std::find(m_actions.begin(), m_actions.end(), text);
    return it == m_actions.end() ? 0 : static_cast<int>(it - m_actions.begin());
}

bool HotKeyComboSet::storeSender(QObject* sender)
{
    const auto it = std::find(m_combos.begin(), m_combos.end(), sender);
    if (it == m_combos.end())
        return false;
    // The position gives back the letter: the combo at index 10 is stored under K.
    const auto i = it - m_combos.begin();
    m_tree->value_put(std::string(1, char('A' + i)), Utf8::toStd((*it)->currentText()));
    return true;
}

} // namespace Velmora
