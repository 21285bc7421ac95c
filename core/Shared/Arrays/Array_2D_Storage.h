#pragma once

#include "Shared/Arrays/ArrayRecord.h"
#include "Shared/Arrays/Array_Base.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Arrays/GridKernels.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Arrays/Tools_Array.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace Velmora {

// What the 2-D array classes share: m_length1 rows of m_length2 cells, each row its own
// allocation, the second index fast; the array record; copies and the reported index check.
// Derived is the named array class (copies make one of those), T its cell type, and a rejected
// record leaves a RejectedLength by RejectedLength grid of zeros with the base part at its
// defaults. The record follows from T: float and double rows go out as raw bytes and also read
// back from the older cell-by-cell form (Derived::MagicCellByCell); their stored sizes below 1
// are taken as 1 silently and carry no cells. The integer grids report such sizes and bool cells
// go out as int16; a wrong magic is reported and rejects the record, whatever the cell type.
template <typename Derived, typename T, int32_t RejectedLength>
class Array_2D_Storage : public Array_Base {
public:
    ~Array_2D_Storage() { release(); }

    Array_2D_Storage(const Array_2D_Storage&) = delete;
    Array_2D_Storage& operator=(const Array_2D_Storage&) = delete;

    // Writes the array record at the cursor.
    void serialize(const std::shared_ptr<Buffer>& buffer)
    {
        if (!buffer) {
            Errors::handle("null", __LINE__, Source);
            return;
        }
        serializeTo(*buffer);
    }

    // The same record at a buffer's cursor or straight into a streamed save.
    template <typename Out> void serializeTo(Out& out)
    {
        out.putInt32(Derived::Magic);
        out.putInt32(m_length1);
        out.putInt32(m_length2);
        for (int32_t i1 = 0; i1 < m_length1; ++i1) {
            const T* row = m_data[i1];
            if constexpr (Floating) {
                out.putBytes(row, sizeof(T) * static_cast<uint64_t>(m_length2));
            } else {
                for (int32_t i2 = 0; i2 < m_length2; ++i2)
                    array_putElement<T>(out, row[i2]);
            }
        }
        this->serialize_base(out);
    }

    void clear(T value)
    {
        for (int32_t i1 = 0; i1 < m_length1; ++i1)
            std::fill(m_data[i1], m_data[i1] + m_length2, value);
    }

    T** m_data = nullptr;
    int32_t m_length1 = 1;
    int32_t m_length2 = 1;

protected:
    static constexpr const char* Source = "Shared/array";
    static constexpr bool Floating = std::is_floating_point_v<T>;

    Array_2D_Storage() = default;

    // A size below 1 is reported and taken as 1.
    void create(int32_t length1, int32_t length2)
    {
        array_atLeastOne(length1, "length1 < 1", __LINE__, Source);
        array_atLeastOne(length2, "length2 < 1", __LINE__, Source);
        allocate(length1, length2);
    }

    bool holds(int32_t i1, int32_t i2) const { return i1 >= 0 && i2 >= 0 && i1 < m_length1 && i2 < m_length2; }

    // holds(), reporting "Bad index" when not.
    bool checkIndex(int32_t i1, int32_t i2) const
    {
        if (holds(i1, i2))
            return true;
        Errors::handle("Bad index", __LINE__, Source);
        return false;
    }

    // Reads one record at the cursor.
    void readRecord(const std::shared_ptr<Buffer>& buffer)
    {
        if (!buffer) {
            Errors::handle("null", __LINE__, Source);
            reject();
            return;
        }
        const int32_t magic = buffer->getInt32();
        bool rawRows = false;
        if constexpr (Floating) {
            rawRows = magic == Derived::Magic;
            if (!rawRows && magic != Derived::MagicCellByCell) {
                Errors::handle("bad magic", __LINE__, Source);
                reject();
                return;
            }
        } else if (magic != Derived::Magic) {
            Errors::handle("bad magic", __LINE__, Source);
            reject();
            return;
        }
        int32_t n1 = buffer->getInt32();
        int32_t n2 = buffer->getInt32();
        bool hasCells = true;
        if constexpr (Floating) {
            // Writers never store a size below 1; such a record carries no cells.
            hasCells = n1 >= 1 && n2 >= 1;
            n1 = std::max(n1, 1);
            n2 = std::max(n2, 1);
        } else {
            array_atLeastOne(n1, "length1 < 1", __LINE__, Source);
            array_atLeastOne(n2, "length2 < 1", __LINE__, Source);
        }
        if (!record_fits(*buffer, static_cast<int64_t>(n1) * n2, CellBytes)) {
            Errors::handle("bad length", __LINE__, Source);
            reject();
            return;
        }
        // Every cell of a record with cells is read below: no zeros first.
        allocate(n1, n2, !hasCells);
        if (hasCells) {
            for (int32_t i1 = 0; i1 < n1; ++i1) {
                T* row = m_data[i1];
                if (rawRows) {
                    buffer->getBytes(row, sizeof(T) * static_cast<uint64_t>(n2));
                } else {
                    for (int32_t i2 = 0; i2 < n2; ++i2)
                        row[i2] = array_getElement<T>(*buffer);
                }
            }
        }
        // Damaged labels reject the whole record, as damaged sizes would.
        if (!deserialize_base(buffer))
            reject();
    }

    // A grid of the same sizes with the same cells; its base part is at its defaults.
    std::shared_ptr<Derived> cloneCells() const
    {
        auto copy = std::make_shared<Derived>(m_length1, m_length2);
        static_cast<Array_2D_Storage&>(*copy).copyCells(*this);
        return copy;
    }

    // A copy through the record, base part included.
    std::shared_ptr<Derived> cloneRecord()
    {
        auto buffer = Buffer::instance(1000);
        serialize(buffer);
        buffer->m_position = 0;
        return std::make_shared<Derived>(buffer);
    }

    // The other's cells into this grid; the sizes are the caller's to match.
    void copyCells(const Array_2D_Storage& other)
    {
        for (int32_t i1 = 0; i1 < m_length1; ++i1)
            std::copy_n(other.m_data[i1], m_length2, m_data[i1]);
    }

private:
    static constexpr uint64_t CellBytes = std::is_same_v<T, bool> ? sizeof(int16_t) : sizeof(T);

    // New storage, zeroed unless the caller writes every cell at once; the old one is released
    // first.
    void allocate(int32_t length1, int32_t length2, bool zeroed = true)
    {
        release();
        m_length1 = length1;
        m_length2 = length2;
        m_data = new T*[static_cast<size_t>(length1)];
        for (int32_t i1 = 0; i1 < length1; ++i1)
            m_data[i1] = zeroed ? new T[static_cast<size_t>(length2)]() : new T[static_cast<size_t>(length2)];
    }

    void release()
    {
        if (!m_data)
            return;
        for (int32_t i1 = 0; i1 < m_length1; ++i1)
            delete[] m_data[i1];
        delete[] m_data;
        m_data = nullptr;
    }

    void reject() { allocate(RejectedLength, RejectedLength); }

};

// The float and double grids: storage plus the cached range and the cell-wise operations they
// share. Only put() marks the range stale; callers that write m_data directly set m_rangeStale.
template <typename Derived, typename T, int32_t RejectedLength>
class Array_2D_Floating : public Array_2D_Storage<Derived, T, RejectedLength> {
public:
    // Outside the grid: "Bad index" and nothing written.
    void put(int32_t i1, int32_t i2, T v)
    {
        if (!this->checkIndex(i1, i2))
            return;
        this->m_data[i1][i2] = v;
        m_rangeStale = true;
    }

    void computeRanges()
    {
        m_rangeStale = false;
        m_max = static_cast<T>(-1e30);
        m_min = static_cast<T>(1e30);
        for (int32_t i1 = 0; i1 < this->m_length1; ++i1) {
            const T* row = this->m_data[i1];
            for (int32_t i2 = 0; i2 < this->m_length2; ++i2) {
                if (row[i2] < m_min)
                    m_min = row[i2];
                if (row[i2] > m_max)
                    m_max = row[i2];
            }
        }
    }
    T min()
    {
        if (m_rangeStale)
            computeRanges();
        return m_min;
    }
    T max()
    {
        if (m_rangeStale)
            computeRanges();
        return m_max;
    }

    void multiply(T f)
    {
        forEachCell([f](T& v) { v *= f; });
    }

    // Zero cells stay zero.
    void invert(T f)
    {
        forEachCell([f](T& v) {
            if (v != 0)
                v = f / v;
        });
    }

    // NaN cells stay NaN.
    void clip(T lo, T hi)
    {
        forEachCell([lo, hi](T& v) {
            if (v < lo)
                v = lo;
            if (v > hi)
                v = hi;
        });
    }

    bool m_rangeStale = true;

protected:
    Array_2D_Floating() = default;

    template <typename Op>
    void forEachCell(Op op)
    {
        for (int32_t i1 = 0; i1 < this->m_length1; ++i1) {
            T* row = this->m_data[i1];
            for (int32_t i2 = 0; i2 < this->m_length2; ++i2)
                op(row[i2]);
        }
    }

    // The first count + 1 entries of a weight curve, widened to double; zeros past its end.
    static std::vector<double> weightTable(const std::shared_ptr<Array_Float_1D>& curve, int32_t count)
    {
        std::vector<double> w(static_cast<size_t>(count) + 1, 0.0);
        const uint64_t available = curve ? std::min<uint64_t>(curve->length(), w.size()) : 0;
        for (uint64_t k = 0; k < available; ++k)
            w[k] = curve->m_data[k];
        return w;
    }

    // The decay weights of half width h, for windows of 2 h + 1 cells over this grid.
    std::vector<double> decayWeights(int32_t h) const
    {
        return weightTable(Tools_Array::decay(h, std::max(this->m_length1, this->m_length2) + 100), 2 * h);
    }

    // Every cell's weighted average over the window of half width h around it, the window clipped
    // at the border; the weights are separable, so the clipped weight is a product of axis sums.
    // Row-major, from the cells as they are now.
    std::vector<double> windowAverages(int32_t h) const
    {
        const int32_t n1 = this->m_length1;
        const int32_t n2 = this->m_length2;
        const int32_t s = 2 * h;
        const auto w = decayWeights(h);
        const size_t columns = static_cast<size_t>(n2);
        std::vector<double> values(static_cast<size_t>(n1) * columns);
        for (int32_t i1 = 0; i1 < n1; ++i1)
            std::copy(this->m_data[i1], this->m_data[i1] + n2, values.begin() + i1 * columns);
        auto averages = GridKernels::windowSums(values, n1, n2, w, s);
        const auto rowWeights = GridKernels::axisWeightSums(n1, w, s);
        const auto columnWeights = GridKernels::axisWeightSums(n2, w, s);
        for (int32_t i1 = 0; i1 < n1; ++i1)
            for (int32_t i2 = 0; i2 < n2; ++i2)
                averages[i1 * columns + i2] /= 1e-20 + rowWeights[i1] * columnWeights[i2];
        return averages;
    }

    T m_max = 0;
    T m_min = 0;
};

} // namespace Velmora
