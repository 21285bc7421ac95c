/*
 * Fills the hooks of the shared pick window with a VNS model's predictions. Ticking the HTI option
 * runs the base's filterGather slot, and predict() reads the same box when it writes the predicted
 * picks into the filtered gather. An announced reading swaps the model object but redraws nothing
 * by itself.
 */
#include "VNS/VNSPickQCWidget.h"

#include "DelayTime/CallTrace.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "VNS/TomoVNS.h"

#include <QCheckBox>

namespace Velmora {

VNSPickQCWidget::VNSPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model)
    : TomoPickQCWidget(std::move(merge), model, "12000"), m_model(std::move(model))
{
    // Run from this body because a virtual call in the base constructor would not reach the
    // overrides here, and m_hti's nullptr initializer would afterwards wipe a box set that early.
    build();
    connect(&ModelWork::singleton(), &ModelWork::modelRead, this, &VNSPickQCWidget::handleModelRead);
}

void VNSPickQCWidget::handleModelRead(const QString& folder, const ModelWork::Announced& read)
{
    const auto model = read.as<TomoVNS>();
    if (model && m_model && model != m_model && Utf8::toStd(folder) == m_model->m_path)
        setModel(model);
}

void VNSPickQCWidget::setModel(std::shared_ptr<TomoVNS> model)
{
    m_model = std::move(model);
    setModelBase(m_model);
}

VNSPickQCWidget::~VNSPickQCWidget() = default;

int VNSPickQCWidget::addPredictionOptions(GridLayoutWidget* grid, int row)
{
    // Takes one grid row and returns the next free one: given row 3, the box sits in row 3 and 4
    // comes back.
    m_hti = grid->addCheckBox("Apply HTI anisotropy terms", row, 1, this, SLOT(filterGather()));
    return row + 1;
}

void VNSPickQCWidget::reload_current_object()
{
    traceCall(m_calls, "VNSPickQCWidget::reload_current_object()");
    TomoPickQCWidget::reload_current_object();
}

void VNSPickQCWidget::predict(const std::shared_ptr<Gather>& filtered)
{
    m_model->gather_PredictedPicks_VNS(filtered, "Predicted", false, false, m_shotResidual->isChecked(),
                                       m_stationResidual->isChecked(), m_gaussSeidel->isChecked(), m_hti->isChecked());
    ++m_predictions;
}

bool VNSPickQCWidget::shownPick(Gather& display, std::string& pick)
{
    auto& dictionary = *display.m_dictionary;
    return dictionary.exists("Trace", "Offset") && !pick.empty() && dictionary.exists("Trace", pick);
}

} // namespace Velmora
