/*
 * Static helpers that create the plot frames and fill them with header crossplots. A replot first
 * calls clear, then adds crossplots and axis lines again, since both are base renderables that
 * clear removes. No state is kept here; the plots are passed in on each call.
 */
#include "Shared/PickQCPlots.h"

#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_HeaderCrossplot.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"

#include <QSplitter>

namespace Velmora {

Painter_CompositeWidget* PickQCPlots::addFrame(QSplitter* column, const QString& horizontal, const QString& vertical,
                                               int stretch)
{
    auto* plot = new Painter_CompositeWidget(nullptr, false, false, 1);
    plot->setScaleMethod(1);
    plot->setAxisTitles(horizontal, vertical);
    column->addWidget(plot);
    // The frame just added is the last in the splitter, so its index is count() - 1.
    column->setStretchFactor(column->count() - 1, stretch);
    return plot;
}

void PickQCPlots::crossplot(Painter_CompositeWidget* plot, const std::shared_ptr<Gather>& gather,
                            const std::string& x, double xMin, const std::string& y, const QColor& colour)
{
    auto pr = PR_HeaderCrossplot::instance();
    pr->m_ensemble = gather;
    pr->m_xTable = "Trace";
    pr->m_xColumn = x;
    // The x floor is given per call because it depends on the header, while the y axis uses the
    // shared Floor.
    pr->m_xMin = xMin;
    pr->m_yTable = "Trace";
    pr->m_yColumn = y;
    pr->m_yMin = Floor;
    pr->m_color = colour;
    plot->addRenderable_Base(pr, 0);
}

void PickQCPlots::clear(const std::vector<Painter_CompositeWidget*>& plots)
{
    for (Painter_CompositeWidget* plot : plots) {
        plot->m_painter->clearRenderables_Base();
        // Handlers go too, so a window that needs them must install them again after clearing.
        plot->clearUIH();
    }
}

void PickQCPlots::unzoom(const std::vector<Painter_CompositeWidget*>& plots)
{
    for (Painter_CompositeWidget* plot : plots)
        plot->unzoom();
}

void PickQCPlots::addAxisLines(const std::vector<Painter_CompositeWidget*>& plots)
{
    for (Painter_CompositeWidget* plot : plots)
        plot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 0);
}

} // namespace Velmora
