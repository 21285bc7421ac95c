#pragma once

// Polygons the tests draw their edit and selection areas with.

#include "Shared/Geometry/Polygon.h"

#include <memory>

namespace QuandorTest {

// The axis-aligned rectangle from (x0, y0) to (x1, y1), corners counter-clockwise from (x0, y0).
inline std::shared_ptr<Velmora::Polygon> rectangle(double x0, double y0, double x1, double y1)
{
    auto p = std::make_shared<Velmora::Polygon>();
    p->add(x0, y0);
    p->add(x1, y0);
    p->add(x1, y1);
    p->add(x0, y1);
    return p;
}

} // namespace QuandorTest
