/*
 * Owns one block of int32 elements and moves it to and from a record made of magic, int32 length,
 * elements and base block, in that order. The reading constructor and serialize must keep the same
 * order and the same choice between block copy and single elements. A rejected record still leaves
 * MinimumLength zeros, so later calls find storage. The range is worked out lazily: data() marks
 * it stale, and the next min() or max() rescans.
 */
#include "Shared/Array_I32_1D.h"

#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/RecordCheck.h"

#include <algorithm>
#include <climits>
#include <bit>
#include <cstring>

namespace Velmora {

namespace {
const char* const kSource = "Shared/array_i32_1d";
constexpr int32_t kStartMax = -2000000000;
constexpr int32_t kStartMin = 2000000000;
} // namespace

Array_I32_1D::Array_I32_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

Array_I32_1D::Array_I32_1D(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("0", __LINE__, kSource);
        allocate(MinimumLength);
        return;
    }
    if (buffer->getInt32() != Magic) {
        Errors::handle("0", __LINE__, kSource);
        allocate(MinimumLength);
        return;
    }
    const int32_t stored = buffer->getInt32();
    // A stored length of zero or below becomes n = 0, so no element is read and the array is all
    // zeros.
    const uint64_t n = stored > 0 ? static_cast<uint64_t>(stored) : 0;
    if (!record_fits(*buffer, static_cast<int64_t>(n), sizeof(int32_t))) {
        Errors::handle("bad length", __LINE__, kSource);
        allocate(MinimumLength);
        return;
    }
    // A stored length of 4 gives 10 elements, the first 4 from the record and 6 zeros; a later
    // serialize writes all 10.
    allocate(std::max(n, MinimumLength));
    if (!buffer->m_swap && std::endian::native == std::endian::little) {
        buffer->getBytes(m_data, n * sizeof(int32_t));
    } else {
        for (uint64_t i = 0; i < n; ++i)
            m_data[i] = buffer->getInt32();
    }
    // Damaged labels reject the whole record, as a damaged length would.
    if (!deserialize_base(buffer))
        allocate(MinimumLength);
}

Array_I32_1D::~Array_I32_1D()
{
    delete[] m_data;
}

std::shared_ptr<Array_I32_1D> Array_I32_1D::instance(uint64_t length)
{
    return std::make_shared<Array_I32_1D>(length);
}

void Array_I32_1D::allocate(uint64_t n)
{
    delete[] m_data;
    // Cleared first so that a throwing new leaves no pointer to freed storage.
    m_data = nullptr;
    m_data = new int32_t[n]();
    m_length = n;
}

void Array_I32_1D::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    // The record's length field is an int32: a longer array cannot be written without wrapping it.
    if (m_length > static_cast<uint64_t>(INT32_MAX)) {
        Errors::handle("too long", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(static_cast<int32_t>(m_length));
    // The block copy needs memory bytes that already have the record's order; otherwise putInt32
    // takes each element.
    if (!buffer->m_swap && std::endian::native == std::endian::little) {
        buffer->putBytes(m_data, m_length * sizeof(int32_t));
    } else {
        for (uint64_t i = 0; i < m_length; ++i)
            buffer->putInt32(m_data[i]);
    }
    serialize_base(buffer);
}

std::shared_ptr<Array_I32_1D> Array_I32_1D::clone()
{
    // The constructor raises short lengths, so the copy of a 3-element array has 10, the last 7
    // zero. The base part is not copied.
    auto copy = std::make_shared<Array_I32_1D>(m_length);
    std::copy_n(m_data, m_length, copy->m_data);
    return copy;
}

int32_t* Array_I32_1D::data()
{
    m_rangeStale = true;
    return m_data;
}

int32_t Array_I32_1D::min()
{
    if (m_rangeStale)
        computeMinMax();
    return m_min;
}

int32_t Array_I32_1D::max()
{
    if (m_rangeStale)
        computeMinMax();
    return m_max;
}

void Array_I32_1D::computeMinMax()
{
    m_rangeStale = false;
    // Starting from the far ends lets the first element replace both: 5 and -3 give a maximum of 5
    // and a minimum of -3.
    m_max = kStartMax;
    m_min = kStartMin;
    for (uint64_t i = 0; i < m_length; ++i) {
        m_max = std::max(m_max, m_data[i]);
        m_min = std::min(m_min, m_data[i]);
    }
}

void Array_I32_1D::clear(int32_t value)
{
    std::fill_n(m_data, m_length, value);
}

// Takes the exact count, even below MinimumLength, and leaves m_rangeStale as it was.
void Array_I32_1D::insertArray(uint64_t count, const int32_t* values)
{
    if (count == 0 || !values) {
        Errors::handle(" (len < 1 || pData == 0)", __LINE__, kSource);
        return;
    }
    if (count != m_length) {
        // Copy before releasing: the values may live in the old storage.
        int32_t* replacement = new int32_t[count];
        std::copy_n(values, count, replacement);
        delete[] m_data;
        m_data = replacement;
        m_length = count;
        return;
    }
    if (values != m_data)
        std::memmove(m_data, values, count * sizeof(int32_t));
}

} // namespace Velmora
