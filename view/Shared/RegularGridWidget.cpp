/*
 * addWidget only records a child and its cell; the position is set by placeWidgets, which runs on
 * each resize. A child added after the last resize needs a call of placeWidgets to get its place.
 */
#include "Shared/RegularGridWidget.h"

namespace Velmora {

// Counts below 1 become 1, so that placeWidgets never divides by zero.
RegularGridWidget::RegularGridWidget(int across, int down)
    : m_across(across < 1 ? 1 : across),
      m_down(down < 1 ? 1 : down),
      m_cells(static_cast<size_t>(m_across), std::vector<QWidget*>(static_cast<size_t>(m_down), nullptr))
{
}

void RegularGridWidget::addWidget(QWidget* widget, int i, int j)
{
    if (!widget || i < 0 || i >= m_across || j < 0 || j >= m_down)
        return;
    m_cells[static_cast<size_t>(i)][static_cast<size_t>(j)] = widget;
    widget->setParent(this);
}

void RegularGridWidget::placeWidgets()
{
    // Integer division: a width of 100 with 3 columns gives cells of 33 and leaves 1 pixel.
    const int cellWidth = width() / m_across;
    const int cellHeight = height() / m_down;
    for (int i = 0; i < m_across; ++i)
        for (int j = 0; j < m_down; ++j)
            if (QWidget* widget = m_cells[static_cast<size_t>(i)][static_cast<size_t>(j)])
                widget->setGeometry(i * cellWidth, j * cellHeight, cellWidth, cellHeight);
}

void RegularGridWidget::resizeEvent(QResizeEvent*)
{
    placeWidgets();
}

} // namespace Velmora
