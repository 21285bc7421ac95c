/*
 * Creates a grid without column stretches and installs it on a plain widget.
 */
#include "Shared/GridLayoutWidget.h"

#include "Shared/FormControls.h"

#include <QGridLayout>

namespace Velmora {

namespace {

QGridLayout* newGrid(int margin, int spacing)
{
    auto* grid = new QGridLayout();
    FormControls::setMarginSpacing(grid, margin, spacing);
    return grid;
}

} // namespace

// The empty alignment lets addLabelColorLabel() keep the label's own.
GridLayoutWidget::GridLayoutWidget(int margin, int spacing) : GridForm(newGrid(margin, spacing), Qt::Alignment())
{
    setLayout(gridLayout());
}

} // namespace Velmora
