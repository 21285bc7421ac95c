/*
 * Predicts a pick time for each trace from the picks of traces with nearby shots and receivers.
 * prep gathers the positions, offsets and times of picked traces into parallel arrays, and predict
 * averages those times, corrected for offset, with weights that fall off with distance. prep has
 * to run first, since predict does nothing while m_count is 0. The two calls may be given
 * different gathers.
 */
#include "Gather/PickHint.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "Gather/picker";

// Entries whose shot and receiver both lie within 10 units of the trace's are the trace itself
// (or a twin of it) and are left out of its prediction.
constexpr double kSameSpotSquared = 100.0;
// Picks at or below this time (ms) are not taken as picks.
constexpr double kMinimumPick = 2.0;

} // namespace

PickHint::PickHint()
{
    allocate(InitialEntries);
}

PickHint::~PickHint() = default;

// Replaces all six arrays together and at equal length, so that one index means one entry and the
// length of m_pick stands for all. Earlier entries are lost, and data pointers must be fetched
// after this call.
void PickHint::allocate(int32_t entries)
{
    const auto n = static_cast<uint64_t>(entries);
    m_shotX = Array_Double_1D::instance(n);
    m_shotY = Array_Double_1D::instance(n);
    m_receiverX = Array_Double_1D::instance(n);
    m_receiverY = Array_Double_1D::instance(n);
    m_offset = Array_Double_1D::instance(n);
    m_pick = Array_Double_1D::instance(n);
}

void PickHint::prep(std::shared_ptr<Gather> gather)
{
    // Reset before the null test, so a null gather also discards the earlier entries.
    m_count = 0;
    if (!gather)
        return;
    const int traces = gather->traceCount();
    // The arrays only grow here; the margin spares a new allocation when the next gather is
    // slightly larger.
    if (static_cast<uint64_t>(traces) >= m_pick->length())
        allocate(traces + GrowthMargin);

    double* sx = m_shotX->data();
    double* sy = m_shotY->data();
    double* rx = m_receiverX->data();
    double* ry = m_receiverY->data();
    double* offset = m_offset->data();
    double* pick = m_pick->data();
    const auto capacity = static_cast<int32_t>(m_pick->length());

    Gather_Iterator it(gather);
    while (it.next() && m_count < capacity) {
        // A NaN pick is skipped as well. m_count moves on only for kept traces, so the entries
        // have no gaps.
        if (!(it.m_pick > kMinimumPick))
            continue;
        sx[m_count] = it.m_shotX;
        sy[m_count] = it.m_shotY;
        rx[m_count] = it.m_stationX;
        ry[m_count] = it.m_stationY;
        offset[m_count] = it.m_offset;
        pick[m_count] = it.m_pick;
        ++m_count;
    }
}

void PickHint::predict(std::shared_ptr<Gather> gather)
{
    if (!gather || !gather->m_dictionary || m_count < 1)
        return;
    // Both divide below; a value that is zero, negative or not a number would fill every
    // prediction with infinities or NaN.
    if (!(m_distance > 0) || !(m_velocity > 0)) {
        Errors::handle("distance and velocity must be above 0", __LINE__, kSource);
        return;
    }
    const int32_t slot = gather->m_dictionary->index(WG::Trace, m_hintColumn, DataType::Float64);

    const double* sx = m_shotX->data();
    const double* sy = m_shotY->data();
    const double* rx = m_receiverX->data();
    const double* ry = m_receiverY->data();
    const double* offset = m_offset->data();
    const double* pick = m_pick->data();
    const double d2 = m_distance * m_distance;
    const double velocity = m_velocity;
    const int32_t count = m_count;

    Gather_Iterator it(gather);
    while (it.next()) {
        // Written first, so a trace without usable neighbours does not keep an earlier prediction.
        it.m_trace->putHeader_Double(slot, Missing);
        const double shotX = it.m_shotX;
        const double shotY = it.m_shotY;
        const double receiverX = it.m_stationX;
        const double receiverY = it.m_stationY;
        const double traceOffset = it.m_offset;
        double sum = 0;
        double weightSum = 1e-20;
        for (int32_t i = 0; i < count; ++i) {
            const double dsx = shotX - sx[i];
            const double dsy = shotY - sy[i];
            const double drx = receiverX - rx[i];
            const double dry = receiverY - ry[i];
            const double ds2 = dsx * dsx + dsy * dsy;
            const double dr2 = drx * drx + dry * dry;
            // An entry is left out only when both ends are close: with the same shot but a
            // receiver 25 units away, 625 > 100 and it is used.
            if (!(ds2 > kSameSpotSquared || dr2 > kSameSpotSquared))
                continue;
            // A shot m_distance away, with the same receiver, weighs exp(-1), about 0.37.
            const double w = std::exp(-ds2 / d2) * std::exp(-dr2 / d2);
            // Moves the neighbour's pick to this trace's offset, in ms. A pick of 500 at offset
            // 1000, seen from offset 1200 with velocity 2000, becomes 500 + 1000 * 200 / 2000 =
            // 600.
            sum += w * (pick[i] + 1000.0 * (traceOffset - offset[i]) / velocity);
            weightSum += w;
        }
        // A single neighbour passes while its squared shot and receiver distances add up to less
        // than about 27.6 times d2. The starting value of 1e-20 lies far below this limit, so it
        // cannot pass by itself.
        if (weightSum > 1e-12)
            it.m_trace->putHeader_Double(slot, sum / weightSum);
    }
}

} // namespace Velmora
