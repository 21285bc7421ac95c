/*
 * Wraps a given form in a dialog above a row of buttons. Both constructors go through build(),
 * which has the buttons made and wired to the two slots; OK passes the optional check before it
 * records acceptance and closes.
 */
#include "Shared/WidgetDialog.h"

#include "Shared/BoxLayoutWidget.h"

#include <QBoxLayout>
#include <QPushButton>

namespace Velmora {

WidgetDialog::WidgetDialog(QWidget* parent, const QString& title, QWidget* content, bool cancel)
    : QDialog(parent), m_cancel(cancel)
{
    build(title, content);
}

WidgetDialog::WidgetDialog(QWidget* parent, const QString& title, QWidget* content, int minimumWidth,
                           int minimumHeight)
    : QDialog(parent), m_cancel(true)
{
    // m_cancel must be set before this call, as createButtons() reads it to decide on the Cancel
    // button.
    build(title, content);
    setMinimumHeight(minimumHeight);
    setMinimumWidth(minimumWidth);
}

void WidgetDialog::build(const QString& title, QWidget* content)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout();
    setLayout(layout);
    if (content)
        layout->addWidget(content, 10);
    layout->addWidget(createButtons(), 0);
}

BoxLayoutWidget* WidgetDialog::createButtons()
{
    auto* row = new BoxLayoutWidget(new QHBoxLayout(), 3, 3);
    if (m_cancel)
        row->addPushButton("Cancel", 0, this, SLOT(handleCancel()));
    m_ok = row->addPushButton("OK", 0, this, SLOT(handleAccept()));
    m_ok->setDefault(false);
    row->addStretch(10);
    return row;
}

void WidgetDialog::handleCancel()
{
    reject();
}

void WidgetDialog::handleAccept()
{
    if (m_acceptCheck && !m_acceptCheck())
        return;
    // Set before accept(), so that it already holds when the dialog's finishing signals are
    // handled.
    m_accepted = true;
    accept();
}

std::unique_ptr<WidgetDialog> WidgetDialog::runModal(const QString& title, QWidget* content)
{
    auto dialog = std::make_unique<WidgetDialog>(nullptr, title, content, true);
    dialog->exec();
    if (!dialog->m_accepted)
        dialog.reset();
    return dialog;
}

} // namespace Velmora
