/*
 * Fits a layered velocity model to the active pick list and shows it as a table, a plot against
 * depth and a log. inversion() reads the fields and prepares a new SWI_Inversion, a worker runs
 * it, and takeInversion() puts it in place of m_inversion, redraws and stores the predicted curves
 * in the project. m_running bars a second run, and m_solution tells the drawing methods whether
 * there is a result to use. The inversion works in metres and the display in project units, with
 * conversion() between them. inversion_batch() runs nothing itself but packs the settings into a
 * job.
 */
#include "SWI/SWI_InversionWidget.h"

#include "SWI/SWI_Inversion_PR.h"
#include "SWI/SWI_ModeColor.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Inversion.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"
#include "VNS/TomoVNS.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <iostream>

namespace Velmora {

SWI_InversionWidget::SWI_InversionWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                                         std::shared_ptr<SWI_Math> workspace)
    : QSplitter(Qt::Vertical)
    , m_merge(std::move(merge))
    , m_project(std::move(project))
    , m_workspace(std::move(workspace))
    , m_inversion(std::make_shared<SWI_Inversion>())
{
    // reload_velocity_plot returns while this is set, because signals from the lists and check
    // boxes could reach it before m_plot and m_vnsOpen exist.
    m_initialising = true;
    const bool ft = feet();

    auto* upper = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = upper->addGridLayoutWidget(0, 3, 3);
    m_layerCount = grid->addLabelCombo("Number of layers", 0, this, SLOT(handle_layer_count()));
    for (int i = 1; i <= MaxLayers; ++i)
        m_layerCount->addItem(QString::number(i) + " layer(s)");
    // The entries start at one layer, so index 1 selects two layers. Readers of this list add 1 to
    // the index to get the count.
    m_layerCount->setCurrentIndex(1);
    m_maxMode = grid->addLabelCombo("Maximum mode", 1, nullptr, nullptr);
    m_maxMode->addItems({"Just use fundamental mode", "Two modes", "Three modes"});
    // The thickness is typed in project units, so the default follows them too: 200 in feet, 40 in
    // metres. inversion() divides it by conversion().
    m_totalThickness = grid->addLabelLineEdit(ft ? "Total initial thickness (ft)" : "Total initial thickness (m)",
                                              ft ? "200" : "40", 2, nullptr, nullptr);
    m_allowThickness = grid->addCheckBox("Allow thickness update:", 3, 1, this, SLOT(handle_allow_thickness()));
    m_allowThickness->setChecked(true);
    m_minFrequency = grid->addLabelLineEdit("Minimum analysis frequency", "4", 4, nullptr, nullptr);
    m_maxFrequency = grid->addLabelLineEdit("Maximum analysis frequency", "20", 5, nullptr, nullptr);
    m_poisson = grid->addLabelLineEdit("Poissons ratio", "0.3", 6, nullptr, nullptr);
    m_density = grid->addLabelLineEdit("Density (g/cm^3)", "2", 7, nullptr, nullptr);
    m_edgeWeight = grid->addLabelLineEdit("Update edge weight ", "3.0", 8, nullptr, nullptr);
    m_edgeRange = grid->addLabelLineEdit("Update edge range ", "1.0", 9, nullptr, nullptr);
    m_velocityStep = grid->addLabelLineEdit("Velocity step ", "3", 10, nullptr, nullptr);
    m_run = grid->addPushButton("Perform inversion on current gather", 11, 1, this, SLOT(inversion()));
    grid->addWidget(new ColorLabel("<font color=red>This takes about a minute to run</font>"), 12, 1);
    m_error = grid->addLabelColorLabel("Inversion error", "", 13);
    m_batch = grid->addPushButton("Perform batch inversion", 14, 1, this, SLOT(inversion_batch()));
    m_table = new SimpleTableWidget();
    upper->addWidget(m_table, 10);
    Tools_Qt::fontResize(upper, -1, true);
    addWidget(upper);

    auto* tabs = new QTabWidget();
    auto* velocity = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* models = velocity->addGridLayoutWidget(0, 3, 3);
    m_showVNS = models->addCheckBox("Show VNS", 0, 0, this, SLOT(reload_velocity_plot()));
    m_vnsModels = models->addComboStringList(0, 1, this, SLOT(reload_velocity_plot()));
    models->addPushButton("Reload", 0, 2, this, SLOT(reload_tomo()));
    m_showAANS = models->addCheckBox("Show AANS", 1, 0, this, SLOT(reload_velocity_plot()));
    m_aansModels = models->addComboStringList(1, 1, this, SLOT(reload_velocity_plot()));
    models->addPushButton("Reload", 1, 2, this, SLOT(reload_tomo()));
    models->gridLayout()->setColumnStretch(0, 0);
    models->gridLayout()->setColumnStretch(1, 10);
    models->gridLayout()->setColumnStretch(2, 0);
    // A retry that still waits changes nothing drawn (the user's zoom stays): the plot is drawn
    // again once the model opens.
    m_vnsOpen = new ModelOpenNotice([this] {
        if (m_merge && m_vnsOpen->vns(*m_merge, Utf8::toStd(m_vnsModels->currentText())))
            reload_velocity_plot();
    });
    velocity->addWidget(m_vnsOpen, 0);
    m_plot = new Painter_CompositeWidget(nullptr, false, false, 1000);
    m_plot->setColorVisible(false);
    velocity->addWidget(m_plot, 10);
    tabs->addTab(velocity, "Velocity");
    m_log = new QListWidget();
    tabs->addTab(m_log, "Inversion details");
    addWidget(tabs);

    m_initialising = false;
    // The lists are filled after the flag is cleared. A redraw set off by this finds all its
    // widgets in place and, with no solution yet, leaves an empty plot.
    reload_tomo();
}

SWI_InversionWidget::~SWI_InversionWidget() = default;

bool SWI_InversionWidget::feet() const
{
    return m_project && m_project->m_units == WG::Feet;
}

// Factor from metres to project units: results are multiplied by it and typed lengths and pick
// velocities divided by it. With a factor of 3.28, a typed thickness of 200 becomes about 61.
// Without a project or a positive factor it is 1, so a division by it is always defined.
double SWI_InversionWidget::conversion() const
{
    return m_project && m_project->Conversion > 0 ? m_project->Conversion : 1.0;
}

void SWI_InversionWidget::log(const QString& line)
{
    m_log->addItem(line);
    std::cout << "SWI_InversionWidget::inversion() " << Utf8::toStd(line) << std::endl;
}

// Both are read when a run starts.
void SWI_InversionWidget::handle_layer_count() {}
void SWI_InversionWidget::handle_allow_thickness() {}

// Both Reload buttons come here, so either of them refills both lists.
void SWI_InversionWidget::reload_tomo()
{
    if (!m_merge)
        return;
    auto vns = m_merge->vns_list();
    m_vnsModels->insertList(vns);
    auto aans = m_merge->aans_list();
    m_aansModels->insertList(aans);
}

void SWI_InversionWidget::inversion()
{
    // One run at a time: the window is disabled meanwhile, this holds for a call from code too.
    if (m_running)
        return;
    // The old predictions are dropped before the checks below, so a run that is refused early does
    // not leave curves from the previous one in the project.
    m_project->PredictedCurvesFK.clear();
    m_project->PredictedCurvesFV.clear();
    m_error->setText("");
    ElapsedTimer timer;
    // While this is false, predicted() returns empty curves and a redraw shows no model. Only a
    // run that succeeds sets it again.
    m_solution = false;
    m_log->clear();
    m_table->setTable(Table::instance("M", 0), true, true);
    // The workspace supplies the frequency step that prep() needs, so without a ready one the run
    // ends here.
    if (!m_workspace || !m_workspace->m_ready)
        return;
    if (!m_project->ActivePickList) {
        m_log->addItem("No picks");
        return;
    }
    // This counts all picks, before any filter on velocity or frequency; the test on the picks
    // actually taken comes further down.
    if (m_project->ActivePickList->m_picks.size() < 3) {
        m_log->addItem("Not enough picks");
        return;
    }
    const double f = conversion();
    const int layers = m_layerCount->currentIndex() + 1;
    const double fmin = Tools_Qt::getDoubleLimits(m_minFrequency, 6, 0, 100);
    const double fmax = Tools_Qt::getDoubleLimits(m_maxFrequency, 20, 0, 100);
    // The run works on an inversion of its own: the velocity plot draws the one handed over last
    // until this one is handed over when the run ends.
    const auto next = m_inversion->settingsCopy();
    SWI_Inversion& inv = *next;
    int taken = 0;
    for (const auto& p : m_project->ActivePickList->m_picks) {
        // Pick velocities are in project units and are converted before the comparison with 100.
        // With a factor of 3.28, a pick at 300 becomes about 91 and is left out, while one at 400
        // becomes about 122 and is kept. Both frequency limits are inclusive.
        const double v = p->m_velocity / f;
        if (v > 100 && p->m_frequency >= fmin && p->m_frequency <= fmax) {
            inv.PickList->add(p->m_mode, p->m_frequency, v);
            ++taken;
        }
    }
    // The velocity and frequency filter may have removed picks that the earlier count included. At
    // least two have to remain.
    if (taken <= 1) {
        std::cout << "SWI_InversionWidget::inversion()  fold " << taken << std::endl;
        return;
    }
    const double edgeWeight = Tools_Qt::getDoubleLimits(m_edgeWeight, 1, 0, 1000);
    const double edgeRange = Tools_Qt::getDoubleLimits(m_edgeRange, 1, 0.1, 20);
    const double poisson = Tools_Qt::getDoubleLimits(m_poisson, 0.3, 0.05, 0.49999);
    const double step = Tools_Qt::getDoubleLimits(m_velocityStep, 10, 1, 25);
    const double total = Tools_Qt::getDoubleLimits(m_totalThickness, 200, 20, 1000);
    const double density = Tools_Qt::getDoubleLimits(m_density, 2, 1, 5);
    // The list index is the highest mode number: 0 uses the fundamental mode alone, 2 uses modes
    // 0, 1 and 2.
    inv.MaxMode = m_maxMode->currentIndex();
    inv.EdgeWeight = edgeWeight;
    inv.EdgeRange = edgeRange;
    log(QString(" EdgeWeight %1 EdgeRange %2").arg(edgeWeight).arg(edgeRange));
    inv.Poisson = poisson;
    inv.VelocityStep = step;
    // This comes after the picks have been added, since the setup depends on them. H and Rho are
    // filled only once Prepared confirms that it succeeded.
    inv.prep(layers, poisson, m_workspace->m_frequencyStep);
    // Picks of the fundamental mode are what a model is fitted to: without them nothing was set up.
    if (!inv.Prepared) {
        log("No fundamental-mode picks");
        return;
    }
    // The total is shared equally between the layers, and each thickness may range from half to
    // one and a half times its start. A total of 40 m over two layers gives 20 m each, with limits
    // of 10 and 30 m.
    const double h = total / f / layers;
    inv.MaxThickness = 1.5 * h;
    inv.MinThickness = 0.5 * h;
    inv.AllowThicknessUpdate = m_allowThickness->isChecked();
    for (int i = 0; i < layers; ++i) {
        inv.H->m_data[i] = h;
        log(QString(" n %1 h %2 max %3 min %4")
                .arg(i)
                .arg(h, 0, 'f', 2)
                .arg(inv.MaxThickness, 0, 'f', 2)
                .arg(inv.MinThickness, 0, 'f', 2));
    }
    // The field is in g/cm^3 and Rho in kg/m^3, so 2 becomes 2000. The loop runs over Rho's own
    // length and not the layer count, so no entry is left unset.
    for (uint64_t i = 0; i < inv.Rho->m_length; ++i)
        inv.Rho->m_data[i] = density * 1000;

    // About a minute of work: off the interface thread, with the window disabled until it ends.
    // Nothing but the worker touches the new inversion until it is handed over here.
    QPointer<SWI_InversionWidget> self(this);
    // Set only after the last early return and cleared first thing in takeInversion, so neither a
    // refused nor a failed run leaves the widget locked.
    m_running = true;
    // The worker's function holds a shared pointer to the inversion, so the object lives on even
    // if this widget is destroyed during the run. The guarded pointer is then null and the result
    // is dropped.
    WorkerRun::start(
        this, [next] { next->run(); },
        [self, next, timer](std::exception_ptr failure) mutable {
            if (self)
                self->takeInversion(next, failure, timer);
        });
}

// Ends a run, whether it succeeded or not: failure is null on success. Only on success do
// m_inversion and m_solution change.
void SWI_InversionWidget::takeInversion(const std::shared_ptr<SWI_Inversion>& done, std::exception_ptr failure,
                                        ElapsedTimer& timer)
{
    m_running = false;
    if (failure) {
        // What was shown stays; the failed run is not taken.
        log("The inversion failed");
        m_error->setText("<font color=red>The inversion failed</font>");
        return;
    }
    // From here on the plot, the table and the predicted curves read the new result.
    m_inversion = done;
    const SWI_Inversion& inv = *m_inversion;
    m_error->setText("<font color=blue>" + QString::number(inv.MaximumError, 'g', 6) + " m/s" + "</font>");
    timer.milli("Inversion", false);
    m_table->setTable(m_inversion->model_table(conversion()), true, true);
    // This has to be set before the redraw and the predicted curves below, since both come out
    // empty while it is false.
    m_solution = true;
    m_log->addItems(Utf8::toQt(inv.Messages));
    reload_velocity_plot();
    // Modes 0 and 1 are stored whatever the maximum mode was. For a mode the result does not hold,
    // predicted() returns a curve without points, so the entry exists but is empty.
    for (int mode = 0; mode <= 1; ++mode) {
        m_project->PredictedCurvesFK[mode] = get_pr_fk(mode)->m_points;
        m_project->PredictedCurvesFV[mode] = get_pr_fv(mode)->m_points;
    }
    // The curves of both modes are in the project before this call, so that they are there for
    // whatever it sets off.
    SWI_WindowTools::send(*m_project, 1);
}

// Builds the curve of one mode against frequency, as wavenumber or as velocity in project units.
// It never returns null: without a solution, or for a mode the result lacks, the curve has no
// points, so callers can read m_points directly.
std::shared_ptr<PR_Points> SWI_InversionWidget::predicted(int mode, bool wavenumber)
{
    auto curve = std::make_shared<PR_Points>();
    curve->m_drawBase = false;
    curve->m_drawOverlay = true;
    curve->m_drawMarkers = false;
    curve->m_drawLines = true;
    curve->m_pen = QPen(QBrush(swi_mode_color(mode)), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const SWI_Inversion& inv = *m_inversion;
    if (!m_solution || !inv.CurveVelocity || !inv.CurveFrequency || !inv.CurveFound || mode < 0
        || mode >= inv.CurveFound->m_length2)
        return curve;
    // A mode without both a lowest and a highest frequency has no range to draw and gives an empty
    // curve.
    const auto lo = inv.Mode_MinFreq.find(mode), hi = inv.Mode_MaxFreq.find(mode);
    if (lo == inv.Mode_MinFreq.end() || hi == inv.Mode_MaxFreq.end())
        return curve;
    // The range is widened by one step at each end and then tested strictly, so samples at the
    // limits are kept even if rounding moves them slightly. With limits 5 and 12 and a step of
    // 0.5, frequencies between 4.5 and 12.5 pass, but not those two values themselves.
    const double low = lo->second - inv.FrequencyStep, high = hi->second + inv.FrequencyStep;
    const double f = conversion();
    // A start value below any real frequency keeps the order check from firing on the first point.
    double previous = -1e300;
    for (int32_t i = 0; i < inv.CurveFound->m_length1; ++i) {
        if (!inv.CurveFound->get(i, mode))
            continue;
        const double freq = inv.CurveFrequency->m_data[i][mode];
        const double v = inv.CurveVelocity->m_data[i][mode];
        if (!(freq > low && freq < high))
            continue;
        // Falling frequencies are only reported; the point is still added.
        if (freq < previous)
            std::cout << "SWI_InversionWidget::get_pr_fv ERROR  frequency " << freq << " below " << previous << std::endl;
        previous = freq;
        // Wavenumber is frequency divided by velocity, in cycles per project length unit: 10 Hz at
        // 200 gives 0.05. A zero velocity gives 0 instead of a division by zero.
        if (wavenumber)
            curve->m_points.emplace_back(freq, v * f != 0 ? freq / (v * f) : 0.0);
        else
            curve->m_points.emplace_back(freq, v * f);
    }
    return curve;
}

std::shared_ptr<PR_Points> SWI_InversionWidget::get_pr_fv(int mode)
{
    return predicted(mode, false);
}

std::shared_ptr<PR_Points> SWI_InversionWidget::get_pr_fk(int mode)
{
    return predicted(mode, true);
}

// Rebuilds the plot from nothing on each call, so it can be called after any change of model,
// check box or result. It also resets the zoom.
void SWI_InversionWidget::reload_velocity_plot()
{
    if (m_initialising)
        return;
    m_plot->m_painter->clearRenderables_Base();
    if (!m_solution) {
        // No profile is drawn, so no model is waited for either.
        m_vnsOpen->drop();
        m_plot->unzoom();
        return;
    }
    // The call adds the curve of the selected VNS model and also tells whether it did so;
    // m_show_vp below follows that answer.
    const bool vns = load_tomo_pr();
    m_plot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 1000);
    auto model = std::make_shared<SWI_Inversion_PR>();
    // The plot shares the inversion and does not copy it. A later run fills a new object, so what
    // is drawn here does not change under the worker's hands.
    model->m_data = m_inversion;
    model->m_show_vp = vns;
    model->m_factor = conversion();
    m_plot->addRenderable_Base(model, 1000);
    m_plot->setAxisTitles("Velocity", "Depth");
    m_plot->setLinkMode(1);
    m_plot->setScaleMethod(1);
    m_plot->unzoom();
}

// Samples the chosen model straight down below the midpoint of the active gather and adds the
// result as a black curve. It returns true once the curve has been added, even if no depth gave a
// point.
bool SWI_InversionWidget::load_tomo_pr()
{
    if (!m_project->ActiveGather || !m_showVNS->isChecked() || m_vnsModels->count() == 0 || !m_merge) {
        m_vnsOpen->drop();
        return false;
    }
    // A model another run holds is not waited for: the notice says so and draws the plot again.
    auto model = m_vnsOpen->vns(*m_merge, Utf8::toStd(m_vnsModels->currentText()));
    if (!model)
        return false;
    auto curve = std::make_shared<PR_Points>();
    curve->m_drawMarkers = false;
    curve->m_drawLines = true;
    // The samples reach down to 490, so the curve is kept out of the depth bounds and does not
    // stretch that axis beyond the inverted model.
    curve->m_boundsY = false;
    curve->m_pen = QPen(QBrush(QColor(0, 0, 0)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const double x = m_project->ActiveGather->m_midpointEasting, y = m_project->ActiveGather->m_midpointNorthing;
    // Fifty samples, 10 apart, cover depths from 0 to 490.
    for (int k = 0; k < 50; ++k) {
        const double depth = 10.0 * k;
        // Slowness is turned into velocity as 1000 / slowness, so 0.5 becomes 2000. Depth is
        // negated to make the curve run downwards.
        const double slowness = model->extract_depth(x, y, depth, WG::Slowness);
        std::cout << "SWI_InversionWidget::load_tomo_pr() " << depth << " " << slowness << std::endl;
        // Outside the model's grid or below its data there is no slowness: no point there.
        if (slowness > 0)
            curve->m_points.emplace_back(1000 / slowness, -depth);
    }
    m_plot->addRenderable_Base(curve, 1000);
    return true;
}

// Collects the settings for a batch run under a name the user gives; cancelling or an empty name
// ends it without a job. Text fields are passed as typed, without the limits and the unit
// conversion that inversion() applies.
void SWI_InversionWidget::inversion_batch()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, "Batch SWI", "Analysis name", QLineEdit::Normal, "", &ok);
    if (!ok || name.isEmpty())
        return;
    // The name becomes "/inversions/<name>" in the project folder: refused before anything is
    // written or started.
    if (!QuandorFileSystem::name_valid(Utf8::toStd(name))) {
        QMessageBox::warning(this, "Batch SWI", "The name " + name.toHtmlEscaped() + " cannot be used");
        return;
    }
    auto job = DataStore::instance();
    // The mode is stored as the list index but the layer count as index plus 1, the same meanings
    // inversion() gives them. With the second layer entry chosen, the job holds 2.
    job->value_putInt32("m_combo_max_mode", m_maxMode->currentIndex());
    job->value_putInt32("m_combo_layer_count", m_layerCount->currentIndex() + 1);
    job->value_put("m_le_total_thickness", Utf8::toStd(m_totalThickness->text()));
    job->value_putBool("m_chk_allow_thickness_update", m_allowThickness->isChecked());
    job->value_put("m_le_edgeweight", Utf8::toStd(m_edgeWeight->text()));
    job->value_put("m_le_edgedist", Utf8::toStd(m_edgeRange->text()));
    job->value_put("m_le_minfreq", Utf8::toStd(m_minFrequency->text()));
    job->value_put("m_le_maxfreq", Utf8::toStd(m_maxFrequency->text()));
    job->value_put("m_le_poisson", Utf8::toStd(m_poisson->text()));
    job->value_put("m_le_density", Utf8::toStd(m_density->text()));
    job->value_put("m_le_velstep", Utf8::toStd(m_velocityStep->text()));
    job->value_put("analysis_name", Utf8::toStd(name));
    job->value_put(WG::ModelName_SWI, m_project->Name);
    // Without a merge, empty strings are stored, so both keys are present in the job either way.
    job->value_put(WG::Merge_Name, m_merge ? m_merge->name() : std::string());
    job->value_put(WG::QuandorPath, m_merge ? m_merge->projectPath() : std::string());
    job->value_put(WG::ClassName, "SWI_InversionBatch");
    // The job is handed over and not followed further: m_running, the table and the plot stay as
    // they are.
    Tools_Qt::execute_SingleCPU(job);
}

} // namespace Velmora
