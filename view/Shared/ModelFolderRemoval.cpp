/*
 * Takes a removal through its obstacles in a fixed order and stops at the first, so that one box
 * is shown: work of this program on the folder, a window showing the model, then whatever
 * FolderRemoval refuses. Asking alone and removing share the busy check and the box for a refused
 * removal, but the removal does not go through the question first.
 */
#include "Shared/ModelFolderRemoval.h"

#include "Shared/ModelEditSave.h"
#include "Shared/ModelWork.h"
#include "Shared/Utf8.h"

namespace Velmora {

std::string ModelFolderRemoval::done(Act act) { return act == Act::Delete ? "deleted" : "replaced"; }

QString ModelFolderRemoval::title(Act act) { return Utf8::toQt("The model is not " + done(act)); }

namespace {

bool refusedWhileBusy(QWidget* parent, const std::string& name, const std::string& folder,
                      ModelFolderRemoval::Act act)
{
    const QString work = ModelWork::running(folder);
    // An empty text from ModelWork means that no work is running on the folder.
    if (work.isEmpty())
        return false;
    ModelEditSave::tell(parent,
                        "The model is busy with " + work + ".\n" +
                            Utf8::toQt("Model " + name + " is not " + ModelFolderRemoval::done(act) +
                                       ": try again once it has ended."),
                        "The model is busy");
    return true;
}

} // namespace

bool ModelFolderRemoval::refused(QWidget* parent, const std::string& name, const std::string& folder, Act act)
{
    if (refusedWhileBusy(parent, name, folder, act))
        return true;
    FolderRemoval::Refusal refusal;
    // The answer holds only for this moment: another run may take the folder right after, so a
    // removal that follows can still be refused.
    if (!FolderRemoval::held(folder, refusal))
        return false;
    tellRefused(parent, name, folder, refusal, act);
    return true;
}

bool ModelFolderRemoval::remove(QWidget* parent, const std::string& name, const std::string& folder, Act act,
                                const std::function<bool()>& shownHere)
{
    if (refusedWhileBusy(parent, name, folder, act))
        return false;
    // The function is tested before the call because calling an empty std::function throws;
    // without one, no window is asked about.
    if (shownHere && shownHere()) {
        ModelEditSave::tell(parent,
                            Utf8::toQt("The model " + name + " is open in a window: it is not " + done(act) +
                                       "; close that window first."),
                            title(act));
        return false;
    }
    FolderRemoval::Refusal refusal;
    if (FolderRemoval::remove(folder, refusal))
        return true;
    tellRefused(parent, name, folder, refusal, act);
    return false;
}

void ModelFolderRemoval::tellRefused(QWidget* parent, const std::string& name, const std::string& folder,
                                     const FolderRemoval::Refusal& refusal, Act act)
{
    // A held folder is worded by its holder and advises another try; for Replace it ends "it is
    // not replaced; try again once that has ended." Other failures give the reason from
    // FolderRemoval, to which the full stop is added here.
    const QString text =
        refusal.held ? ModelEditSave::heldText(name, folder, refusal.reading,
                                               "it is not " + done(act) + "; try again once that has ended.",
                                               refusal.thisProgram)
                     : Utf8::toQt("The model " + name + " is not " + done(act) + ": " + refusal.why + ".");
    ModelEditSave::tell(parent, text, title(act));
}

} // namespace Velmora
