#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace Velmora {

// A lock of one folder, held for the life of the object: processes (on this machine or on another
// that shares the disk) and threads of one process that change several files of the folder
// together take turns on it. It is a record lock of the open file description of the folder's
// lock file (FileName), opened for writing, so that it holds on network disks as well; the lock is
// waited for. A writer first marks itself pending (a byte of the lock file of its own) and then
// waits for the readers that hold the folder; readers that come after the mark wait behind it, so
// a waiting writer is served next. A lock that cannot be taken holds nothing: locked() is false
// and failure() names the folder and the system's reason, for the caller to refuse its work with.
// The lock is not recursive: a holder never takes a second one on the same folder, not even from
// one thread.
class FolderLock {
public:
    enum class Use {
        // To change the folder: the exclusive lock, or nothing.
        Change,
        // To read it: the exclusive lock where the folder can be written (a reader may have to
        // finish what a killed writer left); in a folder this process cannot write in (a
        // read-only disk, no permission, no room for the lock file), a shared lock on the lock
        // file opened for reading, or no lock at all when the folder has none or its disk
        // offers no locks (readOnly() then tells the reader that it may still read).
        Read,
    };

    explicit FolderLock(const std::string& folder, Use use = Use::Change);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether a lock is held: the exclusive one, or for a reader of a read-only folder the shared one.
    bool locked() const { return m_fd >= 0; }
    bool exclusive() const { return m_fd >= 0 && m_exclusive; }
    // Whether no one here can change the folder now: this process cannot write in it (the lock
    // file could not be opened for writing for that reason), or its disk offers no locks (the
    // lock call failed with ENOLCK, EOPNOTSUPP or ENOSYS: noLocks()). A reader may read it as it stands.
    bool readOnly() const { return m_readOnly; }
    bool noLocks() const { return m_noLocks; }
    // Whether the lock gave up at once because another holder has the folder, under a
    // FolderLock::NoWait that keeps writes from waiting too (failure() says who holds it), and
    // whether that holder reads the folder (a shared hold: an analysis, an export; or an opening
    // of this program, which holds the folder alone while it reads) rather than writes it.
    bool wouldWait() const { return m_wouldWait; }
    bool metReader() const { return m_metReader; }
    // Whether that holder was this program itself (another of its threads), not another run.
    bool metThisProgram() const { return m_metThisProgram; }
    // For a holder of the exclusive lock that changed rows its folder's readers keep (a pick
    // write): at the end of the hold the lock file counts one more write, so that a reader's
    // Shared sees a generation other than the one it last read under.
    void wrote() { m_wrote = true; }
    // Why no lock is held, "could not lock the folder <folder>: <reason>" ("…: its disk offers
    // no locks (<reason>)" for noLocks()); "" while one is.
    const std::string& failure() const { return m_failure; }

    // The lock file of every locked folder: hidden, and of no form that a listing takes for data
    // (no suffix of a stored file) or for a temporary file of a run (".<name>.tmp<token>_<n>").
    static constexpr const char* FileName = ".folder.lock";
    // Makes the folder's lock file where it has none (a new table's folder), so that its readers
    // and writers meet on it from the start, without a reader adding a file later.
    static void makeFile(const std::string& folder);
    // Test seam: when set, called once per lock in place of the lock calls with the folder and
    // whether the lock asked for is exclusive; its result is taken as the lock's (0, or -1 with
    // errno set), and a negative result other than -1 lets the real calls run.
    static int (*s_lockCall)(const std::string& folder, bool exclusive);
    // Whether the calling thread holds a folder: a Shared counted for it, or an exclusive lock.
    static bool threadHolds();
    // The order every holder of several folders takes their locks in: that of their resolved
    // paths (a link or ".." stands for the folder it leads to), so that two spellings of one set
    // of folders are locked alike; ties keep their raw paths' order.
    static bool lockedBefore(const std::string& a, const std::string& b);
    // A folder's place in that order: its resolved path (one that does not resolve, gone
    // meanwhile, made absolute and plain).
    static std::string lockOrderKey(const std::string& folder);
    // The items sorted into that order, each one's folder (folderOf(item)) resolved once, so that
    // a folder removed or relinked during the sort cannot make its order inconsistent.
    template <class T, class FolderOf>
    static void sortForLocking(std::vector<T>& items, FolderOf folderOf);

    class Shared;
    class NoWait;
    class Handover;
    class WorkFor;
    class Naming;

    // Who holds a folder that a lock waits for, in words ("the pick import into \"Pick_User\" of
    // run <token> (process <id>)"), "" when nothing says: set by the layer whose writers leave
    // such a word beside the folder.
    static std::string (*s_holderOf)(const std::string& folder);
    // The holder of a folder in the words of a refusal: "being read by another run" for a
    // reading, else "being written by" the words s_holderOf gives ("another run" without them);
    // for a hold of this program (thisProgram) "being read by this program", or "being written
    // by" s_holderOf's words or "this program".
    static std::string heldBy(const std::string& folder, bool reading, bool thisProgram = false);
    // Whether a thread of this process holds the folder now: a Shared counted, or its exclusive
    // lock (a window tells its own program's reading from another run's by it).
    static bool heldInThisProgram(const std::string& folder);
    // Where a run's "Waiting to read/write <folder>: …" goes besides its output (a job's
    // comments); the previous one comes back. Said once per wait, after WaitNoticeAfter: a writer
    // that waits for readers says "it is being read by another run" (or "by this program"), any
    // other wait names the writer it waits behind, by the words it left (Naming), once it writes
    // by s_holderOf's, else "another run" or "this program", and says what it does: "<writer> is
    // writing it" once it holds the folder, "<writer> waits to write it behind another run's
    // reading" (or "behind a reading of this program") while it waits.
    static std::function<void(const std::string&)> setWaitNotice(std::function<void(const std::string&)> notice);
    static constexpr int WaitNoticeAfterMs = 1000;

private:
    bool take(bool exclusive);

    std::string m_folder;
    std::string m_failure;
    int m_fd = -1;
    bool m_exclusive = false;
    bool m_readOnly = false;
    bool m_noLocks = false;
    bool m_wrote = false;
    bool m_wouldWait = false;
    bool m_metReader = false;
    bool m_metThisProgram = false;
    // Held alone to read the folder (Use::Read where it can be written): this program's writers
    // that meet it name it a reading.
    bool m_reading = false;
    // This object holds the pending mark, counted in the process's registry (see Shared), and
    // left its words in the lock file (Naming).
    bool m_pendingCounted = false;
    bool m_leftWords = false;
    // The lock file's identity (see Shared).
    std::pair<dev_t, ino_t> m_key{0, 0};
};

// A reader's hold of a folder against its writers' exclusive lock: a shared lock of the folder's
// lock file, one per process and folder, counted, so that holds nest (a reading within a
// reading, threads of one process reading one folder) and a process that holds the folder's
// exclusive lock reads it without waiting. Only the first hold of the process takes the lock,
// through the pending mark (behind a writer that waits or writes; with wait false it gives up at
// once: wouldWait()), and only it can meet what a stopped writer left. A later hold of another
// thread joins the process's lock through the pending mark too, so that a program whose threads
// read in turn never keeps a waiting writer out for longer than the holds there when it asked;
// only a thread that holds the folder already, and one that works for a thread that holds it
// and waits for it (FolderLock::WorkFor), join at once; the others, and every FolderLock of the
// process, wait behind a writer of this process that waits for the process's own holds
// (NoWait::WritesBehindThisProgram), so that those end. It
// settles that itself only where its thread holds nothing else (settle is called with no lock of
// the process held on that folder, while the process's other holds of it that hold nothing wait);
// a thread that holds another folder, or a mutex its caller names, gets settleFirst() instead,
// holding nothing, as does a thread that holds something and meets another thread's settling:
// it lets everything go, takes a hold here with nothing held (which settles, or waits for the
// settling), and takes its holds again from the first. A settling that is refused holds nothing
// and gives refusal(): nothing of the folder is to be read. A folder that cannot be locked (no
// lock file in a folder this process may not write, a disk without locks) is read without a
// hold: held() is false then. generation() counts the exclusive holds the folder saw, as its
// lock file records them (FolderLock::wrote): equal in two holds, no writer that locks wrote
// between them.
// A thread that holds a Shared, or the exclusive lock, never takes the folder's exclusive lock
// again: FolderLock then refuses at once (EDEADLK) rather than wait for itself.
class FolderLock::Shared {
public:
    struct Settling {
        std::function<bool()> left;          // whether a stopped writer left something (one look)
        std::function<std::string()> settle; // makes the folder whole, under its own locks: "" or why not
        bool mutexHeld = false;              // the caller holds a mutex: it settles nothing here
    };
    explicit Shared(const std::string& folder, bool wait = true, const Settling* settling = nullptr);
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    bool held() const { return m_counted; }
    bool wouldWait() const { return m_wouldWait; }
    bool settleFirst() const { return m_settleFirst; }
    const std::string& refusal() const { return m_refusal; }
    uint64_t generation() const { return m_generation; }

private:
    std::pair<dev_t, ino_t> m_key{0, 0};
    std::thread::id m_thread;
    std::string m_refusal;
    uint64_t m_generation = 0;
    bool m_counted = false;
    bool m_wouldWait = false;
    bool m_settleFirst = false;
};

} // namespace Velmora

namespace Velmora {

// For a thread that must not wait (an interface thread): while one lives on the thread, a
// Shared taken there that would wait gives up at once, as with wait false, and the scope keeps
// the first folder that was being written, for the caller to say so and read again later.
// Writes wait as before (settling what a stopped import left takes exclusive locks), unless the
// scope, or one around it, is made for writes too: a FolderLock that would wait then gives up at
// once as well (wouldWait()), holding nothing, and the scope keeps its folder the same way, and
// whether its holder read it. Made for writes behind this program (a worker's save that another
// run's hold refuses), a FolderLock gives up at once only where another run holds the folder: the
// holds of this program end by themselves, so it waits for them, ahead of every later hold of
// the folder in this program that does not work for a holder there (those wait behind it), and
// says so past a second; only once none of this program's is left does a refusal blame another run.
class FolderLock::NoWait {
public:
    // In the order of strictness: a scope within another keeps the stricter of the two.
    enum Writes { ReadsOnly, WritesBehindThisProgram, WritesToo };
    explicit NoWait(Writes writes = ReadsOnly);
    ~NoWait();
    NoWait(const NoWait&) = delete;
    NoWait& operator=(const NoWait&) = delete;

    bool metWriter() const { return !m_folder.empty(); }
    const std::string& folder() const { return m_folder; }
    // Whether the holder of folder() was a reading rather than a writer (a write that gave up).
    bool metReader() const { return m_metReader; }
    // Whether that holder was this program itself (a reading or a write of another of its
    // threads), not another run: a refusal then does not blame another run.
    bool metThisProgram() const { return m_metThisProgram; }

    // The calling thread's innermost scope, nullptr outside one. A scope holds for its own thread
    // only: work that a scope's thread hands to threads of its own (BoundedRunner does) opens one
    // like it in each (NoWait(scope->writes())) and gives what each met to take() once they end.
    static NoWait* ofThisThread();
    Writes writes() const { return m_writes; }
    // What a scope of another thread met (folder "" for nothing), kept as though met here.
    void take(const std::string& folder, bool metReader, bool metThisProgram = false);

private:
    friend class FolderLock;
    friend class FolderLock::Shared;
    NoWait* m_outer = nullptr;
    std::string m_folder;
    Writes m_writes = ReadsOnly;
    bool m_metReader = false;
    bool m_metThisProgram = false;
};

// Names the writes of the calling thread while it lives (a pick import: "the pick import into
// \"Pick_User\" of run <token> (process <id>)"): a FolderLock taken meanwhile leaves these words
// in the folder's lock file from its pending mark to its end, so that whoever waits behind it,
// in any process, is told which writer waits or writes.
class FolderLock::Naming {
public:
    explicit Naming(std::string words);
    ~Naming();
    Naming(const Naming&) = delete;
    Naming& operator=(const Naming&) = delete;

private:
    const std::string* m_outer;
    std::string m_words;
};

// The right of the threads a holder of folders starts and waits for (a whole-merge reading's
// extraction and gather workers) to join its readings at once, past a writer that waits for
// them: queued behind that writer, a worker would wait for it, the writer for the holder and the
// holder for the worker. Made by the holder on its own thread (with the right it works under
// itself, for workers of workers) and worn by each worker while it works for it (WorkFor);
// BoundedRunner hands it to its threads, since its caller waits for every task. It covers only
// the folders the holder (or one it works for) holds at the time of a worker's hold.
class FolderLock::Handover {
public:
    static Handover ofThisThread();

private:
    friend class FolderLock::Shared;
    friend class FolderLock::WorkFor;
    std::vector<std::thread::id> m_holders;
};

class FolderLock::WorkFor {
public:
    explicit WorkFor(const Handover& right);
    ~WorkFor();
    WorkFor(const WorkFor&) = delete;
    WorkFor& operator=(const WorkFor&) = delete;

private:
    const Handover* m_outer;
    Handover m_right;
};

template <class T, class FolderOf>
void FolderLock::sortForLocking(std::vector<T>& items, FolderOf folderOf)
{
    std::vector<std::tuple<std::string, std::string, size_t>> keys;
    keys.reserve(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
        const std::string folder = folderOf(items[k]);
        keys.emplace_back(lockOrderKey(folder), folder, k);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(items[std::get<2>(key)]));
    items.swap(sorted);
}

} // namespace Velmora
