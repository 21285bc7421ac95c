/*
 * Builds single Qt controls and gives each its usual signal: Return for line edits, a click for
 * buttons and boxes, a changed selection for combos. The functions that take a slot hand it to
 * connectIf(), so a caller may pass null for a control that is only read later. Labels and help
 * buttons take no slot. The caller has to place each control in a layout or give it a parent.
 */
#include "Shared/FormControls.h"

#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/HelpButton.h"
#include "Shared/HelpDropDownButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace Velmora {

namespace {

// The names are SIGNAL() and SLOT() strings matched at run time: a misspelt slot still compiles,
// and Qt then prints a warning and connects nothing.
void connectIf(const QObject* sender, const char* signal, const QObject* receiver, const char* slot)
{
    if (receiver && slot)
        QObject::connect(sender, signal, receiver, slot);
}

} // namespace

void FormControls::setMarginSpacing(QLayout* layout, int margin, int spacing)
{
    const int m = nonNegative(margin);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(nonNegative(spacing));
}

QLineEdit* FormControls::lineEdit(const QString& text, const QObject* receiver, const char* slot)
{
    auto* edit = new QLineEdit(text);
    // returnPressed() comes with Return or Enter, not with setText() or loss of focus.
    connectIf(edit, SIGNAL(returnPressed()), receiver, slot);
    return edit;
}

QCheckBox* FormControls::checkBox(const QString& text, const QObject* receiver, const char* slot)
{
    auto* box = new QCheckBox(text);
    // clicked() is sent for user clicks but not for setChecked(), so code can preset the box
    // without running the slot.
    connectIf(box, SIGNAL(clicked()), receiver, slot);
    return box;
}

QRadioButton* FormControls::radioButton(const QString& text, const QObject* receiver, const char* slot)
{
    auto* button = new QRadioButton(text);
    connectIf(button, SIGNAL(clicked()), receiver, slot);
    return button;
}

ComboStringList* FormControls::comboStringList(const QObject* receiver, const char* slot)
{
    auto* combo = new ComboStringList();
    connectIf(combo, SIGNAL(currentChanged()), receiver, slot);
    return combo;
}

QComboBox* FormControls::combo(const QObject* receiver, const char* slot)
{
    auto* combo = new QComboBox();
    // Unlike clicked(), this signal also follows changes made by code, such as adding the first
    // item to an empty combo, so the slot can run while the owner is still filling it.
    connectIf(combo, SIGNAL(currentIndexChanged(int)), receiver, slot);
    return combo;
}

QPushButton* FormControls::pushButton(const QString& text, bool defaultOff, const QObject* receiver,
                                      const char* slot)
{
    auto* button = new QPushButton(text);
    if (defaultOff) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    connectIf(button, SIGNAL(clicked()), receiver, slot);
    return button;
}

QToolButton* FormControls::toolButton(const QIcon& icon, const QString& tooltip, const QObject* receiver,
                                      const char* slot)
{
    auto* button = new QToolButton();
    button->setIcon(icon);
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    connectIf(button, SIGNAL(clicked()), receiver, slot);
    return button;
}

ColorLabel* FormControls::colorLabel(const QString& text, Qt::Alignment alignment)
{
    auto* label = new ColorLabel();
    if (!text.isEmpty())
        label->setTextBlack(text);
    label->setAlignment(alignment);
    return label;
}

QLabel* FormControls::label(const QString& text, Qt::Alignment alignment)
{
    auto* label = new QLabel(text);
    label->setAlignment(alignment);
    return label;
}

HelpButton* FormControls::helpButton(const QString& title, const std::string& videoName)
{
    auto* button = new HelpButton(nullptr, title, videoName);
    // Qt makes push buttons in a dialog auto-default, so Return could open the help; clearing both
    // flags prevents that.
    button->setDefault(false);
    button->setAutoDefault(false);
    return button;
}

HelpDropDownButton* FormControls::helpDropDown(const QString& title,
                                               const std::vector<std::pair<std::string, std::string>>& entries)
{
    auto* button = new HelpDropDownButton(nullptr, title, entries);
    button->setDefault(false);
    button->setAutoDefault(false);
    return button;
}

} // namespace Velmora
