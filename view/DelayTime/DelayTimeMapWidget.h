#pragma once

// The map of the delay-time workbench: the model's shot/station points coloured by one of their
// columns, or one of the model's grids (with anisotropy sticks of a branch) under the merge's
// geometry, with the shared cross-hair, profile line and selection polygon drawn over both. The
// left button drags a profile line (handed to the profile windows through the merge's ipc_line)
// or draws the merge's selection polygon. The line and the polygon belong to the merge.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace Velmora {

class BoxLayoutWidget;
class ColorLabel;
class ComboStringList;
class Line;
class LineDragUIH;
class Model_DT;
class MouseClickUIH;
class MouseMoveUIH;
class Painter_CompositeWidget;
class PolyLineUIH;
class Polygon;
class Program_Merge;
class UIH;

class DelayTimeMapWidget : public QSplitter {
    Q_OBJECT
public:
    DelayTimeMapWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    // The workbench's reload hooks called so far, as their trace lines.
    std::vector<std::string> m_calls;

    // ---- control column
    QCheckBox* m_trackCursor = nullptr;
    QCheckBox* m_trackZoom = nullptr;
    QTabWidget* m_controlTabs = nullptr;
    QCheckBox* m_showShots = nullptr;
    QCheckBox* m_showStations = nullptr;
    QLineEdit* m_symbolSize = nullptr;
    ComboStringList* m_attributeCombo = nullptr;
    ComboStringList* m_gridCombo = nullptr;
    QCheckBox* m_gridShowShots = nullptr;
    QCheckBox* m_gridShowStations = nullptr;
    QCheckBox* m_showAnisotropy = nullptr;
    QComboBox* m_branchCombo = nullptr;
    QLineEdit* m_stickLength = nullptr;
    QComboBox* m_mouseCombo = nullptr;
    ColorLabel* m_profileLength = nullptr;
    ColorLabel* m_worldLabel = nullptr;
    ColorLabel* m_gridLabel = nullptr;
    QListWidget* m_historyList = nullptr;

    // ---- plot and handlers
    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<MouseMoveUIH> m_mouseMoveUIH;
    std::shared_ptr<MouseClickUIH> m_mouseClickUIH;
    std::shared_ptr<LineDragUIH> m_lineDragUIH;
    std::shared_ptr<PolyLineUIH> m_polygonUIH;

signals:
    // Kept for other windows; a dragged line goes out through the merge's ipc_line instead.
    void lineSegmentChanged(double x1, double y1, double x2, double y2);
    // A grid made here could not be saved (the model holds another save than its folder, or
    // its save was refused): the model is to be read again.
    void readAgain();

public slots:
    void iam_lineSegment(bool isAppSender, std::shared_ptr<Line> line);
    void iam_polygon(bool isAppSender, std::shared_ptr<Polygon> polygon);
    void reloadHistory();
    void tab_changed(int);
    void convertToGrid();
    void reloadUIH();
    void handleComboUIH(int);
    void clearPolygon();
    void clearProfile();
    void reloadGrids();
    void reloadGeomCombo();
    void ipc_polygon_changed(std::string merge);
    void reloadPlot();
    void handleUIH_MouseMove(UIH*);
    void handleUIH_MouseClick(UIH*);
    void handleUIH_LineDrag(UIH*);
    void handleUIH_Polygon(UIH*);
    void handleLineSegmentChanged(double x1, double y1, double x2, double y2);

private:
    QWidget* createLeftWidget();
    QWidget* createMiddleWidget();
    void drawGrid(const std::string& name);
    void drawGeometry();
};

} // namespace Velmora
