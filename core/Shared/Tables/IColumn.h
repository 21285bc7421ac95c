#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;

// One named column of a Table. Every column stores one value type but accepts and delivers every
// type, converting by fixed rules, so callers can read any column as double or text without
// asking its type. Any row is reachable: reads and writes past the end grow the column, and
// reads raise the row count too. Columns take no lock; the owner provides the exclusion.
class IColumn {
public:
    explicit IColumn(const std::string& name) : m_name(name) {}

    virtual int64_t memory() = 0;
    virtual int64_t rowCount() = 0;
    // One of the DataType codes: only Int32, Int64, FloatIEEE, Float64 or Text.
    virtual int32_t dataType() = 0;
    virtual void putString(uint64_t row, const std::string& text) = 0;
    virtual std::string getString(uint64_t row) = 0;
    virtual void putFloat(uint64_t row, float value) = 0;
    virtual float getFloat(uint64_t row) = 0;
    virtual void putDouble(uint64_t row, double value) = 0;
    virtual double getDouble(uint64_t row) = 0;
    virtual void putInt32(uint64_t row, int32_t value) = 0;
    virtual int32_t getInt32(uint64_t row) = 0;
    virtual void putInt64(uint64_t row, int64_t value) = 0;
    virtual int64_t getInt64(uint64_t row) = 0;
    virtual void serialize(const std::shared_ptr<Buffer>& buffer) = 0;
    // The bytes serialize writes, so that a whole table's record is allocated once.
    virtual uint64_t recordLength() = 0;

    // Rows 0 … count−1 at once, with the conversions, growth and row counting of the per-cell
    // calls above; whole-column transfers use these. Here cell by cell; the numeric columns
    // copy in one pass.
    virtual void putRun(const int32_t* values, uint64_t count);
    virtual void putRun(const int64_t* values, uint64_t count);
    virtual void putRun(const float* values, uint64_t count);
    virtual void putRun(const double* values, uint64_t count);
    virtual void getRun(int32_t* values, uint64_t count);
    virtual void getRun(int64_t* values, uint64_t count);
    virtual void getRun(float* values, uint64_t count);
    virtual void getRun(double* values, uint64_t count);
    // Rows 0 … count−1 set to zero, as putInt32(row, 0) on each would.
    virtual void clearRun(uint64_t count);

    // Columns are always held through shared pointers to the interface; a virtual destructor
    // keeps deletion through the interface sound whoever created the pointer.
    virtual ~IColumn() = default;

    // Reads a string record at the buffer's cursor into text. A damaged one (no string magic, a
    // negative length or one past the bytes left) gives false without a report: the caller
    // reports its bad record once and stops, as the cursor no longer lies on a record boundary.
    static bool read_text(Buffer& buffer, std::string& text);

    // Renames a known alias ("receiverid", "UpholeTime", …) to its standard name.
    void convert_to_standard_name();

    std::string m_name;
    // False when the column was read from a record that it could not read; such a column holds
    // no rows and the reader's cursor is somewhere inside the bad record.
    bool m_readOk = true;
};

// What the four numeric columns share: a block of cells of one type that grows on demand and is
// written as one record. Derived names the column class, which gives the record's Magic and the
// Missing marker that new and unreachable cells hold.
template <class Derived, class T> class NumericColumn : public IColumn {
public:
    NumericColumn(const NumericColumn&) = delete;
    NumericColumn& operator=(const NumericColumn&) = delete;

    int64_t memory() override;
    int64_t rowCount() override;
    void serialize(const std::shared_ptr<Buffer>& buffer) override;
    uint64_t recordLength() override;
    void putRun(const int32_t* values, uint64_t count) override;
    void putRun(const int64_t* values, uint64_t count) override;
    void putRun(const float* values, uint64_t count) override;
    void putRun(const double* values, uint64_t count) override;
    void getRun(int32_t* values, uint64_t count) override;
    void getRun(int64_t* values, uint64_t count) override;
    void getRun(float* values, uint64_t count) override;
    void getRun(double* values, uint64_t count) override;
    void clearRun(uint64_t count) override;
    ~NumericColumn() override;

    // Makes room for at least n cells; new cells hold the missing-value marker.
    void resize(uint64_t n);
    // Rows 0 … count−1 reachable and counted at once, as reading them one by one would leave
    // them; with overwrite the caller writes every one of them next. False when the storage
    // could not grow; nothing changed then.
    bool ensureRows(uint64_t count, bool overwrite) { return count == 0 || reachRun(count, overwrite); }

    uint64_t m_capacity = 0;
    uint64_t m_rowCount = 0;
    T* m_data = nullptr;

protected:
    explicit NumericColumn(const std::string& name);
    // count raw values of T copied from data, plus 100 spare cells.
    NumericColumn(const std::string& name, uint64_t count, const unsigned char* data);
    explicit NumericColumn(const std::shared_ptr<Buffer>& buffer);

    bool reach(uint64_t row);
    // Makes rows 0 … count−1 reachable and counted in one step, to the capacity that reaching
    // them one by one would leave (the record writes every allocated cell). With overwrite the
    // caller writes all of them next, so they are neither kept nor cleared. False when the
    // storage could not grow; nothing changed then.
    bool reachRun(uint64_t count, bool overwrite);
    template <class U> void putRunAs(const U* values, uint64_t count);
    template <class U> void getRunAs(U* values, uint64_t count);
    // The cell converted to U, or the missing-value marker where the row cannot be reached.
    template <class U> U cellAs(uint64_t row)
    {
        return reach(row) ? static_cast<U>(m_data[row]) : static_cast<U>(Derived::Missing);
    }
    void putCell(uint64_t row, T value)
    {
        if (reach(row))
            m_data[row] = value;
    }
};

class Column_Int32 : public NumericColumn<Column_Int32, int32_t> {
public:
    explicit Column_Int32(const std::string& name);
    explicit Column_Int32(const std::shared_ptr<Buffer>& buffer);

    Column_Int32(const Column_Int32&) = delete;
    Column_Int32& operator=(const Column_Int32&) = delete;

    int32_t dataType() override;
    void putString(uint64_t row, const std::string& text) override;
    std::string getString(uint64_t row) override;
    void putFloat(uint64_t row, float value) override;
    float getFloat(uint64_t row) override;
    void putDouble(uint64_t row, double value) override;
    double getDouble(uint64_t row) override;
    void putInt32(uint64_t row, int32_t value) override;
    int32_t getInt32(uint64_t row) override;
    void putInt64(uint64_t row, int64_t value) override;
    int64_t getInt64(uint64_t row) override;
    virtual ~Column_Int32();

    static constexpr int32_t Magic = 220940077;
    static constexpr int32_t Missing = -999999;
};

class Column_Int64 : public NumericColumn<Column_Int64, int64_t> {
public:
    explicit Column_Int64(const std::string& name);
    // count raw 8-byte values copied from data, plus 100 spare cells.
    Column_Int64(const std::string& name, uint64_t count, const unsigned char* data);
    explicit Column_Int64(const std::shared_ptr<Buffer>& buffer);

    Column_Int64(const Column_Int64&) = delete;
    Column_Int64& operator=(const Column_Int64&) = delete;

    int32_t dataType() override;
    void putString(uint64_t row, const std::string& text) override;
    std::string getString(uint64_t row) override;
    void putFloat(uint64_t row, float value) override;
    float getFloat(uint64_t row) override;
    void putDouble(uint64_t row, double value) override;
    double getDouble(uint64_t row) override;
    void putInt32(uint64_t row, int32_t value) override;
    int32_t getInt32(uint64_t row) override;
    void putInt64(uint64_t row, int64_t value) override;
    int64_t getInt64(uint64_t row) override;
    virtual ~Column_Int64();

    static constexpr int32_t Magic = 57575777;
    static constexpr int64_t Missing = -999999;
};

class Column_Float : public NumericColumn<Column_Float, float> {
public:
    explicit Column_Float(const std::string& name);
    explicit Column_Float(const std::shared_ptr<Buffer>& buffer);

    Column_Float(const Column_Float&) = delete;
    Column_Float& operator=(const Column_Float&) = delete;

    int32_t dataType() override;
    void putString(uint64_t row, const std::string& text) override;
    std::string getString(uint64_t row) override;
    void putFloat(uint64_t row, float value) override;
    float getFloat(uint64_t row) override;
    void putDouble(uint64_t row, double value) override;
    double getDouble(uint64_t row) override;
    void putInt32(uint64_t row, int32_t value) override;
    int32_t getInt32(uint64_t row) override;
    void putInt64(uint64_t row, int64_t value) override;
    int64_t getInt64(uint64_t row) override;
    virtual ~Column_Float();

    static constexpr int32_t Magic = 4564566;
    static constexpr float Missing = -999999.0f;
};

class Column_Double : public NumericColumn<Column_Double, double> {
public:
    explicit Column_Double(const std::string& name);
    // count raw 8-byte values copied from data, plus 100 spare cells.
    Column_Double(const std::string& name, uint64_t count, const unsigned char* data);
    explicit Column_Double(const std::shared_ptr<Buffer>& buffer);

    Column_Double(const Column_Double&) = delete;
    Column_Double& operator=(const Column_Double&) = delete;

    int32_t dataType() override;
    void putString(uint64_t row, const std::string& text) override;
    std::string getString(uint64_t row) override;
    void putFloat(uint64_t row, float value) override;
    float getFloat(uint64_t row) override;
    void putDouble(uint64_t row, double value) override;
    double getDouble(uint64_t row) override;
    void putInt32(uint64_t row, int32_t value) override;
    int32_t getInt32(uint64_t row) override;
    void putInt64(uint64_t row, int64_t value) override;
    int64_t getInt64(uint64_t row) override;
    virtual ~Column_Double();

    static constexpr int32_t Magic = 220940444;
    static constexpr double Missing = -999999.0;
};

// The shared parts are built once, in IColumn.cpp, for the four column types.
extern template class NumericColumn<Column_Int32, int32_t>;
extern template class NumericColumn<Column_Int64, int64_t>;
extern template class NumericColumn<Column_Float, float>;
extern template class NumericColumn<Column_Double, double>;

class Column_Text : public IColumn {
public:
    explicit Column_Text(const std::string& name);
    explicit Column_Text(const std::shared_ptr<Buffer>& buffer);

    int64_t memory() override;
    int64_t rowCount() override;
    int32_t dataType() override;
    void putString(uint64_t row, const std::string& text) override;
    std::string getString(uint64_t row) override;
    void putFloat(uint64_t row, float value) override;
    float getFloat(uint64_t row) override;
    void putDouble(uint64_t row, double value) override;
    double getDouble(uint64_t row) override;
    void putInt32(uint64_t row, int32_t value) override;
    int32_t getInt32(uint64_t row) override;
    void putInt64(uint64_t row, int64_t value) override;
    int64_t getInt64(uint64_t row) override;
    void serialize(const std::shared_ptr<Buffer>& buffer) override;
    uint64_t recordLength() override;

    static constexpr int32_t Magic = 5748391;

    std::vector<std::string> m_texts;

private:
    bool reach(uint64_t row);
};

} // namespace Velmora
