#pragma once

// The azimuthal moveout trend window: the merge's azimuth-dependent trend built from picks on the
// gather of the shot or station nearest to a map location. Picks are clicked on a group of the
// location's gather, flattened by the location's trend; every change is saved to the merge at
// once. Two further pages show the trend as maps: four maps of time at an offset and azimuth, and
// the time difference between two azimuths.

#include <QSplitter>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QTabWidget;

namespace Velmora {

class Bounds;
class Gather;
class GatherDisplayWidget;
class GatherGroupingWidget;
class Interpolator_SimpleGrid;
class MouseClickUIH;
class MouseMoveUIH;
class MoveoutTrend_Azimuth;
class MoveoutTrend_Azimuth_Widget_Entry;
class PR_GatherSpider;
class PR_MoveoutTrendAzimuthLocations;
class PR_MoveoutTrendAzimuthPicks;
class PR_Wiggles;
class Painter_CompositeWidget;
class PickDisplayWidget;
class Program_Merge;
class RefractionMapWidget;
class ScreenCapper;
class StreamEditorWidget;
class UIH;

class MoveoutTrend_Azimuth_Widget : public QSplitter {
    Q_OBJECT
public:
    explicit MoveoutTrend_Azimuth_Widget(std::shared_ptr<Program_Merge> merge);
    ~MoveoutTrend_Azimuth_Widget() override;

    QWidget* createLeft();
    QWidget* createRight();
    QWidget* createRight_MainPage();
    QWidget* createRight_MapPlots();
    QWidget* createRight_Diff();
    QWidget* createHelpWidget();
    std::shared_ptr<ScreenCapper> screenCapper();
    MoveoutTrend_Azimuth& trend();
    // Samples value(x, y) on the grid of size g over the merge's area and draws the filled grid.
    // Returns the number of samples taken.
    int drawTrendMap(Painter_CompositeWidget* plot, double g, const std::function<double(double, double)>& value);
    // The sampling of the trend maps: columns every g from X0 + g/2 below X1 - g/2, rows from
    // Y0 + g/2 stepping by g/2 (first sample at Y0 + g) below Y1 - g/2, into a grid of size g.
    // samples counts what was added.
    static std::shared_ptr<Interpolator_SimpleGrid> sampleTrendMap(double g, const std::shared_ptr<Bounds>& x,
                                                                   const std::shared_ptr<Bounds>& y,
                                                                   const std::function<double(double, double)>& value,
                                                                   int& samples);

    std::shared_ptr<Program_Merge> m_merge;
    bool m_hasConnections = false;
    bool m_firstClick = true;
    RefractionMapWidget* m_map = nullptr;
    std::shared_ptr<Gather> m_mapGather;
    std::shared_ptr<Gather> m_locationGather;
    std::shared_ptr<Gather> m_processedLocationGather;
    std::shared_ptr<Gather> m_displayedLocationGather;
    std::shared_ptr<Gather> m_groupGather;
    std::shared_ptr<Gather> m_processedGroupGather;
    Painter_CompositeWidget* m_locationPlot = nullptr;
    Painter_CompositeWidget* m_groupPlot = nullptr;
    Painter_CompositeWidget* m_crossPlot = nullptr;
    std::shared_ptr<PR_Wiggles> m_locationPR;
    std::shared_ptr<PR_GatherSpider> m_spider;
    std::shared_ptr<PR_MoveoutTrendAzimuthLocations> m_locationsPR;
    std::shared_ptr<PR_MoveoutTrendAzimuthPicks> m_picksPR;
    std::shared_ptr<MouseClickUIH> m_locationClickUIH;
    std::shared_ptr<MouseClickUIH> m_groupClickUIH;
    std::shared_ptr<MouseMoveUIH> m_groupMoveUIH;
    QTabWidget* m_selectionTabs = nullptr;
    GatherGroupingWidget* m_groupWidget = nullptr;
    PickDisplayWidget* m_pickDisplayWidget = nullptr;
    GatherDisplayWidget* m_displayWidget = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    std::shared_ptr<ScreenCapper> m_screenCapper;
    // Left panel.
    QLineEdit* m_mapSpacing = nullptr;
    QLineEdit* m_distanceSpacing = nullptr;
    QLineEdit* m_azimuthSpacing = nullptr;
    QLineEdit* m_offsetScalar = nullptr;
    QLineEdit* m_offsetMinWeight = nullptr;
    QLineEdit* m_azimuthScalar = nullptr;
    QLineEdit* m_azimuthMinWeight = nullptr;
    QLineEdit* m_azimuthCutoff = nullptr;
    QLineEdit* m_pickRadius = nullptr;
    // Map pages.
    QLineEdit* m_mapGridSize = nullptr;
    std::vector<MoveoutTrend_Azimuth_Widget_Entry*> m_entries;
    std::shared_ptr<Bounds> m_rangeX;
    std::shared_ptr<Bounds> m_rangeY;
    QLineEdit* m_diffGridSize = nullptr;
    QLineEdit* m_diffOffset = nullptr;
    QLineEdit* m_diffAzimuth1 = nullptr;
    QLineEdit* m_diffAzimuth2 = nullptr;
    Painter_CompositeWidget* m_diffPlot = nullptr;

public slots:
    void clear_empty();
    void reloadMapPlots();
    void reloadDiffPlot();
    void reloadCrossplot();
    void deleteAllPicksatCurrentLocation();
    void handleOptions();
    void handleBottomTabs(int);
    void reloadGroupGather();
    void handleSlider(QWidget*);
    void reloadPlot_forward();
    void killPicks();
    void deleteAll();
    void testTomo();
    void testLayerTomo();
    void handleJustPainted(Painter_CompositeWidget*);
    void handleLeftClick(UIH* sender);
    void handleLeftClick_Group(UIH* sender);
    void handleMouseMove_Group(UIH* sender);
    void applyMoveout();
    void reloadPlot();
    void handleStream();
    void handleMapLeftClick(double x, double y);
    // The map's gather, read again once a pick write it met has ended.
    void handleMapGatherRead();
};

} // namespace Velmora
