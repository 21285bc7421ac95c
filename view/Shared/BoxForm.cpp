/*
 * Adds controls, nested widgets and nested layouts to one box layout on behalf of an owner widget.
 * FormControls creates and connects most controls, place puts them in the layout, and the pointer
 * goes back to the caller for further set-up. The layout must be set before anything is added.
 */
#include "Shared/BoxForm.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/FormControls.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HelpButton.h"
#include "Shared/HelpDropDownButton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace Velmora {

// Call this first: the add methods use m_layout without a test. setLayout gives the owner widget
// ownership of the layout, and Qt refuses a second layout on a widget that already has one.
void BoxForm::setBoxLayout(QBoxLayout* layout, int margin, int spacing)
{
    m_layout = layout;
    FormControls::setMarginSpacing(layout, margin, spacing);
    m_owner->setLayout(layout);
}

// Stretches and sizes pass through nonNegative before they reach Qt, here and in the other methods
// that call the layout directly.
void BoxForm::addStretch(int stretch) { m_layout->addStretch(FormControls::nonNegative(stretch)); }
void BoxForm::addSpacing(int size) { m_layout->addSpacing(FormControls::nonNegative(size)); }

void BoxForm::addWidget(QWidget* widget, int stretch)
{
    m_layout->addWidget(widget, FormControls::nonNegative(stretch));
}

GridLayoutWidget* BoxForm::addGridLayoutWidget(int stretch, int margin, int spacing)
{
    return place(new GridLayoutWidget(margin, spacing), stretch);
}

// The nested box is a widget of its own, so a caller can hide or disable the whole group at once.
// addHorizontalBoxLayout gives a bare layout, which can't do that.
BoxLayoutWidget* BoxForm::addHorizontalBoxLayoutWidget(int stretch, int margin, int spacing)
{
    return place(new BoxLayoutWidget(new QHBoxLayout(), margin, spacing), stretch);
}

BoxLayoutWidget* BoxForm::addVerticalBoxLayoutWidget(int stretch, int margin, int spacing)
{
    return place(new BoxLayoutWidget(new QVBoxLayout(), margin, spacing), stretch);
}

// The template is defined in this source file, so the two callers below are what instantiate it; a
// use from another source file would not link without its own instantiation. addLayout makes the
// new layout a child of m_layout, so the caller must not delete it.
template <class L> L* BoxForm::addBoxLayout(int stretch, int margin, int spacing)
{
    auto* layout = new L();
    FormControls::setMarginSpacing(layout, margin, spacing);
    m_layout->addLayout(layout, FormControls::nonNegative(stretch));
    return layout;
}

QHBoxLayout* BoxForm::addHorizontalBoxLayout(int stretch, int margin, int spacing)
{
    return addBoxLayout<QHBoxLayout>(stretch, margin, spacing);
}

QVBoxLayout* BoxForm::addVerticalBoxLayout(int stretch, int margin, int spacing)
{
    return addBoxLayout<QVBoxLayout>(stretch, margin, spacing);
}

QLineEdit* BoxForm::addLineEdit(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::lineEdit(text, receiver, slot), stretch);
}

QCheckBox* BoxForm::addCheckBox(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::checkBox(text, receiver, slot), stretch);
}

QRadioButton* BoxForm::addRadioButton(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::radioButton(text, receiver, slot), stretch);
}

ComboStringList* BoxForm::addComboStringList(int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::comboStringList(receiver, slot), stretch);
}

// m_plainButtons is handed on here alone, so this form-wide setting reaches push buttons and not
// tool buttons.
QPushButton* BoxForm::addPushButton(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::pushButton(text, m_plainButtons, receiver, slot), stretch);
}

QToolButton* BoxForm::addToolButton(const QIcon& icon, const QString& tooltip, int stretch, const QObject* receiver,
                                    const char* slot)
{
    return place(FormControls::toolButton(icon, tooltip, receiver, slot), stretch);
}

ColorLabel* BoxForm::addColorLabel(const QString& text, int stretch, Qt::Alignment alignment)
{
    return place(FormControls::colorLabel(text, alignment), stretch);
}

QLabel* BoxForm::addLabel(const QString& text, int stretch, Qt::Alignment alignment)
{
    return place(FormControls::label(text, alignment), stretch);
}

HelpButton* BoxForm::addHelpButton(int stretch, const QString& title, const std::string& videoName)
{
    return place(FormControls::helpButton(title, videoName), stretch);
}

HelpDropDownButton* BoxForm::addHelpDropDown(int stretch, const QString& title,
                                             std::vector<std::pair<std::string, std::string>> entries)
{
    return place(FormControls::helpDropDown(title, entries), stretch);
}

} // namespace Velmora
