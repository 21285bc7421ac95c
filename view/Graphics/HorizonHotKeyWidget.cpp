/*
 * Binds letter keys to horizon actions through a HotKeyComboSet that holds the combos and their
 * stored choices. A combo change enters handleComboChanged, which stores the choice, signals
 * listeners and then saves the defaults.
 */
#include "Graphics/HorizonHotKeyWidget.h"

#include "Graphics/HotKeyComboSet.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"
#include "Shared/ViewKeyNames.h"

#include <QDebug>

namespace Velmora {

HorizonHotKeyWidget::HorizonHotKeyWidget() : QGroupBox("Horizon hot keys")
{
    using namespace HotKeyStrings;
    // Four actions have no default letter: Horizon_KillLeft, Horizon_SeedPick2,
    // Horizon_KillRegion2 and Horizon_KillRegion3.
    m_keys = std::make_unique<HotKeyComboSet>(
        "HorizonHotKeys",
        std::vector<std::string>{Horizon_KillLeft, Horizon_KillRight, Horizon_CP_Kill, Horizon_CP_AddSnap, Horizon_CP_AddNoSnap, Horizon_SeedPick1, Horizon_SeedPick2, Horizon_SeedPick3, Horizon_KillRegion1, Horizon_KillRegion2, Horizon_KillRegion3},
        std::map<char, std::string>{{'W', Horizon_KillRight}, {'K', Horizon_CP_Kill}, {'U', Horizon_CP_AddSnap}, {'V', Horizon_CP_AddNoSnap}, {'S', Horizon_SeedPick1}, {'A', Horizon_SeedPick3}, {'Z', Horizon_KillRegion1}},
        this);
    m_tree = m_keys->m_tree;
    m_keys->placeInColumn(this);
    // Connected after the combos have their stored selections, so filling the panel triggers no
    // save.
    m_keys->connect(this, SLOT(handleComboChanged(int)));
    Tools_Qt::fontResize(this, -1, true);
}

// Defined here because the unique_ptr needs the complete HotKeyComboSet type to delete it.
HorizonHotKeyWidget::~HorizonHotKeyWidget() = default;

std::string HorizonHotKeyWidget::getKeyAction(int key) const { return m_keys->getKeyAction(key); }

int HorizonHotKeyWidget::getSelIndex(const std::string& text) const { return m_keys->getSelIndex(text); }

void HorizonHotKeyWidget::handleComboChanged(int)
{
    if (!sender()) {
        qDebug() << "pSender = 0";
        return;
    }
    if (!m_keys->storeSender(sender()))
        return;
    // Emitted after storing, so listeners find the new binding in both the combos and m_tree.
    emit hotKeysChanged();
    QuandorAppData::singleton().defaults_save();
}

} // namespace Velmora
