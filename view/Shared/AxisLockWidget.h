#pragma once

#include "Shared/GridLayoutGroupBox.h"

class QCheckBox;
class QLineEdit;

namespace Velmora {

// A lock box for one plot axis: the owner reads the check box and the two edits and applies the
// range to its plot when lockChanged() fires.
class AxisLockWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    explicit AxisLockWidget(const QString& title);

    QCheckBox* m_lock = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;

signals:
    void lockChanged();

public slots:
    void handleChange();
};

} // namespace Velmora
