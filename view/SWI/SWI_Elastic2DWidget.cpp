/*
 * Builds a 2D elastic model from a stored inversion result, propagates waves through it, turns the
 * synthetic gather into a dispersion image and fits shear velocities to the observed picks. Data
 * runs from m_current through m_model and its gathers to m_workspace, whose image gives the
 * synthetic picks, and these meet the observed curve in m_stats. So create_model comes first, then
 * propagation, dispersion, picking and the iteration. Controls are read into a DcSettings before a
 * dispersion or iteration run goes to a worker, and the plots are rebuilt after it.
 */
#include "SWI/SWI_Elastic2DWidget.h"

#include "SWI/E2D_ND_PR.h"
#include "SWI/SWI_IRS_PR.h"
#include "SWI/SWI_Picks_PR.h"
#include "SWI/SWI_TaperZone_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "Elastic/Elastic2D.h"
#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_Elastic2D.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Numerics/LineFit.h"
#include "Shared/Numerics/Random_Spacing_Interpolator.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace Velmora {

namespace {
// The statistics band's half-width: the single-precision 0.3 as the comparison uses it.
constexpr double Margin = double(0.3f);

// Slot 2 of a node's values is its shear velocity. The node's Vp is not adjusted here, so
// vpFromPoisson has to follow before the definition goes into the model.
void setVs(Elastic2D_NodeDefinition& d, size_t k, double vs)
{
    d.m_nodes[k]->m_values[2] = vs;
}

// Derives Vp anew at each node from its present Vs, so it must run after the last change to Vs.
// Running it earlier would leave a Vp that belongs to the old shear velocity.
void vpFromPoisson(Elastic2D_NodeDefinition& d, double nu)
{
    for (const auto& node : d.m_nodes)
        node->compute_vp_using_poisson(nu);
}
} // namespace

// The three panels are built before the handlers and the project connection, because the slots
// those reach use the widgets without checking them.
SWI_Elastic2DWidget::SWI_Elastic2DWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                                         std::shared_ptr<SWI_Math> workspace)
    : QSplitter(Qt::Horizontal)
    , m_merge(std::move(merge))
    , m_project(std::move(project))
    , m_mainWorkspace(std::move(workspace))
    , m_taper(std::make_shared<SWI_SimpleTaperZone>())
    , m_wiggles(std::make_shared<PR_Wiggles>())
    , m_synthetic(std::make_shared<SWI_PickList>())
    , m_observed(std::make_shared<Random_Spacing_Interpolator>())
    , m_stats(Table::instance("Inversion", 0))
{
    // While this is set, compute_dispersion_curve returns at once, so a control that fires as the
    // panels are filled starts no computation.
    m_busy = true;
    m_taper->SlowTime = 300;
    addWidget(create_left());
    addWidget(create_middle());
    addWidget(create_right());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    setStretchFactor(2, 10);

    // Three definitions of the same size: m_current is the accepted state, m_work the trial being
    // changed, m_best the best trial of a line search. iterate copies between them, so they must
    // stay separate objects.
    m_current = Elastic2D_NodeDefinition::instance(12);
    m_best = Elastic2D_NodeDefinition::instance(12);
    m_work = Elastic2D_NodeDefinition::instance(12);

    m_gatherMoveUIH = std::make_shared<MouseMoveUIH>();
    m_gatherKeyUIH = std::make_shared<KeyClickUIH>();
    m_gatherClickUIH = std::make_shared<MouseClickUIH>();
    m_gatherLineUIH = std::make_shared<LineDragUIH>();
    connect(m_gatherMoveUIH.get(), &UIH::userEvent, this, &SWI_Elastic2DWidget::handleSeismicMove);
    connect(m_gatherKeyUIH.get(), &UIH::userEvent, this, &SWI_Elastic2DWidget::handleKeySeismicClick);
    connect(m_gatherClickUIH.get(), &UIH::userEvent, this, &SWI_Elastic2DWidget::handleSeismicClick);
    connect(m_gatherLineUIH.get(), &UIH::userEvent, this, &SWI_Elastic2DWidget::handleSeismicLineDrag);

    const auto handlers = SWI_WindowTools::pickingHandlers();
    m_fvClickUIH = handlers.click;
    m_fvMoveUIH = handlers.move;
    m_fvKeyUIH = handlers.key;
    m_fvLineUIH = handlers.line;
    m_fvKeyLineUIH = handlers.keyLine;
    connect(m_fvClickUIH.get(), &UIH::userEvent, this, &SWI_Elastic2DWidget::handleMouseClick_FV);
    connect(m_fvMoveUIH.get(), &UIH::userEvent, this, &SWI_Elastic2DWidget::handleMouseMove_FV);
    connect(m_fvKeyUIH.get(), &UIH::userEvent, this, &SWI_Elastic2DWidget::handleKeyClick_FV);
    connect(m_fvLineUIH.get(), &UIH::userEvent, this, &SWI_Elastic2DWidget::handlePolyLine_Left_FV);
    connect(m_fvKeyLineUIH.get(), &UIH::userEvent, this, &SWI_Elastic2DWidget::handlePolyLine_Key_FV);

    // The widget listens to the same message that it sends itself from handleMouseMove_FV, so
    // tracking works alike for a cursor in this window and for one elsewhere that sends code 7.
    connect(m_project.get(), &SWI_Model::message, this, &SWI_Elastic2DWidget::handle_message);
    m_busy = false;
    reload_solutions();
}

SWI_Elastic2DWidget::~SWI_Elastic2DWidget() = default;

bool SWI_Elastic2DWidget::feet() const
{
    return m_project && m_project->m_units == "Feet";
}

// Project units per metre. A missing project or a conversion that is not positive gives 1, which
// keeps the divisions by this factor in create_model away from zero.
double SWI_Elastic2DWidget::factor() const
{
    return m_project && m_project->Conversion > 0 ? m_project->Conversion : 1.0;
}

// ---- layout -------------------------------------------------------------------------------------

QWidget* SWI_Elastic2DWidget::create_left()
{
    // The unit is read once here: labels and default texts are fixed when the panel is built and
    // do not follow a later change of the project's units.
    const bool ft = feet();
    const auto label = [ft](const char* text, const char* metre, const char* foot) {
        return QString(text) + (ft ? foot : metre);
    };
    auto* tabs = new QTabWidget();

    auto* options = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* g = options->addGridLayoutWidget(0, 3, 3);
    m_solutions = g->addLabelComboStringList("Inversion solution", 0, nullptr, nullptr);
    g->addToolButton(QIcon(":Images/42a.png"), "Reload solutions", 0, 2, this, SLOT(reload_solutions()));
    m_modelMethod = g->addLabelCombo("Model method", 1, nullptr, nullptr);
    m_modelMethod->addItems({"1D using gather midpoint", "2D using gather profile"});
    m_override = g->addCheckBox("Override model velocities", 2, 1, this, SLOT(handle_radio()));
    m_surfaceVs = g->addLabelLineEdit(label("Surface shear velocity ", "(m/s)", "(ft/s)"), ft ? "1000" : "300", 3,
                                      nullptr, nullptr);
    m_bottomVs = g->addLabelLineEdit(label("Shear velocity at layer bottom ", "(m/s)", "(ft/s)"),
                                     ft ? "2000.0" : "600.0", 4, nullptr, nullptr);
    m_layerHeight = g->addLabelLineEdit(label("Layer height ", "(m)", "(ft)"), ft ? "150.0" : "50.0", 5, nullptr,
                                        nullptr);
    m_nodeSpacing = g->addLabelLineEdit(label("Node spacing ", "(m)", "(ft)"), ft ? "6" : "2", 6, nullptr, nullptr);
    m_width = g->addLabelLineEdit(label("Model width, excluding taper ", "(m)", "(ft)"), "1200.0", 7, nullptr, nullptr);
    m_height = g->addLabelLineEdit(label("Model height, excluding taper ", "(m)", "(ft)"), "300.0", 8, nullptr,
                                   nullptr);
    m_receiverSpacing = g->addLabelLineEdit(label("Receiver station spacing ", "(m)", "(ft)"), ft ? "30.0" : "10.0",
                                            9, nullptr, nullptr);
    m_taperWidth = g->addLabelLineEdit(label("Taper zone ", "(m)", "(ft)"), ft ? "300.0" : "90.0", 10, nullptr,
                                       nullptr);
    m_poisson = g->addLabelLineEdit("Poissons ratio", "0.3", 11, nullptr, nullptr);
    m_frequency = g->addLabelLineEdit("Dominant frequency (Hz)", "9", 12, nullptr, nullptr);
    m_recordingTime = g->addLabelLineEdit("Total recording time (sec)", "2.5", 13, nullptr, nullptr);
    m_sampleInterval = g->addLabelLineEdit("Recording sample interval (sec)", "0.004", 14, nullptr, nullptr);
    g->addPushButton("Create 2D model", 15, 1, this, SLOT(create_model()));
    g->addPushButton("Smooth current", 16, 1, this, SLOT(smooth_model()));
    g->addLabel("  ", 17, 1, Qt::AlignLeft | Qt::AlignVCenter);
    g->addBlueLabel("Wave propagation", 18, 1);
    m_stepCount = g->addLabelLineEdit("Step count", "2000", 19, nullptr, nullptr);
    g->addPushButton("Propagate waves...", 20, 1, this, SLOT(step()));
    g->addPushButton("Propagate waves, all", 21, 1, this, SLOT(step_all()));
    g->addLabel("  ", 22, 1, Qt::AlignLeft | Qt::AlignVCenter);
    g->addBlueLabel("Dispersion curve computation", 23, 1);
    // One slot serves this whole group of controls, so a change to one of them recomputes the
    // image with the present values of them all.
    const char* dc = SLOT(compute_dispersion_curve());
    m_dcGather = g->addLabelComboStringList("Select gather", 24, this, dc);
    m_minOffset = g->addLabelLineEdit(label("Minimum offset ", "(m)", "(ft)"), ft ? "200" : "10", 25, this, dc);
    m_maxOffset = g->addLabelLineEdit(label("Maximum offset ", "(m)", "(ft)"), ft ? "2400" : "500", 26, this, dc);
    m_maxFrequency = g->addLabelLineEdit("Maximum frequncy", "20", 27, this, dc);
    m_minVelocity = g->addLabelLineEdit(label("Minimum phase velocity ", "(m/s)", "(ft/s)"), ft ? "900" : "200", 28,
                                        this, dc);
    m_maxVelocity = g->addLabelLineEdit(label("Maximum phase velocity ", "(m/s)", "(ft/s)"), ft ? "6000" : "2000",
                                        29, this, dc);
    m_minWavelength = g->addLabelLineEdit(label("Minimum wavelength ", "(m)", "(ft)"), ft ? "70" : "20", 30, this, dc);
    m_maxWavelength = g->addLabelLineEdit(label("Maximum wavelength ", "(m)", "(ft)"), ft ? "2000" : "900", 31, this,
                                          dc);
    m_inverseMagnitude = g->addCheckBox("Inverse magnitude scaling", 32, 1, this, dc);
    m_applyTaper = g->addCheckBox("Apply taper zone", 33, 1, this, dc);
    // A second connection beside the dispersion slot: the taper changes the gather on display as
    // well as the image, and compute_dispersion_curve does not redraw the gather.
    connect(m_applyTaper, &QCheckBox::clicked, this, &SWI_Elastic2DWidget::reload_gather);
    m_inputGather = g->addRadioButton("Input gather", 34, 0, this, dc);
    m_inputGather->setChecked(true);
    m_radonGather = g->addRadioButton("Radon gather", 34, 1, this, dc);
    g->addPushButton("Compute dispersion curve", 35, 1, this, dc);
    // These fields count only when the override is ticked, and the box starts unticked;
    // handle_radio switches them from then on.
    for (QLineEdit* e : {m_surfaceVs, m_bottomVs, m_layerHeight})
        e->setEnabled(false);
    // Width and height are results, not inputs: create_model writes them from the gather's line
    // and the depth of the solution.
    m_width->setEnabled(false);
    m_height->setEnabled(false);
    options->addStretch(10);
    Tools_Qt::fontResize(options, -1, true);
    tabs->addTab(options, "Options");

    m_displayOptions = new GatherDisplayWidget(true);
    // Index 1 exists only when the combo has at least two entries; with fewer, the widget's own
    // choice stands.
    if (m_displayOptions->m_axisCombo->count() > 1)
        m_displayOptions->m_axisCombo->setCurrentIndex(1);
    m_displayOptions->m_defaultTable = "Trace";
    m_displayOptions->m_defaultColumn = "Offset";
    connect(m_displayOptions, &GatherDisplayWidget::changed, this, &SWI_Elastic2DWidget::reload_gather);
    tabs->addTab(m_displayOptions, "Seismic display");

    auto* inversion = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    inversion->addPushButton("Clear synthetic dispersion curve picks", 0, this, SLOT(clear_dispersion_curve_picks()));
    inversion->addPushButton("Update pick statistics", 0, this, SLOT(update_inversion_data()));
    m_errorLabel = inversion->addColorLabel(" ", 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_statsView = new SimpleTableWidget();
    inversion->addWidget(m_statsView, 10);
    inversion->addPushButton("apply approximate bulk shift", 0, this, SLOT(bulk_shift()));
    inversion->addSpacing(20);
    BoxLayoutWidget* row = inversion->addHorizontalBoxLayoutWidget(0, 0, 3);
    row->addLabel("Number of descent iterations", 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_iterations = row->addLineEdit("3", 1, nullptr, nullptr);
    inversion->addPushButton("single iteration update", 0, this, SLOT(single_iteration()));
    inversion->addStretch(10);
    Tools_Qt::fontResize(inversion, -1, true);
    tabs->addTab(inversion, "Inversion");
    return tabs;
}

QWidget* SWI_Elastic2DWidget::create_middle()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* top = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = top->addHorizontalBoxLayoutWidget(0, 0, 3);
    row->addLabel("Select attribute", 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_modelAttribute = row->addComboStringList(6, this, SLOT(reload_plot()));
    row->addPushButton("Reload", 0, this, SLOT(reload_combo()));
    m_modelPlot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    top->addWidget(m_modelPlot, 10);
    splitter->addWidget(top);
    auto* tabs = new QTabWidget();
    tabs->addTab(create_gather_widgets(), "Input gather");
    splitter->addWidget(tabs);
    return splitter;
}

QWidget* SWI_Elastic2DWidget::create_gather_widgets()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = panel->addHorizontalBoxLayoutWidget(0, 0, 3);
    row->addLabel("Select attribute", 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_gatherAttribute = row->addComboStringList(6, this, SLOT(reload_gather()));
    row->addPushButton("Reload", 0, this, SLOT(reload_combo()));
    BoxLayoutWidget* modes = panel->addHorizontalBoxLayoutWidget(0, 0, 3);
    m_track = modes->addCheckBox("Track frequency/velocity", 0, this, SLOT(reload_gather()));
    modes->addStretch(10);
    m_fastV = modes->addRadioButton("Fast V", 0, nullptr, nullptr);
    m_fastV->setChecked(true);
    m_fastT = modes->addRadioButton("Fast intercept T", 0, nullptr, nullptr);
    m_slowV = modes->addRadioButton("Slow V", 0, nullptr, nullptr);
    m_slowT = modes->addRadioButton("Slow intercept T", 0, nullptr, nullptr);
    Tools_Qt::fontResize(modes, -1, true);
    m_gatherPlot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    panel->addWidget(m_gatherPlot, 10);
    return panel;
}

QWidget* SWI_Elastic2DWidget::create_right()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setMinimumWidth(400);
    m_fvPlot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    m_fvPlot->m_colorArray->generate_grey(150);
    m_profilePlot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    splitter->addWidget(m_fvPlot);
    splitter->addWidget(m_profilePlot);
    return splitter;
}

void SWI_Elastic2DWidget::handle_radio()
{
    const bool on = m_override->isChecked();
    for (QLineEdit* e : {m_surfaceVs, m_bottomVs, m_layerHeight})
        e->setEnabled(on);
}

void SWI_Elastic2DWidget::reload_solutions()
{
    SWI_WindowTools::reloadSolutions(*m_project, m_solutions);
}

// ---- model --------------------------------------------------------------------------------------

void SWI_Elastic2DWidget::create_model()
{
    // The returns that follow leave m_model as it was, because it is replaced only once the new
    // result has been read. A failed call therefore keeps the previous model on display.
    m_collection.reset();
    if (!m_project->ActiveGather || !m_mainWorkspace || !m_mainWorkspace->m_ready || m_solutions->count() == 0)
        return;
    const double f = factor();
    m_line = m_project->ActiveGather->approximate_line();
    const std::string name = Utf8::toStd(m_solutions->currentText());
    QuandorFileSystem::singleton().path_create(m_project->Path + "/inversions");
    m_collection = m_project->irc(name);
    if (!m_collection)
        return;
    // Interpolating at the gather's midpoint leaves the layered result for that place in
    // PointShot, so this has to come before PointShot is read.
    m_collection->interpolate(m_project->ActiveGather->m_midpointEasting, m_project->ActiveGather->m_midpointNorthing);
    // The clone gives the widget a result of its own, independent of what a later interpolation
    // does to the collection.
    m_result = m_collection->PointShot ? m_collection->PointShot->clone() : nullptr;
    if (!m_result)
        return;
    // Both definitions start from the same result, so the best state is valid even before a search
    // has found an improvement.
    m_result->populate_e2d_node_definition(m_current);
    m_result->populate_e2d_node_definition(m_best);
    if (m_line)
        m_line->compute();
    // The line's length is in project units and the model works in metres, hence the division; the
    // field shows the value multiplied back. Without a line the width is 0.
    const double width = (m_line ? m_line->m_length : 0) / f;
    m_width->setText(QString::number(f * width, 'g', 6));
    double depthSum = 0;
    // Stops at N or at the end of H, whichever comes first, and adds nothing when H is missing.
    // Layers of 5, 10 and 15 give 30, and so a model 60 m high.
    for (int i = 0; i < m_result->N && m_result->H && uint64_t(i) < m_result->H->m_length; ++i)
        depthSum += m_result->H->m_data[i];
    // The result is in metres: the model is twice its depth, shown in project units.
    const double height = 2 * depthSum;
    m_height->setText(QString::number(f * height, 'g', 6));
    // The limits apply to the figure as typed, in project units, and only then is it turned into
    // metres. The same holds for the node and receiver spacing; frequency and times below have no
    // length in them and are not divided.
    const double taper = Tools_Qt::getDoubleLimits(m_taperWidth, 200, 20, 1000) / f;
    const double spacing = Tools_Qt::getDoubleLimits(m_nodeSpacing, 1, 1, 20) / f;
    const double receivers = Tools_Qt::getDoubleLimits(m_receiverSpacing, 10, 1, 50) / f;
    const double wavelet = Tools_Qt::getDoubleLimits(m_frequency, 10, 2, 30);
    const double recording = Tools_Qt::getDoubleLimits(m_recordingTime, 2, 0.5, 5);
    const double interval = Tools_Qt::getDoubleLimits(m_sampleInterval, 0.004, 0.001, 0.008);
    // The upper limit stays under 0.5, where the ratio of Vp to Vs grows without bound. At 0.3 the
    // ratio is the square root of 3.5, about 1.87; at 0.499 it is already about 22.
    const double nu = Tools_Qt::getDoubleLimits(m_poisson, 0.3, 0.001, 0.499);
    double vmax = 0;
    // The loop includes index N: the N layers lie on a half-space whose velocity is one entry
    // more. The length test covers a shorter array.
    for (int i = 0; i <= m_result->N && m_result->Vp && uint64_t(i) < m_result->Vp->m_length; ++i)
        vmax = std::max(vmax, m_result->Vp->m_data[i]);
    // A fifth is added as headroom above the fastest layer, so 2000 m/s is passed on as 2400.
    vmax *= 1.2;
    m_model = std::make_shared<Elastic2D>(width, height, taper, spacing, receivers, wavelet, vmax, recording, interval,
                                          nu, f);
    // The names are collected first, so that the map is not being walked while array_2d_clear
    // works on the model. The taper array is left out and keeps what the constructor put there.
    std::vector<std::string> names;
    for (const auto& entry : m_model->m_arrays)
        if (entry.first != "e2d_taper")
            names.push_back(entry.first);
    for (const auto& array : names)
        m_model->array_2d_clear(array, 0);
    // The override comes after the solution was copied in and replaces it in both definitions. The
    // typed velocities and the height are divided by the factor, because the nodes are in metres.
    if (m_override->isChecked()) {
        const double top = Tools_Qt::getDoubleLimits(m_surfaceVs, 400, 100, 8000) / f;
        const double bottom = Tools_Qt::getDoubleLimits(m_bottomVs, 800, 100, 8000) / f;
        const double layer = Tools_Qt::getDoubleLimits(m_layerHeight, 150, 10, 2000) / f;
        m_current->set_simple(top, bottom, layer);
        m_best->set_simple(top, bottom, layer);
    }
    // Runs for both branches, once Vs is final, so the Poisson's ratio in the field decides Vp
    // whether the velocities came from the solution or from the override.
    vpFromPoisson(*m_current, nu);
    vpFromPoisson(*m_best, nu);
    // Until this call the model's arrays hold the zeros written above; it carries the node
    // velocities into the grid.
    m_model->update_velocity_using_node_definition(m_current, 1.0);
    reload_combo();
    reload_vertical_profile_widget();
}

void SWI_Elastic2DWidget::smooth_model()
{
    if (!m_model)
        return;
    m_model->smooth_vertical(2);
    reload_plot();
    reload_gather();
}

void SWI_Elastic2DWidget::step()
{
    if (!m_model)
        return;
    // The count is read before the worker starts, so the worker touches no widget.
    const int n = Tools_Qt::getIntLimits(m_stepCount, 1, 1, 20000);
    ElapsedTimer timer;
    // The worker holds its own reference, so the model it steps stays alive even if m_model is
    // given another one.
    auto model = m_model;
    WorkerRun::run(this, [model, n] {
        for (int i = 0; i < n; ++i)
            model->step();
    });
    timer.milli("SWI_Elastic2DWidget::step()", false);
    reload_plot();
    reload_gather();
}

void SWI_Elastic2DWidget::step_all()
{
    if (!m_model)
        return;
    ElapsedTimer timer;
    auto model = m_model;
    WorkerRun::run(this, [model] { model->step_all(); });
    timer.milli("SWI_Elastic2DWidget::step()", false);
    reload_plot();
    reload_gather();
}

// Refills the attribute lists from the names the model holds now, then redraws. It has to run
// after a new model is made, since the plots and the dispersion settings look arrays and gathers
// up by the names in these lists.
void SWI_Elastic2DWidget::reload_combo()
{
    if (!m_model)
        return;
    std::vector<std::string> arrays, gathers;
    for (const auto& entry : m_model->m_arrays)
        arrays.push_back(entry.first);
    for (const auto& entry : m_model->m_gathers)
        gathers.push_back(entry.first);
    m_modelAttribute->insertList(arrays);
    m_gatherAttribute->insertList(gathers);
    m_dcGather->insertList(gathers);
    reload_plot();
    reload_gather();
}

void SWI_Elastic2DWidget::reload_plot()
{
    m_modelPlot->m_painter->clearRenderables_Base();
    m_modelPlot->clearRenderables_Overlay();
    if (m_model && m_modelAttribute->count() > 0) {
        auto pr = std::make_shared<PR_Elastic2D>(m_model, Utf8::toStd(m_modelAttribute->currentText()));
        // The model is in metres; the scale makes the plot show project units, like the fields and
        // the depth profile.
        pr->m_scale = factor();
        m_modelPlot->addRenderable_Base(pr, 1000);
    }
    m_modelPlot->setScaleMethod(0);
    m_modelPlot->unzoom();
}

void SWI_Elastic2DWidget::reload_gather()
{
    m_gatherPlot->m_painter->clearRenderables_Base();
    m_gatherPlot->clearRenderables_Overlay();
    if (!m_model || m_gatherAttribute->count() == 0) {
        m_gatherPlot->unzoom();
        return;
    }
    // The steps below change amplitudes, so they work on a clone. The model's gather stays as
    // recorded, and redrawing does not apply the taper a second time.
    auto gather = m_model->gather(Utf8::toStd(m_gatherAttribute->currentText()))->clone();
    Tools_Gather::rescale_amplitude(gather, 1000);
    if (m_applyTaper->isChecked()) {
        gather->printHeaderRange("SWI_Elastic2DWidget::reload_gather()", WG::Trace, WG::Offset);
        // A velocity of 10 or less counts as a side that is not set, and that side is not tapered.
        // The filter settings repeat those in computeDc, so the display shows the taper the image
        // is computed with.
        if (m_taper->FastVelocity > 10)
            Tools_Gather::linear_velocity(gather, m_taper->FastVelocity, m_taper->FastTime, true);
        if (m_taper->SlowVelocity > 10)
            Tools_Gather::linear_velocity(gather, m_taper->SlowVelocity, m_taper->SlowTime, false);
        Tools_Gather::three_point_filter(gather, 2);
        std::cout << "SWI_Elastic2DWidget::compute_dc " << "  " << m_taper->FastVelocity << "  " << m_taper->FastTime
                  << "  " << m_taper->SlowVelocity << "  " << m_taper->SlowTime << std::endl;
    }
    m_wiggles->setEnsemble(gather);
    m_displayOptions->setGather(gather);
    m_displayOptions->prepPR(m_wiggles);
    m_gatherPlot->addRenderable_Base(m_wiggles, 0);
    auto zone = std::make_shared<SWI_TaperZone_PR>();
    zone->m_taper_zone = m_taper;
    m_gatherPlot->addRenderable_Overlay(zone, 1000);
    m_gatherPlot->setScaleMethod(2);
    m_gatherPlot->unzoom();
    reload_seismic_uih();
}

// Clears first, so that repeated redraws do not add the same handlers again. The click and
// line-drag handlers are left out; their slots do nothing.
void SWI_Elastic2DWidget::reload_seismic_uih()
{
    m_gatherPlot->clearUIH();
    m_gatherPlot->addUIH(m_gatherMoveUIH);
    m_gatherPlot->addUIH(m_gatherKeyUIH);
}

void SWI_Elastic2DWidget::handleSeismicMove(UIH*)
{
    // Only a drag with the left button edits the taper; plain movement leaves it alone.
    if (!m_gatherMoveUIH->m_LeftDown)
        return;
    // Each side of the taper is a line t = T + 1000 x / V, with t in milliseconds. The radio
    // buttons choose which of the four numbers the cursor sets while the other number of that line
    // is held.
    SWI_SimpleTaperZone& z = *m_taper;
    const double x = m_gatherMoveUIH->m_WorldX, t = m_gatherMoveUIH->m_WorldY;
    if (m_fastV->isChecked()) {
        const double d = t - z.FastTime;
        // A cursor less than 1 ms below the intercept gives no usable slope: the quotient would be
        // huge, negative or a division by zero. The drag is then ignored and nothing is redrawn.
        if (d < 1)
            return;
        // With an intercept of 100 ms, a cursor at offset 600 and 400 ms gives 600 / 300 * 1000 =
        // 2000.
        z.FastVelocity = x / d * 1000;
    } else if (m_fastT->isChecked()) {
        // Needs a velocity above 10, the same limit from which the taper is applied; this also
        // rules out a division by zero.
        if (z.FastVelocity > 10)
            z.FastTime = t - 1000 * x / z.FastVelocity;
    } else if (m_slowV->isChecked()) {
        const double d = t - z.SlowTime;
        if (d < 1)
            return;
        z.SlowVelocity = x / d * 1000;
    } else if (m_slowT->isChecked()) {
        if (z.SlowVelocity > 10)
            z.SlowTime = t - 1000 * x / z.SlowVelocity;
    }
    reload_gather();
    // Follows the drag: computed here, a worker run would disable the window under the mouse.
    compute_dc(false);
    reload_dispersion_curve_plot();
}

// Clicks, keys, line drags and the Radon transform have no action here.
void SWI_Elastic2DWidget::handleSeismicClick(UIH*) {}
void SWI_Elastic2DWidget::handleKeySeismicClick(UIH*) {}
void SWI_Elastic2DWidget::handleSeismicLineDrag(UIH*) {}
void SWI_Elastic2DWidget::compute_radon() {}
void SWI_Elastic2DWidget::radon_inverse() {}

void SWI_Elastic2DWidget::handle_message()
{
    // Code 7 is the cursor message of handleMouseMove_FV; other codes are not for this window.
    // Without a model there is nothing to track.
    if (!m_model || SWI_WindowTools::code(*m_project) != 7)
        return;
    const double f = m_project->Messages->value_getDouble(SWI_Model::Frequency, 0);
    const double v = m_project->Messages->value_getDouble(SWI_Model::PhaseVelocity, 0);
    m_fvPlot->setTrackCursorXY(f, v);
    SWI_WindowTools::repaint(m_fvPlot);
    // The cursor above moves in any case. The filtered gather is drawn only on request and needs
    // the frequency step of an image computed earlier, since the bin number below is found by
    // dividing by it.
    if (!m_track->isChecked() || !m_workspace || !(m_workspace->m_frequencyStep > 0) || m_gatherAttribute->count() == 0)
        return;
    // The clone is filtered down to one frequency below, so the model's own traces must not be
    // used for it.
    auto gather = m_model->gather(Utf8::toStd(m_gatherAttribute->currentText()))->clone();
    if (m_applyTaper->isChecked()) {
        if (m_taper->FastVelocity > 10)
            Tools_Gather::linear_velocity(gather, m_taper->FastVelocity, m_taper->FastTime, true);
        if (m_taper->SlowVelocity > 10)
            Tools_Gather::linear_velocity(gather, m_taper->SlowVelocity, m_taper->SlowTime, false);
        Tools_Gather::three_point_filter(gather, 1);
    }
    // Rounds to the nearest bin: at a step of 0.25 Hz, 9.1 Hz gives 36.4 + 0.5, cut to 36.
    const int32_t k = int32_t(f / m_workspace->m_frequencyStep + 0.5);
    const int32_t offsetSlot = gather->m_dictionary->index(WG::Trace, WG::Offset, DataType::Float64);
    FFT_1D fft;
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        // A trace that cannot be transformed is passed over and stays in the gather unfiltered and
        // unshifted.
        if (!fft.forward(trace->m_samples, 1))
            continue;
        // An index past the spectrum is no frequency of this gather: the plot keeps what it shows.
        if (k < 0 || k > fft.powerOfTwo() / 2)
            return;
        fft.single_freq(k);
        fft.inverse(trace->m_samples);
        // A wave of phase velocity v reaches offset x after 1000 x / v milliseconds, so taking
        // that time off lines it up across the traces. At 600 m/s a trace at 300 m moves up by 500
        // ms. A flat event thus tells that the velocity under the cursor fits this frequency. A
        // velocity of 0 or less gives no shift.
        if (v > 0)
            trace->shiftTime0(float(-(trace->getHeader_Double(offsetSlot) * 1000 / v)));
    }
    m_wiggles->setEnsemble(gather);
    m_displayOptions->setGather(gather);
    m_displayOptions->prepPR(m_wiggles);
    m_gatherPlot->m_painter->clearRenderables_Base();
    m_gatherPlot->addRenderable_Base(m_wiggles, 0);
    // The taper lines belong to unshifted time, so they are taken off the shifted gather;
    // reload_gather puts them back.
    m_gatherPlot->clearRenderables_Overlay();
    m_gatherPlot->setScaleMethod(2);
    m_gatherPlot->unzoom();
}

void SWI_Elastic2DWidget::reload_vertical_profile_widget()
{
    SWI_WindowTools::clearPlot(m_profilePlot);
    // The profile stays empty until a first dispersion run has made the workspace, even when a
    // model and a result exist.
    if (!m_workspace) {
        m_profilePlot->unzoom();
        return;
    }
    const double f = factor();
    if (m_current) {
        auto nodes = std::make_shared<E2D_ND_PR>();
        nodes->m_data = m_current;
        nodes->m_factor = f;
        nodes->m_vs_color = QColor(0, 0, 255);
        m_profilePlot->addRenderable_Base(nodes, 1000);
    }
    m_profilePlot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 1000);
    auto result = std::make_shared<SWI_IRS_PR>();
    // Node definition and starting result go into the same plot with the same factor, so the
    // current velocities can be read against those the model was built from.
    result->m_data = m_result;
    result->m_factor = f;
    m_profilePlot->addRenderable_Base(result, 1000);
    m_profilePlot->setAxisTitles("Shear Velocity", "Depth");
    m_profilePlot->setScaleMethod(1);
    m_profilePlot->unzoom();
}

// ---- dispersion ---------------------------------------------------------------------------------

SWI_Elastic2DWidget::DcSettings SWI_Elastic2DWidget::dcSettings()
{
    const bool ft = feet();
    // A plain copy of the controls and the taper. The worker runs on this copy, because Qt widgets
    // may be used only from the window's own thread, and because a whole iteration should see one
    // set of values.
    DcSettings s;
    s.gather = Utf8::toStd(m_dcGather->currentText());
    s.minOffset = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 100000);
    s.maxOffset = Tools_Qt::getDoubleLimits(m_maxOffset, 0, 0, 100000);
    // Limits that keep the phase-shift sum away from a division by zero, as in the main window.
    s.minVelocity = Tools_Qt::getDoubleLimits(m_minVelocity, ft ? 900 : 200, 1, 100000);
    // The lower limit follows the minimum just read, so the range spans at least 1. In metres a
    // minimum of 2500 lifts the default from 2000 to 2501.
    s.maxVelocity = Tools_Qt::getDoubleLimits(m_maxVelocity, std::max(ft ? 6000.0 : 2000.0, s.minVelocity + 1),
                                              s.minVelocity + 1, std::max(100000.0, s.minVelocity + 1));
    s.minWavelength = Tools_Qt::getDoubleLimits(m_minWavelength, 222, 20, 100000);
    s.maxWavelength = Tools_Qt::getDoubleLimits(m_maxWavelength, 222, 20, 100000);
    s.maxFrequency = Tools_Qt::getDoubleLimits(m_maxFrequency, 20, 1, 200);
    s.taper = m_applyTaper->isChecked();
    s.normalise = m_inverseMagnitude->isChecked();
    // The taper is copied by value as well, so a later drag does not reach a run in progress.
    s.fastVelocity = m_taper->FastVelocity;
    s.fastTime = m_taper->FastTime;
    s.slowVelocity = m_taper->SlowVelocity;
    s.slowTime = m_taper->SlowTime;
    return s;
}

// The step from synthetic gather to dispersion image, used by the button, the taper drag and each
// trial of the iteration. False means that no new image was made. It reads nothing from the
// widgets, so it can run on a worker.
bool SWI_Elastic2DWidget::computeDc(const DcSettings& s)
{
    if (!m_model)
        return false;
    // This workspace is the widget's own; m_mainWorkspace, handed in by the owner, is only asked
    // whether it is ready.
    if (!m_workspace)
        m_workspace = std::make_shared<SWI_Math>();
    // Works on a filtered copy, so the taper below does not touch the model's gather. A null
    // result ends the call before the workspace is changed.
    auto gather = m_model->gather(s.gather)->clone_filter_double(WG::Trace, WG::Offset, s.minOffset, s.maxOffset, true);
    if (!gather)
        return false;
    if (s.taper) {
        if (s.fastVelocity > 10)
            Tools_Gather::linear_velocity(gather, s.fastVelocity, s.fastTime, true);
        if (s.slowVelocity > 10)
            Tools_Gather::linear_velocity(gather, s.slowVelocity, s.slowTime, false);
        Tools_Gather::three_point_filter(gather, 2);
    }
    m_workspace->insert_gather(gather);
    m_workspace->compute_dispersion(s.minVelocity, s.maxVelocity, s.minWavelength, s.maxWavelength, 200,
                                    s.maxFrequency, false, s.normalise);
    // Fewer than 3 traces keep the previous images: their roots were taken already.
    if (!m_workspace->m_ready)
        return false;
    // Two square roots make a fourth root, which brings weak energy up beside strong: amplitudes
    // in the ratio 10000 to 1 end up as 10 to 1. The order of the amplitudes is kept, so maxima
    // stay where they are.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& image : {m_workspace->m_velocityImage, m_workspace->m_wavenumberImage})
            if (image)
                image->math_sqrt();
    return true;
}

void SWI_Elastic2DWidget::compute_dc(bool)
{
    computeDc(dcSettings());
}

// The precondition for snapFrequency and for picking, which use the workspace without checking it.
// The slots of the dispersion plot test this before they call either.
bool SWI_Elastic2DWidget::workspaceReady() const
{
    return m_workspace && m_workspace->m_ready && m_workspace->m_velocityImage && m_workspace->m_frequencyStep > 0;
}

// The dispersion plot shows the workspace's image and the synthetic picks, the profile plot shows
// m_current, and a worker run rewrites these. Emptying and repainting both first means that no
// paint event reads them halfway through a change; the reload methods fill them again afterwards.
void SWI_Elastic2DWidget::detachWorkerPlots()
{
    SWI_WindowTools::clearPlot(m_fvPlot);
    SWI_WindowTools::clearPlot(m_profilePlot);
    SWI_WindowTools::repaint(m_fvPlot);
    SWI_WindowTools::repaint(m_profilePlot);
}

void SWI_Elastic2DWidget::compute_dispersion_curve()
{
    if (!m_model || m_busy)
        return;
    // Settings first, while the widgets may be read, then the plots are let go, and only then does
    // the worker start. The two reloads rely on the run having ended.
    const DcSettings s = dcSettings();
    detachWorkerPlots();
    WorkerRun::run(this, [this, s] { computeDc(s); });
    reload_dispersion_curve_plot();
    reload_vertical_profile_widget();
}

void SWI_Elastic2DWidget::reload_dispersion_curve_plot()
{
    // The plot is emptied before the workspace test, so without a workspace it stays blank.
    SWI_WindowTools::clearPlot(m_fvPlot);
    if (!m_workspace)
        return;
    const SWI_Math& w = *m_workspace;
    if (w.m_velocityImage)
        m_fvPlot->addRenderable_Base(
            std::make_shared<PR_Array2D>(w.m_velocityImage, w.m_minFrequency, w.m_minVelocity, w.m_frequencyStep,
                                         w.m_velocityStep),
            1000);
    if (!m_observedPR)
        m_observedPR = std::make_shared<SWI_Picks_PR>();
    // The renderables are made once and kept, but the list is set on every rebuild, since the
    // project's active one may have changed.
    m_observedPR->m_picks = m_project->ActivePickList;
    m_fvPlot->addRenderable_Overlay(m_observedPR, 1000);
    if (!m_syntheticPR)
        m_syntheticPR = std::make_shared<SWI_Picks_PR>();
    m_syntheticPR->m_picks = m_synthetic;
    // The dots tell the synthetic picks from the observed ones, which are drawn by the same class.
    m_syntheticPR->m_show_dots = true;
    m_fvPlot->addRenderable_Overlay(m_syntheticPR, 1000);
    m_fvPlot->setScaleMethod(1);
    m_fvPlot->setAxisTitles("Frequency", "Phase velocity");
    m_fvPlot->unzoom();
    // clearPlot came first, so the handlers are added again here, the line handler in its starting
    // state.
    m_fvLineUIH->restart();
    m_fvPlot->addUIH(m_fvLineUIH);
    m_fvPlot->addUIH(m_fvClickUIH);
    m_fvPlot->addUIH(m_fvMoveUIH);
    m_fvPlot->addUIH(m_fvKeyUIH);
}

double SWI_Elastic2DWidget::snapFrequency(double x)
{
    SWI_Math& w = *m_workspace;
    // The cursor's frequency is replaced by that of the nearest image row, so picks fall on
    // computed frequencies. Row and frequency are stored together in the workspace, which keeps
    // the two in step.
    const int32_t i = w.nearestRow(x);
    w.m_pickFrequencyRow = i;
    w.m_pickFrequency = w.rowFrequency(i);
    return w.m_pickFrequency;
}

void SWI_Elastic2DWidget::handleMouseMove_FV(UIH*)
{
    if (!m_model || !workspaceReady())
        return;
    const double f = snapFrequency(m_fvMoveUIH->m_WorldX);
    // Both values are stored before the message is sent, because handle_message reads them back
    // from there. The frequency is snapped to a row, the velocity is that of the cursor.
    m_project->Messages->value_putDouble(SWI_Model::Frequency, f);
    m_project->Messages->value_putDouble(SWI_Model::PhaseVelocity, m_fvMoveUIH->m_WorldY);
    SWI_WindowTools::send(*m_project, 7);
}

void SWI_Elastic2DWidget::handleKeyClick_FV(UIH*)
{
    if (!workspaceReady())
        return;
    // Snapped for every key, so a pick is added and removed at the same row frequency.
    const double f = snapFrequency(m_fvKeyUIH->m_WorldX);
    const double y = m_fvKeyUIH->m_WorldY;
    switch (m_fvKeyUIH->m_Key) {
    case Qt::Key_A: {
        // No maximum near the cursor gives -9999: no velocity, so no pick.
        const double v = m_workspace->make_pick_fv(f, y);
        if (v != SWI_Math::Missing)
            m_synthetic->add(0, f, v);
        break;
    }
    case Qt::Key_Z:
        // Takes the velocity under the cursor as it is, without looking for a maximum, for places
        // where the image has none to follow.
        m_synthetic->add(0, f, y);
        break;
    case Qt::Key_D:
        // The tolerance is less than one step, so the pick of this row is reached and its
        // neighbours are not: with rows 0.5 Hz apart it is 0.35 Hz.
        m_synthetic->remove(0, f, 0.7 * m_workspace->m_frequencyStep);
        break;
    case Qt::Key_C:
        m_synthetic->m_picks.clear();
        break;
    default:
        break;
    }
    // Runs after any key, including one that changed nothing, so the table matches the picks that
    // are drawn.
    update_inversion_data();
    SWI_WindowTools::repaint(m_fvPlot);
}

void SWI_Elastic2DWidget::handlePolyLine_Left_FV(UIH*)
{
    // An active line is still being drawn; picks are made only once it is finished.
    if (m_fvLineUIH->m_Active || !m_model || !workspaceReady())
        return;
    const bool shift = SWI_WindowTools::shiftHeld(*m_fvLineUIH);
    SWI_Math& w = *m_workspace;
    // Walks the image rows rather than the points of the line, so a line with a few corners gives
    // a pick on each row it crosses.
    for (int32_t i = 0; i < w.m_frequencyCount; ++i) {
        const double f = w.rowFrequency(i);
        bool found = false;
        double v = m_fvLineUIH->cut_Y(f, found);
        if (!found)
            continue;
        // Without shift the line only guides the search for a maximum; with shift the line itself
        // is the pick.
        if (!shift)
            v = w.make_pick_fv(f, v);
        // This also turns away the -9999 of a search that found no maximum. It holds for
        // velocities taken straight from the line too, and in either unit system.
        if (v > 220)
            m_synthetic->add(0, f, v);
    }
    update_inversion_data();
    m_fvLineUIH->restart();
    SWI_WindowTools::repaint(m_fvPlot);
}

// A click and the key-driven line have no action on the synthetic picks.
void SWI_Elastic2DWidget::handleMouseClick_FV(UIH*) {}
void SWI_Elastic2DWidget::handlePolyLine_Key_FV(UIH*) {}

void SWI_Elastic2DWidget::clear_dispersion_curve_picks()
{
    m_synthetic->m_picks.clear();
    update_inversion_data();
    SWI_WindowTools::repaint(m_fvPlot);
}

// ---- statistics and iteration -------------------------------------------------------------------

void SWI_Elastic2DWidget::showStatistics()
{
    m_statsView->setTable(m_stats, true, true);
}

// Sets each synthetic pick against the observed curve at the same frequency. It fills m_observed
// and the rows that error, bulk_shift and the iteration start from, so it has to run before them.
void SWI_Elastic2DWidget::update_inversion_data()
{
    m_stats->rows_clear();
    // The column numbers are kept in members, because the methods that read the table later
    // address it by number.
    m_colF = int(m_stats->column_index("F", DataType::Float64));
    m_colV1 = int(m_stats->column_index("V1", DataType::Float64));
    m_colV2 = int(m_stats->column_index("V2", DataType::Float64));
    m_colErr = int(m_stats->column_index("Err", DataType::Float64));
    // Shown while still empty, so that an early return below leaves a blank table instead of old
    // figures.
    showStatistics();
    m_errorLabel->setText("<font color=black></font>");
    m_observed->m_pairs.clear();
    // The pairs are filled in pick order. Clearing the flag tells the interpolator that it cannot
    // rely on their order.
    m_observed->m_sorted = false;
    if (!m_model || !m_workspace || m_synthetic->m_picks.empty() || !m_project->ActivePickList)
        return;
    // Reversed start values, so the first observed pick sets both ends. They are never used as
    // limits, since an empty curve returns first.
    double lo = 1e300, hi = -1e300;
    for (const auto& p : m_project->ActivePickList->m_picks) {
        // Only mode 0 is compared, as this widget adds its synthetic picks under mode 0.
        if (p->m_mode != 0)
            continue;
        // Of several picks at one frequency the first is kept. Two pairs at the same frequency
        // would leave the interpolation an interval of no width.
        const bool near = std::any_of(m_observed->m_pairs.begin(), m_observed->m_pairs.end(),
                                      [&](const auto& q) { return std::fabs(q.first - p->m_frequency) < 1e-6; });
        if (near)
            continue;
        m_observed->m_pairs.emplace_back(p->m_frequency, p->m_velocity);
        lo = std::min(lo, p->m_frequency);
        hi = std::max(hi, p->m_frequency);
    }
    m_observed->m_sorted = false;
    if (m_observed->m_pairs.empty())
        return;
    // Synthetic picks are compared only inside the observed band and a little beyond. With
    // observed picks from 5 to 20 Hz, one at 4.8 Hz counts and one at 4.5 Hz does not.
    lo -= Margin;
    hi += Margin;
    // The tiny start value keeps the division below defined when no pick falls inside the band;
    // the error then reads 0.
    double sum = 0, count = 1e-10;
    for (const auto& p : m_synthetic->m_picks) {
        const double F = p->m_frequency;
        if (!(lo < F && F < hi))
            continue;
        const auto row = size_t(m_stats->row_add());
        const double v2 = m_observed->interpolate(F);
        // Positive when the synthetic curve is faster than the observed one. bulk_shift and the
        // trend fit depend on this sign.
        const double err = p->m_velocity - v2;
        m_stats->putDouble(row, size_t(m_colF), F);
        m_stats->putDouble(row, size_t(m_colV1), p->m_velocity);
        m_stats->putDouble(row, size_t(m_colV2), v2);
        m_stats->putDouble(row, size_t(m_colErr), err);
        sum += err * err;
        count += 1;
    }
    showStatistics();
    char text[64];
    // The figure is the mean of the squares, without a root: residuals of 10 and -20 show as 250.
    std::snprintf(text, sizeof text, "%f", sum / count);
    m_errorLabel->setText(QString("<font color=blue>") + "Error = " + text + "</font>");
}

// The mean squared residual of the table, which after updateErrorTable is the same measure as
// m_error_avg. With fewer than two rows it gives 0, and iterate takes a zero start as a reason to
// move nothing.
double SWI_Elastic2DWidget::error()
{
    const uint64_t n = m_stats->row_count();
    if (!m_model || n <= 1)
        return 0;
    double sum = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const double e = m_stats->getDouble(size_t(i), size_t(m_colErr));
        sum += e * e;
    }
    return sum / double(n);
}

// Scales the whole model by one factor, the mean ratio of observed to synthetic velocity, as a
// coarse step before the iteration. It needs at least two compared picks.
void SWI_Elastic2DWidget::bulk_shift()
{
    const uint64_t n = m_stats->row_count();
    if (!m_model || n < 2)
        return;
    double s = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const double v1 = m_stats->getDouble(size_t(i), size_t(m_colV1));
        const double err = m_stats->getDouble(size_t(i), size_t(m_colErr));
        // As err is V1 - V2, this term equals V2 / V1: a synthetic 500 against an observed 450 has
        // an error of 50 and gives 0.9. A synthetic velocity of 0 counts as 1, no change.
        s += v1 != 0 ? 1 - err / v1 : 1;
    }
    s /= double(n);
    // Vp and Vs take the same factor, so their ratio, and with it Poisson's ratio, is unchanged.
    m_model->array_2d(m_model->m_name_vp)->multiply(s);
    m_model->array_2d(m_model->m_name_vs)->multiply(s);
    // The elastic constants follow from the velocities and have to be computed again, and a wave
    // field from the old velocities no longer fits the model. The waves must then be propagated
    // anew to show the effect.
    m_model->compute_lame();
    m_model->reset_propagation();
    reload_combo();
}

void SWI_Elastic2DWidget::update_error_table()
{
    updateErrorTable(dcSettings());
}

// Measures the model as it now stands: propagate, transform, pick again at the table's frequencies
// and compare with the observed curve. The result is left in m_stats, m_synthetic, m_line_fit_a
// and m_error_avg. It needs the rows and the curve from update_inversion_data, and it runs on the
// worker during an iteration, hence the settings as an argument.
void SWI_Elastic2DWidget::updateErrorTable(const DcSettings& s)
{
    if (!m_model)
        return;
    // Without the reset, the propagation would go on from the wave field of the previous trial.
    m_model->reset_propagation();
    m_model->step_all();
    computeDc(s);
    m_synthetic->m_picks.clear();
    m_total = 0;
    LineFit fit;
    // A re-pick that finds no maximum (-9999) is no velocity: its row leaves the table and the
    // residual instead of entering both as a huge error.
    struct Row {
        double f, v1, v2, err;
    };
    std::vector<Row> kept;
    const uint64_t n = m_stats->row_count();
    for (uint64_t i = 0; i < n; ++i) {
        const double F = m_stats->getDouble(size_t(i), size_t(m_colF));
        const double v1 = m_stats->getDouble(size_t(i), size_t(m_colV1));
        const double v2 = m_stats->getDouble(size_t(i), size_t(m_colV2));
        // The search starts from the row's last velocity, so the pick follows the same ridge from
        // one trial to the next as the image shifts a little.
        const double v = m_workspace ? m_workspace->make_pick_fv(F, v1) : SWI_Math::Missing;
        if (v == SWI_Math::Missing)
            continue;
        m_synthetic->add(0, F, v);
        const double r = v - m_observed->interpolate(F);
        // Fits the residual against frequency. This shows a misfit that grows towards one end of
        // the band, which the mean squared error does not tell apart from an even one.
        fit.add(F, r);
        m_total += r * r;
        kept.push_back({F, v, v2, r});
    }
    // The table is both source and target, so it is emptied only after its rows have been read
    // into kept.
    m_stats->rows_clear();
    for (const Row& r : kept) {
        const auto row = size_t(m_stats->row_add());
        m_stats->putDouble(row, size_t(m_colF), r.f);
        // The new pick becomes V1, the starting point of the next search; V2 is carried over
        // because the observed curve has not moved.
        m_stats->putDouble(row, size_t(m_colV1), r.v1);
        m_stats->putDouble(row, size_t(m_colV2), r.v2);
        m_stats->putDouble(row, size_t(m_colErr), r.err);
    }
    // Too few points can leave the fit without a finite result. Taking 0 keeps such a value out of
    // the comparisons in iterate.
    m_line_fit_a = std::isfinite(fit.a()) ? fit.a() : 0;
    m_error_avg = kept.empty() ? 0 : m_total / double(kept.size());
}

void SWI_Elastic2DWidget::single_iteration()
{
    if (!m_model || m_stats->row_count() < 2)
        return;
    const int iterations = Tools_Qt::getIntLimits(m_iterations, 2, 1, 10);
    const double nu = Tools_Qt::getDoubleLimits(m_poisson, 0.3, 0.001, 0.499);
    // All fields are read before the worker starts. Each trial of the run then uses the same
    // settings.
    const DcSettings s = dcSettings();
    detachWorkerPlots();
    WorkerRun::run(this, [this, iterations, nu, s] { iterate(iterations, nu, s); });
    // The worker changes the table without showing it; the view is brought up to date here, after
    // the run.
    showStatistics();
    reload_dispersion_curve_plot();
    reload_vertical_profile_widget();
}

// Each round first lowers the mean squared error and then the trend of the residual over
// frequency. Both halves work alike: change one node at a time to get its sensitivity, search
// along all the sensitivities together, settle on the best. Every trial is a full propagation, so
// with 12 nodes a round costs 24 of them before the searches begin.
void SWI_Elastic2DWidget::iterate(int iterations, double nu, const DcSettings& s)
{
    Elastic2D_NodeDefinition& current = *m_current;
    Elastic2D_NodeDefinition& work = *m_work;
    const size_t nodes = current.m_nodes.size();
    // Puts the work definition into the model and measures it. m_current is not touched, so a
    // trial can be dropped by copying over m_work.
    const auto trial = [&] {
        vpFromPoisson(work, nu);
        m_model->update_velocity_using_node_definition(m_work, 1.0);
        updateErrorTable(s);
    };
    // The last trial of a search is often a rejected one and is still in the model. This takes the
    // best state as the current one and measures again, so the model, the table and the slope
    // describe what was accepted.
    const auto settle = [&] {
        m_best->copy_to(m_current);
        m_model->update_velocity_using_node_definition(m_current, 1.0);
        updateErrorTable(s);
    };
    // The line search moves every node along its sensitivity; the factors compound because the
    // work definition is not reset between steps. Without a usable sensitivity nothing moves.
    const auto search = [&](const std::vector<double>& deriv, double fraction, double start, int limit, bool slope,
                            int iter) {
        // The largest sensitivity scales the step, so the strongest node moves by the full
        // fraction and the others in proportion.
        double D = 0;
        for (double d : deriv)
            D = std::max(D, std::fabs(d));
        // Both copies are made before the early return below. settle then finds the unchanged
        // current state in m_best.
        current.copy_to(m_work);
        current.copy_to(m_best);
        if (!(D > 0) || !std::isfinite(D) || !(start != 0) || !std::isfinite(start))
            return;
        double prior = start;
        int accepted = 0;
        for (;;) {
            // The minus sign moves against the sensitivity. A node whose increase lowered the
            // error, say deriv -0.02 with D 0.02 and fraction 0.007, is multiplied by 1.007; one
            // with deriv 0.01 by 0.9965.
            for (size_t k = 0; k < nodes; ++k)
                setVs(work, k, work.m_nodes[k]->m_values[2] * (1 - fraction * deriv[k] / D));
            trial();
            // The slope counts by its size, since a trend in either direction is a misfit.
            const double now = slope ? std::fabs(m_line_fit_a) : m_error_avg;
            if (slope)
                std::cout << "SWI_Elastic2DWidget::single_iteration() SLOPE " << " iter " << iter
                          << " std::abs(m_line_fit_a) " << now << " prior_line_fit_a " << prior << " fraction "
                          << fraction << " update_fraction " << fraction << std::endl;
            else
                std::cout << "SWI_Elastic2DWidget::single_iteration() VELOCITY " << " iter " << iter
                          << " initial_error " << start << " prior_error " << prior << " m_error_avg " << now
                          << " fraction " << fraction << " update_fraction " << fraction << std::endl;
            // Stops at the first step that does not improve, equal values included. Written in
            // this form it also stops when the new value is not a number.
            if (!(prior > now))
                break;
            // Saved only after the improvement is proved, so the step that ends the search does
            // not reach m_best.
            work.copy_to(m_best);
            ++accepted;
            prior = now;
            // The velocity search ends at the limit it was given, the slope search at its eleventh
            // accepted step.
            if (slope ? accepted > 10 : accepted >= limit)
                break;
        }
    };

    // A first measurement of the unchanged model, so that the starting error and the starting
    // slope come from the same process as the trials they are compared with.
    updateErrorTable(s);
    // The fraction serves both as the test change of a node and as the largest move of a search
    // step. It shrinks by 0.7 each round, 0.007, 0.0049, 0.00343, so later rounds make finer
    // corrections.
    double fraction = 0.007;
    std::vector<double> deriv(nodes, 0.0);
    for (int iter = 0; iter < iterations; ++iter) {
        const double initialError = error();
        for (size_t k = 0; k < nodes; ++k) {
            // Starting again from the current state makes each sensitivity that of one node alone;
            // without the copy the changes of earlier nodes would add up.
            current.copy_to(m_work);
            // A small raise of one node: 300 m/s becomes 302.1 in the first round.
            setVs(work, k, work.m_nodes[k]->m_values[2] * (1 + fraction));
            trial();
            // The relative change of the error: from 100 to 98 gives -0.02, so raising this node
            // helps. A starting error of 0 leaves nothing to improve and would divide by zero.
            deriv[k] = initialError != 0 ? (m_error_avg - initialError) / initialError : 0;
            std::cout << "SWI_Elastic2DWidget::single_iteration() VELOCITY " << " iter " << iter << " n " << k
                      << " m_error_avg " << m_error_avg << " initial_error " << initialError << " deriv " << deriv[k]
                      << std::endl;
        }
        // The first round may take up to 20 steps, as it starts furthest from the fit; later
        // rounds take up to 10.
        search(deriv, fraction, initialError, iter == 0 ? 20 : 10, false, iter);
        settle();

        // Read after settle, so it is the slope of the state just accepted and not that of the
        // last trial. The sensitivities are then measured again, because they now refer to the
        // slope and to changed velocities.
        const double initialSlope = std::fabs(m_line_fit_a);
        for (size_t k = 0; k < nodes; ++k) {
            current.copy_to(m_work);
            setVs(work, k, work.m_nodes[k]->m_values[2] * (1 + fraction));
            trial();
            deriv[k] = initialSlope != 0 ? (std::fabs(m_line_fit_a) - initialSlope) / initialSlope : 0;
            std::cout << "SWI_Elastic2DWidget::single_iteration() SLOPE " << " iter " << iter << " n " << k
                      << " m_line_fit_a " << m_line_fit_a << " initial_line_fit_a " << initialSlope << " deriv "
                      << deriv[k] << std::endl;
        }
        search(deriv, fraction, initialSlope, 11, true, iter);
        settle();
        fraction *= 0.7;
    }
}

} // namespace Velmora
