/*
 * Passes the parent on to QTabWidget and adds no tabs.
 */
#include "Project/SimpleQuandorWidget.h"

namespace Velmora {

SimpleQuandorWidget::SimpleQuandorWidget(QWidget* parent) : QTabWidget(parent) { }

} // namespace Velmora
