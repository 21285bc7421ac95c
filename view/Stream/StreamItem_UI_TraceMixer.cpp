/*
 * Builds the trace mixer form and moves its values between the controls and the parameter store,
 * which the Stream_TraceMixer item also receives. editorWidget() builds the form once from stored
 * values; after that, getParametersFromWidgets() copies every control back under the same keys.
 * The control pointers stay null until the build reaches them, so m_building blocks write-backs
 * until the last control is filled. Texts are stored as typed, while the two combos are stored as
 * the numbers they stand for, not as their indexes.
 */
#include "Stream/StreamItem_UI_TraceMixer.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemChoice.h"
#include "Stream/Stream_TraceMixer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace Velmora {

StreamItem_UI_TraceMixer::StreamItem_UI_TraceMixer(std::shared_ptr<StreamSharedData> sharedData,
                                                   std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_building = true;
    // The constructor arguments have been moved into the base by now, so the item must be given
    // the members; it then shares this form's store.
    m_item = std::make_shared<Stream_TraceMixer>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_TraceMixer::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_TraceMixer>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_TraceMixer::updateWidgets()
{
}

void StreamItem_UI_TraceMixer::getParametersFromWidgets()
{
    // During the build m_editorWidget can already be set while later fields, such as m_cmbLoops,
    // are still null, so both conditions are needed before any control is read.
    if (!m_editorWidget || m_building)
        return;
    DataStore& store = *m_parameters;
    store.value_put("m_leCorrMinTime", Utf8::toStd(m_leCorrMinTime->text()));
    store.value_put("m_leCorrMaxTime", Utf8::toStd(m_leCorrMaxTime->text()));
    store.value_put("m_leNoiseWindow", Utf8::toStd(m_leNoiseWindow->text()));
    store.value_put("m_leSpikeLevel", Utf8::toStd(m_leSpikeLevel->text()));
    store.value_put("m_leCorrShift", Utf8::toStd(m_leCorrShift->text()));
    // First value and step must match the selectChoiceValue() call in editorWidget(): the third
    // entry, index 2, is stored as 3 + 2 * 2 = 7. The loops combo starts at 1 with single steps,
    // so its index 0 is stored as 1.
    store.value_putInt32("m_cmbCount", choiceValue(m_cmbCount, 3, 2));
    store.value_putInt32("m_cmbLoops", choiceValue(m_cmbLoops, 1));
    store.value_putBool("m_chkFreqDespike", m_chkFreqDespike->isChecked());
}

QWidget* StreamItem_UI_TraceMixer::editorWidget()
{
    if (m_editorWidget) {
        m_building = false;
        return m_editorWidget;
    }
    BoxLayoutWidget* form = newEditorWidget();
    DataStore& store = *m_parameters;
    form->addColorLabel("", 0, Qt::AlignLeft | Qt::AlignVCenter)
        ->setTextRed("NOTE - apply moveout (trend, tomo, etc) before calling");
    form->addSpacing(20);
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    // Fields made through this helper show the stored text unchanged, without a range, unlike the
    // noise window and the despike ratio.
    auto text = [&](const char* label, const char* key, const char* defaultText, int row) {
        return grid->addLabelLineEdit(label, Utf8::toQt(store.value_get(key, defaultText)), row, this,
                                      SLOT(handleEditor()));
    };
    m_leCorrMinTime = text("Correlation window, min time", "m_leCorrMinTime", "-300", 0);
    m_leCorrMaxTime = text("Correlation window, max time", "m_leCorrMaxTime", "300", 1);
    m_leCorrShift = text("Max correlation shift", "m_leCorrShift", "40", 2);
    m_leNoiseWindow = grid->addLabelLineEdit("Noise window (ms)", "", 3, this, SLOT(handleEditor()));
    m_leNoiseWindow->setText(QString::number(store.value_getDouble_Range("m_leNoiseWindow", 100, 40, 400), 'g', 6));

    m_cmbCount = grid->addLabelCombo("Number of traces in stack", 4, this, SLOT(handleCombo(int)));
    // Gives nine odd counts, 3, 5 and so on up to 19. The entries must exist before a stored count
    // can be selected.
    for (int traces = 3; traces <= 19; traces += 2)
        m_cmbCount->addItem(QString("%1 traces").arg(traces));
    // Entry i stands for 2i + 3 traces.
    selectChoiceValue(m_cmbCount, store.value_getInt32("m_cmbCount", 3), 3, 2);

    const bool despike = store.value_getBool("m_chkFreqDespike", false);
    const double spike = store.value_getDouble_Range("m_leSpikeLevel", 0.3, 0.01, 0.99);
    m_chkFreqDespike = grid->addCheckBox("Apply frequency despike", 5, 1, this, SLOT(handleEditor()));
    m_chkFreqDespike->setChecked(despike);
    m_leSpikeLevel = grid->addLabelLineEdit("Despike ratio", QString::number(spike, 'g', 6), 6, this, SLOT(handleEditor()));

    m_cmbLoops = grid->addLabelCombo("Number of loops", 7, this, SLOT(handleCombo(int)));
    m_cmbLoops->addItems({"1 loop", "2 loops", "3 loops", "4 loops", "5 loops"});
    selectChoiceValue(m_cmbLoops, store.value_getInt32("m_cmbLoops", 1), 1);

    form->addSpacing(20);
    form->addStretch(10);
    // Cleared last, when all eight control pointers are set, so a write-back from here on finds a
    // complete form.
    m_building = false;
    return m_editorWidget;
}

std::string StreamItem_UI_TraceMixer::className()
{
    return "StreamItem_UI_TraceMixer";
}

// The index can be ignored because getParametersFromWidgets() reads the current choice from the
// combos themselves.
void StreamItem_UI_TraceMixer::handleCombo(int)
{
    handleEditor();
}

} // namespace Velmora
