#pragma once

#include "Shared/Arrays/Array_2D_Storage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class Buffer;

// Dense float grid: m_length1 rows of m_length2 cells, each row its own allocation, the
// second index fast. Reads outside the grid are clamped to the nearest cell (printed for the
// first 100, never reported); writes outside are reported and dropped. Operations that write
// the rows directly leave the cached range alone: callers set m_rangeStale to refresh it.
class Array_Float_2D : public Array_2D_Floating<Array_Float_2D, float, 22> {
public:
    Array_Float_2D(int32_t length1, int32_t length2);
    explicit Array_Float_2D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Float_2D();

    static std::shared_ptr<Array_Float_2D> instance(int32_t length1, int32_t length2);
    static std::shared_ptr<Array_Float_2D> instance(const std::shared_ptr<Buffer>& buffer);

    // Cell access
    float get(int32_t i1, int32_t i2);
    void add(int32_t i1, int32_t i2, float v);

    // Whole-grid operations
    void clip_percent(double percent, float lo, float hi);
    void math_sqrt();
    void math_log10();
    float mean();
    void convertToZeroMean();
    void compress_range_linear(float f);
    void compress_range_nonlinear(float x);
    float interpolate(double x, double y);
    void add(const std::shared_ptr<Array_Float_2D>& other, float factor);
    void minimum(const std::shared_ptr<Array_Float_2D>& other);
    void maximum(const std::shared_ptr<Array_Float_2D>& other);
    void copy_from(const std::shared_ptr<Array_Float_2D>& other);
    void derivative_axis2(const std::shared_ptr<Array_Float_2D>& source);
    std::shared_ptr<Array_Float_2D> clone();
    std::shared_ptr<Array_Double_2D> clone_double();
    void check(const std::string& label, int32_t lastRow);
    void print_ranges_y(const std::string& label);

    // Work memory of the weighted smoothing, for a caller that smooths many grids in turn (one
    // thread's): a few rows, sized on each use and every cell written before it is read, so a
    // grid of any earlier size leaves nothing behind.
    struct SmoothScratch {
        std::vector<double> work;
    };

    // Smoothing and gap filling
    void smooth(int32_t halfWidth);
    void smooth(int32_t halfWidth, const std::shared_ptr<Array_Bool_2D>& mask);
    void smooth_onlyFlagged(int32_t halfWidth, const std::shared_ptr<Array_Bool_2D>& mask);
    void smooth_RadiusDependsOnWeight(const std::shared_ptr<Array_Float_2D>& weights, int32_t halfWidth);
    void smooth(const std::shared_ptr<Array_Float_2D>& weights, int32_t halfWidth, float minimumWeight);
    // The same, on the caller's buffers.
    void smooth(const std::shared_ptr<Array_Float_2D>& weights, int32_t halfWidth, float minimumWeight,
                SmoothScratch& scratch);
    void smooth_axis2(int32_t passes);
    float get(int32_t i1, int32_t i2, int32_t radius);
    void interpolate(const std::shared_ptr<Array_Bool_2D>& mask);

    static constexpr int32_t Magic = 5436658;
    static constexpr int32_t MagicCellByCell = 5436657;

    int64_t m_indexErrors = 0;
};

} // namespace Velmora
