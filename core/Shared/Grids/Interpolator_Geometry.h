#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_1D;
class Array_Bool_2D;
class Array_Float_2D;
class Polygon;
class Table;

// Edits one numeric column of a shot table and a station table together through a regular grid
// laid over the live rows of both: replaces values outside a range by values gridded from the
// valid rows, and smooths a column, optionally only from one side of a polygon. Results are
// written into the two tables, which the caller shares; saving them is the caller's business.
// A null table acts as an empty one. One object and its tables belong to one thread.
class Interpolator_Geometry {
public:
    Interpolator_Geometry(double binSize, std::shared_ptr<Table> shots, std::shared_ptr<Table> stations);
    ~Interpolator_Geometry();

    static std::shared_ptr<Interpolator_Geometry> instance(double binSize, std::shared_ptr<Table> shots,
                                                           std::shared_ptr<Table> stations);

    void clear();
    // Ignored outside the grid; the weight is at least 0.01.
    void add(int i, int j, float value, float weight);
    // The gap-filling rule of Interpolator_SimpleGrid (its shared fillGaps).
    std::shared_ptr<Array_Float_2D> finish(int radius, bool useWeights);

    void createGrid(const std::string& column);
    void interpolate(const std::string& column);
    void interpolate(const std::string& column, double minimum, double maximum, const std::string& guideColumn,
                     double guideMinimum, double guideMaximum);
    void smooth(const std::string& column, double minimum, double maximum, int smoothRadius);
    // Mode 1 rebuilds the rows inside the polygon from the rows outside, mode 2 the reverse;
    // mode 0 or a null polygon is the plain smoothing; any other mode changes nothing.
    void smooth(const std::string& column, std::shared_ptr<Polygon> polygon, int mode, double minimum,
                double maximum, int smoothRadius);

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
    std::shared_ptr<Table> m_shots;
    std::shared_ptr<Table> m_stations;
    std::shared_ptr<Array_Bool_1D> m_shotInput;
    std::shared_ptr<Array_Bool_1D> m_stationInput;
    std::shared_ptr<Array_Bool_1D> m_shotPolygon;
    std::shared_ptr<Array_Bool_1D> m_stationPolygon;
    std::string m_guideColumn;
    double m_guideMinimum = 0;
    double m_guideMaximum = 0;
    bool m_useGuide = false;
    int32_t SmoothRadiusInBins = 0;

private:
    uint64_t m_shotRows = 0;
    uint64_t m_stationRows = 0;

    // The cell of a position, clamped into the int32 range (NaN gives 0); reads of the values
    // grid clamp it further to the nearest edge cell.
    int32_t cellX(double easting) const;
    int32_t cellY(double northing) const;
    void notValid() const;
    // Writes the cell value of the values grid into every row of the table whose flag is not set.
    void writeUnflagged(const std::shared_ptr<Table>& table, const std::shared_ptr<Array_Bool_1D>& flags,
                        const std::string& column);
};

} // namespace Velmora
