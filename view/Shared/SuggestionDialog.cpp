/*
 * Shows suggested steps in a modal dialog, one button for each, and reports the pressed one by its
 * index. query runs the dialog and then reads m_chosen, which handle_ok sets and every other way
 * of closing leaves at -999.
 */
#include "Shared/SuggestionDialog.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>

namespace Velmora {

SuggestionDialog::SuggestionDialog(QWidget* parent, const QString& title, std::vector<std::string> choices)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout();
    setLayout(layout);
    auto* column = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    layout->addWidget(column, 10);
    for (const auto& choice : choices) {
        m_choices.push_back(choice);
        column->addPushButton(Utf8::toQt(choice), 0, this, SLOT(handle_ok()));
    }
    column->addSpacing(30);
    column->addPushButton("Close window", 0, this, SLOT(handle_cancel()));
    column->addSpacing(30);
    m_quit = column->addCheckBox("Quit showing suggestions", 0, nullptr, nullptr);
}

int SuggestionDialog::query(QWidget* parent, const QString& title, std::vector<std::string> choices)
{
    SuggestionDialog dialog(parent, title, std::move(choices));
    dialog.exec();
    return dialog.m_chosen;
}

void SuggestionDialog::handle_ok()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    if (m_quit->isChecked())
        QuandorAppData::singleton().suggestions_set(false);
    // The choice buttons share this slot, so the pressed one is found by its text: "B" among "A"
    // and "B" gives 1. Choices therefore need distinct texts.
    const std::string text = Utf8::toStd(button->text());
    for (size_t i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i] == text) {
            m_chosen = static_cast<int>(i);
            accept();
        }
    }
}

void SuggestionDialog::handle_cancel()
{
    // Closing by the title bar does not run this slot, so the tick is then not stored.
    if (m_quit->isChecked())
        QuandorAppData::singleton().suggestions_set(false);
    reject();
}

} // namespace Velmora
