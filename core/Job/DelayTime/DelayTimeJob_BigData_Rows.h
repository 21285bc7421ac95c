#pragma once

#include <cstdint>
#include <vector>

namespace Velmora {

class DT_TableWrapper_Dataset;

// The positions of one geometry table's rows (shots or stations) packed for the large-merge
// workers' crude pass, so that a pick end reads one 16-byte record instead of two arrays. A copy
// of the view's arrays as they stand when filled, made by the job thread before a sweep and only
// read while the workers run; the values are the same doubles the arrays hold.
class DelayTimeJob_BigData_Rows {
public:
    struct Position {
        double easting, northing;
    };

    void fill(const DT_TableWrapper_Dataset& view);
    // True when the last fill was from a view of the same arrays and row count.
    bool filledFrom(const DT_TableWrapper_Dataset& view) const;
    // Forgets the last fill: filledFrom is false until the next one.
    void forget() { m_source = nullptr; }

    const Position* positions() const { return m_positions.data(); }

private:
    const void* m_source = nullptr;
    int32_t m_rowCount = 0;
    std::vector<Position> m_positions;
};

} // namespace Velmora
