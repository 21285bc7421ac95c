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
