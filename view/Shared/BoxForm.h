#pragma once

#include <QIcon>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace Velmora {

class BoxLayoutWidget;
class ColorLabel;
class ComboStringList;
class GridLayoutWidget;
class HelpButton;
class HelpDropDownButton;

// The add calls of the two box-layout widgets: each creates a standard control, connects its
// standard signal to the caller's slot when both are given, places it with a stretch factor and
// returns it (owned by the widget). Negative margins, spacings and stretches act as 0.
class BoxForm {
protected:
    // owner receives the layout; plainButtons makes push buttons neither default nor auto-default.
    BoxForm(QWidget* owner, bool plainButtons) : m_owner(owner), m_plainButtons(plainButtons) {}

    template <class W> W* place(W* widget, int stretch)
    {
        addWidget(widget, stretch);
        return widget;
    }

public:
    void setBoxLayout(QBoxLayout* layout, int margin, int spacing);
    QBoxLayout* boxLayout() const { return m_layout; }

    void addStretch(int stretch);
    void addSpacing(int size);
    void addWidget(QWidget* widget, int stretch);
    GridLayoutWidget* addGridLayoutWidget(int stretch, int margin, int spacing);
    BoxLayoutWidget* addHorizontalBoxLayoutWidget(int stretch, int margin, int spacing);
    BoxLayoutWidget* addVerticalBoxLayoutWidget(int stretch, int margin, int spacing);
    QHBoxLayout* addHorizontalBoxLayout(int stretch, int margin, int spacing);
    QVBoxLayout* addVerticalBoxLayout(int stretch, int margin, int spacing);
    QLineEdit* addLineEdit(const QString& text, int stretch, const QObject* receiver, const char* slot);
    QCheckBox* addCheckBox(const QString& text, int stretch, const QObject* receiver, const char* slot);
    QRadioButton* addRadioButton(const QString& text, int stretch, const QObject* receiver, const char* slot);
    ComboStringList* addComboStringList(int stretch, const QObject* receiver, const char* slot);
    QPushButton* addPushButton(const QString& text, int stretch, const QObject* receiver, const char* slot);
    QToolButton* addToolButton(const QIcon& icon, const QString& tooltip, int stretch, const QObject* receiver,
                               const char* slot);
    ColorLabel* addColorLabel(const QString& text, int stretch, Qt::Alignment alignment);
    QLabel* addLabel(const QString& text, int stretch, Qt::Alignment alignment);
    HelpButton* addHelpButton(int stretch, const QString& title, const std::string& videoName);
    HelpDropDownButton* addHelpDropDown(int stretch, const QString& title,
                                        std::vector<std::pair<std::string, std::string>> entries);

private:
    template <class L> L* addBoxLayout(int stretch, int margin, int spacing);

    QWidget* m_owner;
    bool m_plainButtons;
    QBoxLayout* m_layout = nullptr;
};

} // namespace Velmora
