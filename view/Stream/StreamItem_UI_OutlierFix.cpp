/*
 * Edits the options of a Stream_OutlierFix operator: pick event, pick name, time change, loop
 * count and an optional kill radius. editorWidget() builds the form once from the DataStore, and
 * getParametersFromWidgets() writes the controls back to it. The two combo boxes report through
 * handleEditor(), the other controls through handleHeaders().
 */
#include "Stream/StreamItem_UI_OutlierFix.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemPickChoice.h"
#include "Stream/Stream_OutlierFix.h"

#include <QCheckBox>
#include <QLineEdit>

namespace Velmora {

StreamItem_UI_OutlierFix::StreamItem_UI_OutlierFix(std::shared_ptr<StreamSharedData> sharedData,
                                                   std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    // The constructor arguments are null after the moves above, so the operator must be made from
    // the base members.
    m_item = std::make_shared<Stream_OutlierFix>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_OutlierFix::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_OutlierFix>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_OutlierFix::updateWidgets()
{
}

void StreamItem_UI_OutlierFix::getParametersFromWidgets()
{
    // The control pointers are set only while the form is built. Without a form there is nothing
    // to read, and the store keeps its values.
    if (!m_editorWidget)
        return;
    m_parameters->value_put("PickEvent", choiceText(m_comboEvent));
    m_parameters->value_put("Pick", choiceText(m_comboPick));
    // Numbers are stored as typed text without parsing, so an emptied field is stored as an empty
    // string.
    m_parameters->value_put("m_leOutlierDT", Utf8::toStd(m_leOutlierDT->text()));
    m_parameters->value_put("m_leOutlierLoops", Utf8::toStd(m_leOutlierLoops->text()));
    m_parameters->value_putBool("m_chkKillOutliers", m_chkKillOutliers->isChecked());
    m_parameters->value_put("m_leOutlierKillDT", Utf8::toStd(m_leOutlierKillDT->text()));
}

QWidget* StreamItem_UI_OutlierFix::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    auto text = [this](const char* key, const char* defaultText) {
        return Utf8::toQt(m_parameters->value_get(key, defaultText));
    };
    // SLOT() yields a string that Qt matches at run time. Renaming handleHeaders() without
    // changing it here still compiles, but the controls would no longer report.
    const char* headers = SLOT(handleHeaders());
    form->addColorLabel("", 0, Qt::AlignCenter)->setTextRed("Moveout required");
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    m_comboEvent = addPickEventRow(grid, "Pick event", 0, {"Peak", "Trough"}, *m_parameters, default_pick_event(), this,
                                   SLOT(handleEditor()));
    m_comboPick = addPickChoiceRow(grid, "Pick name", 1, m_sharedData, *m_parameters, "Pick",
                                   "Pick_Threshhold", this, SLOT(handleEditor()));
    m_leOutlierDT = grid->addLabelLineEdit("Pick time change(ms)", text("m_leOutlierDT", "15"), 2, this, headers);
    m_leOutlierLoops = grid->addLabelLineEdit("Loop count", text("m_leOutlierLoops", "1"), 3, this, headers);
    m_chkKillOutliers = grid->addCheckBox("Kill outliers", 4, 1, this, headers);
    m_chkKillOutliers->setChecked(m_parameters->value_getBool("m_chkKillOutliers", false));
    m_leOutlierKillDT = grid->addLabelLineEdit("Outlier kill radius(ms)", text("m_leOutlierKillDT", "200"), 5, this,
                                               headers);
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_OutlierFix::className()
{
    return "StreamItem_UI_OutlierFix";
}

void StreamItem_UI_OutlierFix::handleHeaders()
{
    emit parametersModified();
}

} // namespace Velmora
