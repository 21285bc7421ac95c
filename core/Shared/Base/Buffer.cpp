#include "Shared/Base/Buffer.h"

#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

namespace Velmora {

static_assert(std::endian::native == std::endian::little,
              "records are little-endian; a native copy must give that order");

namespace {

const char* const kSource = "Shared/buffer";

// position + count, refusing a sum that wraps: no allocation can hold such a range.
inline uint64_t endOf(uint64_t position, uint64_t count)
{
    uint64_t end = 0;
    if (__builtin_add_overflow(position, count, &end))
        throw std::bad_alloc();
    return end;
}

// Arrays come from calloc: large ones arrive as fresh zero pages from the system, so a buffer
// about to be filled by a file read is not zeroed by hand first.
unsigned char* allocZeroed(uint64_t n)
{
    void* p = std::calloc(n > 0 ? n : 1, 1);
    if (!p)
        throw std::bad_alloc();
    return static_cast<unsigned char*>(p);
}

// For arrays whose every byte is written at once.
unsigned char* allocRaw(uint64_t n)
{
    void* p = std::malloc(n > 0 ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return static_cast<unsigned char*>(p);
}

// Replaces the array by one of exactly n bytes (n > length): old bytes kept, the rest zero.
// The new array is complete before the old one is freed, so a failed allocation leaves the
// buffer as it was.
void growExact(Buffer& b, uint64_t n)
{
    // A large step from a small array (a record about to be written whole): fresh zeroed memory
    // and a copy of the few old bytes, instead of clearing the new region by hand.
    if (n >= (uint64_t(1) << 20) && n / 4 >= b.m_arrayLength) {
        unsigned char* fresh = allocZeroed(n);
        if (b.m_arrayLength > 0)
            std::memcpy(fresh, b.m_array, b.m_arrayLength);
        std::free(b.m_array);
        b.m_array = fresh;
        b.m_arrayLength = n;
        return;
    }
    // realloc leaves the old array untouched when it fails.
    void* p = std::realloc(b.m_array, n);
    if (!p)
        throw std::bad_alloc();
    unsigned char* fresh = static_cast<unsigned char*>(p);
    std::memset(fresh + b.m_arrayLength, 0, n - b.m_arrayLength);
    b.m_array = fresh;
    b.m_arrayLength = n;
}

[[gnu::noinline]] void growExpand(Buffer& b, uint64_t n)
{
    growExact(b, Buffer::expandedLength(b.m_arrayLength, n));
}

// The hot check of every fixed-width value and raw copy; the growth itself stays out of line.
inline void ensureExpand(Buffer& b, uint64_t n)
{
    if (b.m_arrayLength < n) [[unlikely]]
        growExpand(b, n);
}

inline void ensureExact(Buffer& b, uint64_t n)
{
    if (b.m_arrayLength < n)
        growExact(b, n);
}

// destination[k] = source[n - 1 - k]; the ranges must not overlap. Whole 8-byte words are
// loaded from the end of the source and byte-swapped, four per step, so that a long run moves
// at close to memory speed.
void reverseCopy(unsigned char* destination, const unsigned char* source, uint64_t n)
{
    uint64_t k = 0;
    for (; k + 32 <= n; k += 32) {
        const unsigned char* s = source + (n - k);
        uint64_t a, b, c, d;
        std::memcpy(&a, s - 8, 8);
        std::memcpy(&b, s - 16, 8);
        std::memcpy(&c, s - 24, 8);
        std::memcpy(&d, s - 32, 8);
        a = __builtin_bswap64(a);
        b = __builtin_bswap64(b);
        c = __builtin_bswap64(c);
        d = __builtin_bswap64(d);
        std::memcpy(destination + k, &a, 8);
        std::memcpy(destination + k + 8, &b, 8);
        std::memcpy(destination + k + 16, &c, 8);
        std::memcpy(destination + k + 24, &d, 8);
    }
    for (; k + 8 <= n; k += 8) {
        uint64_t w;
        std::memcpy(&w, source + (n - k - 8), 8);
        w = __builtin_bswap64(w);
        std::memcpy(destination + k, &w, 8);
    }
    for (; k < n; ++k)
        destination[k] = source[n - 1 - k];
}

void writeRun(Buffer& b, const void* source, uint64_t position, uint64_t count)
{
    if (count == 0)
        return;
    ensureExpand(b, endOf(position, count));
    if (b.m_swap)
        reverseCopy(b.m_array + position, static_cast<const unsigned char*>(source), count);
    else
        std::memcpy(b.m_array + position, source, count);
}

void readRun(Buffer& b, void* destination, uint64_t position, uint64_t count)
{
    if (count == 0)
        return;
    ensureExpand(b, endOf(position, count));
    if (b.m_swap)
        reverseCopy(static_cast<unsigned char*>(destination), b.m_array + position, count);
    else
        std::memcpy(destination, b.m_array + position, count);
}

template <class T> inline T reversed(T v)
{
    if constexpr (sizeof(T) == 2)
        return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(v)));
    else if constexpr (sizeof(T) == 4)
        return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(v)));
    else
        return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(v)));
}

// One fixed-width value: the same bytes writeRun / readRun would move, without a call per value.
template <class T> inline void storeValue(Buffer& b, uint64_t position, T v)
{
    ensureExpand(b, endOf(position, sizeof(T)));
    if (b.m_swap)
        v = reversed(v);
    std::memcpy(b.m_array + position, &v, sizeof(T));
}

template <class T> inline T loadValue(Buffer& b, uint64_t position)
{
    ensureExpand(b, endOf(position, sizeof(T)));
    T v;
    std::memcpy(&v, b.m_array + position, sizeof(T));
    return b.m_swap ? reversed(v) : v;
}

// The bits of the float an IBM single-precision word stands for. A 24-bit fraction always fits a
// float's mantissa, so only underflow rounds, and that rare case goes through an exact double.
uint32_t ibmWordToFloatBits(uint32_t word)
{
    const uint32_t fraction = word & 0x00FFFFFFu;
    const int32_t exponent16 = static_cast<int32_t>((word >> 24) & 0x7F);
    const uint32_t sign = word & 0x80000000u;
    if (fraction == 0)
        return exponent16 == 0 ? 0u : sign; // a zero word with only the sign bit set reads as +0
    const int32_t shift = __builtin_clz(fraction) - 8;
    const int32_t biased = 4 * exponent16 - 130 - shift;
    if (biased >= 255)
        return sign | 0x7F800000u;
    if (biased >= 1)
        return sign | (uint32_t(biased) << 23) | ((fraction << shift) & 0x007FFFFFu);
    const float tiny = static_cast<float>(std::ldexp(static_cast<double>(fraction), 4 * (exponent16 - 64) - 24));
    uint32_t bits;
    std::memcpy(&bits, &tiny, 4);
    return bits | sign;
}

inline uint32_t loadWord(const unsigned char* p, bool bigEndian)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return bigEndian ? __builtin_bswap32(w) : w;
}

#if defined(__SSE2__)
// Four words with their bytes reversed: the bytes of each half-word, then the half-words.
inline __m128i swapWords(__m128i w)
{
    w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}
#endif

} // namespace

// ---- Construction ----

Buffer::Buffer(uint64_t size)
{
    const uint64_t n = std::max<uint64_t>(size, 4);
    m_array = allocZeroed(n);
    m_arrayLength = n;
}

Buffer::Buffer(const unsigned char* bytes, uint64_t length)
{
    if (length == 0) {
        Errors::handle("length == 0", __LINE__, kSource);
        m_array = allocZeroed(10);
        m_arrayLength = 10;
        return;
    }
    m_array = allocZeroed(length);
    m_arrayLength = length;
    if (!bytes) {
        Errors::handle("bad ptr", __LINE__, kSource);
        return;
    }
    std::memcpy(m_array, bytes, length);
}

Buffer::Buffer(const std::vector<unsigned char>& bytes)
{
    m_arrayLength = endOf(bytes.size(), 100);
    m_array = allocZeroed(m_arrayLength);
    if (!bytes.empty())
        std::memcpy(m_array, bytes.data(), bytes.size());
}

Buffer::~Buffer()
{
    std::free(m_array);
}

std::shared_ptr<Buffer> Buffer::instance(uint64_t size)
{
    return std::make_shared<Buffer>(size);
}

// ---- Length management ----

uint64_t Buffer::expandedLength(uint64_t length, uint64_t n)
{
    // Half the old length again: a buffer filled value by value is copied a few times only.
    return length >= n ? length : endOf(n, length / 2);
}

void Buffer::setMinimumLength(uint64_t n)
{
    ensureExact(*this, n);
}

void Buffer::setMinimumLength_expand(uint64_t n)
{
    ensureExpand(*this, n);
}

void Buffer::clear()
{
    std::memset(m_array, 0, m_arrayLength);
}

void Buffer::clear(unsigned char value)
{
    std::memset(m_array, value, m_arrayLength);
}

// ---- Raw copies ----

void Buffer::copyFromBuffer(const void* source, uint64_t position, uint64_t count)
{
    writeRun(*this, source, position, count);
}

void Buffer::copyToBuffer(void* destination, uint64_t position, uint64_t count)
{
    readRun(*this, destination, position, count);
}

// ---- Fixed-width values ----

void Buffer::putUnsignedChar(unsigned char v)
{
    putUnsignedChar(m_position, v);
    m_position += 1;
}

void Buffer::putUnsignedChar(uint64_t position, unsigned char v)
{
    ensureExpand(*this, endOf(position, 1));
    m_array[position] = v;
}

unsigned char Buffer::getUnsignedChar()
{
    const unsigned char v = getUnsignedChar(m_position);
    m_position += 1;
    return v;
}

unsigned char Buffer::getUnsignedChar(uint64_t position)
{
    ensureExpand(*this, endOf(position, 1));
    return m_array[position];
}

void Buffer::putInt16(int16_t v)
{
    storeValue(*this, m_position, v);
    m_position += 2;
}

int16_t Buffer::getInt16()
{
    const int16_t v = loadValue<int16_t>(*this, m_position);
    m_position += 2;
    return v;
}

int16_t Buffer::getInt16(uint64_t position)
{
    return loadValue<int16_t>(*this, position);
}

void Buffer::putUnsignedInt16(uint16_t v)
{
    storeValue(*this, m_position, v);
    m_position += 2;
}

uint16_t Buffer::getUnsignedInt16()
{
    // The full cursor: a 32-bit copy of it would read the wrong place beyond 2 GiB.
    const uint16_t v = loadValue<uint16_t>(*this, m_position);
    m_position += 2;
    return v;
}

uint16_t Buffer::getUnsignedInt16(int32_t position)
{
    if (position < 0) {
        Errors::handle("bad index", __LINE__, kSource);
        return 0;
    }
    return loadValue<uint16_t>(*this, static_cast<uint64_t>(position));
}

void Buffer::putInt32(int32_t v)
{
    storeValue(*this, m_position, v);
    m_position += 4;
}

int32_t Buffer::getInt32()
{
    const int32_t v = loadValue<int32_t>(*this, m_position);
    m_position += 4;
    return v;
}

int32_t Buffer::getInt32(uint64_t position)
{
    return loadValue<int32_t>(*this, position);
}

void Buffer::putInt64(int64_t v)
{
    storeValue(*this, m_position, v);
    m_position += 8;
}

int64_t Buffer::getInt64()
{
    const int64_t v = loadValue<int64_t>(*this, m_position);
    m_position += 8;
    return v;
}

int64_t Buffer::getInt64(uint64_t position)
{
    return loadValue<int64_t>(*this, position);
}

void Buffer::putFloatIEEE_grow(float v)
{
    storeValue(*this, m_position, v);
    m_position += 4;
}

float Buffer::getFloatIEEE_grow()
{
    const float v = loadValue<float>(*this, m_position);
    m_position += 4;
    return v;
}

float Buffer::getFloatIEEE(uint64_t position)
{
    return loadValue<float>(*this, position);
}

void Buffer::putDouble(double v)
{
    storeValue(*this, m_position, v);
    m_position += 8;
}

double Buffer::getDouble()
{
    const double v = loadValue<double>(*this, m_position);
    m_position += 8;
    return v;
}

double Buffer::getDouble(uint64_t position)
{
    return loadValue<double>(*this, position);
}

// IBM System/360 single precision, always big-endian whatever m_swap says.

void Buffer::putFloatIBM(float v)
{
    putFloatIBM(m_position, v);
    m_position += 4;
}

void Buffer::putFloatIBM(uint64_t position, float v)
{
    ensureExpand(*this, endOf(position, 4));
    unsigned char* p = m_array + position;
    std::memset(p, 0, 4);
    // IBM has no NaN; it stays a zero field. Infinities take the largest magnitude.
    if (std::isnan(v) || std::fabs(v) < 1e-30f)
        return;
    int s = 0;
    if (v < 0) {
        s = 1;
        v = -v;
    }
    if (std::isinf(v)) {
        p[0] = static_cast<unsigned char>(0x7F + 128 * s);
        p[1] = p[2] = p[3] = 0xFF;
        return;
    }
    const double x = v;
    const int E = static_cast<int>(std::log(x) / 0.6931471805599453 * 0.25 + 1 + 64);
    const int64_t F = static_cast<int64_t>(x / std::pow(16.0, E - 64) * 16777216.0);
    p[3] = static_cast<unsigned char>(F & 0xFF);
    p[2] = static_cast<unsigned char>((F >> 8) & 0xFF);
    p[1] = static_cast<unsigned char>((F >> 16) & 0xFF);
    p[0] = static_cast<unsigned char>((E + 128 * s) & 0xFF);
}

float Buffer::getFloatIBM()
{
    const float v = getFloatIBM(m_position);
    m_position += 4;
    return v;
}

float Buffer::getFloatIBM(uint64_t position)
{
    ensureExpand(*this, endOf(position, 4));
    const unsigned char* p = m_array + position;
    return floatFromIBM((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

float Buffer::floatFromIBM(uint32_t word)
{
    const uint32_t bits = ibmWordToFloatBits(word);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Runs of words, as seismic samples come: four at a time where the platform allows.
void Buffer::decodeFloatIBM(const unsigned char* bytes, float* out, int64_t n, bool bigEndian)
{
    int64_t k = 0;
#if defined(__SSE2__)
    // Four words at a time: the fraction converted to float exactly and scaled by the power of
    // two of the exponent, which is exact while the result stays a normal float; exponents
    // outside 39..96 (below about 1e-30, above about 3e38) take the word-by-word path.
    const __m128i fractionMask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i signMask = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    const __m128i exponentMask = _mm_set1_epi32(0x7F);
    const __m128i bias = _mm_set1_epi32(153);
    const __m128i lowest = _mm_set1_epi32(39);
    const __m128i highest = _mm_set1_epi32(96);
    for (; k + 4 <= n; k += 4) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * k));
        if (bigEndian)
            w = swapWords(w);
        const __m128i exponent = _mm_and_si128(_mm_srli_epi32(w, 24), exponentMask);
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(exponent, lowest), _mm_cmpgt_epi32(exponent, highest));
        if (_mm_movemask_epi8(outside) != 0) {
            for (int64_t j = k; j < k + 4; ++j) {
                const uint32_t bits = ibmWordToFloatBits(loadWord(bytes + 4 * j, bigEndian));
                std::memcpy(&out[j], &bits, 4);
            }
            continue;
        }
        const __m128 fraction = _mm_cvtepi32_ps(_mm_and_si128(w, fractionMask));
        const __m128i scaleBits = _mm_slli_epi32(_mm_sub_epi32(_mm_slli_epi32(exponent, 2), bias), 23);
        const __m128 value = _mm_mul_ps(fraction, _mm_castsi128_ps(scaleBits));
        _mm_storeu_ps(out + k, _mm_or_ps(value, _mm_castsi128_ps(_mm_and_si128(w, signMask))));
    }
#endif
    for (; k < n; ++k) {
        const uint32_t bits = ibmWordToFloatBits(loadWord(bytes + 4 * k, bigEndian));
        std::memcpy(&out[k], &bits, 4);
    }
}

void Buffer::decodeFloatIEEE(const unsigned char* bytes, float* out, int64_t n, bool bigEndian)
{
    if (n <= 0)
        return;
    if (!bigEndian) {
        std::memcpy(out, bytes, static_cast<size_t>(4 * n));
        return;
    }
    int64_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         swapWords(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * k))));
#endif
    for (; k < n; ++k) {
        const uint32_t bits = loadWord(bytes + 4 * k, true);
        std::memcpy(&out[k], &bits, 4);
    }
}

void Buffer::putBytes(const void* source, uint64_t n)
{
    writeRun(*this, source, m_position, n);
    m_position += n;
}

void Buffer::getBytes(void* destination, uint64_t n)
{
    readRun(*this, destination, m_position, n);
    m_position += n;
}

void Buffer::getBytes(uint64_t position, void* destination, uint64_t n)
{
    readRun(*this, destination, position, n);
}

// ---- Strings ----

void Buffer::putStdString(uint64_t position, const std::string& text)
{
    const uint64_t n = text.size();
    if (n > static_cast<uint64_t>(INT32_MAX)) {
        // The length field is an int32: a longer text cannot be stored without corrupting it.
        Errors::handle("string too long", __LINE__, kSource);
        return;
    }
    const uint64_t start = endOf(position, 8);
    ensureExact(*this, endOf(start, n));
    storeValue<int32_t>(*this, position, StringMagic);
    storeValue<int32_t>(*this, position + 4, static_cast<int32_t>(n));
    if (n > 0)
        std::memcpy(m_array + start, text.data(), n);
}

void Buffer::putStdString(const std::string& text)
{
    if (text.size() > static_cast<uint64_t>(INT32_MAX)) {
        Errors::handle("string too long", __LINE__, kSource);
        return;
    }
    putStdString(m_position, text);
    m_position += sizeof_string(text);
}

std::string Buffer::getStdString(uint64_t position)
{
    if (loadValue<int32_t>(*this, position) != StringMagic) {
        Errors::handle("magic != 837449", __LINE__, kSource);
        return "bad magic";
    }
    const int32_t n = loadValue<int32_t>(*this, endOf(position, 4));
    if (n <= 0)
        return std::string();
    const uint64_t start = endOf(position, 8);
    const uint64_t available = start < m_arrayLength ? m_arrayLength - start : 0;
    if (static_cast<uint64_t>(n) <= available)
        return std::string(reinterpret_cast<const char*>(m_array + start), static_cast<size_t>(n));
    // A damaged record: one report for it, and only the bytes that exist, so that a wild
    // length can neither allocate gigabytes nor throw the cursor far past the data.
    Errors::handle("Bad index", __LINE__, kSource);
    return std::string(reinterpret_cast<const char*>(m_array + std::min(start, m_arrayLength)),
                       static_cast<size_t>(available));
}

std::string Buffer::getStdString()
{
    std::string text = getStdString(m_position);
    m_position += 8 + text.size();
    return text;
}

void Buffer::putStdString_JustChar(uint64_t position, const std::string& text)
{
    if (text.empty())
        return;
    ensureExact(*this, endOf(position, text.size()));
    std::memcpy(m_array + position, text.data(), text.size());
}

void Buffer::putStdString_JustChar(const std::string& text)
{
    putStdString_JustChar(m_position, text);
    m_position += text.size();
}

// ---- Nested buffers ----

namespace {

// Reads a nested-buffer record; consumed receives the bytes the cursor form moves past.
std::shared_ptr<Buffer> readNested(Buffer& b, uint64_t position, uint64_t& consumed)
{
    if (loadValue<int32_t>(b, position) != Buffer::BufferMagic) {
        Errors::handle("bad magic", __LINE__, kSource);
        consumed = 22;
        return std::make_shared<Buffer>(10);
    }
    const int64_t L = loadValue<int64_t>(b, endOf(position, 4));
    const uint64_t start = endOf(position, 12);
    const uint64_t available = start < b.m_arrayLength ? b.m_arrayLength - start : 0;
    if (L >= 0 && static_cast<uint64_t>(L) <= available) {
        auto result = std::make_shared<Buffer>(static_cast<uint64_t>(L));
        if (L > 0)
            std::memcpy(result->m_array, b.m_array + start, static_cast<uint64_t>(L));
        consumed = 12 + static_cast<uint64_t>(L);
        return result;
    }
    // Damaged or truncated: allocate only what is there (a wild L must not allocate
    // gigabytes) and leave the cursor at the end of the data rather than far beyond it.
    const uint64_t take = L < 0 ? 0 : available;
    auto result = std::make_shared<Buffer>(take);
    if (take > 0)
        std::memcpy(result->m_array, b.m_array + start, take);
    consumed = 12 + take;
    char line[256];
    std::snprintf(line, sizeof line,
                  "Buffer::putBuffer BAD INDEX len %" PRId64 " k %" PRIu64 " m_arrayLength %" PRIu64
                  " buffer->length() %" PRIu64,
                  L, start + take, b.m_arrayLength, result->length());
    Errors::printLine(line);
    Errors::handle("bad index", __LINE__, kSource);
    return result;
}

// The bytes of a buffer up to its cursor, zero beyond its allocation, written to destination.
void copyUpToCursor(const Buffer& source, uint64_t L, unsigned char* destination)
{
    const uint64_t have = std::min(L, source.m_arrayLength);
    if (have > 0)
        std::memmove(destination, source.m_array, have);
    if (L > have)
        std::memset(destination + have, 0, L - have);
}

} // namespace

int64_t Buffer::putBuffer(uint64_t position, const std::shared_ptr<Buffer>& other)
{
    if (!other) {
        Errors::handle("bad ptr", __LINE__, kSource);
        return 0;
    }
    const uint64_t L = other->m_position != 0 ? other->m_position : other->m_arrayLength;
    const uint64_t start = endOf(position, 12);
    const uint64_t end = endOf(start, L);
    if (other.get() == this) {
        // Nesting a buffer in itself: growing would free the source, so copy it first.
        auto copy = std::make_shared<Buffer>(std::max<uint64_t>(L, 4));
        copyUpToCursor(*this, L, copy->m_array);
        copy->m_position = L;
        return putBuffer(position, copy);
    }
    ensureExact(*this, end);
    storeValue<int32_t>(*this, position, BufferMagic);
    storeValue<int64_t>(*this, position + 4, static_cast<int64_t>(L));
    copyUpToCursor(*other, L, m_array + start);
    return static_cast<int64_t>(L);
}

void Buffer::putBuffer(const std::shared_ptr<Buffer>& other)
{
    if (!other) {
        Errors::handle("bad ptr", __LINE__, kSource);
        return;
    }
    const int64_t L = putBuffer(m_position, other);
    m_position += static_cast<uint64_t>(L) + 12;
}

std::shared_ptr<Buffer> Buffer::getBuffer(uint64_t position)
{
    uint64_t consumed = 0;
    return readNested(*this, position, consumed);
}

std::shared_ptr<Buffer> Buffer::getBuffer()
{
    uint64_t consumed = 0;
    auto result = readNested(*this, m_position, consumed);
    m_position += consumed;
    return result;
}

// ---- Whole-buffer operations ----

void Buffer::appendRawBuffer(const std::shared_ptr<Buffer>& other)
{
    if (!other) {
        Errors::handle("bad ptr", __LINE__, kSource);
        return;
    }
    const uint64_t L = other->m_position;
    if (L == 0)
        return;
    const uint64_t end = endOf(m_position, L);
    if (other.get() == this) {
        std::vector<unsigned char> copy(L);
        copyUpToCursor(*this, L, copy.data());
        ensureExact(*this, end);
        std::memcpy(m_array + m_position, copy.data(), L);
    } else {
        ensureExact(*this, end);
        copyUpToCursor(*other, L, m_array + m_position);
    }
    m_position = end;
}

void Buffer::appendArray(const unsigned char* bytes, uint64_t n)
{
    if (!bytes || n == 0)
        return;
    const uint64_t oldLength = m_arrayLength;
    const uint64_t newLength = endOf(oldLength, n);
    // The bytes are copied before the old array is freed: they may lie inside it.
    unsigned char* fresh = allocRaw(newLength);
    std::memcpy(fresh, m_array, oldLength);
    std::memcpy(fresh + oldLength, bytes, n);
    std::free(m_array);
    m_array = fresh;
    m_arrayLength = newLength;
    Errors::ok(m_arrayLength == oldLength + n, "m_arrayLength != newLength", __LINE__, kSource);
}

void Buffer::putArray(const unsigned char* bytes, uint64_t n)
{
    if (!bytes || n == 0)
        return;
    if (m_arrayLength < n) {
        // Nothing of the old contents survives, so the bytes go straight into the new array.
        unsigned char* fresh = allocRaw(n);
        std::memcpy(fresh, bytes, n);
        std::free(m_array);
        m_array = fresh;
        m_arrayLength = n;
        return;
    }
    std::memmove(m_array, bytes, n);
    std::memset(m_array + n, 0, m_arrayLength - n);
}

void Buffer::copyToBuffer(uint64_t position, uint64_t count, const std::shared_ptr<Buffer>& target,
                          uint64_t targetPosition)
{
    if (count == 0 || !target)
        return;
    const bool fromOk = position <= m_arrayLength && count <= m_arrayLength - position;
    if (!fromOk) {
        char line[160];
        std::snprintf(line, sizeof line, "Buffer::copyToBuffer ERROR %" PRIu64 " %" PRIu64 " %" PRIu64,
                      position, count, m_arrayLength);
        Errors::printLine(line);
        Errors::handle("bad from index", __LINE__, kSource);
    }
    const bool toOk = targetPosition <= target->m_arrayLength && count <= target->m_arrayLength - targetPosition;
    if (!toOk)
        Errors::handle("bad to index", __LINE__, kSource);
    if (fromOk && toOk)
        std::memmove(target->m_array + targetPosition, m_array + position, count);
}

std::shared_ptr<Buffer> Buffer::clone()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto copy = std::make_shared<Buffer>(m_arrayLength);
    std::memcpy(copy->m_array, m_array, m_arrayLength);
    copy->m_swap = m_swap;
    return copy;
}

void Buffer::vector_copy_to_vector(std::vector<unsigned char>& vector)
{
    vector.resize(m_position);
    if (m_position > 0)
        copyUpToCursor(*this, m_position, vector.data());
}

void Buffer::vector_copy_from_vector(const std::vector<unsigned char>& vector)
{
    ensureExact(*this, endOf(vector.size(), 100));
    m_position = 0;
    if (!vector.empty())
        std::memcpy(m_array, vector.data(), vector.size());
}

// ---- Text conversion ----

void Buffer::convertFromAsciiToEbcdic()
{
    for (uint64_t i = 0; i < m_arrayLength; ++i)
        m_array[i] = EBCDIC_From_ASCII[m_array[i]];
}

void Buffer::convertFromEbcdicToAscii()
{
    for (uint64_t i = 0; i < m_arrayLength; ++i)
        m_array[i] = ASCII_From_EBCDIC[m_array[i]];
}

// EBCDIC code to ASCII; unprintable EBCDIC codes become '.'.
const unsigned char Buffer::ASCII_From_EBCDIC[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x2E, 0x2E, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x2E, 0x3F,
    0x20, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
    0x26, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0x5E,
    0x2D, 0x2F, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x7C, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0x2E, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E,
    0x2E, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E,
    0x2E, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x2E, 0x2E, 0x2E, 0x5B, 0x2E, 0x2E,
    0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x5D, 0x2E, 0x2E,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E,
    0x5C, 0x2E, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E,
};

// ASCII code to EBCDIC; codes above 7E become EBCDIC '.'.
const unsigned char Buffer::EBCDIC_From_ASCII[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xAD, 0xE0, 0xBD, 0x5F, 0x6D,
    0x7D, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x6A, 0xD0, 0xA1, 0x4B,
    0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
    0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
    0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
    0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
    0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
    0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
    0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
    0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B, 0x4B,
};

// ---- Map records ----
// Whole maps as one record: integer maps here, named 2-D arrays beside the arrays
// (Buffer_ArrayMaps.cpp). A wrong magic means the caller is reading something
// else entirely (a damaged or foreign file): reported, and the read answers false.

namespace {

constexpr int32_t kMapVersion = 1000;
constexpr int32_t kMapHash64 = 723830011;
constexpr int32_t kMapHash32 = 7230011;

template <typename Count, typename Key, typename Value>
void putIntegerMap(const std::map<Key, Value>& map, const std::shared_ptr<Buffer>& buffer, int32_t magic)
{
    if (!buffer) {
        Errors::handle("Bad buffer", __LINE__, kSource);
        return;
    }
    buffer->putInt32(magic);
    buffer->putInt32(kMapVersion);
    if constexpr (sizeof(Count) == 8) {
        buffer->putInt64(static_cast<int64_t>(map.size()));
        for (const auto& [key, value] : map) {
            buffer->putInt64(key);
            buffer->putInt64(value);
        }
    } else {
        buffer->putInt32(static_cast<int32_t>(map.size()));
        for (const auto& [key, value] : map) {
            buffer->putInt32(key);
            buffer->putInt32(value);
        }
    }
}

template <typename Count, typename Key, typename Value> void setPair(std::map<Key, Value>& map, Key key, Value value)
{
    map[key] = value;
}

template <typename Count, typename Key, typename Value>
void setPair(std::vector<std::pair<Key, Value>>& pairs, Key key, Value value)
{
    pairs.emplace_back(key, value);
}

template <typename Count, typename Key, typename Value, typename Pairs>
bool getIntegerMap(Pairs& map, const std::shared_ptr<Buffer>& buffer, int32_t magic)
{
    if (!buffer) {
        Errors::handle("Bad buffer", __LINE__, kSource);
        return false;
    }
    if (buffer->getInt32() != magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return false;
    }
    if (buffer->getInt32() != kMapVersion) {
        Errors::handle("Bad version", __LINE__, kSource);
        return false;
    }
    const int64_t count = sizeof(Count) == 8 ? buffer->getInt64() : buffer->getInt32();
    if (count < 0) {
        Errors::handle("bad length", __LINE__, kSource);
        return false;
    }
    if (count == 0)
        return true;
    if (!record_fits(*buffer, count, 2 * sizeof(Key))) {
        Errors::handle("bad length", __LINE__, kSource);
        return false;
    }
    if constexpr (!std::is_same_v<Pairs, std::map<Key, Value>>)
        map.reserve(map.size() + static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) {
        if constexpr (sizeof(Key) == 8) {
            const int64_t key = buffer->getInt64();
            setPair<Count, Key, Value>(map, key, buffer->getInt64());
        } else {
            const int32_t key = buffer->getInt32();
            setPair<Count, Key, Value>(map, key, buffer->getInt32());
        }
    }
    return true;
}

} // namespace

void Buffer::put_hash_i64_i64(const std::map<int64_t, int64_t>& map, const std::shared_ptr<Buffer>& buffer)
{
    putIntegerMap<int64_t>(map, buffer, kMapHash64);
}

bool Buffer::get_hash_i64_i64(std::map<int64_t, int64_t>& map, const std::shared_ptr<Buffer>& buffer)
{
    return getIntegerMap<int64_t, int64_t, int64_t>(map, buffer, kMapHash64);
}

bool Buffer::get_hash_i64_i64(std::vector<std::pair<int64_t, int64_t>>& pairs, const std::shared_ptr<Buffer>& buffer)
{
    return getIntegerMap<int64_t, int64_t, int64_t>(pairs, buffer, kMapHash64);
}

void Buffer::put_hash_i32_i32(const std::map<int32_t, int32_t>& map, const std::shared_ptr<Buffer>& buffer)
{
    putIntegerMap<int32_t>(map, buffer, kMapHash32);
}

bool Buffer::get_hash_i32_i32(std::map<int32_t, int32_t>& map, const std::shared_ptr<Buffer>& buffer)
{
    return getIntegerMap<int32_t, int32_t, int32_t>(map, buffer, kMapHash32);
}

} // namespace Velmora
