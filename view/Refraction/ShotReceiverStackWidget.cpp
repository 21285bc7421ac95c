#include "Refraction/ShotReceiverStackWidget.h"

#include "DelayTime/CallTrace.h"

namespace Velmora {

ShotReceiverStackWidget::ShotReceiverStackWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model)
    : m_merge(std::move(merge)), m_model(std::move(model))
{
}

void ShotReceiverStackWidget::forceWidgetLayout() { traceCall(m_calls, "ShotReceiverStackWidget::forceWidgetLayout()"); }

} // namespace Velmora
