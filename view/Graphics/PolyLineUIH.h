#pragma once

// A polyline clicked (or keyed) vertex by vertex, ended by a double click or an end key; the
// window reads m_Points in its slot after the signal.

#include "Graphics/UIH.h"

#include <utility>
#include <vector>

namespace Velmora {

class Polygon;

class PolyLineUIH : public UIH {
    Q_OBJECT
public:
    PolyLineUIH();
    PolyLineUIH(int button, bool useKeys, bool useMouse);

    std::string description() override { return "PolyLineUIH"; }
    bool update() override;
    void restart() override;
    void draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray> colors) override;

    std::shared_ptr<Polygon> polygon();
    double cut_Y(double x, bool& found);
    void print();

    int m_Result = 0;
    std::vector<std::pair<double, double>> m_Points;
    double m_CursorX = 0.0;
    double m_CursorY = 0.0;
    bool m_Active = false;
    bool m_Closed = false;
    bool m_UseMouse = true;
    bool m_UseKeys = false;
    int m_Button = Qt::LeftButton;
    bool m_WithShift = false;
    QPen m_Pen;
    int Key_Add = -9999;
    int Key_EndPick_Snap = -9999;
    int Key_EndPick_NoSnap = -9999;
    int Key_EndPick_Kill = -9999;
    bool m_Snap = true;

private:
    bool endLine(int result);
};

} // namespace Velmora
