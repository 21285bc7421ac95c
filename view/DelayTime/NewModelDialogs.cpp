/*
 * Runs the modal dialog around NewDTModelWidget, checks the name while the dialog is still open,
 * then checks the grid and creates the model after it closes. A bad name can thus be corrected in
 * place, while a later failure shows a message over the caller's window and returns an empty name.
 */
#include "DelayTime/NewModelDialogs.h"

#include "DelayTime/NewDTModelWidget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/CleanName.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

namespace Velmora {

namespace {
const char* const kTitle = "Cannot create new model";
}

std::string NewModelDialogs::create_delaytime(QWidget* parent, std::shared_ptr<Program_Merge> merge)
{
    if (!merge)
        return std::string();
    auto* content = new NewDTModelWidget(merge);
    content->setMinimumWidth(1000);
    WidgetDialog dialog(nullptr, "Create new delay time model", content, 1000, 800);
    // The name becomes a folder: it must be one plain path element, not taken. A refused name
    // keeps the dialog open with every field as typed.
    dialog.m_acceptCheck = [&dialog, content, merge] {
        const std::string typed = clean(Utf8::toStd(content->m_name->text()));
        std::string refusal = modelNameRefusal(typed);
        // The folder is looked up only for a name that passed modelNameRefusal, so a refused one
        // is not joined to a path here.
        if (refusal.empty() && QuandorFileSystem::singleton().path_exists(merge->path_sub("DelayTime") + "/" + typed))
            refusal = "Model " + typed + " already exists";
        if (refusal.empty())
            return true;
        QMessageBox::critical(&dialog, kTitle, Utf8::toQt(refusal));
        return false;
    };
    dialog.exec();
    if (!dialog.m_accepted)
        return std::string();

    const std::string name = clean(Utf8::toStd(content->m_name->text()));
    // Fits the extents to the final field values, so the validity test below judges the grid about
    // to be created, before any folder exists.
    content->reloadPlot();
    if (!content->m_extents->valid()) {
        QMessageBox::critical(parent, kTitle, "No live shots or stations in the merge");
        return std::string();
    }
    const std::string folder = merge->path_sub("DelayTime") + "/" + name;
    // Read before createNewModel, which makes this folder itself; asked afterwards, it could not
    // tell a taken name from another failure.
    const bool existed = QuandorFileSystem::singleton().path_exists(folder);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool created = content->createNewModel();
    QApplication::restoreOverrideCursor();
    if (!created) {
        QMessageBox::critical(parent, kTitle,
                              existed ? Utf8::toQt("Model " + name + " already exists")
                                      : QString("Model could not be created"));
        return std::string();
    }
    return name;
}

} // namespace Velmora
