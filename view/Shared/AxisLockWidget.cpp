/*
 * Creates the check box and the two edits, and turns a change in any of them into the one
 * lockChanged() signal.
 */
#include "Shared/AxisLockWidget.h"

#include <QCheckBox>
#include <QLineEdit>

namespace Velmora {

AxisLockWidget::AxisLockWidget(const QString& title) : GridLayoutGroupBox(title, 2, 2)
{
    m_lock = addCheckBox("Axis locked", 0, 1, this, SLOT(handleChange()));
    m_min = addLabelLineEdit("Minimum", "-300", 1, this, SLOT(handleChange()));
    m_max = addLabelLineEdit("Maximum", "300", 2, this, SLOT(handleChange()));
}

void AxisLockWidget::handleChange()
{
    emit lockChanged();
}

} // namespace Velmora
