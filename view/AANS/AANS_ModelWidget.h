#pragma once

// The AANS workbench: one AANS tomography model of the open merge as a title, the model's
// analysis window and a tab of sub-windows (map, profile, pick quality control, geometry tools)
// that share the one model object. The map shows a 2-D grid, a depth slice, a level, the
// difference of two levels of a 3-D array, or the geometry tables, with the merge's analysis
// locations, the shared profile line and the selection polygon on top; the right column shows the
// vertical velocity profile under the cursor and the map's colour histogram. A change reported by
// the analysis window refreshes the combos and the profile window; the map waits for its next
// reload. A model that cannot be opened leaves a window with its title and one line saying so.

#include "Shared/BoxLayoutWidget.h"

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace Velmora {

class AANS_AnalysisWidget;
class AANS_Model;
class AANS_PickQCWidget;
class AANS_ProfileWidget;
class Array_Float_1D;
class ColorLabel;
class ComboStringList;
class GeometryWidget_Difference;
class KeyClickUIH;
class Line;
class LineDragUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_CursorTrack;
class PR_Points;
class Painter_ColorHistogram_BoxWidget;
class Painter_CompositeWidget;
class PolyLineUIH;
class Program_Merge;
class ScreenCapper;
class UIH;

class AANS_ModelWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    AANS_ModelWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);
    ~AANS_ModelWidget() override;

    // The window's capture of itself, made on the first call.
    std::shared_ptr<ScreenCapper> screenCapper();
    std::shared_ptr<AANS_Model> model() const { return m_model; }
    // The vertical profile at a world position into the right column's plot.
    void vertProfile(double x, double y);

    static constexpr int ProfileSamples = 200;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<AANS_Model> m_model;
    std::string m_modelName;
    std::shared_ptr<Line> m_line;

    ColorLabel* m_title = nullptr;
    AANS_AnalysisWidget* m_analysisWidget = nullptr;
    AANS_ProfileWidget* m_profileWidget = nullptr;
    AANS_PickQCWidget* m_pickQCWidget = nullptr;
    GeometryWidget_Difference* m_differenceWidget = nullptr;
    QTabWidget* m_tabs = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    Painter_CompositeWidget* m_profilePlot = nullptr;
    Painter_ColorHistogram_BoxWidget* m_histogram = nullptr;

    // ---- map tab controls ---------------------------------------------------------------------
    QCheckBox* m_trackCursor = nullptr;
    QCheckBox* m_trackZoom = nullptr;
    QCheckBox* m_showShots = nullptr;
    QCheckBox* m_showStations = nullptr;
    QRadioButton* m_radTables = nullptr;
    ComboStringList* m_comboColumn = nullptr;
    QLineEdit* m_pixelSize = nullptr;
    QPushButton* m_convertButton = nullptr;
    QRadioButton* m_rad2D = nullptr;
    ComboStringList* m_combo2D = nullptr;
    QRadioButton* m_radDepth = nullptr;
    ComboStringList* m_comboDepthVolume = nullptr;
    QLineEdit* m_depth = nullptr;
    QRadioButton* m_radElevation = nullptr;
    ComboStringList* m_comboElevationVolume = nullptr;
    ComboStringList* m_comboElevation = nullptr;
    QRadioButton* m_radDifference = nullptr;
    ComboStringList* m_comboDifferenceVolume = nullptr;
    ComboStringList* m_comboFirst = nullptr;
    ComboStringList* m_comboSecond = nullptr;
    QComboBox* m_comboMouse = nullptr;
    ColorLabel* m_profileLength = nullptr;
    QCheckBox* m_trackMouse = nullptr;
    QListWidget* m_history = nullptr;
    QLineEdit* m_x1 = nullptr;
    QLineEdit* m_y1 = nullptr;
    QLineEdit* m_x2 = nullptr;
    QLineEdit* m_y2 = nullptr;

    // ---- handlers and renderables that live between reloads ----------------------------------
    std::shared_ptr<MouseClickUIH> m_uihClick;
    std::shared_ptr<KeyClickUIH> m_uihKey;
    std::shared_ptr<MouseMoveUIH> m_uihMove;
    std::shared_ptr<PolyLineUIH> m_uihPolygon;
    std::shared_ptr<LineDragUIH> m_uihLine;
    std::shared_ptr<PR_CursorTrack> m_cursorTrack;
    std::shared_ptr<PR_Points> m_profilePoints;
    // The vertical profile's samples, made at the first profile and reused.
    std::shared_ptr<Array_Float_1D> m_profileElevations;
    std::shared_ptr<Array_Float_1D> m_profileValues;

    // How often reload() rebuilt the map (tests follow the reload flows by it).
    int m_reloads = 0;

signals:
    void lineSegmentChanged(double x1, double y1, double x2, double y2);

public slots:
    void clear_polygon();
    void handleDataModified();
    void handleProfileModified();
    void ipc_shotMoved(int64_t id);
    void ipc_stationMoved(int64_t id);
    void convertToGrid();
    void handleDatabaseModified();
    void reloadAllModelData();
    void reloadCombos();
    void reloadHistory();
    void handleTypeChanged();
    void reload();
    void handleSegmentEdits();
    void ipc_line(double x1, double y1, double x2, double y2);
    void ipc_polygon_changed(std::string merge);
    void handleComboUIH(int);
    void loadBaseUIH();
    void handleUIH_MouseMove(UIH* sender);
    void handleUIH_MouseClick(UIH* sender);
    void handleUIH_LineDrag(UIH* sender);
    void handleUIH_Polygon(UIH* sender);
    void handleUIH_KeyClick(UIH* sender);
    void handleLineSegmentChanged(double x1, double y1, double x2, double y2);

private:
    QWidget* createLeftWidget();
    QWidget* createMiddleWidget();
    QWidget* createProfileWidget();
    // The enabled state of the type controls follows the checked type.
    void enableTypeControls();

    std::shared_ptr<ScreenCapper> m_screenCapper;
};

} // namespace Velmora
