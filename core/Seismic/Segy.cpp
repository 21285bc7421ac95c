#include "Seismic/Segy.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/CreateNumpz.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Seismic/GeometryExtraction.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Map_Cascade.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace Velmora {

namespace {

const char* const kSource = "Seismic/segy";

// Sample formats of revision 2 that the reader does not decode; a file marked as revision 2
// that uses one is refused by name rather than taken for an unreadable header.
bool revision2OnlyFormat(int32_t code)
{
    return code == 10 || code == 11 || code == 12 || code == 15 || code == 16;
}

// The stanza that ends a variable number of extended textual records.
bool opensWithEndText(const unsigned char* record, size_t length)
{
    static const char stanza[] = "((SEG: EndText))";
    const size_t n = sizeof stanza - 1;
    if (length < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(record[i])) != std::tolower(static_cast<unsigned char>(stanza[i])))
            return false;
    return true;
}

// A read-only stream on a file, closed on every path.
class InputFile {
public:
    explicit InputFile(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {}
    ~InputFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool ok() const { return m_file != nullptr; }
    bool seek(int64_t position) { return fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0; }
    bool read(unsigned char* destination, uint64_t count)
    {
        return count == 0 || std::fread(destination, 1, count, m_file) == count;
    }
    // Up to count bytes at position, past the stream's buffer (its position is not used); the
    // bytes read, fewer at the end of the file or on an error.
    int64_t readAt(int64_t position, unsigned char* destination, int64_t count)
    {
        int64_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fileno(m_file), destination + done, static_cast<size_t>(count - done),
                                      static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }
    FILE* get() const { return m_file; }

private:
    FILE* m_file;
};

// A spare trace handed out again by a refilled gather starts as a new trace would: headers 0,
// the gather's time axis, no shift, polarity 1, no flags or extra arrays, zero samples (unless
// the caller is about to overwrite them).
void resetSpare(Trace& trace, const Gather& gather, bool clearSamples)
{
    if (trace.m_headers)
        trace.m_headers->clear(0.0);
    if (trace.m_samples && clearSamples)
        trace.m_samples->clear(0.0f);
    trace.m_initialTime0 = gather.m_time0;
    trace.m_sampleInterval = gather.m_sampleInterval;
    trace.m_timeShift = 0.0f;
    trace.m_polarity = 1;
    trace.m_flags.clear();
    trace.m_extras.clear();
    trace.m_samplesPolarity.reset();
    trace.m_interpolator.reset();
}

std::shared_ptr<Trace> nextTrace(Gather& gather, bool clearSamples)
{
    const bool spare = static_cast<size_t>(gather.traceCount()) < gather.m_traceList.size();
    std::shared_ptr<Trace> trace = gather.appendTrace();
    if (spare)
        resetSpare(*trace, gather, clearSamples);
    return trace;
}

// One ensemble order of the sort scan (shot or station): keys met so far, the current key and
// whether the file still keeps the order.
struct EnsembleOrder {
    EnsembleOrder(const std::string& table, std::vector<int64_t>& start, std::vector<int64_t>& count)
        : m_table(table), m_start(start), m_count(count)
    {
    }

    // Header slots of the key in the gather of the current block.
    void bind(GatherDictionary& dictionary)
    {
        m_line = dictionary.index_if_exists(m_table, WG::LineNumber);
        m_point = dictionary.index_if_exists(m_table, WG::PointNumber);
        m_index = dictionary.index_if_exists(m_table, WG::PointIndex);
    }

    std::array<int64_t, 3> key(Trace& trace) const
    {
        return {m_line >= 0 ? trace.getHeader_Int32(m_line) : -9999, m_point >= 0 ? trace.getHeader_Int32(m_point) : -9999,
                m_index >= 0 ? trace.getHeader_Int32(m_index) : 1};
    }

    // Returns false when the ensemble just opened does not match the start list.
    bool visit(Trace& trace, int64_t fileIndex)
    {
        const auto k = key(trace);
        // The current key is in the map already, so a trace of the running ensemble costs no lookup.
        if (m_ensemble >= 0 && k == m_current) {
            ++m_count.back();
            return true;
        }
        if (m_seen.contains(k[0], k[1], k[2])) {
            m_holds = false;
            m_start.clear();
            m_count.clear();
            return true;
        }
        m_seen.put(k[0], k[1], k[2], fileIndex);
        m_current = k;
        ++m_ensemble;
        m_start.push_back(fileIndex);
        m_count.push_back(1);
        return static_cast<int64_t>(m_start.size()) == m_ensemble + 1;
    }

    const std::string& m_table;
    std::vector<int64_t>& m_start;
    std::vector<int64_t>& m_count;
    Map_Cascade_3 m_seen;
    std::array<int64_t, 3> m_current{0, 0, 0};
    int64_t m_ensemble = -1;
    bool m_holds = true;
    int32_t m_line = -9999;
    int32_t m_point = -9999;
    int32_t m_index = -9999;
};

std::string byteRange(int64_t position, int64_t width)
{
    return std::to_string(position + 1) + "-" + std::to_string(position + width);
}

// The ranges of the header range scan: over the headers added, the minimum and maximum of the
// header read as 4-byte integers, IEEE and IBM floats at each of the 237 byte offsets and as
// 2-byte integers at each of the 239, in the file's byte order. Each reading keeps what the
// word-by-word Buffer getters give, compared as std::min and std::max compare: a NaN met first
// stays, a later one changes nothing. The words are held by offset modulo 4 (lane j of phase k
// is the word at byte k + 4j; modulo 2 for the 2-byte ones), so that a header is taken as runs
// of adjacent words, four or eight to a vector step. A header needs Slack readable bytes after
// its 240: the lanes past the last offset read them, and are never reported.
class HeaderRanges {
public:
    static constexpr int64_t Slack = 16;

    explicit HeaderRanges(bool bigEndian) : m_bigEndian(bigEndian) {}

    void add(const unsigned char* header)
    {
        if (m_bigEndian)
            take<true>(header);
        else
            take<false>(header);
        m_any = true;
    }

    bool any() const { return m_any; }

    void write(Table& int16, Table& int32, Table& ibm, Table& ieee) const
    {
        for (size_t p = 0; p < 239; ++p) {
            int16.putInt32(p, 1, m_lo16[p % 2][p / 2]);
            int16.putInt32(p, 2, m_hi16[p % 2][p / 2]);
        }
        for (size_t p = 0; p < 237; ++p) {
            const size_t k = p % 4;
            const size_t j = p / 4;
            int32.putInt32(p, 1, m_lo32[k][j]);
            int32.putInt32(p, 2, m_hi32[k][j]);
            ibm.putDouble(p, 1, static_cast<double>(m_loIBM[k][j]));
            ibm.putDouble(p, 2, static_cast<double>(m_hiIBM[k][j]));
            ieee.putDouble(p, 1, static_cast<double>(m_loIEEE[k][j]));
            ieee.putDouble(p, 2, static_cast<double>(m_hiIEEE[k][j]));
        }
    }

private:
    static constexpr int Words = 60;  // lanes of one 4-byte phase: offsets up to 236
    static constexpr int Shorts = 120; // lanes of one 2-byte phase: offsets up to 238

#if defined(__SSE2__)
    // Four words at p, in the file's byte order.
    template <bool Swap> static __m128i words(const unsigned char* p)
    {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (Swap) {
            w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
            w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
        }
        return w;
    }

    // Buffer::floatFromIBM of four words: the fraction times 2^(4 * exponent - 280), exact in
    // double and rounded once to float, which is what the word-by-word decoding gives in its
    // normal, overflowing and underflowing cases alike; the sign goes on unless the word is all
    // zero but for it (that word reads as +0).
    static __m128 ibm(__m128i w)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i fraction = _mm_and_si128(w, _mm_set1_epi32(0x00FFFFFF));
        const __m128i exponent = _mm_and_si128(_mm_srli_epi32(w, 24), _mm_set1_epi32(0x7F));
        // The biased double exponent of 2^(4e - 280): 4e + 743.
        const __m128i scale = _mm_add_epi32(_mm_slli_epi32(exponent, 2), _mm_set1_epi32(743));
        const __m128d scale01 = _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(scale, zero), 52));
        const __m128d scale23 = _mm_castsi128_pd(_mm_slli_epi64(_mm_unpackhi_epi32(scale, zero), 52));
        const __m128d value01 = _mm_mul_pd(_mm_cvtepi32_pd(fraction), scale01);
        const __m128d value23 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(fraction, _MM_SHUFFLE(1, 0, 3, 2))), scale23);
        const __m128 value = _mm_movelh_ps(_mm_cvtpd_ps(value01), _mm_cvtpd_ps(value23));
        const __m128i signOnly = _mm_cmpeq_epi32(_mm_and_si128(w, _mm_set1_epi32(0x7FFFFFFF)), zero);
        const __m128i sign = _mm_andnot_si128(signOnly, _mm_and_si128(w, _mm_set1_epi32(static_cast<int32_t>(0x80000000u))));
        return _mm_or_ps(value, _mm_castsi128_ps(sign));
    }

    // v where v < lo, else lo (SSE2 has no 32-bit integer minimum).
    static __m128i below(__m128i v, __m128i lo)
    {
        const __m128i less = _mm_cmplt_epi32(v, lo);
        return _mm_or_si128(_mm_and_si128(less, v), _mm_andnot_si128(less, lo));
    }
    static __m128i above(__m128i v, __m128i hi)
    {
        const __m128i more = _mm_cmpgt_epi32(v, hi);
        return _mm_or_si128(_mm_and_si128(more, v), _mm_andnot_si128(more, hi));
    }

    template <bool Swap> void take(const unsigned char* header)
    {
        const bool first = !m_any;
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < Words; j += 4) {
                const __m128i w = words<Swap>(header + k + 4 * j);
                const __m128 ieee = _mm_castsi128_ps(w);
                const __m128 ibmValue = ibm(w);
                auto* lo32 = reinterpret_cast<__m128i*>(&m_lo32[k][j]);
                auto* hi32 = reinterpret_cast<__m128i*>(&m_hi32[k][j]);
                if (first) {
                    *lo32 = *hi32 = w;
                    _mm_store_ps(&m_loIEEE[k][j], ieee);
                    _mm_store_ps(&m_hiIEEE[k][j], ieee);
                    _mm_store_ps(&m_loIBM[k][j], ibmValue);
                    _mm_store_ps(&m_hiIBM[k][j], ibmValue);
                    continue;
                }
                *lo32 = below(w, *lo32);
                *hi32 = above(w, *hi32);
                // minps(v, lo) is v < lo ? v : lo, as std::min(lo, v); maxps likewise.
                _mm_store_ps(&m_loIEEE[k][j], _mm_min_ps(ieee, _mm_load_ps(&m_loIEEE[k][j])));
                _mm_store_ps(&m_hiIEEE[k][j], _mm_max_ps(ieee, _mm_load_ps(&m_hiIEEE[k][j])));
                _mm_store_ps(&m_loIBM[k][j], _mm_min_ps(ibmValue, _mm_load_ps(&m_loIBM[k][j])));
                _mm_store_ps(&m_hiIBM[k][j], _mm_max_ps(ibmValue, _mm_load_ps(&m_hiIBM[k][j])));
            }
        }
        for (int k = 0; k < 2; ++k) {
            for (int j = 0; j < Shorts; j += 8) {
                __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(header + k + 2 * j));
                if constexpr (Swap)
                    w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
                auto* lo16 = reinterpret_cast<__m128i*>(&m_lo16[k][j]);
                auto* hi16 = reinterpret_cast<__m128i*>(&m_hi16[k][j]);
                *lo16 = first ? w : _mm_min_epi16(w, *lo16);
                *hi16 = first ? w : _mm_max_epi16(w, *hi16);
            }
        }
    }
#else
    template <bool Swap> static uint32_t word(const unsigned char* p)
    {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return Swap ? __builtin_bswap32(w) : w;
    }

    template <class T> static void widen(T& lo, T& hi, T v, bool first)
    {
        lo = first ? v : std::min(lo, v);
        hi = first ? v : std::max(hi, v);
    }

    template <bool Swap> void take(const unsigned char* header)
    {
        const bool first = !m_any;
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < Words; ++j) {
                const uint32_t w = word<Swap>(header + k + 4 * j);
                float ieee;
                std::memcpy(&ieee, &w, 4);
                widen(m_lo32[k][j], m_hi32[k][j], static_cast<int32_t>(w), first);
                widen(m_loIEEE[k][j], m_hiIEEE[k][j], ieee, first);
                widen(m_loIBM[k][j], m_hiIBM[k][j], Buffer::floatFromIBM(w), first);
            }
        }
        for (int k = 0; k < 2; ++k) {
            for (int j = 0; j < Shorts; ++j) {
                uint16_t w;
                std::memcpy(&w, header + k + 2 * j, 2);
                widen(m_lo16[k][j], m_hi16[k][j], static_cast<int16_t>(Swap ? __builtin_bswap16(w) : w), first);
            }
        }
    }
#endif

    bool m_bigEndian;
    bool m_any = false;
    alignas(16) int32_t m_lo32[4][Words] = {};
    alignas(16) int32_t m_hi32[4][Words] = {};
    alignas(16) float m_loIEEE[4][Words] = {};
    alignas(16) float m_hiIEEE[4][Words] = {};
    alignas(16) float m_loIBM[4][Words] = {};
    alignas(16) float m_hiIBM[4][Words] = {};
    alignas(16) int16_t m_lo16[2][Shorts] = {};
    alignas(16) int16_t m_hi16[2][Shorts] = {};
};

} // namespace

// ---- SegyHeaderValue -----------------------------------------------------------------------------

SegyHeaderValue::SegyHeaderValue(const std::string& description, uint32_t byte, int32_t length,
                                 const std::shared_ptr<Buffer>& header)
    : m_description(description), m_byte(byte), m_length(length == 4 ? 4 : 2)
{
    if (!header)
        return;
    m_value = m_length == 4 ? header->getInt32(static_cast<uint64_t>(byte))
                            : static_cast<int32_t>(header->getInt16(static_cast<uint64_t>(byte)));
}

SegyHeaderValue::~SegyHeaderValue() = default;

// ---- construction --------------------------------------------------------------------------------

Segy::Segy()
{
    m_textRaw = Buffer::instance(TextHeaderBytes);
    m_textAscii = Buffer::instance(TextHeaderBytes);
    m_binaryHeader = Buffer::instance(BinaryHeaderBytes);
    m_traceHeader = Buffer::instance(TraceHeaderBytes);
    m_headerTable = Table::instance("Header", 0);
    error("File name not set", false);
}

Segy::~Segy()
{
    clearall();
}

std::shared_ptr<Segy> Segy::instance()
{
    return std::make_shared<Segy>();
}

bool Segy::fileOkay()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_opened;
}

int64_t Segy::traceCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_opened ? m_traceCount : 0;
}

void Segy::clearall()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_opened = false;
    m_traceCount = 0;
    m_headerValues.clear();
    if (m_headerTable)
        m_headerTable->rows_clear();
    m_errorText.clear();
    m_fileName.clear();
    m_fileSize = 0;
    m_samplesPerTrace = 0;
    m_sampleArray.reset();
    m_extendedHeaders = 0;
    m_firstTraceByte = FileHeaderBytes;
    m_revision2 = false;
    m_traceHeaderExtensions = 0;
    m_traceHeaderLength = TraceHeaderBytes;
    m_trailerRecords = 0;
    m_variableTextRecords = -1;
    m_layoutError.clear();
    m_cutTraceBytes = 0;
}

void Segy::error(const std::string& message, bool report)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    clearall();
    m_errorText = message;
    if (report)
        Errors::handle(message, __LINE__, kSource);
}

// ---- opening -------------------------------------------------------------------------------------

void Segy::setFileName(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    clearall();
    m_fileName = path;

    InputFile file(path);
    if (!file.ok()) {
        Errors::handle("fptr == 0", __LINE__, kSource);
        return;
    }
    // Asked for against writers in other processes; on a read-only descriptor the request fails
    // harmlessly, and field media are often read-only, so the outcome is not checked.
    const int fd = fileno(file.get());
    const bool locked = lockf(fd, F_TLOCK, 0) == 0;
    auto unlock = [&]() {
        if (locked)
            lockf(fd, F_ULOCK, 0);
    };

    fseeko(file.get(), 0, SEEK_END);
    const int64_t size = static_cast<int64_t>(ftello(file.get()));
    if (size <= FileHeaderBytes) {
        unlock();
        std::cout << "Segy::setFileName ERROR " << path << std::endl;
        Errors::handle("File too short", __LINE__, kSource);
        return;
    }
    m_textAscii->setMinimumLength(TextHeaderBytes);
    if (!file.seek(0) || !file.read(m_textAscii->m_array, TextHeaderBytes)) {
        unlock();
        Errors::handle("Failed to read EBCDIC", __LINE__, kSource);
        return;
    }
    m_textRaw->setMinimumLength(TextHeaderBytes);
    std::memcpy(m_textRaw->m_array, m_textAscii->m_array, TextHeaderBytes);
    m_textAscii->convertFromEbcdicToAscii();

    m_binaryHeader->setMinimumLength(BinaryHeaderBytes);
    if (!file.read(m_binaryHeader->m_array, BinaryHeaderBytes)) {
        unlock();
        Errors::handle("Failed to read 400 file header bytes", __LINE__, kSource);
        return;
    }
    m_fileSize = size;

    // Revision 2 moves the traces with words that older files may hold anything in, so they are
    // read only in files marked as revision 2. The marks read alike in both byte orders.
    const unsigned char* binary = m_binaryHeader->m_array;
    const int wordOrder = byteOrderFromWord();
    m_revision2 = binary[RevisionOffset] >= 2 || wordOrder >= 0;
    if (m_revision2 && binary[ExtendedHeaderCountOffset] == 0xFF && binary[ExtendedHeaderCountOffset + 1] == 0xFF)
        m_variableTextRecords = countVariableTextRecords(file.get());
    unlock();

    if (wordOrder >= 0) {
        m_swap = wordOrder == 1;
        if (!checkHeader()) {
            error("Failed to correctly parse header bytes", true);
            return;
        }
    } else {
        m_swap = true;
        if (!checkHeader()) {
            m_swap = false;
            if (!checkHeader()) {
                error("Failed to correctly parse header bytes", true);
                return;
            }
        }
    }
    // The header test accepts 1..9 (and the codes of revision 2 in a file marked so) because the
    // byte order rests on it; only the encodings that can be decoded open, so no trace is read at
    // a wrong position or as silent zeros.
    if (m_formatCode == 4 || m_formatCode == 6 || m_formatCode == 7 || m_formatCode == 9
        || revision2OnlyFormat(m_formatCode)) {
        error("Unsupported sample format " + std::to_string(m_formatCode), true);
        return;
    }
    if (m_extendedHeaders < 0 || m_firstTraceByte >= m_fileSize) {
        error("Bad count of extended textual headers " + std::to_string(m_extendedHeaders), true);
        return;
    }
    if (m_revision2) {
        const std::string layoutError = revision2LayoutError(file.get());
        if (!layoutError.empty()) {
            error(layoutError, true);
            return;
        }
    }
    m_opened = true;
    if (m_cutTraceBytes > 0)
        Errors::handle(cutTraceText(), __LINE__, kSource);
}

std::string Segy::cutTraceText() const
{
    if (m_cutTraceBytes <= 0)
        return {};
    return "file ends inside trace " + std::to_string(m_traceCount + 1) + ": " + std::to_string(m_cutTraceBytes)
           + " of " + std::to_string(m_bytesPerTrace) + " bytes";
}

std::string Segy::cutTraceReport() const
{
    if (m_cutTraceBytes <= 0)
        return {};
    const std::string read = m_traceCount == 1 ? "the one whole trace before it is read"
                                               : "the " + std::to_string(m_traceCount) + " whole traces before it are read";
    return m_fileName + " is cut short: " + cutTraceText() + "; " + read + ", the " + std::to_string(m_cutTraceBytes)
           + " bytes of trace " + std::to_string(m_traceCount + 1) + " are not";
}

int Segy::byteOrderFromWord() const
{
    const unsigned char* word = m_binaryHeader->m_array + ByteOrderOffset;
    if (word[0] == 1 && word[1] == 2 && word[2] == 3 && word[3] == 4)
        return 1;
    if (word[0] == 4 && word[1] == 3 && word[2] == 2 && word[3] == 1)
        return 0;
    return -1;
}

int32_t Segy::countVariableTextRecords(std::FILE* file)
{
    unsigned char record[16];
    int32_t records = 0;
    for (int64_t at = FileHeaderBytes; at + TextHeaderBytes <= m_fileSize && records < std::numeric_limits<int32_t>::max();
         at += TextHeaderBytes) {
        if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0 || std::fread(record, 1, 16, file) != 16)
            return -1;
        ++records;
        if (opensWithEndText(record, 16))
            return records;
        // Extended textual records may be EBCDIC or ASCII.
        for (unsigned char& c : record)
            c = Buffer::ASCII_From_EBCDIC[c];
        if (opensWithEndText(record, 16))
            return records;
    }
    return -1;
}

std::string Segy::revision2LayoutError(std::FILE* file)
{
    if (!m_layoutError.empty())
        return m_layoutError;
    // Every trace must carry as many extensions as the binary header says, or the records
    // would be cut at the wrong places; the first trace's own count tells. Writers that leave
    // that word 0 state nothing, so the binary header's count stands.
    if (m_traceHeaderExtensions > 0 && m_traceCount > 0) {
        unsigned char count[2];
        if (fseeko(file, static_cast<off_t>(m_firstTraceByte + TraceHeaderBytes + 156), SEEK_SET) != 0
            || std::fread(count, 1, 2, file) != 2)
            return "Failed to read the first trace header extension";
        const int32_t perTrace = m_swap ? (count[0] << 8) | count[1] : (count[1] << 8) | count[0];
        if (perTrace != 0 && perTrace != m_traceHeaderExtensions)
            return "Variable trace header extensions are not supported";
    }
    return {};
}

void Segy::addHeader(const std::string& description, int byte, int length)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_headerValues.push_back(
        std::make_shared<SegyHeaderValue>(description, static_cast<uint32_t>(std::max(byte, 0)), length, m_binaryHeader));
}

void Segy::settleExtensionCount(int64_t dataBytes)
{
    // Some writers keep the count in the first 16-bit word of the 32-bit field (the second word
    // zero), so the 32-bit reading is the count times 65536 and no trace fits. The 16-bit count
    // is taken only when it divides the data into whole traces exactly.
    const int32_t declared = m_traceHeaderExtensions;
    const int32_t shortCount = m_binaryHeader->getInt16(TraceExtensionsOffset);
    if (shortCount > 0 && shortCount != declared) {
        const int64_t perTrace = m_dataBytesPerTrace + TraceHeaderBytes * (1 + int64_t(shortCount));
        if (dataBytes >= perTrace && dataBytes % perTrace == 0) {
            std::cout << "Segy: trace header extensions " << declared << " read as the 16-bit count " << shortCount
                      << " in " << m_fileName << std::endl;
            m_traceHeaderExtensions = shortCount;
            m_traceHeaderLength = TraceHeaderBytes * (1 + int64_t(shortCount));
            m_bytesPerTrace = perTrace;
            return;
        }
    }
    m_layoutError = "Bad count of trace header extensions " + std::to_string(declared) + ": a file of "
                    + std::to_string(m_fileSize) + " bytes holds no whole trace";
}

bool Segy::checkHeader()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_headerValues.clear();
    m_textAscii->m_swap = m_swap;
    m_binaryHeader->m_swap = m_swap;
    m_traceHeader->m_swap = m_swap;

    addHeader("Job ID", 0, 4);
    addHeader("Line number", 4, 4);
    addHeader("Reel number", 8, 4);
    addHeader("Traces per ensemble", 12, 2);
    addHeader("Sample interval (micro)", 16, 2);
    addHeader("Samples per trace", 20, 2);
    addHeader("Format code", 24, 2);
    addHeader("Sorting code", 28, 2);
    addHeader("Units", 54, 2);

    // The count is an unsigned word: 32768..65535 samples are valid traces, not header-only ones.
    m_samplesPerTrace = m_binaryHeader->getUnsignedInt16(20);
    m_formatCode = m_binaryHeader->getInt16(uint64_t(24));
    m_sampleInterval = static_cast<float>(m_binaryHeader->getInt16(uint64_t(16))) / 1000.0f;
    if (m_sampleInterval < 0.0f)
        m_sampleInterval = static_cast<float>(m_binaryHeader->getUnsignedInt16(16)) / 1000.0f;
    m_units = m_binaryHeader->getInt16(uint64_t(54));

    if ((m_formatCode < 1 || m_formatCode > 9) && !(m_revision2 && revision2OnlyFormat(m_formatCode)))
        return false;

    m_bytesPerSample = m_formatCode == 3 ? 2 : (m_formatCode == 8 ? 1 : 4);
    m_layoutError.clear();
    m_traceHeaderExtensions = 0;
    m_trailerRecords = 0;
    uint64_t firstTrace = 0;
    if (m_revision2) {
        const auto extendedSamples = static_cast<uint32_t>(m_binaryHeader->getInt32(ExtendedSamplesOffset));
        // One trace's samples can be no longer than the file: the count sizes the work buffers.
        if (extendedSamples > 0 && int64_t(extendedSamples) * m_bytesPerSample > m_fileSize)
            m_layoutError = "Bad samples per trace " + std::to_string(extendedSamples);
        else if (extendedSamples > 0)
            m_samplesPerTrace = static_cast<int32_t>(extendedSamples);
        const double extendedInterval = m_binaryHeader->getDouble(ExtendedIntervalOffset);
        if (std::isfinite(extendedInterval) && extendedInterval > 0.0)
            m_sampleInterval = static_cast<float>(extendedInterval / 1000.0);
        m_traceHeaderExtensions = m_binaryHeader->getInt32(TraceExtensionsOffset);
        m_trailerRecords = m_binaryHeader->getInt32(TrailerCountOffset);
        firstTrace = static_cast<uint64_t>(m_binaryHeader->getInt64(FirstTraceOffset));
    }

    m_dataBytesPerTrace = int64_t(m_samplesPerTrace) * m_bytesPerSample;
    if (m_samplesPerTrace > 0) {
        m_sampleArray = Array_Float_1D::instance(static_cast<uint64_t>(m_samplesPerTrace));
        m_traceData = Buffer::instance(static_cast<uint64_t>(m_dataBytesPerTrace));
        m_traceData->m_swap = m_swap;
    } else {
        m_traceData.reset();
    }
    m_traceHeaderLength = TraceHeaderBytes * (1 + int64_t(std::max(m_traceHeaderExtensions, 0)));
    m_bytesPerTrace = m_dataBytesPerTrace + m_traceHeaderLength;

    m_extendedHeaders = m_binaryHeader->getInt16(ExtendedHeaderCountOffset);
    if (m_revision2 && m_extendedHeaders == -1 && m_variableTextRecords >= 0)
        m_extendedHeaders = m_variableTextRecords;
    m_firstTraceByte = FileHeaderBytes + TextHeaderBytes * std::max<int64_t>(m_extendedHeaders, 0);
    int64_t traceEnd = m_fileSize;
    if (m_revision2 && m_layoutError.empty()) {
        if (m_traceHeaderExtensions < 0) {
            m_layoutError = "Bad count of trace header extensions " + std::to_string(m_traceHeaderExtensions);
        } else if (firstTrace != 0
                   && (firstTrace < static_cast<uint64_t>(m_firstTraceByte) || firstTrace >= static_cast<uint64_t>(m_fileSize))) {
            m_layoutError = "Bad first trace offset " + std::to_string(firstTrace);
        } else {
            if (firstTrace != 0)
                m_firstTraceByte = static_cast<int64_t>(firstTrace);
            // The trailer records close the file; they hold no traces.
            const int64_t trailerBytes = TextHeaderBytes * int64_t(m_trailerRecords);
            if (m_trailerRecords < 0 || trailerBytes > m_fileSize - m_firstTraceByte)
                m_layoutError = "Bad count of data trailers " + std::to_string(m_trailerRecords);
            else
                traceEnd = m_fileSize - trailerBytes;
        }
    }
    const int64_t dataBytes = std::max<int64_t>(traceEnd - m_firstTraceByte, 0);
    if (m_revision2 && m_layoutError.empty() && m_traceHeaderExtensions > 0 && dataBytes < m_bytesPerTrace)
        settleExtensionCount(dataBytes);
    m_traceCount = dataBytes / m_bytesPerTrace;
    // A cut copy keeps its whole traces; the part of the last one is left out and said once.
    m_cutTraceBytes = m_layoutError.empty() && m_traceCount > 0 ? dataBytes % m_bytesPerTrace : 0;

    m_headerTable->rows_clear();
    const auto description = static_cast<size_t>(m_headerTable->column_index("Description", DataType::Text));
    const auto byte = static_cast<size_t>(m_headerTable->column_index("Byte", DataType::Text));
    const auto value = static_cast<size_t>(m_headerTable->column_index("Value", DataType::Text));
    for (const auto& header : m_headerValues) {
        const auto row = static_cast<size_t>(m_headerTable->row_add());
        m_headerTable->putString(row, description, header->m_description);
        m_headerTable->putString(row, byte, std::to_string(header->m_byte + 1));
        m_headerTable->putString(row, value, std::to_string(header->m_value));
    }
    return true;
}

std::vector<std::string> Segy::ebcdicStringList()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::string> lines;
    if (!m_opened || m_fileName.empty())
        return lines;
    for (int line = 0; line < 40; ++line) {
        const char* start = reinterpret_cast<const char*>(m_textAscii->m_array) + line * 80;
        lines.emplace_back(start, strnlen(start, 80));
    }
    return lines;
}

// ---- decoding ------------------------------------------------------------------------------------

float Segy::ibmAt(const std::shared_ptr<Buffer>& buffer, uint64_t position)
{
    if (m_swap)
        return buffer->getFloatIBM(position);
    // A little-endian file holds its IBM words least significant byte first.
    buffer->setMinimumLength_expand(position + 4);
    uint32_t word;
    std::memcpy(&word, buffer->m_array + position, 4);
    return Buffer::floatFromIBM(word);
}

void Segy::decodeSamples(const unsigned char* bytes, float* out)
{
    const int32_t n = m_samplesPerTrace;
    // Bytes of one trace in the file's byte order; the words are read through a scratch buffer
    // that carries that order.
    Buffer& data = *m_traceData;
    if (bytes != data.m_array && m_formatCode != 1 && m_formatCode != 5 && m_formatCode != 8)
        std::memcpy(data.m_array, bytes, static_cast<size_t>(m_dataBytesPerTrace));
    switch (m_formatCode) {
    case 1:
        // A little-endian file is little-endian throughout, its IBM words included.
        Buffer::decodeFloatIBM(bytes, out, n, m_swap);
        break;
    case 2:
        for (int32_t k = 0; k < n; ++k)
            out[k] = static_cast<float>(data.getInt32(uint64_t(4) * k));
        break;
    case 3:
        for (int32_t k = 0; k < n; ++k)
            out[k] = static_cast<float>(data.getInt16(uint64_t(2) * k));
        break;
    case 5:
        Buffer::decodeFloatIEEE(bytes, out, n, m_swap);
        break;
    case 8:
        for (int32_t k = 0; k < n; ++k)
            out[k] = static_cast<float>(static_cast<int8_t>(bytes[k]));
        break;
    default:
        std::fill_n(out, n, 0.0f);
        break;
    }
}

void Segy::populateTraceData(const std::shared_ptr<Trace>& trace, bool)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!trace || m_samplesPerTrace <= 0 || !m_traceData || !m_sampleArray)
        return;
    decodeTrace(*trace, m_traceData->m_array, nullptr);
}

void Segy::decodeTrace(Trace& trace, const unsigned char* bytes, const SegyDictionary* map)
{
    const auto n = static_cast<uint64_t>(m_samplesPerTrace);
    if (trace.m_samples && trace.m_samples->m_length == n) {
        // A trace of the right length (a reused spare, or one made with the file's count) takes
        // the samples in place.
        decodeSamples(bytes, trace.m_samples->m_data);
        trace.m_samples->m_rangeStale = true;
    } else {
        decodeSamples(bytes, m_sampleArray->m_data);
        trace.insertArray(static_cast<unsigned long>(n), m_sampleArray->m_data, true);
    }
    // The header of this trace is in m_traceHeader on every path that decodes.
    trace.m_initialTime0 = static_cast<float>(SegyDictionary::firstSampleTime(map, *m_traceHeader));
    trace.m_sampleInterval = m_sampleInterval;
}

// ---- runs of traces ------------------------------------------------------------------------------

bool Segy::readBlocks(int64_t first, int64_t n, const std::function<void(int64_t, int64_t)>& visitor)
{
    const int64_t perSlice = std::max<int64_t>(1, MaxBlockBytes / m_bytesPerTrace);
    for (int64_t done = 0; done < n;) {
        const int64_t sliceCount = std::min(perSlice, n - done);
        const auto need = static_cast<uint64_t>(sliceCount * m_bytesPerTrace);
        if (!m_blockBuffer) {
            m_blockBuffer = Buffer::instance(need + 1000);
        } else if (m_blockBuffer->length() < need) {
            // Room to grow into, but never past the block bound for a slice that fits in it.
            const auto bound = std::max<uint64_t>(need, static_cast<uint64_t>(MaxBlockBytes));
            m_blockBuffer = Buffer::instance(std::min<uint64_t>(need + need / 2, bound));
        }
        const auto position = static_cast<uint64_t>(m_firstTraceByte + (first + done) * m_bytesPerTrace);
        if (!QuandorFileSystem::singleton().buffer_read_fill_buffer(m_fileName, position, need, m_blockBuffer, false))
            return false;
        visitor(first + done, sliceCount);
        done += sliceCount;
    }
    return true;
}

int Segy::sequentialEnsemble(const std::shared_ptr<Gather>& gather, const std::shared_ptr<SegyDictionary>& map,
                             bool readSamples, bool mapHeaders, int64_t first, int64_t count, bool)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather)
        return 0;
    // The traces stay in the list as spares, so a refilled gather allocates no new ones.
    gather->m_traceCount = 0;
    gather->m_time0 = 0.0f;
    gather->m_sampleInterval = m_sampleInterval;
    gather->m_sampleCount = m_samplesPerTrace;
    if (!m_opened || m_fileName.empty())
        return 0;
    const bool mapped = map && mapHeaders;
    if (mapped)
        map->prepHeaderConnectors(gather);

    first = std::max<int64_t>(first, 0);
    if (first >= m_traceCount || count <= 0)
        return 0;
    const int64_t n = std::min(count, m_traceCount - first);

    GatherDictionary& dictionary = *gather->m_dictionary;
    const int32_t traceNumberSlot = dictionary.index(WG::Trace, WG::TraceNumber, DataType::Int32);
    const int32_t indexSlot = dictionary.index(WG::Trace, WG::IndexInFile, DataType::Int32);
    const bool decode = readSamples && m_traceData && m_samplesPerTrace > 0;

    const bool ok = readBlocks(first, n, [&](int64_t sliceFirst, int64_t sliceCount) {
        const unsigned char* bytes = m_blockBuffer->m_array;
        for (int64_t j = 0; j < sliceCount; ++j, bytes += m_bytesPerTrace) {
            std::shared_ptr<Trace> trace = nextTrace(*gather, !decode);
            std::memcpy(m_traceHeader->m_array, bytes, TraceHeaderBytes);
            if (mapped)
                map->populateHeaderData(trace, m_traceHeader, false);
            trace->putHeader_Int64(traceNumberSlot, sliceFirst + j - first + 1);
            trace->putHeader_Int64(indexSlot, sliceFirst + j);
            if (decode)
                decodeTrace(*trace, bytes + m_traceHeaderLength, map.get());
        }
    });
    if (!ok) {
        gather->m_traceCount = 0;
        return 0;
    }
    // A gather whose traces share one time zero has it as its own.
    if (decode && gather->traceCount() > 0)
        gather->m_time0 = gather->getTrace(0, false)->m_initialTime0;
    return gather->traceCount();
}

std::shared_ptr<Buffer> Segy::traceHeader(int64_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto gather = Gather::instance();
    if (sequentialEnsemble(gather, nullptr, false, false, index, 1, false) < 1 || !m_traceHeader)
        return nullptr;
    return m_traceHeader->clone();
}

void Segy::populateEnsemble(const std::shared_ptr<Gather>& gather, const std::shared_ptr<SegyDictionary>& map)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather || !map)
        return;
    gather->m_time0 = 0.0f;
    gather->m_sampleInterval = m_sampleInterval;
    gather->m_sampleCount = m_samplesPerTrace;
    map->prepHeaderConnectors(gather);
    if (m_samplesPerTrace <= 0 || !m_opened || !m_traceData)
        return;
    if (!gather->m_dictionary->exists(WG::Trace, WG::IndexInFile)) {
        Errors::handle("exists(WG::Trace, WG::IndexinFile()) == false", __LINE__, kSource);
        return;
    }
    const int32_t indexSlot = gather->m_dictionary->index_if_exists(WG::Trace, WG::IndexInFile);
    readGatherTraces(gather, indexSlot, {}, [&](const std::shared_ptr<Trace>& trace) {
        if (m_sampleArray)
            decodeTrace(*trace, m_traceData->m_array, map.get());
        map->populateHeaderData(trace, m_traceHeader, false);
    });
    if (gather->traceCount() > 0)
        gather->m_time0 = gather->getTrace(0, false)->m_initialTime0;
}

void Segy::populateEnsemble(const std::shared_ptr<Gather>& gather, int fileID)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather || !gather->m_dictionary->exists(WG::Trace, WG::FileID)
        || !gather->m_dictionary->exists(WG::Trace, WG::IndexInFile))
        return;
    gather->m_time0 = 0.0f;
    gather->m_sampleInterval = m_sampleInterval;
    gather->m_sampleCount = m_samplesPerTrace;
    if (m_samplesPerTrace <= 0 || !m_opened || !m_traceData)
        return;
    const int32_t fileSlot = gather->m_dictionary->index_if_exists(WG::Trace, WG::FileID);
    const int32_t indexSlot = gather->m_dictionary->index_if_exists(WG::Trace, WG::IndexInFile);
    readGatherTraces(
        gather, indexSlot, [&](Trace& trace) { return trace.getHeader_Int32(fileSlot) == fileID; },
        [&](const std::shared_ptr<Trace>& trace) { populateTraceData(trace, false); });
}

bool Segy::readGatherTraces(const std::shared_ptr<Gather>& gather, int32_t indexSlot,
                            const std::function<bool(Trace&)>& accept,
                            const std::function<void(const std::shared_ptr<Trace>&)>& use)
{
    InputFile file(m_fileName);
    if (!file.ok()) {
        Errors::handle("fptr == 0", __LINE__, kSource);
        return false;
    }
    for (int i = 0; i < gather->traceCount(); ++i) {
        const std::shared_ptr<Trace>& trace = gather->m_traceList[static_cast<size_t>(i)];
        if (accept && !accept(*trace))
            continue;
        const int64_t index = trace->getHeader_Int64(indexSlot);
        const int64_t position = m_firstTraceByte + index * m_bytesPerTrace;
        if (index < 0 || index >= m_traceCount || !file.seek(position))
            continue;
        if (!file.read(m_traceHeader->m_array, TraceHeaderBytes))
            continue;
        // The header extensions between the standard header and the samples are not decoded.
        if (m_traceHeaderLength > TraceHeaderBytes && !file.seek(position + m_traceHeaderLength))
            continue;
        if (!file.read(m_traceData->m_array, static_cast<uint64_t>(m_dataBytesPerTrace)))
            continue;
        use(trace);
    }
    return true;
}

int Segy::fillBuffer(const std::shared_ptr<Buffer>& buffer, int first, int count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!buffer) {
        Errors::handle("buffer.get() == nullptr", __LINE__, kSource);
        return 0;
    }
    const int64_t start = std::max(first, 0);
    int64_t n = std::max(count, 1);
    if (start + n - 1 >= m_traceCount)
        n = m_traceCount - start;
    if (n <= 0 || !m_opened)
        return 0;
    InputFile file(m_fileName);
    if (!file.ok()) {
        Errors::handle("fptr == 0", __LINE__, kSource);
        return 0;
    }
    if (!file.seek(m_firstTraceByte + start * m_bytesPerTrace)) {
        Errors::handle("", __LINE__, kSource);
        return 0;
    }
    const auto bytes = static_cast<uint64_t>(n * m_bytesPerTrace);
    buffer->setMinimumLength(bytes);
    if (!file.read(buffer->m_array, bytes)) {
        Errors::handle("bad read", __LINE__, kSource);
        return 0;
    }
    return static_cast<int>(n);
}

// ---- listings ------------------------------------------------------------------------------------

void Segy::rangetable_create(int64_t count, const std::atomic<bool>* stop)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_rangeInt16 = Table::instance("RangeTable_Int16", 239);
    m_rangeInt32 = Table::instance("RangeTable_Int32", 237);
    m_rangeFloatIBM = Table::instance("RangeTable_FloatIBM", 237);
    m_rangeFloatIEEE = Table::instance("RangeTable_FloatIEEE", 237);
    const std::pair<std::shared_ptr<Table>, int32_t> tables[] = {
        {m_rangeInt16, DataType::Int32}, {m_rangeInt32, DataType::Int32}, {m_rangeFloatIBM, DataType::Float64}, {m_rangeFloatIEEE, DataType::Float64}};
    for (const auto& [table, type] : tables) {
        const int64_t width = table == m_rangeInt16 ? 2 : 4;
        const auto bytes = static_cast<size_t>(table->column_index("Bytes", DataType::Text));
        table->column_index("Minimum", type);
        table->column_index("Maximum", type);
        for (uint64_t p = 0; p < table->row_count(); ++p)
            table->putString(p, bytes, byteRange(static_cast<int64_t>(p), width));
    }
    if (!m_opened || m_fileName.empty())
        return;
    InputFile file(m_fileName);
    if (!file.ok()) {
        Errors::handle("fptr == 0", __LINE__, kSource);
        return;
    }
    const int64_t n = std::min(count, m_traceCount);
    // Short traces are read whole, a block of them per read, and their headers taken where they
    // lie; long ones header by header, so that the scan never reads many times the header bytes.
    const bool wholeTraces = m_bytesPerTrace <= RangeScanWholeTraceBytes;
    const int64_t perRead = wholeTraces ? std::max<int64_t>(1, RangeScanBlockBytes / m_bytesPerTrace) : 1;
    const int64_t stride = wholeTraces ? m_bytesPerTrace : TraceHeaderBytes;
    std::vector<unsigned char> block(static_cast<size_t>(perRead * stride + HeaderRanges::Slack), 0);
    HeaderRanges ranges(m_swap);
    // The header of the last trace read stays in m_traceHeader, as the reads into it left it.
    const unsigned char* last = nullptr;
    const auto keepLast = [&] {
        if (last)
            std::memcpy(m_traceHeader->m_array, last, TraceHeaderBytes);
    };
    for (int64_t i = 0; i < n;) {
        const int64_t traces = std::min(perRead, n - i);
        const int64_t position = m_firstTraceByte + i * m_bytesPerTrace;
        const int64_t got = file.readAt(position, block.data(), wholeTraces ? traces * m_bytesPerTrace : TraceHeaderBytes);
        for (int64_t j = 0; j < traces; ++j, ++i) {
            if (stop && stop->load(std::memory_order_relaxed)) {
                keepLast();
                return;
            }
            if (i % 10000 == 0)
                std::cout << "Segy::rangetable_create " << i << " of " << n << std::endl;
            // A trace whose header the file does not hold whole is left out.
            if (j * stride + TraceHeaderBytes > got)
                continue;
            last = block.data() + j * stride;
            ranges.add(last);
        }
        keepLast();
        last = nullptr;
    }
    if (!ranges.any())
        return;
    ranges.write(*m_rangeInt16, *m_rangeInt32, *m_rangeFloatIBM, *m_rangeFloatIEEE);
}

std::shared_ptr<Table> Segy::rawTraceHeaders(int first, int count, int kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Header bytes per value of the kind.
    const int64_t width = kind == DataType::Int16
        ? 2
        : ((kind == DataType::Int32 || kind == DataType::FloatIEEE || kind == DataType::FloatIBM) ? 4 : 0);
    if (width == 0 || !m_opened)
        return Table::instance("Trace", 0);
    const int64_t rows = TraceHeaderBytes - width + 1;
    auto table = Table::instance("Trace", static_cast<size_t>(rows));
    const auto bytes = static_cast<size_t>(table->column_index("Bytes", DataType::Text));
    for (int64_t p = 0; p < rows; ++p)
        table->putString(static_cast<size_t>(p), bytes, byteRange(p, width));

    InputFile file(m_fileName);
    if (!file.ok()) {
        Errors::handle("fptr == 0", __LINE__, kSource);
        return table;
    }
    bool shortRead = false;
    // Only traces of the file: a huge count must not cost billions of empty turns.
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(int64_t(first) + count, m_traceCount);
    for (int64_t t = from; t < to; ++t) {
        if (!file.seek(m_firstTraceByte + t * m_bytesPerTrace))
            continue;
        if (!file.read(m_traceHeader->m_array, TraceHeaderBytes)) {
            shortRead = true;
            continue;
        }
        const auto column = static_cast<size_t>(table->column_index(std::to_string(t + 1), width == 2 || kind == DataType::Int32 ? DataType::Int32 : DataType::FloatIEEE));
        for (int64_t p = 0; p < rows; ++p) {
            const auto row = static_cast<size_t>(p);
            const auto at = static_cast<uint64_t>(p);
            switch (kind) {
            case DataType::Int32: table->putInt32(row, column, m_traceHeader->getInt32(at)); break;
            case DataType::Int16: table->putInt32(row, column, m_traceHeader->getInt16(at)); break;
            case DataType::FloatIEEE: table->putFloat(row, column, m_traceHeader->getFloatIEEE(at)); break;
            default: table->putFloat(row, column, ibmAt(m_traceHeader, at)); break;
            }
        }
    }
    // Once per listing, not once per trace.
    if (shortRead)
        Errors::handle("Failed to read bytes", __LINE__, kSource);
    return table;
}

// ---- background read and listeners ---------------------------------------------------------------

void Segy::thread_read()
{
    m_threadGather = Gather::instance();
    sequentialEnsemble(m_threadGather, m_threadDictionary, true, true, m_threadFirst, m_threadCount, false);
    if (!m_normalizeBlock)
        return;
    for (int i = 0; i < m_threadGather->traceCount(); ++i) {
        const auto& trace = m_threadGather->m_traceList[static_cast<size_t>(i)];
        if (trace->m_samples)
            trace->m_samples->rms();
    }
}

void Segy::broadcast()
{
    for (const auto& listener : m_listeners)
        if (listener)
            listener();
}

// ---- sort-information scan -----------------------------------------------------------------------

void Segy::generate_sort_information_prep(bool, std::shared_ptr<SegyDictionary> dictionary, bool extractGeometry)
{
    m_sortDictionary = std::move(dictionary);
    m_extractGeometry = extractGeometry;
    m_shotStart.clear();
    m_shotTraceCount.clear();
    m_stationStart.clear();
    m_stationTraceCount.clear();
    if (extractGeometry) {
        m_shotGeometry = GeometryExtraction::instance(WG::Shot);
        m_stationGeometry = GeometryExtraction::instance(WG::Station);
    }
}

void Segy::generate_sort_information()
{
    m_shotSorted = false;
    m_stationSorted = false;
    // Lists left from an earlier scan would break the ensemble count check of every shot.
    m_shotStart.clear();
    m_shotTraceCount.clear();
    m_stationStart.clear();
    m_stationTraceCount.clear();
    EnsembleOrder station(WG::Station, m_stationStart, m_stationTraceCount);
    EnsembleOrder shot(WG::Shot, m_shotStart, m_shotTraceCount);
    auto gather = Gather::instance();
    const int64_t traces = traceCount();
    bool complete = true;
    // The scan goes by blocks of SortBlockTraces traces: geometry is taken for every trace of a
    // block, and the scan ends after the block in which both orders broke. Each block is read in
    // pieces of at most SortBlockBytes, as the two-header scan reads, so that the block read and
    // the traces that take its headers (each holding a sample array) stay in the cache.
    int64_t piece = SortBlockTraces;
    int64_t fileEnd = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_bytesPerTrace > 0)
            piece = std::clamp<int64_t>(SortBlockBytes / m_bytesPerTrace, 1, SortBlockTraces);
        std::error_code error;
        const auto size = std::filesystem::file_size(m_fileName, error);
        if (!error)
            fileEnd = static_cast<int64_t>(size);
    }
    // Whether the file still holds the block whole; one it does not is read as one block, so that
    // its failure is met and reported as a read of the whole block.
    const auto holds = [&](int64_t first, int64_t count) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return fileEnd >= m_firstTraceByte + (first + count) * m_bytesPerTrace;
    };

    for (int64_t start = 0; start < traces && complete; start += SortBlockTraces) {
        const int64_t blockEnd = std::min(traces, start + SortBlockTraces);
        const int64_t step = holds(start, blockEnd - start) ? piece : SortBlockTraces;
        for (int64_t first = start; first < blockEnd; first += step) {
            const int n = sequentialEnsemble(gather, m_sortDictionary, false, true, first, std::min(step, blockEnd - first), false);
            if (n <= 0) {
                // The file layer has reported the failed read; lists of an unread part would lie.
                complete = false;
                break;
            }
            if (m_extractGeometry && m_shotGeometry && m_stationGeometry) {
                m_stationGeometry->addGather(gather, false);
                m_shotGeometry->addGather(gather, false);
                gather->computeOffsetAndAzimuth(false);
                m_stationGeometry->updateStatistics(gather);
                m_shotGeometry->updateStatistics(gather);
            }
            station.bind(*gather->m_dictionary);
            shot.bind(*gather->m_dictionary);
            for (int i = 0; i < n; ++i) {
                Trace& trace = *gather->m_traceList[static_cast<size_t>(i)];
                const int64_t fileIndex = first + i;
                if (station.m_holds && !station.visit(trace, fileIndex)) {
                    std::cout << "Segy::generate_sort_information ERROR "
                              << " start " << start << " keep_checking_stations " << 1 << " is_curr_station " << 0
                              << " current_station_counter " << station.m_ensemble << " list size "
                              << static_cast<int64_t>(m_stationStart.size()) - 1 << std::endl;
                    std::cout << "Segy::generate_sort_information ERROR "
                              << " file " << m_fileName << std::endl;
                }
                if (shot.m_holds)
                    Errors::ok(shot.visit(trace, fileIndex), "err", __LINE__, kSource);
            }
        }
        if (!station.m_holds && !shot.m_holds)
            break;
    }

    if (!complete) {
        station.m_holds = shot.m_holds = false;
        m_shotStart.clear();
        m_shotTraceCount.clear();
        m_stationStart.clear();
        m_stationTraceCount.clear();
    }
    // At least 11 traces per ensemble on average; a file without ensembles is sorted neither way.
    if (shot.m_holds && !m_shotStart.empty())
        m_shotSorted = traces / static_cast<int64_t>(m_shotStart.size()) > 10;
    if (station.m_holds && !m_stationStart.empty())
        m_stationSorted = traces / static_cast<int64_t>(m_stationStart.size()) > 10;
    if (!m_shotSorted && !m_stationSorted)
        std::cout << "Segy::generate_sort_information UNSORTED " << m_fileName << std::endl;

    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_blockBuffer.reset();
}

void Segy::generate_sort_two_headers(int byteA, int byteB)
{
    auto map = SegyDictionary::instance();
    map->add(WG::Trace, "head1", byteA, DataType::Int32, DataType::Int32, 0, 0);
    map->add(WG::Trace, "head2", byteB, DataType::Int32, DataType::Int32, 0, 0);
    m_twoHeaderStart.clear();
    int64_t previous1 = -9999999;
    int64_t previous2 = -999996699;
    auto gather = Gather::instance();
    const int64_t traces = traceCount();
    int64_t block = TwoHeaderBlockTraces;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_bytesPerTrace > 0)
            block = std::clamp<int64_t>(TwoHeaderBlockBytes / m_bytesPerTrace, 1, TwoHeaderBlockTraces);
    }
    for (int64_t start = 0; start < traces; start += block) {
        const int n = sequentialEnsemble(gather, map, false, true, start, block, false);
        if (n <= 0)
            break;
        const int32_t slot1 = gather->m_dictionary->index_if_exists(WG::Trace, "head1");
        const int32_t slot2 = gather->m_dictionary->index_if_exists(WG::Trace, "head2");
        for (int i = 0; i < n; ++i) {
            Trace& trace = *gather->m_traceList[static_cast<size_t>(i)];
            const int64_t value1 = trace.getHeader_Int32(slot1);
            const int64_t value2 = trace.getHeader_Int32(slot2);
            if (value1 == previous1 && value2 == previous2)
                continue;
            m_twoHeaderStart.push_back(start + i);
            std::cout << "Segy::generate_sort_two_headers " << " off " << start + i << " curr1 " << value1 << " curr2 "
                      << value2 << std::endl;
            previous1 = value1;
            previous2 = value2;
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_blockBuffer.reset();
}

// ---- NumPy export --------------------------------------------------------------------------------

void Segy::export_numpz(std::shared_ptr<SegyDictionary> dictionary)
{
    generate_sort_information_prep(true, dictionary, true);
    generate_sort_information();

    // The outputs stay beside the input: its file name up to the first dot, in its own folder.
    const std::filesystem::path input(m_fileName);
    std::vector<std::string> tokens;
    Tools_Strings::splitChar(input.filename().string(), tokens, '.');
    const std::string stem = tokens.empty() ? input.filename().string() : tokens.front();
    const std::string base = (input.parent_path() / stem).string();
    const std::string csvPath = base + ".csv";
    auto archivePath = [&](int32_t n) { return base + "_" + std::to_string(n) + ".npz"; };
    // An archive whose header columns differ from those in "<base>.csv" gets a CSV of its own.
    auto archiveCsvPath = [&](int32_t n) { return base + "_" + std::to_string(n) + ".csv"; };
    auto isInput = [&](const std::string& path) { return outputIsInput(path); };

    const bool stationPass = m_stationSorted && !m_stationStart.empty();
    const size_t shotEnsembles = m_shotSorted ? std::min<size_t>(m_shotStart.size(), 20000000) : 0;

    // Every output the export can name is checked against the input before anything is written:
    // the archives follow the roll-over of the ensembles' trace counts.
    bool stopped = false;
    if (stationPass || m_shotSorted) {
        int32_t archives = 0;
        int64_t traces = 0;
        auto count = [&](const std::vector<int64_t>& counts, size_t ensembles) {
            for (size_t i = 0; i < ensembles; ++i) {
                if (traces == 0)
                    ++archives;
                traces += counts[i];
                if (traces > m_numpzTraceLimit)
                    traces = 0;
            }
            traces = 0;
        };
        if (stationPass)
            count(m_stationTraceCount, m_stationStart.size());
        count(m_shotTraceCount, shotEnsembles);
        bool clash = isInput(csvPath);
        for (int32_t n = 1; n <= archives && !clash; ++n)
            clash = isInput(archivePath(n)) || isInput(archiveCsvPath(n));
        if (clash) {
            Errors::handle("export_numpz would overwrite its input " + m_fileName, __LINE__, kSource);
            stopped = true;
        }
    }

    std::shared_ptr<CreateNumpz> writer;
    int32_t archive = 1;
    bool newArchiveDue = true;
    int64_t running = 0;
    std::vector<std::string> baseColumns; // what "<base>.csv" describes, once written

    auto pass = [&](const std::vector<int64_t>& starts, const std::vector<int64_t>& counts, size_t ensembles,
                    const std::string& table, const std::string& idColumn, bool shotPass) {
        int64_t exported = 0;
        for (size_t i = 0; i < ensembles && !stopped; ++i) {
            auto gather = Gather::instance();
            sequentialEnsemble(gather, dictionary, true, true, starts[i], counts[i], false);
            gather->computeOffsetAndAzimuth(false);
            const long id = static_cast<long>(i) + 1000;
            gather->setHeaderInt64(table, idColumn, id, 0);
            if (newArchiveDue) {
                // The station pass adds Station/StationID where the shot pass adds Shot/ShotID, so
                // the archives of the two passes can hold different header columns.
                const auto columns = CreateNumpz::csvLines(gather);
                const bool shared = archive == 1 || columns == baseColumns;
                const std::string path = archivePath(archive);
                const std::string csv = shared ? csvPath : archiveCsvPath(archive);
                if (isInput(path) || isInput(csv)) {
                    Errors::handle("export_numpz would overwrite its input " + m_fileName, __LINE__, kSource);
                    stopped = true;
                    break;
                }
                writer = std::make_shared<CreateNumpz>(path, csv, gather, id);
                if (archive == 1)
                    baseColumns = columns;
                newArchiveDue = false;
            } else {
                writer->append(gather, true, id);
            }
            // The writer has reported its failure once; nothing more is written.
            if (writer->failed()) {
                stopped = true;
                break;
            }
            running += gather->traceCount();
            exported += gather->traceCount();
            if (running > m_numpzTraceLimit) {
                if (!writer->done())
                    stopped = true;
                ++archive;
                running = 0;
                newArchiveDue = true;
            }
            if (i % 100 == 0) {
                std::cout << "Segy::export_numpz" << " " << i << " of " << ensembles;
                if (shotPass)
                    std::cout << "   nt  " << exported << "   TotalTraces  " << writer->m_totalTraces
                              << "   TotalSamples  " << writer->m_totalSamples;
                std::cout << std::endl;
            }
        }
        // Every archive is closed with its index arrays, and the next pass starts an archive of its own.
        if (!stopped && running > 0) {
            if (!writer->done())
                stopped = true;
            ++archive;
            running = 0;
            newArchiveDue = true;
        }
    };

    if (stationPass && !stopped)
        pass(m_stationStart, m_stationTraceCount, m_stationStart.size(), WG::Station, WG::StationID, false);
    if (m_shotSorted && !stopped)
        pass(m_shotStart, m_shotTraceCount, shotEnsembles, WG::Shot, WG::ShotID, true);
    std::cout << "Segy::export_numpz finished " << std::endl;
}

} // namespace Velmora

// ---- subsets ---------------------------------------------------------------------------------------

namespace Velmora {

namespace {

constexpr int64_t kSubsetBlockTraces = 50000;

// One locked write of the bytes to the file opened in the given mode; false when any step failed.
bool writeLocked(const std::string& path, const char* mode, const unsigned char* bytes, size_t count)
{
    FILE* file = std::fopen(path.c_str(), mode);
    if (!file)
        return false;
    const int fd = fileno(file);
    const bool locked = lockf(fd, F_LOCK, 0) == 0;
    bool ok = count == 0 || std::fwrite(bytes, 1, count, file) == count;
    ok = std::fflush(file) == 0 && ok;
    if (locked)
        lockf(fd, F_ULOCK, 0);
    return std::fclose(file) == 0 && ok && locked;
}

} // namespace

bool Segy::outputIsInput(const std::string& path) const
{
    if (m_fileName.empty())
        return false;
    std::error_code ec;
    return std::filesystem::equivalent(path, m_fileName, ec);
}

void Segy::writeSubset(const std::string& path, const char* label,
                       const std::function<void(const unsigned char*, int64_t, int64_t, std::vector<char>&)>& keep)
{
    if (outputIsInput(path)) {
        Errors::handle(std::string(label) + " would overwrite its input " + m_fileName, __LINE__, kSource);
        return;
    }
    // Every byte before trace 0: textual, binary and extended textual headers as read.
    std::vector<unsigned char> head(static_cast<size_t>(std::max<int64_t>(m_firstTraceByte, 0)));
    {
        InputFile input(m_fileName);
        if (!input.ok() || !input.read(head.data(), head.size())) {
            Errors::handle(std::string(label) + " cannot read the headers of " + m_fileName, __LINE__, kSource);
            return;
        }
    }
    if (!writeLocked(path, "wb", head.data(), head.size())) {
        Errors::handle(std::string(label) + " cannot write " + path, __LINE__, kSource);
        return;
    }

    int64_t tracesRead = 0;
    int64_t totalValid = 0;
    bool failed = false;
    std::vector<unsigned char> out;
    std::vector<char> kept;
    for (int64_t start = 0; start < m_traceCount && !failed; start += kSubsetBlockTraces) {
        const int64_t n = std::min(kSubsetBlockTraces, m_traceCount - start);
        // The block is read in slices of at most MaxBlockBytes, each appended on its own, so the
        // output buffer never outgrows the reader's block buffer.
        const bool ok = readBlocks(start, n, [&](int64_t sliceFirst, int64_t sliceCount) {
            if (failed)
                return;
            const unsigned char* bytes = m_blockBuffer->m_array;
            kept.assign(static_cast<size_t>(sliceCount), 0);
            keep(bytes, sliceFirst, sliceCount, kept);
            out.clear();
            for (int64_t j = 0; j < sliceCount; ++j) {
                if (!kept[static_cast<size_t>(j)])
                    continue;
                const unsigned char* trace = bytes + j * m_bytesPerTrace;
                out.insert(out.end(), trace, trace + m_bytesPerTrace);
                ++totalValid;
            }
            tracesRead += sliceCount;
            if (!out.empty() && !writeLocked(path, "ab", out.data(), out.size())) {
                Errors::handle(std::string(label) + " cannot write " + path, __LINE__, kSource);
                failed = true;
            }
        });
        if (!ok) {
            Errors::handle(std::string(label) + " bad read " + m_fileName, __LINE__, kSource);
            break;
        }
        std::cout << label << " traceIndex " << start + kSubsetBlockTraces << "  totalValid " << totalValid << "\n";
    }
    std::cout << label << " tracesRead " << tracesRead << "\n" << label << " totalValid " << totalValid << std::endl;
}

void Segy::createFilteredSubset(const std::string& path, int byteOffset, int minimum, int maximum)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_opened || m_fileName.empty())
        return;
    if (byteOffset < 0 || byteOffset > TraceHeaderBytes - 4) {
        Errors::handle("Segy::createFilteredSubset byte offset outside 0 to 236: " + std::to_string(byteOffset),
                       __LINE__, kSource);
        return;
    }
    const bool bigEndian = m_swap;
    writeSubset(path, "Segy::createFilteredSubset",
                [&](const unsigned char* bytes, int64_t, int64_t count, std::vector<char>& kept) {
                    for (int64_t j = 0; j < count; ++j) {
                        const unsigned char* w = bytes + j * m_bytesPerTrace + byteOffset;
                        const uint32_t u = bigEndian ? (uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 |
                                                        uint32_t(w[2]) << 8 | uint32_t(w[3]))
                                                     : (uint32_t(w[3]) << 24 | uint32_t(w[2]) << 16 |
                                                        uint32_t(w[1]) << 8 | uint32_t(w[0]));
                        const auto value = static_cast<int32_t>(u);
                        kept[static_cast<size_t>(j)] = value >= minimum && value <= maximum;
                    }
                });
}

void Segy::createSubsetUsingPolygon(std::shared_ptr<SegyDictionary> dictionary, const std::string& path,
                                    std::shared_ptr<Polygon> polygon)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_opened || m_fileName.empty())
        return;
    if (!polygon || polygon->size() < 3 || !dictionary || !dictionary->hasPreStackEntries())
        return;
    const int64_t perSlice = std::max<int64_t>(1, MaxBlockBytes / m_bytesPerTrace);
    std::cout << "Segy::createSubsetUsingPolygon  bytesPerTrace " << m_bytesPerTrace << "\n"
              << "Segy::createSubsetUsingPolygon  buffSize "
              << std::min(kSubsetBlockTraces, perSlice) * m_bytesPerTrace << "\n";

    auto gather = Gather::instance();
    dictionary->prepHeaderConnectors(gather);
    GatherDictionary& names = *gather->m_dictionary;
    const int32_t shotX = names.index(WG::Shot, WG::Easting, DataType::Float64);
    const int32_t shotY = names.index(WG::Shot, WG::Northing, DataType::Float64);
    const int32_t stationX = names.index(WG::Station, WG::Easting, DataType::Float64);
    const int32_t stationY = names.index(WG::Station, WG::Northing, DataType::Float64);
    const std::shared_ptr<Trace> trace = gather->appendTrace();
    writeSubset(path, "Segy::createSubsetUsingPolygon",
                [&](const unsigned char* bytes, int64_t, int64_t count, std::vector<char>& kept) {
                    for (int64_t j = 0; j < count; ++j) {
                        resetSpare(*trace, *gather, false);
                        std::memcpy(m_traceHeader->m_array, bytes + j * m_bytesPerTrace, TraceHeaderBytes);
                        dictionary->populateHeaderData(trace, m_traceHeader, false);
                        kept[static_cast<size_t>(j)] =
                            polygon->contains(trace->getHeader_Double(shotX), trace->getHeader_Double(shotY)) &&
                            polygon->contains(trace->getHeader_Double(stationX), trace->getHeader_Double(stationY));
                    }
                });
}

// ---- trace block resampler -----------------------------------------------------------------------

void Segy::hdf5_read()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_blockSamples.clear();
    m_blockInt16.clear();
    m_blockGather = Gather::instance();
    sequentialEnsemble(m_blockGather, m_blockDictionary, true, true, m_blockStart, m_blockCount, false);

    const int64_t count = std::max<int64_t>(m_resampleCount, 0);
    bool shortTrace = false;
    for (int i = 0; i < m_blockGather->traceCount(); ++i) {
        const auto trace = m_blockGather->getTrace(i, false);
        const std::shared_ptr<Array_Float_1D> samples = trace ? trace->m_samples : nullptr;
        if (samples && m_normalizeBlock)
            samples->rms();
        const int64_t n = samples ? static_cast<int64_t>(samples->m_length) : 0;
        const double dt = trace ? trace->m_sampleInterval : 0.0;
        for (int64_t k = 0; k < count; ++k) {
            float value = 0.0f;
            const double position = dt > 0 ? (k * static_cast<double>(m_resampleInterval)) / dt : -1.0;
            const auto i0 = static_cast<int64_t>(std::floor(position));
            const double f = position - static_cast<double>(i0);
            if (position >= 0 && i0 < n && (i0 + 1 < n || f == 0.0)) {
                const float a = samples->m_data[i0];
                value = f == 0.0 ? a : static_cast<float>(a + (samples->m_data[i0 + 1] - a) * f);
            } else {
                shortTrace = true;
            }
            m_blockSamples.push_back(value);
        }
    }
    if (shortTrace)
        Errors::handle("Segy::hdf5_read traces shorter than the resampled span are padded with 0", __LINE__, kSource);

    m_blockMinimum = 0.0f;
    m_blockMaximum = 0.0f;
    bool any = false;
    for (const float v : m_blockSamples) {
        if (!std::isfinite(v))
            continue;
        m_blockMinimum = any ? std::min(m_blockMinimum, v) : v;
        m_blockMaximum = any ? std::max(m_blockMaximum, v) : v;
        any = true;
    }
    if (any && m_blockMaximum - m_blockMinimum < 1e-5f) {
        m_blockMinimum -= 1e-5f;
        m_blockMaximum += 1e-5f;
    }
    if (m_scaleToInt16 && !m_blockSamples.empty()) {
        const float scale = 60000.0f / (m_blockMaximum - m_blockMinimum);
        const float offset = 30000.0f - m_blockMaximum * scale;
        m_blockInt16.reserve(m_blockSamples.size());
        for (const float v : m_blockSamples) {
            const float coded = scale * v + offset;
            m_blockInt16.push_back(std::isfinite(coded)
                                       ? static_cast<int16_t>(std::clamp(std::trunc(coded), -32768.0f, 32767.0f))
                                       : int16_t(0));
        }
    }
}

} // namespace Velmora
