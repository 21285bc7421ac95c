#pragma once

// The viewer of one stack of an image project: a map of the bin grid coloured by a grid
// attribute, and the inline and crossline sections through the selected bin as wiggles, with
// background colours from a stack or velocity attribute and the stack's preliminary peak picks.
// A move over a section sends the map point under the cursor through the process-wide hub; the
// hub's points come back as the map's grey marker. It ignores the project's map signals (other
// viewers' clicks do not move it). Its "Analysis" tab starts the correlation and dip analysis and
// the horizon picker jobs. Everything runs on the interface thread. A stack (or velocity) that an
// import of this program puts in place of the one shown, or that another program replaced before
// the sections are read again, is read anew: map, attribute lists and sections come from the new
// volume, and the window's status line says so.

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
class ColorPicker;
class ComboStringList;
class Gather;
class GatherDisplayWidget;
class ISMW_SeismicObjects;
class Image_Stack_Manager;
class Image_Velocity_Manager;
class KeyClickUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Grid3D;
class PR_Image_ObjectManager_Base_VerticalSlice;
class PR_PrelimPicks;
class Painter_CompositeWidget;
class UIH;

class ImageStackManagerWidget : public Image_BaseWidget {
    Q_OBJECT
public:
    ImageStackManagerWidget(std::shared_ptr<Project_Image> project, const std::string& stackName);
    ~ImageStackManagerWidget() override;

    void load_inline_gather(int inlineNumber);
    void load_crossline_gather(int crosslineNumber);
    void prep_back_color(std::shared_ptr<Gather> gather);
    void prep_vel_manager();
    void load_seismic(ISMW_SeismicObjects& section, std::shared_ptr<Gather> gather, const std::string& axisTitle);

    // ---- state ----------------------------------------------------------------------------------
    bool m_busy = true;
    std::string m_stackName;
    std::shared_ptr<Image_Stack_Manager> m_stack;
    std::shared_ptr<Image_Velocity_Manager> m_velocity;
    std::shared_ptr<ISMW_SeismicObjects> m_inlineSection;
    std::shared_ptr<ISMW_SeismicObjects> m_crosslineSection;
    std::vector<std::shared_ptr<ISMW_SeismicObjects>> m_sections;
    int m_selectedInline = 0;
    int m_selectedCrossline = 0;
    std::shared_ptr<Gather> m_inlineGather;
    std::shared_ptr<Gather> m_crosslineGather;
    bool m_background = false;
    std::string m_backgroundName;
    std::shared_ptr<PR_Image_ObjectManager_Base_VerticalSlice> m_inlineSlice;
    std::shared_ptr<PR_Image_ObjectManager_Base_VerticalSlice> m_crosslineSlice;
    std::shared_ptr<PR_PrelimPicks> m_inlinePicks;
    std::shared_ptr<PR_PrelimPicks> m_crosslinePicks;
    std::shared_ptr<MouseMoveUIH> m_inlineMover;
    std::shared_ptr<MouseMoveUIH> m_crosslineMover;

    // ---- left panel -----------------------------------------------------------------------------
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_comboPlotHeaders = nullptr;
    QComboBox* m_comboTextHeaders = nullptr;
    ComboStringList* m_comboBackground = nullptr;
    ComboStringList* m_comboStackAttribute = nullptr;
    ComboStringList* m_comboVelocityName = nullptr;
    ComboStringList* m_comboVelocityAttribute = nullptr;
    QCheckBox* m_chkPeakPicks = nullptr;
    ColorPicker* m_colorPeak = nullptr;
    QCheckBox* m_chkTroughPicks = nullptr;
    ColorPicker* m_colorTrough = nullptr;
    QLineEdit* m_leDotSize = nullptr;
    GatherDisplayWidget* m_display = nullptr;

    // ---- map area -------------------------------------------------------------------------------
    ComboStringList* m_comboPlotType = nullptr;
    ComboStringList* m_comboGridAttribute = nullptr;
    ComboStringList* m_comboHorizon = nullptr;
    ColorLabel* m_labelMouseInline = nullptr;
    ColorLabel* m_labelMouseCrossline = nullptr;
    QLineEdit* m_leInline = nullptr;
    QLineEdit* m_leCrossline = nullptr;
    Painter_CompositeWidget* m_map = nullptr;
    std::shared_ptr<KeyClickUIH> m_mapKeys;
    std::shared_ptr<MouseClickUIH> m_mapClicker;
    std::shared_ptr<PR_Grid3D> m_cursorMarker;
    std::shared_ptr<PR_Grid3D> m_selectionMarker;

public slots:
    void launch_corr_analysis();
    void launch_auto_picker();
    void reload_all_picks();
    void load_all_seismic();
    void handleDisplay();
    void load_plot_inline();
    void load_plot_crossline();
    void handle_reload_backgrounds();
    void handle_vel_field_name();
    void handleExtraCombo(int index);
    void handle_inline_mouse_move(UIH* sender);
    void handle_crossline_mouse_move(UIH* sender);
    void ipc_mouseMove_XY(double x, double y);
    void handle_selected_lineedit();
    void handle_map_mouse_click(UIH* sender);
    void handle_map_key_click(UIH* sender);
    void handle_map_reload();
    void handle_map_plot_type_combo();
    void handle_map_attribute_combo();
    void handle_map_horizon_combo();
    void handle_map_attribute_combo_reload();
    void handle_map_horizon_combo_reload();
    void handle_volume_changed(const QString& kind, const QString& name);

private:
    // The stack's volume opened again and everything shown of it drawn anew from it.
    void follow_stack();
    QWidget* createLeft();
    QWidget* createSections();
    ISMW_SeismicObjects* section(int kind);
    void load_plot(ISMW_SeismicObjects& section, bool inlineSection);
};

} // namespace Velmora
