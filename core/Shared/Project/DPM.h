#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class DataStore;
class Table;
class UpholeSurvey;

// The layout of a project folder: every item (merge, dataset, uphole survey, well collection,
// gravity project, image, GUI option folder) is a named folder under its category folder, most
// with a "Description.file" store. No state: every operation takes the project path first.
// Folders are made one level at a time and silently left missing when that fails; the
// existence tests then give false.
class DPM {
public:
    // ---- paths ----------------------------------------------------------------------------------
    static std::string path_QuandorSubPath(const std::string& project, const std::string& name);
    static std::string merge_path(const std::string& project, const std::string& merge);
    static std::string dataset_path(const std::string& project, const std::string& dataset);
    static std::string uphole_path(const std::string& project, const std::string& survey);
    static std::string well_path(const std::string& project, const std::string& name);
    static std::string gravity_path(const std::string& project, const std::string& name);
    static std::string image_path(const std::string& project, const std::string& name);
    static std::string path_GuiOptions(const std::string& project, const std::string& name);

    // The model folder of a merge; only the merge folder is made.
    static std::string merge_path_delayTime(const std::string& project, const std::string& merge,
                                            const std::string& model);
    static std::string merge_path_vns(const std::string& project, const std::string& merge,
                                      const std::string& model);
    static std::string merge_path_aans(const std::string& project, const std::string& merge,
                                       const std::string& model);
    static std::string merge_path_flows(const std::string& project, const std::string& merge);
    static std::string merge_datasetList_FileName(const std::string& project, const std::string& merge);

    // ---- descriptions (a missing or foreign description gives an empty store, not m_readOk) -----
    static std::shared_ptr<DataStore> merge_dataStore(const std::string& project, const std::string& merge);
    static std::shared_ptr<DataStore> dataset_dataStore(const std::string& project, const std::string& dataset);
    static std::shared_ptr<DataStore> uphole_dataStore(const std::string& project, const std::string& survey);
    static std::shared_ptr<DataStore> well_dataStore(const std::string& project, const std::string& name);
    static std::shared_ptr<DataStore> gravity_dataStore(const std::string& project, const std::string& name);

    // ---- lists: sub-folder names, sorted, none beginning with '.' ------------------------------
    static std::vector<std::string> merge_list(const std::string& project);
    static std::vector<std::string> dataset_list(const std::string& project);
    static std::vector<std::string> uphole_list(const std::string& project);
    static std::vector<std::string> well_list(const std::string& project);
    static std::vector<std::string> gravity_list(const std::string& project);
    static std::vector<std::string> image_list(const std::string& project);

    // ---- existence tests -----------------------------------------------------------------------
    static bool merge_exists(const std::string& project, const std::string& merge);
    // merge_exists's answer in exists and, where it is true, the merge's description as
    // QuandorFileSystem::dataStore_readChecked reads it: a listing checks and reads each
    // description with one open.
    static std::shared_ptr<DataStore> merge_dataStoreChecked(const std::string& project, const std::string& merge,
                                                             bool& exists, bool& damaged);
    static bool dataset_exists(const std::string& project, const std::string& dataset);
    static bool uphole_exists(const std::string& project, const std::string& survey);
    static bool well_exists(const std::string& project, const std::string& name);
    static bool gravity_exists(const std::string& project, const std::string& name);
    static bool dataset_hasSeismic(const std::string& project, const std::string& dataset);
    static bool merge_hasSeismic(const std::string& project, const std::string& merge);

    // ---- dataset list of a merge ---------------------------------------------------------------
    static void merge_datasetList_save(const std::string& project, const std::string& merge,
                                       const std::vector<std::pair<std::string, std::string>>& pairs);
    static std::vector<std::pair<std::string, std::string>> merge_datasetList_read(const std::string& project,
                                                                                   const std::string& merge);

    // ---- objects -------------------------------------------------------------------------------
    static std::shared_ptr<UpholeSurvey> uphole_get(const std::string& project, const std::string& survey);
    // The merges and datasets as the project window lists them; a folder whose description is
    // missing or damaged is listed with the values of an empty description.
    static std::shared_ptr<Table> merge_table(const std::string& project);
    static std::shared_ptr<Table> dataset_table(const std::string& project);
};

} // namespace Velmora
