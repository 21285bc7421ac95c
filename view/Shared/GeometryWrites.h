#pragma once

#include "ProgramLogic/Program_Merge.h"

#include <functional>
#include <memory>

class QString;
class QWidget;

namespace Velmora {

class ColorLabel;

// The columns of a geometry edit made in a window (the merge's tables' and those of the models
// this program holds), queued by the edit in the merge's order of edits, written on a worker:
// another run may hold a model's folder for as long as it runs, and the files grow with the
// models. Then `ended` runs on the interface thread, while the window (the line) exists, and a
// column that could not be written is named in a box. A null turn (an edit that changed nothing)
// writes nothing and ends at once.
class GeometryWrites {
public:
    // The window greyed while they are written: for an edit of the whole tables.
    static void follow(QWidget* window, const std::shared_ptr<Program_Merge>& merge, Program_Merge::GeometryWrite turn,
                       std::function<void()> ended = {});
    // For a window whose user goes on working meanwhile (kills and flips while picking, where a
    // greyed window would drop the next keys): only its line says what is being saved, then that
    // it is, or in red that not all of it is; nothing else is greyed.
    static void followOnLine(ColorLabel* line, const std::shared_ptr<Program_Merge>& merge,
                             Program_Merge::GeometryWrite turn, const QString& what, std::function<void()> ended = {});
};

} // namespace Velmora
