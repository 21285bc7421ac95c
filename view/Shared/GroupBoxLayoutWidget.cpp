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

GroupBoxLayoutWidget::GroupBoxLayoutWidget(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
}

GroupBoxLayoutWidget::GroupBoxLayoutWidget(const QString& title, QBoxLayout* layout, int margin, int spacing)
    : QGroupBox(title)
{
    setBoxLayout(layout, margin, spacing);
}

template <class W> W* GroupBoxLayoutWidget::place(W* widget, int stretch)
{
    m_layout->addWidget(widget, FormControls::nonNegative(stretch));
    return widget;
}

void GroupBoxLayoutWidget::setBoxLayout(QBoxLayout* layout, int margin, int spacing)
{
    m_layout = layout;
    const int m = FormControls::nonNegative(margin);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(FormControls::nonNegative(spacing));
    setLayout(layout);
}

void GroupBoxLayoutWidget::addStretch(int stretch) { m_layout->addStretch(FormControls::nonNegative(stretch)); }
void GroupBoxLayoutWidget::addSpacing(int size) { m_layout->addSpacing(FormControls::nonNegative(size)); }
void GroupBoxLayoutWidget::addWidget(QWidget* widget, int stretch) { place(widget, stretch); }

GridLayoutWidget* GroupBoxLayoutWidget::addGridLayoutWidget(int stretch, int margin, int spacing)
{
    return place(new GridLayoutWidget(margin, spacing), stretch);
}

BoxLayoutWidget* GroupBoxLayoutWidget::addHorizontalBoxLayoutWidget(int stretch, int margin, int spacing)
{
    return place(new BoxLayoutWidget(new QHBoxLayout(), margin, spacing), stretch);
}

BoxLayoutWidget* GroupBoxLayoutWidget::addVerticalBoxLayoutWidget(int stretch, int margin, int spacing)
{
    return place(new BoxLayoutWidget(new QVBoxLayout(), margin, spacing), stretch);
}

QHBoxLayout* GroupBoxLayoutWidget::addHorizontalBoxLayout(int stretch, int margin, int spacing)
{
    auto* layout = new QHBoxLayout();
    const int m = FormControls::nonNegative(margin);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(FormControls::nonNegative(spacing));
    m_layout->addLayout(layout, FormControls::nonNegative(stretch));
    return layout;
}

QVBoxLayout* GroupBoxLayoutWidget::addVerticalBoxLayout(int stretch, int margin, int spacing)
{
    auto* layout = new QVBoxLayout();
    const int m = FormControls::nonNegative(margin);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(FormControls::nonNegative(spacing));
    m_layout->addLayout(layout, FormControls::nonNegative(stretch));
    return layout;
}

QLineEdit* GroupBoxLayoutWidget::addLineEdit(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::lineEdit(text, receiver, slot), stretch);
}

QCheckBox* GroupBoxLayoutWidget::addCheckBox(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::checkBox(text, receiver, slot), stretch);
}

QRadioButton* GroupBoxLayoutWidget::addRadioButton(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::radioButton(text, receiver, slot), stretch);
}

ComboStringList* GroupBoxLayoutWidget::addComboStringList(int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::comboStringList(receiver, slot), stretch);
}

QPushButton* GroupBoxLayoutWidget::addPushButton(const QString& text, int stretch, const QObject* receiver, const char* slot)
{
    return place(FormControls::pushButton(text, false, receiver, slot), stretch);
}

QToolButton* GroupBoxLayoutWidget::addToolButton(const QIcon& icon, const QString& tooltip, int stretch, const QObject* receiver,
                                  const char* slot)
{
    return place(FormControls::toolButton(icon, tooltip, receiver, slot), stretch);
}

ColorLabel* GroupBoxLayoutWidget::addColorLabel(const QString& text, int stretch, Qt::Alignment alignment)
{
    return place(FormControls::colorLabel(text, alignment), stretch);
}

QLabel* GroupBoxLayoutWidget::addLabel(const QString& text, int stretch, Qt::Alignment alignment)
{
    return place(FormControls::label(text, alignment), stretch);
}

HelpButton* GroupBoxLayoutWidget::addHelpButton(int stretch, const QString& title, const std::string& videoName)
{
    return place(FormControls::helpButton(title, videoName), stretch);
}

HelpDropDownButton* GroupBoxLayoutWidget::addHelpDropDown(int stretch, const QString& title,
                                           std::vector<std::pair<std::string, std::string>> entries)
{
    return place(FormControls::helpDropDown(title, entries), stretch);
}

} // namespace Velmora
