/*
 * Builds three consecutive grid rows, a method combo and two offset edits, for either kind of grid
 * through one template. Edits by the user come back as the changed signal, and prepTree copies the
 * current state into a store when the owner asks for it.
 */
#include "Shared/OffsetRangeWidget_Grid.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"

#include <QComboBox>
#include <QLineEdit>

namespace Velmora {

OffsetRangeWidget_Grid::OffsetRangeWidget_Grid(GridLayoutWidget* grid, int row)
{
    build(grid, row);
}

OffsetRangeWidget_Grid::OffsetRangeWidget_Grid(GridLayoutGroupBox* grid, int row)
{
    build(grid, row);
}

template <class Grid> void OffsetRangeWidget_Grid::build(Grid* grid, int row)
{
    // While this is set handleCombo returns at once, so it cannot reach m_min and m_max before
    // they exist.
    m_mute = true;
    m_method = new QComboBox();
    // The position in this list is the number prepTree stores, so reordering the entries changes
    // what stored settings mean.
    m_method->addItems({"Do not use offset range", "Use inside offset range", "Use outside offset range"});
    connect(m_method, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &OffsetRangeWidget_Grid::handleCombo);
    grid->addLabelWidget("Offset limits method", m_method, row);
    m_min = grid->addLabelLineEdit("Minimum offset", "0", row + 1, this, SLOT(handleEdit()));
    m_max = grid->addLabelLineEdit("Maximum offset", "20000", row + 2, this, SLOT(handleEdit()));
    // The first row free for the caller: with row 4 the controls take rows 4 to 6 and this is 7.
    m_nextRow = row + 3;
    m_min->setEnabled(m_method->currentIndex() > 0);
    m_max->setEnabled(m_method->currentIndex() > 0);
    m_mute = false;
}

void OffsetRangeWidget_Grid::handleCombo(int)
{
    if (m_mute)
        return;
    const bool on = m_method->currentIndex() > 0;
    m_min->setEnabled(on);
    m_max->setEnabled(on);
    emit changed();
}

void OffsetRangeWidget_Grid::handleEdit()
{
    emit changed();
}

void OffsetRangeWidget_Grid::prepTree(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    store->value_putInt32(WG::Offset_Method, m_method->currentIndex());
    store->value_put(WG::MinOffset, Utf8::toStd(m_min->text()));
    store->value_put(WG::MaxOffset, Utf8::toStd(m_max->text()));
}

} // namespace Velmora
