#pragma once

#include <QIcon>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QToolButton;
class QVBoxLayout;

namespace Velmora {

class BoxLayoutWidget;
class ColorLabel;
class ComboStringList;
class GridLayoutGroupBox;
class GridLayoutWidget;
class GroupBoxLayoutWidget;
class HelpButton;
class HelpDropDownButton;

// A widget that owns one box layout and builds a form by one-line add calls: each creates a
// standard control, connects its standard signal to the caller's slot when both are given, places
// it with a stretch factor and returns it (owned by this widget). Negative margins, spacings and
// stretches act as 0; its push buttons are never default or auto-default, so Return in a dialog
// presses none of them.
class BoxLayoutWidget : public QWidget {
    Q_OBJECT
public:
    explicit BoxLayoutWidget(QWidget* parent);
    BoxLayoutWidget(QBoxLayout* layout, int margin, int spacing);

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

    void replaceWidget(QWidget* from, QWidget* to);
    GroupBoxLayoutWidget* addGroupBox(int stretch, const QString& title, QBoxLayout* layout, int margin, int spacing);
    GridLayoutGroupBox* addGridLayoutGroupBox(const QString& title, int stretch, int margin, int spacing);
    // Each line becomes a paragraph under an empty heading; lines go in as mark-up, unescaped.
    QTextBrowser* addTextBrowser(std::vector<std::string>& lines, int stretch);

private:
    template <class W> W* place(W* widget, int stretch);
    QBoxLayout* m_layout = nullptr;
};

} // namespace Velmora
