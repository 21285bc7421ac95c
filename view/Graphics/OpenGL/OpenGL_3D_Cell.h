#pragma once

// The vertical square both profile sections draw per node: centred on the column (x, y), half a
// width along the azimuth to either side, from top down to bottom. Called inside a quad batch.

#include "Graphics/OpenGL/GLCalls.h"

#include <cmath>

namespace Velmora {

inline void openGL_3D_cell(double x, double y, double azimuth, double width, double top, double bottom)
{
    GLCalls& gl = GLCalls::current();
    const double dx = std::cos(azimuth) * width / 2, dy = std::sin(azimuth) * width / 2;
    gl.vertex3d(x - dx, y - dy, top);
    gl.vertex3d(x + dx, y + dy, top);
    gl.vertex3d(x + dx, y + dy, bottom);
    gl.vertex3d(x - dx, y - dy, bottom);
}

} // namespace Velmora
