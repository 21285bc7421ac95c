#pragma once

// The merge summary shown as the project window's first tab: description and counts with a map
// of the merge, the two merge-wide settings the user may change (water velocity and pick event,
// saved into the merge description at once), the merge history, the batch pick history with the
// flow log of each modification, every batch flow log, and a fixed comparison of tomography node
// layouts. Besides the two settings it changes nothing in the merge.

#include "Shared/BoxLayoutWidget.h"

#include <memory>

class QLineEdit;
class QListWidget;
class QTabWidget;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class Program_Merge;
class RefractionMapWidget;
class SimpleTableWidget;
class Table;

class MergeInformationWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit MergeInformationWidget(std::shared_ptr<Program_Merge> merge);
    ~MergeInformationWidget() override;

    QWidget* create_main();
    QWidget* create_description();
    QWidget* create_options();
    QWidget* create_hdf5();
    QWidget* create_pick_history();
    QWidget* create_flows();
    QWidget* create_tomo_model();

    std::shared_ptr<Program_Merge> m_merge;
    QTabWidget* m_pages = nullptr;
    RefractionMapWidget* m_map = nullptr;
    ColorLabel* m_dateLabel = nullptr;
    ColorLabel* m_tracesLabel = nullptr;
    ColorLabel* m_shotsLabel = nullptr;
    ColorLabel* m_stationsLabel = nullptr;
    ColorLabel* m_seismicLabel = nullptr;
    QLineEdit* m_waterVelocity = nullptr;
    ComboStringList* m_pickEvent = nullptr;
    QListWidget* m_historyList = nullptr;
    QListWidget* m_flowList = nullptr;
    QListWidget* m_flowLines = nullptr;
    SimpleTableWidget* m_pickHistoryView = nullptr;
    QListWidget* m_pickFlowLines = nullptr;
    std::shared_ptr<Table> m_pickHistory;
    bool m_hdf5Visited = false;

public slots:
    void handle_tab_changed(int index);
    void handle_hdf5_combo();
    void handle_event_combo();
    void handle_pick_event();
    void handle_options();
    void history_reload();
    void flow_list_clicked(int currentRow);
    void flow_reload_list();
    void flow_reload();
    void pick_history_reload();
    void pick_history_reload_flow(int row, int col);
};

} // namespace Velmora
