#include "Shared/Project/QuandorAppData.h"

#include "Shared/Project/DPM.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/LocalTime.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace Velmora {

namespace {

const char* const kFile = "Shared/quandorappdata";

const char* const kDefaultsName = "/quandor_defaults.ds";
const char* const kPickerName = "/picker_controls.ds";
const char* const kExecutionData = "/execution.data";
const char* const kPickerHotKeys = "PickerHotKeys";

// Defaults files this short hold no store worth reading.
constexpr uint64_t kDefaultsMinimumLength = 11;

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

std::string passwordHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> scratch(static_cast<size_t>(size));
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

// A start that cannot have a home folder or a data root ends here with one line and status 1.
// Not through Errors: its report prints a backtrace, and its end-of-process hook may ask for
// this very object while it is being made.
[[noreturn]] void refuseStart(const std::string& reason)
{
    std::fflush(nullptr);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Windows and jobs of every user language must name the same month folder.
std::string monthText()
{
    return localTimeText(std::time(nullptr), "%B_%Y");
}

} // namespace

// ---- construction -------------------------------------------------------------------------------

QuandorAppData& QuandorAppData::singleton()
{
    static QuandorAppData instance;
    return instance;
}

QuandorAppData::QuandorAppData()
{
    // $HOME first, so that a test or a wrapper can give the process another home folder.
    if (const char* home = std::getenv("HOME"); home && *home)
        m_home = home;
    else
        m_home = passwordHome();
    if (m_home.empty())
        refuseStart("no home folder for user id " + std::to_string(getuid()) + " (HOME is not set)");
    // The defaults and the picker keys live there: without it nothing the user sets would be kept.
    if (!fs().path_exists(m_home)) {
        std::error_code error;
        refuseStart("the home folder \"" + m_home + "\" (HOME) " +
                    (std::filesystem::exists(m_home, error) ? "is not a folder" : "does not exist"));
    }

    if (const char* root = std::getenv(HomeVariable); root && *root) {
        m_quandorPath = root;
        // A root named but not there yet is made, as ~/QuandorData is; one that cannot be made
        // is refused rather than the data going somewhere the user did not name.
        if (!fs().path_exists(m_quandorPath)) {
            std::error_code error;
            std::filesystem::create_directories(m_quandorPath, error);
            if (!fs().path_exists(m_quandorPath))
                refuseStart(std::string("the data folder \"") + m_quandorPath + "\" (" + HomeVariable +
                            ") cannot be made" + (error ? ": " + error.message() : std::string()));
        }
        m_defaults = userStore_read(defaultsFile(), kDefaultsMinimumLength);
        if (!m_defaults) {
            m_defaults = DataStore::instance();
            defaults_save();
        }
    }

    if (m_quandorPath.size() <= 2 || !m_defaults) {
        if (auto stored = userStore_read(defaultsFile(), kDefaultsMinimumLength)) {
            m_defaults = stored;
            m_quandorPath = m_defaults->value_get(WG::Path, "");
        }
        if (!m_defaults)
            m_defaults = DataStore::instance();
        if (!fs().path_exists(m_quandorPath)) {
            const std::string fallback = m_home + "/QuandorData";
            fs().path_create(fallback);
            path_SetQuandorData(fallback);
        }
    }

    if (!fs().path_exists(m_quandorPath))
        refuseStart("the data folder \"" + m_home + "/QuandorData\" cannot be made");
}

QuandorAppData::~QuandorAppData() = default;

std::string QuandorAppData::defaultsFile() const
{
    return m_home + kDefaultsName;
}

std::string QuandorAppData::pickerFile() const
{
    return m_home + kPickerName;
}

std::shared_ptr<DataStore> QuandorAppData::userStore_read(const std::string& path, uint64_t minimumLength)
{
    if (!fs().file_exists(path) || fs().file_length(path) < minimumLength)
        return nullptr;
    bool damaged = false;
    auto store = fs().dataStore_readChecked(path, damaged);
    if (damaged) {
        // Every program of the suite reads this file at start: a damaged one must not stop
        // them all. It is kept aside for the user and replaced by a fresh store.
        const std::string aside = QuandorFileSystem::file_keepAside(path);
        Errors::handle("not a readable store: " + path + " (moved to " + aside + ")", __LINE__, kFile);
    }
    return store;
}

// ---- defaults and data root ---------------------------------------------------------------------

std::shared_ptr<DataStore> QuandorAppData::defaults_get()
{
    return m_defaults;
}

void QuandorAppData::defaults_save()
{
    fs().dataStore_save(defaultsFile(), m_defaults);
}

bool QuandorAppData::path_SetQuandorData(const std::string& path)
{
    if (!fs().path_exists(path))
        return false;
    m_quandorPath = path;
    m_defaults->value_put(WG::Path, path);
    defaults_save();
    return true;
}

bool QuandorAppData::suggestions_on()
{
    return m_defaults->value_getBool(WG::SuggestionsOn, true);
}

void QuandorAppData::suggestions_set(bool on)
{
    m_defaults->value_putBool(WG::SuggestionsOn, on);
    defaults_save();
}

std::vector<std::string> QuandorAppData::quandorPathList_get()
{
    std::vector<std::string> list = m_defaults->list_get(WG::QuandorPathList);
    for (const auto& entry : list)
        if (entry == m_quandorPath)
            return list;
    list.push_back(m_quandorPath);
    quandorPathList_set(list);
    return list;
}

void QuandorAppData::quandorPathList_set(const std::vector<std::string>& list)
{
    m_defaults->list_put(WG::QuandorPathList, list);
    defaults_save();
}

std::shared_ptr<DataStore> QuandorAppData::picker_controls_get()
{
    const std::string path = pickerFile();
    if (auto store = userStore_read(path, 1))
        return store;
    // The hot keys used to live in the defaults: they move to their own file on first use.
    if (!fs().file_exists(path) && m_defaults->tree_exists(kPickerHotKeys)) {
        picker_controls_save(m_defaults->tree_get(kPickerHotKeys));
        if (auto moved = userStore_read(path, 1))
            return moved;
    }
    return DataStore::instance();
}

void QuandorAppData::picker_controls_save(const std::shared_ptr<DataStore>& store)
{
    if (!store)
        return;
    fs().dataStore_save(pickerFile(), store);
}

// ---- execution data -----------------------------------------------------------------------------

void QuandorAppData::executionData_Save(const std::shared_ptr<DataStore>& store)
{
    if (!store) {
        Errors::printLine("QuandorAppData::executionData_Save DataStore is null");
        return;
    }
    Errors::printLine("QuandorAppData::executionData_Save m_quandorPath 1 " + m_quandorPath);
    fs().dataStore_save(m_quandorPath + kExecutionData, store);

    // Launches close together share the fixed file; each started process reads its own copy.
    const std::string copy = m_quandorPath + kExecutionData + "." + QuandorFileSystem::unique_suffix();
    fs().dataStore_save(copy, store);
    if (fs().file_exists(copy)) {
        setenv(ExecutionDataVariable, copy.c_str(), 1);
        m_executionDataCopy = copy;
    } else {
        // An older launch's copy must not reach this launch's process.
        unsetenv(ExecutionDataVariable);
        m_executionDataCopy.clear();
    }
}

std::string QuandorAppData::executionData_Copy()
{
    const char* named = std::getenv(ExecutionDataVariable);
    if (!named || !*named || m_executionDataCopy == named)
        return {};
    const std::string copy = named;
    const std::string prefix = m_quandorPath + kExecutionData + ".";
    // Only a copy that a launch of this data root wrote is read and removed.
    const bool ours = copy.size() > prefix.size() && copy.compare(0, prefix.size(), prefix) == 0
        && copy.find('/', prefix.size()) == std::string::npos;
    if (!ours)
        Errors::handle(std::string("ignoring ") + ExecutionDataVariable + " = " + copy, __LINE__, kFile);
    // Read once: the processes this one starts get copies of their own.
    unsetenv(ExecutionDataVariable);
    return ours ? copy : std::string();
}

std::shared_ptr<DataStore> QuandorAppData::executionData_Read()
{
    const std::string copy = executionData_Copy();
    if (!copy.empty() && fs().file_exists(copy)) {
        auto store = fs().dataStore_read(copy);
        fs().file_delete(copy);
        if (store)
            return store;
    }
    return fs().dataStore_read(m_quandorPath + kExecutionData);
}

std::shared_ptr<DataStore> QuandorAppData::executionData_ReadChecked(std::string& path, bool& damaged)
{
    damaged = false;
    const std::string copy = executionData_Copy();
    std::error_code ec;
    // A copy cut to nothing is this launch's damaged data, not a reason to take the fixed file,
    // which a later launch may have rewritten.
    const bool fromCopy = !copy.empty() && std::filesystem::is_regular_file(copy, ec);
    path = fromCopy ? copy : m_quandorPath + kExecutionData;
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    std::shared_ptr<Buffer> buffer;
    if (fs().file_length(path) > 0)
        buffer = fs().buffer_read_file(path);
    if (fromCopy)
        std::filesystem::remove(path, ec);
    if (!buffer)
        buffer = Buffer::instance(0);
    buffer->m_position = 0;
    const bool whole = DataStore::record_isStore(buffer);
    // The store reader ends the process on a foreign record: only a record that starts as a
    // store is read, and then as far as it goes (its own reports say where it stopped).
    buffer->m_position = 0;
    std::shared_ptr<DataStore> store;
    if (buffer->length() >= 4 && buffer->getInt32() == DataStore::Magic) {
        buffer->m_position = 0;
        store = DataStore::instance(buffer, true);
    }
    damaged = !whole || !store || !store->m_readOk;
    return store;
}

void QuandorAppData::executionData_Discard()
{
    if (!m_executionDataCopy.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_executionDataCopy, ec);
        m_executionDataCopy.clear();
    }
    unsetenv(ExecutionDataVariable);
}

// ---- text history and hand-over files -----------------------------------------------------------

std::string QuandorAppData::sql_fileName()
{
    return m_quandorPath + "/sql_commands.txt";
}

std::string QuandorAppData::asciiDatabase_fileName()
{
    return m_quandorPath + "/asciiImport.db";
}

std::string QuandorAppData::uphole_syntheticFileName()
{
    return m_quandorPath + "/example_uphole.csv";
}

std::vector<std::string> QuandorAppData::sql_get()
{
    std::vector<std::string> lines;
    fs().ascii_read(sql_fileName(), lines, false);
    return lines;
}

void QuandorAppData::sql_add(const std::string& command)
{
    const std::string upper = Tools_Strings::to_upper(command);
    std::vector<std::string> lines = sql_get();
    for (const auto& line : lines)
        if (Tools_Strings::to_upper(line) == upper)
            return;
    lines.insert(lines.begin(), command);
    fs().ascii_save(sql_fileName(), lines);
}

void QuandorAppData::sql_clear()
{
    fs().ascii_save(sql_fileName(), {});
}

void QuandorAppData::polygon_putTemp(const std::shared_ptr<Polygon>& polygon)
{
    fs().polygon_save(m_quandorPath + "/polygon.temp", polygon);
}

std::shared_ptr<Polygon> QuandorAppData::polygon_getTemp()
{
    const std::string path = m_quandorPath + "/polygon.temp";
    if (!fs().file_exists(path))
        fs().polygon_save(path, std::make_shared<Polygon>());
    return fs().polygon_read(path);
}

void QuandorAppData::line_putTemp(const std::shared_ptr<Line>& line)
{
    fs().line_save(m_quandorPath + "/line.temp", line);
}

std::shared_ptr<Line> QuandorAppData::line_getTemp()
{
    const std::string path = m_quandorPath + "/line.temp";
    if (!fs().file_exists(path))
        fs().line_save(path, std::make_shared<Line>(0.0, 0.0, 1.0, 1.0));
    return fs().line_read(path);
}

// ---- folders ------------------------------------------------------------------------------------

std::string QuandorAppData::path_QuandorSubPath(const std::string& name)
{
    return DPM::path_QuandorSubPath(m_quandorPath, name);
}

std::string QuandorAppData::path_GuiOptions(const std::string& name)
{
    return DPM::path_GuiOptions(m_quandorPath, name);
}

std::string QuandorAppData::fileName_Stream(const std::string& name)
{
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad stream name \"" + name + "\"", __LINE__, kFile);
        return {};
    }
    const std::string folder = path_QuandorSubPath("Streams");
    if (folder.empty())
        return {};
    return folder + "/" + name + ".stream";
}

std::string QuandorAppData::monthFolder(const std::string& category)
{
    const std::string folder = path_QuandorSubPath(category);
    if (folder.empty())
        return {};
    const std::string path = folder + "/" + monthText();
    fs().path_create(path);
    return path;
}

std::string QuandorAppData::path_JobFiles_Current()
{
    return monthFolder("JobFiles");
}

std::string QuandorAppData::path_JobDetails_Current()
{
    return monthFolder("JobDetails");
}

std::string QuandorAppData::path_TempDisk(std::string* failure)
{
    // Said to the output, and to the caller for its own end message.
    const auto fail = [failure](const std::string& why) {
        Errors::handle(why, __LINE__, kFile);
        if (failure)
            *failure = why;
        return std::string();
    };
    const std::string folder = path_QuandorSubPath("ScratchDisk");
    if (folder.empty()) {
        // Reported already, as "no project path".
        if (failure)
            *failure = "no scratch folder: no data root is set";
        return {};
    }
    // The folder that mkdir itself made is ours: a folder another caller made first is taken.
    // The run's token in the name lets a later run remove the folder once this process is gone;
    // the run's record, made first, shows other machines and containers that it still runs.
    QuandorFileSystem::run_noteFolder(folder);
    const std::string stem = folder + "/temp_" + QuandorFileSystem::run_token() + "_";
    for (int64_t n = 1000; n <= INT32_MAX; ++n) {
        const std::string path = stem + std::to_string(n);
        if (::mkdir(path.c_str(), 0777) == 0)
            return path;
        if (errno != EEXIST) {
            const int error = errno;
            return fail("could not create the scratch folder " + path + ": " + std::strerror(error));
        }
    }
    return fail("no free scratch folder in " + folder);
}

// ---- uphole surveys and well collections --------------------------------------------------------

std::string QuandorAppData::uphole_path(const std::string& name)
{
    return DPM::uphole_path(m_quandorPath, name);
}

std::shared_ptr<DataStore> QuandorAppData::uphole_dataStore(const std::string& name)
{
    return DPM::uphole_dataStore(m_quandorPath, name);
}

std::vector<std::string> QuandorAppData::uphole_list()
{
    return DPM::uphole_list(m_quandorPath);
}

std::string QuandorAppData::well_path(const std::string& name)
{
    return DPM::well_path(m_quandorPath, name);
}

bool QuandorAppData::well_exists(const std::string& name)
{
    return DPM::well_exists(m_quandorPath, name);
}

std::shared_ptr<DataStore> QuandorAppData::well_dataStore(const std::string& name)
{
    return DPM::well_dataStore(m_quandorPath, name);
}

std::vector<std::string> QuandorAppData::well_list()
{
    return DPM::well_list(m_quandorPath);
}

// ---- machine probes -----------------------------------------------------------------------------

namespace {
using SysInfo = struct sysinfo;

int64_t memoryBytes(unsigned long SysInfo::*field)
{
    SysInfo info{};
    if (sysinfo(&info) != 0)
        return 0;
    return static_cast<int64_t>(info.*field) * static_cast<int64_t>(info.mem_unit);
}
} // namespace

int64_t QuandorAppData::memory_totalRam()
{
    return memoryBytes(&SysInfo::totalram);
}

int64_t QuandorAppData::memory_freeRam()
{
    return memoryBytes(&SysInfo::freeram);
}

int64_t QuandorAppData::memory_totalSwap()
{
    return memoryBytes(&SysInfo::totalswap);
}

int64_t QuandorAppData::memory_freeSwap()
{
    return memoryBytes(&SysInfo::freeswap);
}

int32_t QuandorAppData::nextProjectID()
{
    return 1000;
}

} // namespace Velmora
