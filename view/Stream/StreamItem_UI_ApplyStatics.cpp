/*
 * Lets the user choose the model, column and tables that the statics operator reads, through one
 * composite column widget. Building the form runs from the general to the particular: project,
 * type, model, column, then tables, since each lookup depends on lists prepared before it. The
 * widget's selectionChanged() is connected last; after that each change goes through
 * handleEditor(), which writes the whole selection to the store.
 */
#include "Stream/StreamItem_UI_ApplyStatics.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Model_ColumnWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemKeptValue.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_ApplyStatics.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace Velmora {

namespace {

// Selects the entry equal to the text ignoring case, when the list holds it, without a signal.
void selectQuietly(QComboBox* list, const std::string& text)
{
    const int index = list->findText(Utf8::toQt(text), Qt::MatchFixedString);
    // With no match the current selection stays as it is, so a stored name that no longer exists
    // does not clear the list.
    if (index < 0)
        return;
    // Handlers connected to the list do not run either, so a caller that depends on them has to
    // call them itself.
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(index);
}

// The values are the positions of the entries in m_tables and are used directly as list indexes,
// so they must follow the order of that list.
enum Tables { BothTables = 0, ShotTable = 1, StationTable = 2 };

} // namespace

StreamItem_UI_ApplyStatics::StreamItem_UI_ApplyStatics(std::shared_ptr<StreamSharedData> sharedData,
                                                       std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_ApplyStatics>(m_sharedData, m_parameters);
}

// The copy works on the same shared data but on the store it is given, so editing it leaves this
// editor's parameters alone unless both were given the same store.
std::shared_ptr<StreamItem_UI> StreamItem_UI_ApplyStatics::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_ApplyStatics>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_ApplyStatics::updateWidgets()
{
}

void StreamItem_UI_ApplyStatics::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    // Without a project (or with a model folder gone) the lists are empty: the stored choice stays.
    putShownOrKeep(*m_parameters, "Model", m_modelColumn->m_modelName, m_modelColumn->m_models->count() > 0);
    putShownOrKeep(*m_parameters, "Column", Utf8::toStd(m_modelColumn->m_columns->currentText()),
                   m_modelColumn->m_columns->count() > 0);
    m_parameters->value_putInt32("Type", m_modelColumn->m_modelType->currentIndex());
    // One list position becomes two switches: index 1 stores useShot true and useStation false,
    // index 0 stores both as true. With nothing selected the index is -1 and both become false.
    const int tables = m_modelColumn->m_tables->currentIndex();
    m_parameters->value_putBool("useShot", tables == BothTables || tables == ShotTable);
    m_parameters->value_putBool("useStation", tables == BothTables || tables == StationTable);
}

QWidget* StreamItem_UI_ApplyStatics::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    m_modelColumn = new Model_ColumnWidget("Select column from model database");
    m_modelColumn->setPrefix("Statics");
    form->addWidget(m_modelColumn, 0);

    bool withProject = false;
    // An open project takes precedence over the one named in the store. m_sharedData needs no
    // test, since the base constructor replaces a null pointer.
    if (m_sharedData->m_merge) {
        m_modelColumn->m_projectName = m_sharedData->m_merge->name();
        m_modelColumn->m_projectPath = m_sharedData->m_merge->path();
        withProject = true;
    } else {
        const std::string project = m_parameters->value_get("Project", "");
        const std::string path = m_parameters->value_get("Path", "");
        if (!project.empty()) {
            // As the operator reads them: the folder under "Project", the name under "Path".
            m_modelColumn->m_projectPath = project;
            m_modelColumn->m_projectName = path;
            withProject = true;
        }
    }
    // Has to come before the selections below, which can pick only entries already in the lists.
    if (withProject)
        m_modelColumn->handleProjectName();

    const int type = m_parameters->value_getInt32_Range("Type", 0, 0, m_modelColumn->m_modelType->count() - 1);
    m_modelColumn->m_modelType->setCurrentIndex(type);
    selectQuietly(m_modelColumn->m_models, m_parameters->value_get("Model", ""));
    // The model was selected with signals blocked, so the handler is called by hand here, before
    // the column is looked up.
    m_modelColumn->handleModelList();
    selectQuietly(m_modelColumn->m_columns, m_parameters->value_get("Column", ""));

    const bool useStation = m_parameters->value_getBool("useStation", true);
    const bool useShot = m_parameters->value_getBool("useShot", true);
    // Reverses the mapping in getParametersFromWidgets(). If both switches are stored as false no
    // branch applies, and the list keeps its initial entry.
    if (useShot && useStation)
        m_modelColumn->m_tables->setCurrentIndex(BothTables);
    else if (useShot)
        m_modelColumn->m_tables->setCurrentIndex(ShotTable);
    else if (useStation)
        m_modelColumn->m_tables->setCurrentIndex(StationTable);

    // Connected only now, so building the form writes nothing back.
    connect(m_modelColumn, SIGNAL(selectionChanged()), this, SLOT(handleEditor()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_ApplyStatics::className()
{
    return "StreamItem_UI_ApplyStatics";
}

} // namespace Velmora
