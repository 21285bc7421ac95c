#pragma once

#include "Shared/Arrays/ArrayRecord.h"
#include "Shared/Arrays/Array_Base.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora {

// What the 1-D array classes share: one owned block of elements, its allocation and copies, the
// array record and the silent index contract. Derived is the named array class (clone makes one
// of those); T is its element type. The record layout follows from T: the I64 class writes the
// only 64-bit length field, and bool elements go out as int16 without a base block.
template <typename Derived, typename T>
class Array_1D_Storage : public Array_Base {
public:
    ~Array_1D_Storage() { delete[] m_data; }

    Array_1D_Storage(const Array_1D_Storage&) = delete;
    Array_1D_Storage& operator=(const Array_1D_Storage&) = delete;

    uint64_t length() const { return m_length; }

    // Writes the array record at the cursor.
    void serialize(const std::shared_ptr<Buffer>& buffer)
    {
        if (!buffer) {
            Errors::handle("null", __LINE__, Derived::Source);
            return;
        }
        // An int32 length field cannot hold a longer array without wrapping it.
        if (!WideLength && m_length > static_cast<uint64_t>(INT32_MAX)) {
            Errors::handle("too long", __LINE__, Derived::Source);
            return;
        }
        buffer->putInt32(Derived::Magic);
        if (WideLength)
            buffer->putInt64(static_cast<int64_t>(m_length));
        else
            buffer->putInt32(static_cast<int32_t>(m_length));
        if (RawElements && !buffer->m_swap) {
            buffer->putBytes(m_data, m_length * sizeof(T));
        } else {
            for (uint64_t i = 0; i < m_length; ++i)
                array_putElement<T>(*buffer, m_data[i]);
        }
        if (HasBaseBlock)
            serialize_base(buffer);
    }

    void clear(T value) { std::fill_n(m_data, m_length, value); }

    // Only the elements are copied: the copy's base part is at its defaults, and it has at least
    // the class's minimum length.
    std::shared_ptr<Derived> clone()
    {
        auto copy = std::make_shared<Derived>(m_length);
        std::copy_n(m_data, m_length, copy->m_data);
        return copy;
    }

    T* m_data = nullptr;
    uint64_t m_length = 0;

protected:
    Array_1D_Storage() = default;

    // Every 1-D record reads back as at least this many elements, whatever the class minimum.
    static constexpr uint64_t RecordMinimum = 10;
    static constexpr bool WideLength = std::is_same_v<T, int64_t>;
    static constexpr bool HasBaseBlock = !std::is_same_v<T, bool>;
    // Raw block copies only where the elements in memory are the bytes of the record.
    static constexpr bool RawElements = !std::is_same_v<T, bool> && std::endian::native == std::endian::little;

    // New zeroed storage of exactly n elements.
    void allocate(uint64_t n)
    {
        delete[] m_data;
        m_data = nullptr;
        m_data = new T[n]();
        m_length = n;
    }

    // The derived class's name for reports.
    static constexpr const char* source() { return Derived::Source; }

    bool holds(int32_t index) const { return index >= 0 && static_cast<uint64_t>(index) < m_length; }

    // Storage of exactly count elements holding the values.
    void replaceWith(uint64_t count, const T* values)
    {
        // Copy before releasing: the values may live in the old storage.
        T* replacement = new T[count];
        std::copy_n(values, count, replacement);
        delete[] m_data;
        m_data = replacement;
        m_length = count;
    }

    // n = 0: nothing; the same length: zeroed in place; otherwise exactly n zeroed elements.
    void confirmLength(uint64_t n)
    {
        if (n == 0)
            return;
        if (n == m_length) {
            std::fill_n(m_data, m_length, T{});
            return;
        }
        allocate(n);
    }

    // confirmLength to the other's length, then its elements converted to T. A null other, or
    // this array itself, changes nothing.
    template <typename Other>
    void copyFrom(const std::shared_ptr<Other>& other)
    {
        // Compared as the derived class: the base part does not start at the object's address.
        const void* self = static_cast<const Derived*>(this);
        if (!other || static_cast<const void*>(other.get()) == self)
            return;
        confirmLength(other->m_length);
        const uint64_t n = std::min(m_length, other->m_length);
        for (uint64_t i = 0; i < n; ++i)
            m_data[i] = static_cast<T>(other->m_data[i]);
    }

    // Reads one record at the cursor. A rejected record leaves RecordMinimum zeroed elements and
    // the base part at its defaults.
    void readRecord(const std::shared_ptr<Buffer>& buffer)
    {
        if (!buffer) {
            Errors::handle("0", __LINE__, Derived::Source);
            allocate(RecordMinimum);
            return;
        }
        if (buffer->getInt32() != Derived::Magic) {
            Errors::handle("0", __LINE__, Derived::Source);
            allocate(RecordMinimum);
            return;
        }
        // A 64-bit length field is still meant as a 32-bit count: beyond that the record is damaged.
        const int64_t stored = WideLength ? buffer->getInt64() : buffer->getInt32();
        const uint64_t n = stored > 0 ? static_cast<uint64_t>(stored) : 0;
        if (stored > INT32_MAX || !record_fits(*buffer, static_cast<int64_t>(n), encodedBytes())) {
            Errors::handle("bad length", __LINE__, Derived::Source);
            allocate(RecordMinimum);
            return;
        }
        allocate(std::max(n, RecordMinimum));
        if (RawElements && !buffer->m_swap) {
            buffer->getBytes(m_data, n * sizeof(T));
        } else {
            for (uint64_t i = 0; i < n; ++i)
                m_data[i] = array_getElement<T>(*buffer);
        }
        // Damaged labels reject the whole record, as a damaged length would.
        if (HasBaseBlock && !deserialize_base(buffer))
            allocate(RecordMinimum);
    }

private:
    static constexpr uint64_t encodedBytes() { return std::is_same_v<T, bool> ? sizeof(int16_t) : sizeof(T); }
};

// The numeric 1-D arrays: storage plus the cached range. Only the operations that say so mark
// the range stale; min() and max() recompute it from StartMax and StartMin when it is.
template <typename Derived, typename T, T StartMax, T StartMin>
class Array_1D_Ranged : public Array_1D_Storage<Derived, T> {
public:
    T* data()
    {
        m_rangeStale = true;
        return this->m_data;
    }

    // Exactly n elements that the caller then writes every one of, the range marked stale:
    // storage of another length is replaced without zeroing it first (a second pass over a large
    // gather's memory); storage of that length is kept as it is.
    T* storageForOverwrite(uint64_t n)
    {
        if (this->m_length != n) {
            T* storage = new T[n];
            delete[] this->m_data;
            this->m_data = storage;
            this->m_length = n;
        }
        return data();
    }

    T min()
    {
        if (m_rangeStale)
            computeMinMax();
        return m_min;
    }

    T max()
    {
        if (m_rangeStale)
            computeMinMax();
        return m_max;
    }

    void computeMinMax()
    {
        m_rangeStale = false;
        const T* const data = this->m_data;
        const uint64_t n = this->m_length;
        T max = StartMax, min = StartMin;
        uint64_t i = 0;
#if defined(__SSE2__)
        if constexpr (std::is_same_v<T, float>) {
            // maxps(v, m) is v > m ? v : m and minps(v, m) is v < m ? v : m, the comparisons
            // below lane by lane, NaN included. Only which zero an extreme of ±0 keeps depends on
            // the order, so such a range is worked out again in order.
            if (n >= 32) {
                __m128 max0 = _mm_set1_ps(max), max1 = max0, min0 = _mm_set1_ps(min), min1 = min0;
                for (; i + 8 <= n; i += 8) {
                    const __m128 a = _mm_loadu_ps(data + i), b = _mm_loadu_ps(data + i + 4);
                    max0 = _mm_max_ps(a, max0);
                    max1 = _mm_max_ps(b, max1);
                    min0 = _mm_min_ps(a, min0);
                    min1 = _mm_min_ps(b, min1);
                }
                alignas(16) float lanes[8];
                _mm_store_ps(lanes, _mm_max_ps(max1, max0));
                _mm_store_ps(lanes + 4, _mm_min_ps(min1, min0));
                for (int k = 0; k < 4; ++k) {
                    if (lanes[k] > max)
                        max = lanes[k];
                    if (lanes[4 + k] < min)
                        min = lanes[4 + k];
                }
                if (max == 0 || min == 0) {
                    i = 0;
                    max = StartMax;
                    min = StartMin;
                }
            }
        }
#endif
        // Written as comparisons so that a NaN element changes neither value.
        for (; i < n; ++i) {
            const T v = data[i];
            if (v > max)
                max = v;
            if (v < min)
                min = v;
        }
        m_max = max;
        m_min = min;
    }

    bool m_rangeStale = true;
    T m_max = 0;
    T m_min = 0;

protected:
    Array_1D_Ranged() = default;
};

// The integer arrays: an index outside the array reads 0 and a write there is ignored, silently.
template <typename Derived, typename T, T StartMax, T StartMin>
class Array_1D_Integer : public Array_1D_Ranged<Derived, T, StartMax, StartMin> {
public:
    T get(int32_t index) const { return this->holds(index) ? this->m_data[index] : 0; }
    void put(int32_t index, T value)
    {
        if (this->holds(index))
            this->m_data[index] = value;
    }

    // The storage becomes exactly count elements holding the values; the range mark is unchanged.
    void insertArray(uint64_t count, const T* values)
    {
        if (count == 0 || !values) {
            Errors::handle(" (len < 1 || pData == 0)", __LINE__, this->source());
            return;
        }
        if (count != this->m_length) {
            this->replaceWith(count, values);
            return;
        }
        if (values != this->m_data)
            std::memmove(this->m_data, values, count * sizeof(T));
    }

protected:
    Array_1D_Integer() = default;
};

} // namespace Velmora
