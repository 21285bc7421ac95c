#pragma once

// Cells of a colour-density display written straight into the pixels of one image, later cells
// overwriting earlier ones, and drawn onto the painter once. It gives the same pixels as one
// fillRect per cell, at a fraction of the cost, wherever that holds: a raster painter whose device
// mapping is an integer shift, at full opacity, drawing source-over, with solid brushes that are
// opaque or fully transparent. Elsewhere the caller keeps the rectangles.

#include <QImage>

class QBrush;
class QPainter;

namespace Velmora {

class DensityRaster {
public:
    // Whether the image gives the rectangles' pixels on this painter (brushes checked apart).
    static bool usable(const QPainter& painter);
    // Whether a cell of this brush can be written as a pixel value.
    static bool brushUsable(const QBrush& brush);

    // An empty (transparent) image covering the painter's device; the painter must be usable.
    explicit DensityRaster(const QPainter& painter);

    // The cell left … left + width − 1, top … top + height − 1 in the painter's coordinates,
    // clipped to the device; a fully transparent brush leaves the pixels as they were.
    void fill(int left, int top, int width, int height, const QBrush& brush);
    // Draws the cells written so far, through the painter's clip.
    void drawOn(QPainter& painter) const;

private:
    QImage m_image;
    int m_dx = 0;
    int m_dy = 0;
    const QBrush* m_lastBrush = nullptr;
    QRgb m_lastPixel = 0;
};

} // namespace Velmora
