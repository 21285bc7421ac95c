/*
 * Stacks a row of offset and azimuth fields above a map plot; the fields start at 5000 and 0 and
 * are given no slot here, so typing alone redraws nothing and the owner reads their text when it
 * draws.
 */
#include "Refraction/MoveoutTrend_Azimuth_Widget_Entry.h"

#include "Graphics/Painter_CompositeWidget.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace Velmora {

MoveoutTrend_Azimuth_Widget_Entry::MoveoutTrend_Azimuth_Widget_Entry() : BoxLayoutWidget(new QVBoxLayout, 3, 3)
{
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Offset", 0, Qt::AlignCenter);
    m_offset = row->addLineEdit("5000", 2, nullptr, nullptr);
    m_offset->setMinimumWidth(80);
    row->addLabel("Azimuth", 0, Qt::AlignCenter);
    m_azimuth = row->addLineEdit("0", 2, nullptr, nullptr);
    m_azimuth->setMinimumWidth(80);
    row->addStretch(10);
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 1);
    addWidget(m_plot, 10);
}

} // namespace Velmora
