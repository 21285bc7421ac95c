#pragma once

#include "Shared/Arrays/Array_2D_Storage.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Dense grid of signed 64-bit integers: m_length1 rows of m_length2 cells, the second index fast.
class Array_I64_2D : public Array_2D_Storage<Array_I64_2D, int64_t, 11> {
public:
    Array_I64_2D(int32_t length1, int32_t length2);
    explicit Array_I64_2D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_I64_2D();

    // Outside the grid: "Bad index" and BadValue (negative).
    int64_t get(int32_t i1, int32_t i2) const;
    void put(int32_t i1, int32_t i2, int64_t value);

    static constexpr int32_t Magic = 4673821;
    static constexpr int64_t BadValue = -999999;
};

} // namespace Velmora
