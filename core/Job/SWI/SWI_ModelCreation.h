#pragma once

// Creates a surface-wave project inside a merge: every receiver line of a shot whose nearest
// trace lies close enough to the shot gives up to two gathers, one on each side of that trace,
// stored with a lookup file and the project's description. The project folder is replaced as a
// whole, and only after its name was checked to name one folder inside the merge's "SWI" folder.
// The worker is a thread helper of the job: it sends no status of its own.

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DataStore;
class Program_Merge;
class SWI_Shot_Gather;
class Table;

class SWI_ModelCreation : public Job_Base {
public:
    explicit SWI_ModelCreation(bool flag = false);
    ~SWI_ModelCreation() override;

    void run() override;
    void run_thread();
    std::string processDescription() override;

    int64_t m_nextGatherId = 0;
    std::vector<std::shared_ptr<SWI_Shot_Gather>> m_gathers;
    SWI_ModelCreation* m_parent = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    int32_t m_threadIndex = 0;
    double m_maxOffset = 0;
    std::shared_ptr<DataStore> m_description;
    std::shared_ptr<Table> m_geometry;
    int64_t m_firstRow = 0;
    int64_t m_rowEnd = 0;
    std::string m_gatherTable;
    std::string m_gatherIdColumn;
    std::string m_lineTable;
    double m_maxShotOffset = 0;
    int32_t m_minLineFold = 0;
    double m_binSize = 0;
    double m_sampleInterval = 4.0;
    int32_t m_samplesPerTrace = 0;

private:
    void fail(const std::string& reason);
};

} // namespace Velmora
