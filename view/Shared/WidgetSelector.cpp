/*
 * Keeps a chooser and a stack of pages in step by index. Labels and pages are added in pairs, so
 * row 2 of the chooser belongs to page 2. A change of row reaches choose() through either slot,
 * which turns the page and emits the signal. Either m_list or m_combo exists, never both, and the
 * methods branch on m_list.
 */
#include "Shared/WidgetSelector.h"

#include "Shared/GroupBoxLayoutWidget.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QListWidget>
#include <QStackedWidget>

namespace Velmora {

WidgetSelector::WidgetSelector(bool vertical, bool useList)
{
    m_mute = true;
    m_layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout()) : new QHBoxLayout();
    m_stack = new QStackedWidget();
    if (useList) {
        m_list = new QListWidget();
        m_layout->addWidget(m_list, 0);
        connect(m_list, SIGNAL(currentRowChanged(int)), this, SLOT(handleClicked(int)));
    } else {
        auto* row = new QHBoxLayout();
        auto* box = new GroupBoxLayoutWidget("Select option", row, 2, 2);
        m_combo = new QComboBox();
        box->addWidget(m_combo, 10);
        m_layout->addWidget(box, 0);
        connect(m_combo, SIGNAL(currentIndexChanged(int)), this, SLOT(handleCombo(int)));
    }
    m_layout->addWidget(m_stack, 10);
    setLayout(m_layout);
    m_mute = false;
}

void WidgetSelector::addWidget(const QString& label, QWidget* page)
{
    m_stack->addWidget(page);
    if (m_list)
        m_list->addItem(label);
    else
        m_combo->addItem(label);
    if (m_stack->count() == 1)
        m_stack->setCurrentIndex(0);
}

// A list without a current row gives -1.
int WidgetSelector::selected() const
{
    return m_list ? m_list->currentRow() : m_combo->currentIndex();
}

void WidgetSelector::setSelected(int index)
{
    // With three pages 0 to 2 are taken; -1 and 3 change nothing.
    if (index < 0 || index >= m_stack->count())
        return;
    // Moving the chooser fires its change signal at once, inside this call; muted, choose()
    // returns without emitting.
    m_mute = true;
    m_stack->setCurrentIndex(index);
    if (m_list)
        m_list->setCurrentRow(index);
    else
        m_combo->setCurrentIndex(index);
    m_mute = false;
}

void WidgetSelector::handleClicked(int)
{
    choose();
}

void WidgetSelector::handleCombo(int)
{
    choose();
}

void WidgetSelector::choose()
{
    if (m_mute)
        return;
    const int index = selected();
    m_stack->setCurrentIndex(index);
    emit selectedChanged(index);
}

} // namespace Velmora
