#pragma once

#include "Shared/Base/RunRecord.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Buffer;
class DataStore;
class Line;
class Polygon;
class RecordStream;
class Table;

// One record of the I/O statistics: everything timed under one operation label.
class QFS_StatEntry {
public:
    explicit QFS_StatEntry(const std::string& name) : m_name(name) {}

    std::string m_name;
    int64_t m_bytes = 0;
    int64_t m_maxTime = 0;   // microseconds
    int64_t m_calls = 0;
    int64_t m_totalTime = 0; // microseconds
};

// An exclusive whole-file lock (flock) held from construction to destruction.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    std::string m_path;
    FILE* m_file = nullptr;
    int32_t m_fd = -1;
    bool m_locked = false;
};

// The hold one thread has on one file's gate (see QuandorFileSystem); defined in the .cpp.
class QFS_Gate;

// The data library's one file layer. Every written file carries a POSIX record lock from open to
// close against other processes; all reads and writes are timed into per-label statistics.
//
// Threads of one process: every operation that writes, creates, removes, lists or locks runs
// under one recursive mutex, m_mutex, so such operations are serialised on each other (the
// record lock does not part threads of one process: a second lockf of the same process passes,
// and its unlock would free the first). The plain reads do not take m_mutex: positioned and
// whole-file reads (buffer_read_fill_buffer, buffer_read_return_buffer, buffer_read_file and the
// record reads built on it) and the length checks (file_length, file_exists) of different files,
// and of the same file, run side by side. What keeps a reader from seeing a half-done write of
// this process is a gate per file (per device and inode, so every path to a file meets the same
// gate): a writer that changes a file in place (the whole, positioned and appending saves,
// buffer_update, the text saves) holds its file's gate alone from before it cuts or writes
// the file until its bytes have left the stream; a reader holds the gate shared while it takes
// the length and reads. While no writer holds or waits for a gate of the same shard of gates, a
// reader holds its gate by a count of the shard's alone, without the shard's mutex; a writer
// waits for those counted readers to leave once it has its gate, and readers that find a writer
// counted take the gate's way. A waiting writer goes before new readers. A reader that finds the file
// empty or shorter than it asks for, which a writer that has just created the file can leave
// for a moment before it holds the gate, reads again under m_mutex, after any writer of this
// process is done, and only that second read reports. The streamed save and copy need no gate:
// they write a new file under a hidden name and rename it over the target, so a reader has the
// old inode or the new, complete one. Text reads and listings keep m_mutex. Order: callers' locks
// (cache, merge, model, connection, ID mapping, table), then m_mutex, then a file's gate, then the
// statistics lock, which is taken last and alone. A writer's own reads of the file it holds pass
// its gate. As before, a read takes no record lock: the gate parts the threads of this process,
// not another process's writer, nor code that writes a file with descriptors of its own.
class QuandorFileSystem {
public:
    static QuandorFileSystem& singleton();

    QuandorFileSystem(const QuandorFileSystem&) = delete;
    QuandorFileSystem& operator=(const QuandorFileSystem&) = delete;

    // A name that becomes one folder or file name: not empty, not "." or "..", no '/', '\\',
    // NUL or control character. Whoever joins a name from outside into a path checks it here.
    static bool name_valid(const std::string& name);

    // Paths and folders
    bool path_exists(const std::string& path);
    bool path_create(const std::string& path);
    bool path_removeAll(const std::string& path);
    void file_delete(const std::string& path);
    bool file_exists(const std::string& path);
    uint64_t file_length(const std::string& path);
    bool diskUsage(const std::string& path, int64_t& total, int64_t& free);
    void analysis_path(const std::string& path);
    void analysis_path_recursive(const std::string& path);

    // The calling thread's first failed write since writeFailure_clear(): the file or folder and
    // the system's error number (error 0: none). Every write, flush, close, folder creation and
    // rename this layer makes for a caller notes its failure here, whether or not the caller
    // looks at its result, so that a job that writes through many steps can stop at the first
    // failure and say why ("No space left on device") and where.
    struct WriteFailure {
        std::string path;
        int error = 0;
    };
    static void writeFailure_clear();
    static WriteFailure writeFailure_first();
    // That first failure as a user is told it, "cannot write <path>: <reason>"; "" when none.
    static std::string writeFailure_text();

    // Listings: names only, sorted byte-wise; empty when the folder is missing.
    std::vector<std::string> files_standard(const std::string& folder, const std::string& suffix);
    std::vector<std::string> files_qt(const std::string& folder, const std::string& suffix);
    std::vector<std::string> subdirs(const std::string& folder);

    // Process locks
    bool try_to_lock(const std::string& label, int32_t fd, int32_t command, int32_t waitMilli,
                     int32_t attempts);
    // shownPath and shownMode, when given, name the file in the failure lines instead of path and
    // mode: a record save opens a temporary file but the user asked for the target.
    bool init_file_and_lock(const std::string& path, const std::string& mode,
                            const std::string& callerTag, int32_t callerLine, FILE*& file,
                            int32_t& fd, const std::string& shownPath = std::string(),
                            const std::string& shownMode = std::string());

    // Statistics, under their own lock (m_statisticsMutex, taken here).
    void map_add(const std::string& label, int64_t micro, int64_t bytes);
    std::shared_ptr<Table> map_table();

    // Buffer files
    void buffer_save(const std::string& path, const std::shared_ptr<Buffer>& buffer, bool cursorOnly);
    // Whether the bytes reached the file (a failure is reported as well, errno saying why).
    bool buffer_save(const std::string& path, uint64_t position, uint64_t count,
                     const std::shared_ptr<Buffer>& buffer, bool unused);
    // Whether every byte reached the file (a failure is reported as well).
    bool buffer_append(const std::string& path, const std::shared_ptr<Buffer>& buffer, uint64_t count);
    std::shared_ptr<Buffer> buffer_read_file(const std::string& path);
    // Runs read with a descriptor open on the regular file at path and the file's length, under the
    // file's gate, shared, as buffer_read_file reads: for a reader that puts the parts of a large
    // record straight where they belong instead of into one buffer first. Gives read's result;
    // false, without a report, when the file cannot be opened (the caller decides what to say).
    bool file_read_with(const std::string& path, const std::function<bool(int32_t fd, uint64_t length)>& read);
    bool buffer_read_fill_buffer(const std::string& path, uint64_t position, uint64_t count,
                                 const std::shared_ptr<Buffer>& buffer, bool unused);
    // Reads count bytes at position into the buffer, lets change edit them and writes them back
    // to the same place, all under one record lock on the file: an edit of other cells of those
    // bytes by another process cannot fall between the read and the write. Bytes that change
    // leaves as they were are not written back. True only when the read, the write, the stream's
    // flush and the close all succeeded; false, with errno saying why, otherwise: with nothing
    // written when the file does not hold those bytes or cannot be opened, with the bytes perhaps
    // written in part when the write, flush or close failed.
    bool buffer_update(const std::string& path, uint64_t position, uint64_t count,
                       const std::shared_ptr<Buffer>& buffer, const std::function<void(Buffer&)>& change);
    std::shared_ptr<Buffer> buffer_read_return_buffer(const std::string& path, uint64_t position,
                                                      uint64_t count);
    // Writes the buffer (whole, or to its cursor) to a new file beside the target and renames it
    // over the target: readers in other processes see the old file or the new one. On failure
    // the target is untouched and no temporary file is left; false.
    bool buffer_save_replace(const std::string& path, const std::shared_ptr<Buffer>& buffer, bool cursorOnly);
    // Every file and folder under folder reaches the disk (its bytes and what finds them): what a
    // record of completion saved after it relies on. One that cannot be flushed is reported; false.
    bool folder_flushAll(const std::string& folder);
    // Copies the tree at source, as copy takes it, into destination, a folder that only the
    // caller writes (an output built under a hidden name), made when missing: its files are made
    // there, never replaced. Read and checked as copy reads and checks; what was copied is left
    // for the caller to remove. Nothing is flushed: the caller flushes what it puts in place.
    // copied, when given, is told after each file the files copied so far and how many the tree
    // holds.
    bool tree_copyInto(const std::string& source, const std::string& destination, std::string& why,
                       const std::function<void(int64_t copied, int64_t count)>& copied = nullptr);
    // Starts the disk writes of the file's bytes without waiting for them, so that a later flush
    // of it has less to wait for.
    void file_startWriteback(const std::string& path);
    // Writes the file's bytes to the disk and waits for them, only as a head start for a durable
    // flush of it later: nothing is reported (that flush reports what fails), and neither the
    // flush seam nor the statistics see it.
    void file_flushAhead(const std::string& path);
    // The record write puts into the stream goes to a new file beside the target in large blocks
    // and, once complete, is renamed over the target, as buffer_save_replace does: readers in
    // other processes see the old file or the new one. An empty record, a file that cannot be
    // made and a failed write are reported and give false, with the target untouched, no
    // temporary file left and errno saying why ("No space left on device").
    bool record_save_streamed(const std::string& path, const std::function<void(RecordStream&)>& write);
    // Several records saved as one save, each as record_save_streamed saves it (write is asked for
    // record index into its stream), the files replaced together as files_replace replaces them:
    // whether each was saved.
    // With allOrNone, as files_replace takes it: a record that cannot be written leaves every file
    // as it was, and a full disk is said once rather than once for every file it refuses.
    std::vector<bool> records_save_streamed(const std::vector<std::string>& paths,
                                            const std::function<void(size_t index, RecordStream&)>& write,
                                            bool allOrNone = false);
    // Test seam: when set, asked after every block a streamed save writes, with the bytes written
    // so far; false makes that write fail there.
    std::function<bool(uint64_t)> m_streamedWriteCheck;
    // The one way this layer replaces a file, and every replacement goes through it: write makes
    // the new file at the hidden name it is given, beside the target; once it returns true the new
    // file's bytes are flushed to the disk, it is renamed over the target, and the folder is
    // flushed, so that after a crash of the machine the target holds the old file or the new one,
    // whole, never an empty one. A link at path is followed; a replaced regular file keeps its
    // mode. False, with the target untouched and no temporary file left, when write fails or the
    // new file cannot be flushed or renamed; a folder that cannot be flushed after the rename is
    // reported, but the file is replaced and the result is true.
    bool file_replace(const std::string& path, const std::function<bool(const std::string& temporary)>& write);
    // Several replacements made as one save, each as file_replace makes it, with fewer flushes:
    // every new file is written first (write is asked for path index at its hidden name), then
    // each is flushed to the disk, then each is renamed over its target, then each folder is
    // flushed once. A failure (reported as file_replace reports it) touches only its own file:
    // whether each target was replaced; after a failure errno holds the first failure's reason
    // (write is expected to leave errno set when it gives false). With allOrNone, once one file
    // fails the rest are not written and no target is replaced: the files stay as they were, all
    // of them, and the failure is said once. A rename cannot be taken back: with allOrNone, one
    // that fails once every file is written leaves the files renamed before it replaced and those
    // after it as they were.
    std::vector<bool> files_replace(const std::vector<std::string>& paths,
                                    const std::function<bool(size_t index, const std::string& temporary)>& write,
                                    bool allOrNone = false);
    // The same for files whose writing takes long: write makes them all at hidden names beside
    // those they replace (where a link leads, for a link), without the layer's lock, which would
    // hold every other file call of the process meanwhile; they are then put in place in their
    // order, all or none, as files_replace with allOrNone puts them. Whether each target was
    // replaced: all, or none when write fails or a new file cannot be flushed (the targets
    // untouched), or those before the first whose rename failed (the rest as they were). No hidden
    // file is left, and after a failure errno says why.
    std::vector<bool> files_replaceWritten(const std::vector<std::string>& paths,
                                           const std::function<bool(const std::vector<std::string>& hidden)>& write);
    // What a replacement flushes: the new file before the rename, its folder after it.
    enum class ReplaceFlush { File, Folder };
    // Test and benchmark seam: when set, called in place of fsync for each flush of a replacement,
    // with the open descriptor; its result is taken as fsync's (0, or -1 with errno set). While it
    // is set, a streamed save also leaves the disk writes of its new file to the flush.
    std::function<int(ReplaceFlush, int32_t fd)> m_replaceFlush;
    // Test seam: when set, called with the target right after each file of a replacement is
    // renamed into place, before the next one is.
    std::function<void(const std::string& target)> m_replaceRenamed;
    // One file's bytes (File) or one folder's entries (Folder) reach the disk, through that seam as
    // a replacement's flushes do: for an output of several files that flushes each as it is
    // written. False, noted for writeFailure_first, with errno saying why, when they did not.
    bool path_flush(const std::string& path, ReplaceFlush what);
    // A unique hidden name in the target's folder for a file that will replace the target.
    static std::string file_temporaryName(const std::string& target);
    // The file that a replacement of path puts in place, the one rule of every replacement: where
    // a link at path leads, through every link of a chain (a file it names that is not there yet
    // included), else path itself. A new file written beside it is renamed on that file's disk,
    // and the link stays. A caller that writes its new file before the replacement names it
    // file_temporaryName(file_replaceTarget(path)).
    static std::string file_replaceTarget(const std::string& path);
    // Text that no other call, in this process or another, gives: for names of files that
    // processes create side by side. It is run_token() followed by "_" and a count, so that a
    // hidden temporary name reads ".<file>.tmp<token>_<n>".
    static std::string unique_suffix();
    // What names this process's run on every machine and in every container that shares the disk:
    // "<pid>_<start>-<nonce>-<machine>-<boot>-<pid space>": the process id, its start in clock
    // ticks after the boot (as /proc gives it), a random number drawn once per process, and in hex
    // the first 12 digits of the machine id (/etc/machine-id) and of the boot id
    // (/proc/sys/kernel/random/boot_id) and the process-id space (the inode of /proc/self/ns/pid);
    // "0" for a part that cannot be read. Only [0-9a-f_-], at most 80 characters.
    static std::string run_token();
    // The one rule that says whether the run a token names may still run; every removal of what a
    // run made asks it.
    // - A run of this boot in this process-id space, and a token of the earlier forms
    //   ("<pid>_<start>-<nonce>", "<pid>"): false only when no process has its id, or the process
    //   with its id started at another time than the token says.
    // - A run of an earlier boot of this machine: false, unless its run record is locked (a copy
    //   of this machine that kept its machine id).
    // - A run of another machine, or of this boot in another process-id space (a container): true,
    //   unless it is shown dead: its run record (see run_noteFolder), in the nearest folder at or
    //   above near that keeps run records, is there and no process holds its lock. Without near,
    //   or without a record, such a run is taken as running.
    // Text that is not a token this layer made is taken as running. Only records that trusted
    // trusts show anything: a record of another user is as one whose lock cannot be asked
    // (RunLeftovers::mayRun, which every judge of what a run left asks, trusts only the owner's).
    static bool run_tokenRuns(const std::string& token, const std::string& near = std::string(),
                              RunRecord::RecordsOf trusted = RunRecord::RecordsOf());
    // Records, once per folder and process, that this run makes names carrying its token in
    // folder: a line in the run's record "<records>/<token>.run", where <records> is the folder
    // RunRecordsFolder of the nearest folder at or above folder that has one (a data root after
    // its first clean-up). The process holds an open-file-description lock on its record while it
    // lives, which shows other machines and containers that it runs. file_temporaryName and the
    // scratch folders note their folders; a caller that leaves its token elsewhere for others to
    // judge (a journal) notes that folder first. Nothing happens where no folder above keeps
    // records (asked again a second later, or at once after this process's clean-up made a
    // records folder); a record that cannot be written is said on standard output.
    static void run_noteFolder(const std::string& folder);
    static constexpr const char* RunRecordsFolder = ".Runs";
    // For tests: the token this process would carry on another machine, in another process-id
    // space of this boot, or in an earlier boot of this machine (its id, start and nonce, with
    // the machine, the boot or the space changed).
    enum class RunElsewhere { OtherMachine, OtherPidSpace, EarlierBoot };
    static std::string run_tokenElsewhere(RunElsewhere where);
    // The run token of a hidden temporary name ".<file>.tmp<token>_<n>"; "" when the name is not one.
    static std::string temporary_token(const std::string& name);
    // The start of a process in clock ticks after boot; -1 when it cannot be read.
    static int64_t process_startTicks(int64_t pid);
    // What tells the file at a path from another one put there later: its device, inode, size and
    // time of last change.
    struct FileIdentity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t changedNs = 0;
        bool operator==(const FileIdentity& other) const = default;
    };
    // The identity of the file at path (a link is not followed); false (errno set) when there is none.
    static bool file_identity(const std::string& path, FileIdentity& identity);
    // A damaged file is kept for the user, before anything writes a new file at path: moved to
    // "<path>.bad", or to "<path>.bad2", "<path>.bad3", … where earlier copies stand (none is
    // replaced), and only while path is still the file that was read (identity as it was read):
    // a file saved there meanwhile stays. The name it went to; "" (errno set: ESTALE when path
    // holds another file now) when nothing was moved. Moves of one path that must not meet a
    // writer of it are made under the folder lock that writer takes.
    static std::string file_keepAside(const std::string& path, const FileIdentity& read);
    // Whatever file is at path now, moved to "<path>.bad" (an older one of that name is replaced).
    static std::string file_keepAside(const std::string& path);
    // Whether path lies strictly inside parent, both resolved (links followed).
    static bool path_strictlyInside(const std::string& path, const std::string& parent);

    // Record files
    void dataStore_save(const std::string& path, const std::shared_ptr<DataStore>& store);
    // The record dataStore_save writes: the file holds the buffer's whole array.
    static std::shared_ptr<Buffer> dataStore_record(const std::shared_ptr<DataStore>& store);
    std::shared_ptr<DataStore> dataStore_read(const std::string& path);
    // The store in a record file that may be damaged: null when the file is missing or empty;
    // null with damaged set when it is not a complete store record (no report here).
    std::shared_ptr<DataStore> dataStore_readChecked(const std::string& path, bool& damaged);
    // The same, with present set to file_exists's answer for the file, learnt on the way.
    std::shared_ptr<DataStore> dataStore_readChecked(const std::string& path, bool& damaged, bool& present);
    void table_save(const std::string& path, const std::shared_ptr<Table>& table);
    // The record table_save writes: the file holds the buffer's whole array.
    static std::shared_ptr<Buffer> table_record(const std::shared_ptr<Table>& table);
    std::shared_ptr<Table> table_read(const std::string& path);
    void polygon_save(const std::string& path, const std::shared_ptr<Polygon>& polygon);
    std::shared_ptr<Polygon> polygon_read(const std::string& path);
    void line_save(const std::string& path, const std::shared_ptr<Line>& line);
    std::shared_ptr<Line> line_read(const std::string& path);

    // Text and pair files
    bool ascii_read(const std::string& path, std::vector<std::string>& lines, bool keepEmpty);
    // The file's bytes as they stand; false, with the text empty, when it cannot be opened.
    bool ascii_read_text(const std::string& path, std::string& text);
    void ascii_print(const std::string& path, const std::string& tag);
    bool ascii_save(const std::string& path, const std::vector<std::string>& lines);
    bool double_pair_save_csv(const std::string& path, const std::vector<std::pair<double, double>>& pairs);
    std::vector<std::pair<double, double>> double_pair_read_csv(const std::string& path);

    // Composite operations
    // Copies the tree at source into destination: its regular files (a link as the file it leads
    // to, hidden files included) and, when recursive, its folders but hidden ones (where runs
    // build beside their outputs) and the destination's own, should it lie inside the source.
    // Each file is read under its gate, shared, and written without m_mutex, so that a large tree
    // holds no other file call of the process meanwhile. A destination not there yet is built
    // under a hidden name beside its place and put there whole (FolderBuild: flushed, then
    // renamed); into a folder that stands there, each file is written beside its place and
    // renamed over it (a link's file, keeping its mode), so that a reader meets its old bytes or
    // all the new ones, never a part. True when every file was copied; false with why, the first
    // failure: "cannot read <file>: <reason>" for the source (one missing or unlisted included)
    // or "cannot write <file>: <reason>" for the destination, a failed write noted for
    // writeFailure_first as well. Then a new destination is not there at all; one that stood keeps
    // the files copied before the failure, each whole. copied, when given, is told after each file
    // the files copied so far and how many the tree holds.
    bool copy(const std::string& source, const std::string& destination, bool recursive, std::string& why,
              const std::function<void(int64_t copied, int64_t count)>& copied = nullptr);
    // The same for a caller that needs only the result (the reason is printed).
    bool copy(const std::string& source, const std::string& destination, bool recursive);
    void speed_test(const std::string& folder, int64_t gigabytes, int64_t& writeMilli,
                    int64_t& readMicro, int64_t& writeMicro);

    std::recursive_mutex m_mutex;
    int64_t m_lock_fails = 0;
    // Guarded by m_statisticsMutex (read by a test only when no other thread works on files).
    std::map<std::string, std::shared_ptr<QFS_StatEntry>> m_statistics;
    std::mutex m_statisticsMutex;

private:
    QuandorFileSystem() = default;

    // The one copy of a tree under copy and tree_copyInto: source listed as copy takes it, then
    // each folder made and each file copied into destination (made when missing). own: the
    // destination is the caller's alone, its files made there; otherwise each is written beside
    // its place and renamed over it. Failures name the destination's files under shown.
    bool tree_copy(const std::string& source, const std::string& destination, bool recursive, bool own,
                   const std::string& shown, std::string& why,
                   const std::function<void(int64_t copied, int64_t count)>& copied);

    // The whole-buffer save: -1 when the file could not be opened and locked (nothing written),
    // 0 when bytes were lost on the way, 1 when every byte reached the file.
    int saveWhole(const std::string& path, const std::shared_ptr<Buffer>& buffer, bool cursorOnly,
                   const std::string& mode, const std::string& shownPath = std::string(),
                   const std::string& shownMode = std::string());
    // Reads a whole regular file; length receives the bytes that came, ok whether all of them did.
    // quiet: only the first read, and null without a report unless it read a non-empty file whole.
    std::shared_ptr<Buffer> readWhole(const std::string& path, uint64_t& length, bool& ok, bool quiet = false);
    // Writes length bytes of the buffer at the file's position and flushes, timed under timing
    // unless null. A short write or failed flush prints "<heading> ERROR <path> num <written>
    // <lengthLabel> <length>" and is reported; the answer is whether every byte was written.
    bool writeOut(FILE* file, const Buffer& buffer, uint64_t length, const char* timing, const std::string& heading,
                  const char* lengthLabel, const std::string& path);
    // init_file_and_lock for this layer's own writers of a file in place: the writer also holds
    // the file's gate alone, from before the file is cut until unlockAndClose gets the gate.
    bool openAndLock(const std::string& path, const std::string& mode, const std::string& callerTag,
                     int32_t callerLine, FILE*& file, int32_t& fd, QFS_Gate* gate,
                     const std::string& shownPath = std::string(), const std::string& shownMode = std::string());
    // Releases the record lock (and the gate, when given) after the data has left the stream,
    // then closes.
    // path names the file in a failure noted for writeFailure_first.
    bool unlockAndClose(FILE* file, int32_t fd, QFS_Gate* gate = nullptr, const std::string& path = std::string());
    // A streamed save's new file at temporary, its target path: false, reported, when it cannot be
    // made or a write fails; length receives the record's length.
    bool writeStreamed(const std::string& path, const std::string& temporary,
                       const std::function<void(RecordStream&)>& write, uint64_t& length);
    // One flush of file_replace: the file or folder at path reaches the disk (a file system that
    // cannot flush it, EINVAL, counts as done); false, with errno, when the flush failed. dataOnly:
    // a new file whose mode was left as it was made needs only its bytes and what finds them
    // (fdatasync), not its times.
    bool flushToDisk(const std::string& path, ReplaceFlush what, bool dataOnly = false);
};

} // namespace Velmora
