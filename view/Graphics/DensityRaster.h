#pragma once

// Cells of a colour-density display written straight into the pixels of one image, later cells
// overwriting earlier ones, and drawn onto the painter once. It gives the same pixels as one
// fillRect per cell, at a fraction of the cost, wherever that holds: a raster painter whose device
// mapping is an integer shift, at full opacity, drawing source-over, with solid brushes that are
// opaque or fully transparent. Elsewhere the caller keeps the rectangles.

#include <QImage>
#include <QRect>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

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
    // Whether every brush of a colour table, and so every cell drawn through it, can; with
    // opaque, also whether every one of them paints opaque.
    static bool tableUsable(Painter_ColorArray& colors, bool* opaque = nullptr);

    // An empty (transparent) image covering the painter's device; the painter must be usable.
    explicit DensityRaster(const QPainter& painter);
    // The same in the caller's buffer, kept from paint to paint so that a repaint of the same size
    // reuses its memory.
    DensityRaster(const QPainter& painter, QImage& buffer);
    // The same without clearing it first, for fillGrid, which writes every pixel: the image holds
    // whatever the last paint left until then.
    struct Uncleared {};
    DensityRaster(const QPainter& painter, QImage& buffer, Uncleared);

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
    // The colours of grid columns i0 … i0 + count − 1: column i0 + c's cell k at out[k · stride + c],
    // asked once for every column, in order (a colour table counts its cells here).
    using BlockColours = std::function<void(int i0, int count, uint32_t* out, size_t stride)>;
    // The colour of one cell as the block gives it, without counting it again.
    using CellColour = std::function<uint32_t(int i, int k)>;
    // Room that the caller keeps from paint to paint.
    struct GridScratch {
        std::vector<int> columnHi, columnLo, rowHi, rowLo, rights, bottoms;
        std::vector<uint32_t> colours;
        std::vector<std::array<int, 3>> runs;
    };
    // The cells of a grid as fillColumn gives them column after column (column i at lefts[i], its
    // cell k at tops[k]; colours of 0 alpha leave the pixels as they were), each device pixel
    // written once: with the last cell over it whose colour is not transparent, else transparent.
    // Only on an uncleared raster with nothing written yet; it then holds nothing else. False,
    // with nothing done and no colours asked for, where it does not hold or the lefts or the tops
    // are out of order. With opaqueCells (no colour of alpha 0 among them), the pixels may go
    // straight into the painter's image, which drawOn then leaves as it is.
    bool fillGrid(const int* lefts, int columns, int width, const int* tops, int n, int height,
                  const BlockColours& blockColours, const CellColour& cellColour, GridScratch& scratch,
                  bool opaqueCells = false);
    // The same for cells of their own sizes: column i spans lefts[i] … rights[i] − 1, cell k of
    // every column tops[k] … bottoms[k] − 1 (an end not past its start spans nothing), the starts
    // and the ends of each axis in the same order.
    bool fillGrid(const int* lefts, const int* rights, int columns, const int* tops, const int* bottoms, int n,
                  const BlockColours& blockColours, const CellColour& cellColour, GridScratch& scratch,
                  bool opaqueCells = false);
    // Draws the cells written so far, through the painter's clip.
    void drawOn(QPainter& painter) const;

private:
    // The image made transparent, where it was made uncleared and is about to be written.
    void clearOnce();
    // The pixel columns xa … xb − 1 of fillGrid, whose last column lies in the block of columns
    // i0 … with colours by cell rows block apart.
    void blockRun(int xa, int xb, int i0, const uint32_t* colours, int block, const GridScratch& scratch,
                  const CellColour& cellColour, bool& opaque);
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
    // Made without clearing and not written yet.
    bool m_uncleared = false;
    // Where fillGrid wrote every pixel opaque and left the rest transparent: drawn as an image
    // without alpha, a plain copy. Empty elsewhere.
    QRect m_opaque;
    // The painter's own image, where opaque cells may be written into it, and whether they were.
    QImage* m_target = nullptr;
    bool m_direct = false;
};

} // namespace Velmora
