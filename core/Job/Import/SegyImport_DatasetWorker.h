#pragma once

// What the two older dataset workers of the SEG-Y import share: their stores (trace store,
// trace table, sparse CMP bins, grid and coverage, shot and station geometry extraction), the
// files with their chunk lists, the chunk scan, and the storing of one gather. No job of the
// system fills them; a caller that sets the stores and files gets the behaviour of each step.
// Stores left null are skipped.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class CrudeRayCoverage;
class DiskTable;
class Gather;
class GeometryExtraction;
class Job_Base;
class ModelGrid;
class Segy;
class SegyDictionary;
class SparseCMPGatherManager;
class Table;
class TensorSeismic;

class SegyImport_DatasetWorker {
public:
    SegyImport_DatasetWorker();
    virtual ~SegyImport_DatasetWorker();

    virtual void handleGather(const std::shared_ptr<Gather>& gather) = 0;
    void finish() {}

    // Every file read from its first trace in pieces of the chunk size, each piece handled.
    void scan_chunk();

    // The trace rows of a gather as they go to the trace table: "Counter" numbered from
    // `counter`, "Killed" 0, "Pick_User" kept or added as -9999.
    static std::shared_ptr<Table> traceRows(const std::shared_ptr<Gather>& gather, int64_t counter);

    bool m_report = false;
    int64_t m_chunkSize = 10000;
    bool m_filterCoordinates = false;
    double m_percentDone = 0;
    int64_t m_traceCounter = 0;
    std::shared_ptr<SparseCMPGatherManager> m_sparse;
    std::shared_ptr<ModelGrid> m_grid;
    std::shared_ptr<GeometryExtraction> m_shotExtraction;
    std::shared_ptr<GeometryExtraction> m_stationExtraction;
    std::shared_ptr<CrudeRayCoverage> m_coverage;
    std::shared_ptr<TensorSeismic> m_tensor;
    std::shared_ptr<DiskTable> m_traceTable;
    bool m_sparseFlag = false;
    std::shared_ptr<SegyDictionary> m_dictionary;
    std::vector<std::shared_ptr<Segy>> m_files;
    std::vector<int64_t> m_chunkFirst;
    std::vector<int64_t> m_chunkCount;
    int64_t m_totalTraceCount = 0;
    Job_Base* m_job = nullptr;
    std::shared_ptr<Gather> m_gather;
    int64_t m_timeRead = 0;
    int64_t m_timeHandle = 0;

protected:
    void scanStarts();
    // Steps from the coordinate filter to the progress; false when the filter left nothing.
    // `timed` adds each step's milliseconds under its name.
    bool store(const std::shared_ptr<Gather>& gather, const std::function<void(const char*, int64_t)>& timed);
};

} // namespace Velmora
