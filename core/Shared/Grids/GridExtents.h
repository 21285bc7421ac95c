#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Bounds;
class Table;

// The rotated bounding box of survey points, with a margin around every point and a bin grid
// laid over it, from which a new model grid is made. Set the angle and the margin first (each
// empties the extents), then add the points, then set the bin sizes.
class GridExtents {
public:
    GridExtents();

    bool valid() const;
    void clear();
    void setAngle(double radians);
    void setBuffer(double buffer);
    void addp(double x, double y);
    void add(double x, double y);
    // The live rows of a table with "Easting" and "Northing" (only Killed 1 excludes a row).
    void add(const std::shared_ptr<Table>& table);
    void setBinSizes(double du, double dv);

    double getX(int32_t i, int32_t j) const;
    double getY(int32_t i, int32_t j) const;
    // Node (0, 0); an extent without points reports "Invalid" and gives 0.
    double getOriginX() const;
    double getOriginY() const;

    std::shared_ptr<Bounds> m_u;
    std::shared_ptr<Bounds> m_v;
    double m_angle = 0;
    double m_cos = 1;
    double m_sin = 0;
    double m_buffer = 10;
    double m_binSizeU = 100;
    double m_binSizeV = 100;
    int32_t m_countU = 0;
    int32_t m_countV = 0;
};

} // namespace Velmora
