/*
 * Declares a base that adds controls to a QGridLayout it points to but does not install on a
 * widget itself. GridLayoutGroupBox and GridLayoutWidget inherit it as protected, pass a new
 * layout to its constructor and then call setLayout() with gridLayout(). A call added here stays
 * hidden from the users of those classes until a using declaration there names it.
 */
#pragma once

#include <QIcon>
#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace Velmora {

class ColorLabel;
class ComboStringList;

// The add calls of the two grid-layout widgets: controls placed in a cell (row, column), or a
// label in column 0 and the control in column 1 of a row. Each widget exposes the calls it offers.
class GridForm {
protected:
    // Protected, so a GridForm exists only as part of a derived class. An empty
    // colorLabelAlignment leaves the labels of addLabelColorLabel() as they come.
    explicit GridForm(QGridLayout* layout, Qt::Alignment colorLabelAlignment);

public:
    QGridLayout* gridLayout() const { return m_grid; }

    void addWidget(QWidget* widget, int row, int col);
    QLabel* addLabel(const QString& text, int row, int col, Qt::Alignment alignment);
    ColorLabel* addRedLabel(const QString& text, int row, int col);
    ColorLabel* addBlueLabel(const QString& text, int row, int col);
    // Here and in the calls below, slot is the text that SLOT() makes from a method of receiver.
    QLineEdit* addLineEdit(const QString& text, int row, int col, const QObject* receiver, const char* slot);
    QCheckBox* addCheckBox(const QString& text, int row, int col, const QObject* receiver, const char* slot);
    QRadioButton* addRadioButton(const QString& text, int row, int col, const QObject* receiver, const char* slot);
    QPushButton* addPushButton(const QString& text, int row, int col, const QObject* receiver, const char* slot);
    QToolButton* addToolButton(const QIcon& icon, const QString& tooltip, int row, int col,
                               const QObject* receiver, const char* slot);
    QComboBox* addCombo(int row, int col, const QObject* receiver, const char* slot);
    ComboStringList* addComboStringList(int row, int col, const QObject* receiver, const char* slot);
    QLineEdit* addLabelLineEdit(const QString& label, const QString& text, int row, const QObject* receiver,
                                const char* slot);
    QComboBox* addLabelCombo(const QString& label, int row, const QObject* receiver, const char* slot);
    ComboStringList* addLabelComboStringList(const QString& label, int row, const QObject* receiver,
                                             const char* slot);
    // Needs a named vector, since a temporary does not bind to the non-const reference. A using
    // declaration brings in both overloads together.
    ComboStringList* addLabelComboStringList(const QString& label, int row, std::vector<std::string>& items,
                                             const QObject* receiver, const char* slot);
    void addLabelLabel(const QString& label, const QString& text, int row);
    void addLabelWidget(const QString& label, QWidget* widget, int row);
    void addBlueLabelWidget(const QString& label, QWidget* widget, int row);
    void addRedLabelWidget(const QString& label, QWidget* widget, int row);
    // Returns the value label of column 1, not the caption.
    ColorLabel* addLabelColorLabel(const QString& label, const QString& text, int row);

private:
    // Not deleted here: the widget that installs the layout owns it.
    QGridLayout* m_grid;
    // Read by addLabelColorLabel() alone; addLabel() takes its alignment as an argument.
    Qt::Alignment m_colorLabelAlignment;
};

} // namespace Velmora
