/*
 * Guards a change of a model with a check on each side of it. Before the edit, the model's own
 * state and its save stamp can refuse it; after the edit, the commit of everything its tools saved
 * can still be refused. A refusal ends in one warning box and a false return, and its sentence is
 * put together from shared pieces that name the act. The set is opened just before the edit runs,
 * and a guard object drops it on the way out, however the edit ends.
 */
#include "Shared/ModelEditSave.h"

#include "Refraction/Model_Base.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Utf8.h"

#include <QMessageBox>

#include <cctype>

namespace Velmora {

void ModelEditSave::tell(QWidget* parent, const QString& text, const QString& title)
{
    // Printed before the box opens, since exec returns only once the user has closed it.
    Errors::printLine("ModelEditSave: " + Utf8::toStd(text));
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    // Model names and reasons go into the text as they are; as plain text, a name holding "<b>"
    // shows those characters instead of being taken as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ModelEditSave::tellNotReadAgain(QWidget* parent, const std::string& name, const std::string& why)
{
    tell(parent,
         Utf8::toQt("Model " + name + " could not be read again" + (why.empty() ? std::string() : ": " + why) +
                    ".\nThe window keeps showing the model as it was read before."),
         "Reload all data");
}

bool ModelEditSave::readAgain(QWidget* parent, ModelOpenNotice& notice, const Model_Base& model,
                              const std::function<bool(std::string&)>& read)
{
    std::string refusal;
    if (notice.read(model.m_name, read, refusal))
        return true;
    // Another run's hold: the notice says so and reads again by itself. A deleted model: the
    // window shows it so.
    if (!notice.waiting() && !model.folder_deleted())
        tellNotReadAgain(parent, model.m_name, refusal);
    // False also while the notice waits. Its later attempt runs the callback the notice was made
    // with, not the read function given here.
    return false;
}

std::string ModelEditSave::notDone(Act act)
{
    return act == Act::AnalysisStart ? "the delay-time analysis did not start" : notMade("the edit");
}

std::string ModelEditSave::notMade(const std::string& work) { return work + " is not made"; }

std::string ModelEditSave::again(Act act) { return act == Act::AnalysisStart ? "start it again" : "make it again"; }

QString ModelEditSave::title(Act act)
{
    return act == Act::AnalysisStart ? AnalysisTitle : Title;
}

namespace {

// notDone is a whole clause, such as "the edit is not made", so one sentence serves edits,
// analyses and named works alike.
std::string changedWords(const std::string& name, const std::string& notDone)
{
    return "The model " + name + " was changed by another window or job since this window read it: " + notDone +
           "; it is read again";
}

std::string deletedWords(const std::string& name, const std::string& folder, const std::string& notDone)
{
    return "The model " + name + " was deleted (its folder " + folder + " no longer exists): " + notDone;
}

std::string unsavedWords(const std::string& name, const std::string& notDone, const std::string& again)
{
    return "The model " + name + " holds a change that was not saved and is being read again: " + notDone + "; " +
           again + " once the model is read";
}

} // namespace

QString ModelEditSave::changedText(const std::string& name, Act act)
{
    return Utf8::toQt(changedWords(name, notDone(act)));
}

QString ModelEditSave::changedText(const std::string& name, const std::string& work)
{
    return Utf8::toQt(changedWords(name, notMade(work)));
}

QString ModelEditSave::deletedText(const std::string& name, const std::string& folder, Act act)
{
    return Utf8::toQt(deletedWords(name, folder, notDone(act)));
}

QString ModelEditSave::unsavedText(const std::string& name, Act act)
{
    return Utf8::toQt(unsavedWords(name, notDone(act), again(act)));
}

// Deletion is asked first: a deleted model that also holds an unsaved change must not be told to
// try again once it is read. An empty string means that nothing here stands against the change.
QString ModelEditSave::refusedBefore(const Model_Base& model, const std::string& notDone, const std::string& again)
{
    if (model.folder_deleted())
        return Utf8::toQt(deletedWords(model.m_name, model.m_path, notDone));
    // Both conditions are needed: an unsaved change in a model without a save stamp does not
    // refuse the act.
    if (!model.m_unsaved.empty() && model.m_saveStamp)
        return Utf8::toQt(unsavedWords(model.m_name, notDone, again));
    return QString();
}

QString ModelEditSave::notSavedText(const std::string& name, const std::string& reason, bool readAgain)
{
    return notSavedText(name, reason, readAgain, "the edit");
}

QString ModelEditSave::notSavedText(const std::string& name, const std::string& reason, bool readAgain,
                                    const std::string& work)
{
    std::string what = work;
    // Only the copy gets the capital: "the ASCII import" opens the message as "The ASCII import",
    // while work stays in lower case for the closing sentence. The cast matters because toupper is
    // undefined for a negative char, which a UTF-8 byte above 127 can be.
    if (!what.empty())
        what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    return Utf8::toQt(what + " of the model " + name + " is not saved: " + reason +
                      (readAgain ? ".\nThe model is read again." : ".\nThe model keeps what it held before " + work + "."));
}

QString ModelEditSave::importChangedText(const std::string& name)
{
    return Utf8::toQt("The model " + name + " was changed while the import ran: the import is not saved; run it again");
}

QString ModelEditSave::heldText(const std::string& name, const std::string& folder, bool reading,
                                const std::string& then, bool thisProgram)
{
    return Utf8::toQt("The model " + name + " is " + FolderLock::heldBy(folder, reading, thisProgram) + ": " + then);
}

QString ModelEditSave::importHeldText(const std::string& name, const std::string& folder, bool reading,
                                      bool thisProgram)
{
    return heldText(name, folder, reading, "the import is not made; run it again once that has ended", thisProgram);
}

bool ModelEditSave::current(QWidget* parent, const Model_Base& model, Act act)
{
    return current(parent, model, notDone(act), again(act), title(act));
}

bool ModelEditSave::current(QWidget* parent, const Model_Base& model, const std::string& work, const QString& title)
{
    return current(parent, model, notMade(work), "run it again", title);
}

bool ModelEditSave::current(QWidget* parent, const Model_Base& model, const std::string& notDone,
                            const std::string& again, const QString& title)
{
    // The model's own state comes first, so a deleted model or one with an unsaved change gets its
    // own wording; the comparison with later saves is made only when that gives no refusal.
    QString refused = refusedBefore(model, notDone, again);
    if (refused.isEmpty() && model.save_changedSince())
        refused = Utf8::toQt(changedWords(model.m_name, notDone));
    if (refused.isEmpty())
        return true;
    tell(parent, refused, title);
    return false;
}

// Does not ask save_changedSince beforehand, as current does; here another window's save is met
// only at the commit, after the edit has run in memory. Callers wanting the earlier check go
// through save.
bool ModelEditSave::run(QWidget* parent, Model_Base& model, const std::function<void()>& edit, bool readAgain, Act act)
{
    // Within an edit already being saved, its saves join that edit's set, committed by it.
    if (model.save_setOpen()) {
        edit();
        // True says only that the edit ran. Whether it reaches the folder is decided by the outer
        // edit's commit.
        return true;
    }
    // Nothing is changed in memory that could not be saved anyway.
    if (const QString refused = refusedBefore(model, notDone(act), again(act)); !refused.isEmpty()) {
        tell(parent, refused, title(act));
        return false;
    }
    // Whatever the edit's tools write (arrays, grids, description, history) goes into one set.
    struct Set {
        Model_Base& model;
        // Runs on return and also when the edit throws, so no set stays open to swallow later
        // saves. It follows a successful commit too, so save_setDrop has to accept a set already
        // committed.
        ~Set() { model.save_setDrop(); }
    } set{model};
    // The options as the folder holds them, for a refused edit to put back.
    const std::shared_ptr<DataStore> options = model.m_options ? model.m_options->clone() : nullptr;
    model.save_setBegin();
    edit();
    std::string reason;
    bool saved = false;
    bool switched = false;
    {
        // A folder held by another run (a job opening the model, a window's read) refuses the
        // save at once rather than stall every window.
        const FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
        // The block ends the no-wait mode together with the commit; neither the edit above nor the
        // boxes below run under it. When switched comes back true, the options are left as the
        // edit made them, even if the commit failed.
        saved = model.save_setCommit(reason, &switched);
    }
    if (saved)
        return true;
    // Not in the folder: the model's controls show what the folder holds, not the refused
    // choice (one store, for every window that shows the model).
    if (!switched && options && model.m_options)
        *model.m_options = *options;
    // This wording promises that the model is read again, so it is used only when the caller will
    // do so. With readAgain false the same refusal goes on to the general message with its reason.
    if (readAgain && model.save_refusedChanged()) {
        tell(parent, changedText(model.m_name, act), title(act));
        return false;
    }
    if (act == Act::AnalysisStart)
        tell(parent,
             Utf8::toQt("The model " + model.m_name + " could not be saved before the delay-time analysis: " + reason +
                        ".\nThe delay-time analysis did not start. " +
                        (readAgain ? "The model is read again." : "The model keeps what it held before the edit.")),
             title(act));
    else
        tell(parent, notSavedText(model.m_name, reason, readAgain));
    return false;
}

bool ModelEditSave::save(QWidget* parent, Model_Base& model, const std::function<void()>& edit, Act act)
{
    // With a set already open the check is skipped, because run only joins that set. Otherwise a
    // refusal by current stops run from being called, so the user sees one box. Since readAgain is
    // passed as true, a caller that gets false has to read the model again.
    return (model.save_setOpen() || current(parent, model, act)) && run(parent, model, edit, true, act);
}

} // namespace Velmora
