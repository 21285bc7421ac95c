/*
 * Provides a two-page form for the two-dimensional FFT filter and keeps its settings in the store
 * handed to Stream_Filter_FFT_2D. editorWidget() first reads the settings with their ranges, then
 * creates the controls from those values and connects them. Text fields and switches report
 * straight to handleEditor(), while sliders go through handleSlider() because their signal carries
 * a widget. getParametersFromWidgets() collects both pages in one pass, whichever page is in
 * front.
 */
#include "Stream/StreamItem_UI_FFT_2D.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Utf8.h"
#include "Stream/Stream_Filter_FFT_2D.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora {

StreamItem_UI_FFT_2D::StreamItem_UI_FFT_2D(std::shared_ptr<StreamSharedData> sharedData,
                                           std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_Filter_FFT_2D>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_FFT_2D::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_FFT_2D>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_FFT_2D::updateWidgets()
{
}

void StreamItem_UI_FFT_2D::getParametersFromWidgets()
{
    // The pointers for both pages are filled by the same call of editorWidget(), so one test is
    // enough for the nine controls.
    if (!m_editorWidget)
        return;
    DataStore& store = *m_parameters;
    store.value_putDouble("m_slider_1", m_slider1->value());
    store.value_putDouble("m_slider_2", m_slider2->value());
    store.value_putBool("m_chkIgnoreNoisyTraces", m_chkIgnoreNoisyTraces->isChecked());
    store.value_putDouble("m_slider_level", m_sliderLevel->value());
    store.value_putDouble("m_slider_window", m_sliderWindow->value());
    // The start time, the length and the despike ratio are stored as typed. Their ranges come into
    // play when editorWidget() reads the keys again, so other readers of the store have to expect
    // any text here.
    store.value_put("m_leWindowStartTime", Utf8::toStd(m_leWindowStartTime->text()));
    store.value_put("m_leWindowLength", Utf8::toStd(m_leWindowLength->text()));
    store.value_putBool("m_chkFreqDespike", m_chkFreqDespike->isChecked());
    store.value_put("m_leSpikeLevel", Utf8::toStd(m_leSpikeLevel->text()));
}

QWidget* StreamItem_UI_FFT_2D::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    DataStore& store = *m_parameters;
    // After the key come the default and the two limits: a start time defaults to -300 and is
    // asked for between -1000 and 0. Reading the settings before any control exists means the form
    // starts from one consistent set of values.
    const double start = store.value_getDouble_Range("m_leWindowStartTime", -300, -1000, 0);
    const double length = store.value_getDouble_Range("m_leWindowLength", 800, 200, 2000);
    const double cutoff1 = store.value_getDouble_Range("m_slider_1", 0.2, 0.01, 0.49);
    const double cutoff2 = store.value_getDouble_Range("m_slider_2", 0.2, 0.01, 0.49);
    // The only switch of these forms that starts on.
    const bool interpolate = store.value_getBool("m_chkIgnoreNoisyTraces", true);
    const double level = store.value_getDouble_Range("m_slider_level", 0.3, 0.01, 0.99);
    const double window = store.value_getDouble_Range("m_slider_window", 200, 50, 500);
    const bool despike = store.value_getBool("m_chkFreqDespike", false);
    const double spike = store.value_getDouble_Range("m_leSpikeLevel", 0.3, 0.01, 0.99);

    // The tab widget and its pages are created without a parent. addTab() makes the tab widget the
    // owner of a page, and the tab widget itself is placed in the form only at the end, so leaving
    // out either step would leak widgets that are never shown.
    auto* tabs = new QTabWidget();
    auto* analysis = new BoxLayoutWidget(new QVBoxLayout(), 2, 2);
    analysis->addColorLabel("<font color=red>This option requires moveout!!!</font>", 0, Qt::AlignCenter);
    analysis->addSpacing(30);
    GridLayoutWidget* grid = analysis->addGridLayoutWidget(0, 3, 3);
    // Format 'g' with 6 digits drops trailing zeros, so -300.0 is shown as "-300" and 0.3 as
    // "0.3".
    m_leWindowStartTime = grid->addLabelLineEdit("Window start time (ms)", QString::number(start, 'g', 6), 0, this,
                                                 SLOT(handleEditor()));
    m_leWindowLength = grid->addLabelLineEdit("Analysis window length (ms)", QString::number(length, 'g', 6), 1, this,
                                              SLOT(handleEditor()));
    analysis->addSpacing(30);
    // The start value goes in through the constructor, before the connection is made, so setting
    // it cannot trigger handleSlider(). The limits passed here repeat those used when the value
    // was read; change them in both places.
    auto slider = [this](BoxLayoutWidget* page, const char* title, double value, double min, double max) {
        auto* s = new SliderParameter_Double(title, value, min, max);
        page->addWidget(s, 0);
        // These string-based connections are matched at run time. Renaming handleSlider() or
        // changing its parameter without changing this text still compiles, but the slider would
        // no longer report its changes.
        connect(s, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
        return s;
    };
    m_slider1 = slider(analysis, "Wavenumber cutoff, trace axis", cutoff1, 0.01, 0.49);
    m_slider2 = slider(analysis, "Wavenumber cutoff, time axis", cutoff2, 0.01, 0.49);
    analysis->addStretch(10);
    tabs->addTab(analysis, "Analysis window, FFT cutoff");

    auto* noise = new BoxLayoutWidget(new QVBoxLayout(), 2, 2);
    m_chkFreqDespike = noise->addCheckBox("Apply frequency despiking", 0, this, SLOT(handleEditor()));
    m_chkFreqDespike->setChecked(despike);
    GridLayoutWidget* despikeGrid = noise->addGridLayoutWidget(0, 3, 3);
    m_leSpikeLevel =
        despikeGrid->addLabelLineEdit("Despike ratio", QString::number(spike, 'g', 6), 0, this, SLOT(handleEditor()));
    noise->addSpacing(20);
    m_chkIgnoreNoisyTraces = noise->addCheckBox("Interpolate noisy traces", 0, this, SLOT(handleEditor()));
    m_chkIgnoreNoisyTraces->setChecked(interpolate);
    m_sliderLevel = slider(noise, "Noise cutoff, between 0 and 1", level, 0.01, 0.99);
    m_sliderWindow = slider(noise, "Noise computation window, ms", window, 50, 500);
    noise->addStretch(10);
    tabs->addTab(noise, "Noise options");

    form->addWidget(tabs, 10);
    return m_editorWidget;
}

std::string StreamItem_UI_FFT_2D::className()
{
    return "StreamItem_UI_FFT_2D";
}

void StreamItem_UI_FFT_2D::handleSlider(QWidget*)
{
    // The sender is not needed, because every slider is read again when the settings are
    // collected.
    handleEditor();
}

} // namespace Velmora
