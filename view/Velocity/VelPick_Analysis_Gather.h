#pragma once

// The gather panel: the binned gather as wiggles at their offsets, moved out with the location's
// picked velocity function when it has picks, and those picks as green lines at their times.

#include "Velocity/VelPick_Analysis_Base.h"

namespace Velmora {

class VelPick_Analysis_Gather : public VelPick_Analysis_Base {
    Q_OBJECT
public:
    VelPick_Analysis_Gather(Painter_VerticalWidgets* plot, int column, std::shared_ptr<VelocityManager> analysis,
                            QToolButton* optionsButton, QCheckBox* mouseCheckBox,
                            std::shared_ptr<DataStore> columnStore, float timeZero, float sampleInterval,
                            int sampleCount);

    static std::shared_ptr<VelPick_Analysis_Gather> instance(Painter_VerticalWidgets* plot, int column,
                                                             std::shared_ptr<VelocityManager> analysis,
                                                             QToolButton* optionsButton, QCheckBox* mouseCheckBox,
                                                             std::shared_ptr<DataStore> columnStore, float timeZero,
                                                             float sampleInterval, int sampleCount);

    void handleGatherDisplayWidget() override;
    void performAnalysis() override;

    // The gather drawn by the last run (null when the column is empty).
    std::shared_ptr<Gather> m_drawnGather;
};

} // namespace Velmora
