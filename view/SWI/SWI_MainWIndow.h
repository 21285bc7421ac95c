#pragma once

// The top-level window of one surface-wave project of a merge: a shot map on which the active
// gather is chosen, the panels that process it and compute its dispersion image, and an MDI area
// of sub-windows that show, pick and edit it. It owns the merge, the project and the dispersion
// workspace of its process and hands the same three to every sub-window; the windows talk only
// through the project's message store. Picks and taper zones are saved every 5 s and on the
// messages that change them, but only when they differ from what this window last read or wrote,
// so two windows on one project never undo each other. A project that cannot be opened leaves
// valid() false, shows why, and starts nothing.

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace Velmora {

class DataStore;
class KeyClickUIH;
class LineDragUIH;
class MouseClickUIH;
class MouseMoveUIH;
class Painter_CompositeWidget;
class Program_Merge;
class SWI_Math;
class SWI_Model;
class StreamEditorWidget;
class UIH;

class SWI_MainWIndow : public QMainWindow {
    Q_OBJECT
public:
    // "Merge_Name", "QuandorPath" and "ModelName_SWI" of the execution data.
    explicit SWI_MainWIndow(std::shared_ptr<DataStore> executionData, QWidget* parent = nullptr);
    ~SWI_MainWIndow() override;

    bool valid() const { return m_valid; }

    QPushButton* add_button(const QString& text, const QObject* receiver, const char* slot);
    void add_tab_space(int width);
    void add_mdi_child(QWidget* widget, const std::string& title);
    QWidget* create_options_tab_widget();
    QWidget* create_hot_keys_widget();
    QWidget* create_map_view_widget();
    QWidget* create_processing_widget();
    QWidget* create_dispersion_curve_computation_widget();

    // ---- shared with the sub-windows ----------------------------------------------------------
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Math> m_workspace;

    // ---- window -------------------------------------------------------------------------------
    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolbar = nullptr;
    QSplitter* m_leftSplitter = nullptr;
    QTabWidget* m_optionsTabs = nullptr;
    QTimer m_timer;

    // ---- map ----------------------------------------------------------------------------------
    QComboBox* m_mapMode = nullptr;
    QLineEdit* m_gatherRadius = nullptr;
    Painter_CompositeWidget* m_mapPlot = nullptr;
    QCheckBox* m_trackMouse = nullptr;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<KeyClickUIH> m_keyUIH;
    std::shared_ptr<LineDragUIH> m_lineUIH;
    std::shared_ptr<MouseMoveUIH> m_moveUIH;

    // ---- processing and dispersion ------------------------------------------------------------
    QLineEdit* m_minOffset = nullptr;
    QLineEdit* m_maxOffset = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    QLineEdit* m_maxFrequency = nullptr;
    QLineEdit* m_minPhaseVelocity = nullptr;
    QLineEdit* m_maxPhaseVelocity = nullptr;
    QLineEdit* m_minWavelength = nullptr;
    QLineEdit* m_maxWavelength = nullptr;
    QCheckBox* m_applyTaper = nullptr;

    // The bytes of "/pick_shot" and "/taper_zone" as this window last read or wrote them.
    std::vector<unsigned char> m_savedPicks;
    std::vector<unsigned char> m_savedTaper;

public slots:
    void handle_map_combo_plot(int);
    void handle_map_combo_uih(int);
    void process_active_gather();
    void handle_message();
    void handle_timer();
    void compute_dispersion_curve();
    void reload_map_plot();
    void reload_map_uih();
    void handleKeyMapClick(UIH* sender);
    void handleMapClick(UIH* sender);
    void handleMapMove(UIH* sender);
    void handleMapLineDrag(UIH* sender);
    void open_wave_equation_display();
    void open_input_gather_display();
    void open_fv_gather_display();
    void open_dc_fv_display();
    void open_dc_fk_display();
    void open_inverson_test_display();
    void open_picked_time_display();
    void open_inversion_solution_display();

private:
    bool feet() const;
    // Writes each file whose bytes differ from what this window last read or wrote.
    void saveChanged();
    // Brings the first sub-window holding a T forward; false when there is none.
    template <class T> bool raiseExisting();
    void refuse(const std::string& mergeName, const std::string& projectName);
    // A top-level window of at least 600 × 600 around the widget, titled like this one.
    void openSeparate(QWidget* widget);

    bool m_valid = false;
};

} // namespace Velmora
