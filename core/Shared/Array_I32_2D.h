#pragma once

#include "Shared/Array_Base.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Dense grid of signed 32-bit integers: m_length1 rows of m_length2 cells, the second index fast.
class Array_I32_2D : public Array_Base {
public:
    Array_I32_2D(int32_t length1, int32_t length2);
    explicit Array_I32_2D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_I32_2D();

    Array_I32_2D(const Array_I32_2D&) = delete;
    Array_I32_2D& operator=(const Array_I32_2D&) = delete;

    static std::shared_ptr<Array_I32_2D> instance(int32_t length1, int32_t length2);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    // Outside the grid: "Bad index" and −999999.
    int32_t get(int32_t i1, int32_t i2) const;
    void put(int32_t i1, int32_t i2, int32_t value);

    void clear(int32_t value);
    void add(const std::shared_ptr<Array_I32_2D>& other);
    std::shared_ptr<Array_I32_2D> clone();

    static constexpr int32_t Magic = 784537;

    int32_t** m_data = nullptr;
    int32_t m_length1 = 1;
    int32_t m_length2 = 1;

private:
    void allocate(int32_t length1, int32_t length2);
    void release();
};

} // namespace Velmora
