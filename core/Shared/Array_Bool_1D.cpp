/*
 * Holds a fixed-length run of bools and moves it to and from a Buffer record made of a magic, an
 * int32 length and one 16-bit value per element. Both constructors end in allocate, which gives
 * zeroed storage of at least MinimumLength elements, so the other methods have no null or empty
 * case to handle. serialize writes the fields in the order in which the buffer constructor reads
 * them.
 */
#include "Shared/Array_Bool_1D.h"

#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/RecordCheck.h"

#include <algorithm>
#include <climits>

namespace Velmora {

namespace {
const char* const kSource = "Shared/array_bool_1d";
}

Array_Bool_1D::Array_Bool_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

Array_Bool_1D::Array_Bool_1D(const std::shared_ptr<Buffer>& buffer)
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
    // A stored length of zero or less counts as 0. The fit check comes before allocate, so that a
    // damaged length cannot ask for a huge block.
    const uint64_t n = stored > 0 ? static_cast<uint64_t>(stored) : 0;
    if (!record_fits(*buffer, static_cast<int64_t>(n), sizeof(int16_t))) {
        Errors::handle("bad length", __LINE__, kSource);
        allocate(MinimumLength);
        return;
    }
    // A record of 4 elements gives an array of 10: four decoded, six left false by allocate.
    allocate(std::max(n, MinimumLength));
    for (uint64_t i = 0; i < n; ++i)
        m_data[i] = buffer->getInt16() != 0;
}

Array_Bool_1D::~Array_Bool_1D()
{
    delete[] m_data;
}

std::shared_ptr<Array_Bool_1D> Array_Bool_1D::instance(uint64_t length)
{
    return std::make_shared<Array_Bool_1D>(length);
}

void Array_Bool_1D::allocate(uint64_t n)
{
    delete[] m_data;
    m_data = nullptr;
    m_data = new bool[n]();
    m_length = n;
}

void Array_Bool_1D::serialize(const std::shared_ptr<Buffer>& buffer)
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
    for (uint64_t i = 0; i < m_length; ++i)
        buffer->putInt16(m_data[i] ? 1 : 0);
}

std::shared_ptr<Array_Bool_1D> Array_Bool_1D::clone()
{
    // m_length is already at least MinimumLength, so the constructor keeps it and both arrays
    // match in length.
    auto copy = std::make_shared<Array_Bool_1D>(m_length);
    std::copy_n(m_data, m_length, copy->m_data);
    return copy;
}

void Array_Bool_1D::clear(bool value)
{
    std::fill_n(m_data, m_length, value);
}

} // namespace Velmora
