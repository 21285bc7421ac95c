#pragma once

// A save of several files of a model folder that takes effect as one. While the set is open its
// files go to a staging folder inside the model folder (".ModelSave.tmp<pid>_<nonce>_<n>"), which
// no reader looks at; the commit renames that folder to ".ModelSave.committed" in one step and
// only then moves its files over the model's own, one rename each. A process killed before that
// rename leaves the model as it was; killed after it, the next opening of the model (settle)
// moves what is left. Commits and readings of one model folder take turns on the folder's lock,
// so that no reader meets a set that another process is moving into place; a commit whose lock
// cannot be taken is refused. Every commit puts a new save stamp (StampName) in the folder with its
// files; a commit told the stamp its model read is refused when the folder holds another, since
// another window or job saved the model after that reading.

#include "Shared/Base/FolderLock.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Table;
class TableFileManager;

class ModelSaveSet {
public:
    // The model's own managers of its table folders, by folder name ("ShotTable").
    using TableFiles = std::map<std::string, std::shared_ptr<TableFileManager>>;

    // A set on an existing model folder, with its staging folder made. The thread's record of its
    // first failed write (QuandorFileSystem::writeFailure_first) starts afresh with the set.
    explicit ModelSaveSet(const std::string& modelFolder);
    // A set that was not committed is dropped with its staging folder.
    ~ModelSaveSet();
    ModelSaveSet(const ModelSaveSet&) = delete;
    ModelSaveSet& operator=(const ModelSaveSet&) = delete;

    // Where the model's file `name` (a file of the folder itself) is written while the set is open.
    std::string path(const std::string& name) const;
    // A column of the table of folder `tableFolder` saved into the set; false when its file could
    // not be written. A column the table does not hold writes nothing and is no failure.
    bool columnSave(const std::string& tableFolder, const std::shared_ptr<Table>& table, const std::string& column);
    // Told after each write into the set; a failed one makes the commit refuse, with what could
    // not be written and the system's reason.
    void written(const std::string& what, bool ok);
    // Whether a write into the set failed: the set will be refused, so nothing more need go into it.
    bool failed() const { return !m_failure.empty(); }
    // Puts the set in place as described above; `tables` take the set's columns into their
    // catalogues. False, with the reason, when it could not: refused before the switch, the model
    // is as it was; a move that failed after it is tried again by the next opening. With `read`,
    // the stamp of the save the model was read from ("" for a folder saved before stamps): under
    // the folder's lock, once what an earlier commit left is in place, a folder whose stamp is
    // another refuses the set (changed()) and keeps that other save. Without it (a copy into
    // another folder) the set is put in place over whatever the folder holds. `files`, when
    // given, lists the folder's files as its readers compare them: it is taken under the lock
    // just before the switch and once the set is in place (filesBefore(), filesAfter()).
    // `removals`, columns of the model's tables that the set's model no longer has, go once the
    // set is in place, still under the folder's lock (so that no opening meets the new save
    // with them listed) and before the files are listed after it.
    using Removals = std::vector<std::pair<std::shared_ptr<TableFileManager>, std::string>>;
    bool commit(const TableFiles& tables, std::string& reason, const std::string* read = nullptr,
                std::string (*files)(const std::string& folder) = nullptr, const Removals& removals = {});
    // Whether a commit got past its switch: the set is then the model's, whatever commit gave.
    bool switched() const { return m_switched; }
    // Whether the commit was refused because the folder held another save than the one read.
    bool changed() const { return m_changed; }
    // The stamp the set put in the folder (once switched).
    const std::string& stamp() const { return m_stamp; }
    const std::string& filesBefore() const { return m_filesBefore; }
    const std::string& filesAfter() const { return m_filesAfter; }

    // The save stamp the model folder holds now: "" when it has none (a folder saved before
    // stamps, or no folder). It is one line, "<count> <token>": the count of stamped saves and a
    // token of that save alone, so that a folder made again under the same name never repeats it.
    static std::string stamp_read(const std::string& modelFolder);
    // The stamp a save after one stamped `previous` ("" for none) puts in place.
    static std::string stamp_next(const std::string& previous);
    // Puts a new stamp after the folder's own straight into it (a new model written in place,
    // under the folder's exclusive lock); the stamp, or "" when it could not be written.
    static std::string stamp_renew(const std::string& modelFolder);
    // What every set of files does at its commit, under the folder's exclusive lock once what an
    // earlier commit left is in place: with `read` (the stamp of the save its model was read
    // from), a folder that holds another is refused (`changed` set); then, with `next`, the stamp
    // after the folder's own is written and flushed into the set's folder `staging` and given in
    // next (without, the stamp is left as it is: a write that only brings the save read in step).
    // "" when the set may go on, else why not.
    static std::string stamp_stage(const std::string& modelFolder, const std::string& staging,
                                   const std::string* read, std::string* next, bool& changed);
    // Why a save over another is refused: "the model <name> was changed by another window or job
    // since it was read" ("the model was changed …" without a name).
    static std::string changedReason(const std::string& name);
    // What a job says of its result when that happened: "<named> was changed while the job ran:
    // its result is not saved; run it again".
    static std::string changedWhileJobRan(const std::string& named);
    // Why an object that holds a change its folder refused saves nothing more: "the model <name>
    // holds a change that was not saved: it saves nothing until it is read again".
    static std::string unsavedReason(const std::string& name);

    // What every reader of a model's files does first (the model's opening, and every reader
    // that does not open the model): a committed set is moved into place, or waited for while
    // another process moves it, and this user's staging folders of runs that ended are removed
    // (another user's are that user's to remove: RunLeftovers::removable). The folder's lock is
    // returned held, for the caller to keep while it reads; null for a missing folder. Null as
    // well, with refusal set to why, when the lock cannot be taken or a committed set cannot be
    // finished (a full disk, a folder this process may not write): the model is then not to be
    // read, as it would read half new. A folder this process may not write, or on a disk that
    // offers no locks, is otherwise read as it stands (under the lock shared, where the folder has
    // a lock file and its disk locks). A caller that goes on to write the folder asks with
    // Use::Change: without the exclusive lock it is refused, whatever the reason.
    static std::unique_ptr<FolderLock> settle(const std::string& modelFolder, std::string& refusal,
                                              FolderLock::Use use = FolderLock::Use::Read);

    static constexpr const char* CommittedName = ".ModelSave.committed";
    // The model folder's save stamp, a file of every set.
    static constexpr const char* StampName = "SaveStamp";
    // In the set's folder: the disk room its completion needs, kept from before the switch.
    static constexpr const char* RoomName = ".room";
    // The staging folder's name up to the process id.
    static constexpr const char* StagingPrefix = ".ModelSave.tmp";
    // Test hook, read only by a set: a number k makes the process print each step of the save
    // ("ModelSaveSet step <n>: <what>") and kill itself with SIGKILL right after step k, so that
    // a test can end the save at each of its files.
    static constexpr const char* KillVariable = "QUANDOR_TEST_KILL_MODEL_SAVE_AFTER";

private:
    void step(const std::string& what);
    void drop();
    // Moves the files of a committed set into the model folder; what was moved already is
    // skipped, so that a move cut short can be run again.
    static bool complete(const std::string& model, const std::string& committed, const TableFiles& tables,
                         ModelSaveSet* counter, std::string& reason);
    // This user's staging folders in model whose runs ended.
    static void removeDeadStaging(const std::string& model);
    // Keeps in the staging folder the room the catalogue writes after the switch take; "" when
    // it is kept, else why not (the set is then refused).
    std::string keepRoom();
    // " (<file>: <the system's reason>)" for the first failed write of this thread since the set
    // began when it was one inside folder, else "".
    static std::string reasonOf(const std::string& folder);

    std::string m_model;
    std::string m_staging; // "" once renamed or dropped
    std::string m_failure;
    std::map<std::string, std::shared_ptr<TableFileManager>> m_staged;
    bool m_switched = false;
    bool m_changed = false;
    std::string m_stamp;
    std::string m_filesBefore;
    std::string m_filesAfter;
    long m_killAfter = 0;
    long m_steps = 0;
};

} // namespace Velmora
