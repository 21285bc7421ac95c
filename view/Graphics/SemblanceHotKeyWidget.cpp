/*
 * Builds two tabs of combo boxes, one for keys and one for mouse buttons, and answers which action
 * a key or button triggers. Key bindings are delegated to m_keys, while mouse bindings live in
 * m_treeMouse and are handled here. The constructor fills both tabs from stored values and
 * connects the slots; from then on each slot writes a change into its tree and saves the defaults.
 * The lookups go to m_keys or m_treeMouse on each call, so no second copy has to be kept in step.
 */
#include "Graphics/SemblanceHotKeyWidget.h"

#include "Graphics/HotKeyComboSet.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/ViewKeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"

#include <QDebug>
#include <QVBoxLayout>

#include <algorithm>
#include <QGridLayout>
#include <QLabel>

namespace Velmora {

SemblanceHotKeyWidget::SemblanceHotKeyWidget()
{
    using namespace HotKeyStrings;
    // Nine actions are offered but only seven get a default letter; Semblance_AnalysisTime and
    // Semblance_AddPick_SnapHorizon have none.
    m_keys = std::make_unique<HotKeyComboSet>(
        "SemblanceHotKeys",
        std::vector<std::string>{Semblance_AddPick, Semblance_AddPick_Snap, Semblance_DeletePick,
                                 Semblance_ToggleInterpolated, Semblance_ToggleMapMove, Semblance_AnalysisTime,
                                 Semblance_AutoVelEta, Semblance_AddPick_SnapHorizon, Semblance_ToggleGatherTrack},
        std::map<char, std::string>{{'A', Semblance_AddPick},
                                    {'Q', Semblance_AddPick_Snap},
                                    {'D', Semblance_DeletePick},
                                    {'N', Semblance_ToggleInterpolated},
                                    {'M', Semblance_ToggleMapMove},
                                    {'P', Semblance_AutoVelEta},
                                    {'W', Semblance_ToggleGatherTrack}},
        this);
    m_tree = m_keys->m_tree;
    auto* keys = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutWidget* keyGrid = keys->addGridLayoutWidget(0, 0, 0);
    QGridLayout* grid = keyGrid->gridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The four columns get stretches 0, 5, 1 and 5, so columns 1 and 3 take most of the width.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, c % 2 == 0 ? (c == 0 ? 0 : 1) : 5);
    m_keys->place(grid, 13);
    keys->addStretch(10);
    addTab(keys, "Keys");
    m_keys->connect(this, SLOT(handleComboChanged(int)));

    using namespace SemblanceMouseStrings;
    m_treeMouse = hotKeyDefaultsTree("SemblanceMouseAction", "m_treeMouse.get() == nullptr", __LINE__);
    // Defaults go in only while the tree has no keys at all, so stored choices are not
    // overwritten. The shift combinations get no default.
    if (m_treeMouse->value_keys().empty()) {
        m_treeMouse->value_put(LeftClick, AddPick);
        m_treeMouse->value_put(RightClick, DeletePick);
        m_treeMouse->value_put(MiddleClick, DeletePick);
    }
    m_mouseButtons = {LeftClick, RightClick, MiddleClick, LeftClick_Shift, RightClick_Shift, MiddleClick_Shift};
    m_mouseActions = {"", AddPick, AddPick_Snap, DeletePick};
    auto* mouse = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutWidget* mouseGrid = mouse->addGridLayoutWidget(0, 0, 0);
    QGridLayout* mg = mouseGrid->gridLayout();
    mg->setColumnStretch(0, 0);
    mg->setColumnStretch(1, 5);
    for (size_t r = 0; r < m_mouseButtons.size(); ++r) {
        const std::string stored = m_treeMouse->value_get(m_mouseButtons[r], "");
        const auto it = std::find(m_mouseActions.begin(), m_mouseActions.end(), stored);
        // A stored text that is not among m_mouseActions selects entry 0; the tree itself is left
        // as it is.
        const int selected = it == m_mouseActions.end() ? 0 : static_cast<int>(it - m_mouseActions.begin());
        ComboStringList* combo = hotKeyCombo(mouseGrid, m_mouseActions, selected);
        const int row = static_cast<int>(r);
        mg->addWidget(new QLabel(Utf8::toQt(m_mouseButtons[r])), row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        mg->addWidget(combo, row, 1);
        mg->addWidget(new QLabel(" "), row, 2);
        // Position r must match m_mouseButtons[r], since handleComboMouseChanged() finds the
        // button by this index.
        m_mouseCombos.push_back(combo);
        // Connected after the initial selection was passed in, so building the tab does not
        // trigger a save.
        connect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(handleComboMouseChanged(int)));
    }
    mouse->addStretch(10);
    addTab(mouse, "Mouse");
    Tools_Qt::fontResize(this, -1, true);
}

// Defined here because the header only forward-declares HotKeyComboSet, and destroying the
// unique_ptr needs the complete type.
SemblanceHotKeyWidget::~SemblanceHotKeyWidget() = default;

std::string SemblanceHotKeyWidget::getKeyAction(int key) const { return m_keys->getKeyAction(key); }

int SemblanceHotKeyWidget::getSelIndex(const std::string& text) const { return m_keys->getSelIndex(text); }

std::string SemblanceHotKeyWidget::getMouseAction(const std::string& button)
{
    return m_treeMouse->value_get(button, "");
}

// Relies on sender() to know which combo changed, so a direct call does nothing but log. If
// storeSender() returns false, nothing is saved and hotKeysChanged is not emitted.
void SemblanceHotKeyWidget::handleComboChanged(int)
{
    if (!sender()) {
        qDebug() << "pSender = 0";
        return;
    }
    if (!m_keys->storeSender(sender()))
        return;
    QuandorAppData::singleton().defaults_save();
    emit hotKeysChanged();
}

// Finds the combo that sent the signal and stores its text under the matching button. It emits no
// hotKeysChanged; getMouseAction() reads the tree, so its next call returns the new action.
void SemblanceHotKeyWidget::handleComboMouseChanged(int)
{
    if (!sender()) {
        qDebug() << "pSender = 0";
        return;
    }
    for (size_t r = 0; r < m_mouseCombos.size(); ++r) {
        if (m_mouseCombos[r] != sender())
            continue;
        m_treeMouse->value_put(m_mouseButtons[r], Utf8::toStd(m_mouseCombos[r]->currentText()));
        QuandorAppData::singleton().defaults_save();
    }
}

} // namespace Velmora
