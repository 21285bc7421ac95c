/*
 * Shows a chosen path in a disabled line edit, so the path changes only through the button: its
 * handler picks the folder, open or save dialog from m_file and m_open, stores the result and then
 * announces it with valueChanged().
 */
#include "Shared/FileSelectorWidget.h"

#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace Velmora {

FileSelectorWidget::FileSelectorWidget(const QString& title, bool file)
    : QGroupBox(title), m_caption(title), m_file(file)
{
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);
    setLayout(layout);
    m_edit = new QLineEdit();
    m_edit->setEnabled(false);
    layout->addWidget(m_edit, 10);
    layout->addWidget(Tools_Qt::toolButton(file ? ":Images/Open file.png" : ":Images/Open folder.png", this,
                                           SLOT(handleClicked())));
}

void FileSelectorWidget::handleClicked()
{
    QString chosen;
    if (!m_file)
        chosen = QFileDialog::getExistingDirectory(nullptr, m_caption, m_edit->text(), QFileDialog::ShowDirsOnly);
    else if (m_open)
        chosen = Tools_Path::instance()->getOpenFileName(this, m_caption, QString());
    else
        chosen = Tools_Path::instance()->getSaveFileName(this, m_caption, QString());
    // An empty result, as from a cancelled dialog, keeps the old path and sends no signal.
    if (chosen.isEmpty())
        return;
    m_edit->setText(chosen);
    emit valueChanged(this);
}

} // namespace Velmora
