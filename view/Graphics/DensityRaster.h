#pragma once

// Cells of a colour-density display written straight into the pixels of one image, later cells
// overwriting earlier ones, and drawn onto the painter once. It gives the same pixels as one
// fillRect per cell, at a fraction of the cost, wherever that holds: a raster painter whose device
// mapping is an integer shift, at full opacity, drawing source-over, with solid brushes that are
// opaque or fully transparent. Elsewhere the caller keeps the rectangles.

#include <QImage>

#include <cstdint>

class QBrush;
class QPainter;

namespace Velmora {

class Painter_ColorArray;

class DensityRaster {
public:
    // Whether the image gives the rectangles' pixels on this painter (brushes checked apart).
    static bool usable(const QPainter& painter);
    // Whether a cell of this brush can be written as a pixel value.
    static bool brushUsable(const QBrush& brush);
    // Whether every brush of a colour table, and so every cell drawn through it, can.
    static bool tableUsable(Painter_ColorArray& colors);

    // An empty (transparent) image covering the painter's device; the painter must be usable.
    explicit DensityRaster(const QPainter& painter);
    // The same in the caller's buffer, kept from paint to paint so that a repaint of the same size
    // reuses its memory.
    DensityRaster(const QPainter& painter, QImage& buffer);

    // The cell left … left + width − 1, top … top + height − 1 in the painter's coordinates,
    // clipped to the device; a fully transparent brush leaves the pixels as they were.
    void fill(int left, int top, int width, int height, const QBrush& brush);
    // The same cell of one pixel value (premultiplied ARGB); 0 leaves the pixels as they were.
    void fill(int left, int top, int width, int height, QRgb pixel);
    // The cells of n values in one column, as fill gives them one by one: cell k spans rows
    // tops[k] … tops[k] + height − 1, in pixel value pixels[k] (0 leaves the pixels as they were).
    void fillColumn(int left, int width, const int* tops, int height, const uint32_t* pixels, int n);
    // The same for `columns` columns at lefts[c], column c's n pixel values at pixels + c · n, all
    // of them on the same cell tops: the pixels fillColumn gives column after column, written a band
    // of rows at a time so that each band of the image is written while it is in the cache.
    void fillColumns(const int* lefts, int width, const int* tops, int height, const uint32_t* pixels, int columns,
                     int n);
    // Draws the cells written so far, through the painter's clip.
    void drawOn(QPainter& painter) const;

private:
    // Cells kLo … kHi − 1 of one column, as fillColumn gives them, in rows b0 … b1 − 1 only.
    void cellsOfColumn(int left, int width, const int* tops, int height, const uint32_t* pixels, int n, int kLo,
                       int kHi, int b0, int b1);

    QImage m_own;
    QImage& m_image;
    // Taken once: bits() on the image detaches, a check on every call.
    uchar* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    int m_dx = 0;
    int m_dy = 0;
    const QBrush* m_lastBrush = nullptr;
    QRgb m_lastPixel = 0;
};

} // namespace Velmora
