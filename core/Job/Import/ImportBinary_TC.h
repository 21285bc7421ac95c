#pragma once

// The binary geometry exchange format: "shot.dat" and "rec.dat" are plain sequences of 72-byte
// little-endian records (int32 magic 90909, ID, LineNumber, PointNumber, PointIndex, Killed;
// float64 Easting, Northing, Elevation, Depth, Uphole, WaterDepth — Depth before Uphole), and
// "pick.dat" of 12-byte records (int32 ShotID, int32 StationID, float32 time in ms).
// ImportBinary_TC holds one geometry table and converts it to and from such records.

#include "Job/Import/GeometryRecordColumns.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;

class ImportBinary_TC : public GeometryRecordColumns {
public:
    static constexpr int32_t Magic = 90909;
    static constexpr uint64_t RecordBytes = 72;
    static constexpr uint64_t PickBytes = 12;

    // A new table of that name (the system uses "Shot" and "Station") with 0 rows.
    explicit ImportBinary_TC(const std::string& name);
    // The eleven columns found or created in an existing table.
    ImportBinary_TC(const std::string& name, const std::shared_ptr<Table>& table);

    // Appends the whole records of the buffer as rows; a record with another magic ends the
    // reading there (the rows before it stay). A null buffer does nothing.
    void append(const std::shared_ptr<Buffer>& buffer);
    // Every row as one record; the cursor ends after the last record.
    std::shared_ptr<Buffer> serialize1();

    std::shared_ptr<Table> m_table;

};

} // namespace Velmora
