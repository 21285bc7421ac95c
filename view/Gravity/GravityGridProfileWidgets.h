#pragma once

// Grids of a gravity model compared along a straight profile: the user drags the line on a
// basemap of one grid, and each profile plot shows up to its slots' grids sampled along it (1000
// samples, bilinear between nodes) against the distance from the line's start. Curves are drawn
// from copies; the model is never changed.

#include <QSplitter>

#include <memory>
#include <vector>

class QCheckBox;

namespace Velmora {

class ColorPicker;
class ComboStringList;
class GravityModel;
class GravityProject;
class Line;
class LineDragUIH;
class PR_LineCollection;
class Painter_CompositeWidget;
class UIH;

class GravityGridProfileWidgets : public QSplitter {
    Q_OBJECT
public:
    GravityGridProfileWidgets(std::shared_ptr<GravityProject> project, std::shared_ptr<GravityModel> model,
                              int profiles, int slotCount);

    // The colour of grid slot s at construction: black, blue, magenta, cyan, green by s mod 5.
    static QColor slotColor(int slot);

    std::shared_ptr<GravityProject> m_project;
    std::shared_ptr<GravityModel> m_model;
    int m_numProfiles = 0;
    int m_numSlots = 0;
    Painter_CompositeWidget* m_basemap = nullptr;
    ComboStringList* m_basemapCombo = nullptr;
    std::vector<Painter_CompositeWidget*> m_plots;
    std::vector<QCheckBox*> m_tie;
    // Slot s of profile p at index p × slot count + s.
    std::vector<ComboStringList*> m_combos;
    std::vector<ColorPicker*> m_colors;
    std::vector<QCheckBox*> m_visible;
    std::shared_ptr<LineDragUIH> m_lineDrag;
    std::shared_ptr<Line> m_line;
    std::shared_ptr<Line> m_lastReceived;
    std::shared_ptr<PR_LineCollection> m_lineRenderable;

public slots:
    void reload_combos();
    void reload_map();
    void reload_plots();
    void handleLineUIH(UIH* sender);
    void handleLine(std::shared_ptr<Line> line);
    void ipc_line(double x1, double y1, double x2, double y2);
    void iam_lineSegment(bool isSender, std::shared_ptr<Line> line);
};

} // namespace Velmora
