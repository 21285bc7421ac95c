#pragma once

// How a window's edit of a tomography model is saved: only over the save the window's model
// holds (Model_Base::m_saveStamp). Before the edit, a model whose folder another window or job
// saved since is not edited; the edit's saves, made by the tools, go into one set, which is
// refused when such a save came in meanwhile, and which waits for no lock (the interface thread
// never does): a folder another run holds refuses it. Either way the user is told, and the caller
// reads the model again, so that the next edit is made on what the folder holds. Until that
// reading lands the model saves nothing (Model_Base::m_unsaved), whoever asks: the refused edit
// never reaches the folder later. Interface thread only.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace Velmora {

class Model_Base;
class ModelOpenNotice;

class ModelEditSave {
public:
    // What the refused change was to do, as its box says it: an edit of the model, or the start
    // of a delay-time analysis, which saves the model and its options first.
    enum class Act { Edit, AnalysisStart };

    // True when the model holds the save its folder holds, or has no folder; otherwise the user
    // is told why (the model was deleted, holds a change that was not saved, or was changed by
    // another window or job) and the act is not to be made.
    static bool current(QWidget* parent, const Model_Base& model, Act act = Act::Edit);
    // Runs the edit, whose tools save the model, and commits all they saved as one set with no
    // wait for the folder's lock: true when it went through (a model without a folder saves
    // nothing); otherwise the user is told why, the folder keeps what it holds, the model's
    // options are put back as they were before the edit (its controls show the folder's values),
    // the rest of the edit stays only in memory and the model saves nothing until it is read
    // again. A model deleted or still holding a refused change is not edited at all. Run within
    // another edit of the model (its set open), the edit joins that set and the outer edit
    // commits it. readAgain false for a model its caller does not read again (a copy the window
    // does not show): the user is told that the model keeps what it held before the edit instead.
    static bool run(QWidget* parent, Model_Base& model, const std::function<void()>& edit, bool readAgain = true,
                    Act act = Act::Edit);
    // current, then run: the usual way of a window's change of its model.
    static bool save(QWidget* parent, Model_Base& model, const std::function<void()>& edit, Act act = Act::Edit);
    // current for a work of the window that is no edit, named as it is ("the ASCII import"): its
    // refusal says "<work> is not made", in a box of the work's own title.
    static bool current(QWidget* parent, const Model_Base& model, const std::string& work, const QString& title);

    // "The model <name> was changed by another window or job since this window read it: the
    // edit is not made; it is read again" (for an analysis: "the delay-time analysis did not
    // start").
    static QString changedText(const std::string& name, Act act = Act::Edit);
    // The same for a work named as it is: "…: the ASCII import is not made; it is read again".
    static QString changedText(const std::string& name, const std::string& work);
    // "The model <name> was deleted (its folder <folder> no longer exists): the edit is not made".
    static QString deletedText(const std::string& name, const std::string& folder, Act act = Act::Edit);
    // "The model <name> holds a change that was not saved and is being read again: the edit is
    // not made; make it again once the model is read".
    static QString unsavedText(const std::string& name, Act act = Act::Edit);
    // The box's title: Title for an edit, "The analysis did not start" for an analysis.
    static QString title(Act act);
    // "The edit of the model <name> is not saved: <reason>." and, with readAgain, "The model is
    // read again."; without, "The model keeps what it held before the edit."
    static QString notSavedText(const std::string& name, const std::string& reason, bool readAgain);
    // The same for a work named as it is: "The ASCII import of the model <name> is not saved: …".
    static QString notSavedText(const std::string& name, const std::string& reason, bool readAgain,
                                const std::string& work);
    // "The model <name> was changed while the import ran: the import is not saved; run it again".
    static QString importChangedText(const std::string& name);
    // "The model <name> is being written by <holder>: the import is not made; run it again once
    // that has ended" (or "is being read by another run: …"): a model an import reads from, held
    // by another run, which the interface thread does not wait for.
    static QString importHeldText(const std::string& name, const std::string& folder, bool reading,
                                  bool thisProgram = false);
    // "The model <name> is <FolderLock::heldBy's words>: <then>", for every sentence about a
    // model another run holds.
    static QString heldText(const std::string& name, const std::string& folder, bool reading, const std::string& then,
                            bool thisProgram = false);
    // Prints the text and shows it in a warning box with that title, the text as it stands: a
    // refusal the user is told of, never counted as a serious error.
    static void tell(QWidget* parent, const QString& text, const QString& title = Title);
    // "Model <name> could not be read again[: why].\nThe window keeps showing the model as it was
    // read before.", told under "Reload all data".
    static void tellNotReadAgain(QWidget* parent, const std::string& name, const std::string& why);
    // Reads the model again through read (the model's own reading: false with its refusal) with
    // no wait for another run, through the window's notice (ModelOpenNotice::read): true when it
    // was read. Where another run holds the folder the notice says so and runs the window's
    // reading again by itself until it lands; a reading refused otherwise is told as
    // tellNotReadAgain does; a model whose folder was deleted is read as nothing and told
    // nothing here (the window shows that it was deleted: Model_Base::folder_deleted).
    static bool readAgain(QWidget* parent, ModelOpenNotice& notice, const Model_Base& model,
                          const std::function<bool(std::string&)>& read);
    static constexpr const char* Title = "The edit is not made";
    static constexpr const char* AnalysisTitle = "The analysis did not start";

private:
    // "the edit is not made", "the delay-time analysis did not start".
    static std::string notDone(Act act);
    // "<work> is not made".
    static std::string notMade(const std::string& work);
    // "make it again", "start it again".
    static std::string again(Act act);
    // Why the model is not to be changed now ("" when it may be): deleted, or holding a change
    // that was not saved; `notDone` and `again` say what then of the act.
    static QString refusedBefore(const Model_Base& model, const std::string& notDone, const std::string& again);
    static bool current(QWidget* parent, const Model_Base& model, const std::string& notDone, const std::string& again,
                        const QString& title);
};

} // namespace Velmora
