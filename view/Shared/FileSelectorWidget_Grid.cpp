/*
 * Puts a label, a path edit and a dialog button into one row of a grid. Both constructors end in
 * build(). A path picked in the dialog, or typed once set_editable() has run, ends in the same
 * valueChanged(), so a listener just reads m_edit.
 */
#include "Shared/FileSelectorWidget_Grid.h"

#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"

#include <QFileDialog>
#include <QLineEdit>

namespace Velmora {

FileSelectorWidget_Grid::FileSelectorWidget_Grid(GridLayoutWidget* grid, int row, const QString& label, bool file)
    : m_file(file), m_caption(label)
{
    build(grid, row);
}

FileSelectorWidget_Grid::FileSelectorWidget_Grid(GridLayoutGroupBox* grid, int row, const QString& label, bool file)
    : m_file(file), m_caption(label)
{
    build(grid, row);
}

// Works for both grid types because they offer the same add calls; the two constructors above
// instantiate it, so the template can stay in this source file.
template <class Grid> void FileSelectorWidget_Grid::build(Grid* grid, int row)
{
    m_edit = grid->addLabelLineEdit(m_caption, "", row, nullptr, nullptr);
    m_edit->setEnabled(false);
    if (m_file)
        grid->addToolButton(QIcon(":Images/Open file.png"), "Select file", row, 2, this, SLOT(handleClicked()));
    else
        grid->addToolButton(QIcon(":Images/Open folder.png"), "Select path", row, 2, this, SLOT(handleClicked()));
}

// Call it once: a second call would connect both signals again and send valueChanged() twice per
// edit.
void FileSelectorWidget_Grid::set_editable()
{
    m_edit->setEnabled(true);
    m_edit->setReadOnly(false);
    connect(m_edit, &QLineEdit::returnPressed, this, &FileSelectorWidget_Grid::handle_line);
    // textEdited fires for typing but not for setText(), so a path picked in the dialog is
    // announced once.
    connect(m_edit, &QLineEdit::textEdited, this, &FileSelectorWidget_Grid::handle_text_edited);
}

void FileSelectorWidget_Grid::handleClicked()
{
    QString chosen;
    if (!m_file) {
        chosen = QFileDialog::getExistingDirectory(nullptr, m_caption, m_edit->text(), QFileDialog::ShowDirsOnly);
    } else if (m_open) {
        chosen = Tools_Path::instance()->getOpenFileName(nullptr, m_caption, m_filter);
    } else {
        chosen = Tools_Path::instance()->getSaveFileName(nullptr, m_caption, QString());
        if (!chosen.isEmpty() && !m_suffix.isEmpty())
            chosen = Tools_Qt::confirmSuffix(chosen, m_suffix);
    }
    if (chosen.isEmpty())
        return;
    m_edit->setText(chosen);
    emit valueChanged();
}

void FileSelectorWidget_Grid::handle_text_edited(const QString&)
{
    emit valueChanged();
}

void FileSelectorWidget_Grid::handle_line()
{
    emit valueChanged();
}

} // namespace Velmora
