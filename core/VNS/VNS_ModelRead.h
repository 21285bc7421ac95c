#pragma once

// A VNS model read apart from the merge's model cache, for a window that reads on a worker. What
// the read takes from the merge (the folder, copies of the geometry tables and of the locations)
// is copied on the merge's thread when the read is made, so that the read itself touches nothing
// that thread may change; the model it gives is its own, held by nothing else until it is handed
// over. The stamp tells whether a model's files changed since a read.

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Location;
class Table;
class TomoVNS;

class VNS_ModelRead {
public:
    VNS_ModelRead(std::string name, std::string path, std::shared_ptr<Table> shots, std::shared_ptr<Table> stations,
                  std::vector<std::shared_ptr<Location>> locations);

    // The model as the merge's first opening of it gives it: read from its folder, with the
    // merge's locations and their values, and the merge's geometry columns taken into its tables
    // (the copies stand as its project tables until it is handed over). Null for a model whose
    // tables repeat an ID; refusal() then says why. Any thread, one call.
    std::shared_ptr<TomoVNS> read();

    const std::string& name() const { return m_name; }
    const std::string& path() const { return m_path; }
    const std::string& refusal() const { return m_refusal; }

    // What the files of a model folder are now: the name, size, times and file id of each file
    // of the folder and of its tables' column folders. The location lists, which every opening
    // writes again, files still being written (named with a leading dot until they are renamed
    // into place) and the other folders (profiles and captures an opening makes) are left out.
    // Equal stamps: the same files. "" for a folder that cannot be listed.
    static std::string stamp(const std::string& path);

private:
    std::string m_name;
    std::string m_path;
    std::shared_ptr<Table> m_shots;
    std::shared_ptr<Table> m_stations;
    std::vector<std::shared_ptr<Location>> m_locations;
    std::string m_refusal;
};

} // namespace Velmora
