#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class Buffer;
class Table;

// One named 2-D field on the horizontal nodes of a layered gravity model: values indexed [ix][iy]
// that cover every node and a mask of the nodes whose value rests on data. The statistics change
// only through computeStatistics and are not stored. Record: magic 2228862, version 1000, name,
// spacing, origin x and y, block factor, values, mask (the first-generation grid shares the magic:
// the file that holds a record tells the layouts apart).
class GravityModelV2_Grid {
public:
    GravityModelV2_Grid(double originX, double originY, double size, int blockFactor, int nx, int ny,
                        const std::string& name);
    // Grids the table's "Easting", "Northing" and "Value" onto the nodes and fills the rest.
    GravityModelV2_Grid(double originX, double originY, double size, int blockFactor, int nx, int ny,
                        const std::shared_ptr<Table>& table, const std::string& name);
    // A damaged record is reported and leaves an empty name and no arrays (see readOk).
    explicit GravityModelV2_Grid(const std::shared_ptr<Buffer>& buffer);

    static std::shared_ptr<GravityModelV2_Grid> instance(double originX, double originY, double size,
                                                         int blockFactor, int nx, int ny, const std::string& name);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    // Whether the grid holds its two arrays (false after a damaged record).
    bool readOk() const { return m_values && m_valid; }
    void computeStatistics();

    // Comparisons on a's nodes, each gathered and gap-filled: a null grid gives a 10 × 1 grid
    // with an empty name, and grids of other factors or sizes are reported ("badness") and give
    // the same.
    static std::shared_ptr<GravityModelV2_Grid> weightedDifference(const std::shared_ptr<GravityModelV2_Grid>& a,
                                                                   const std::shared_ptr<GravityModelV2_Grid>& b);
    static std::shared_ptr<GravityModelV2_Grid> crossCorr(const std::shared_ptr<GravityModelV2_Grid>& a,
                                                          const std::shared_ptr<GravityModelV2_Grid>& b, int window);
    static std::shared_ptr<GravityModelV2_Grid> linear(const std::shared_ptr<GravityModelV2_Grid>& a,
                                                       const std::shared_ptr<GravityModelV2_Grid>& b, int window);

    static constexpr int32_t Magic = 2228862;
    static constexpr int32_t Version = 1000;

    std::string m_name;
    double m_originX = 0;
    double m_originY = 0;
    int32_t m_blockFactor = 1;
    double m_size = 100;
    std::shared_ptr<Array_Double_2D> m_values;
    std::shared_ptr<Array_Bool_2D> m_valid;
    double m_averageAbs = 0;
    double m_average = 0;
    int64_t m_validCount = 0;
};

} // namespace Velmora
