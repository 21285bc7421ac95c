#include "DelayTime/DelayTimeMapWidget.h"

#include "DelayTime/CallTrace.h"

namespace Velmora {

DelayTimeMapWidget::DelayTimeMapWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
}

void DelayTimeMapWidget::reloadHistory() { traceCall(m_calls, "DelayTimeMapWidget::reloadHistory()"); }
void DelayTimeMapWidget::reloadGrids() { traceCall(m_calls, "DelayTimeMapWidget::reloadGrids()"); }
void DelayTimeMapWidget::reloadGeomCombo() { traceCall(m_calls, "DelayTimeMapWidget::reloadGeomCombo()"); }
void DelayTimeMapWidget::reloadPlot() { traceCall(m_calls, "DelayTimeMapWidget::reloadPlot()"); }

} // namespace Velmora
