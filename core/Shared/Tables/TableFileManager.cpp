#include "Shared/Tables/TableFileManager.h"

#include "Shared/Arrays/Array_Base.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

namespace Velmora {

namespace {

const char* const kSource = "Shared/tablefilemanager";
const char* const kColumnSuffix = "_column.bin";

QuandorFileSystem& qfs() { return QuandorFileSystem::singleton(); }

// How a column record of one type looks: its magic, whether its length field is 64-bit and the
// size of one value.
struct RecordShape {
    int32_t magic;
    bool wideLength;
    uint64_t valueSize;
};

enum class RecordState { Foreign, Good, Damaged };

// Checks a column record before the array reader sees it: a record of the expected magic must
// hold its values and the base block's version, or the array reader would end the process on a
// truncated file. Another magic is left to the array reader, which reports it.
RecordState record_check(Buffer& buffer, const RecordShape& shape, uint64_t& count)
{
    count = 0;
    const uint64_t header = shape.wideLength ? 12 : 8;
    const uint64_t length = buffer.length();
    if (length < 4 || buffer.getInt32(static_cast<uint64_t>(0)) != shape.magic)
        return RecordState::Foreign;
    if (length < header)
        return RecordState::Damaged;
    const int64_t stored = shape.wideLength ? buffer.getInt64(static_cast<uint64_t>(4))
                                            : buffer.getInt32(static_cast<uint64_t>(4));
    // The 64-bit count of an Int64 record is meant as a 32-bit one, as the array reader holds.
    if (stored < 0 || (shape.wideLength && stored > INT32_MAX)
        || static_cast<uint64_t>(stored) > (length - header) / shape.valueSize)
        return RecordState::Damaged;
    const uint64_t base = header + static_cast<uint64_t>(stored) * shape.valueSize;
    if (length - base < 4 || buffer.getInt32(base) != Array_Base::BaseVersion)
        return RecordState::Damaged;
    count = static_cast<uint64_t>(stored);
    return RecordState::Good;
}

// The range line of a watched float64 column, from the values of its record, found as the
// array's own min/max finds it (same start values, NaNs never taken).
std::string rangeLine(const char* what, const std::string& column, const std::string& path,
                      const unsigned char* values, uint64_t rows)
{
    double lowest = static_cast<double>(1e20f);
    double highest = -static_cast<double>(1e20f);
    for (uint64_t i = 0; i < rows; ++i) {
        double v;
        std::memcpy(&v, values + i * sizeof(double), sizeof(double));
        if (v > highest)
            highest = v;
        if (v < lowest)
            lowest = v;
    }
    std::ostringstream line;
    line << what << " name " << column << " file " << path << " min " << lowest << " max " << highest;
    return line.str();
}

// Room after the values for the base block an array without name, note or labels writes.
constexpr uint64_t kBaseRoom = 64;

uint64_t headerLength(const RecordShape& shape) { return shape.wideLength ? 12 : 8; }

// Where values of T may be placed at or just before place: a 64-bit value after the 12-byte
// header of an Int64 record lies off its alignment.
template <class T> unsigned char* alignedAtOrBefore(unsigned char* place)
{
    return place - reinterpret_cast<uintptr_t>(place) % alignof(T);
}

// The record an array of the column's first rows writes (magic, count, values, base block),
// built at the start of buffer with the values copied once, straight from the column.
template <class T>
void writeRecord(IColumn& column, const RecordShape& shape, uint64_t rows, const std::shared_ptr<Buffer>& buffer)
{
    const uint64_t header = headerLength(shape);
    const uint64_t bytes = rows * sizeof(T);
    buffer->setMinimumLength(header + bytes + kBaseRoom + alignof(T));
    buffer->m_position = 0;
    buffer->putInt32(shape.magic);
    if (shape.wideLength)
        buffer->putInt64(static_cast<int64_t>(rows));
    else
        buffer->putInt32(static_cast<int32_t>(rows));
    unsigned char* place = buffer->m_array + header;
    // Read aligned just past the place, then moved down onto it.
    unsigned char* aligned = alignedAtOrBefore<T>(place);
    if (aligned != place)
        aligned += alignof(T);
    column.getRun(reinterpret_cast<T*>(aligned), rows);
    if (aligned != place)
        std::memmove(place, aligned, bytes);
    buffer->m_position = header + bytes;
    Array_Base().serialize_base(buffer);
}

// The values of a checked record put straight from the read buffer into the column; the base
// block after them is read as the array reader reads it, with the same reports.
template <class T>
void readRecord(Table& table, const std::string& column, const RecordShape& shape, uint64_t rows,
                const std::shared_ptr<Buffer>& buffer)
{
    const uint64_t header = headerLength(shape);
    const uint64_t bytes = rows * sizeof(T);
    const uint64_t end = buffer->m_arrayLength;
    buffer->m_position = header + bytes;
    Array_Base().deserialize_base(buffer);
    // The values are all there (record_check); a file cut in the block after them still gives
    // its column, but is said to be cut.
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
    unsigned char* place = buffer->m_array + header;
    unsigned char* aligned = alignedAtOrBefore<T>(place);
    // The header before the values is no longer needed: the values are moved down onto their
    // alignment in place.
    if (aligned != place)
        std::memmove(aligned, place, bytes);
    table.column_put_run(column, reinterpret_cast<const T*>(aligned), rows);
}

} // namespace

TableFileManager::TableFileManager(const std::string& folder, const std::string& name)
    : m_folder(folder), m_name(name)
{
    // One level only: a folder whose parent is missing leaves the manager invalid.
    if (!qfs().path_create(m_folder))
        return;
    m_valid = true;
    m_pathFullTable = m_folder + "/fulltable.bin";
    m_pathColumnsCSV = m_folder + "/columns.csv";
    m_pathColumnsBin = m_folder + "/columns.bin";
    m_columns = Table::instance("Columns", 0);
    catalogue_reload();
}

TableFileManager::~TableFileManager() = default;

std::shared_ptr<TableFileManager> TableFileManager::instance(const std::string& folder, const std::string& name)
{
    return std::make_shared<TableFileManager>(folder, name);
}

std::shared_ptr<Table> TableFileManager::table_read(const std::string& folder, const std::string& name)
{
    TableFileManager manager(folder, name);
    return manager.table_read();
}

std::shared_ptr<Table> TableFileManager::table_read(const std::string& folder, const std::string& name,
                                                    const std::vector<std::string>& names)
{
    TableFileManager manager(folder, name);
    return manager.table_read(names);
}

bool TableFileManager::isValidPath(const std::string& path)
{
    return qfs().path_exists(path) && qfs().file_exists(path + "/columns.bin");
}

std::string TableFileManager::fileName_Col(const std::string& column) const
{
    if (!QuandorFileSystem::name_valid(column)) {
        Errors::handle("bad column name \"" + column + "\"", __LINE__, kSource);
        return std::string();
    }
    return m_folder + "/" + column + kColumnSuffix;
}

bool TableFileManager::column_on_disk(const std::string& column) const
{
    return QuandorFileSystem::name_valid(column) && qfs().file_exists(m_folder + "/" + column + kColumnSuffix);
}

std::vector<std::string> TableFileManager::column_list()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::string> names;
    if (!usable(__LINE__))
        return names;
    for (const auto& entry : catalogue_entries())
        names.push_back(entry.first);
    return names;
}

bool TableFileManager::usable(int line) const
{
    if (!m_valid)
        Errors::handle("Path not valid", line, kSource);
    return m_valid;
}

// ---- catalogue ----------------------------------------------------------------------------------

std::vector<TableFileManager::Entry> TableFileManager::catalogue_entries() const
{
    std::vector<Entry> entries;
    if (!m_columns)
        return entries;
    const auto name = static_cast<size_t>(m_colName);
    const auto type = static_cast<size_t>(m_colType);
    for (uint64_t r = 0; r < m_columns->row_count(); ++r)
        entries.emplace_back(m_columns->getString(r, name), m_columns->getInt32(r, type));
    return entries;
}

void TableFileManager::catalogue_set(const std::vector<Entry>& entries)
{
    m_columns->rows_clear();
    for (const auto& [name, type] : entries) {
        const auto row = static_cast<size_t>(m_columns->row_add());
        m_columns->putString(row, static_cast<size_t>(m_colName), name);
        m_columns->putInt32(row, static_cast<size_t>(m_colType), type);
    }
}

void TableFileManager::catalogue_reload()
{
    if (qfs().file_exists(m_pathColumnsBin)) {
        // A damaged catalogue would drop every entry, or stand for rows it does not hold: it is
        // reported once and the catalogue in memory stays.
        auto buffer = qfs().buffer_read_file(m_pathColumnsBin);
        std::shared_ptr<Table> read;
        if (buffer && Table::record_countsFit(*buffer))
            read = Table::instance(buffer);
        if (read && !(read->name() == "Error" && read->column_count() == 0))
            m_columns = read;
        else
            Errors::handle("damaged catalogue " + m_pathColumnsBin, __LINE__, kSource);
    }
    m_colName = m_columns->column_index("Name", DataType::Text);
    m_colType = m_columns->column_index("Type", DataType::Int32);
    for (const auto& [name, type] : m_due)
        catalogue_put(name, type);
}

bool TableFileManager::catalogue_put(const std::string& column, int32_t type)
{
    auto entries = catalogue_entries();
    bool listed = false;
    bool changed = false;
    for (auto& entry : entries) {
        if (entry.first != column)
            continue;
        listed = true;
        if (entry.second != type) {
            entry.second = type;
            changed = true;
        }
    }
    if (!listed) {
        entries.emplace_back(column, type);
        changed = true;
    }
    if (changed)
        catalogue_set(entries);
    return changed;
}

bool TableFileManager::folder_locked(const FolderLock& folderLock, const std::string& refused) const
{
    if (folderLock.locked())
        return true;
    // A caller that may not wait (FolderLock::NoWait for writes too) learns of another run's
    // hold from its scope and says so itself: printed, not counted.
    if (folderLock.wouldWait())
        Errors::printLine("TableFileManager: " + folderLock.failure() + "; " + refused);
    else
        Errors::handle(folderLock.failure() + "; " + refused, __LINE__, kSource);
    return false;
}

template <class Edit> bool TableFileManager::catalogue_commit(Edit edit)
{
    // Unlocked, the catalogue written could drop the entries of another writer of the folder.
    FolderLock folderLock(m_folder);
    if (!folder_locked(folderLock, "its catalogue is not written"))
        return false;
    return catalogue_commitLocked(edit);
}

template <class Edit> bool TableFileManager::catalogue_commitLocked(Edit edit)
{
    std::vector<Entry> due = std::move(m_due);
    m_due.clear();
    // A folder without a catalogue file gets one for what the catalogue in memory lists.
    const bool missing = !qfs().file_exists(m_pathColumnsBin);
    catalogue_reload();
    bool changed = missing && m_columns->row_count() > 0;
    for (const auto& [name, type] : due)
        changed = catalogue_put(name, type) || changed;
    changed = edit() || changed;
    if (changed && !catalogue_write()) {
        m_due = std::move(due); // still due, for the next write of the catalogue
        return false;
    }
    return true;
}

bool TableFileManager::catalogue_write()
{
    // The table record is what readers go by; the text copy is for the user. The file layer
    // reports a failure of either.
    const bool saved = qfs().buffer_save_replace(m_pathColumnsBin, QuandorFileSystem::table_record(m_columns), false);
    qfs().file_replace(m_pathColumnsCSV,
                       [&](const std::string& temporary) { return Table::exportCSV(m_columns, temporary); });
    return saved;
}

// ---- columns ------------------------------------------------------------------------------------

bool TableFileManager::column_save(const std::shared_ptr<Table>& table, const std::string& column,
                                   bool writeCatalogue)
{
    if (table && column == "AANS_Residual" && table->name() == "Station")
        Table::range_print(table, table, "AANS_Residual", "TableFileManager::column_save");

    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table) {
        std::cout << "TableFileManager::column_save null " << column << std::endl;
        return false;
    }
    if (!usable(__LINE__))
        return false;
    const std::string path = fileName_Col(column);
    if (path.empty())
        return false;
    if (!table->column_exists(column))
        return false;

    const int32_t type = table->column_datatype(column);
    if (type != DataType::Int32 && type != DataType::Int64 && type != DataType::FloatIEEE && type != DataType::Float64) {
        Errors::handle("Bad type??", __LINE__, kSource);
        return false;
    }
    if (!writeCatalogue) {
        // A folder of the caller's own (a staging folder): its catalogue follows at the flush.
        if (!record_save(path, table, column, type))
            return false;
        catalogue_put(column, type);
        std::erase_if(m_due, [&column](const Entry& entry) { return entry.first == column; });
        m_due.emplace_back(column, type);
        return true;
    }
    // The lock comes before the column's file: a save refused at the catalogue would otherwise
    // leave the folder holding new cells under a write that said it failed.
    FolderLock folderLock(m_folder);
    if (!folder_locked(folderLock, "the column " + column + " is not saved"))
        return false;
    if (!record_save(path, table, column, type))
        return false;
    return catalogue_commitLocked([&] { return catalogue_put(column, type); });
}

TableFileManager::ColumnCopy TableFileManager::ColumnCopy::of(std::shared_ptr<TableFileManager> files,
                                                           const std::shared_ptr<Table>& table,
                                                           const std::string& column)
{
    return {std::move(files), table ? table->clone_columns({column}) : nullptr, column};
}

bool TableFileManager::record_save(const std::string& path, const std::shared_ptr<Table>& table,
                                   const std::string& column, int32_t type)
{
    auto buffer = m_recordBuffer ? m_recordBuffer : Buffer::instance(400);
    record_build(path, table, column, type, buffer);
    return record_write(path, buffer);
}

void TableFileManager::record_build(const std::string& path, const std::shared_ptr<Table>& table,
                                    const std::string& column, int32_t type, const std::shared_ptr<Buffer>& buffer)
{
    // The values are taken from the cells as they are now, not from arrays cached earlier.
    const uint64_t rows = table->row_count();
    IColumn& cells = *table->column_get(static_cast<size_t>(table->column_index(column, type)));
    switch (type) {
    case DataType::Int64:
        writeRecord<int64_t>(cells, {Array_I64_1D::Magic, true, sizeof(int64_t)}, rows, buffer);
        break;
    case DataType::FloatIEEE:
        writeRecord<float>(cells, {Array_Float_1D::Magic, false, sizeof(float)}, rows, buffer);
        break;
    case DataType::Float64: {
        const RecordShape shape{Array_Double_1D::Magic, false, sizeof(double)};
        writeRecord<double>(cells, shape, rows, buffer);
        if (column == "AANS_Residual" && table->name() == "Station") {
            std::cout << rangeLine("TableFileManager::column_save  ", column, path,
                                   buffer->m_array + headerLength(shape), rows)
                      << std::endl;
        }
        break;
    }
    default:
        writeRecord<int32_t>(cells, {Array_I32_1D::Magic, false, sizeof(int32_t)}, rows, buffer);
        break;
    }
}

bool TableFileManager::record_write(const std::string& path, const std::shared_ptr<Buffer>& buffer)
{
    // A reader in another process sees the old column or the new one, never a part.
    if (!qfs().buffer_save_replace(path, buffer, true)) {
        Errors::handle("could not write the column file " + path, __LINE__, kSource);
        return false;
    }
    return true;
}

void TableFileManager::column_read(const std::shared_ptr<Table>& table, const std::string& column, int32_t type)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table)
        return;
    if (!usable(__LINE__))
        return;
    const std::string path = fileName_Col(column);
    if (path.empty() || !qfs().file_exists(path))
        return;
    record_read(table, column, type, path);
}

void TableFileManager::record_read(const std::shared_ptr<Table>& table, const std::string& column,
                                   int32_t type, const std::string& path)
{
    RecordShape shape{};
    switch (type) {
    case DataType::Int32:
        shape = {Array_I32_1D::Magic, false, sizeof(int32_t)};
        break;
    case DataType::Int64:
        shape = {Array_I64_1D::Magic, true, sizeof(int64_t)};
        break;
    case DataType::FloatIEEE:
        shape = {Array_Float_1D::Magic, false, sizeof(float)};
        break;
    case DataType::Float64:
        shape = {Array_Double_1D::Magic, false, sizeof(double)};
        break;
    default:
        return;
    }

    auto buffer = qfs().buffer_read_file(path);
    buffer->m_position = 0;
    uint64_t rows = 0;
    const RecordState state = record_check(*buffer, shape, rows);
    if (state == RecordState::Damaged) {
        Errors::handle("damaged column file " + path, __LINE__, kSource);
        return;
    }
    if (state == RecordState::Foreign) {
        // The array reader reports the foreign magic; its fallback array is no column and must
        // not overwrite the table's cells or rows.
        switch (type) {
        case DataType::Int32:
            std::make_shared<Array_I32_1D>(buffer);
            break;
        case DataType::Int64:
            std::make_shared<Array_I64_1D>(buffer);
            break;
        case DataType::FloatIEEE:
            std::make_shared<Array_Float_1D>(buffer);
            break;
        default:
            std::make_shared<Array_Double_1D>(buffer);
            break;
        }
        return;
    }
    switch (type) {
    case DataType::Int32:
        readRecord<int32_t>(*table, column, shape, rows, buffer);
        return;
    case DataType::Int64:
        readRecord<int64_t>(*table, column, shape, rows, buffer);
        return;
    case DataType::FloatIEEE:
        readRecord<float>(*table, column, shape, rows, buffer);
        return;
    default: {
        // Taken before the values are moved; printed after the read, as its reports come first.
        std::string range;
        if (column == "Velocity_0" && table->name() == "Shot")
            range = rangeLine("TableFileManager::column_read  ", column, path, buffer->m_array + headerLength(shape),
                              rows);
        readRecord<double>(*table, column, shape, rows, buffer);
        if (!range.empty())
            std::cout << range << std::endl;
        return;
    }
    }
}

void TableFileManager::column_read(const std::shared_ptr<Table>& table, const std::string& column)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!usable(__LINE__))
        return;
    catalogue_reload();
    for (const auto& [name, type] : catalogue_entries()) {
        if (name == column) {
            column_read(table, column, type);
            return;
        }
    }
}

void TableFileManager::column_confirm_int32(const std::shared_ptr<Table>& table, const std::string& column,
                                            int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table)
        return;
    if (!usable(__LINE__))
        return;
    if (!table->column_exists(column))
        table->column_clearint(column, value);
    if (!column_on_disk(column))
        column_save(table, column, true);
}

void TableFileManager::column_delete(const std::string& column)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!usable(__LINE__))
        return;
    const std::string path = fileName_Col(column);
    if (path.empty())
        return;
    // As for a save: without the lock the file stays, and so does its entry.
    FolderLock folderLock(m_folder);
    if (!folder_locked(folderLock, "the column " + column + " is not deleted"))
        return;
    if (qfs().file_exists(path))
        qfs().file_delete(path);

    std::erase_if(m_due, [&column](const Entry& entry) { return entry.first == column; });
    catalogue_commitLocked([&] {
        auto entries = catalogue_entries();
        const size_t before = entries.size();
        std::erase_if(entries, [&column](const Entry& entry) { return entry.first == column; });
        if (entries.size() == before)
            return false;
        catalogue_set(entries);
        return true;
    });
}

std::vector<TableFileManager::Entry> TableFileManager::column_entries()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!usable(__LINE__))
        return {};
    catalogue_reload();
    return catalogue_entries();
}

bool TableFileManager::catalogue_add(const std::vector<Entry>& entries)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!usable(__LINE__))
        return false;
    if (entries.empty())
        return true;
    for (const auto& [name, type] : entries)
        std::erase_if(m_due, [&name](const Entry& entry) { return entry.first == name; });
    return catalogue_commit([&] {
        bool changed = false;
        for (const auto& [name, type] : entries)
            changed = catalogue_put(name, type) || changed;
        return changed;
    });
}

bool TableFileManager::catalogue_flush()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!usable(__LINE__))
        return false;
    return m_due.empty() || catalogue_commit([] { return false; });
}

// ---- whole tables -------------------------------------------------------------------------------

void TableFileManager::table_save(const std::shared_ptr<Table>& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table)
        return;
    if (!usable(__LINE__))
        return;
    // Held for the whole save, from before its first file: a refused lock leaves the folder and
    // this manager's catalogue as they were.
    FolderLock folderLock(m_folder);
    if (!folder_locked(folderLock, "the table is not saved"))
        return;
    m_recordBuffer = Buffer::instance(400);
    struct Release {
        std::shared_ptr<Buffer>& buffer;
        ~Release() { buffer.reset(); }
    } release{m_recordBuffer};

    // The catalogue becomes the table's own columns; Text columns live in "fulltable.bin" only.
    m_columns->rows_clear();
    m_due.clear();
    std::vector<std::string> refused;
    std::vector<std::string> paths{m_pathFullTable};
    std::vector<Entry> columns; // the column of each path after the first
    for (size_t c = 0; c < table->column_count(); ++c) {
        const std::string name = table->column_name(c);
        if (table->column_datatype(c) == DataType::Text)
            continue;
        if (!QuandorFileSystem::name_valid(name)) {
            refused.push_back(name);
            continue;
        }
        if (name == "AANS_Residual" && table->name() == "Station")
            Table::range_print(table, table, "AANS_Residual", "TableFileManager::column_save");
        const int32_t type = table->column_datatype(name);
        if (type != DataType::Int32 && type != DataType::Int64 && type != DataType::FloatIEEE
            && type != DataType::Float64) {
            Errors::handle("Bad type??", __LINE__, kSource);
            continue;
        }
        paths.push_back(fileName_Col(name));
        columns.emplace_back(name, type);
    }
    // The full copy and every column as one save: all written, then each flushed once, renamed,
    // and the folder flushed once, where a save of its own per file would flush the folder for
    // each. Each file is still replaced on its own, old or new.
    std::shared_ptr<Buffer> whole = QuandorFileSystem::table_record(table);
    const std::vector<bool> saved = qfs().records_save_streamed(paths, [&](size_t i, RecordStream& out) {
        if (i == 0) {
            out.putBytes(whole->m_array, whole->m_arrayLength);
            whole.reset();
            return;
        }
        const auto& [name, type] = columns[i - 1];
        record_build(paths[i], table, name, type, m_recordBuffer);
        out.putBytes(m_recordBuffer->m_array, std::min(m_recordBuffer->m_position, m_recordBuffer->m_arrayLength));
    });
    for (size_t i = 1; i < paths.size(); ++i) {
        const std::string& name = columns[i - 1].first;
        const int32_t type = columns[i - 1].second;
        if (!saved[i]) {
            Errors::handle("could not write the column file " + paths[i], __LINE__, kSource);
            continue;
        }
        catalogue_put(name, type);
        std::erase_if(m_due, [&name](const Entry& entry) { return entry.first == name; });
        m_due.emplace_back(name, type);
    }
    if (!refused.empty())
        Errors::handle("bad column name \"" + refused.front() + "\": " + std::to_string(refused.size())
                           + " column(s) not saved",
                       __LINE__, kSource);

    // The column files are in place: a catalogue that cannot be written leaves them listed as
    // due, and the next catalogue write of this manager lists them.
    if (catalogue_write())
        m_due.clear();
}

std::shared_ptr<Table> TableFileManager::table_read()
{
    return read_catalogued(nullptr);
}

std::shared_ptr<Table> TableFileManager::table_read(const std::vector<std::string>& names)
{
    return read_catalogued(&names);
}

std::shared_ptr<Table> TableFileManager::read_catalogued(const std::vector<std::string>* names)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto result = Table::instance(m_name, 0);
    if (!usable(__LINE__))
        return result;
    catalogue_reload();
    std::vector<std::string> done;
    std::vector<std::string> refused;
    for (const auto& [name, type] : catalogue_entries()) {
        if (names) {
            if (std::find(names->begin(), names->end(), name) == names->end()
                || std::find(done.begin(), done.end(), name) != done.end())
                continue;
            done.push_back(name);
        }
        if (!QuandorFileSystem::name_valid(name)) {
            refused.push_back(name);
            continue;
        }
        column_read(result, name, type);
    }
    // A catalogue edited by hand may name files outside the folder: one report for all of them.
    if (!refused.empty())
        Errors::handle("bad column name \"" + refused.front() + "\" in " + m_pathColumnsBin + ": "
                           + std::to_string(refused.size()) + " column(s) not read",
                       __LINE__, kSource);
    return result;
}

} // namespace Velmora
