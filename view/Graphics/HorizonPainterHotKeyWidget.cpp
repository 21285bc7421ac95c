/*
 * Binds letter keys to the horizon-painting actions, with a HotKeyComboSet doing the storing and
 * look-up. A combo change is written to the defaults tree in memory and then announced by
 * hotKeysChanged; nothing here writes the file.
 */
#include "Graphics/HorizonPainterHotKeyWidget.h"

#include "Graphics/HotKeyComboSet.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"
#include "Shared/ViewKeyNames.h"

#include <QDebug>

namespace Velmora {

HorizonPainterHotKeyWidget::HorizonPainterHotKeyWidget() : QGroupBox("Horizon painter hot keys")
{
    using namespace HotKeyStrings;
    // Each of the eight actions has a default letter. The subtree is separate from that of the
    // other horizon panel, so W can mean one action here and another there.
    m_keys = std::make_unique<HotKeyComboSet>(
        "HorizonPainterHotKeys",
        std::vector<std::string>{HorizonPainter_MouseAdd, HorizonPainter_MouseKill, HorizonPainter_MouseInterpolate, HorizonPainter_Add, HorizonPainter_Kill, HorizonPainter_Interpolate, HorizonPainter_SelectIC, HorizonPainter_ToggleDetailTrack},
        std::map<char, std::string>{{'A', HorizonPainter_MouseAdd}, {'K', HorizonPainter_MouseKill}, {'I', HorizonPainter_MouseInterpolate}, {'Q', HorizonPainter_Add}, {'W', HorizonPainter_Kill}, {'E', HorizonPainter_Interpolate}, {'S', HorizonPainter_SelectIC}, {'T', HorizonPainter_ToggleDetailTrack}},
        this);
    // The same store the combo set writes to, so readers of m_tree see each change at once.
    m_tree = m_keys->m_tree;
    m_keys->placeInColumn(this);
    m_keys->connect(this, SLOT(handleComboChanged(int)));
    Tools_Qt::fontResize(this, -1, true);
}

HorizonPainterHotKeyWidget::~HorizonPainterHotKeyWidget() = default;

std::string HorizonPainterHotKeyWidget::getKeyAction(int key) const { return m_keys->getKeyAction(key); }

int HorizonPainterHotKeyWidget::getSelIndex(const std::string& text) const { return m_keys->getSelIndex(text); }

void HorizonPainterHotKeyWidget::handleComboChanged(int)
{
    // sender() is null when the slot is called directly instead of through a signal, and then
    // there is no combo to store.
    if (!sender()) {
        qDebug() << "pSender = 0";
        return;
    }
    // A sender outside the set stores nothing and sends no signal.
    if (!m_keys->storeSender(sender()))
        return;
    emit hotKeysChanged();
    // The defaults reach the file with the next save of the process.
}

} // namespace Velmora
