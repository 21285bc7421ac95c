#pragma once

#include "Shared/BoxForm.h"

#include <QGroupBox>

class QBoxLayout;

namespace Velmora {

// A titled frame around a box layout, with the add calls of BoxLayoutWidget. Its push buttons keep
// Qt's default and auto-default behaviour.
class GroupBoxLayoutWidget : public QGroupBox, public BoxForm {
    Q_OBJECT
public:
    GroupBoxLayoutWidget(const QString& title, QWidget* parent);
    GroupBoxLayoutWidget(const QString& title, QBoxLayout* layout, int margin, int spacing);
};

} // namespace Velmora
