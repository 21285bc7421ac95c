#include "SWI/SWI_MainWIndow.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/PlaceholderContent.h"

namespace Velmora {

SWI_MainWIndow::SWI_MainWIndow(std::shared_ptr<DataStore> options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(options ? options : DataStore::instance())
    , m_mergeName(m_options->value_get(WG::Merge_Name, "ERROR"))
    , m_quandorPath(m_options->value_get(WG::QuandorPath, "ERROR"))
    , m_modelName(m_options->value_get(WG::ModelName_SWI, "ERROR"))
{
    setCentralWidget(placeholderContent("Surface-wave main window",
        {{"Merge_Name", QString::fromStdString(m_mergeName)},
         {"QuandorPath", QString::fromStdString(m_quandorPath)},
         {"ModelName_SWI", QString::fromStdString(m_modelName)}}));
}

} // namespace Velmora
