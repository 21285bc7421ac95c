#pragma once

// Two ways the renderable tests put a renderable on screen: in a shown composite plot frame
// (the picture a user sees, fitted by unzoom()) or painted into an image through a viewport set
// by hand (for exact pixel arithmetic). Both save the picture under the test's output folder.

#include "ViewTest.h"

#include "Graphics/PRInterface.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace QuandorTest {

// A viewport whose mapping is given: pixel = world × scale + offset, the view window the world
// rectangle that covers the w × h pixels.
inline std::shared_ptr<Velmora::Viewport2D> manualViewport(double sx, double ox, double sy, double oy, int w = 200,
                                                           int h = 200)
{
    auto v = std::make_shared<Velmora::Viewport2D>();
    v->m_ScaleX = sx;
    v->m_OffsetX = ox;
    v->m_ScaleY = sy;
    v->m_OffsetY = oy;
    v->m_Width = w;
    v->m_Height = h;
    const double xa = (0 - ox) / sx, xb = (w - ox) / sx, ya = (0 - oy) / sy, yb = (h - oy) / sy;
    v->m_ViewXMin = std::min(xa, xb);
    v->m_ViewXMax = std::max(xa, xb);
    v->m_ViewYMin = std::min(ya, yb);
    v->m_ViewYMax = std::max(ya, yb);
    v->m_Valid = true;
    return v;
}

// Base then overlay of the renderable on a white w × h image, saved as "<name>.png".
inline QImage paintDirect(Velmora::PRInterface& r, std::shared_ptr<Velmora::Viewport2D> v,
                          std::shared_ptr<Velmora::Painter_ColorArray> colors, const std::string& name, bool base = true,
                          bool overlay = true)
{
    QImage image(v->m_Width, v->m_Height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (base)
            r.pri_RenderBase(p, v, colors, 0);
        if (overlay)
            r.pri_RenderOverlay(p, v, colors, 0);
    }
    image.save(QString::fromStdString((outputFolder() / (name + ".png")).string()), "PNG");
    return image;
}

// Exactly n distinct colours (the generators give at least 20), locked to [min, max].
inline void lockColours(Velmora::Painter_ColorArray& c, int n, double min, double max)
{
    c.prep(n);
    for (int i = 0; i < n; ++i)
        c.setColor(i, QColor(QColor::fromHsv(i * 300 / n, 255, 230).rgb()));
    c.m_Locked = true;
    c.setLockRange(min, max);
}
inline std::shared_ptr<Velmora::Painter_ColorArray> lockedColours(int n, double min, double max)
{
    auto c = std::make_shared<Velmora::Painter_ColorArray>(n);
    lockColours(*c, n, min, max);
    return c;
}

// A shown composite plot frame (colour bar at the right) holding the given renderables in its
// base layer, laid out and fitted as a window does.
struct ShownPlot {
    Velmora::Painter_CompositeWidget frame;

    explicit ShownPlot(int w = 400, int h = 340, bool colourRight = true) : frame(nullptr, false, colourRight, 0)
    {
        frame.resize(w, h);
        // The cross-hair stands at the last cursor position, (0, 0) before any; pixel checks
        // want the data alone.
        frame.m_showCursorTrack = false;
        frame.clearRenderables_Overlay();
    }
    void add(std::shared_ptr<Velmora::PRInterface> r, int level = 0, bool overlay = false)
    {
        if (overlay)
            frame.addRenderable_Overlay(r, level);
        else
            frame.addRenderable_Base(r, level);
    }
    void fit()
    {
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.placeWidgets();
        frame.unzoom();
    }
    // The whole frame grabbed and saved; plot pixels are at plotOrigin() + pixel.
    QImage grab(const std::string& name) { return showAndGrab(&frame, name); }
    QPoint plotOrigin() const { return frame.m_painter->geometry().topLeft(); }
    Velmora::Viewport2D& v() { return *frame.m_viewport; }
    QPoint pixel(double x, double y)
    {
        return QPoint(int(x * v().m_ScaleX + v().m_OffsetX), int(y * v().m_ScaleY + v().m_OffsetY));
    }
};

// Pixels of exactly that colour in the rectangle.
inline int countColour(const QImage& image, const QRect& r, const QColor& c)
{
    int n = 0;
    const QRect a = r.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += image.pixelColor(x, y).rgb() == c.rgb();
    return n;
}

// Pixels of exactly that colour in the whole image.
inline int countColour(const QImage& image, const QColor& c)
{
    return countColour(image, image.rect(), c);
}

} // namespace QuandorTest
