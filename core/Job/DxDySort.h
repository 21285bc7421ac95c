#pragma once

// The job registered as "DxDySort": every trace of a merge filed by its offset components
// (DX, DY) into bins, one finished sort per dataset ("DX_DY_Sorts/binsize_<b>____offset_<m>"),
// each dataset sorted by a child job on its own thread through a staging store in a scratch
// folder, which is removed afterwards. "Event_DXDYCreated" follows once the merge opened; a
// connection that could not be sorted is named in a comment and the job ends "Failed".

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Base_Connection;
class DeltaX_DeltaY_Sort_Manager;
class Program_Merge;

class DxDySort : public Job_Base {
public:
    explicit DxDySort(bool flag = true);
    void run() override;
    std::string processDescription() override;

    // Reads the sizes, then sorts every connection on its own child and thread.
    void run_merge();
    // A child's sort of its one dataset.
    void run_thread();

    // "Offset_<max>_BinSize_<bin>".
    static std::string sortName(int32_t maxOffset, int32_t binSize);

    int32_t m_maxOffset = 20000;
    int32_t m_binSize = 100;
    std::shared_ptr<Base_Connection> m_connection;
    std::string m_tempPath;
    std::string m_name;
    std::shared_ptr<Program_Merge> m_merge;
    int32_t m_jobIndex = 0;
    DxDySort* m_parent = nullptr;
    std::shared_ptr<DeltaX_DeltaY_Sort_Manager> m_sortManager;
    // A child's reason for leaving its dataset unsorted; empty when it sorted it.
    std::string m_failure;
};

} // namespace Velmora
