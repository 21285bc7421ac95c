#include "ProgramLogic/SeismicDatasetBuilder.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "ProgramLogic/CrudeRayCoverage_Builder.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/Errors.h"
#include "Seismic/GeometryExtraction.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "ProgramLogic/seismic_dataset_builder";

// A record's leading fields (magic, version, trace count, sample count, interval), then one block
// per trace: its time zero, maximum, minimum, shot and station IDs, and its samples as int16.
constexpr uint64_t RecordHeaderBytes = 20;
constexpr uint64_t TraceBlockHeaderBytes = 20;
constexpr uint64_t RecordCountAt = 8;

uint64_t samplesOf(Trace& trace)
{
    return trace.m_samples ? trace.m_samples->m_length : 0;
}

// A worker's rays and its buffer change places: the buffered batch goes to the worker, the
// worker's emptied vectors come back to be filled again.
template <class RayBuffer>
void exchangeRays(CrudeRayCoverage_Builder& worker, RayBuffer& buffer)
{
    worker.m_shotX.swap(buffer.shotX);
    worker.m_shotY.swap(buffer.shotY);
    worker.m_stationX.swap(buffer.stationX);
    worker.m_stationY.swap(buffer.stationY);
}

} // namespace

// Threads 1 … of a record's parts, each taking its own part number, while the thread calling
// run takes part 0: a record costs a wake-up of each thread, not a start and a join. run returns
// once every part is done and passes on the first exception a part threw (its own part's first).
struct SeismicDatasetBuilder::PartTeam {
    explicit PartTeam(int32_t threads)
    {
        try {
            for (int32_t k = 1; k <= threads; ++k)
                m_threads.emplace_back([this, k] { serve(k); });
        } catch (...) {
            // A thread that cannot start: the ones started are stopped before the failure goes on.
            stop();
            throw;
        }
    }

    ~PartTeam() { stop(); }

    PartTeam(const PartTeam&) = delete;
    PartTeam& operator=(const PartTeam&) = delete;

    // Parts beyond the team's threads + 1 are not run: the caller sizes the team.
    int32_t size() const { return static_cast<int32_t>(m_threads.size()) + 1; }

    void run(int32_t parts, const std::function<void(int32_t)>& task)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_task = &task;
            m_parts = parts;
            m_pending = static_cast<int32_t>(m_threads.size());
            m_failure = nullptr;
            ++m_round;
        }
        m_start.notify_all();
        std::exception_ptr own;
        try {
            task(0);
        } catch (...) {
            own = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending == 0; });
        m_task = nullptr;
        if (own)
            std::rethrow_exception(own);
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_start.notify_all();
        for (auto& t : m_threads)
            t.join();
        m_threads.clear();
    }

    void serve(int32_t k)
    {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(int32_t)>* task = nullptr;
            int32_t parts = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, [&] { return m_stop || m_round != seen; });
                if (m_stop)
                    return;
                seen = m_round;
                task = m_task;
                parts = m_parts;
            }
            std::exception_ptr failure;
            if (k < parts) {
                try {
                    (*task)(k);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            if (failure && !m_failure)
                m_failure = failure;
            if (--m_pending == 0)
                m_done.notify_one();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    // Under m_mutex: the record in hand (m_round counts records), and the threads still on it.
    const std::function<void(int32_t)>* m_task = nullptr;
    int32_t m_parts = 0;
    int32_t m_pending = 0;
    uint64_t m_round = 0;
    bool m_stop = false;
    std::exception_ptr m_failure;
};

SeismicDatasetBuilder::SeismicDatasetBuilder(const std::string& path, const std::string& order,
                                             const std::string& units, bool seismic)
    : m_path(path), m_units(units), m_seismic(seismic), m_order(order), m_idName(order + "ID")
{
    auto& files = QuandorFileSystem::singleton();
    m_pathData = m_path + "/" + m_order + "Gathers.data";
    m_pathOffset = m_path + "/" + m_order + "Gathers.lookup_offset";
    m_pathCount = m_path + "/" + m_order + "Gathers.lookup_count";

    // Appending to an earlier dataset would leave lookups that count from 0 over a data file that
    // does not, and a trace table with rows of both: a folder holding one is refused untouched.
    for (const std::string& existing :
         {m_path + "/information", m_path + "/TraceTable/info", m_pathData, m_pathOffset, m_pathCount}) {
        if (files.file_exists(existing)) {
            Errors::handle("dataset folder already holds a dataset: " + m_path, __LINE__, kSource);
            return;
        }
    }
    if (!files.path_create(m_path)) {
        Errors::handle("cannot create the dataset folder: " + m_path, __LINE__, kSource);
        return;
    }

    m_shots = GeometryExtraction::instance("Shot");
    m_stations = GeometryExtraction::instance("Station");

    const double binSize = m_units == "Meters" ? 40.0 : 120.0;
    m_coverage = std::make_shared<CrudeRayCoverage>(binSize);
    for (int32_t i = 0; i < m_workerCount; ++i)
        m_workers.push_back(
            std::make_shared<CrudeRayCoverage_Builder>(std::make_shared<CrudeRayCoverage>(binSize)));
    m_rayBuffers.resize(m_workers.size());

    m_staging = Buffer::instance(200000);

    m_traceTable = DiskTable::instance(m_path + "/TraceTable", false);
    m_traceTable->construct_addColumn("ShotID", DataType::Int32);
    m_traceTable->construct_addColumn("StationID", DataType::Int32);
    m_traceTable->construct_addColumn("Pick_User", DataType::FloatIEEE);
    if (m_seismic) {
        for (const char* name : {"Pick_Back1", "Pick_Back2", "Pick_Back3", "Pick_Threshhold", "Pick_NearestTime",
                                 "Pick_AmplitudeOnset", "Pick_NN", "Pick_NN1"})
            m_traceTable->construct_addColumn(name, DataType::FloatIEEE);
        m_traceTable->construct_finishedAddingColumns();
    }
    m_ready = true;
}

SeismicDatasetBuilder::~SeismicDatasetBuilder()
{
    stopFlushAhead();
    joinRays();
    m_partTeam.reset();
}

void SeismicDatasetBuilder::requestFlushAhead()
{
    if (!m_flusher.joinable()) {
        try {
            m_flusher = std::thread([this] {
                std::unique_lock<std::mutex> lock(m_flushMutex);
                for (;;) {
                    m_flushWake.wait(lock, [this] { return m_flushWanted || m_flushStop; });
                    if (m_flushStop)
                        return;
                    // Batches that arrive meanwhile are taken by the next flush, not one each.
                    m_flushWanted = false;
                    lock.unlock();
                    QuandorFileSystem::singleton().file_flushAhead(m_pathData);
                    lock.lock();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the disk is only told to start, and the flush at the end waits.
            QuandorFileSystem::singleton().file_startWriteback(m_pathData);
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_flushMutex);
        m_flushWanted = true;
    }
    m_flushWake.notify_one();
}

void SeismicDatasetBuilder::stopFlushAhead()
{
    if (!m_flusher.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_flushMutex);
        m_flushStop = true;
    }
    m_flushWake.notify_one();
    m_flusher.join();
}

void SeismicDatasetBuilder::flush()
{
    if (m_staged > 0 && m_staging->m_position > 0) {
        auto& files = QuandorFileSystem::singleton();
        if (!files.buffer_append(m_pathData, m_staging, m_staging->m_position))
            m_writeFailed = true;
        // The disk takes the batch while the next is built: the flush at the end waits for less.
        requestFlushAhead();
    }
    m_staged = 0;
    m_staging->m_position = 0;
}

void SeismicDatasetBuilder::add_gather(const std::shared_ptr<Gather>& gather)
{
    if (!m_ready || !gather || gather->traceCount() < 1)
        return;

    if (gather->headerExists("Shot", "PointDepth"))
        gather->copyHeader_Double("Shot", "PointDepth", "Shot", "Depth");
    if (gather->headerExists("Station", "PointDepth"))
        gather->copyHeader_Double("Station", "PointDepth", "Station", "Depth");

    m_shots->addGather(gather, false);
    m_stations->addGather(gather, false);
    // Each shot's and station's fold and offset range, which the statics exports and the merge
    // tables carry; the gather's own headers stay as they came.
    m_shots->updateStatisticsFromPositions(*gather);
    m_stations->updateStatisticsFromPositions(*gather);

    const int64_t key = gather->headerExists("Trace", m_idName) ? gather->headerInt32(0, "Trace", m_idName) : -9999;

    if (m_seismic) {
        // Compressed straight behind the staged records: the same bytes as a record of its own
        // appended there, without the copy.
        const uint64_t start = m_staging->m_position;
        // Room for the rest of the batch at this record's size, made once: fresh memory that
        // the records fill, not a region cleared and copied at each step of growth.
        const uint64_t samples = gather->getTrace(0, false)->m_samples
                                     ? gather->getTrace(0, false)->m_samples->m_length
                                     : 0;
        const uint64_t expected = 20 + static_cast<uint64_t>(gather->traceCount()) * (20 + 2 * samples);
        // The records still to come in this batch: up to the record limit, and no further than
        // the first that reaches the byte limit.
        uint64_t records = static_cast<uint64_t>(StagedRecordLimit + 1 - m_staged);
        if (start < StagedByteLimit)
            records = std::min(records, (StagedByteLimit - start + expected - 1) / expected);
        else
            records = 1;
        const uint64_t room = start + expected * records;
        if (m_staging->m_arrayLength < start + expected)
            m_staging->setMinimumLength(room);
        compressRecord(gather);
        const auto length = static_cast<int64_t>(m_staging->m_position - start);
        m_offsets[key] = m_bytesWritten;
        m_lengths[key] = length;
        ++m_staged;
        if (m_staged > StagedRecordLimit || m_staging->m_position >= StagedByteLimit)
            flush();
        m_bytesWritten += length;
    }

    auto rows = gather->header_trace_table(true);
    if (rows) {
        m_traceTable->construct_addTable(rows);
        m_traceCount += static_cast<int64_t>(rows->row_count());
    }

    // Trace t feeds worker t mod 8; the workers add their rays side by side once a batch is in.
    // The ends are read as a Gather_Iterator without filters reads them (every trace, -9999 for
    // a header the gather lacks), without working out the iterator's other fields.
    const auto slot = [&](const std::string& kind, const std::string& name) {
        return gather->m_dictionary ? gather->m_dictionary->index_if_exists(kind, name) : Gather_Iterator::Missing;
    };
    const int32_t shotX = slot(WG::Shot, WG::Easting), shotY = slot(WG::Shot, WG::Northing);
    const int32_t stationX = slot(WG::Station, WG::Easting), stationY = slot(WG::Station, WG::Northing);
    const auto read = [](Trace& t, int32_t s) {
        if (s < 0)
            return static_cast<double>(Gather_Iterator::Missing);
        // A slot the header array holds is read straight; getHeader_Double makes or grows the
        // array for the others.
        const auto* headers = t.m_headers.get();
        return headers && static_cast<uint64_t>(s) < headers->m_length ? headers->m_data[s] : t.getHeader_Double(s);
    };
    // The list read in place, as getTrace hands out its entries: no lock and no count of owners
    // per trace (the caller keeps other threads off the gather while it is added).
    const int traces = gather->traceCount();
    const auto& list = gather->m_traceList;
    for (int i = 0; i < traces; ++i) {
        Trace* const trace = list[static_cast<size_t>(i)].get();
        auto& w = m_rayBuffers[static_cast<size_t>(i % m_workerCount)];
        w.shotX.push_back(read(*trace, shotX));
        w.shotY.push_back(read(*trace, shotY));
        w.stationX.push_back(read(*trace, stationX));
        w.stationY.push_back(read(*trace, stationY));
        ++m_bufferedRays;
    }
    if (m_bufferedRays >= m_rayBatch)
        startBufferedRays();
}

int32_t SeismicDatasetBuilder::recordParts(Gather& gather)
{
    const int count = gather.traceCount();
    const int32_t parts = std::min({m_compressParts, BoundedRunner::cap(),
                                    static_cast<int32_t>(count / std::max(1, m_tracesPerPart))});
    if (parts <= 1 || m_order.size() < 2 || m_staging->m_swap || !gather.m_dictionary)
        return 1;
    // The whole gather's first steps copy the trace IDs to the shot and station IDs. Each part
    // makes that copy for its own traces as it starts, so here it is made only where no part
    // reaches: the keys, in the order the copy makes them, and the gather's spare traces. Taken
    // again by compressing the gather whole, the copy changes nothing the second time.
    auto& dictionary = *gather.m_dictionary;
    for (const auto& [kind, name] : {std::pair{"Shot", "ShotID"}, std::pair{"Station", "StationID"}}) {
        if (!dictionary.exists("Trace", name))
            continue;
        const int32_t to = dictionary.index(kind, name, DataType::Int64);
        const int32_t from = dictionary.index("Trace", name, DataType::Int64);
        for (size_t i = static_cast<size_t>(count); i < gather.m_traceList.size(); ++i)
            gather.m_traceList[i]->putHeader_Int64(to, gather.m_traceList[i]->getHeader_Int64(from));
    }
    const int32_t idSlot = dictionary.index_if_exists("Trace", m_order + "ID");
    if (idSlot < 0)
        return 1;
    // Each part starts as the whole record does: with the record's sample count and an ID.
    const uint64_t samples = samplesOf(*gather.getTrace(0, false));
    for (int32_t k = 0; k < parts; ++k) {
        auto& first = *gather.getTrace(static_cast<int>(int64_t(count) * k / parts), false);
        if (samplesOf(first) != samples || first.getHeader_Int32(idSlot) < 0)
            return 1;
    }
    // The dictionary keys the record adds after its checks, in the same order, made here so
    // that the parts only read the shared dictionary.
    dictionary.index("Shot", "ShotID", DataType::Int64);
    dictionary.index("Station", "StationID", DataType::Int64);
    return parts;
}

void SeismicDatasetBuilder::compressRecord(const std::shared_ptr<Gather>& gather)
{
    const int32_t parts = recordParts(*gather);
    if (parts <= 1) {
        gather->prestack_gather_compression(m_staging, m_order);
        return;
    }
    if (!m_partTeam || m_partTeam->size() < parts) {
        m_partTeam.reset();
        try {
            m_partTeam = std::make_unique<PartTeam>(parts - 1);
        } catch (const std::system_error&) {
            // No threads to be had: the record is compressed whole, which gives the same bytes.
            gather->prestack_gather_compression(m_staging, m_order);
            return;
        }
    }
    const int count = gather->traceCount();
    const uint64_t block = TraceBlockHeaderBytes + 2 * samplesOf(*gather->getTrace(0, false));
    while (m_partGathers.size() < static_cast<size_t>(parts)) {
        m_partGathers.push_back(Gather::instance());
        m_partRecords.push_back(Buffer::instance(16));
    }
    // The blocks of part k lie at a known offset in the record: its traces' blocks follow those of
    // the parts before it. The first part goes straight to the staging buffer, leading with the record's
    // fields; each other part is compressed on its own and its blocks copied into place.
    std::vector<uint64_t> offsets(static_cast<size_t>(parts)), lengths(static_cast<size_t>(parts));
    for (int32_t k = 0; k < parts; ++k) {
        auto& part = *m_partGathers[static_cast<size_t>(k)];
        part.clearTraces();
        part.m_dictionary = gather->m_dictionary;
        const int from = static_cast<int>(int64_t(count) * k / parts);
        const int to = static_cast<int>(int64_t(count) * (k + 1) / parts);
        for (int i = from; i < to; ++i)
            part.insertTrace(gather->m_traceList[static_cast<size_t>(i)]);
        offsets[static_cast<size_t>(k)] = RecordHeaderBytes + static_cast<uint64_t>(from) * block;
        lengths[static_cast<size_t>(k)] = RecordHeaderBytes + static_cast<uint64_t>(to - from) * block;
    }
    const uint64_t start = m_staging->m_position;
    const uint64_t length = RecordHeaderBytes + static_cast<uint64_t>(count) * block;
    // Room for the whole record first: part 0 then never moves the array the others copy into.
    m_staging->setMinimumLength(start + length);
    std::vector<char> placed(static_cast<size_t>(parts), 0);
    m_partTeam->run(parts, [&](int32_t k) {
        const auto at = static_cast<size_t>(k);
        if (k == 0) {
            m_partGathers[0]->prestack_gather_compression(m_staging, m_order);
            placed[0] = m_staging->m_position - start == lengths[0];
            return;
        }
        auto& record = m_partRecords[at];
        record->m_position = 0;
        record->setMinimumLength(lengths[at]);
        m_partGathers[at]->prestack_gather_compression(record, m_order);
        if (record->m_position != lengths[at])
            return;
        std::memcpy(m_staging->m_array + start + offsets[at], record->m_array + RecordHeaderBytes,
                    lengths[at] - RecordHeaderBytes);
        placed[at] = 1;
    });
    // The parts hold their own trace lists only while compressing.
    for (int32_t k = 0; k < parts; ++k)
        m_partGathers[static_cast<size_t>(k)]->clearTraces();

    if (std::find(placed.begin(), placed.end(), 0) != placed.end()) {
        // Not the record the checks promised: compressed whole instead, over what the parts left.
        m_staging->m_position = start;
        gather->prestack_gather_compression(m_staging, m_order);
        return;
    }
    // The first part's trace count becomes the whole gather's.
    const auto total = static_cast<int32_t>(count);
    std::memcpy(m_staging->m_array + start + RecordCountAt, &total, sizeof total);
    m_staging->m_position = start + length;
    ++m_partedRecords;
}

void SeismicDatasetBuilder::joinRays()
{
    for (auto& t : m_rayThreads)
        t.join();
    m_rayThreads.clear();
    // The batch before the last, where a thread of the last one could not start to wait for it:
    // joined only now, when no thread of the last batch is left to join it.
    for (auto& t : m_earlierRayThreads)
        if (t.joinable())
            t.join();
    m_earlierRayThreads.clear();
}

void SeismicDatasetBuilder::startLastRays()
{
    m_bufferedRays = 0;
    m_earlierRayThreads = std::move(m_rayThreads);
    m_rayThreads.clear();
    m_rayThreads.reserve(m_workers.size());
    for (size_t k = 0; k < m_workers.size(); ++k) {
        const auto task = [this, k] {
            if (k < m_earlierRayThreads.size() && m_earlierRayThreads[k].joinable())
                m_earlierRayThreads[k].join();
            exchangeRays(*m_workers[k], m_rayBuffers[k]);
            m_workers[k]->update();
        };
        try {
            m_rayThreads.emplace_back(task);
        } catch (const std::system_error&) {
            // No thread to be had: this worker's rays are added here, after its running batch.
            task();
        }
    }
}

void SeismicDatasetBuilder::startBufferedRays()
{
    joinRays();
    m_bufferedRays = 0;
    // The workers' buffers were emptied by their last update: they come back for the next batch.
    for (size_t k = 0; k < m_workers.size(); ++k)
        exchangeRays(*m_workers[k], m_rayBuffers[k]);
    m_rayThreads.reserve(m_workers.size());
    for (auto& w : m_workers)
        m_rayThreads.emplace_back([worker = w.get()] { worker->update(); });
}

void SeismicDatasetBuilder::finish()
{
    if (!m_ready)
        return;
    m_ready = false;
    m_partTeam.reset();
    // The last rays are added while the files are written; each worker's thread first waits for
    // the batch that worker is still adding.
    startLastRays();
    auto& files = QuandorFileSystem::singleton();

    if (m_seismic) {
        flush();
        m_staging->m_position = 0;
        Buffer::put_hash_i64_i64(m_offsets, m_staging);
        if (!files.buffer_append(m_pathOffset, m_staging, m_staging->m_position))
            m_writeFailed = true;
        m_staging->m_position = 0;
        Buffer::put_hash_i64_i64(m_lengths, m_staging);
        if (!files.buffer_append(m_pathCount, m_staging, m_staging->m_position))
            m_writeFailed = true;
        m_staging->m_position = 0;
    }

    // What needs no flush to the disk comes before the durable saves: the first flush waits for
    // the disk to take the data file's blocks, which it goes on writing meanwhile.
    m_traceTable->lookup_generate();
    Table::exportCSV(m_shots->m_table, m_path + "/shot.csv");
    Table::exportCSV(m_stations->m_table, m_path + "/station.csv");

    m_traceTable->saveInfo();
    files.table_save(m_path + "/shot.bin", m_shots->m_table);
    files.table_save(m_path + "/station.bin", m_stations->m_table);

    joinRays();
    for (auto& w : m_workers)
        m_coverage->merge(w->m_coverage);
    auto coverage = Buffer::instance(1000);
    m_coverage->serialize(coverage);
    files.buffer_save(m_path + "/coverage.buffer", coverage, true);

    auto info = DataStore::instance();
    info->value_putInt64(WG::TraceCount, m_traceCount);
    info->value_putBool(WG::HasSeismic, m_seismic);
    info->value_put(WG::Order, m_order);
    info->value_put(WG::Units, m_units);
    info->value_put(WG::DatasetMethod, m_seismic ? "DatasetMethod_Seismic" : "DatasetMethod_PDS");
    // The information record says the dataset is whole: every other file of it reaches the disk
    // first, so that after a crash of the machine a dataset that reads as whole holds every record.
    // The failed write was reported where it failed; without the record the folder stays an
    // incomplete one, as a builder that never finished leaves it.
    stopFlushAhead();
    if (!files.folder_flushAll(m_path))
        m_writeFailed = true;
    if (m_writeFailed) {
        Errors::printLine("SeismicDatasetBuilder::finish records not all written, no information record " + m_path);
        return;
    }
    files.dataStore_save(m_path + "/information", info);
}

} // namespace Velmora
