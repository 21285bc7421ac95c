#pragma once

// One worker's per-row pick statistics of an AANS tomography pass: adds a traced pick, and the
// velocity of a direct arrival, to a shot or station row of a private table, whose seven double
// columns it finds or makes. Single-threaded: each worker owns its table for the pass.

#include <cstdint>
#include <memory>

namespace Velmora {

class Table;

class TomoAANSJob_CPU_Table {
public:
    explicit TomoAANSJob_CPU_Table(std::shared_ptr<Table> table);

    // weight to "AANS_Weight", 1 to "AANS_Count", |residual| to "AANS_Error", residual to "AANS_Residual".
    void add(int row, double residual, double weight);
    // velocity to "AANS_DirectVelocity_Sum", 1 to "AANS_DirectVelocity_Count".
    void add_direct(int row, double velocity);

    int32_t m_colWeight = 0;
    int32_t m_colCount = 0;
    int32_t m_colError = 0;
    int32_t m_colResidual = 0;
    int32_t m_colDirectVelocity = 0;
    int32_t m_colDirectVelocitySum = 0;
    int32_t m_colDirectVelocityCount = 0;
    std::shared_ptr<Table> m_table;

private:
    bool has(int row) const;
};

} // namespace Velmora
