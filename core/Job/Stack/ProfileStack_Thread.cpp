/*
 * Prepares the bin gathers of each assigned profile once and then sums them repeatedly, without
 * statics and for each entry of the legend. run does the costly part, from headers to moveout, and
 * keeps the results in bin order; stackAll reads that list and shifts only copies of it.
 * Velocities, moveout and gathers are built anew per profile because they depend on its time axis.
 * All prepared gathers of one profile stay in memory until its last stack is written.
 */
#include "Job/Stack/ProfileStack_Thread.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Job/OffsetWindow.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Tables/Table.h"
#include "Stack/Profile.h"
#include "Stream/StreamItemSequence.h"
#include "Velocity/Moveout.h"
#include "Velocity/PickCollection.h"

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {

// One stack of the prepared bin gathers; with a statics column a copy of each gather is shifted
// by its shot and station values first, so every version starts from the same gathers.
void stackAll(Profile& profile, const std::string& name, const std::vector<std::shared_ptr<Gather>>& gathers,
              const std::string& staticsColumn)
{
    auto stack = profile.stack_get(name);
    if (!stack)
        return;
    auto data = stack->data_get("Stack");
    // The samples are zeroed first because bins skipped further down are never written and would
    // otherwise keep whatever the array held.
    if (data)
        data->clear(0.0f);
    Table& header = *stack->m_header;
    const auto fold = static_cast<size_t>(header.column_index("Fold", DataType::Int32));
    const auto minOff = static_cast<size_t>(header.column_index("MinOffset", DataType::Float64));
    const auto maxOff = static_cast<size_t>(header.column_index("MaxOffset", DataType::Float64));
    // Index b is at once the bin number, the header row and the data row, so the loop stops at the
    // shorter of gathers and header rows.
    for (size_t b = 0; b < gathers.size() && b < header.row_count(); ++b) {
        const auto& g = gathers[b];
        const int n = g->traceCount();
        double lo = 0, hi = 0;
        for (int t = 0; t < n; ++t) {
            const double off = g->headerDouble(t, "Trace", "Offset");
            // The first trace sets both limits, so the starting zeros do not count as offsets:
            // 300, 120 and 900 give 120 and 900, not 0 and 900. An empty bin keeps 0 and 0.
            lo = t == 0 ? off : std::min(lo, off);
            hi = t == 0 ? off : std::max(hi, off);
        }
        header.putInt32(b, fold, n);
        header.putDouble(b, minOff, lo);
        header.putDouble(b, maxOff, hi);
        // Fold and offsets are already stored at this point, so a bin with a single trace shows a
        // fold of 1 while its stacked samples stay zero.
        if (n <= 1 || !data)
            continue;
        auto copy = g->clone();
        if (!staticsColumn.empty()) {
            // Both shifts act on the same copy, so a trace is moved by its shot value and its
            // station value together.
            Tools_Gather::applyTimeShift(copy, "Shot", staticsColumn, 1.0);
            Tools_Gather::applyTimeShift(copy, "Station", staticsColumn, 1.0);
        }
        auto sum = copy->stack(profile.m_time0, profile.m_sampleInterval, profile.m_samplesPerTrace);
        if (static_cast<int32_t>(b) >= data->m_length1)
            continue;
        // A sum longer than the data row is cut and a shorter one leaves zeros at the end. The
        // inner max turns a negative row length into 0 before the unsigned cast, which would
        // otherwise make it huge.
        const auto count = std::min<uint64_t>(sum->length(), static_cast<uint64_t>(std::max(data->m_length2, 0)));
        std::copy(sum->m_data, sum->m_data + count, data->m_data[b]);
    }
    stack->compute_statistics();
    stack->save_all();
}

} // namespace

std::string ProfileStack_Thread::stackName(const std::string& prefix, const std::string& label)
{
    // Prefix "A" and label "NOSTATICS" give "A____NOSTATICS".
    return prefix + "____" + label;
}

void ProfileStack_Thread::run()
{
    std::cout << "ProfileStack_Thread::run() MinOffset " << m_minOffset << " MaxOffset  " << m_maxOffset << std::endl;
    for (const std::string& name : m_profiles) {
        Profile profile(name, m_collectionPath + "/" + name);
        const float t0 = profile.m_time0;
        const float dt = profile.m_sampleInterval;
        const int ns = profile.m_samplesPerTrace;
        const int bins = static_cast<int>(profile.m_bins.size());
        std::cout << "ProfileStack_Thread::run() t0 " << " Index  " << m_index << " profileName  " << name << " t0  " << t0
                  << " digi  " << dt << " ns  " << ns << " nt  " << bins << std::endl;
        auto picks = std::make_shared<PickCollection>(t0, dt, ns);
        picks->read(m_picksPath);
        Pick_Interpolator velocities("Velocity", 1000, picks);
        Moveout moveout(t0, dt, ns);

        ElapsedTimer timer;
        std::vector<std::shared_ptr<Gather>> gathers;
        for (int b = 0; b < bins; ++b) {
            auto g = profile.bin_gather(b);
            // The IDs lie in the trace columns and are copied to the shot and station headers
            // before the two table updates, which bring in the other shot and station values.
            g->copyHeader_Double("Trace", "ShotID", "Shot", "ShotID");
            g->copyHeader_Double("Trace", "StationID", "Station", "StationID");
            m_shotTable->updateGather(g, true, false, false);
            m_stationTable->updateGather(g, true, false, false);
            // Offsets are computed once the tables have been applied; moveout below and the offset
            // limits in stackAll both read this header.
            Tools_Gather::computeOffsetAndAzimuth(g, false);
            keepOffsetWindow(g, m_minOffset, m_maxOffset);
            g->polarity_prep_traces();
            // Processing may hand back another gather with a different number of traces, so g is
            // replaced and the moveout loop asks for its count afresh.
            if (m_sequence)
                g = m_sequence->processGather(g);
            for (int t = 0; t < g->traceCount(); ++t) {
                auto trace = g->getTrace(t, false);
                auto function = velocities.array(g->headerDouble(t, "Trace", "CdpX"), g->headerDouble(t, "Trace", "CdpY"));
                moveout.compute_velocity(true, static_cast<float>(g->headerDouble(t, "Trace", "Offset")), function);
                // The trace's time shift is added to its start time, so shifts gathered earlier
                // are honoured by moveout without moving the samples separately.
                moveout.setInputData(trace->array_polarity(), trace->m_initialTime0 + trace->m_timeShift,
                                     trace->m_sampleInterval, 25.0f);
                // The moved-out samples replace the trace's own, so the stored gathers are ready
                // to sum and must not go through moveout again.
                trace->insertArray(moveout.m_output);
            }
            gathers.push_back(g);
        }
        // Only the worker with index 0 prints timings, which keeps the log short when several run.
        if (m_index == 0)
            std::cout << "ProfileStack_Thread::run() prepared all gathers " << " Index  " << m_index << "  "
                      << timer.time_milli(true) << std::endl;
        // This stack passes an empty column name, which stackAll takes as no shift. In the legend
        // loop the key is the statics column and the value is the label in the stack name.
        stackAll(profile, stackName(m_prefix, "NOSTATICS"), gathers, "");
        for (const auto& [column, label] : m_legend)
            stackAll(profile, stackName(m_prefix, label), gathers, column);
        if (m_index == 0)
            std::cout << "ProfileStack_Thread::run() compute stacks " << " Index  " << m_index << "  "
                      << timer.time_milli(true) << std::endl;
        std::cout << "ProfileStack_Thread::run() Finished profileName " << name << std::endl;
    }
}

} // namespace Velmora
