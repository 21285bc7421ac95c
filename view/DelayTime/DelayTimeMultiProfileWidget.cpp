#include "DelayTime/DelayTimeMultiProfileWidget.h"

#include "DelayTime/CallTrace.h"

namespace Velmora {

DelayTimeMultiProfileWidget::DelayTimeMultiProfileWidget(std::shared_ptr<Program_Merge> merge,
                                                         std::shared_ptr<Model_DT> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
}

void DelayTimeMultiProfileWidget::reload_all() { traceCall(m_calls, "DelayTimeMultiProfileWidget::reload_all()"); }

} // namespace Velmora
