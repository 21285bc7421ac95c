#pragma once

#include <QIcon>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class HelpButton;
class HelpDropDownButton;

// The controls that the layout widgets' add functions make: created without a parent, their
// standard signal connected only when both receiver and slot are given. The layout widgets only
// place what these return.
class FormControls {
public:
    static int nonNegative(int v) { return v < 0 ? 0 : v; }
    // The same margin on all four sides; negative values act as 0.
    static void setMarginSpacing(QLayout* layout, int margin, int spacing);

    static QLineEdit* lineEdit(const QString& text, const QObject* receiver, const char* slot);
    static QCheckBox* checkBox(const QString& text, const QObject* receiver, const char* slot);
    static QRadioButton* radioButton(const QString& text, const QObject* receiver, const char* slot);
    static ComboStringList* comboStringList(const QObject* receiver, const char* slot);
    static QComboBox* combo(const QObject* receiver, const char* slot);
    // Neither default nor auto-default when defaultOff, so Return in a dialog does not press it.
    static QPushButton* pushButton(const QString& text, bool defaultOff, const QObject* receiver, const char* slot);
    static QToolButton* toolButton(const QIcon& icon, const QString& tooltip, const QObject* receiver,
                                   const char* slot);
    static ColorLabel* colorLabel(const QString& text, Qt::Alignment alignment);
    static QLabel* label(const QString& text, Qt::Alignment alignment);
    static HelpButton* helpButton(const QString& title, const std::string& videoName);
    static HelpDropDownButton* helpDropDown(const QString& title,
                                            const std::vector<std::pair<std::string, std::string>>& entries);
};

} // namespace Velmora
