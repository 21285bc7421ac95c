#pragma once

#include "Shared/Arrays/Array_2D_Storage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Float_2D;
class Buffer;

// Dense double grid: m_length1 rows of m_length2 cells, each row its own allocation, the
// second index fast. Reads and writes outside the grid are reported ("Bad index"); a failed
// read gives -999999.
class Array_Double_2D : public Array_2D_Floating<Array_Double_2D, double, 22> {
public:
    Array_Double_2D(int32_t length1, int32_t length2);
    explicit Array_Double_2D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Double_2D();

    static std::shared_ptr<Array_Double_2D> instance(int32_t length1, int32_t length2);
    static std::shared_ptr<Array_Double_2D> instance(const std::shared_ptr<Buffer>& buffer);

    // Cell access
    double get(int32_t i1, int32_t i2);
    void add(int32_t i1, int32_t i2, double v);

    // Whole-grid operations
    using Array_2D_Floating::clear;
    using Array_2D_Floating::multiply;
    void clear(double first, double last);
    void clear_random(double lo, double hi);
    void multiply(const std::shared_ptr<Array_Double_2D>& other);
    void copy_from(const std::shared_ptr<Array_Double_2D>& other);
    float interpolate(double x, double y);
    double determinant();
    std::shared_ptr<Array_Double_2D> clone();
    std::shared_ptr<Array_Float_2D> clone_float();
    void check(const std::string& label, bool exitOnProblem);
    void smooth(int32_t halfWidth);

    static constexpr int32_t Magic = 8009833;
    static constexpr int32_t MagicCellByCell = 8009832;
};

} // namespace Velmora
