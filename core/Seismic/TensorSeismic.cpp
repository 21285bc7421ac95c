/*
 * Stores traces in one file as a 1000-byte header followed by records of equal size, so that a
 * trace is found from its index alone. One constructor starts a new file, appendEnsemble resamples
 * and encodes gathers onto its end, and finishAppendingEnsembles writes the final trace count. The
 * other constructor opens a file and checks its header; addSeismic and populateTensorTraces then
 * fetch records by index. Both share one block of consecutive records, loaded by consective_read
 * and guarded by m_mutex, while scattered indices in addSeismic go through readTrace one at a
 * time.
 */
#include "Seismic/TensorSeismic.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/TensorSeismic_Trace.h"
#include "Shared/Numerics/TraceCoding.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FileWrapper.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/tensorseismic";
// The codes start at this byte of a record for writer and reader alike, whatever trace header size
// the file header states.
constexpr int64_t kSampleOffset = 100;
} // namespace

TensorSeismic::TensorSeismic(const std::string& path, int32_t format, float sampleInterval, int32_t samplesPerTrace)
    : m_fileName(path)
{
    m_version = 1001;
    // Anything but FormatInt16 becomes FormatFloat, which appendEnsemble refuses, so a store that
    // is to be filled has to be created with FormatInt16.
    m_format = format == FormatInt16 ? FormatInt16 : FormatFloat;
    m_bytesPerSample = m_format == FormatInt16 ? 2 : 4;
    m_samplesPerTrace = std::max(samplesPerTrace, 0);
    m_sampleInterval = sampleInterval;
    m_numTraceHeaderBytes = 100;
    // The record size R: 501 int16 samples take 1002 bytes, so with the 100 header bytes R is
    // 1102.
    m_totalBytesPerTrace = static_cast<int64_t>(m_bytesPerSample) * m_samplesPerTrace + m_numTraceHeaderBytes;
    m_samples = Array_Float_1D::instance(static_cast<uint64_t>(m_samplesPerTrace));
    m_resampled = Array_Float_1D::instance(static_cast<uint64_t>(m_samplesPerTrace));
    m_writeBuffer = Buffer::instance(static_cast<uint64_t>(m_totalBytesPerTrace));
    m_traceBuffer = Buffer::instance(static_cast<uint64_t>(m_totalBytesPerTrace));
    m_interpolator = CubicArrayInterpolator1D::instance();
    m_fileHeader = Buffer::instance(1000);
    m_traceCount = 0;
    m_valid = true;
    // A fresh file, so that record i always lies at 1000 + i x R whatever stood there before.
    std::remove(path.c_str());
    // The header has to be in the file before the first append, because records are added at the
    // file's end and the first one must land at byte 1000. It carries a count of zero for now.
    saveFileHeader();
}

// The header is read into local variables and checked before the members are set. m_valid becomes
// true after the last check, and without it consective_read refuses to work.
TensorSeismic::TensorSeismic(const std::string& path) : m_fileName(path)
{
    auto& fs = QuandorFileSystem::singleton();
    m_fileHeader = Buffer::instance(1000);
    m_traceBuffer = Buffer::instance(100);
    const bool exists = fs.file_exists(path);
    const uint64_t length = exists ? fs.file_length(path) : 0;
    if (!exists || length < 1000 || !fs.buffer_read_fill_buffer(path, 0, 1000, m_fileHeader, false)) {
        Errors::handle("Failed to open " + path, __LINE__, kSource);
        return;
    }
    Buffer& h = *m_fileHeader;
    h.m_position = 0;
    if (h.getInt32() != Magic) {
        Errors::handle("magic != 42", __LINE__, kSource);
        return;
    }
    const int32_t version = h.getInt32();
    if (version != 1000 && version != 1001) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    const float interval = h.getFloatIEEE();
    const int32_t samples = h.getInt32();
    const int64_t count = h.getInt64();
    // The same rule as on creation: a code other than FormatInt16 counts as float.
    const int32_t format = h.getInt32() == FormatInt16 ? FormatInt16 : FormatFloat;
    const int32_t headerBytes = h.getInt32();
    const int32_t bytesPerSample = format == FormatInt16 ? 2 : 4;
    // Computed in 64 bits, as four bytes times a large sample count can exceed int32.
    const int64_t recordBytes = static_cast<int64_t>(bytesPerSample) * samples + headerBytes;
    // The header is trusted only as far as the file bears it out.
    const uint64_t room = length - 1000;
    // The count is compared by division because count times record size could overflow, and the
    // test for a record size below 1 comes first so that the division never meets zero. For
    // example, 12020 bytes leave 11020 for records; at 1102 bytes that is 10, so a stated count of
    // 11 is refused. A partial record at the end is tolerated.
    if (samples < 0 || headerBytes < 0 || count < 0 || (count > 0 && recordBytes < 1)
        || (count > 0 && static_cast<uint64_t>(count) > room / static_cast<uint64_t>(recordBytes))) {
        Errors::handle("bad header: samples " + std::to_string(samples) + " header bytes " + std::to_string(headerBytes)
                           + " count " + std::to_string(count) + " file length " + std::to_string(length),
                       __LINE__, kSource);
        return;
    }
    m_version = version;
    m_sampleInterval = interval;
    m_samplesPerTrace = samples;
    m_traceCount = count;
    m_format = format;
    m_bytesPerSample = bytesPerSample;
    m_numTraceHeaderBytes = headerBytes;
    m_totalBytesPerTrace = recordBytes;
    m_valid = true;
}

TensorSeismic::~TensorSeismic() = default;

void TensorSeismic::saveFileHeader()
{
    auto& fs = QuandorFileSystem::singleton();
    m_fileHeader = Buffer::instance(1000);
    Buffer& h = *m_fileHeader;
    h.m_position = 0;
    // The fields must keep the order in which the opening constructor reads them: magic at 0,
    // version at 4, interval at 8, samples at 12, count at 16, format at 24 and trace header bytes
    // at 28.
    h.putInt32(Magic);
    h.putInt32(m_version);
    h.putFloatIEEE(m_sampleInterval);
    h.putInt32(m_samplesPerTrace);
    h.putInt64(m_traceCount);
    h.putInt32(m_format);
    h.putInt32(m_numTraceHeaderBytes);
    fs.buffer_save(m_fileName, 0, 1000, m_fileHeader, false);
    const uint64_t length = fs.file_exists(m_fileName) ? fs.file_length(m_fileName) : 0;
    Errors::printLine("TensorSeismic::saveFileHeader()   m_fileName  " + m_fileName + "  m_numFileHeaderBytes  "
                      + std::to_string(m_numFileHeaderBytes) + "  length()  " + std::to_string(h.length())
                      + "  length  " + std::to_string(length));
}

// Has to follow the last appendEnsemble. Appending raises m_traceCount in memory alone, so without
// this call the file's header still says zero traces and a reader finds none.
void TensorSeismic::finishAppendingEnsembles()
{
    saveFileHeader();
}

// Writes m_samplesPerTrace values into m_resampled, an array that the creating constructor
// allocates. The caller must pass a positive traceInterval, since it divides the store's interval
// here.
void TensorSeismic::resample(const float* in, int64_t m, float sign, float traceInterval)
{
    float* out = m_resampled->m_data;
    const int64_t n = m_samplesPerTrace;
    const double ratio = static_cast<double>(m_sampleInterval / traceInterval);
    if (n < 1)
        return;
    // Intervals within five percent of each other count as equal, and samples are copied index by
    // index without a time correction. Shorter input is padded with zeros.
    if (std::fabs(ratio - 1.0) < 0.05) {
        // Output 0 stays 0.
        const int64_t k = std::min(n, m);
        out[0] = 0;
        for (int64_t j = 1; j < k; ++j)
            out[j] = sign * in[j];
        // Starts at 1 at the earliest, so an empty input still leaves output 0 to the assignment
        // above.
        for (int64_t j = std::max<int64_t>(k, 1); j < n; ++j)
            out[j] = 0;
    } else if (std::fabs(ratio - 2.0) < 0.05) {
        // The loop starts at 1 because output 0 would need input -1.
        out[0] = 0;
        for (int64_t j = 1; j < n; ++j) {
            // Weights 1, 2, 1 centred on input 2j, with terms past the end left out. For input 1,
            // 2, 3, 4, 5, output 1 is 2 + 2 x 3 + 4 = 12.
            float sum = 0;
            if (2 * j - 1 < m)
                sum += in[2 * j - 1];
            if (2 * j < m)
                sum += 2 * in[2 * j];
            if (2 * j + 1 < m)
                sum += in[2 * j + 1];
            out[j] = sign * sum;
        }
    } else if (m > 0) {
        // Other ratios use linear interpolation and hold the first and last input beyond the ends.
        // With store interval 3 and trace interval 4, output 1 lies at position 0.75 and takes a
        // quarter of in[0] and three quarters of in[1].
        for (int64_t j = 0; j < n; ++j) {
            const float product = static_cast<float>(j) * m_sampleInterval;
            const double position = static_cast<double>(product) / traceInterval;
            float value;
            if (position <= 0) {
                value = in[0];
            } else if (position >= static_cast<double>(m - 1)) {
                value = in[m - 1];
            } else {
                // The branches above leave positions strictly between 0 and m - 1, so k + 1 is
                // still a valid index.
                const int64_t k = static_cast<int64_t>(position);
                const double w = position - static_cast<double>(k);
                value = static_cast<float>(in[k] * (1.0 - w) + in[k + 1] * w);
            }
            out[j] = sign * value;
        }
    } else {
        std::fill(out, out + n, 0.0f);
    }
}

// The gather's traces and intervals are checked before anything is encoded, so a refused gather
// leaves file and trace count as they were. Afterwards the caller's traces carry their store index
// in the Counter header.
void TensorSeismic::appendEnsemble(const std::shared_ptr<Gather>& gather)
{
    if (!creating()) {
        Errors::handle("m_creatingNewFile == false", __LINE__, kSource);
        return;
    }
    if (!gather) {
        Errors::handle("ensemble.get() == nullptr", __LINE__, kSource);
        return;
    }
    const int count = gather->traceCount();
    if (count < 1) {
        Errors::handle("ensemble->traceCount() < 1", __LINE__, kSource);
        return;
    }
    // Float records have no layout, so they would carry nothing but zeros.
    if (m_format != FormatInt16) {
        Errors::handle("sample format " + std::to_string(m_format) + " cannot be written", __LINE__, kSource);
        return;
    }
    // Every interval is tested up front, because resample divides by it and a bad one found midway
    // would leave a half-encoded ensemble.
    for (int i = 0; i < count; ++i) {
        const float interval = gather->getTrace(i, false)->m_sampleInterval;
        if (!(interval > 0)) {
            Errors::handle("bad sample interval " + std::to_string(interval), __LINE__, kSource);
            return;
        }
    }

    const uint64_t R = static_cast<uint64_t>(m_totalBytesPerTrace);
    const uint64_t total = R * static_cast<uint64_t>(count);
    // The buffer is kept between calls and may be longer than this ensemble needs, so the append
    // below passes the byte count explicitly.
    if (!m_gatherBuffer || m_gatherBuffer->length() < total)
        m_gatherBuffer = Buffer::instance(total);

    auto dictionary = gather->m_dictionary;
    const int32_t counterSlot = dictionary->index("Trace", "Counter", DataType::Int64);
    const int32_t shotSlot = dictionary->index_if_exists("Shot", "ShotID");
    const int32_t stationSlot = dictionary->index_if_exists("Station", "StationID");
    const int32_t inlineSlot = dictionary->index_if_exists("Trace", "Inline");
    const int32_t crosslineSlot = dictionary->index_if_exists("Trace", "Crossline");
    gather->polarity_prep_traces();
    if (m_numTraceHeaderBytes <= 50)
        Errors::handle("m_numTraceHeaderBytes error", __LINE__, kSource);

    Buffer& b = *m_gatherBuffer;
    const int64_t n = m_samplesPerTrace;
    std::shared_ptr<Trace> next = gather->getTrace(0, false);
    for (int i = 0; i < count; ++i) {
        auto trace = std::move(next);
        // The next trace's samples are asked for while this one is coded.
        next = i + 1 < count ? gather->getTrace(i + 1, false) : nullptr;
        if (next && next->m_samples)
            trace_prefetchSamples(next->m_samples->m_data, next->m_samples->length());
        const int64_t index = m_traceCount + i;
        // The trace's position in the file becomes its Counter, the header that addSeismic later
        // uses to find the record. m_traceCount itself is raised only after the loop, so index
        // stays correct throughout.
        trace->putHeader_Int64(counterSlot, index);
        // The samples with the trace's polarity, taken without copying them first.
        const float sign = trace->m_polarity == -1 ? -1.0f : 1.0f;
        const int64_t m = trace->m_samples ? static_cast<int64_t>(trace->m_samples->length()) : 0;
        if (m > 0)
            resample(trace->m_samples->m_data, m, sign, trace->m_sampleInterval);
        else
            m_resampled->clear(0.0f);

        // Non-finite samples count as 0, so no NaN or infinity reaches an int16 conversion.
        const float* out = m_resampled->m_data;
        float peak = trace_finitePeak(out, static_cast<uint64_t>(n));
        // Equals 30000 / 1e-6, the scale for the smallest peak allowed, so a silent or very weak
        // trace gets a finite scale. A peak of 1.5 gives 20000.
        float scale = 3e10f;
        if (peak > 1e-6f)
            scale = 30000.0f / peak;
        else
            peak = 1e-6f;

        const uint64_t start = R * static_cast<uint64_t>(i);
        // The codes fill the record from byte 100 on; only what lies outside them is cleared.
        const uint64_t coded = std::min<uint64_t>(R, kSampleOffset + 2 * n);
        // The buffer is reused, so header bytes without a field of their own would otherwise carry
        // leftovers from an earlier ensemble.
        std::memset(b.m_array + start, 0, std::min<uint64_t>(R, kSampleOffset));
        if (R > coded)
            std::memset(b.m_array + start + coded, 0, R - coded);
        b.m_position = start;
        // decodeRecord relies on this order: marker at 0, start time at 4, scale at 8. The peak at
        // 12 is not needed for decoding.
        b.putInt32(RecordMagic);
        b.putFloatIEEE(trace->getCurrentTime0());
        b.putFloatIEEE(scale);
        b.putFloatIEEE(peak);
        if (m_version == 1001 && m_numTraceHeaderBytes > 50) {
            // Positions are set outright, so the index at 60 can be written before the IDs. Those
            // follow from 32: shot at 32, station at 40, inline at 48 and crossline at 52, all
            // short of the codes at 100.
            b.m_position = start + 60;
            b.putInt64(index);
            b.m_position = start + 32;
            b.putInt64(shotSlot >= 0 ? trace->getHeader_Int64(shotSlot) : Missing);
            b.putInt64(stationSlot >= 0 ? trace->getHeader_Int64(stationSlot) : Missing);
            b.putInt32(inlineSlot >= 0 ? trace->getHeader_Int32(inlineSlot) : static_cast<int32_t>(Missing));
            b.putInt32(crosslineSlot >= 0 ? trace->getHeader_Int32(crosslineSlot) : static_cast<int32_t>(Missing));
        }
        trace_encodeInt16(out, static_cast<uint64_t>(n), scale, b.m_array + start + kSampleOffset);
    }
    m_traceCount += count;
    const uint64_t collected = R * static_cast<uint64_t>(count);
    if (collected != total)
        Errors::handle("bad byte count", __LINE__, kSource);
    // The whole ensemble goes out in one append, in index order, which keeps record i at 1000 + i
    // x R.
    QuandorFileSystem::singleton().buffer_append(m_fileName, m_gatherBuffer, collected);
}

// Loads a block starting at first, moved into range if need be, and replaces the previous one. At
// least ten records are asked for, but the block ends with the store: with 100 records, first 95
// and count 5 give records 95 to 99. m_lastReadMilli stays zero unless the read succeeds.
bool TensorSeismic::consective_read(int64_t first, int64_t count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer timer;
    m_lastReadMilli = 0;
    if (!m_valid || m_traceCount < 1) {
        Errors::handle("bad count", __LINE__, kSource);
        return false;
    }
    const uint64_t R = static_cast<uint64_t>(m_totalBytesPerTrace);
    // No block larger than the store itself is ever needed.
    count = std::min(std::max<int64_t>(count, 10), m_traceCount);
    // The buffer grows but is not shrunk, so its length can exceed the loaded bytes;
    // m_consecutive_count tells how many records are valid.
    if (!m_consecutive_buffer || m_consecutive_capacity < count) {
        m_consecutive_capacity = count;
        m_consecutive_buffer = Buffer::instance(static_cast<uint64_t>(count) * R);
    }
    first = std::clamp<int64_t>(first, 0, m_traceCount - 1);
    const int64_t last = std::min(first + count - 1, m_traceCount - 1);
    const int64_t number = last - first + 1;
    if (number < 1) {
        Errors::handle("bad count", __LINE__, kSource);
        return false;
    }
    const uint64_t bytes = static_cast<uint64_t>(number) * R;
    if (m_consecutive_buffer->length() < bytes)
        m_consecutive_buffer = Buffer::instance(bytes + 50000);
    // No block counts as loaded until its bytes are in.
    m_consective_startIndex = m_consective_lastIndex = -1;
    m_consecutive_count = 0;
    if (!QuandorFileSystem::singleton().buffer_read_fill_buffer(
            m_fileName, static_cast<uint64_t>(m_numFileHeaderBytes) + static_cast<uint64_t>(first) * R, bytes,
            m_consecutive_buffer, false)) {
        Errors::handle("failed to read " + m_fileName, __LINE__, kSource);
        return false;
    }
    m_consecutive_buffer->m_position = 0;
    // Both indices are inclusive store indices, and a start of -1 means that no block is loaded.
    m_consective_startIndex = first;
    m_consective_lastIndex = last;
    m_consecutive_count = number;
    m_lastReadMilli = timer.time_milli();
    return true;
}

// Works from its arguments alone and does no length or marker check, so the caller must supply a
// record of at least 100 + 2 x samplesPerTrace bytes, as populateFrom does. With no samples it
// still sets interval and start time.
bool TensorSeismic::decodeRecord(const unsigned char* record, int32_t samplesPerTrace, float sampleInterval,
                                 const std::shared_ptr<Trace>& trace)
{
    if (!trace)
        return false;
    float start, scale;
    std::memcpy(&start, record + 4, 4);
    std::memcpy(&scale, record + 8, 4);
    // Undoes the encoding: at scale 20000 a code of 30000 becomes 1.5. The comparison is also
    // false for a NaN scale, which then gets the fixed factor.
    const float inverse = scale > 1e-7f ? 1.0f / scale : 10000000.0f;
    const uint64_t n = static_cast<uint64_t>(std::max(samplesPerTrace, 0));
    if (n > 0) {
        // Decoded straight into the trace: an array of that length is kept, any other gets
        // storage of exactly n samples that the decode fills, with no copy in between.
        if (!trace->m_samples)
            trace->m_samples = Array_Float_1D::instance(n);
        // An array that already has n samples is overwritten in place, so whoever else holds that
        // same array sees the new values.
        trace_decodeInt16(record + kSampleOffset, n, inverse, trace->m_samples->storageForOverwrite(n));
    }
    trace->m_sampleInterval = sampleInterval;
    trace->m_initialTime0 = start;
    return true;
}

bool TensorSeismic::populateFrom(const unsigned char* record, uint64_t length, const std::shared_ptr<Trace>& trace)
{
    // Reports success without touching the trace, so true does not prove that samples were loaded.
    if (m_samplesPerTrace < 1 || m_format != FormatInt16)
        return true;
    int32_t magic = 0;
    if (length >= 4)
        std::memcpy(&magic, record, 4);
    // The length test guarantees that decodeRecord stays inside the record.
    if (magic != RecordMagic || length < kSampleOffset + 2 * static_cast<uint64_t>(m_samplesPerTrace)) {
        if (m_reportBadMagic) {
            // On a mismatch the record is searched word by word for the marker, to show how far
            // the data is shifted. The bound is written as w + 4 <= length because length - 4
            // would wrap around for a very short record.
            for (uint64_t w = 0; w + 4 <= length; w += 4) {
                int32_t word;
                std::memcpy(&word, record + w, 4);
                if (word == RecordMagic)
                    Errors::printLine("readTrace_populate  magic at n " + std::to_string(w / 4));
            }
            Errors::handle("bad magic", __LINE__, kSource);
        }
        return false;
    }
    return decodeRecord(record, m_samplesPerTrace, m_sampleInterval, trace);
}

// Decodes whatever m_traceBuffer holds, so the buffer must contain exactly one record, as
// readTrace arranges.
bool TensorSeismic::readTrace_populate(const std::shared_ptr<Trace>& trace)
{
    m_traceBuffer->m_position = 0;
    return populateFrom(m_traceBuffer->m_array, m_traceBuffer->length(), trace);
}

// Reads one record through m_traceBuffer, which calls share; addSeismic calls it with m_mutex
// held. The file is passed in so that a run of reads needs a single open.
bool TensorSeismic::readTrace(int64_t index, const std::shared_ptr<FileWrapper>& file,
                              const std::shared_ptr<Trace>& trace)
{
    if (!file || !trace) {
        Errors::handle("bad input", __LINE__, kSource);
        return false;
    }
    if (index < 0 || index >= m_traceCount) {
        Errors::printLine("TensorSeismic::readTrace  index " + std::to_string(index) + " m_traceCount "
                          + std::to_string(m_traceCount));
        Errors::handle("bad index", __LINE__, kSource);
        return false;
    }
    const uint64_t R = static_cast<uint64_t>(m_totalBytesPerTrace);
    if (m_traceBuffer->length() != R)
        m_traceBuffer = Buffer::instance(R);
    // Cleared first: a read cut short must not decode the previous record.
    m_traceBuffer->clear();
    // With R = 1102, index 3 starts at 1000 + 3306 = 4306. If the file's check refuses that range,
    // the method returns false without a report and the trace keeps its samples.
    const int64_t position = m_numFileHeaderBytes + index * m_totalBytesPerTrace;
    if (!file->check(position, R))
        return false;
    file->buffer_read(position, R, m_traceBuffer);
    return readTrace_populate(trace);
}

// Loads nothing itself: consective_read must have brought in a block that contains index. With a
// block starting at 200, index 203 is found 3 x R bytes into it.
bool TensorSeismic::readTrace_consecutive(int64_t index, const std::shared_ptr<Trace>& trace)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_consective_startIndex < 0 || index < m_consective_startIndex || index > m_consective_lastIndex) {
        Errors::printLine("TensorSeismic::readTrace_consecutive INDEX ERROR   index " + std::to_string(index)
                          + " m_consective_startIndex " + std::to_string(m_consective_startIndex)
                          + " m_consective_lastIndex " + std::to_string(m_consective_lastIndex));
        Errors::handle("bad index", __LINE__, kSource);
        return false;
    }
    if (!trace) {
        Errors::handle("Bad trace", __LINE__, kSource);
        return false;
    }
    const uint64_t R = static_cast<uint64_t>(m_totalBytesPerTrace);
    return populateFrom(m_consecutive_buffer->m_array + static_cast<uint64_t>(index - m_consective_startIndex) * R, R,
                        trace);
}

// Fills the gather's traces from the records named by their Counter headers, and may reorder the
// gather by that header. Locks are taken store first, then gather; other code needing both has to
// keep that order to avoid a deadlock.
void TensorSeismic::addSeismic(const std::shared_ptr<Gather>& gather)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastReadMilli = 0;
    if (!gather) {
        Errors::printLine("TensorSeismic::addSeismic ensemble.get() == nullptr");
        Errors::fatal("ensemble.get() == nullptr", __LINE__, kSource);
    }
    if (!gather->m_dictionary->exists("Trace", "Counter")) {
        Errors::printLine("TensorSeismic::addSeismic indexinfile not ok");
        Errors::fatal("indexinfile not ok", __LINE__, kSource);
    }
    if (creating()) {
        Errors::printLine("TensorSeismic::addSeismic m_creatingNewFile");
        Errors::fatal("m_creatingNewFile", __LINE__, kSource);
    }
    const int count = gather->traceCount();
    if (count < 1) {
        Errors::printLine("TensorSeismic::addSeismic gather->traceCount() < 1 ");
        return;
    }
    const int32_t slot = gather->m_dictionary->index("Trace", "Counter", DataType::Int64);
    // The trace list is walked under the gather's lock, taken once rather than once per trace.
    std::lock_guard<std::recursive_mutex> listLock(gather->m_mutex);
    const auto& traces = gather->m_traceList;
    // Gathers read back in store order are already sorted; sorting them again costs as much as
    // reading them.
    bool ascending = true;
    // The comparison is strict, so equal neighbours also lead to a sort.
    for (int i = 1; i < count && ascending; ++i)
        ascending = traces[static_cast<size_t>(i - 1)]->getHeader_Int64(slot)
            < traces[static_cast<size_t>(i)]->getHeader_Int64(slot);
    if (!ascending)
        gather->sort_int64("Trace", "Counter", true);
    std::vector<int64_t> indices(static_cast<size_t>(count));
    int64_t smallest = 0, largest = 0, bad = 0;
    bool consecutive = true;
    for (int i = 0; i < count; ++i) {
        const int64_t index = traces[static_cast<size_t>(i)]->getHeader_Int64(slot);
        indices[static_cast<size_t>(i)] = index;
        if (i == 0 || index < smallest)
            smallest = index;
        if (i == 0 || index > largest)
            largest = index;
        if (index < 0 || index >= m_traceCount)
            ++bad;
        // Counters 40, 41, 42 are consecutive; a gap as in 40, 42 or a repeat as in 40, 40 is not.
        // Repeats are then read singly, so both traces get the same record.
        if (i > 0 && index != indices[static_cast<size_t>(i - 1)] + 1)
            consecutive = false;
    }
    if (bad != 0)
        Errors::printLine("TensorSeismic::addSeismic num bad index = " + std::to_string(bad));
    m_consecutive = consecutive;

    m_reportBadMagic = true;
    // One index outside the store is enough to send the whole gather to the single reads, where
    // just that trace is skipped.
    if (consecutive && bad == 0) {
        // The file is read only when the loaded block does not cover the gather, so neighbouring
        // gathers can be served from memory, and m_lastReadMilli then stays zero.
        if (m_consective_startIndex < 0 || smallest < m_consective_startIndex || largest > m_consective_lastIndex)
            consective_read(smallest, largest - smallest + 1);
        // Tested again because the read may have failed; in that case the traces keep the samples
        // they had.
        if (m_consective_startIndex >= 0 && smallest >= m_consective_startIndex
            && largest <= m_consective_lastIndex) {
            // Trace i holds record smallest + i, all of them inside the block.
            const uint64_t R = static_cast<uint64_t>(m_totalBytesPerTrace);
            const unsigned char* record =
                m_consecutive_buffer->m_array + static_cast<uint64_t>(smallest - m_consective_startIndex) * R;
            // A failure does not end the loop. It turns off further reports, so one damaged
            // stretch gives one message per call instead of one per trace.
            for (int i = 0; i < count; ++i, record += R)
                if (!populateFrom(record, R, traces[static_cast<size_t>(i)]))
                    m_reportBadMagic = false;
        }
    } else {
        auto file = std::make_shared<FileWrapper>(m_fileName);
        if (!file->m_file) {
            Errors::handle("Bad file", __LINE__, kSource);
        } else {
            for (int i = 0; i < count; ++i) {
                const int64_t index = indices[static_cast<size_t>(i)];
                // Traces with indices outside the store keep their samples.
                if (index < 0 || index >= m_traceCount)
                    continue;
                if (!readTrace(index, file, traces[static_cast<size_t>(i)]))
                    m_reportBadMagic = false;
            }
        }
    }
    // Switched on again so that direct readTrace and readTrace_consecutive calls report bad
    // records.
    m_reportBadMagic = true;
}

std::shared_ptr<TensorSeismic_Trace> TensorSeismic::createTensorTrace()
{
    // The holder gets the store's record and sample sizes; its m_index has to be set before
    // populateTensorTraces can fill it.
    return std::make_shared<TensorSeismic_Trace>(m_numTraceHeaderBytes, static_cast<int32_t>(m_totalBytesPerTrace),
                                                 m_samplesPerTrace, m_sampleInterval);
}

// Copies raw records, still encoded, into the given holders. Ascending indices need the fewest
// reads, as a block starts at the index that was missing: in a large store, 0 and 4999 share a
// block and 5000 loads the next, whereas going from 100 down to 99 forces a new read.
void TensorSeismic::populateTensorTraces(const std::vector<std::shared_ptr<TensorSeismic_Trace>>& traces)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int64_t totalRead = 0;
    const uint64_t R = static_cast<uint64_t>(m_totalBytesPerTrace);
    for (const auto& t : traces) {
        if (!t)
            continue;
        // Cleared before the index is checked, so that afterwards the flag tells which holders
        // received a record in this call.
        t->m_loaded = false;
        if (t->m_index < 0 || t->m_index >= m_traceCount)
            continue;
        if (m_consective_startIndex < 0 || t->m_index < m_consective_startIndex
            || t->m_index > m_consective_lastIndex)
            consective_read(t->m_index, 5000);
        // Checked once more because the read may have failed; the holder then stays marked as not
        // loaded.
        if (m_consective_startIndex < 0 || t->m_index < m_consective_startIndex
            || t->m_index > m_consective_lastIndex)
            continue;
        t->m_buffer->setMinimumLength(R);
        // The bytes are copied because the next consective_read overwrites or replaces the shared
        // block.
        std::memcpy(t->m_buffer->m_array,
                    m_consecutive_buffer->m_array + static_cast<uint64_t>(t->m_index - m_consective_startIndex) * R,
                    R);
        t->m_loaded = true;
        ++totalRead;
    }
    Errors::printLine("TensorSeismic::populateTensorTraces totalRead " + std::to_string(totalRead));
}

void TensorSeismic::test_input()
{
    if (!consective_read(0, 10))
        return;
    // Counts the bytes just loaded and not the buffer's length, which may be larger and end in old
    // data.
    const uint64_t length = static_cast<uint64_t>(m_consecutive_count) * static_cast<uint64_t>(m_totalBytesPerTrace);
    Errors::printLine("test_input  m_consecutive_buffer " + std::to_string(m_consecutive_buffer->length())
                      + " m_totalBytesPerTrace " + std::to_string(m_totalBytesPerTrace));
    // Looks for the marker at every byte, not just at record starts, so shifted records show up as
    // a nonzero offset. The block starts at record 0, so with R = 1102 a hit at byte 2204 is trace
    // 2, offset 0.
    for (uint64_t i = 0; i + 5 < length; ++i) {
        if (m_consecutive_buffer->getInt32(i) == RecordMagic)
            Errors::printLine("test_input  index " + std::to_string(i) + " trace_index "
                              + std::to_string(i / static_cast<uint64_t>(m_totalBytesPerTrace)) + " offset "
                              + std::to_string(i % static_cast<uint64_t>(m_totalBytesPerTrace)));
    }
}

} // namespace Velmora
