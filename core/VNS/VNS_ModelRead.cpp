#include "VNS/VNS_ModelRead.h"

#include "Shared/Geometry/Location.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace Velmora {

VNS_ModelRead::VNS_ModelRead(std::string name, std::string path, std::shared_ptr<Table> shots,
                             std::shared_ptr<Table> stations, std::vector<std::shared_ptr<Location>> locations)
    : m_name(std::move(name)),
      m_path(std::move(path)),
      m_shots(std::move(shots)),
      m_stations(std::move(stations)),
      m_locations(std::move(locations))
{
}

std::function<void(const std::string&)> VNS_ModelRead::s_readWhole;

std::shared_ptr<TomoVNS> VNS_ModelRead::read()
{
    m_refusal.clear();
    m_readStamp.clear();
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        // The reading constructor holds the folder's lock from its first file to its last, so
        // that what it gives is one save; the stamps on either side tell whether a save went in
        // before the lock was had (or without one), in which case the read is taken again.
        const std::string before = stamp(m_path);
        auto model = TomoVNS::instance(m_path, m_shots, m_stations);
        if (!model->m_refusal.empty()) {
            m_refusal = "model " + m_name + ": " + model->m_refusal;
            return nullptr;
        }
        const std::string after = stamp(m_path);
        if (after != before)
            continue;
        // What the merge's own opening adds to a model it has just read.
        model->m_locations.clear();
        for (const auto& location : m_locations)
            if (location)
                model->location_add(location);
        model->location_reloadAttributes();
        model->geom_merge_project_tables();
        m_readStamp = after;
        if (s_readWhole)
            s_readWhole(m_path);
        return model;
    }
    m_refusal = "model " + m_name + ": its files changed while it was read, " + std::to_string(Attempts) +
        " times in a row; it was not taken";
    return nullptr;
}

std::string VNS_ModelRead::stamp(const std::string& path)
{
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    const auto listFolder = [&](const fs::path& folder, const std::string& prefix, bool top) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec)
            return false;
        for (const auto& entry : it) {
            const std::string name = entry.path().filename().string();
            // Files being written stand beside the file they replace under a name of their own
            // that starts with a dot: only the rename into place changes the model.
            if (name.empty() || name[0] == '.' || (top && (name == "locations.csv" || name == "locations.data")))
                continue;
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            // A file replaced through a rename has a new id even when its size and time match.
            std::ostringstream line;
            line << prefix << name << '\t' << st.st_size << '\t' << st.st_ino << '\t' << st.st_mtim.tv_sec << '.'
                 << st.st_mtim.tv_nsec << '\t' << st.st_ctim.tv_sec << '.' << st.st_ctim.tv_nsec;
            lines.push_back(line.str());
        }
        return true;
    };
    if (path.empty() || !listFolder(path, "", true))
        return std::string();
    for (const char* table : {"ShotTable", "StationTable"})
        listFolder(fs::path(path) / table, std::string(table) + "/", false);
    std::sort(lines.begin(), lines.end());
    std::string stamp;
    for (const auto& line : lines)
        stamp += line + '\n';
    return stamp;
}

} // namespace Velmora
