/*
 * Assembles the button row, statistics label and histogram into one panel and passes the button
 * state and colour array on to the histogram. The label belongs to the panel's row, but the
 * histogram writes its text.
 */
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"

#include "Graphics/Painter_ColorHistogram_Widget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace Velmora {

Painter_ColorHistogram_BoxWidget::Painter_ColorHistogram_BoxWidget(QWidget* parent) : BoxLayoutWidget(parent)
{
    setBoxLayout(new QVBoxLayout, 0, 0);
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 0, 0);
    m_log = row->addRadioButton("Log", 0, this, SLOT(handle_rad()));
    m_linear = row->addRadioButton("Linear", 0, this, SLOT(handle_rad()));
    m_label = row->addLabel("", 10, Qt::AlignHCenter | Qt::AlignVCenter);
    m_histogram = new Painter_ColorHistogram_Widget(this);
    addWidget(m_histogram, 10);
    m_histogram->m_label = m_label;
    // Checked last, because handle_rad dereferences m_histogram, which must exist before any
    // button change can reach it.
    m_log->setChecked(true);
}

void Painter_ColorHistogram_BoxWidget::handle_rad()
{
    m_histogram->m_log = m_log->isChecked();
    m_histogram->update();
}

void Painter_ColorHistogram_BoxWidget::setColorArray(std::shared_ptr<Painter_ColorArray> colors)
{
    m_colorArray = colors;
    m_histogram->m_colorArray = colors;
    m_histogram->update();
}

} // namespace Velmora
