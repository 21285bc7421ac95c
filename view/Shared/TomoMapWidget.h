#pragma once

// What the VNS and AANS workbenches share: the title, the map tab (control tabs "Display",
// "History" and "Line", the map plot with its five interaction handlers, the right column with
// the vertical velocity profile under the cursor and the map's colour histogram), the history
// list, the profile line and the selection polygon shared through the merge, and the map reload
// whose 2-D grid, geometry tables and overlays are drawn alike. Each workbench builds its own
// controls of the volume display types, the values they show and its own sub-windows; it calls
// the building helpers from its constructor, once its model is open.

#include "Shared/BoxLayoutWidget.h"
#include "Shared/ModelWork.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace Velmora {

class Array_Float_2D;
class ColorLabel;
class ComboStringList;
class GeometryWidget_Difference;
class GridLayoutGroupBox;
class KeyClickUIH;
class Line;
class LineDragUIH;
class Model_Base;
class MouseClickUIH;
class MouseMoveUIH;
class PR_CursorTrack;
class PR_Points;
class PR_SimpleGrid;
class Painter_ColorHistogram_BoxWidget;
class Painter_CompositeWidget;
class PolyLineUIH;
class Program_Merge;
class ScreenCapper;
class TomoAnalysisWidget;
class TomoPickQCWidget;
class UIH;

class TomoMapWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    ~TomoMapWidget() override;

    // The window's capture of itself, made on the first call.
    std::shared_ptr<ScreenCapper> screenCapper();
    // The vertical profile at a world position into the right column's plot.
    virtual void vertProfile(double x, double y) = 0;

    std::shared_ptr<Program_Merge> m_merge;
    std::string m_modelName;
    std::shared_ptr<Line> m_line;

    ColorLabel* m_title = nullptr;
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

    // How often reload() rebuilt the map (tests follow the reload flows by it).
    int m_reloads = 0;

signals:
    void lineSegmentChanged(double x1, double y1, double x2, double y2);

public slots:
    virtual void reloadCombos() = 0;
    // The model read again from its folder, into every part of the window (an edit refused
    // because another window or job saved the model since, among others).
    virtual void reloadAllModelData() = 0;
    // A grid made from the chosen column and saved as one set over the save the model holds;
    // refused, the user is told and the model read again.
    void convertToGrid();
    void reloadHistory();
    void ipc_shotMoved(int64_t id);
    void ipc_stationMoved(int64_t id);
    void handleTypeChanged();
    void reload();
    void handleSegmentEdits();
    void ipc_line(double x1, double y1, double x2, double y2);
    void ipc_polygon_changed(std::string merge);
    void handleComboUIH(int);
    void loadBaseUIH();
    void handleUIH_MouseMove(UIH* sender);
    void handleUIH_MouseClick(UIH* sender);
    virtual void handleUIH_LineDrag(UIH* sender) = 0;
    virtual void handleUIH_Polygon(UIH* sender) = 0;
    void handleUIH_KeyClick(UIH* sender);
    void handleLineSegmentChanged(double x1, double y1, double x2, double y2);
    // A work or a reading of this program began or ended on a folder (ModelWork): while one marks
    // the model's, the window's controls are greyed and its row says what it waits for.
    void handleModelWork(const QString& folder);
    // Another window of the model read it again or saved a work into it (ModelWork): this one
    // shows the object announced from now on, drawn again, the object it held included.
    virtual void handleModelRead(const QString& folder, const Velmora::ModelWork::Announced& read) = 0;

protected:
    // The class name starts the window's log lines ("AANS_ModelWidget::convertToGrid ...").
    TomoMapWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName, const std::string& className);

    // Numbers as the windows show them (six significant digits) and log them ("%f").
    static QString number6(double v);
    static std::string formatF(double v);

    // ---- what each workbench provides -----------------------------------------------------------
    virtual std::shared_ptr<Model_Base> baseModel() const = 0;
    virtual TomoPickQCWidget* pickWindow() const = 0;
    // The row of menu buttons, once the model is open.
    virtual TomoAnalysisWidget* analysisRow() const = 0;
    // The enabled state of the volume display types' controls.
    virtual void enableVolumeControls() = 0;
    // What the start of every reload sets on the controls.
    virtual void reloadControls() = 0;
    // The values of the checked volume display type and its capture name; null when that type
    // shows nothing (or the type is not a volume type).
    virtual std::shared_ptr<Array_Float_2D> volumeValues(std::string& captureName) = 0;
    // The folder of the map plot's captures.
    virtual std::string mapCaptureFolder() = 0;
    // Overlays drawn under the window's cursor track, the line and the polygon.
    virtual void addMapOverlays() {}
    // The line edits, as read, before they are announced.
    virtual void segmentEdited(double, double, double, double) {}

    // ---- building ---------------------------------------------------------------------------------
    // The title "<merge> ----- <kind> ------<model>" in blue Courier, enlarged by 5 points.
    void addTitle(const std::string& kind);
    // The line saying that the model could not be opened, and nothing below it.
    void addUnopenedNotice(const std::string& kind);
    // Once the model is open and the window built: from now on the window follows the works and
    // readings of its model, and the objects other windows of it announce (ModelWork).
    void followModelWork();
    // A progress bar that only says what runs (the window is greyed under it), for the window to
    // show while its model is read.
    static QWidget* readingPanel(const QString& text);
    // The two capture tool buttons of the window, on a row of the caller's.
    void addCaptureButtons(BoxLayoutWidget* row);
    // The "Map" tab: the control tabs, the map plot and the right column, in a splitter.
    void addMapTab(QWidget* controls, bool trackProfile, int profileSpacing, bool profileColourBar);
    // "Track mouse cursor"/"Track shared zoom" and "Show shots"/"Show stations" rows.
    void addTrackRows(BoxLayoutWidget* display);
    // Rows 0 to 5 of the display types: "Shots and stations" with its column, pixel size and
    // conversion, then "2D array" (checked) with its grid.
    template <class Grid> void addTableAnd2DRows(Grid* grid);
    // Row 0 of "User controls": the left mouse button's mode.
    void addMouseModeRow(GridLayoutGroupBox* user);
    // The "Display" tab with "History" (a model description of label and value rows above the
    // history list) and "Line" (the four end-point edits) beside it.
    QWidget* createControlTabs(QWidget* display, const std::vector<std::pair<QString, QString>>& description);
    // From now on every repaint of the map hands its colours to the histogram.
    void attachHistogram();
    // Stores and announces an empty selection polygon.
    void clearSelectionPolygon();
    void enableTypeControls();

    std::string m_className;
    // The map plot's capture prefix and the window's prefix in front of it.
    std::string m_mapCapturePrefix;
    std::string m_windowCapturePrefix;

private:
    QWidget* createMiddleWidget();
    // The histogram label the map's layer will give, set before the map paints.
    void primeHistogramLabel(PR_SimpleGrid& layer);
    QWidget* createProfileWidget(bool trackProfile, int spacing, bool colourBar);

    std::shared_ptr<ScreenCapper> m_screenCapper;
};

} // namespace Velmora

#include "Shared/ComboStringList.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace Velmora {

template <class Grid> void TomoMapWidget::addTableAnd2DRows(Grid* grid)
{
    m_radTables = grid->addRadioButton("Shots and stations", 0, 1, this, SLOT(handleTypeChanged()));
    m_comboColumn = grid->addLabelComboStringList("Select column", 1, this, SLOT(reload()));
    m_pixelSize = grid->addLabelLineEdit("Pixel size", "3", 2, this, SLOT(reload()));
    m_convertButton = grid->addPushButton("Convert to grid", 3, 1, this, SLOT(convertToGrid()));
    m_rad2D = grid->addRadioButton("2D array", 4, 1, this, SLOT(handleTypeChanged()));
    m_rad2D->setChecked(true);
    m_combo2D = grid->addLabelComboStringList("Select 2D array", 5, this, SLOT(reload()));
}

} // namespace Velmora
