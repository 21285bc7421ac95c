/*
 * Edits a delay-time moveout: which solution to use, which of its terms to apply, and the uphole
 * and water corrections. editorWidget creates the controls once, fills them from the store and
 * returns the same form afterwards; getParametersFromWidgets writes them all back. The key strings
 * are the link between the two, so each must be spelled alike in both methods, or a saved setting
 * would come back as its default.
 */
#include "Stream/StreamItem_UI_MoveoutDelayTime.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Stream/Stream_MoveoutDelayTime.h"

#include <QCheckBox>

namespace Velmora {

StreamItem_UI_MoveoutDelayTime::StreamItem_UI_MoveoutDelayTime(std::shared_ptr<StreamSharedData> sharedData,
                                                               std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    // The operator gets the same store that the form writes to. The arguments have been moved from
    // by now, hence the members.
    m_item = std::make_shared<Stream_MoveoutDelayTime>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_MoveoutDelayTime::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_MoveoutDelayTime>(m_sharedData, std::move(parameters));
}

// Nothing is refreshed here: the controls take their values from the store once, when the form is
// built.
void StreamItem_UI_MoveoutDelayTime::updateWidgets()
{
}

void StreamItem_UI_MoveoutDelayTime::getParametersFromWidgets()
{
    // All the control pointers below are null until the form has been built.
    if (!m_editorWidget)
        return;
    m_parameters->value_putBool("m_chkRemoveTraces", m_chkRemoveTraces->isChecked());
    m_parameters->value_putBool("m_chkApplyVel", m_chkApplyVel->isChecked());
    m_parameters->value_putBool("m_chkApplyShotDT", m_chkApplyShotDT->isChecked());
    m_parameters->value_putBool("m_chkApplyStationDT", m_chkApplyStationDT->isChecked());
    m_parameters->value_putBool("m_chkApplyAnis", m_chkApplyAnis->isChecked());
    // The row number is saved, not the method's name. Reordering the lists in editorWidget would
    // therefore change the meaning of values already stored.
    m_parameters->value_putInt32("m_cmbUphole", m_cmbUphole->currentIndex());
    m_parameters->value_putInt32("m_cmbWater", m_cmbWater->currentIndex());
    m_model.put(*m_parameters);
}

QWidget* StreamItem_UI_MoveoutDelayTime::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    m_model.build(form, StreamItemModelChoice::DelayTime, "Select delay time", *m_sharedData, *m_parameters,
                  WG::ModelName_DelayTime, this);
    m_chkRemoveTraces = form->addCheckBox("Remove traces not inside a branch", 0, this, SLOT(handleEditor()));
    m_chkApplyVel = form->addCheckBox("Apply velocity", 0, this, SLOT(handleEditor()));
    m_chkApplyShotDT = form->addCheckBox("Apply shot delay time", 0, this, SLOT(handleEditor()));
    m_chkApplyStationDT = form->addCheckBox("Apply station delay time", 0, this, SLOT(handleEditor()));
    m_chkApplyAnis = form->addCheckBox("Apply anisotropy (if computed)", 0, this, SLOT(handleEditor()));

    // The position in each list is the stored value: 0 is no correction, 1 is the uphole time here
    // or the vertical time for water, and 2 is the raypath correction.
    std::vector<std::string> uphole = {UpholeCorrection::Method_None, UpholeCorrection::Method_UpholeTime,
                                       UpholeCorrection::Method_RaypathCorrection};
    std::vector<std::string> water = {WaterBottomCorrection::Method_None, WaterBottomCorrection::Method_VerticalTime,
                                      WaterBottomCorrection::Method_RaypathCorrection};
    m_cmbUphole = new ComboStringList(uphole);
    form->addWidget(m_cmbUphole, 0);
    m_cmbWater = new ComboStringList(water);
    form->addWidget(m_cmbWater, 0);

    // With nothing stored, the velocity and both delay times are applied and traces outside a
    // branch are removed; only anisotropy starts off.
    m_chkRemoveTraces->setChecked(m_parameters->value_getBool("m_chkRemoveTraces", true));
    m_chkApplyVel->setChecked(m_parameters->value_getBool("m_chkApplyVel", true));
    m_chkApplyShotDT->setChecked(m_parameters->value_getBool("m_chkApplyShotDT", true));
    m_chkApplyStationDT->setChecked(m_parameters->value_getBool("m_chkApplyStationDT", true));
    m_chkApplyAnis->setChecked(m_parameters->value_getBool("m_chkApplyAnis", false));
    // The last two arguments are the limits 0 and 2, which match the three rows. A fourth method
    // would need the upper limit raised to 3.
    m_cmbUphole->setCurrentIndex(m_parameters->value_getInt32_Range("m_cmbUphole", 0, 0, 2));
    m_cmbWater->setCurrentIndex(m_parameters->value_getInt32_Range("m_cmbWater", 0, 0, 2));
    // Connected after the stored rows are selected, so that restoring them does not reach
    // handleEditor through these connections as if the user had made an edit.
    connect(m_cmbUphole, SIGNAL(currentChanged()), this, SLOT(handleEditor()));
    connect(m_cmbWater, SIGNAL(currentChanged()), this, SLOT(handleEditor()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_MoveoutDelayTime::className()
{
    return "StreamItem_UI_MoveoutDelayTime";
}

void StreamItem_UI_MoveoutDelayTime::reload()
{
}

} // namespace Velmora
