/*
 * Creates the stretched grid and installs it on a titled group box.
 */
#include "Shared/GridLayoutGroupBox.h"

#include "Shared/FormControls.h"

#include <QGridLayout>

namespace Velmora {

namespace {

QGridLayout* newGrid(int margin, int spacing)
{
    auto* grid = new QGridLayout();
    FormControls::setMarginSpacing(grid, margin, spacing);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 10);
    return grid;
}

} // namespace

// The grid is made before the body runs; setLayout() then hands it and its later controls to the
// group box.
GridLayoutGroupBox::GridLayoutGroupBox(const QString& title, int margin, int spacing)
    : QGroupBox(title), GridForm(newGrid(margin, spacing), Qt::AlignLeft | Qt::AlignVCenter)
{
    setLayout(gridLayout());
}

} // namespace Velmora
