#pragma once

// How a window deletes a model folder, or empties it to make a model of that name again: never
// while a work or a reading of this program marks the folder (ModelWork's busy state), whose end
// would otherwise land in what is no longer its model, nor while another run or thread holds the
// folder (a job that has the model open: FolderRemoval). Each refusal is told in a box over the
// window, the model left whole. Interface thread only; nothing is waited for.

#include "Shared/Base/FolderRemoval.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace Velmora {

class ModelFolderRemoval {
public:
    enum class Act { Delete, Replace };

    // True, after the box, when the folder is marked busy in this program ("The model is busy
    // with <what>.\nModel <name> is not deleted: try again once it has ended.") or someone holds
    // it: for a caller with more to do before the removal.
    static bool refused(QWidget* parent, const std::string& name, const std::string& folder, Act act);
    // refused, then the removal: true once the folder is gone; false after the box. shownHere,
    // when given, tells whether a window of this program shows the model: such a window holds the
    // model's object and would go on drawing, and working on, a model that is gone, so the
    // removal is refused too ("The model <name> is open in a window: it is not replaced; close
    // that window first.").
    static bool remove(QWidget* parent, const std::string& name, const std::string& folder, Act act,
                       const std::function<bool()>& shownHere = {});
    // The box of a removal refused by FolderRemoval: "The model <name> is being read by another
    // run: it is not deleted; try again once that has ended.", or why it could not be removed.
    static void tellRefused(QWidget* parent, const std::string& name, const std::string& folder,
                            const FolderRemoval::Refusal& refusal, Act act);

    // "deleted", "replaced".
    static std::string done(Act act);
    // The boxes' title: "The model is not deleted", "The model is not replaced".
    static QString title(Act act);
};

} // namespace Velmora
