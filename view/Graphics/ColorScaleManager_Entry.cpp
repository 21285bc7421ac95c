/*
 * Clamps each colour channel to 0 … 255 but stores the position as given, leaving its range to the
 * caller.
 */
#include "Graphics/ColorScaleManager_Entry.h"

#include <algorithm>

namespace Velmora {

ColorScaleManager_Entry::ColorScaleManager_Entry(int percent, int red, int green, int blue)
    : m_percent(percent), m_red(std::clamp(red, 0, 255)), m_green(std::clamp(green, 0, 255)),
      m_blue(std::clamp(blue, 0, 255))
{
}

} // namespace Velmora
