#pragma once

// A test bench for dispersion analysis on the merge's own shot gathers: a shot chosen on the map
// is grouped, run through an editable stream, limited by offset and side, and shown as two
// phase-shift dispersion images of the same traces, the second after mean-datum elevation
// statics. The traces can be replaced by a non-dispersive Ricker wavelet moving out at a chosen
// phase velocity, for a reference image. No window of the suite opens it.

#include <QSplitter>

#include <cstdint>
#include <memory>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace Velmora {

class Gather;
class GatherDisplayWidget;
class GatherGroupingWidget;
class GatherNavigationWidget;
class PR_Wiggles;
class Painter_CompositeWidget;
class Program_Merge;
class RefractionMapWidget;
class SWI_Math;
class SWI_Model;
class StreamEditorWidget;

class SWI_TestWidget : public QSplitter {
    Q_OBJECT
public:
    SWI_TestWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project);
    ~SWI_TestWidget() override;

    QWidget* create_left();
    QWidget* create_middle();
    QWidget* create_right();

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<Gather> m_inputGather;
    std::shared_ptr<Gather> m_workingGather;
    std::shared_ptr<Gather> m_groupedGather;
    std::shared_ptr<Gather> m_processedGather;
    std::shared_ptr<Gather> m_filteredGather;
    std::shared_ptr<SWI_Math> m_workspace;
    std::shared_ptr<SWI_Math> m_staticsWorkspace;
    std::shared_ptr<PR_Wiggles> m_mainWiggles;
    std::shared_ptr<PR_Wiggles> m_filteredWiggles;
    bool m_resetZoom = false;
    bool m_busy = true;

    // ---- left ---------------------------------------------------------------------------------
    QLineEdit* m_shotEdit = nullptr;
    GatherGroupingWidget* m_grouping = nullptr;
    GatherNavigationWidget* m_navigation = nullptr;
    GatherDisplayWidget* m_display = nullptr;
    RefractionMapWidget* m_map = nullptr;

    // ---- middle -------------------------------------------------------------------------------
    Painter_CompositeWidget* m_mainPlot = nullptr;
    Painter_CompositeWidget* m_filteredPlot = nullptr;
    Painter_CompositeWidget* m_dispersionPlot = nullptr;
    Painter_CompositeWidget* m_staticsPlot = nullptr;

    // ---- right --------------------------------------------------------------------------------
    StreamEditorWidget* m_streamEditor = nullptr;
    QCheckBox* m_ricker = nullptr;
    QLineEdit* m_rickerVelocity = nullptr;
    QLineEdit* m_rickerFrequency = nullptr;
    QRadioButton* m_meters = nullptr;
    QRadioButton* m_feet = nullptr;
    QRadioButton* m_fullGather = nullptr;
    QRadioButton* m_rightGather = nullptr;
    QRadioButton* m_leftGather = nullptr;
    QLineEdit* m_minVelocity = nullptr;
    QLineEdit* m_maxVelocity = nullptr;
    QLineEdit* m_minOffset = nullptr;
    QLineEdit* m_maxOffset = nullptr;
    QLineEdit* m_maxFrequency = nullptr;
    QCheckBox* m_timeWindow = nullptr;
    QCheckBox* m_elevationStatics = nullptr;
    QLineEdit* m_replacementVelocity = nullptr;

public slots:
    void load_shot();
    void next_shot();
    void prior_shot();
    void handle_synth();
    void handleJustPainted(Painter_CompositeWidget* sender);
    void compute_dispersion();
    void handleNewInputGatherOrModelChanged();
    void handleGrouping();
    void handleNextGatherRequest();
    void handlePriorGatherRequest();
    void handleNavChanged(int64_t id);
    void processGather();
    void create_filtered_gather();
    void load_main_gather_plot();
    void load_filtered_gather_plot();
    void load_all_gather_plots();
    void handleDisplay();
    void handleMapClicked();
    void handleStream();

private:
    // The dispersion images' velocity limits (a minimum of 0 taken as 1, a maximum above it).
    void velocityLimits(double& minimum, double& maximum);
    // The wiggles of a gather plot, prepared from the display panel with the guide velocities.
    void prepareWiggles(const std::shared_ptr<PR_Wiggles>& wiggles, const std::shared_ptr<Gather>& gather);
    void loadDispersionPlot(Painter_CompositeWidget* plot, const SWI_Math& workspace);
};

} // namespace Velmora
