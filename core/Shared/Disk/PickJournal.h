#pragma once

// The journal of a pick column written in place into one or more trace tables. Before the first
// cell is written, every table's old and new picks are saved beside it ("pickimport.journal"),
// naming the run that writes (its run token) and every table of the write; once every table is
// written and on the disk, one commit record in the first table's folder says the new picks
// stand, and only then do the journals go. Whoever opens a trace table (DiskTable's opening)
// settles a journal whose run no longer runs before reading a row: without a commit record the
// old picks are put back, with one the new ones stay, in every table of that write alike, under
// each table's folder lock. A table that cannot be settled is refused with the reason; a journal
// of a run that still runs is left to that run. Where the table cannot be written (a read-only
// disk) nothing is settled: the table reads as the settling would leave it where its cells show
// that, and otherwise opens without the pick column in doubt, saying which and why. A journal or
// commit record counts only as a plain file (no link followed, no fifo waited on, no longer than
// such a file of the table can be) of a user who could have written the table's data file: this
// user, root, its owner, or one its mode lets write it. Another user's is no write of the table:
// it stays where it lies, said once, and the table opens without the column such a journal names.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DiskTable;
class FolderLock;

class PickJournal {
public:
    static constexpr const char* FileName = "pickimport.journal";
    static constexpr const char* CommitName = "pickimport.committed";
    // Rows written under one hold of the data file's record lock.
    static constexpr int64_t WriteRows = 10000;

    struct Change {
        int64_t row = 0;
        float old = 0;
        float now = 0;
    };

    // One table of a write: its folder, the layout it had when it was read, its changes by row.
    struct Table {
        std::string folder;
        std::string column;
        int64_t rows = 0, bytesPerRow = 0, pickOffset = 0;
        // The data file it was read from; 0 where a journal of an earlier version does not say.
        int64_t inode = 0, length = 0;
        std::vector<Change> changes;

        std::string data() const { return folder + "/data"; }
        // Why these fields cannot describe cells of a table ("" when they can): the layout out of
        // its range, or rows that do not strictly ascend within [0, rows). The cells are written
        // by runs of ascending rows, so no other journal may reach them.
        std::string damage() const;
        // What differs in the opened table (null: none opened) from the rows and the pick column
        // this one was read with: "its rows changed", "its columns changed", or "" when nothing.
        std::string layoutChangeIn(DiskTable* opened) const;
    };

    // What one journal file holds.
    struct Entry {
        std::string token; // the run that writes; a process id alone in an earlier version's journal
        std::string write; // shared by the journals of one write; "" in an earlier version's
        std::vector<std::string> folders; // every table of the write, sorted; the first holds the commit record
        Table table;
    };

    // A whole journal of either layout whose fields lie within their ranges, in a plain file of a
    // user who could have written the table beside it (see the class comment); false for anything
    // else, with *damage (when given) saying what is wrong ("" for a journal not whole).
    static bool read(const std::string& path, Entry& entry, std::string* damage = nullptr);
    // Saved by rename, flushed to the disk; false with errno saying why.
    static bool save(const std::string& path, const Entry& entry);

    // What settling leaves an opener of a table.
    struct Settled {
        std::string refusal; // why the table cannot be opened ("" when it can)
        std::string column;  // a pick column in doubt that the table opens without ("" when none)
        std::string doubt;   // why that column is left out, naming it
    };
    // Settles what a stopped write left in the table folder (see the class comment): nothing
    // when nothing is left, when the write's run still runs or once it is settled; else why the
    // table cannot be opened, or which column it opens without (the journal then stays).
    static Settled settle(const std::string& folder);
    // settle for a reader that has just held the table's lock shared, or a writer its exclusive
    // one, so that no writer holds it: a journal of this layout, found again under the write's own
    // locks, is a stopped writer's even while its process still shows (killed, not yet reaped),
    // and is settled; only an earlier version's writer, which takes no lock, is judged by its run.
    // A journal of a user who could not have written the table gives why the column it names is
    // in doubt (the table reads as it stands); where the table cannot be written here the journal
    // stays and the table reads as its opening read it.
    static Settled settleStopped(const std::string& folder);
    // Whether a journal lies in the table folder (one look at the folder, nothing read).
    static bool leftIn(const std::string& folder);
    // The write whose journal lies in the table folder, in words for whoever waits for it ("the
    // pick import into \"Pick_User\" of run <token> (process <id>)"), from the journal's first
    // bytes; "" when none lies there. FolderLock's waits name their folder's holder through it.
    static std::string writerOf(const std::string& folder);
    // Those words for a pick import of this run into the column (FolderLock::Naming names its
    // writes by them from the moment it waits for the tables).
    static std::string importOfThisRun(const std::string& column);

    // What settling did, in words for a job's comments: every settlement of this process adds
    // one line per table; a job reads those made since it began.
    static size_t notesMade();
    static std::vector<std::string> notesSince(size_t first);

    // Writes the changes' new values (undo: their old ones) of changes[0, upTo) into the table's
    // data file, a run of up to WriteRows rows at a time under one hold of the file's record
    // lock, a cell only where it still holds the other value: a cell that another writer changed
    // meanwhile is theirs (kept counts those). done counts the cells written; reached is the
    // number of changes whose run was tried, the failed one included. False, with errno saying
    // why, when a run could not be read or written.
    struct Progress {
        int64_t done = 0;
        int64_t kept = 0;
        size_t reached = 0;
    };
    static bool writeCells(const Table& table, bool undo, size_t upTo, Progress& progress,
                           const std::function<void(int64_t rowsDone)>& afterRun);
    // A file's bytes (or a folder's entries) reach the disk; false with errno saying why.
    static bool flush(const std::string& path, bool folder);

    class Writing;
};

// One write of a pick column into a set of tables, from the locks to the commit. The tables'
// folder locks are taken in the order of their folders and held for the object's life, so a
// second writer of any of these tables waits for the first to end; refusal() says why a lock
// could not be had. Every failure leaves each table whole: as it was, or (after the commit)
// with every new pick, or, where putting back failed, with its journal beside it, so that the
// next opening puts it back.
class PickJournal::Writing {
public:
    explicit Writing(std::vector<Table> tables);
    ~Writing();
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

    const std::string& refusal() const { return m_refusal; }
    std::vector<Table>& tables() { return m_tables; }

    // Settles the journals that lie beside the locked tables, where their write reaches no other
    // table; "" or why the write cannot go on (a live writer that takes no lock, a write that
    // reaches other tables, a journal that cannot be settled).
    std::string settleLeftovers();
    // Saves every table's journal, the run token and the write's tables in each: "" or why not
    // (the reason of the system, "No space left on device"; failedTable() says whose); then no
    // journal stays.
    std::string begin();
    size_t failedTable() const { return m_failed; }
    // Writes table i's new picks and flushes them: "" or why not.
    std::string write(size_t i, int64_t& cells, int64_t& kept, const std::function<void(int64_t)>& afterRun);
    // The commit point, then the journals and the commit record go: "" or why the commit record
    // could not be saved (nothing is committed then; roll back). step("committed", 0) once the
    // commit record is on the disk and step("dropped", k) after the k-th journal went.
    std::string commit(const std::function<void(const std::string&, int64_t)>& step);
    // Puts back what write() wrote into every table and flushes it; each journal goes only where
    // that succeeded and reached the disk. "" when every table is as it was, else why not.
    std::string rollBack();
    // The journals of a write that has written nothing go.
    void abandon();

private:
    // The tables' folders, sorted: the order their locks are taken in and the journals name them.
    std::vector<std::string> folders() const;

    std::vector<Table> m_tables;
    std::vector<std::unique_ptr<FolderLock>> m_locks;
    std::vector<size_t> m_reached; // per table: the changes write() tried
    std::string m_refusal;
    std::string m_write;
    size_t m_failed = 0;
    bool m_begun = false;
};

} // namespace Velmora
