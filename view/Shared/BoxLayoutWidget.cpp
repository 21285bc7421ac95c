#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/FormControls.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/HelpButton.h"
#include "Shared/HelpDropDownButton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QToolButton>

namespace Velmora {

BoxLayoutWidget::BoxLayoutWidget(QWidget* parent) : QWidget(parent)
{
}

BoxLayoutWidget::BoxLayoutWidget(QBoxLayout* layout, int margin, int spacing)
{
    setBoxLayout(layout, margin, spacing);
}

template <class W> W* BoxLayoutWidget::place(W* widget, int stretch)
{
    m_layout->addWidget(widget, FormControls::nonNegative(stretch));
    return widget;
}

void BoxLayoutWidget::setBoxLayout(QBoxLayout* layout, int margin, int spacing)
{
    m_layout = layout;
    const int m = FormControls::nonNegative(margin);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(FormControls::nonNegative(spacing));
    setLayout(layout);
}

void BoxLayoutWidget::addStretch(int stretch) { m_layout->addStretch(FormControls::nonNegative(stretch)); }
void BoxLayoutWidget::addSpacing(int size) { m_layout->addSpacing(FormControls::nonNegative(size)); }
void BoxLayoutWidget::addWidget(QWidget* widget, int stretch) { place(widget, stretch); }

GridLayoutWidget* BoxLayoutWidget::addGridLayoutWidget(int stretch, int margin, int spacing)
{
    return place(new GridLayoutWidget(margin, spacing), stretch);
}

BoxLayoutWidget* BoxLayoutWidget::addHorizontalBoxLayoutWidget(int stretch, int margin, int spacing)
{
    return place(new BoxLayoutWidget(new QHBoxLayout(), margin, spacing), stretch);
}

BoxLayoutWidget* BoxLayoutWidget::addVerticalBoxLayoutWidget(int stretch, int margin, int spacing)
{
    return place(new BoxLayoutWidget(new QVBoxLayout(), margin, spacing), stretch);
}

QHBoxLayout* BoxLayoutWidget::addHorizontalBoxLayout(int stretch, int margin, int spacing)
{
    auto* layout = new QHBoxLayout();
    const int m = FormControls::nonNegative(margin);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(FormControls::nonNegative(spacing));
    m_layout->addLayout(layout, FormControls::nonNegative(stretch));
    return layout;
}

QVBoxLayout* BoxLayoutWidget::addVerticalBoxLayout(int stretch, int margin, int spacing)
{
    auto* layout = new QVBoxLayout();
    const int m = FormControls::nonNegative(margin);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(FormControls::nonNegative(spacing));
    m_layout->addLayout(layout, FormControls::nonNegative(stretch));
    return layout;
}

QLineEdit* BoxLayoutWidget::addLineEdit(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::lineEdit(text, receiver, slot), stretch);
}

QCheckBox* BoxLayoutWidget::addCheckBox(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::checkBox(text, receiver, slot), stretch);
}

QRadioButton* BoxLayoutWidget::addRadioButton(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::radioButton(text, receiver, slot), stretch);
}

ComboStringList* BoxLayoutWidget::addComboStringList(int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::comboStringList(receiver, slot), stretch);
}

QPushButton* BoxLayoutWidget::addPushButton(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::pushButton(text, true, receiver, slot), stretch);
}

QToolButton* BoxLayoutWidget::addToolButton(const QIcon& icon, const QString& tooltip, int stretch, const QObject* receiver,
                                  const char* slot)
{
    return place(FormControls::toolButton(icon, tooltip, receiver, slot), stretch);
}

ColorLabel* BoxLayoutWidget::addColorLabel(const QString& text, int stretch, Qt::Alignment alignment)
{
    return place(FormControls::colorLabel(text, alignment), stretch);
}

QLabel* BoxLayoutWidget::addLabel(const QString& text, int stretch, Qt::Alignment alignment)
{
    return place(FormControls::label(text, alignment), stretch);
}

HelpButton* BoxLayoutWidget::addHelpButton(int stretch, const QString& title, const std::string& videoName)
{
    return place(FormControls::helpButton(title, videoName), stretch);
}

HelpDropDownButton* BoxLayoutWidget::addHelpDropDown(int stretch, const QString& title,
                                           std::vector<std::pair<std::string, std::string>> entries)
{
    return place(FormControls::helpDropDown(title, entries), stretch);
}

namespace {

bool replaceIn(QLayout* layout, QWidget* from, QWidget* to)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == from) {
            delete layout->replaceWidget(from, to, Qt::FindDirectChildrenOnly);
            return true;
        }
        if (item->layout() && replaceIn(item->layout(), from, to))
            return true;
    }
    return false;
}

} // namespace

void BoxLayoutWidget::replaceWidget(QWidget* from, QWidget* to)
{
    if (m_layout && from && to)
        replaceIn(m_layout, from, to);
}

GroupBoxLayoutWidget* BoxLayoutWidget::addGroupBox(int stretch, const QString& title, QBoxLayout* layout, int margin,
                                                   int spacing)
{
    return place(new GroupBoxLayoutWidget(title, layout, margin, spacing), stretch);
}

GridLayoutGroupBox* BoxLayoutWidget::addGridLayoutGroupBox(const QString& title, int stretch, int margin, int spacing)
{
    return place(new GridLayoutGroupBox(title, margin, spacing), stretch);
}

QTextBrowser* BoxLayoutWidget::addTextBrowser(std::vector<std::string>& lines, int stretch)
{
    std::string html = "<html><body><h3></h3>";
    for (const auto& line : lines)
        html += "<p>" + line + "</p>";
    html += "</body></html>";
    auto* browser = new QTextBrowser();
    browser->setHtml(QString::fromUtf8(html.c_str()));
    return place(browser, stretch);
}

} // namespace Velmora
