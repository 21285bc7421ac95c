#pragma once

#include "Shared/GridLayoutGroupBox.h"

class QCheckBox;
class QLineEdit;

namespace Velmora {

// A lock box for two plot axes (x and y, or offset and time), as two range rows or four
// minimum/maximum rows. setX and setY show a fitted range unless the lock box is ticked.
class AxisLockWidgetXY : public GridLayoutGroupBox {
    Q_OBJECT
public:
    AxisLockWidgetXY(const QString& title, bool rangeRows, bool offsetTime);

    void setX(double min, double max);
    void setY(double min, double max);

    QCheckBox* m_lock = nullptr;
    QLineEdit* m_minX = nullptr;
    QLineEdit* m_maxX = nullptr;
    QLineEdit* m_minY = nullptr;
    QLineEdit* m_maxY = nullptr;

signals:
    void lockChanged();

public slots:
    void handleChange();
};

} // namespace Velmora
