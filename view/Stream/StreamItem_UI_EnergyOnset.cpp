/*
 * Edits where energy-onset picks are read and written, the search window and the threshold
 * percentage. The two pick columns are handled by a pair of helpers, one that adds their rows and
 * one that stores their choice, while the remaining controls are handled here. Numbers are shown
 * as text but stored as limited doubles, in the store that is also given to Stream_EnergyOnset.
 */
#include "Stream/StreamItem_UI_EnergyOnset.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemPickChoice.h"
#include "Stream/Stream_EnergyOnset.h"

#include <QCheckBox>
#include <QLineEdit>

namespace Velmora {

StreamItem_UI_EnergyOnset::StreamItem_UI_EnergyOnset(std::shared_ptr<StreamSharedData> sharedData,
                                                     std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_EnergyOnset>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_EnergyOnset::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_EnergyOnset>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_EnergyOnset::updateWidgets()
{
}

void StreamItem_UI_EnergyOnset::getParametersFromWidgets()
{
    // This test also covers the two pick combos, which are null until editorWidget() has run.
    if (!m_editorWidget)
        return;
    putPickFromTo(*m_parameters, m_comboFrom, m_comboTo);
    // The numbers are checked here: no number gives the fallback, then the limits apply.
    m_parameters->value_putDouble("m_leWindowMin", Tools_Qt::getDoubleLimits(m_leWindowMin, -100, -200000, 200000));
    m_parameters->value_putDouble("m_leWindowMax", Tools_Qt::getDoubleLimits(m_leWindowMax, 100, -200000, 200000));
    // A percentage typed as 150 is stored as 99 and 0 as 1; text that is no number gives 30.
    m_parameters->value_putDouble("m_lePercent", Tools_Qt::getDoubleLimits(m_lePercent, 30, 1, 99));
    m_parameters->value_putBool("m_chkUseHilbert", m_chkUseHilbert->isChecked());
}

QWidget* StreamItem_UI_EnergyOnset::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 4, 4);
    // Nothing else here sets m_comboFrom and m_comboTo, so this call has to fill both before
    // putPickFromTo() can use them. The fields below start at row 2, which leaves rows 0 and 1 to
    // the pick columns.
    addPickFromToRows(grid, m_sharedData, *m_parameters, this, m_comboFrom, m_comboTo);
    auto text = [this](const char* key, const char* defaultText) {
        return Utf8::toQt(m_parameters->value_get(key, defaultText));
    };
    m_leWindowMin = grid->addLabelLineEdit("Window min (ms)", text("m_leWindowMin", "-100"), 2, this,
                                           SLOT(handleEditor()));
    m_leWindowMax = grid->addLabelLineEdit("Window max (ms)", text("m_leWindowMax", "100"), 3, this,
                                           SLOT(handleEditor()));
    m_lePercent = grid->addLabelLineEdit("Percent maximum", text("m_lePercent", "30"), 4, this, SLOT(handleEditor()));
    // This switch goes into the form rather than the grid, so it stands below the numbered rows
    // and takes none of them.
    m_chkUseHilbert = form->addCheckBox("Use Hilbert transform - slower", 0, this, SLOT(handleEditor()));
    m_chkUseHilbert->setChecked(m_parameters->value_getBool("m_chkUseHilbert", false));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_EnergyOnset::className()
{
    return "StreamItem_UI_EnergyOnset";
}

} // namespace Velmora
