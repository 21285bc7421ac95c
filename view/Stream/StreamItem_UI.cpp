/*
 * Gives the stream item editors their common base: a usable shared data object and store, a form
 * created on demand, and one route for changes. A derived editor's control triggers
 * handleEditor(), which has the derived class fill the store and then announces the change.
 */
#include "Stream/StreamItem_UI.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/BoxLayoutWidget.h"
#include "Gather/GatherDictionary.h"
#include "ProgramLogic/Program_Merge.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamSharedData.h"

#include <QVBoxLayout>

namespace Velmora {

StreamItem_UI::StreamItem_UI(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : QObject(nullptr), m_parameters(std::move(parameters)), m_sharedData(std::move(sharedData))
{
    // After this check derived constructors and forms can use m_sharedData without testing it for
    // null.
    if (!m_sharedData) {
        Errors::handle("Invalid flow", __LINE__, __FILE__);
        m_sharedData = std::make_shared<StreamSharedData>();
    }
    if (!m_parameters)
        m_parameters = DataStore::instance();
}

StreamItem_UI::~StreamItem_UI()
{
    if (m_editorWidget) {
        m_editorWidget->setParent(nullptr);
        delete m_editorWidget;
        m_editorWidget = nullptr;
    }
    m_headerDictionary.reset();
    m_sharedData.reset();
    m_parameters.reset();
    m_item.reset();
}

void StreamItem_UI::clearEditorWidgetParent()
{
    // Qt deletes child widgets with their parent, so a form left inside a destroyed container
    // would leave m_editorWidget dangling.
    if (m_editorWidget)
        m_editorWidget->setParent(nullptr);
}

std::string StreamItem_UI::default_pick_event()
{
    if (m_item && m_item->m_shared && m_item->m_shared->m_merge && m_item->m_shared->m_merge->m_description)
        return m_item->m_shared->m_merge->m_description->value_get("PickEvent", "Peak");
    return "Peak";
}

void StreamItem_UI::handleEditor()
{
    // The store is filled before the signal, so a listener that runs the operator reads the new
    // values.
    getParametersFromWidgets();
    emit parametersModified();
}

void StreamItem_UI::handleEditorWidget(QWidget*)
{
    handleEditor();
}

BoxLayoutWidget* StreamItem_UI::newEditorWidget()
{
    m_editorWidget = new BoxLayoutWidget(new QVBoxLayout(), 2, 2);
    return m_editorWidget;
}

} // namespace Velmora
