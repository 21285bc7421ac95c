/*
 * Holds table columns as growing arrays of one cell type and lets callers put and get cells as
 * integers, floats, doubles or text, converting on the way. Numeric columns share NumericColumn,
 * which owns a raw array of m_capacity cells, of which the first m_rowCount count as rows; the
 * text column keeps a vector of strings. reach() grows the storage and the row count on demand,
 * for reads as well as writes. serialize() and the Buffer constructors must agree on the order of
 * fields, and recordLength() must add up the same ones.
 */
#include "Shared/Tables/IColumn.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace Velmora {

namespace {

const std::string kSource = "Shared/table";

// Records are written as 1001, which stores a row count and a cell count; readNumeric() also
// accepts 1000, which stores one count for both.
constexpr int32_t kVersionNumeric = 1001;
constexpr int32_t kVersionNumericOld = 1000;
constexpr int32_t kVersionText = 1000;
// A column built from a name alone starts with this many cells but no rows: the cells are room to
// grow into and count as rows only once reached.
constexpr uint64_t kInitialCapacity = 1000;
constexpr uint64_t kSpareCells = 100;

// ---- Conversions ----

// Rounding half away from zero. NaN has no integer: it becomes the missing-value marker; values
// beyond the type saturate at its limits instead of being undefined.
int32_t saturateInt32(double r)
{
    // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(r))
        return -999999;
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

int64_t saturateInt64(double r)
{
    if (std::isnan(r))
        return -999999;
    // 2^63 is exact in double; anything at or above it does not fit.
    if (r >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

double roundHalfAway(double x)
{
    // Truncation drops the fraction after a half is added to the magnitude: 2.5 gives 3, -2.5
    // gives -3 and -2.4 gives -2. NaN takes the second branch and stays NaN for the saturating
    // step.
    return x >= 0 ? std::trunc(x + 0.5) : -std::trunc(0.5 - x);
}

// Single precision throughout, as the float accessors of the integer columns round.
float roundHalfAway(float x)
{
    return x >= 0 ? std::trunc(x + 0.5f) : -std::trunc(0.5f - x);
}

int32_t roundToInt32(double x) { return saturateInt32(roundHalfAway(x)); }
int32_t roundToInt32(float x) { return saturateInt32(static_cast<double>(roundHalfAway(x))); }
int64_t roundToInt64(double x) { return saturateInt64(roundHalfAway(x)); }
int64_t roundToInt64(float x) { return saturateInt64(static_cast<double>(roundHalfAway(x))); }

// Cells read and write '.' as the decimal point whatever the process locale.
double textToDouble(const std::string& text)
{
    return Tools_Strings::strtod_C(text.c_str(), nullptr);
}

int64_t textToInt64(const std::string& text)
{
    // Integers are parsed as integers, not through double, because a double holds every whole
    // number exactly only up to 2^53 and a large ID could lose its last digits.
    return Tools_Strings::strtoll_C(text.c_str(), nullptr);
}

// The low 32 bits, two's complement.
int32_t lowBits(int64_t v)
{
    // Going through unsigned makes the cut a plain modulo 2^32: 4294967301 becomes 5 and
    // 4294967295 becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

std::string formatInt(int64_t v)
{
    return std::to_string(static_cast<long>(v));
}

// ---- Cell storage of the numeric columns ----

template <class T> T* allocateCells(uint64_t n, T fill)
{
    // The division avoids computing n * sizeof(T), which could wrap. A null result means no cells
    // asked for, an impossible size or no memory, and callers test for it instead of catching an
    // exception.
    if (n == 0 || n > std::numeric_limits<uint64_t>::max() / sizeof(T))
        return nullptr;
    T* cells = new (std::nothrow) T[n];
    if (cells)
        std::fill(cells, cells + n, fill);
    return cells;
}

template <class T> void resizeCells(uint64_t& capacity, T*& data, uint64_t n, T missing)
{
    if (capacity >= n)
        return;
    T* cells = allocateCells(n, missing);
    if (!cells) {
        // Only a row index far beyond any real table gets here; the column stays as it was.
        Errors::handle("out of memory", __LINE__, kSource);
        return;
    }
    // The new block is complete before the old one is freed, so a failed allocation above costs no
    // data. Cells from the old capacity up keep the missing value they were filled with.
    if (capacity > 0)
        std::copy(data, data + capacity, cells);
    delete[] data;
    data = cells;
    capacity = n;
}

// Makes the row reachable and counts it; false when the storage could not grow to it.
template <class T>
bool reachCells(uint64_t& capacity, uint64_t& rowCount, T*& data, uint64_t row, T missing)
{
    if (row >= capacity) {
        // Growth goes a quarter of the capacity plus 100 beyond the wanted row, so filling a
        // column row by row seldom copies: at capacity 1000, row 1000 asks for 1000 + 350 = 1350
        // cells and row 5000 for 5350.
        const uint64_t step = capacity / 4 + kSpareCells;
        const uint64_t n = row > std::numeric_limits<uint64_t>::max() - step
                               ? std::numeric_limits<uint64_t>::max()
                               : row + step;
        resizeCells(capacity, data, n, missing);
        // resizeCells() returns nothing, so the capacity itself tells whether it worked. The row
        // count is raised only after this test, which keeps it within the cells.
        if (row >= capacity)
            return false;
    }
    // Rows skipped over count too: reaching row 9 in a new column leaves 10 rows, the first nine
    // at the missing value.
    if (row >= rowCount)
        rowCount = row + 1;
    return true;
}

// The capacity that reaching rows capacity, capacity + 1, … lastRow one at a time leaves behind:
// each step grows at row == capacity, as reachCells does.
uint64_t grownCapacity(uint64_t capacity, uint64_t lastRow)
{
    constexpr uint64_t most = std::numeric_limits<uint64_t>::max();
    // Single steps end at another size than one jump: from 1000 with lastRow 1400 they give 1350
    // and then 1350 + 437 = 1787, while reachCells() going straight to row 1400 takes 1750.
    // lastRow must be below 2^64 - 1 for the loop to end; reachRun() passes count - 1, which keeps
    // to that.
    while (capacity <= lastRow) {
        const uint64_t step = capacity / 4 + kSpareCells;
        capacity = capacity > most - step ? most : capacity + step;
    }
    return capacity;
}

// One cell through the column's own (non-virtual) accessor of that type, so that whole runs
// convert exactly as single cells do.
template <class C> void putOne(C& c, uint64_t row, int32_t v) { c.C::putInt32(row, v); }
template <class C> void putOne(C& c, uint64_t row, int64_t v) { c.C::putInt64(row, v); }
template <class C> void putOne(C& c, uint64_t row, float v) { c.C::putFloat(row, v); }
template <class C> void putOne(C& c, uint64_t row, double v) { c.C::putDouble(row, v); }
template <class C> void getOne(C& c, uint64_t row, int32_t& v) { v = c.C::getInt32(row); }
template <class C> void getOne(C& c, uint64_t row, int64_t& v) { v = c.C::getInt64(row); }
template <class C> void getOne(C& c, uint64_t row, float& v) { v = c.C::getFloat(row); }
template <class C> void getOne(C& c, uint64_t row, double& v) { v = c.C::getDouble(row); }

// ---- Records ----

template <class T>
void writeNumeric(const std::shared_ptr<Buffer>& buffer, int32_t magic, const std::string& name,
                  uint64_t rowCount, uint64_t capacity, const T* data)
{
    if (!buffer) {
        Errors::handle("bad buffer", __LINE__, kSource);
        return;
    }
    Buffer& b = *buffer;
    b.putInt32(magic);
    b.putInt32(kVersionNumeric);
    b.putStdString(name);
    b.putInt64(static_cast<int64_t>(rowCount));
    // The capacity is what decides how many cells are written, spare ones included: a column with
    // 3 rows and 1000 cells stores all 1000 and comes back with the same spare room.
    b.putInt64(static_cast<int64_t>(capacity));
    if (capacity == 0)
        return;
    // The cells go as one raw run, which a byte-swapping buffer reverses as a whole (as the
    // 2-D array rows do).
    b.putBytes(data, capacity * sizeof(T));
}

template <class T> void readCells(Buffer& b, T* data, uint64_t count)
{
    if (count == 0)
        return;
    b.getBytes(data, count * sizeof(T));
}

// Reads a numeric column record at the cursor. The column starts as "Error" without cells and
// keeps that form on any failure.
template <class T>
bool readNumeric(const std::shared_ptr<Buffer>& buffer, int32_t magic, T missing, std::string& name,
                 uint64_t& capacity, uint64_t& rowCount, T*& data)
{
    // Clearing the fields first lets each early return below leave an empty column that owns no
    // cells.
    name = "Error";
    capacity = 0;
    rowCount = 0;
    data = nullptr;
    if (!buffer) {
        Errors::handle("bad buffer", __LINE__, kSource);
        return false;
    }
    Buffer& b = *buffer;
    if (b.getInt32() != magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return false;
    }
    const int32_t version = b.getInt32();
    if (version != kVersionNumeric && version != kVersionNumericOld) {
        Errors::handle("bad version", __LINE__, kSource);
        return false;
    }
    std::string text;
    if (!IColumn::read_text(b, text)) {
        Errors::handle("bad length", __LINE__, kSource);
        return false;
    }
    int64_t rows = 0;
    int64_t cells = 0;
    if (version == kVersionNumeric) {
        rows = b.getInt64();
        cells = b.getInt64();
    } else {
        // An old record has no separate row count, so each stored cell counts as a row.
        cells = b.getInt64();
        rows = cells;
    }
    // The count comes from outside: it must fit the bytes that are left before anything is
    // allocated for it.
    if (!record_fits(b, cells, sizeof(T))) {
        Errors::handle("bad length", __LINE__, kSource);
        return false;
    }
    // Zero cells is an accepted record: the data stays null with capacity 0, and a later reach(0)
    // allocates 0 + 100 cells.
    T* values = nullptr;
    if (cells > 0) {
        values = allocateCells(static_cast<uint64_t>(cells), missing);
        if (!values) {
            Errors::handle("bad length", __LINE__, kSource);
            return false;
        }
        readCells(b, values, static_cast<uint64_t>(cells));
    }
    name = text;
    capacity = static_cast<uint64_t>(cells);
    // The row count is outside input too: a negative one would wrap to near 2^64 and a wild one
    // would send every walk over the rows far beyond the cells, so it stays within the cells.
    // Columns count only rows they have cells for, so one beyond them is a damaged record.
    const bool rowsFit = rows >= 0 && static_cast<uint64_t>(rows) <= capacity;
    // A row count of 1200 over 1000 cells becomes 1000, and -5 becomes 0.
    rowCount = rows < 0 ? 0 : std::min(static_cast<uint64_t>(rows), capacity);
    data = values;
    // Unlike the failures above, this one keeps the name and the cells that were read; the false
    // result, which ends up in m_readOk, is what marks the column as damaged.
    if (!rowsFit)
        Errors::handle("bad row count", __LINE__, kSource);
    return rowsFit;
}

} // namespace

// ---- IColumn ----

bool IColumn::read_text(Buffer& b, std::string& text)
{
    int64_t n = 0;
    // The field is checked at the cursor before getStdString() consumes it. A length that does not
    // fit or is negative is refused, and text stays as it was.
    if (record_stringField(b, b.m_position, n) != RecordField::Fits || n < 0)
        return false;
    text = b.getStdString();
    return true;
}

void IColumn::convert_to_standard_name()
{
    // Matching ignores case, and a name without a match stays exactly as written: "UPHOLETIME"
    // becomes WG::Uphole, while "Offset" remains "Offset". The cast to unsigned char matters
    // because tolower() is undefined for most negative values.
    std::string lower = m_name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const std::string* standard = nullptr;
    if (lower == "elevation")
        standard = &WG::Elevation;
    else if (lower == "easting")
        standard = &WG::Easting;
    else if (lower == "northing")
        standard = &WG::Northing;
    else if (lower == "linenumber")
        standard = &WG::LineNumber;
    else if (lower == "pointnumber")
        standard = &WG::PointNumber;
    else if (lower == "pointindex")
        standard = &WG::PointIndex;
    else if (lower == "shotid")
        standard = &WG::ShotID;
    else if (lower == "receiverid" || lower == "stationid")
        standard = &WG::StationID;
    else if (lower == "uphole" || lower == "upholetime")
        standard = &WG::Uphole;
    else if (lower == "depth" || lower == "pointdepth")
        standard = &WG::Depth;
    else if (lower == "waterdepth")
        standard = &WG::WaterDepth;

    if (standard)
        m_name = *standard;
}

// Text columns (and any column without its own runs) go cell by cell.
void IColumn::putRun(const int32_t* values, uint64_t count)
{
    // A run covers rows 0 to count - 1, and a count of 0 does nothing. The virtual call lets each
    // column type convert in its own putInt32().
    for (uint64_t i = 0; i < count; ++i)
        putInt32(i, values[i]);
}

void IColumn::putRun(const int64_t* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        putInt64(i, values[i]);
}

void IColumn::putRun(const float* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        putFloat(i, values[i]);
}

void IColumn::putRun(const double* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        putDouble(i, values[i]);
}

void IColumn::getRun(int32_t* values, uint64_t count)
{
    // Reading can extend the column: a text column with 2 texts read with count 4 ends up with 4,
    // the last two being "0".
    for (uint64_t i = 0; i < count; ++i)
        values[i] = getInt32(i);
}

void IColumn::getRun(int64_t* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        values[i] = getInt64(i);
}

void IColumn::getRun(float* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        values[i] = getFloat(i);
}

void IColumn::getRun(double* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        values[i] = getDouble(i);
}

void IColumn::clearRun(uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        putInt32(i, 0);
}

// ---- NumericColumn ----

template <class Derived, class T>
NumericColumn<Derived, T>::NumericColumn(const std::string& name) : IColumn(name)
{
    resize(kInitialCapacity);
}

template <class Derived, class T>
NumericColumn<Derived, T>::NumericColumn(const std::string& name, uint64_t count,
                                         const unsigned char* data)
    : IColumn(name)
{
    resize(count + kSpareCells);
    // The capacity test covers a failed allocation, and null data leaves a column with room but no
    // rows. The bytes are copied as they are, so data must hold count * sizeof(T) of them in the
    // machine's own byte order, but needs no alignment.
    if (data && count > 0 && m_capacity >= count) {
        std::memcpy(m_data, data, count * sizeof(T));
        m_rowCount = count;
    }
}

template <class Derived, class T>
NumericColumn<Derived, T>::NumericColumn(const std::shared_ptr<Buffer>& buffer) : IColumn("Error")
{
    m_readOk = readNumeric(buffer, Derived::Magic, static_cast<T>(Derived::Missing), m_name, m_capacity,
                           m_rowCount, m_data);
}

template <class Derived, class T> NumericColumn<Derived, T>::~NumericColumn()
{
    // The array belongs to the column, though resizeCells() and reachRun() may replace it. It is
    // null after an empty record, which delete[] accepts.
    delete[] m_data;
}

template <class Derived, class T> void NumericColumn<Derived, T>::resize(uint64_t n)
{
    resizeCells(m_capacity, m_data, n, static_cast<T>(Derived::Missing));
}

template <class Derived, class T> bool NumericColumn<Derived, T>::reach(uint64_t row)
{
    return reachCells(m_capacity, m_rowCount, m_data, row, static_cast<T>(Derived::Missing));
}

template <class Derived, class T>
bool NumericColumn<Derived, T>::reachRun(uint64_t count, bool overwrite)
{
    // A run grows the storage once, but to the size that row-by-row puts would have left, so
    // recordLength() and the written record come out the same either way.
    if (count > m_capacity) {
        const uint64_t n = grownCapacity(m_capacity, count - 1);
        // This new leaves the cells uninitialised; the copy, the fill and the caller's run cover
        // them. With overwrite set, the caller must therefore write rows 0 to count - 1 straight
        // after. A failure leaves the column unchanged and is not reported here.
        T* cells = n > std::numeric_limits<uint64_t>::max() / sizeof(T) ? nullptr : new (std::nothrow) T[n];
        if (!cells)
            return false;
        // Every old cell lies below count: kept for a read, about to be replaced for a write.
        if (!overwrite && m_capacity > 0)
            std::copy(m_data, m_data + m_capacity, cells);
        // Growing from 1000 to 1787 cells for a count of 1400, a write fills cells 1400 to 1786,
        // while a read copies 0 to 999 and fills 1000 to 1786.
        std::fill(cells + (overwrite ? count : m_capacity), cells + n, static_cast<T>(Derived::Missing));
        delete[] m_data;
        m_data = cells;
        m_capacity = n;
    }
    m_rowCount = std::max(m_rowCount, count);
    return true;
}

template <class Derived, class T>
template <class U>
void NumericColumn<Derived, T>::putRunAs(const U* values, uint64_t count)
{
    if (count == 0)
        return;
    Derived& self = static_cast<Derived&>(*this);
    const bool grown = reachRun(count, true);
    // Only equal types can share raw bytes; if constexpr leaves the copy out where U differs from
    // T, such as int64_t values going into a float column.
    if constexpr (std::is_same_v<U, T>) {
        if (grown) {
            std::memcpy(m_data, values, count * sizeof(T));
            return;
        }
    }
    // Other types convert cell by cell; where the storage could not grow at once, the cells
    // take their single-cell path (and its reports).
    for (uint64_t i = 0; i < count; ++i)
        putOne(self, i, values[i]);
}

template <class Derived, class T>
template <class U>
void NumericColumn<Derived, T>::getRunAs(U* values, uint64_t count)
{
    if (count == 0)
        return;
    Derived& self = static_cast<Derived&>(*this);
    // Reading a run counts its rows as well: asking for 50 values of a new column with 10 rows
    // leaves it with 50, the last 40 holding Missing.
    const bool grown = reachRun(count, false);
    if constexpr (std::is_same_v<U, T>) {
        if (grown) {
            std::memcpy(values, m_data, count * sizeof(T));
            return;
        }
    }
    for (uint64_t i = 0; i < count; ++i)
        getOne(self, i, values[i]);
}

template <class Derived, class T> void NumericColumn<Derived, T>::putRun(const int32_t* values, uint64_t count)
{
    // The typed overloads exist because a virtual function cannot be a template; each one only
    // picks U for putRunAs().
    putRunAs(values, count);
}

template <class Derived, class T> void NumericColumn<Derived, T>::putRun(const int64_t* values, uint64_t count)
{
    putRunAs(values, count);
}

template <class Derived, class T> void NumericColumn<Derived, T>::putRun(const float* values, uint64_t count)
{
    putRunAs(values, count);
}

template <class Derived, class T> void NumericColumn<Derived, T>::putRun(const double* values, uint64_t count)
{
    putRunAs(values, count);
}

template <class Derived, class T> void NumericColumn<Derived, T>::getRun(int32_t* values, uint64_t count)
{
    getRunAs(values, count);
}

template <class Derived, class T> void NumericColumn<Derived, T>::getRun(int64_t* values, uint64_t count)
{
    getRunAs(values, count);
}

template <class Derived, class T> void NumericColumn<Derived, T>::getRun(float* values, uint64_t count)
{
    getRunAs(values, count);
}

template <class Derived, class T> void NumericColumn<Derived, T>::getRun(double* values, uint64_t count)
{
    getRunAs(values, count);
}

template <class Derived, class T> void NumericColumn<Derived, T>::clearRun(uint64_t count)
{
    if (count == 0)
        return;
    // Clearing means 0, not Missing, and it counts the rows: on a new column clearRun(500) gives
    // 500 rows of 0.
    if (reachRun(count, true)) {
        std::fill(m_data, m_data + count, static_cast<T>(0));
        return;
    }
    Derived& self = static_cast<Derived&>(*this);
    for (uint64_t i = 0; i < count; ++i)
        putOne(self, i, static_cast<int32_t>(0));
}

template <class Derived, class T> int64_t NumericColumn<Derived, T>::memory()
{
    return static_cast<int64_t>(m_capacity * sizeof(T));
}

template <class Derived, class T> int64_t NumericColumn<Derived, T>::rowCount()
{
    return static_cast<int64_t>(m_rowCount);
}

template <class Derived, class T>
void NumericColumn<Derived, T>::serialize(const std::shared_ptr<Buffer>& buffer)
{
    writeNumeric(buffer, Derived::Magic, m_name, m_rowCount, m_capacity, m_data);
}

// Must follow writeNumeric() field by field, spare cells included: an Int32 column with 1000 cells
// takes 4024 bytes plus its name.
template <class Derived, class T> uint64_t NumericColumn<Derived, T>::recordLength()
{
    // magic, version, name, row count, cell count, cells
    return 4 + 4 + Buffer::sizeof_string(m_name) + 8 + 8 + m_capacity * sizeof(T);
}

// The template bodies live in this source file, so the column kinds are instantiated here for
// other sources to link against.
template class NumericColumn<Column_Int32, int32_t>;
template class NumericColumn<Column_Int64, int64_t>;
template class NumericColumn<Column_Float, float>;
template class NumericColumn<Column_Double, double>;

// ---- Column_Int32 ----

Column_Int32::Column_Int32(const std::string& name) : NumericColumn(name) {}
Column_Int32::Column_Int32(const std::shared_ptr<Buffer>& buffer) : NumericColumn(buffer) {}
Column_Int32::~Column_Int32() = default;

int32_t Column_Int32::dataType() { return DataType::Int32; }

void Column_Int32::putInt32(uint64_t row, int32_t value) { putCell(row, value); }
int32_t Column_Int32::getInt32(uint64_t row) { return cellAs<int32_t>(row); }

void Column_Int32::putString(uint64_t row, const std::string& text)
{
    // The text is parsed at 64 bits and then cut, so a number beyond 32 bits wraps instead of
    // stopping at the limit: a parsed 3000000000 is stored as -1294967296.
    putInt32(row, lowBits(textToInt64(text)));
}

std::string Column_Int32::getString(uint64_t row)
{
    return formatInt(getInt32(row));
}

void Column_Int32::putFloat(uint64_t row, float value) { putInt32(row, roundToInt32(value)); }
// Floating-point input rounds and saturates, unlike putInt64(), which wraps: 3000000000.0 is
// stored as 2147483647, and NaN as -999999.
void Column_Int32::putDouble(uint64_t row, double value) { putInt32(row, roundToInt32(value)); }
void Column_Int32::putInt64(uint64_t row, int64_t value) { putInt32(row, lowBits(value)); }

float Column_Int32::getFloat(uint64_t row) { return cellAs<float>(row); }
double Column_Int32::getDouble(uint64_t row) { return cellAs<double>(row); }
int64_t Column_Int32::getInt64(uint64_t row) { return cellAs<int64_t>(row); }

// ---- Column_Int64 ----

Column_Int64::Column_Int64(const std::string& name) : NumericColumn(name) {}

Column_Int64::Column_Int64(const std::string& name, uint64_t count, const unsigned char* data)
    : NumericColumn(name, count, data)
{
}

Column_Int64::Column_Int64(const std::shared_ptr<Buffer>& buffer) : NumericColumn(buffer) {}
Column_Int64::~Column_Int64() = default;

int32_t Column_Int64::dataType() { return DataType::Int64; }

void Column_Int64::putInt64(uint64_t row, int64_t value) { putCell(row, value); }
int64_t Column_Int64::getInt64(uint64_t row) { return cellAs<int64_t>(row); }

void Column_Int64::putString(uint64_t row, const std::string& text)
{
    putInt64(row, textToInt64(text));
}

std::string Column_Int64::getString(uint64_t row)
{
    return formatInt(getInt64(row));
}

void Column_Int64::putFloat(uint64_t row, float value) { putInt64(row, roundToInt64(value)); }
void Column_Int64::putDouble(uint64_t row, double value) { putInt64(row, roundToInt64(value)); }
void Column_Int64::putInt32(uint64_t row, int32_t value) { putInt64(row, static_cast<int64_t>(value)); }

int32_t Column_Int64::getInt32(uint64_t row)
{
    // The cell is cut, not saturated, so 4294967301 reads as 5. The Missing branch is taken only
    // when the storage could not grow to the row; otherwise a row past the end is added and its
    // new cell is read.
    return reach(row) ? lowBits(m_data[row]) : static_cast<int32_t>(Missing);
}

float Column_Int64::getFloat(uint64_t row) { return cellAs<float>(row); }
double Column_Int64::getDouble(uint64_t row) { return cellAs<double>(row); }

// ---- Column_Float ----

Column_Float::Column_Float(const std::string& name) : NumericColumn(name) {}
Column_Float::Column_Float(const std::shared_ptr<Buffer>& buffer) : NumericColumn(buffer) {}
Column_Float::~Column_Float() = default;

int32_t Column_Float::dataType() { return DataType::FloatIEEE; }

void Column_Float::putFloat(uint64_t row, float value) { putCell(row, value); }
float Column_Float::getFloat(uint64_t row) { return cellAs<float>(row); }
// Values are kept in single precision, and the integer and text puts share this since they come
// through here: 16777217 is stored as 16777216.
void Column_Float::putDouble(uint64_t row, double value) { putCell(row, static_cast<float>(value)); }
double Column_Float::getDouble(uint64_t row) { return cellAs<double>(row); }

void Column_Float::putString(uint64_t row, const std::string& text) { putDouble(row, textToDouble(text)); }
std::string Column_Float::getString(uint64_t row) { return Tools_Strings::toStr(getDouble(row), 6); }
void Column_Float::putInt32(uint64_t row, int32_t value) { putDouble(row, static_cast<double>(value)); }
void Column_Float::putInt64(uint64_t row, int64_t value) { putDouble(row, static_cast<double>(value)); }
int32_t Column_Float::getInt32(uint64_t row) { return roundToInt32(getDouble(row)); }
int64_t Column_Float::getInt64(uint64_t row) { return roundToInt64(getDouble(row)); }

// ---- Column_Double ----

Column_Double::Column_Double(const std::string& name) : NumericColumn(name) {}

Column_Double::Column_Double(const std::string& name, uint64_t count, const unsigned char* data)
    : NumericColumn(name, count, data)
{
}

Column_Double::Column_Double(const std::shared_ptr<Buffer>& buffer) : NumericColumn(buffer) {}
Column_Double::~Column_Double() = default;

int32_t Column_Double::dataType() { return DataType::Float64; }

void Column_Double::putDouble(uint64_t row, double value) { putCell(row, value); }
double Column_Double::getDouble(uint64_t row) { return cellAs<double>(row); }
void Column_Double::putFloat(uint64_t row, float value) { putCell(row, static_cast<double>(value)); }
float Column_Double::getFloat(uint64_t row) { return cellAs<float>(row); }

int32_t Column_Double::getInt32(uint64_t row)
{
    // A stored NaN reads as -999999 by way of roundToInt32(); the Missing branch is only for a row
    // that could not be reached.
    return reach(row) ? roundToInt32(m_data[row]) : static_cast<int32_t>(Missing);
}

int64_t Column_Double::getInt64(uint64_t row)
{
    return reach(row) ? roundToInt64(m_data[row]) : static_cast<int64_t>(Missing);
}

std::string Column_Double::getString(uint64_t row) { return Tools_Strings::toStr(cellAs<double>(row), 6); }

void Column_Double::putString(uint64_t row, const std::string& text) { putDouble(row, textToDouble(text)); }
void Column_Double::putInt32(uint64_t row, int32_t value) { putDouble(row, static_cast<double>(value)); }
// Integers beyond 2^53 may lose their last digit: 9007199254740993 is stored as 9007199254740992.
void Column_Double::putInt64(uint64_t row, int64_t value) { putDouble(row, static_cast<double>(value)); }

// ---- Column_Text ----

Column_Text::Column_Text(const std::string& name) : IColumn(name) {}

Column_Text::Column_Text(const std::shared_ptr<Buffer>& buffer) : IColumn("Error")
{
    // The flag stays false until the last statement, so each return below leaves a column marked
    // as failed, named "Error" and without texts.
    m_readOk = false;
    if (!buffer) {
        Errors::handle("bad buffer", __LINE__, kSource);
        return;
    }
    Buffer& b = *buffer;
    if (b.getInt32() != Magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    if (b.getInt32() != kVersionText) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    std::string text;
    if (!IColumn::read_text(b, text)) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    const int64_t count = b.getInt64();
    // Every text takes at least its 8-byte header.
    if (!record_fits(b, count, 8)) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    // Texts are gathered in a local vector and moved in only after the last one has been read, so
    // a record that breaks off at text 7 of 10 leaves none of them behind.
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        texts.emplace_back();
        if (!IColumn::read_text(b, texts.back())) {
            Errors::handle("bad length", __LINE__, kSource);
            return;
        }
    }
    m_name = text;
    m_texts = std::move(texts);
    m_readOk = true;
}

bool Column_Text::reach(uint64_t row)
{
    if (row < m_texts.size())
        return true;
    try {
        // Gaps are filled with "0", which the numeric getters read as zero: reaching row 5 with 2
        // texts adds rows 2 to 5. A size beyond what a vector can hold raises length_error and a
        // lack of memory bad_alloc; both end as a report and false.
        m_texts.resize(row + 1, "0");
    } catch (const std::bad_alloc&) {
        Errors::handle("out of memory", __LINE__, kSource);
        return false;
    } catch (const std::length_error&) {
        Errors::handle("out of memory", __LINE__, kSource);
        return false;
    }
    return true;
}

int64_t Column_Text::memory() { return static_cast<int64_t>(m_texts.size() * 20); }
int64_t Column_Text::rowCount() { return static_cast<int64_t>(m_texts.size()); }
int32_t Column_Text::dataType() { return DataType::Text; }

void Column_Text::putString(uint64_t row, const std::string& text)
{
    if (reach(row))
        m_texts[row] = text;
}

std::string Column_Text::getString(uint64_t row)
{
    // A row that could not be reached gives the same "0" as a freshly added one, so the text alone
    // does not tell the two apart.
    return reach(row) ? m_texts[row] : std::string("0");
}

void Column_Text::putFloat(uint64_t row, float value) { putString(row, Tools_Strings::toStr(static_cast<double>(value), 6)); }
void Column_Text::putDouble(uint64_t row, double value) { putString(row, Tools_Strings::toStr(value, 6)); }
void Column_Text::putInt32(uint64_t row, int32_t value) { putString(row, formatInt(value)); }
void Column_Text::putInt64(uint64_t row, int64_t value) { putString(row, formatInt(value)); }

// Numeric reads go through getString(), so they too add rows that are not there yet, and the
// number is parsed anew on each call.
double Column_Text::getDouble(uint64_t row) { return textToDouble(getString(row)); }
float Column_Text::getFloat(uint64_t row) { return static_cast<float>(getDouble(row)); }
int32_t Column_Text::getInt32(uint64_t row) { return lowBits(textToInt64(getString(row))); }
int64_t Column_Text::getInt64(uint64_t row) { return textToInt64(getString(row)); }

void Column_Text::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("bad buffer", __LINE__, kSource);
        return;
    }
    Buffer& b = *buffer;
    b.putInt32(Magic);
    b.putInt32(kVersionText);
    b.putStdString(m_name);
    b.putInt64(static_cast<int64_t>(m_texts.size()));
    for (const std::string& text : m_texts)
        b.putStdString(text);
}

uint64_t Column_Text::recordLength()
{
    uint64_t length = 4 + 4 + Buffer::sizeof_string(m_name) + 8;
    for (const std::string& text : m_texts)
        length += Buffer::sizeof_string(text);
    return length;
}

} // namespace Velmora
