/*
 * Keeps its own copies of a merge name and data root, and on a button press puts both into a data
 * store that travels with the request to start the refraction project program.
 */
#include "Project/MergeLauncherWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tools_Qt.h"

#include <QVBoxLayout>

namespace Velmora {

MergeLauncherWidget::MergeLauncherWidget(const std::string& mergeName, const std::string& dataRoot, QWidget* parent)
    : BoxLayoutWidget(parent), m_mergeName(mergeName), m_dataRoot(dataRoot)
{
    setBoxLayout(new QVBoxLayout, 3, 3);
    // SLOT names the method as text, so renaming it still compiles but leaves the button
    // unconnected.
    addPushButton("Launch merge manager window", 0, this, SLOT(launch_merge_display()));
}

void MergeLauncherWidget::launch_merge_display()
{
    auto store = DataStore::instance();
    store->value_put(WG::Merge_Name, m_mergeName);
    store->value_put(WG::QuandorPath, m_dataRoot);
    Tools_Qt::execute_GUI(WG::LCRefractionProject, store);
}

} // namespace Velmora
