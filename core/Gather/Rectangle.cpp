/*
 * Sizes are plain corner differences, never normalised or clamped.
 */
#include "Gather/Rectangle.h"

namespace Velmora {

Rectangle::Rectangle(int x1_, int y1_, int x2_, int y2_) : x1(x1_), y1(y1_), x2(x2_), y2(y2_) {}

int32_t Rectangle::getArea() const
{
    // Swapped x corners make this negative: (5, 0)–(2, 4) gives -12.
    return (x2 - x1) * (y2 - y1);
}

void Rectangle::getSize(int* width, int* height) const
{
    // A null pointer skips that dimension.
    if (width)
        *width = x2 - x1;
    if (height)
        *height = y2 - y1;
}

void Rectangle::move(int dx, int dy)
{
    x1 += dx;
    x2 += dx;
    y1 += dy;
    y2 += dy;
}

} // namespace Velmora
