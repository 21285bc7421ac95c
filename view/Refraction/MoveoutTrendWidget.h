#pragma once

// The moveout trend window: the merge's trend (locations on the map, each a time-distance curve)
// built on the gather of the shot or station nearest to a location. The gather goes input ->
// reduced (decimated) -> processed (stream) -> shown (trend or linear moveout), each stage its own
// copy; points and locations are edited with the mouse and the "D" key and the trend is saved
// after every edit. The trend can be exchanged as a Brenlow CSV file.

#include <QSplitter>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace Velmora {

class DataStore;
class Gather;
class GatherDisplayWidget;
class GatherGroupingWidget;
class GatherPlot_HeaderWidget;
class KeyClickUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_GatherSpider;
class PR_MoveoutTrendLocations;
class PR_MoveoutTrendSelectedLocation;
class PR_Wiggles;
class Painter_CompositeWidget;
class PickDisplayWidget;
class Program_Merge;
class RefractionMapWidget;
class ScreenCapper;
class SliderParameter_Double;
class StreamEditorWidget;
class UIH;

class MoveoutTrendWidget : public QSplitter {
    Q_OBJECT
public:
    MoveoutTrendWidget(std::shared_ptr<Program_Merge> merge, bool flag);
    ~MoveoutTrendWidget() override;

    QWidget* createLeft();
    QWidget* createRight();
    std::shared_ptr<ScreenCapper> screenCapper();
    // True when one of the merge's dataset connections holds samples.
    static bool hasSeismic(const std::shared_ptr<Program_Merge>& merge);
    // The display copy of a location's gather: whole up to 2999 traces, else every n-th trace of
    // the distance order (the input is sorted so), n = traces / 1500.
    static std::shared_ptr<Gather> thinForDisplay(const std::shared_ptr<Gather>& input);
    // thinForDisplay, then the input's own traces are gained (AGC of 600 ms when the window exceeds
    // 5 samples, then a mean absolute amplitude of 10).
    static std::shared_ptr<Gather> reduceAndGain(const std::shared_ptr<Gather>& input);

    std::shared_ptr<Program_Merge> m_merge;
    bool m_hasSeismic = false;
    RefractionMapWidget* m_map = nullptr;
    std::shared_ptr<Gather> m_inputGather;
    std::shared_ptr<Gather> m_reducedGather;
    std::shared_ptr<Gather> m_processedGather;
    std::shared_ptr<Gather> m_shownGather;
    Painter_CompositeWidget* m_mainPlot = nullptr;
    Painter_CompositeWidget* m_velocityPlot = nullptr;
    Painter_CompositeWidget* m_delayPlot = nullptr;
    Painter_CompositeWidget* m_groupPlot = nullptr;
    QTabWidget* m_bottomTabs = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    PickDisplayWidget* m_pickDisplayWidget = nullptr;
    GatherDisplayWidget* m_displayWidget = nullptr;
    GatherGroupingWidget* m_groupWidget = nullptr;
    std::shared_ptr<Gather> m_groupGather;
    std::vector<GatherPlot_HeaderWidget*> m_headerBands;
    QLineEdit* m_mapSpacing = nullptr;
    QLineEdit* m_pointSpacing = nullptr;
    QLineEdit* m_pickRadius = nullptr;
    QAbstractButton* m_noMoveout = nullptr;
    QAbstractButton* m_lmoMoveout = nullptr;
    QAbstractButton* m_trendMoveout = nullptr;
    SliderParameter_Double* m_lmoVelocity = nullptr;
    QPushButton* m_killButton = nullptr;
    std::shared_ptr<PR_Wiggles> m_wiggles;
    std::shared_ptr<PR_MoveoutTrendLocations> m_locationsPR;
    std::shared_ptr<PR_MoveoutTrendSelectedLocation> m_timeTrendPR;
    std::shared_ptr<PR_MoveoutTrendSelectedLocation> m_velocityTrendPR;
    std::shared_ptr<PR_MoveoutTrendSelectedLocation> m_delayTrendPR;
    std::shared_ptr<PR_GatherSpider> m_groupSpider;
    std::shared_ptr<KeyClickUIH> m_mapKeyUIH;
    std::shared_ptr<KeyClickUIH> m_mainKeyUIH;
    std::shared_ptr<MouseClickUIH> m_mainClickUIH;
    std::shared_ptr<MouseClickUIH> m_groupClickUIH;
    std::shared_ptr<MouseMoveUIH> m_groupMoveUIH;
    std::shared_ptr<DataStore> m_options;
    std::string m_name = "MoveoutTrendWidget";
    std::string m_optionsPath;
    QTimer m_saveTimer;
    std::shared_ptr<ScreenCapper> m_screenCapper;

public slots:
    void test_inversion();
    void brenlow_csv_import();
    void brenlow_csv_export();
    void options_import_from_storage();
    void options_save_to_storage();
    void handleTimer();
    void handleBottomTabs(int);
    void reloadGroupGather();
    void handle_input_gather();
    void handleSlider(QWidget*);
    void reloadPlot_forward();
    void killPicks();
    void deleteAll();
    void testTomo();
    void testLayerTomo();
    void handleJustPainted(Painter_CompositeWidget*);
    void handleLeftClick(UIH* sender);
    void handleKeyClick(UIH* sender);
    void handleMapKeyClick(UIH* sender);
    void handleLeftClick_Group(UIH* sender);
    void handleMouseMove_Group(UIH* sender);
    void handleLmoWidget(QWidget*);
    void applyMoveout();
    void reloadPlot();
    void handleStream();
    void handleMapLeftClick(double x, double y);
    // The map's gather, read again once a pick write it met has ended.
    void handleMapGatherRead();

    // "Kill bad picks" acts only with a trend to test the picks against: a location with points.
    bool hasTrendToTest() const;
    void updateKillButton();
    // The valid pick radius (ms), in the range the trace-table job takes.
    double pickRadius() const;

private:
    // Stores a point of the current location: the spacing's points replaced, the trend saved.
    void putPoint(double distance, double time);
};

} // namespace Velmora
