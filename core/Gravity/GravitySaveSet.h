#pragma once

// A save of several files of a gravity model folder (grid list, volumes, options, history) that
// takes effect as one. While the set is open its files go under a hidden staging folder of the
// model folder (".GravitySave.tmp<token>_<n>"), named as they are named in the model folder
// ("Volumes/<name>" included), which no reader looks at. The commit flushes them, renames the
// staging folder to ".GravitySave.committed" under the folder's lock (the switch) and only then
// moves each file over the model's own, the history last. A process killed before the switch
// leaves the model as it was; killed after it, the next opening of the model (settle) moves what
// is left, so that the model opens as the whole set makes it. A commit checks and puts the
// folder's save stamp as the other models' sets do (ModelSaveSet::stamp_stage): one told the
// stamp its model read is refused when the folder holds another, since another window, program
// or job saved the model after that reading.

#include <functional>
#include <string>

namespace Velmora {

class GravitySaveSet {
public:
    // A set on an existing model folder, with its staging folder made.
    explicit GravitySaveSet(const std::string& modelFolder);
    // A set that was not committed is dropped with its staging folder.
    ~GravitySaveSet();
    GravitySaveSet(const GravitySaveSet&) = delete;
    GravitySaveSet& operator=(const GravitySaveSet&) = delete;

    // Where the model's file `relative` ("grids.data", "Volumes/Density") is written while the
    // set is open, its sub-folder made; "" for a name of a part that is not one path component.
    std::string path(const std::string& relative);
    // Told after each write into the set; a failed one makes the commit refuse, naming it.
    void written(const std::string& what, bool ok);
    bool failed() const { return !m_failure.empty(); }
    // Whether the file `relative` was written into the set.
    bool holds(const std::string& relative) const;
    // Puts the set in place as described above. False, with the reason, when it could not:
    // refused before the switch, the folder is as it was; a move that failed after it (`switched`
    // set) is made by the model's next opening. With `read`, the stamp of the save the model was
    // read from ("" for a folder saved before stamps): a folder that holds another refuses the
    // set (changed()). With `advance` the set puts a new stamp in place with its files (stamp());
    // without, the folder keeps its stamp: a write that only brings the save read in step (the
    // older volume file converted, options an opening completed).
    bool commit(std::string& reason, bool* switched = nullptr, const std::string* read = nullptr, bool advance = true);
    // Whether the commit was refused because the folder held another save than the one read.
    bool changed() const { return m_changed; }
    // The stamp the set put in place (once switched, with advance).
    const std::string& stamp() const { return m_stamp; }

    // Whether an opening has something to settle: a committed set not all in place, or a staging
    // folder of this user's run that ended. A look, no lock.
    static bool leftIn(const std::string& modelFolder);
    // What a reading of a gravity model does before it reads, once leftIn says so (it holds no
    // hold of the folder then): a committed set is moved into place under the folder's lock, and
    // this user's staging folders of runs that ended are removed. "" when the folder is whole,
    // else why its last save could not be finished (the set is kept for a later opening, and
    // nothing of the folder is to be read).
    static std::string settle(const std::string& modelFolder);

    static constexpr const char* CommittedName = ".GravitySave.committed";
    // The staging folders' names up to their run token.
    static constexpr const char* StagingPrefix = ".GravitySave.tmp";
    // Test seam: when set, called after each step of a commit or a settling with what it did
    // (a file moved, "switch", "done"), so that a test can end the process there.
    static std::function<void(const std::string& step)> s_step;

private:
    static bool complete(const std::string& model, const std::string& committed, std::string& reason);
    static void removeDeadStaging(const std::string& model);

    std::string m_model;
    std::string m_staging; // "" once renamed or dropped
    std::string m_failure;
    bool m_changed = false;
    std::string m_stamp;
};

} // namespace Velmora
