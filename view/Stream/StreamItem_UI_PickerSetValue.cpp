/*
 * Edits a fixed pick value and the offset and polygon limits for a Stream_PickerSetValue operator.
 * The form starts with its own initial contents, and showStoredValues() overlays what the
 * DataStore holds. Edits go through handleChange(), which sets m_edited and signals the change.
 * getParametersFromWidgets() collects the form in a temporary store and merges it key by key, with
 * m_edited telling whether the user has touched the form.
 */
#include "Stream/StreamItem_UI_PickerSetValue.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/OffsetRangeWidget_Grid.h"
#include "Shared/PolygonActionWidget_Grid.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemKeptValue.h"
#include "Stream/Stream_PickerSetValue.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace Velmora {

StreamItem_UI_PickerSetValue::StreamItem_UI_PickerSetValue(std::shared_ptr<StreamSharedData> sharedData,
                                                           std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_PickerSetValue>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_PickerSetValue::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_PickerSetValue>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_PickerSetValue::updateWidgets()
{
}

void StreamItem_UI_PickerSetValue::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    // The two limit controls write their keys themselves; a value the user has not touched stays.
    auto shown = DataStore::instance();
    m_polygonAction->prepTree(shown);
    m_offsetRange->prepTree(shown);
    shown->value_put("Value", Utf8::toStd(m_leValue->text()));
    // Only the listed keys are merged, so a key that prepTree() writes but setValueKeys() lacks
    // would never reach m_parameters. One edit marks the whole form: m_edited applies to all the
    // keys, not just to the control touched.
    for (const std::string& key : setValueKeys())
        putShownOrKeep(*m_parameters, key, shown->value_get(key), m_edited);
}

QWidget* StreamItem_UI_PickerSetValue::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 4, 4);
    // -9999 is only the text shown while no "Value" is stored; showStoredValues() replaces it
    // otherwise.
    m_leValue = grid->addLabelLineEdit("Value", "-9999", 0, this, SLOT(handleChange()));
    m_offsetRange = new OffsetRangeWidget_Grid(grid, 1);
    m_offsetRange->setParent(grid);
    m_polygonAction = new PolygonActionWidget_Grid(grid, 4);
    m_polygonAction->setParent(grid);
    showStoredValues();
    // Connected after showStoredValues(), so a changed() raised by these two widgets while loading
    // does not set m_edited.
    connect(m_offsetRange, SIGNAL(changed()), this, SLOT(handleChange()));
    connect(m_polygonAction, SIGNAL(changed()), this, SLOT(handleChange()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_PickerSetValue::className()
{
    return "StreamItem_UI_PickerSetValue";
}

const std::vector<std::string>& StreamItem_UI_PickerSetValue::setValueKeys()
{
    static const std::vector<std::string> keys = {WG::Polygon_ShotMethod, WG::Polygon_StationMethod,
                                                  WG::Polygon_CdpMethod,  WG::Offset_Method,
                                                  WG::MinOffset,          WG::MaxOffset,
                                                  "Value"};
    return keys;
}

// Shows what the store holds without recording anything: the form reads no defaults.
void StreamItem_UI_PickerSetValue::showStoredValues()
{
    DataStore& store = *m_parameters;
    if (store.value_exists("Value"))
        m_leValue->setText(Utf8::toQt(store.value_get("Value")));
    auto choose = [&store](QComboBox* list, const std::string& key) {
        if (!store.value_exists(key))
            return;
        const int index = store.value_getInt32(key, 0);
        // A stored index outside the list leaves the control's initial choice. With 3 entries, 0
        // to 2 are accepted, 3 and -1 are not.
        if (index < 0 || index >= list->count())
            return;
        const QSignalBlocker blocker(list);
        list->setCurrentIndex(index);
    };
    choose(m_polygonAction->m_shot, WG::Polygon_ShotMethod);
    choose(m_polygonAction->m_station, WG::Polygon_StationMethod);
    choose(m_polygonAction->m_cdp, WG::Polygon_CdpMethod);
    choose(m_offsetRange->m_method, WG::Offset_Method);
    // The signals blocked in choose() reach no slot, so the limit fields are enabled by hand.
    // Entry 0 disables both; a later entry enables them.
    const bool limits = m_offsetRange->m_method->currentIndex() > 0;
    m_offsetRange->m_min->setEnabled(limits);
    m_offsetRange->m_max->setEnabled(limits);
    if (store.value_exists(WG::MinOffset))
        m_offsetRange->m_min->setText(Utf8::toQt(store.value_get(WG::MinOffset)));
    if (store.value_exists(WG::MaxOffset))
        m_offsetRange->m_max->setText(Utf8::toQt(store.value_get(WG::MaxOffset)));
}

void StreamItem_UI_PickerSetValue::handleChange()
{
    // Set before the signal: a directly connected receiver may call getParametersFromWidgets()
    // during the emit, and would otherwise still see the first edit as untouched.
    m_edited = true;
    emit parametersModified();
}

} // namespace Velmora
