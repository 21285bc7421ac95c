#pragma once

// Removes a folder that no one holds (a model folder deleted, or emptied to be made again): its
// exclusive lock is taken with no wait, so that a hold of another run (a job that has the model
// open, a reading) or of another thread of this program refuses the removal at once instead of
// being waited for, or pulled out from under its holder. Under that lock the folder is moved to a
// hidden name beside it, and removed once the lock is let go: a run killed in between leaves only
// that hidden folder, which the clean-up of dead runs' leftovers removes, never a half-removed
// folder under the model's name. Any thread; nothing waits.

#include <string>

namespace Velmora {

class FolderRemoval {
public:
    // Why a removal did not happen: the folder's holder (held), or another failure (why alone).
    struct Refusal {
        bool held = false;
        // The holder reads the folder rather than writes it, and is a thread of this program.
        bool reading = false;
        bool thisProgram = false;
        // "could not lock the folder <folder>: it is being read by another run", or the system's
        // reason why the folder could not be locked or moved.
        std::string why;
    };

    // True when the folder is gone (a missing folder needs nothing, and a file or a link under its
    // name goes as it stands); false, with the refusal, when someone holds it or it could not be
    // locked or moved (the folder is then as it was).
    static bool remove(const std::string& folder, Refusal& refusal);
    // Whether someone holds the folder now, a look that takes its lock and lets it go at once:
    // for a caller that has more to do before the removal and would rather refuse before it.
    static bool held(const std::string& folder, Refusal& refusal);
};

} // namespace Velmora
