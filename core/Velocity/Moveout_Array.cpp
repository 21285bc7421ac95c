/*
 * Applies moveout to the traces of a gather in parallel and collects the results as rows. One
 * class plays two parts: the caller's object coordinates, and its workers are objects of the same
 * type with their own Moveout, interpolator and outputs, so they compute without locking. A run
 * refills the workers' inputs, sizes the coordinator's outputs, publishes the job under
 * m_poolMutex and blocks until the pending count is 0. Inputs, parameters and output arrays may be
 * changed only while no job is pending.
 */
#include "Velocity/Moveout_Array.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_System.h"
#include "Velocity/Moveout.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {
constexpr int32_t kInitialRows = 99;
constexpr int32_t kSpareRows = 100;
} // namespace

// Construction starts no thread and creates no workers; that waits for the first run. A
// coordinator can therefore build workers of its own class without endless recursion.
Moveout_Array::Moveout_Array(float t0, float dt, int n) : m_t0(t0), m_dt(dt), m_n(std::max(n, 2))
{
    // Moveout reports a count below 2 once and uses 2; the arrays here follow it.
    m_moveout = std::make_shared<Moveout>(t0, dt, n);
    m_interpolator = CubicArrayInterpolator1D::instance();
    m_velocityFunction = Array_Float_1D::instance(static_cast<uint64_t>(m_n));
    allocateOutputs(kInitialRows);
}

Moveout_Array::~Moveout_Array()
{
    // The threads use this object's mutex and workers, so they must have ended before any member
    // goes; destroying a std::thread that is still joinable would also terminate the program.
    stopWorkers();
}

void Moveout_Array::stopWorkers()
{
    {
        // The flag changes under the mutex so that a thread between testing its condition and
        // falling asleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_poolMutex);
        m_stop = true;
    }
    m_poolWake.notify_all();
    for (auto& t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
    // Lowered only after the joins: a thread that had not yet seen the flag would otherwise go
    // back to waiting, and its join would never return.
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_stop = false;
}

void Moveout_Array::workerLoop(size_t index)
{
    uint64_t seen = 0;
    for (;;) {
        bool constant = true;
        int base = 0;
        {
            std::unique_lock<std::mutex> lock(m_poolMutex);
            // The condition is tested before sleeping, so a run published while this thread was
            // still busy is not lost, and a spurious wake-up goes back to sleep.
            m_poolWake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            constant = m_constantJob;
            base = m_workerBase[index];
        }
        // m_workers is read without the lock: it is filled before the threads start and cleared
        // only after they have been joined.
        Moveout_Array& worker = *m_workers[index];
        if (constant)
            worker.thread_ConstantVelocity();
        else
            worker.thread_ArrayVelocity();
        // Each worker writes its own rows of the coordinator's outputs: no two share a row.
        worker.output_CopyInto(*this, base);
        // The count drops only after the rows are copied, and under the mutex, so a coordinator
        // that sees 0 also sees the finished rows.
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (--m_pending == 0)
            m_poolDone.notify_one();
    }
}

// Replaces all five arrays together, so they share one row count and testing m_outputTraces is
// enough. Earlier rows are dropped, not carried over.
void Moveout_Array::allocateOutputs(int rows)
{
    m_outputTraces = Array_Float_2D::instance(rows, m_n);
    m_outputStretch = Array_Float_2D::instance(rows, m_n);
    m_outputMute = Array_I32_1D::instance(static_cast<uint64_t>(rows));
    m_outputOffset = Array_Float_1D::instance(static_cast<uint64_t>(rows));
    m_outputAzimuth = Array_Float_1D::instance(static_cast<uint64_t>(rows));
}

void Moveout_Array::gather_ConstantVelocity(std::shared_ptr<Gather> gather, float stretchPercent, float velocity)
{
    // A null gather leaves the output count at 0, so output_Gather then gives a gather without
    // traces.
    if (!gather_Init(gather))
        return;
    // The workers are idle here and can be written without the lock; the mutex taken later in
    // runWorkers makes these values visible to their threads.
    for (auto& w : m_workers) {
        w->m_stretchPercent = stretchPercent;
        w->m_velocity = velocity;
    }
    runWorkers(true);
}

void Moveout_Array::gather_ArrayVelocity(std::shared_ptr<Gather> gather, float stretchPercent,
                                         std::shared_ptr<Array_Float_1D> velocity)
{
    if (!gather_Init(gather) || !velocity)
        return;
    // A function of another length is reported once here, not once per trace by every worker;
    // its samples are copied up to the axis length (missing ones are 0: no moveout there).
    if (velocity->length() != m_velocityFunction->length())
        Errors::handle("Incorrect lengths", __LINE__, "Velocity/moveout");
    for (auto& w : m_workers) {
        w->m_stretchPercent = stretchPercent;
        w->m_velocityFunction->insertArray(velocity->length(), velocity->m_data, false);
    }
    runWorkers(false);
}

void Moveout_Array::runWorkers(bool constantVelocity)
{
    // The rows of every worker are known before the run: the outputs are sized once and each
    // worker copies its rows to its own place.
    int total = 0;
    m_workerBase.assign(m_workers.size(), 0);
    for (size_t w = 0; w < m_workers.size(); ++w) {
        // Seven usable traces on three workers give lists of 3, 2 and 2, hence bases 0, 3 and 5.
        m_workerBase[w] = total;
        total += static_cast<int>(m_workers[w]->m_inputSamples.size());
    }
    // Must come before the job is published: a reallocation during the run would replace the
    // arrays the workers are copying into.
    output_ConfirmSize(total);
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        m_constantJob = constantVelocity;
        // Workers without traces are counted too, since each of them wakes and counts down.
        m_pending = static_cast<int>(m_workers.size());
        ++m_generation;
    }
    m_poolWake.notify_all();
    gather_Finish();
}

bool Moveout_Array::gather_Init(std::shared_ptr<Gather> gather)
{
    m_outputCount = 0;
    if (!gather)
        return false;
    thread_PrepareThreadList(gather);
    return true;
}

void Moveout_Array::thread_PrepareThreadList(std::shared_ptr<Gather> gather)
{
    const int workers = std::max(1, Tools_System::maxThreads());
    if (static_cast<int>(m_workers.size()) != workers) {
        // The threads index m_workers, so they have to end before the list is cleared.
        stopWorkers();
        m_workers.clear();
        for (int w = 0; w < workers; ++w)
            m_workers.push_back(std::make_shared<Moveout_Array>(m_t0, m_dt, m_n));
        m_workerBase.assign(m_workers.size(), 0);
        for (size_t w = 0; w < m_workers.size(); ++w)
            m_threads.emplace_back([this, w] { workerLoop(w); });
    }
    // input_append only adds, so without this the traces of the previous run would be processed
    // again.
    for (auto& w : m_workers)
        w->input_clear();

    // The slots are looked up once for the whole gather. A missing header gives a negative slot
    // and the value 0 for each trace.
    const int32_t offsetSlot = gather->m_dictionary->index_if_exists("Trace", "Offset");
    const int32_t azimuthSlot = gather->m_dictionary->index_if_exists("Trace", "Azimuth");
    gather->polarity_prep_traces();
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        auto trace = gather->getTrace(i, false);
        if (!trace)
            continue;
        const float offset = offsetSlot < 0 ? 0.0f : static_cast<float>(trace->getHeader_Double(offsetSlot));
        const float azimuth = azimuthSlot < 0 ? 0.0f : static_cast<float>(trace->getHeader_Double(azimuthSlot));
        // The worker follows from the trace's index in the gather, so a skipped trace shortens
        // that worker's list and moves up the rows after it.
        m_workers[static_cast<size_t>(i % workers)]->input_append(trace->array_polarity(), trace->getCurrentTime0(),
                                                                   trace->m_sampleInterval, offset, azimuth);
    }
}

void Moveout_Array::input_clear()
{
    m_inputSamples.clear();
    m_inputT0.clear();
    m_inputDt.clear();
    m_inputOffset.clear();
    m_inputAzimuth.clear();
}

void Moveout_Array::input_append(std::shared_ptr<Array_Float_1D> samples, float t0, float dt, float offset,
                                 float azimuth)
{
    // Leaves before the first push, because the five input vectors must stay equally long: one
    // index addresses a trace in all of them.
    if (!samples)
        return;
    m_inputSamples.push_back(std::move(samples));
    m_inputT0.push_back(t0);
    m_inputDt.push_back(dt);
    m_inputOffset.push_back(offset);
    m_inputAzimuth.push_back(azimuth);
}

void Moveout_Array::thread_ConstantVelocity()
{
    const int count = static_cast<int>(m_inputSamples.size());
    output_ConfirmSize(count);
    for (int k = 0; k < count; ++k) {
        // The ratios are needed because output_Interpolate takes the mute from them and copies
        // them out. Moveout holds one trace's times at a time, so the two calls must stay paired.
        m_moveout->compute_velocity(true, m_inputOffset[static_cast<size_t>(k)], m_velocity);
        output_Interpolate(k);
    }
}

void Moveout_Array::thread_ArrayVelocity()
{
    const int count = static_cast<int>(m_inputSamples.size());
    output_ConfirmSize(count);
    for (int k = 0; k < count; ++k) {
        m_moveout->compute_velocity(true, m_inputOffset[static_cast<size_t>(k)], m_velocityFunction);
        output_Interpolate(k);
    }
}

void Moveout_Array::output_ConfirmSize(int count)
{
    m_outputCount = count;
    // Grows only, and already when the count equals the rows held: a count of 99 with 99 rows
    // allocates 199. Rows written before are lost, so this precedes any writing.
    if (count >= m_outputTraces->m_length1)
        allocateOutputs(count + kSpareRows);
}

void Moveout_Array::output_Interpolate(int k)
{
    const size_t i = static_cast<size_t>(k);
    m_interpolator->prepareInput(m_inputSamples[i], m_inputT0[i], m_inputDt[i]);
    const int m = m_moveout->stretch_sample(m_stretchPercent);
    m_outputMute->put(k, m);
    m_outputOffset->put(static_cast<uint64_t>(k), m_inputOffset[i]);
    m_outputAzimuth->put(static_cast<uint64_t>(k), m_inputAzimuth[i]);
    Moveout::fillOutput(m_outputTraces->m_data[k], m_moveout->m_inputTimes->m_data, m_n, m, *m_interpolator);
    // Copied out now because the next trace overwrites the ratios in m_moveout.
    std::memcpy(m_outputStretch->m_data[k], m_moveout->m_stretch->m_data, sizeof(float) * static_cast<size_t>(m_n));
}

void Moveout_Array::gather_Finish()
{
    std::unique_lock<std::mutex> lock(m_poolMutex);
    m_poolDone.wait(lock, [this] { return m_pending == 0; });
}

void Moveout_Array::output_CopyInto(Moveout_Array& coordinator, int base)
{
    const size_t rowBytes = sizeof(float) * static_cast<size_t>(m_n);
    for (int k = 0; k < m_outputCount; ++k) {
        const int r = base + k;
        std::memcpy(coordinator.m_outputTraces->m_data[r], m_outputTraces->m_data[k], rowBytes);
        std::memcpy(coordinator.m_outputStretch->m_data[r], m_outputStretch->m_data[k], rowBytes);
        coordinator.m_outputMute->m_data[r] = m_outputMute->get(k);
        coordinator.m_outputOffset->m_data[r] = m_outputOffset->m_data[k];
        coordinator.m_outputAzimuth->m_data[r] = m_outputAzimuth->m_data[k];
    }
}

// Gives the same rows in the same order as a run does, but copies them worker by worker on the
// calling thread. It may reallocate, so no job may be pending.
void Moveout_Array::output_MergeThreadOutput()
{
    int total = 0;
    for (auto& w : m_workers)
        total += w->m_outputCount;
    output_ConfirmSize(total);
    int base = 0;
    for (auto& w : m_workers) {
        w->output_CopyInto(*this, base);
        base += w->m_outputCount;
    }
}

// Traces come in row order, not gather order: seven traces on three workers come out as 0, 3, 6,
// 1, 4, 2, 5. Of the source headers only offset and azimuth are carried over.
std::shared_ptr<Gather> Moveout_Array::output_Gather()
{
    auto gather = Gather::instance(nullptr, nullptr, m_t0, m_dt, m_n);
    const int32_t offsetSlot = gather->m_dictionary->index("Trace", "Offset", DataType::Float64);
    const int32_t azimuthSlot = gather->m_dictionary->index("Trace", "Azimuth", DataType::Float64);
    for (int r = 0; r < m_outputCount; ++r) {
        auto trace = gather->appendTrace();
        trace->putHeader_Double(offsetSlot, m_outputOffset->get(static_cast<uint64_t>(r)));
        trace->putHeader_Double(azimuthSlot, m_outputAzimuth->get(static_cast<uint64_t>(r)));
        trace->insertArray(static_cast<unsigned long>(m_n), m_outputTraces->m_data[r], true);
    }
    return gather;
}

} // namespace Velmora
