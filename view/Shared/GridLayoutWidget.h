#pragma once

#include "Shared/GridForm.h"

#include <QWidget>

namespace Velmora {

// A widget that owns a grid layout and builds a form by one-line add calls, a control per cell or
// a label and a control per row. Negative margins and spacings act as 0.
class GridLayoutWidget : public QWidget, protected GridForm {
    Q_OBJECT
public:
    GridLayoutWidget(int margin, int spacing);

    using GridForm::gridLayout;
    using GridForm::addWidget;
    using GridForm::addLabel;
    using GridForm::addLineEdit;
    using GridForm::addCheckBox;
    using GridForm::addRadioButton;
    using GridForm::addPushButton;
    using GridForm::addToolButton;
    using GridForm::addComboStringList;
    using GridForm::addLabelLineEdit;
    using GridForm::addLabelCombo;
    using GridForm::addLabelComboStringList;
    using GridForm::addLabelWidget;
    using GridForm::addBlueLabelWidget;
    using GridForm::addRedLabelWidget;
    using GridForm::addLabelColorLabel;
    using GridForm::addRedLabel;
    using GridForm::addBlueLabel;
    using GridForm::addCombo;
    using GridForm::addLabelLabel;
};

} // namespace Velmora
