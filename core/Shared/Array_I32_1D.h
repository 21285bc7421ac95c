/*
 * Declares an owning, non-copyable int32 array with bounds-checked element access and a cached
 * minimum and maximum that are refreshed on demand.
 */
#pragma once

#include "Shared/Array_Base.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Signed 32-bit codes and identifiers.
// An index outside the array reads 0 and a write there is ignored, silently.
class Array_I32_1D : public Array_Base {
public:
    explicit Array_I32_1D(uint64_t length);
    explicit Array_I32_1D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_I32_1D();

    Array_I32_1D(const Array_I32_1D&) = delete;
    Array_I32_1D& operator=(const Array_I32_1D&) = delete;

    static std::shared_ptr<Array_I32_1D> instance(uint64_t length);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Array_I32_1D> clone();

    int32_t get(int32_t index) const
    {
        return index >= 0 && static_cast<uint64_t>(index) < m_length ? m_data[index] : 0;
    }
    void put(int32_t index, int32_t value)
    {
        if (index >= 0 && static_cast<uint64_t>(index) < m_length)
            m_data[index] = value;
    }

    uint64_t length() const { return m_length; }
    // The pointer holds until insertArray changes the length. After a min() or max(), call this
    // again before writing more, so that the range is recomputed.
    int32_t* data();
    int32_t min();
    int32_t max();
    void computeMinMax();

    void clear(int32_t value);
    void insertArray(uint64_t count, const int32_t* values);
    // Magic and length take 8 bytes, so 10 elements give 48; the base block is not counted.
    uint64_t buffer_size() const { return 8 + 4 * m_length; }

    static constexpr int32_t Magic = 2039983;
    static constexpr uint64_t MinimumLength = 10;

    // Owned by this object; starts null because allocate deletes the old block first.
    int32_t* m_data = nullptr;
    uint64_t m_length = 0;
    bool m_rangeStale = true;
    int32_t m_max = 0;
    int32_t m_min = 0;

private:
    void allocate(uint64_t n);
};

} // namespace Velmora
