/*
 * Keeps shot or station gathers in a growing data file and finds them again through a lookup held
 * in memory and saved beside it. Appending encodes a gather's samples and header columns into one
 * scratch buffer, writes that buffer at the end of the data file and notes where the records
 * landed; loading follows those notes back and checks the sizes before decoding. Columns can be
 * added later as new records and rewritten in place, traces being matched by the ID of the
 * opposite kind. The scratch buffer and the tracked file size are shared by these paths, so the
 * operations run one at a time under the mutex.
 */
#include "Seismic/GatherStorageManager.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Seismic/GSM_Entry.h"
#include "Shared/Numerics/TraceCoding.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/gatherstoragemanager";

// Reduces a type to the two kinds a header record can hold: 8-byte integers or 4-byte floats.
// Types numbered from Bool to Int64 become Int64, everything else FloatIEEE. The readers derive
// the width of a value from this choice, so a third kind would need changes in each of them.
int32_t storedType(int32_t type)
{
    return (type >= DataType::Bool && type <= DataType::Int64) ? DataType::Int64 : DataType::FloatIEEE;
}
} // namespace

// The order matters: the paths must exist before the lookup is read, and the lookup is read before
// the default columns are chosen, because columns it lists win over the defaults. An early return
// leaves m_valid false and the entries empty, so later calls find nothing and write nothing.
GatherStorageManager::GatherStorageManager(const std::string& folder, const std::string& name, int32_t mode,
                                           bool headerOnly)
    : m_folder(folder), m_name(name), m_headerOnly(headerOnly)
{
    m_scratch = Buffer::instance(1000);
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad store name \"" + name + "\"", __LINE__, kSource);
        return;
    }
    m_valid = true;
    m_idColumn = name + "ID";
    // The mode and headerOnly arguments hold only for a new store. An accepted lookup replaces
    // both, so a folder saved with 2-byte samples goes on with 2 bytes even when opened with mode
    // 4.
    m_bytesPerSample = mode == 4 ? 4 : 2;
    m_shot = name == "Shot";
    m_station = name == "Station";
    // The traces of a shot gather are told apart by their station and the other way round;
    // merge_header uses this other ID as its key. With any other store name both strings stay
    // empty and gather_id answers Missing, so nothing can be appended.
    if (m_shot) {
        m_otherTable = "Station";
        m_otherIDColumn = "StationID";
    } else if (m_station) {
        m_otherTable = "Shot";
        m_otherIDColumn = "ShotID";
    }
    m_dataPath = folder + "/" + name + "_data.bin";
    m_lookupPath = folder + "/" + name + "_lookup.bin";

    auto& fs = QuandorFileSystem::singleton();
    if (fs.file_exists(m_lookupPath))
        read_lookup();
    // No columns at this point means that no lookup was taken or that it listed none. The other ID
    // is put in as a default column because merge_header cannot match traces without it.
    if (m_headerTables.empty()) {
        if (m_shot || m_station) {
            m_headerTables.push_back(m_otherTable);
            m_headerColumns.push_back(m_otherIDColumn);
            m_headerTypes.push_back(DataType::Int64);
        }
        m_headerTables.push_back("Trace");
        m_headerColumns.push_back("Pick_User");
        m_headerTypes.push_back(DataType::FloatIEEE);
    }
    // From here on the size is tracked in memory: it is the position where the next record will
    // land and the limit for reads.
    if (fs.file_exists(m_dataPath))
        m_dataSize = static_cast<int64_t>(fs.file_length(m_dataPath));
    growWorkArrays();
}

// Only append_gather leaves the lookup unsaved. add_header_entry saves it itself, and merge_header
// changes values without moving any record.
GatherStorageManager::~GatherStorageManager()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_valid && m_unsaved)
        save_lookup();
}

// Both arrays always get the same length, so testing one is enough. With a largest gather of 2400
// traces they get 3400 elements. Growing discards the contents, so this must not run while
// merge_header has values in them.
void GatherStorageManager::growWorkArrays()
{
    const auto length = static_cast<size_t>(m_largestTraces + 1000);
    if (m_workFloat.size() < length) {
        m_workFloat.assign(length, 0.0f);
        m_workInt64.assign(length, 0);
    }
}

// Returns the ID of the first trace, or Missing when the gather cannot go into this store. Both ID
// columns must exist: one names the gather, the other identifies its traces. A gather of fewer
// than two traces is refused as well.
int64_t GatherStorageManager::gather_id(const std::shared_ptr<Gather>& gather)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather || !m_valid || !(m_shot || m_station))
        return Missing;
    auto dictionary = gather->m_dictionary;
    if (!Tools_Gather::confirSameLPI(gather, m_name, false) || !dictionary->exists("Shot", "ShotID")
        || !dictionary->exists("Station", "StationID") || gather->traceCount() < 2)
        return Missing;
    return gather->headerInt64(0, m_name, m_idColumn);
}

// Writes the first length bytes of the scratch buffer at the end of the data file. Callers take
// record positions from m_dataSize before calling, so the size has to move with each write or all
// later positions would be wrong.
void GatherStorageManager::appendScratch(uint64_t length)
{
    QuandorFileSystem::singleton().buffer_append(m_dataPath, m_scratch, length);
    m_dataSize += static_cast<int64_t>(length);
}

// Builds the whole gather in the scratch buffer, then writes it once and registers the entry.
// Positions inside the buffer become file positions by adding the old m_dataSize, which is why the
// buffer starts at 0 and nothing else may append in between.
void GatherStorageManager::append_gather(const std::shared_ptr<Gather>& gather)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Missing is negative, so one test covers every refusal by gather_id. A gather whose ID is
    // already stored is ignored: the first one stays, and new header values go in through
    // merge_header.
    const auto id = static_cast<int32_t>(gather_id(gather));
    if (id < 0 || m_entries.count(id))
        return;
    const int traces = gather->traceCount();
    Buffer& s = *m_scratch;
    s.m_position = 0;
    auto entry = std::make_shared<GSM_Entry>(id);
    entry->m_traceCount = traces;
    m_totalTraces += traces;
    m_largestTraces = std::max<int64_t>(m_largestTraces, traces);

    // A size of 0 is what tells gather that there is no seismic record to read.
    if (m_headerOnly) {
        entry->m_position = 0;
        entry->m_size = 0;
        entry->m_bytesPerSample = 0;
    } else {
        // The seismic record holds the start times, the sample intervals, the row count, the
        // column count and then the rows. gather reads them in the same order, so a change here
        // needs the same change there.
        gather->array_time_0()->serialize(m_scratch);
        gather->array_sample_interval()->serialize(m_scratch);
        // The trace list is walked under the gather's lock, taken once rather than by getTrace
        // twice per trace; the traces in use are the list's first `traces` entries.
        std::lock_guard<std::recursive_mutex> listLock(gather->m_mutex);
        const auto& list = gather->m_traceList;
        // The sample matrix as Gather::data gives it (shorter traces padded with zeros, none for
        // fewer than two samples), coded straight from the traces without the copy.
        int32_t C = 0;
        for (int i = 0; i < traces; ++i) {
            const auto& samples = list[static_cast<size_t>(i)]->m_samples;
            if (samples)
                C = static_cast<int32_t>(std::max<uint64_t>(static_cast<uint64_t>(C), samples->length()));
        }
        if (C <= 1)
            C = 0;
        // Without usable samples both counts are stored as 0, and the record ends after them.
        const int32_t R = C > 0 ? traces : 0;
        s.putInt32(R);
        s.putInt32(C);
        if (R > 0 && m_bytesPerSample == 4) {
            gather->data()->serialize(m_scratch);
        } else if (R > 0) {
            const uint64_t start = s.m_position;
            // A row is a 4-byte peak, a 4-byte marker and C 16-bit samples. With C = 1500 that is
            // 3008 bytes, so 100 traces take 300800.
            const uint64_t block = 8 + 2 * static_cast<uint64_t>(C);
            // The rows are written through raw pointers, which do not grow the buffer as the put
            // calls do. Room for all of them must exist before the first pointer is taken, and the
            // cursor is moved by hand after the loop.
            s.setMinimumLength_expand(start + block * static_cast<uint64_t>(R));
            for (int32_t r = 0; r < R; ++r) {
                const Trace* trace = list[static_cast<size_t>(r)].get();
                // The next trace's samples are asked for while this one is coded.
                const Trace* next = r + 1 < R ? list[static_cast<size_t>(r) + 1].get() : nullptr;
                if (next && next->m_samples)
                    trace_prefetchSamples(next->m_samples->m_data,
                                          std::min<uint64_t>(next->m_samples->length(), static_cast<uint64_t>(C)));
                const auto& samples = trace->m_samples;
                const uint64_t length = samples ? std::min<uint64_t>(samples->length(), static_cast<uint64_t>(C)) : 0;
                const float* row = length > 0 ? samples->m_data : nullptr;
                // Non-finite samples count as 0, so no NaN or infinity reaches an int16 conversion.
                const float peak = length > 0 ? trace_finitePeak(row, length) : 0.0f;
                unsigned char* out = s.m_array + start + block * static_cast<uint64_t>(r);
                // Copied bytewise because the row may start at an address that is not aligned for
                // a float or an int32.
                std::memcpy(out, &peak, 4);
                std::memcpy(out + 4, &TraceMarker, 4);
                // Scales the largest sample to 32000, inside the int16 limit of 32767. With a peak
                // of 0.5 the factor is 64000 and a sample of 0.25 is stored as 16000. A silent
                // trace gets factor 0 instead of a division by zero.
                const float factor = peak > 0 ? 32000.0f / peak : 0.0f;
                if (length > 0)
                    trace_encodeInt16(row, length, factor, out + 8);
                // A shorter trace is padded to the common length. With C = 1500 and 1200 samples,
                // the 600 bytes from offset 2408 of the row are cleared; otherwise they would keep
                // whatever the reused buffer held before.
                std::memset(out + 8 + 2 * length, 0, 2 * (static_cast<uint64_t>(C) - length));
            }
            s.m_position = start + block * static_cast<uint64_t>(R);
        }
        // The record begins at offset 0 of the buffer, so its file position is the size before the
        // append.
        entry->m_position = m_dataSize;
        entry->m_bytesPerSample = m_bytesPerSample;
        entry->m_size = static_cast<int64_t>(s.m_position);
    }
    growWorkArrays();

    // The header records follow in the same buffer; the gather's records reach the file in one
    // append, byte for byte as record after record.
    for (size_t k = 0; k < m_headerTables.size(); ++k) {
        const uint64_t recordStart = s.m_position;
        s.putInt16(HeaderMarker);
        const std::string& table = m_headerTables[k];
        const std::string& column = m_headerColumns[k];
        const bool present = gather->m_dictionary->exists(table, column);
        // A column the gather lacks is filled with Missing, and an integer array shorter than the
        // gather is filled up with 0. The record thus keeps one value per trace, the exact size
        // merge_header asks for.
        if (m_headerTypes[k] == DataType::Int64) {
            auto values = present ? gather->array_header_I64(table, column) : nullptr;
            for (int i = 0; i < traces; ++i)
                s.putInt64(!present ? Missing
                                    : (static_cast<uint64_t>(i) < values->length() ? values->m_data[i] : 0));
        } else {
            auto values = present ? gather->array_header_float(table, column) : nullptr;
            for (int i = 0; i < traces; ++i)
                s.putFloatIEEE(present ? values->m_data[i] : static_cast<float>(Missing));
        }
        // The three lists grow together, and element k belongs to column k of the store. If the
        // data file has 1000000 bytes and the record starts at offset 300816 of the buffer, its
        // position is 1300816.
        entry->m_headerTypes.push_back(m_headerTypes[k]);
        entry->m_headerPositions.push_back(m_dataSize + static_cast<int64_t>(recordStart));
        entry->m_headerSizes.push_back(static_cast<int32_t>(s.m_position - recordStart));
    }
    if (s.m_position > 0)
        appendScratch(s.m_position);
    // Registered after the bytes are handed to the file. The entry exists only in memory until
    // save_lookup runs, either by a direct call, through add_header_entry or in the destructor.
    m_entries[id] = entry;
    m_entryOrder.push_back(entry);
    m_unsaved = true;
}

bool GatherStorageManager::readData(int64_t position, int64_t size)
{
    // Comparing size with the remaining bytes avoids the sum position + size, which could overflow
    // with a damaged entry. The test of position before it keeps the difference from going
    // negative.
    if (position < 0 || size <= 0 || position > m_dataSize || size > m_dataSize - position) {
        Errors::handle("record outside the data file: position " + std::to_string(position) + " size "
                           + std::to_string(size),
                       __LINE__, kSource);
        return false;
    }
    // The buffer is replaced, not grown, so a reference to the old one is no longer valid after
    // this call. Callers therefore bind their Buffer reference after readData. The 20000 spare
    // bytes let somewhat larger records reuse the new buffer.
    if (m_scratch->length() < static_cast<uint64_t>(size))
        m_scratch = Buffer::instance(static_cast<uint64_t>(size) + 20000);
    m_scratch->m_position = 0;
    return QuandorFileSystem::singleton().buffer_read_fill_buffer(m_dataPath, static_cast<uint64_t>(position),
                                                                  static_cast<uint64_t>(size), m_scratch, false);
}

// Rebuilds a stored gather, or returns null for an unknown ID. Traces come from the seismic record
// if it is wanted and sound, otherwise from the header records, so a damaged seismic record still
// yields a gather with headers. The data passes through the shared scratch buffer, but the result
// owns its samples.
std::shared_ptr<Gather> GatherStorageManager::gather(int64_t id, bool withSamples)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return nullptr;
    const auto entry = found->second;
    auto result = Gather::instance();
    auto dictionary = result->m_dictionary;

    // The gather's records in one read where they lie together, as append_gather writes them;
    // where a later header write put one elsewhere, or one is damaged, each is read on its own.
    const bool samplesWanted = withSamples && !m_headerOnly && entry->m_size > 0;
    // An entry can list fewer records than the store has columns, since read_lookup only reports
    // that mismatch. Columns beyond the entry's own records are left out.
    const size_t headers = std::min(m_headerTables.size(), entry->m_headerPositions.size());
    // File position of the first byte in the scratch buffer when all records were read together;
    // -1 means that each is read separately.
    int64_t spanFirst = -1;
    {
        // Finds the smallest range that covers the wanted records, and the bytes really needed
        // from it. Without samples the start values are extreme, so the first header record sets
        // both ends.
        int64_t first = samplesWanted ? entry->m_position : std::numeric_limits<int64_t>::max();
        int64_t last = samplesWanted ? entry->m_position + entry->m_size : 0;
        int64_t sum = samplesWanted ? entry->m_size : 0;
        bool inside = !samplesWanted || (entry->m_position >= 0 && entry->m_position <= m_dataSize - entry->m_size);
        for (size_t k = 0; k < headers && inside; ++k) {
            const int64_t position = entry->m_headerPositions[k];
            const int64_t size = entry->m_headerSizes[k];
            // Checked here so that one damaged position does not spoil the common read: the loop
            // stops, the records are read one by one, and readData then reports only the bad one.
            inside = position >= 0 && size > 0 && position <= m_dataSize && size <= m_dataSize - position;
            first = std::min(first, position);
            last = std::max(last, position + size);
            sum += size;
        }
        // Up to 65536 unneeded bytes are accepted to save separate reads. Records of 300816, 802
        // and 402 bytes lying back to back give a range equal to their sum, 302020, and one read.
        // A column added later and lying 5 MB further on makes the range too wide.
        if (inside && sum > 0 && last - first <= sum + 65536 && readData(first, last - first))
            spanFirst = first;
    }
    // The record's place in the scratch buffer, read now unless the span holds it.
    auto place = [&](int64_t position, int64_t size, uint64_t& base) {
        // Without a common read every call overwrites the scratch buffer, so a returned base is
        // good only until the next call.
        if (spanFirst >= 0) {
            base = static_cast<uint64_t>(position - spanFirst);
            return true;
        }
        base = 0;
        return readData(position, size);
    };

    uint64_t base = 0;
    if (samplesWanted && place(entry->m_position, entry->m_size, base)) {
        Buffer& s = *m_scratch;
        // The record is read only as far as its own counts are borne out by its length.
        const uint64_t end = base + static_cast<uint64_t>(entry->m_size);
        s.m_position = base;
        int64_t n0 = 0, n1 = 0;
        bool ok = record_countedField(s, base, Array_Float_1D::Magic, 4, n0) == RecordField::Fits;
        std::shared_ptr<Array_Float_1D> times, intervals;
        if (ok) {
            times = Array_Float_1D::instance(m_scratch);
            // The buffer may hold header records behind this one, so fitting into the buffer is
            // not enough: the cursor must also still be within the seismic record.
            ok = s.m_position <= end
                && record_countedField(s, s.m_position, Array_Float_1D::Magic, 4, n1) == RecordField::Fits;
        }
        if (ok)
            intervals = Array_Float_1D::instance(m_scratch);
        int32_t R = 0, C = 0;
        if (ok && s.m_position + 8 <= end) {
            R = s.getInt32();
            C = s.getInt32();
        } else {
            ok = false;
        }
        // The inner minimum keeps the unsigned subtraction from wrapping to a huge number when the
        // cursor has passed the end.
        const uint64_t left = end - std::min(end, s.m_position);
        // Both arrays are indexed by row below, so they must hold at least R values.
        if (ok && (R < 0 || C < 0 || static_cast<uint64_t>(R) > times->length()
                   || static_cast<uint64_t>(R) > intervals->length()))
            ok = false;
        // Dividing the bytes left avoids a product that could overflow. With 300800 bytes left and
        // C = 1500, at most 300800 / 3008 = 100 rows are accepted.
        if (ok && m_bytesPerSample == 2 && R > 0
            && static_cast<uint64_t>(R) > left / (8 + 2 * static_cast<uint64_t>(C)))
            ok = false;
        // Both counts are below 2^31, so their product fits into 64 bits and can be compared with
        // the number of 4-byte samples left.
        if (ok && m_bytesPerSample == 4 && R > 0 && C > 0
            && static_cast<uint64_t>(R) * static_cast<uint64_t>(C) > left / 4)
            ok = false;
        if (!ok) {
            Errors::handle("bad seismic record of gather " + std::to_string(id), __LINE__, kSource);
        } else if (R > 0) {
            std::shared_ptr<Array_Float_2D> matrix;
            if (m_bytesPerSample == 4)
                matrix = Array_Float_2D::instance(m_scratch);
            // Each trace is decoded straight into storage of exactly C samples that is not
            // zero-filled first: every sample is written.
            const uint64_t stride = 8 + 2 * static_cast<uint64_t>(C);
            bool badMagic = false;
            result->m_traceList.reserve(static_cast<size_t>(R));
            for (int32_t r = 0; r < R; ++r) {
                Trace& trace = *result->appendTrace();
                float* row = C > 0 ? trace.m_samples->storageForOverwrite(static_cast<uint64_t>(C)) : nullptr;
                if (m_bytesPerSample == 2) {
                    const unsigned char* in = s.m_array + s.m_position + stride * static_cast<uint64_t>(r);
                    float A;
                    int32_t marker;
                    std::memcpy(&A, in, 4);
                    std::memcpy(&marker, in + 4, 4);
                    // A wrong marker does not stop the decoding. It is remembered and reported
                    // once after the loop instead of once per trace.
                    if (marker != TraceMarker)
                        badMagic = true;
                    // Undoes the scaling of append_gather: 16000 with a peak of 0.5 gives 16000 *
                    // 0.5 / 32000 = 0.25. The resolution is the peak divided by 32000, so a trace
                    // with a peak of 8 is kept in steps of 0.00025.
                    trace_decodeInt16Divided(in + 8, static_cast<uint64_t>(C), A, 32000.0f, row);
                } else if (C > 0) {
                    // Rows the matrix lacks, and samples past its rows, stay 0.
                    const int32_t have = matrix && r < matrix->m_length1 ? std::min(C, matrix->m_length2) : 0;
                    if (have > 0)
                        std::copy_n(matrix->m_data[r], have, row);
                    std::fill(row + std::max(have, 0), row + C, 0.0f);
                }
                trace.m_sampleInterval = intervals->m_data[r];
                trace.m_initialTime0 = times->m_data[r];
                // The time shift is not part of the record, so a loaded trace starts with none.
                trace.m_timeShift = 0;
            }
            Errors::ok(!badMagic, "bad magic", __LINE__, kSource);
        }
    }

    bool badMarker = false;
    for (size_t k = 0; k < headers; ++k) {
        // The entry's own type is used because it decides how many bytes a value takes in this
        // record.
        const int32_t type = entry->m_headerTypes[k] == DataType::Int64 ? DataType::Int64 : DataType::FloatIEEE;
        const int32_t slot = dictionary->index(m_headerTables[k], m_headerColumns[k], type);
        uint64_t at = 0;
        // An unreadable record costs only its own column; the others are still read.
        if (!place(entry->m_headerPositions[k], entry->m_headerSizes[k], at))
            continue;
        Buffer& s = *m_scratch;
        if (s.getInt16(at) != HeaderMarker)
            badMarker = true;
        const int64_t width = type == DataType::Int64 ? 8 : 4;
        // The marker takes 2 bytes, so an integer record of 802 bytes holds (802 - 2) / 8 = 100
        // values. The smaller of that and the trace count is used, which keeps the loop inside the
        // record.
        const int64_t values = std::min<int64_t>(entry->m_traceCount, (entry->m_headerSizes[k] - 2) / width);
        // The new gather is this call's alone: its list is walked without taking its lock.
        for (int64_t i = 0; i < values; ++i) {
            // Without samples the first readable column creates the traces, and later columns find
            // them in place.
            if (i >= result->traceCount())
                result->appendTrace();
            Trace& trace = *result->m_traceList[static_cast<size_t>(i)];
            if (type == DataType::Int64)
                trace.putHeader_Int64(slot, s.getInt64(at + static_cast<uint64_t>(2 + 8 * i)));
            else
                trace.putHeader_Double(slot, s.getFloatIEEE(at + static_cast<uint64_t>(2 + 4 * i)));
        }
    }
    Errors::ok(!badMarker, "Bad marker", __LINE__, kSource);
    // The store's own ID is not among the default columns, so it is put back from the lookup key.
    result->setHeaderInt64(m_name, m_idColumn, id, 0);
    return result;
}

// Names are compared exactly, including case. add_header_entry calls this with the lock already
// held, which works because the mutex is recursive.
bool GatherStorageManager::header_exists(const std::string& table, const std::string& column)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (size_t k = 0; k < m_headerTables.size(); ++k)
        if (m_headerTables[k] == table && m_headerColumns[k] == column)
            return true;
    return false;
}

// Gives every stored gather a record full of Missing for the new column, so that merge_header can
// later overwrite it in place. That costs one file append per gather. A column that already exists
// is left alone, even if another type is asked for.
void GatherStorageManager::add_header_entry(const std::string& table, const std::string& column, int32_t type)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    type = storedType(type);
    if (!m_valid || table.empty() || column.empty() || header_exists(table, column))
        return;
    Buffer& s = *m_scratch;
    for (const auto& entry : m_entryOrder) {
        s.m_position = 0;
        s.putInt16(HeaderMarker);
        for (int64_t i = 0; i < entry->m_traceCount; ++i) {
            if (type == DataType::Int64)
                s.putInt64(Missing);
            else
                s.putFloatIEEE(static_cast<float>(Missing));
        }
        // The position is noted before appendScratch moves m_dataSize past the record.
        entry->m_headerTypes.push_back(type);
        entry->m_headerPositions.push_back(m_dataSize);
        entry->m_headerSizes.push_back(static_cast<int32_t>(s.m_position));
        appendScratch(s.m_position);
    }
    // Added only after all entries have their record, so the column lists and the lists in the
    // entries keep the same order and length.
    m_headerTables.push_back(table);
    m_headerColumns.push_back(column);
    m_headerTypes.push_back(type);
    // Saved at once because the new records can be found only through the lookup, and m_unsaved is
    // not set on this path.
    save_lookup();
}

// Overwrites one stored column with the values of the given gather. Traces are matched by the
// other ID, so the gather may hold them in another order or only some of them; stored traces
// without a partner keep their value. A gather that was never appended is reported and skipped.
void GatherStorageManager::merge_header(const std::shared_ptr<Gather>& gather, const std::string& table,
                                        const std::string& column, bool add)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto id = static_cast<int32_t>(gather_id(gather));
    if (id < 0)
        return;
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) {
        Errors::printLine("GatherStorageManager::merge_header bad ID " + std::to_string(id));
        return;
    }
    auto dictionary = gather->m_dictionary;
    // The key column itself cannot be merged: stored traces are matched by it, and the cached key
    // positions rely on it not changing.
    if (!dictionary->exists(table, column) || !dictionary->exists(m_otherTable, m_otherIDColumn)
        || (table == m_otherTable && column == m_otherIDColumn))
        return;
    // A column created here is stored as float, whatever its type in the gather. Without add, an
    // unknown column leaves valuePlace at -1 and the call ends below without a change.
    if (add && !header_exists(table, column))
        add_header_entry(table, column, DataType::FloatIEEE);

    int64_t keyPlace = -1, valuePlace = -1;
    for (size_t k = 0; k < m_headerTables.size(); ++k) {
        if (m_headerTables[k] == m_otherTable && m_headerColumns[k] == m_otherIDColumn)
            keyPlace = static_cast<int64_t>(k);
        if (m_headerTables[k] == table && m_headerColumns[k] == column)
            valuePlace = static_cast<int64_t>(k);
    }
    const auto entry = found->second;
    if (keyPlace < 0 || valuePlace < 0 || static_cast<size_t>(keyPlace) >= entry->m_headerPositions.size()
        || static_cast<size_t>(valuePlace) >= entry->m_headerPositions.size())
        return;
    const auto key = static_cast<size_t>(keyPlace);
    const auto place = static_cast<size_t>(valuePlace);
    const int64_t traces = entry->m_traceCount;

    // The key positions of the last gather are kept, so merging several columns of one gather
    // reads its key record once. The cached ID is reset before the read and set again only when
    // the map is complete; a failed read thus cannot leave an empty map that passes for valid.
    if (id != m_cachedID) {
        m_keyPositions.clear();
        m_cachedID = -9999;
        if (!readData(entry->m_headerPositions[key], entry->m_headerSizes[key]))
            return;
        Buffer& s = *m_scratch;
        Errors::ok(s.getInt16(0) == HeaderMarker, "bad marker", __LINE__, kSource);
        const bool wide = entry->m_headerTypes[key] == DataType::Int64;
        const int64_t values = std::min<int64_t>(traces, (entry->m_headerSizes[key] - 2) / (wide ? 8 : 4));
        for (int64_t i = 0; i < values; ++i) {
            const int64_t k = wide ? s.getInt64(static_cast<uint64_t>(2 + 8 * i))
                                   : static_cast<int64_t>(s.getFloatIEEE(static_cast<uint64_t>(2 + 4 * i)));
            // A repeated key keeps its last place: with keys 501, 502, 501 the map holds 501 at 2
            // and 502 at 1.
            m_keyPositions[k] = static_cast<int32_t>(i);
        }
        m_cachedID = id;
    }

    const int32_t type = m_headerTypes[place] == DataType::Int64 ? DataType::Int64 : DataType::FloatIEEE;
    const int64_t width = type == DataType::Int64 ? 8 : 4;
    const int64_t size = entry->m_headerSizes[place];
    // The record is written back over its old bytes, so its size must match exactly; a longer one
    // would run into the next record. For 100 traces that is 802 bytes for integers and 402 for
    // floats.
    if (size != 2 + width * traces) {
        Errors::handle("bad header record size", __LINE__, kSource);
        return;
    }
    if (!readData(entry->m_headerPositions[place], size))
        return;
    Buffer& s = *m_scratch;
    Errors::ok(s.getInt16(0) == HeaderMarker, "bad marker", __LINE__, kSource);
    if (static_cast<int64_t>(m_workFloat.size()) < traces) {
        m_workFloat.assign(static_cast<size_t>(traces), 0.0f);
        m_workInt64.assign(static_cast<size_t>(traces), 0);
    }
    // The stored values are loaded first, so that traces the gather does not contain are written
    // back unchanged.
    for (int64_t i = 0; i < traces; ++i) {
        if (type == DataType::Int64)
            m_workInt64[static_cast<size_t>(i)] = s.getInt64(static_cast<uint64_t>(2 + 8 * i));
        else
            m_workFloat[static_cast<size_t>(i)] = s.getFloatIEEE(static_cast<uint64_t>(2 + 4 * i));
    }
    const int32_t keySlot = dictionary->index(m_otherTable, m_otherIDColumn, DataType::Int64);
    // Real values are read from the gather in double precision and narrowed to float for the
    // record.
    const int32_t valueSlot = dictionary->index(table, column, type == DataType::Int64 ? DataType::Int64 : DataType::Float64);
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        auto trace = gather->getTrace(i, false);
        const auto at = m_keyPositions.find(trace->getHeader_Int64(keySlot));
        if (at == m_keyPositions.end() || at->second >= traces)
            continue;
        if (type == DataType::Int64)
            m_workInt64[static_cast<size_t>(at->second)] = trace->getHeader_Int64(valueSlot);
        else
            m_workFloat[static_cast<size_t>(at->second)] = static_cast<float>(trace->getHeader_Double(valueSlot));
    }
    // The scratch buffer has just held this record, so the new one of equal size fits without
    // growing.
    s.m_position = 0;
    s.putInt16(HeaderMarker);
    for (int64_t i = 0; i < traces; ++i) {
        if (type == DataType::Int64)
            s.putInt64(m_workInt64[static_cast<size_t>(i)]);
        else
            s.putFloatIEEE(m_workFloat[static_cast<size_t>(i)]);
    }
    // Position and size stay the same, so neither m_dataSize nor the lookup needs an update.
    QuandorFileSystem::singleton().buffer_save(m_dataPath, static_cast<uint64_t>(entry->m_headerPositions[place]),
                                               static_cast<uint64_t>(size), m_scratch, false);
}

// Takes settings, columns and entries from the lookup file. A rejected file is reported and
// changes no member, so the constructor then goes on with its arguments and the default columns.
void GatherStorageManager::read_lookup()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid)
        return;
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(m_lookupPath);
    Buffer& b = *buffer;
    b.m_position = 0;
    // Twenty bytes cover the five 4-byte fields at the start, so they can be read without further
    // checks.
    if (record_bytesLeft(b) < 20 || b.getInt32() != LookupMagic) {
        Errors::handle("magic != 4888091", __LINE__, kSource);
        return;
    }
    if (b.getInt32() != LookupVersion) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    const bool headerOnly = b.getInt32() != 0;
    const int32_t bytesPerSample = b.getInt32();
    const int32_t H = b.getInt32();
    // Everything is parsed first and taken only when the whole file holds together.
    std::vector<std::string> tables, columns;
    std::vector<int32_t> types;
    // A column count too large for the bytes left is refused before the loop; the strings are
    // still checked one by one as they are read.
    bool ok = record_fits(b, H, 20);
    for (int32_t k = 0; ok && k < H; ++k) {
        int64_t length = 0;
        ok = record_stringField(b, b.m_position, length) == RecordField::Fits;
        if (!ok)
            break;
        tables.push_back(b.getStdString());
        ok = record_stringField(b, b.m_position, length) == RecordField::Fits;
        if (!ok)
            break;
        columns.push_back(b.getStdString());
        ok = record_bytesLeft(b) >= 4;
        if (ok)
            types.push_back(b.getInt32() == DataType::Int64 ? DataType::Int64 : DataType::FloatIEEE);
    }
    int64_t E = 0;
    if (ok && record_bytesLeft(b) >= 8) {
        E = b.getInt64();
        // The entry count is held against a minimum size per entry in the same way, so a damaged
        // count cannot start a huge loop.
        ok = record_fits(b, E, 60);
    } else {
        ok = false;
    }
    std::vector<std::shared_ptr<GSM_Entry>> entries;
    // Every trace of a gather has its header values in the data file, so no gather holds more
    // traces than that file has bytes: a larger count is damage, and would size the work arrays.
    auto& files = QuandorFileSystem::singleton();
    // m_dataSize cannot serve here, since the constructor sets it only after this call. A missing
    // data file counts as 0 bytes, which rejects any entry that has traces.
    const int64_t dataBytes = files.file_exists(m_dataPath) ? static_cast<int64_t>(files.file_length(m_dataPath)) : 0;
    for (int64_t e = 0; ok && e < E; ++e) {
        // The ID stands before the entry, and the entry's constructor then reads on from the same
        // cursor.
        const int64_t id = b.getInt64();
        auto entry = std::make_shared<GSM_Entry>(buffer);
        ok = entry->m_ok && entry->m_traceCount >= 0 && entry->m_traceCount <= dataBytes;
        if (ok) {
            entry->m_id = id;
            entries.push_back(entry);
        }
    }
    if (!ok) {
        Errors::handle("bad lookup " + m_lookupPath, __LINE__, kSource);
        return;
    }
    m_headerOnly = headerOnly;
    m_bytesPerSample = bytesPerSample == 4 ? 4 : 2;
    m_headerTables = tables;
    m_headerColumns = columns;
    m_headerTypes = types;
    for (const auto& entry : entries) {
        // A differing number of records is only reported and the entry is still taken; gather and
        // merge_header check the entry's own list before they index it.
        Errors::ok(entry->m_headerPositions.size() == static_cast<size_t>(H), "bad", __LINE__, kSource);
        m_entries[entry->m_id] = entry;
        m_entryOrder.push_back(entry);
        // The totals are not stored in the file but rebuilt from the entries.
        m_totalTraces += entry->m_traceCount;
        m_largestTraces = std::max(m_largestTraces, entry->m_traceCount);
    }
}

// Writes the fields in the order read_lookup expects, so the two must change together.
void GatherStorageManager::save_lookup()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid)
        return;
    auto buffer = Buffer::instance(10000);
    Buffer& b = *buffer;
    b.putInt32(LookupMagic);
    b.putInt32(LookupVersion);
    b.putInt32(m_headerOnly ? 1 : 0);
    b.putInt32(m_bytesPerSample);
    b.putInt32(static_cast<int32_t>(m_headerTables.size()));
    for (size_t k = 0; k < m_headerTables.size(); ++k) {
        b.putStdString(m_headerTables[k]);
        b.putStdString(m_headerColumns[k]);
        b.putInt32(m_headerTypes[k]);
    }
    b.putInt64(static_cast<int64_t>(m_entries.size()));
    // The map is walked by ID, so after a reload m_entryOrder follows the IDs and no longer the
    // order of appending.
    for (const auto& [id, entry] : m_entries) {
        b.putInt64(id);
        entry->serialize(buffer);
    }
    // On failure m_unsaved keeps its value, so gathers still waiting to be saved get another try
    // at the next save or in the destructor.
    if (!QuandorFileSystem::singleton().buffer_save_replace(m_lookupPath, buffer, true)) {
        Errors::handle("Failed to open file " + m_lookupPath, __LINE__, kSource);
        return;
    }
    m_unsaved = false;
}

} // namespace Velmora
