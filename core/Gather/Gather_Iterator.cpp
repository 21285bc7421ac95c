/*
 * Steps through a gather's traces and turns raw header slots into named values, geometry and an
 * accept or reject decision. Construction resolves the header names to slots; the optional prepare
 * calls then set the offset and polygon filters, and they belong before the first step because a
 * trace is tested as it is loaded. Each step advances the index, loads the trace, derives its
 * geometry, runs the derived class's hook and applies the filters, repeating until a trace passes
 * or the gather ends. The results sit in shared members that the next step overwrites, so callers
 * must copy what they want to keep.
 */
#include "Gather/Gather_Iterator.h"

#include "Shared/Base/DT_Strings.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Geometry/Polygon.h"

#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/gather";

// Attribute keys of the delay-time name table.

} // namespace

Gather_Iterator::Gather_Iterator(std::shared_ptr<Gather> gather) : m_gather(std::move(gather))
{
    // These four arrays have no initialiser in the class, so they must be filled before anything
    // else: an entry the lookup does not reach would otherwise be read as an arbitrary slot.
    // Without a gather or dictionary every slot stays missing.
    m_slotShotDelayTime.fill(Missing);
    m_slotShotVelocity.fill(Missing);
    m_slotStationDelayTime.fill(Missing);
    m_slotStationVelocity.fill(Missing);
    if (m_gather && m_gather->m_dictionary)
        lookUpSlots();
}

Gather_Iterator::~Gather_Iterator() = default;

std::shared_ptr<Gather_Iterator> Gather_Iterator::instance(std::shared_ptr<Gather> gather)
{
    return std::make_shared<Gather_Iterator>(std::move(gather));
}

// Needs a gather with a dictionary, which the constructor checks. The lookups create nothing, so
// building an iterator never grows the dictionary.
void Gather_Iterator::lookUpSlots()
{
    GatherDictionary& d = *m_gather->m_dictionary;

    m_slotTraceBranch = d.index_if_exists(WG::Trace, WG::Branch);
    m_slotTracePick = d.index_if_exists(WG::Trace, WG::Pick_User);
    m_slotTraceKilled = d.index_if_exists(WG::Trace, WG::Killed);

    m_slotStationKilled = d.index_if_exists(WG::Station, WG::Killed);
    m_slotStationID = d.index_if_exists(WG::Station, WG::StationID);
    m_slotStationX = d.index_if_exists(WG::Station, WG::Easting);
    m_slotStationY = d.index_if_exists(WG::Station, WG::Northing);
    m_slotStationZ = d.index_if_exists(WG::Station, WG::Elevation);
    m_slotStationDepth = d.index_if_exists(WG::Station, WG::Depth);
    m_slotStationLine = d.index_if_exists(WG::Station, WG::LineNumber);
    m_slotStationPoint = d.index_if_exists(WG::Station, WG::PointNumber);
    m_slotStationPointIndex = d.index_if_exists(WG::Station, WG::PointIndex);
    m_slotStationUpholeCorrection = d.index_if_exists(WG::Station, WG::Correction_Uphole);
    m_slotStationWaterBottomCorrection = d.index_if_exists(WG::Station, WG::Correction_WaterBottom);

    m_slotShotKilled = d.index_if_exists(WG::Shot, WG::Killed);
    m_slotShotID = d.index_if_exists(WG::Shot, WG::ShotID);
    m_slotShotX = d.index_if_exists(WG::Shot, WG::Easting);
    m_slotShotY = d.index_if_exists(WG::Shot, WG::Northing);
    m_slotShotZ = d.index_if_exists(WG::Shot, WG::Elevation);
    m_slotShotDepth = d.index_if_exists(WG::Shot, WG::Depth);
    m_slotShotUphole = d.index_if_exists(WG::Shot, WG::Uphole);
    m_slotShotLine = d.index_if_exists(WG::Shot, WG::LineNumber);
    m_slotShotPoint = d.index_if_exists(WG::Shot, WG::PointNumber);
    m_slotShotPointIndex = d.index_if_exists(WG::Shot, WG::PointIndex);
    m_slotShotUpholeCorrection = d.index_if_exists(WG::Shot, WG::Correction_Uphole);
    m_slotShotWaterBottomCorrection = d.index_if_exists(WG::Shot, WG::Correction_WaterBottom);

    const DT_Strings& names = DT_Strings::singleton();

    // Branch 0 carries only the velocity above the first refractor.
    m_slotShotVelocity[0] = d.index_if_exists(WG::Shot, names.name(DT_Key::Velocity, 0));
    m_slotStationVelocity[0] = d.index_if_exists(WG::Station, names.name(DT_Key::Velocity, 0));

    // The branch count is the end of the unbroken run of complete branches from 1. The search
    // stops at the last branch the name table knows, so that no iterator asks for a name that
    // does not exist (each such request would be a report, and reports end the process).
    for (int32_t b = 1; b <= LastNamedBranch; ++b) {
        const std::string delayTime = names.name(DT_Key::DelayTime, b);
        const std::string velocity = names.name(DT_Key::Velocity, b);
        const int32_t shotDelay = d.index_if_exists(WG::Shot, delayTime);
        const int32_t stationDelay = d.index_if_exists(WG::Station, delayTime);
        const int32_t shotVelocity = d.index_if_exists(WG::Shot, velocity);
        const int32_t stationVelocity = d.index_if_exists(WG::Station, velocity);
        // The test comes before any of the four slots is stored, so an incomplete branch leaves no
        // partial entry. With branches 1, 2 and 4 complete but 3 lacking its station velocity, the
        // count is 2 and branch 4 is never looked up.
        if (shotDelay < 0 || stationDelay < 0 || shotVelocity < 0 || stationVelocity < 0)
            break;
        m_slotShotDelayTime[b] = shotDelay;
        m_slotStationDelayTime[b] = stationDelay;
        m_slotShotVelocity[b] = shotVelocity;
        m_slotStationVelocity[b] = stationVelocity;
        m_branchCount = b;
    }
}

void Gather_Iterator::prepareOffsetRangeOptions(std::shared_ptr<DataStore> options)
{
    if (!options) {
        Errors::handle("Bad options", __LINE__, kSource);
        return;
    }
    const int32_t mode = options->value_getInt32(WG::Offset_Method, 0);
    // Both flags come from one value, so they cannot be on together; any mode other than 1 or 2
    // switches the offset filter off.
    m_offsetInside = mode == 1;
    m_offsetOutside = mode == 2;
    m_minOffset = options->value_getDouble_Range(WG::MinOffset, 0.0, 0.0, 100000.0);
    m_maxOffset = options->value_getDouble_Range(WG::MaxOffset, 0.0, 0.0, 100000.0);
}

void Gather_Iterator::preparePolygonOptions(std::shared_ptr<Polygon> polygon, std::shared_ptr<DataStore> options)
{
    // The polygon is replaced before any check, so passing null drops the previous one while the
    // inside and outside flags keep their values.
    m_polygon = std::move(polygon);
    if (!m_polygon || m_polygon->size() < 3)
        return;
    if (!options) {
        Errors::handle("Bad options", __LINE__, kSource);
        return;
    }
    const int32_t shot = options->value_getInt32(WG::Polygon_ShotMethod, 0);
    const int32_t station = options->value_getInt32(WG::Polygon_StationMethod, 0);
    const int32_t mid = options->value_getInt32(WG::Polygon_CdpMethod, 0);
    m_shotInside = shot == 1;
    m_shotOutside = shot == 2;
    m_stationInside = station == 1;
    m_stationOutside = station == 2;
    m_midInside = mid == 1;
    m_midOutside = mid == 2;
}

// With three traces of which the middle one is rejected, successive calls give true at index 0,
// true at index 2, then false. After the end the members still hold the last trace loaded, which
// may be a rejected one.
bool Gather_Iterator::next()
{
    if (!m_gather)
        return false;
    const int count = m_gather->traceCount();
    while (true) {
        ++m_index;
        if (m_index >= count)
            return false;
        checkStuff();
        if (m_accepted)
            return true;
    }
}

// A negative slot means the gather lacks the header, and the caller's default is returned without
// touching the trace. Otherwise the current trace must already be loaded.
double Gather_Iterator::readDouble(int32_t slot, double missing)
{
    return slot < 0 ? missing : m_trace->getHeader_Double(slot);
}

int32_t Gather_Iterator::readInt32(int32_t slot, int32_t missing)
{
    return slot < 0 ? missing : m_trace->getHeader_Int32(slot);
}

bool Gather_Iterator::polygonFiltersUsable()
{
    // Filters set from one polygon stay when a later call hands over none; without a polygon
    // to test against they cannot apply.
    return m_polygon && m_polygon->size() >= 3;
}

// Can also be called directly after setting the index. An index out of range leaves the trace
// unaccepted and the statics sum 0, but the other values remain those of the trace loaded before.
void Gather_Iterator::checkStuff()
{
    m_accepted = false;
    m_staticsSum = 0;
    if (!m_gather || m_index < 0 || m_index >= m_gather->traceCount())
        return;

    m_trace = m_gather->getTrace(m_index, false);

    m_pick = readDouble(m_slotTracePick, Missing);
    m_branch = readInt32(m_slotTraceBranch, Missing);
    m_traceKilled = readInt32(m_slotTraceKilled, 0) != 0;

    m_shotKilled = readInt32(m_slotShotKilled, 0) != 0;
    m_shotID = readInt32(m_slotShotID, Missing);
    m_shotX = readDouble(m_slotShotX, Missing);
    m_shotY = readDouble(m_slotShotY, Missing);
    m_shotZ = readDouble(m_slotShotZ, Missing);
    // Depths, uphole values and corrections default to 0 so that an absent header adds nothing to
    // the sums below, whereas absent IDs and coordinates take the -9999 marker.
    m_shotDepth = readDouble(m_slotShotDepth, 0.0);
    m_shotUphole = readDouble(m_slotShotUphole, 0.0);
    m_shotLine = readInt32(m_slotShotLine, Missing);
    m_shotPoint = readInt32(m_slotShotPoint, Missing);
    m_shotPointIndex = readInt32(m_slotShotPointIndex, 1);
    m_shotUpholeCorrection = readDouble(m_slotShotUpholeCorrection, 0.0);
    m_shotWaterBottomCorrection = readDouble(m_slotShotWaterBottomCorrection, 0.0);

    m_stationKilled = readInt32(m_slotStationKilled, 0) != 0;
    m_stationID = readInt32(m_slotStationID, Missing);
    m_stationX = readDouble(m_slotStationX, Missing);
    m_stationY = readDouble(m_slotStationY, Missing);
    m_stationZ = readDouble(m_slotStationZ, Missing);
    m_stationDepth = readDouble(m_slotStationDepth, 0.0);
    m_stationLine = readInt32(m_slotStationLine, Missing);
    m_stationPoint = readInt32(m_slotStationPoint, Missing);
    m_stationPointIndex = readInt32(m_slotStationPointIndex, 1);
    m_stationUpholeCorrection = readDouble(m_slotStationUpholeCorrection, 0.0);
    m_stationWaterBottomCorrection = readDouble(m_slotStationWaterBottomCorrection, 0.0);

    // Runs over all ten places, not just the branches found, so places without a slot read 0.
    // Delay time 0 is among them, as the lookup fills no slot for it.
    for (int32_t b = 0; b < BranchSlots; ++b) {
        m_shotDelayTime[b] = readDouble(m_slotShotDelayTime[b], 0.0);
        m_shotVelocity[b] = readDouble(m_slotShotVelocity[b], 0.0);
        m_stationDelayTime[b] = readDouble(m_slotStationDelayTime[b], 0.0);
        m_stationVelocity[b] = readDouble(m_slotStationVelocity[b], 0.0);
    }

    m_staticsSum = m_shotUpholeCorrection + m_shotWaterBottomCorrection + m_stationUpholeCorrection +
                   m_stationWaterBottomCorrection;
    m_dx = m_stationX - m_shotX;
    m_dy = m_stationY - m_shotY;
    // Depth is taken off each elevation first. A station at 100 with depth 0 and a shot at 120
    // with depth 15 give 100 - 105 = -5.
    m_dz = (m_stationZ - m_stationDepth) - (m_shotZ - m_shotDepth);
    // Horizontal only, unlike the distance below, which includes the height difference: dx 300 and
    // dy 400 give an offset of 500 whatever dz is.
    m_offset = std::sqrt(m_dx * m_dx + m_dy * m_dy);
    m_distance = std::sqrt(m_dz * m_dz + m_dx * m_dx + m_dy * m_dy);
    // In radians from the positive x axis towards positive y, within -pi to pi; this is not a
    // compass bearing from north.
    m_azimuth = std::atan2(m_dy, m_dx);
    m_midX = (m_stationX + m_shotX) * 0.5;
    m_midY = (m_stationY + m_shotY) * 0.5;
    // Only recorded: no filter below looks at it, so killed traces are still returned and the
    // caller must test the flag.
    m_killed = m_traceKilled || m_shotKilled || m_stationKilled;

    // Placed after all derived values are set, so an override can use them, and any change it
    // makes to the offset or coordinates affects the filters. It also runs for traces that are
    // then rejected.
    extra();

    if (m_offsetInside && (m_offset < m_minOffset || m_offset > m_maxOffset))
        return;
    // The limits themselves pass in both modes. For 100 to 500, offsets 100 and 500 are kept
    // either way, 300 only by the inside mode and 600 only by the outside mode.
    if (m_offsetOutside && m_minOffset < m_offset && m_offset < m_maxOffset)
        return;

    if (polygonFiltersUsable()) {
        // True means the trace is dropped. With neither flag set the polygon is not consulted,
        // which saves the containment test for positions that are not filtered.
        const auto rejects = [this](bool inside, bool outside, double x, double y) {
            if (!inside && !outside)
                return false;
            const bool contained = m_polygon->contains(x, y);
            return (inside && !contained) || (outside && contained);
        };
        // The three tests combine as a logical and: a trace whose shot passes is still dropped
        // when its station or midpoint fails an active filter.
        if (rejects(m_shotInside, m_shotOutside, m_shotX, m_shotY))
            return;
        if (rejects(m_stationInside, m_stationOutside, m_stationX, m_stationY))
            return;
        if (rejects(m_midInside, m_midOutside, m_midX, m_midY))
            return;
    }

    // Reached only when no filter has returned early, so the flag set to false at the top stands
    // for every rejection.
    m_accepted = true;
}

} // namespace Velmora
