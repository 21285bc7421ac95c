/*
 * Declares a volume of doubles that owns its cells through raw pointers and can therefore not be
 * copied. It is either without storage, with m_data null, or fully allocated with each length at
 * least 1; inside() tells the two apart as well as checking the indexes, and get() and put() rely
 * on it.
 */
#pragma once

#include "Shared/Array_Base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;
class Array_Double_1D;
class Array_Double_2D;

// Dense volume of doubles indexed (i, j, k), laid out as Array_Float_3D.
class Array_Double_3D : public Array_Base {
public:
    Array_Double_3D();
    Array_Double_3D(int32_t size1, int32_t size2, int32_t size3);
    explicit Array_Double_3D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Double_3D();

    Array_Double_3D(const Array_Double_3D&) = delete;
    Array_Double_3D& operator=(const Array_Double_3D&) = delete;

    void serialize(const std::shared_ptr<Buffer>& buffer);

    void alloc(int32_t size1, int32_t size2, int32_t size3);
    void free();

    // Testing m_data first makes every index fail on an array without storage.
    bool inside(int32_t i, int32_t j, int32_t k) const
    {
        return m_data && i >= 0 && j >= 0 && k >= 0 && i < m_length1 && j < m_length2 && k < m_length3;
    }

    // Outside: "Bad index"; get gives −999999.
    double get(int32_t i, int32_t j, int32_t k);
    void put(int32_t i, int32_t j, int32_t k, double value);

    void clear(double value);

    double minimum();
    double maximum();
    void printRange(const std::string& label);

    bool interpolate(double x, double y, const std::shared_ptr<Array_Double_1D>& out);
    std::shared_ptr<Array_Double_2D> getFixed3(int32_t k);

    void add(const std::shared_ptr<Array_Double_3D>& other);

    // Array_Float_3D uses the same number, so whoever reads a record must already know the cell
    // type.
    static constexpr int32_t Magic = 110099;

    double*** m_data = nullptr;
    // -9999 marks an array that has never held storage; after free() the lengths are 0 instead.
    int32_t m_length1 = -9999;
    int32_t m_length2 = -9999;
    int32_t m_length3 = -9999;
    bool m_rangeStale = true;
    double m_max = 0;
    double m_min = 0;
    // Working state of interpolate(), overwritten by each call that passes its checks.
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
