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
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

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
    // The hidden temporary files and folders that dead runs left directly in one folder (those
    // whose names begin with prefix, when one is given), judged and removed as removeDead judges
    // and removes them: for the opening of a folder that holds outputs built beside their place
    // (a project's volumes, a model's save sets), so that a killed run's leftovers go without
    // waiting for a job's launch. A live run's names, this process's included, stay. How many went.
    static int64_t removeDeadIn(const std::string& folder, const std::string& prefix = std::string());

    // The run token of a scratch folder name "temp_<token>_<n>"; "" for other names.
    static std::string scratchToken(const std::string& name);

    // The record an import keeps in its staging folder while it builds: the dataset folder it
    // makes ("Path") and the merge it puts in place ("Merge_Name"). A dead import's dataset goes
    // with its staging folder unless that merge came into place and refers to it.
    static constexpr const char* ImportRecord = "unfinished_import";

    // ---- the trust rule of everything that judges what a run left ----------------------------
    // Several users share a root, and every one of them writes in its records folder: what one
    // writes there must never make another's launch or opening remove or settle anything. So a
    // run record is trusted about what a run left (a staging folder, a scratch folder, a journal,
    // a record) only when the record's owner is that object's owner, the user whose run made it;
    // a record of any other user shows nothing, and the run is taken as running where nothing
    // else shows it ended (mayRun). A clean-up reads only the run records, staging folders and
    // import records of its own user, and a launch or an opening removes only what its own user
    // owns (removable). A folder that a record lists counts where it resolves through links that
    // this user or the root's owner made, only inside the root or inside what one of the root's
    // own folders is a link to (a merges folder kept on another disk), and never inside the
    // records folder: whoever wrote the record, no link of it leads the clean-up out of the root.

    // Whether the run of token may still run, judged about something that user owner's run made:
    // QuandorFileSystem::run_tokenRuns, near leading to the records, of which only owner's count.
    static bool mayRun(const std::string& token, const std::string& near, uid_t owner);
    // Whether this user may remove what a run of token made at path (a link as a link): it is this
    // user's, and its run, judged by this user's records near, no longer runs.
    static bool removable(const std::string& path, const std::string& token, const std::string& near);
    // Whether what lstat or fstat described belongs to this process's user.
    static bool ours(const struct stat& st);
    // The path opened with flags, without following a link at its end and without waiting (a
    // fifo in its place), when it is a plain file of this user; -1 otherwise.
    static int openOurs(const std::string& path, int flags);
    // Bytes beyond which a run record or an import record is damage, never read whole.
    static constexpr int64_t RecordBound = int64_t(1) << 20;
    // The whole of an open file into text; false, with at most the bound read, when it is longer.
    static bool readBounded(int fd, std::string& text);

    // The one removal of everything the clean-up removes. The folders a data root shares are
    // open to several users, so what a check saw may be swapped before it is removed: the entry
    // at path (a link as a link, a folder with what is in it) goes through descriptors, never
    // following a link, and every entry goes only as what its check saw, this user's. path is
    // whole and its folder resolved (no link in it), as the clean-up's walks and records give
    // it. Whether the entry was there and is gone now; what is not this user's stays.
    static bool removeOurs(const std::string& path);
    // Test seam: when set, called with each path that removeOurs is about to remove or enter,
    // once its owner is checked.
    static std::function<void(const std::string& path)> s_removalHook;
};

} // namespace Velmora
