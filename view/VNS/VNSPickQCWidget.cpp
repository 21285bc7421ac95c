#include "VNS/VNSPickQCWidget.h"

#include "DelayTime/CallTrace.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_HeaderCrossplot.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "VNS/TomoVNS.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora {

namespace {

constexpr double kFloor = -4000;

void crossplot(Painter_CompositeWidget* plot, const std::shared_ptr<Gather>& gather, const std::string& x,
               double xMin, const std::string& y, const QColor& colour)
{
    auto pr = PR_HeaderCrossplot::instance();
    pr->m_ensemble = gather;
    pr->m_xTable = "Trace";
    pr->m_xColumn = x;
    pr->m_xMin = xMin;
    pr->m_yTable = "Trace";
    pr->m_yColumn = y;
    pr->m_yMin = kFloor;
    pr->m_color = colour;
    plot->addRenderable_Base(pr, 0);
}

} // namespace

VNSPickQCWidget::VNSPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
    auto* left = new QSplitter(Qt::Vertical);
    auto* controls = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = controls->addGridLayoutWidget(0, 0, 0);
    m_minOffset = grid->addLabelLineEdit("Min offset", "0", 0, this, SLOT(filterGather()));
    m_maxOffset = grid->addLabelLineEdit("Max offset", "12000", 1, this, SLOT(filterGather()));
    m_shotResidual = grid->addCheckBox("Apply shot residual error term", 2, 1, this, SLOT(filterGather()));
    m_stationResidual = grid->addCheckBox("Apply station residual error term", 3, 1, this, SLOT(filterGather()));
    m_gaussSeidel = grid->addCheckBox("Use Gauss-Seidel residual error terms", 4, 1, this, SLOT(filterGather()));
    m_hti = grid->addCheckBox("Apply HTI anisotropy terms", 5, 1, this, SLOT(filterGather()));
    std::vector<std::string> versions = m_merge ? m_merge->trace_pickVersions() : std::vector<std::string>{};
    m_pickVersion = grid->addLabelComboStringList("Pick version (red dots)", 6, versions, this, SLOT(reloadPlot()));
    m_pickVersion->tryToSelect("Pick_User");
    m_pickShift = grid->addLabelLineEdit("Pick shift (ms)", "0", 7, this, SLOT(reloadPlot()));
    if (m_model && m_model->m_options)
        m_pickShift->setText(QString::number(m_model->m_options->value_getDouble("AnalysisPickShift", 0), 'g', 6));
    m_moveout = controls->addCheckBox("Apply linear moveout", 0, this, SLOT(reloadPlot()));
    m_moveoutSlider = new SliderParameter_Double("Linear moveout velocity", 8000, 1, 100000);
    controls->addWidget(m_moveoutSlider, 0);
    connect(m_moveoutSlider, &SliderParameter_Double::valueChanged, this, &VNSPickQCWidget::handleLmoWidget);
    controls->addStretch(10);
    Tools_Qt::fontResize(controls, -1, true);
    left->addWidget(controls);

    auto* right = new QSplitter(Qt::Vertical);
    const struct {
        Painter_CompositeWidget** plot;
        int stretch;
    } frames[] = {{&m_gatherPlot, 10}, {&m_errorOffsetPlot, 6}, {&m_errorAzimuthPlot, 6}, {&m_maxDepthPlot, 6}};
    int index = 0;
    for (const auto& f : frames) {
        *f.plot = new Painter_CompositeWidget(nullptr, false, false, 2000 + index);
        (*f.plot)->setScaleMethod(1);
        right->addWidget(*f.plot);
        right->setStretchFactor(index++, f.stretch);
    }
    addWidget(left);
    addWidget(right);
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
}

std::vector<Painter_CompositeWidget*> VNSPickQCWidget::plots() const
{
    return {m_gatherPlot, m_errorOffsetPlot, m_errorAzimuthPlot, m_maxDepthPlot};
}

void VNSPickQCWidget::setCurrentObject(std::shared_ptr<Gather> gather)
{
    m_currentGather = std::move(gather);
    reload_current_object();
}

void VNSPickQCWidget::reload_current_object()
{
    traceCall(m_calls, "VNSPickQCWidget::reload_current_object()");
    if (!m_currentGather)
        return;
    m_rawGather = m_currentGather->clone();
    if (m_model && m_model->m_shotTable)
        m_model->m_shotTable->updateGather(m_rawGather, true, false, false);
    if (m_model && m_model->m_stationTable)
        m_model->m_stationTable->updateGather(m_rawGather, true, false, false);
    filterGather();
}

void VNSPickQCWidget::filterGather()
{
    if (!m_rawGather)
        return;
    const double minimum = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 200000);
    const double maximum = Tools_Qt::getDoubleLimits(m_maxOffset, 0, 0, 200000);
    m_filteredGather = m_rawGather->clone();
    m_filteredGather->filter("Trace", "Offset", minimum, maximum);
    m_model->gather_PredictedPicks_VNS(m_filteredGather, "Predicted", false, false, m_shotResidual->isChecked(),
                                       m_stationResidual->isChecked(), m_gaussSeidel->isChecked(), m_hti->isChecked());
    ++m_predictions;
    reloadPlot();
}

void VNSPickQCWidget::handleLmoWidget(QWidget*) { reloadPlot(); }

void VNSPickQCWidget::reloadPlot()
{
    for (Painter_CompositeWidget* plot : plots()) {
        plot->m_painter->clearRenderables_Base();
        plot->clearUIH();
    }
    auto refit = [this] {
        for (Painter_CompositeWidget* plot : plots())
            plot->unzoom();
    };
    m_displayGather.reset();
    if (!m_filteredGather) {
        refit();
        return;
    }
    const std::string pick = m_pickVersion->currentText().toStdString();
    m_displayGather = m_filteredGather->clone();
    auto& dictionary = *m_displayGather->m_dictionary;
    if (m_displayGather->traceCount() == 0 || !dictionary.exists("Trace", "Offset") || pick.empty() ||
        !dictionary.exists("Trace", pick)) {
        refit();
        return;
    }
    const double shift = Tools_Qt::getDoubleLimits(m_pickShift, 0, -200, 200);
    Tools_Gather::pick_add_time(m_displayGather, -shift, pick);
    m_moveoutOn = m_moveout->isChecked();
    m_moveoutVelocity = std::max(10.0, m_moveoutSlider->value());
    if (m_moveoutOn) {
        Tools_Gather::lmo_shiftPicks(m_displayGather, m_moveoutVelocity, pick);
        Tools_Gather::lmo_shiftPicks(m_displayGather, m_moveoutVelocity, "Predicted");
    }
    Tools_Gather::subtractHeaders(m_displayGather, pick, "Predicted", "Diff");

    crossplot(m_gatherPlot, m_displayGather, "Offset", 0, pick, Qt::red);
    crossplot(m_gatherPlot, m_displayGather, "Offset", 0, "Predicted", Qt::blue);
    crossplot(m_errorOffsetPlot, m_displayGather, "Offset", 0, "Diff", Qt::blue);
    crossplot(m_errorAzimuthPlot, m_displayGather, "Azimuth", -40, "Diff", Qt::black);
    crossplot(m_maxDepthPlot, m_displayGather, "Offset", 0, "MaxDepth", Qt::blue);
    for (Painter_CompositeWidget* plot : plots())
        plot->addRenderable_Overlay(PR_AxisLines::instance(true, true), 0);

    const double minimum = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 200000);
    const double maximum = Tools_Qt::getDoubleLimits(m_maxOffset, 0, 0, 200000);
    for (Painter_CompositeWidget* plot : {m_gatherPlot, m_errorOffsetPlot, m_maxDepthPlot}) {
        Viewport2D& v = *plot->m_viewport;
        v.m_ZoomX = true;
        v.m_ZoomXMin = minimum;
        v.m_ZoomXMax = std::max(maximum, minimum + 0.0001);
        v.m_Valid = false;
    }
    refit();
}

} // namespace Velmora
