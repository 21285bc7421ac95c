/*
 * Keeps one child widget stretched over its whole area, placing it again on each resize. Setting a
 * child first detaches the one before it.
 */
#include "Shared/SingleChildWidget.h"

namespace Velmora {

SingleChildWidget::SingleChildWidget()
{
    setMinimumWidth(200);
    setMinimumHeight(200);
}

SingleChildWidget::~SingleChildWidget()
{
    removeWidget();
}

void SingleChildWidget::setWidget(QWidget* widget)
{
    removeWidget();
    if (!widget)
        return;
    // setParent hides the widget, so placeWidget has to show it again.
    widget->setParent(this);
    placeWidget();
}

void SingleChildWidget::removeWidget()
{
    // A copy, because setParent(nullptr) takes the child out of the live list during the loop.
    const QObjectList current = children();
    for (QObject* child : current)
        if (auto* widget = qobject_cast<QWidget*>(child))
            widget->setParent(nullptr);
}

void SingleChildWidget::placeWidget()
{
    const QObjectList& current = children();
    if (current.isEmpty())
        return;
    if (auto* widget = qobject_cast<QWidget*>(current.first())) {
        widget->setGeometry(0, 0, width(), height());
        widget->setVisible(true);
    }
}

void SingleChildWidget::resizeEvent(QResizeEvent*)
{
    placeWidget();
}

} // namespace Velmora
