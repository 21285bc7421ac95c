/*
 * Stores int64 elements in one owned block, with a record of int32 magic, 64-bit length, elements
 * and base block. Reading checks the magic, then the length, then the room left in the buffer, and
 * takes the stored size only once these hold; a failure falls back to MinimumLength zeros. min()
 * and max() share one scan, whose result is reused until data() marks it stale.
 */
#include "Shared/Array_I64_1D.h"

#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/RecordCheck.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Velmora {

namespace {
const char* const kSource = "Shared/array_i64_1d";
constexpr int64_t kStartMax = -2000000000;
constexpr int64_t kStartMin = 2000000000;
} // namespace

Array_I64_1D::Array_I64_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

Array_I64_1D::Array_I64_1D(const std::shared_ptr<Buffer>& buffer)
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
    // Stored in 64 bits but meant as a 32-bit count: a value beyond that is a damaged record.
    const int64_t stored = buffer->getInt64();
    // Tested before the cast and the fit check, so a stored 3000000000 is refused before any
    // storage is sized from it.
    if (stored > INT32_MAX) {
        Errors::handle("bad length", __LINE__, kSource);
        allocate(MinimumLength);
        return;
    }
    // Negative lengths count as empty; a plain cast would turn -1 into a huge unsigned count.
    const uint64_t n = stored > 0 ? static_cast<uint64_t>(stored) : 0;
    if (!record_fits(*buffer, static_cast<int64_t>(n), sizeof(int64_t))) {
        Errors::handle("bad length", __LINE__, kSource);
        allocate(MinimumLength);
        return;
    }
    allocate(std::max(n, MinimumLength));
    if (!buffer->m_swap && std::endian::native == std::endian::little) {
        // With n = 3 this fills 24 bytes, and elements 3 to 9 keep the zeros from allocate.
        buffer->getBytes(m_data, n * sizeof(int64_t));
    } else {
        for (uint64_t i = 0; i < n; ++i)
            m_data[i] = buffer->getInt64();
    }
    // Damaged labels reject the whole record, as a damaged length would.
    if (!deserialize_base(buffer))
        allocate(MinimumLength);
}

Array_I64_1D::~Array_I64_1D()
{
    delete[] m_data;
}

void Array_I64_1D::allocate(uint64_t n)
{
    // Does nothing on the first call, when m_data is still null; after damaged labels it frees the
    // block just read.
    delete[] m_data;
    m_data = nullptr;
    m_data = new int64_t[n]();
    m_length = n;
}

void Array_I64_1D::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt64(static_cast<int64_t>(m_length)); // the only 64-bit length field
    if (!buffer->m_swap && std::endian::native == std::endian::little) {
        buffer->putBytes(m_data, m_length * sizeof(int64_t));
    } else {
        for (uint64_t i = 0; i < m_length; ++i)
            buffer->putInt64(m_data[i]);
    }
    serialize_base(buffer);
}

std::shared_ptr<Array_I64_1D> Array_I64_1D::clone()
{
    auto copy = std::make_shared<Array_I64_1D>(m_length);
    std::copy_n(m_data, m_length, copy->m_data);
    return copy;
}

int64_t* Array_I64_1D::data()
{
    // Marked before the pointer leaves, as later writes through it cannot be noticed here.
    m_rangeStale = true;
    return m_data;
}

int64_t Array_I64_1D::min()
{
    if (m_rangeStale)
        computeMinMax();
    return m_min;
}

int64_t Array_I64_1D::max()
{
    if (m_rangeStale)
        computeMinMax();
    return m_max;
}

void Array_I64_1D::computeMinMax()
{
    m_rangeStale = false;
    // Both restart on each scan, because an earlier extreme may have been overwritten since.
    m_max = kStartMax;
    m_min = kStartMin;
    for (uint64_t i = 0; i < m_length; ++i) {
        m_max = std::max(m_max, m_data[i]);
        m_min = std::min(m_min, m_data[i]);
    }
}

void Array_I64_1D::clear(int64_t value)
{
    std::fill_n(m_data, m_length, value);
}

void Array_I64_1D::insertArray(uint64_t count, const int64_t* values)
{
    if (count == 0 || !values) {
        Errors::handle(" (len < 1 || pData == 0)", __LINE__, kSource);
        return;
    }
    // Equal lengths reuse the block, so pointers from data() stay valid; another count replaces
    // it.
    if (count != m_length) {
        // Copy before releasing: the values may live in the old storage.
        int64_t* replacement = new int64_t[count];
        std::copy_n(values, count, replacement);
        delete[] m_data;
        m_data = replacement;
        m_length = count;
        return;
    }
    if (values != m_data)
        std::memmove(m_data, values, count * sizeof(int64_t));
}

} // namespace Velmora
