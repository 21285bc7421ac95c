/*
 * Lays out the form and reruns the import whenever the file or the separator changes. Both signals
 * end in update(), which empties the two views, has the grid read the file again, and fills the
 * views from what the grid then holds.
 */
#include "Shared/AsciiGridImportWidget.h"

#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace Velmora {

AsciiGridImportWidget::AsciiGridImportWidget()
    : GroupBoxLayoutWidget("Import four corner ASCII grid file", new QVBoxLayout, 3, 3),
      m_grid(std::make_shared<Grid3D>())
{
    GridLayoutWidget* grid = addGridLayoutWidget(0, 3, 3);
    m_file = new FileSelectorWidget_Grid(grid, 0, "ASCII file", true);
    m_file->setParent(this);
    connect(m_file, &FileSelectorWidget_Grid::valueChanged, this, &AsciiGridImportWidget::update);
    // Adding the first item to an empty combo changes its current index and can call handleCombo
    // at once. The list and the corner table are still null then, so update() must return early
    // until the flag is cleared on the last line.
    m_separator = grid->addLabelCombo("Separator character", 1, this, SLOT(handleCombo(int)));
    m_separator->addItem("comma");
    m_separator->addItem("space");
    addSpacing(12);
    addLabel("File contents:", 0, Qt::AlignLeft);
    m_lines = new QListWidget;
    addWidget(m_lines, 4);
    addSpacing(12);
    addLabel("Four corners", 0, Qt::AlignLeft);
    m_corners = new SimpleTableWidget;
    addWidget(m_corners, 10);
    m_initialising = false;
}

AsciiGridImportWidget::~AsciiGridImportWidget() = default;

void AsciiGridImportWidget::handleCombo(int)
{
    update();
}

void AsciiGridImportWidget::update()
{
    if (m_initialising)
        return;
    m_lines->clear();
    // An empty table goes in first, so the view shows no old corners when the grid has no fit
    // table.
    m_corners->setTable(Table::instance("Empty"), true, true);
    const std::string path = Utf8::toStd(m_file->m_edit->text());
    // The import reports its own failures; whatever it read is shown either way.
    m_grid->importCSV(path, m_separator->currentIndex() == 0);
    if (m_grid->m_fitTable)
        m_corners->setTable(m_grid->m_fitTable, true, true);
    m_lines->addItems(Utf8::toQt(m_grid->m_importLines));
}

} // namespace Velmora
