#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;
class ModelGrid;
class Table;

// Turns scattered values into a complete grid in single precision: values are accumulated with
// weights into cells the caller names (usually model-grid nodes), then finish() averages the
// data cells and fills every empty cell from the filled ones around it, in passes that grow
// outward until no cell is left empty. Construct or clear, add, finish once: finish changes the
// masks and weights, so a second data set starts with clear(). One thread at a time.
class Interpolator_EmptyGrid {
public:
    Interpolator_EmptyGrid(int32_t numX, int32_t numY);
    ~Interpolator_EmptyGrid();

    Interpolator_EmptyGrid(const Interpolator_EmptyGrid&) = delete;
    Interpolator_EmptyGrid& operator=(const Interpolator_EmptyGrid&) = delete;

    static std::shared_ptr<Interpolator_EmptyGrid> instance(int32_t numX, int32_t numY);

    // Count 0, masks false, sums and weights 0; the values grid stays.
    void clear();
    // Outside the grid: dropped silently. The weight is raised to at least 0.01.
    void add(int32_t i, int32_t j, float value, float weight);

    void addTableGrid(const std::shared_ptr<Table>& table, const std::shared_ptr<ModelGrid>& grid,
                      const std::string& column);
    void addTableGrid(const std::shared_ptr<Table>& table, ModelGrid* grid, const std::string& column);
    void addTableGrid(const std::shared_ptr<Table>& table, const std::shared_ptr<ModelGrid>& grid,
                      const std::string& column, float defaultValue, float minimum, float maximum);
    std::shared_ptr<Array_Float_2D> geometry(const std::shared_ptr<ModelGrid>& grid, const std::string& column,
                                             const std::shared_ptr<Table>& shots,
                                             const std::shared_ptr<Table>& stations, int32_t radius);
    // Adds the other interpolator's data cells; another size is reported and changes nothing.
    void merge(const std::shared_ptr<Interpolator_EmptyGrid>& other);

    // A radius below 1 is taken as 1. Returns a new copy of the values grid.
    std::shared_ptr<Array_Float_2D> finish(int32_t radius, bool useWeights);
    // The same cells without the copy, for a caller that keeps this interpolator for grid after
    // grid: the values grid itself (with no data, the all-zero sums grid), which the caller may
    // change, since finish writes every cell it reads first; it holds until the next finish or
    // clear(). The data mask is refilled in place when no one else holds it.
    std::shared_ptr<Array_Float_2D> finish_inPlace(int32_t radius, bool useWeights);
    void finish_defaults();
    // The bytes its cells hold: the sums, weights and values, and the data, filled and pass masks.
    size_t bytes() const
    {
        return static_cast<size_t>(m_numX) * static_cast<size_t>(m_numY) * (3 * sizeof(float) + 3 * sizeof(bool));
    }

    int32_t m_numX = 2;
    int32_t m_numY = 2;
    int64_t m_count = 0;
    std::shared_ptr<Array_Bool_2D> m_dataMask;
    std::shared_ptr<Array_Bool_2D> m_filled;
    std::shared_ptr<Array_Bool_2D> m_pass;
    std::shared_ptr<Array_Float_2D> m_sums;
    std::shared_ptr<Array_Float_2D> m_weights;
    std::shared_ptr<Array_Float_2D> m_values;
    // Gap-filling passes of the last finish, the last one finding no empty cell.
    int32_t m_passes = 0;
    int32_t m_defaultRadius = 10;
    bool m_defaultUseWeights = true;

private:
    // Averages the data cells into m_values and fills the gaps there (some data added).
    void fill(int32_t radius, bool useWeights);
};

} // namespace Velmora
