#pragma once

// The refraction map panel in its least form: the merge's shots and stations on a plot, a mouse
// mode combo (select, "Define polygon", "Define line"), and selection of a shot or station by a
// click or by ID, which loads that gather of the merge's gather order. Embedding windows read
// its members directly (the combo and its block flag, the current ID, the gather, the overlays).

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QTabWidget;

namespace Velmora {

class Gather;
class MouseClickUIH;
class PRInterface;
class PR_Table;
class Painter_CompositeWidget;
class Program_Merge;
class UIH;

class RefractionMapWidget : public QWidget {
    Q_OBJECT
public:
    // Tabbed: the map is the tab "Plot" of a tab widget; untabbed: the first part of a splitter.
    RefractionMapWidget(std::shared_ptr<Program_Merge> merge, bool tabbed);

    void setLoadGather(bool load, bool convertIDs);
    // Selects the nearest drawn shot or station of the gather order and loads its gather.
    void leftClick(double x, double y);
    // Loads the gather of m_currentID.
    void loadOrderGather(bool emitAlways);
    std::shared_ptr<Gather> gather();
    // The overlay layer again: the plot's cursor track, m_overlays, the temporary polygon.
    void overlays_add();
    // The moved shots and stations; nothing is drawn for them yet.
    void load_moves();
    // "Select Shot" or "Select Station", by the merge's gather order.
    QString selectText() const;
    std::string gatherOrder() const;

    std::shared_ptr<Program_Merge> m_merge;
    QTabWidget* m_tabs = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    QComboBox* m_mouseCombo = nullptr;
    bool m_blockMouseCombo = true;
    bool m_signalOnly = false;
    bool m_loadGather = false;
    bool m_convertIDs = false;
    std::shared_ptr<Gather> m_gather;
    std::shared_ptr<PR_Table> m_shotsPR;
    std::shared_ptr<PR_Table> m_stationsPR;
    std::vector<std::shared_ptr<PRInterface>> m_overlays;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    int32_t m_currentID = -1;
    double m_clickX = 0.0;
    double m_clickY = 0.0;
    bool m_idSelected = false;

signals:
    void mapClicked();
    void mouseComboChanged();
    void leftClickSignal(double x, double y);

public slots:
    void handleMouseCombo(int index);
    void moveToID(int id);
    void handleLeftClick(UIH* sender);
    void reloadPlot();

private:
    void reloadUIH();
    // Selects the ID in the order table (falling back to 1000) and loads it; false when neither
    // is in the table.
    bool selectAndLoad(int id);
};

} // namespace Velmora
