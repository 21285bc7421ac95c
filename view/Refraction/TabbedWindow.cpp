#include "Refraction/TabbedWindow.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/PlaceholderContent.h"

namespace Velmora {

TabbedWindow::TabbedWindow(std::shared_ptr<DataStore> options, bool splitView, QWidget* parent)
    : QMainWindow(parent)
    , m_options(options ? options : DataStore::instance())
    , m_mergeName(m_options->value_get(WG::Merge_Name, "ERROR"))
    , m_quandorPath(m_options->value_get(WG::QuandorPath, "ERROR"))
    , m_splitView(splitView)
{
    setCentralWidget(placeholderContent("Refraction project window",
        {{"Merge_Name", QString::fromStdString(m_mergeName)},
         {"QuandorPath", QString::fromStdString(m_quandorPath)}}));
}

} // namespace Velmora
