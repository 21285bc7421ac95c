#pragma once

// An output of several files built in a hidden folder beside its place and put there whole, never
// over what stands there: whoever lists or opens the place meets nothing of the output before it
// is complete. The hidden name carries this run's token (QuandorFileSystem::file_temporaryName),
// so that a run killed while it builds leaves only that folder, which RunLeftovers::removeDeadIn
// takes away at the next opening of the folder that holds it; an object that ends without putting
// its folder in place removes it. One thread at a time.

#include <string>

namespace Velmora {

class FolderBuild {
public:
    // Makes the hidden folder beside place (whose parent must exist); made() is false, with
    // failure(), when it cannot be made.
    explicit FolderBuild(const std::string& place);
    ~FolderBuild();
    FolderBuild(const FolderBuild&) = delete;
    FolderBuild& operator=(const FolderBuild&) = delete;

    bool made() const { return !m_building.empty(); }
    const std::string& failure() const { return m_failure; }
    // Where the output is written until it is put in place.
    const std::string& folder() const { return m_building; }
    const std::string& place() const { return m_place; }

    // Every file and folder built reaches the disk (QuandorFileSystem::folder_flushAll), then
    // the built folder takes place's name in one rename, only while nothing stands under that
    // name, and the folder that holds it is flushed. False, with why, when it was not put there:
    // taken() when something stands under the name (made meanwhile by another window, job or
    // program), which is left as it is. The built folder is removed then, as by the destructor.
    bool install(std::string& why);
    bool taken() const { return m_taken; }

private:
    void drop();

    std::string m_place;
    std::string m_building; // "" once in place or dropped
    std::string m_failure;
    bool m_taken = false;
};

} // namespace Velmora
