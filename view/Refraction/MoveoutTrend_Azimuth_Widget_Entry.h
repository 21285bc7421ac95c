#pragma once

// One map of the azimuthal trend window's "Map plots" page: the trend time at the offset and
// azimuth (degrees counter-clockwise from east) typed above the map.

#include "Shared/BoxLayoutWidget.h"

class QLineEdit;

namespace Velmora {

class Painter_CompositeWidget;

class MoveoutTrend_Azimuth_Widget_Entry : public BoxLayoutWidget {
public:
    MoveoutTrend_Azimuth_Widget_Entry();

    Painter_CompositeWidget* m_plot = nullptr;
    QLineEdit* m_offset = nullptr;
    QLineEdit* m_azimuth = nullptr;
};

} // namespace Velmora
