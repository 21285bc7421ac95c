/*
 * Holds one location's distance-time curve as two parallel arrays and interpolates times from it.
 * The constructor and add feed points in, and add keeps them sorted and more than 5 apart, which
 * getTime relies on for its segment search and its divisions. Velocities and delay times are
 * derived separately by computeVelocityDelayTime and go stale when points change, so it must be
 * called again after an edit.
 */
#include "Refraction/MoveoutTrendData_Location.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrendShared.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/Tools_Strings.h"

#include <cmath>

namespace Velmora {

namespace {
const char* const kFile = "Refraction/moveouttrenddata";
}

MoveoutTrendData_Location::MoveoutTrendData_Location() = default;

MoveoutTrendData_Location::MoveoutTrendData_Location(const std::shared_ptr<Buffer>& buffer)
{
    // Cleared first so that each early return leaves the location marked as failed; the flag is
    // set again once all points are in.
    m_readOk = false;
    int32_t version = 0;
    if (!moveoutTrend_openRecord(buffer, Magic, 1000, 1001, version, kFile))
        return;
    // Version 1001 has 38 fixed bytes after the header: x and y, azimuth and magnitude, a 2-byte
    // flag and the count. Version 1000 has 20, without the azimuth part.
    const uint64_t fixed = version == 1001 ? 16 + 16 + 2 + 4 : 16 + 4;
    if (record_bytesLeft(*buffer) < fixed) {
        Errors::handle("record ends early", __LINE__, kFile);
        return;
    }
    const double x = buffer->getDouble();
    const double y = buffer->getDouble();
    double azimuth = 0;
    double magnitude = 0;
    bool useAzimuth = false;
    if (version == 1001) {
        azimuth = buffer->getDouble();
        magnitude = buffer->getDouble();
        useAzimuth = buffer->getInt16() != 0;
    }
    const int32_t count = buffer->getInt32();
    if (!record_fits(*buffer, count, 16)) {
        Errors::handle("bad count", __LINE__, kFile);
        return;
    }
    // Members are assigned once the count has been accepted, so a rejected record leaves them at
    // their defaults.
    m_x = x;
    m_y = y;
    m_azimuth = azimuth;
    m_azimuthMagnitude = magnitude;
    m_useAzimuth = useAzimuth;
    for (int32_t i = 0; i < count; ++i) {
        const double offset = buffer->getDouble();
        const double time = buffer->getDouble();
        add(offset, time);
    }
    m_readOk = true;
}

void MoveoutTrendData_Location::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    // The order and widths must match what the constructor reads for version 1001; the azimuth
    // fields are written even when unused.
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
    // Written as negated comparisons so that NaN is rejected along with values of 1 or less. This
    // keeps the first offset nonzero for the division in getTime.
    if (!(offset > 1) || !(time > 1))
        return;
    // A new point replaces those within 5 of it: adding 102 drops an existing 100. Both arrays
    // then receive their value at the same index, which keeps the pairs aligned.
    remove(offset, 5);
    size_t at = 0;
    while (at < m_offsets.size() && m_offsets[at] <= offset)
        ++at;
    m_offsets.insert(m_offsets.begin() + static_cast<std::ptrdiff_t>(at), offset);
    m_times.insert(m_times.begin() + static_cast<std::ptrdiff_t>(at), time);
}

void MoveoutTrendData_Location::remove(double offset, double tolerance)
{
    prepTemp();
    m_offsets.clear();
    m_times.clear();
    for (size_t i = 0; i < m_tempOffsets.size(); ++i) {
        if (m_tempOffsets[i] < offset - tolerance || m_tempOffsets[i] > offset + tolerance) {
            m_offsets.push_back(m_tempOffsets[i]);
            m_times.push_back(m_tempTimes[i]);
        }
    }
}

void MoveoutTrendData_Location::remove_nearest(double offset)
{
    if (m_offsets.empty())
        return;
    size_t best = 0;
    for (size_t i = 1; i < m_offsets.size(); ++i)
        if (std::fabs(offset - m_offsets[i]) < std::fabs(offset - m_offsets[best]))
            best = i;
    m_offsets.erase(m_offsets.begin() + static_cast<std::ptrdiff_t>(best));
    m_times.erase(m_times.begin() + static_cast<std::ptrdiff_t>(best));
}

void MoveoutTrendData_Location::clear()
{
    m_offsets.clear();
    m_times.clear();
}

void MoveoutTrendData_Location::prepTemp()
{
    m_tempOffsets = m_offsets;
    m_tempTimes = m_times;
}

double MoveoutTrendData_Location::getTime(double offset, double azimuth)
{
    const size_t n = m_offsets.size();
    if (n == 0)
        return 0;
    const auto& x = m_offsets;
    const auto& t = m_times;
    double result = -9999;
    // Up to the first point, or with a single point at any offset, the curve is a straight line
    // through the origin. Past the last point the final segment is extended. With points (100, 50)
    // and (200, 80), offset 50 gives 25, 150 gives 65 and 300 gives 110.
    if (n == 1 || offset <= x[0]) {
        result = t[0] * offset / x[0];
    } else if (offset >= x[n - 1]) {
        result = t[n - 2] + (t[n - 1] - t[n - 2]) * (offset - x[n - 2]) / (x[n - 1] - x[n - 2]);
    } else {
        for (size_t i = 1; i < n; ++i)
            if (x[i - 1] <= offset && offset <= x[i])
                result = t[i - 1] + (t[i] - t[i - 1]) * (offset - x[i - 1]) / (x[i] - x[i - 1]);
    }
    if (m_useAzimuth)
        result += std::cos(m_azimuth - azimuth) * (offset * m_azimuthMagnitude / 10000);
    return result;
}

double MoveoutTrendData_Location::getVelocity(double offset, double azimuth)
{
    if (m_offsets.empty())
        return 5000;
    const double t1 = getTime(offset, azimuth);
    const double t2 = getTime(offset + 100, azimuth);
    if (t1 >= t2)
        return 5000;
    return 100 / (t2 - t1);
}

void MoveoutTrendData_Location::computeVelocityDelayTime()
{
    m_velocities.clear();
    m_delayTimes.clear();
    float xp = 0;
    float tp = 0;
    for (size_t i = 0; i < m_offsets.size(); ++i) {
        const double xi = m_offsets[i];
        const double ti = m_times[i];
        double v = 0;
        double d = 0;
        // Each segment runs from the previous point, the first from the origin. Its velocity is
        // the slope and its delay time half the time where the segment meets offset 0. Points
        // (100, 50) and (300, 100) give 2000 and 0, then 4000 and 12.5. Time steps of 0.1 or less
        // store zeros, so the results still line up with the points.
        if (std::fabs(ti - tp) > 0.1) {
            v = (xi - xp) * 1000 / (ti - tp);
            d = v != 0 ? (ti - xi * 1000 / v) * 0.5 : 0;
        }
        m_velocities.push_back(v);
        m_delayTimes.push_back(d);
        xp = static_cast<float>(xi);
        tp = static_cast<float>(ti);
    }
}

void MoveoutTrendData_Location::applyShifts(const std::shared_ptr<Gather>& gather)
{
    if (m_offsets.empty() || !gather)
        return;
    // Uses this curve alone for every trace, with no weighting by map position.
    moveoutTrend_shiftTraces(gather, WG::Distance,
                             [this](double offset, double azimuth) { return getTime(offset, azimuth); });
}

void MoveoutTrendData_Location::print(const std::string& label)
{
    for (size_t i = 0; i < m_offsets.size(); ++i)
        Errors::printLine(" MoveoutTrendData_Location::print  " + label + " " + std::to_string(i) + " "
                          + Tools_Strings::toStr(m_offsets[i], 6) + " " + Tools_Strings::toStr(m_times[i], 6));
}

} // namespace Velmora
