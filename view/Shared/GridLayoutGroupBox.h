#pragma once

#include "Shared/GridForm.h"

#include <QGroupBox>

namespace Velmora {

// A titled frame around a grid layout whose label column (0) takes one part of the width and the
// control column (1) ten. Negative margins and spacings act as 0.
class GridLayoutGroupBox : public QGroupBox, protected GridForm {
    Q_OBJECT
public:
    GridLayoutGroupBox(const QString& title, int margin, int spacing);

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
};

} // namespace Velmora
