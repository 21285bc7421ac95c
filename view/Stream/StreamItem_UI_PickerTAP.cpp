/*
 * Edits the options of a Stream_PickerTAP operator: a threshold slider on top and three tabs for
 * general options, moveout limits and outlier edits. editorWidget() builds all tabs at once from
 * the DataStore, so getParametersFromWidgets() can read every control whichever tab is in front.
 * Combo boxes report through handleEditor(); sliders, check boxes and text fields emit
 * parametersModified(). Keys such as m_leFanMinVel are spelled out in both methods, and the two
 * spellings must stay the same.
 */
#include "Stream/StreamItem_UI_PickerTAP.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemPickChoice.h"
#include "Stream/Stream_PickerTAP.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora {

StreamItem_UI_PickerTAP::StreamItem_UI_PickerTAP(std::shared_ptr<StreamSharedData> sharedData,
                                                 std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    // The arguments are null after the moves, so the base members are passed on. They give the
    // operator the store this editor writes to.
    m_item = std::make_shared<Stream_PickerTAP>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_PickerTAP::clone(std::shared_ptr<DataStore> parameters)
{
    // The clone uses the same shared data but works on the store passed in, and starts without a
    // form of its own.
    return std::make_shared<StreamItem_UI_PickerTAP>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_PickerTAP::updateWidgets()
{
}

void StreamItem_UI_PickerTAP::getParametersFromWidgets()
{
    // The dereferences below need a built form, as every control pointer is set in editorWidget().
    if (!m_editorWidget)
        return;
    m_parameters->value_put("PickEvent", choiceText(m_comboEvent));
    m_parameters->value_put("Pick", choiceText(m_comboPick));
    // The double h belongs to the stored key. It has to match the spelling editorWidget() reads,
    // or the saved threshold would not be found.
    m_parameters->value_putDouble("Threshhold", m_sliderThreshold->value());
    m_parameters->value_putDouble("m_sliderCutoff", m_sliderCutoff->value());
    m_parameters->value_putBool("m_chkSTALTA", m_chkSTALTA->isChecked());
    m_parameters->value_put("m_leShortWindow", Utf8::toStd(m_leShortWindow->text()));
    m_parameters->value_put("m_leLongWindow", Utf8::toStd(m_leLongWindow->text()));
    m_parameters->value_putBool("m_chkVelFan", m_chkVelFan->isChecked());
    // Written even when the fan check box is off, so the velocities are still there when the user
    // turns it on again.
    m_parameters->value_put("m_leFanMinVel", Utf8::toStd(m_leFanMinVel->text()));
    m_parameters->value_put("m_leFanMaxVel", Utf8::toStd(m_leFanMaxVel->text()));
    m_parameters->value_putBool("m_chkOutliers", m_chkOutliers->isChecked());
    m_parameters->value_put("m_leOutlierDT", Utf8::toStd(m_leOutlierDT->text()));
    m_parameters->value_put("m_leOutlierLoops", Utf8::toStd(m_leOutlierLoops->text()));
    m_parameters->value_putBool("m_chkKillOutliers", m_chkKillOutliers->isChecked());
    m_parameters->value_put("m_leOutlierKillDT", Utf8::toStd(m_leOutlierKillDT->text()));
}

QWidget* StreamItem_UI_PickerTAP::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    auto text = [this](const char* key, const char* defaultText) {
        return Utf8::toQt(m_parameters->value_get(key, defaultText));
    };
    // Returns the box so that a control can be created, loaded and assigned in one expression. A
    // key with no stored value leaves the box unticked.
    auto check = [this](QCheckBox* box, const char* key) {
        box->setChecked(m_parameters->value_getBool(key, false));
        return box;
    };
    // One string serves all the check boxes and text fields. Qt resolves it by name at run time,
    // so it must follow a rename of handleHeaders().
    const char* headers = SLOT(handleHeaders());
    form->addColorLabel("", 0, Qt::AlignCenter)
        ->setTextRed("Suggestion - consider using options on Outlier edit page");
    m_sliderThreshold = new SliderParameter_Double("Threshhold (percent)", 50, 1, 99.9);
    // Loaded before the connect, so that only later moves call handleSlider().
    m_sliderThreshold->setValue(m_parameters->value_getDouble_Range("Threshhold", 50, 1, 99));
    form->addWidget(m_sliderThreshold, 0);
    connect(m_sliderThreshold, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));

    m_tabs = new QTabWidget();
    // The page has no parent yet; addTab() below hands it to the tab widget, which then owns it.
    // The same goes for the two other pages.
    auto* options = new BoxLayoutWidget(new QVBoxLayout(), 2, 2);
    GridLayoutWidget* grid = options->addGridLayoutWidget(0, 4, 4);
    m_comboEvent = addPickEventRow(grid, "Pick event", 0, {"Peak", "Trough"}, *m_parameters, default_pick_event(), this,
                                   SLOT(handleEditor()));
    m_comboPick = addPickChoiceRow(grid, "Pick name", 1, m_sharedData, *m_parameters, "Pick",
                                   "Pick_Threshhold", this, SLOT(handleEditor()));
    GroupBoxLayoutWidget* noisy = options->addGroupBox(0, "Reject picks on noisy traces", new QVBoxLayout(), 3, 3);
    m_chkSTALTA = check(noisy->addCheckBox("Reject picks using STA/LTA criteria", 0, this, headers), "m_chkSTALTA");
    GridLayoutWidget* noisyGrid = noisy->addGridLayoutWidget(0, 4, 4);
    m_leShortWindow = noisyGrid->addLabelLineEdit("Short term window (ms)", text("m_leShortWindow", "40"), 0, this,
                                                  headers);
    m_leLongWindow = noisyGrid->addLabelLineEdit("Long term window (ms)", text("m_leLongWindow", "100"), 1, this,
                                                 headers);
    m_sliderCutoff = new SliderParameter_Double("STA/LTA cutoff", 2, 1, 6);
    m_sliderCutoff->setValue(m_parameters->value_getDouble_Range("m_sliderCutoff", 2, 1, 8));
    noisy->addWidget(m_sliderCutoff, 0);
    connect(m_sliderCutoff, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    options->addStretch(10);

    auto* moveout = new BoxLayoutWidget(new QVBoxLayout(), 2, 2);
    GroupBoxLayoutWidget* fan = moveout->addGroupBox(0, "Reject picks using velocity fan", new QVBoxLayout(), 3, 3);
    fan->addLabel("This option is useful if no moveout is applied", 0, Qt::AlignLeft);
    m_chkVelFan = check(fan->addCheckBox("Reject picks using velocity fan", 0, this, headers), "m_chkVelFan");
    GridLayoutWidget* fanGrid = fan->addGridLayoutWidget(0, 4, 4);
    m_leFanMinVel = fanGrid->addLabelLineEdit("Minimum velocity", text("m_leFanMinVel", "1000"), 0, this, headers);
    m_leFanMaxVel = fanGrid->addLabelLineEdit("Maximum velocity", text("m_leFanMaxVel", "22000"), 1, this, headers);
    moveout->addStretch(10);

    auto* outliers = new BoxLayoutWidget(new QVBoxLayout(), 2, 2);
    outliers->addColorLabel("", 0, Qt::AlignCenter)->setTextRed("These options require one of the moveout trend options");
    outliers->addSpacing(20);
    m_chkOutliers = check(outliers->addCheckBox("Attempt to repair outlying picks", 0, this, headers), "m_chkOutliers");
    GridLayoutWidget* repair = outliers->addGridLayoutWidget(0, 4, 4);
    // The default here is 40, while StreamItem_UI_OutlierFix uses 15 for the same key, so forms
    // opened on an empty store show different times in the two editors.
    m_leOutlierDT = repair->addLabelLineEdit("Pick time change(ms)", text("m_leOutlierDT", "40"), 0, this, headers);
    m_leOutlierLoops = repair->addLabelLineEdit("Loop count", text("m_leOutlierLoops", "1"), 1, this, headers);
    outliers->addSpacing(20);
    // Repair and kill have separate switches and separate limits, so either can be ticked alone.
    m_chkKillOutliers = check(outliers->addCheckBox("Kill outlying picks", 0, this, headers), "m_chkKillOutliers");
    GridLayoutWidget* kill = outliers->addGridLayoutWidget(0, 4, 4);
    m_leOutlierKillDT = kill->addLabelLineEdit("Outlier kill radius(ms)", text("m_leOutlierKillDT", "200"), 0, this,
                                               headers);
    outliers->addStretch(10);

    m_tabs->addTab(options, "Options");
    m_tabs->addTab(moveout, "Moveout limitations");
    m_tabs->addTab(outliers, "Outlier edits");
    form->addWidget(m_tabs, 0);
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_PickerTAP::className()
{
    return "StreamItem_UI_PickerTAP";
}

void StreamItem_UI_PickerTAP::handleSlider(QWidget*)
{
    // The slider passed in goes unused, since getParametersFromWidgets() reads both sliders
    // anyway.
    emit parametersModified();
}

void StreamItem_UI_PickerTAP::handleHeaders()
{
    emit parametersModified();
}

} // namespace Velmora
