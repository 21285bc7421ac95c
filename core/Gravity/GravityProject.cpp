/*
 * Keeps a gravity project's state on disk and in memory in step: the constructor reads or starts
 * the description, the ranges and the binned sets, and later calls change them. Imports feed the
 * rest: loadSingleXYZ turns text into a table, widens the two ranges, saves both and grids the
 * table into the sets in the list, while binnedData_Add takes its geometry from those ranges and
 * grids the tables imported so far. Some import must therefore come before the first binning. An
 * empty m_folder marks a project that could not be placed, and the methods that need the folder
 * return early.
 */
#include "Gravity/GravityProject.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityProject_BinnedData.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/date_time.h"
#include "Gravity/gravity_files.h"
#include "Gravity/gravity_units.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Project/DPM.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravity";

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

// The longest leading part of the field that forms a number, as the C conversion reads it but in
// every locale; false when the field does not begin with a number.
bool leadingNumber(const std::string& field, double& value)
{
    const char* begin = field.data();
    const char* end = field.data() + field.size();
    // std::from_chars does not accept a leading plus sign, so it is stepped over: "+12.5" gives
    // 12.5, and so does "12.5m", whose rest is ignored.
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr != begin;
}

// The part of a path after its last "/" and before the last "." that follows it.
std::string baseName(const std::string& path)
{
    // The folder part goes first, so that a dot in a folder name is not taken for the extension:
    // "a.b/line7" gives "line7".
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Binning geometry of one axis: the origin lies at or below the minimum, on the bin size's
// multiples as before, and the count reaches past the maximum so that every point's four
// surrounding nodes exist.
bool axisGeometry(double minimum, double maximum, double s, double& origin, int32_t& count)
{
    // With minimum 1000, maximum 2000 and s 200, start is just under 4.5 and is cut to 4, so the
    // origin is 800. The count is then 6 + 2 = 8, nodes 800 to 2200, and a point at 2000 still has
    // a node above it.
    const double start = (minimum - 0.000001) / s - 0.5;
    const double extent = (maximum - minimum) / s + 4;
    // Both tests guard the casts below, since converting a double beyond the integer's range is
    // undefined. Written negated, they also refuse NaN.
    if (!(std::fabs(start) < 9.0e18) || !(extent < 2.0e9))
        return false;
    origin = static_cast<double>(static_cast<int64_t>(start)) * s;
    // The cast cuts toward zero, which rounds a negative start up: minimum -1050 with s 200 gives
    // -5.75, then -5 and an origin of -1000, so it moves down to -1200.
    if (origin > minimum)
        origin -= s;
    count = static_cast<int32_t>((maximum - origin) / s) + 2;
    return true;
}

} // namespace

GravityProject::GravityProject(const std::string& projectPath, const std::string& name)
    : GravityProject(projectPath, name, std::string())
{
}

GravityProject::GravityProject(const std::string& projectPath, const std::string& name, const std::string& units)
    : m_name(name), m_projectPath(projectPath), m_description(DataStore::instance()),
      m_rangeX(Bounds::instance()), m_rangeY(Bounds::instance())
{
    // A bad name is reported by the path maker and leaves a project without a folder.
    m_folder = DPM::gravity_path(projectPath, name);
    if (m_folder.empty())
        return;
    fs().path_create(m_folder);
    m_descriptionPath = m_folder + "/" + WG::DescriptionFile;
    if (fs().file_exists(m_descriptionPath)) {
        // The read may give null; an empty description then takes its place, because the code
        // below uses the pointer unchecked.
        m_description = fs().dataStore_read(m_descriptionPath);
        if (!m_description)
            m_description = DataStore::instance();
    } else {
        // Set only when there was no description, so that unitsKept can tell a new project from
        // one whose units are already settled.
        m_created = true;
        m_description->value_put(WG::Name, name);
        m_description->value_put(WG::Time, date_time());
        // Recorded with the first write of the description, so that no project exists without
        // the units it was made in.
        if (units == WG::Feet || units == WG::Meters)
            m_description->value_put(WG::Units, units);
        else if (!units.empty())
            Errors::handle("Unknown project units \"" + units + "\": the project records none and is in feet",
                           __LINE__, kSource);
    }
    // Read as it stands: a project that records none is left so (feet).
    if (m_description->value_exists(WG::Units))
        m_units = m_description->value_get(WG::Units, "");
    // A range whose record is rejected stays stored as it came (see m_rangeKept).
    bool okX = true, okY = true;
    m_rangeX = m_description->buffer_Bounds_get("RangeX", okX);
    m_rangeY = m_description->buffer_Bounds_get("RangeY", okY);
    m_rangeKept = !okX || !okY;
    // From here on both ranges are non-null, which the imports and binnedData_Add rely on; they
    // test m_valid at most.
    if (!m_rangeX || !okX)
        m_rangeX = Bounds::instance();
    if (!m_rangeY || !okY)
        m_rangeY = Bounds::instance();

    const std::string binned = path_sub("BinnedData");
    for (const std::string& folder : fs().subdirs(binned)) {
        auto set = std::make_shared<GravityProject_BinnedData>(binned + "/" + folder);
        if (set->m_exists)
            m_binnedData.push_back(set);
    }
    // For a new project this is the first write of the description.
    dataStore_save();
}

// Creates as it answers, so even a listing such as imported_dataFileList makes its category
// folder. Callers test m_folder first: with an empty result, the "/" and name they append would
// point at the root of the file system.
std::string GravityProject::path_sub(const std::string& sub)
{
    if (m_folder.empty())
        return {};
    const std::string path = m_folder + "/" + sub;
    fs().path_create(path);
    return path;
}

// Imports change only the Bounds objects, so the ranges are put into the description just before
// it is written. One flag covers both: if either record was rejected, neither is put.
void GravityProject::dataStore_save()
{
    if (m_descriptionPath.empty())
        return;
    if (!m_rangeKept) {
        m_description->buffer_Bounds_put("RangeX", m_rangeX);
        m_description->buffer_Bounds_put("RangeY", m_rangeY);
    }
    fs().dataStore_save(m_descriptionPath, m_description);
}

// ---- imported survey tables ---------------------------------------------------------------------

std::vector<std::string> GravityProject::imported_dataFileList()
{
    if (m_folder.empty())
        return {};
    return gravity_fileList(path_sub("Imported"), "");
}

// A project without a folder, a bad name, a missing file and a failed read all give an empty
// table, so callers test the row count, not the pointer.
std::shared_ptr<Table> GravityProject::imported_open(const std::string& name)
{
    if (m_folder.empty() || !QuandorFileSystem::name_valid(name))
        return Table::instance("Error", 0);
    const std::string path = path_sub("Imported") + "/" + name;
    if (!fs().file_exists(path))
        return Table::instance("Error", 0);
    auto table = fs().table_read(path);
    return table ? table : Table::instance("Error", 0);
}

// Reads x, y and value from the first three columns of a text file. The ranges widen row by row,
// but the table, the description and the binned sets are written only if at least one row was
// kept.
void GravityProject::loadSingleXYZ(const std::string& filePath, const std::string& label, double scale)
{
    if (m_folder.empty())
        return;
    const std::string importFolder = path_sub("Imported");
    std::vector<std::string> lines;
    fs().ascii_read(filePath, lines, false);
    if (lines.empty())
        return;

    // Neither case nor extension counts: label "M_" with "/d/Line7.XYZ" gives "m_line7", and
    // "line7.txt" under the same label gives the same name and so the same table file.
    std::string tableName = label + baseName(filePath);
    for (char& c : tableName)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The table name becomes a file name: a label or file name that is not one path component
    // would write elsewhere.
    if (!QuandorFileSystem::name_valid(tableName)) {
        Errors::handle("Cannot import " + filePath + ": bad table name " + tableName, __LINE__, kSource);
        return;
    }

    auto table = Table::instance(tableName, 0);
    const auto cID = static_cast<size_t>(table->column_index(tableName + "ID", DataType::Int64));
    const auto cE = static_cast<size_t>(table->column_index(WG::Easting, DataType::Float64));
    const auto cN = static_cast<size_t>(table->column_index(WG::Northing, DataType::Float64));
    const auto cV = static_cast<size_t>(table->column_index("Value", DataType::Float64));

    int64_t skipped = 0;
    std::vector<std::string> fields;
    for (const std::string& line : lines) {
        fields.clear();
        Tools_Strings::splitSpace(line, fields);
        // Blank and short lines are passed over without being counted as skipped.
        if (fields.size() < 3)
            continue;
        double x = 0, y = 0, v = 0;
        // A header or other non-numeric line takes no row and no ID.
        if (!leadingNumber(fields[0], x) || !leadingNumber(fields[1], y) || !leadingNumber(fields[2], v)) {
            ++skipped;
            continue;
        }
        // IDs follow the rows kept, not the lines read: the row with index 5 gets the ID 1005
        // whatever was skipped before it.
        const int64_t row = table->row_add();
        const auto r = static_cast<size_t>(row);
        table->putInt64(r, cID, row + 1000);
        table->putDouble(r, cE, x);
        table->putDouble(r, cN, y);
        // Only the value is scaled; the coordinates and the ranges stay in the units of the text
        // file.
        table->putDouble(r, cV, scale * v);
        m_rangeX->expand(x);
        m_rangeY->expand(y);
    }
    if (skipped > 0)
        std::cout << "GravityProject::loadSingleXYZ skipped " << skipped << " lines without numbers in " << filePath
                  << std::endl;
    if (table->row_count() < 1)
        return;
    std::cout << "GravityProject::loadSingleXYZ m_rangeX " << (m_rangeX->m_valid ? 1 : 0) << std::endl;
    std::cout << "GravityProject::loadSingleXYZ m_rangeY " << (m_rangeY->m_valid ? 1 : 0) << std::endl;
    fs().table_save(importFolder + "/" + tableName, table);
    // The imported points now give the ranges their value.
    m_rangeKept = false;
    dataStore_save();
    // A set keeps the geometry it was made with, even if these points have just widened the
    // ranges; binning its name again takes in the wider ranges.
    for (const auto& set : m_binnedData)
        set->grid_Add(tableName, table);
}

void GravityProject::scanXYZ(const std::string& folder, const std::string& suffix, const std::string& label)
{
    // Every table name starts with the label: a bad one would refuse every file of the tree.
    if (!label.empty() && !QuandorFileSystem::name_valid(label)) {
        Errors::handle("Cannot import with the label " + label, __LINE__, kSource);
        return;
    }
    // Lives for one scan, so a later scan of the same tree imports its files again.
    std::set<std::string> visited;
    scanFolder(folder, suffix, label, visited);
}

void GravityProject::scanFolder(const std::string& folder, const std::string& suffix, const std::string& label,
                                std::set<std::string>& visited)
{
    std::cout << "GravityProject::scanXYZ  " << folder << std::endl;
    // Links to folders are not followed and a folder is visited once: a link loop would recurse
    // without end.
    std::error_code error;
    const std::string real = std::filesystem::weakly_canonical(folder, error).string();
    // When the real path cannot be worked out, the path as given serves as the key.
    if (!visited.insert(error ? folder : real).second)
        return;
    // Subfolders come before the folder's own files, so where two files give the same table name,
    // the one nearer the top is imported last.
    for (const std::string& sub : fs().subdirs(folder)) {
        const std::string path = folder + "/" + sub;
        if (std::filesystem::is_symlink(path, error))
            continue;
        scanFolder(path, suffix, label, visited);
    }
    for (const std::string& file : gravity_fileList(folder, suffix))
        loadSingleXYZ(folder + "/" + file, label, 1.0);
}

// ---- binned data sets ---------------------------------------------------------------------------

std::shared_ptr<GravityProject_BinnedData> GravityProject::binnedData_Add(const std::string& name, double binSize)
{
    // The path is only composed here; the set's constructor makes the folder, so a refusal below
    // leaves none for this name.
    const std::string path = itemPath("BinnedData", name, false);
    if (path.empty())
        return nullptr;
    // The negated test refuses NaN too; axisGeometry divides by this size.
    if (!(binSize > 0)) {
        Errors::handle("Cannot bin with a bin size of " + std::to_string(binSize), __LINE__, kSource);
        return nullptr;
    }
    if (!m_rangeX->m_valid || !m_rangeY->m_valid) {
        Errors::handle("Cannot bin: nothing imported yet", __LINE__, kSource);
        return nullptr;
    }
    double originX = 0, originY = 0;
    int32_t countX = 0, countY = 0;
    if (!axisGeometry(m_rangeX->m_min, m_rangeX->m_max, binSize, originX, countX) ||
        !axisGeometry(m_rangeY->m_min, m_rangeY->m_max, binSize, originY, countY)) {
        Errors::handle("Cannot bin: too many nodes for a bin size of " + std::to_string(binSize), __LINE__,
                       kSource);
        return nullptr;
    }
    auto set = std::make_shared<GravityProject_BinnedData>(path, name, originX, originY, binSize, countX, countY);
    std::cout << "GravityProject::binnedData_Add m_rangeX " << (m_rangeX->m_valid ? 1 : 0) << std::endl;
    std::cout << "GravityProject::binnedData_Add m_rangeY " << (m_rangeY->m_valid ? 1 : 0) << std::endl;
    // Binning a name again replaces the set: the list keeps one set per name, the geometry on disk.
    const auto same = std::find_if(m_binnedData.begin(), m_binnedData.end(),
                                   [&name](const auto& other) { return other->m_name == name; });
    if (same != m_binnedData.end())
        *same = set;
    else
        m_binnedData.push_back(set);
    // Reads the tables back from disk and bins them on the new geometry; later imports reach the
    // set through loadSingleXYZ.
    for (const std::string& table : imported_dataFileList())
        set->grid_Add(table, imported_open(table));
    return set;
}

// Looks only at the list in memory and reports nothing, so ask here first where a missing set is
// normal: binnedData_Open treats it as an error.
bool GravityProject::binnedData_Exists(const std::string& name) const
{
    for (const auto& set : m_binnedData)
        if (set->m_name == name)
            return true;
    return false;
}

std::shared_ptr<GravityProject_BinnedData> GravityProject::binnedData_Open(const std::string& name) const
{
    for (const auto& set : m_binnedData)
        if (set->m_name == name)
            return set;
    Errors::handle("Name not found", __LINE__, kSource);
    return nullptr;
}

std::vector<std::string> GravityProject::binndedData_List() const
{
    std::vector<std::string> names;
    for (const auto& set : m_binnedData)
        names.push_back(set->m_name);
    return names;
}

// Gives the path whether or not the set exists and, unlike model_path, makes no folder for the
// item itself.
std::string GravityProject::binnedData_Path(const std::string& name)
{
    return itemPath("BinnedData", name, false);
}

// ---- length units -------------------------------------------------------------------------------

std::string GravityProject::unitsKept(const std::string& units) const
{
    // The comparison uses the name of the units in effect, because m_units may be empty or another
    // word, which counts as feet.
    const std::string kept = gravity_unitsName(m_units);
    if (m_created || m_folder.empty() || units.empty() || units == kept)
        return {};
    return "The project " + m_name + " exists already, made in " + kept + ": it keeps its units";
}

// ---- model folders ------------------------------------------------------------------------------

std::vector<std::string> GravityProject::model_list()
{
    if (m_folder.empty())
        return {};
    return fs().subdirs(path_sub("Models"));
}

std::vector<std::string> GravityProject::modelv2_list()
{
    if (m_folder.empty())
        return {};
    return fs().subdirs(path_sub("Models_V2"));
}

// Makes the folder, so the name appears in model_list at once, even with nothing in it. To look
// without creating, use model_folder.
std::string GravityProject::model_path(const std::string& name)
{
    return itemPath("Models", name, true);
}

std::string GravityProject::modelv2_path(const std::string& name)
{
    return itemPath("Models_V2", name, true);
}

// Builds the path without itemPath, because path_sub would make the "Models" folder and a lookup
// through model_get must create nothing.
std::string GravityProject::model_folder(const std::string& name) const
{
    if (m_folder.empty())
        return {};
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("Bad name \"" + name + "\" in Models", __LINE__, kSource);
        return {};
    }
    return m_folder + "/Models/" + name;
}

std::shared_ptr<GravityModel> GravityProject::model_get(const std::string& name)
{
    std::string refusal;
    return model_get(name, refusal);
}

std::shared_ptr<GravityModel> GravityProject::model_get(const std::string& name, std::string& refusal)
{
    // Cleared first, so that a null for a bad name comes with an empty refusal, not with one left
    // from an earlier call.
    refusal.clear();
    const std::string path = model_folder(name);
    return path.empty() ? nullptr : GravityModel::open(name, path, refusal);
}

// The name is checked before it is joined, so that it cannot lead out of the category folder. The
// create flag concerns the item's folder only; the category folder is made either way.
std::string GravityProject::itemPath(const std::string& category, const std::string& name, bool create)
{
    if (m_folder.empty())
        return {};
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("Bad name \"" + name + "\" in " + category, __LINE__, kSource);
        return {};
    }
    const std::string path = path_sub(category) + "/" + name;
    if (create)
        fs().path_create(path);
    return path;
}

} // namespace Velmora
