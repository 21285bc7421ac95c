/*
 * Shows a run of traces from the shared SEG-Y reader as a plot, a table of raw values and a
 * cepstrum. Data passes through three stages: reloadGather() reads the raw gather, processGather()
 * runs a copy of it through the processing stream, and loadPlot() draws the result. A change in
 * the controls re-enters at the latest stage that covers it, so a display change neither reads the
 * file nor repeats the processing. m_rawGather and m_displayGather carry the state between stages,
 * and both are null until a load succeeds.
 */
#include "Segy/SegyWidget_GatherView.h"

#include "Segy/SegyGatherPlot.h"
#include "Shared/Utf8.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/AxisLockWidget.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/CepstrumWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace Velmora {

SegyWidget_GatherView::SegyWidget_GatherView(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> map)
    : m_segy(std::move(segy)), m_dictionary(std::move(map))
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* left = new QTabWidget;
    auto* right = new QTabWidget;
    splitter->addWidget(left);
    splitter->addWidget(right);
    // Extra width goes to the plot side: the options side has stretch 0 and keeps its size when
    // the window grows.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    addTab(splitter, "Seismic viewer");
    m_rawTable = new SimpleTableWidget;
    addTab(m_rawTable, "Raw seismic values");

    auto* options = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* grid = options->addGridLayoutWidget(0, 3, 3);
    m_firstTraceEdit = grid->addLabelLineEdit("First trace", "1", 0, this, SLOT(reloadGather()));
    m_traceCountEdit = grid->addLabelLineEdit("Trace count", "200", 1, this, SLOT(reloadGather()));
    grid->addPushButton("Reload data", 2, 1, this, SLOT(reloadGather()));
    m_lockWidget = new AxisLockWidget("Lock time axis");
    connect(m_lockWidget, &AxisLockWidget::lockChanged, this, &SegyWidget_GatherView::handleLockChanged);
    options->addWidget(m_lockWidget, 0);
    options->addSpacing(30);
    options->addPushButton("Export sample numpy file", 0, this, SLOT(export_numpy()));
    options->addStretch(10);
    left->addTab(options, "Options");

    m_streamEditor = new StreamEditorWidget;
    // The file name is set before the changed signal is connected. A signal sent from here would
    // otherwise reach processGather(), and through it clear(), before m_plot has been built.
    m_streamEditor->setFileName(QuandorAppData::singleton().fileName_Stream("SegyViewer"));
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &SegyWidget_GatherView::handleStreamEditor);
    left->addTab(m_streamEditor, "Processing");
    m_displayWidget = new GatherDisplayWidget(true);
    connect(m_displayWidget, &GatherDisplayWidget::changed, this, &SegyWidget_GatherView::handleDisplay);
    left->addTab(m_displayWidget, "Display");

    // The header widgets passed here are kept in members because loadPlot() hands the same ones to
    // prepare() for each new gather.
    m_plot = SegyGatherPlot::build(m_plotHeader, m_textHeaders);
    right->addTab(m_plot, "Gather");
    m_cepstrum = new CepstrumWidget(this);
    right->addTab(m_cepstrum, "Cepstrum analysis");
}

SegyWidget_GatherView::~SegyWidget_GatherView() = default;

// The two limits may be typed in either order: a minimum of 3000 and a maximum of 0 still give the
// range 0 to 3000. The final unzoom() comes after the viewport has its new limits.
void SegyWidget_GatherView::handleLockChanged()
{
    const double maximum = Tools_Qt::getDoubleLimits(m_lockWidget->m_max, 0, -1e20, 1e20);
    const double minimum = Tools_Qt::getDoubleLimits(m_lockWidget->m_min, 0, -1e20, 1e20);
    m_plot->m_viewport->m_ZoomY = m_lockWidget->m_lock->isChecked();
    m_plot->m_viewport->m_ZoomYMin = std::min(minimum, maximum);
    m_plot->m_viewport->m_ZoomYMax = std::max(minimum, maximum);
    m_plot->unzoom();
}

// Drops the raw gather as well as the drawn one, so a later change in the processing tab finds
// nothing to process and leaves the view empty.
void SegyWidget_GatherView::clear()
{
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearUIH();
    m_plot->unzoom();
    m_displayGather.reset();
    m_rawGather.reset();
}

// Starts again from the stored raw gather, so editing the stream does not read the file again.
void SegyWidget_GatherView::handleStreamEditor()
{
    processGather();
}

void SegyWidget_GatherView::handleDisplay()
{
    loadPlot();
}

void SegyWidget_GatherView::reloadGather()
{
    // Clearing comes before the file check, so traces of an earlier file do not stay on screen
    // when the present one cannot be used.
    clear();
    if (!m_segy->fileOkay())
        return;
    const int64_t traces = m_segy->traceCount();
    std::cout << "SegyWidget_GatherView::reloadGather() traces " << traces << std::endl;
    // The first trace stays at most 100 before the end, and never below the file's first.
    const int upper = static_cast<int>(std::clamp<int64_t>(traces - 100, 1, 2000000000));
    // With 1000 traces the largest first trace is 900; with 60 the difference is negative and the
    // limit becomes 1. The clamp is done in 64 bits, so a huge trace count cannot overflow the
    // cast to int.
    const int first = Tools_Qt::getIntLimits(m_firstTraceEdit, 1, 1, upper);
    const int count = Tools_Qt::getIntLimits(m_traceCountEdit, 200, 5, 5000);

    auto raw = Gather::instance();
    ElapsedTimer timer;
    // The field counts from 1 and the reader from 0, hence first - 1. Near the end of the file
    // count may ask for more traces than are left, so the code below uses raw->traceCount() and
    // not count.
    m_segy->sequentialEnsemble(raw, m_dictionary, true, true, first - 1, count, false);
    timer.milli("SegyWidget_GatherView::reloadGather() sequentialEnsemble");
    m_rawGather = raw;
    m_rawTable->setTable(raw->table_rawSeismic(), true, true);
    // Done on the raw gather before processGather() clones it, so what it sets is there for each
    // later run of the stream.
    Tools_Gather::computeOffsetAndAzimuth(raw, false);
    // Trace 0 exists only if something was read; an empty gather skips the cepstrum.
    if (raw->traceCount() > 0) {
        auto trace = raw->getTrace(0, false);
        m_cepstrum->insert_array(trace->m_samples, trace->m_sampleInterval);
    }
    std::cout << "SegyWidget_GatherView::reloadGather() read " << raw->traceCount() << " traces" << std::endl;
    processGather();
}

void SegyWidget_GatherView::processGather()
{
    if (!m_rawGather) {
        clear();
        return;
    }
    // The stream gets a clone so that m_rawGather stays as read. Without it, each edit of the
    // stream would work on data that had already been processed.
    m_displayGather = m_streamEditor->m_sequence->processGather(m_rawGather->clone());
    // The display widget must know the new gather before loadPlot() runs, since prepare() receives
    // both.
    m_displayWidget->setGather(m_displayGather);
    loadPlot();
}

// Draws m_displayGather with the present display settings. When prepare() returns null, for which
// a missing gather is the plain case, nothing is added to the plot.
void SegyWidget_GatherView::loadPlot()
{
    auto wiggles = SegyGatherPlot::prepare(m_plot, m_plotHeader, m_textHeaders, m_displayGather, m_displayWidget);
    if (!wiggles)
        return;
    m_plot->addRenderable_Base(wiggles, 0);
    m_plot->setScaleMethod(2);
    m_plot->unzoom();
}

// Writes the raw gather, not the processed one on screen. A cancelled dialog gives an empty name,
// which the size test catches together with names of one character, and nothing is written before
// a load has succeeded.
void SegyWidget_GatherView::export_numpy()
{
    const QString name = Tools_Path::instance()->getSaveFileName(nullptr, "numpy file name", "npy");
    if (name.size() <= 1 || !m_rawGather)
        return;
    Tools_Gather::export_numpy(m_rawGather, Utf8::toStd(name));
}

} // namespace Velmora
