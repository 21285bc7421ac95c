#pragma once

// The wells of a well-log collection as markers on a map: every LAS file of the collection with
// positive Easting and Northing, optionally only those carrying one of the required curves. A
// click position selects the nearest shown well and parses its LAS file; the selected well is
// drawn larger and in red.

#include "Graphics/PRInterface.h"

#include <set>
#include <string>
#include <vector>

namespace Velmora {

class Table;
class WellLogCollection;
class WellLogParser;

class PR_WellCollection : public PRInterface {
    Q_OBJECT
public:
    PR_WellCollection();

    // Refreshes the shown rows; true when at least one well is shown.
    bool ok();
    // Selects the shown well nearest to (x, y) and parses its file; true when it was parsed.
    bool selectWell(double x, double y);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override { ok(); }
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
        ok();
    }

    std::shared_ptr<WellLogCollection> m_collection;
    std::shared_ptr<Table> m_lasTable;
    bool m_filterByCurves = false;
    std::vector<std::string> m_requiredCurves;
    std::set<std::string> m_requiredSet;
    std::vector<long> m_rows;
    int m_selectedRow = -9999;
    double m_selectedX = 0;
    double m_selectedY = 0;
    std::shared_ptr<WellLogParser> m_selectedParser;
    // Columns of the LAS-file table at the last refresh ("Curves" -9999 when absent).
    int m_eastingColumn = -9999;
    int m_northingColumn = -9999;
    int m_curvesColumn = -9999;

private:
    void resetSelection();
};

} // namespace Velmora
