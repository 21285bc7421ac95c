#pragma once

// One geometry table of a synthetic survey ("Shot" or "Station") with its eleven columns, turned
// into 72-byte binary geometry records.

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;
class Table;

class ExportBinary_TC {
public:
    explicit ExportBinary_TC(const std::string& name);
    virtual ~ExportBinary_TC();

    // One row; "Uphole", "Depth" and "WaterDepth" 0.0, "Killed" 0.
    void add(int32_t id, int32_t line, int32_t point, int32_t index, double easting, double northing, double elevation);
    // Every row as one record; the cursor ends after the last.
    std::shared_ptr<Buffer> serialize1();

    std::shared_ptr<Table> m_table;
    int64_t m_colID, m_colLine, m_colPoint, m_colIndex, m_colEasting, m_colNorthing, m_colElevation, m_colUphole,
        m_colDepth, m_colWaterDepth, m_colKilled;
};

} // namespace Velmora
