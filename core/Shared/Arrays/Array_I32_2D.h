#pragma once

#include "Shared/Arrays/Array_2D_Storage.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Dense grid of signed 32-bit integers: m_length1 rows of m_length2 cells, the second index fast.
class Array_I32_2D : public Array_2D_Storage<Array_I32_2D, int32_t, 11> {
public:
    Array_I32_2D(int32_t length1, int32_t length2);
    explicit Array_I32_2D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_I32_2D();

    static std::shared_ptr<Array_I32_2D> instance(int32_t length1, int32_t length2);

    // Outside the grid: "Bad index" and −999999.
    int32_t get(int32_t i1, int32_t i2) const;
    void put(int32_t i1, int32_t i2, int32_t value);

    void add(const std::shared_ptr<Array_I32_2D>& other);
    // A copy through the record: the base part comes along.
    std::shared_ptr<Array_I32_2D> clone();

    static constexpr int32_t Magic = 784537;
};

} // namespace Velmora
