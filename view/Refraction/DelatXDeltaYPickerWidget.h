#pragma once

// The offset-bin picking window: the merge's offset sorts, the fold map of the chosen sort on the
// offset plane (StationX - ShotX, StationY - ShotY), and the gather of the clicked or stepped-to
// bin, optionally kept to the traces near a guide line drawn on the shot/station map, run through
// the window's stream and shown for picking. Bins are always loaded at their centres. Picks go
// to the merge's datasets at once; the options are kept in "DXDY<index>.store" and the stream in
// "DX_DY_Picker_<index>.stream".

#include <QSplitter>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

namespace Velmora {

class AxisLockWidget;
class ColorLabel;
class ComboStringList;
class DataStore;
class DeltaX_DeltaY_Sort_Map;
class Gather;
class GatherBackgroundWidget;
class GatherDisplayWidget;
class GatherPlot_HeaderWidget;
class GatherText_HeaderWidget;
class KeyClickUIH;
class Line;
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

class DelatXDeltaYPickerWidget : public QSplitter {
    Q_OBJECT
public:
    DelatXDeltaYPickerWidget(std::shared_ptr<Program_Merge> merge, int index, bool flag);
    ~DelatXDeltaYPickerWidget() override;

    // Loads the bin whose centre is nearest (dx, dy) on the current fold map.
    void loadGather(double dx, double dy);
    QWidget* createLeft();
    QWidget* createDxDy();
    QWidget* createBatch();
    QWidget* createMiddle();
    QWidget* createRight();
    void prepPlotCombo();
    std::shared_ptr<ScreenCapper> screenCapper();
    void update_all_gathers();

    bool m_loading = true;
    QTabWidget* m_leftTabs = nullptr;
    QTabWidget* m_rightTabs = nullptr;
    Painter_CompositeWidget* m_foldPlot = nullptr;
    std::shared_ptr<MouseClickUIH> m_foldClickUIH;
    std::shared_ptr<MouseMoveUIH> m_foldMoveUIH;
    ColorLabel* m_foldLabel = nullptr;
    RefractionMapWidget* m_map = nullptr;
    std::shared_ptr<DataStore> m_options;
    std::string m_name;
    std::string m_optionsFile;
    PickerHotKeyWidget* m_hotKeys = nullptr;
    ComboStringList* m_binningCombo = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    int m_index = 1;
    QLineEdit* m_pickQCWindow = nullptr;
    std::shared_ptr<DeltaX_DeltaY_Sort_Map> m_foldMap;
    std::string m_sortName;
    double m_binDX = 0;
    double m_binDY = 0;
    Painter_CompositeWidget* m_gatherPlot = nullptr;
    ColorLabel* m_binLabel = nullptr;
    // Says that the picks are being written while the gather waits for a pick import.
    PickWriteNotice* m_pickNotice = nullptr;
    // The user's picks whose save waits for another run's hold of a table, and their line.
    WaitingPicks* m_waitingPicks = nullptr;
    QCheckBox* m_useGuideLine = nullptr;
    QLineEdit* m_radiusEdit = nullptr;
    std::shared_ptr<Line> m_guideLine;
    QComboBox* m_headerPlotCombo = nullptr;
    QComboBox* m_footerPlotCombo = nullptr;
    QComboBox* m_headerTextCombo = nullptr;
    std::vector<GatherPlot_HeaderWidget*> m_footerPlots;
    std::vector<GatherPlot_HeaderWidget*> m_headerPlots;
    std::vector<GatherText_HeaderWidget*> m_headerTexts;
    AxisLockWidget* m_axisLock = nullptr;
    PickDisplayWidget* m_pickDisplayWidget = nullptr;
    GatherBackgroundWidget* m_backgroundWidget = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    GatherDisplayWidget* m_displayWidget = nullptr;
    QLineEdit* m_threadsEdit = nullptr;
    std::shared_ptr<Gather> m_rawGather;
    std::shared_ptr<Gather> m_inputGather;
    std::shared_ptr<Gather> m_processedGather;
    std::shared_ptr<Gather> m_filteredGather;
    std::shared_ptr<PR_Wiggles> m_wiggles;
    bool m_rescale = false;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<MouseMoveUIH> m_moveUIH;
    std::shared_ptr<KeyClickUIH> m_keyUIH;
    std::shared_ptr<PolyLineUIH> m_polyUIH;
    QTimer m_saveTimer;
    std::shared_ptr<ScreenCapper> m_screenCapper;

    // What batch picking says (no job runs a stream over offset bins).
    static constexpr const char* BatchNotAvailable =
        "Batch picking of offset bins is not available: no job runs the stream over offset-bin gathers, "
        "so nothing was started.";

public slots:
    void handle_trend_modified();
    void ipc_dxdy_created(std::string merge);
    void show_suggestions();
    void handleGuideLineOptions();
    void handleComboBinning();
    void reloadBinningCombo();
    void newBinning();
    void handleTimer();
    void options_import_from_storage();
    void options_save_to_storage();
    void handleMapDefineLine();
    void handleNewInputGatherOrModelChanged();
    void handleMouseClickFold(UIH* sender);
    void handleMouseMoveFold(UIH* sender);
    void handleAxisLockWidget();
    void handleJustPainted(Painter_CompositeWidget*);
    void loadPlot();
    void handleStream();
    void processGather();
    void handleDisplay();
    void handleExtraCombo(int);
    // Picking and events.
    void prepareUIH();
    void handleKeyClick(UIH* sender);
    void handleMouseClick(UIH* sender);
    void handleMouseMove(UIH* sender);
    void handlePolyLine(UIH* sender);
    void picksModified(bool broadcast);
    void handle_picks_modified(std::shared_ptr<PickModData> pmd);
    void computePickQC();
    void handle_traces_killed(std::vector<std::pair<int64_t, int64_t>> list, bool killed);
    void handle_app_polarity_flipped();
    void handle_station_polarity_flipped(int64_t id);
    void handle_shot_polarity_flipped(int64_t id);
    void handle_shots_killed(std::vector<int64_t> list, bool killed);
    void handle_stations_killed(std::vector<int64_t> list, bool killed);
    void handle_shot_moved(int64_t id);
    void handle_station_moved(int64_t id);
    void handle_database_modified();
    void ipc_selectTrace(const std::string& merge, int64_t shot_id, int64_t station_id);
    void pick_kill();
    // Batch picking of offset bins: no job runs a stream over them, so both say so and start nothing.
    void launchBatch();
    void handle_help();
    void test_batch_picker();

private:
    std::vector<std::shared_ptr<Gather>> chain() const;
    void repaintGather();
};

} // namespace Velmora
