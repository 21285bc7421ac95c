#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Shared/Tables/Table_IdMap.h"

namespace Velmora {

class Array_Bool_1D;
class Array_Double_1D;
class Array_Float_1D;
class Array_I32_1D;
class Array_I64_1D;
class Bounds;
class Buffer;
class Gather;
class IColumn;
class Map_Cascade_3;
class Polygon;

// The tabular type of the system: a name, a row count and an ordered list of named, typed
// columns found by name without regard to case. Cells are read and written by (row, column
// index); a bad row or column is reported and answered with a fixed no-value result so that the
// caller goes on. The row count, the lookup maps, the array caches, the cached column indexes
// and the nearest-row selection are public: many callers read them (and a few empty the caches)
// directly.
class Table {
public:
    // ---- construction -------------------------------------------------------------------------
    explicit Table(const std::string& name, size_t rows = 0);
    explicit Table(const std::shared_ptr<Buffer>& buffer);
    // Whether the record at the buffer's cursor starts as a table record whose row and column
    // counts fit the bytes after them; nothing is read past the end and nothing reported.
    static bool record_countsFit(Buffer& buffer);
    // From delimited text lines: line 0 holds the column names, every further line one row.
    Table(const std::string& name, const std::vector<std::string>& lines, bool spaceSeparated,
          bool allText);
    ~Table();

    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    static std::shared_ptr<Table> instance(const std::string& name, size_t rows = 0);
    static std::shared_ptr<Table> instance(const std::shared_ptr<Buffer>& buffer);

    // ---- inline accessors and row operations --------------------------------------------------
    const std::string& name() const { return m_name; }
    uint64_t row_count() const { return m_rowCount; }
    size_t column_count() const { return m_columns.size(); }

    // Appends a row (its cells hold whatever the columns hold there) and returns its index.
    int64_t row_add()
    {
        m_mapID.clear();
        return static_cast<int64_t>(m_rowCount++);
    }
    // No rows; the columns keep their cells.
    void rows_clear()
    {
        m_mapID.clear();
        m_rowCount = 0;
    }

    // Finds or creates the nine geometry columns and caches their indexes; returns the index
    // of "WaterDepth".
    int32_t prep_convenience();

    // ---- column lookup ------------------------------------------------------------------------
    int64_t column_index(const std::string& name, int32_t type);
    int64_t column_index_ignore_case(const std::string& name, int32_t type);
    int32_t column_indexIfValid(const std::string& name, int32_t fallback) const;
    bool column_exists(const std::string& name) const;
    bool column_exists_ignore_case(const std::string& name) const;
    int32_t column_datatype(const std::string& name) const;
    int32_t column_datatype(size_t index) const;
    std::string column_name(size_t index) const;
    std::shared_ptr<IColumn> column_get(size_t index) const;
    std::vector<std::string> column_names() const;

    // ---- column management --------------------------------------------------------------------
    bool column_rename(const std::string& from, const std::string& to);
    bool column_drop(const std::string& name);
    void column_insert(const std::shared_ptr<IColumn>& column);
    void column_deleteWithPrefix(const std::string& prefix);
    bool column_drop_prefix(const std::string& prefix);
    void column_convert_to_standard_name();
    bool confirmGeometryColumns();
    bool polarity_confirm_exists();

    // ---- cell access --------------------------------------------------------------------------
    void putString(size_t row, size_t col, const std::string& text);
    std::string getString(size_t row, size_t col);
    void putInt32(size_t row, size_t col, int32_t value);
    int32_t getInt32(size_t row, size_t col);
    void putInt64(size_t row, size_t col, int64_t value);
    int64_t getInt64(size_t row, size_t col);
    void putFloat(size_t row, size_t col, float value);
    float getFloat(size_t row, size_t col);
    void putDouble(size_t row, size_t col, double value);
    double getDouble(size_t row, size_t col);
    void addFloat(size_t row, size_t col, float value);
    void addDouble(size_t row, size_t col, double value);
    int32_t getInt32_ifValid(size_t row, size_t col, int32_t fallback);
    double getDouble_ifValid(size_t row, size_t col, double fallback);

    // ---- record -------------------------------------------------------------------------------
    void serialize(const std::shared_ptr<Buffer>& buffer);
    // The bytes serialize writes.
    uint64_t recordLength() const;

    // ---- column-wide operations ---------------------------------------------------------------
    void column_cleardouble(const std::string& name, double value);
    void column_clearint(const std::string& name, int32_t value);
    void column_copydouble(const std::string& from, const std::string& to);
    void column_copydouble_row(const std::string& from, const std::string& to, size_t row);
    void column_copyint32(const std::string& from, const std::string& to);
    void column_copyint64(const std::string& from, const std::string& to);
    void column_shiftdouble(const std::string& name, double shift);
    void column_shiftint(const std::string& name, int32_t shift);
    void column_clip(const std::string& name, double minimum, double maximum, double value);
    void column_print(const std::string& name, int32_t count);

    // ---- ID and line-point-index lookups ------------------------------------------------------
    // Builds m_mapID from the ID column (the table's name followed by "ID"). False when there is
    // no such column (a line is printed) or when an ID repeats: the lookup is then refused, the
    // map left empty and one report names the table, the ID and both rows (once while the table
    // repeats the same ID, however often the map is rebuilt).
    bool prepMapID();
    // The checked form for callers that open a user's file: false only for a repeated ID, with
    // `refusal` naming the table, the ID and both rows ("table Shot repeats ShotID 20 (rows 1 and
    // 2)"). A table without its ID column passes, unmapped, as prepMapID leaves it.
    bool prepMapID_checked(std::string& refusal);
    int64_t getRow(int64_t id);
    void putDouble(int64_t id, const std::string& column, double value);
    void lpi_prep();
    bool lpi_valid();
    bool lpi_exists(int64_t line, int64_t point, int64_t index);
    int64_t lpi_get(int64_t line, int64_t point, int64_t index);

    // ---- whole-column transfers ---------------------------------------------------------------
    void column_fill_vector_int32(const std::string& name, std::vector<int>& values);
    void column_fill_vector_int64(const std::string& name, std::vector<long>& values);
    void column_fill_vector_float(const std::string& name, std::vector<float>& values);
    void column_fill_vector_double(const std::string& name, std::vector<double>& values);

    // Cached: the same array for the same name while the row count is unchanged.
    std::shared_ptr<Array_I32_1D> array_int32_get(const std::string& name);
    std::shared_ptr<Array_I64_1D> array_int64_get(const std::string& name);
    std::shared_ptr<Array_Float_1D> array_float32_get(const std::string& name);
    std::shared_ptr<Array_Double_1D> array_float64_get(const std::string& name);

    // Uncached: a fresh array of the column's present values (what the getters cache).
    std::shared_ptr<Array_I32_1D> array_int32_fill(const std::string& name);
    std::shared_ptr<Array_I64_1D> array_int64_fill(const std::string& name);
    std::shared_ptr<Array_Float_1D> array_float32_fill(const std::string& name);
    std::shared_ptr<Array_Double_1D> array_float64_fill(const std::string& name);

    void array_int32_put(const std::string& name, const std::shared_ptr<Array_I32_1D>& array);
    void array_int64_put(const std::string& name, const std::shared_ptr<Array_I64_1D>& array);
    void array_float32_put(const std::string& name, const std::shared_ptr<Array_Float_1D>& array);
    void array_float64_put(const std::string& name, const std::shared_ptr<Array_Double_1D>& array);

    // Rows 0 … count−1 of the named column from count values, as an array put of them does:
    // the column made of the values' type when missing, the table grown to count, the column's
    // cached arrays dropped. For callers that hold the values in their own storage.
    void column_put_run(const std::string& name, const int32_t* values, uint64_t count);
    void column_put_run(const std::string& name, const int64_t* values, uint64_t count);
    void column_put_run(const std::string& name, const float* values, uint64_t count);
    void column_put_run(const std::string& name, const double* values, uint64_t count);

    void setColumn_Int32(const std::string& name, int32_t value);
    void setColumn_Int64(const std::string& name, int64_t value);
    void setColumn_Float(const std::string& name, float value);
    void setColumn_Double(const std::string& name, double value);
    void column_add_float_array(const std::string& name, const float* values);
    void column_addcolumn(const std::string& name, const std::shared_ptr<Table>& other);

    // ---- derived tables -----------------------------------------------------------------------
    std::shared_ptr<Table> clone();
    std::shared_ptr<Table> clone_justColumns();
    std::shared_ptr<Table> clone_columns(const std::vector<std::string>& names);
    std::shared_ptr<Table> clone_justGeometry();
    std::shared_ptr<Table> clone_justID();
    std::shared_ptr<Table> clone_rows(size_t first, size_t count);
    std::shared_ptr<Table> filter(const std::string& column, double minimum, double maximum);
    std::shared_ptr<Table> clone_polygon(const std::shared_ptr<Polygon>& polygon, bool inside,
                                         bool outside);
    std::shared_ptr<Table> clone_polygon_columns(const std::shared_ptr<Polygon>& polygon, bool inside,
                                                 bool outside, const std::vector<std::string>& names);
    std::shared_ptr<Table> clone_sorted(const std::string& column1, const std::string& column2,
                                        bool ascending, const std::vector<std::string>& names);

    // ---- column-name sets (sorted by byte order; empty when either table is null) -------------
    static std::vector<std::string> columns_union(const std::shared_ptr<Table>& a,
                                                  const std::shared_ptr<Table>& b);
    static std::vector<std::string> columns_union(const std::string& prefix,
                                                  const std::shared_ptr<Table>& a,
                                                  const std::shared_ptr<Table>& b);
    static std::vector<std::string> columns_intersection(const std::shared_ptr<Table>& a,
                                                         const std::shared_ptr<Table>& b);
    static std::vector<std::string> columns_union_editable(const std::shared_ptr<Table>& a,
                                                           const std::shared_ptr<Table>& b);

    // ---- values through IDs -------------------------------------------------------------------
    int64_t merge_column(const std::shared_ptr<Table>& other, const std::string& column);
    void merge_geometry(const std::shared_ptr<Table>& other);
    void column_copy(const std::string& column, const std::shared_ptr<Table>& other);
    void column_id_add(const std::string& idColumn, const std::string& valueColumn,
                       const std::shared_ptr<Table>& other);
    void column_id_min(const std::string& idColumn, const std::string& valueColumn,
                       const std::shared_ptr<Table>& other);
    void column_id_max(const std::string& idColumn, const std::string& valueColumn,
                       const std::shared_ptr<Table>& other);
    void generateDifferenceColumn(const std::shared_ptr<Table>& other, const std::string& result,
                                  const std::string& otherColumn, const std::string& ownColumn);
    void compareTableCoords(const std::string& label, const std::shared_ptr<Table>& other);
    void merge(const std::shared_ptr<Table>& other);

    // ---- selection and ranges -----------------------------------------------------------------
    void selectNearest(double x, double y);
    void selectNearest(double x, double y, const std::shared_ptr<Array_Bool_1D>& mask);
    static void ranges(const std::shared_ptr<Table>& table, const std::shared_ptr<Bounds>& x,
                       const std::shared_ptr<Bounds>& y);
    static void range_column(const std::shared_ptr<Table>& table, const std::shared_ptr<Bounds>& bounds,
                             const std::string& column);

    // ---- exchange with gathers ----------------------------------------------------------------
    void updateGather(std::shared_ptr<Gather> gather, bool geometry, bool report, bool timing);
    void update_gather_lower_case(std::shared_ptr<Gather> gather, bool geometry, bool report,
                                  bool timing);

    // ---- text forms ---------------------------------------------------------------------------
    static bool exportCSV(const std::shared_ptr<Table>& table, const std::string& path);
    static bool exportCSV(const std::shared_ptr<Table>& table, const std::vector<std::string>& columns,
                          const std::string& path);
    std::shared_ptr<Buffer> buffer_pickFileFormat();
    void printXY(const std::string& label, int32_t count);
    static void range_print(const std::shared_ptr<Table>& a, const std::shared_ptr<Table>& b,
                            const std::string& column, const std::string& label);

    // ---- statistics and searches --------------------------------------------------------------
    double column_average(const std::string& column, bool skipKilled);
    std::shared_ptr<Bounds> column_range(const std::string& column, bool skipKilled);
    void column_printrange(const std::string& column);
    void column_printranges();
    std::vector<int64_t> uniqueValuesList(const std::string& column);
    void searchLinePoint(int32_t line, int32_t point, std::vector<int>& ids,
                         std::vector<std::string>& texts);
    void column_simpleadd(const std::string& a, const std::string& b, double factor,
                          const std::string& result);
    int32_t polarity_flip_id(int64_t id);

    // ---- record constants ---------------------------------------------------------------------
    static constexpr int32_t Magic = 23340077;
    static constexpr int32_t Version = 1000;
    static constexpr int32_t NoIndex = -9999;

    // ---- state --------------------------------------------------------------------------------
    // Taken by the copying, filtering, selection and gather-exchange operations.
    std::recursive_mutex m_mutex;

    // The last nearest-row selection.
    bool m_selected = false;
    int32_t m_selectedID = 0;
    int64_t m_selectedRow = 0;
    double m_selectedEasting = 0.0;
    double m_selectedNorthing = 0.0;

    uint64_t m_rowCount = 0;
    std::string m_name;
    std::vector<std::shared_ptr<IColumn>> m_columns;

    // ID value → row, built by prepMapID.
    Table_IdMap m_mapID;
    // (line, point, index) → row, built on first use by lpi_prep.
    std::shared_ptr<Map_Cascade_3> m_mapLPI;

    // Arrays handed out by the array getters, by exact column name.
    std::map<std::string, std::shared_ptr<Array_I32_1D>> m_arrays_int32;
    std::map<std::string, std::shared_ptr<Array_I64_1D>> m_arrays_int64;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> m_arrays_float32;
    std::map<std::string, std::shared_ptr<Array_Double_1D>> m_arrays_float64;

    // Column indexes filled by prep_convenience.
    int32_t m_colID = NoIndex;
    int32_t m_colLineNumber = NoIndex;
    int32_t m_colPointNumber = NoIndex;
    int32_t m_colPointIndex = NoIndex;
    int32_t m_colEasting = NoIndex;
    int32_t m_colNorthing = NoIndex;
    int32_t m_colElevation = NoIndex;
    int32_t m_colDepth = NoIndex;
    int32_t m_colWaterDepth = NoIndex;

private:
    enum class MapIDOutcome { Mapped, NoColumn, Repeated };
    MapIDOutcome mapID_build();
    // The last refusal of the ID map, "" after a build that was not refused.
    std::string m_mapIDRefusal;

    // The columns of a record, read at the cursor; false once one of them was reported.
    bool readColumns(const std::shared_ptr<Buffer>& buffer);
    // column_index, with a new numeric column zeroed in rows 0 … zeroRows−1 only.
    int64_t column_find_or_make(const std::string& name, int32_t type, uint64_t zeroRows);
    void arrays_forget(const std::string& name);
    // What every array put does: the table grows to the array, the values go in as one run
    // converted as single-cell puts would (the column made of the given type when missing), the
    // column's cached arrays are dropped.
    template <typename Array>
    void arrayPut(const std::string& name, int32_t type, const std::shared_ptr<Array>& array);
    template <typename T> void runPut(const std::string& name, int32_t type, const T* values, uint64_t count);
};

} // namespace Velmora
