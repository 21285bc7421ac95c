/*
 * Edits one shot's picks, answers velocity queries between them and moves them to and from a
 * buffer. interpolate gathers the picks of one mode into a local vector, so it neither needs nor
 * changes the order of the list. Spatial interpolation takes two phases: contributions build up in
 * sums held by the picks, and the velocities count only once spatial_interpolation_finish has run.
 * Reading validates the count before it reserves memory, and fills the place of a damaged record
 * with a default pick.
 */
#include "SWI/SWI_PickList.h"

#include "SWI/SWI_Pick.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

void SWI_PickList::add(int mode, double frequency, double velocity)
{
    // Removing first keeps near-duplicates out: adding 10.0 Hz drops a pick of the mode at 10.001
    // Hz but leaves one at 10.003 Hz.
    remove(mode, frequency, 0.002);
    m_picks.push_back(std::make_shared<SWI_Pick>(mode, frequency, velocity));
    sort();
}

void SWI_PickList::remove(int mode, double frequency, double tolerance)
{
    // Walks from the back, so that an erase shifts only picks already visited and no index is
    // skipped.
    for (size_t i = m_picks.size(); i-- > 0;) {
        const auto& p = m_picks[i];
        if (p->m_mode == mode && std::fabs(p->m_frequency - frequency) < tolerance)
            m_picks.erase(m_picks.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void SWI_PickList::clear(int mode)
{
    std::erase_if(m_picks, [mode](const std::shared_ptr<SWI_Pick>& p) { return p->m_mode == mode; });
}

void SWI_PickList::sort()
{
    std::sort(m_picks.begin(), m_picks.end(), swi_pick_sort_function);
}

void SWI_PickList::interpolate(int mode, double frequency)
{
    // Stays false on the early return below, where the velocity, distance and weight still hold an
    // earlier call's values.
    m_interpValid = false;
    m_interpMode = mode;
    m_interpFrequency = frequency;
    std::vector<std::shared_ptr<SWI_Pick>> picks;
    for (const auto& p : m_picks)
        if (p->m_mode == mode)
            picks.push_back(p);
    if (picks.size() < 2)
        return;
    // Needed because spatial_interpolation_add appends picks without sorting the list.
    std::sort(picks.begin(), picks.end(), swi_pick_sort_function);
    const auto& first = picks.front();
    const auto& last = picks.back();
    m_interpInside = true;
    m_interpDistance = 0;
    m_interpWeight = 1.0;
    size_t lo = 0;
    if (frequency <= first->m_frequency) {
        m_interpInside = false;
        m_interpDistance = first->m_frequency - frequency;
    } else if (frequency >= last->m_frequency) {
        m_interpInside = false;
        m_interpDistance = frequency - last->m_frequency;
        lo = picks.size() - 2;
    } else {
        // Stops at the segment whose upper pick lies above the frequency; the size test keeps lo +
        // 1 a valid index. With picks at 5, 10 and 20 Hz and a query at 10, lo moves to 1 and the
        // segment 10 to 20 returns the pick's own velocity.
        while (lo + 2 < picks.size() && !(picks[lo + 1]->m_frequency > frequency))
            ++lo;
    }
    const auto& a = picks[lo];
    const auto& b = picks[lo + 1];
    m_interpVelocity =
        a->m_velocity + (b->m_velocity - a->m_velocity) * (frequency - a->m_frequency) / (b->m_frequency - a->m_frequency);
    m_interpValid = true;
    if (m_interpDistance > 0.001) {
        // The weight falls with the square of the distance: 1 Hz beyond the end pick gives 1/4, 5
        // Hz gives 1/36.
        const double w = 1.0 / (m_interpDistance + 1.0);
        m_interpWeight = w * w;
    }
}

void SWI_PickList::spatial_interpolation_add(double weight, int mode, double frequency, double velocity)
{
    std::shared_ptr<SWI_Pick> nearest;
    double best = 0.25;
    for (const auto& p : m_picks) {
        if (p->m_mode != mode)
            continue;
        const double d = std::fabs(p->m_frequency - frequency);
        // The strict comparison keeps the earlier pick on equal distance, and a pick exactly 0.25
        // Hz away does not qualify.
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    // A new pick fixes the frequency for later contributions that join it; its velocity is
    // provisional, since only the sums decide the result.
    if (!nearest) {
        nearest = std::make_shared<SWI_Pick>(mode, frequency, velocity);
        m_picks.push_back(nearest);
    }
    nearest->m_weightSum += weight;
    nearest->m_weightedSum += velocity * weight;
}

void SWI_PickList::spatial_interpolation_finish()
{
    // Weighted mean: 300 with weight 1 and 600 with weight 0.5 give 600 / 1.5 = 400. The starting
    // weight of 1e-20 is too small to matter there, and keeps the division defined for a pick
    // without contributions, which gets velocity 0.
    for (const auto& p : m_picks)
        p->m_velocity = p->m_weightedSum / p->m_weightSum;
    sort();
}

void SWI_PickList::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->putInt64(m_shotId);
    buffer->putInt32(static_cast<int32_t>(m_picks.size()));
    for (const auto& p : m_picks)
        p->serialize(buffer);
}

bool SWI_PickList::read(const std::shared_ptr<Buffer>& buffer)
{
    bool damageReported = false;
    return read(buffer, damageReported);
}

bool SWI_PickList::read(const std::shared_ptr<Buffer>& buffer, bool& damageReported)
{
    // Cleared before any test, so that a failed read leaves an empty list and not the former
    // picks.
    m_picks.clear();
    if (!buffer)
        return false;
    // The shot and the count must be there: read past the end they would be zeros, an empty list.
    if (record_bytesLeft(*buffer) < 12) {
        Errors::handle("bad count", __LINE__, "SWI/swi_analysis");
        return false;
    }
    m_shotId = buffer->getInt64();
    const int32_t count = buffer->getInt32();
    if (!record_fits(*buffer, count, SWI_Pick::RecordBytes)) {
        Errors::handle("bad count", __LINE__, "SWI/swi_analysis");
        return false;
    }
    m_picks.reserve(static_cast<size_t>(count));
    // A damaged pick is reported once, not once per pick: a whole damaged file would otherwise
    // reach the report limit.
    for (int32_t i = 0; i < count; ++i) {
        // Magic and version are read by position, leaving the cursor at the record's start, where
        // the SWI_Pick constructor expects it.
        const uint64_t at = buffer->m_position;
        const int32_t magic = buffer->getInt32(at);
        const int32_t version = buffer->getInt32(at + 4);
        if (magic == SWI_Pick::Magic && version == SWI_Pick::Version) {
            m_picks.push_back(std::make_shared<SWI_Pick>(buffer));
            continue;
        }
        if (!damageReported)
            Errors::handle(magic != SWI_Pick::Magic ? "Bad magic" : "bad version", __LINE__, "SWI/swi_analysis");
        damageReported = true;
        // The default pick (mode 0, 10 Hz, velocity 1000) keeps the list as long as the stored
        // count.
        m_picks.push_back(std::make_shared<SWI_Pick>());
        buffer->m_position = at + SWI_Pick::RecordBytes;
    }
    return true;
}

} // namespace Velmora
