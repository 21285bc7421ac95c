#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class ModelGrid;
class Table;

// The double-precision grid interpolator: as Interpolator_EmptyGrid, but at least 10 × 10 cells,
// a data cell needs a weight above 1e-8, the gap filling starts with a half-width of 1, filled-in
// cells weigh 0.3 × the smallest data weight, and finish_smooth smooths a finished grid.
class Interpolator_EmptyGrid_Double {
public:
    Interpolator_EmptyGrid_Double(int32_t numX, int32_t numY);
    ~Interpolator_EmptyGrid_Double();

    Interpolator_EmptyGrid_Double(const Interpolator_EmptyGrid_Double&) = delete;
    Interpolator_EmptyGrid_Double& operator=(const Interpolator_EmptyGrid_Double&) = delete;

    static std::shared_ptr<Interpolator_EmptyGrid_Double> instance(int32_t numX, int32_t numY);

    void clear();
    // Outside the grid: dropped silently. The weight is raised to at least 1e-6.
    void add(int32_t i, int32_t j, double value, double weight);
    void addTableGrid(const std::shared_ptr<Table>& table, const std::shared_ptr<ModelGrid>& grid,
                      const std::string& column);
    void addTableGrid(const std::shared_ptr<Table>& table, ModelGrid* grid, const std::string& column);
    std::shared_ptr<Array_Double_2D> geometry(const std::shared_ptr<ModelGrid>& grid, const std::string& column,
                                              const std::shared_ptr<Table>& shots,
                                              const std::shared_ptr<Table>& stations, int32_t radius);

    // A radius below 1 is taken as 1. Without a good data cell: a copy of the sums, not finished.
    std::shared_ptr<Array_Double_2D> finish(int32_t radius, bool useWeights);
    std::shared_ptr<Array_Double_2D> finish_smooth(int32_t smoothHalfWidth, int32_t radius, bool useWeights);

    int32_t m_numX = 10;
    int32_t m_numY = 10;
    int64_t m_count = 0;
    std::shared_ptr<Array_Bool_2D> m_dataMask;
    std::shared_ptr<Array_Bool_2D> m_filled;
    std::shared_ptr<Array_Bool_2D> m_pass;
    std::shared_ptr<Array_Double_2D> m_sums;
    std::shared_ptr<Array_Double_2D> m_weights;
    std::shared_ptr<Array_Double_2D> m_values;
    bool m_finished = false;
    // Gap-filling passes of the last finish, the last one finding no empty cell.
    int32_t m_passes = 0;
};

} // namespace Velmora
