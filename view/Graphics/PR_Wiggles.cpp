/*
 * Paints a gather's traces as wiggles, filled lobes or columns of coloured cells, and lays picks
 * and trace marks over them. In a paint the bounds come first, then pri_RenderBase copies the
 * viewport's numbers into members, has prepTraceCoords place the traces and picks a renderer. The
 * steps pass results on through fields of the traces, such as m_screenX, m_drawn and the column
 * edges, so the overlay relies on the base render having run for the same gather. The sample
 * buffer, lobe polygon, line list and cell tables are reused between traces, which makes a paint
 * stateful and its order of calls significant.
 */
#include "Graphics/PR_Wiggles.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/DensityRaster.h"
#include "Graphics/PR_Wiggles_PickEntry.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Utf8.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace Velmora {

namespace {
// Marks a trace's screen and world position as not worked out.
constexpr int Cleared = -999999;
// Initial number of points in the lobe polygon, which polygon_fill doubles when a lobe needs more.
constexpr size_t LobeStart = 10000;
// Pixels beyond the image edge a line or lobe outline can still reach are well under this.
constexpr int CullMargin = 16;
} // namespace

// The small array gives m_sampleData and m_sampleCount something to refer to until loadSamples
// replaces it.
PR_Wiggles::PR_Wiggles() : m_samples(Array_Float_1D::instance(10)), m_polygon(LobeStart, QPointF(0, 0))
{
    m_sampleData = m_samples->data();
    m_sampleCount = static_cast<int64_t>(m_samples->length());
}

std::shared_ptr<PR_Wiggles> PR_Wiggles::instance()
{
    return std::make_shared<PR_Wiggles>();
}

// The traces themselves carry plot fields, so the new gather's are cleared here; ranges worked out
// for the previous gather no longer count. A null gather is accepted.
void PR_Wiggles::setEnsemble(std::shared_ptr<Gather> gather)
{
    m_ensemble = std::move(gather);
    m_rangesFresh = false;
    clearTracePlotData();
}

void PR_Wiggles::setParameters(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    m_saturation = static_cast<float>(store->value_getDouble("Saturation", 1.0));
    m_wiggleOverlap = static_cast<float>(store->value_getDouble("Overlap", 1.5));
    // The overlap is read first because it is the default here: without a "Clip" entry the clip
    // equals the overlap and cuts nothing off.
    m_wiggleClip = static_cast<float>(store->value_getDouble("Clip", m_wiggleOverlap));
    m_fillPositive = store->value_getBool("FillPos", false);
    m_fillNegative = store->value_getBool("FillNeg", false);
    if (store->value_getInt32("Color", 0) == 1)
        prepareRedWhiteBlue(201);
    else
        prepareBlackWhite(201, 255);
}

void PR_Wiggles::prepareRedWhiteBlue(int count)
{
    m_brushesPositive.clear();
    m_brushesNegative.clear();
    // The lower limit also keeps count - 1, the divisor below, well above zero.
    count = std::clamp(count, 40, 800);
    for (int i = 0; i < count; ++i) {
        // b rises from 0 to 254, so both tables start at white and end near full blue or full red.
        // With 201 brushes, brush 100 has b = 127.
        const int b = static_cast<int>(i * 254.9 / (count - 1));
        m_brushesPositive.emplace_back(QColor(255 - b, 255 - b, 255));
        m_brushesNegative.emplace_back(QColor(255, 255 - b, 255 - b));
    }
    m_colorTable = 1;
}

void PR_Wiggles::prepareBlackWhite(int count, int alpha)
{
    m_brushesPositive.clear();
    m_brushesNegative.clear();
    count = std::clamp(count, 40, 800);
    alpha = std::clamp(alpha, 0, 255);
    for (int i = 0; i < count; ++i) {
        // c rises from 0 to 127. Positive brushes go from mid grey 127 up to 254 and negative ones
        // from 128 down to 1, so the two tables meet in the middle.
        const int c = static_cast<int>(i * 127.0 / (count - 1));
        m_brushesPositive.emplace_back(QColor(127 + c, 127 + c, 127 + c, alpha));
        m_brushesNegative.emplace_back(QColor(128 - c, 128 - c, 128 - c, alpha));
    }
    m_colorTable = 0;
}

// Table and column together identify an entry. Adding the same pair again updates its look, which
// keeps a pick from being drawn twice.
void PR_Wiggles::pick_AddEntry(const std::string& table, const std::string& column, QColor color, bool alwaysDraw,
                               int size)
{
    for (auto& entry : m_pickEntries)
        if (entry->m_table == table && entry->m_column == column) {
            entry->m_color = color;
            entry->m_alwaysDraw = alwaysDraw;
            entry->m_size = size;
            return;
        }
    m_pickEntries.push_back(std::make_shared<PR_Wiggles_PickEntry>(table, column, color, alwaysDraw, size));
}

// ---- bounds -----------------------------------------------------------------------------------

void PR_Wiggles::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level)
{
    if (m_justDrawPicks) {
        worldBounds_JustPicks(x, y, level);
        std::printf("PR_Wiggles::pri_WorldBounds JustDrawPicks \n");
        return;
    }
    if (!x || !y || !m_ensemble)
        return;
    Gather& g = *m_ensemble;
    // Passed on before the level test, so calls for other levels refresh these settings too,
    // although they add no bounds.
    g.setShowTraceFlag(m_showShotKilled, m_showStationKilled, m_showTraceKilled);
    if (level != 0)
        return;
    int axisSlot = -1;
    if (m_axisMode == 1) {
        const std::string table = Utf8::toStd(m_axisTable), column = Utf8::toStd(m_axisColumn);
        if (!g.m_dictionary || !g.m_dictionary->exists(table, column))
            return;
        // The slot is looked up once, ahead of the loop. When the column is missing the method has
        // already returned and the bounds stay as they were.
        axisSlot = g.m_dictionary->index(table, column, DataType::FloatIEEE);
    }
    const int n = g.traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = g.getTrace(i, false);
        if (!trace->flag_get(WG::Show_KilledFlags, false))
            continue;
        // On the index axis hidden traces still use up a position: with three traces and the
        // middle one hidden, x runs from 0 to 2.
        if (m_axisMode == 0)
            x->expand(i);
        else if (m_axisMode == 1)
            x->expand(trace->getHeader_Double(axisSlot));
        y->expand(trace->getCurrentTime0());
        y->expand(trace->getMaxTime());
    }
}

void PR_Wiggles::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    // The result decides in pri_RenderBase whether the extra is painted, so this method has to run
    // before the render. It is reset first so that the early return can't leave an old answer.
    m_extraRangeValid = false;
    if (!values || !m_ensemble)
        return;
    if (m_showExtra) {
        m_extraRangeValid = m_ensemble->extra_range(values, m_extraName);
        if (m_extraRangeValid)
            return;
    } else {
        m_ensemble->computeDataRange(values);
        // Tells the next render that the extremes stored with the samples are current, which lets
        // prepTraceCoords use them directly.
        m_rangesFresh = true;
    }
    if (values->m_valid && m_ensemble->m_symmetricColourRange) {
        // Makes zero the middle of the colour range: -2 to 5 becomes -5 to 5. A valid extra range
        // has returned above and is left as it is.
        const double m = std::max(std::fabs(values->m_min), std::fabs(values->m_max));
        values->expand(-m);
        values->expand(m);
    }
}

// ---- base layer -------------------------------------------------------------------------------

void PR_Wiggles::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                std::shared_ptr<Painter_ColorArray> colors, int)
{
    // The ranges the colour bounds worked out hold for this render only.
    const bool rangesFresh = m_rangesFresh;
    // Lowered before the early returns, so a render that stops here can't pass the flag on to a
    // later one.
    m_rangesFresh = false;
    if (!viewport || !m_ensemble)
        return;
    ElapsedTimer::singleton().time_milli(true);
    m_ensemble->polarity_prep_traces();
    // The sort belongs to painting: the header axis needs the traces in axis order.
    if (m_axisMode == 1)
        m_ensemble->sort_double(Utf8::toStd(m_axisTable), Utf8::toStd(m_axisColumn), true);
    if (!m_renderEnabled)
        return;
    // Must precede prepTraceCoords, which takes the scale, offset and visible x range from these
    // members.
    snapshot(*viewport);
    // Raised again just around prepTraceCoords, where it selects how a trace's peak is found.
    m_rangesFresh = rangesFresh;
    prepTraceCoords(viewport);
    m_rangesFresh = false;
    // The traces are placed even when only picks are wanted, because renderPicks reads their
    // m_screenX and m_drawn.
    if (m_justDrawPicks)
        return;
    // The extra is painted first so that the wiggles lie over it. The order matters for the
    // columns as well: renderWiggles thins out crowded traces and lowers m_traceCountInView, which
    // would change the column widths.
    if (m_extraRangeValid) {
        renderExtra(0, painter, viewport, colors);
        renderWiggles(0, painter, viewport, colors);
    } else if (m_ensemble->m_displayAsImage || m_traceCountInView > m_colorWiggleTransition) {
        renderColor_UseScale(0, painter, viewport, colors);
    } else {
        renderWiggles(0, painter, viewport, colors);
    }
}

// World values become pixels as scale * value + offset throughout the renderers, using these
// copies.
void PR_Wiggles::snapshot(const Viewport2D& v)
{
    m_scaleX = v.m_ScaleX;
    m_offsetX = v.m_OffsetX;
    m_scaleY = v.m_ScaleY;
    m_offsetY = v.m_OffsetY;
    m_viewXMin = v.m_ViewXMin;
    m_viewXMax = v.m_ViewXMax;
    m_viewYMin = v.m_ViewYMin;
    m_viewYMax = v.m_ViewYMax;
    m_width = v.m_Width;
    m_height = v.m_Height;
}

void PR_Wiggles::clearTracePlotData()
{
    if (!m_ensemble)
        return;
    const int n = m_ensemble->traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = m_ensemble->getTrace(i, false);
        trace->m_screenX = Cleared;
        trace->m_worldX = Cleared;
        trace->m_drawn = false;
        trace->m_inView = false;
    }
}

// Gives each trace its pixel column and decides whether it is in view. With a scale of 20 and an
// offset of 5, trace 3 lands in column 65. The fields and the count are cleared first, so a
// missing axis column or another axis mode leaves no trace in view and the renderers return at
// once.
void PR_Wiggles::prepTraceCoords(std::shared_ptr<Viewport2D>)
{
    if (!m_ensemble)
        return;
    Gather& g = *m_ensemble;
    clearTracePlotData();
    g.setShowTraceFlag(m_showShotKilled, m_showStationKilled, m_showTraceKilled);
    m_traceCountInView = 0;
    if (!m_colorPositive.isValid())
        m_colorPositive = QColor(0, 0, 0);
    if (!m_colorNegative.isValid())
        m_colorNegative = QColor(255, 0, 0);
    for (QPen* pen : {&m_penPositive, &m_penNegative}) {
        *pen = QPen(QBrush(pen == &m_penPositive ? m_colorPositive : m_colorNegative), 0, Qt::SolidLine,
                    Qt::SquareCap, Qt::BevelJoin);
        // A cosmetic pen keeps its width on screen whatever transformation the painter has.
        pen->setCosmetic(true);
    }
    const int n = g.traceCount();
    int axisSlot = -1;
    if (m_axisMode == 1) {
        const std::string table = Utf8::toStd(m_axisTable), column = Utf8::toStd(m_axisColumn);
        if (!g.m_dictionary || !g.m_dictionary->exists(table, column))
            return;
        axisSlot = g.m_dictionary->index(table, column, DataType::FloatIEEE);
    } else if (m_axisMode != 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        auto trace = g.getTrace(i, false);
        trace->m_worldX = m_axisMode == 0 ? double(i) : trace->getHeader_Double(axisSlot);
        trace->m_screenX = static_cast<int32_t>(m_scaleX * trace->m_worldX + m_offsetX);
        // The colour bounds of this paint have just worked out every trace's range afresh.
        const auto& samples = trace->m_samples;
        // With a fresh range the peak is the larger magnitude of the two extremes, for example 8
        // for samples from -8 to 3. Otherwise the trace is asked for it.
        const float peak = m_rangesFresh && samples && !samples->m_rangeStale
                               ? std::max(samples->m_max, -samples->m_min)
                               : trace->sampleMax();
        trace->m_hasSignal = peak > 1e-7f;
        // Both flags start equal. Later steps lower m_drawn for traces they skip, while m_inView
        // keeps the answer found here.
        const bool inView = trace->m_displayable && trace->flag_get(WG::Show_KilledFlags, false) &&
                            m_viewXMin <= trace->m_worldX && trace->m_worldX <= m_viewXMax;
        trace->m_inView = trace->m_drawn = inView;
        if (inView)
            ++m_traceCountInView;
    }
}

// Fills the renderer's own buffer, so the stretch mute in renderWiggles can zero samples without
// touching the source array. The buffer is reused when the length matches; otherwise it is
// replaced, which is why the pointer and the count are read again afterwards.
void PR_Wiggles::loadSamples(const std::shared_ptr<Trace>& trace)
{
    auto source = trace->array_polarity();
    if (m_samples->length() != source->length())
        m_samples = source->clone();
    else
        std::copy_n(source->data(), source->length(), m_samples->data());
    m_sampleData = m_samples->data();
    m_sampleCount = static_cast<int64_t>(m_samples->length());
}

void PR_Wiggles::renderWiggles(int, QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                               std::shared_ptr<Painter_ColorArray>)
{
    if (m_traceCountInView == 0 || !m_ensemble)
        return;
    // Painted before any trace, since the bands would otherwise cover the wiggles.
    if (m_backgroundAlternate || m_backgroundBranch || m_backgroundGuideVelocity)
        renderBackground(painter, viewport);

    Gather& g = *m_ensemble;
    const int n = g.traceCount();
    m_minTraceSpacing = std::clamp(m_minTraceSpacing, 1, 100);
    std::unordered_set<int> accepted;
    // Counted again below, because the spacing has to follow from the traces that remain after
    // thinning.
    m_traceCountInView = 0;
    for (int i = 0; i < n; ++i) {
        auto trace = g.getTrace(i, false);
        if (!trace->m_drawn)
            continue;
        // A trace is dropped when an accepted one lies within m_minTraceSpacing pixels, so the
        // earlier trace wins. With a spacing of 3 and columns 10, 12 and 14, the first and last
        // stay, since 12 was never accepted.
        bool near = false;
        for (int d = -m_minTraceSpacing; d <= m_minTraceSpacing && !near; ++d)
            near = accepted.count(trace->m_screenX + d) > 0;
        if (near) {
            trace->m_drawn = false;
        } else {
            accepted.insert(trace->m_screenX);
            ++m_traceCountInView;
        }
    }
    if (m_traceCountInView == 0)
        return;

    // Average pixels per drawn trace: 1000 pixels and 50 traces give 20.
    const double spacing = double(m_width) / m_traceCountInView;
    const float reach = (m_applyClip && m_wiggleOverlap > m_wiggleClip) ? m_wiggleClip : m_wiggleOverlap;
    // Greatest sideways reach in pixels. A spacing of 20 and an overlap of 1.5 give 31; with a
    // clip of 1 applied it is 21.
    m_maxExcursion = std::clamp(static_cast<int>(reach * spacing + 0.5 + 0.5), 2, 200);

    // The tiny start value keeps the scale division below away from zero when all drawn traces are
    // flat.
    double commonPeak = 1e-20;
    if (!m_individualScaling)
        for (int i = 0; i < n; ++i) {
            auto trace = g.getTrace(i, false);
            if (trace->m_drawn)
                commonPeak = std::max(commonPeak, double(trace->sampleMax()));
        }

    for (int i = 0; i < n; ++i) {
        auto trace = g.getTrace(i, false);
        if (!trace->m_drawn)
            continue;
        double peak = commonPeak;
        if (m_individualScaling) {
            peak = trace->sampleMax();
            // Written as a negated comparison so that a NaN peak is replaced as well as a very
            // small one.
            if (!(peak > 1e-10))
                peak = 1e-10;
        }
        // Makes the peak reach overlap times spacing: with 1.5, 20 pixels and a peak of 500 the
        // scale is 0.06, so the peak lies 30 pixels from the baseline.
        trace->m_plotScale = static_cast<float>(m_wiggleOverlap * spacing / peak);
        trace->m_plotPixelsPerSample = m_scaleY * trace->m_sampleInterval;
        trace->m_plotY0 = (trace->m_initialTime0 + trace->m_timeShift) * m_scaleY + m_offsetY;
        // The inverse of the row formula y0 + k * pixels per sample, with zero standing in when
        // the scale is zero. With y0 = -40 and half a pixel per sample, row 0 corresponds to
        // sample 80.
        trace->m_plotSamplesPerPixel =
            trace->m_plotPixelsPerSample != 0 ? 1.0 / trace->m_plotPixelsPerSample : 0.0;
        trace->m_plotSampleAtRow0 = trace->m_plotPixelsPerSample != 0 ? -trace->m_plotY0 / trace->m_plotPixelsPerSample : 0.0;

        // The buffer holds one trace at a time, so loading, muting and drawing have to stay
        // together in this order.
        loadSamples(trace);
        if (m_stretchMute && trace->extra_exists(WG::TraceStretch)) {
            auto stretch = trace->extra_get(WG::TraceStretch);
            // The stretch array may differ in length from the samples, so just the common part is
            // muted.
            const int64_t m = std::min<int64_t>(m_sampleCount, static_cast<int64_t>(stretch->length()));
            const float* s = stretch->data();
            for (int64_t k = 0; k < m; ++k)
                if (s[k] > m_stretchMuteLimit)
                    m_sampleData[k] = 0;
        }
        // The fills come first so that the line stays visible on top. With both fills on, the line
        // is left out.
        if (m_fillNegative)
            polygon_negative(trace, painter, viewport);
        if (m_fillPositive)
            polygon_positive(trace, painter, viewport);
        if (!(m_fillPositive && m_fillNegative))
            wiggle(trace, painter, viewport);
    }
}

bool PR_Wiggles::greyed(Trace& trace) const
{
    return m_showTraceKilled && trace.flag_get(WG::TraceKilled, false);
}

// Lays a nearly opaque band (alpha 220 of 255) over the column of each killed trace, so its data
// shows through faintly. It uses the edges set by densityColumns and therefore has to follow the
// cells.
void PR_Wiggles::veilKilled(QPainter& painter)
{
    if (!m_showTraceKilled || !m_ensemble)
        return;
    QColor veil = m_colorKilled;
    veil.setAlpha(220);
    const int n = m_ensemble->traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = m_ensemble->getTrace(i, false);
        if (trace->m_drawn && greyed(*trace) && trace->m_plotRight > trace->m_plotLeft)
            painter.fillRect(trace->m_plotLeft, 0, trace->m_plotRight - trace->m_plotLeft, m_height, veil);
    }
}

void PR_Wiggles::wiggle(const std::shared_ptr<Trace>& trace, QPainter& painter, std::shared_ptr<Viewport2D>)
{
    if (m_sampleCount < 2)
        return;
    if (greyed(*trace)) {
        QPen pen = m_penPositive;
        pen.setColor(m_colorKilled);
        painter.setPen(pen);
    } else {
        painter.setPen(m_penPositive);
    }
    const int x = trace->m_screenX;
    const float factor = trace->m_plotScale;
    const double rows = trace->m_plotPixelsPerSample, y0 = trace->m_plotY0;
    // Converts a sample to a whole pixel column and holds it within the permitted reach: from x =
    // 100 with a limit of 31, an excursion of 45 stops at 131.
    auto column = [&](int64_t k) {
        return std::clamp(x + static_cast<int>(factor * m_sampleData[k]), x - m_maxExcursion, x + m_maxExcursion);
    };
    // On a raster image the engine strokes each line of one call on its own, as it does a line
    // per call, and a line wholly beyond one side of the image leaves no pixel in it; elsewhere
    // every segment is drawn by a call of its own.
    QRect area;
    const bool cull = rasterArea(painter, area);
    const int left = area.left() - CullMargin, right = area.right() + CullMargin;
    const int top = area.top() - CullMargin, bottom = area.bottom() + CullMargin;
    m_lines.clear();
    int px = column(0), py = static_cast<int>(y0);
    for (int64_t k = 1; k < m_sampleCount; ++k) {
        const int cx = column(k), cy = static_cast<int>(k * rows + y0);
        // A line is left out when both its ends lie beyond the same limit. With the top limit at
        // -16, rows -30 to -20 are skipped, while -30 to 5 is kept because it enters the image.
        if (!cull)
            painter.drawLine(px, py, cx, cy);
        else if (!(std::max(py, cy) < top || std::min(py, cy) > bottom || std::max(px, cx) < left ||
                   std::min(px, cx) > right))
            m_lines.emplace_back(px, py, cx, cy);
        // Advanced for skipped lines too, so that the next line starts at the right sample.
        px = cx;
        py = cy;
    }
    if (!m_lines.empty())
        painter.drawLines(m_lines.data(), static_cast<int>(m_lines.size()));
}

// Succeeds when painter coordinates equal image pixels: a raster engine on an image or pixmap, a
// pixel ratio of 1 and no transformation, not even a shift. On failure the area is left untouched,
// so callers must test the result before relying on it.
bool PR_Wiggles::rasterArea(const QPainter& painter, QRect& area)
{
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    if (!device || !engine || engine->type() != QPaintEngine::Raster)
        return false;
    if (device->devType() != QInternal::Image && device->devType() != QInternal::Pixmap)
        return false;
    if (device->devicePixelRatioF() != 1.0 || painter.combinedTransform().type() != QTransform::TxNone)
        return false;
    area = QRect(0, 0, device->width(), device->height());
    return true;
}

void PR_Wiggles::polygon_positive(const std::shared_ptr<Trace>& trace, QPainter& painter, std::shared_ptr<Viewport2D>)
{
    polygon_fill(trace, painter, 1, greyed(*trace) ? m_colorKilled : m_colorPositive);
}

void PR_Wiggles::polygon_negative(const std::shared_ptr<Trace>& trace, QPainter& painter, std::shared_ptr<Viewport2D>)
{
    polygon_fill(trace, painter, -1, greyed(*trace) ? m_colorKilled : m_colorNegative);
}

// Collects one lobe at a time as a polygon that starts and ends on the baseline, and paints it
// when the curve leaves the chosen side. A sign of 1 selects values above zero and -1 those below.
void PR_Wiggles::polygon_fill(const std::shared_ptr<Trace>& trace, QPainter& painter, int sign, const QColor& color)
{
    painter.setBrush(QBrush(color));
    painter.setPen(QPen(color));
    const double x = trace->m_screenX;
    const double factor = trace->m_plotScale;
    const float step = static_cast<float>(trace->m_plotPixelsPerSample);
    float row = static_cast<float>(trace->m_plotY0);
    QRect area;
    const bool cull = rasterArea(painter, area);
    const double top = area.top() - CullMargin, bottom = area.bottom() + CullMargin;
    size_t count = 0;
    bool open = false;
    float previous = 0;
    // The buffer grows but doesn't shrink, so count, not the vector's size, tells how many points
    // belong to the lobe.
    auto push = [&](double px, double py) {
        if (count == m_polygon.size())
            m_polygon.resize(m_polygon.size() * 2);
        m_polygon[count++] = QPointF(px, py);
    };
    for (int64_t k = 0; k < m_sampleCount; ++k, row += step) {
        const float value = m_sampleData[k];
        // Zero belongs to neither side, so it ends an open lobe.
        const bool inside = sign > 0 ? value > 0 : value < 0;
        if (inside) {
            if (!open) {
                open = true;
                count = 0;
                // The first sample has no predecessor to interpolate from, so the lobe starts at
                // its own row. Later lobes start at the crossing: from -1 to 3 with a step of 4
                // and the row at 20, that is 17.
                if (k == 0)
                    push(x, row);
                else
                    push(x, row - value * step / (value - previous));
            }
            push(x + value * factor, row);
        } else if (open) {
            // The same interpolation closes the lobe. Going from 2 to -2 with a step of 4 and the
            // row at 20, the crossing is at 18.
            push(x, row - value * step / (value - previous));
            if (count > 2 && !(cull && lobeOutside(count, top, bottom)))
                painter.drawPolygon(m_polygon.data(), static_cast<int>(count), Qt::OddEvenFill);
            open = false;
        }
        previous = value;
    }
}

bool PR_Wiggles::lobeOutside(size_t count, double top, double bottom) const
{
    // Finite points all above or all below the image: neither the fill nor its outline reaches
    // it. Anything not finite is left to the painter as before.
    bool above = true, below = true;
    // Stops as soon as the points rule out both sides, so a visible lobe is usually settled after
    // few points.
    for (size_t i = 0; i < count && (above || below); ++i) {
        const QPointF& p = m_polygon[i];
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
        above = above && p.y() < top;
        below = below && p.y() > bottom;
    }
    return above || below;
}

// Centres a column on each drawn trace. With 20 pixels per trace and the trace at 100, it runs
// from 90 up to but not including 111, one pixel into the next column, which closes gaps from
// rounding. Pruning removes traces whose column has no width; renderExtra doesn't ask for it
// because the wiggles painted afterwards still need those traces.
void PR_Wiggles::densityColumns(bool prune)
{
    Gather& g = *m_ensemble;
    const double width = double(m_width) / m_traceCountInView;
    const int n = g.traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = g.getTrace(i, false);
        if (!trace->m_drawn)
            continue;
        trace->m_plotLeft = static_cast<int32_t>(trace->m_screenX - 0.5 * width);
        trace->m_plotRight = std::min(static_cast<int32_t>(trace->m_screenX + 0.5 * width + 1.0), m_width - 2);
        if (prune && trace->m_plotLeft >= trace->m_plotRight)
            trace->m_drawn = false;
    }
}

// Walks the samples from top to bottom and hands each cell to fill, so the same walk serves both
// image and painter output. A cell starts half a sample before its time. Its height is rounded up:
// a step of 2.5 gives 3 rows with tops such as 10, 12 and 15, which leaves no row uncovered. A
// null brush from brushOf leaves the cell unpainted.
template <typename Fill, typename BrushOf>
void PR_Wiggles::densityCells(const std::shared_ptr<Trace>& trace, const std::shared_ptr<Array_Float_1D>& values,
                              Fill& fill, BrushOf brushOf)
{
    const int left = trace->m_plotLeft, width = trace->m_plotRight - trace->m_plotLeft;
    if (width <= 0)
        return;
    const float step = static_cast<float>(m_scaleY) * trace->m_sampleInterval;
    const int height = static_cast<int>(1 + step);
    double top = (trace->m_initialTime0 + trace->m_timeShift - 0.5 * trace->m_sampleInterval) * m_scaleY + m_offsetY;
    const float* v = values->data();
    const uint64_t n = values->length();
    for (uint64_t k = 0; k < n; ++k, top += step)
        if (const QBrush* brush = brushOf(v[k]))
            fill(left, static_cast<int>(top), width, height, *brush);
}

void PR_Wiggles::densityPixels(const Trace& trace, const float* values, uint64_t n, float sign,
                               Painter_ColorArray& colors, DensityRaster& raster)
{
    const int left = trace.m_plotLeft, width = trace.m_plotRight - trace.m_plotLeft;
    if (width <= 0)
        return;
    // The cell rule of densityCells, step for step. Traces that start at the same time with the
    // same interval share their cell tops, worked out once.
    const float step = static_cast<float>(m_scaleY) * trace.m_sampleInterval;
    const int height = static_cast<int>(1 + step);
    const double top0 = (trace.m_initialTime0 + trace.m_timeShift - 0.5 * trace.m_sampleInterval) * m_scaleY + m_offsetY;
    // Start, step and sample count must all match exactly before the stored tops are used again,
    // since a change in any of them moves the rows.
    if (!(m_cellTopsValid && m_cellTopsStart == top0 && m_cellTopsStep == step && m_cellTops.size() == n)) {
        m_cellTops.resize(n);
        double top = top0;
        for (uint64_t k = 0; k < n; ++k, top += step)
            m_cellTops[k] = static_cast<int>(top);
        m_cellTopsStart = top0;
        m_cellTopsStep = step;
        m_cellTopsValid = true;
    }
    // Working in blocks keeps the pixel buffer small whatever the trace length: 10000 samples are
    // handled as 4096, 4096 and 1808.
    constexpr uint64_t Block = 4096;
    m_cellPixels.resize(Block);
    uint32_t* pixels = m_cellPixels.data();
    for (uint64_t k0 = 0; k0 < n; k0 += Block) {
        const int m = static_cast<int>(std::min(Block, n - k0));
        // The sign goes along with the values, so polarity is taken into account during the colour
        // lookup.
        colors.drawnColors(values + k0, m, pixels, sign);
        raster.fillColumn(left, width, m_cellTops.data() + k0, height, pixels, m);
    }
}

// Runs the same paint callable with one of two fill functions: one writes into a raster that is
// put on the painter at the end, the other draws rectangles directly. Both accept the same
// arguments, so callers needn't know which is in use.
template <typename Paint>
void PR_Wiggles::densityPaint(QPainter& painter, bool brushesUsable, Paint paint)
{
    // A flipped or degenerate time axis gives cells of no height; the rectangles keep their rule.
    if (m_densityAsImage && brushesUsable && m_scaleY > 0 && DensityRaster::usable(painter)) {
        DensityRaster raster(painter);
        auto fill = [&raster](int left, int top, int width, int height, const QBrush& brush) {
            raster.fill(left, top, width, height, brush);
        };
        paint(fill);
        raster.drawOn(painter);
    } else {
        auto fill = [&painter](int left, int top, int width, int height, const QBrush& brush) {
            painter.fillRect(left, top, width, height, brush);
        };
        paint(fill);
    }
}

namespace {
// One unsuitable brush rules out the raster for the whole paint, because any cell might need it.
// Colours without a brush don't count against it.
bool allUsable(Painter_ColorArray& colors)
{
    for (int i = 0; i < colors.count(); ++i)
        if (const QBrush* brush = colors.brush(i, false); brush && !DensityRaster::brushUsable(*brush))
            return false;
    return true;
}
bool allUsable(const std::vector<QBrush>& brushes)
{
    return std::all_of(brushes.begin(), brushes.end(), [](const QBrush& b) { return DensityRaster::brushUsable(b); });
}
} // namespace

// Colours the cells through the shared colour scale. The first branch looks up pixel values in
// blocks; the second goes brush by brush through densityPaint. Both use the column edges from
// densityColumns and finish with the veil.
void PR_Wiggles::renderColor_UseScale(int, QPainter& painter, std::shared_ptr<Viewport2D>,
                                      std::shared_ptr<Painter_ColorArray> colors)
{
    if (m_traceCountInView == 0 || !m_ensemble || !colors)
        return;
    m_saturation = std::clamp(m_saturation, 1.0f, 20.0f);
    densityColumns(true);
    const int n = m_ensemble->traceCount();
    const bool usable = allUsable(*colors);
    if (m_densityAsImage && usable && m_scaleY > 0 && DensityRaster::usable(painter)) {
        // The pixels of the rectangles below, from a table of the colours' pixel values worked out
        // a block of samples at a time, into an image kept from paint to paint.
        DensityRaster raster(painter, m_densityImage);
        for (int i = 0; i < n; ++i) {
            auto trace = m_ensemble->getTrace(i, false);
            if (!trace->m_drawn)
                continue;
            if (!trace->m_samples) { // the polarity copy stands for the missing samples
                const auto stand = trace->array_polarity();
                densityPixels(*trace, stand->m_data, stand->m_length, 1.0f, *colors, raster);
                continue;
            }
            // prepTraceCoords trusts the stored extremes only while this flag is clear, so a later
            // paint without fresh ranges won't read them.
            trace->m_samples->m_rangeStale = true;
            // The polarity applied as the copy would apply it, without making the copy.
            if (trace->m_polarity != -1)
                trace->m_polarity = 1;
            densityPixels(*trace, trace->m_samples->m_data, trace->m_samples->m_length,
                          static_cast<float>(trace->m_polarity), *colors, raster);
        }
        // The image has to reach the painter before the veil, or it would cover it.
        raster.drawOn(painter);
        veilKilled(painter);
        return;
    }
    densityPaint(painter, usable, [&](auto& fill) {
        for (int i = 0; i < n; ++i) {
            auto trace = m_ensemble->getTrace(i, false);
            if (!trace->m_drawn)
                continue;
            if (trace->m_samples)
                trace->m_samples->m_rangeStale = true;
            // A value the scale reports as not drawn leaves its cell blank, which differs from
            // renderExtra.
            densityCells(trace, trace->array_polarity(), fill, [&](float value) -> const QBrush* {
                bool drawn = false;
                QBrush* brush = colors->brush(double(value), &drawn);
                return drawn ? brush : nullptr;
            });
        }
    });
    veilKilled(painter);
}

void PR_Wiggles::renderExtra(int, QPainter& painter, std::shared_ptr<Viewport2D>,
                             std::shared_ptr<Painter_ColorArray> colors)
{
    if (m_traceCountInView == 0 || !m_ensemble || !colors)
        return;
    // Keeps m_drawn even for columns without width, because renderWiggles runs next and relies on
    // it.
    densityColumns(false);
    const int n = m_ensemble->traceCount();
    densityPaint(painter, allUsable(*colors), [&](auto& fill) {
        for (int i = 0; i < n; ++i) {
            auto trace = m_ensemble->getTrace(i, false);
            // Traces without this extra simply stay empty.
            if (!trace->m_drawn || !trace->extra_exists(m_extraName))
                continue;
            // Every cell is painted, inside the colour range or not.
            densityCells(trace, trace->extra_get(m_extraName), fill, [&](float value) -> const QBrush* {
                bool drawn = false;
                return colors->brush(double(value), &drawn);
            });
        }
    });
}

// Colours the cells from the positive and negative brush tables and scales them by the traces' own
// peak, not by the shared colour scale.
void PR_Wiggles::renderColor(int, QPainter& painter, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>)
{
    if (m_traceCountInView == 0 || !m_ensemble)
        return;
    m_saturation = std::clamp(m_saturation, 1.0f, 20.0f);
    // Fewer than 30 brushes means that no table has been prepared, since both prepare methods
    // build at least 40.
    if (m_brushesPositive.size() < 30)
        prepareBlackWhite(300, 255);
    const int count = static_cast<int>(m_brushesPositive.size());
    densityColumns(true);
    const int n = m_ensemble->traceCount();
    double commonPeak = 1e-20;
    if (!m_individualScaling)
        for (int i = 0; i < n; ++i) {
            auto trace = m_ensemble->getTrace(i, false);
            if (trace->m_drawn && trace->m_samples)
                commonPeak = std::max({commonPeak, std::fabs(double(trace->m_samples->min())),
                                       std::fabs(double(trace->m_samples->max()))});
        }
    const bool usable = allUsable(m_brushesPositive) && allUsable(m_brushesNegative);
    densityPaint(painter, usable, [&](auto& fill) {
        for (int i = 0; i < n; ++i) {
            auto trace = m_ensemble->getTrace(i, false);
            if (!trace->m_drawn || !trace->m_samples)
                continue;
            double peak = commonPeak;
            if (m_individualScaling)
                peak =
                    std::max(std::fabs(double(trace->m_samples->min())), std::fabs(double(trace->m_samples->max())));
            // Maps the peak to the last brush. With 201 brushes and a peak of 100 the factor is
            // about 2.01, so at saturation 1 a value of 50 takes brush 100 and 100 takes brush
            // 200. The small addend avoids dividing by zero on a flat trace.
            const double factor = (count - 0.001) / (peak + 1e-5);
            densityCells(trace, trace->array_polarity(), fill, [&](float value) -> const QBrush* {
                const bool positive = value >= 0;
                // The negated saturation turns negative values into positive indices. A saturation
                // above 1 reaches the last brush sooner, and the clamp holds larger results there.
                const int index = std::clamp(
                    static_cast<int>(value * (positive ? m_saturation : -m_saturation) * factor), 0, count - 1);
                return positive ? &m_brushesPositive[index] : &m_brushesNegative[index];
            });
        }
    });
}

// ---- overlay: picks and marks ------------------------------------------------------------------

void PR_Wiggles::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                   std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport || !m_ensemble)
        return;
    // Picks go first, so the navigation band lies over them. renderNavigation may also raise
    // m_drawn on a trace, which comes too late to affect the picks of this call.
    renderPicks(painter, viewport);
    renderNavigation(painter, viewport);
}

void PR_Wiggles::renderPicks(QPainter& painter, std::shared_ptr<Viewport2D> viewport)
{
    if (!m_ensemble)
        return;
    for (const auto& entry : m_pickEntries) {
        // An entry not marked for constant drawing appears only while the gather has a temporary
        // pick under its column name.
        if (!entry->m_alwaysDraw && !m_ensemble->tempPick_Exists(entry->m_column))
            continue;
        renderPicks(entry->m_table, entry->m_column, painter, entry->m_color, entry->m_size, viewport);
    }
}

void PR_Wiggles::renderPicks(const std::string& table, const std::string& column, QPainter& painter, QColor color,
                             int size, std::shared_ptr<Viewport2D> viewport)
{
    if (!m_ensemble || !viewport || !m_ensemble->m_dictionary)
        return;
    GatherDictionary& dictionary = *m_ensemble->m_dictionary;
    if (!dictionary.exists(table, column))
        return;
    int radius = size / 2;
    // Circle sizes are held within 5 to 25 pixels, and the radius is set along with them so that
    // the circle stays centred.
    if (size <= 5) {
        size = 5;
        radius = 2;
    } else if (size >= 25) {
        size = 25;
        radius = 12;
    }
    const int pickSlot = dictionary.index(table, column, DataType::Float64);
    // The time shift header is optional; without it the pick time is used as it stands.
    const int shiftSlot = dictionary.index_if_exists("Trace", "TimeWindow_TimeShift");
    painter.setPen(QPen(QBrush(color), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const double sy = viewport->m_ScaleY, oy = viewport->m_OffsetY;
    const int n = m_ensemble->traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = m_ensemble->getTrace(i, false);
        if (!trace->m_drawn)
            continue;
        double t = trace->getHeader_Double(pickSlot);
        if (shiftSlot != Gather::Missing)
            t += trace->getHeader_Double(shiftSlot);
        // Times of -999 and below are skipped as having no pick, and the negated comparison skips
        // NaN too.
        if (!(t > -999))
            continue;
        // The trace's own shift moves the pick with its samples. A pick at 400 with a shift of
        // 100, a scale of 0.5 and an offset of 10 lies at row 260, so a radius of 5 puts the top
        // at 255.
        const int top = static_cast<int>((trace->m_timeShift + t) * sy + oy) - radius;
        painter.drawEllipse(trace->m_screenX - radius, top, size, size);
    }
}

// Both corners belong to the rectangle, so the band is 9 pixels wide: column 100 gives 96 to 104.
void PR_Wiggles::markTrace(QPainter& painter, const Trace& trace, const QColor& color)
{
    painter.fillRect(QRect(QPoint(trace.m_screenX - 4, 0), QPoint(trace.m_screenX + 4, m_height - 1)), color);
}

void PR_Wiggles::renderNavigation(QPainter& painter, std::shared_ptr<Viewport2D>)
{
    if (!m_ensemble)
        return;
    Gather& g = *m_ensemble;
    // Reset first, so a gather without the navigated shot and station ends up with no selected
    // trace.
    g.m_selectedTrace = Gather::Missing;
    if (!g.m_dictionary)
        return;
    const int shotSlot = g.m_dictionary->index_if_exists("Shot", "ShotID");
    const int stationSlot = g.m_dictionary->index_if_exists("Station", "StationID");
    if (shotSlot == Gather::Missing || stationSlot == Gather::Missing)
        return;
    const int n = g.traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = g.getTrace(i, false);
        if (trace->getHeader_Int64(shotSlot) == m_navShotID && trace->getHeader_Int64(stationSlot) == m_navStationID) {
            g.m_selectedTrace = i;
            // Raised even if thinning or pruning had dropped the trace, so that renderSelected
            // will mark it. The first match ends the search.
            trace->m_drawn = true;
            markTrace(painter, *trace, QColor(255, 255, 0, 100));
            return;
        }
    }
}

void PR_Wiggles::renderSelected(QPainter& painter, std::shared_ptr<Viewport2D>)
{
    if (!m_ensemble)
        return;
    const int selected = m_ensemble->m_selectedTrace;
    // Keeps getTrace from being called with an index that has no trace.
    if (selected < 0 || selected >= m_ensemble->traceCount())
        return;
    auto trace = m_ensemble->getTrace(selected, false);
    if (trace->m_drawn)
        markTrace(painter, *trace, QColor(120, 255, 255, 128));
}

// On the index axis this widens x alone and leaves y untouched. On the header axis a trace widens
// both, once for each active entry that has a positive pick on it.
void PR_Wiggles::worldBounds_JustPicks(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!x || !y || !m_ensemble)
        return;
    Gather& g = *m_ensemble;
    g.setShowTraceFlag(m_showShotKilled, m_showStationKilled, m_showTraceKilled);
    const int n = g.traceCount();
    if (m_axisMode == 0) {
        for (int i = 0; i < n; ++i)
            if (g.getTrace(i, false)->flag_get(WG::Show_KilledFlags, false))
                x->expand(i);
        return;
    }
    if (m_axisMode != 1 || !g.m_dictionary)
        return;
    GatherDictionary& dictionary = *g.m_dictionary;
    const std::string table = Utf8::toStd(m_axisTable), column = Utf8::toStd(m_axisColumn);
    if (!dictionary.exists(table, column))
        return;
    const int axisSlot = dictionary.index(table, column, DataType::FloatIEEE);
    for (const auto& entry : m_pickEntries) {
        if (!entry->m_alwaysDraw && !g.tempPick_Exists(entry->m_column))
            continue;
        const int pickSlot = dictionary.index(entry->m_table, entry->m_column, DataType::Float64);
        for (int i = 0; i < n; ++i) {
            auto trace = g.getTrace(i, false);
            if (!trace->flag_get(WG::Show_KilledFlags, false))
                continue;
            const double pick = trace->getHeader_Double(pickSlot);
            // A trace without a positive pick adds nothing, so the view closes in on the picked
            // part of the gather.
            if (pick > 0) {
                x->expand(trace->getHeader_Double(axisSlot));
                y->expand(trace->m_timeShift + pick);
            }
        }
    }
}

// ---- background bands --------------------------------------------------------------------------

void PR_Wiggles::renderBackground(QPainter& painter, std::shared_ptr<Viewport2D> viewport)
{
    // The bands take their width from one unit of x per trace, which holds on the index axis but
    // not on a header axis.
    if (m_axisMode == 1 || !m_ensemble || m_ensemble->traceCount() == 0)
        return;
    if (m_backgroundGuideVelocity)
        renderBackground_guidevel(painter, viewport);
    // Branch tints take precedence; the alternating bands are painted only when those are off.
    if (m_backgroundBranch)
        renderBackground_branch(painter, viewport);
    else if (m_backgroundAlternate)
        renderBackground_alternate(painter, viewport);
}

// Works out a band centred on the trace, slightly wider than one unit of x so that neighbours
// overlap: a scale of 20 gives half = 11 and a width of 23. The result is false for traces more
// than 10 pixels outside the image, though the outputs are set in either case.
bool PR_Wiggles::bandRect(const Trace& trace, int& left, int& width) const
{
    const int half = (static_cast<int>(m_scaleX) + 2) / 2;
    width = 2 * half + 1;
    left = trace.m_screenX - half;
    return trace.m_screenX >= -10 && trace.m_screenX <= m_width + 10;
}

void PR_Wiggles::renderBackground_alternate(QPainter& painter, std::shared_ptr<Viewport2D>)
{
    Gather& g = *m_ensemble;
    if (!g.m_dictionary || !g.m_dictionary->exists(m_sortTable, m_sortColumn))
        return;
    const int slot = g.m_dictionary->index(m_sortTable, m_sortColumn, DataType::Int64);
    // A nearly black background, with components adding up to less than 50, would hide the black
    // default line colour, so a light one replaces it in the member.
    if (m_backgroundColor.red() + m_backgroundColor.green() + m_backgroundColor.blue() < 50)
        m_backgroundColor = QColor(100, 255, 255);
    const QBrush coloured(m_backgroundColor), white(QColor(255, 255, 255));
    int64_t previous = -999999;
    int group = 0;
    const QBrush* brush = &white;
    const int n = g.traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = g.getTrace(i, false);
        const int64_t value = trace->getHeader_Int64(slot);
        // A new group starts whenever the value changes, so values 7, 7, 9, 9, 12 give coloured,
        // white and coloured bands. A value that returns later counts as a new group, which makes
        // the result depend on the trace order.
        if (value != previous) {
            ++group;
            brush = group % 2 == 1 ? &coloured : &white;
            previous = value;
        }
        int left = 0, width = 0;
        if (bandRect(*trace, left, width))
            painter.fillRect(left, 0, width, m_height, *brush);
    }
}

void PR_Wiggles::renderBackground_branch(QPainter& painter, std::shared_ptr<Viewport2D>)
{
    Gather& g = *m_ensemble;
    if (!g.m_dictionary || !g.m_dictionary->exists("Trace", "Branch"))
        return;
    const int slot = g.m_dictionary->index("Trace", "Branch", DataType::Int64);
    static const QColor tints[4] = {QColor(255, 200, 255), QColor(255, 200, 200), QColor(200, 255, 200),
                                    QColor(200, 200, 255)};
    const int n = g.traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = g.getTrace(i, false);
        const int32_t branch = trace->getHeader_Int32(slot);
        int left = 0, width = 0;
        // The positive test also keeps the table index from going negative. Branch 1 takes tint 1,
        // and branch 4 wraps round to tint 0.
        if (branch > 0 && bandRect(*trace, left, width))
            painter.fillRect(left, 0, width, m_height, tints[branch % 4]);
    }
}

void PR_Wiggles::renderBackground_guidevel(QPainter& painter, std::shared_ptr<Viewport2D>)
{
    Gather& g = *m_ensemble;
    if (!g.m_dictionary || !g.m_dictionary->exists("Trace", "Offset"))
        return;
    const int slot = g.m_dictionary->index("Trace", "Offset", DataType::Int64);
    const QColor colour(0, 255, 255);
    const int n = g.traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = g.getTrace(i, false);
        const double d = trace->getHeader_Double(slot);
        int left = 0, width = 0;
        if (!bandRect(*trace, left, width))
            continue;
        // Offset over velocity gives the time: an offset of 3000 at a fast velocity of 6000 starts
        // the band at 500, and at a slow velocity of 3000 it ends at 1000. The band's last row is
        // one less, because both corners belong to the rectangle.
        const int top = static_cast<int>(d * 1000 / m_guideVelocityFast * m_scaleY + m_offsetY);
        const int bottom = static_cast<int>(d * 1000 / m_guideVelocitySlow * m_scaleY + m_offsetY) - 1;
        // Normalizing copes with a top below the bottom, which a flipped time axis produces.
        painter.fillRect(QRect(QPoint(left, top), QPoint(left + width - 1, bottom)).normalized(), colour);
    }
}

} // namespace Velmora
