#pragma once

// The older all-in-one dispersion-curve picker: a map of the project's shots and picks, the
// frequency-velocity and frequency-wavenumber displays with curve processing, picked-velocity
// and inversion-result maps, a seismic panel, the stream editor, and the layer-model and
// inversion windows, side by side. It has no workspace or location of its own: a host gives
// them through set_workspace and set_location. Profile lines travel through the merge's
// ipc_line signal to every window on the same merge object. The picks are saved every 5 s, but
// only when they differ from what this window last read or wrote.

#include <QSplitter>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class ColorLabel;
class ComboStringList;
class FFT_2D;
class Gather;
class GatherDisplayWidget;
class KeyClickUIH;
class Line;
class LineDragUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Array2D;
class PR_Points;
class PR_Wiggles;
class Painter_CompositeWidget;
class PickWriteNotice;
class PolyLineUIH;
class Program_Merge;
class SWI_InversionSolutionWidget;
class SWI_InversionWidget;
class SWI_LMO;
class SWI_LayerWidget;
class SWI_Math;
class SWI_Model;
class SWI_PickMode_PR;
class SWI_PickedTimeWidget;
class SWI_Picks_PR;
class SimpleTableWidget;
class SliderParameter_Double;
class StreamEditorWidget;
class Table;
class UIH;

class SWI_CurvePickerWidget : public QSplitter {
    Q_OBJECT
public:
    SWI_CurvePickerWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project);
    ~SWI_CurvePickerWidget() override;

    QWidget* create_left();
    QWidget* create_middle();
    QWidget* create_right();
    QWidget* create_seismic();
    QWidget* create_curve_filters();

    // The host's path for what this window cannot make itself: a dispersion workspace, and the
    // location the shot-gather map view shows. Nothing in the suite calls them.
    void set_workspace(std::shared_ptr<SWI_Math> workspace);
    void set_location(double x, double y);

    void handle_new_location(bool fromKeys);
    bool navigate_bin(int dx, int dy);
    bool common_key(std::shared_ptr<KeyClickUIH> key);
    void addkey(std::shared_ptr<Table> table, const std::string& key, const std::string& description);

    bool m_constructing = false;
    SWI_LayerWidget* m_layerWidget = nullptr;
    SWI_InversionWidget* m_inversionWidget = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    int m_pickMode = 0;
    std::shared_ptr<SWI_PickMode_PR> m_pickModeMarks;
    std::shared_ptr<SWI_Picks_PR> m_picks;
    std::shared_ptr<PR_Array2D> m_image;
    std::shared_ptr<Array_Float_1D> m_shifts;
    std::shared_ptr<SWI_LMO> m_lmo;
    double m_moveoutSlope = 0;
    double m_moveoutIntercept = 0;
    std::shared_ptr<Array_Float_2D> m_processed;
    std::shared_ptr<Gather> m_sampleGather;
    std::shared_ptr<Gather> m_filteredGather;
    Painter_CompositeWidget* m_gatherMap = nullptr;
    // Says that the picks are being written while the shot gather waits for a pick import.
    PickWriteNotice* m_pickNotice = nullptr;
    QLineEdit* m_maxOffset = nullptr;
    QCheckBox* m_showShotGather = nullptr;
    QCheckBox* m_highlightReceivers = nullptr;
    std::vector<std::pair<double, double>> m_activeReceivers;
    std::vector<QLineEdit*> m_computationOptions;
    QCheckBox* m_interpolatePicks = nullptr;
    ColorLabel* m_velocityReadout = nullptr;
    ColorLabel* m_frequencyReadout = nullptr;
    ColorLabel* m_wavelengthReadout = nullptr;
    std::shared_ptr<SWI_Math> m_workspace;
    Painter_CompositeWidget* m_map = nullptr;
    Painter_CompositeWidget* m_seismicPlot = nullptr;
    GatherDisplayWidget* m_displayOptions = nullptr;
    std::shared_ptr<PR_Wiggles> m_wiggles;
    QRadioButton* m_fullGather = nullptr;
    QRadioButton* m_singleFrequency = nullptr;
    ComboStringList* m_frequencyList = nullptr;
    QLineEdit* m_seismicMinOffset = nullptr;
    QLineEdit* m_seismicMaxOffset = nullptr;
    QCheckBox* m_seismicLmo = nullptr;
    SliderParameter_Double* m_lmoVelocity = nullptr;
    QCheckBox* m_trackVelocity = nullptr;
    QCheckBox* m_trackFrequency = nullptr;
    ComboStringList* m_gatherList = nullptr;
    QTabWidget* m_leftTabs = nullptr;
    QTabWidget* m_rightTabs = nullptr;
    QTabWidget* m_middleTabs = nullptr;
    Painter_CompositeWidget* m_fvPlot = nullptr;
    Painter_CompositeWidget* m_fkPlot = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    std::shared_ptr<MouseClickUIH> m_mapClickUIH;
    std::shared_ptr<KeyClickUIH> m_mapKeyUIH;
    std::shared_ptr<LineDragUIH> m_mapLineUIH;
    std::shared_ptr<MouseMoveUIH> m_mapMoveUIH;
    QRadioButton* m_selectLocation = nullptr;
    QRadioButton* m_drawLine = nullptr;
    std::shared_ptr<Line> m_line;
    QRadioButton* m_ampNone = nullptr;
    QRadioButton* m_ampSqrt = nullptr;
    QRadioButton* m_ampLog = nullptr;
    QCheckBox* m_applyLmo = nullptr;
    SliderParameter_Double* m_slope = nullptr;
    QCheckBox* m_apply2D = nullptr;
    SliderParameter_Double* m_cutX = nullptr;
    SliderParameter_Double* m_cutY = nullptr;
    std::shared_ptr<FFT_2D> m_fft2;
    std::shared_ptr<MouseClickUIH> m_fvClickUIH;
    std::shared_ptr<MouseMoveUIH> m_fvMoveUIH;
    std::shared_ptr<KeyClickUIH> m_fvKeyUIH;
    std::shared_ptr<PolyLineUIH> m_fvLineUIH;
    std::shared_ptr<PolyLineUIH> m_fvKeyLineUIH;
    std::map<int, std::shared_ptr<PR_Points>> m_modeCurves;
    std::shared_ptr<MouseClickUIH> m_fkClickUIH;
    std::shared_ptr<MouseMoveUIH> m_fkMoveUIH;
    std::shared_ptr<KeyClickUIH> m_fkKeyUIH;
    std::shared_ptr<PolyLineUIH> m_fkLineUIH;
    std::shared_ptr<PolyLineUIH> m_fkKeyLineUIH;
    QTimer m_timer;
    std::vector<SWI_PickedTimeWidget*> m_pickedTimeWidgets;
    std::vector<SWI_InversionSolutionWidget*> m_solutionWidgets;
    SWI_InversionSolutionWidget* m_firstSolutionWidget = nullptr;
    bool m_locationSelected = false;
    double m_locationX = 0;
    double m_locationY = 0;
    SimpleTableWidget* m_hotKeys = nullptr;
    // The bytes of "/pick_shot" as this window last read or wrote them.
    std::vector<unsigned char> m_savedPicks;

public slots:
    bool gather_handle_next();
    void export_csv();
    void handle_new_line();
    void ipc_line(double x1, double y1, double x2, double y2);
    void process_curve();
    void handleLMOSlider(QWidget* sender);
    void load_sample_shot_gather();
    void handle_irc_changed();
    void compute_dispersion_curve();
    void load_dispersion_curve_plots();
    void load_dispersion_curve_plot_fv();
    void load_dispersion_curve_plot_fk();
    void gather_handle_combo();
    void gather_handle_prior();
    void handle_inversion_mouse_move();
    void save_picks_to_file();
    void read_picks_from_file();
    void handle_coord();
    void handle_timer();
    void reload_attributes();
    void reload_map_plot_overlay();
    void reload_map_plot();
    void reload_inversion_plot();
    void reload_seismic_plot();
    void handle_layer_widget();
    void handleSlider(QWidget* sender);
    void reload_collection_combo();
    void reload_inversion_combo();
    void handle_collection_combo();
    void handle_inversion_combo();
    void batch_dispersion();
    void handleStream();
    void reload_map_uih();
    void handleKeyMapClick(UIH* sender);
    void handleMapClick(UIH* sender);
    void handleMapMove(UIH* sender);
    void handleMapLineDrag(UIH* sender);
    void handlePolyLine_Left_FV(UIH* sender);
    void handlePolyLine_Key_FV(UIH* sender);
    void handleMouseClick_FV(UIH* sender);
    void handleMouseMove_FV(UIH* sender);
    void handleKeyClick_FV(UIH* sender);
    void handlePolyLine_Left_FK(UIH* sender);
    void handlePolyLine_Key_FK(UIH* sender);
    void handlePolyLine_FK(std::shared_ptr<PolyLineUIH> line);
    void handleMouseClick_FK(UIH* sender);
    void handleMouseMove_FK(UIH* sender);
    void handleKeyClick_FK(UIH* sender);
    void handle_move_up();
    void handle_move_down();
    void handle_move_left();
    void handle_move_right();

private:
    // Snaps x to the workspace's frequency grid and stores it as the cursor; the frequency.
    double snapCursor(double x);
    void track(double frequency, double velocity, double wavelength);
};

} // namespace Velmora
