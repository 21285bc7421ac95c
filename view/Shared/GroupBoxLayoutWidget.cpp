/*
 * Joins a titled group box with the add calls of BoxForm.
 */
#include "Shared/GroupBoxLayoutWidget.h"

namespace Velmora {

// Passes on no box layout, unlike the constructor below.
GroupBoxLayoutWidget::GroupBoxLayoutWidget(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), BoxForm(this, false)
{
}

GroupBoxLayoutWidget::GroupBoxLayoutWidget(const QString& title, QBoxLayout* layout, int margin, int spacing)
    : QGroupBox(title), BoxForm(this, false)
{
    setBoxLayout(layout, margin, spacing);
}

} // namespace Velmora
