/*
 * Sets up a gather plot in two steps. build() makes the frame with its header bands and hands the
 * bands back through its reference parameters; prepare() takes those same pointers and fills the
 * plot for one gather. The old content is cleared before the gather is looked at, so a null gather
 * still leaves the base layer empty.
 */
#include "Segy/SegyGatherPlot.h"

#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"

namespace Velmora {

Painter_CompositeWidget* SegyGatherPlot::build(GatherPlot_HeaderWidget*& header,
                                               std::vector<GatherText_HeaderWidget*>& bands)
{
    auto* plot = new Painter_CompositeWidget(nullptr, true, true, 100);
    // The shared cross-hair of other plots means nothing over this gather.
    plot->m_showCursorTrack = false;
    plot->clearRenderables_Overlay();
    header = new GatherPlot_HeaderWidget(70);
    plot->addHeaderWidget(header);
    const QColor fades[3] = {QColor(200, 255, 200), QColor(200, 255, 255), QColor(200, 255, 200)};
    for (const QColor& fade : fades) {
        auto* band = new GatherText_HeaderWidget(24);
        band->setFadeColors(fade, QColor(255, 255, 255));
        plot->addHeaderWidget(band);
        // Appended without clearing the vector first: pointers already in it stay, and prepare()
        // would give them the gather too.
        bands.push_back(band);
    }
    plot->placeWidgets();
    return plot;
}

std::shared_ptr<PR_Wiggles> SegyGatherPlot::prepare(Painter_CompositeWidget* plot, GatherPlot_HeaderWidget* header,
                                                    const std::vector<GatherText_HeaderWidget*>& bands,
                                                    const std::shared_ptr<Gather>& gather, GatherDisplayWidget* display)
{
    plot->m_painter->clearRenderables_Base();
    plot->clearUIH();
    if (!gather) {
        plot->unzoom();
        return nullptr;
    }
    // The bands get the same gather as the wiggles, so that header text and traces describe the
    // same data.
    header->m_gather = gather;
    for (auto* band : bands)
        band->m_gather = gather;
    auto wiggles = PR_Wiggles::instance();
    wiggles->setEnsemble(gather);
    display->prepPR(wiggles);
    return wiggles;
}

} // namespace Velmora
