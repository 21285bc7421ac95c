#pragma once

// A save of a model folder that another process puts in place in two halves, under the folder's
// lock as every commit moves its files: the description first, then, at the test's word, the
// model's other files. A window that reads the model while the first half is in place and reads
// anything outside the lock meets one save's description beside another's arrays. The saves are
// folders of their own (a model saved there); only the files of the folder itself are put in
// place (tables are left as they are), each copied beside its target under a hidden name and
// renamed over it, as the file layer replaces a file.

#include "Shared/Base/FolderLock.h"

#include "LockWaiters.h"
#include "SteppedChild.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace QuandorTest {

// The files of save that an opening reads from the folder itself: every regular file but the
// hidden ones and the location lists, which each opening writes again.
inline std::vector<std::string> halvedSaveFiles(const std::string& save)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(save)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name[0] != '.' && name != "locations.csv" && name != "locations.data")
            names.push_back(name);
    }
    return names;
}

// One file of save put in place in model; false when it could not be.
inline bool halvedSavePut(const std::string& model, const std::string& save, const std::string& name)
{
    std::error_code error;
    const std::string hidden = model + "/." + name + ".halved";
    std::filesystem::copy_file(save + "/" + name, hidden, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return false;
    std::filesystem::rename(hidden, model + "/" + name, error);
    return !error;
}

// Every file of save put in place at once, with the folder locked (the test's own restoring).
inline bool halvedSavePutAll(const std::string& model, const std::string& save)
{
    Velmora::FolderLock lock(model);
    bool ok = lock.locked();
    for (const auto& name : halvedSaveFiles(save))
        ok = halvedSavePut(model, save, name) && ok;
    return ok;
}

// Two saves of the model at path, each kept in a folder of its own: the model saved in place with
// marker "first" and its history line, copied to first and to second; the copy at second then
// changed by change, marked "second" with its own history line and saved there. Model is a model
// class with instance(path, shots, stations); the caller captures what it prints.
template <class Model, class Shots, class Stations, class Change>
void saveTwice(const std::string& path, const Shots& shots, const Stations& stations, const std::string& first,
               const std::string& second, Change change)
{
    namespace fs = std::filesystem;
    auto model = Model::instance(path, shots, stations);
    model->m_options->value_put("Marker", "first");
    model->history_add("first save", false, false, false);
    model->saveToPath(path, false);
    fs::copy(path, first, fs::copy_options::recursive);
    fs::copy(path, second, fs::copy_options::recursive);
    auto other = Model::instance(second, shots, stations);
    change(*other);
    other->m_options->value_put("Marker", "second");
    other->history_add("second save", false, false, false);
    other->saveToPath(second, false);
}

class HalvedSave {
public:
    // The child is started now (before any worker of the test runs) and waits for begin().
    HalvedSave(const std::string& model, const std::string& save)
        : m_lockFile(model + "/" + Velmora::FolderLock::FileName),
          m_child(std::make_unique<SteppedChild>([model, save](const SteppedChild::Side& side) {
              if (side.hear() == 0)
                  return 2;
              Velmora::FolderLock lock(model);
              if (!lock.locked())
                  return 3;
              if (!halvedSavePut(model, save, "Description.file"))
                  return 4;
              side.say('d');
              if (side.hear() == 0)
                  return 5;
              for (const auto& name : halvedSaveFiles(save))
                  if (name != "Description.file" && !halvedSavePut(model, save, name))
                      return 6;
              side.say('e');
              return 0;
          }))
    {
    }

    // The child takes the folder's lock (waiting for whoever holds it) and puts the description
    // in place; true once it has. Any thread, once.
    bool begin()
    {
        m_child->tell();
        return m_child->next() == 'd';
    }
    // Whether a request for the folder's lock waits (for the child's, which holds it).
    bool lockAwaited() const
    {
        for (const LockLine& l : locksOn(m_lockFile))
            if (l.waiting)
                return true;
        return false;
    }
    // The rest put in place and the lock let go; true once the child has ended so.
    bool finish()
    {
        m_child->tell();
        return m_child->next() == 'e' && m_child->wait() == 0;
    }

private:
    std::string m_lockFile;
    std::unique_ptr<SteppedChild> m_child;
};

} // namespace QuandorTest
