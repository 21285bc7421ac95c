/*
 * Stores a horizon's name, event and colour as a binary record, and edits the time and sample
 * grids attached to it. The reading constructor and serialize share one field order, so a change
 * to either needs the same change in the other. The grids are not part of the record: they are
 * null after a read, and picks can be killed or converted only once they are attached.
 */
#include "Stack/Horizon_Old.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <functional>

namespace Velmora {

namespace {
constexpr const char* kSource = "Stack/stack";
}

Horizon_Old::Horizon_Old(const std::string& name, PickEvent event) : m_event(event), m_name(name) {}

Horizon_Old::Horizon_Old(std::shared_ptr<Buffer> buffer)
{
    // Turned to true after the last field only, so that every early return leaves the horizon
    // marked bad.
    m_readOk = false;
    if (!buffer)
        return;
    Buffer& b = *buffer;
    const RecordHead head = record_head(b, Magic, Version);
    if (head != RecordHead::Fits) {
        Errors::handle(head == RecordHead::BadMagic ? "Bad magic" : "Bad version", __LINE__, kSource);
        return;
    }
    if (record_bytesLeft(b) < 4) {
        Errors::handle("Bad horizon", __LINE__, kSource);
        return;
    }
    // Held in a local until the name and colours are known to fit, so a refused record keeps the
    // default event.
    const int32_t event = b.getInt32();
    // The name is an 8-byte length and its characters, followed by three 4-byte colours: "Top"
    // needs 8 + 3 + 12 = 23 bytes from here.
    int64_t length = 0;
    // Horizons are made with a name (the window asks for two characters or more): an empty or
    // negative length is a damaged one, whose colours would be read from the name's bytes.
    if (record_stringField(b, b.m_position, length) != RecordField::Fits || length <= 0
        || record_bytesLeftAt(b, b.m_position + 8 + static_cast<uint64_t>(length)) < 12) {
        Errors::handle("Bad horizon", __LINE__, kSource);
        return;
    }
    m_event = static_cast<PickEvent>(event);
    m_name = b.getStdString();
    m_red = b.getInt32();
    m_green = b.getInt32();
    m_blue = b.getInt32();
    m_readOk = true;
}

Horizon_Old::~Horizon_Old() = default;

void Horizon_Old::serialize(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(static_cast<int32_t>(m_event));
    buffer->putStdString(m_name);
    buffer->putInt32(m_red);
    buffer->putInt32(m_green);
    buffer->putInt32(m_blue);
}

bool Horizon_Old::killPick(int32_t ix, int32_t iy, int32_t halfWidth)
{
    if (!m_time)
        return false;
    const int32_t nx = m_time->m_length1;
    const int32_t ny = m_time->m_length2;
    // The square is clipped to the grid: ix 0 with halfWidth 1 clears columns 0 and 1.
    for (int32_t jx = std::max(ix - halfWidth, 0); jx <= std::min(ix + halfWidth, nx - 1); ++jx)
        for (int32_t jy = std::max(iy - halfWidth, 0); jy <= std::min(iy + halfWidth, ny - 1); ++jy) {
            m_time->m_data[jx][jy] = Missing;
            // The sample grid may be absent or smaller than the time grid, so it has its own
            // limits.
            if (m_sample && jx < m_sample->m_length1 && jy < m_sample->m_length2)
                m_sample->m_data[jx][jy] = Missing;
        }
    return true;
}

void Horizon_Old::updateSampleFromTime(float time0, float digi)
{
    // With time0 100 and digi 4, a time of 180 becomes sample 20; times before time0 become
    // Missing.
    convert(m_time, m_sample, [time0, digi](float t) { return t >= time0 ? (t - time0) / digi : Missing; });
}

void Horizon_Old::updateTimeFromSample(float time0, float digi)
{
    convert(m_sample, m_time, [time0, digi](float s) { return s > 0 ? s * digi + time0 : Missing; });
}

void Horizon_Old::convert(const std::shared_ptr<Array_Float_2D>& from, const std::shared_ptr<Array_Float_2D>& to,
                          const std::function<float(float)>& rule)
{
    // Nothing unless the horizon has both grids; the time grid's nodes are walked.
    if (!m_time || !m_sample)
        return;
    const int32_t nx = std::min(from->m_length1, to->m_length1);
    const int32_t ny = std::min(from->m_length2, to->m_length2);
    for (int32_t ix = 0; ix < nx; ++ix)
        for (int32_t iy = 0; iy < ny; ++iy)
            to->m_data[ix][iy] = rule(from->m_data[ix][iy]);
}

} // namespace Velmora
