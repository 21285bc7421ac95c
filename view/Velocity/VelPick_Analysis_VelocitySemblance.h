#pragma once

// The velocity-semblance panel: semblance of the binned gather moved out over a scan of constant
// velocities, the location's velocity picks over it, and the tomography RMS curves. Picks are
// made here; each one is saved into the analysis at once.

#include "Velocity/VelPick_Analysis_Base.h"

namespace Velmora {

class Array_Float_2D;

class VelPick_Analysis_VelocitySemblance : public VelPick_Analysis_Base {
    Q_OBJECT
public:
    VelPick_Analysis_VelocitySemblance(Painter_VerticalWidgets* plot, int column,
                                       std::shared_ptr<VelocityManager> analysis, QToolButton* optionsButton,
                                       QCheckBox* mouseCheckBox, std::shared_ptr<DataStore> columnStore,
                                       float timeZero, float sampleInterval, int sampleCount);

    static std::shared_ptr<VelPick_Analysis_VelocitySemblance> instance(
        Painter_VerticalWidgets* plot, int column, std::shared_ptr<VelocityManager> analysis,
        QToolButton* optionsButton, QCheckBox* mouseCheckBox, std::shared_ptr<DataStore> columnStore,
        float timeZero, float sampleInterval, int sampleCount);

    void openOptionsDialog() override;
    void handleLeftClick(double x, double y) override;
    void handleRightClick(double x, double y) override;
    void handleKeyClick(double x, double y) override;
    void performAnalysis() override;

    void addPick(double velocity, double time);
    void deletePick(double time);

    // The last scan: its image (velocities by samples), first velocity and step.
    std::shared_ptr<Array_Float_2D> m_image;
    double m_vmin = 0;
    double m_dv = 0;
    int m_window = 11;

private:
    void picksChanged();
    bool m_zeroStepReported = false;
};

} // namespace Velmora
