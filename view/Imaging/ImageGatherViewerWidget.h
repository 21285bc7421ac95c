#pragma once

// The image gather viewer: a gather set of an image project is chosen, a location is picked on
// the map (or typed, or clicked on another viewer's map of the same project), the nearest
// common-image gather is read, run through the viewer's processing stream ("Streams/
// GatherViewer.stream", shared by every gather viewer of the project), optionally smoothed, and
// drawn as wiggles with header bands and the tracker's pick headers. A click on the gather runs
// the correlation tracker at that depth and fills the five angle-azimuth result plots; with a
// velocity field the tomographic forward test traces rays for the location. Two jobs start from
// here: a new stack through the stream and the batch update test (said to be unavailable while
// the runner cannot compute it). Everything runs on the interface thread.

#include "Imaging/Image_BaseWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class DataStore;
class Gather;
class GatherDisplayWidget;
class GatherPlot_HeaderWidget;
class GatherText_HeaderWidget;
class Gather_VTI;
class Image_Gather_Manager;
class Image_Gather_Tools;
class Image_Stack_Manager;
class Image_SyntheticGatherWidget;
class Image_Tomography_VTI;
class Image_Trace_Picks;
class Image_Velocity_Manager;
class KeyClickUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Grid3D;
class Painter_CompositeWidget;
class StreamEditorWidget;
class UIH;

class ImageGatherViewerWidget : public Image_BaseWidget {
    Q_OBJECT
public:
    explicit ImageGatherViewerWidget(std::shared_ptr<Project_Image> project);
    ~ImageGatherViewerWidget() override;

    void mouse_move_world(double x, double y) override;
    void mouse_click_world(double x, double y) override;

    // The tracker at a depth of the gather plot; the flag and x are not used.
    void handle_seismic_event(bool click, double x, double depth);

    // ---- selection and analysis state ---------------------------------------------------------
    std::shared_ptr<Image_Gather_Manager> m_gatherSet;
    std::shared_ptr<Image_Velocity_Manager> m_velocity;
    std::shared_ptr<Image_Tomography_VTI> m_tomography;
    std::shared_ptr<Gather_VTI> m_rays;
    // The working gather the rays were last prepared from; the ray steps of the tracker run only
    // for that gather, since the rays pair with its traces by position.
    std::shared_ptr<Gather> m_raysGather;
    std::shared_ptr<Image_Stack_Manager> m_stack;
    std::shared_ptr<Image_Trace_Picks> m_prelimPicks;
    std::shared_ptr<Gather> m_working;
    // Whether the working gather came from the gather set (not the synthetic one).
    bool m_workingIsReal = false;
    std::shared_ptr<Image_Gather_Tools> m_tools;
    bool m_constructing = true;
    bool m_hasSelection = false;

    // ---- left panel -----------------------------------------------------------------------------
    ComboStringList* m_comboGather = nullptr;
    ComboStringList* m_comboVelocity = nullptr;
    QTabWidget* m_tabs = nullptr;
    GatherDisplayWidget* m_display = nullptr;
    QComboBox* m_comboPlotHeaders = nullptr;
    QComboBox* m_comboTextHeaders = nullptr;
    ComboStringList* m_comboStack = nullptr;
    QCheckBox* m_chkPrelimPicks = nullptr;
    StreamEditorWidget* m_stream = nullptr;
    Image_SyntheticGatherWidget* m_synthetic = nullptr;
    QLineEdit* m_lePerturbedVelocity = nullptr;

    // ---- "Analysis" tab --------------------------------------------------------------------------
    QLineEdit* m_leMinAngle = nullptr;
    QLineEdit* m_leMaxAngle = nullptr;
    QLineEdit* m_leWindow = nullptr;
    QLineEdit* m_leMaxShift = nullptr;
    ComboStringList* m_comboSnap = nullptr;
    ComboStringList* m_comboFilters = nullptr;
    QLineEdit* m_leCursorWindow = nullptr;
    QCheckBox* m_chkComputeTimes = nullptr;
    ColorLabel* m_labelMemory = nullptr;
    ColorLabel* m_labelRayTime = nullptr;
    ColorLabel* m_labelRatio = nullptr;
    ColorLabel* m_labelAverageVelocity = nullptr;
    ColorLabel* m_labelAverageWeight = nullptr;

    // ---- middle panel ---------------------------------------------------------------------------
    QCheckBox* m_chkTrackMouse = nullptr;
    QLineEdit* m_leInline = nullptr;
    QLineEdit* m_leCrossline = nullptr;
    ColorLabel* m_labelLocationRatio = nullptr;
    ColorLabel* m_labelLocationDepth = nullptr;
    Painter_CompositeWidget* m_gatherPlot = nullptr;
    std::vector<GatherPlot_HeaderWidget*> m_plotBands;
    std::vector<GatherText_HeaderWidget*> m_textBands;
    std::shared_ptr<MouseMoveUIH> m_gatherMover;
    std::shared_ptr<MouseClickUIH> m_gatherClicker;

    // ---- result row (shift, correlation, weight, quality, value) --------------------------------
    std::vector<Painter_CompositeWidget*> m_resultPlots;
    Painter_CompositeWidget* m_plotShift = nullptr;
    Painter_CompositeWidget* m_plotCorrelation = nullptr;
    Painter_CompositeWidget* m_plotWeight = nullptr;
    Painter_CompositeWidget* m_plotQuality = nullptr;
    Painter_CompositeWidget* m_plotValue = nullptr;

    // ---- map ------------------------------------------------------------------------------------
    Painter_CompositeWidget* m_map = nullptr;
    std::shared_ptr<KeyClickUIH> m_mapKeys;
    std::shared_ptr<MouseClickUIH> m_mapClicker;
    std::shared_ptr<PR_Grid3D> m_cursorMarker;
    std::shared_ptr<PR_Grid3D> m_selectionMarker;

public slots:
    void handle_gather();
    void gather_reload();
    void stack_load();
    void stack_reload();
    void handle_stack();
    void handle_map_reload();
    void handle_new_location();
    void ipc_selectLocation(const std::string& imageName, double x, double y);
    void ipc_mouseMove_XY(double x, double y);
    void handleStream();
    void handle_synthetic_widget();
    void handleDisplay();
    void load_seismic_display();
    void handleExtraCombo(int index);
    void handle_seismic_mouse_move(UIH* sender);
    void handle_seismic_mouse_click(UIH* sender);
    void handle_map_key_click(UIH* sender);
    void handle_map_mouse_click(UIH* sender);
    void handle_velocity_field();
    void reload_velocity_fields();
    void launch_single_cpu_test();
    void create_new_stack();

private:
    QWidget* createLeft();
    QWidget* createMiddle();
    QWidget* createRight();
    QWidget* createMapWidgets();
    QWidget* createDisplayOptions();
    QWidget* createPlotOptions();
    QWidget* createAnalysisOptions();
    // One result plot: an entry list drawn as a rose with the list's colour range.
    void fillResultPlot(Painter_CompositeWidget* plot, const std::string& list, bool symmetric, bool includeZero,
                        bool fixed01);
    // The selected gather set's name, or empty after the box that asks for one.
    std::string gatherSetForJob();
    // A job on the chosen gather set, with the viewer's stream as it stands.
    std::shared_ptr<DataStore> gatherJobStore(const std::string& className, const std::string& gatherName);
};

} // namespace Velmora
