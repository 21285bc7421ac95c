#include "Shared/Disk/DiskTable.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Disk/DiskTable_Lookup.h"
#include "Shared/Disk/PickJournal.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora {

namespace {

const char* const kSource = "Shared/disktable";

using Lock = std::lock_guard<DiskTable::Mutex>;

// Truncation toward zero into an integer of the given range; NaN gives the no-value marker and
// values beyond the range stop at its limits, where a plain conversion is undefined.
int64_t truncateInto(double value, int64_t low, int64_t high)
{
    if (std::isnan(value))
        return -9999;
    if (value <= static_cast<double>(low))
        return low;
    if (value >= static_cast<double>(high))
        return high;
    return static_cast<int64_t>(value);
}

int32_t toInt32(double value)
{
    return static_cast<int32_t>(
        truncateInto(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t toInt64(double value)
{
    if (std::isnan(value))
        return -9999;
    // 2^63 is the first double past the int64 range.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int16_t low16(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xffffu));
}

int32_t low32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xffffffffu));
}

std::string num(int64_t v)
{
    return std::to_string(v);
}

// A stored cell as an integer or a real; false for a type that holds no number. Both the locked
// getters and the read windows decode through it, so both give the same values.
bool decodeCell(const unsigned char* at, int32_t type, int64_t& integer, double& real, bool& isReal)
{
    isReal = false;
    switch (type) {
    case DataType::Int32: {
        int32_t v;
        std::memcpy(&v, at, 4);
        integer = v;
        return true;
    }
    case DataType::Int16: {
        int16_t v;
        std::memcpy(&v, at, 2);
        integer = v;
        return true;
    }
    case DataType::Int64:
        std::memcpy(&integer, at, 8);
        return true;
    case DataType::FloatIEEE: {
        float v;
        std::memcpy(&v, at, 4);
        real = v;
        isReal = true;
        return true;
    }
    case DataType::Float64:
        std::memcpy(&real, at, 8);
        isReal = true;
        return true;
    default:
        return false;
    }
}

int16_t asInt16(int64_t i, double d, bool isReal)
{
    return isReal ? low16(toInt32(d)) : low16(i);
}

int32_t asInt32(int64_t i, double d, bool isReal)
{
    return isReal ? toInt32(d) : low32(i);
}

int64_t asInt64(int64_t i, double d, bool isReal)
{
    return isReal ? toInt64(d) : i;
}

float asFloat(int64_t i, double d, bool isReal)
{
    return isReal ? static_cast<float>(d) : static_cast<float>(i);
}

double asDouble(int64_t i, double d, bool isReal)
{
    return isReal ? d : static_cast<double>(i);
}

} // namespace

bool DiskTable::storeReal(unsigned char* at, int32_t type, double value)
{
    switch (type) {
    case DataType::Int32: {
        const int32_t v = toInt32(value);
        std::memcpy(at, &v, 4);
        return true;
    }
    case DataType::Int16: {
        const int16_t v = low16(toInt32(value));
        std::memcpy(at, &v, 2);
        return true;
    }
    case DataType::Int64: {
        const int64_t v = toInt64(value);
        std::memcpy(at, &v, 8);
        return true;
    }
    case DataType::FloatIEEE: {
        const float v = static_cast<float>(value);
        std::memcpy(at, &v, 4);
        return true;
    }
    case DataType::Float64:
        std::memcpy(at, &value, 8);
        return true;
    default:
        return false;
    }
}

namespace {

// The index of a column a whole-column edit names; the marker and a report where there is none.
int32_t editedColumn(DiskTable& table, const std::string& name)
{
    const int32_t c = table.column_indexIfValid(name);
    if (c == DiskTable::NoValue)
        Errors::handle("no column", __LINE__, kSource);
    return c;
}

// Every row of a named column set through put(row, column), then written out.
template <typename Put>
void setWholeColumn(DiskTable& table, const std::string& name, Put put)
{
    const int32_t c = editedColumn(table, name);
    if (c == DiskTable::NoValue)
        return;
    for (int64_t r = 0; r < table.m_totalRows; ++r)
        put(r, c);
    table.saveCurrentBuffer();
}

} // namespace

// ================================================================================================
// Construction
// ================================================================================================

DiskTable::DiskTable(const std::string& folder, bool temporary) : DiskTable(folder, temporary, !temporary)
{
}

DiskTable::DiskTable(const std::string& folder, bool temporary, bool settleJournal)
    : m_temporary(temporary), m_folder(folder)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(folder))
        fs.path_create(folder);
    if (folder.empty() || !fs.path_exists(folder)) {
        Errors::handle("Bad path", __LINE__, kSource);
        return;
    }
    m_info = DataStore::instance();
    m_fileName_Data = folder + "/data";
    m_fileName_Info = folder + "/info";
    m_fileName_LookupShot = folder + "/lookup_shot_newformat";
    m_fileName_LookupStation = folder + "/lookup_station_newformat";
    // Every reader and writer opens the table here: a column that a stopped pick import left
    // half written is made whole first, or the table is refused, or (where it cannot be written
    // here) opens without that column.
    PickJournal::Settled settled;
    if (settleJournal) {
        settled = PickJournal::settle(folder);
        m_refusal = settled.refusal;
        if (!m_refusal.empty()) {
            Errors::printLine("DiskTable: " + m_refusal);
            m_constructing = false;
            return;
        }
    }

    if (fs.file_exists(m_fileName_Info)) {
        auto store = fs.dataStore_read(m_fileName_Info);
        if (store)
            m_info = store;
        m_constructing = false;
        m_currentBufferRow = NoBufferRow;
        if (!readInfo()) {
            // Rows that cannot be placed are neither read nor written.
            m_columns.clear();
            m_columnMap.clear();
            m_columnCount = 0;
            m_totalRows = 0;
            return;
        }
        if (!settled.column.empty())
            leaveOut(settled.column, settled.doubt);
    }
    m_valid = true;
    if (m_constructing)
        return;
    if (fs.file_exists(m_fileName_LookupShot) && fs.file_exists(m_fileName_LookupStation)) {
        // A run outside the rows can only come from a damaged file (or an info that lost rows);
        // such a lookup is dropped, and its readers scan the rows instead. The files stay.
        for (const auto& [lookup, path] : {std::pair{lookup_shot(), m_fileName_LookupShot},
                                           std::pair{lookup_station(), m_fileName_LookupStation}}) {
            lookup->read(path);
            if (!lookup->runsWithin(m_totalRows)) {
                Errors::handle("bad lookup " + path, __LINE__, kSource);
                lookup->drop();
            }
        }
    } else {
        lookup_generate();
    }
}

bool DiskTable::readInfo()
{
    m_totalRows = m_info->value_getInt64("m_totalRows", 0);
    m_bytesPerRow = m_info->value_getInt64("m_bytesPerRow", 0);
    if (m_totalRows < 0 || m_bytesPerRow < 0) {
        Errors::handle("bad info", __LINE__, kSource);
        return false;
    }
    if (!m_info->buffer_exists("DTC"))
        return true;
    auto dtc = m_info->buffer_get("DTC");
    dtc->m_position = 0;
    if (record_bytesLeft(*dtc) < 4) {
        Errors::handle("bad info", __LINE__, kSource);
        return false;
    }
    const int32_t n = dtc->getInt32();
    if (!record_fits(*dtc, n, 40)) {
        Errors::handle("bad info", __LINE__, kSource);
        return false;
    }
    int64_t widths = 0;
    for (int32_t i = 0; i < n; ++i) {
        auto column = std::make_shared<DiskTable_Column>(dtc);
        // The records after a refused one cannot be found.
        if (!column->m_recordOk)
            return false;
        const int64_t expected = DiskTable_Column::widthOfCode(column->Type);
        if ((expected != 0 && column->Width != expected) || column->Width < 0 || column->Offset < 0
            || column->Offset + column->Width > m_bytesPerRow) {
            Errors::handle("bad info", __LINE__, kSource);
            return false;
        }
        widths += column->Width;
        m_columns.push_back(column);
        m_columnMap[column->Name] = column;
    }
    if (widths != m_bytesPerRow) {
        Errors::handle("bad info", __LINE__, kSource);
        return false;
    }
    m_columnCount = static_cast<int32_t>(m_columns.size());
    return true;
}

DiskTable::~DiskTable()
{
    if (!m_temporary || m_folder.empty())
        return;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(m_folder))
        return;
    // Only scratch folders go: a lasting table opened with the flag by mistake stays.
    const std::string scratch = QuandorAppData::singleton().m_quandorPath + "/ScratchDisk";
    if (QuandorAppData::singleton().m_quandorPath.empty() || !QuandorFileSystem::path_strictlyInside(m_folder, scratch)) {
        Errors::handle("temporary table outside the scratch folder kept: " + m_folder, __LINE__, kSource);
        return;
    }
    fs.path_removeAll(m_folder);
}

void DiskTable::leaveOut(const std::string& column, const std::string& why)
{
    const auto found = m_columnMap.find(column);
    if (found == m_columnMap.end())
        return;
    m_leftOut = column;
    m_leftOutReason = why;
    // Out of the column list too, so that no reader of every column (the table copies, a read
    // window) meets it: the other columns keep their places in the row, only their numbers close up.
    const int32_t gone = found->second->Index;
    m_columnMap.erase(found);
    m_columns.erase(m_columns.begin() + gone);
    for (size_t k = size_t(gone); k < m_columns.size(); ++k)
        m_columns[k]->Index = static_cast<int32_t>(k);
    m_columnCount = static_cast<int32_t>(m_columns.size());
}

std::shared_ptr<DiskTable> DiskTable::instance(const std::string& folder, bool temporary)
{
    return std::make_shared<DiskTable>(folder, temporary);
}

bool DiskTable::settleJournal(bool seenStopped)
{
    // One look at the folder while no import was stopped: the common case costs nothing more.
    if (m_temporary || m_folder.empty() || !PickJournal::leftIn(m_folder)) {
        Lock lock(m_mutex);
        // A table refused at its opening stays refused: it holds no rows to read.
        if (m_valid)
            m_refusal.clear();
        m_settleRefused = false;
        return m_valid;
    }
    {
        Lock lock(m_mutex);
        if (!m_valid)
            return false;
        // The column left out at the opening stays out while its journal stays (the table could
        // not be written): the rest reads as it did.
        if (!m_leftOut.empty())
            return true;
    }
    // The settling takes the write's locks in folder order: a thread that holds a folder already
    // would take them out of order (or wait for itself), so it reads nothing of this table now.
    if (FolderLock::threadHolds()) {
        Lock lock(m_mutex);
        m_refusal = settleWithHoldsRefusal();
        return false;
    }
    {
        Lock lock(m_mutex);
        // This table's own unsaved cells reach the file before the journal's cells are put back,
        // and no cell is read from the window meanwhile: it is read again, under a hold.
        if (m_bufferDirty)
            saveCurrentBuffer();
        m_reloadBuffer = true;
    }
    // The settling waits for the write's own locks without the mutex: a reading of another thread
    // may hold the process's shared lock of the folder and want the mutex before it lets go.
    const PickJournal::Settled settled =
        seenStopped ? PickJournal::settleStopped(m_folder) : PickJournal::settle(m_folder);
    Lock lock(m_mutex);
    // An open table's callers hold its column numbers: a column in doubt refuses this caller's
    // write or rebuild. Its cells still read as they stand, as a reading's hold reads them; only
    // a refused settling closes the table to every reading.
    m_refusal = settled.refusal.empty() ? settled.doubt : settled.refusal;
    m_settleRefused = !settled.refusal.empty();
    m_reloadBuffer = true;
    if (!m_refusal.empty())
        Errors::printLine("DiskTable: " + m_refusal);
    return m_refusal.empty();
}

std::string DiskTable::settleWithHoldsRefusal() const
{
    return "A stopped pick import left picks in " + m_folder +
           " to put back, which a reading that holds other tables cannot do: nothing of the table was read; read it "
           "again";
}

DiskTable::ReadHold::ReadHold(DiskTable& t, bool wait, bool mutexHeld, bool settles)
{
    // Fixed since the opening: read without the mutex.
    if (t.m_temporary || t.m_folder.empty() || !t.m_valid || t.m_constructing)
        return;
    bool settled = false;
    std::string doubt;
    const FolderLock::Shared::Settling settling{
        [&t] { return PickJournal::leftIn(t.m_folder); },
        [&] {
            settled = true;
            // A journal that its owner could not have written leaves the column in doubt: the
            // rows read as they stand, the doubt said.
            const PickJournal::Settled s = PickJournal::settleStopped(t.m_folder);
            doubt = s.doubt;
            return s.refusal;
        },
        mutexHeld};
    // A column left out at the opening stays so: its journal cannot be put back from here.
    m_shared = std::make_unique<FolderLock::Shared>(t.m_folder, wait,
                                                    settles && t.m_leftOut.empty() ? &settling : nullptr);
    // Its caller lets its holds go and settles, or refuses the reading in its own words.
    if (m_shared->settleFirst())
        return;
    if (!m_shared->held() && !settled)
        return;
    Lock lock(t.m_mutex);
    if (settled) {
        // Refused, the table stays closed to every reading until a settling succeeds.
        const std::string& refusal = m_shared->refusal();
        const std::string& said = refusal.empty() ? doubt : refusal;
        if (!said.empty() && t.m_refusal != said)
            Errors::printLine("DiskTable: " + said);
        t.m_refusal = said;
        t.m_settleRefused = !refusal.empty();
        t.m_reloadBuffer = true;
        return;
    }
    // Held by this process, nobody else can have left a stopped write here.
    if (t.m_settleRefused) {
        t.m_settleRefused = false;
        t.m_refusal.clear();
    }
    if (!t.m_bufferDirty && (!t.m_windowHeld || t.m_windowGeneration != m_shared->generation()))
        t.m_reloadBuffer = true;
}

DiskTable::ReadHold::~ReadHold() = default;

DiskTable::ReadHolds::ReadHolds(std::vector<std::shared_ptr<DiskTable>> tables) : m_tables(std::move(tables))
{
    // One order for every reader, the one a pick write locks its tables in.
    std::erase(m_tables, nullptr);
    FolderLock::sortForLocking(m_tables, [](const auto& t) { return t->m_folder; });
    // Tables whose settling left what lies beside them standing: read as they lie from then on.
    std::set<const DiskTable*> asTheyLie;
    std::set<const DiskTable*>& refused = m_refused;
    const auto refuse = [&](const DiskTable& t, const std::string& why) {
        if (refused.insert(&t).second)
            m_refusal += (m_refusal.empty() ? "" : "; ") + why;
    };
    // Each round settles one stopped write that a first hold met; a table that keeps meeting
    // new ones (one import stopped after another) is refused after a few.
    constexpr int Rounds = 8;
    for (int settled = 0;;) {
        m_holds.clear();
        DiskTable* settle = nullptr;
        for (const auto& t : m_tables) {
            if (refused.count(t.get()))
                continue;
            auto hold = std::make_unique<ReadHold>(*t, true, false, asTheyLie.count(t.get()) == 0);
            if (hold->settleFirst()) {
                settle = t.get();
                break;
            }
            if (!hold->refusal().empty()) {
                refuse(*t, hold->refusal());
                continue;
            }
            m_holds.push_back(std::move(hold));
        }
        if (!settle)
            return;
        m_holds.clear();
        // Holds this object did not take stay: the settling could not take its locks in order.
        if (FolderLock::threadHolds()) {
            refuse(*settle, settle->settleWithHoldsRefusal());
            continue;
        }
        if (++settled > Rounds) {
            refuse(*settle, "The trace table " + settle->m_folder +
                                " was taken by one pick import after another while a stopped one was put back: read "
                                "it again");
            continue;
        }
        // With nothing held: settles, or waits for another thread's settling, and lets go. What
        // lies there still under that hold is meant to stay (a journal of a user who could not
        // write the table): no writer can have left it meanwhile.
        const ReadHold alone(*settle);
        if (!alone.refusal().empty())
            refuse(*settle, alone.refusal());
        else if (alone.held() && PickJournal::leftIn(settle->m_folder))
            asTheyLie.insert(settle);
    }
}

DiskTable::ReadHolds::~ReadHolds() = default;

int DiskTable::Mutex::letGo()
{
    const int depth = m_depth;
    m_depth = 0;
    for (int i = 0; i < depth; ++i)
        m_mutex.unlock();
    return depth;
}

void DiskTable::Mutex::takeBack(int depth)
{
    for (int i = 0; i < depth; ++i)
        m_mutex.lock();
    m_depth = depth;
}

// ================================================================================================
// Building
// ================================================================================================

int32_t DiskTable::construct_addColumn(const std::string& name, int32_t typeCode)
{
    Lock lock(m_mutex);
    if (!m_valid) {
        Errors::handle("invalid", __LINE__, kSource);
        return -999;
    }
    if (!m_constructing) {
        Errors::handle("m_constructing", __LINE__, kSource);
        return -999;
    }
    auto found = m_columnMap.find(name);
    if (found != m_columnMap.end()) {
        Errors::handle("exists", __LINE__, kSource);
        return found->second->Index;
    }
    auto column = std::make_shared<DiskTable_Column>(name, m_columnCount, typeCode, m_bytesPerRow);
    m_bytesPerRow += column->Width;
    m_columns.push_back(column);
    m_columnMap[name] = column;
    m_columnCount = static_cast<int32_t>(m_columns.size());
    return column->Index;
}

void DiskTable::construct_finishedAddingColumns()
{
    Lock lock(m_mutex);
    if (!m_valid)
        Errors::handle("invalid", __LINE__, kSource);
    else if (!m_constructing)
        Errors::handle("m_constructing", __LINE__, kSource);
    else if (m_bytesPerRow <= 1)
        Errors::handle("Bad rows", __LINE__, kSource);
}

void DiskTable::construct_addTable(const std::shared_ptr<Table>& table)
{
    Lock lock(m_mutex);
    if (!table || table->row_count() == 0 || m_bytesPerRow <= 0 || m_fileName_Data.empty())
        return;
    const int64_t count = static_cast<int64_t>(table->row_count());
    for (auto& column : m_columns)
        column->SourceColumn = table->column_exists(column->Name)
            ? static_cast<int32_t>(table->column_index(column->Name, column->Type == DataType::Int16 ? DataType::Int32 : column->Type))
            : DiskTable_Column::NoSource;

    if (!m_appendBuffer || count >= m_appendCapacity) {
        m_appendCapacity = count + 100000;
        m_appendBuffer = Buffer::instance(static_cast<uint64_t>(m_appendCapacity * m_bytesPerRow));
    }
    unsigned char* bytes = m_appendBuffer->m_array;
    for (const auto& column : m_columns) {
        const int32_t source = column->SourceColumn;
        const bool has = source != DiskTable_Column::NoSource;
        unsigned char* at = bytes + column->Offset;
        for (int64_t i = 0; i < count; ++i, at += m_bytesPerRow) {
            const auto r = static_cast<size_t>(i);
            switch (column->Type) {
            case DataType::FloatIEEE: {
                const float v = has ? table->getFloat(r, static_cast<size_t>(source)) : -9999.0f;
                std::memcpy(at, &v, 4);
                break;
            }
            case DataType::Float64: {
                const double v = has ? table->getDouble(r, static_cast<size_t>(source)) : -9999.0;
                std::memcpy(at, &v, 8);
                break;
            }
            case DataType::Int64: {
                const int64_t v = has ? table->getInt64(r, static_cast<size_t>(source)) : -9999;
                std::memcpy(at, &v, 8);
                break;
            }
            case DataType::Int16: {
                const int16_t v = low16(has ? table->getInt32(r, static_cast<size_t>(source)) : -9999);
                std::memcpy(at, &v, 2);
                break;
            }
            default: {
                const int32_t v = has ? table->getInt32(r, static_cast<size_t>(source)) : -9999;
                std::memcpy(at, &v, static_cast<size_t>(std::min<int64_t>(column->Width, 4)));
                break;
            }
            }
        }
    }
    // The window's changes reach the file first; later reads see the appended rows.
    saveCurrentBuffer();
    const uint64_t length = static_cast<uint64_t>(count * m_bytesPerRow);
    // A new file is written up to the cursor, an existing one gets count bytes.
    m_appendBuffer->m_position = length;
    // Rows appended after a failed append would land at the wrong place of the file: none is.
    if (m_writeFailure.empty() && !QuandorFileSystem::singleton().buffer_append(m_fileName_Data, m_appendBuffer, length))
        writeFailed(m_fileName_Data, errno);
    ++m_fileWrites;
    m_totalRows += count;
    m_reloadBuffer = true;
}

void DiskTable::saveInfo()
{
    Lock lock(m_mutex);
    if (!m_valid)
        return;
    // Saved without the column left out, the row would no longer be described whole.
    if (!m_leftOut.empty()) {
        Errors::handle("info not saved: " + m_leftOutReason, __LINE__, kSource);
        return;
    }
    m_info = DataStore::instance();
    m_info->value_putInt64("m_bytesPerRow", m_bytesPerRow);
    m_info->value_putInt64("m_totalRows", m_totalRows);
    auto dtc = Buffer::instance(1000);
    dtc->putInt32(static_cast<int32_t>(m_columns.size()));
    for (const auto& column : m_columns)
        column->serialize(dtc);
    m_info->buffer_put("DTC", dtc);
    if (!QuandorFileSystem::singleton().buffer_save_replace(m_fileName_Info, QuandorFileSystem::dataStore_record(m_info),
                                                            false))
        writeFailed(m_fileName_Info, errno);
    // Born with its lock file: its first reader adds no file to the folder.
    if (!m_temporary)
        FolderLock::makeFile(m_folder);
}

std::string DiskTable::write_failure()
{
    Lock lock(m_mutex);
    return m_writeFailure;
}

void DiskTable::writeFailed(const std::string& file, int error)
{
    // A failed write of the file layer leaves errno saying why.
    if (m_writeFailure.empty())
        m_writeFailure = "could not write " + file + ": " + std::strerror(error != 0 ? error : EIO);
}

// ================================================================================================
// Columns
// ================================================================================================

bool DiskTable::column_exists(const std::string& name)
{
    return m_columnMap.count(name) != 0;
}

int32_t DiskTable::column_index(const std::string& name)
{
    Lock lock(m_mutex);
    auto found = m_columnMap.find(name);
    if (found == m_columnMap.end()) {
        Errors::handle("no column: " + name, __LINE__, kSource);
        return NoValue;
    }
    return found->second->Index;
}

int32_t DiskTable::column_indexIfValid(const std::string& name)
{
    Lock lock(m_mutex);
    auto found = m_columnMap.find(name);
    return found == m_columnMap.end() ? NoValue : found->second->Index;
}

std::vector<std::string> DiskTable::column_list(bool onlyPicks)
{
    Lock lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& entry : m_columnMap)
        if (!onlyPicks || Tools_Strings::startsWith(entry.first, "Pick"))
            names.push_back(entry.first);
    return names;
}

std::shared_ptr<DiskTable_Column> DiskTable::column_get(int32_t index)
{
    Lock lock(m_mutex);
    if (index < 0 || index >= m_columnCount)
        return nullptr;
    return m_columns[static_cast<size_t>(index)];
}

// ================================================================================================
// Window
// ================================================================================================

bool DiskTable::prepRowCol(int64_t row, int32_t column)
{
    Lock lock(m_mutex);
    return prepRowColLocked(row, column);
}

bool DiskTable::prepRowColLocked(int64_t row, int32_t column)
{
    if (!m_valid || row < 0 || row >= m_totalRows || column < 0 || column >= m_columnCount)
        return false;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!m_buffer) {
        m_bufferDirty = false;
        m_bufferRows = std::min<int64_t>(m_totalRows, WindowRows);
        m_buffer = Buffer::instance(static_cast<uint64_t>(m_bufferRows * m_bytesPerRow));
        m_currentBufferRow = NoBufferRow;
        const uint64_t flen = fs.file_length(m_fileName_Data);
        if (m_totalRows < 10)
            Errors::printLine("DiskTable::prepRowCol LOW ROW COUNT:  row " + num(row) + " m_currentBufferRow "
                              + num(m_currentBufferRow) + " m_totalRows " + num(m_totalRows) + " m_bufferRows "
                              + num(m_bufferRows) + " flen " + num(static_cast<int64_t>(flen)) + " m_bytesPerRow "
                              + num(m_bytesPerRow));
        m_appendBuffer.reset();
        m_appendCapacity = NoValue;
    }
    if (m_reloadBuffer || row < m_currentBufferRow || row >= m_currentBufferRow + m_bufferRows) {
        // A table whose stopped write could not be settled reads nothing while the journal lies
        // there; once it is gone (settled by another opening or run), the hold below counts again.
        if (m_settleRefused && PickJournal::leftIn(m_folder))
            return false;
        // A window is one state of the rows: none of a write in progress. A thread that may
        // not wait reads no cell while one goes on.
        std::optional<ReadHold> hold(std::in_place, *this, false, true);
        if (hold->readsNothing()) {
            // The hold is waited for, and a stopped write settled, with the mutex let go: a
            // thread of this process that writes the folder takes the mutex under its exclusive
            // lock, and would wait for this one; a settling takes the write's other folders.
            hold.reset();
            const int depth = m_mutex.letGo();
            const ReadHold waited(*this);
            m_mutex.takeBack(depth);
            // Nothing is read where it met a write it may not wait for, where the settling was
            // refused, or where this thread holds other folders the settling would need.
            if (waited.readsNothing())
                return false;
            // Anything may have changed meanwhile; under the hold the next one counts at once.
            return prepRowColLocked(row, column);
        }
        if (m_bufferDirty)
            saveCurrentBuffer();
        m_currentBufferRow = row;
        if (row + m_bufferRows - 1 >= m_totalRows)
            m_currentBufferRow = m_totalRows - m_bufferRows;
        const uint64_t count = static_cast<uint64_t>(m_bufferRows * m_bytesPerRow);
        const bool ok = fs.buffer_read_fill_buffer(
            m_fileName_Data, static_cast<uint64_t>(m_currentBufferRow * m_bytesPerRow), count, m_buffer, false);
        m_bufferFailed = !ok;
        if (!ok) {
            Errors::printLine("DiskTable::prepRowCol  row " + num(row) + " maxRow "
                              + num(m_currentBufferRow + m_bufferRows - 1) + " m_currentBufferRow "
                              + num(m_currentBufferRow) + " count " + num(static_cast<int64_t>(count))
                              + " m_bufferRows " + num(m_bufferRows) + " m_totalRows " + num(m_totalRows));
            Errors::handle("read error", __LINE__, kSource);
            // Defined content that never goes back over the file.
            std::memset(m_buffer->m_array, 0, static_cast<size_t>(m_buffer->m_arrayLength));
        }
        ++m_bufferReads;
        m_reloadBuffer = false;
        m_windowHeld = hold->held();
        m_windowGeneration = hold->generation();
    }
    return true;
}

void DiskTable::saveCurrentBuffer()
{
    Lock lock(m_mutex);
    if (!m_bufferDirty)
        return;
    m_bufferDirty = false;
    if (m_bufferFailed || !m_buffer || m_currentBufferRow < 0)
        return;
    ++m_bufferWrites;
    ++m_fileWrites;
    if (!QuandorFileSystem::singleton().buffer_save(m_fileName_Data,
                                                    static_cast<uint64_t>(m_currentBufferRow * m_bytesPerRow),
                                                    static_cast<uint64_t>(m_bufferRows * m_bytesPerRow), m_buffer, false))
        writeFailed(m_fileName_Data, errno);
}

unsigned char* DiskTable::cell(int64_t row, const DiskTable_Column& column)
{
    return m_buffer->m_array + (row - m_currentBufferRow) * m_bytesPerRow + column.Offset;
}

// ================================================================================================
// Cells
// ================================================================================================

void DiskTable::putInteger(int64_t row, int32_t column, int64_t value, int32_t bits)
{
    Lock lock(m_mutex);
    if (!prepRowColLocked(row, column))
        return;
    const DiskTable_Column& c = *m_columns[static_cast<size_t>(column)];
    unsigned char* at = cell(row, c);
    switch (c.Type) {
    case DataType::Int32: {
        const int32_t v = low32(value);
        std::memcpy(at, &v, 4);
        break;
    }
    case DataType::Int16: {
        const int16_t v = low16(value);
        std::memcpy(at, &v, 2);
        break;
    }
    case DataType::Int64:
        std::memcpy(at, &value, 8);
        break;
    case DataType::FloatIEEE: {
        const float v = static_cast<float>(value);
        std::memcpy(at, &v, 4);
        break;
    }
    case DataType::Float64: {
        const double v = static_cast<double>(value);
        std::memcpy(at, &v, 8);
        break;
    }
    default:
        Errors::handle("bad type", __LINE__, kSource);
        break;
    }
    (void)bits;
    m_bufferDirty = true;
}

void DiskTable::putReal(int64_t row, int32_t column, double value)
{
    Lock lock(m_mutex);
    if (!prepRowColLocked(row, column))
        return;
    const DiskTable_Column& c = *m_columns[static_cast<size_t>(column)];
    if (!storeReal(cell(row, c), c.Type, value))
        Errors::handle("bad type", __LINE__, kSource);
    m_bufferDirty = true;
}

void DiskTable::putInt16(int64_t row, int32_t column, int16_t value)
{
    putInteger(row, column, value, 16);
}

void DiskTable::putInt32(int64_t row, int32_t column, int32_t value)
{
    putInteger(row, column, value, 32);
}

void DiskTable::putInt64(int64_t row, int32_t column, int64_t value)
{
    putInteger(row, column, value, 64);
}

void DiskTable::putFloat(int64_t row, int32_t column, float value)
{
    // A float cell takes the float as it is; widening and narrowing again changes nothing.
    putReal(row, column, static_cast<double>(value));
}

void DiskTable::putDouble(int64_t row, int32_t column, double value)
{
    putReal(row, column, value);
}

bool DiskTable::getInteger(int64_t row, int32_t column, int64_t& integer, double& real, bool& isReal)
{
    if (!prepRowColLocked(row, column))
        return false;
    const DiskTable_Column& c = *m_columns[static_cast<size_t>(column)];
    return decodeCell(cell(row, c), c.Type, integer, real, isReal);
}

template <class T, class Convert>
T DiskTable::readCell(int64_t row, int32_t column, T noValue, Convert convert)
{
    Lock lock(m_mutex);
    int64_t i = 0;
    double d = 0;
    bool isReal = false;
    if (!getInteger(row, column, i, d, isReal))
        return noValue;
    return convert(i, d, isReal);
}

int16_t DiskTable::getInt16(int64_t row, int32_t column)
{
    return readCell<int16_t>(row, column, NoValue, asInt16);
}

int32_t DiskTable::getInt32(int64_t row, int32_t column)
{
    return readCell<int32_t>(row, column, NoValue, asInt32);
}

int64_t DiskTable::getInt64(int64_t row, int32_t column)
{
    return readCell<int64_t>(row, column, NoValue, asInt64);
}

float DiskTable::getFloat(int64_t row, int32_t column)
{
    return readCell<float>(row, column, -9999.0f, asFloat);
}

double DiskTable::getDouble(int64_t row, int32_t column)
{
    return readCell<double>(row, column, -9999.0, asDouble);
}

// ================================================================================================
// Lock-free read windows
// ================================================================================================

DiskTable::ReadWindow::ReadWindow(DiskTable& table, int64_t rows) : m_table(table), m_capacity(std::max<int64_t>(1, rows))
{
}

DiskTable::ReadWindow::~ReadWindow()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DiskTable::ReadWindow::readThroughFileLayer(uint64_t offset, size_t length)
{
    // As the table's own window reads: under the file's gate, so that an in-place write of this
    // file by another table object is never seen half done.
    if (!m_fileBuffer || m_fileBuffer->m_arrayLength < length)
        m_fileBuffer = Buffer::instance(static_cast<uint64_t>(length));
    if (!QuandorFileSystem::singleton().buffer_read_fill_buffer(m_table.m_fileName_Data, offset, length, m_fileBuffer,
                                                                false))
        return false;
    std::memcpy(m_bytes.data(), m_fileBuffer->m_array, length);
    return true;
}

bool DiskTable::ReadWindow::readDirect(uint64_t offset, size_t length)
{
    if (m_fd < 0) {
        m_fd = ::open(m_table.m_fileName_Data.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0)
        return false;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, m_bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool DiskTable::ReadWindow::fill(int64_t row)
{
    const ReadHold hold(m_table);
    if (hold.readsNothing())
        return false;
    Lock lock(m_table.m_mutex);
    DiskTable& t = m_table;
    m_heldRows = 0;
    m_totalRows = t.m_valid ? t.m_totalRows : 0;
    if (row < 0 || row >= m_totalRows || t.m_bytesPerRow <= 0)
        return false;
    takeLayout();
    // Placed as the table places its own window: from the row on, or ending at the last row.
    const int64_t rows = std::min(m_capacity, m_totalRows);
    const int64_t first = std::min(row, m_totalRows - rows);
    const auto length = static_cast<size_t>(rows * m_bytesPerRow);
    m_bytes.resize(length);
    ++m_fills;
    // Rows that the table's window holds read as the table's getters read them: from that window.
    const bool windowValid = t.m_buffer && t.m_currentBufferRow >= 0 && !t.m_reloadBuffer;
    const int64_t a = windowValid ? std::max(first, t.m_currentBufferRow) : 0;
    const int64_t b = windowValid ? std::min(first + rows, t.m_currentBufferRow + t.m_bufferRows) : 0;
    if (a == first && b == first + rows) {
        // All of them: the file is not read (nor, for a window whose read failed, reported again).
        layTableWindow(first, rows);
        return true;
    }
    // The file part first: the table's window may hold newer bytes for some of these rows.
    const auto offset = static_cast<uint64_t>(first * m_bytesPerRow);
    const bool ok = m_throughFileLayer ? readThroughFileLayer(offset, length) : readDirect(offset, length);
    if (!ok)
        readFailed(row, first, rows);
    layTableWindow(first, rows);
    return true;
}

void DiskTable::ReadWindow::takeLayout()
{
    m_bytesPerRow = m_table.m_bytesPerRow;
    m_columns.clear();
    for (const auto& c : m_table.m_columns)
        m_columns.emplace_back(c->Offset, c->Type);
}

void DiskTable::ReadWindow::readFailed(int64_t row, int64_t first, int64_t rows)
{
    Errors::printLine("DiskTable::ReadWindow  row " + num(row) + " first " + num(first) + " rows " + num(rows)
                      + " m_totalRows " + num(m_totalRows));
    Errors::handle("read error", __LINE__, kSource);
    std::memset(m_bytes.data(), 0, m_bytes.size());
}

void DiskTable::ReadWindow::layTableWindow(int64_t first, int64_t rows)
{
    const DiskTable& t = m_table;
    if (t.m_buffer && t.m_currentBufferRow >= 0 && !t.m_reloadBuffer) {
        const int64_t a = std::max(first, t.m_currentBufferRow);
        const int64_t b = std::min(first + rows, t.m_currentBufferRow + t.m_bufferRows);
        if (a < b)
            std::memcpy(m_bytes.data() + (a - first) * m_bytesPerRow,
                        t.m_buffer->m_array + (a - t.m_currentBufferRow) * m_bytesPerRow,
                        static_cast<size_t>((b - a) * m_bytesPerRow));
    }
    m_firstRow = first;
    m_heldRows = rows;
}

bool DiskTable::ReadWindow::fillBeside(int64_t row, std::unique_lock<Mutex>& lock)
{
    DiskTable& t = m_table;
    m_heldRows = 0;
    m_totalRows = t.m_valid ? t.m_totalRows : 0;
    if (row < 0 || row >= m_totalRows || t.m_bytesPerRow <= 0)
        return false;
    const bool windowValid = t.m_buffer && t.m_currentBufferRow >= 0 && !t.m_reloadBuffer;
    const int64_t rows = std::min(m_capacity, m_totalRows);
    const int64_t first = std::min(row, m_totalRows - rows);
    if (windowValid && t.m_currentBufferRow <= first && first + rows <= t.m_currentBufferRow + t.m_bufferRows)
        return fill(row);
    // The file's bytes without the lock, under the file's gate; kept only when this table wrote
    // nothing to its file meanwhile (every write holds the lock and counts), else read again
    // with the lock held. Either way the table's window is laid over them under the lock.
    const int64_t writes = t.m_fileWrites;
    const int64_t bytesPerRow = t.m_bytesPerRow;
    const auto length = static_cast<size_t>(rows * bytesPerRow);
    m_bytes.resize(length);
    lock.unlock();
    const bool early = readThroughFileLayer(static_cast<uint64_t>(first * bytesPerRow), length);
    lock.lock();
    if (t.m_fileWrites != writes || t.m_bytesPerRow != bytesPerRow || !t.m_valid)
        return fill(row);
    // The file layer has reported why; as fill does, the rows read as zeros.
    if (!early)
        readFailed(row, first, rows);
    takeLayout();
    ++m_fills;
    layTableWindow(first, rows);
    return true;
}

const unsigned char* DiskTable::ReadWindow::cell(int64_t row, int32_t column, int32_t& type)
{
    if (row < m_firstRow || row >= m_firstRow + m_heldRows) {
        if (!fill(row))
            return nullptr;
    }
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size())
        return nullptr;
    const auto& [offset, code] = m_columns[static_cast<size_t>(column)];
    type = code;
    return m_bytes.data() + (row - m_firstRow) * m_bytesPerRow + offset;
}

namespace {

template <class T, class Convert>
T windowCell(const unsigned char* at, int32_t type, T noValue, Convert convert)
{
    int64_t i = 0;
    double d = 0;
    bool isReal = false;
    if (!at || !decodeCell(at, type, i, d, isReal))
        return noValue;
    return convert(i, d, isReal);
}

} // namespace

int16_t DiskTable::ReadWindow::getInt16(int64_t row, int32_t column)
{
    int32_t type = 0;
    const unsigned char* at = cell(row, column, type);
    return windowCell<int16_t>(at, type, NoValue, asInt16);
}

int32_t DiskTable::ReadWindow::getInt32(int64_t row, int32_t column)
{
    int32_t type = 0;
    const unsigned char* at = cell(row, column, type);
    return windowCell<int32_t>(at, type, NoValue, asInt32);
}

int64_t DiskTable::ReadWindow::getInt64(int64_t row, int32_t column)
{
    int32_t type = 0;
    const unsigned char* at = cell(row, column, type);
    return windowCell<int64_t>(at, type, NoValue, asInt64);
}

float DiskTable::ReadWindow::getFloat(int64_t row, int32_t column)
{
    int32_t type = 0;
    const unsigned char* at = cell(row, column, type);
    return windowCell<float>(at, type, -9999.0f, asFloat);
}

double DiskTable::ReadWindow::getDouble(int64_t row, int32_t column)
{
    int32_t type = 0;
    const unsigned char* at = cell(row, column, type);
    return windowCell<double>(at, type, -9999.0, asDouble);
}

// ================================================================================================
// Whole columns
// ================================================================================================

void DiskTable::column_setValue_int(const std::string& name, int32_t value)
{
    const ReadHold hold(*this); // for the whole walk, before the mutex
    Lock lock(m_mutex);
    setWholeColumn(*this, name, [&](int64_t r, int32_t c) { putInt32(r, c, value); });
}

void DiskTable::column_setValue_float(const std::string& name, float value)
{
    const ReadHold hold(*this); // for the whole walk, before the mutex
    Lock lock(m_mutex);
    setWholeColumn(*this, name, [&](int64_t r, int32_t c) { putFloat(r, c, value); });
}

void DiskTable::column_copy_float(const std::string& from, const std::string& to)
{
    const ReadHold hold(*this); // for the whole walk, before the mutex
    Lock lock(m_mutex);
    const int32_t a = editedColumn(*this, from);
    if (a == NoValue)
        return;
    setWholeColumn(*this, to, [&](int64_t r, int32_t b) { putFloat(r, b, getFloat(r, a)); });
}

void DiskTable::column_updateWithList(int32_t column, std::vector<std::pair<int64_t, float>>& list)
{
    const ReadHold hold(*this); // for the whole walk, before the mutex
    Lock lock(m_mutex);
    ElapsedTimer timer;
    m_bufferWrites = 0;
    m_bufferReads = 0;
    if (column < 0 || column >= m_columnCount || list.empty())
        return;
    // By row, then value, NaN after the numbers: a strict weak order.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        const bool an = std::isnan(a.second);
        const bool bn = std::isnan(b.second);
        if (an || bn)
            return !an && bn;
        return a.second < b.second;
    });
    for (const auto& [row, value] : list)
        putFloat(row, column, value);
    m_bufferDirty = m_buffer != nullptr;
    saveCurrentBuffer();
    m_listUpdateMilli = timer.time_milli();
}

// ================================================================================================
// Lookups
// ================================================================================================

std::shared_ptr<DiskTable_Lookup> DiskTable::lookup_shot()
{
    if (!m_lookupShot)
        m_lookupShot = std::make_shared<DiskTable_Lookup>();
    return m_lookupShot;
}

std::shared_ptr<DiskTable_Lookup> DiskTable::lookup_station()
{
    if (!m_lookupStation)
        m_lookupStation = std::make_shared<DiskTable_Lookup>();
    return m_lookupStation;
}

void DiskTable::lookup_generate()
{
    Lock lock(m_mutex);
    m_lookupShot.reset();
    m_lookupStation.reset();
    auto shots = lookup_shot();
    auto stations = lookup_station();
    if (m_totalRows <= 0 || !column_exists(WG::ShotID) || !column_exists(WG::StationID))
        return;
    const int32_t cs = column_indexIfValid(WG::ShotID);
    const int32_t cr = column_indexIfValid(WG::StationID);
    // The IDs go in by blocks of rows, so that IDs in any order cost a sort per block, not a
    // move of every later entry per ID. The lines of broken lookups come in row order, as the
    // adds row by row printed them.
    constexpr int64_t Block = 65536;
    std::vector<int64_t> shotIds, stationIds;
    std::string shotLine, stationLine;
    for (int64_t first = 0; first < m_totalRows; first += Block) {
        const int64_t n = std::min(Block, m_totalRows - first);
        shotIds.resize(static_cast<size_t>(n));
        stationIds.resize(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            shotIds[static_cast<size_t>(i)] = getInt64(first + i, cs);
            stationIds[static_cast<size_t>(i)] = getInt64(first + i, cr);
        }
        const int64_t shotBreak = shots->addRows(shotIds, first, shotLine);
        const int64_t stationBreak = stations->addRows(stationIds, first, stationLine);
        if (stationBreak >= 0 && (shotBreak < 0 || stationBreak < shotBreak)) {
            Errors::printLine(stationLine);
            stationLine.clear();
        }
        if (shotBreak >= 0)
            Errors::printLine(shotLine);
        if (!stationLine.empty())
            Errors::printLine(stationLine);
    }
    shots->save(m_fileName_LookupShot);
    stations->save(m_fileName_LookupStation);
}

// ================================================================================================
// Transfers
// ================================================================================================

bool DiskTable::isKilled(int64_t row, int32_t killedColumn)
{
    return killedColumn != NoValue && getInt32(row, killedColumn) != 0;
}

void DiskTable::copyRow(const std::shared_ptr<Table>& t, int64_t k, int64_t row,
                        const std::vector<std::shared_ptr<DiskTable_Column>>& taken)
{
    const auto tk = static_cast<size_t>(k);
    for (const auto& c : taken) {
        const auto s = static_cast<size_t>(c->SourceColumn);
        switch (c->Type) {
        case DataType::Int32:
            t->putInt32(tk, s, getInt32(row, c->Index));
            break;
        case DataType::Int16:
            t->putInt32(tk, s, getInt16(row, c->Index));
            break;
        case DataType::Int64:
            t->putInt64(tk, s, getInt64(row, c->Index));
            break;
        case DataType::Float64:
            t->putDouble(tk, s, getDouble(row, c->Index));
            break;
        default:
            t->putFloat(tk, s, getFloat(row, c->Index));
            break;
        }
    }
}

void DiskTable::table(const std::shared_ptr<Table>& t, const std::vector<int64_t>& rows,
                      const std::vector<std::string>& names, bool addCounter, bool includeKilled)
{
    const ReadHold hold(*this);
    Lock lock(m_mutex);
    if (!t) {
        Errors::handle("Null table", __LINE__, kSource);
        return;
    }
    t->rows_clear();
    if (hold.readsNothing())
        return;
    const std::set<std::string> wanted(names.begin(), names.end());
    std::vector<std::shared_ptr<DiskTable_Column>> taken;
    for (const auto& c : m_columns) {
        if (!wanted.empty() && wanted.count(c->Name) == 0)
            continue;
        const int32_t type = c->Type == DataType::Int16 ? DataType::Int32 : c->Type;
        c->SourceColumn = static_cast<int32_t>(t->column_index(c->Name, type));
        taken.push_back(c);
    }
    if (m_verbose)
        Errors::printLine("DiskTable::table  list_dtc.size " + num(static_cast<int64_t>(taken.size())));
    const int64_t counter = addCounter ? t->column_index(WG::Counter, DataType::Int64) : -1;
    // The row's own disk row stands in "Counter": a disk column of that name does not overwrite it.
    if (addCounter)
        std::erase_if(taken, [&](const auto& c) { return c->SourceColumn == counter; });
    const int32_t killed = column_indexIfValid(WG::Killed);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int64_t r = rows[i];
        const bool talk = m_verbose && (i <= 4 || i % 100 == 0);
        if (talk)
            Errors::printLine("DiskTable::table  counter " + num(static_cast<int64_t>(i)) + " row " + num(r)
                              + " m_totalRows " + num(m_totalRows));
        if (r < 0 || r >= m_totalRows || (!includeKilled && isKilled(r, killed)))
            continue;
        const int64_t k = t->row_add();
        if (talk)
            Errors::printLine("DiskTable::table  counter " + num(static_cast<int64_t>(i)) + " r " + num(k) + " row "
                              + num(r) + " m_totalRows " + num(m_totalRows));
        if (addCounter)
            t->putInt64(static_cast<size_t>(k), static_cast<size_t>(counter), r);
        copyRow(t, k, r, taken);
    }
    if (m_verbose)
        Errors::printLine("DiskTable::table   t->row_count() " + num(static_cast<int64_t>(t->row_count()))
                          + "  t->column_count() " + num(static_cast<int64_t>(t->column_count())));
}

std::shared_ptr<Table> DiskTable::table(const std::vector<int64_t>& rows, bool includeKilled)
{
    const ReadHold hold(*this); // before the mutex, as the transfer's own
    Lock lock(m_mutex);
    auto t = Table::instance(WG::Trace, 0);
    table(t, rows, {}, true, includeKilled);
    return t;
}

void DiskTable::table_populate(const std::shared_ptr<Table>& t, bool includeKilled)
{
    const ReadHold hold(*this); // before the mutex, as the transfer's own
    Lock lock(m_mutex);
    if (!t) {
        Errors::handle("Null table", __LINE__, kSource);
        return;
    }
    if (t->row_count() == 0)
        return;
    if (!t->column_exists(WG::Counter)) {
        Errors::handle("WG::Counter not present", __LINE__, kSource);
        return;
    }
    const auto counter = static_cast<size_t>(t->column_index(WG::Counter, DataType::Int64));
    std::vector<int64_t> rows(t->row_count());
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = t->getInt64(r, counter);
    table(t, rows, {}, true, includeKilled);
}

void DiskTable::table_sequential(const std::shared_ptr<Table>& t, int64_t startRow, int64_t count, int32_t decimation,
                                 const std::vector<std::string>& names, bool addCounter, bool includeKilled)
{
    const ReadHold hold(*this); // before the mutex, as the transfer's own
    Lock lock(m_mutex);
    std::vector<int64_t> rows;
    for (int64_t k = 0; k < count; ++k) {
        const int64_t r = startRow + k * static_cast<int64_t>(decimation);
        if (r >= m_totalRows)
            break;
        if (r >= 0)
            rows.push_back(r);
    }
    if (m_verbose)
        Errors::printLine("DiskTable::table_sequential  startRow " + num(startRow) + " count " + num(count)
                          + " decimation " + num(decimation) + " m_totalRows " + num(m_totalRows) + " list.size() "
                          + num(static_cast<int64_t>(rows.size())));
    table(t, rows, names, addCounter, includeKilled);
}

std::shared_ptr<Table> DiskTable::table_sequential(int64_t startRow, int64_t count, bool includeKilled, bool verbose)
{
    const ReadHold hold(*this);
    if (hold.readsNothing())
        return Table::instance(WG::Trace, 0);
    std::unique_lock<Mutex> lock(m_mutex);
    return sequentialRun(lock, startRow, count, includeKilled, verbose);
}

std::shared_ptr<Table> DiskTable::sequentialRun(std::unique_lock<Mutex>& lock, int64_t startRow,
                                                int64_t count, bool includeKilled, bool verbose)
{
    // The layout and the rows come from one hold of the lock, into the caller's own window, and
    // are decoded after it: workers that read runs of one table neither wait for each other's
    // decoding nor move a shared window back and forth. A run longer than a window keeps the
    // lock throughout, so that it too is one state of the table.
    auto t = Table::instance(WG::Trace, 0);
    const auto counter = static_cast<size_t>(t->column_index(WG::Counter, DataType::Int64));
    // Where each disk column lands in t; the shared column records are left as they are.
    struct Taken {
        int32_t index;
        int32_t type;
        size_t target;
    };
    std::vector<Taken> taken;
    std::vector<Taken> printed; // the verbose lines' columns
    taken.reserve(m_columns.size());
    for (const auto& c : m_columns) {
        const auto target = static_cast<size_t>(
            t->column_index(c->Name, c->Type == DataType::Int16 ? DataType::Int32 : c->Type));
        if (verbose)
            Errors::printLine("DiskTable::table_sequential " + c->Name + "  " + num(static_cast<int64_t>(target)) + "  "
                              + num(c->Type) + "  " + num(c->Index) + "  " + num(c->Offset));
        if (verbose && c->Name == WG::StationID)
            printed.push_back({c->Index, c->Type, target});
        if (target != counter)
            taken.push_back({c->Index, c->Type, target});
    }
    const int32_t killed = column_indexIfValid(WG::Killed);
    // Only the part of the asked rows that lies in the table is walked.
    const int64_t firstI = std::max<int64_t>(0, -startRow);
    const int64_t lastI = std::min(count, m_totalRows - std::min(startRow, m_totalRows));
    if (lastI <= firstI)
        return t;
    const int64_t rows = lastI - firstI;
    ReadWindow window(*this, std::min(rows, WindowRows));
    window.m_throughFileLayer = true;
    if (rows <= WindowRows)
        window.fillBeside(startRow + firstI, lock);
    else
        window.fill(startRow + firstI);
    if (rows <= WindowRows)
        lock.unlock();

    for (int64_t i = firstI; i < lastI; ++i) {
        const int64_t r = startRow + i;
        if (!includeKilled && killed != NoValue && window.getInt32(r, killed) != 0)
            continue;
        const int64_t k = t->row_add();
        const auto tk = static_cast<size_t>(k);
        t->putInt64(tk, counter, r);
        // As copyRow puts them, each type through the getter the locked path uses.
        for (const Taken& c : taken) {
            switch (c.type) {
            case DataType::Int32:
                t->putInt32(tk, c.target, window.getInt32(r, c.index));
                break;
            case DataType::Int16:
                t->putInt32(tk, c.target, window.getInt16(r, c.index));
                break;
            case DataType::Int64:
                t->putInt64(tk, c.target, window.getInt64(r, c.index));
                break;
            case DataType::Float64:
                t->putDouble(tk, c.target, window.getDouble(r, c.index));
                break;
            default:
                t->putFloat(tk, c.target, window.getFloat(r, c.index));
                break;
            }
        }
        if (!verbose || i > 9)
            continue;
        for (const Taken& c : printed) {
            const std::string at = " n " + num(i) + " row " + num(r) + " r " + num(k);
            const int32_t index = c.index;
            const size_t s = c.target;
            switch (c.type) {
            case DataType::Int32:
                Errors::printLine("putInt32 " + at + " getInt32 " + num(window.getInt32(r, index)) + " t->getInt32 "
                                  + num(t->getInt32(tk, s)));
                break;
            case DataType::Int16:
                Errors::printLine("putInt32 " + at + " getInt16 " + num(window.getInt16(r, index)) + " t->getInt32 "
                                  + num(t->getInt32(tk, s)));
                break;
            case DataType::Int64:
                Errors::printLine("putInt64 " + at + " getInt64 " + num(window.getInt64(r, index)) + " t->getInt64 "
                                  + num(t->getInt64(tk, s)));
                break;
            case DataType::Float64:
                Errors::printLine("putDouble " + at + " getDouble " + std::to_string(window.getDouble(r, index))
                                  + " t->getDouble " + std::to_string(t->getDouble(tk, s)));
                break;
            default:
                Errors::printLine("putFloat " + at + " getFloat " + std::to_string(window.getFloat(r, index))
                                  + " t->getFloat " + std::to_string(t->getFloat(tk, s)));
                break;
            }
        }
    }
    return t;
}

std::shared_ptr<Table> DiskTable::table_int64(const std::string& column, int64_t min, int64_t max, bool includeKilled,
                                              bool verbose)
{
    // A lookup's run is read in the same hold as the lookup, and decoded after it.
    const ReadHold hold(*this);
    if (hold.readsNothing())
        return Table::instance(WG::Trace, 0);
    std::unique_lock<Mutex> lock(m_mutex);
    int64_t first = 0;
    int64_t count = 0;
    if (min == max && column == WG::StationID && lookup_station()->find(min, first, count))
        return sequentialRun(lock, first, count, true, false);
    if (min == max && column == WG::ShotID && lookup_shot()->find(min, first, count)) {
        if (verbose)
            Errors::printLine("DiskTable::table_int64  min==max " + num(min) + " start " + num(first) + " count "
                              + num(count) + " m_fileName_Data " + m_fileName_Data);
        return sequentialRun(lock, first, count, true, verbose);
    }
    if (verbose)
        Errors::printLine("DiskTable::table_int64 no lookup  min " + num(min) + " max " + num(max)
                          + " m_fileName_Data " + m_fileName_Data);
    std::vector<int64_t> rows;
    const int32_t c = column_indexIfValid(column);
    if (c != NoValue)
        for (int64_t r = 0; r < m_totalRows; ++r) {
            const int64_t v = getInt64(r, c);
            if (v >= min && v <= max)
                rows.push_back(r);
        }
    return table(rows, includeKilled);
}

void DiskTable::table_save_column(const std::shared_ptr<Table>& t, const std::string& column)
{
    const ReadHold hold(*this); // for the whole walk, before the mutex
    Lock lock(m_mutex);
    ElapsedTimer timer;
    if (!t || !t->column_exists(WG::Counter) || !t->column_exists(column) || !column_exists(column))
        return;
    const auto counter = static_cast<size_t>(t->column_index(WG::Counter, DataType::Int64));
    const auto values = static_cast<size_t>(t->column_index(column, DataType::Float64));
    const auto& disk = *m_columnMap[column];
    int64_t written = 0;
    for (size_t i = 0; i < t->row_count(); ++i) {
        const int64_t r = t->getInt64(i, counter);
        const double v = t->getDouble(i, values);
        if (r < 0 || r >= m_totalRows)
            continue;
        putDouble(r, disk.Index, v);
        ++written;
        if (i < 10 || i % 200 == 0)
            Errors::printLine("DiskTable::table_save_column  r " + num(static_cast<int64_t>(i)) + " row " + num(r)
                              + " dtc->Index " + num(disk.Index) + " num " + num(written));
    }
    timer.milli("DiskTable::table_save_column ");
    saveCurrentBuffer();
    Errors::printLine("DiskTable::table_save_column  num " + num(written));
}

} // namespace Velmora
