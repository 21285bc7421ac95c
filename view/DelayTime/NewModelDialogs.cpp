#include "DelayTime/NewModelDialogs.h"

#include "DelayTime/NewDTModelWidget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Grids/GridExtents.h"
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
    dialog.exec();
    if (!dialog.m_accepted)
        return std::string();

    const std::string name = clean(Utf8::toStd(content->m_name->text()));
    // The name becomes a folder: it must be one plain path element.
    if (name.size() < 2 || !QuandorFileSystem::name_valid(name)) {
        QMessageBox::critical(parent, kTitle, "Model name not valid");
        return std::string();
    }
    content->reloadPlot();
    if (!content->m_extents->valid()) {
        QMessageBox::critical(parent, kTitle, "No live shots or stations in the merge");
        return std::string();
    }
    const std::string folder = merge->path_sub("DelayTime") + "/" + name;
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
