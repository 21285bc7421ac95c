#pragma once

// How a window's edit of a tomography model is saved: only over the save the window's model
// holds (Model_Base::m_saveStamp). Before the edit, a model whose folder another window or job
// saved since is not edited; the edit's saves, made by the tools, go into one set, which is
// refused when such a save came in meanwhile, and which waits for no lock (the interface thread
// never does): a folder another run holds refuses it. Either way the user is told, and the caller
// reads the model again, so that the next edit is made on what the folder holds. Interface
// thread only.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace Velmora {

class Model_Base;

class ModelEditSave {
public:
    // True when the model holds the save its folder holds, or has no folder; otherwise the user
    // is told (changedText) and the edit is not to be made.
    static bool current(QWidget* parent, const Model_Base& model);
    // Runs the edit, whose tools save the model, and commits all they saved as one set with no
    // wait for the folder's lock: true when it went through (a model without a folder saves
    // nothing); otherwise the user is told why, the folder keeps what it holds, the model holds
    // the edit only in memory, and it is to be read again. Run within another edit of the
    // model (its set open), the edit joins that set and the outer edit commits it. readAgain
    // false for a model its caller does not read again (a copy the window does not show): the
    // user is told that the model keeps what it held before the edit instead.
    static bool run(QWidget* parent, Model_Base& model, const std::function<void()>& edit, bool readAgain = true);
    // current, then run: the usual way of a window's change of its model.
    static bool save(QWidget* parent, Model_Base& model, const std::function<void()>& edit);

    // "The model <name> was changed by another window or job since this window read it: the
    // edit is not made; it is read again".
    static QString changedText(const std::string& name);
    // "The edit of the model <name> is not saved: <reason>." and, with readAgain, "The model is
    // read again."; without, "The model keeps what it held before the edit."
    static QString notSavedText(const std::string& name, const std::string& reason, bool readAgain);
    // "The model <name> was changed while the import ran: the import is not saved; run it again".
    static QString importChangedText(const std::string& name);
    // "The model <name> is being written by <holder>: the import is not made; run it again once
    // that has ended" (or "is being read by another run: …"): a model an import reads from, held
    // by another run, which the interface thread does not wait for.
    static QString importHeldText(const std::string& name, const std::string& folder, bool reading);
    // "The model <name> is <FolderLock::heldBy's words>: <then>", for every sentence about a
    // model another run holds.
    static QString heldText(const std::string& name, const std::string& folder, bool reading, const std::string& then);
    // Prints the text and shows it in a warning box with that title, the text as it stands: a
    // refusal the user is told of, never counted as a serious error.
    static void tell(QWidget* parent, const QString& text, const QString& title = Title);
    // "Model <name> could not be read again[: why].\nThe window keeps showing the model as it was
    // read before.", told under "Reload all data".
    static void tellNotReadAgain(QWidget* parent, const std::string& name, const std::string& why);
    // Reads the model `name` again through read (the model's own reading: false with its refusal)
    // under FolderLock::NoWait for writes too, so that a folder another run holds refuses at once
    // rather than stall the window; a refusal is told as tellNotReadAgain does, a held folder
    // with who holds it. True when the model was read.
    static bool readAgain(QWidget* parent, const std::string& name, const std::function<bool(std::string&)>& read);
    static constexpr const char* Title = "The edit is not made";
};

} // namespace Velmora
