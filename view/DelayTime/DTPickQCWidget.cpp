#include "DelayTime/DTPickQCWidget.h"

#include "DelayTime/CallTrace.h"

namespace Velmora {

DTPickQCWidget::DTPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
}

void DTPickQCWidget::reload_current_object() { traceCall(m_calls, "DTPickQCWidget::reload_current_object()"); }
void DTPickQCWidget::reloadPlot() { traceCall(m_calls, "DTPickQCWidget::reloadPlot()"); }

} // namespace Velmora
