/*
 * Fills a tree cell's background by its item's type before the standard delegate draws the cell
 * over it.
 */
#include "Project/GridDelegate.h"

#include "Project/QuandorItem.h"
#include "Project/QuandorTreeWidget.h"

#include <QPainter>

namespace Velmora {

GridDelegate::GridDelegate(QuandorTreeWidget* tree) : QStyledItemDelegate(tree), m_tree(tree) { }

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QuandorItem* item = m_tree->itemFromIndex(index);
    // Icon types 0, 2 and 8 get no tint whatever the item's type: type 3 with icon type 2 stays
    // plain.
    if (item && item->m_iconType != 0 && item->m_iconType != 2 && item->m_iconType != 8) {
        painter->save();
        if (item->m_type == 3)
            painter->fillRect(option.rect, QColor(240, 240, 255));
        else if (item->m_type == 1)
            painter->fillRect(option.rect, QColor(240, 255, 240));
        painter->restore();
    }
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace Velmora
