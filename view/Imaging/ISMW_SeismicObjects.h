#pragma once

// One section of the image stack manager: its kind (0 inline, 1 crossline), its plot frame and
// its header bands. The widgets belong to their Qt parents; the record only points to them.

#include <vector>

namespace Velmora {

class GatherPlot_HeaderWidget;
class GatherText_HeaderWidget;
class Painter_CompositeWidget;

class ISMW_SeismicObjects {
public:
    explicit ISMW_SeismicObjects(int kind) : m_kind(kind) {}

    int m_kind = 0;
    Painter_CompositeWidget* m_plot = nullptr;
    std::vector<GatherPlot_HeaderWidget*> m_plotBands;
    std::vector<GatherText_HeaderWidget*> m_textBands;

    static constexpr int Inline = 0;
    static constexpr int Crossline = 1;
};

} // namespace Velmora
