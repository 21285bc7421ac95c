/*
 * Measures how far the picks of each gather deviate from the current model and feeds the result to
 * the shared tomography object. A gather is processed and prepared, its picks are turned into
 * shift arrays, and a first round of ray pairs gives path lengths and slownesses for the usable
 * traces. m_math then reduces each pick to a ratio, a weight and a depth difference. A second
 * round fires the pairs again for the picks that succeeded and adds their ratio and weight along
 * both rays.
 */
#include "Job/Image/ImageTestTomoUpdate_Thread.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Gather_Manager.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Imaging/Image_Math.h"
#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Tomography_VTI.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Imaging/ImagingPrint.h"
#include "Imaging/Profile_VTI.h"
#include "Imaging/Project_Image.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"
#include "Stream/StreamItemSequence.h"

#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "Job/Image/imagetesttomoupdate";
constexpr double Pi = 3.141592653;

// badFire counts failed pairs, while badZ and badX count single rays. A pair whose two rays both
// leave in depth adds 1 to badFire and 2 to badZ; a ray that is merely not done adds to badFire
// alone.
struct Counts {
    uint64_t badZ = 0, badX = 0, badFire = 0;
};

// Fires both rays from the depth at the angle; true when both reach the surface.
bool firePair(Profile_VTI& one, Profile_VTI& two, double depth, double angle, Counts& counts)
{
    // Both profiles must already be aimed and populated for the trace; only the start depth and
    // angle change here.
    for (Profile_VTI* p : {&one, &two}) {
        p->m_depthOffset = depth;
        p->m_active = true;
        p->m_startAngle = angle;
        p->fire();
    }
    const auto ok = [](const Profile_VTI& p) { return p.m_done && !p.m_outsideDepth && !p.m_leftSection; };
    if (ok(one) && ok(two))
        return true;
    ++counts.badFire;
    counts.badZ += one.m_outsideDepth;
    counts.badX += one.m_leftSection;
    return false;
}

} // namespace

ImageTestTomoUpdate_Thread::ImageTestTomoUpdate_Thread(bool flag)
    : Job_Base(flag)
    , m_math(std::make_shared<Image_Math>())
{
}

ImageTestTomoUpdate_Thread::~ImageTestTomoUpdate_Thread() = default;

std::string ImageTestTomoUpdate_Thread::processDescription()
{
    return "Test inversion thread";
}

// Returns with zero picks and rays when a collaborator or the project grid is not set. The pick
// interval must be positive because it divides the pick times below.
void ImageTestTomoUpdate_Thread::run()
{
    if (m_threadNumber == 0)
        status_SetJob("Testing inversion");
    m_picksUsed = 0;
    m_raysFired = 0;
    if (!m_project || !m_tomography || !m_stack || !m_gathers || !m_sequence || !m_project->m_grid)
        return;
    if (!(m_pickInterval > 0)) {
        Errors::handle("bad pick interval", __LINE__, kSource);
        return;
    }
    auto grid = m_project->m_grid->clone();
    auto tools = std::make_shared<Image_Gather_Tools>();
    auto work = Gather::instance();

    const int32_t nz = m_tomography->m_depth;
    auto one = Profile_VTI::instance(0.0, m_profileFirst, m_profileSecond, nz, nz + 10, grid->clone_no_arrays(), false);
    auto two = Profile_VTI::instance(0.0, m_profileFirst, m_profileSecond, nz, nz + 10, grid->clone_no_arrays(), false);
    std::vector<std::shared_ptr<Profile_VTI>> pair = {one, two};
    Counts counts;
    // The tiny start values keep the averages in the progress print defined before any pair was
    // fired.
    double pairs = 1e-20, weightedSum = 0, weightSum = 1e-20;
    bool firstRayFlag = m_threadNumber == 0;
    uint64_t printed = 0;
    // A step of 0 would never advance the loop, so it becomes 1.
    const uint64_t step = std::max<uint64_t>(m_gatherStep, 1);

    for (uint64_t g = m_firstGather; g < m_firstGather + m_gatherCount; g += step) {
        double x = 0, y = 0;
        int32_t il = 0, xl = 0, ii = 0, xi = 0;
        work->clearTraces();
        m_gathers->gather(g, work, x, y, il, xl, ii, xi);
        auto processed = m_sequence->processGather(work);
        const bool prepared = tools->gather_prep(processed);
        auto picks = m_stack->picks_prelim_peak_get(ii, xi);
        std::vector<double> values;
        std::vector<int> samples;
        // Both limits are inclusive. values and samples grow together, so index p means the same
        // pick in both and in the rows of the shift arrays.
        for (const auto& pick : picks->m_picks)
            if (m_minPick <= pick->m_time && pick->m_time <= m_maxPick) {
                values.push_back(pick->m_time);
                // Rounds to the nearest sample for non-negative positions: origin 100, pick 1152
                // and interval 5 give 250.4, hence sample 250.
                samples.push_back(int((m_pickOrigin + pick->m_time) / m_pickInterval + 0.5));
            }
        if (prepared && !samples.empty()) {
            tools->compute_shift_arrays(samples, m_minAngle, m_maxAngle, m_window, m_maxShift, 1, 100.0);
            auto pickArray = tools->shift_array("Pick");
            auto valid = tools->shift_array("Valid");
            auto usability = tools->shift_array("Usability");
            auto usable = tools->shift_array("Usable");
            auto pathTime = tools->shift_array("PathTime");
            auto pathLength = tools->shift_array("PathLength");
            auto pathSlowness = tools->shift_array("PathSlowness");
            for (const char* name : {"Shift", "Correlation", "ValueAtShift"})
                tools->shift_array(name);
            // The loops below index the array rows by pick number, so a different row count ends
            // this worker's whole run.
            if (tools->m_rows != int32_t(samples.size())) {
                Errors::handle("bad size", __LINE__, kSource);
                return;
            }
            const auto k = size_t(tools->m_rows);
            m_picksUsed += k;
            const int32_t slotAzimuth = processed->m_dictionary->index("Trace", "Azimuth", DataType::Float64);
            const int32_t slotAngle = processed->m_dictionary->index("Trace", "Angle", DataType::Float64);
            const int traces = processed->traceCount();
            // Points the two profiles in opposite directions for trace t and loads them from the
            // tomography at the gather's location. The connections come first, then the common
            // preparation, then populate(). It also returns the trace angle, converted from
            // degrees to radians, for firePair().
            const auto aim = [&](int t, double& angle) {
                auto trace = processed->getTrace(t, false);
                const double azimuth = trace->getHeader_Double(slotAzimuth) * Pi / 180.0;
                angle = trace->getHeader_Double(slotAngle) * Pi / 180.0;
                one->compute_connections(azimuth, grid);
                two->compute_connections(azimuth + Pi, grid);
                m_tomography->profile_populate_prep(il, xl, pair);
                one->populate();
                two->populate();
            };
            for (int t = 0; t < traces; ++t) {
                double angle = 0;
                aim(t, angle);
                for (size_t p = 0; p < k; ++p) {
                    const auto r = int32_t(p);
                    // Written before the tests, so that every way of skipping the pick leaves
                    // -9999 as the mark for no measured path.
                    pathTime->put(r, t, -9999);
                    pathLength->put(r, t, -9999);
                    pathSlowness->put(r, t, -9999);
                    if (!(usable->get(r, t) > 0.1f && valid->get(r, t) > 0.5f))
                        continue;
                    if (!firePair(*one, *two, values[p], angle, counts))
                        continue;
                    const double time = (one->m_totalTime + two->m_totalTime) * 0.001;
                    const double length = one->m_totalLength + two->m_totalLength;
                    if (!(length > 0))
                        continue;
                    pathTime->put(r, t, float(time));
                    pathLength->put(r, t, float(length));
                    pathSlowness->put(r, t, float(time / length));
                }
            }
            std::vector<double> ratio(k, 0), weight(k, 0), difference(k, 0);
            std::vector<bool> good(k, false);
            for (size_t p = 0; p < k; ++p) {
                // m_math is reused for all picks; without this reset the traces of the previous
                // pick would enter the fit.
                m_math->m_count = 0;
                m_math->m_pairCount = 0;
                for (int t = 0; t < traces; ++t) {
                    if (!(valid->get(int32_t(p), t) > 0.5f))
                        continue;
                    const double angle = processed->getTrace(t, false)->getHeader_Double(slotAngle) * Pi / 180.0;
                    m_math->add(angle, pickArray->get(int32_t(p), t), usability->get(int32_t(p), t),
                                pathSlowness->get(int32_t(p), t), pathLength->get(int32_t(p), t));
                }
                // When the fit fails, good stays false and the ratio, weight and difference stay
                // 0, so the pick fires no rays in the second round.
                if (m_math->compute()) {
                    ratio[p] = m_math->m_ratio;
                    weight[p] = m_math->m_weightMean;
                    difference[p] = m_math->m_depthDifference;
                    good[p] = true;
                }
            }
            // Called for failed picks too, with zero weight, difference and depth.
            for (size_t p = 0; p < k; ++p)
                m_tomography->update_statistics_depth(il, xl, float(weight[p]), float(difference[p]),
                                                      good[p] ? float(values[p]) : 0.0f);
            // A pick's ratio is known only after all its traces were fitted, and the profiles hold
            // just the last trace aimed, so each trace is aimed and fired anew. This round takes
            // every trace of the gather, not only the usable ones.
            for (int t = 0; t < traces; ++t) {
                double angle = 0;
                aim(t, angle);
                for (size_t p = 0; p < k; ++p) {
                    if (!good[p] || !firePair(*one, *two, values[p], angle, counts))
                        continue;
                    pairs += 1;
                    weightedSum += ratio[p] * weight[p];
                    weightSum += weight[p];
                    // Set for one ray at most, in worker 0: the first successful pair with an
                    // angle above 0.5 radians, about 28.6 degrees. firstRayFlag is cleared right
                    // after.
                    const bool flag = firstRayFlag && angle > 0.5;
                    firstRayFlag = firstRayFlag && !flag;
                    m_tomography->update_statistics(one, float(ratio[p]), float(weight[p]), flag);
                    m_tomography->update_statistics(two, float(ratio[p]), float(weight[p]), false);
                    // Counts pairs, although each pair updates the statistics with two rays.
                    ++m_raysFired;
                    // Only worker 2 prints here, and it stops after 300 pairs; the counter does
                    // not move in other workers.
                    if (m_threadNumber == 2 && printed++ < 300)
                        imaging_print("ImageTestTomoUpdate::run() ", " r ", g, " s ", p, " weight ", weight[p],
                                      " Angle ", one->m_startAngle, " Azimuth1 ", one->m_azimuth, " DBSL ",
                                      values[p], " MaxPathIndexX ", one->m_maxStep, " MaxValidIndex ",
                                      one->m_lastUsable);
                }
            }
        }
        // The average ratio printed is weighted: ratios 1.02 with weight 3 and 0.98 with weight 1
        // average to 1.01. The failure counts include both firing rounds.
        if (m_threadNumber == 0 && m_picksUsed > 1 && g % 10 == 0) {
            status_Percent(double(g) * 100.0 / double(std::max<uint64_t>(m_gatherCount, 1)));
            imaging_print("ImageTestTomoUpdate::run() ", " r ", g, " of ", m_gatherCount, " num_picks ", m_picksUsed,
                          " bad_z ", counts.badZ, " bad_x ", counts.badX, " num_fired ", m_raysFired, " bad_fire ",
                          counts.badFire, " average ratio ", weightedSum / weightSum, " average weight ",
                          weightSum / pairs);
        }
    }
}

} // namespace Velmora
