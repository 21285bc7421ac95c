#pragma once

// What both gravity model generations keep of their folder: its path and the model's name, why
// the opening read nothing, and the saves into it. Every save is made only over the save the
// object holds (the folder's save stamp, ModelSaveSet::StampName, as the opening read it under
// its hold or as the object's last commit left it), so that no window, program or job writes its
// object's grids, volumes and history over another's save without a word: it is refused with the
// words the other models use, that other save kept. A file written while a set is open goes into
// that set; any other write makes a set of its own, committed at once. A set refused before its
// switch leaves the object holding a change its folder does not: every later save of the object
// is refused until the folder is read into a new one. One thread at a time.

#include "Shared/Base/FolderLock.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;
class GravitySaveSet;

class GravityModelFolder {
public:
    virtual ~GravityModelFolder();
    GravityModelFolder(const GravityModelFolder&) = delete;
    GravityModelFolder& operator=(const GravityModelFolder&) = delete;

    std::string m_path;
    std::string m_name;
    // Why the opening read nothing of the folder: a save cut short that could not be put in place,
    // damaged options, or (m_readLater, under FolderLock::NoWait) a write of the folder in
    // progress, which a later reading gets past. "" for an object that read its folder. Nothing
    // of such an object is saved.
    std::string m_refusal;
    bool m_readLater = false;

    // ---- saves that take effect as one -------------------------------------------------------
    // From save_setBegin to save_setCommit every file the model writes goes into one set
    // (GravitySaveSet) that takes effect as one; the commit is false, with the reason, when it
    // could not be saved (the folder then holds the model as it was, unless the commit failed
    // past its switch: `switched` set, and the next opening puts the rest in place). A set still
    // open when the model goes, or dropped, saves nothing.
    void save_setBegin();
    bool save_setCommit(std::string& reason, bool* switched = nullptr);
    void save_setDrop();
    bool save_setOpen() const { return m_saveSet != nullptr; }
    // Runs write, whose files go into the set open, or else into a set of its own committed at
    // once; false when that set was refused (printed with `what` and the reason).
    bool save_within(const std::string& what, const std::function<void()>& write);

    // ---- the save the object holds -------------------------------------------------------------
    // The folder's stamp as the object read it under its opening's hold, or as its last commit
    // left it; "" for a folder saved before stamps (its first stamped save starts the count).
    std::optional<std::string> m_saveStamp;
    // Why the object holds a change its folder does not ("" while it holds only what it read and
    // saved): until it is read again every save of it is refused with that.
    std::string m_unsaved;
    // How the last commit ended: why it was refused ("" when it was not), and whether that was
    // because the folder held another save (the words of ModelSaveSet::changedReason).
    const std::string& save_lastRefusal() const { return m_saveRefusal; }
    bool save_refusedChanged() const { return m_saveChanged; }
    // What a job tells of a refused save: that the model (`named`) was changed while it ran, when
    // it was, else `otherwise`.
    std::string save_jobFailure(const std::string& named, const std::string& otherwise) const;

protected:
    GravityModelFolder() = default;
    GravityModelFolder(const std::string& path, const std::string& name);

    // A reader's hold of the folder: what a stopped save left is put in place first, under the
    // save's own lock, by a thread that holds nothing else (the hold lets its own lock go
    // meanwhile). `why` is empty while the folder may be read; `later` when the hold gave up for
    // a write in progress under FolderLock::NoWait.
    struct Reading {
        std::unique_ptr<FolderLock::Shared> hold;
        std::string why;
        bool later = false;
    };
    static Reading reading(const std::string& folder);

    // A model written new into its folder: a save of its own, whatever stood there before. The
    // folder's stamp is renewed first, so that no object of a model that stood there saves over
    // it from then on; the new model's files then go into a set (closed by save_madeCommit).
    // False, with m_refusal set, when the stamp could not be written: nothing is then written.
    bool save_madeBegin();
    void save_madeCommit();
    // What an opening writes once its hold is let go (options it completed, volumes it made, the
    // older volume file converted) goes into a set that keeps the folder's stamp, made only while
    // the folder holds the save read: it only brings that save in step.
    void save_inStepCommit(const std::string& what);

    // The file `relative` of the folder written: into the open set, or a set of its own. Whether
    // it was (for a set left open, whether the set still holds every write).
    bool saveRecord(const std::string& relative, const std::shared_ptr<Buffer>& buffer, bool cursorOnly = true);
    bool saveLines(const std::string& relative, const std::vector<std::string>& lines);
    // The record written into that set as the file `relative`; whether the set still holds every write.
    static bool recordInto(GravitySaveSet& set, const std::string& relative, const std::shared_ptr<Buffer>& buffer,
                           bool cursorOnly);
    // Called with the set about to be committed over the save the object holds: a model whose
    // folder is not yet in the layout its saves write adds what makes it whole (the conversion
    // of the older volume file, with the save, as one set). Once a set got past its switch,
    // save_saved() is called.
    virtual void save_completing(GravitySaveSet& set);
    virtual void save_saved() {}
    // The save this object holds, taken by a copy that saves into the same folder (a draft), or
    // from it once it saved.
    void save_heldFrom(const GravityModelFolder& other);

private:
    enum class Kind {
        // A save of the object's: over the save it holds, a new stamp put with it.
        Save,
        // A model written new (save_madeBegin): over the stamp renewed for it, which it keeps.
        Made,
        // An opening's writes (save_inStepCommit): over the save read, whose stamp they keep.
        InStep,
    };
    bool commitSet(std::string& reason, bool* switched, Kind kind);

    std::unique_ptr<GravitySaveSet> m_saveSet;
    std::string m_saveRefusal;
    bool m_saveChanged = false;
};

} // namespace Velmora
