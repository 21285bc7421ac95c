#pragma once

#include <memory>
#include <vector>

namespace Velmora {

class Gather;
class GatherDisplayWidget;
class GatherPlot_HeaderWidget;
class GatherText_HeaderWidget;
class PR_Wiggles;
class Painter_CompositeWidget;

// The gather plot of the SEG-Y windows (trace viewer and geometry parser): a plot frame without
// the shared cross-hair, with a header plot band of height 70 and three text bands of height 24
// (fades light green, light cyan, light green over white).
class SegyGatherPlot {
public:
    static Painter_CompositeWidget* build(GatherPlot_HeaderWidget*& header, std::vector<GatherText_HeaderWidget*>& bands);
    // Empties the plot's base layer and handlers; without a gather unzooms and gives null, else
    // hands the gather to the bands and gives a wiggle renderable of it with the display options.
    static std::shared_ptr<PR_Wiggles> prepare(Painter_CompositeWidget* plot, GatherPlot_HeaderWidget* header,
                                               const std::vector<GatherText_HeaderWidget*>& bands,
                                               const std::shared_ptr<Gather>& gather, GatherDisplayWidget* display);
};

} // namespace Velmora
