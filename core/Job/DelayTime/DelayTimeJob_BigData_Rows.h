#pragma once

#include <cstdint>
#include <vector>

namespace Velmora {

class DT_TableWrapper_Dataset;

// The per-row values of one geometry table (shots or stations) that the large-merge workers'
// sweeps read, packed so that a pick touches one 16-byte record per end instead of five arrays:
// per branch and row the delay time, velocity and both corrections; per row the killed flag and
// the position. A copy of the view's arrays as they stand when filled, made by the job thread
// before a sweep and only read while the workers run; the values are the same floats and
// doubles the arrays hold, so a sweep over it adds exactly what it added over the arrays.
class DelayTimeJob_BigData_Rows {
public:
    struct Values {
        float delayTime, velocity, upholeCorr, waterBottomCorr;
    };
    struct Position {
        double easting, northing;
    };

    // Values and killed flags (positions = false) or positions (true) of the view's rows.
    void fill(const DT_TableWrapper_Dataset& view, bool positions);
    // True when the last fill was of this kind from a view of the same arrays and shape.
    bool filledFrom(const DT_TableWrapper_Dataset& view, bool positions) const;
    // Forgets the last fill: filledFrom is false until the next one.
    void forget() { m_source = nullptr; }

    const Values* values(int32_t branch) const { return m_values.data() + static_cast<int64_t>(branch) * m_rowCount; }
    const uint8_t* killed() const { return m_killed.data(); }
    const Position* positions() const { return m_positions.data(); }

private:
    const void* m_source = nullptr;
    bool m_hasPositions = false;
    int32_t m_rowCount = 0;
    int32_t m_branchCount = 0;
    std::vector<Values> m_values;
    std::vector<uint8_t> m_killed;
    std::vector<Position> m_positions;
};

} // namespace Velmora
