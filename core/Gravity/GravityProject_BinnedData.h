#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DataStore;
class GravityGrid;
class Table;

// One binned data set of a gravity project: a folder under "BinnedData" with its
// "Description.file" (name, origin, spacing and node counts) and, in "Grids", one GravityGrid
// file per imported table, all on the set's geometry. Node (i, j) lies at origin + (i, j) × bin
// size. A set whose folder could not be made has m_exists false and writes nothing.
class GravityProject_BinnedData {
public:
    // Opens the set stored in the folder.
    explicit GravityProject_BinnedData(const std::string& path);
    // Creates the set and writes its description.
    GravityProject_BinnedData(const std::string& path, const std::string& name, double originX, double originY,
                              double binSize, int32_t binCountX, int32_t binCountY);

    void tree_save();
    // The set folder, "/" and sub, made when missing.
    std::string path_sub(const std::string& sub);

    // Grids are named like the tables they were binned from; a name that is not one path
    // component is refused with a report.
    void grid_Add(const std::string& name, const std::shared_ptr<Table>& table);
    // Null, after a printed line, when the grid file is missing or empty.
    std::shared_ptr<GravityGrid> grid_open(const std::string& name);
    bool grid_exists(const std::string& name);
    std::vector<std::string> grid_list();

    bool m_exists = false;
    std::string m_path;
    std::string m_name;
    double m_binSize = 200;
    double m_originX = 0;
    double m_originY = 0;
    int32_t m_binCountX = 100;
    int32_t m_binCountY = 100;
    std::shared_ptr<DataStore> m_description;
    std::string m_descriptionPath;

private:
    // The grid file of a checked name; empty (after a report) for a bad name.
    std::string gridPath(const std::string& name);
};

} // namespace Velmora
