/*
 * Predicts a travel time for each trace of a gather and writes it to trace headers, next to a
 * second time fired without the parabola and the difference of the two. The driver constructor
 * resolves header slots and model arrays once, cuts the traces into blocks, and lends each block's
 * worker a private grid and profile from a pool. A worker's run() walks its range and hands each
 * trace to predict(). Slots and sources have to be resolved before a worker starts, since the
 * worker only reads them.
 */
#include "AANS/AANS_GatherPredictThread.h"

#include "AANS/AANS_Profile.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <vector>

namespace Velmora {

namespace {

// The residual header of a table: the Gauss-Seidel one when asked for and present.
int32_t residualSlot(GatherDictionary& d, const char* table, bool apply, bool useGaussSeidelTerms)
{
    if (!apply)
        return -1;
    // When Gauss-Seidel terms are asked for but the table lacks them, the plain residual is used.
    // With neither header the result is -1, which predict() skips.
    if (useGaussSeidelTerms && d.exists(table, "AANS_ResidualGS"))
        return d.index_if_exists(table, "AANS_ResidualGS");
    return d.exists(table, "AANS_Residual") ? d.index_if_exists(table, "AANS_Residual") : -1;
}

} // namespace

AANS_GatherPredictThread::Slots AANS_GatherPredictThread::slots(Gather& gather, const std::string& name,
                                                                 bool applyShotResidual, bool applyStationResidual,
                                                                 bool useGaussSeidelTerms)
{
    GatherDictionary& d = *gather.m_dictionary;
    Slots s;
    // Asked before index() below makes the header; afterwards the name would exist in either case.
    s.nameCreated = !d.exists("Trace", name);
    s.name = d.index("Trace", name, DataType::Float64);
    s.maxDepth = d.index("Trace", "MaxDepth", DataType::Float64);
    s.old = d.index("Trace", name + "_OLD", DataType::Float64);
    s.diff = d.index("Trace", "AANSMethodDiff", DataType::Float64);
    s.stationResidual = residualSlot(d, "Station", applyStationResidual, useGaussSeidelTerms);
    s.shotResidual = residualSlot(d, "Shot", applyShotResidual, useGaussSeidelTerms);
    return s;
}

bool AANS_GatherPredictThread::predict(AANS_Model& model, const AANS_Model::ProfileSources& sources,
                                       AANS_Profile& profile, Gather_Iterator& it, const Slots& slots)
{
    Trace& trace = *it.m_trace;
    profile.setEndPoints(it.m_shotX, it.m_shotY, it.m_stationX, it.m_stationY);
    model.profile_fill(sources, profile, true);
    // An unfilled profile holds another trace's columns: firing it would give that trace's time.
    if (!profile.Valid) {
        // A header that existed before this call keeps its former value on a failed trace.
        if (slots.nameCreated)
            trace.putHeader_Double(slots.name, -9999);
        trace.putHeader_Double(slots.maxDepth, -9999);
        trace.putHeader_Double(slots.old, -9999);
        trace.putHeader_Double(slots.diff, -9999);
        return false;
    }
    const auto shotZ = static_cast<float>(it.m_shotZ - it.m_shotDepth);
    const auto receiverZ = static_cast<float>(it.m_stationZ - it.m_stationDepth);
    // Both firings use the same filled profile. The switch is set before the shot, and the time is
    // read after the receiver, so that each time belongs to its own setting.
    profile.UseParabola = true;
    profile.setShot_fast(shotZ);
    profile.setReceiver_Z(receiverZ);
    double timeNew = profile.ReceiverTime;
    profile.UseParabola = false;
    profile.setShot_fast(shotZ);
    profile.setReceiver_Z(receiverZ);
    double timeOld = profile.ReceiverTime;
    for (const int32_t slot : {slots.stationResidual, slots.shotResidual}) {
        if (slot < 0)
            continue;
        const double r = trace.getHeader_Double(slot);
        // Values outside the open range -200 to 200, such as -9999 or NaN, are ignored. With a
        // predicted time of 1000, a station residual of 3 and a shot residual of -5, the header
        // gets 1000 - 3 + 5 = 1002. Both times shift alike, so their difference does not change.
        if (r > -200 && r < 200) {
            timeNew -= r;
            timeOld -= r;
        }
    }
    trace.flag_put("PickModified", true);
    trace.putHeader_Double(slots.name, timeNew);
    trace.putHeader_Double(slots.maxDepth, std::max(profile.ShotZ, profile.ReceiverZ) - profile.PathMinimumZ);
    trace.putHeader_Double(slots.old, timeOld);
    trace.putHeader_Double(slots.diff, timeOld - timeNew);
    return true;
}

AANS_GatherPredictThread::AANS_GatherPredictThread(AANS_Model* model, const std::shared_ptr<Gather>& gather,
                                                   const std::string& name, bool applyShotResidual,
                                                   bool applyStationResidual, bool useGaussSeidelTerms,
                                                   int32_t first, int32_t count)
    : m_model(model)
    , m_gather(gather)
    , m_name(name)
    , m_applyShotResidual(applyShotResidual)
    , m_applyStationResidual(applyStationResidual)
    , m_useGaussSeidelTerms(useGaussSeidelTerms)
    , m_first(first)
    , m_count(count)
{
}

void AANS_GatherPredictThread::run()
{
    if (!m_model || !m_gather || !m_slots || !m_sources || !m_profile)
        return;
    Gather_Iterator it(m_gather);
    // The iterator reads only the traces of this range: each step loads the next trace's
    // headers, which another worker may be writing.
    it.m_index = m_first - 1;
    const int32_t end = m_first + m_count;
    // The bound is tested before next(), so the following range's first trace is not loaded. With
    // first 16 and count 16, m_index starts at 15 and the last trace loaded is 31.
    while (it.m_index + 1 < end && it.next())
        if (!predict(*m_model, *m_sources, *m_profile, it, *m_slots))
            ++m_invalid;
}

AANS_GatherPredictThread::AANS_GatherPredictThread(AANS_Model* model, const std::shared_ptr<Gather>& gather,
                                                   const std::string& name, bool applyShotResidual,
                                                   bool applyStationResidual, bool useGaussSeidelTerms)
    : AANS_GatherPredictThread(model, gather, name, applyShotResidual, applyStationResidual, useGaussSeidelTerms, 0,
                               gather ? gather->traceCount() : 0)
{
    if (!m_model || !m_gather || m_count < 1)
        return;
    // Held to the end of the constructor, because the sources are plain pointers into the model. A
    // worker thread that tried to lock it would wait for this thread, which waits for the workers.
    std::lock_guard<std::recursive_mutex> lock(m_model->m_mutex);
    const Slots slots = AANS_GatherPredictThread::slots(*m_gather, m_name, m_applyShotResidual,
                                                       m_applyStationResidual, m_useGaussSeidelTerms);
    AANS_Model::ProfileSources shared;
    m_model->profile_sources(shared, true);

    // Blocks of a few traces taken in order balance a gather sorted by offset, whose far traces
    // cost more; each running task borrows one worker state (profile and grid) from the pool.
    const int32_t n = m_count;
    const int32_t threads = std::max(1, std::min(BoundedRunner::cap(), n));
    // With 1000 traces and 8 threads, 1000 / 32 = 31 is cut to 16, giving 63 blocks; with 40
    // traces the block is 1.
    const int32_t block = std::max(1, std::min(16, n / (4 * threads)));
    const int32_t blocks = (n + block - 1) / block;
    struct State {
        AANS_Model::ProfileSources sources;
        std::shared_ptr<ModelGrid> grid;
        std::shared_ptr<AANS_Profile> profile;
    };
    std::vector<std::unique_ptr<State>> states;
    std::vector<State*> free;
    // One state per task that can run at once; free.back() relies on the runner keeping to its
    // cap.
    for (int32_t t = 0; t < std::min(threads, blocks); ++t) {
        auto state = std::make_unique<State>();
        state->sources = shared;
        // Coordinate conversions store their result in the grid, so each state needs its own. The
        // clone comes without arrays, so the shared mask is put back by name.
        state->grid = m_model->m_modelGrid->clone_no_arrays();
        state->grid->arrayBool2D_put("RayPath_Coverage", shared.mask);
        state->sources.grid = state->grid.get();
        state->profile = m_model->profile_create(false);
        free.push_back(state.get());
        states.push_back(std::move(state));
    }
    std::mutex poolMutex;
    std::atomic<int64_t> invalid{0};
    BoundedRunner::run(blocks, [&](int32_t b) {
        State* state = nullptr;
        {
            std::lock_guard<std::mutex> take(poolMutex);
            state = free.back();
            free.pop_back();
        }
        const int32_t first = b * block;
        AANS_GatherPredictThread worker(m_model, m_gather, m_name, m_applyShotResidual, m_applyStationResidual,
                                        m_useGaussSeidelTerms, first, std::min(block, n - first));
        worker.m_slots = &slots;
        worker.m_sources = &state->sources;
        worker.m_profile = state->profile.get();
        worker.run();
        invalid += worker.m_invalid;
        std::lock_guard<std::mutex> give(poolMutex);
        free.push_back(state);
    });
    m_invalid = invalid.load();
    if (m_invalid > 0)
        std::cout << "AANS_Model::gather_PredictedPicks num_invalid " << m_invalid << std::endl;
}

} // namespace Velmora
