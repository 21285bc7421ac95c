#pragma once

// A model folder copied under a new name as one save of the model, whole or not at all. It is
// read under the source's reading hold (ModelSaveSet::settle: a save that a killed run left
// committed is put in place first, and none is put in place while the copy reads), written into a
// hidden folder beside its place and put there in one rename, never over a folder that stands
// there (FolderBuild). What runs keep beside a model's files (lock files, save sets being staged,
// temporary files: every hidden name) is not copied; each copied folder that had a lock file gets
// one of its own, and the copy a save stamp of its own, so that no object read from the source's
// save commits into the copy as though it had read it. The hold is taken on the calling thread,
// with the wait its caller allows there (a FolderLock::NoWait scope refuses at once where another
// holds the source); never call it on the interface thread without one.

#include <cstdint>
#include <functional>
#include <string>

namespace Velmora {

class ModelFolderCopy {
public:
    struct Refusal {
        // The source is held by another (a NoWait scope of the caller gave up): a reading rather
        // than a writer, and one of this program rather than another run.
        bool held = false;
        bool reading = false;
        bool thisProgram = false;
        // Something stands under the new name (made since it was looked at).
        bool taken = false;
        // What the user is told: "could not lock the folder <source>: it is being read by another
        // run", "the model folder <source> does not exist", the system's reason of a failed write.
        std::string why;
    };
    // Bytes copied of the bytes to copy, from the copying thread.
    using Progress = std::function<void(int64_t done, int64_t total)>;
    // Whatever the copy must say of itself (its description under the new name), written into
    // the built copy before it is put in place: false, with why, refuses the copy.
    using Finish = std::function<bool(const std::string& built, std::string& why)>;

    // source copied as destination (not there yet, its parent there): true once the copy stands
    // there whole; false, with the refusal, when it was not made (nothing of it is left among
    // the models). What dead runs left beside destination goes first.
    static bool copy(const std::string& source, const std::string& destination, Refusal& refusal,
                     const Finish& finish = {}, const Progress& progress = {});
};

} // namespace Velmora
