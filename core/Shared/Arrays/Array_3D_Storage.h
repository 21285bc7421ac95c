#pragma once

#include "Shared/Arrays/ArrayRecord.h"
#include "Shared/Arrays/Array_Base.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Arrays/GridKernels.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

namespace Velmora {

// What the 3-D array classes share: the volume storage indexed (i, j, k), where every (i, j)
// owns one contiguous block of m_length3 cells so that vectors along the third index are
// contiguous; its record, checked access, range and the interpolation and plane reads.
// Derived is the named array class, T its element type; Derived supplies Magic, Name (for
// printed texts) and RangeStart (the starting minimum, negated for the maximum).
// Threads may put to distinct cells of one array at once (workers that each own some layers):
// put marks the range stale through an atomic, and the range is read after they are joined.
template <typename Derived, typename T>
class Array_3D_Storage : public Array_Base {
public:
    Array_3D_Storage(const Array_3D_Storage&) = delete;
    Array_3D_Storage& operator=(const Array_3D_Storage&) = delete;

    // Writes the array record at the cursor.
    void serialize(const std::shared_ptr<Buffer>& buffer)
    {
        if (!buffer) {
            Errors::handle("null", __LINE__, Source);
            return;
        }
        buffer->putInt32(Derived::Magic);
        buffer->putInt32(m_length1);
        buffer->putInt32(m_length2);
        buffer->putInt32(m_length3);
        if (m_data) {
            for (int32_t i = 0; i < m_length1; ++i)
                for (int32_t j = 0; j < m_length2; ++j) {
                    const T* block = m_data[i][j];
                    for (int32_t k = 0; k < m_length3; ++k)
                        array_putElement<T>(*buffer, block[k]);
                }
        }
        serialize_base(buffer);
    }

    // Sizes below 1 are taken as 1; the same sizes keep the storage and its values.
    void alloc(int32_t size1, int32_t size2, int32_t size3)
    {
        size1 = std::max(size1, 1);
        size2 = std::max(size2, 1);
        size3 = std::max(size3, 1);
        if (m_data && size1 == m_length1 && size2 == m_length2 && size3 == m_length3)
            return;
        free();
        m_rangeStale = true;
        m_length1 = size1;
        m_length2 = size2;
        m_length3 = size3;
        m_data = new T**[static_cast<size_t>(size1)];
        for (int32_t i = 0; i < size1; ++i) {
            m_data[i] = new T*[static_cast<size_t>(size2)];
            for (int32_t j = 0; j < size2; ++j)
                m_data[i][j] = new T[static_cast<size_t>(size3)]();
        }
    }

    void free()
    {
        if (m_data) {
            for (int32_t i = 0; i < m_length1; ++i) {
                for (int32_t j = 0; j < m_length2; ++j)
                    delete[] m_data[i][j];
                delete[] m_data[i];
            }
            delete[] m_data;
            m_data = nullptr;
        }
        m_length1 = m_length2 = m_length3 = 0;
    }

    bool inside(int32_t i, int32_t j, int32_t k) const
    {
        return m_data && i >= 0 && j >= 0 && k >= 0 && i < m_length1 && j < m_length2 && k < m_length3;
    }

    // Outside: "Bad index"; get gives −999999.
    T get(int32_t i, int32_t j, int32_t k)
    {
        if (!inside(i, j, k)) {
            Errors::handle("Bad index", __LINE__, Source);
            return BadValue;
        }
        return m_data[i][j][k];
    }

    void put(int32_t i, int32_t j, int32_t k, T value)
    {
        if (!inside(i, j, k)) {
            Errors::handle("Bad index", __LINE__, Source);
            return;
        }
        m_data[i][j][k] = value;
        markRangeStale();
    }

    void clear(T value)
    {
        m_rangeStale = true;
        if (!m_data)
            return;
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j)
                std::fill(m_data[i][j], m_data[i][j] + m_length3, value);
    }

    T minimum()
    {
        computeRange();
        return m_min;
    }

    T maximum()
    {
        computeRange();
        return m_max;
    }

    void printRange(const std::string& label)
    {
        m_rangeStale = true;
        const T low = minimum();
        const T high = maximum();
        std::printf("%s::printRange %s minimum = %g maximum = %g\n", Derived::Name, label.c_str(),
                    static_cast<double>(low), static_cast<double>(high));
        std::fflush(stdout);
    }

    T*** m_data = nullptr;
    int32_t m_length1 = -9999;
    int32_t m_length2 = -9999;
    int32_t m_length3 = -9999;
    // Atomic so that concurrent puts to distinct cells do not race on it; relaxed is enough, as
    // whoever reads the range has joined the writers first.
    std::atomic<bool> m_rangeStale{true};
    T m_max = 0;
    T m_min = 0;
    int32_t m_index1 = 0;
    int32_t m_index1Next = 0;
    float m_weight1 = 0;
    float m_weight1Next = 0;
    int32_t m_index2 = 0;
    int32_t m_index2Next = 0;
    float m_weight2 = 0;
    float m_weight2Next = 0;

protected:
    static constexpr const char* Source = "Shared/array";
    static constexpr T BadValue = -999999;

    Array_3D_Storage() = default;
    ~Array_3D_Storage() { free(); }

    void markRangeStale() { m_rangeStale.store(true, std::memory_order_relaxed); }

    // Storage of the asked sizes; each size below 1 is reported and taken as 1.
    void create(int32_t size1, int32_t size2, int32_t size3)
    {
        array_atLeastOne(size1, "length1 < 1", __LINE__, Source);
        array_atLeastOne(size2, "length2 < 1", __LINE__, Source);
        array_atLeastOne(size3, "length3 < 1", __LINE__, Source);
        alloc(size1, size2, size3);
    }

    // The trace at (x, y) along the third index, bilinear between the four nearest (i, j).
    template <typename Line>
    bool traceAt(double x, double y, const std::shared_ptr<Line>& out)
    {
        if (!m_data || !out) {
            Errors::handle("alloc", __LINE__, Source);
            return false;
        }
        if (out->length() != static_cast<uint64_t>(m_length3)) {
            Errors::handle("array->length() != m_length3", __LINE__, Source);
            return false;
        }
        GridKernels::trilinearAxis(x, m_length1, m_index1, m_index1Next, m_weight1, m_weight1Next);
        GridKernels::trilinearAxis(y, m_length2, m_index2, m_index2Next, m_weight2, m_weight2Next);

        // The weights are single precision products whatever the element type.
        const float w00 = m_weight1 * m_weight2;
        const float w10 = m_weight1Next * m_weight2;
        const float w01 = m_weight1 * m_weight2Next;
        const float w11 = m_weight1Next * m_weight2Next;
        const T v00 = w00, v10 = w10, v01 = w01, v11 = w11;
        const T* a00 = m_data[m_index1][m_index2];
        const T* a10 = m_data[m_index1Next][m_index2];
        const T* a01 = m_data[m_index1][m_index2Next];
        const T* a11 = m_data[m_index1Next][m_index2Next];
        T* target = out->m_data;
        for (int32_t k = 0; k < m_length3; ++k)
            target[k] = v00 * a00[k] + v10 * a10[k] + v01 * a01[k] + v11 * a11[k];
        return true;
    }

    // The (i, j) plane at third index k, clamped into the array.
    template <typename Plane>
    std::shared_ptr<Plane> fixedPlane(int32_t k)
    {
        if (!m_data) {
            Errors::handle("alloc", __LINE__, Source);
            return Plane::instance(1, 1);
        }
        k = std::clamp(k, 0, m_length3 - 1);
        auto plane = Plane::instance(m_length1, m_length2);
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j)
                plane->m_data[i][j] = m_data[i][j][k];
        return plane;
    }

    // Reads one record at the cursor. A null buffer, a wrong magic or sizes beyond the bytes
    // left leave the array without storage; stored sizes below 1 are reported and taken as 1,
    // unless all three are (the record of an array without storage).
    void readRecord(const std::shared_ptr<Buffer>& buffer)
    {
        if (!buffer) {
            Errors::handle("null", __LINE__, Source);
            return;
        }
        if (buffer->getInt32() != Derived::Magic) {
            Errors::handle("bad magic", __LINE__, Source);
            return;
        }
        int32_t size1 = buffer->getInt32();
        int32_t size2 = buffer->getInt32();
        int32_t size3 = buffer->getInt32();
        if (size1 < 1 && size2 < 1 && size3 < 1) {
            // What an array without storage writes: its sizes, no cells, its base block. It reads
            // back as such an array, so that saving a rejected array never ends a later reader.
            deserialize_base(buffer);
            free();
            m_length1 = m_length2 = m_length3 = -9999;
            return;
        }
        array_atLeastOne(size1, "length1 < 1", __LINE__, Source);
        array_atLeastOne(size2, "length2 < 1", __LINE__, Source);
        array_atLeastOne(size3, "length3 < 1", __LINE__, Source);
        if (!record_gridFits(*buffer, size1, size2, size3, sizeof(T))) {
            Errors::handle("bad length", __LINE__, Source);
            return;
        }
        alloc(size1, size2, size3);
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j) {
                T* block = m_data[i][j];
                for (int32_t k = 0; k < m_length3; ++k)
                    block[k] = array_getElement<T>(*buffer);
            }
        // Damaged labels reject the whole record: back to no storage, as a damaged size gives.
        if (!deserialize_base(buffer)) {
            free();
            m_length1 = m_length2 = m_length3 = -9999;
        }
    }

private:
    void computeRange()
    {
        m_max = -Derived::RangeStart;
        m_min = Derived::RangeStart;
        if (m_data) {
            for (int32_t i = 0; i < m_length1; ++i)
                for (int32_t j = 0; j < m_length2; ++j) {
                    const T* block = m_data[i][j];
                    for (int32_t k = 0; k < m_length3; ++k) {
                        m_min = std::min(m_min, block[k]);
                        m_max = std::max(m_max, block[k]);
                    }
                }
        }
        m_rangeStale = false;
    }

};

} // namespace Velmora
