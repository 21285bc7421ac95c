#pragma once

// The plots of the pick quality-control windows (delay-time, VNS, AANS): frames made alike in a
// vertical splitter, and trace headers crossplotted against each other. Values at or below the
// floors (offset 0, azimuth -40, time -4000) are not drawn, so no-value markers never show.

#include <QColor>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QSplitter;

namespace Velmora {

class Gather;
class Painter_CompositeWidget;

class PickQCPlots {
public:
    // The y floor of every crossplot.
    static constexpr double Floor = -4000;

    // A frame without colour bar, independent axis scales, added to the splitter with a stretch.
    static Painter_CompositeWidget* addFrame(QSplitter* column, const QString& horizontal, const QString& vertical,
                                             int stretch);
    // ("Trace", y) against ("Trace", x) of the gather as a base renderable at level 0.
    static void crossplot(Painter_CompositeWidget* plot, const std::shared_ptr<Gather>& gather, const std::string& x,
                          double xMin, const std::string& y, const QColor& colour);
    // Base renderables and handlers cleared, ready for a replot.
    static void clear(const std::vector<Painter_CompositeWidget*>& plots);
    static void unzoom(const std::vector<Painter_CompositeWidget*>& plots);
    // A grid of axis lines on each plot, as a base renderable so that each replot replaces it.
    static void addAxisLines(const std::vector<Painter_CompositeWidget*>& plots);
};

} // namespace Velmora
