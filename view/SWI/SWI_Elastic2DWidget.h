#pragma once

// The wave-equation window: a 2-D elastic model built from the stored inversion result
// interpolated at the active shot, wave propagation through it, the model, the synthetic gather
// with its own taper zone and the velocity profile; the synthetic gather's dispersion image with
// picks of its fundamental mode, their comparison with the project's observed picks, and a
// descent that perturbs each depth node's shear velocity and re-models for every trial. The long
// work (propagation, dispersion, iteration) runs on a worker thread with the window disabled;
// the plots that show what it changes are emptied meanwhile and rebuilt when it ends.

#include <QSplitter>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class Elastic2D;
class Elastic2D_NodeDefinition;
class GatherDisplayWidget;
class KeyClickUIH;
class Line;
class LineDragUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Wiggles;
class Painter_CompositeWidget;
class PolyLineUIH;
class Program_Merge;
class Random_Spacing_Interpolator;
class SWI_Inversion_Results_Collection;
class SWI_Inversion_Results_Shot;
class SWI_Math;
class SWI_Model;
class SWI_PickList;
class SWI_Picks_PR;
class SWI_SimpleTaperZone;
class SimpleTableWidget;
class Table;
class UIH;

class SWI_Elastic2DWidget : public QSplitter {
    Q_OBJECT
public:
    SWI_Elastic2DWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                        std::shared_ptr<SWI_Math> workspace);
    ~SWI_Elastic2DWidget() override;

    // Mean Err² over the statistics rows with a model and more than one row, else 0.
    double error();
    // The window workspace's images from the selected recorded gather; the argument has no effect.
    void compute_dc(bool unused);
    // One full re-modelling and re-pick of the statistics rows.
    void update_error_table();

    // What a dispersion computation reads of the window, taken on the interface thread.
    struct DcSettings {
        std::string gather;
        double minOffset = 0;
        double maxOffset = 0;
        double minVelocity = 1;
        double maxVelocity = 2;
        double minWavelength = 222;
        double maxWavelength = 222;
        double maxFrequency = 20;
        bool taper = false;
        bool normalise = false;
        double fastVelocity = -9999;
        double fastTime = 0;
        double slowVelocity = -9999;
        double slowTime = 300;
    };
    DcSettings dcSettings();

    // ---- shared with the main window ----------------------------------------------------------
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Math> m_mainWorkspace;
    bool m_busy = false;

    // ---- model ---------------------------------------------------------------------------------
    std::shared_ptr<Elastic2D> m_model;
    std::shared_ptr<SWI_Inversion_Results_Collection> m_collection;
    std::shared_ptr<SWI_Inversion_Results_Shot> m_result;
    std::shared_ptr<Line> m_line;
    std::shared_ptr<Elastic2D_NodeDefinition> m_current;
    std::shared_ptr<Elastic2D_NodeDefinition> m_best;
    std::shared_ptr<Elastic2D_NodeDefinition> m_work;
    std::shared_ptr<SWI_SimpleTaperZone> m_taper;
    std::shared_ptr<PR_Wiggles> m_wiggles;
    std::shared_ptr<MouseMoveUIH> m_gatherMoveUIH;
    std::shared_ptr<KeyClickUIH> m_gatherKeyUIH;
    std::shared_ptr<MouseClickUIH> m_gatherClickUIH;
    std::shared_ptr<LineDragUIH> m_gatherLineUIH;

    // ---- dispersion and statistics ------------------------------------------------------------
    std::shared_ptr<SWI_Math> m_workspace;
    std::shared_ptr<SWI_PickList> m_synthetic;
    std::shared_ptr<Random_Spacing_Interpolator> m_observed;
    std::shared_ptr<Table> m_stats;
    int m_colF = 0;
    int m_colV1 = 0;
    int m_colV2 = 0;
    int m_colErr = 0;
    std::shared_ptr<SWI_Picks_PR> m_observedPR;
    std::shared_ptr<SWI_Picks_PR> m_syntheticPR;
    std::shared_ptr<MouseClickUIH> m_fvClickUIH;
    std::shared_ptr<MouseMoveUIH> m_fvMoveUIH;
    std::shared_ptr<KeyClickUIH> m_fvKeyUIH;
    std::shared_ptr<PolyLineUIH> m_fvLineUIH;
    std::shared_ptr<PolyLineUIH> m_fvKeyLineUIH;
    double m_total = 0;
    double m_error_avg = 0;
    double m_line_fit_a = 0;

    // ---- controls ------------------------------------------------------------------------------
    ComboStringList* m_solutions = nullptr;
    QComboBox* m_modelMethod = nullptr;
    QCheckBox* m_override = nullptr;
    QLineEdit* m_surfaceVs = nullptr;
    QLineEdit* m_bottomVs = nullptr;
    QLineEdit* m_layerHeight = nullptr;
    QLineEdit* m_nodeSpacing = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_receiverSpacing = nullptr;
    QLineEdit* m_taperWidth = nullptr;
    QLineEdit* m_poisson = nullptr;
    QLineEdit* m_frequency = nullptr;
    QLineEdit* m_recordingTime = nullptr;
    QLineEdit* m_sampleInterval = nullptr;
    QLineEdit* m_stepCount = nullptr;
    ComboStringList* m_dcGather = nullptr;
    QLineEdit* m_minOffset = nullptr;
    QLineEdit* m_maxOffset = nullptr;
    QLineEdit* m_maxFrequency = nullptr;
    QLineEdit* m_minVelocity = nullptr;
    QLineEdit* m_maxVelocity = nullptr;
    QLineEdit* m_minWavelength = nullptr;
    QLineEdit* m_maxWavelength = nullptr;
    QCheckBox* m_inverseMagnitude = nullptr;
    QCheckBox* m_applyTaper = nullptr;
    QRadioButton* m_inputGather = nullptr;
    QRadioButton* m_radonGather = nullptr;
    GatherDisplayWidget* m_displayOptions = nullptr;
    ColorLabel* m_errorLabel = nullptr;
    SimpleTableWidget* m_statsView = nullptr;
    QLineEdit* m_iterations = nullptr;
    ComboStringList* m_modelAttribute = nullptr;
    ComboStringList* m_gatherAttribute = nullptr;
    QCheckBox* m_track = nullptr;
    QRadioButton* m_fastV = nullptr;
    QRadioButton* m_fastT = nullptr;
    QRadioButton* m_slowV = nullptr;
    QRadioButton* m_slowT = nullptr;
    Painter_CompositeWidget* m_modelPlot = nullptr;
    Painter_CompositeWidget* m_gatherPlot = nullptr;
    Painter_CompositeWidget* m_fvPlot = nullptr;
    Painter_CompositeWidget* m_profilePlot = nullptr;

public slots:
    void handle_radio();
    void reload_solutions();
    void create_model();
    void smooth_model();
    void step();
    void step_all();
    void reload_combo();
    void reload_plot();
    void reload_gather();
    void reload_seismic_uih();
    void reload_vertical_profile_widget();
    void handle_message();
    void handleSeismicMove(UIH* sender);
    void handleSeismicClick(UIH* sender);
    void handleKeySeismicClick(UIH* sender);
    void handleSeismicLineDrag(UIH* sender);
    void compute_radon();
    void radon_inverse();

    void compute_dispersion_curve();
    void reload_dispersion_curve_plot();
    void update_inversion_data();
    void clear_dispersion_curve_picks();
    void bulk_shift();
    void single_iteration();
    void handleMouseClick_FV(UIH* sender);
    void handleMouseMove_FV(UIH* sender);
    void handleKeyClick_FV(UIH* sender);
    void handlePolyLine_Left_FV(UIH* sender);
    void handlePolyLine_Key_FV(UIH* sender);

private:
    QWidget* create_left();
    QWidget* create_middle();
    QWidget* create_right();
    QWidget* create_gather_widgets();
    bool feet() const;
    double factor() const;
    bool workspaceReady() const;
    double snapFrequency(double x);
    // Worker-safe halves of the long operations: they touch no widget.
    bool computeDc(const DcSettings& s);
    void updateErrorTable(const DcSettings& s);
    void iterate(int iterations, double poisson, const DcSettings& s);
    // Empties the plots whose data the worker changes, so no paint reads them meanwhile.
    void detachWorkerPlots();
    void showStatistics();
};

} // namespace Velmora
