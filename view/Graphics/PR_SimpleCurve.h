/*
 * Holds the samples, their mask and the line style of a curve that the base and overlay passes
 * draw through one private routine.
 */
#pragma once

// A sampled curve, x = i × m_dx, with a per-sample visibility mask; a segment is drawn only
// between two shown samples.

#include "Graphics/PRInterface.h"

#include <QColor>

namespace Velmora {

class Array_Bool_1D;
class Array_Double_1D;

class PR_SimpleCurve : public PRInterface {
    Q_OBJECT
public:
    explicit PR_SimpleCurve(std::shared_ptr<Array_Double_1D> values);
    explicit PR_SimpleCurve(int n);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    // An index outside the mask counts as hidden, so the mask may be shorter than the values.
    bool shown(int i) const;

    bool m_drawBase = true;
    bool m_drawOverlay = false;
    QColor m_color;
    float m_width = 3.0f;
    double m_dx = 1.0;
    // Gates bounds and both render passes; the count constructor leaves it false.
    bool m_valid = false;
    std::shared_ptr<Array_Bool_1D> m_mask;
    // Must not be null once m_valid is set, as bounds and drawing read its length untested.
    std::shared_ptr<Array_Double_1D> m_values;

private:
    void draw(QPainter& painter, const Viewport2D& v);
};

} // namespace Velmora
