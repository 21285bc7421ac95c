// The image gather viewer's analysis: the correlation tracker with its five result plots, the
// tomographic forward test, and the two jobs it starts.

#include "Imaging/ImageGatherViewerWidget.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Imaging/Gather_VTI.h"
#include "Imaging/Image_Gather_Manager.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Imaging/Image_Math.h"
#include "Imaging/Image_SyntheticGatherWidget.h"
#include "Imaging/Image_Tomography_VTI.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/ImageVolumeNames.h"
#include "Imaging/PR_Image_Value_Slice.h"
#include "Imaging/Project_Image.h"
#include "Job/Job_Launch.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/WidgetDialog.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>

namespace Velmora {

namespace {

QString number6(double value)
{
    // Six significant digits, not six decimals: 1234.5678 becomes 1234.57 and 1234567 becomes
    // 1.23457e+06.
    return QString::number(value, 'g', 6);
}

} // namespace

// ---- panels -------------------------------------------------------------------------------------

QWidget* ImageGatherViewerWidget::createAnalysisOptions()
{
    auto* page = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutGroupBox* tracker = page->addGridLayoutGroupBox("Correlation tracker options", 0, 3, 3);
    // The four text fields of this group have no slot. handle_seismic_event reads them when the
    // tracker next runs, so an edit shows in the result plots only after another click or tracked
    // move.
    m_leMinAngle = tracker->addLabelLineEdit("Minimum stack angle", "0", 0, nullptr, nullptr);
    m_leMaxAngle = tracker->addLabelLineEdit("Maximum stack angle", "15", 1, nullptr, nullptr);
    m_leWindow = tracker->addLabelLineEdit("Correlation window, samples", "17", 2, nullptr, nullptr);
    m_leMaxShift = tracker->addLabelLineEdit("Maximum relative shift, samples", "5", 3, nullptr, nullptr);
    // The order matters, because the index itself goes to compute_best_shifts as the snap choice:
    // 0 for no snapping, 1 for a peak, 2 for a trough. The box starts at Peak.
    std::vector<std::string> snaps = {"Do not snap", "Peak", "Trough"};
    m_comboSnap = tracker->addLabelComboStringList("Snap to event", 4, snaps, nullptr, nullptr);
    m_comboSnap->setCurrentIndex(1);
    // The order matters here too: handleStream uses the index as the number of passes. This box is
    // connected to it, since filtering changes the working gather and not just the analysis.
    std::vector<std::string> filters = {"None", "1", "2", "3", "4"};
    m_comboFilters = tracker->addLabelComboStringList("# three point filters", 5, filters, this, SLOT(handleStream()));
    m_comboFilters->setCurrentIndex(0);

    GridLayoutGroupBox* cursor = page->addGridLayoutGroupBox("Correlation at cursor", 0, 3, 3);
    m_leCursorWindow = cursor->addLabelLineEdit("Correlation window, samples", "15", 6, nullptr, nullptr);

    GridLayoutGroupBox* forward = page->addGridLayoutGroupBox("Tomographic forward computation", 0, 3, 3);
    // Off or on, this takes effect at the next tracker run; the ray computation at the end of
    // handle_seismic_event is skipped while it is off.
    m_chkComputeTimes = forward->addCheckBox("Compute times", 0, 1, nullptr, nullptr);
    m_labelMemory = forward->addLabelColorLabel("Structure memory", "", 1);
    m_labelRayTime = forward->addLabelColorLabel("3D VTI ray tracer time", "", 2);
    m_labelRatio = forward->addLabelColorLabel("Approximate velocity ratio", "", 3);
    m_labelAverageVelocity = forward->addLabelColorLabel("Approximate average velocity", "", 4);
    m_labelAverageWeight = forward->addLabelColorLabel("Average inversion weight", "", 5);

    page->addStretch(20);
    page->addPushButton("Launch batch update test, single CPU", 0, this, SLOT(launch_single_cpu_test()));
    page->addStretch(10);
    return page;
}

QWidget* ImageGatherViewerWidget::createRight()
{
    auto* row = new BoxLayoutWidget(new QHBoxLayout(), 3, 3);
    // The order of the titles fixes the order of m_resultPlots, and the named pointers below are
    // taken from it by index. A title moved or inserted here needs the same change there.
    const char* titles[] = {"Best shift - samples", "Correlation at best shift", "Pick inversion weight",
                            "Pick quality (inversion weight)", "Value at pick"};
    for (const char* title : titles) {
        BoxLayoutWidget* column = row->addVerticalBoxLayoutWidget(10, 3, 3);
        ColorLabel* label = column->addColorLabel("", 0, Qt::AlignCenter);
        label->setTextRed(title);
        // Long titles wrap rather than widen the row past the window.
        label->setWordWrap(true);
        auto* plot = new Painter_CompositeWidget(nullptr, true, false, 1);
        // These plots show angle against azimuth and not map or depth positions, so mouse
        // tracking, shared zoom and the cursor track are turned off.
        plot->m_trackMouse = false;
        plot->m_sharedZoom = false;
        plot->m_showCursorTrack = false;
        plot->clearRenderables_Overlay();
        plot->m_colorArray->generate_RWB(101);
        plot->setAxisTitles("Angle * cos(Azimuth)", "Angle * sin(Azimuth)");
        column->addWidget(plot, 10);
        m_resultPlots.push_back(plot);
    }
    // Named pointers into the same five plots, so that fillResultPlot can be called by meaning:
    // index 0 receives BestShift, 1 BestCorr, 2 InversionWeight, 3 Usability and 4 ValueAtShift.
    m_plotShift = m_resultPlots[0];
    m_plotCorrelation = m_resultPlots[1];
    m_plotWeight = m_resultPlots[2];
    m_plotQuality = m_resultPlots[3];
    m_plotValue = m_resultPlots[4];
    row->setMinimumHeight(400);
    return row;
}

// ---- the tracker --------------------------------------------------------------------------------

void ImageGatherViewerWidget::fillResultPlot(Painter_CompositeWidget* plot, const std::string& list, bool symmetric,
                                             bool includeZero, bool fixed01)
{
    // The earlier slice is removed first, so a plot holds one list at a time.
    plot->m_painter->clearRenderables_Base();
    auto slice = PR_Image_Value_Slice::instance();
    // The list is fetched by name from m_tools at this moment, so the tracker step that fills it
    // must have run before the call.
    slice->m_entries = m_tools->entry_list(list);
    slice->m_symmetric = symmetric;
    slice->m_includeZero = includeZero;
    // The limits 0 and 1 are set on every call, but the flag tells whether they are asked for.
    // Correlation and quality ask for them, which keeps their colours comparable from one pick to
    // the next; the other three plots do not.
    slice->m_fixedRange = fixed01;
    slice->m_fixedMin = 0;
    slice->m_fixedMax = 1;
    plot->addRenderable_Base(slice, 0);
    plot->setScaleMethod(0);
    // The zoom of a result plot is reset with every tracker run.
    plot->unzoom();
}

void ImageGatherViewerWidget::handle_seismic_event(bool, double, double depth)
{
    // Cleared before the checks, so a run that stops early does not leave the ratio and depth
    // change of another pick on display.
    m_labelLocationRatio->setTextRed("");
    m_labelLocationDepth->setTextRed("");
    // At least four traces are needed. gather_prep stands last in the test, so it is called only
    // for a gather that has them, and its failure ends the run before any result plot changes.
    if (!m_working || m_working->traceCount() <= 3 || !m_tools->gather_prep(m_working))
        return;
    // The first trace alone gives the start and the sample interval, so the gather is taken to
    // have one common depth sampling.
    const auto first = m_working->getTrace(0, false);
    const double t0 = first->m_initialTime0 + first->m_timeShift;
    const double dt = first->m_sampleInterval;
    // Written as a negation so that a NaN interval is turned away along with zero and negative
    // ones; the interval is a divisor below.
    if (!(dt > 0))
        return;
    // Adding 0.5 before the cast rounds to the nearest sample for depths from the first sample on.
    // With a start of 80 and an interval of 10, depth 1234 gives 115.4 + 0.5 = 115.9, so sample
    // 115; depth 1236 gives 116.1, so sample 116.
    const int centre = static_cast<int>((depth - t0) / dt + 0.5);
    // A cursor outside the samples leaves the analysis as it was.
    if (centre < 0 || centre >= m_tools->m_samplesPerTrace)
        return;

    const double minAngle = Tools_Qt::getDoubleLimits(m_leMinAngle, 0, 0, 45);
    const double maxAngle = Tools_Qt::getDoubleLimits(m_leMaxAngle, 0, 0, 45);
    const int window = Tools_Qt::getIntLimits(m_leWindow, 5, 3, 201);
    const int maxShift = Tools_Qt::getIntLimits(m_leMaxShift, 5, 3, 201);
    const int snap = m_comboSnap->currentIndex();

    // The three steps run in this order on the same m_tools: shifts around the centre sample,
    // statistics, then the slice at the cursor depth. The result lists are fetched from m_tools
    // after them.
    m_tools->compute_best_shifts(false, minAngle, maxAngle, centre, window, maxShift, snap, 2 * dt);
    m_tools->compute_statistics(12.0, 8, 2 * dt);
    m_tools->extract_slice_z(depth);

    fillResultPlot(m_plotValue, "ValueAtShift", true, false, false);
    // Follows the same check box as handleStream, so the synthetic test runs when the working
    // gather is the synthetic one.
    if (m_synthetic->m_chkCreate->isChecked())
        m_synthetic->test_residual(m_tools);

    // The rays pair with the analysed traces by position: only rays prepared from this gather,
    // with as many traces, belong to them.
    const bool raysMatch = m_rays && m_workingIsReal && m_raysGather == m_working &&
                           m_rays->m_traces.size() == m_tools->m_traces.size();
    if (raysMatch) {
        // Comes from the SynthAnalysis tab. The later test in the timed part uses the constant
        // 10000 and does not read this field.
        const double velocity = Tools_Qt::getDoubleLimits(m_lePerturbedVelocity, 10000, 1, 1000000);
        m_rays->test_residual(m_tools, true, velocity);
        const Image_Math& math = *m_rays->m_math;
        m_labelLocationRatio->setTextRed("Ratio :" + number6(math.m_ratio));
        m_labelLocationDepth->setTextRed("Depth change :" + number6(math.m_predictedDepth - math.m_pickMean));
    }

    // These four lists are fetched after the residual tests, which are handed m_tools, so that
    // anything the tests change in it is shown.
    fillResultPlot(m_plotWeight, "InversionWeight", false, true, false);
    fillResultPlot(m_plotShift, "BestShift", true, false, false);
    fillResultPlot(m_plotCorrelation, "BestCorr", true, false, true);
    fillResultPlot(m_plotQuality, "Usability", true, false, true);

    // The gather plot keeps its renderables and its zoom; marking the image dirty before the
    // update asks for it to be drawn anew, with the picks of this run.
    m_gatherPlot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_gatherPlot->m_painter->update();

    // Reset on every run that gets this far, so that figures of an earlier ray computation do not
    // stand beside a newer pick.
    for (ColorLabel* label :
         {m_labelMemory, m_labelRayTime, m_labelRatio, m_labelAverageVelocity, m_labelAverageWeight})
        label->setTextBlack("N/A");
    if (!raysMatch || !m_tomography || !m_chkComputeTimes->isChecked())
        return;
    // Shown to the user only; nothing depends on it.
    QElapsedTimer timer;
    timer.start();
    // Traces the rays for the picked sample. Only this call is timed, and the figure shown is in
    // milliseconds.
    m_rays->fire(centre, false);
    m_labelRayTime->setTextBlue(QString::number(timer.elapsed()));
    m_rays->test_residual(m_tools, false, 10000);
    // Read after the second test, so the ratio here belongs to the traced rays, while
    // m_labelLocationRatio keeps the one from the first test.
    const Image_Math& math = *m_rays->m_math;
    m_labelRatio->setTextBlue(number6(math.m_ratio));
    // The small term keeps a mean slowness of zero from dividing by zero: it then shows 1e+09. For
    // ordinary values it hardly counts, as a slowness of 0.00025 shows 3999.98 and not 4000.
    m_labelAverageVelocity->setTextBlue(number6(1 / (1e-9 + math.m_slownessMean)));
    m_labelAverageWeight->setTextBlue(number6(math.m_weightMean));
    m_labelMemory->setTextBlue(Utf8::toQt(Tools_Strings::toStrI64(static_cast<int64_t>(m_rays->memory()))));
}

// ---- the forward computation ----------------------------------------------------------------------

void ImageGatherViewerWidget::reload_velocity_fields()
{
    if (listVelocities(m_comboVelocity))
        handle_velocity_field();
}

void ImageGatherViewerWidget::handle_velocity_field()
{
    auto velocity = chosenVelocity(m_comboVelocity);
    // A volume that has lost its store is no volume: the earlier set-up stays.
    if (!velocity)
        return;
    m_velocity = velocity;
    m_tomography = std::make_shared<Image_Tomography_VTI>(m_velocity, 1);
    // The rays get a grid of their own, copied by writing the project's grid to a buffer and
    // reading it back. The position is set to 0 in between because the reading has to start where
    // the writing did.
    auto buffer = Buffer::instance(1000);
    m_project->m_grid->serialize_no_arrays(buffer);
    buffer->m_position = 0;
    auto grid = std::make_shared<Grid3D>();
    grid->deserialize(buffer);
    const int32_t n = m_tomography->m_depth;
    m_rays = std::make_shared<Gather_VTI>(m_velocity->m_sample0, m_velocity->m_sampleInterval, n, n + 20, grid);
    // The new rays have not been prepared from a gather yet, so the link to the old one is cut.
    // handleStream then prepares them if a real gather is at hand; until that happens the tracker
    // skips its ray steps.
    m_raysGather.reset();
    handleStream();
}

// ---- jobs -----------------------------------------------------------------------------------------

std::string ImageGatherViewerWidget::gatherSetForJob()
{
    // An empty result means that the user has already been told, so callers just stop.
    if (m_gatherSet)
        return m_gatherSet->m_name;
    QMessageBox::critical(this, "Gather set", "Select a gather set first.");
    return {};
}

std::shared_ptr<DataStore> ImageGatherViewerWidget::gatherJobStore(const std::string& className,
                                                                   const std::string& gatherName)
{
    auto store = jobStore(className);
    store->value_put("Gather_Name", gatherName);
    // The stream is written into the store as it stands now; later edits in the Process tab do not
    // reach a job already given its store.
    auto stream = Buffer::instance(1000);
    m_stream->m_sequence->serialize_STL(stream);
    store->buffer_put("Stream", stream);
    return store;
}

void ImageGatherViewerWidget::launch_single_cpu_test()
{
    if (!m_project)
        return;
    // Checked before anything is asked, so the user does not fill in a form for a job that cannot
    // run.
    if (!Job_Launch::classAvailable("ImageTestTomoUpdate")) {
        QMessageBox::information(this, "Test batch tomo update",
                                 "The batch tomography update test is not available in this version; nothing was "
                                 "started.");
        return;
    }
    const std::string gatherName = gatherSetForJob();
    if (gatherName.empty())
        return;
    auto* grid = new GridLayoutWidget(3, 3);
    // These fields are separate from those on the Analysis tab. They open with the same starting
    // values, but what was typed there is not carried over.
    QLineEdit* minAngle = grid->addLabelLineEdit("Minimum stack angle", "0", 0, nullptr, nullptr);
    QLineEdit* maxAngle = grid->addLabelLineEdit("Maximum stack angle", "15", 1, nullptr, nullptr);
    QLineEdit* window = grid->addLabelLineEdit("Correlation window, samples", "17", 2, nullptr, nullptr);
    QLineEdit* maxShift = grid->addLabelLineEdit("Maximum relative shift, samples", "5", 3, nullptr, nullptr);
    QLineEdit* minDepth = grid->addLabelLineEdit("Depth below sea level - minimum", "0", 4, nullptr, nullptr);
    QLineEdit* maxDepth = grid->addLabelLineEdit("Depth below sea level - maximum", "9000", 5, nullptr, nullptr);
    auto velocities = m_project->velocity_list();
    ComboStringList* velocity = grid->addLabelComboStringList("Velocity field", 6, velocities, nullptr, nullptr);
    auto stacks = m_project->stack_list();
    ComboStringList* stack = grid->addLabelComboStringList("Use picks on this stack", 7, stacks, nullptr, nullptr);
    QLineEdit* output = grid->addLabelLineEdit("Output velocity name", "Update", 8, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Test batch tomo update", grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    const std::string outputName = Utf8::toStd(output->text());
    // The name is checked first, and an invalid one ends the launch before the question of
    // replacing an existing field comes up. The list is the one fetched for the box above.
    if (!ImageVolumeNames::valid(this, "Test batch tomo update", outputName) ||
        !ImageVolumeNames::replaceAllowed(this, "velocity", outputName, velocities))
        return;

    auto store = gatherJobStore("ImageTestTomoUpdate", gatherName);
    // Numbers are passed on as the text typed, with no range check here. The key names are how the
    // job finds its settings, so they cannot be changed on this side alone.
    store->value_put("leOutputVel", outputName);
    store->value_put("leMinPickDepth", Utf8::toStd(minDepth->text()));
    store->value_put("leMaxPickDepth", Utf8::toStd(maxDepth->text()));
    store->value_put("leBestCorr_MinAngle", Utf8::toStd(minAngle->text()));
    store->value_put("leBestCorr_MaxAngle", Utf8::toStd(maxAngle->text()));
    store->value_put("leBestCorr_Window", Utf8::toStd(window->text()));
    store->value_put("leBestCorr_MaxShift", Utf8::toStd(maxShift->text()));
    store->value_put("Velocity_Name", Utf8::toStd(velocity->currentText()));
    store->value_put("Stack_Name", Utf8::toStd(stack->currentText()));
    Tools_Qt::execute_SingleCPU(store);
}

void ImageGatherViewerWidget::create_new_stack()
{
    if (!m_project)
        return;
    const std::string gatherName = gatherSetForJob();
    if (gatherName.empty())
        return;
    auto* grid = new GridLayoutWidget(3, 3);
    QLineEdit* name = grid->addLabelLineEdit("New stack name", "StackName", 0, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Create new stack", grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    const std::string stackName = Utf8::toStd(name->text());
    // The list of stacks is fetched after the dialog closes, so a stack made while it was open is
    // also considered.
    if (!ImageVolumeNames::valid(this, "Create new stack", stackName) ||
        !ImageVolumeNames::replaceAllowed(this, "stack", stackName, m_project->stack_list()))
        return;
    auto store = gatherJobStore("CreateNewImageStack", gatherName);
    // Here the key names the stack to be made, while in the batch update test it names an existing
    // stack whose picks are used. The stack box is not refilled here; stack_reload does that.
    store->value_put("Stack_Name", stackName);
    Tools_Qt::execute_SingleCPU(store);
}

} // namespace Velmora
