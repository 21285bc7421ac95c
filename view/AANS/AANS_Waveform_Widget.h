#pragma once

// A 2-D acoustic model made from one AANS section: the section's description, the grid and time
// step checked against the numerical dispersion and stability rules (a step above the stable one
// is refused, when the model is built and when it is propagated), the model built, a Ricker
// wavefield propagated, and the velocity field, a snapshot of the wavefield and the gather
// recorded at the surface shown; the velocity field can be replaced by flat layers. Nothing
// opens it yet: a caller hands it a section through setProfile. Values that cannot be computed
// (an unfilled section has no velocity range) show "n/a". The model it holds is the one every
// window of the model holds: another object that a window of this program announces
// (ModelWork::modelRead) is taken.

#include "Shared/ModelWork.h"

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace Velmora {

class AANS_Model;
class AANS_Profile;
class ColorLabel;
class FWI_Profile;
class Painter_CompositeWidget;
class Program_Merge;

class AANS_Waveform_Widget : public QSplitter {
    Q_OBJECT
public:
    AANS_Waveform_Widget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);
    ~AANS_Waveform_Widget() override;

    void setProfile(std::shared_ptr<AANS_Profile> profile);
    void computeRelations();

    // The largest Courant number v·dt/h at which no plane wave grows under the modeller's step
    // (its fourth-order Laplacian, its q-then-p update and, when asked, the three-point smoothing
    // down every column after each step); without the smoothing it is the scheme's CFL bound.
    static double stableCourant(bool verticalSmoothing = true);
    // The largest stable time step (ms) on a grid (ft/m) for a largest velocity; 0 without either.
    static double stableTimeStep(double grid, double vMax);

    static constexpr int LayerCount = 5;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<AANS_Model> m_model;
    std::shared_ptr<AANS_Profile> m_profile;
    std::shared_ptr<FWI_Profile> m_fwi;
    bool m_valid = false;
    bool m_loading = true;
    std::vector<QLineEdit*> m_thickness;
    std::vector<QLineEdit*> m_velocity;

    // "AANS profile description"
    ColorLabel* m_validLabel = nullptr;
    ColorLabel* m_sectionNodesZ = nullptr;
    ColorLabel* m_sectionNodesX = nullptr;
    ColorLabel* m_sectionSpacing = nullptr;
    ColorLabel* m_minimumVelocity = nullptr;
    ColorLabel* m_maximumVelocity = nullptr;
    // "2D model description"
    QComboBox* m_spacing = nullptr;
    QLineEdit* m_buffer = nullptr;
    QLineEdit* m_ricker = nullptr;
    ColorLabel* m_modelNodesZ = nullptr;
    ColorLabel* m_modelNodesX = nullptr;
    // the two relations
    ColorLabel* m_maximumFrequency = nullptr;
    ColorLabel* m_maximumGrid = nullptr;
    ColorLabel* m_maximumDt = nullptr;
    QLineEdit* m_timeStep = nullptr;
    // "Current model description"
    ColorLabel* m_gridSize = nullptr;
    ColorLabel* m_currentTimeStep = nullptr;
    ColorLabel* m_currentRicker = nullptr;
    QLineEdit* m_propagation = nullptr;
    ColorLabel* m_currentTime = nullptr;

    Painter_CompositeWidget* m_velocityPlot = nullptr;
    Painter_CompositeWidget* m_wavefieldPlot = nullptr;
    Painter_CompositeWidget* m_gatherPlot = nullptr;
    // Traces of the gather drawn at the last replot (0: none drawn).
    int m_gatherTraces = 0;

public slots:
    void createSynthetic();
    void propagate();
    void updateModelDescription();
    void reloadPlots();
    void checkModelOptions();
    void handleComboWaveSize(int);
    void createFWI();
    void handleModelRead(const QString& folder, const Velmora::ModelWork::Announced& read);

private:
    QWidget* createLeft();
    QWidget* createRight();
    // The fastest velocity of the acoustic model's field, buffers included.
    double fieldMaximumVelocity() const;
    // True, after a box saying so, when the step (ms) is above the stable one.
    bool refuseUnstable(double dt, double grid, double vMax);
};

} // namespace Velmora
