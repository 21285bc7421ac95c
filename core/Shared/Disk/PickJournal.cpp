#include "Shared/Disk/PickJournal.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora {

namespace {

constexpr int64_t EarlierMagic = 0x314C4E524A4B4950; // "PIKJRNL1": a process id, one table
constexpr int64_t JournalMagic = 0x324C4E524A4B4950; // "PIKJRNL2"
constexpr int64_t CommitMagic = 0x31544D4D434B4950;  // "PIKCMMT1"

QuandorFileSystem& files()
{
    return QuandorFileSystem::singleton();
}

std::string journalOf(const std::string& folder)
{
    return folder + "/" + PickJournal::FileName;
}

std::string commitOf(const std::string& folder)
{
    return folder + "/" + PickJournal::CommitName;
}

bool present(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string reasonOf(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

// The process id a token starts with, as the messages name the run.
std::string processOf(const std::string& token)
{
    const size_t digits = token.find_first_not_of("0123456789");
    return token.substr(0, digits);
}

// A pick import's words for whoever waits for it.
std::string importNamed(const std::string& column, const std::string& token)
{
    const std::string run = "run " + token + " (process " + processOf(token) + ")";
    return !column.empty() ? "the pick import into \"" + column + "\" of " + run : "the pick import of " + run;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// A cursor over a journal's bytes that never reads past them.
struct Cursor {
    Buffer& b;
    uint64_t at = 0;
    bool ok = true;

    int64_t int64()
    {
        if (!ok || record_bytesLeftAt(b, at) < 8) {
            ok = false;
            return 0;
        }
        const int64_t v = b.getInt64(at);
        at += 8;
        return v;
    }
    std::string text()
    {
        int64_t length = 0;
        if (!ok || record_stringField(b, at, length) != RecordField::Fits || length < 0) {
            ok = false;
            return {};
        }
        std::string s = b.getStdString(at);
        at += 8 + uint64_t(length);
        return s;
    }
    bool changes(std::vector<PickJournal::Change>& out)
    {
        const int64_t count = int64();
        const uint64_t left = record_bytesLeftAt(b, at);
        if (!ok || count < 0 || left % 16 != 0 || uint64_t(count) != left / 16)
            return ok = false;
        out.resize(size_t(count));
        for (int64_t k = 0; k < count; ++k, at += 16)
            out[size_t(k)] = {b.getInt64(at), b.getFloatIEEE(at + 8), b.getFloatIEEE(at + 12)};
        return true;
    }
};

// The magic a journal starts with, and the run token after it; 0 when its first bytes hold no
// journal's head.
int64_t headOf(Cursor& c, std::string& token)
{
    const int64_t magic = c.int64();
    if (magic == EarlierMagic)
        token = std::to_string(c.int64());
    else if (magic == JournalMagic)
        token = c.text();
    else
        return 0;
    return magic;
}

// The column a journal's head names, after its magic and token; "" when its bytes do not say.
std::string columnAfterHead(Cursor& c, int64_t magic)
{
    if (magic == JournalMagic) {
        c.text(); // the write
        const int64_t count = c.int64();
        for (int64_t k = 0; k < count && c.ok; ++k)
            c.text();
        c.text(); // the table's folder as the writer named it
    } else {
        for (int k = 0; k < 3; ++k)
            c.int64();
    }
    std::string column = c.text();
    return c.ok ? column : std::string();
}

// The notes of this process's settlements (see notesSince).
std::mutex s_notesMutex;
std::vector<std::string> s_notes;
// The files beside tables that were said to be of users who could not write them.
std::set<std::tuple<dev_t, ino_t, off_t, time_t, long>> s_foreignSaid;

void addNote(const std::string& note)
{
    Errors::printLine("PickJournal: " + note);
    std::lock_guard<std::mutex> lock(s_notesMutex);
    s_notes.push_back(note);
}

// The note about a file beside a table, once for as long as that file stays as it is: every reader
// of the table meets it again, and a reader's hold may meet it several times over.
void addNoteOnce(const struct stat& st, const std::string& note)
{
    {
        std::lock_guard<std::mutex> lock(s_notesMutex);
        if (!s_foreignSaid.emplace(st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec).second)
            return;
    }
    addNote(note);
}

// ---- whose file -------------------------------------------------------------------------------

// The system's entry of the user uid, its strings kept in scratch; null for a user it does not list.
const struct passwd* passwdOf(uid_t uid, struct passwd& entry, std::vector<char>& scratch)
{
    struct passwd* found = nullptr;
    scratch.resize(16384);
    return ::getpwuid_r(uid, &entry, scratch.data(), scratch.size(), &found) == 0 ? found : nullptr;
}

// Whether the groups of the user uid hold gid, as the system's user and group lists say.
bool inGroupOf(uid_t uid, gid_t gid)
{
    struct passwd entry {};
    std::vector<char> scratch;
    const struct passwd* found = passwdOf(uid, entry, scratch);
    if (!found)
        return false;
    if (found->pw_gid == gid)
        return true;
    std::vector<gid_t> groups(64);
    for (int round = 0; round < 4; ++round) {
        int count = int(groups.size());
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0)
            return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
        groups.resize(size_t(std::max(count, int(groups.size()) * 2)));
    }
    return false;
}

// "nobody (65534)", or the number alone for a user the system does not list.
std::string userOf(uid_t uid)
{
    struct passwd entry {};
    std::vector<char> scratch;
    const struct passwd* found = passwdOf(uid, entry, scratch);
    const std::string number = std::to_string(uid);
    if (!found || !found->pw_name)
        return number;
    return std::string(found->pw_name) + " (" + number + ")";
}

// Whether the owner of a file beside the table in folder (st as lstat or fstat gave it) could
// have written the table's data file itself: this user, root, the data file's owner, or a user
// its mode lets write it (its group among theirs, or every user). A journal or commit record is
// only acted on then: what a user who may write the folder but not the data file left there is
// no write of the table, and putting it back would change another user's picks.
bool writerCould(const struct stat& st, const std::string& folder)
{
    if (RunLeftovers::ours(st) || st.st_uid == 0)
        return true;
    struct stat data {};
    if (::stat((folder + "/data").c_str(), &data) != 0)
        return false;
    if (data.st_uid == st.st_uid || (data.st_mode & S_IWOTH) != 0)
        return true;
    return (data.st_mode & S_IWGRP) != 0 && inGroupOf(st.st_uid, data.st_gid);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// What lies in a journal's or a commit record's place beside a table, for a reader of it.
enum class Found { None, Whole, Damaged, Foreign };

// The bytes of the file at path beside a table (at most limit of them: a head), read without
// following a link at its end or waiting on a fifo in its place. Foreign where its owner could
// not have written the table (writerCould; a plain file's bytes are read all the same, for what
// it names); Damaged (why says what, "" for a file that changed while it was read) where it is
// no plain file, cannot be read, or is longer than any such file of the table can be: a journal
// holds at most a change (16 bytes) for every row, which is at least a pick (4 bytes) wide, so
// four times the data file beside the head, a commit record no more than a record's bound.
Found readBeside(const std::string& path, bool journal, uint64_t limit, std::shared_ptr<Buffer>& bytes,
                 struct stat& st, std::string& why)
{
    bytes.reset();
    why.clear();
    st = {};
    const std::string folder = folderOf(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (::lstat(path.c_str(), &st) != 0)
            return Found::None;
        if (!writerCould(st, folder))
            return Found::Foreign;
        why = S_ISREG(st.st_mode) ? reasonOf(error) : "not a plain file";
        return Found::Damaged;
    }
    const auto result = [&](Found found) {
        ::close(fd);
        return found;
    };
    if (::fstat(fd, &st) != 0) {
        why = reasonOf(errno);
        return result(Found::Damaged);
    }
    const bool theirs = writerCould(st, folder);
    if (!S_ISREG(st.st_mode)) {
        why = "not a plain file";
        return result(theirs ? Found::Damaged : Found::Foreign);
    }
    struct stat data {};
    const int64_t dataBytes = journal && ::stat((folder + "/data").c_str(), &data) == 0 ? int64_t(data.st_size) : 0;
    const int64_t bound = RunLeftovers::RecordBound + 4 * std::min<int64_t>(dataBytes, int64_t(1) << 60);
    if (st.st_size > bound) {
        why = "of " + std::to_string(st.st_size) + " bytes, more than any of this table holds";
        return result(theirs ? Found::Damaged : Found::Foreign);
    }
    const uint64_t length = std::min<uint64_t>(uint64_t(st.st_size), limit);
    auto b = Buffer::instance(length);
    uint64_t got = 0;
    int error = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, b->m_array + got, length - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        got += uint64_t(n);
    }
    if (got < length) {
        why = error != 0 ? reasonOf(error) : std::string();
        return result(theirs ? Found::Damaged : Found::Foreign);
    }
    bytes = std::move(b);
    return result(theirs ? Found::Whole : Found::Foreign);
}

// "of user nobody (65534), who could not write the table" for a file of st's owner.
std::string foreignOwner(const struct stat& st)
{
    return "of user " + userOf(st.st_uid) + ", who could not write the table";
}

bool commitHolds(const std::string& folder, const std::string& write)
{
    const std::string path = commitOf(folder);
    std::shared_ptr<Buffer> b;
    struct stat st {};
    std::string why;
    const Found found = write.empty() ? Found::None : readBeside(path, false, UINT64_MAX, b, st, why);
    if (found == Found::Foreign)
        addNoteOnce(st, "The commit record " + path + " is " + foreignOwner(st) +
                            ": it is not taken to say that a stopped import's picks stand");
    if (found != Found::Whole)
        return false;
    Cursor c{*b};
    return c.int64() == CommitMagic && c.text() == write && c.ok;
}

std::string damaged(const std::string& path, const std::string& why = {})
{
    return "The pick journal " + path + " is damaged" + (why.empty() ? "" : " (" + why + ")") +
           ": the picks a stopped import wrote into the table cannot be put back; the table stays closed until the "
           "file is removed";
}

using Locks = std::vector<std::unique_ptr<FolderLock>>;

// The locks of the tables of one write, taken in the order of their folders: false, with the
// folder whose lock could not be had and why (" (<reason>)", "" when the system gave none).
// A lock to read (FolderLock::Use::Read) also counts where the folder may not be written and has no
// lock file: nobody can have written it through this path. *readOnly (when given) says whether the
// failed lock's folder may not be written here.
bool lockEach(const std::set<std::string>& folders, Locks& held, std::string& failed, std::string& why,
              FolderLock::Use use = FolderLock::Use::Change, bool* readOnly = nullptr)
{
    // In the one order of every holder of several folders: their resolved paths'.
    std::vector<std::string> ordered(folders.begin(), folders.end());
    FolderLock::sortForLocking(ordered, [](const std::string& f) { return f; });
    for (const std::string& folder : ordered) {
        errno = 0;
        auto lock = std::make_unique<FolderLock>(folder, use);
        if (!lock->locked() && !(use == FolderLock::Use::Read && lock->readOnly())) {
            failed = folder;
            why = errno != 0 ? " (" + reasonOf(errno) + ")" : std::string();
            if (readOnly)
                *readOnly = lock->readOnly();
            return false;
        }
        held.push_back(std::move(lock));
    }
    return true;
}

// The locks to settle a write; where a folder of it may not be written here (a read-only disk),
// the locks to read every folder instead, and *readOnly error the reason it may not be written.
std::string lockAll(const std::set<std::string>& folders, Locks& locks, int& readOnly)
{
    std::string failed, why;
    bool notWritable = false;
    readOnly = 0;
    if (lockEach(folders, locks, failed, why, FolderLock::Use::Change, &notWritable))
        return {};
    const int error = errno;
    locks.clear();
    // Still waits for a writer that may write these folders through another path (a writable mount).
    if (notWritable && lockEach(folders, locks, failed, why, FolderLock::Use::Read)) {
        readOnly = error != 0 ? error : EROFS;
        return {};
    }
    return "The trace table " + failed + " cannot be locked" + why +
           " to put back the picks a stopped import wrote: the table stays closed until they are";
}

// The recorded folders of a write as they are reached here: the table being settled may be reached
// by another path to the same root than the one its writer used (another machine's or a
// container's mount, a link), and the write's other tables lie at the same place under that root.
// The root is what the opened and the recorded folder do not share of their ends: the part below
// it (merges, datasets, the table's folder) is the layout, which every path to the root shares.
class Members {
public:
    Members(const std::string& opened, const std::string& recorded) : m_opened(opened), m_recorded(recorded)
    {
        std::vector<std::string> o = partsOf(opened), r = partsOf(recorded);
        size_t shared = 0;
        while (shared < o.size() && shared < r.size() && o[o.size() - 1 - shared] == r[r.size() - 1 - shared])
            ++shared;
        m_to.assign(o.begin(), o.end() - long(shared));
        m_from.assign(r.begin(), r.end() - long(shared));
    }

    // Where a folder the journal names lies here; the folder as it is named where it does not lie
    // under the recorded root.
    std::string actual(const std::string& folder) const
    {
        if (folder == m_recorded)
            return m_opened;
        if (m_from == m_to)
            return folder;
        const std::vector<std::string> parts = partsOf(folder);
        if (parts.size() <= m_from.size() || !std::equal(m_from.begin(), m_from.end(), parts.begin()) ||
            (m_from.empty() && parts.front() == "/"))
            return folder;
        std::filesystem::path here;
        for (const std::string& p : m_to)
            here /= p;
        for (size_t k = m_from.size(); k < parts.size(); ++k)
            here /= parts[k];
        return here.string();
    }

private:
    static std::vector<std::string> partsOf(const std::string& path)
    {
        std::vector<std::string> parts;
        for (const auto& part : std::filesystem::path(path).lexically_normal()) {
            std::string p = part.string();
            if (!p.empty() && p != ".")
                parts.push_back(std::move(p));
        }
        return parts;
    }

    std::string m_opened, m_recorded;
    std::vector<std::string> m_from, m_to; // the recorded root's parts and the opened root's
};

// Locks every table folder of e's write that is there, the opened one among them, as lockAll does.
std::string lockWriteOf(const std::string& folder, const PickJournal::Entry& e, Locks& locks, int& readOnly)
{
    const Members m{folder, e.table.folder};
    std::set<std::string> lockNeeded{folder};
    for (const std::string& f : e.folders)
        if (present(m.actual(f)))
            lockNeeded.insert(m.actual(f));
    return lockAll(lockNeeded, locks, readOnly);
}

// A refusal while the table that holds the commit record of a write is not found here: whether
// the write stands cannot be told, and putting back one table of a write that stands leaves it
// half old, half new.
std::string headMissing(const std::string& opened, const std::string& head, const std::string& token)
{
    return "A pick import (process " + processOf(token) + ") stopped while it wrote " + opened + " also wrote " + head +
           ", which holds its commit record and cannot be found here: whether its picks stand cannot be told, so the "
           "table stays closed until that folder is there";
}

// Whether the table in folder is still the one the journal was written for: the same data file
// (inode and length), the same rows, and the column at the same place with the same type.
std::string rewrittenSince(const std::string& folder, const PickJournal::Table& t)
{
    struct stat st {};
    if (::stat((folder + "/data").c_str(), &st) != 0)
        return "its data file is gone";
    if ((t.inode != 0 && int64_t(st.st_ino) != t.inode) || int64_t(st.st_size) != t.rows * t.bytesPerRow ||
        (t.length != 0 && int64_t(st.st_size) != t.length))
        return "its data file was replaced";
    DiskTable table(folder, false, false);
    return t.layoutChangeIn(&table);
}

// The cells of changes[0, upTo) in runs of up to WriteRows rows, each cell that holds the other
// value set to the change's new one (undo: its old one); with write false nothing is written, and
// progress counts what would be. Changes out of their table's range are refused (EINVAL) before
// any cell is touched: the runs place a row by its distance from the run's first.
bool cellRuns(const PickJournal::Table& t, bool undo, size_t upTo, PickJournal::Progress& progress,
              const std::function<void(int64_t)>& afterRun, bool write)
{
    if (!t.damage().empty()) {
        errno = EINVAL;
        return false;
    }
    const std::vector<PickJournal::Change>& changes = t.changes;
    upTo = std::min(upTo, changes.size());
    const std::string data = t.data();
    std::shared_ptr<Buffer> buffer;
    size_t k = 0;
    progress.reached = 0;
    while (k < upTo) {
        const int64_t first = changes[k].row;
        size_t end = k;
        while (end < upTo && changes[end].row < first + PickJournal::WriteRows)
            ++end;
        const int64_t rows = changes[end - 1].row - first + 1;
        const uint64_t bytes = uint64_t(rows * t.bytesPerRow);
        if (!buffer)
            buffer = Buffer::instance(uint64_t(PickJournal::WriteRows * t.bytesPerRow));
        progress.reached = end;
        int64_t done = 0, kept = 0;
        const auto edit = [&](Buffer& b) {
            done = kept = 0;
            for (size_t i = k; i < end; ++i) {
                unsigned char* at = b.m_array + (changes[i].row - first) * t.bytesPerRow + t.pickOffset;
                float cell = 0;
                std::memcpy(&cell, at, sizeof cell);
                const float from = undo ? changes[i].now : changes[i].old;
                const float to = undo ? changes[i].old : changes[i].now;
                if (sameBits(cell, from) && (write || !sameBits(from, to))) {
                    if (write)
                        std::memcpy(at, &to, sizeof to);
                    ++done;
                } else if (!sameBits(cell, to)) {
                    ++kept;
                }
            }
        };
        const uint64_t offset = uint64_t(first * t.bytesPerRow);
        bool ok = false;
        if (write) {
            ok = files().buffer_update(data, offset, bytes, buffer, edit);
        } else {
            errno = 0;
            ok = files().buffer_read_fill_buffer(data, offset, bytes, buffer, false);
            if (ok)
                edit(*buffer);
            else if (errno == 0)
                errno = EIO;
        }
        if (!ok)
            return false;
        progress.done += done;
        progress.kept += kept;
        k = end;
        if (afterRun)
            afterRun(changes[k - 1].row + 1);
    }
    return true;
}

// What putting back did, for the note: a write stopped before its first pick changed nothing,
// and is told so (a cell that holds neither value was saved since, and is kept).
std::string putBackNote(const std::string& who, const PickJournal::Progress& p)
{
    if (p.done == 0)
        return who + (p.kept == 0 ? " was stopped before it had written a pick: the picks are as they were"
                                  : " was stopped before it finished: no pick it had written was left to put back");
    return who + " was stopped before it finished: " +
           (p.done == 1 ? std::string("the 1 pick it had written was put back as it was")
                        : "the " + std::to_string(p.done) + " picks it had written were put back as they were");
}

// Puts the old picks of one table of a stopped write back: "" (note set) or why not.
std::string putBack(const std::string& folder, const PickJournal::Entry& e, std::string& note)
{
    PickJournal::Table t = e.table;
    t.folder = folder;
    const std::string who = "A pick import into \"" + t.column + "\" of " + folder;
    const std::string process = " (process " + processOf(e.token) + ")";
    if (!rewrittenSince(folder, t).empty()) {
        note = who + " was stopped before it finished; the table was rewritten since, so its picks stay as they are";
        return {};
    }
    PickJournal::Progress p;
    if (!PickJournal::writeCells(t, true, t.changes.size(), p, nullptr) || !PickJournal::flush(t.data(), false)) {
        return "The picks a stopped import" + process + " wrote into " + folder + " could not be put back (" +
               reasonOf(errno) + ")";
    }
    note = putBackNote(who + process, p);
    return {};
}

// The pick column of the opened table left out while its folder cannot be written here (error the
// reason): the table's other columns read, and nothing is read of cells that are half old, half new.
PickJournal::Settled withoutColumn(const PickJournal::Table& t, const std::string& opened, const std::string& token,
                                   int64_t written, int error)
{
    PickJournal::Settled s;
    s.column = t.column;
    s.doubt = "The picks \"" + t.column + "\" of " + opened + " are left out: a pick import (process " +
              processOf(token) + ") was stopped after it had written " +
              (written >= 0 ? std::to_string(written) + " of them" : std::string("some of them")) +
              ", and they cannot be put back here (" + reasonOf(error) + "); the other columns read";
    return s;
}

void dropFile(const std::string& path)
{
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        Errors::printLine("PickJournal: could not remove " + path + ": " + reasonOf(errno));
}

// The table that holds the write's commit record, as it lies here.
std::string commitHolder(const PickJournal::Entry& e, const Members& m, const std::string& opened)
{
    return e.folders.empty() ? opened : m.actual(e.folders.front());
}

// Settles the write of entry e (read from the journal in `opened`) with every lock it needs
// held: each of its tables put back, or kept when the write was committed, and the journals of
// the settled ones gone, the commit record last. Nothing, or why `opened` could not be settled
// (opening adds what follows for its reader).
PickJournal::Settled settleWrite(const PickJournal::Entry& e, const std::string& opened, bool opening)
{
    const Members m{opened, e.table.folder};
    std::vector<std::string> folders;
    for (const std::string& f : e.folders)
        folders.push_back(m.actual(f));
    if (std::find(folders.begin(), folders.end(), opened) == folders.end())
        folders.push_back(opened);
    const std::string head = commitHolder(e, m, opened);
    if (head != opened && !present(head))
        return {headMissing(opened, head, e.token), {}, {}};
    const bool committed = commitHolds(head, e.write);

    std::vector<std::string> settled;
    PickJournal::Settled result;
    bool allSettled = true;
    for (const std::string& folder : folders) {
        PickJournal::Entry own;
        if (folder == opened) {
            own = e;
        } else if (!present(journalOf(folder)) || !PickJournal::read(journalOf(folder), own) || own.write != e.write ||
                   own.token != e.token) {
            continue; // settled already, or another write's now
        }
        std::string note, why;
        if (committed)
            note = "A pick import into \"" + own.table.column + "\" of " + folder + " (process " + processOf(e.token) +
                   ") was stopped after it had written every table: its picks stay";
        else
            why = putBack(folder, own, note);
        if (!why.empty()) {
            allSettled = false;
            Errors::printLine("PickJournal: " + why);
            // A folder that could be locked for writing is not opened without a column: a job that
            // rewrites the table there would leave the column out for good.
            if (folder == opened)
                result.refusal = opening ? why + ": the table stays closed until they are" : why;
            continue;
        }
        addNote(note);
        settled.push_back(folder);
    }
    // The commit record's own journal goes last: while it stays, the write is found from there.
    std::stable_partition(settled.begin(), settled.end(), [&](const std::string& f) { return f != head; });
    for (const std::string& folder : settled) {
        dropFile(journalOf(folder));
        PickJournal::flush(folder, true);
    }
    if (committed && allSettled) {
        dropFile(commitOf(head));
        PickJournal::flush(head, true);
    }
    return result;
}

// The opened table where a folder of the write may not be written here (error the reason): nothing
// is settled and the journal stays, but the table reads as the settling would leave it where its
// cells show that (a committed write, a table rewritten since, no cell of the write in place), and
// otherwise without the pick column in doubt.
PickJournal::Settled readAsSettled(const PickJournal::Entry& e, const std::string& opened, int error)
{
    const Members m{opened, e.table.folder};
    const std::string head = commitHolder(e, m, opened);
    if (head != opened && !present(head))
        return {headMissing(opened, head, e.token), {}, {}};
    const std::string who = "A pick import into \"" + e.table.column + "\" of " + opened + " (process " +
                            processOf(e.token) + ")";
    const std::string kept = " (its journal stays while the disk cannot be written here)";
    if (commitHolds(head, e.write)) {
        addNote(who + " was stopped after it had written every table: its picks stay" + kept);
        return {};
    }
    PickJournal::Table t = e.table;
    t.folder = opened;
    if (!rewrittenSince(opened, t).empty()) {
        addNote(who + " was stopped before it finished; the table was rewritten since, so its picks stay as they are" +
                kept);
        return {};
    }
    PickJournal::Progress p;
    const bool counted = cellRuns(t, true, t.changes.size(), p, nullptr, false);
    if (counted && p.done == 0) {
        addNote(who + " was stopped before it had written a pick: the table stands as it was" + kept);
        return {};
    }
    // Said as what settling did, so that a job that tells its settlements tells this too.
    PickJournal::Settled s = withoutColumn(t, opened, e.token, counted ? p.done : -1, error);
    addNote(s.doubt);
    return s;
}

} // namespace

// ---- the file ---------------------------------------------------------------------------------

std::string PickJournal::Table::layoutChangeIn(DiskTable* opened) const
{
    if (!opened || !opened->m_valid || opened->m_totalRows != rows || opened->m_bytesPerRow != bytesPerRow)
        return "its rows changed";
    const int32_t c = opened->column_indexIfValid(column);
    const auto found = c < 0 ? nullptr : opened->column_get(c);
    if (!found || found->Offset != pickOffset || found->Type != DataType::FloatIEEE)
        return "its columns changed";
    return {};
}

std::string PickJournal::Table::damage() const
{
    if (rows < 0 || bytesPerRow <= 0 || rows > std::numeric_limits<int64_t>::max() / bytesPerRow)
        return "its table of " + std::to_string(rows) + " rows of " + std::to_string(bytesPerRow) + " bytes";
    if (pickOffset < 0 || pickOffset > bytesPerRow - int64_t(sizeof(float)))
        return "its pick column at byte " + std::to_string(pickOffset) + " of a row of " + std::to_string(bytesPerRow);
    if (inode < 0 || length < 0)
        return "its data file of inode " + std::to_string(inode) + " and length " + std::to_string(length);
    for (size_t k = 0; k < changes.size(); ++k) {
        const int64_t row = changes[k].row;
        if (row < 0 || row >= rows)
            return "row " + std::to_string(row) + " of a table of " + std::to_string(rows) + " rows";
        if (k > 0 && row <= changes[k - 1].row)
            return "row " + std::to_string(row) + " after row " + std::to_string(changes[k - 1].row) +
                   ": its rows do not ascend";
    }
    return {};
}

namespace {

// A journal's fields from its bytes: false, with why saying what is out of range ("" for a
// journal not whole), for anything but a whole journal of either layout within its ranges.
bool parseJournal(Buffer& b, const std::string& path, PickJournal::Entry& entry, std::string& why)
{
    entry = PickJournal::Entry{};
    why.clear();
    Cursor c{b};
    const int64_t magic = headOf(c, entry.token);
    if (magic == EarlierMagic) {
        entry.table.rows = c.int64();
        entry.table.bytesPerRow = c.int64();
        entry.table.pickOffset = c.int64();
        entry.table.column = c.text();
    } else if (magic == JournalMagic) {
        entry.write = c.text();
        const int64_t count = c.int64();
        if (!c.ok || count < 0 || uint64_t(count) > record_bytesLeftAt(b, c.at) / 8)
            return false;
        for (int64_t k = 0; k < count && c.ok; ++k)
            entry.folders.push_back(c.text());
        entry.table.folder = c.text();
        entry.table.column = c.text();
        entry.table.rows = c.int64();
        entry.table.bytesPerRow = c.int64();
        entry.table.pickOffset = c.int64();
        entry.table.inode = c.int64();
        entry.table.length = c.int64();
    } else {
        return false;
    }
    if (!c.ok || !c.changes(entry.table.changes))
        return false;
    if (entry.table.folder.empty())
        entry.table.folder = folderOf(path);
    why = entry.table.damage();
    // A write names every table it wrote, this one among them, and the run that wrote them.
    if (why.empty() && magic == JournalMagic &&
        (entry.token.empty() || entry.write.empty() ||
         std::find(entry.folders.begin(), entry.folders.end(), entry.table.folder) == entry.folders.end()))
        why = "its write names no run, or not this table";
    return why.empty();
}

// The journal at path, judged as readBeside judges its file, then by its fields (parseJournal);
// st is the file read, bytes what was read of it (for what a journal of another user names).
Found readJournal(const std::string& path, PickJournal::Entry& entry, std::string& why, struct stat& st,
                  std::shared_ptr<Buffer>& bytes)
{
    entry = PickJournal::Entry{};
    const Found found = readBeside(path, true, UINT64_MAX, bytes, st, why);
    if (found != Found::Whole)
        return found;
    return parseJournal(*bytes, path, entry, why) ? Found::Whole : Found::Damaged;
}

} // namespace

bool PickJournal::read(const std::string& path, Entry& entry, std::string* damage)
{
    std::string why;
    struct stat st {};
    std::shared_ptr<Buffer> bytes;
    const Found found = readJournal(path, entry, why, st, bytes);
    if (found == Found::Foreign)
        why = "it is " + foreignOwner(st);
    if (damage)
        *damage = found == Found::Whole ? std::string() : why;
    return found == Found::Whole;
}

bool PickJournal::save(const std::string& path, const Entry& entry)
{
    return files().record_save_streamed(path, [&](RecordStream& out) {
        out.putInt64(JournalMagic);
        out.putStdString(entry.token);
        out.putStdString(entry.write);
        out.putInt64(int64_t(entry.folders.size()));
        for (const std::string& f : entry.folders)
            out.putStdString(f);
        const Table& t = entry.table;
        out.putStdString(t.folder);
        out.putStdString(t.column);
        out.putInt64(t.rows);
        out.putInt64(t.bytesPerRow);
        out.putInt64(t.pickOffset);
        out.putInt64(t.inode);
        out.putInt64(t.length);
        out.putInt64(int64_t(t.changes.size()));
        for (const Change& c : t.changes) {
            out.putInt64(c.row);
            out.putFloatIEEE(c.old);
            out.putFloatIEEE(c.now);
        }
    });
}

// ---- settling at the opening ------------------------------------------------------------------

// The run a journal names, from its first bytes alone: while an import writes, every opening of its
// tables asks this, and the journal's cells (16 bytes a changed trace) are not read for it. Whole
// only where those bytes hold a journal's head; st and head as readBeside gives them.
namespace {
constexpr uint64_t HeadBytes = 4096; // the magic and a token of at most 80 characters

Found runOf(const std::string& path, std::string& token, struct stat& st, std::shared_ptr<Buffer>& head)
{
    std::string why;
    const Found found = readBeside(path, true, HeadBytes, head, st, why);
    if (found != Found::Whole)
        return found;
    Cursor c{*head};
    return headOf(c, token) != 0 && c.ok ? Found::Whole : Found::Damaged;
}

// A journal (or what lies in its place) of a user who could not have written the table: nothing
// of it is put back or kept, and it stays where it lies. The table opens without the column it
// names, its first bytes being a journal's head, and otherwise reads as it stands; said once.
PickJournal::Settled notTheWriters(const std::string& folder, const std::string& path, const struct stat& st,
                                   const std::shared_ptr<Buffer>& bytes)
{
    std::string token, column;
    if (bytes) {
        Cursor c{*bytes};
        const int64_t magic = headOf(c, token);
        if (magic != 0 && c.ok)
            column = columnAfterHead(c, magic);
    }
    PickJournal::Settled s;
    if (column.empty()) {
        addNoteOnce(st, "The pick journal " + path + " is " + foreignOwner(st) +
                            ": it is left as it lies, and the table reads as it stands");
        return s;
    }
    s.column = column;
    s.doubt = "The picks \"" + column + "\" of " + folder + " are left out: the pick journal " + path +
              " beside them is " + foreignOwner(st) +
              ", so nothing of it is put back or kept; it stays until it is removed, and the other columns read";
    addNoteOnce(st, s.doubt);
    return s;
}

// settle, or (stopped) settleStopped's judging for a reader that has just held the table's lock
// shared: there a journal of this layout is a stopped writer's whatever its process shows, and a
// table that cannot be written here is left as its opening read it.
PickJournal::Settled settleIn(const std::string& folder, bool stopped)
{
    using Settled = PickJournal::Settled;
    const std::string path = journalOf(folder);
    // A new write can take the table between the look and the locks: judged again then.
    for (int round = 0; round < 3; ++round) {
        // The journal's owner is the user whose run wrote it: only that user's run records may
        // show the run ended, never one that some other user wrote (RunLeftovers::mayRun).
        struct stat journal {};
        std::shared_ptr<Buffer> bytes;
        std::string why;
        PickJournal::Entry e;
        if (!stopped) {
            std::string token;
            const Found head = runOf(path, token, journal, bytes);
            if (head == Found::None)
                return {};
            if (head == Found::Foreign)
                return notTheWriters(folder, path, journal, bytes);
            // The folder leads to the writer's run record: a writer in another container is judged by it.
            if (head == Found::Whole && RunLeftovers::mayRun(token, folder, journal.st_uid))
                return {}; // its writer settles it
        }
        Found found = readJournal(path, e, why, journal, bytes);
        if (found == Found::None)
            return {};
        if (found == Found::Foreign)
            return notTheWriters(folder, path, journal, bytes);
        if (found == Found::Damaged)
            return {damaged(path, why), {}, {}};
        // Under a shared hold only an earlier version's writer, which takes no lock, is judged by its run.
        if ((!stopped || e.write.empty()) && RunLeftovers::mayRun(e.token, folder, journal.st_uid))
            return {};
        Locks locks;
        int readOnly = 0;
        const std::string refused = lockWriteOf(folder, e, locks, readOnly);
        if (!refused.empty())
            return {refused, {}, {}};
        // Nothing can be put back here: the opening already read the table as settling would
        // leave it, or left the column in doubt out.
        if (stopped && readOnly != 0)
            return {};
        // Under these locks no writer of this layout writes: what lies here now is a stopped one's.
        PickJournal::Entry now;
        struct stat held {};
        found = readJournal(path, now, why, held, bytes);
        if (found == Found::None)
            return {};
        if (found == Found::Foreign)
            return notTheWriters(folder, path, held, bytes);
        if (found == Found::Damaged)
            return {damaged(path, why), {}, {}};
        // Another write's journal, or one of another user's put in its place: judged again.
        if (now.token != e.token || now.write != e.write || held.st_uid != journal.st_uid)
            continue;
        if (readOnly != 0)
            return readAsSettled(now, folder, readOnly);
        for (const auto& lock : locks)
            lock->wrote();
        return settleWrite(now, folder, true);
    }
    return Settled{"The trace table " + folder + " was taken by one pick import after another while a stopped one "
                   "was put back: open it again", {}, {}};
}
} // namespace

PickJournal::Settled PickJournal::settle(const std::string& folder)
{
    return settleIn(folder, false);
}

PickJournal::Settled PickJournal::settleStopped(const std::string& folder)
{
    return settleIn(folder, true);
}

bool PickJournal::leftIn(const std::string& folder)
{
    return present(journalOf(folder));
}

std::string PickJournal::writerOf(const std::string& folder)
{
    std::string token, column;
    struct stat st {};
    std::shared_ptr<Buffer> head;
    if (runOf(journalOf(folder), token, st, head) != Found::Whole)
        return {};
    Cursor c{*head};
    column = columnAfterHead(c, headOf(c, token));
    return importNamed(column, token);
}

std::string PickJournal::importOfThisRun(const std::string& column)
{
    return importNamed(column, QuandorFileSystem::run_token());
}

namespace {
// Whoever waits for a trace table's lock hears which import holds it.
[[maybe_unused]] const bool s_holderNamed = (FolderLock::s_holderOf = &PickJournal::writerOf, true);
} // namespace

size_t PickJournal::notesMade()
{
    std::lock_guard<std::mutex> lock(s_notesMutex);
    return s_notes.size();
}

std::vector<std::string> PickJournal::notesSince(size_t first)
{
    std::lock_guard<std::mutex> lock(s_notesMutex);
    if (first >= s_notes.size())
        return {};
    return {s_notes.begin() + long(first), s_notes.end()};
}

// ---- cells ------------------------------------------------------------------------------------

bool PickJournal::writeCells(const Table& t, bool undo, size_t upTo, Progress& progress,
                             const std::function<void(int64_t)>& afterRun)
{
    return cellRuns(t, undo, upTo, progress, afterRun, true);
}

bool PickJournal::flush(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int r = folder ? ::fsync(fd) : ::fdatasync(fd);
    const int error = errno;
    ::close(fd);
    // A file system that cannot flush (EINVAL) keeps what it keeps; that is no failed write.
    if (r == 0 || error == EINVAL)
        return true;
    errno = error;
    return false;
}

// ---- one write --------------------------------------------------------------------------------

PickJournal::Writing::Writing(std::vector<Table> tables) : m_tables(std::move(tables)), m_reached(m_tables.size(), 0)
{
    m_write = QuandorFileSystem::unique_suffix();
    const std::vector<std::string> sorted = folders();
    std::string failed, why;
    if (!lockEach({sorted.begin(), sorted.end()}, m_locks, failed, why))
        m_refusal = "The trace table " + failed + " cannot be locked for writing" + why;
}

std::vector<std::string> PickJournal::Writing::folders() const
{
    std::vector<std::string> out;
    for (const Table& t : m_tables)
        out.push_back(t.folder);
    FolderLock::sortForLocking(out, [](const std::string& f) { return f; });
    return out;
}

PickJournal::Writing::~Writing()
{
    // A write left between its journals and its end (an exception) is put back as it stands.
    if (m_begun)
        rollBack();
}

std::string PickJournal::Writing::settleLeftovers()
{
    const std::vector<std::string> sorted = folders();
    const std::set<std::string> held(sorted.begin(), sorted.end());
    for (const std::string& folder : held) {
        const std::string path = journalOf(folder);
        Entry e;
        std::string damage;
        struct stat st {};
        std::shared_ptr<Buffer> bytes;
        const Found found = readJournal(path, e, damage, st, bytes);
        if (found == Found::None)
            continue;
        // Saving this write's journal would put it out of its place.
        if (found == Found::Foreign)
            return "The pick journal " + path + " is " + foreignOwner(st) +
                   ": this import does not write the table while it lies there";
        if (found == Found::Damaged)
            return damaged(path, damage);
        // A journal of this layout is only written under the table's lock, which this write holds
        // now: its writer writes no more, whatever its process does (killed but not yet reaped,
        // or alive after a put-back that failed). Only an earlier version's writer takes no lock.
        const bool earlier = e.write.empty();
        if (earlier && e.token != QuandorFileSystem::run_token() && QuandorFileSystem::run_tokenRuns(e.token))
            return "Another pick import (process " + processOf(e.token) + ") is writing the trace table " + folder;
        const Members m{folder, e.table.folder};
        for (const std::string& f : e.folders)
            if (!held.count(m.actual(f)) && present(m.actual(f)))
                return "A stopped pick import into " + folder + " also wrote " + m.actual(f) +
                       ", which this import does not write (opening the merge again puts its picks back)";
        for (const auto& lock : m_locks)
            lock->wrote();
        const std::string why = settleWrite(e, folder, false).refusal;
        if (!why.empty())
            return why;
    }
    return {};
}

std::string PickJournal::Writing::begin()
{
    const std::vector<std::string> all = folders();
    const std::string token = QuandorFileSystem::run_token();
    for (size_t i = 0; i < m_tables.size(); ++i) {
        // The journal names this run for whoever opens the table next, maybe on another machine
        // or in another container: the run's record lists the folder, so that its end shows there.
        QuandorFileSystem::run_noteFolder(m_tables[i].folder);
        // The table's changes go into the entry and back rather than being copied: at a million
        // traces they are 16 MB.
        const std::string journal = journalOf(m_tables[i].folder);
        Entry e{token, m_write, all, std::move(m_tables[i])};
        const bool saved = save(journal, e);
        const int error = errno;
        m_tables[i] = std::move(e.table);
        if (!saved) {
            m_failed = i;
            for (size_t k = 0; k < i; ++k)
                dropFile(journalOf(m_tables[k].folder));
            for (size_t k = 0; k < i; ++k)
                flush(m_tables[k].folder, true);
            return reasonOf(error);
        }
    }
    m_begun = true;
    return {};
}

std::string PickJournal::Writing::write(size_t i, int64_t& cells, int64_t& kept,
                                        const std::function<void(int64_t)>& afterRun)
{
    // Readers of these tables read their rows afresh after this write.
    for (const auto& lock : m_locks)
        lock->wrote();
    Progress p;
    const bool written = writeCells(m_tables[i], false, m_tables[i].changes.size(), p, afterRun);
    const int error = errno;
    m_reached[i] = p.reached;
    cells += p.done;
    kept += p.kept;
    if (!written)
        return reasonOf(error);
    if (!flush(m_tables[i].data(), false))
        return reasonOf(errno);
    return {};
}

std::string PickJournal::Writing::commit(const std::function<void(const std::string&, int64_t)>& step)
{
    std::vector<std::string> order = folders();
    const std::string head = order.front();
    const bool saved = files().record_save_streamed(commitOf(head), [&](RecordStream& out) {
        out.putInt64(CommitMagic);
        out.putStdString(m_write);
    });
    if (!saved)
        return reasonOf(errno);
    m_begun = false;
    if (step)
        step("committed", 0);
    // The commit record's own journal goes last (see settleWrite).
    std::stable_partition(order.begin(), order.end(), [&](const std::string& f) { return f != head; });
    for (size_t k = 0; k < order.size(); ++k) {
        dropFile(journalOf(order[k]));
        flush(order[k], true);
        if (step)
            step("dropped", int64_t(k + 1));
    }
    dropFile(commitOf(head));
    flush(head, true);
    return {};
}

std::string PickJournal::Writing::rollBack()
{
    m_begun = false;
    std::string failures;
    for (size_t i = 0; i < m_tables.size(); ++i) {
        const Table& t = m_tables[i];
        if (m_reached[i] > 0) {
            Progress p;
            if (!writeCells(t, true, m_reached[i], p, nullptr) || !flush(t.data(), false)) {
                // Its journal stays: the next opening of the table puts the picks back.
                failures += (failures.empty() ? "" : "; ") + t.folder + ": " + reasonOf(errno);
                continue;
            }
        }
        dropFile(journalOf(t.folder));
        flush(t.folder, true);
    }
    return failures;
}

void PickJournal::Writing::abandon()
{
    m_begun = false;
    for (const Table& t : m_tables)
        dropFile(journalOf(t.folder));
    for (const Table& t : m_tables)
        flush(t.folder, true);
}

} // namespace Velmora
