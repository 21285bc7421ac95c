/*
 * Lays out a combo for the left mouse button and a grid of letter-key combos, and reports changes
 * of either as hotKeysChanged. HotKeyComboSet holds the key bindings and answers the lookups; this
 * widget places its combos and routes their signals. Both kinds of combo end in
 * handleComboChanged, which tells them apart by the sender.
 */
#include "Graphics/BasemapHotKeyWidget.h"

#include "Graphics/HotKeyComboSet.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"
#include "Shared/ViewKeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"

#include <QDebug>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QLabel>

namespace Velmora {

BasemapHotKeyWidget::BasemapHotKeyWidget()
    : GroupBoxLayoutWidget("Basemap user options", new QVBoxLayout, 3, 3)
{
    using namespace HotKeyStrings;
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Select left mouse button action", 0, Qt::AlignCenter);
    std::vector<std::string> left = {BasemapLeft_SelectLocation, BasemapLeft_DefinePolygon};
    m_leftMouse = hotKeyCombo(row, left, 0);
    row->addWidget(m_leftMouse, 10);
    connect(m_leftMouse, SIGNAL(currentIndexChanged(int)), this, SLOT(handleComboChanged(int)));

    // Eight actions are offered but only four start with a letter: D, L, S and A. The axes,
    // location-drawing and two mute toggles have no entry in the default map.
    m_keys = std::make_unique<HotKeyComboSet>(
        "BasemapHotKeys",
        std::vector<std::string>{Basemap_DeleteLocationPicks, Basemap_DeleteLocation, Basemap_SelectLocation,
                                 Basemap_AddNewLocation, Basemap_ToggleAxes, Basemap_ToggleDrawLocations,
                                 Basemap_ToggleInnerMutes, Basemap_ToggleOuterMutes},
        std::map<char, std::string>{{'D', Basemap_DeleteLocationPicks},
                                    {'L', Basemap_DeleteLocation},
                                    {'S', Basemap_SelectLocation},
                                    {'A', Basemap_AddNewLocation}},
        this);
    // The same tree object as the key set's, shared and not a copy.
    m_tree = m_keys->m_tree;
    GridLayoutWidget* keyGrid = addGridLayoutWidget(0, 3, 3);
    QGridLayout* grid = keyGrid->gridLayout();
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    // Even columns get stretch 1 and odd ones 5, so columns 1 and 3 take most of the spare width.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, c % 2 == 0 ? 1 : 5);
    m_keys->place(grid, 13);
    addStretch(10);
    m_keys->connect(this, SLOT(handleComboChanged(int)));
    Tools_Qt::fontResize(this, -1, true);
}

BasemapHotKeyWidget::~BasemapHotKeyWidget() = default;

std::string BasemapHotKeyWidget::getKeyAction(int key) const { return m_keys->getKeyAction(key); }

int BasemapHotKeyWidget::getSelIndex(const std::string& text) const { return m_keys->getSelIndex(text); }

void BasemapHotKeyWidget::handleComboChanged(int)
{
    // sender() is null when the slot is called directly instead of by a signal; without a combo to
    // identify there is nothing to store or announce.
    if (!sender()) {
        qDebug() << "pSender = 0";
        return;
    }
    // This combo was made outside m_keys, so it is announced without going through storeSender.
    if (sender() == m_leftMouse) {
        emit hotKeysChanged();
        return;
    }
    // The defaults reach the file with the next save of the process.
    if (m_keys->storeSender(sender()))
        emit hotKeysChanged();
}

} // namespace Velmora
