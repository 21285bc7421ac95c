#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Table;

// A read view over a shot or station table: the geometry columns are looked up once, when the
// view is made, and rows are then answered by number with a fixed result for a bad row or a
// missing column. The view is a snapshot: rows and columns added to the table later are not
// seen. Making a view adds the table's ID column (Int64, all 0) when it is missing.
class GeometryTable {
public:
    explicit GeometryTable(std::shared_ptr<Table> table);

    static std::shared_ptr<GeometryTable> instance(std::shared_ptr<Table> table);

    // A bad row or a missing column reports "invalid" and gives -9999.
    double getEasting(int32_t row);
    double getNorthing(int32_t row);
    double getElevation(int32_t row);
    int32_t getLine(int32_t row);
    int32_t getPoint(int32_t row);
    int32_t getIndex(int32_t row);
    // The Int64 ID cut to its low 32 bits.
    int32_t getID(int32_t row);

    // A bad row or a missing column gives 0 (false) silently.
    double getWaterDepth(int32_t row);
    // Negative depths read 0.
    double getDepth(int32_t row);
    double getUphole(int32_t row);
    double getMinOffset(int32_t row);
    double getMaxOffset(int32_t row);
    double getFold(int32_t row);
    bool getKilled(int32_t row);

    static constexpr int32_t NoColumn = -9999;

    std::shared_ptr<Table> m_table;
    int32_t m_rows = 0;
    int32_t ColEasting = NoColumn;
    int32_t ColNorthing = NoColumn;
    int32_t ColElevation = NoColumn;
    int32_t ColWaterDepth = NoColumn;
    int32_t ColDepth = NoColumn;
    int32_t ColUphole = NoColumn;
    int32_t ColKilled = NoColumn;
    int32_t ColLine = NoColumn;
    int32_t ColPoint = NoColumn;
    int32_t ColIndex = NoColumn;
    int32_t ColID = NoColumn;
    int32_t ColMaxOffset = NoColumn;
    int32_t ColMinOffset = NoColumn;
    int32_t ColFold = NoColumn;

private:
    // Which getters have reported their missing column: once per view and getter, so that a
    // walk over a large table does not exhaust the report limit.
    enum Getter { E_Easting, E_Northing, E_Elevation, E_Line, E_Point, E_Index, E_ID, E_Count };

    bool valid(int32_t row, int32_t column) const;
    // Cells of a row and column already found valid.
    double cellDouble(int32_t row, int32_t column);
    int32_t cellInt(int32_t row, int32_t column);
    // The cell, or 0 for a bad row or a missing column.
    double doubleOrZero(int32_t row, int32_t column);
    double failDouble(Getter getter, int32_t row, int32_t line);
    int32_t failInt(Getter getter, int32_t row, int32_t line);
    bool fail(Getter getter, int32_t row, int32_t line);

    bool m_reportedMissing[E_Count] = {};
};

} // namespace Velmora
