// NumPy and Basic1 exports of Tools_Gather.

#include "Gather/Tools_Gather.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/numpy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "Gather/tools_gather";

// Larger files than this are refused rather than allocated: far past any gather a window
// exports, and reached only by damaged line or point numbers.
constexpr long double MaxExportBytes = 1ULL << 40;

// The callers pass the size as long double, so a product of huge counts can't wrap to a small
// number before it is compared. On false the error is already reported, and the callers return
// without allocating or writing a file.
bool sizeUsable(long double bytes)
{
    if (bytes >= 0 && bytes <= MaxExportBytes)
        return true;
    Errors::handle("export too large", __LINE__, kSource);
    return false;
}

// Header value of a trace, or the default when the gather has no such header.
struct HeaderReader {
    // Negative when the gather has no such column; each read tests this before it touches a trace.
    int32_t slot;
    // Kept as double and cast by the integer reads. The defaults passed here, 0 and -9999, convert
    // exactly.
    double fallback;
    // The column is looked up once, when the reader is made, so that the loops over traces read by
    // slot and not by name. A reader belongs to the gather it was made from.
    HeaderReader(Gather& gather, const std::string& table, const std::string& column, double defaultValue)
        : slot(gather.m_dictionary->index_if_exists(table, column)), fallback(defaultValue)
    {
    }
    bool present() const { return slot >= 0; }
    double value(const std::shared_ptr<Trace>& t) const { return slot >= 0 ? t->getHeader_Double(slot) : fallback; }
    int64_t value64(const std::shared_ptr<Trace>& t) const
    {
        return slot >= 0 ? t->getHeader_Int64(slot) : static_cast<int64_t>(fallback);
    }
    int32_t value32(const std::shared_ptr<Trace>& t) const
    {
        return slot >= 0 ? t->getHeader_Int32(slot) : static_cast<int32_t>(fallback);
    }
};

// The position counts bytes from the start of the buffer and isn't checked, so callers must have
// sized the buffer for it. Copying bytes needs no alignment and writes the host's byte order,
// which matches the "<f4" of the numpy header on little-endian machines.
void putFloatAt(Buffer& b, uint64_t position, float v)
{
    std::memcpy(b.m_array + position, &v, 4);
}

void putInt32At(Buffer& b, uint64_t position, int32_t v)
{
    std::memcpy(b.m_array + position, &v, 4);
}

// n samples from index 0 in steps of `step`; 0 past the end of the array.
void putSamplesAt(Buffer& b, uint64_t position, const std::shared_ptr<Array_Float_1D>& samples, uint64_t n,
                  uint64_t step)
{
    // A trace without samples counts as length 0, so its whole sample area stays or becomes 0.
    const uint64_t length = samples ? samples->m_length : 0;
    if (step == 1) {
        // The buffer starts zero-filled, so a shorter trace leaves its tail at 0.
        if (length > 0)
            std::memcpy(b.m_array + position, samples->m_data, 4 * std::min(n, length));
        return;
    }
    for (uint64_t k = 0; k < n; ++k) {
        // With a step of 4 and n of 3, samples 0, 4 and 8 are taken. If the array has only 6
        // samples, the third value is written as 0 instead of being read past the end.
        const uint64_t i = k * step;
        putFloatAt(b, position + 4 * k, i < length ? samples->m_data[i] : 0.0f);
    }
}

void putHeaderAt(Buffer& b, const std::vector<char>& header)
{
    std::memcpy(b.m_array, header.data(), header.size());
}

// Reorders the gather itself, so a trace index taken before the call may mean another trace
// afterwards. The 3D export depends on it: its rows are cut from runs of traces with equal line
// numbers.
void sortByStation(Gather& gather)
{
    gather.sort_int64("Station", "LineNumber", "Station", "PointNumber", true);
}

// Works on the trace's own samples and not on a copy, so the gather keeps the normalized values
// after an export.
void normalize(const std::shared_ptr<Trace>& t)
{
    if (t->m_samples)
        t->m_samples->zeromean_normalize();
}

} // namespace

// Unlike the other exports, this one neither sorts nor normalizes. It goes through the traces
// twice, first for the longest length and then for the data, so the file needs no buffer of its
// full size here.
void Tools_Gather::export_numpy(std::shared_ptr<Gather> gather, const std::string& path)
{
    if (!gather)
        return;
    const int count = gather->traceCount();
    uint64_t width = 0;
    for (int t = 0; t < count; ++t) {
        auto trace = gather->getTrace(t, false);
        width = std::max<uint64_t>(width, trace->m_samples ? trace->m_samples->m_length : 0);
    }
    if (count == 0)
        width = 0;
    // The longest trace sets the width, so that the data always match the shape; each trace is
    // written as it lies in memory, shorter ones padded with 0.
    numpy::npy_save_rows(path, static_cast<size_t>(count), static_cast<size_t>(width),
                         [&](size_t row, size_t& n) -> const float* {
                             // Called for one row at a time. It reports the trace's own length
                             // through n, and the pointer it returns must outlive the local
                             // shared_ptr, so the gather has to go on holding the trace.
                             auto trace = gather->getTrace(static_cast<int>(row), false);
                             n = trace->m_samples ? trace->m_samples->m_length : 0;
                             return n ? trace->m_samples->m_data : nullptr;
                         },
                         "w");
}

// Builds one row per trace: five header floats, then every d-th sample. 1000 samples with
// decimation 4 give 250 samples, a row of 255 floats and 1020 bytes. The result is null for an
// empty gather or a refused size; otherwise the gather comes back sorted and normalized.
std::shared_ptr<Buffer> Tools_Gather::exportNumpy_2D(std::shared_ptr<Gather> gather, int decimation)
{
    if (!gather || gather->traceCount() == 0)
        return nullptr;
    // Zero and negative decimations count as 1, which also keeps the division below defined.
    const uint64_t d = static_cast<uint64_t>(std::max(decimation, 1));
    const int count = gather->traceCount();
    gather->polarity_prep_traces();
    auto first = gather->getTrace(0, false);
    // The trace at index 0 before sorting fixes the row length; longer traces are cut to it and
    // shorter ones are padded with 0. The division rounds down: 1003 samples with d = 4 give 250,
    // the last one read at index 996.
    const uint64_t m = first->array_polarity()->m_length / d;
    const float dt0 = first->m_sampleInterval;
    const auto header = numpy::npy_header("<f4", {static_cast<size_t>(count), static_cast<size_t>(m + 5)});
    const uint64_t recordBytes = 4 * m + 20;
    // Must come before the allocation, while the size is still held as long double.
    if (!sizeUsable(header.size() + static_cast<long double>(count) * recordBytes))
        return nullptr;
    auto buffer = Buffer::instance(header.size() + static_cast<uint64_t>(count) * recordBytes);
    sortByStation(*gather);
    putHeaderAt(*buffer, header);

    HeaderReader pick(*gather, "Trace", "Pick_User", -9999);
    HeaderReader offset(*gather, "Trace", "Offset", -9999);
    HeaderReader back3(*gather, "Trace", "Pick_Back3", 0);
    HeaderReader counter(*gather, "Trace", "Counter", -9999);
    bool counterOk = true, chunk1Ok = true, chunk2Ok = true;
    for (int i = 0; i < count; ++i) {
        auto t = gather->getTrace(i, false);
        const uint64_t at = header.size() + static_cast<uint64_t>(i) * recordBytes;
        normalize(t);
        // These values stand when there is no Counter column: the row then gets 0 and -9999, and
        // the counter and chunk2 checks after the loop fail while the chunk1 check passes.
        int64_t value = -9999, chunk1 = 0, chunk2 = -9999;
        if (counter.present()) {
            value = counter.value64(t);
            // A 32-bit float holds whole numbers exactly only up to 16777216, so the counter goes
            // out in two parts: 123456789 becomes 12345 and 6789. A reader gets it back as chunk1
            // * 10000 + chunk2.
            chunk1 = value / 10000;
            chunk2 = value % 10000;
        }
        counterOk = counterOk && value >= 0;
        chunk1Ok = chunk1Ok && chunk1 >= 0;
        chunk2Ok = chunk2Ok && chunk2 >= 0;
        putFloatAt(*buffer, at, static_cast<float>(chunk1));
        putFloatAt(*buffer, at + 4, static_cast<float>(chunk2));
        // Divided by the sample interval, so the pick is in samples and not in time. A missing
        // pick is divided as well: with an interval of 2 it appears as -4999.5, not -9999.
        // Undecimated samples are meant, whatever d is.
        putFloatAt(*buffer, at + 8, static_cast<float>(pick.value(t)) / dt0);
        putFloatAt(*buffer, at + 12, static_cast<float>(offset.value(t)));
        putFloatAt(*buffer, at + 16, static_cast<float>(back3.value(t)));
        putSamplesAt(*buffer, at + 20, t->array_polarity(), m, d);
    }
    // Once per export, not once per trace: a gather without counters would use up the reports.
    Errors::ok(counterOk, "counter >= 0", __LINE__, kSource);
    Errors::ok(chunk1Ok, "chunk1 >= 0", __LINE__, kSource);
    Errors::ok(chunk2Ok, "chunk2 >= 0", __LINE__, kSource);
    return buffer;
}

void Tools_Gather::exportNumpy_2D(std::shared_ptr<Gather> gather, const std::string& path, int decimation)
{
    // Null means an empty gather or a refused size, and then no file is written.
    auto buffer = exportNumpy_2D(gather, decimation);
    if (buffer)
        QuandorFileSystem::singleton().buffer_save(path, buffer, false);
}

// Writes a cube of receiver lines by points by n + 6 floats, the first six of each cell being
// counter, pick, offset and the station position relative to a shot. Gathers with fewer than 10
// traces are ignored. The gather is left sorted and normalized, and its point numbers may be
// shortened.
void Tools_Gather::exportNumpy_3D(std::shared_ptr<Gather> gather, const std::string& path)
{
    if (!gather || gather->traceCount() < 10)
        return;
    const int count = gather->traceCount();
    gather->polarity_prep_traces();
    auto first = gather->getTrace(0, false);
    const uint64_t n = first->array_polarity()->m_length;
    const float dt0 = first->m_sampleInterval;

    const auto span = [&](const char* column) {
        return static_cast<long double>(static_cast<int64_t>(gather->headerMaximum("Station", column, -1))) -
               static_cast<long double>(static_cast<int64_t>(gather->headerMinimum("Station", column, -1))) + 1;
    };
    const long double rows = span("LineNumber");

    // Point numbers that begin with their line number lose it ("12045" on line 12 is 45).
    const int32_t lineSlot = gather->m_dictionary->index_if_exists("Station", "LineNumber");
    const int32_t pointSlot = gather->m_dictionary->index_if_exists("Station", "PointNumber");
    if (lineSlot >= 0 && pointSlot >= 0) {
        for (int i = 0; i < count; ++i) {
            auto t = gather->getTrace(i, false);
            const int32_t line = t->getHeader_Int32(lineSlot);
            const int32_t point = t->getHeader_Int32(pointSlot);
            // The prefix test compares decimal text, which has a meaning here only for positive
            // numbers.
            if (line <= 0 || point <= 0)
                continue;
            const std::string lineText = std::to_string(line);
            const std::string pointText = std::to_string(point);
            if (lineText.size() < pointText.size() && pointText.compare(0, lineText.size(), lineText) == 0)
                t->putHeader_Int32(pointSlot, std::stoi(pointText.substr(lineText.size())));
        }
    }
    const long double columns = span("PointNumber");
    const uint64_t recordBytes = 4 * n + 24;
    if (!(rows >= 1 && columns >= 1) || !sizeUsable(rows * columns * recordBytes + 256))
        return;
    const uint64_t R = static_cast<uint64_t>(rows), C = static_cast<uint64_t>(columns);
    const auto header = numpy::npy_header("<f4", {static_cast<size_t>(R), static_cast<size_t>(C),
                                                  static_cast<size_t>(n + 6)});
    auto buffer = Buffer::instance(header.size() + R * C * recordBytes);
    sortByStation(*gather);
    putHeaderAt(*buffer, header);

    HeaderReader counter(*gather, "Trace", "Counter", -9999);
    HeaderReader pick(*gather, "Trace", "Pick_User", -9999);
    HeaderReader offset(*gather, "Trace", "Offset", -9999);
    HeaderReader line(*gather, "Station", "LineNumber", -9999);
    HeaderReader shotE(*gather, "Shot", "Easting", 0), shotN(*gather, "Shot", "Northing", 0),
        shotZ(*gather, "Shot", "Elevation", 0);
    HeaderReader stE(*gather, "Station", "Easting", 0), stN(*gather, "Station", "Northing", 0),
        stZ(*gather, "Station", "Elevation", 0);
    // Fetched again because the sort may have put another trace at index 0. Its shot is the origin
    // for all station positions; small differences keep their decimals in a float, while near
    // 6000000 a float moves in steps of 0.5.
    auto sortedFirst = gather->getTrace(0, false);
    const double refE = shotE.value(sortedFirst), refN = shotN.value(sortedFirst), refZ = shotZ.value(sortedFirst);

    // Each row takes consecutive traces of one receiver line, the line's last trace included;
    // the rest of the row stays empty and a longer line goes on in the next row.
    int q = 0;
    for (uint64_t r = 0; r < R; ++r) {
        const int32_t rowLine = q < count ? line.value32(gather->getTrace(q, false)) : 0;
        for (uint64_t c = 0; c < C; ++c) {
            const uint64_t at = header.size() + (r * C + c) * recordBytes;
            std::shared_ptr<Trace> t = q < count ? gather->getTrace(q, false) : nullptr;
            if (!t || line.value32(t) != rowLine) {
                // An empty cell is known by -1 as its counter, whereas a trace without a counter
                // has -9999. Its other fields and samples stay at the buffer's initial 0.
                putFloatAt(*buffer, at, -1.0f);
                putFloatAt(*buffer, at + 4, -9999.0f / dt0);
                continue;
            }
            normalize(t);
            putFloatAt(*buffer, at, static_cast<float>(counter.value64(t)));
            putFloatAt(*buffer, at + 4, static_cast<float>(pick.value(t)) / dt0);
            putFloatAt(*buffer, at + 8, static_cast<float>(offset.value(t)));
            putFloatAt(*buffer, at + 12, static_cast<float>(stE.value(t) - refE));
            putFloatAt(*buffer, at + 16, static_cast<float>(stN.value(t) - refN));
            putFloatAt(*buffer, at + 20, static_cast<float>(stZ.value(t) - refZ));
            putSamplesAt(*buffer, at + 24, t->array_polarity(), n, 1);
            ++q;
        }
    }
    // Happens when lines hold more traces than there are columns, for instance through repeated
    // points, and the extra rows exceed R. The file is still saved with the traces that found a
    // place.
    if (q < count)
        Errors::handle("traces left after the last row", __LINE__, kSource);
    QuandorFileSystem::singleton().buffer_save(path, buffer, false);
}

// Writes a 100-byte file header and then one record per trace, made of 40 header bytes and n
// floats; 1000 samples make a record of 4040 bytes. Bytes that no line here sets stay 0. The
// samples come straight from m_samples, without the polarity step of the 2D and 3D numpy exports.
void Tools_Gather::exportBinary_Basic1(std::shared_ptr<Gather> gather, const std::string& path)
{
    if (!gather || gather->traceCount() < 10)
        return;
    const int count = gather->traceCount();
    auto first = gather->getTrace(0, false);
    const uint64_t n = first->m_samples ? first->m_samples->m_length : 0;
    const float dt0 = first->m_sampleInterval;
    const uint64_t recordBytes = 4 * n + 40;
    // The record size is an int32 field of the file.
    if (recordBytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        !sizeUsable(100 + static_cast<long double>(count) * recordBytes))
        return;
    auto buffer = Buffer::instance(100 + static_cast<uint64_t>(count) * recordBytes);
    sortByStation(*gather);
    putInt32At(*buffer, 0, Basic1FileMagic);
    putInt32At(*buffer, 4, count);
    putInt32At(*buffer, 8, static_cast<int32_t>(n));
    putFloatAt(*buffer, 12, dt0);
    // The sizes of the file header, trace header and record are stored in the file, and
    // checkBinary_Basic1 finds the records through them. A changed layout must change these fields
    // and the offsets below together.
    putInt32At(*buffer, 16, 100);
    putInt32At(*buffer, 20, 40);
    putInt32At(*buffer, 24, static_cast<int32_t>(4 * n));
    putInt32At(*buffer, 28, static_cast<int32_t>(recordBytes));

    HeaderReader pick(*gather, "Trace", "Pick_User", -9999);
    HeaderReader offset(*gather, "Trace", "Offset", -9999);
    HeaderReader counter(*gather, "Trace", "Counter", -9999);
    HeaderReader line(*gather, "Station", "LineNumber", -9999);
    HeaderReader point(*gather, "Station", "PointNumber", -9999);
    HeaderReader quality(*gather, "Trace", "Quality", 0);
    for (int i = 0; i < count; ++i) {
        auto t = gather->getTrace(i, false);
        const uint64_t at = 100 + static_cast<uint64_t>(i) * recordBytes;
        normalize(t);
        putInt32At(*buffer, at, Basic1TraceMagic);
        // Stored as it is, not divided by the sample interval as in the numpy exports.
        putFloatAt(*buffer, at + 4, static_cast<float>(pick.value(t)));
        putFloatAt(*buffer, at + 8, static_cast<float>(offset.value(t)));
        // Keeps the low 32 bits: 4294967301 is stored as 5, while the default -9999 comes through
        // unchanged.
        putInt32At(*buffer, at + 12, static_cast<int32_t>(static_cast<uint32_t>(counter.value64(t))));
        putInt32At(*buffer, at + 16, line.value32(t));
        putInt32At(*buffer, at + 20, point.value32(t));
        putInt32At(*buffer, at + 24, quality.value32(t));
        putSamplesAt(*buffer, at + 40, t->m_samples, n, 1);
    }
    QuandorFileSystem::singleton().buffer_save(path, buffer, false);
}

bool Tools_Gather::checkBinary_Basic1(const std::string& path)
{
    auto& files = QuandorFileSystem::singleton();
    if (!files.file_exists(path))
        return false;
    auto buffer = files.buffer_read_file(path);
    if (!buffer)
        return false;
    const uint64_t length = buffer->length();
    // A read past the end gives 0, so a truncated header leads to a failed check below and not to
    // a read outside the buffer.
    const auto int32At = [&](uint64_t p) { return p + 4 <= length ? buffer->getInt32(p) : 0; };
    const int32_t magic = int32At(0);
    // Widened to 64 bits so that TH + 4 * n and t * RS can't overflow, whatever 32-bit values the
    // file holds.
    const int64_t T = int32At(4), n = int32At(8), H = int32At(16), TH = int32At(20), RS = int32At(28);
    if (magic != Basic1FileMagic) {
        Errors::printLine("Tools_Gather::checkBinary_Basic1 bad file magic " + path);
        return false;
    }
    // Positions come from the file: they must describe records that do not overlap the file
    // header or each other, each with room for its magic, before anything is read through them.
    if (T < 0 || n < 0 || H < 32 || TH < 0 || RS < TH + 4 * n || RS < 4) {
        Errors::printLine("Tools_Gather::checkBinary_Basic1 bad file header " + path);
        return false;
    }
    for (int64_t t = 0; t < T; ++t) {
        const uint64_t at = static_cast<uint64_t>(H + t * RS);
        const uint64_t end = at + static_cast<uint64_t>(std::max<int64_t>(TH + 4 * n, 4));
        // The end is tested before the magic is read. As RS is at least 4, each record starts
        // further on, so a trace count too large for the file stops at the first record that
        // doesn't fit.
        if (end > length || buffer->getInt32(at) != Basic1TraceMagic) {
            Errors::printLine("Tools_Gather::checkBinary_Basic1 bad trace magic " + path);
            return false;
        }
        const uint64_t samples = at + static_cast<uint64_t>(TH);
        for (int64_t k = 0; k < n; ++k) {
            float v;
            // H and TH may be any numbers that passed the check, so a sample need not be aligned
            // for a float and is copied bytewise.
            std::memcpy(&v, buffer->m_array + samples + 4 * k, 4);
            if (std::isnan(v)) {
                Errors::printLine("Tools_Gather::checkBinary_Basic1 std::isnan " + path);
                return false;
            }
            if (std::isinf(v)) {
                Errors::printLine("Tools_Gather::checkBinary_Basic1 std::isinf " + path);
                return false;
            }
        }
    }
    // A file with a valid header and no traces passes too.
    return true;
}

void Tools_Gather::testCompressionCode(std::shared_ptr<Gather>) {}

} // namespace Velmora
