/*
 * Assembles the plot, pick layers and handlers a dispersion window works with, and carries its
 * frequency band to and from the project's message store. createPicking has to run first, because
 * the methods that touch the plot, the fields or the handlers use what it made without checking
 * it. finishPlot fits the plot to what it holds by then, so the image and the pick layers go on
 * before it.
 */
#include "SWI/SWI_DispersionPicking.h"

#include "SWI/SWI_PickModeBand.h"
#include "SWI/SWI_PickMode_PR.h"
#include "SWI/SWI_Picks_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Model.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QLineEdit>

namespace Velmora {

SWI_DispersionPicking::SWI_DispersionPicking(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                                             std::shared_ptr<SWI_Math> workspace)
    : m_merge(std::move(merge)), m_project(std::move(project)), m_workspace(std::move(workspace))
{
}

SWI_DispersionPicking::~SWI_DispersionPicking() = default;

BoxLayoutWidget* SWI_DispersionPicking::createPicking(QObject* window)
{
    const auto controls = SWI_WindowTools::solutionPanel(window);
    m_overlay = controls.overlay;
    m_solutions = controls.solutions;
    m_minFrequency = controls.minFrequency;
    m_maxFrequency = controls.maxFrequency;
    m_plot = SWI_WindowTools::dispersionPlot();
    m_modeBand = new SWI_PickModeBand();
    m_plot->addHeaderWidget(m_modeBand);
    m_picks = std::make_shared<SWI_Picks_PR>();
    const auto handlers = SWI_WindowTools::pickingHandlers();
    m_clickUIH = handlers.click;
    m_moveUIH = handlers.move;
    m_keyUIH = handlers.key;
    m_lineUIH = handlers.line;
    m_keyLineUIH = handlers.keyLine;
    return controls.panel;
}

bool SWI_DispersionPicking::common_key(const std::shared_ptr<KeyClickUIH>& key)
{
    // A null key gives false without stepping the shot, so the caller can go on to treat the event
    // as a picking key.
    return key && SWI_WindowTools::navigateKey(*m_project, *key, key->m_Key);
}

void SWI_DispersionPicking::addPickLayers(int picksLevel)
{
    if (!m_modeLabel)
        m_modeLabel = std::make_shared<SWI_PickMode_PR>(m_pickMode);
    m_modeBand->m_label = m_modeLabel;
    m_modeBand->update();
    // Set on each call rather than once, because the project may have another active pick list by
    // then.
    m_picks->m_picks = m_project->ActivePickList;
    m_plot->addRenderable_Overlay(m_picks, picksLevel);
}

void SWI_DispersionPicking::applyBand()
{
    const auto [low, high] = SWI_WindowTools::frequencyBand(m_minFrequency, m_maxFrequency);
    // Both limits are stored before the message goes out, since its receiver works from the stored
    // values.
    m_project->Messages->value_putDouble(SWI_Model::MinimumFrequency, low);
    m_project->Messages->value_putDouble(SWI_Model::MaximumFrequency, high);
    SWI_WindowTools::send(*m_project, 4);
}

void SWI_DispersionPicking::showBand()
{
    const double low = m_project->Messages->value_getDouble(SWI_Model::MinimumFrequency, -1);
    const double high = m_project->Messages->value_getDouble(SWI_Model::MaximumFrequency, -1);
    // The default of -1 marks a limit that was not stored; the fields then keep their text instead
    // of showing -1.
    if (low < 0 || high < 0)
        return;
    m_minFrequency->setText(QString::number(low));
    m_maxFrequency->setText(QString::number(high));
}

std::vector<std::pair<double, double>> SWI_DispersionPicking::overlaidSolution()
{
    // An empty list has no current name to look a solution up by, so a ticked box alone is not
    // enough.
    if (!m_overlay->isChecked() || m_solutions->count() == 0)
        return {};
    return SWI_WindowTools::solutionCurve(*m_project, *m_workspace, Utf8::toStd(m_solutions->currentText()),
                                          m_minFrequency, m_maxFrequency);
}

void SWI_DispersionPicking::finishPlot(bool withKeyLine, int scaleMethod, const QString& verticalTitle)
{
    m_lineUIH->restart();
    if (withKeyLine)
        m_keyLineUIH->restart();
    m_plot->addUIH(m_clickUIH);
    m_plot->addUIH(m_moveUIH);
    m_plot->addUIH(m_keyUIH);
    m_plot->addUIH(m_lineUIH);
    if (withKeyLine)
        m_plot->addUIH(m_keyLineUIH);
    m_plot->setScaleMethod(scaleMethod);
    m_plot->setAxisTitles("Frequency", verticalTitle);
    m_plot->unzoom();
}

} // namespace Velmora
