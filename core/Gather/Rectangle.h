#pragma once

#include <cstdint>

namespace Velmora {

// A plain integer rectangle (x1, y1) – (x2, y2); the fields start at 0.
class Rectangle {
public:
    Rectangle() = default;
    Rectangle(int x1, int y1, int x2, int y2);
    ~Rectangle() = default;

    int32_t getArea() const;
    void getSize(int* width, int* height) const;
    void move(int dx, int dy);

    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

} // namespace Velmora
