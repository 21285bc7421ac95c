/*
 * Lets a user edit the settings of a brute stack and keeps them in the DataStore that is also
 * handed to the Stream_BruteStack item. editorWidget() builds the form from the stored settings
 * when it is first asked for, and getParametersFromWidgets() carries the controls back under the
 * same keys. The trace count combo reports through handleCombo(), which stays quiet while the form
 * is being built.
 */
#include "Stream/StreamItem_UI_BruteStack.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemChoice.h"
#include "Stream/Stream_BruteStack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace Velmora {

StreamItem_UI_BruteStack::StreamItem_UI_BruteStack(std::shared_ptr<StreamSharedData> sharedData,
                                                   std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    // The arguments were moved on to the base class and may be empty by now, so the item has to be
    // made from the members.
    m_item = std::make_shared<Stream_BruteStack>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_BruteStack::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_BruteStack>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_BruteStack::updateWidgets()
{
}

void StreamItem_UI_BruteStack::getParametersFromWidgets()
{
    // Before the form is built the control pointers are null, and the stored settings must stay as
    // they are.
    if (!m_editorWidget)
        return;
    DataStore& store = *m_parameters;
    store.value_putBool("m_chkApplyNoise", m_chkApplyNoise->isChecked());
    store.value_putInt32("m_cmbTraceCount", choiceValue(m_cmbTraceCount, 1));
    store.value_put("m_leNoiseTimeWindow", Utf8::toStd(m_leNoiseTimeWindow->text()));
    store.value_put("m_leMinTime", Utf8::toStd(m_leMinTime->text()));
    store.value_put("m_leMaxTime", Utf8::toStd(m_leMaxTime->text()));
}

QWidget* StreamItem_UI_BruteStack::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    // Filling the combo further down can change its index and so call handleCombo(). The flag must
    // be up before the combo is connected and may come down only after fillTraceCountChoice().
    m_building = true;
    BoxLayoutWidget* form = newEditorWidget();
    DataStore& store = *m_parameters;
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    m_cmbTraceCount = grid->addLabelCombo("Trace count", 0, this, SLOT(handleCombo(int)));
    auto text = [&](const char* label, const char* key, const char* defaultText, int row) {
        return grid->addLabelLineEdit(label, Utf8::toQt(store.value_get(key, defaultText)), row, this,
                                      SLOT(handleEditor()));
    };
    m_leMinTime = text("Minimum time (ms)", "m_leMinTime", "-300", 1);
    m_leMaxTime = text("Maximum time (ms)", "m_leMaxTime", "300", 2);
    m_chkApplyNoise = grid->addCheckBox("Weight using noise", 3, 1, this, SLOT(handleEditor()));
    m_leNoiseTimeWindow = text("Noise window (ms)", "m_leNoiseTimeWindow", "300", 4);
    m_chkApplyNoise->setChecked(store.value_getBool("m_chkApplyNoise", false));
    fillTraceCountChoice(m_cmbTraceCount, store);
    form->addStretch(10);
    m_building = false;
    return m_editorWidget;
}

std::string StreamItem_UI_BruteStack::className()
{
    return "StreamItem_UI_BruteStack";
}

void StreamItem_UI_BruteStack::handleCombo(int)
{
    if (!m_building)
        handleEditor();
}

} // namespace Velmora
