/*
 * Turns the traces of one image gather into pairs of rays and sums each pair's results.
 * prep_gather must run first: it builds one record per trace and gives it two pooled profiles,
 * which serve as both the input and the result store of the rays. fire then sets start angle and
 * depth on those profiles, runs them and writes the sums to the trace headers. test_residual reads
 * the same profiles, so it sees the rays of the latest fire. A new prep_gather frees the profiles
 * for reuse.
 */
#include "Imaging/Gather_VTI.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Imaging/Image_Math.h"
#include "Imaging/Profile_VTI.h"
#include "Imaging/Trace_VTI.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "Imaging/image_gather_vti";
constexpr double kPi = 3.141592653;
constexpr double kTwoPi = 6.283185307;

} // namespace

Gather_VTI::Gather_VTI(double firstDepth, double cellSize, int32_t nz, int32_t nx, const std::shared_ptr<Grid3D>& grid)
    : m_firstDepth(firstDepth)
    , m_cellSize(cellSize)
    , m_nx(nx)
    , m_nz(nz)
    , m_grid(grid)
    , m_math(std::make_shared<Image_Math>())
{
}

Gather_VTI::~Gather_VTI() = default;

// The linear search skips active profiles because a profile holds the start angle and result of a
// single ray. Two traces of equal azimuth therefore get two profiles, and the pool grows to the
// largest number needed at once. The tolerance is in radians, like the argument.
std::shared_ptr<Profile_VTI> Gather_VTI::profile(double azimuth)
{
    for (const auto& p : m_profiles)
        if (!p->m_active && std::abs(p->m_azimuth - azimuth) < 1e-4) {
            p->m_active = true;
            return p;
        }
    auto p = std::make_shared<Profile_VTI>(azimuth, m_firstDepth, m_cellSize, m_nz, m_nx, m_grid, false);
    p->m_active = true;
    m_profiles.push_back(p);
    return p;
}

void Gather_VTI::prep_gather(const std::shared_ptr<Gather>& gather)
{
    // Records go before the profiles are released, so no old record still points at a profile that
    // is handed out again.
    m_traces.clear();
    for (const auto& p : m_profiles)
        p->m_active = false;
    m_gather = gather;
    // With fewer than two traces the gather is kept but no records exist, so fire has no rays to
    // run.
    if (!gather || gather->traceCount() < 2)
        return;
    auto first = gather->getTrace(0, false);
    const auto samples = static_cast<int32_t>(first->m_samples->m_length);
    const double interval = first->m_sampleInterval;
    // Pooled profiles are built for one cell size and depth count, so they can be reused only
    // while both still match the traces. An interval change below 0.01 is tolerated and m_cellSize
    // then keeps its old value.
    if (std::abs(interval - m_cellSize) >= 0.01 || samples != m_nz) {
        // Another sample geometry: the pool is rebuilt at it.
        m_cellSize = interval;
        m_nz = samples;
        m_nx = samples + 20;
        m_profiles.clear();
    }
    const int32_t slotAzimuth = gather->m_dictionary->index("Trace", "Azimuth", DataType::Float64);
    const int32_t slotAngle = gather->m_dictionary->index("Trace", "Angle", DataType::Float64);
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto record = std::make_shared<Trace_VTI>();
        record->m_trace = gather->getTrace(i, false);
        record->m_index = i;
        // The headers hold degrees, while the profiles and the pool search work in radians.
        record->m_angle = record->m_trace->getHeader_Double(slotAngle) * kPi / 180;
        record->m_azimuth = record->m_trace->getHeader_Double(slotAzimuth) * kPi / 180;
        record->m_azimuthOpposite = record->m_azimuth + kPi;
        // Folds the opposite direction below a full turn so that it can match a pooled profile:
        // azimuth 270 degrees gives 450, which becomes 90.
        while (record->m_azimuthOpposite >= kTwoPi)
            record->m_azimuthOpposite -= kTwoPi;
        record->m_profile = profile(record->m_azimuth);
        record->m_profileOpposite = profile(record->m_azimuthOpposite);
        m_traces.push_back(record);
    }
}

void Gather_VTI::fire(int depthIndex, bool threaded)
{
    if (!m_gather)
        return;
    // Depth of the image point relative to the first depth: index 100 with cell size 5 and first
    // depth 50 gives 450.
    const double offset = depthIndex * m_cellSize - m_firstDepth;
    std::vector<Profile_VTI*> rays;
    rays.reserve(2 * m_traces.size());
    // Each pointer in the list is a different profile, since profile() marks what it hands out as
    // active. That is what lets the workers fire them without sharing state.
    for (const auto& t : m_traces)
        for (Profile_VTI* p : {t->m_profile.get(), t->m_profileOpposite.get()}) {
            p->m_startAngle = t->m_angle;
            p->m_depthOffset = offset;
            rays.push_back(p);
        }
    if (threaded)
        BoundedRunner::run(static_cast<int32_t>(rays.size()), [&rays](int32_t n) { rays[static_cast<size_t>(n)]->fire(); });
    else
        for (Profile_VTI* p : rays)
            p->fire();

    // The headers are written on the calling thread after the rays have run, because each value
    // combines two profiles that different workers may have handled.
    GatherDictionary& dictionary = *m_gather->m_dictionary;
    const int32_t slotTime = dictionary.index("Trace", "RayPath_TravelTime", DataType::Float64);
    const int32_t slotLength = dictionary.index("Trace", "RayPath_PathLength", DataType::Float64);
    const int32_t slotIndex = dictionary.index("Trace", "RayPath_MaxIndex", DataType::Float64);
    for (const auto& t : m_traces) {
        const Profile_VTI& a = *t->m_profile;
        const Profile_VTI& b = *t->m_profileOpposite;
        t->m_trace->putHeader_Double(slotTime, a.m_totalTime + b.m_totalTime);
        t->m_trace->putHeader_Double(slotLength, a.m_totalLength + b.m_totalLength);
        t->m_trace->putHeader_Double(slotIndex, (a.m_maxStep + b.m_maxStep) / 2);
    }
}

bool Gather_VTI::test_residual(const std::shared_ptr<Image_Gather_Tools>& tools, bool fixedVelocity, double velocity)
{
    // Pairs of an earlier call are dropped before the early returns, so a refused call leaves none
    // behind.
    m_math->m_count = 0;
    m_math->m_pairCount = 0;
    if (!tools)
        return false;
    // The negated comparison also refuses a NaN velocity.
    if (fixedVelocity && !(velocity > 0)) {
        Errors::handle("velocity not above 0", __LINE__, kSource);
        return false;
    }
    // Records are paired by position, so both sides must come from the same gather in the same
    // trace order. Image_Gather_Tools::gather_prep sorts the gather, so it has to run before
    // prep_gather.
    const size_t n = std::min(tools->m_traces.size(), m_traces.size());
    for (size_t i = 0; i < n; ++i) {
        const IGT_Trace& t = *tools->m_traces[i];
        const Trace_VTI& r = *m_traces[i];
        if (!t.m_usable || t.m_rejected || !(t.m_inversionWeight > 0.01))
            continue;
        const double length = r.m_profile->m_totalLength + r.m_profileOpposite->m_totalLength;
        // A ray that never left its cell has no slowness to give.
        if (!fixedVelocity && !(length > 0))
            continue;
        // Without a fixed velocity the slowness is the average along both rays: a summed time of
        // 1500 over a length of 3000 gives 0.0005, the same as a fixed velocity of 2000.
        const double slowness = fixedVelocity
            ? 1 / velocity
            : (r.m_profile->m_totalTime + r.m_profileOpposite->m_totalTime) * 0.001 / length;
        m_math->add(3.1415926 * t.m_angle / 180, t.m_parabola - t.m_time0, t.m_inversionWeight, slowness, length);
    }
    return m_math->compute();
}

uint64_t Gather_VTI::memory()
{
    uint64_t bytes = m_grid ? static_cast<uint64_t>(m_grid->memory()) : 0;
    for (const auto& p : m_profiles)
        bytes += p->memory();
    if (m_gather) {
        // The gather's size is found by serializing it into a scratch buffer, so this call costs
        // as much as writing the gather out.
        auto buffer = Buffer::instance(100);
        m_gather->serialize(buffer);
        bytes += buffer->m_position;
    }
    return bytes;
}

} // namespace Velmora
