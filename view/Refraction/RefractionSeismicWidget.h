#pragma once

// The first-break picking window: one gather of the merge at a time, chosen on the map panel,
// in the navigation list or by ID, run through the user's processing stream and drawn as wiggles
// with header bands; picks are made with hot keys and drawn polylines, written back into the
// merge's datasets at every edit and shared with every window of the process through the
// merge's signals. Numbered pickers keep their option store and stream file apart.
//
// The gather chain: input (as the map loaded it) -> group (grouping panel) -> displayed (a deep
// copy of the group after the stream). Picks and kills arriving from the merge reach all three.

#include <QByteArray>
#include <QSplitter>
#include <QTimer>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

namespace Velmora {

class DelayTimeGeometryWidget;
class ColorLabel;
class ComboStringList;
class DataStore;
class FileSelectorWidget_Grid;
class Gather;
class FrequencyWidget;
class GatherBackgroundWidget;
class GatherDisplayWidget;
class GatherGroupingWidget;
class GatherNavigationWidget;
class GatherPlot_HeaderWidget;
class GatherText_HeaderWidget;
class KeyClickUIH;
class Model_DT;
class ModelOpenNotice;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Wiggles;
class Painter_CompositeWidget;
class PickDisplayWidget;
class PickModData;
class PickWriteNotice;
class PickerHotKeyWidget;
class PolyLineUIH;
class Program_Merge;
class RefractionMapWidget;
class ScreenCapper;
class StreamEditorWidget;
class UIH;
class WaitingPicks;

class RefractionSeismicWidget : public QSplitter {
    Q_OBJECT
public:
    RefractionSeismicWidget(std::shared_ptr<Program_Merge> merge, const std::string& name, int index, bool flag);
    ~RefractionSeismicWidget() override;

    void createWidget(std::shared_ptr<Program_Merge> merge, int index, bool flag);
    QWidget* createLeft();
    QWidget* createMiddle();
    QWidget* createRight();
    QWidget* createSearchWidget();
    QWidget* createSorvaneWidget();
    std::shared_ptr<ScreenCapper> screenCapper();
    void picksModified(bool save);
    // The pick-save label for a save that took this many microseconds.
    void showPickSaveTime(int64_t micros);
    void set_shot_killed(int64_t id, bool killed);
    void set_station_killed(int64_t id, bool killed);
    // The batch job store of both runs (without "ProcessMPI").
    std::shared_ptr<DataStore> batchStore(const QString& threadCount, const QString& decimation,
                                          const std::string& className);
    // "Shot" or "Station": what the navigation list shows and kills act on.
    std::string navigationPlane() const;
    bool selectMode() const;
    std::string gatherOrder() const;

    // Test seams: the clock of the MPI job name, and what receives the prepared MPI run
    // (Tools_Qt::prep_SLURM when empty).
    static std::function<std::time_t()> s_clockHook;
    static std::function<void(std::shared_ptr<DataStore>, const std::string&)> s_prepSlurmHook;

    // ---- state (in declaration order) --------------------------------------------------------
    int64_t m_shotID = -1;
    int64_t m_stationID = -1;
    bool m_loading = false;
    bool m_busy = false;
    QTabWidget* m_leftTabs = nullptr;
    QTabWidget* m_rightTabs = nullptr;
    RefractionMapWidget* m_map = nullptr;
    std::shared_ptr<DataStore> m_options;
    std::string m_name;
    std::string m_optionsFile;
    GatherNavigationWidget* m_navWidget = nullptr;
    PickerHotKeyWidget* m_hotKeys = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    int m_index = 0;

    // The Sorvane panel (laid out, no effect).
    QCheckBox* m_standardApplyStream = nullptr;
    QLineEdit* m_standardShotSkip = nullptr;
    QLineEdit* m_standardSampleSkip = nullptr;
    FileSelectorWidget_Grid* m_standardOutputPath = nullptr;
    QCheckBox* m_importSave = nullptr;
    QCheckBox* m_importUserToBack1 = nullptr;
    QCheckBox* m_importMoveoutHack = nullptr;
    QLineEdit* m_importShiftID = nullptr;
    ComboStringList* m_importFile = nullptr;
    FileSelectorWidget_Grid* m_moveoutOutputPath = nullptr;
    FileSelectorWidget_Grid* m_moveoutFile = nullptr;
    QLineEdit* m_moveoutShotSkip = nullptr;
    QLineEdit* m_moveoutMinTime = nullptr;
    QLineEdit* m_moveoutSampleCount = nullptr;
    QLineEdit* m_moveoutMaxOffset = nullptr;
    QLineEdit* m_moveoutFirstShotRow = nullptr;
    QCheckBox* m_moveoutAzimuthal = nullptr;

    QLineEdit* m_shotLineEdit = nullptr;
    QLineEdit* m_shotPointEdit = nullptr;
    QComboBox* m_shotResults = nullptr;
    std::vector<int> m_shotResultIDs;
    std::vector<std::string> m_shotResultTexts;
    QLineEdit* m_stationLineEdit = nullptr;
    QLineEdit* m_stationPointEdit = nullptr;
    QComboBox* m_stationResults = nullptr;
    Painter_CompositeWidget* m_gatherPlot = nullptr;
    ColorLabel* m_traceCountLabel = nullptr;
    ColorLabel* m_readTimeLabel = nullptr;
    ColorLabel* m_pickTimeLabel = nullptr;
    // What the last hot key that acts on the traces did, or why it did nothing.
    ColorLabel* m_keyNoticeLabel = nullptr;
    QCheckBox* m_broadcast = nullptr;
    QLineEdit* m_idEdit = nullptr;
    QComboBox* m_headerPlotCombo = nullptr;
    QComboBox* m_footerPlotCombo = nullptr;
    QComboBox* m_headerTextCombo = nullptr;
    std::vector<GatherPlot_HeaderWidget*> m_footerPlots;
    std::vector<GatherPlot_HeaderWidget*> m_headerPlots;
    std::vector<GatherText_HeaderWidget*> m_headerTexts;
    PickDisplayWidget* m_pickDisplayWidget = nullptr;
    GatherBackgroundWidget* m_backgroundWidget = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    FrequencyWidget* m_frequencyWidget = nullptr;
    GatherDisplayWidget* m_displayWidget = nullptr;
    GatherGroupingWidget* m_groupWidget = nullptr;
    std::shared_ptr<Gather> m_inputGather;
    std::shared_ptr<Gather> m_groupGather;
    std::shared_ptr<Gather> m_gather;
    std::shared_ptr<PR_Wiggles> m_wiggles;
    bool m_rescale = false;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<MouseMoveUIH> m_moveUIH;
    std::shared_ptr<KeyClickUIH> m_keyUIH;
    std::shared_ptr<PolyLineUIH> m_polyMouseUIH;
    std::shared_ptr<PolyLineUIH> m_polyKeyUIH;
    QTimer m_saveTimer;
    std::shared_ptr<ScreenCapper> m_screenCapper;
    DelayTimeGeometryWidget* m_geometryWidget = nullptr;
    // Over the geometry panel: says who holds the panel's model while its reading again waits for
    // another run, and reads it again once that has ended.
    ModelOpenNotice* m_readNotice = nullptr;
    // The picks of the shown gather as this window last read or wrote them, by connection and
    // trace row: a save first checks that the stored ones are still these.
    std::map<std::pair<int64_t, int64_t>, double> m_readPicks;
    // The user's picks whose save waits for another run's hold of a trace table, of every gather
    // they were made in, and the line that says so (the waiting picks' own).
    WaitingPicks* m_waitingPicks = nullptr;
    PickWriteNotice* m_pickNotice = nullptr;

signals:
    void shotMoved(int64_t id);
    void stationMoved(int64_t id);
    void geometry_reset();
    void delayTimeModified(int widgetIndex);
    void picksChanged(QByteArray array);

public slots:
    void handle_trend_modified();
    void handle_app_polarity_flipped();
    void handle_station_polarity_flipped(int64_t id);
    void handle_shot_polarity_flipped(int64_t id);
    void handle_traces_killed(std::vector<std::pair<int64_t, int64_t>> list, bool killed);
    void handle_shot_moved(int64_t id);
    void handle_station_moved(int64_t id);
    void handle_database_modified();
    void handle_picks_modified(std::shared_ptr<PickModData> pmd);
    void searchShot();
    void searchSelectShot();
    void searchStation();
    void handleMoved(int64_t id);
    void handleTimer();
    void testCompressionCode();
    void options_import_from_storage();
    void options_save_to_storage();
    void pick_plane_modified();
    void prepare_navigation_widget();
    void handleNavChanged(int64_t id);
    void pick_kill();
    void pick_copy();
    void reloadPickCombo();
    void setMapModel();
    void handleNewInputGatherOrModelChanged();
    void computeFold();
    void exportBinaryGather();
    void exportBinaryGather_all();
    void exportBinaryGather_shot();
    void exportBinaryGather_moveout();
    void reloadAllModels();
    void handleModelDT();
    void readModelDTAgain();
    void handleModelVNS();
    void handleModelAANS();
    void prepareUIH();
    void handlePolyLine_Left(UIH* sender);
    void handlePolyLine_Key(UIH* sender);
    void handleMouseClick(UIH* sender);
    void handleMouseMove(UIH* sender);
    void handleKeyClick(UIH* sender);
    void handleJustPainted(Painter_CompositeWidget* sender);
    void launchBatch();
    void launchBatch_MPI();
    void exportSegy();
    void sorvane_defaults_all();
    void sorvane_defaults_pickers();
    void loadPlot();
    void handleStream();
    void computePickQC();
    void processGather();
    void handleDisplay();
    void grouping_handle();
    void grouping_next_gather_request();
    void grouping_prior_gather_request();
    void handleExtraCombo(int index);
    void handleMapClicked();
    void handleNewID();
    void handleKillSelected();
    void handleBroadcastSelect();
    void ipc_selectShot(std::string merge, int64_t id);
    void ipc_selectStation(std::string merge, int64_t id);
    void ipc_selectTrace(std::string merge, int64_t shot_id, int64_t station_id);
    void handlePicksChanged(QByteArray array);
    void handleDTFinished(QString project, QString model);
    void handleVNSFinished(QString project);

    // The merge's trace tables read again (picks other processes wrote show), then the shown
    // gather: "Reload all" and a finished job of this merge.
    void reloadTraces();
    void handle_traces_reloaded();

private:
    // Keeps the gather's picks (the values given, one per trace, or its own) as read.
    void rememberPicks(const std::shared_ptr<Gather>& gather, const std::vector<double>* values = nullptr);
    // Asked where the stored picks of a gather with waiting picks changed after this window read
    // them (the shown one read again and shown first): whether the user's picks go over them.
    bool writeOverStoredPicks(const QString& name, bool shown);
    // The shown gather's flagged picks saved, and every waiting one, without a wait on this
    // thread: true when the shown gather's reached their datasets without a question.
    bool savePicks();
    // The map's mode set to match the navigation plane, guarded, then the ID selected.
    void moveMapToID(int id);
    // The options file read when it holds a whole store; a damaged one is set aside.
    std::shared_ptr<DataStore> readOptionsFile();
    void repaintGather();
    // "Kill trace": the trace nearest the cursor killed in its dataset's trace table, or the
    // reason it could not be in m_keyNoticeLabel.
    void killTraceAtCursor(bool nearest);
    // The frequency panel analyses the trace nearest to this point of the gather plot.
    void frequencyAt(double x, double y);
    // Every header and footer plot band gets the displayed gather and the selected trace.
    void markPlotBands();
    // The polyline of either handler applied; `both` drops both lines when nothing changed.
    void finishPolyLine(const std::shared_ptr<PolyLineUIH>& line);
    // The batch dialog: OK gives the thread count and decimation texts.
    bool batchDialog(const QString& threadLabel, const QString& threadDefault, QString& threads,
                     QString& decimation);
};

} // namespace Velmora
