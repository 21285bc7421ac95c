/*
 * Analyses the samples of the drawn trace nearest to the chosen point and redraws the plots from
 * them. recompute() drives it all: findNearest() picks the trace, setTime() turns the display time
 * into a sample position, and the chosen window is cut into m_window. Copies of that window feed
 * the FFT and two sine estimators. m_estimator keeps its first fit for the table and the curves,
 * while m_iterated is run repeatedly on its own residual for the energy-ratio points.
 */
#include "Shared/FrequencyWidget.h"

#include "Gather/DominantFrequency_V2.h"
#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_FFT_1D.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora {

namespace {

const QString MustUse = "<font color=red>Must use (Time Window) and (Hot Key) options</font>";

// A copy of the first n values, so that an estimator never works on the shown window itself.
std::shared_ptr<Array_Float_1D> copyOf(const std::shared_ptr<Array_Float_1D>& a, uint64_t n)
{
    auto copy = Array_Float_1D::instance(n);
    copy->insertArray(n, a->m_data, true);
    return copy;
}

// Plots values against their sample index. It stops at the shorter of n and the array length, and
// a null array gives a curve without points.
std::shared_ptr<PR_Points> curve(const std::shared_ptr<Array_Float_1D>& values, int64_t n, const QColor& colour,
                                 int width)
{
    auto points = PR_Points::instance();
    points->m_drawMarkers = false;
    points->m_drawLines = true;
    points->m_pen = QPen(colour);
    points->m_pen.setWidth(width);
    for (int64_t i = 0; i < n && values && uint64_t(i) < values->m_length; ++i)
        points->m_points.emplace_back(double(i), values->m_data[i]);
    return points;
}

} // namespace

FrequencyWidget::FrequencyWidget(QWidget* parent)
    : BoxLayoutWidget(parent), m_fft(FFT_1D::instance()), m_estimator(DominantFrequency_V2::instance()),
      m_iterated(DominantFrequency_V2::instance()), m_window(Array_Float_1D::instance(10))
{
    m_estimator->m_verbose = false;
    m_iterated->m_verbose = false;
    setBoxLayout(new QVBoxLayout, 3, 3);

    GridLayoutGroupBox* selection = addGridLayoutGroupBox("Trace selection", 0, 3, 3);
    m_trackMouse = selection->addRadioButton("Track mouse movement", 0, 0, nullptr, nullptr);
    m_useHotKey = selection->addRadioButton("Use hot key", 0, 1, nullptr, nullptr);
    m_useHotKey->setChecked(true);

    GridLayoutGroupBox* window = addGridLayoutGroupBox("Time window selection", 0, 3, 3);
    m_entireTrace = window->addRadioButton("Use entire trace", 0, 0, this, SLOT(recompute()));
    m_useWindow = window->addRadioButton("Use time window", 1, 0, this, SLOT(recompute()));
    m_useWindow->setChecked(true);
    m_windowEdit = window->addLabelLineEdit("Analysis time window (ms)", "400", 2, this, SLOT(recompute()));
    m_maxFrequencyEdit = window->addLabelLineEdit("Maximum display frequency", "70", 3, this, SLOT(recompute()));

    m_spectrumPlot = new Painter_CompositeWidget(nullptr, false, false, 0);
    m_spectrumPlot->setColorVisible(false);
    addWidget(m_spectrumPlot, 10);

    m_tabs = new QTabWidget;
    addWidget(m_tabs, 10);
    m_ratioPlot = new Painter_CompositeWidget(nullptr, false, false, 0);
    m_ratioPlot->setColorVisible(false);
    m_tabs->addTab(m_ratioPlot, "Dominant frequencies");

    auto* signal = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    signal->addColorLabel(MustUse, 0, Qt::AlignLeft);
    m_table = new SimpleTableWidget;
    signal->addWidget(m_table, 10);
    m_tabs->addTab(signal, "Dominant signal");

    auto* curves = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    curves->addColorLabel(MustUse, 0, Qt::AlignLeft);
    curves->addColorLabel("<font color=blue>RED=input  BLACK=best fit  GREEN=(input - best fit)</font>", 0,
                          Qt::AlignLeft);
    m_signalPlot = new Painter_CompositeWidget(nullptr, false, false, 0);
    m_signalPlot->setColorVisible(false);
    curves->addWidget(m_signalPlot, 10);
    m_tabs->addTab(curves, "Signal plots");
}

FrequencyWidget::~FrequencyWidget() = default;

// The table and the curves are refreshed only for a hot-key window; in the other modes both fill
// methods return early and leave the last result on show.
bool FrequencyWidget::signalsWanted() const
{
    return m_useWindow->isChecked() && m_useHotKey->isChecked();
}

double FrequencyWidget::maxFrequency()
{
    return Tools_Qt::getDoubleLimits(m_maxFrequencyEdit, 70, 5, 240);
}

// Clears the old result first, so with no gather or no drawn trace m_trace stays null and
// m_nearestIndex -9999; callers must test m_trace.
void FrequencyWidget::findNearest()
{
    m_trace.reset();
    m_nearestIndex = -9999;
    if (!m_gather)
        return;
    // This start value is not compared: the null m_trace lets the first drawn trace in, whatever
    // its distance.
    double best = 0;
    for (int i = 0; i < m_gather->traceCount(); ++i) {
        auto t = m_gather->getTrace(i, false);
        if (!t || !t->m_drawn)
            continue;
        const double distance = std::abs(t->m_worldX - m_x);
        // Strictly closer only: of equal distances the first in gather order stays.
        if (!m_trace || distance < best) {
            m_trace = t;
            m_nearestIndex = i;
            best = distance;
        }
    }
}

void FrequencyWidget::setTime()
{
    if (!m_trace)
        return;
    // The shift is taken off the display time to get a time on the trace itself. With m_y 1000, a
    // shift of 20, a first time of 0 and an interval of 4, the trace time is 980 and the sample
    // position 245. The interval must not be 0, which recompute() checks beforehand.
    m_traceTime = m_y - m_trace->m_timeShift;
    m_samplePosition = (m_traceTime - m_trace->getInitialTime0()) / m_trace->m_sampleInterval;
}

void FrequencyWidget::preparePlot(Painter_CompositeWidget* plot, bool horizontalLines, bool verticalLines,
                                  const QString& horizontalTitle, const QString& verticalTitle)
{
    plot->setAxisTitles(horizontalTitle, verticalTitle);
    plot->m_painter->clearRenderables_Base();
    plot->clearRenderables_Overlay();
    plot->addRenderable_Overlay(PR_AxisLines::instance(horizontalLines, verticalLines), 0);
    plot->setScaleMethod(1);
}

void FrequencyWidget::recompute()
{
    // Done ahead of the early return, so the edit follows the radio buttons even when there is no
    // trace.
    m_windowEdit->setEnabled(m_useWindow->isChecked());
    findNearest();
    if (!m_trace || !m_trace->m_samples || m_trace->m_sampleInterval <= 0)
        return;
    setTime();

    const int n = static_cast<int>(m_trace->m_samples->m_length);
    const double dt = m_trace->m_sampleInterval;
    int start = 0, m = n;
    if (m_useWindow->isChecked()) {
        const double w = Tools_Qt::getDoubleLimits(m_windowEdit, 200, 20, 2000);
        // Rounds the window to whole samples and caps it at the trace length: 400 ms at 4 ms gives
        // 100 samples.
        m = std::min(n, static_cast<int>(std::floor(w / dt + 0.5)));
        // Centres the window on the point, then moves it inside the trace without shortening it.
        // With 1000 samples and m at 100, position 30 gives -20 and so 0, and position 990 gives
        // 940 and so 900. As m is at most n, n - m is not negative.
        start = static_cast<int>(std::trunc(m_samplePosition - m / 2));
        start = std::max(0, start);
        start = std::min(n - m, start);
    }
    // An empty trace, or a window that rounds to zero samples, leaves the earlier plots in place.
    if (m <= 0)
        return;
    m_windowStart = start;
    m_windowLength = m;
    if (m_window->m_length != uint64_t(m))
        m_window = Array_Float_1D::instance(uint64_t(m));
    m_window->insertArray(uint64_t(m), m_trace->m_samples->m_data + start, true);

    m_estimator->computeDominantFrequency(copyOf(m_window, uint64_t(m)));
    // Both estimators start from the same window, but the loop below overwrites this one's
    // results, so the table and curves read the other.
    m_iterated->computeDominantFrequency(copyOf(m_window, uint64_t(m)));

    const double maxF = maxFrequency();
    m_fft->forward(copyOf(m_window, uint64_t(m)), 1);
    preparePlot(m_spectrumPlot, false, true, "Frequency", "Amplitude");
    m_spectrum = std::make_shared<PR_FFT_1D>();
    m_spectrum->m_fft = m_fft;
    m_spectrum->m_markerSize = 5;
    m_spectrum->m_sampleInterval = dt;
    m_spectrum->m_maxFrequency = maxF;
    m_spectrumPlot->addRenderable_Base(m_spectrum, 0);
    m_spectrumPlot->unzoom();

    // Each point describes the sine left after the earlier fits were taken away. A fit that
    // found nothing (a flat rest) keeps the previous fit's values, so it counts as no sine.
    m_ratioPoints.clear();
    for (int k = 0; k < 10; ++k) {
        const double residual = m_iterated->m_energyOutput;
        // The frequency is in radians per sample and the interval in ms: 0.7854 at 4 ms is 0.125
        // cycles per sample, or 0.125 / 0.004 = 31.25 Hz. A residual energy of 0 gives a ratio of
        // 0 instead of a division by zero.
        if (m_iterated->m_computed)
            m_ratioPoints.emplace_back(m_iterated->m_optimumFrequency / 6.28318 / (0.001 * dt),
                                       residual > 0 ? m_iterated->m_energySine / residual : 0.0);
        else
            m_ratioPoints.emplace_back(0.0, 0.0);
        // Feeds what is left after this sine into the next fit. It replaces the values just stored
        // as a point, so it has to stay last in the loop.
        m_iterated->computeDominantFrequency(copyOf(m_iterated->m_residual, uint64_t(m)));
    }
    preparePlot(m_ratioPlot, true, true, "Frequency", "Energy ratio");
    auto ratios = PR_Points::instance();
    ratios->m_drawLines = false;
    ratios->m_drawMarkers = true;
    ratios->m_markerSize = 9;
    ratios->m_markerColor = QColor(0, 0, 0);
    // The range ends at the same maximum as the spectrum, and the (0, 0) points of empty fits stay
    // inside it.
    ratios->m_fixedXRange = true;
    ratios->m_xMin = 0;
    ratios->m_xMax = maxF;
    ratios->m_points = m_ratioPoints;
    m_ratioPlot->addRenderable_Base(ratios, 0);
    m_ratioPlot->unzoom();

    fillTable();
    fillSignalPlots();
}

void FrequencyWidget::fillTable()
{
    if (!signalsWanted())
        return;
    // A negative count would turn into a huge unsigned number, hence the floor of 0.
    const auto n = static_cast<size_t>(std::max<int64_t>(0, m_estimator->m_sampleCount));
    auto table = Table::instance("sig", n);
    const auto input = static_cast<size_t>(table->column_index("Input", DataType::Float64));
    const auto sine = static_cast<size_t>(table->column_index("Best sine curve", DataType::Float64));
    const auto error = static_cast<size_t>(table->column_index("Error ", DataType::Float64));
    for (size_t i = 0; i < n; ++i) {
        table->putDouble(i, input, m_estimator->m_demeaned->m_data[i]);
        table->putDouble(i, sine, m_estimator->m_sine->m_data[i]);
        table->putDouble(i, error, m_estimator->m_residual->m_data[i]);
    }
    m_signalTable = table;
    m_table->setTable(table, true, true);
}

void FrequencyWidget::fillSignalPlots()
{
    if (!signalsWanted())
        return;
    const int64_t n = m_estimator->m_sampleCount;
    preparePlot(m_signalPlot, true, false, "Sample", "Amplitude");
    // The legend label above this plot names these colours, so change both together.
    m_signalPlot->addRenderable_Base(curve(m_estimator->m_demeaned, n, QColor(255, 0, 0), 2), 0);
    m_signalPlot->addRenderable_Base(curve(m_estimator->m_sine, n, QColor(0, 0, 0), 1), 0);
    m_signalPlot->addRenderable_Base(curve(m_estimator->m_residual, n, QColor(0, 255, 0), 2), 0);
    m_signalPlot->unzoom();
}

} // namespace Velmora
