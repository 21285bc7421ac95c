#include "VNS/VNSProfileWidget.h"

#include "DelayTime/CallTrace.h"
#include "Shared/Geometry/Line.h"

namespace Velmora {

VNSProfileWidget::VNSProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model,
                                   const std::string& modelName)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model)), m_modelName(modelName)
{
}

void VNSProfileWidget::reloadCombo() { traceCall(m_calls, "VNSProfileWidget::reloadCombo()"); }

void VNSProfileWidget::reload() { traceCall(m_calls, "VNSProfileWidget::reload()"); }

void VNSProfileWidget::iam_lineSegment(bool, std::shared_ptr<Line> line)
{
    // A missing line changes nothing.
    if (!line)
        return;
    m_line = std::move(line);
    traceCall(m_calls, "VNSProfileWidget::iam_lineSegment()");
}

} // namespace Velmora
