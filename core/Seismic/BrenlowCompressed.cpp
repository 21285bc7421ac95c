/*
 * Expands compressed traces from a file into floats, one trace per call. Construction checks the
 * header and derives the layout, and load_data() works only after that has succeeded. It keeps one
 * block of consecutive traces in memory and reads another when the wanted trace lies outside it.
 * The trace is then decoded by the routine that fits the vector width reported at run time, with a
 * plain loop as the fallback. Each decode overwrites the shared m_samples, so a caller that wants
 * to keep a trace must copy it before the next call.
 */
#include "Seismic/BrenlowCompressed.h"

#include "Shared/Numerics/TraceCoding.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Velmora {

namespace {
const char* const kSource = "Seismic/brenlowcompressed";

// Builds the value by shifts, so the result does not depend on the host's byte order; memcpy then
// moves the bits without an aliasing cast. Bytes 3F 80 00 00 give 1.0f.
inline float bigEndianFloat(const unsigned char* p)
{
    uint32_t bits = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16)
        | (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
// A window's factor: 125 / its scale, a zero, negative or non-finite factor giving the floor.
inline __attribute__((always_inline)) float windowFactor(const unsigned char* window)
{
    // A scale of 250 gives 0.5, so a byte of -100 decodes to -50. A scale of +0 divides to
    // infinity, which passes the > test and is stopped by isfinite.
    const float f = 125.0f / bigEndianFloat(window);
    return !(f > 1e-20f) || !std::isfinite(f) ? 1e-20f : f;
}

// A trace's windows into samples: each byte times its window's factor.
inline __attribute__((always_inline)) void decodeBody(const unsigned char* trace, int32_t windows, int32_t perWindow,
                                                      float* out)
{
    const uint64_t bytesPerWindow = 4 + static_cast<uint64_t>(perWindow);
    for (int32_t w = 0; w < windows; ++w) {
        // The first 4 bytes of a trace come before its windows and are not decoded. With 60
        // samples per window, window 2 starts at byte 4 + 2 * 64 = 132 and fills out[120] onward.
        const unsigned char* window = trace + 4 + static_cast<uint64_t>(w) * bytesPerWindow;
        const float f = windowFactor(window);
        // Samples are signed: byte 0xFF is -1, not 255.
        const auto* bytes = reinterpret_cast<const int8_t*>(window + 4);
        float* dst = out + static_cast<uint64_t>(w) * static_cast<uint64_t>(perWindow);
        for (int32_t k = 0; k < perWindow; ++k)
            dst[k] = static_cast<float>(bytes[k]) * f;
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
// Sixteen bytes as floats, the lanes outside the mask 0. (The zero-masking forms: the plain ones
// start from an undefined register, which the compiler warns about.)
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) inline __m512 widen(__mmask16 mask, __m128i bytes)
{
    return _mm512_maskz_cvtepi32_ps(mask, _mm512_maskz_cvtepi8_epi32(mask, bytes));
}

// The same operations per sample, sixteen at a time, the window's last ones under a mask (the
// same bits as the plain loop).
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) void decode512(const unsigned char* trace,
                                                                            int32_t windows, int32_t perWindow,
                                                                            float* out)
{
    const uint64_t bytesPerWindow = 4 + static_cast<uint64_t>(perWindow);
    for (int32_t w = 0; w < windows; ++w) {
        const unsigned char* window = trace + 4 + static_cast<uint64_t>(w) * bytesPerWindow;
        const float f = windowFactor(window);
        const __m512 factor = _mm512_set1_ps(f);
        const auto all = static_cast<__mmask16>(0xffffu);
        const unsigned char* bytes = window + 4;
        float* dst = out + static_cast<uint64_t>(w) * static_cast<uint64_t>(perWindow);
        int32_t k = 0;
        // For 60 samples this loop handles 48 in three passes and leaves 12 to the masked step.
        for (; k + 16 <= perWindow; k += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
            _mm512_storeu_ps(dst + k, _mm512_mul_ps(widen(all, b), factor));
        }
        if (k < perWindow) {
            // One bit per remaining sample: 12 left gives 0x0FFF. The remainder is 1 to 15 here,
            // so the mask is never empty.
            const auto mask = static_cast<__mmask16>((1u << (perWindow - k)) - 1u);
            // The masked load and store touch only this window's own samples. Full 16-lane ones
            // could run past the end of the block, or of the output array, at the last window.
            const __m128i b = _mm_maskz_loadu_epi8(mask, bytes + k);
            _mm512_mask_storeu_ps(dst + k, mask, _mm512_mul_ps(widen(mask, b), factor));
        }
    }
}

// decodeBody is always inlined, so here it is compiled again under the AVX2 target and there is no
// second copy of the arithmetic to keep in step.
__attribute__((target("avx2"))) void decode256(const unsigned char* trace, int32_t windows, int32_t perWindow,
                                               float* out)
{
    decodeBody(trace, windows, perWindow, out);
}
#endif

void decodeTrace(const unsigned char* trace, int32_t windows, int32_t perWindow, float* out)
{
#if defined(__GNUC__) && defined(__x86_64__)
    // The wide decoders may run only on a processor that has their instructions, so the choice is
    // made here at run time and callers use this function alone.
    const int width = trace_codingBits();
    if (width == 512)
        return decode512(trace, windows, perWindow, out);
    if (width == 256)
        return decode256(trace, windows, perWindow, out);
#endif
    decodeBody(trace, windows, perWindow, out);
}
} // namespace

BrenlowCompressed::BrenlowCompressed(const std::string& path) : m_path(path)
{
    // Stands in until open() knows the trace length, and stays when the file is refused or holds
    // no whole trace.
    m_samples = Array_Float_1D::instance(0);
    open();
}

BrenlowCompressed::~BrenlowCompressed() = default;

// An early return leaves m_opened false, and load_data() then refuses each request. The layout
// fields are assigned only after all the header checks have passed.
void BrenlowCompressed::open()
{
    auto& fs = QuandorFileSystem::singleton();
    if (!fs.file_exists(m_path)) {
        Errors::handle("Bad file " + m_path, __LINE__, kSource);
        return;
    }
    m_fileLength = fs.file_length(m_path);
    if (m_fileLength < static_cast<uint64_t>(HeaderBytes)) {
        Errors::handle("File too short " + m_path, __LINE__, kSource);
        return;
    }
    m_header = Buffer::instance(HeaderBytes);
    if (!fs.buffer_read_fill_buffer(m_path, 0, HeaderBytes, m_header, false))
        return;
    Buffer& h = *m_header;
    h.m_position = 0;
    // The magic number also tells the byte order: if it does not match, the header is read again
    // from the start with swapping on, and the order that matched serves the fields after it.
    if (h.getInt32() != Magic) {
        h.m_swap = true;
        h.m_position = 0;
        if (h.getInt32() != Magic) {
            Errors::handle("Bad file magic", __LINE__, kSource);
            return;
        }
    }
    if (h.getInt32() != Version) {
        Errors::handle("Bad version", __LINE__, kSource);
        return;
    }
    const float interval = h.getFloatIEEE();
    const int32_t perWindow = h.getInt32();
    const int32_t windows = h.getInt32();
    // Windows that cannot be cut from a trace, or a trace too long to address, refuse the file.
    const int64_t samples = static_cast<int64_t>(perWindow) * windows;
    // Computed in 64 bits so that the limits can be tested before narrowing. 50 windows of 60
    // samples give 3000 samples and 4 + 50 * 64 = 3204 bytes per trace.
    const int64_t bytesPerTrace = 4 + static_cast<int64_t>(windows) * (4 + static_cast<int64_t>(perWindow));
    if (perWindow < 1 || windows < 1 || samples > INT32_MAX || bytesPerTrace > INT32_MAX) {
        Errors::handle("Bad window layout " + std::to_string(perWindow) + " x " + std::to_string(windows),
                       __LINE__, kSource);
        return;
    }
    m_sampleInterval = interval;
    m_samplesPerWindow = perWindow;
    m_windowsPerTrace = windows;
    m_samplesPerTrace = static_cast<int32_t>(samples);
    m_bytesPerWindow = perWindow + 4;
    m_bytesPerTrace = static_cast<int32_t>(bytesPerTrace);
    // The division drops an incomplete trace at the end of the file. The subtraction cannot wrap,
    // as shorter files were refused above.
    m_traceCount = static_cast<int64_t>((m_fileLength - HeaderBytes) / static_cast<uint64_t>(m_bytesPerTrace));
    m_opened = true;
    // Sized only from a file that holds a whole trace, so a header alone cannot ask for memory.
    if (m_traceCount > 0)
        m_samples = Array_Float_1D::instance(static_cast<uint64_t>(m_samplesPerTrace));

    Errors::printLine("BrenlowCompressed::BrenlowCompressed   " + m_path);
    Errors::printLine("   -->   m_sampleInterval " + std::to_string(m_sampleInterval));
    Errors::printLine("   -->   m_samplesPerWindow " + std::to_string(m_samplesPerWindow));
    Errors::printLine("   -->   m_windowsPerTrace " + std::to_string(m_windowsPerTrace));
    Errors::printLine("   -->   m_samplesPerTrace " + std::to_string(m_samplesPerTrace));
    Errors::printLine("   -->   m_bytesPerWindow " + std::to_string(m_bytesPerWindow));
    Errors::printLine("   -->   m_bytesPerTrace " + std::to_string(m_bytesPerTrace));
    Errors::printLine("   -->   m_traceCount " + std::to_string(m_traceCount));

    // A file with fewer traces than the maximum gets a block that holds all of them.
    m_tracesPerBlock = std::min(MaxTracesPerBlock, m_traceCount);
    m_blockBytes = static_cast<uint64_t>(m_tracesPerBlock) * static_cast<uint64_t>(m_bytesPerTrace);
    m_block = Buffer::instance(m_blockBytes);
    m_block->m_swap = true;
}

bool BrenlowCompressed::load_data(int64_t t)
{
    if (!m_opened || t < 0 || t >= m_traceCount)
        return false;
    if (m_blockFirst < 0 || t < m_blockFirst || t > m_blockLast) {
        // A new block starts at the wanted trace, which suits forward reading. Near the end it
        // slides back so that a full block still lies inside the file: with 25,000 traces, asking
        // for 24,000 loads 15,000 to 24,999.
        int64_t first = t;
        int64_t last = t + m_tracesPerBlock - 1;
        if (last >= m_traceCount) {
            last = m_traceCount - 1;
            first = m_traceCount - m_tracesPerBlock;
        }
        // No block is in memory until the read has succeeded, so a failed read is tried again.
        m_blockFirst = m_blockLast = -9999;
        const uint64_t position = static_cast<uint64_t>(HeaderBytes)
            + static_cast<uint64_t>(first) * static_cast<uint64_t>(m_bytesPerTrace);
        if (!QuandorFileSystem::singleton().buffer_read_fill_buffer(m_path, position, m_blockBytes, m_block, false))
            return false;
        m_blockFirst = first;
        m_blockLast = last;
    }

    // Trace numbers count from the start of the file, so the block's first trace is subtracted to
    // find the place in memory.
    const unsigned char* trace =
        m_block->m_array + static_cast<uint64_t>(t - m_blockFirst) * static_cast<uint64_t>(m_bytesPerTrace);
    decodeTrace(trace, m_windowsPerTrace, m_samplesPerWindow, m_samples->m_data);
    // The samples were written through the raw pointer, so the flag is set by hand.
    m_samples->m_rangeStale = true;
    return true;
}

} // namespace Velmora
