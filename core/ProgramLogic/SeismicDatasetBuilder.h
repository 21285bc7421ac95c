#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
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
// the data file once per 51 gathers; everything else is written by finish().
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
    // Rays buffered before the coverage workers run: one start of the workers per this many
    // rays (and one at finish), not one per gather. Each worker still adds its rays in order.
    static constexpr int64_t RayBatch = 1 << 18;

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
    std::shared_ptr<CrudeRayCoverage> m_coverage;
    std::shared_ptr<Buffer> m_record;
    std::shared_ptr<Buffer> m_staging;
    std::map<int64_t, int64_t> m_offsets;
    std::map<int64_t, int64_t> m_lengths;
    int64_t m_bytesWritten = 0;
    int32_t m_staged = 0;
    int64_t m_traceCount = 0;
    int64_t m_bufferedRays = 0;

private:
    void flush();
    // The buffered rays into the workers' coverages, side by side.
    void addBufferedRays();

    bool m_ready = false;
};

} // namespace Velmora
