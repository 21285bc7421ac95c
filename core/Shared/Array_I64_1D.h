/*
 * Declares an owning int64 array that is addressed by 32-bit indexes, converts to and from a
 * buffer record and computes its range only when asked.
 */
#pragma once

#include "Shared/Array_Base.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Signed 64-bit identifiers and integer table columns.
// An index outside the array reads 0 and a write there is ignored, silently.
class Array_I64_1D : public Array_Base {
public:
    explicit Array_I64_1D(uint64_t length);
    explicit Array_I64_1D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_I64_1D();

    // Copying is off because two objects would otherwise delete the same block; clone() makes a
    // separate one.
    Array_I64_1D(const Array_I64_1D&) = delete;
    Array_I64_1D& operator=(const Array_I64_1D&) = delete;

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Array_I64_1D> clone();

    int64_t get(int32_t index) const
    {
        return index >= 0 && static_cast<uint64_t>(index) < m_length ? m_data[index] : 0;
    }
    void put(int32_t index, int64_t value)
    {
        if (index >= 0 && static_cast<uint64_t>(index) < m_length)
            m_data[index] = value;
    }

    uint64_t length() const { return m_length; }
    int64_t* data();
    int64_t min();
    int64_t max();
    void computeMinMax();

    void clear(int64_t value);
    void insertArray(uint64_t count, const int64_t* values);

    static constexpr int32_t Magic = 989822;
    // A floor for constructed and read arrays, but not for insertArray, which may leave fewer
    // elements.
    static constexpr uint64_t MinimumLength = 10;

    int64_t* m_data = nullptr;
    uint64_t m_length = 0;
    // Starts true, so the initial zeros in m_max and m_min are not returned before a first scan.
    bool m_rangeStale = true;
    int64_t m_max = 0;
    int64_t m_min = 0;

private:
    void allocate(uint64_t n);
};

} // namespace Velmora
