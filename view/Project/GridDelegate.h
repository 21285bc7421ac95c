#pragma once

#include <QStyledItemDelegate>

namespace Velmora {

class QuandorTreeWidget;

// Paints the cells of merge rows on light green and of dataset rows on light blue, then as usual.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QuandorTreeWidget* tree);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QuandorTreeWidget* m_tree;
};

} // namespace Velmora
