#pragma once

// The gather renderable: one seismic gather drawn as wiggle lines with variable-area fills, or as
// colour density when many traces are in view; pick sets as circles in the overlay, the
// navigation mark and the background bands. Every base render leaves on each trace its world
// position, pixel column and in-view and drawn flags, which the pickers and header bands read.

#include "Graphics/PRInterface.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QPen>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class DataStore;
class DensityRaster;
class Gather;
class PR_Wiggles_PickEntry;
class Trace;

class PR_Wiggles : public PRInterface {
    Q_OBJECT
public:
    PR_Wiggles();
    ~PR_Wiggles() override = default;

    static std::shared_ptr<PR_Wiggles> instance();

    void setEnsemble(std::shared_ptr<Gather> gather);
    // Options from a key-value store; a null store changes nothing.
    void setParameters(std::shared_ptr<DataStore> store);
    void prepareRedWhiteBlue(int count);
    void prepareBlackWhite(int count, int alpha);

    // Replaces the colour, flag and size of the entry with the same table and column, or appends
    // a new entry. Entries are never removed here: owners that rebuild their pick sets empty
    // m_pickEntries first.
    void pick_AddEntry(const std::string& table, const std::string& column, QColor color, bool alwaysDraw, int size);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    // ---- drawing steps ------------------------------------------------------------------------
    void clearTracePlotData();
    void prepTraceCoords(std::shared_ptr<Viewport2D> viewport);
    void renderWiggles(int unused, QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                       std::shared_ptr<Painter_ColorArray> colors);
    void wiggle(const std::shared_ptr<Trace>& trace, QPainter& painter, std::shared_ptr<Viewport2D> viewport);
    void polygon_positive(const std::shared_ptr<Trace>& trace, QPainter& painter, std::shared_ptr<Viewport2D> viewport);
    void polygon_negative(const std::shared_ptr<Trace>& trace, QPainter& painter, std::shared_ptr<Viewport2D> viewport);
    void renderColor_UseScale(int unused, QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                              std::shared_ptr<Painter_ColorArray> colors);
    void renderExtra(int unused, QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                     std::shared_ptr<Painter_ColorArray> colors);
    void renderColor(int unused, QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                     std::shared_ptr<Painter_ColorArray> colors);

    // ---- picks, marks and bands ---------------------------------------------------------------
    void renderPicks(QPainter& painter, std::shared_ptr<Viewport2D> viewport);
    void renderPicks(const std::string& table, const std::string& column, QPainter& painter, QColor color, int size,
                     std::shared_ptr<Viewport2D> viewport);
    void renderNavigation(QPainter& painter, std::shared_ptr<Viewport2D> viewport);
    void renderSelected(QPainter& painter, std::shared_ptr<Viewport2D> viewport);
    void worldBounds_JustPicks(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level);
    void renderBackground(QPainter& painter, std::shared_ptr<Viewport2D> viewport);
    void renderBackground_alternate(QPainter& painter, std::shared_ptr<Viewport2D> viewport);
    void renderBackground_branch(QPainter& painter, std::shared_ptr<Viewport2D> viewport);
    void renderBackground_guidevel(QPainter& painter, std::shared_ptr<Viewport2D> viewport);

    // ---- options ------------------------------------------------------------------------------
    std::shared_ptr<Gather> m_ensemble;
    bool m_renderEnabled = true;
    bool m_justDrawPicks = false;
    int m_colorWiggleTransition = 200;
    int m_axisMode = 0;
    QString m_axisTable;
    QString m_axisColumn;
    float m_saturation = 1.0f;
    float m_wiggleOverlap = 1.7f;
    float m_wiggleClip = 1.7f;
    bool m_applyClip = true;
    int m_minTraceSpacing = 2;
    bool m_individualScaling = true;
    bool m_fillPositive = true;
    QColor m_colorPositive = QColor(0, 0, 0);
    bool m_fillNegative = false;
    QColor m_colorNegative = QColor(255, 0, 0);
    bool m_showExtra = false;
    std::string m_extraName;
    bool m_showShotKilled = false;
    bool m_showStationKilled = false;
    bool m_showTraceKilled = false;
    // Killed traces, when shown, are drawn in this colour (wiggles and fills) or veiled with it
    // (density), so that they read as killed beside the live ones.
    QColor m_colorKilled = QColor(172, 172, 180);
    bool m_stretchMute = false;
    float m_stretchMuteLimit = 1.25f;
    int64_t m_navShotID = -9999;
    int64_t m_navStationID = -9999;
    bool m_backgroundAlternate = false;
    std::string m_sortTable = "Station";
    std::string m_sortColumn = "LineNumber";
    QColor m_backgroundColor = QColor(0, 255, 255);
    bool m_backgroundBranch = false;
    bool m_backgroundGuideVelocity = false;
    double m_guideVelocitySlow = 400;
    double m_guideVelocityFast = 2000;
    std::vector<std::shared_ptr<PR_Wiggles_PickEntry>> m_pickEntries;
    // Density cells written into one image drawn once, where that gives the same pixels as one
    // rectangle per cell; false keeps the rectangles everywhere.
    bool m_densityAsImage = true;

    // ---- drawing state ------------------------------------------------------------------------
    QPen m_penPositive;
    QPen m_penNegative;
    bool m_extraRangeValid = false;
    std::vector<QBrush> m_brushesPositive;
    std::vector<QBrush> m_brushesNegative;
    int m_colorTable = -9999;
    int m_traceCountInView = 0;
    int m_maxExcursion = 2;
    // Viewport snapshot of the last base render: pixel = world × scale + offset.
    double m_scaleX = 1, m_offsetX = 0, m_scaleY = 1, m_offsetY = 0;
    double m_viewXMin = 0, m_viewXMax = 1, m_viewYMin = 0, m_viewYMax = 1;
    int m_width = 10;
    int m_height = 10;

private:
    void snapshot(const Viewport2D& viewport);
    // A killed trace that is shown (m_showTraceKilled) is drawn greyed.
    bool greyed(Trace& trace) const;
    // The density columns of the greyed traces veiled in the killed colour.
    void veilKilled(QPainter& painter);
    // Copies the polarity-corrected samples of the trace into the working copy.
    void loadSamples(const std::shared_ptr<Trace>& trace);
    // The image rectangle in the painter's coordinates when it draws straight onto a raster
    // image with no transform, where lines and lobes wholly outside it can be left out; false
    // elsewhere (pictures, printers and vector files keep every call).
    static bool rasterArea(const QPainter& painter, QRect& area);
    // Whether the first count points of the lobe lie, all finite, above top or below bottom.
    bool lobeOutside(size_t count, double top, double bottom) const;
    // One lobe filler for both signs: sign +1 fills samples above zero, -1 below.
    void polygon_fill(const std::shared_ptr<Trace>& trace, QPainter& painter, int sign, const QColor& color);
    // Column span of every drawn trace for the density displays; with prune, a trace whose span
    // is empty is no longer drawn.
    void densityColumns(bool prune);
    // Fills the cells of one trace through the given brush picker and cell filler.
    template <typename Fill, typename BrushOf>
    void densityCells(const std::shared_ptr<Trace>& trace, const std::shared_ptr<Array_Float_1D>& values, Fill& fill,
                      BrushOf brushOf);
    // The cells of one trace's n values (times sign) through the plot's colour table, straight
    // into the raster: the pixels densityCells gives with the table's brushes.
    void densityPixels(const Trace& trace, const float* values, uint64_t n, float sign, Painter_ColorArray& colors,
                       DensityRaster& raster);
    // Runs paint(fill) with a cell filler writing one image drawn at the end when the painter
    // and the brushes allow it, else filling one rectangle per cell. Later cells win either way.
    template <typename Paint>
    void densityPaint(QPainter& painter, bool brushesUsable, Paint paint);
    // Full-height mark of the nine columns around the trace's pixel column.
    void markTrace(QPainter& painter, const Trace& trace, const QColor& color);
    // Band columns of a trace in the background bands; false when the trace lies off screen.
    bool bandRect(const Trace& trace, int& left, int& width) const;

    // Set by the colour bounds when they worked out every trace's range, for the render that
    // follows them.
    bool m_rangesFresh = false;
    // The density image and one block's cell pixels, kept from paint to paint.
    QImage m_densityImage;
    std::vector<uint32_t> m_cellPixels;
    // The cell tops of the last column drawn, from its first top and its step.
    std::vector<int> m_cellTops;
    double m_cellTopsStart = 0;
    float m_cellTopsStep = 0;
    bool m_cellTopsValid = false;

    std::shared_ptr<Array_Float_1D> m_samples;
    float* m_sampleData = nullptr;
    int64_t m_sampleCount = 0;
    // The lobe being filled: starts at 10,000 points and grows to the longest lobe met.
    std::vector<QPointF> m_polygon;
    // The wiggle line's segments that reach the image, drawn in one call.
    std::vector<QLine> m_lines;
};

} // namespace Velmora
