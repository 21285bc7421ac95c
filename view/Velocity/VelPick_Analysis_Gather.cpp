/*
 * Draws the binned gather in its column, moved out with the picked velocities when there are any.
 * Each run starts again from m_binnedGather and the picks as they stand, so the panel follows a
 * change of picks, stretch or display settings only when performAnalysis is called again. It
 * overrides no click or key method, so those events change nothing here, while mouse movement is
 * still signalled by the base.
 */
#include "Velocity/VelPick_Analysis_Gather.h"

#include "Gather/Gather.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/PR_PickLocation.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_VerticalWidgets.h"
#include "Shared/Base/KeyNames.h"
#include "Velocity/Moveout_Array.h"
#include "Velocity/PickCollection.h"

#include <iostream>

namespace Velmora {

VelPick_Analysis_Gather::VelPick_Analysis_Gather(Painter_VerticalWidgets* plot, int column,
                                                 std::shared_ptr<VelocityManager> analysis,
                                                 QToolButton* optionsButton, QCheckBox* mouseCheckBox,
                                                 std::shared_ptr<DataStore> columnStore, float timeZero,
                                                 float sampleInterval, int sampleCount)
    : VelPick_Analysis_Base(plot, column, std::move(analysis), optionsButton, mouseCheckBox, std::move(columnStore),
                            timeZero, sampleInterval, sampleCount)
{
    // Besides naming the axis in this panel's signals, this selects its options child of the
    // column store.
    setHorzAxis(WG::Offset);
}

std::shared_ptr<VelPick_Analysis_Gather> VelPick_Analysis_Gather::instance(
    Painter_VerticalWidgets* plot, int column, std::shared_ptr<VelocityManager> analysis, QToolButton* optionsButton,
    QCheckBox* mouseCheckBox, std::shared_ptr<DataStore> columnStore, float timeZero, float sampleInterval,
    int sampleCount)
{
    return std::make_shared<VelPick_Analysis_Gather>(plot, column, std::move(analysis), optionsButton, mouseCheckBox,
                                                     std::move(columnStore), timeZero, sampleInterval, sampleCount);
}

void VelPick_Analysis_Gather::handleGatherDisplayWidget()
{
    // The display settings are read only while the wiggles are being prepared, so a change to them
    // needs a whole run, moveout included.
    performAnalysis();
}

void VelPick_Analysis_Gather::performAnalysis()
{
    clearColumn();
    // Cleared before the early return, so a run without a gather leaves no stale result behind.
    m_drawnGather.reset();
    if (!m_binnedGather || !m_plot)
        return;
    std::cout << "VelPick_Analysis_Gather::performAnalysis column " << m_column << std::endl;
    std::shared_ptr<Gather> draw = m_binnedGather;
    // A location is optional here: without one, or with an empty pick list, the gather is drawn as
    // binned. The existence test comes before list_get so that merely drawing does not ask for a
    // list that is not there.
    if (m_location && m_location->list_exists(WG::Velocity)) {
        auto list = m_location->list_get(WG::Velocity);
        if (!list->m_picks.empty()) {
            std::cout << "VelPick_Analysis_Gather::performAnalysis moveout with " << list->m_picks.size()
                      << " picks" << std::endl;
            m_moveout->gather_ArrayVelocity(m_binnedGather, m_stretchPercent, list->pickFunction(5000));
            draw = m_moveout->output_Gather();
        }
    }
    m_drawnGather = draw;

    auto wiggles = std::make_shared<PR_Wiggles>();
    wiggles->setEnsemble(draw);
    if (m_gatherDisplay)
        m_gatherDisplay->prepPR(wiggles);
    // The traces stand at their offsets, whatever the display options say.
    wiggles->m_axisMode = 1;
    // Set after prepPR, which could otherwise overwrite the axis choice with the display options.
    wiggles->m_axisTable = "Trace";
    wiggles->m_axisColumn = "Offset";
    m_plot->addRenderable_Base(m_column, wiggles, 0);

    auto picks = std::make_shared<PR_PickLocation>();
    picks->m_location = m_location;
    picks->m_listName = WG::Velocity;
    m_plot->addRenderable_Overlay(m_column, picks, 1001);
    m_plot->addRenderable_Base(m_column, picks, 1001);

    m_plot->updateColumn(m_column);
    m_plot->setHorzTitle(m_column, WG::Offset);
}

} // namespace Velmora
