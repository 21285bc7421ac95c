/*
 * Tests two ways of continuing a gather past its first and last trace. extrapolate() resamples the
 * data traces to one time grid, places them in m_traces between two runs of silent padding traces,
 * copies them to m_panel and hands over to fourier() or local_radon_max(). The first filters the
 * whole panel and rewrites the data traces as well; the second fills the padding traces one by one
 * from their neighbours. load_plot() then draws m_traces. The steps share m_ns, m_tmin and
 * m_padCount, which extrapolate() sets first.
 */
#include "Shared/ExtrapolationTestWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Numerics/FFT_2D.h"
#include "Shared/Tools_Qt.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace Velmora {

namespace {

const char* const kSource = "Shared/extrapolationtestwidget";
// The header that tells data traces (1) from padding traces (0).
const char* const kInterp = "Interp";

// Every padding trace starts silent.
std::shared_ptr<Array_Float_1D> silentTrace(int ns)
{
    auto trace = Array_Float_1D::instance(static_cast<uint64_t>(ns));
    trace->clear(0.0f);
    return trace;
}

// Array_Float_1D::get, inlined for the slant-stack scan that calls it (2H + 1) n times a sample.
inline float sampleAt(const float* data, uint64_t length, double position)
{
    bool inside = false;
    return Array_Float_1D::interpolated(data, length, position, inside);
}

} // namespace

ExtrapolationTestWidget::ExtrapolationTestWidget() : QSplitter(Qt::Horizontal), m_fft(std::make_shared<FFT_2D>())
{
    auto* left = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* grid = new GridLayoutWidget(3, 3);
    left->addWidget(grid, 0);
    left->addStretch(10);
    // extrapolate() takes index 0 as the Fourier method and any other as local radon, so the order
    // of these entries matters.
    std::vector<std::string> methods = {"Fourier", "Local radon"};
    m_method = grid->addLabelComboStringList("Method", 0, methods, this, SLOT(extrapolate()));
    grid->addLabel("  ", 1, 0, Qt::AlignLeft);
    m_fraction1 = grid->addLabelLineEdit("Fourier fraction #1", "0.4", 2, this, SLOT(extrapolate()));
    m_fraction2 = grid->addLabelLineEdit("Fourier fraction #2", "0.4", 3, this, SLOT(extrapolate()));
    m_noiseLimit = grid->addLabelLineEdit("Fourier noise limit", "0.4", 4, this, SLOT(extrapolate()));
    m_noiseWindow = grid->addLabelLineEdit("Fourier noise window", "40", 5, this, SLOT(extrapolate()));
    grid->addLabel("  ", 6, 0, Qt::AlignLeft);
    m_padding = grid->addLabelLineEdit("Padding (trace count)", "5", 7, this, SLOT(extrapolate()));
    m_minTime = grid->addLabelLineEdit("Minimum time", "-350", 8, this, SLOT(extrapolate()));
    m_sampleCount = grid->addLabelLineEdit("Sample count", "250", 9, this, SLOT(extrapolate()));
    m_corrTraces = grid->addLabelLineEdit("Corr traces", "3", 10, this, SLOT(extrapolate()));
    m_corrWindow = grid->addLabelLineEdit("Corr window (samples)", "9", 11, this, SLOT(extrapolate()));
    grid->addPushButton("Extrapolate", 12, 1, this, SLOT(extrapolate()));
    addWidget(left);

    m_plot = new Painter_CompositeWidget(nullptr, false, false, 1000);
    m_plot->setColorVisible(false);
    addWidget(m_plot);
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    // Cleared last: extrapolate() reads the fields and the plot, and returns at once while this
    // flag is set.
    m_building = false;
}

ExtrapolationTestWidget::~ExtrapolationTestWidget() = default;

void ExtrapolationTestWidget::setGather(std::shared_ptr<Gather> gather)
{
    m_gather = std::move(gather);
}

void ExtrapolationTestWidget::extrapolate()
{
    if (m_building)
        return;
    m_traces.clear();
    m_panel.reset();
    if (!m_gather || !m_gather->m_dictionary || !m_gather->m_dictionary->exists(WG::Trace, WG::Trend_Time))
        return;
    auto copy = m_gather->clone();

    const bool fourierMethod = m_method->currentIndex() == 0;
    m_tmin = static_cast<float>(Tools_Qt::getDoubleLimits(m_minTime, -300, -2000, 0));
    m_ns = Tools_Qt::getIntLimits(m_sampleCount, 200, 100, 1000);
    m_padCount = Tools_Qt::getIntLimits(m_padding, 5, 1, 50);
    const int noiseWindow = Tools_Qt::getIntLimits(m_noiseWindow, 40, 10, 200);
    const double noiseLimit = Tools_Qt::getDoubleLimits(m_noiseLimit, 0.4, 0.01, 1.0);
    const auto ns = static_cast<uint64_t>(m_ns);
    m_A = Array_Float_1D::instance(ns);
    m_B = Array_Float_1D::instance(ns);
    auto interpolator = CubicArrayInterpolator1D::instance();
    auto resampled = Array_Float_1D::instance(ns);
    const int n = copy->traceCount();
    // With 20 traces and a padding of 5 the panel has 30 rows: 0 to 4 and 25 to 29 are padding and
    // stay zero, 5 to 24 take the data. m_traces follows the same order, and both methods check
    // that the two sizes agree.
    m_panel = Array_Float_2D::instance(n + 2 * m_padCount, m_ns);
    m_panel->clear(0.0f);

    for (int k = 0; k < m_padCount; ++k)
        m_traces.push_back(silentTrace(m_ns));
    m_noisyCount = 0;
    Gather_Iterator it(copy);
    int row = m_padCount;
    while (it.next()) {
        const auto& trace = it.m_trace;
        interpolator->prepareInput(trace->m_samples, trace->getCurrentTime0(), trace->m_sampleInterval);
        interpolator->interpolate(resampled, m_tmin, SampleInterval);
        resampled->zeromean_normalize();
        resampled->scale_square(1000);
        // A noisy trace is silenced for the Fourier method but keeps its place, so rows and trace
        // positions still match.
        if (fourierMethod && resampled->noise(noiseWindow) > noiseLimit) {
            resampled->clear(0.0f);
            ++m_noisyCount;
        }
        // A copy is needed because the next trace is resampled into the same array.
        m_traces.push_back(resampled->clone());
        if (row < m_panel->m_length1)
            std::copy_n(resampled->m_data, m_ns, m_panel->m_data[row]);
        ++row;
    }
    std::cout << "ExtrapolationTestWidget::extrapolate() num_noisy " << m_noisyCount << std::endl;
    for (int k = 0; k < m_padCount; ++k)
        m_traces.push_back(silentTrace(m_ns));

    if (fourierMethod)
        fourier();
    else
        local_radon_max();
    // fourier() has already plotted after a full run; this call serves the radon method and the
    // return on a small panel.
    load_plot();
}

// Zeroes part of the panel's 2-D spectrum and transforms back. Dropping bins along the trace axis
// blends neighbouring rows, which carries data into the silent padding rows; the data rows change
// too.
void ExtrapolationTestWidget::fourier()
{
    if (!m_panel)
        return;
    Errors::ok(static_cast<size_t>(m_panel->m_length1) == m_traces.size(), "bad sizes", __LINE__, kSource);
    // The 2-D transform needs four points along each axis: a smaller panel keeps its traces.
    if (m_panel->m_length1 < 4 || m_panel->m_length2 < 4) {
        std::cout << "ExtrapolationTestWidget::fourier() " << m_panel->m_length1 << " x " << m_panel->m_length2
                  << " panel is too small for the 2-D transform, traces left unchanged" << std::endl;
        return;
    }
    ElapsedTimer timer;
    m_fft->forward(m_panel, 1);
    timer.milli("ExtrapolationTestWidget::fourier()", false);
    const int32_t L1 = m_fft->power1();
    const int32_t L2 = m_fft->power2();
    std::cout << "ExtrapolationTestWidget::fourier() L1 " << L1 << " L2 " << L2 << std::endl;

    auto real = m_fft->array(FFT_Strings::Real);
    auto imag = m_fft->array(FFT_Strings::Imag);
    const double f1 = Tools_Qt::getDoubleLimits(m_fraction1, 0.3, 0.05, 0.94);
    const double f2 = Tools_Qt::getDoubleLimits(m_fraction2, 0.3, 0.05, 0.94);
    // The halves mark the end of the positive bins. With L1 = 64 and a fraction of 0.4, h1 is 32
    // and 0.4 * 32 = 12.8 is cut to 12, so rows 12 to 32 are zeroed over the full width.
    const int32_t h1 = L1 / 2;
    const int32_t h2 = L2 / 2;
    // Only the upper part of the positive half of each axis; the mirrored half stays.
    for (int32_t i = static_cast<int32_t>(f1 * h1); i <= h1; ++i)
        for (int32_t j = 0; j < L2; ++j)
            real->m_data[i][j] = imag->m_data[i][j] = 0.0f;
    for (int32_t j = static_cast<int32_t>(f2 * h2); j <= h2; ++j)
        for (int32_t i = 0; i < L1; ++i)
            real->m_data[i][j] = imag->m_data[i][j] = 0.0f;
    real->m_rangeStale = imag->m_rangeStale = true;

    m_fft->inverse(m_panel);
    const size_t rows = std::min(m_traces.size(), static_cast<size_t>(m_panel->m_length1));
    for (size_t i = 0; i < rows; ++i)
        std::copy_n(m_panel->m_data[i], m_ns, m_traces[i]->m_data);
    load_plot();
}

// Fills the padding on both sides from windows of up to d neighbours on the data side. With 30
// traces, a padding of 5 and d = 3, trace 4 is built from 5, 6 and 7, trace 3 from 4, 5 and 6, and
// trace 25 from 24, 23 and 22.
void ExtrapolationTestWidget::local_radon_max()
{
    if (!m_panel)
        return;
    Errors::ok(static_cast<size_t>(m_panel->m_length1) == m_traces.size(), "bad sizes", __LINE__, kSource);
    const int d = Tools_Qt::getIntLimits(m_corrTraces, 5, 2, 11);
    const int L = static_cast<int>(m_traces.size());
    auto fill = [&](int t, int step) {
        m_window.clear();
        // Nearest first; the window stops at the end of the list.
        for (int k = 1; k <= d; ++k) {
            const int e = t + step * k;
            if (e >= 0 && e < L)
                m_window.push_back(m_traces[static_cast<size_t>(e)]);
        }
        // Shares the array held in m_traces, so writing the target fills the list itself.
        m_target = m_traces[static_cast<size_t>(t)];
        std::cout << "ExtrapolationTestWidget::local_radon_max() " << " t " << t << std::endl;
        for (size_t k = 0; k < m_window.size(); ++k)
            m_window[k]->print_range("window " + std::to_string(k));
        local_radon_max_trace();
    };
    // From the data outwards: each filled padding trace is the nearest neighbour of the next.
    for (int t = m_padCount - 1; t >= 0; --t)
        fill(t, 1);
    for (int t = L - m_padCount; t <= L - 1; ++t)
        if (t >= 0)
            fill(t, -1);
}

// Predicts m_target from m_window in three steps. For each scanned sample it tries the moveouts
// from -H to H and keeps in A the one along which the window traces agree best, and in B the
// misfit, the sum of absolute differences from their mean. It then averages A over nearby samples,
// weighted towards small misfits, and stacks the window along that smoothed moveout. Needs
// m_window ordered nearest first, as entry k is shifted by k + 1 steps.
void ExtrapolationTestWidget::local_radon_max_trace()
{
    if (!m_target || !m_A || !m_B)
        return;
    const int ns = m_ns;
    const int H = 3 * m_padCount;
    m_target->clear(0.0f);
    m_A->clear(0.0f);
    // Samples outside the scan keep moveout 0 and this large misfit, so they weigh about 0.0001 in
    // the average below.
    m_B->clear(10000.0f);
    const int w = Tools_Qt::getIntLimits(m_corrWindow, 9, 0, 31);
    // A window of 9 gives half = 4, samples t - 4 to t + 4; a window of 0 or 1 uses the sample
    // alone.
    const int half = w / 2;
    const int n = static_cast<int>(m_window.size());
    if (n == 0)
        return;
    float* A = m_A->m_data;
    float* B = m_B->m_data;
    std::vector<const float*> data(static_cast<size_t>(n));
    std::vector<uint64_t> lengths(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        data[static_cast<size_t>(k)] = m_window[static_cast<size_t>(k)]->m_data;
        lengths[static_cast<size_t>(k)] = m_window[static_cast<size_t>(k)]->m_length;
    }
    bool inside = false;
    // Shifts reach about H samples either way, so the scan stays about that far from both ends. A
    // padding of 5 gives H = 15 and, with 250 samples, a scan from 15 to 233. With 100 samples and
    // a padding of 20, H is 60, which leaves no room, and the scan is skipped.
    if (H < ns - H - 1) {
        // The offset of window trace k at moveout q, the same double for every sample.
        const int moveouts = 2 * H + 1;
        // One run of n offsets per moveout. With n = 3 and q = 6 the slope s is 2 and the offsets
        // are 2, 4 and 6: the farthest trace shifts by the full q.
        std::vector<double> offsets;
        offsets.reserve(static_cast<size_t>(moveouts) * static_cast<size_t>(n));
        for (int q = -H; q <= H; ++q) {
            const float s = static_cast<float>(q) / static_cast<float>(n);
            for (int k = 0; k < n; ++k)
                offsets.push_back((k + 1) * double(s));
        }
        // Sample t of window trace k at moveout q lies at t + offset: a whole shift and the same
        // two weights for every t, as long as that sum is exact in a double (every offset a
        // multiple of 2⁻⁴¹, sums under 2¹¹) and inside the trace. Those samples are scanned a
        // block at a time, moveout by moveout, with the very operations of the interpolation;
        // the others point by point.
        struct Tap {
            int64_t shift;
            float w0, w1;
        };
        std::vector<Tap> taps;
        taps.reserve(offsets.size());
        double lowest = 0, highest = 0;
        bool exact = true;
        for (const double offset : offsets) {
            // Rounding down rather than towards zero keeps f between 0 and 1 for negative offsets
            // too: -1.25 gives shift -2 and f 0.75, so sample t - 2 weighs 0.25 and t - 1 weighs
            // 0.75.
            const double whole = std::floor(offset);
            const double scaled = std::ldexp(offset, 41);
            exact = exact && scaled == std::trunc(scaled);
            const auto f = static_cast<float>(offset - whole);
            taps.push_back({static_cast<int64_t>(whole), 1 - f, f});
            lowest = std::min(lowest, offset);
            highest = std::max(highest, offset);
        }
        const uint64_t shortest = *std::min_element(lengths.begin(), lengths.end());
        constexpr int block = 32;
        constexpr int maxWindow = 11; // the most window traces the field allows
        // The tests hold over one unbroken range of t, so checking the first and last sample of a
        // block covers those between. The upper bound leaves room for the read at d[u + 1].
        const auto packed = [&](int t) {
            return exact && n <= maxWindow && t + lowest > 0 && t + highest < static_cast<double>(shortest - 1) &&
                   t + highest < 2048 && t + lowest > -2048;
        };
        // Each sample's scan reads the window and writes only its own A and B: blocks of samples
        // share the threads and give the same values on any thread count.
        const int first = H;
        const int last = ns - H - 2;
        // For samples 15 to 233 this gives 218 / 32 + 1 = 7 blocks. The last holds 27 samples and
        // goes point by point, as does the first, since 15 - 15 is not above 0.
        const int blocks = (last - first) / block + 1;
        const int64_t work = int64_t(last - first + 1) * moveouts * n;
        BoundedRunner::run(blocks, BoundedRunner::capFor(work, 50000), [&](int32_t b) {
            const int begin = first + b * block;
            const int end = std::min(last, begin + block - 1);
            // Of equal misfits the most negative moveout stays: strictly smaller only, q rising.
            if (end - begin + 1 == block && packed(begin) && packed(end)) {
                // Fixed-size local rows, so that the compiler runs each loop on whole vectors.
                float v[maxWindow][block];
                double mean[block], misfit[block], best[block], bestQ[block];
                // Any ordinary misfit beats this start value. A NaN compares false, so a sample
                // with nothing else keeps moveout 0 and a misfit so large that it hardly weighs in
                // the average.
                std::fill_n(best, block, 1e20);
                std::fill_n(bestQ, block, 0.0);
                const Tap* tap = taps.data();
                for (int q = -H; q <= H; ++q, tap += n) {
                    for (int k = 0; k < n; ++k) {
                        const float* d = data[static_cast<size_t>(k)] + begin + tap[k].shift;
                        const float w0 = tap[k].w0, w1 = tap[k].w1;
                        for (int u = 0; u < block; ++u)
                            v[k][u] = w0 * d[u] + w1 * d[u + 1];
                    }
                    for (int u = 0; u < block; ++u)
                        mean[u] = 0;
                    for (int k = 0; k < n; ++k)
                        for (int u = 0; u < block; ++u)
                            mean[u] += v[k][u];
                    for (int u = 0; u < block; ++u) {
                        mean[u] /= n;
                        misfit[u] = 0;
                    }
                    for (int k = 0; k < n; ++k)
                        for (int u = 0; u < block; ++u)
                            misfit[u] += std::fabs(v[k][u] - mean[u]);
                    const double moveout = q;
                    for (int u = 0; u < block; ++u) {
                        const bool better = misfit[u] < best[u];
                        bestQ[u] = better ? moveout : bestQ[u];
                        best[u] = better ? misfit[u] : best[u];
                    }
                }
                for (int u = 0; u < block; ++u) {
                    A[begin + u] = static_cast<float>(bestQ[u]);
                    B[begin + u] = static_cast<float>(best[u]);
                }
                return;
            }
            // Local to the task, since blocks may run at the same time.
            std::vector<float> v(static_cast<size_t>(n));
            for (int t = begin; t <= end; ++t) {
                double best = 1e20;
                int bestQ = 0;
                const double* offset = offsets.data();
                for (int q = -H; q <= H; ++q, offset += n) {
                    double mean = 0;
                    for (int k = 0; k < n; ++k) {
                        v[static_cast<size_t>(k)] =
                            sampleAt(data[static_cast<size_t>(k)], lengths[static_cast<size_t>(k)], t + offset[k]);
                        mean += v[static_cast<size_t>(k)];
                    }
                    mean /= n;
                    double misfit = 0;
                    for (int k = 0; k < n; ++k)
                        misfit += std::fabs(v[static_cast<size_t>(k)] - mean);
                    if (misfit < best) {
                        best = misfit;
                        bestQ = q;
                    }
                }
                A[t] = static_cast<float>(bestQ);
                B[t] = static_cast<float>(best);
            }
        });
        // Starts after the whole scan because the average reads A and B across block borders.
        for (int t = H; t <= ns - H - 2; ++t) {
            double sum = 0, weights = 0;
            for (int i = std::max(0, t - half); i <= std::min(ns - 1, t + half); ++i) {
                // The small constant keeps a perfect fit from dividing by zero. Moveouts 4 and 8
                // with misfits 0.9999 and 3.9999 get weights 1 and 0.25, so Q = 6 / 1.25 = 4.8.
                const double c = 1.0 / (B[i] + 0.0001);
                sum += c * A[i];
                weights += c;
            }
            const double Q = sum / (1e-15 + weights);
            // Q need not be whole, so the traces are interpolated again: with Q = 4.8 and n = 3
            // they are read 1.6, 3.2 and 4.8 samples later than t.
            double value = 0;
            for (int k = 0; k < n; ++k)
                value += m_window[static_cast<size_t>(k)]->get(t + (k + 1) * Q / n, inside);
            m_target->m_data[t] = static_cast<float>(value / n);
        }
    }
    m_target->filter_threepoint();
    // The same scaling as for the data traces, since this trace can enter the window of the next
    // one.
    m_target->zeromean_normalize();
    m_target->scale_square(1000);
    m_target->m_rangeStale = true;
}

// Builds a gather from m_traces and marks each trace as data or padding in a header, from which
// the wiggle display picks its background. The painter is emptied first, so without a panel the
// plot stays blank.
void ExtrapolationTestWidget::load_plot()
{
    m_plot->m_painter->clearRenderables_Base();
    if (!m_panel)
        return;
    auto gather = Gather::instance(nullptr, nullptr, m_tmin, SampleInterval, m_ns);
    const int32_t index = gather->m_dictionary->index(WG::Trace, WG::IndexInFile, 1);
    const int32_t interp = gather->m_dictionary->index(WG::Trace, kInterp, 1);
    const int L = static_cast<int>(m_traces.size());
    for (int i = 0; i < L; ++i) {
        auto trace = gather->appendTrace();
        trace->putHeader_Int32(index, i);
        trace->insertArray(m_traces[static_cast<size_t>(i)]);
        const bool padding = i < m_padCount || i >= L - m_padCount;
        trace->putHeader_Int32(interp, padding ? 0 : 1);
    }
    m_wiggles = PR_Wiggles::instance();
    m_wiggles->setEnsemble(gather);
    if (m_display)
        m_display->prepPR(m_wiggles);
    // The padding traces stand on coloured bands, the data traces on white.
    m_wiggles->m_backgroundAlternate = true;
    m_wiggles->m_backgroundColor = QColor(200, 255, 255);
    m_wiggles->m_sortTable = WG::Trace;
    m_wiggles->m_sortColumn = kInterp;
    m_plot->addRenderable_Base(m_wiggles, 0);
    m_plot->setScaleMethod(2);
    m_plot->unzoom();
}

} // namespace Velmora
