/*
 * Both constructors run one template that adds three combo rows to the caller's grid and keeps
 * pointers to the combos. A new choice in one of them is passed on as changed(), and prepTree
 * later copies the current indexes into a job store.
 */
#include "Shared/PolygonActionWidget_Grid.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"

namespace Velmora {

PolygonActionWidget_Grid::PolygonActionWidget_Grid(GridLayoutWidget* grid, int row)
{
    build(grid, row);
}

PolygonActionWidget_Grid::PolygonActionWidget_Grid(GridLayoutGroupBox* grid, int row)
{
    build(grid, row);
}

template <class Grid> void PolygonActionWidget_Grid::build(Grid* grid, int row)
{
    const char* labels[3] = {"Shot polygon action", "Station polygon action", "CDP polygon action"};
    // Addresses of the members, so that the loop fills them in the order of the labels.
    ComboStringList** combos[3] = {&m_shot, &m_station, &m_cdp};
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> actions = {"Do not apply", "Require item inside", "Require item outside"};
        auto* combo = new ComboStringList(actions);
        // Selected before the connect, so building the rows does not emit changed().
        combo->setCurrentIndex(0);
        connect(combo, &ComboStringList::currentChanged, this, &PolygonActionWidget_Grid::handleCombo);
        grid->addLabelWidget(labels[i], combo, row + i);
        *combos[i] = combo;
    }
    // The first row after the three combos: from row 4 they take 4, 5 and 6, and this is 7.
    m_nextRow = row + 3;
}

void PolygonActionWidget_Grid::handleCombo()
{
    emit changed();
}

void PolygonActionWidget_Grid::setEnable(bool on)
{
    m_shot->setEnabled(on);
    m_station->setEnabled(on);
    m_cdp->setEnabled(on);
}

void PolygonActionWidget_Grid::prepTree(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    // The index itself is stored, so reordering the action strings in build would change the
    // meaning of the keys.
    store->value_putInt32(WG::Polygon_ShotMethod, m_shot->currentIndex());
    store->value_putInt32(WG::Polygon_StationMethod, m_station->currentIndex());
    store->value_putInt32(WG::Polygon_CdpMethod, m_cdp->currentIndex());
}

} // namespace Velmora
