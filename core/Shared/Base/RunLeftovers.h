#pragma once

// What runs killed before their end leave under a data root, and its removal: scratch folders
// "ScratchDisk/temp_<run token>_<n>", hidden temporary files and folders
// ".<name>.tmp<run token>_<n>" in the folders the runs noted in their records (RunRecord), and
// the dataset folder of an import that never put its merge in place. Only what a run that no
// longer runs made is removed (QuandorFileSystem::run_tokenRuns): a live run's names, on this
// machine or another, and names without a run token are kept. The cost follows the scratch
// folders, the records and what dead runs left, not the datasets or the job history: the whole
// root is walked only once, by the first clean-up of a root that keeps no records yet.

#include <cstdint>
#include <string>

namespace Velmora {

class RunLeftovers {
public:
    struct Removed {
        int64_t scratchFolders = 0;
        int64_t temporaries = 0; // files and folders
        int64_t datasets = 0;
    };

    // Removes what dead runs left under root (an existing folder); a missing root removes nothing.
    // The first call on a root makes its records folder and walks the root whole.
    static Removed removeDead(const std::string& root);

    // The run token of a scratch folder name "temp_<token>_<n>"; "" for other names.
    static std::string scratchToken(const std::string& name);

    // The record an import keeps in its staging folder while it builds: the dataset folder it
    // makes ("Path") and the merge it puts in place ("Merge_Name"). A dead import's dataset goes
    // with its staging folder unless that merge came into place and refers to it.
    static constexpr const char* ImportRecord = "unfinished_import";
};

} // namespace Velmora
