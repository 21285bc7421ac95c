#include "VNS/VNSPickQCWidget.h"

#include "DelayTime/CallTrace.h"

namespace Velmora {

VNSPickQCWidget::VNSPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
}

void VNSPickQCWidget::reload_current_object() { traceCall(m_calls, "VNSPickQCWidget::reload_current_object()"); }

} // namespace Velmora
