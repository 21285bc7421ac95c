#include "DelayTime/DelayTimeProfileWidget.h"

#include "DelayTime/CallTrace.h"
#include "Graphics/Painter_CompositeWidget.h"

namespace Velmora {

DelayTimeProfileWidget::DelayTimeProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model,
                                               int headerCount, int headerHeight)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model)), m_headerCount(headerCount),
      m_headerHeight(headerHeight)
{
    m_plot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    addWidget(m_plot);
}

void DelayTimeProfileWidget::refreshModel() { traceCall(m_calls, "DelayTimeProfileWidget::refreshModel()"); }

void DelayTimeProfileWidget::forceLayout()
{
    m_plot->placeWidgets();
}

} // namespace Velmora
