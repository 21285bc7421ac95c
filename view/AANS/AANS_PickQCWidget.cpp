/*
 * Adds full 3-D time predictions to the pick window beside those the model makes itself. The two
 * check boxes steer both ends: predict() computes times under a name for each checked stencil, and
 * extraSeries() hands the same names over for drawing. m_solver is kept between predictions
 * because it is costly to make, and setModel() drops it when another model object arrives.
 */
#include "AANS/AANS_PickQCWidget.h"

#include "AANS/AANS_3D.h"
#include "AANS/AANS_Model.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"

#include <QCheckBox>

namespace Velmora {

// The base gets its copy of the pointer before m_model moves it out, as bases are initialised
// before members.
AANS_PickQCWidget::AANS_PickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<AANS_Model> model)
    : TomoPickQCWidget(std::move(merge), model, "7000"), m_model(std::move(model))
{
    // The overlays (with the merge's polygon) are rebuilt before the map gets the model.
    m_overlaysBeforeModel = true;
    // Called here and not in the base constructor, where virtual calls would not yet reach the
    // overrides of this class.
    build();
}

AANS_PickQCWidget::~AANS_PickQCWidget() = default;

void AANS_PickQCWidget::setModel(std::shared_ptr<AANS_Model> model)
{
    m_model = std::move(model);
    // The old solver was made for the previous object; the next 3-D prediction makes a new one.
    m_solver.reset();
    setModelBase(m_model);
}

int AANS_PickQCWidget::addPredictionOptions(GridLayoutWidget* grid, int row)
{
    m_firstOrder = grid->addCheckBox("Show traditional Eikonal predictions - first order", row, 1, this,
                                     SLOT(filterGather()));
    m_secondOrder = grid->addCheckBox("Show traditional Eikonal predictions - second order", row + 1, 1, this,
                                      SLOT(filterGather()));
    // Two rows are taken, so a caller that passed row 5 carries on at row 7.
    return row + 2;
}

void AANS_PickQCWidget::predict(const std::shared_ptr<Gather>& filtered)
{
    ElapsedTimer& timer = ElapsedTimer::singleton();
    timer.time_milli(true);
    m_model->gather_PredictedPicks(filtered, "Predicted", m_shotResidual->isChecked(), m_stationResidual->isChecked(),
                                   m_gaussSeidel->isChecked());
    ++m_predictions;
    timer.milli(" AANS_PickQCWidget::filterGather() profile ", true);
    // Each 3-D prediction is a full first-arrival computation: only on request.
    if ((m_firstOrder->isChecked() || m_secondOrder->isChecked()) &&
        (!m_solver || m_solver->m_slowness != m_model->threeD_Get("Slowness")))
        m_solver = std::make_shared<AANS_3D>(m_model);
    // If either box is checked, m_solver exists by now and works on the slowness array that the
    // model holds at present.
    if (m_firstOrder->isChecked()) {
        m_solver->gather_predict_picks(filtered, "Predicted3D_1", true);
        ++m_predictions3D_1;
        timer.milli("AANS_PickQCWidget::filterGather() 3D 1 ", true);
    }
    if (m_secondOrder->isChecked()) {
        m_solver->gather_predict_picks(filtered, "Predicted3D_2", false);
        ++m_predictions3D_2;
        timer.milli("AANS_PickQCWidget::filterGather() full 3d second order, fire  ", true);
        m_solver->path_back_to_shot();
        timer.milli("AANS_PickQCWidget::filterGather() full 3d second order, path   ", true);
    }
}

bool AANS_PickQCWidget::shownPick(Gather& display, std::string& pick)
{
    if (pick.empty() || !display.m_dictionary->exists("Trace", pick)) {
        // A version the gather lacks falls back to the user's picks; the combo follows silently.
        pick = "Pick_User";
        m_pickVersion->tryToSelect("Pick_User");
    }
    return true;
}

std::vector<TomoPickQCWidget::Series> AANS_PickQCWidget::extraSeries() const
{
    std::vector<Series> series;
    // The names must match those that predict() passes to the solver, or the series would not
    // refer to its times.
    if (m_firstOrder->isChecked())
        series.push_back({"Predicted3D_1", "Diff3D_1", QColor(0, 255, 0)});
    if (m_secondOrder->isChecked())
        series.push_back({"Predicted3D_2", "Diff3D_2", QColor(255, 0, 255)});
    return series;
}

} // namespace Velmora
