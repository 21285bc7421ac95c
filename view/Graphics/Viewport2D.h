#pragma once

// The mapping of one plot from world coordinates to pixels: size of the drawing surface, world
// window, optional override windows set by zooming, the data extent of the plot and the linear
// transform per axis. Renderables, handlers and the plot frame read the public fields directly;
// pixel = world × scale + offset, truncated toward zero.

#include <memory>

class QPainter;

namespace Velmora {

class Bounds;

enum Viewport2D_ScaleMethod { Viewport2D_Equal = 0, Viewport2D_Up = 1, Viewport2D_Down = 2 };

class Viewport2D {
public:
    Viewport2D();

    void setScaleMethod(int method);
    void setWorldX(double min, double max);
    void setWorldY(double min, double max);
    void setSize(int width, int height);

    bool computeTransform();

    double getWorldX(int px) const;
    double getWorldY(int py) const;
    bool inside(double x, double y) const;
    double viewTop() const;
    double viewBottom() const;

    void shift_view_left(double percent);
    void shift_view_right(double percent);

    void line(QPainter& painter, double x1, double y1, double x2, double y2) const;

    bool m_Debug = false;
    int m_ScaleMethod = Viewport2D_Equal;
    bool m_Valid = false;
    double m_ScaleX = 1.0;
    double m_OffsetX = 0.0;
    double m_ScaleY = 1.0;
    double m_OffsetY = 0.0;
    bool m_ZoomX = false;
    double m_ZoomXMin = 0.0;
    double m_ZoomXMax = 1.0;
    bool m_ZoomY = false;
    double m_ZoomYMin = 0.0;
    double m_ZoomYMax = 1.0;
    int m_Width = 10;
    int m_Height = 10;
    std::shared_ptr<Bounds> m_BoundsX;
    std::shared_ptr<Bounds> m_BoundsY;
    bool m_WorldXSet = false;
    bool m_WorldYSet = false;
    double m_WorldXMin = 0.0;
    double m_WorldXMax = 1.0;
    double m_WorldYMin = 0.0;
    double m_WorldYMax = 1.0;
    double m_ViewXMin = 0.0;
    double m_ViewXMax = 1.0;
    double m_ViewYMin = 0.0;
    double m_ViewYMax = 1.0;

private:
    void shiftTo(double left);
};

} // namespace Velmora
