/*
 * Connects the settings for correlating neighbouring traces with a form and with the
 * Stream_ComputeCorrelations item, which is given the same DataStore. The form is built once from
 * that store, and getParametersFromWidgets() writes the trace count, window, shift and scaling
 * switch back. A building flag separates index changes made by the code from those made by the
 * user.
 */
#include "Stream/StreamItem_UI_ComputeCorrelations.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemChoice.h"
#include "Stream/Stream_ComputeCorrelations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace Velmora {

StreamItem_UI_ComputeCorrelations::StreamItem_UI_ComputeCorrelations(std::shared_ptr<StreamSharedData> sharedData,
                                                                     std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_ComputeCorrelations>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_ComputeCorrelations::clone(std::shared_ptr<DataStore> parameters)
{
    // The new editor uses the same shared data but works on the store it is given. Its control
    // pointers start as null, so it builds a form of its own when asked.
    return std::make_shared<StreamItem_UI_ComputeCorrelations>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_ComputeCorrelations::updateWidgets()
{
}

void StreamItem_UI_ComputeCorrelations::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    DataStore& store = *m_parameters;
    store.value_putBool("m_chkScaleTraces", m_chkScaleTraces->isChecked());
    store.value_putInt32("m_cmbTraceCount", choiceValue(m_cmbTraceCount, 1));
    // Both times go into the store as the text that was typed, with no number check at this point.
    store.value_put("m_leTimeWindow", Utf8::toStd(m_leTimeWindow->text()));
    store.value_put("m_leMaxShift", Utf8::toStd(m_leMaxShift->text()));
}

QWidget* StreamItem_UI_ComputeCorrelations::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    m_building = true;
    BoxLayoutWidget* form = newEditorWidget();
    DataStore& store = *m_parameters;
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    m_cmbTraceCount = grid->addLabelCombo("Trace count", 0, this, SLOT(handleCombo(int)));
    m_leTimeWindow = grid->addLabelLineEdit("Correlation window (ms)",
                                            Utf8::toQt(store.value_get("m_leTimeWindow", "80")), 1, this,
                                            SLOT(handleEditor()));
    m_leMaxShift = grid->addLabelLineEdit("Maximum shift (ms)",
                                          Utf8::toQt(store.value_get("m_leMaxShift", "16")), 2, this,
                                          SLOT(handleEditor()));
    // m_chkScaleTraces is still null here, and getParametersFromWidgets() tests only
    // m_editorWidget before using it. m_building keeps index changes made during the filling from
    // going on to handleEditor().
    fillTraceCountChoice(m_cmbTraceCount, store);
    m_chkScaleTraces = form->addCheckBox("Scale trace amplitudes using corrections", 0, this, SLOT(handleEditor()));
    m_chkScaleTraces->setChecked(store.value_getBool("m_chkScaleTraces", false));
    form->addStretch(10);
    m_building = false;
    return m_editorWidget;
}

std::string StreamItem_UI_ComputeCorrelations::className()
{
    return "StreamItem_UI_ComputeCorrelations";
}

void StreamItem_UI_ComputeCorrelations::handleCombo(int)
{
    // The index is dropped because choiceValue() is given the combo itself when the settings are
    // written back.
    if (!m_building)
        handleEditor();
}

} // namespace Velmora
