/*
 * Stores and reopens one binned set. One constructor writes the geometry it is given to the
 * description and the other reads it back, so that grid_Add bins later tables on the same nodes in
 * either case. Grid files are reached by name through gridPath, which checks the name and makes
 * the "Grids" folder on the way.
 */
#include "Gravity/GravityProject_BinnedData.h"

#include "Gravity/GravityGrid.h"
#include "Shared/Base/date_time.h"
#include "Gravity/gravity_files.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravity";

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

} // namespace

GravityProject_BinnedData::GravityProject_BinnedData(const std::string& path)
    : m_path(path), m_description(DataStore::instance())
{
    // A missing folder is made here, so m_exists says only that the folder is there, not that a
    // set was stored in it.
    m_exists = fs().path_create(path);
    if (!m_exists)
        return;
    m_descriptionPath = path + "/" + WG::DescriptionFile;
    m_description = fs().dataStore_read(m_descriptionPath);
    if (!m_description)
        m_description = DataStore::instance();
    // Without a readable description the set opens with these fallbacks: the name "err" and 100 ×
    // 100 nodes, 200 apart.
    m_name = m_description->value_get("m_name", "err");
    m_originX = m_description->value_getDouble("m_originX", 0);
    m_originY = m_description->value_getDouble("m_originY", 0);
    m_binSize = m_description->value_getDouble("m_binSize", 200);
    m_binCountX = m_description->value_getInt32("m_binCountX", 100);
    m_binCountY = m_description->value_getInt32("m_binCountY", 100);
}

GravityProject_BinnedData::GravityProject_BinnedData(const std::string& path, const std::string& name,
                                                     double originX, double originY, double binSize,
                                                     int32_t binCountX, int32_t binCountY)
    : m_path(path), m_name(name), m_description(DataStore::instance())
{
    m_exists = fs().path_create(path);
    // Leaving here keeps m_descriptionPath empty, which turns a later tree_save into a no-op.
    if (!m_exists)
        return;
    m_descriptionPath = path + "/" + WG::DescriptionFile;
    m_binSize = binSize;
    m_originX = originX;
    m_originY = originY;
    m_binCountX = binCountX;
    m_binCountY = binCountY;
    // The keys must match those the opening constructor asks for; a renamed one would read back as
    // its fallback without a report.
    m_description->value_put(WG::Time, date_time());
    m_description->value_put("m_name", m_name);
    m_description->value_putDouble("m_originX", m_originX);
    m_description->value_putDouble("m_originY", m_originY);
    m_description->value_putDouble("m_binSize", m_binSize);
    m_description->value_putInt32("m_binCountX", m_binCountX);
    m_description->value_putInt32("m_binCountY", m_binCountY);
    tree_save();
}

void GravityProject_BinnedData::tree_save()
{
    if (m_description && !m_descriptionPath.empty())
        fs().dataStore_save(m_descriptionPath, m_description);
}

std::string GravityProject_BinnedData::path_sub(const std::string& sub)
{
    const std::string path = m_path + "/" + sub;
    fs().path_create(path);
    return path;
}

std::string GravityProject_BinnedData::gridPath(const std::string& name)
{
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad grid name: " + name, __LINE__, kSource);
        return {};
    }
    return path_sub("Grids") + "/" + name;
}

void GravityProject_BinnedData::grid_Add(const std::string& name, const std::shared_ptr<Table>& table)
{
    const std::string path = gridPath(name);
    if (path.empty() || !m_exists)
        return;
    // The temporary grid ends with this statement; what stays of the binning is the file at path,
    // which grid_open reads back.
    GravityGrid(m_originX, m_originY, m_binSize, m_binCountX, m_binCountY, table, path, name);
}

std::shared_ptr<GravityGrid> GravityProject_BinnedData::grid_open(const std::string& name)
{
    const std::string path = gridPath(name);
    if (path.empty())
        return nullptr;
    // A missing grid is said and answered with null: reading it anyway would end the process.
    if (!fs().file_exists(path)) {
        std::cout << "GravityProject_BinnedData::grid_open ERROR " << path << std::endl;
        return nullptr;
    }
    return std::make_shared<GravityGrid>(path);
}

// A bad name is reported as well as answered with false, because the check sits in gridPath.
bool GravityProject_BinnedData::grid_exists(const std::string& name)
{
    const std::string path = gridPath(name);
    return !path.empty() && fs().file_exists(path);
}

std::vector<std::string> GravityProject_BinnedData::grid_list()
{
    return gravity_fileList(path_sub("Grids"), "");
}

} // namespace Velmora
