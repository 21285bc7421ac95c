#pragma once

// The shot/station map panel that workflow windows embed: the merge's shots and stations (or a
// model's) as coloured points, a mouse mode (select the shot or station of the gather order,
// define the polygon, define a line), and the gather of the selected shot or station loaded from
// the merge. Embedding windows add their own handlers (seen before the mode handler) and overlay
// renderables (drawn at level 1000 on every overlay rebuild), and read the gather after
// mapClicked(). The colour column, the symbol size, the "Use model" selector, the moves, the
// polygon shared by every panel of the merge and the defined line are the panel's own options.

#include "Shared/BoxLayoutWidget.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace Velmora {

class ComboStringList;
class Gather;
class Line;
class LineDragUIH;
class Model_Base;
class MouseClickUIH;
class ModelSelectionWidget;
class MouseMoveUIH;
class Painter_ColorHistogram_BoxWidget;
class PRInterface;
class PR_CursorTrack;
class PR_Table;
class Painter_CompositeWidget;
class PickWriteNotice;
class PolyLineUIH;
class Program_Merge;
class SimpleTableWidget;
class Table;
class UIH;

class RefractionMapWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    RefractionMapWidget(std::shared_ptr<Program_Merge> merge, bool tabbed);
    ~RefractionMapWidget() override;

    void setLoadGather(bool load, bool convertIDs);
    // Selects the nearest drawn shot or station of the gather order (select mode only), loads its
    // gather and emits mapClicked() unless signal-only.
    void leftClick(double x, double y);
    // The current gather; never null.
    std::shared_ptr<Gather> gather();
    void load_temp_gather(double x, double y, bool convertIDs);
    void loadOrderGather(bool emitAlways);
    void reloadCurrentGather(bool emitAlways);
    // Fixes the mouse mode to "Define line"; the user cannot leave it.
    void setDefineLine();
    void addUIH(std::shared_ptr<UIH> handler);
    void clearUIH();
    void reloadUIH();
    // The model whose shot and station tables replace the merge's (null: the merge's own). The
    // "Use model" selector, when ticked with a model chosen, takes precedence over it.
    void setModel(std::shared_ptr<Model_Base> model);
    void overlays_add(bool repaint);
    void load_moves();
    void load_polygon();
    void generateGrayScale();
    void generateRGB();

    // ---- selections shared through the merge --------------------------------------------------
    // The pick windows follow and announce selections through these. A selection another window
    // announced is followed only in the select mode (mouse mode index 0), for this merge and its
    // gather order ("Shot" or "Station"): the map moves to the ID and true is returned.
    bool followSelection(const std::string& merge, int64_t id, const std::string& order);
    // The selected shot or station, announced in the select mode as the merge's gather order has
    // it; nothing before the first selection (-1 would make every window fall back to its first
    // gather).
    void announceSelection();
    // The last clicked position; nothing before the first click (the position is not a number).
    void announceLocation();

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_Base> m_model;
    Painter_CompositeWidget* m_plot = nullptr;
    BoxLayoutWidget* m_controls = nullptr;
    BoxLayoutWidget* m_mouseRow = nullptr;
    BoxLayoutWidget* m_colourRow = nullptr;
    bool m_loadGather = false;
    bool m_convertIDs = false;
    std::shared_ptr<Gather> m_gather;
    std::shared_ptr<Gather> m_tempGather;
    std::shared_ptr<Line> m_line;
    std::shared_ptr<PR_Table> m_shotsPR;
    std::shared_ptr<PR_Table> m_stationsPR;
    std::shared_ptr<PR_Table> m_highlightPR;
    std::shared_ptr<PR_CursorTrack> m_cursorTrack;
    std::vector<std::shared_ptr<UIH>> m_callerUIHs;
    QTabWidget* m_tabs = nullptr;
    SimpleTableWidget* m_loadTimes = nullptr;
    Painter_ColorHistogram_BoxWidget* m_histogram = nullptr;
    ModelSelectionWidget* m_modelSelect = nullptr;
    // Overlays of the embedding window, drawn at level 1000 by every overlay rebuild.
    std::vector<std::shared_ptr<PRInterface>> m_overlays;
    QComboBox* m_mouseCombo = nullptr;
    QString m_selectText;
    QString m_polygonText = "Define polygon";
    QString m_lineText = "Define line";
    bool m_blockMouseCombo = true;
    QCheckBox* m_axes = nullptr;
    QCheckBox* m_moves = nullptr;
    BoxLayoutWidget* m_sidePanel = nullptr;
    QCheckBox* m_shots = nullptr;
    QCheckBox* m_stations = nullptr;
    ComboStringList* m_colourCombo = nullptr;
    bool m_firstColourFill = true;
    QLineEdit* m_sizeEdit = nullptr;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<MouseMoveUIH> m_moveUIH;
    std::shared_ptr<PolyLineUIH> m_polyUIH;
    std::shared_ptr<LineDragUIH> m_lineUIH;
    bool m_signalOnly = false;
    // No selection yet: -1, so that a step before any selection loads nothing.
    int32_t m_currentID = -1;
    // No click yet: NaN.
    double m_clickX;
    double m_clickY;
    bool m_idSelected = false;

signals:
    void mapClicked();
    void leftClickSignal(double x, double y);
    void mouseMoveSignal(double x, double y);
    void mouseComboChanged();
    void lineDefined();

public slots:
    void handle_axes();
    void load_time_widget();
    void reloadUpholeCombo();
    void handleMouseCombo(int);
    void moveToNextGather();
    void moveToPriorGather();
    void moveToID(int id);
    void reloadLocations();
    void reloadColorCombo();
    void reloadPlot();
    void handleProjectChanged();
    void handleLeftClick(UIH* sender);
    void handleMouseMove(UIH* sender);
    void handlePolyLine(UIH* sender);
    void handleLineDrag(UIH* sender);
    void polygon_clear();
    void ipc_polygon_changed(std::string merge);
    void ipc_mergeGeometryUpdated(std::string merge);
    void handle_shot_moved(int64_t);
    void handle_station_moved(int64_t);

public:
    // True when no ID of the table's ID column ("<name>ID") repeats; else false with the first
    // repeated ID. The ID map refuses a table with a repeat, so windows test first.
    static bool idsUnique(const std::shared_ptr<Table>& table, int64_t* repeated = nullptr);
    // The panel's line about the picks: that a pick import is writing them (the gather is read
    // once it has ended), or what opening a table did with a stopped import's picks; "" if none.
    QString pickNotice() const;

private:
    // The merge's gather without waiting on this thread: false, the gather left empty and the
    // panel saying why, while a pick import writes one of its tables; the current gather is
    // read again shortly after, unless again is false (the caller reads it again itself).
    bool readGather(const std::shared_ptr<Gather>& into, int64_t id, bool convertIDs, const std::string& order,
                    bool again = true);
    PickWriteNotice* m_pickNotice = nullptr;
    std::shared_ptr<Table> orderTable(bool fromModel) const;
    bool orderIsStation() const;
    // Selects id (or the fallback 1000) in the merge's order table; false when neither exists.
    bool selectOrderID(int id);
    // The model given by setModel, kept apart from the selector's choice.
    std::shared_ptr<Model_Base> m_givenModel;
    bool m_repeatReported = false;
};

} // namespace Velmora
