/*
 * Builds form controls and puts them into cells of a QGridLayout that the caller hands over. Apart
 * from the combo made from a given list, controls that report to a slot come from FormControls,
 * which gets the receiver and slot; the call then places the control and returns it for later use.
 * Nothing here checks whether a cell is taken, and two widgets added to one cell overlap, so the
 * caller has to choose rows that do not clash.
 */
#include "Shared/GridForm.h"

#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/FormControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace Velmora {

// Only stores the pointer, which must not be null when the first add call comes. The layout is
// installed by the derived widget, which then owns it and the controls in it.
GridForm::GridForm(QGridLayout* layout, Qt::Alignment colorLabelAlignment)
    : m_grid(layout), m_colorLabelAlignment(colorLabelAlignment)
{
}

void GridForm::addWidget(QWidget* widget, int row, int col)
{
    m_grid->addWidget(widget, row, col);
}

QLabel* GridForm::addLabel(const QString& text, int row, int col, Qt::Alignment alignment)
{
    QLabel* label = FormControls::label(text, alignment);
    m_grid->addWidget(label, row, col);
    return label;
}

ColorLabel* GridForm::addRedLabel(const QString& text, int row, int col)
{
    ColorLabel* label = ColorLabel::red(text);
    m_grid->addWidget(label, row, col);
    return label;
}

ColorLabel* GridForm::addBlueLabel(const QString& text, int row, int col)
{
    ColorLabel* label = ColorLabel::blue(text);
    m_grid->addWidget(label, row, col);
    return label;
}

QLineEdit* GridForm::addLineEdit(const QString& text, int row, int col, const QObject* receiver, const char* slot)
{
    QLineEdit* edit = FormControls::lineEdit(text, receiver, slot);
    m_grid->addWidget(edit, row, col);
    return edit;
}

QCheckBox* GridForm::addCheckBox(const QString& text, int row, int col, const QObject* receiver, const char* slot)
{
    QCheckBox* box = FormControls::checkBox(text, receiver, slot);
    m_grid->addWidget(box, row, col);
    return box;
}

QRadioButton* GridForm::addRadioButton(const QString& text, int row, int col, const QObject* receiver,
                                       const char* slot)
{
    QRadioButton* button = FormControls::radioButton(text, receiver, slot);
    m_grid->addWidget(button, row, col);
    return button;
}

QPushButton* GridForm::addPushButton(const QString& text, int row, int col, const QObject* receiver,
                                     const char* slot)
{
    QPushButton* button = FormControls::pushButton(text, true, receiver, slot);
    m_grid->addWidget(button, row, col);
    return button;
}

QToolButton* GridForm::addToolButton(const QIcon& icon, const QString& tooltip, int row, int col,
                                     const QObject* receiver, const char* slot)
{
    QToolButton* button = FormControls::toolButton(icon, tooltip, receiver, slot);
    m_grid->addWidget(button, row, col);
    return button;
}

QComboBox* GridForm::addCombo(int row, int col, const QObject* receiver, const char* slot)
{
    QComboBox* combo = FormControls::combo(receiver, slot);
    m_grid->addWidget(combo, row, col);
    return combo;
}

ComboStringList* GridForm::addComboStringList(int row, int col, const QObject* receiver, const char* slot)
{
    ComboStringList* combo = FormControls::comboStringList(receiver, slot);
    m_grid->addWidget(combo, row, col);
    return combo;
}

// The caption is placed even when it is empty, unlike in the combo variants. Only the edit is
// returned, so the caption cannot be changed through this call's result.
QLineEdit* GridForm::addLabelLineEdit(const QString& label, const QString& text, int row, const QObject* receiver,
                                      const char* slot)
{
    m_grid->addWidget(new QLabel(label), row, 0);
    return addLineEdit(text, row, 1, receiver, slot);
}

// An empty caption puts no label in column 0, which leaves that cell free for a widget of the
// caller; the combo goes to column 1 either way.
QComboBox* GridForm::addLabelCombo(const QString& label, int row, const QObject* receiver, const char* slot)
{
    if (!label.isEmpty())
        m_grid->addWidget(new QLabel(label), row, 0);
    return addCombo(row, 1, receiver, slot);
}

ComboStringList* GridForm::addLabelComboStringList(const QString& label, int row, const QObject* receiver,
                                                   const char* slot)
{
    if (!label.isEmpty())
        m_grid->addWidget(new QLabel(label), row, 0);
    return addComboStringList(row, 1, receiver, slot);
}

// Makes the combo straight from the list and not through FormControls, so the connection has to be
// made here. It comes after the constructor, so a signal sent during construction does not reach
// the receiver.
ComboStringList* GridForm::addLabelComboStringList(const QString& label, int row, std::vector<std::string>& items,
                                                   const QObject* receiver, const char* slot)
{
    if (!label.isEmpty())
        m_grid->addWidget(new QLabel(label), row, 0);
    auto* combo = new ComboStringList(items);
    // If either pointer is null the combo stays unconnected. SIGNAL and SLOT are matched as text
    // at run time, so renaming currentChanged() or the slot gives a warning when the program runs,
    // not a compile error.
    if (receiver && slot)
        QObject::connect(combo, SIGNAL(currentChanged()), receiver, slot);
    m_grid->addWidget(combo, row, 1);
    return combo;
}

// Neither label is returned, so this suits text that stays as it is; addLabelColorLabel() gives
// back a label that can change.
void GridForm::addLabelLabel(const QString& label, const QString& text, int row)
{
    m_grid->addWidget(new QLabel(label), row, 0);
    m_grid->addWidget(new QLabel(text), row, 1);
}

void GridForm::addLabelWidget(const QString& label, QWidget* widget, int row)
{
    m_grid->addWidget(new QLabel(label), row, 0);
    m_grid->addWidget(widget, row, 1);
}

// The coloured caption is not returned either, so its colour is settled by the choice between this
// call and addRedLabelWidget().
void GridForm::addBlueLabelWidget(const QString& label, QWidget* widget, int row)
{
    m_grid->addWidget(ColorLabel::blue(label), row, 0);
    m_grid->addWidget(widget, row, 1);
}

void GridForm::addRedLabelWidget(const QString& label, QWidget* widget, int row)
{
    m_grid->addWidget(ColorLabel::red(label), row, 0);
    m_grid->addWidget(widget, row, 1);
}

ColorLabel* GridForm::addLabelColorLabel(const QString& label, const QString& text, int row)
{
    m_grid->addWidget(new QLabel(label), row, 0);
    auto* colorLabel = new ColorLabel(text);
    // With no flag set the label keeps its own alignment. GridLayoutGroupBox passes left and
    // vertical centre, so its labels are aligned that way instead.
    if (m_colorLabelAlignment)
        colorLabel->setAlignment(m_colorLabelAlignment);
    m_grid->addWidget(colorLabel, row, 1);
    return colorLabel;
}

} // namespace Velmora
