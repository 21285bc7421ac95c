#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DataStore;
class Line;
class Polygon;
class UpholeSurvey;

// Where this user's data lives: the home folder (which keeps the defaults and the picker hot
// keys), the data root (projects, job records, scratch folders) and every per-user file under
// it, among them the execution data by which one process hands its parameters to a process it
// starts. One object per process; it takes no lock of its own.
class QuandorAppData {
public:
    static QuandorAppData& singleton();
    ~QuandorAppData();

    QuandorAppData(const QuandorAppData&) = delete;
    QuandorAppData& operator=(const QuandorAppData&) = delete;

    // ---- defaults and data root ----------------------------------------------------------------
    std::shared_ptr<DataStore> defaults_get();
    void defaults_save();
    bool path_SetQuandorData(const std::string& path);
    bool suggestions_on();
    void suggestions_set(bool on);
    std::vector<std::string> quandorPathList_get();
    void quandorPathList_set(const std::vector<std::string>& list);
    std::shared_ptr<DataStore> picker_controls_get();
    void picker_controls_save(const std::shared_ptr<DataStore>& store);

    // ---- execution data ------------------------------------------------------------------------
    // Written just before a process is started: the fixed file under the data root and a copy of
    // this launch's own, whose path the started process finds in QUANDOR_EXECUTION_DATA.
    void executionData_Save(const std::shared_ptr<DataStore>& store);
    // This launch's copy when the environment names one (removed once read), else the fixed file.
    std::shared_ptr<DataStore> executionData_Read();
    // The same read, checked, for the runner: `path` is the file it read (or looked for), and
    // `damaged` is set when that file is there but is not one whole store record; nothing ends
    // the process. The store as far as it read, null when the file is missing or not a store.
    std::shared_ptr<DataStore> executionData_ReadChecked(std::string& path, bool& damaged);
    // After a start that failed: removes the copy the last save wrote (no process will read it)
    // and unsets the variable that names it.
    void executionData_Discard();

    // ---- text history and hand-over files ------------------------------------------------------
    std::string sql_fileName();
    std::string asciiDatabase_fileName();
    std::string uphole_syntheticFileName();
    std::vector<std::string> sql_get();
    void sql_add(const std::string& command);
    void sql_clear();
    void polygon_putTemp(const std::shared_ptr<Polygon>& polygon);
    std::shared_ptr<Polygon> polygon_getTemp();
    void line_putTemp(const std::shared_ptr<Line>& line);
    std::shared_ptr<Line> line_getTemp();

    // ---- folders -------------------------------------------------------------------------------
    std::string path_QuandorSubPath(const std::string& name);
    std::string path_GuiOptions(const std::string& name);
    std::string fileName_Stream(const std::string& name);
    std::string path_JobFiles_Current();
    std::string path_JobDetails_Current();
    // A scratch folder that no other caller, in this process or another, has been given:
    // "ScratchDisk/temp_<run token>_<n>" (QuandorFileSystem::run_token), n from 1000. "" when
    // none can be made, reported, and with failure (where given) set to why: "could not create
    // the scratch folder <path>: <the system's reason>".
    std::string path_TempDisk(std::string* failure = nullptr);

    // ---- uphole surveys and well collections of the data root ----------------------------------
    std::string uphole_path(const std::string& name);
    std::shared_ptr<DataStore> uphole_dataStore(const std::string& name);
    std::vector<std::string> uphole_list();
    std::shared_ptr<UpholeSurvey> uphole_get(const std::string& name);
    std::string well_path(const std::string& name);
    bool well_exists(const std::string& name);
    std::shared_ptr<DataStore> well_dataStore(const std::string& name);
    std::vector<std::string> well_list();

    // ---- machine probes (bytes) ----------------------------------------------------------------
    static int64_t memory_totalRam();
    static int64_t memory_freeRam();
    static int64_t memory_totalSwap();
    static int64_t memory_freeSwap();

    int32_t nextProjectID();

    static constexpr const char* HomeVariable = "QUANDOR_HOME";
    static constexpr const char* ExecutionDataVariable = "QUANDOR_EXECUTION_DATA";

    std::string m_home;
    std::string m_quandorPath;
    std::shared_ptr<DataStore> m_defaults;
    bool m_globalColorRangeSet = false;
    double m_globalColorRangeMin = 0.0;
    double m_globalColorRangeMax = 0.0;

private:
    QuandorAppData();

    std::string defaultsFile() const;
    std::string pickerFile() const;
    // A per-user store of the home folder; one that is not a readable store is reported, kept
    // aside as "<name>.bad" and treated as missing.
    std::shared_ptr<DataStore> userStore_read(const std::string& path, uint64_t minimumLength);
    std::string monthFolder(const std::string& category);

    // The last launch copy this process wrote: meant for its child, never read back here.
    std::string m_executionDataCopy;
    // The launch's own copy that the environment names, unset once asked; empty when there is
    // none or it is not one of this data root's (reported).
    std::string executionData_Copy();
};

} // namespace Velmora
