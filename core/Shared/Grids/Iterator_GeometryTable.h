#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class GeometryTable;
class ModelGrid;
class Table;

// Walks the rows of one shot or station table, by default skipping killed rows, and hands the
// caller each row's geometry through public members; with a grid, also the row's nearest node.
class Iterator_GeometryTable {
public:
    Iterator_GeometryTable(std::shared_ptr<Table> table, std::shared_ptr<ModelGrid> grid);

    static std::shared_ptr<Iterator_GeometryTable> instance(std::shared_ptr<Table> table,
                                                            std::shared_ptr<ModelGrid> grid);

    // Advances to the next row that is taken; false at the end or when not valid.
    bool next();

    static constexpr int32_t NoValue = -9999;

    bool m_valid = false;
    bool m_skipKilled = true;
    int32_t m_row = -1;
    std::shared_ptr<Table> m_table;
    std::shared_ptr<GeometryTable> m_geometry;
    bool m_killed = false;
    int32_t m_id = NoValue;
    int32_t m_line = NoValue;
    int32_t m_point = NoValue;
    int32_t m_index = NoValue;
    double m_x = 0;
    double m_y = 0;
    double m_elevation = 0;
    double m_depth = 0;
    double m_uphole = 0;
    double m_waterDepth = 0;
    std::shared_ptr<ModelGrid> m_grid;
    int32_t m_i = 0;
    int32_t m_j = 0;
    bool m_inside = false;
};

} // namespace Velmora
