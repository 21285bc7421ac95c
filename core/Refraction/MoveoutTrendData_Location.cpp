#include "Refraction/MoveoutTrendData_Location.h"

#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/RecordCheck.h"

#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "Refraction/moveouttrenddata";

} // namespace

MoveoutTrendData_Location::MoveoutTrendData_Location() = default;

MoveoutTrendData_Location::MoveoutTrendData_Location(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer || record_bytesLeft(*buffer) < 8 || buffer->getInt32() != Magic)
        return;
    const int32_t version = buffer->getInt32();
    if (version != Version && version != VersionPlain) {
        Errors::handle("Bad version", __LINE__, kSource);
        return;
    }
    const uint64_t fixed = version == Version ? 8 * 4 + 2 + 4 : 8 * 2 + 4;
    if (record_bytesLeft(*buffer) < fixed) {
        Errors::handle("Bad length", __LINE__, kSource);
        return;
    }
    m_x = buffer->getDouble();
    m_y = buffer->getDouble();
    if (version == Version) {
        m_azimuth = buffer->getDouble();
        m_azimuthMagnitude = buffer->getDouble();
        m_useAzimuth = buffer->getInt16() != 0;
    }
    const int32_t count = buffer->getInt32();
    if (count < 0 || !record_fits(*buffer, count, 16)) {
        Errors::handle("Bad length", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const double offset = buffer->getDouble();
        const double time = buffer->getDouble();
        add(offset, time);
    }
}

void MoveoutTrendData_Location::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(m_x);
    buffer->putDouble(m_y);
    buffer->putDouble(m_azimuth);
    buffer->putDouble(m_azimuthMagnitude);
    buffer->putInt16(m_useAzimuth ? 1 : 0);
    buffer->putInt32(static_cast<int32_t>(m_offsets.size()));
    for (size_t i = 0; i < m_offsets.size(); ++i) {
        buffer->putDouble(m_offsets[i]);
        buffer->putDouble(m_times[i]);
    }
}

void MoveoutTrendData_Location::add(double offset, double time)
{
    if (!(offset > 1) || !(time > 1))
        return;
    remove(offset, 5);
    size_t at = 0;
    while (at < m_offsets.size() && m_offsets[at] <= offset)
        ++at;
    m_offsets.insert(m_offsets.begin() + static_cast<std::ptrdiff_t>(at), offset);
    m_times.insert(m_times.begin() + static_cast<std::ptrdiff_t>(at), time);
}

void MoveoutTrendData_Location::remove(double offset, double tolerance)
{
    std::vector<double> offsets, times;
    for (size_t i = 0; i < m_offsets.size(); ++i)
        if (m_offsets[i] < offset - tolerance || m_offsets[i] > offset + tolerance) {
            offsets.push_back(m_offsets[i]);
            times.push_back(m_times[i]);
        }
    m_offsets.swap(offsets);
    m_times.swap(times);
}

double MoveoutTrendData_Location::getTime(double offset, double azimuth) const
{
    const size_t n = m_offsets.size();
    if (n == 0)
        return 0;
    const auto& x = m_offsets;
    const auto& t = m_times;
    double time;
    if (n == 1 || offset <= x[0]) {
        time = t[0] * offset / x[0];
    } else if (offset >= x[n - 1]) {
        time = t[n - 2] + (t[n - 1] - t[n - 2]) * (offset - x[n - 2]) / (x[n - 1] - x[n - 2]);
    } else {
        time = -9999;
        for (size_t i = 1; i < n; ++i)
            if (x[i - 1] <= offset && offset <= x[i])
                time = t[i - 1] + (t[i] - t[i - 1]) * (offset - x[i - 1]) / (x[i] - x[i - 1]);
    }
    if (m_useAzimuth)
        time += std::cos(m_azimuth - azimuth) * (offset * m_azimuthMagnitude / 10000);
    return time;
}

} // namespace Velmora
