#pragma once

// A layered shear-velocity model of one to six layers over a half-space shaped with sliders,
// drawn as a velocity-depth staircase; every change recomputes the first five Rayleigh modes
// with the forward solver and emits modified(). The window works in feet and feet per second
// whatever the project's units; the solver gets metres. "Compute, saving details in file" writes
// the solver's detail lines of one computation to a file the user names.

#include "Shared/BoxLayoutWidget.h"

#include <QColor>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace Velmora {

class Array_Bool_2D;
class Array_Double_1D;
class Array_Double_2D;
class Array_I32_1D;
class PR_Points;
class Painter_CompositeWidget;

class SWI_LayerWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SWI_LayerWidget();
    ~SWI_LayerWidget() override;

    // The predicted curve of one mode of the last computation, overlay only: (frequency,
    // frequency / phase velocity), or (frequency, phase velocity). Empty before a computation
    // and for a mode outside 0 … 4.
    std::shared_ptr<PR_Points> get_pr_fk(int mode, QColor colour);
    std::shared_ptr<PR_Points> get_pr_fv(int mode, QColor colour);
    void compute();

    QCheckBox* m_chk_show_predicted = nullptr;
    QComboBox* m_layerCount = nullptr;
    QComboBox* m_units = nullptr;
    QComboBox* m_vpMethod = nullptr;
    QLineEdit* m_minFrequency = nullptr;
    QLineEdit* m_maxFrequency = nullptr;
    QLineEdit* m_density = nullptr;
    QLineEdit* m_poisson = nullptr;
    QLineEdit* m_velocityMin = nullptr;
    QLineEdit* m_velocityMax = nullptr;
    QLineEdit* m_thicknessMin = nullptr;
    QLineEdit* m_thicknessMax = nullptr;
    std::vector<QSlider*> m_vsSliders;
    std::vector<QLabel*> m_vsLabels;
    std::vector<QSlider*> m_hSliders;
    std::vector<QLabel*> m_hLabels;
    Painter_CompositeWidget* m_plot = nullptr;
    bool m_constructing = false;
    bool m_details = false;

    // ---- the last computation ----------------------------------------------------------------
    static constexpr int SampleCount = 100;
    static constexpr int ModeCount = 5;
    static constexpr int ScanCount = 200;
    bool m_computed = false;
    // What the solver was given (metres, m/s, kg/m³).
    std::shared_ptr<Array_Double_1D> m_wavelengths;
    std::shared_ptr<Array_Double_1D> m_scanVelocities;
    std::shared_ptr<Array_Double_1D> m_h;
    std::shared_ptr<Array_Double_1D> m_vp;
    std::shared_ptr<Array_Double_1D> m_vs;
    std::shared_ptr<Array_Double_1D> m_rho;
    // Its results: velocity and wavelength in display units, frequency in Hz.
    std::shared_ptr<Array_Double_2D> m_velocity;
    std::shared_ptr<Array_Double_2D> m_wavelength;
    std::shared_ptr<Array_Double_2D> m_frequency;
    std::shared_ptr<Array_Bool_2D> m_valid;
    std::shared_ptr<Array_I32_1D> m_modeCounts;
    // The solver's detail lines of the last computation that asked for them.
    std::vector<std::string> m_detailLines;

signals:
    void modified();

public slots:
    void compute_details();
    void handle_vel_slider_range();
    void handle_h_slider_range();
    void handle_vel_slider(int);
    void handle_h_slider(int);
    void handle_combo();
    void handle_edit();

private:
    std::shared_ptr<PR_Points> curve(int mode, QColor colour, bool wavenumber);
    void sliderRange(std::vector<QSlider*>& sliders, std::vector<QLabel*>& labels, QLineEdit* minEdit,
                     QLineEdit* maxEdit, int minFallback, int minLow, int minHigh, int maxFallback, int maxLow,
                     int maxHigh);
    static int labelValue(const QLabel* label);
};

} // namespace Velmora
