/*
 * Builds the lock box in one of two layouts and relays its changes as lockChanged(). Both layouts
 * fill the same five members, so setX, setY and the owner needn't know which was chosen.
 */
#include "Shared/AxisLockWidgetXY.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace Velmora {

AxisLockWidgetXY::AxisLockWidgetXY(const QString& title, bool rangeRows, bool offsetTime)
    : GridLayoutGroupBox(title, 2, 2)
{
    // offsetTime changes the captions and three of the starting limits: 0 to 20000 and -300 to
    // 800, against -300 to 300 on both axes. The second minimum is -300 either way.
    const QString first = offsetTime ? "Offset" : "X";
    const QString second = offsetTime ? "Time" : "Y";
    const QString firstMin = offsetTime ? "0" : "-300";
    const QString firstMax = offsetTime ? "20000" : "300";
    const QString secondMax = offsetTime ? "800" : "300";
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    if (rangeRows) {
        m_lock = addCheckBox("Axis locked", 0, 0, this, SLOT(handleChange()));
        addLabel(first + " range:", 1, 0, left);
        m_minX = addLineEdit(firstMin, 1, 1, this, SLOT(handleChange()));
        m_maxX = addLineEdit(firstMax, 1, 2, this, SLOT(handleChange()));
        addLabel(second + " range:", 2, 0, left);
        m_minY = addLineEdit("-300", 2, 1, this, SLOT(handleChange()));
        m_maxY = addLineEdit(secondMax, 2, 2, this, SLOT(handleChange()));
        // The caption column gets no stretch, so the two edits share the spare width equally.
        gridLayout()->setColumnStretch(0, 0);
        gridLayout()->setColumnStretch(1, 10);
        gridLayout()->setColumnStretch(2, 10);
    } else {
        m_lock = addCheckBox("Axis locked", 0, 1, this, SLOT(handleChange()));
        m_minX = addLabelLineEdit("Minimum " + first, firstMin, 1, this, SLOT(handleChange()));
        m_maxX = addLabelLineEdit("Maximum " + first, firstMax, 2, this, SLOT(handleChange()));
        m_minY = addLabelLineEdit("Minimum " + second, "-300", 3, this, SLOT(handleChange()));
        m_maxY = addLabelLineEdit("Maximum " + second, secondMax, 4, this, SLOT(handleChange()));
    }
}

// A ticked lock keeps the user's limits. Six significant digits are shown, so 12345.678 becomes
// 12345.7 and the text can differ slightly from the fitted value.
void AxisLockWidgetXY::setX(double min, double max)
{
    if (m_lock->isChecked())
        return;
    m_minX->setText(QString::number(min, 'g', 6));
    m_maxX->setText(QString::number(max, 'g', 6));
}

void AxisLockWidgetXY::setY(double min, double max)
{
    if (m_lock->isChecked())
        return;
    m_minY->setText(QString::number(min, 'g', 6));
    m_maxY->setText(QString::number(max, 'g', 6));
}

void AxisLockWidgetXY::handleChange()
{
    emit lockChanged();
}

} // namespace Velmora
