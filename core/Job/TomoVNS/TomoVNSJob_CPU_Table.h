#pragma once

// One worker's per-row pick statistics of a VNS tomography pass: adds a traced pick to a shot or
// station row of a private table, whose four double columns it finds or makes. Single-threaded:
// each worker owns its table for the pass.

#include <cstdint>
#include <memory>

namespace Velmora {

class Table;

class TomoVNSJob_CPU_Table {
public:
    explicit TomoVNSJob_CPU_Table(std::shared_ptr<Table> table);

    // weight to "VNS_Weight", 1 to "VNS_Count", |residual| to "VNS_Error", residual to "VNS_Residual".
    void add(int row, double residual, double weight);

    int32_t m_colWeight = 0;
    int32_t m_colCount = 0;
    int32_t m_colError = 0;
    int32_t m_colResidual = 0;
    std::shared_ptr<Table> m_table;
};

} // namespace Velmora
