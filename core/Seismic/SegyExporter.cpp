#include "Seismic/SegyExporter.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Seismic/segyexporter";

constexpr int32_t kLineChars = 80;
constexpr int32_t kTextLines = 40;

// Writes text from a position of the 3200-character textual header; whatever runs past the
// last line is lost.
void placeText(std::string& text, int64_t position, const std::string& value)
{
    for (size_t k = 0; k < value.size(); ++k) {
        const int64_t at = position + static_cast<int64_t>(k);
        if (at >= 0 && at < static_cast<int64_t>(text.size()))
            text[static_cast<size_t>(at)] = value[k];
    }
}

void putInt16At(Buffer& buffer, uint64_t position, int32_t value)
{
    buffer.m_position = position;
    buffer.putUnsignedInt16(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

void putInt32At(Buffer& buffer, uint64_t position, int32_t value)
{
    buffer.m_position = position;
    buffer.putInt32(value);
}

// Interval words: microseconds, computed in single precision as the file format has always had
// them, with the rounding offset of the binary header (0.5) or of the trace headers (0.1).
int32_t intervalMicroseconds(float interval, float offset)
{
    return static_cast<int32_t>(1000.0f * interval + offset);
}

bool integerWord(int32_t headerType)
{
    return headerType == DataType::Int32 || headerType == DataType::Int16;
}

int64_t effectiveScalar(int32_t scalar)
{
    // The reader takes a scalar of 0 or below as 1.
    return scalar > 0 ? scalar : 1;
}

// A gather slot and the map entry that places it; a line/point pair packed into one word by a
// Divide and a Remainder entry carries the slots of both halves.
struct MappedWord {
    int32_t slot = -1;
    std::shared_ptr<SegyDictionaryEntry> entry;
    int32_t lineSlot = -1;  // set for both halves of a packed pair
    int32_t pointSlot = -1;
    int64_t scalar = 1;
};

std::vector<MappedWord> mappedWords(Gather& gather, SegyDictionary& map)
{
    std::vector<MappedWord> words;
    for (const auto& slotEntry : gather.m_dictionary->m_list) {
        if (!slotEntry)
            continue;
        const int32_t position = map.indexInHeader(slotEntry->m_tableName, slotEntry->m_columnName);
        if (position < 0)
            continue;
        auto entry = map.m_entries[static_cast<size_t>(position)];
        // A word outside the trace header would land in the samples or the next trace.
        if (!entry || !entry->fitsInHeader())
            continue;
        MappedWord word;
        word.slot = slotEntry->m_index;
        word.entry = entry;
        words.push_back(word);
    }

    // The reader splits one integer word into line (Divide) and point (Remainder) by the same
    // scalar; writing either half alone would lose the other, so both are written packed.
    for (auto& divide : words) {
        const auto& d = divide.entry;
        if (d->m_conversion != SegyTraceHeaderOperations::Divide || !integerWord(d->m_headerType)
            || d->m_databaseType == DataType::FloatIEEE || d->m_databaseType == DataType::Float64)
            continue;
        for (auto& remainder : words) {
            const auto& r = remainder.entry;
            if (r->m_conversion != SegyTraceHeaderOperations::Remainder || !integerWord(r->m_headerType)
                || r->m_tableName != d->m_tableName || r->m_byte != d->m_byte
                || effectiveScalar(r->m_scalar) != effectiveScalar(d->m_scalar) || remainder.lineSlot >= 0)
                continue;
            for (MappedWord* half : {&divide, &remainder}) {
                half->lineSlot = divide.slot;
                half->pointSlot = remainder.slot;
                half->scalar = effectiveScalar(d->m_scalar);
            }
            break;
        }
    }
    return words;
}

void writeWord(Buffer& buffer, uint64_t start, Trace& trace, const MappedWord& word)
{
    const auto& entry = *word.entry;
    const uint64_t position = start + static_cast<uint64_t>(entry.m_byte);
    if (word.lineSlot >= 0) {
        const int64_t packed =
            trace.getHeader_Int64(word.lineSlot) * word.scalar + trace.getHeader_Int64(word.pointSlot);
        if (entry.m_headerType == DataType::Int16)
            putInt16At(buffer, position, static_cast<int32_t>(packed));
        else
            putInt32At(buffer, position, static_cast<int32_t>(static_cast<uint32_t>(packed)));
        return;
    }
    switch (entry.m_headerType) {
    case DataType::Int16:
        putInt16At(buffer, position, trace.getHeader_Int32(word.slot));
        break;
    case DataType::FloatIEEE:
        buffer.m_position = position;
        buffer.putFloatIEEE(static_cast<float>(trace.getHeader_Double(word.slot)));
        break;
    case DataType::FloatIBM:
        buffer.putFloatIBM(position, static_cast<float>(trace.getHeader_Double(word.slot)));
        break;
    default:
        putInt32At(buffer, position, trace.getHeader_Int32(word.slot));
        break;
    }
}

// The words of one conversion (Coordinate or Elevation) and the scalar word that the reader
// applies to them. Each trace's words are written multiplied by the largest of 100, 10 and 1
// at which all of them fit, and the scalar word says which, so fractions survive the integers.
struct ScaledGroup {
    std::shared_ptr<SegyDictionaryEntry> scalar;
    std::vector<const MappedWord*> words;
};

bool scaledWordType(int32_t headerType)
{
    return headerType == DataType::Int32 || headerType == DataType::Int16 || headerType == DataType::FloatIEEE || headerType == DataType::FloatIBM;
}

// The scalar entry the reader binds: the last one with exactly these names, of an integer type
// (the reader applies no other) and inside the header.
std::shared_ptr<SegyDictionaryEntry> scalarEntry(const SegyDictionary& map, const std::string& column)
{
    std::shared_ptr<SegyDictionaryEntry> found;
    for (const auto& entry : map.m_entries)
        if (entry && entry->m_tableName == WG::Scalar && entry->m_columnName == column)
            found = entry;
    if (found && (!integerWord(found->m_headerType) || !found->fitsInHeader()))
        return nullptr;
    return found;
}

std::vector<ScaledGroup> scaledGroups(const SegyDictionary& map, const std::vector<MappedWord>& words)
{
    std::vector<ScaledGroup> groups;
    const std::pair<int32_t, std::string> kinds[] = {{SegyTraceHeaderOperations::Coordinate, WG::CoordinateScalar},
                                                     {SegyTraceHeaderOperations::Elevation, WG::ElevationScalar}};
    for (const auto& [conversion, column] : kinds) {
        ScaledGroup group;
        group.scalar = scalarEntry(map, column);
        if (!group.scalar)
            continue;
        for (const auto& word : words)
            if (word.lineSlot < 0 && word.entry->m_conversion == conversion && scaledWordType(word.entry->m_headerType))
                group.words.push_back(&word);
        if (!group.words.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

// A header value as the integer words take it: NaN is the no-value marker.
double headerValue(Trace& trace, int32_t slot)
{
    const double v = trace.getHeader_Double(slot);
    return std::isnan(v) ? -9999.0 : v;
}

// Whether a value times the scale, rounded half away from zero, fits the word.
bool fitsScaled(double value, int32_t scale, int32_t headerType)
{
    if (headerType == DataType::FloatIEEE || headerType == DataType::FloatIBM)
        return true;
    const double v = value * scale;
    const double r = v >= 0 ? std::trunc(v + 0.5) : -std::trunc(0.5 - v);
    const double low = headerType == DataType::Int16 ? -32768.0 : -2147483648.0;
    const double high = headerType == DataType::Int16 ? 32767.0 : 2147483647.0;
    return std::isfinite(r) && r >= low && r <= high;
}

int32_t roundedInt32(double v)
{
    const double r = v >= 0 ? std::trunc(v + 0.5) : -std::trunc(0.5 - v);
    if (!(r > -2147483648.0))
        return std::numeric_limits<int32_t>::min();
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

// Writes one word of a group at a scale; a value that does not fit is clamped as an unscaled
// word is.
void writeScaledWord(Buffer& buffer, uint64_t start, Trace& trace, const MappedWord& word, int32_t scale)
{
    const auto& entry = *word.entry;
    const uint64_t position = start + static_cast<uint64_t>(entry.m_byte);
    const double value = headerValue(trace, word.slot) * scale;
    switch (entry.m_headerType) {
    case DataType::Int16:
        putInt16At(buffer, position, roundedInt32(value));
        break;
    case DataType::FloatIEEE:
        buffer.m_position = position;
        buffer.putFloatIEEE(static_cast<float>(trace.getHeader_Double(word.slot) * scale));
        break;
    case DataType::FloatIBM:
        buffer.putFloatIBM(position, static_cast<float>(trace.getHeader_Double(word.slot) * scale));
        break;
    default:
        putInt32At(buffer, position, roundedInt32(value));
        break;
    }
}

} // namespace

SegyExporter::SegyExporter(std::shared_ptr<SegyDictionary> map, const std::string& path, int32_t samples,
                           float interval, const std::vector<std::string>& lines)
    : m_map(std::move(map)), m_path(path), m_samplesPerTrace(samples), m_sampleInterval(interval)
{
    if (!m_map)
        return;
    // The sample count is an unsigned 16-bit word of both headers.
    if (samples < 0 || samples > MaxSamples) {
        Errors::handle("Bad samples per trace " + std::to_string(samples) + " for " + path, __LINE__, kSource);
        return;
    }
    if (!sampleIntervalFits(interval, path))
        return;
    writeFileHeaders(lines);
}

bool SegyExporter::sampleIntervalFits(float interval, const std::string& path)
{
    // So is the interval in microseconds; a wrapped word would give the file another time axis.
    if (!std::isfinite(interval) || interval < 0.0f || 1000.0f * interval + 0.5f >= 65536.0f) {
        Errors::handle("Bad sample interval " + std::to_string(interval) + " ms for " + path, __LINE__, kSource);
        return false;
    }
    return true;
}

SegyExporter::~SegyExporter() = default;

std::shared_ptr<SegyExporter> SegyExporter::instance(std::shared_ptr<SegyDictionary> map, const std::string& path,
                                                     int32_t samples, float interval,
                                                     const std::vector<std::string>& lines)
{
    return std::make_shared<SegyExporter>(std::move(map), path, samples, interval, lines);
}

void SegyExporter::writeFileHeaders(const std::vector<std::string>& lines)
{
    // Textual header: line 1 (the banner) and line 2 stay blank, then the caller's lines, a
    // blank line and the map listing, two entries per line.
    std::string text(static_cast<size_t>(TextHeaderBytes), ' ');
    int64_t line = 2; // 0-based line of the first caller line
    for (const auto& callerLine : lines)
        placeText(text, line++ * kLineChars, callerLine);
    const int64_t listing = line + 1;
    for (size_t j = 0; j < m_map->m_entries.size(); ++j) {
        const auto& entry = m_map->m_entries[j];
        if (!entry)
            continue;
        const int64_t lineOfEntry = listing + static_cast<int64_t>(j / 2);
        if (lineOfEntry >= kTextLines)
            break;
        const int64_t at = lineOfEntry * kLineChars + (j % 2 == 0 ? 0 : 40);
        placeText(text, at, entry->m_tableName);
        placeText(text, at + 10, entry->m_columnName);
        placeText(text, at + 30, std::to_string(entry->m_byte + 1));
    }
    auto textBuffer = Buffer::instance(TextHeaderBytes);
    textBuffer->putArray(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    textBuffer->convertFromAsciiToEbcdic();

    auto binary = Buffer::instance(BinaryHeaderBytes);
    binary->m_swap = true;
    putInt32At(*binary, 0, 1000);
    putInt32At(*binary, 4, 1000);
    putInt32At(*binary, 8, 1000);
    putInt16At(*binary, 12, 1);
    putInt16At(*binary, 14, 1);
    putInt16At(*binary, 16, intervalMicroseconds(m_sampleInterval, 0.5f));
    putInt16At(*binary, 20, m_samplesPerTrace);
    putInt16At(*binary, 22, m_samplesPerTrace);
    putInt16At(*binary, 24, 1);
    putInt16At(*binary, 26, 1);
    putInt16At(*binary, 28, 2);
    putInt16At(*binary, 54, 1);

    FILE* file = std::fopen(m_path.c_str(), "wb");
    if (!file) {
        m_failure = errno;
        Errors::handle("Failed to create " + m_path, __LINE__, kSource);
        return;
    }
    const bool written = std::fwrite(textBuffer->m_array, 1, TextHeaderBytes, file) == TextHeaderBytes
                         && std::fwrite(binary->m_array, 1, BinaryHeaderBytes, file) == BinaryHeaderBytes;
    int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && !closed)
        error = errno;
    if (!written || !closed) {
        m_failure = error != 0 ? error : EIO;
        Errors::handle("Failed to write the file headers of " + m_path, __LINE__, kSource);
        return;
    }
    m_ready = true;
}

void SegyExporter::reportAppendFailure(const std::string& message, int line)
{
    if (m_failure == 0)
        m_failure = errno != 0 ? errno : EIO;
    if (m_appendFailureReported)
        return;
    m_appendFailureReported = true;
    Errors::handle(message, line, kSource);
}

void SegyExporter::appendEnsemble(const std::shared_ptr<Gather>& gather)
{
    if (!m_ready || !gather || gather->traceCount() < 1)
        return;
    gather->polarity_prep_traces();

    const int traces = gather->traceCount();
    const uint64_t samples = static_cast<uint64_t>(m_samplesPerTrace);
    if (gather->getTrace(0, false)->array_polarity()->length() != samples)
        return;

    const auto words = mappedWords(*gather, *m_map);
    const auto groups = scaledGroups(*m_map, words);
    auto scaled = [&](const MappedWord& word) {
        for (const auto& group : groups)
            if (group.scalar == word.entry
                || std::find(group.words.begin(), group.words.end(), &word) != group.words.end())
                return true;
        return false;
    };
    int32_t traceCodeSlot = -1;
    for (const auto& slotEntry : gather->m_dictionary->m_list)
        if (slotEntry && slotEntry->m_tableName == WG::Trace && slotEntry->m_columnName == WG::TraceCode) {
            traceCodeSlot = slotEntry->m_index;
            break;
        }

    const uint64_t recordBytes = TraceHeaderBytes + 4 * samples;
    auto buffer = Buffer::instance(static_cast<uint64_t>(traces) * recordBytes);
    buffer->m_swap = true;
    const int32_t traceInterval = intervalMicroseconds(m_sampleInterval, 0.1f);

    for (int i = 0; i < traces; ++i) {
        auto trace = gather->getTrace(i, false);
        const uint64_t start = static_cast<uint64_t>(i) * recordBytes;
        for (const auto& word : words)
            if (!scaled(word))
                writeWord(*buffer, start, *trace, word);
        for (const auto& group : groups) {
            int32_t scale = 1;
            bool fits = false;
            for (int32_t candidate : {100, 10, 1}) {
                fits = std::all_of(group.words.begin(), group.words.end(), [&](const MappedWord* word) {
                    return fitsScaled(headerValue(*trace, word->slot), candidate, word->entry->m_headerType);
                });
                if (fits) {
                    scale = candidate;
                    break;
                }
            }
            if (!fits && !m_scaleFailureReported) {
                m_scaleFailureReported = true;
                Errors::handle("Coordinate or elevation beyond its header word, written clamped, in " + m_path,
                               __LINE__, kSource);
            }
            for (const MappedWord* word : group.words)
                writeScaledWord(*buffer, start, *trace, *word, scale);
            const int32_t scalarWord = scale == 1 ? 1 : -scale;
            const uint64_t at = start + static_cast<uint64_t>(group.scalar->m_byte);
            if (group.scalar->m_headerType == DataType::Int16)
                putInt16At(*buffer, at, scalarWord);
            else
                putInt32At(*buffer, at, scalarWord);
        }
        // The fixed words come last, so they win where a mapped word overlaps them.
        putInt16At(*buffer, start + 28, traceCodeSlot >= 0 ? trace->getHeader_Int32(traceCodeSlot) : 1);
        // The delay recording time is the first-sample time in whole milliseconds, as the reader
        // takes it back.
        const float time0 = trace->getCurrentTime0();
        const int32_t delay = std::isfinite(time0)
            ? static_cast<int32_t>(std::clamp(std::lround(time0), -32768L, 32767L))
            : 0;
        putInt16At(*buffer, start + SegyDictionary::DelayTimeByte, delay);
        putInt16At(*buffer, start + 114, m_samplesPerTrace);
        putInt16At(*buffer, start + 116, traceInterval);

        // A shorter trace leaves zeros after its last sample; a longer one is cut.
        const auto values = trace->array_polarity();
        const uint64_t n = std::min<uint64_t>(values->length(), samples);
        const float* data = values->data();
        for (uint64_t k = 0; k < n; ++k)
            buffer->putFloatIBM(start + TraceHeaderBytes + 4 * k, data[k]);
    }

    const uint64_t total = static_cast<uint64_t>(traces) * recordBytes;
    // Append mode creates a missing file and writes at its end whatever else moved it.
    FILE* file = std::fopen(m_path.c_str(), "ab");
    if (!file) {
        reportAppendFailure("Failed to open " + m_path, __LINE__);
        return;
    }
    bool ok = std::fwrite(buffer->m_array, 1, total, file) == total;
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) {
        reportAppendFailure("Failed to append traces to " + m_path, __LINE__);
        return;
    }
    m_traceCounter += traces;
}

} // namespace Velmora
