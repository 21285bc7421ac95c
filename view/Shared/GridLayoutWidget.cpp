#include "Shared/GridLayoutWidget.h"

#include "Shared/FormControls.h"

#include <QGridLayout>

namespace Velmora {

namespace {

QGridLayout* newGrid(int margin, int spacing)
{
    auto* grid = new QGridLayout();
    const int m = FormControls::nonNegative(margin);
    grid->setContentsMargins(m, m, m, m);
    grid->setSpacing(FormControls::nonNegative(spacing));
    return grid;
}

} // namespace

GridLayoutWidget::GridLayoutWidget(int margin, int spacing) : GridForm(newGrid(margin, spacing), Qt::Alignment())
{
    setLayout(gridLayout());
}

} // namespace Velmora
