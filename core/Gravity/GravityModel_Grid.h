#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class Buffer;
class Table;

// One named 2-D field on the node grid of a first-generation gravity model (surface, measured
// or computed component, comparison result, layer slice): values indexed [ix][iy] that cover
// every node, and a mask of the nodes that carry data. The statistics change only through
// computeStatistics (and set_average). Record: magic 2228862, version 1000, name, values, mask.
class GravityModel_Grid {
public:
    GravityModel_Grid(int nx, int ny, const std::string& name);
    // Grids the table's "Easting", "Northing" and "Value" onto the nodes and fills the rest.
    GravityModel_Grid(double originX, double originY, double size, int numX, int numY,
                      const std::shared_ptr<Table>& table, const std::string& name);
    // A damaged record is reported and leaves an empty name and no arrays (see readOk).
    explicit GravityModel_Grid(const std::shared_ptr<Buffer>& buffer);

    static std::shared_ptr<GravityModel_Grid> instance(int nx, int ny, const std::string& name);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    std::shared_ptr<GravityModel_Grid> clone() const;
    // Whether the grid holds its two arrays (false after a damaged record).
    bool readOk() const { return m_values && m_valid; }
    void print(const std::string& label) const;

    void computeStatistics();
    void set_average(double value);
    double average_absolute_difference(const std::shared_ptr<GravityModel_Grid>& other) const;

    // Comparisons of two grids on a's nodes; b is expected to be at least as large.
    static std::shared_ptr<GravityModel_Grid> difference(const std::shared_ptr<GravityModel_Grid>& a,
                                                         const std::shared_ptr<GravityModel_Grid>& b);
    static std::shared_ptr<GravityModel_Grid> weightedDifference(const std::shared_ptr<GravityModel_Grid>& a,
                                                                 const std::shared_ptr<GravityModel_Grid>& b);
    static std::shared_ptr<GravityModel_Grid> crossCorr(const std::shared_ptr<GravityModel_Grid>& a,
                                                        const std::shared_ptr<GravityModel_Grid>& b, int window);
    static std::shared_ptr<GravityModel_Grid> linear(const std::shared_ptr<GravityModel_Grid>& a,
                                                     const std::shared_ptr<GravityModel_Grid>& b, int window);

    // Whether node (ix, iy) carries data (false outside the mask).
    bool valid(int ix, int iy) const;

    static constexpr int32_t Magic = 2228862;
    static constexpr int32_t Version = 1000;

    std::string m_name;
    std::shared_ptr<Array_Double_2D> m_values;
    std::shared_ptr<Array_Bool_2D> m_valid;
    double m_averageAbs = 0;
    double m_average = 0;
    int64_t m_validCount = 0;
};

} // namespace Velmora
