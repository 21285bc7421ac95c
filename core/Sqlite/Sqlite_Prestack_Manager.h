#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora {

class Sqlite_Prestack;

// Open prestack views by file path (exact text). A view that did not open is replaced by a new
// attempt on every get, so a file becomes usable once its tables exist.
class Sqlite_Prestack_Manager {
public:
    std::shared_ptr<Sqlite_Prestack> get(const std::string& path);
    // Drops the view of the path, so that a file written anew there is read anew.
    void remove(const std::string& path);

    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Sqlite_Prestack>> m_views;
};

} // namespace Velmora
