#pragma once

#include "Shared/Array_Base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;
class Array_I32_2D;

// Two-dimensional mask: m_length1 rows of m_length2 one-byte cells, the second index fast.
// Reads outside the mask give false and writes outside are ignored, silently.
class Array_Bool_2D : public Array_Base {
public:
    Array_Bool_2D(int32_t length1, int32_t length2);
    explicit Array_Bool_2D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Bool_2D();

    Array_Bool_2D(const Array_Bool_2D&) = delete;
    Array_Bool_2D& operator=(const Array_Bool_2D&) = delete;

    static std::shared_ptr<Array_Bool_2D> instance(int32_t length1, int32_t length2);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    bool get(int32_t i1, int32_t i2) const
    {
        if (i1 < 0 || i2 < 0 || i1 >= m_length1 || i2 >= m_length2)
            return false;
        return m_data[i1][i2];
    }
    void put(int32_t i1, int32_t i2, bool value)
    {
        if (i1 < 0 || i2 < 0 || i1 >= m_length1 || i2 >= m_length2)
            return;
        m_data[i1][i2] = value;
    }

    void clear(bool value);
    void copyFromOther(const std::shared_ptr<Array_Bool_2D>& other);
    double percentTrue() const;
    void print_true_ranges(const std::string& label) const;
    std::shared_ptr<Array_Bool_2D> clone();

    // City-block distance of every true cell to the nearest false cell (the border is no edge).
    std::shared_ptr<Array_I32_2D> distance_from_edge();
    bool check_distance(int32_t i1, int32_t i2);

    static constexpr int32_t Magic = 543789;

    bool** m_data = nullptr;
    int32_t m_length1 = 1;
    int32_t m_length2 = 1;
    std::shared_ptr<Array_I32_2D> m_distance;
    int32_t m_temp_counter = 0;

private:
    void allocate(int32_t length1, int32_t length2);
    void release();
};

} // namespace Velmora
