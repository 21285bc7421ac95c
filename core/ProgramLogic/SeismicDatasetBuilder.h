#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Velmora {

class Buffer;
class CrudeRayCoverage;
class CrudeRayCoverage_Builder;
class DiskTable;
class Gather;
class GeometryExtraction;

// Writes one dataset folder from gathers handed over one at a time: the compressed gathers with
// their offset and length lookups (with samples only), the trace table, the shot and station
// geometry, the coarse ray coverage and the "information" store. Records are staged and reach
// the data file once per 51 gathers, or sooner once the staged records fill StagedByteLimit;
// everything else is written by finish().
// The coverage workers run beside the caller: once a batch of rays is buffered, each worker
// adds its share on a thread of its own while add_gather goes on with the next gathers; the next
// batch (and the destructor) first waits for them. finish hands over the last batch without
// waiting and writes the other files while the workers add it, the coverage file last but one. Each worker still adds its rays
// in the order they came, so the coverage is the one of adding them all on one thread.
// A large gather's record is compressed in parts of consecutive traces on threads of their own
// and joined in trace order: each trace's block depends only on that trace and the record's
// sample count, so the bytes are those of compressing the gather whole, which is still done
// wherever a part could not start the same way (traces of other lengths, a missing ID). The
// calling thread takes part 0; the threads of the other parts are started with the first record
// in parts and kept until finish (or the destructor), waiting between records.
class SeismicDatasetBuilder {
public:
    SeismicDatasetBuilder(const std::string& path, const std::string& order, const std::string& units,
                          bool seismic);
    ~SeismicDatasetBuilder();

    SeismicDatasetBuilder(const SeismicDatasetBuilder&) = delete;
    SeismicDatasetBuilder& operator=(const SeismicDatasetBuilder&) = delete;

    void add_gather(const std::shared_ptr<Gather>& gather);
    void finish();

    // False when the folder already held a dataset: then nothing is written.
    bool ready() const { return m_ready; }

    static constexpr int32_t StagedRecordLimit = 50;
    // Staged bytes that send the batch to the data file before StagedRecordLimit records are in:
    // a staging buffer of large records stays small enough to be reused while it is still in the
    // caches, instead of a hundred megabytes of fresh memory filled once.
    static constexpr uint64_t StagedByteLimit = uint64_t(8) << 20;
    // Rays buffered before the coverage workers start on them: one start of the workers per this
    // many rays (and one at finish), not one per gather; small enough that little is left for
    // finish to wait on.
    static constexpr int64_t RayBatch = 1 << 13;

    std::string m_path;
    std::string m_units;
    bool m_seismic = false;
    std::string m_order;
    std::string m_idName;
    std::shared_ptr<DiskTable> m_traceTable;
    std::string m_pathData;
    std::string m_pathOffset;
    std::string m_pathCount;
    std::shared_ptr<GeometryExtraction> m_shots;
    std::shared_ptr<GeometryExtraction> m_stations;
    int32_t m_workerCount = 8;
    std::vector<std::shared_ptr<CrudeRayCoverage_Builder>> m_workers;
    // One worker's rays buffered while the worker may still be adding the previous batch.
    struct RayBuffer {
        std::vector<double> shotX, shotY, stationX, stationY;
    };
    std::vector<RayBuffer> m_rayBuffers;
    std::vector<std::thread> m_rayThreads;
    // After startLastRays: the threads of the batch before, each joined by the worker's last
    // thread (joinRays joins one whose successor could not start).
    std::vector<std::thread> m_earlierRayThreads;
    std::shared_ptr<CrudeRayCoverage> m_coverage;
    std::shared_ptr<Buffer> m_staging;
    std::map<int64_t, int64_t> m_offsets;
    std::map<int64_t, int64_t> m_lengths;
    int64_t m_bytesWritten = 0;
    int32_t m_staged = 0;
    int64_t m_traceCount = 0;
    int64_t m_bufferedRays = 0;
    // The batch size in use (tests set a small one).
    int64_t m_rayBatch = RayBatch;
    // Records are compressed in at most this many parts of at least m_tracesPerPart traces
    // (1: always whole; tests set a few traces per part).
    int32_t m_compressParts = 8;
    int32_t m_tracesPerPart = 64;
    // Records compressed in parts so far.
    int64_t m_partedRecords = 0;

private:
    void flush();
    // Appends the gather's compressed record to the staging buffer.
    void compressRecord(const std::shared_ptr<Gather>& gather);
    // The number of parts the gather's record can be compressed in (1: whole), after taking on
    // this thread the steps before its first block that no part takes (the dictionary keys, the
    // ID copies of spare traces).
    int32_t recordParts(Gather& gather);
    // Waits for the running batch, then hands the buffered rays to the workers, which add them
    // on threads of their own.
    void startBufferedRays();
    // finish's hand-over of the rays still buffered: without waiting here, each worker's next
    // thread first joins the one adding its running batch, then adds them.
    void startLastRays();
    // Joins the workers' threads (and, after them, any earlier one they did not join).
    void joinRays();
    // A thread of its own flushes the data file to the disk after each batch reaches it, beside
    // the next gathers, so that the durable flush at the end finds little left to write. Only a
    // head start: finish still flushes every file before the "information" record.
    void requestFlushAhead();
    void stopFlushAhead();

    bool m_ready = false;
    // A record or lookup that did not reach its file, or a flush that failed: the folder then
    // gets no "information" record, so that it never reads as a whole dataset.
    bool m_writeFailed = false;
    struct PartTeam;
    std::unique_ptr<PartTeam> m_partTeam;
    // Reused from gather to gather: the parts' gathers (sharing the whole gather's traces and
    // dictionary) and the records of parts 1 … (part 0 goes straight to the staging buffer).
    std::vector<std::shared_ptr<Gather>> m_partGathers;
    std::vector<std::shared_ptr<Buffer>> m_partRecords;
    std::thread m_flusher;
    std::mutex m_flushMutex;
    std::condition_variable m_flushWake;
    // Under m_flushMutex.
    bool m_flushWanted = false;
    bool m_flushStop = false;
};

} // namespace Velmora
