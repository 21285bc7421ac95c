#pragma once

// A run's record in a data root: "<root>/.Runs/<run token>.run" lists, one relative folder a
// line, the folders where the run makes names that carry its token (hidden temporaries, staging
// folders, scratch folders), each once; the run holds an open-file-description lock on it for as
// long as its process lives. The clean-up reads only the records of dead runs and the folders
// they list, so its cost follows what dead runs left, not the size of the root; the lock tells a
// live run of another machine or container from a dead one, on a local disk and on a network
// disk whose locks reach the server. The records folder is made by the root's first clean-up,
// with the sticky bit, so that no user can remove or replace another's record, and each record
// is written by its owner only (others read it to ask its lock).

#include <string>
#include <sys/types.h>
#include <vector>

namespace Velmora {

class RunRecord {
public:
    // ---- the run's side --------------------------------------------------------------------
    // QuandorFileSystem::run_noteFolder: the folder is listed in this run's record of the
    // nearest folder at or above it that keeps records, the record made and locked first.
    static void note(const std::string& folder);
    // A records folder was made by this process: folders found without one are asked again at
    // once (others are asked again a second after they were found so).
    static void keepersChanged();

    // ---- the clean-up's side ---------------------------------------------------------------
    // The nearest folder at or above path (read as written, links not resolved, so that a link
    // inside a root still leads to it) that holds a records folder; "" when there is none.
    static std::string keeperAbove(const std::string& path);
    // The record of token in keeper's records folder.
    static std::string path(const std::string& keeper, const std::string& token);
    // The token of a record's file name "<token>.run"; "" for other names.
    static std::string recordToken(const std::string& name);

    // Whose records a look trusts: every user's, or one user's only (owner), a record of any
    // other user then telling nothing. The clean-up and every judge of a run's leftovers trust
    // only the owner of what the run left (RunLeftovers::mayRun).
    struct RecordsOf {
        static constexpr uid_t AnyUser = static_cast<uid_t>(-1);
        explicit constexpr RecordsOf(uid_t only = AnyUser) : owner(only) {}
        bool trusts(uid_t recordOwner) const { return owner == AnyUser || recordOwner == owner; }
        uid_t owner;
    };

    // What a look at a run's record finds: its lock held (the run lives), free (the run is gone),
    // no record, or a record whose lock cannot be asked (a disk without locks, no right to open
    // it, not a plain file, or a record of a user the look does not trust). The record is only
    // read: its run holds the lock on a descriptor of its own.
    enum class Lock { Held, Free, Missing, Unknown };
    static Lock probe(const std::string& keeper, const std::string& token, RecordsOf trusted = RecordsOf());

    // A dead run's record taken by a clean-up: the lock is held from the opening to the end, so
    // that a run that made the record a moment ago and is about to lock it makes a new one, and
    // two clean-ups never work on one record. ok() is false when the record is locked by another,
    // gone, not a plain file, or not this user's.
    class Claim {
    public:
        explicit Claim(const std::string& path);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        bool ok() const { return m_fd >= 0; }
        // The folders the record lists, relative to its keeper, as written whole (a line cut by a
        // kill is left out); lines that would lead out of the keeper (absolute, "..") are left out.
        // A record longer than RunLeftovers::RecordBound is damage: nothing is listed, at most the
        // bound is read, and tooLong is set.
        std::vector<std::string> folders(bool& tooLong) const;
        // Removes the record, its lock still held.
        bool remove();

    private:
        std::string m_path;
        int m_fd = -1;
    };
};

} // namespace Velmora
