// The active shot of a surface-wave project, navigation between shots, and the interpolation of
// taper zones and picks between shots. Distances run between shot midpoints. None of these
// operations takes Mutex: they run on the window thread.

#include "SWI/SWI_Model.h"

#include "SWI/SWI_Model_Line_Interpolation.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Gather/Gather.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Geometry/Line.h"

#include <cmath>
#include <iostream>

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_model";

// Squared distance is enough for comparing shots and for the weights that use it directly, so
// callers take a square root only when they need a length.
double distance2(const SWI_Shot_Gather& g, double x, double y)
{
    const double dx = g.m_midpointEasting - x;
    const double dy = g.m_midpointNorthing - y;
    return dx * dx + dy * dy;
}
} // namespace

bool SWI_Model::hasPicks(int64_t id) const
{
    // Looks up with find so that asking about an unknown shot adds no entry; a list that exists
    // but is empty counts as unpicked.
    const auto it = PickLists.find(id);
    return it != PickLists.end() && !it->second->m_picks.empty();
}

// Linear scan over the shots that returns -9999 when none qualifies. The strict comparison keeps
// the first shot visited when two are equally near.
int64_t SWI_Model::nearestShot(double x, double y, bool onlyPicked)
{
    int64_t best = -9999;
    double bestDistance = 0;
    for (const auto& [id, g] : Gathers) {
        if (onlyPicked && !hasPicks(id))
            continue;
        const double d = distance2(*g, x, y);
        if (best == -9999 || d < bestDistance) {
            best = id;
            bestDistance = d;
        }
    }
    return best;
}

// The id must already be a key of Gathers, because operator[] would otherwise insert a null
// pointer and clone would be called through it. Both callers pass ids found by iterating over
// Gathers.
void SWI_Model::activate(int64_t id)
{
    ActiveID = id;
    ActiveGather = Gathers[id]->clone();
    // The two confirm calls must come before the lookups below: they create a missing entry, so
    // operator[] returns a real object and not a newly inserted null. The active list and zone are
    // shared with the maps, so edits through them reach the stored data.
    confirm_pick_list(id);
    confirm_taper_zone(id);
    ActivePickList = PickLists[id];
    ActiveTaperZone = TaperZones[id];
    interpolate_pick_list(ActiveGather->m_midpointEasting, ActiveGather->m_midpointNorthing);
}

void SWI_Model::select_active_using_midpoint_location(double x, double y, bool onlyPicked)
{
    // Clears the old selection first, so a project without shots ends with nothing active and not
    // with a stale shot.
    ActiveID = -9999;
    ActiveGather.reset();
    ActivePickList.reset();
    ActiveTaperZone.reset();
    // onlyPicked is a preference here: when no shot has picks, the search is repeated over all
    // shots.
    int64_t id = onlyPicked ? nearestShot(x, y, true) : -9999;
    if (id == -9999)
        id = nearestShot(x, y, false);
    if (id != -9999)
        activate(id);
}

void SWI_Model::mergeNeighbours(double radius)
{
    if (!ActiveGather || !ActiveGather->m_gather)
        return;
    const double x = ActiveGather->m_midpointEasting;
    const double y = ActiveGather->m_midpointNorthing;
    // Merges into the active gather each other shot strictly inside the radius, comparing squares.
    // A radius of 0 merges nothing, since no squared distance is below 0.
    for (const auto& [id, g] : Gathers)
        if (id != ActiveID && g->m_gather && distance2(*g, x, y) < radius * radius)
            ActiveGather->m_gather->merge(g->m_gather);
}

void SWI_Model::select_active_supergather_using_midpoint_location(double x, double y, double radius, bool onlyPicked)
{
    select_active_using_midpoint_location(x, y, onlyPicked);
    if (ActiveID != -9999)
        mergeNeighbours(radius);
}

void SWI_Model::active_navigate(SWI_Model_Navigate direction, bool skipPicked, bool onlyPicked, bool supergather,
                                double radius)
{
    if (!ActiveGather || Gathers.empty())
        return;
    // Copied before the search because activate replaces ActiveGather.
    const double ax = ActiveGather->m_midpointEasting;
    const double ay = ActiveGather->m_midpointNorthing;
    int64_t best = -9999;
    double bestDistance = 0;
    for (const auto& [id, g] : Gathers) {
        if (id == ActiveID)
            continue;
        const double dx = g->m_midpointEasting - ax;
        const double dy = g->m_midpointNorthing - ay;
        bool inDirection = false;
        switch (direction) {
        case SWI_Navigate_Up:
            // The larger component decides the direction: a shot 30 east and 40 north of the
            // active one is a candidate for Up, not for Right. A shot at the same midpoint is a
            // candidate for none.
            inDirection = dy > 0 && std::fabs(dx) < std::fabs(dy);
            break;
        case SWI_Navigate_Down:
            inDirection = dy < 0 && std::fabs(dx) < std::fabs(dy);
            break;
        case SWI_Navigate_Left:
            inDirection = dx < 0 && std::fabs(dx) > std::fabs(dy);
            break;
        case SWI_Navigate_Right:
            inDirection = dx > 0 && std::fabs(dx) > std::fabs(dy);
            break;
        }
        if (!inDirection)
            continue;
        // onlyPicked takes precedence; skipPicked is consulted only when onlyPicked is false.
        if (onlyPicked ? !hasPicks(id) : skipPicked && hasPicks(id))
            continue;
        const double d = dx * dx + dy * dy;
        if (best == -9999 || d < bestDistance) {
            best = id;
            bestDistance = d;
        }
    }
    // With no candidate in that direction the active shot stays as it is and no message is
    // emitted.
    if (best == -9999)
        return;
    activate(best);
    if (supergather)
        mergeNeighbours(radius);
    Messages->value_putInt32(Message, 2);
    emit message();
}

void SWI_Model::confirm_pick_list(int64_t id)
{
    // An existing list is left untouched. A new one is empty, so hasPicks still reports false for
    // the shot.
    if (!PickLists.count(id))
        PickLists[id] = std::make_shared<SWI_PickList>(id);
}

// Gives a shot without a taper zone one averaged from the existing zones, weighted by closeness.
// Fast and slow sides are averaged separately, so a zone with only one usable velocity still
// contributes that side. The InterpTaper fields keep the result of the last interpolation.
void SWI_Model::confirm_taper_zone(int64_t id)
{
    if (TaperZones.count(id)) {
        std::cout << "SWI_Model::confirm_taper_zone exists " << " shot_id " << id << std::endl;
        return;
    }
    const auto own = Gathers.find(id);
    TaperX = own != Gathers.end() ? own->second->m_midpointEasting : 0;
    TaperY = own != Gathers.end() ? own->second->m_midpointNorthing : 0;
    InterpTaper_FastCount = 0;
    InterpTaper_SlowCount = 0;
    // These defaults stand when no zone contributes. A velocity of -9999 fails the > 10 test
    // below, so a zone stored with defaults never feeds a later interpolation.
    InterpTaper_FastVelocity = -9999.0;
    InterpTaper_FastTime = 0.0;
    InterpTaper_SlowVelocity = -9999.0;
    InterpTaper_SlowTime = 200.0;
    // The tiny starting weights are negligible beside real ones and keep the divisors above zero.
    double fastWeight = 1e-20, fastVelocity = 0, fastTime = 0;
    double slowWeight = 1e-20, slowVelocity = 0, slowTime = 0;
    for (const auto& [zoneId, zone] : TaperZones) {
        const auto g = Gathers.find(zoneId);
        if (g == Gathers.end())
            continue;
        // Inverse-square weight, with the added 1 keeping it finite at zero distance. Zones 10 and
        // 20 away weigh about 9901 and 2494, so velocities of 300 and 500 average to about 340.
        const double w = 1000000 / (distance2(*g->second, TaperX, TaperY) + 1);
        if (zone->FastVelocity > 10) {
            ++InterpTaper_FastCount;
            fastWeight += w;
            fastVelocity += w * zone->FastVelocity;
            fastTime += w * zone->FastTime;
        }
        if (zone->SlowVelocity > 10) {
            ++InterpTaper_SlowCount;
            slowWeight += w;
            slowVelocity += w * zone->SlowVelocity;
            slowTime += w * zone->SlowTime;
        }
    }
    if (InterpTaper_FastCount > 0) {
        InterpTaper_FastVelocity = fastVelocity / fastWeight;
        InterpTaper_FastTime = fastTime / fastWeight;
    }
    if (InterpTaper_SlowCount > 0) {
        InterpTaper_SlowVelocity = slowVelocity / slowWeight;
        InterpTaper_SlowTime = slowTime / slowWeight;
    }
    std::cout << "SWI_Model::confirm_taper_zone interp " << " InterpTaper_FastVelocity " << InterpTaper_FastVelocity
              << " InterpTaper_FastTime " << InterpTaper_FastTime << " InterpTaper_SlowVelocity "
              << InterpTaper_SlowVelocity << " InterpTaper_SlowTime " << InterpTaper_SlowTime << std::endl;
    auto zone = std::make_shared<SWI_SimpleTaperZone>(id);
    zone->FastVelocity = InterpTaper_FastVelocity;
    zone->FastTime = InterpTaper_FastTime;
    zone->SlowVelocity = InterpTaper_SlowVelocity;
    zone->SlowTime = InterpTaper_SlowTime;
    // Once stored, an interpolated zone with usable velocities also contributes to zones created
    // later.
    TaperZones[id] = zone;
}

// Rebuilds the interpolated picks in two passes: the first finds the nearest picked shot, the
// second adds picks from shots less than twice as far away. If the nearest is at 30, shots below
// 60 contribute.
void SWI_Model::interpolate_pick_list(double x, double y)
{
    for (int mode = 0; mode <= 2; ++mode)
        InterpolatedPickList->clear(mode);
    InterpX = x;
    InterpY = y;
    double nearest = 1e10;
    for (const auto& [id, g] : Gathers) {
        if (!hasPicks(id))
            continue;
        const double d = std::sqrt(distance2(*g, x, y));
        // Shots within 10 of the point are left out of both passes, so the picks of a shot at the
        // point itself do not influence its own interpolation.
        if (d > 10 && d < nearest)
            nearest = d;
    }
    for (const auto& [id, g] : Gathers) {
        if (!hasPicks(id))
            continue;
        const double d = std::sqrt(distance2(*g, x, y));
        if (!(d > 10 && d < 2 * nearest))
            continue;
        // The weight is near 1 close by, 0.5 at a distance of 100 and 0.2 at 200; the floor keeps
        // it positive.
        const double w = std::max(1e-10, 10000 / (d * d + 10000));
        for (const auto& p : PickLists[id]->m_picks)
            InterpolatedPickList->spatial_interpolation_add(w, p->m_mode, p->m_frequency, p->m_velocity);
    }
    InterpolatedPickList->spatial_interpolation_finish();
}

// Returns the distance-weighted mean velocity of picks with the given mode and a frequency
// strictly within tolerance. The Velocity fields record the query and its outcome; -999 with
// VelocityValid false means no pick matched.
double SWI_Model::interpolate(double x, double y, int32_t mode, double frequency, double tolerance, bool excludeNear)
{
    VelocityValid = false;
    VelocityCount = 0;
    VelocityX = x;
    VelocityY = y;
    VelocityFrequency = frequency;
    VelocityTolerance = tolerance;
    VelocityResult = -999.0;
    double weights = 1e-30;
    double sum = 0;
    bool reported = false;
    for (const auto& [id, list] : PickLists) {
        const auto g = Gathers.find(id);
        if (g == Gathers.end()) {
            // Once per call, not once per list.
            if (!reported)
                Errors::ok(false, "BAD ID", __LINE__, Source);
            reported = true;
            continue;
        }
        const double e = std::sqrt(distance2(*g->second, x, y));
        if (excludeNear && !(e > 10))
            continue;
        // The weight is 1 at the point and 0.25 at a distance of 111. It applies per pick, so a
        // shot with two matching picks counts twice.
        const double w = std::max(1e-10, std::pow(111 / (e + 111), 2));
        for (const auto& p : list->m_picks) {
            if (p->m_mode == mode && std::fabs(p->m_frequency - frequency) < tolerance) {
                weights += w;
                sum += w * p->m_velocity;
                ++VelocityCount;
            }
        }
    }
    if (VelocityCount >= 1) {
        VelocityResult = sum / weights;
        VelocityValid = true;
    }
    return VelocityResult;
}

int32_t SWI_Model::line_interpolate(const std::shared_ptr<Line>& line, double fmin, double fmax,
                                    int32_t frequencyCount, double spacing)
{
    // Cleared before the checks, so rejected input leaves no results from an earlier line. Writing
    // the spacing test as a negation also rejects NaN.
    LineInterpolations.clear();
    if (!line || frequencyCount < 1 || !(spacing > 0))
        return 0;
    // Writing the line to a buffer and reading it back gives the model its own copy, so compute
    // does not touch the caller's line. The position must return to 0 before reading.
    auto buffer = Buffer::instance(100);
    line->serialize(buffer);
    buffer->m_position = 0;
    InterpolationLine = std::make_shared<Line>(buffer);
    InterpolationLine->compute();
    const double L = InterpolationLine->m_length;
    const double x1 = InterpolationLine->m_x1, y1 = InterpolationLine->m_y1;
    // Rows include both ends, and the step is shortened to fit the line exactly. A length of 95
    // with spacing 10 gives m = 9, 11 rows and a step of 9.5.
    const auto m = static_cast<int32_t>(L / spacing);
    const int32_t rows = m + 2;
    SWI_Model_Line_Interpolation shape;
    shape.StepDistance = L / (m + 1);
    shape.StepX = (InterpolationLine->m_x2 - x1) / (m + 1);
    shape.StepY = (InterpolationLine->m_y2 - y1) / (m + 1);
    // One frequency makes one column at fmin.
    shape.FrequencyStep = frequencyCount > 1 ? (fmax - fmin) / (frequencyCount - 1) : 0.0;
    shape.FrequencyMin = fmin;
    for (int32_t mode = 0; mode <= 3; ++mode) {
        // Each mode copies the common geometry but gets its own arrays, as shape's array pointers
        // are still null.
        auto li = std::make_shared<SWI_Model_Line_Interpolation>(shape);
        li->Mask = Array_Bool_2D::instance(rows, frequencyCount);
        li->Mask->clear(false);
        li->VelocitySum = Array_Float_2D::instance(rows, frequencyCount);
        li->WeightTotal = Array_Float_2D::instance(rows, frequencyCount);
        li->Velocity = Array_Float_2D::instance(rows, frequencyCount);
        for (const auto& a : {li->VelocitySum, li->WeightTotal, li->Velocity})
            a->clear(0.0f);
        LineInterpolations[mode] = li;
    }
    const double s2 = shape.StepDistance * shape.StepDistance;
    for (int32_t r = 0; r < rows; ++r) {
        const double px = x1 + r * shape.StepX;
        const double py = y1 + r * shape.StepY;
        for (const auto& [id, list] : PickLists) {
            const auto g = Gathers.find(id);
            if (list->m_picks.size() < 2 || g == Gathers.end())
                continue;
            const double v = distance2(*g->second, px, py);
            // The negated comparison also drops a NaN distance, which would otherwise spread into
            // the sums.
            if (!(v < 1e20))
                continue;
            // The weight is 1 at the shot and 0.5 one row step away, so a finer spacing makes the
            // influence more local.
            const double w = s2 / (v + s2);
            for (int32_t j = 0; j < frequencyCount; ++j) {
                const double f = fmin + j * shape.FrequencyStep;
                for (int32_t mode = 0; mode <= 3; ++mode) {
                    // The outcome is read from the list's m_interp fields, so it has to be used
                    // before the next call on the same list.
                    list->interpolate(mode, f);
                    // A frequency too far from the picks is left out: with a step of 0.5,
                    // m_interpDistance must be below 2.
                    if (!list->m_interpValid || !(list->m_interpDistance < 4 * shape.FrequencyStep))
                        continue;
                    auto& li = *LineInterpolations[mode];
                    const auto weight = static_cast<float>(w * list->m_interpWeight);
                    li.Mask->m_data[r][j] = true;
                    li.HasData = true;
                    li.VelocitySum->m_data[r][j] += static_cast<float>(list->m_interpVelocity) * weight;
                    li.WeightTotal->m_data[r][j] += weight;
                }
            }
        }
    }
    // Sums become averages only after all shots have been added. Cells outside the mask have zero
    // weight and keep velocity 0, avoiding a division of zero by zero.
    for (auto& [mode, li] : LineInterpolations)
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t j = 0; j < frequencyCount; ++j)
                if (li->Mask->m_data[r][j])
                    li->Velocity->m_data[r][j] = li->VelocitySum->m_data[r][j] / li->WeightTotal->m_data[r][j];
    return 3;
}

} // namespace Velmora
