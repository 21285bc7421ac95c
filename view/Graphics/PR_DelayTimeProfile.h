/*
 * Declares a renderable that keeps its model, the sampled section and the interpolators as
 * members, so they outlive a single paint call. A caller supplies the model and two end points,
 * and compute() stands as its own public step beside the drawing overrides. The overlay override
 * is empty, so this class paints nothing in that layer.
 */
#pragma once

// A delay-time model as a cross-section along a straight line: at 500 points the surface and
// refractor elevations interpolated from the model's tables, each layer coloured by its velocity.

#include "Graphics/PRInterface.h"

#include <map>

namespace Velmora {

class Array_Double_1D;
class Array_Double_2D;
class Interpolator2D;
class Model_DT;

class PR_DelayTimeProfile : public PRInterface {
    Q_OBJECT
public:
    PR_DelayTimeProfile();

    void setModelDT(std::shared_ptr<Model_DT> model);
    void setEndPoints(double x1, double y1, double x2, double y2);
    void compute();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
    }

    // An ordinary finite number, not a NaN: it compares equal to itself, and it would stretch a
    // range if passed on as an elevation.
    static constexpr double NoData = -9999;

    // Needed because the zero coordinates below cannot show by themselves whether end points were
    // given.
    bool m_endPointsSet = false;
    bool m_computed = false;
    int m_layerCount = 0;
    std::shared_ptr<Bounds> m_elevationBounds;
    std::shared_ptr<Bounds> m_velocityBounds;
    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    double m_length = 0;
    double m_spacing = 0;
    int m_pointCount = 500;
    std::shared_ptr<Array_Double_1D> m_xs;
    std::shared_ptr<Array_Double_1D> m_ys;
    std::shared_ptr<Array_Double_2D> m_elevations;
    std::shared_ptr<Array_Double_2D> m_velocities;
    // Reading a missing key with operator[] would insert a null pointer.
    std::map<int, std::shared_ptr<Interpolator2D>> m_elevationInterpolators;
    std::map<int, std::shared_ptr<Interpolator2D>> m_velocityInterpolators;
};

} // namespace Velmora
