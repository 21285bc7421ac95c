#pragma once

// The colour table of one plot: colours, the value range they span, the conversion of a value to a
// table index (index = trunc(value × m_Scale + m_Offset), clamped), a range lock, dead zones and a
// use count per colour that the renderables fill while they draw the base image.

#include <QBrush>
#include <QColor>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace Velmora {

class Array_I32_1D;
class Bounds;

class Painter_ColorArray {
public:
    explicit Painter_ColorArray(int count);
    virtual ~Painter_ColorArray();

    // ---- table building
    void setCount(int count);
    int prep(int count);
    void setColor(int index, const QColor& color);
    void interpolate(int a, int b);
    void generate(int n, const QColor& c1, const QColor& c2);
    void generate(int n, const QColor& c1, const QColor& c2, const QColor& c3);
    void generate(int n, const QColor& c1, const QColor& c2, const QColor& c3, const QColor& c4);
    void generate(int n, const QColor& c1, const QColor& c2, const QColor& c3, const QColor& c4, const QColor& c5);
    void generate_RWB(int n);
    void generate_RGB(int n);
    void generate_grey(int n);
    void generate_azimuth(int n);
    void generate_semblance(int n);
    void generate_semblance_v2(int n);
    void generate_heat(int n);
    void generate_pale(int n);
    void generate_standard(int n);
    void generate_rvi(int n);
    void generate_contour_Six(int n);
    void generate_contour_RGB(int n);
    void insert(std::shared_ptr<Painter_ColorArray> other);

    // ---- range and conversion
    void setRange(double min, double max);
    void setLockRange(double min, double max);
    void computeConversion();

    // ---- dead zones
    void addDeadZone(double a, double b);
    void clearDeadZones();
    double deadZoneMin(int i) const;
    double deadZoneMax(int i) const;
    bool dead(double v) const;

    // ---- colours for drawing
    QColor color(int index, bool count);
    QBrush* brush(int index, bool count);
    QBrush* brush(double value, bool* drawn);
    // The colours that brush(value, drawn) gives n values, as opaque ARGB, counted in the histogram
    // as it counts them; a value whose keep flag is false (keep may be null) is not counted and
    // gets 0. Value k goes to out[k × stride]. False, with nothing written, for an empty table.
    bool opaqueColors(const float* values, const bool* keep, int n, uint32_t* out, size_t stride = 1);
    // The pixels that brush(value, drawn) paints for n values, each value times sign: the brush's
    // ARGB colour where drawn comes back true and the brush is not fully transparent, else 0;
    // counted in the histogram as brush(value, drawn) counts them. False, with nothing written,
    // for an empty table.
    bool drawnColors(const float* values, int n, uint32_t* out, float sign = 1.0f);
    // The same for the values whose keep flag (keep may be null) is true; the others get 0 and
    // are not counted. Value k goes to out[k × stride].
    bool drawnColors(const float* values, const bool* keep, int n, uint32_t* out, size_t stride = 1);
    // The pixel drawnColors gives one value, not counted again; 0 for an empty table.
    uint32_t drawnColor(float value, bool keep);
    // The pixels that brush(value, drawn) paints for n values when every brush it gives is
    // painted, drawn or not: the brush's ARGB colour, 0 where it is fully transparent or the
    // value's keep flag (keep may be null) is false; counted as opaqueColors counts them.
    // Value k goes to out[k × stride].
    bool paintedColors(const float* values, const bool* keep, int n, uint32_t* out, size_t stride = 1);
    // The pixel paintedColors gives one value, not counted again; 0 for an empty table.
    uint32_t paintedColor(float value, bool keep);
    bool prepPainter(QPainter* painter, double value, bool clampOutside);
    bool prepOpenGL(double value, bool clampOutside, float alpha);
    void prepBrushes();
    void freeArrays();

    // ---- histogram
    void histogram_clear(const std::string& label, bool print);
    void histogram_add(int index);

    int count() const { return static_cast<int>(m_Colors.size()); }

    std::vector<QColor> m_Colors;
    std::vector<float> m_GLRed;
    std::vector<float> m_GLGreen;
    std::vector<float> m_GLBlue;
    int m_MaxIndex = -1;
    std::vector<QBrush> m_Brushes;
    bool m_BrushesDirty = true;
    double m_Min = 100.0;
    double m_Max = 1000.0;
    bool m_Locked = false;
    double m_Scale = 1.0;
    double m_Offset = 0.0;
    std::shared_ptr<Array_I32_1D> m_Histogram;
    uint64_t m_HistogramIn = 0;
    uint64_t m_HistogramOut = 0;
    std::vector<double> m_DeadMin;
    std::vector<double> m_DeadMax;
    std::shared_ptr<Bounds> m_ColorBounds;

private:
    int clampIndex(int index) const;
    int indexOf(double value) const;
    void ensureBrushes();
    void ensureHistogram();
    void finishTable();
    void band(int from, int to, const QColor& first, const QColor& last);

    // The colour of every value (keep may be null) and the counted ones through table, which has
    // one entry per colour and one more for the values not kept (or, with countedOnly, not
    // counted); the counts go to the histogram.
    template <bool CountedOnly>
    void colorsThrough(const uint32_t* table, const float* values, const bool* keep, int n, uint32_t* out,
                       size_t stride, float sign);

    // The table of drawnColors and paintedColors, made when missing.
    const uint32_t* paintedTable();
    // colorsThrough of that table, with the brushes made first; false for an empty table.
    template <bool CountedOnly>
    bool paintedThrough(const float* values, const bool* keep, int n, uint32_t* out, size_t stride, float sign);
    // The brushes' colours as opaque ARGB, as painted (0 where transparent), and the tallies of one
    // call, for opaqueColors, drawnColors and paintedColors.
    std::vector<uint32_t> m_OpaqueColors;
    std::vector<uint32_t> m_DrawnColors;
    std::vector<int32_t> m_OpaqueTally;
};

} // namespace Velmora
