/*
 * Estimates where a shot or station should lie by moving a trial position until the distances
 * implied by the picks agree with the distances to the far ends. recompute() validates its inputs,
 * records the misfits at the current position through initial_analysis(), then runs eight weighted
 * passes. Each pass selects the usable traces again at the moved position, finds an own delay per
 * branch and shifts the estimate by the weighted mean misfit vector. The selected lists share
 * their records with the pools, so a new selection overwrites the earlier one from the same pool.
 */
#include "DelayTime/DelayTimeGeometryAnalysis.h"

#include "DelayTime/Branch.h"
#include "Shared/Base/DT_Strings.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

void growPool(std::vector<std::shared_ptr<DTGA_Entry>>& pool, size_t size)
{
    while (pool.size() < size)
        pool.push_back(std::make_shared<DTGA_Entry>());
}

// How much farther from the far end the pick puts the trial position, for own delay D.
double misfit(const DTGA_Entry& e, double D)
{
    // Pick 500, far delay 20, D 30 and velocity 2000 give a distance of 900; with offset 850 the
    // misfit is 50. Times are in milliseconds.
    return (e.m_pick - e.m_otherDelayTime - D) * 0.001 * e.m_velocity - e.m_offset;
}

double residualDelay(const DTGA_Entry& e)
{
    // The own delay that would explain this pick exactly: pick 500, offset 850, velocity 2000 and
    // far delay 20 leave 500 - 425 - 20 = 55.
    return e.m_pick - 1000 * e.m_offset / e.m_velocity - e.m_otherDelayTime;
}

} // namespace

int32_t DelayTimeGeometryAnalysis::select(double x, double y, std::vector<std::shared_ptr<DTGA_Entry>>& pool,
                                          std::vector<std::shared_ptr<DTGA_Entry>>& used)
{
    used.clear();
    if (!m_gather || !m_model || !m_model->m_branch)
        return 0;
    auto& d = *m_gather->m_dictionary;
    auto& names = DT_Strings::singleton();
    const int32_t pickSlot = d.index_if_exists("Trace", m_pickName);
    if (pickSlot < 0)
        return 0;
    const int32_t fx = d.index_if_exists(m_otherPlane, "Easting");
    const int32_t fy = d.index_if_exists(m_otherPlane, "Northing");
    // Branches beyond those with column names carry no delay or velocity.
    std::vector<int32_t> farDelay(DT_Strings::BranchCount, -1), farVelocity(DT_Strings::BranchCount, -1);
    for (int32_t b = 1; b < DT_Strings::BranchCount; ++b) {
        farDelay[static_cast<size_t>(b)] = d.index_if_exists(m_otherPlane, names.name(DT_Key::DelayTime, b));
        farVelocity[static_cast<size_t>(b)] = d.index_if_exists(m_otherPlane, names.name(DT_Key::Velocity, b));
    }
    auto read = [](const std::shared_ptr<Trace>& t, int32_t slot) { return slot >= 0 ? t->getHeader_Double(slot) : 0.0; };

    const int count = m_gather->traceCount();
    growPool(pool, static_cast<size_t>(count) + 1);
    Branch& branch = *m_model->m_branch;
    int32_t maxB = 0;
    for (int i = 0; i < count; ++i) {
        auto trace = m_gather->getTrace(i, false);
        if (!trace)
            continue;
        const double xf = read(trace, fx);
        const double yf = read(trace, fy);
        const double dx = x - xf;
        const double dy = y - yf;
        const double offset = std::sqrt(dx * dx + dy * dy);
        // The branch depends on the midpoint and offset at the trial position, so a trace can
        // change branch, or drop out, from one pass to the next.
        const int32_t b = branch.getBranch((x + xf) / 2, (y + yf) / 2, offset);
        if (b < 1 || b >= DT_Strings::BranchCount)
            continue;
        const double pick = trace->getHeader_Double(pickSlot);
        // The negated test drops NaN picks as well as those below 10.
        if (!(pick >= 10))
            continue;
        // A far end without a velocity would turn every misfit into NaN: the trace is not used.
        const double velocity = read(trace, farVelocity[static_cast<size_t>(b)]);
        if (!(velocity > 0) || !std::isfinite(velocity))
            continue;
        // The next free record is the one at the current length of `used`, so skipped traces leave
        // no gaps and the same record is pushed below.
        DTGA_Entry& e = *pool[used.size()];
        e.m_branchNumber = b;
        e.m_pick = pick;
        e.m_velocity = velocity;
        e.m_otherDelayTime = read(trace, farDelay[static_cast<size_t>(b)]);
        e.m_otherX = xf;
        e.m_otherY = yf;
        e.m_trace = trace;
        e.m_misfitX = 0;
        e.m_misfitY = 0;
        e.m_offset = offset;
        // The angle points from the far end to the trial position, so a positive misfit pushes the
        // position away from the far end.
        e.m_azimuth = std::atan2(dy, dx);
        used.push_back(pool[used.size()]);
        maxB = std::max(maxB, b);
    }
    return maxB;
}

// Uses its own pool and list, so the vectors at the starting position survive the later passes. It
// reads m_x and m_y, which recompute() sets beforehand.
void DelayTimeGeometryAnalysis::initial_analysis()
{
    m_initialCount = 0;
    const int32_t maxB = select(m_x, m_y, m_initialPool, m_initialUsed);
    m_initialCount = static_cast<int32_t>(m_initialUsed.size());
    for (int32_t b = 1; b <= maxB; ++b) {
        double sum = 0, n = 0;
        for (const auto& e : m_initialUsed)
            if (e->m_branchNumber == b) {
                sum += residualDelay(*e);
                n += 1;
            }
        // The small term avoids 0/0 for a branch number below maxB that has no record.
        const double D = sum / (1e-10 + n);
        for (const auto& e : m_initialUsed)
            if (e->m_branchNumber == b) {
                const double dm = misfit(*e, D);
                e->m_misfitX = dm * std::cos(e->m_azimuth);
                e->m_misfitY = dm * std::sin(e->m_azimuth);
            }
    }
}

void DelayTimeGeometryAnalysis::recompute()
{
    m_shiftX = m_shiftY = 0;
    m_used.clear();
    m_usedCount = 0;
    // Becomes true only after all eight passes; each early return leaves it false with a message
    // explaining why.
    m_valid = false;

    if (!m_gather || m_gather->traceCount() < 1) {
        m_message = "No valid gather";
        return;
    }
    if (!m_model) {
        m_message = "No valid delay time model";
        return;
    }
    if (!m_model->m_branch || m_model->m_branch->maxValidBranch() < 1) {
        m_message = "Branch not valid";
        return;
    }
    m_plane = Tools_Gather::plane(m_gather);
    if (m_plane.empty()) {
        m_message = "Must be shot or station";
        return;
    }
    auto& d = *m_gather->m_dictionary;
    if (d.index_if_exists("Trace", m_pickName) < 0) {
        m_message = "Invalid pick name";
        return;
    }
    auto& names = DT_Strings::singleton();
    for (int32_t key : {0, 1})
        for (const char* table : {"Shot", "Station"})
            if (d.index_if_exists(table, names.name(key, 1)) < 0) {
                m_message = "Invalid delay time solution";
                return;
            }

    m_otherPlane = m_plane == "Shot" ? "Station" : "Shot";
    auto first = m_gather->getTrace(0, false);
    auto readDouble = [&](const std::string& name) {
        const int32_t slot = d.index_if_exists(m_plane, name);
        return slot >= 0 && first ? first->getHeader_Double(slot) : 0.0;
    };
    const int32_t idSlot = d.index_if_exists(m_plane, m_plane == "Shot" ? "ShotID" : "StationID");
    m_id = idSlot >= 0 && first ? first->getHeader_Int64(idSlot) : 0;

    m_initialX = readDouble("Easting_Initial");
    m_initialY = readDouble("Northing_Initial");
    m_x = m_estimateX = readDouble("Easting");
    m_y = m_estimateY = readDouble("Northing");
    m_movedX = m_x - m_initialX;
    m_movedY = m_y - m_initialY;

    initial_analysis();

    for (int32_t k = 0; k < 8; ++k) {
        // U is the residual at which the weight falls to one half, and it shrinks from 200 to 25.
        // A residual of 100 weighs 0.67 in the first pass and 0.2 in the last, before squaring, so
        // outliers lose influence as the estimate settles.
        const double U = 200.0 / (k + 1);
        const int32_t maxB = select(m_estimateX, m_estimateY, m_pool, m_used);
        m_usedCount = static_cast<int32_t>(m_used.size());
        // Checked in each pass, since moving the trial position can remove traces.
        if (m_usedCount < 5) {
            m_message = "Not enough valid picks";
            return;
        }
        double Sx = 0, Sy = 0, Sw = 1e-10;
        for (int32_t b = 1; b <= maxB; ++b) {
            double sum = 0, n = 0;
            for (const auto& e : m_used)
                if (e->m_branchNumber == b) {
                    // The mean residual delay cancels much of the misfit within a branch, entirely
                    // so for equal velocities and weights. The first three passes therefore use
                    // the mean far-end delay, which does not depend on the own position or picks
                    // except through the selection.
                    sum += k < 3 ? e->m_otherDelayTime : residualDelay(*e);
                    n += 1;
                }
            // Needed for the later passes, which divide by n without the small term.
            if (n == 0)
                continue;
            const double D = k < 3 ? sum / (1e-10 + n) : sum / n;
            for (const auto& e : m_used)
                if (e->m_branchNumber == b) {
                    const double dm = misfit(*e, D);
                    const double r = std::fabs(1000 * e->m_offset / e->m_velocity + D + e->m_otherDelayTime - e->m_pick);
                    const double w = U / (r + U);
                    Sw += w * w;
                    Sx += std::cos(e->m_azimuth) * dm * w * w;
                    Sy += std::sin(e->m_azimuth) * dm * w * w;
                }
        }
        // Sx and Sy hold weighted misfit vectors, so the quotient is their weighted mean and is
        // applied as a full step.
        m_estimateX += Sx / Sw;
        m_estimateY += Sy / Sw;
        m_shiftX = m_estimateX - m_x;
        m_shiftY = m_estimateY - m_y;
    }
    m_valid = true;
}

} // namespace Velmora
