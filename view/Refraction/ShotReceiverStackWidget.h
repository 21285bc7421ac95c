#pragma once

// The shot/receiver stack window of one delay-time model: the stack versions saved under the
// model, the stacks of one plane (shots or stations) group by group as wiggles, the plane's
// table on a map, hand and batch picks on the stacks, kills and polarities sent to the merge, and
// stack picks turned into the model's delay times. Picks live in the open stack's tables and reach
// disk through savePicks() (also on leaving a stack) or the batch computations' own saves.

#include <QSplitter>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QCheckBox;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class DataStore;
class Gather;
class GatherDisplayWidget;
class GatherPlot_HeaderWidget;
class GatherText_HeaderWidget;
class IndexSorter_Double_Double;
class KeyClickUIH;
class Line;
class LineDragUIH;
class Model_DT;
class MouseClickUIH;
class MouseMoveUIH;
class PR_GatherSpider;
class PR_Table;
class PR_Wiggles;
class Painter_CompositeWidget;
class PickDisplayWidget;
class PickerHotKeyWidget;
class PolyLineUIH;
class Program_Merge;
class ShotStationStackManager;
class StreamEditorWidget;
class Table;
class UIH;

class ShotReceiverStackWidget : public QSplitter {
    Q_OBJECT
public:
    ShotReceiverStackWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);
    ~ShotReceiverStackWidget() override;

    // Points the hot-key picker at the plane's header table and the "Pick this version" column.
    void prepPicker();
    // After a hand pick: clipped, copied into the stack table, marked pending.
    void picksModified();
    void update_polarities(std::shared_ptr<Table> stackTable, std::shared_ptr<Table> mergeTable);
    static void clipAll(std::shared_ptr<Table> table);
    static void clipAll(std::shared_ptr<Gather> gather);
    // The shot plane is shown ("Show shots").
    bool shotPlane() const;
    int groupMethod() const;

    bool m_busy = true;
    std::vector<std::string> m_pickNames;
    std::shared_ptr<ShotStationStackManager> m_stack;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    PickerHotKeyWidget* m_hotKeys = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    GatherDisplayWidget* m_displayOptions = nullptr;
    PickDisplayWidget* m_pickDisplay = nullptr;
    Painter_CompositeWidget* m_gatherPlot = nullptr;
    Painter_CompositeWidget* m_mapPlot = nullptr;
    ComboStringList* m_colourCombo = nullptr;
    QLineEdit* m_dotSize = nullptr;
    QCheckBox* m_showOverlay = nullptr;
    std::shared_ptr<PR_GatherSpider> m_spiderPR;
    std::shared_ptr<PR_Table> m_shotsPR;
    std::shared_ptr<PR_Table> m_stationsPR;
    std::shared_ptr<MouseClickUIH> m_mapClickUIH;
    std::shared_ptr<LineDragUIH> m_mapLineUIH;
    // Batch-picking tab.
    QLineEdit* m_corner = nullptr;
    ComboStringList* m_pickVersion = nullptr;
    QLineEdit* m_threshold = nullptr;
    ComboStringList* m_thresholdEvent = nullptr;
    QLineEdit* m_nearestTime = nullptr;
    ComboStringList* m_nearestEvent = nullptr;
    QLineEdit* m_outlierRadius = nullptr;
    QLineEdit* m_smoothRadius = nullptr;
    QLineEdit* m_outlierTime = nullptr;
    ComboStringList* m_smoothPickVersion = nullptr;
    QRadioButton* m_showShots = nullptr;
    QRadioButton* m_showStations = nullptr;
    ComboStringList* m_stackCombo = nullptr;
    ColorLabel* m_pickStatus = nullptr;
    // What a kill or polarity edit of the merge made here is while its columns are written.
    ColorLabel* m_geometryLine = nullptr;
    QPushButton* m_savePicks = nullptr;
    ComboStringList* m_groupMethod = nullptr;
    ComboStringList* m_groupColumn = nullptr;
    ComboStringList* m_groupSort = nullptr;
    ComboStringList* m_countSort1 = nullptr;
    ComboStringList* m_countSort2 = nullptr;
    QLineEdit* m_groupCount = nullptr;
    QLineEdit* m_lineRadius = nullptr;
    std::shared_ptr<Line> m_guideLine;
    // Model-update tab.
    QLineEdit* m_updatePercent = nullptr;
    ComboStringList* m_updatePickVersion = nullptr;
    std::vector<GatherPlot_HeaderWidget*> m_plotHeaders;
    std::vector<GatherText_HeaderWidget*> m_textHeaders;
    QListWidget* m_groupList = nullptr;
    std::vector<int64_t> m_groupValues;
    std::shared_ptr<IndexSorter_Double_Double> m_sorter;
    std::shared_ptr<Gather> m_loadedGather;
    std::shared_ptr<Gather> m_gather;
    std::shared_ptr<PR_Wiggles> m_wigglesPR;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<MouseMoveUIH> m_moveUIH;
    std::shared_ptr<KeyClickUIH> m_keyUIH;
    std::shared_ptr<PolyLineUIH> m_polyUIH;
    int32_t m_polarityCount = 0;
    // The calls its hosts made so far, as their trace lines.
    std::vector<std::string> m_calls;

signals:
    void modelUpdated();
    // The model's delay times could not be saved (the model holds another save than its
    // folder, or its save was refused): the model is to be read again.
    void readAgain();
    void shotSelected(qlonglong id);
    void stationSelected(qlonglong id);
    void shotPolarity(qlonglong id, int polarity);
    void stationPolarity(qlonglong id, int polarity);

public slots:
    void handle_shot_killed(int64_t id, bool killed);
    void handle_station_killed(int64_t id, bool killed);
    void handle_shots_killed(std::vector<int64_t> list, bool killed);
    void handle_stations_killed(std::vector<int64_t> list, bool killed);
    void handle_database_modified();
    void unkill_current_gather();
    void unkill_all_shots();
    void unkill_all_stations();
    void update_all_kill_flags();
    void handle_job_finished(std::shared_ptr<DataStore> store);
    void reloadColumnCombos();
    void outlierSmooth();
    void computeCrossCorrelationPicks();
    void computeThresholdPicks();
    void computeNearestTimePicks();
    void reloadMapPlot();
    void forceWidgetLayout();
    void interpolatePicks_ShotUsingStation();
    void interpolatePicks_StationUsingShot();
    void updateModelPolarities();
    void updateModelDelayTimes();
    void updateModelDelayTimes_Shot();
    void updateModelDelayTimes_Station();
    void savePicks();
    void handleListWidget(int row);
    void loadPlot();
    void processGather();
    void loadGather();
    void prepareUIH();
    void handleStream();
    void handleGroupMethod();
    void handlePlane();
    void reloadComboStack();
    void handleComboStack();
    void generateNewStacks();
    void handleJustPainted(Painter_CompositeWidget* sender);
    void handleMouseClick_Map(UIH* sender);
    void handleLineDrag_Map(UIH* sender);
    void handlePolyLine(UIH* sender);
    void handleMouseClick(UIH* sender);
    void handleMouseMove(UIH* sender);
    void handleKeyClick(UIH* sender);

private:
    QWidget* buildStackPanel();
    QWidget* buildGroupingPanel();
    QWidget* buildModelPanel();
    QWidget* buildBatchPanel();
    QWidget* buildMiddlePane();
    QWidget* buildRightPane();
    void prepGroupCount();
    // Makes the row current without the list's change signal, then loads its group once.
    void loadGroupRow(int row);
    // The plane's table of the open stack (null without a stack).
    std::shared_ptr<Table> planeTable() const;
    std::string stackFolder() const;
    void flipPolarity();
    // Copies one plane's picks into the model's delay time of the stack's branch.
    void updateModelDelayTimes_Plane(bool shot);
    void interpolatePicks(bool toStations);
    // Runs a batch pick computation with its closing reloads; column is the one it writes.
    void afterBatchPicks(const std::string& column);
    // Every shot (station) unkilled in the merge, its columns written on a worker.
    void unkill_all(bool shots);
};

} // namespace Velmora
