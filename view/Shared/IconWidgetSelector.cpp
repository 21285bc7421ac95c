/*
 * Pairs a row of icon buttons with a stack of pages by position: the index of a button in
 * m_buttons is the index of its page in the stack. A click looks up its sender in that list, shows
 * the page and emits the index.
 */
#include "Shared/IconWidgetSelector.h"

#include "Shared/BoxLayoutWidget.h"

#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora {

IconWidgetSelector::IconWidgetSelector()
{
    m_mute = true;
    m_layout = new QVBoxLayout();
    m_buttonRow = new BoxLayoutWidget(new QHBoxLayout(), 0, 0);
    m_stack = new QStackedWidget();
    m_layout->addWidget(m_buttonRow, 0);
    m_layout->addWidget(m_stack, 10);
    setLayout(m_layout);
    m_mute = false;
}

void IconWidgetSelector::addWidget(const QIcon& icon, const QString& tooltip, QWidget* page)
{
    // Button and page must be appended together, or later clicks would open the wrong page.
    m_buttons.push_back(m_buttonRow->addToolButton(icon, tooltip, 0, this, SLOT(handleClick())));
    m_stack->addWidget(page);
    if (m_buttons.size() == 1)
        m_stack->setCurrentIndex(0);
}

void IconWidgetSelector::addStretchToTop(int stretch)
{
    m_buttonRow->addStretch(stretch);
}

int IconWidgetSelector::selected() const
{
    return m_stack->currentIndex();
}

void IconWidgetSelector::setSelected(int index)
{
    // An index outside the stack, such as -1 or the page count, leaves the current page.
    if (index < 0 || index >= m_stack->count())
        return;
    // While m_mute is set, handleClick() returns at once.
    m_mute = true;
    m_stack->setCurrentIndex(index);
    m_mute = false;
}

void IconWidgetSelector::handleClick()
{
    if (m_mute)
        return;
    const auto found = std::find(m_buttons.begin(), m_buttons.end(), sender());
    if (found == m_buttons.end())
        return;
    const int index = int(found - m_buttons.begin());
    m_stack->setCurrentIndex(index);
    emit selectedChanged(index);
}

} // namespace Velmora
