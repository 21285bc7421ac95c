/*
 * Declares the float volume, a noncopyable owner of its cells that is duplicated with clone()
 * instead. Lengths and m_data change together in alloc() and free(), and indexing code trusts that
 * they match, so nothing else should assign them while storage exists. Cells may be written
 * directly through m_data, as minimum() and maximum() rescan on every call.
 */
#pragma once

#include "Shared/Array_Base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;
class Array_Float_1D;
class Array_Float_2D;

// Dense volume indexed (i, j, k); every (i, j) owns one contiguous block of m_length3 cells so
// that vectors along the third index are contiguous.
class Array_Float_3D : public Array_Base {
public:
    Array_Float_3D();
    Array_Float_3D(int32_t size1, int32_t size2, int32_t size3);
    explicit Array_Float_3D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Float_3D();

    Array_Float_3D(const Array_Float_3D&) = delete;
    Array_Float_3D& operator=(const Array_Float_3D&) = delete;

    static std::shared_ptr<Array_Float_3D> instance(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    void alloc(int32_t size1, int32_t size2, int32_t size3);
    void free();

    // The lengths alone would do for a freed array, but the m_data test makes the rule explicit:
    // true means the cell can be read directly, which copy_from() and the arithmetic methods do.
    bool inside(int32_t i, int32_t j, int32_t k) const
    {
        return m_data && i >= 0 && j >= 0 && k >= 0 && i < m_length1 && j < m_length2 && k < m_length3;
    }

    // Outside: "Bad index"; get gives −999999.
    float get(int32_t i, int32_t j, int32_t k);
    void put(int32_t i, int32_t j, int32_t k, float value);
    void add(int32_t i, int32_t j, int32_t k, float value);

    void clear(float value);

    float minimum();
    float maximum();
    void printRange(const std::string& label);

    bool interpolate(double x, double y, const std::shared_ptr<Array_Float_1D>& out);
    std::shared_ptr<Array_Float_2D> getFixed3(int32_t k);
    void smoothH(int32_t halfWidth);
    void force_increase(float factor);

    void copy_from(const std::shared_ptr<Array_Float_3D>& other);
    void add(const std::shared_ptr<Array_Float_3D>& other, float weight);
    void divide(const std::shared_ptr<Array_Float_3D>& other, float floor);

    std::shared_ptr<Array_Float_3D> clone();

    // Must match between writer and reader; it identifies the record but not its cell type, as
    // Array_Double_3D has the same value.
    static constexpr int32_t Magic = 110099;

    float*** m_data = nullptr;
    int32_t m_length1 = -9999;
    int32_t m_length2 = -9999;
    int32_t m_length3 = -9999;
    bool m_rangeStale = true;
    float m_max = 0;
    float m_min = 0;
    // Results of the last interpolate() lookup: two neighbouring indexes and their weights for
    // each of the first two axes. They are not part of the record.
    int32_t m_index1 = 0;
    int32_t m_index1Next = 0;
    float m_weight1 = 0;
    float m_weight1Next = 0;
    int32_t m_index2 = 0;
    int32_t m_index2Next = 0;
    float m_weight2 = 0;
    float m_weight2Next = 0;

private:
    void computeRange();
};

} // namespace Velmora
