#pragma once

#include "Shared/Arrays/Array_2D_Storage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;
class Array_I32_2D;

// Two-dimensional mask: m_length1 rows of m_length2 one-byte cells, the second index fast.
// Reads outside the mask give false and writes outside are ignored, silently.
class Array_Bool_2D : public Array_2D_Storage<Array_Bool_2D, bool, 11> {
public:
    Array_Bool_2D(int32_t length1, int32_t length2);
    explicit Array_Bool_2D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Bool_2D();

    static std::shared_ptr<Array_Bool_2D> instance(int32_t length1, int32_t length2);

    bool get(int32_t i1, int32_t i2) const
    {
        return holds(i1, i2) && m_data[i1][i2];
    }
    void put(int32_t i1, int32_t i2, bool value)
    {
        if (holds(i1, i2))
            m_data[i1][i2] = value;
    }

    void copyFromOther(const std::shared_ptr<Array_Bool_2D>& other);
    double percentTrue() const;
    void print_true_ranges(const std::string& label) const;
    // A copy through the record: the base part comes along.
    std::shared_ptr<Array_Bool_2D> clone();

    // City-block distance of every true cell to the nearest false cell (the border is no edge).
    std::shared_ptr<Array_I32_2D> distance_from_edge();
    bool check_distance(int32_t i1, int32_t i2);

    static constexpr int32_t Magic = 543789;

    std::shared_ptr<Array_I32_2D> m_distance;
    int32_t m_temp_counter = 0;
};

} // namespace Velmora
