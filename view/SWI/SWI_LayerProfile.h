#pragma once

// The velocity-depth staircase that the layer-model renderables share: n layers of thickness h
// over a half-space, velocities vs and vp (n + 1 entries), every value times a factor, depth
// drawn downwards as negative world y.

#include <memory>

class QColor;
class QPainter;

namespace Velmora {

class Array_Double_1D;
class Bounds;
class Viewport2D;

namespace SWI_LayerProfile {

struct Layers {
    int n = 0;
    std::shared_ptr<Array_Double_1D> h;
    std::shared_ptr<Array_Double_1D> vp;
    std::shared_ptr<Array_Double_1D> vs;
};

// Entry i of a, or 0 where a is missing or too short: a short array never reads past its end.
double at(const std::shared_ptr<Array_Double_1D>& a, int i);

// Only for 1 … 10 layers with all three arrays: depth 0 down to the deepest boundary and one
// first-layer thickness more; each velocity ± 50 (Vp + 50 when showVp).
void bounds(const Layers& layers, double factor, bool showVp, Bounds& x, Bounds& y);
// P (when showVp) and then S as staircases; the half-space runs 1000 below the last boundary.
void draw(const Layers& layers, double factor, bool showVp, const QColor& vsColor, const QColor& vpColor,
          float penWidth, QPainter& painter, const Viewport2D& viewport);

} // namespace SWI_LayerProfile

} // namespace Velmora
