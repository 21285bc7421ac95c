#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_1D;
class Array_Float_2D;
class Bounds;

// Grids scattered values given in world coordinates: the grid covers the given x and y ranges
// widened by three bins on each side, cell (i, j) centred on (xMin + i·bin, yMin + j·bin).
// Values are accumulated with weights, then finish() averages and fills the empty cells outward.
// Without valid ranges, or with a bin size or extent that cannot make a grid, it has no cells:
// add does nothing and the results are a 1 × 1 grid holding 0. The fields are public because
// the windows that draw a finished grid read them.
class Interpolator_SimpleGrid {
public:
    Interpolator_SimpleGrid(double binSize, const std::shared_ptr<Bounds>& x, const std::shared_ptr<Bounds>& y);
    ~Interpolator_SimpleGrid();

    Interpolator_SimpleGrid(const Interpolator_SimpleGrid&) = delete;
    Interpolator_SimpleGrid& operator=(const Interpolator_SimpleGrid&) = delete;

    static std::shared_ptr<Interpolator_SimpleGrid> instance(double binSize, const std::shared_ptr<Bounds>& x,
                                                             const std::shared_ptr<Bounds>& y);

    void clear();
    // Dropped unless x > xMin and y > yMin and the cell lies in the grid; weight at least 0.01.
    void add(double x, double y, float value, float weight);
    std::shared_ptr<Array_Float_2D> finish(int32_t radius, bool useWeights);
    // Every cell from every point, weighted by exp(−distance / length); ignores what was added.
    std::shared_ptr<Array_Float_2D> direct_exponential(const std::shared_ptr<Array_Double_1D>& xs,
                                                       const std::shared_ptr<Array_Double_1D>& ys,
                                                       const std::shared_ptr<Array_Double_1D>& values, double length);

    // The gap filling of a simple grid, shared with the geometry-table interpolator: averages
    // the filled cells, then fills every empty cell next to a filled one from the window of
    // half-width 1, 2, … radius (radius below 1 taken as 1) in passes until none is left.
    static void fillGaps(Array_Bool_2D& filled, Array_Bool_2D& pass, Array_Float_2D& sums, Array_Float_2D& weights,
                         Array_Float_2D& values, int32_t radius, bool useWeights);

    // More cells than this are refused: a stray coordinate among projected ones asks for gigabytes.
    static constexpr double MaximumCells = 1e8;

    double m_binSize = 0;
    bool m_valid = false;
    int64_t m_count = 0;
    double m_xMin = 0;
    double m_xMax = 0;
    double m_yMin = 0;
    double m_yMax = 0;
    int32_t m_numX = 0;
    int32_t m_numY = 0;
    std::shared_ptr<Array_Bool_2D> m_filled;
    std::shared_ptr<Array_Bool_2D> m_pass;
    std::shared_ptr<Array_Float_2D> m_sums;
    std::shared_ptr<Array_Float_2D> m_weights;
    std::shared_ptr<Array_Float_2D> m_values;

private:
    bool hasCells() const { return m_filled != nullptr; }
    std::shared_ptr<Array_Float_2D> emptyResult() const;
};

} // namespace Velmora
