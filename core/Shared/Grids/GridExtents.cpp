/*
 * Projects survey points onto axes turned by the chosen angle, tracks their range along each axis,
 * and derives node counts and world positions from that range. Points go through the forward
 * rotation in addp, and getX and getY apply its inverse. The node counts are a snapshot taken by
 * setBinSizes, so points added later do not change them until it is called again.
 */
#include "Shared/Grids/GridExtents.h"

#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Shared/grids";
}

GridExtents::GridExtents() : m_u(Bounds::instance()), m_v(Bounds::instance()) {}

bool GridExtents::valid() const
{
    return m_u->m_valid && m_v->m_valid;
}

// Assigns into the existing Bounds objects, so anyone sharing the pointers sees the reset. Angle,
// margin and bin sizes are kept.
void GridExtents::clear()
{
    *m_u = Bounds();
    *m_v = Bounds();
    m_countU = 0;
    m_countV = 0;
}

void GridExtents::setAngle(double radians)
{
    m_angle = radians;
    m_cos = std::cos(radians);
    m_sin = std::sin(radians);
    // The ranges gathered so far were projected with the previous angle and cannot be mixed with
    // new ones.
    clear();
}

void GridExtents::setBuffer(double buffer)
{
    m_buffer = std::max(buffer, 0.01);
    clear();
}

// At 90 degrees the point (3, 5) becomes u = 5, v = -3, and getX and getY would turn that back
// into 3 and 5.
void GridExtents::addp(double x, double y)
{
    m_u->expand(x * m_cos + y * m_sin);
    m_v->expand(y * m_cos - x * m_sin);
}

// The margin is a square along x and y, not along u and v, so all four corners are needed: at 45
// degrees a margin of 10 widens u by about 14.1.
void GridExtents::add(double x, double y)
{
    const double b = m_buffer;
    addp(x - b, y - b);
    addp(x - b, y + b);
    addp(x + b, y - b);
    addp(x + b, y + b);
}

void GridExtents::add(const std::shared_ptr<Table>& table)
{
    if (!table || !table->column_exists(WG::Easting) || !table->column_exists(WG::Northing))
        return;
    const int64_t cx = table->column_index(WG::Easting, DataType::Float64);
    const int64_t cy = table->column_index(WG::Northing, DataType::Float64);
    const int64_t ck = table->column_index(WG::Killed, DataType::Int64);
    const uint64_t rows = table->row_count();
    for (uint64_t r = 0; r < rows; ++r) {
        if (table->getInt64(r, ck) == 1)
            continue;
        add(table->getDouble(r, cx), table->getDouble(r, cy));
    }
}

void GridExtents::setBinSizes(double du, double dv)
{
    m_binSizeU = std::max(du, 0.1);
    m_binSizeV = std::max(dv, 0.1);
    if (!valid()) {
        m_countU = 0;
        m_countV = 0;
        return;
    }
    // The added 1 counts the node at the start: a range of 1000 with bins of 100 gives 11 nodes.
    m_countU = ModelGrid::truncate((m_u->m_max - m_u->m_min) / m_binSizeU) + 1;
    m_countV = ModelGrid::truncate((m_v->m_max - m_v->m_min) / m_binSizeV) + 1;
}

double GridExtents::getX(int32_t i, int32_t j) const
{
    const double u = m_u->m_min + i * m_binSizeU;
    const double v = m_v->m_min + j * m_binSizeV;
    return u * m_cos - v * m_sin;
}

double GridExtents::getY(int32_t i, int32_t j) const
{
    const double u = m_u->m_min + i * m_binSizeU;
    const double v = m_v->m_min + j * m_binSizeV;
    return v * m_cos + u * m_sin;
}

double GridExtents::getOriginX() const
{
    if (!valid()) {
        Errors::handle("Invalid", __LINE__, kSource);
        return 0;
    }
    return getX(0, 0);
}

double GridExtents::getOriginY() const
{
    if (!valid()) {
        Errors::handle("Invalid", __LINE__, kSource);
        return 0;
    }
    return getY(0, 0);
}

} // namespace Velmora
