#pragma once

// The pick quality-control window of the AANS workbench: the tomography pick window (first
// breaks against the times the AANS model predicts along its profiles) and, on request, two full
// 3-D first-arrival predictions of the same model (first-order stencil in green, second order in
// magenta). A pick version the gather lacks falls back to "Pick_User".

#include "Shared/TomoPickQCWidget.h"

#include <memory>

class QCheckBox;

namespace Velmora {

class AANS_3D;
class AANS_Model;
class Program_Merge;

class AANS_PickQCWidget : public TomoPickQCWidget {
    Q_OBJECT
public:
    AANS_PickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<AANS_Model> model);
    ~AANS_PickQCWidget() override;

    // Another object of the same model from now on (one read again).
    void setModel(std::shared_ptr<AANS_Model> model);

    std::shared_ptr<AANS_Model> m_model;
    // The full 3-D solver on the model's slowness: made at the first 3-D prediction (it takes
    // three times the slowness's memory), and again once the model holds another slowness array.
    std::shared_ptr<AANS_3D> m_solver;
    QCheckBox* m_firstOrder = nullptr;
    QCheckBox* m_secondOrder = nullptr;

    // How often the window predicted with each 3-D stencil (tests follow replot and predict by them).
    int m_predictions3D_1 = 0;
    int m_predictions3D_2 = 0;

private:
    int addPredictionOptions(GridLayoutWidget* grid, int row) override;
    void predict(const std::shared_ptr<Gather>& filtered) override;
    bool shownPick(Gather& display, std::string& pick) override;
    std::vector<Series> extraSeries() const override;
};

} // namespace Velmora
