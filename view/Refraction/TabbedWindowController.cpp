/*
 * Finds a merge's window by scanning the process's top-level widgets at each launch, so no list of
 * open windows has to be kept in step.
 */
#include "Refraction/TabbedWindowController.h"

#include "ProgramLogic/Program_Merge.h"
#include "Refraction/TabbedWindow.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Project/DPM.h"

#include <QApplication>

namespace Velmora {

TabbedWindowController& TabbedWindowController::singleton()
{
    static TabbedWindowController controller;
    return controller;
}

void TabbedWindowController::handle_open(const std::string& code, std::shared_ptr<DataStore> options)
{
    if (!options)
        return;
    const std::string name = options->value_get("Merge_Name", "ERROR");
    const std::string root = options->value_get("QuandorPath", "ERROR");
    // Must come before the window is built, since its constructor ends the whole process when the
    // merge cannot be opened.
    if (!DPM::merge_exists(root, name))
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<TabbedWindow*>(w);
        if (window && window->m_merge && window->m_merge->name() == name && window->m_merge->projectPath() == root) {
            // The result is ignored, so an unknown code still brings the window forward.
            window->handle_open(code, options);
            window->showNormal();
            window->raise();
            return;
        }
    }
    // Without a parent it is a top-level widget, which lets the scan above find it at the next
    // launch.
    auto* window = new TabbedWindow(options, false, nullptr);
    window->handle_open(code, options);
    window->showNormal();
    window->raise();
    window->resize(1300, 900);
}

} // namespace Velmora
