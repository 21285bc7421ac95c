/*
 * Collects a polyline's vertices from clicks or keys, previews it with a line to the cursor, and
 * reports it through userEvent. In update(), a press or the add key appends a vertex and makes the
 * line active, a move reports the cursor, and an end event goes through endLine(). m_Result is 0
 * in move signals and non-zero in end signals, so a slot can tell them apart. The vertices stay
 * until restart(), so polygon() and cut_Y() still work on a finished line.
 */
#include "Graphics/PolyLineUIH.h"

#include "Graphics/Viewport2D.h"
#include "Shared/Geometry/Polygon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <iostream>

namespace Velmora {

PolyLineUIH::PolyLineUIH() : m_Pen(QBrush(Qt::black), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin) {}

PolyLineUIH::PolyLineUIH(int button, bool useKeys, bool useMouse) : PolyLineUIH()
{
    m_Button = button;
    m_UseKeys = useKeys;
    m_UseMouse = useMouse;
}

// Updates the state and adds the final vertex before emitting, so a directly connected slot sees
// the complete line with its result code. Needs Data to be set, which update() tests first.
bool PolyLineUIH::endLine(int result)
{
    m_Active = false;
    m_Points.emplace_back(Data->WorldX, Data->WorldY);
    m_Result = result;
    emit userEvent(this);
    return false;
}

bool PolyLineUIH::update()
{
    m_Result = 0;
    if (!Data)
        return false;
    const UID& d = *Data;
    if (d.Which == UID::MouseMoved) {
        m_CursorX = d.WorldX;
        m_CursorY = d.WorldY;
        if (m_Active) {
            emit userEvent(this);
            return true;
        }
        return false;
    }
    if (d.Which == UID::MousePressed && m_UseMouse && d.pMouseEvent) {
        // The event's own modifiers count too: they are what the user held at the click.
        const bool shift = d.Shift || (d.pMouseEvent->modifiers() & Qt::ShiftModifier);
        // Shift must equal m_WithShift: with the default false, a shift-click adds nothing.
        if (shift == m_WithShift && int(d.pMouseEvent->button()) == m_Button) {
            m_Points.emplace_back(d.WorldX, d.WorldY);
            m_Active = true;
            return true;
        }
        return false;
    }
    // Qt sends a press ahead of a double click, so this spot has usually been added already and
    // the line can end in two equal vertices.
    if (d.Which == UID::DoubleClick && m_UseMouse && m_Active)
        return endLine(1000);
    if (d.Which == UID::KeyPressed && m_UseKeys && d.pKeyEvent) {
        const int key = d.pKeyEvent->key();
        // The key fields start at -9999, which is no Qt key code, so a key has no effect until the
        // owner assigns it.
        if (key == Key_Add) {
            std::cout << "PolyLineUIH::update() Key_Add " << " Data->Which == UID::KeyPressed "
                      << " Data->pKeyEvent->key() " << key << std::endl;
            m_Points.emplace_back(d.WorldX, d.WorldY);
            m_Active = true;
            return true;
        }
        if (!m_Active)
            return false;
        if (key == Key_EndPick_Snap) {
            std::cout << "PolyLineUIH::update() Key_EndPick_Snap " << " Data->Which == UID::KeyPressed "
                      << " Data->pKeyEvent->key() " << key << std::endl;
            // Set before endLine(), because the signal goes out inside that call.
            m_Snap = true;
            return endLine(1000);
        }
        if (key == Key_EndPick_NoSnap) {
            std::cout << "PolyLineUIH::update() Key_EndPick_NoSnap " << " Data->Which == UID::KeyPressed "
                      << " Data->pKeyEvent->key() " << key << std::endl;
            m_Snap = false;
            return endLine(1000);
        }
        // Code 1001 instead of 1000 marks this ending; the end vertex is still added and m_Snap
        // keeps its value.
        if (key == Key_EndPick_Kill)
            return endLine(1001);
    }
    return false;
}

void PolyLineUIH::restart()
{
    m_Points.clear();
    m_Active = false;
}

void PolyLineUIH::draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray>)
{
    if (!Data || !viewport || !m_Active || m_Points.empty())
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(m_Pen);
    for (size_t i = 1; i < m_Points.size(); ++i)
        painter.drawLine(pixelX(v, m_Points[i - 1].first), pixelY(v, m_Points[i - 1].second),
                         pixelX(v, m_Points[i].first), pixelY(v, m_Points[i].second));
    painter.drawLine(pixelX(v, m_Points.back().first), pixelY(v, m_Points.back().second), pixelX(v, m_CursorX),
                     pixelY(v, m_CursorY));
    if (m_Closed)
        painter.drawLine(pixelX(v, m_Points.front().first), pixelY(v, m_Points.front().second), pixelX(v, m_CursorX),
                         pixelY(v, m_CursorY));
}

std::shared_ptr<Polygon> PolyLineUIH::polygon()
{
    auto p = std::make_shared<Polygon>();
    for (const auto& pt : m_Points)
        p->add(pt.first, pt.second);
    return p;
}

// Interpolates y at x along the segments, in either x direction. For (0,0) to (10,100), x = 4
// gives t = 0.4 and y = 40. There is no early exit, so where several segments span x the last one
// wins. Test found rather than the result, which is -9999 when nothing matches.
double PolyLineUIH::cut_Y(double x, bool& found)
{
    found = false;
    double result = -9999;
    if (m_Points.size() < 2)
        return result;
    for (size_t i = 1; i < m_Points.size(); ++i) {
        const double x0 = m_Points[i - 1].first, y0 = m_Points[i - 1].second;
        const double x1 = m_Points[i].first, y1 = m_Points[i].second;
        // A nearly vertical segment, or one between equal vertices, would divide by about zero.
        if (std::abs(x1 - x0) <= 0.00001)
            continue;
        const double t = (x - x0) / (x1 - x0);
        if (t >= 0 && t <= 1) {
            result = y0 + t * (y1 - y0);
            found = true;
        }
    }
    return result;
}

void PolyLineUIH::print()
{
    for (size_t i = 0; i < m_Points.size(); ++i)
        std::cout << "PolyLineUIH::print() " << " n " << i << " x " << m_Points[i].first << " y " << m_Points[i].second
                  << std::endl;
}

} // namespace Velmora
