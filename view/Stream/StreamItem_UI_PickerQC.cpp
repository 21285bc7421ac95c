/*
 * Edits the options of a Stream_PickerQC operator: the pick version to test, short and long window
 * lengths, an output header name, a kill switch and an STA/LTA cutoff. editorWidget() builds the
 * controls once with values from the DataStore, and getParametersFromWidgets() writes them back
 * under the same keys. The pick combo box reports through handleEditor(), while the text fields,
 * the check box and the slider emit parametersModified().
 */
#include "Stream/StreamItem_UI_PickerQC.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemPickChoice.h"
#include "Stream/Stream_PickerQC.h"

#include <QCheckBox>
#include <QLineEdit>

namespace Velmora {

StreamItem_UI_PickerQC::StreamItem_UI_PickerQC(std::shared_ptr<StreamSharedData> sharedData,
                                               std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    // Built from the base members, since the moved-from arguments are null. Editor and operator
    // are given one store object.
    m_item = std::make_shared<Stream_PickerQC>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_PickerQC::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_PickerQC>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_PickerQC::updateWidgets()
{
}

void StreamItem_UI_PickerQC::getParametersFromWidgets()
{
    // Before the form exists the control pointers are null, so the store is left as it is.
    if (!m_editorWidget)
        return;
    m_parameters->value_put("m_leWindowSTA", Utf8::toStd(m_leWindowSTA->text()));
    m_parameters->value_put("m_leWindowLTA", Utf8::toStd(m_leWindowLTA->text()));
    m_parameters->value_put("m_leHeaderName", Utf8::toStd(m_leHeaderName->text()));
    m_parameters->value_put("m_comboName", choiceText(m_comboName));
    m_parameters->value_putBool("m_chkKill", m_chkKill->isChecked());
    m_parameters->value_putDouble("m_sliderCutoff", m_sliderCutoff->value());
}

QWidget* StreamItem_UI_PickerQC::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutGroupBox* group = form->addGridLayoutGroupBox("STA/LTA", 0, 3, 3);
    m_comboName = addPickChoiceRow(group, "Pick version", 0, m_sharedData, *m_parameters,
                                   "m_comboName", "Pick_User", this, SLOT(handleEditor()));
    // With nothing stored under these keys the fields show 50, 200 and STA_LTA, and the next write
    // back stores those texts.
    const QString sta = Utf8::toQt(m_parameters->value_get("m_leWindowSTA", "50"));
    const QString lta = Utf8::toQt(m_parameters->value_get("m_leWindowLTA", "200"));
    const QString header = Utf8::toQt(m_parameters->value_get("m_leHeaderName", "STA_LTA"));
    m_leWindowSTA = group->addLabelLineEdit("Short window (ms)", sta, 1, this, SLOT(handleEdit()));
    m_leWindowLTA = group->addLabelLineEdit("Long window (ms)", lta, 2, this, SLOT(handleEdit()));
    m_leHeaderName = group->addLabelLineEdit("Output header name", header, 3, this, SLOT(handleEdit()));
    m_chkKill = group->addCheckBox("Kill picks", 4, 1, this, SLOT(handleEdit()));
    m_chkKill->setChecked(m_parameters->value_getBool("m_chkKill", false));
    m_sliderCutoff = new SliderParameter_Double("STA/LTA cutoff", 2, 0.5, 4);
    // Set before the connect below, so that loading the stored cutoff does not emit
    // parametersModified() as if the user had moved the slider.
    m_sliderCutoff->setValue(m_parameters->value_getDouble("m_sliderCutoff", 2));
    form->addWidget(m_sliderCutoff, 0);
    connect(m_sliderCutoff, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_PickerQC::className()
{
    return "StreamItem_UI_PickerQC";
}

void StreamItem_UI_PickerQC::handleEdit()
{
    emit parametersModified();
}

void StreamItem_UI_PickerQC::handleSlider(QWidget*)
{
    // The sender is not needed, as a write back reads every control of the form.
    emit parametersModified();
}

} // namespace Velmora
