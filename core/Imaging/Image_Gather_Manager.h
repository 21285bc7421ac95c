#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Velmora {

class DataStore;
class Gather;
class Grid3D;
class Segy;
class SegyDictionary;
class Table;

// One set of common-image gathers of an image project: a table ("/table.bin") that says, per
// bin, where the gather's traces lie in one SEG-Y file ("Image_DataSource" "Single SEGY"). Gathers
// are read on demand, one positioned run of traces each. Any other data source, a missing store
// or an unreadable file gives empty gathers. The gather operations take the recursive mutex, so
// one manager serves several threads; gather_row and gather_nearest also set the current gather.
class Image_Gather_Manager {
public:
    Image_Gather_Manager(const std::string& folder, const std::string& name);
    ~Image_Gather_Manager();

    Image_Gather_Manager(const Image_Gather_Manager&) = delete;
    Image_Gather_Manager& operator=(const Image_Gather_Manager&) = delete;

    // Fills the gather with the traces of a table row and gives the bin's position and lines.
    void gather(uint64_t row, const std::shared_ptr<Gather>& gather, double& x, double& y, int32_t& inlineNumber,
                int32_t& crosslineNumber, int32_t& inlineIndex, int32_t& crosslineIndex);
    std::shared_ptr<Gather> gather_row(uint64_t row);
    // The gather of the nearest bin; of equally near rows the lowest.
    std::shared_ptr<Gather> gather_nearest(double x, double y);

    std::recursive_mutex m_mutex;
    std::string m_name;
    std::string m_folder;
    std::shared_ptr<Grid3D> m_grid;
    std::string m_gridPath;
    std::shared_ptr<DataStore> m_store;
    std::string m_storePath;
    std::string m_dataSource;
    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    std::shared_ptr<Table> m_table;
    int64_t m_colInline = -1;
    int64_t m_colCrossline = -1;
    int64_t m_colFold = -1;
    int64_t m_colIndexInFile = -1;
    int64_t m_colEasting = -1;
    int64_t m_colNorthing = -1;
    std::map<std::pair<int32_t, int32_t>, uint64_t> m_binIndex;

    // The current gather and what the last gather_row found for it.
    std::shared_ptr<Gather> m_current;
    double m_currentX = 0;
    double m_currentY = 0;
    int32_t m_currentInline = 0;
    int32_t m_currentCrossline = 0;
    int32_t m_currentInlineIndex = 0;
    int32_t m_currentCrosslineIndex = 0;
    uint64_t m_currentRow = 0;

    static constexpr const char* SingleSegy = "Single SEGY";
};

} // namespace Velmora
