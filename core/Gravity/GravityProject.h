#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Velmora {

class Bounds;
class DataStore;
class GravityModel;
class GravityProject_BinnedData;
class Table;

// A gravity project: the folder "GravityProjects/<name>" under a project path with its
// "Description.file" (name, creation time, the length units it was made in and the Easting and
// Northing ranges of everything imported), the survey tables imported from XYZ text ("Imported"),
// the binned data sets ("BinnedData") and the model folders ("Models", "Models_V2"). Opening
// creates a missing project. Names that become path components (tables, sets, models) are checked and a bad one
// is refused with a report. One thread at a time; the file layer serialises the disk work.
class GravityProject {
public:
    GravityProject(const std::string& projectPath, const std::string& name);
    // The same; a project made by this opening records `units` ("Feet" or "Meters"; another word
    // is reported and records none) as its "Units". An existing project keeps what it records.
    GravityProject(const std::string& projectPath, const std::string& name, const std::string& units);

    // The project folder, "/" and sub, made when missing.
    std::string path_sub(const std::string& sub);
    void dataStore_save();

    // ---- imported survey tables ---------------------------------------------------------------
    std::vector<std::string> imported_dataFileList();
    // The table, or an empty table "Error" when the file is missing or empty.
    std::shared_ptr<Table> imported_open(const std::string& name);
    void loadSingleXYZ(const std::string& filePath, const std::string& label, double scale);
    void scanXYZ(const std::string& folder, const std::string& suffix, const std::string& label);

    // ---- binned data sets ---------------------------------------------------------------------
    // Null, after a report, for a bad name, a bin size <= 0 or a project with nothing imported.
    std::shared_ptr<GravityProject_BinnedData> binnedData_Add(const std::string& name, double binSize);
    bool binnedData_Exists(const std::string& name) const;
    std::shared_ptr<GravityProject_BinnedData> binnedData_Open(const std::string& name) const;
    std::vector<std::string> binndedData_List() const;
    std::string binnedData_Path(const std::string& name);

    // ---- length units -------------------------------------------------------------------------
    // What the user is told when asking for `units` ("Feet" or "Meters") for this project: empty
    // when it was made now or computes in those units; otherwise that it keeps its own.
    std::string unitsKept(const std::string& units) const;

    // ---- model folders ------------------------------------------------------------------------
    std::vector<std::string> model_list();
    std::vector<std::string> modelv2_list();
    std::string model_path(const std::string& name);
    std::string modelv2_path(const std::string& name);
    // The folder of the first-generation model of that name, made nothing; empty (after a
    // report) for a bad name or a project without a folder.
    std::string model_folder(const std::string& name) const;
    // The first-generation model of that name (GravityModel::open); null, creating nothing, when
    // it has no model folder with a whole "/options.data" (a damaged one is reported and left as
    // it is), or when its folder could not be read (refusal says why).
    std::shared_ptr<GravityModel> model_get(const std::string& name);
    std::shared_ptr<GravityModel> model_get(const std::string& name, std::string& refusal);

    std::string m_folder;
    std::string m_name;
    std::string m_projectPath;
    std::shared_ptr<DataStore> m_description;
    std::string m_descriptionPath;
    // The description's "Units" as it stands: "Meters", or feet (any other word, or none, which
    // every project made before the units were recorded has: gravity_metresPerUnit). Its models
    // are made in them.
    std::string m_units;
    // This opening made the project (it had no description).
    bool m_created = false;
    std::shared_ptr<Bounds> m_rangeX;
    std::shared_ptr<Bounds> m_rangeY;
    // A stored range was rejected: the saves write its record back as it came, not the empty
    // range that stands in for it, until imported points give the ranges a value.
    bool m_rangeKept = false;
    std::vector<std::shared_ptr<GravityProject_BinnedData>> m_binnedData;

private:
    void scanFolder(const std::string& folder, const std::string& suffix, const std::string& label,
                    std::set<std::string>& visited);
    // The folder of a named item inside a category folder; empty, after a report, for a bad name.
    std::string itemPath(const std::string& category, const std::string& name, bool create);
};

} // namespace Velmora
