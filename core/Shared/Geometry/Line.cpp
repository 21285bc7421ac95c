/*
 * Keeps a segment by its end points, with length and angle derived from them by compute(). Moves
 * shift both ends alike, so the derived values stay valid without recomputing. Records are written
 * and read in the same field order, magic and version first.
 */
#include "Shared/Geometry/Line.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <cmath>
#include <numbers>

namespace {
const char* const kSource = "Shared/Geometry/Line.cpp";
}

namespace Velmora {

Line::Line(double x1, double y1, double x2, double y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2)
{
    compute();
}

Line::Line(const std::shared_ptr<Buffer>& buffer)
{
    // A record of another kind or version leaves the line (0,0)–(0,0) of length 0.
    if (!buffer)
        return;
    Buffer& b = *buffer;
    const uint64_t end = b.m_arrayLength;
    // The && stops at a wrong magic, so the version is then left unread and the cursor stands just
    // after the magic.
    const bool ours = b.getInt32() == Magic && b.getInt32() == Version;
    // A record cut short is said, unlike one of another kind.
    if (record_readPast(b, end)) {
        Errors::handle("record ends early", __LINE__, kSource);
        return;
    }
    if (!ours)
        return;
    m_x1 = b.getDouble();
    m_y1 = b.getDouble();
    m_x2 = b.getDouble();
    m_y2 = b.getDouble();
    if (record_readPast(b, end))
        Errors::handle("record ends early", __LINE__, kSource);
    compute();
}

void Line::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Buffer& b = *buffer;
    b.putInt32(Magic);
    b.putInt32(Version);
    b.putDouble(m_x1);
    b.putDouble(m_y1);
    b.putDouble(m_x2);
    b.putDouble(m_y2);
}

// Must run again after an end point is changed directly, since the moves and the positions by
// distance rely on the stored length or angle.
void Line::compute()
{
    const double dx = m_x2 - m_x1;
    const double dy = m_y2 - m_y1;
    m_length = std::sqrt(dx * dx + dy * dy);
    m_angle = std::atan2(dy, dx);
}

void Line::moveParallel(double fraction)
{
    // With (0,0) to (10,0), a fraction of 0.5 shifts by 5 and gives (5,0) to (15,0); a negative
    // fraction moves backwards.
    const double shift = fraction * m_length;
    const double dx = shift * std::cos(m_angle);
    const double dy = shift * std::sin(m_angle);
    m_x1 += dx;
    m_y1 += dy;
    m_x2 += dx;
    m_y2 += dy;
}

void Line::movePerp(double distance)
{
    const double direction = m_angle + std::numbers::pi / 2;
    const double dx = distance * std::cos(direction);
    const double dy = distance * std::sin(direction);
    m_x1 += dx;
    m_y1 += dy;
    m_x2 += dx;
    m_y2 += dy;
}

void Line::distanceFromLine(double x, double y)
{
    const double dx = m_x2 - m_x1;
    const double dy = m_y2 - m_y1;
    const double lengthSquared = dx * dx + dy * dy;
    // Compared with the squared length, hence 0.01 for a length of 0.1; this also keeps the
    // division below away from zero.
    if (lengthSquared < 0.01) {
        m_projection = 0.0;
        m_distance = std::hypot(x - m_x1, y - m_y1);
        return;
    }
    // For (0,0) to (10,0) and the point (12,3), the projection is 120 / 100 = 1.2, the foot lies
    // at (12,0) and the distance is 3.
    m_projection = ((x - m_x1) * dx + (y - m_y1) * dy) / lengthSquared;
    m_distance = std::hypot(x - (m_x1 + m_projection * dx), y - (m_y1 + m_projection * dy));
}

double Line::x_usingDistance(double d)
{
    // The 0.001 keeps a zero-length line finite.
    return m_x1 + d / (m_length + 0.001) * (m_x2 - m_x1);
}

// Must use the same divisor as x_usingDistance, or the point would leave the line.
double Line::y_usingDistance(double d)
{
    return m_y1 + d / (m_length + 0.001) * (m_y2 - m_y1);
}

} // namespace Velmora
