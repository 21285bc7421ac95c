/*
 * Lets a test read back what a plot did with its renderables and handlers. The bounds calls widen
 * ranges the caller passes in, and the base draw looks up brushes for the same list of squares, so
 * colour range and pixels come from one source. Both classes record calls in public fields that
 * they do not reset themselves, so counts run on over repaints. The switches for extent and
 * repaint are to be set before the plot runs.
 */
#pragma once

// A spy renderable and a spy handler for the plot tests: the renderable counts its base draws,
// reports a fixed extent and, with values, draws 9 × 9 squares coloured through the plot's colour
// array; the handler counts its calls and asks for a repaint on pointer moves.

#include "Graphics/PRInterface.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/UIH.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <tuple>
#include <vector>

namespace QuandorTest {

class SpyRenderable : public Velmora::PRInterface {
public:
    SpyRenderable(double x0, double x1, double y0, double y1) : m_x0(x0), m_x1(x1), m_y0(y0), m_y1(y1) {}

    void pri_WorldBounds(std::shared_ptr<Velmora::Bounds> x, std::shared_ptr<Velmora::Bounds> y, int) override
    {
        // With m_extent off the passed bounds stay as they were, like a renderable that has no
        // extent.
        if (!m_extent)
            return;
        x->expand(m_x0);
        x->expand(m_x1);
        y->expand(m_y0);
        y->expand(m_y1);
    }
    void pri_ColorBounds(std::shared_ptr<Velmora::Bounds> values, int) override
    {
        for (const auto& s : m_squares)
            values->expand(std::get<2>(s));
    }
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Velmora::Viewport2D> v,
                        std::shared_ptr<Velmora::Painter_ColorArray> colors, int) override
    {
        ++m_baseCalls;
        // Once false it stays false, so one base draw with an invalid viewport shows even after
        // later good ones.
        m_validAtBase = m_validAtBase && v->m_Valid;
        painter.setPen(Qt::NoPen);
        for (const auto& [x, y, value] : m_squares) {
            bool drawn = false;
            QBrush* b = colors->brush(value, &drawn);
            // A value without a brush leaves a gap; the pointer is tested before it is used.
            if (!drawn || !b)
                continue;
            painter.setBrush(*b);
            // int() cuts towards zero. The square is centred on the result: px = 20 fills pixels
            // 16 to 24.
            const int px = int(x * v->m_ScaleX + v->m_OffsetX), py = int(y * v->m_ScaleY + v->m_OffsetY);
            painter.drawRect(px - 4, py - 4, 9, 9);
        }
    }
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Velmora::Viewport2D>, std::shared_ptr<Velmora::Painter_ColorArray>,
                           int) override
    {
        ++m_overlayCalls;
    }

    double m_x0, m_x1, m_y0, m_y1;
    bool m_extent = true;
    int m_baseCalls = 0;
    int m_overlayCalls = 0;
    bool m_validAtBase = true;
    std::vector<std::tuple<double, double, double>> m_squares; // x, y, value
};

class SpyHandler : public Velmora::UIH {
public:
    std::string description() override { return "SpyHandler"; }
    bool update() override
    {
        ++m_updates;
        m_types.push_back(Data->Which);
        // Data must point to the current event before update() is called. A true result asks for
        // the repaint.
        return m_repaintOnMove && Data->Which == Velmora::UID::MouseMoved;
    }
    void restart() override { ++m_restarts; }
    void draw(QPainter&, std::shared_ptr<Velmora::Viewport2D>, std::shared_ptr<Velmora::Painter_ColorArray>) override
    {
        ++m_draws;
    }

    bool m_repaintOnMove = true;
    int m_updates = 0;
    int m_restarts = 0;
    int m_draws = 0;
    std::vector<int> m_types;
};

} // namespace QuandorTest
