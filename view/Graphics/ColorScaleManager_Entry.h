#pragma once

// One control point of a colour scale: its 1-based table position and its colour.

namespace Velmora {

class ColorScaleManager_Entry {
public:
    ColorScaleManager_Entry(int percent, int red, int green, int blue);

    int m_percent;
    int m_red;
    int m_green;
    int m_blue;
};

} // namespace Velmora
