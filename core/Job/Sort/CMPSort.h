#pragma once

// The CMP sort job: a launch opens the merge and does nothing more (no driver exists). It carries
// the pieces of a disk-based sort into inline/crossline bins: gathers binned into fixed-size
// records with scaled 16-bit samples, a batch written in bin order to a temporary file, the
// output file appended, and the bin lookup "lookup.array" over the output. The checks of the
// files report and go on, except a record out of bin order in the output, which stops the lookup
// with one report and writes no lookup.

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class CMPSort_Trace;
class DataStore;
class Gather;
class Grid3D;
class Program_Merge;

class CMPSort : public Job_Base {
public:
    explicit CMPSort(bool flag = true);
    ~CMPSort() override;

    void run() override;
    std::string processDescription() override;
    void run_merge() {}
    void run_dataset() {}

    void fillTraceList(const std::shared_ptr<Gather>& gather);
    void saveListToFile(const std::string& path);
    void saveOutputList();
    // False when the scan stopped on a record out of bin order (no lookup written).
    bool generateLookup();

    int32_t m_reportIndex = 0;
    std::string m_name;
    std::string m_outputFolder;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Program_Merge> m_mergeOther;
    std::shared_ptr<Grid3D> m_grid;
    std::shared_ptr<DataStore> m_jobOptions;
    double m_minOffset = 0;
    double m_maxOffset = 1e20;
    int32_t m_samples = 0;
    int64_t m_recordSize = 56;
    std::vector<std::shared_ptr<CMPSort_Trace>> m_traceList;
    std::vector<std::pair<int64_t, uint64_t>> m_sortList;
    std::vector<std::shared_ptr<CMPSort_Trace>> m_outputList;
    std::string m_outputFile;
    uint64_t m_outputCount = 0;
    uint64_t m_tracesSeen = 0;
    uint64_t m_tracesOutside = 0;
    uint64_t m_tracesAccepted = 0;
};

} // namespace Velmora
