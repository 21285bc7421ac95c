/*
 * Draws everything in the overlay pass, in a style set by two flags. With neither flag set, picks
 * are rimmed dots in their mode's colour, followed by the missing mode 0 check; m_show_dots gives
 * small magenta dots instead, and m_show_curves joins the picks of each low mode, alone or beneath
 * those dots. The flagged styles return early, so each exit has to restore the painter itself.
 */
#include "SWI/SWI_Picks_PR.h"

#include "SWI/SWI_ModeColor.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace Velmora {

void SWI_Picks_PR::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                     std::shared_ptr<Painter_ColorArray>, int level)
{
    if (!m_picks || !viewport || m_picks->m_picks.empty())
        return;
    const Viewport2D& v = *viewport;
    const auto pen = [](const QColor& c, int width) { return PR_Pixels::pen(c, width); };
    // On a wavenumber display, f = 20 and v = 400 give 0.05; with slope 0.002 and intercept 0.005
    // the moveout is 0.045, so the dot is drawn at 0.005. A zero velocity is passed through to
    // avoid dividing by it.
    const auto displayY = [&](const SWI_Pick& p) {
        if (level != WavenumberLevel || p.m_velocity == 0)
            return p.m_velocity;
        return p.m_frequency / p.m_velocity - (m_lmo_slope * p.m_frequency + m_lmo_intercept);
    };
    painter.save();
    if (m_show_curves) {
        // Only modes 0 to 3 get a curve; picks of other modes still show as dots.
        for (int mode = 0; mode < 4; ++mode) {
            // A separate list of pointers is sorted, so the order of the shot's own picks is not
            // changed.
            std::vector<std::shared_ptr<SWI_Pick>> curve;
            for (const auto& p : m_picks->m_picks)
                if (p->m_mode == mode)
                    curve.push_back(p);
            // A single pick has no segment to draw.
            if (curve.size() < 2)
                continue;
            std::sort(curve.begin(), curve.end(), swi_pick_sort_function);
            QColor c = swi_mode_color(mode);
            c.setAlpha(60);
            painter.setPen(pen(c, 3));
            // Curves stay at the phase velocity whatever the display.
            for (size_t i = 1; i < curve.size(); ++i)
                painter.drawLine(PR_Pixels::x(v, curve[i - 1]->m_frequency), PR_Pixels::y(v, curve[i - 1]->m_velocity),
                                 PR_Pixels::x(v, curve[i]->m_frequency), PR_Pixels::y(v, curve[i]->m_velocity));
        }
        // Curves alone end here, without mode dots or the warning.
        if (!m_show_dots) {
            painter.restore();
            return;
        }
    }
    if (m_show_dots) {
        const QColor magenta(255, 0, 255);
        painter.setPen(pen(magenta, 1));
        painter.setBrush(magenta);
        for (const auto& p : m_picks->m_picks) {
            const int x = PR_Pixels::x(v, p->m_frequency), y = PR_Pixels::y(v, displayY(*p));
            painter.drawEllipse(QRect(QPoint(x - 4, y - 4), QPoint(x + 4, y + 4)));
        }
        painter.restore();
        return;
    }
    int modeZero = 0;
    int higher = 0;
    for (const auto& p : m_picks->m_picks) {
        const QColor c = swi_mode_color(p->m_mode);
        const int x = PR_Pixels::x(v, p->m_frequency), y = PR_Pixels::y(v, displayY(*p));
        painter.setPen(pen(c, 1));
        painter.setBrush(QColor(0, 0, 0));
        // The black disc is 13 pixels across and the coloured one on top 11, which leaves a rim of
        // one pixel that sets the dot off from the image.
        painter.drawEllipse(QRect(QPoint(x - 6, y - 6), QPoint(x + 6, y + 6)));
        painter.setBrush(c);
        painter.drawEllipse(QRect(QPoint(x - 5, y - 5), QPoint(x + 5, y + 5)));
        // Negative modes count on neither side, so they cannot raise the warning or prevent it.
        if (p->m_mode == 0)
            ++modeZero;
        else if (p->m_mode > 0)
            ++higher;
    }
    if (higher > 0 && modeZero == 0) {
        const QString text = "Possible error - no mode 0 picks!";
        const QFontMetrics metrics(painter.font());
        const int w = metrics.horizontalAdvance(text), h = metrics.height();
        // Centres the box in the view: for a width of 800 and a text of 200, left is 300 and the
        // box covers 280 to 519.
        const int left = v.m_Width / 2 - w / 2;
        painter.fillRect(QRect(QPoint(left - 20, 0), QPoint(left + w + 19, 3 * h - 1)), QColor(255, 255, 0));
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(left - 10, 2 * h, text);
    }
    painter.restore();
}

} // namespace Velmora
