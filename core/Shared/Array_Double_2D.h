/*
 * Declares a dense grid of doubles that holds its rows through raw pointers, so it cannot be
 * copied and instance() hands it out by shared_ptr. The smallest and largest cell are cached:
 * min() and max() call computeRanges() only while m_rangeStale is set, which makes that flag the
 * link between changing cells and reading the range.
 */
#pragma once

#include "Shared/Array_Base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Float_2D;
class Buffer;

// Dense double grid: m_length1 rows of m_length2 cells, each row its own allocation, the
// second index fast. Reads and writes outside the grid are reported ("Bad index"); a failed
// read gives -999999.
class Array_Double_2D : public Array_Base {
public:
    Array_Double_2D(int32_t length1, int32_t length2);
    explicit Array_Double_2D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Double_2D();

    // A memberwise copy would leave two objects holding the same row pointers.
    Array_Double_2D(const Array_Double_2D&) = delete;
    Array_Double_2D& operator=(const Array_Double_2D&) = delete;

    static std::shared_ptr<Array_Double_2D> instance(int32_t length1, int32_t length2);
    static std::shared_ptr<Array_Double_2D> instance(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    // Cell access
    double get(int32_t i1, int32_t i2);
    void put(int32_t i1, int32_t i2, double v);
    void add(int32_t i1, int32_t i2, double v);

    void computeRanges();
    double min()
    {
        if (m_rangeStale)
            computeRanges();
        return m_min;
    }
    double max()
    {
        if (m_rangeStale)
            computeRanges();
        return m_max;
    }

    // Whole-grid operations
    void clear(double v);
    void clear(double first, double last);
    void clear_random(double lo, double hi);
    void multiply(double f);
    void multiply(const std::shared_ptr<Array_Double_2D>& other);
    void invert(double f);
    void clip(double lo, double hi);
    void copy_from(const std::shared_ptr<Array_Double_2D>& other);
    float interpolate(double x, double y);
    double determinant();
    std::shared_ptr<Array_Double_2D> clone();
    std::shared_ptr<Array_Float_2D> clone_float();
    void check(const std::string& label, bool exitOnProblem);
    void smooth(int32_t halfWidth);

    static constexpr int32_t Magic = 8009833;
    static constexpr int32_t MagicCellByCell = 8009832;

    // Public, so cells can be written without put(). Such a write does not touch m_rangeStale; the
    // writer has to set it, or min() and max() may go on returning the old range.
    double** m_data = nullptr;
    int32_t m_length1 = 1;
    int32_t m_length2 = 1;
    // Starts true because m_min and m_max begin at 0, which says nothing about the cells.
    bool m_rangeStale = true;

private:
    void allocate(int32_t length1, int32_t length2);
    void release();

    double m_max = 0;
    double m_min = 0;
};

} // namespace Velmora
