#pragma once

#include <QWidget>

#include <vector>

namespace Velmora {

// Tiles child widgets in equal cells without a layout: cell [i][j] lies at column i, row j; the
// remainder pixels at the right and bottom stay empty.
class RegularGridWidget : public QWidget {
    Q_OBJECT
public:
    RegularGridWidget(int across, int down);

    // Stores the widget in the cell and makes it a child; a null widget or a cell outside the
    // table is ignored.
    void addWidget(QWidget* widget, int i, int j);
    void placeWidgets();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_across;
    int m_down;
    std::vector<std::vector<QWidget*>> m_cells;
};

} // namespace Velmora
