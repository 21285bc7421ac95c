#pragma once

// A VNS model read apart from the merge's model cache, for a window that reads on a worker. What
// the read takes from the merge (the folder, copies of the geometry tables and of the locations)
// is copied on the merge's thread when the read is made, so that the read itself touches nothing
// that thread may change; the model it gives is its own, held by nothing else until it is handed
// over. The stamp tells whether a model's files changed since a read.

#include <functional>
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

    // The model as the merge's first opening of it gives it: read from its folder once, under
    // the folder's lock (so wholly one save), with the merge's locations and their values, and
    // the merge's geometry columns taken into its tables (the copies stand as its project tables
    // until it is handed over). A read whose files changed between the stamp taken before it and
    // the one taken after it (a save put in place before the lock was had, or by a writer that
    // takes none) is read again, at most Attempts times in all. Null for a model whose tables
    // repeat an ID, or whose files changed during every read; refusal() then says why. Any
    // thread, one call at a time.
    std::shared_ptr<TomoVNS> read();

    const std::string& name() const { return m_name; }
    const std::string& path() const { return m_path; }
    const std::string& refusal() const { return m_refusal; }
    // The stamp of the files the last read read (see stamp()); "" before a read or after a refused one.
    const std::string& readStamp() const { return m_readStamp; }

    static constexpr int Attempts = 3;
    // Test seam: when set, called on the reading thread with the model's folder once a read is
    // whole and the folder's lock let go, before the model is given back.
    static std::function<void(const std::string& path)> s_readWhole;

    // What the files of a model folder are now: the name, size, times and file id of each file
    // of the folder and of its tables' column folders. The location lists, which an opening
    // brings in step with the merge's locations, files still being written (named with a leading dot until they are renamed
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
    std::string m_readStamp;
};

} // namespace Velmora
