#pragma once

// The job registered as "DxDyFlow": prepares workers to run a processing sequence over the bins
// of a finished dx/dy sort ("SortPath"): the merge, its models and moveout trends, the sort's
// x-index range divided among "ThreadCount" workers, each with its own sequence. The workers'
// body does nothing yet. A merge or sort that cannot be opened ends "Failed" with no worker.

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class AANS_Model;
class Bounds;
class Model_DT;
class Program_Merge;
class StreamItemSequence;
class StreamSharedData;
class TomoVNS;

class DxDyFlow : public Job_Base {
public:
    explicit DxDyFlow(bool flag = true);
    void run() override;
    // The worker body: nothing yet.
    void run_new() {}
    std::string processDescription() override { return "DXDY flow"; }

    // Each of `threads` workers takes ceil(X / threads) x-index columns of minX .. maxX: the
    // shares as (first column, column count).
    static std::vector<std::pair<int32_t, int32_t>> plan(int32_t minX, int32_t maxX, int32_t threads);

    int32_t m_threadIndex = 0;
    std::shared_ptr<StreamSharedData> m_shared;
    std::shared_ptr<StreamItemSequence> m_sequence;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<DataStore> m_flowOptions;
    std::shared_ptr<Model_DT> m_modelDT;
    std::shared_ptr<TomoVNS> m_modelVNS;
    std::shared_ptr<AANS_Model> m_modelAANS;
    int32_t m_firstX = 0;
    int32_t m_countX = 0;
    int32_t m_minY = 0;
    int32_t m_maxY = 0;
    double m_binSize = 0;
    std::string m_sortName;
    std::shared_ptr<Bounds> m_eastingRange;
    std::shared_ptr<Bounds> m_northingRange;
    bool m_northSouth = false;
    double m_lineRadius = 400;
};

} // namespace Velmora
