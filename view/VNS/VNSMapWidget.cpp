#include "VNS/VNSMapWidget.h"

#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GeometryWidget_Crossplot.h"
#include "Shared/GeometryWidget_Difference.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/WorkerRun.h"
#include "VNS/PR_HTIVectors.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_ModelRead.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNSAnalysisWidget.h"
#include "VNS/VNSPickQCWidget.h"
#include "VNS/VNSProfileWidget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace Velmora {

namespace {

constexpr const char* kSource = "VNS/vnswidgets";

// Frees a model's arrays on a worker: a large model takes a while to free, and nothing of it may
// be needed on the interface thread any more.
void letGoOffThread(std::shared_ptr<TomoVNS> model)
{
    if (model)
        WorkerRun::start(nullptr, [model = std::move(model)]() mutable { model.reset(); }, nullptr);
}

} // namespace

struct VNSMapWidget::Read {
    Read() = default;
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
    // What nobody took (a window closed meanwhile, a later read taken instead, what a reload put
    // aside) is freed off the interface thread.
    ~Read() { letGoOffThread(std::move(model)); }

    std::shared_ptr<TomoVNS> model;
    // The model files' stamp from before the read when they were the same after it, else "".
    std::string stamp;
    std::string refusal;
    Description description;
};

VNSMapWidget::VNSMapWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName)
    : TomoMapWidget(std::move(merge), modelName, "VNSMapWidget")
{
    m_windowCapturePrefix = "VNS_FULLSCREEN_";
    addTitle("VNS");
    Errors::ok(m_merge != nullptr, "bad project", __LINE__, kSource);
    if (!m_merge) {
        addUnopenedNotice("VNS");
        m_opening = false;
        return;
    }

    // Reading the model and preparing its arrays grow with the model, so they run on a worker:
    // the window shows its title and a greyed bar meanwhile, every other window stays usable, and
    // a window closed meanwhile gets nothing.
    m_openPanel = readingPanel("Opening model " + Utf8::toQt(m_modelName));
    addWidget(m_openPanel, 10);
    // Whoever made the window connects to opened() before it can be told, whichever way the
    // model comes.
    QMetaObject::invokeMethod(this, [this] { beginOpening(); }, Qt::QueuedConnection);
}

void VNSMapWidget::beginOpening()
{
    // Another window's read of files that have not changed since: this window draws from that
    // object too, and reads it only here, on the interface thread. What the merge's opening
    // refreshes on a model it holds (the locations, its geometry columns) is refreshed as for
    // any other caller.
    if (m_merge->vns_current(m_modelName)) {
        auto model = m_merge->vns_get(m_modelName, false);
        const Description description = model ? describe(*model) : Description{};
        finishOpening(std::move(model), description);
        return;
    }
    const auto plan = m_merge->vns_readPlan(m_modelName);
    if (!plan) {
        finishOpening(nullptr, Description());
        return;
    }
    startRead(plan, true, nullptr);
}

void VNSMapWidget::startRead(const std::shared_ptr<VNS_ModelRead>& plan, bool opening, std::function<void()> then)
{
    auto read = std::make_shared<Read>();
    if (!opening) {
        ++m_readsStarted;
        ++m_readsRunning;
    }
    const int number = m_readsStarted;
    QPointer<VNSMapWidget> self(this);
    // Every window of the model waits while it is read, and a work asked for meanwhile starts
    // once the reading has ended: no edit is refused for this program's own reading. Let go
    // before the read is taken, or with the worker when the window has gone meanwhile.
    auto held = std::make_shared<std::shared_ptr<void>>(
        ModelWork::hold(plan->path(),
                        (opening ? "the opening of " : "the reading of ") + Utf8::toQt(m_modelName) +
                            (opening ? QString() : " again"),
                        ModelWork::Kind::Reading));
    WorkerRun::start(
        this,
        [plan, read, opening, held] {
            // The model is the worker's own until it is handed over: nothing else reads it. It is
            // read once, under the folder's lock; what follows only works on what was read.
            auto model = plan->read();
            read->refusal = plan->refusal();
            if (!model)
                return;
            if (opening) {
                Tools_VNS::verticalProfile_Create(model.get(), "CurrentProfiles", 500);
                Tools_VNS::verticalProfile_Create(model.get(), "H500", 500);
                model->checkAllData();
            }
            Tools_VNS::velocity_increase(model.get());
            // The depth list and the description walk every column and are kept: worked out
            // here, the window only shows them.
            model->depth_List();
            if (opening)
                read->description = describe(*model);
            // Files changed since the read (the read's own merge of the geometry columns among
            // them, or a save put in place once it let the lock go) make the next window read
            // again; what was read is one save all the same.
            const std::string now = VNS_ModelRead::stamp(plan->path());
            read->stamp = now == plan->readStamp() ? now : std::string();
            read->model = std::move(model);
        },
        [self, read, opening, number, held, then = std::move(then)](std::exception_ptr failure) {
            held->reset();
            if (!self)
                return;
            if (!opening)
                --self->m_readsRunning;
            // A later "Reload all data" is on its way: only its result is taken.
            if (!opening && number != self->m_readsStarted)
                return;
            self->handOver(*read, opening, failure, then);
        });
}

void VNSMapWidget::handOver(Read& read, bool opening, std::exception_ptr failure, const std::function<void()>& then)
{
    // A read that failed on its way is not taken; what it made is freed off the thread with it.
    const bool got = !failure && read.model;
    if (!read.refusal.empty())
        Errors::printLine("VNSMapWidget: " + read.refusal);
    if (opening) {
        if (failure)
            Errors::printLine("VNSMapWidget: the model could not be opened");
        if (!got) {
            finishOpening(nullptr, Description());
            return;
        }
        // Another window's read of the same files handed over meanwhile: that object serves both
        // windows, and this read is let go.
        const auto current = m_merge->vns_current(m_modelName);
        if (current && !read.stamp.empty() && VNS_ModelRead::stamp(read.model->m_path) == read.stamp) {
            // The same files: the same description.
            finishOpening(current, read.description);
            return;
        }
        m_merge->vns_install(m_modelName, read.model, read.stamp);
        finishOpening(std::move(read.model), read.description);
        return;
    }
    if (!got || !m_model) {
        // The model stays as it was: nothing of the failed read reaches it.
        Errors::printLine("VNSMapWidget: the model could not be read again");
        return;
    }
    const int32_t levels = m_model->m_nodeCountZ;
    // The window's object takes what was read, so that every sub-window and every other window
    // drawing from it sees the same model; what it held goes with the read, freed off the thread.
    m_model->takeRead(*read.model);
    m_merge->vns_install(m_modelName, m_model, read.stamp);
    if (m_profileWidget && m_model->m_nodeCountZ != levels)
        m_profileWidget->m_profile = m_model->profile_VNS_Create(2);
    fillCombos();
    // The other windows of the model leave the object they hold for this one, or draw it again;
    // this one has listed what it read and draws it as its caller asked.
    m_announcing = true;
    ModelWork::announceRead(m_model->m_path, m_model);
    m_announcing = false;
    if (then)
        then();
}

VNSMapWidget::Description VNSMapWidget::describe(TomoVNS& model)
{
    Description d;
    if (const auto& grid = model.m_modelGrid) {
        d.nodeSpacing = grid->nodeSpacingH();
        d.nodesInline = grid->m_nodeCountX;
        d.nodesCrossline = grid->m_nodeCountY;
        d.coverageArea = model.raypathCoverage_area_sqmiles();
    }
    d.nodesVertical = model.m_nodeCountZ;
    d.memoryMB = model.memory() / 1000000;
    return d;
}

void VNSMapWidget::finishOpening(std::shared_ptr<TomoVNS> model, const Description& description)
{
    delete m_openPanel;
    m_openPanel = nullptr;
    m_model = std::move(model);
    m_opening = false;
    Errors::ok(m_model != nullptr, "bad VNS model", __LINE__, kSource);
    if (!m_model) {
        addUnopenedNotice("VNS");
        emit opened();
        return;
    }

    m_analysisWidget = new VNSAnalysisWidget(m_merge, m_model);
    m_analysisWidget->addSpacing(40);
    m_analysisWidget->addPushButton("Reload all data", 0, this, SLOT(reloadCombos()));
    addWidget(m_analysisWidget, 0);
    addCaptureButtons(m_analysisWidget);
    connect(m_analysisWidget, &VNSAnalysisWidget::dataModified, this, &VNSMapWidget::handleDataModified);
    // An edit refused because another window or job saved the model since: every window of the
    // model's object takes what the folder holds.
    connect(m_analysisWidget, &VNSAnalysisWidget::readAgain, this, &VNSMapWidget::reloadAllModelData);
    screenCapper()->OutputDirectory = m_merge->path_sub("ScreenCaps");

    m_tabs = new QTabWidget;
    addMapTab(createLeftWidget(description), true, 0, false);

    m_pickQCWidget = new VNSPickQCWidget(m_merge, m_model);
    m_tabs->addTab(m_pickQCWidget, "Pick QC");
    m_differenceWidget = new GeometryWidget_Difference("");
    m_tabs->addTab(m_differenceWidget, "Column difference");
    m_tabs->addTab(new GeometryWidget_Crossplot, "Crossplots");
    m_profileWidget = new VNSProfileWidget(m_merge, m_model, m_modelName);
    // The tab hears of other objects through this window, which knows which announcements its
    // own readings and works have drawn already.
    disconnect(&ModelWork::singleton(), &ModelWork::modelRead, m_profileWidget, nullptr);
    m_tabs->addTab(m_profileWidget, "Profile");
    connect(m_tabs, &QTabWidget::currentChanged, this, &VNSMapWidget::handleTabs);
    addWidget(m_tabs, 10);

    handleTypeChanged();
    // The model's data is as its read left it: the combos only list it.
    fillCombos();

    connect(m_merge.get(), &Program_Merge::ipc_line, this, &VNSMapWidget::ipc_line);
    connect(m_merge.get(), &Program_Merge::ipc_polygon_changed, this, &VNSMapWidget::ipc_polygon_changed);
    connect(m_merge.get(), &Program_Merge::signal_shot_moved, this, &VNSMapWidget::ipc_shotMoved);
    connect(m_merge.get(), &Program_Merge::signal_station_moved, this, &VNSMapWidget::ipc_stationMoved);

    reloadHistory();
    attachHistogram();

    // A work or a reading of the model, from this window or another, greys this one.
    followModelWork();

    reload();
    emit opened();
}

void VNSMapWidget::handleModelRead(const QString& folder, const ModelWork::Announced& read)
{
    const auto model = read.as<TomoVNS>();
    if (!model || !m_model || Utf8::toStd(folder) != m_model->m_path || m_announcing)
        return;
    // The object this window holds took a work or a reading elsewhere: it is drawn again all the
    // same. Only this row's own work that reports dataModified is left to that signal's reading.
    if (model == m_model && m_analysisWidget->workEndsInDataModified())
        return;
    if (model != m_model)
        installModel(model);
    fillCombos();
    reloadHistory();
    m_profileWidget->handleModelRead(folder, read);
    reload();
}

void VNSMapWidget::installModel(const std::shared_ptr<TomoVNS>& model)
{
    // The pick tab takes the object announced itself, as a separate window does; the profile tab
    // is handed it by handleModelRead.
    m_model = model;
    m_analysisWidget->m_model = model;
    m_analysisWidget->m_databaseButton->m_model = model;
}

VNSMapWidget::~VNSMapWidget() = default;

std::shared_ptr<Model_Base> VNSMapWidget::baseModel() const { return m_model; }

TomoPickQCWidget* VNSMapWidget::pickWindow() const { return m_pickQCWidget; }

TomoAnalysisWidget* VNSMapWidget::analysisRow() const { return m_analysisWidget; }

// ---- layout -----------------------------------------------------------------------------------

QWidget* VNSMapWidget::createLeftWidget(const Description& description)
{
    auto* display = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    addTrackRows(display);
    display->addPushButton("Reload all combo boxes", 0, this, SLOT(reloadCombos()));

    GridLayoutWidget* grid = display->addGridLayoutWidget(0, 0, 3);
    addTableAnd2DRows(grid);
    m_rad3D = grid->addRadioButton("Layer from 3D volume", 6, 1, this, SLOT(handleTypeChanged()));
    m_combo3D = grid->addLabelComboStringList("Select 3D volume", 7, this, SLOT(reload()));
    m_comboDepth = grid->addLabelComboStringList("Select depth", 8, this, SLOT(reload()));
    display->addPushButton("Reload plot", 0, this, SLOT(reload()));

    GridLayoutGroupBox* user = display->addGridLayoutGroupBox("User controls", 0, 3, 3);
    addMouseModeRow(user);
    user->addPushButton("Clear polygon", 1, 0, this, SLOT(clearPolygon()));
    user->addPushButton("Clear profile line", 1, 1, this, SLOT(clearProfile()));
    m_profileLength = user->addLabelColorLabel("Profile length", "", 2);

    GridLayoutGroupBox* hti = display->addGridLayoutGroupBox("HTI overlay", 0, 3, 3);
    m_showHTI = hti->addCheckBox("Show HTI vectors", 0, 1, this, SLOT(reload()));
    m_vectorLength = hti->addLabelLineEdit("Vector length (pixels)", "21", 1, this, SLOT(reload()));
    m_vectorLength->setEnabled(false);
    display->addStretch(10);
    Tools_Qt::fontResize(display, -1, true);

    return createControlTabs(display, {{"Node spacing (ft/m)", number6(description.nodeSpacing)},
                                       {"Node count, inline", QString::number(description.nodesInline)},
                                       {"Node count, crossline", QString::number(description.nodesCrossline)},
                                       {"Node count, vertical", QString::number(description.nodesVertical)},
                                       {"Approx. memory, MB", QString::number(static_cast<qlonglong>(description.memoryMB))},
                                       {"Raypath coverage area", number6(description.coverageArea)}});
}

// ---- reloads ----------------------------------------------------------------------------------

void VNSMapWidget::reloadCombos() { reloadModel(nullptr); }

void VNSMapWidget::reloadModel(std::function<void()> then)
{
    if (!m_model)
        return;
    // What the model holds now is listed at once (a grid just made shows), what the read gives
    // once it is in.
    fillCombos();
    const auto plan = m_merge->vns_readPlan(m_modelName);
    if (!plan) {
        Errors::printLine("VNSMapWidget: the model could not be read again");
        if (then)
            then();
        return;
    }
    startRead(plan, false, std::move(then));
}

void VNSMapWidget::fillCombos()
{
    std::vector<std::string> columns = Table::columns_intersection(m_model->m_shotTable, m_model->m_stationTable);
    std::sort(columns.begin(), columns.end());
    m_comboColumn->insertList(columns);
    // The grids the model holds (grid_list would read the grid file again, here on the interface
    // thread; the read that gave the model read it just before).
    std::vector<std::string> grids;
    for (const auto& entry : m_model->m_grids)
        grids.push_back(entry.first);
    m_combo2D->insertList(grids);
    std::vector<std::string> volumes = m_model->threeD_List();
    m_combo3D->insertList(volumes);
    std::vector<std::string> depths = m_model->depth_List();
    m_comboDepth->insertList(depths);
    m_analysisWidget->m_staticsButton->setTomoVNS(m_analysisWidget->m_model);
}

void VNSMapWidget::reloadAllModelData()
{
    if (!m_model)
        return;
    Errors::printLine("VNSMapWidget::reloadAllModelData");
    // The read of "Reload all data" reads the description, the grids and both tables again.
    reloadCombos();
}

void VNSMapWidget::handleDatabaseModified() { reloadAllModelData(); }

void VNSMapWidget::handleDataModified()
{
    if (!m_model)
        return;
    // The profile and the map follow once the model is read again, as they show what it holds.
    reloadModel([this] {
        m_profileWidget->reloadCombo();
        m_profileWidget->reload();
        reload();
    });
}

void VNSMapWidget::handleTabs(int)
{
    if (!m_model)
        return;
    switch (m_tabs->currentIndex()) {
    case 0:
        reload();
        break;
    case 1:
        screenCapper()->ImageName = "PickQC";
        break;
    case 2:
        screenCapper()->ImageName = "SHOT";
        break;
    case 3:
        screenCapper()->ImageName = "STATION";
        break;
    case 4:
        screenCapper()->ImageName = "DIFF";
        break;
    default:
        break;
    }
}

// ---- display ----------------------------------------------------------------------------------

void VNSMapWidget::enableVolumeControls()
{
    m_combo3D->setEnabled(m_rad3D->isChecked());
    m_comboDepth->setEnabled(m_rad3D->isChecked());
}

void VNSMapWidget::reloadControls() { m_vectorLength->setEnabled(m_showHTI->isChecked()); }

void VNSMapWidget::addMapOverlays()
{
    if (!m_model || !m_showHTI->isChecked())
        return;
    // Only arrays the model holds: looking them up by threeD_Get would add empty ones to it.
    const auto azimuthAt = m_model->m_threeD.find("Anisotropy_Azimuth");
    const auto percentAt = m_model->m_threeD.find("Anisotropy_Percent");
    if (azimuthAt == m_model->m_threeD.end() || percentAt == m_model->m_threeD.end())
        return;
    const auto& azimuth = azimuthAt->second;
    const auto& percent = percentAt->second;
    const auto& grid = m_model->m_modelGrid;
    if (!azimuth || !percent || !grid)
        return;
    const int32_t levels = std::min(azimuth->size3(), percent->size3());
    const int32_t k = m_comboDepth->currentIndex();
    if (k < 0 || k >= levels)
        return;
    auto vectors = std::make_shared<PR_HTIVectors>();
    vectors->m_length = Tools_Qt::getIntLimits(m_vectorLength, 21, 3, 200);
    const int32_t n1 = std::min({azimuth->size1(), percent->size1(), grid->m_nodeCountX});
    const int32_t n2 = std::min({azimuth->size2(), percent->size2(), grid->m_nodeCountY});
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            if (azimuth->valid(i, j) && percent->valid(i, j))
                vectors->add(grid->nodeX(i, j), grid->nodeY(i, j), azimuth->get(i, j, k), percent->get(i, j, k));
    m_plot->addRenderable_Overlay(vectors, 0);
}

std::string VNSMapWidget::mapCaptureFolder() { return m_model->path_sub("ScreenCaps"); }

std::shared_ptr<Array_Float_2D> VNSMapWidget::volumeValues(std::string& captureName)
{
    if (!m_rad3D->isChecked())
        return nullptr;
    const std::string name = Utf8::toStd(m_combo3D->currentText());
    const int k = m_comboDepth->currentIndex();
    captureName = "THREED_" + name + "_" + Utf8::toStd(m_comboDepth->currentText());
    if (name.empty() || k < 0)
        return nullptr;
    // "Velocity" is converted from the slowness plane alone, not from a converted copy of the
    // whole volume; a name the model does not hold shows nothing and adds nothing to it.
    const bool velocity = name == "Velocity";
    const auto found = m_model->m_threeD.find(velocity ? "Slowness" : name);
    if (found == m_model->m_threeD.end() || !found->second)
        return nullptr;
    Partial3D_Float& volume = *found->second;
    if (k >= volume.m_length3)
        return nullptr;
    auto plane = Array_Float_2D::instance(volume.m_length1, volume.m_length2);
    // One value of every column: a walk over the whole volume's memory, shared out by rows among
    // threads while this one waits (nothing changes the volume meanwhile). Absent columns read 0,
    // as the volume's own plane gives them.
    const int32_t rows = volume.m_length1, perRow = volume.m_length2;
    constexpr int32_t RowsPerTask = 64;
    const int32_t tasks = (rows + RowsPerTask - 1) / RowsPerTask;
    BoundedRunner::run(tasks, BoundedRunner::capFor(int64_t(rows) * perRow, 1 << 18), [&](int32_t task) {
        for (int32_t i = task * RowsPerTask; i < std::min(rows, (task + 1) * RowsPerTask); ++i) {
            float* const* columns = volume.m_pData[i];
            float* row = plane->m_data[i];
            for (int32_t j = 0; j < perRow; ++j) {
                const float* c = columns[j];
                const float v = c ? c[k] : 0.0f;
                row[j] = velocity ? Partial3D_Float::velocityOf(v) : v;
            }
        }
    });
    plane->m_rangeStale = true;
    return plane;
}

void VNSMapWidget::vertProfile(double x, double y)
{
    if (!m_profilePlot)
        return;
    m_profilePlot->m_painter->clearRenderables_Base();
    m_profilePlot->clearRenderables_Overlay();
    m_profilePoints->m_points.clear();
    if (!m_model->m_modelGrid->setWorldCoords(x, y)) {
        m_profilePlot->unzoom();
        return;
    }
    const int nz = m_model->m_nodeCountZ;
    std::vector<float> elevations(static_cast<size_t>(nz)), slowness(static_cast<size_t>(nz));
    const bool haveZ = m_model->interpolateArray(m_model->threeD_Get("NodeZ"), elevations.data(), false);
    const bool haveS = haveZ && m_model->interpolateArray(m_model->threeD_Get("Slowness"), slowness.data(), false);
    if (haveZ && haveS) {
        for (int k = 0; k < nz; ++k) {
            // A node without slowness has no finite velocity: drawing it would break the extent.
            if (slowness[size_t(k)] <= 0)
                continue;
            m_profilePoints->m_points.emplace_back(1000.0 / slowness[size_t(k)], elevations[size_t(k)]);
        }
    }
    m_profilePoints->m_markerSize = 5;
    m_profilePlot->addRenderable_Base(m_profilePoints, 0);
    m_profilePlot->addRenderable_Overlay(PR_AxisLines::instance(true, true), 0);
    // Its own cursor and zoom: the profile's axes have nothing in common with the map's.
    m_profilePlot->m_trackMouse = false;
    m_profilePlot->m_sharedZoom = false;
    m_profilePlot->setScaleMethod(1);
    m_profilePlot->unzoom();
}

// ---- drawing tools ----------------------------------------------------------------------------

void VNSMapWidget::handleUIH_LineDrag(UIH*)
{
    auto segment = m_uihLine->line();
    if (!segment)
        return;
    if (m_uihLine->m_Dragging) {
        m_profileLength->setText(Utf8::toQt("<font color=blue>" + formatF(segment->m_length) + "</font>"));
        return;
    }
    m_profileLength->setText("");
    Errors::printLine("VNSMapWidget::handleUIH_LineDrag " + formatF(segment->m_x1) + " " + formatF(segment->m_y1) +
                      " " + formatF(segment->m_x2) + " " + formatF(segment->m_y2));
    emit m_merge->ipc_line(segment->m_x1, segment->m_y1, segment->m_x2, segment->m_y2);
    m_line = segment;
    reload();
    m_profileWidget->iam_lineSegment(false, segment);
}

void VNSMapWidget::handleUIH_Polygon(UIH*)
{
    if (m_uihPolygon->m_Active || m_uihPolygon->m_Points.size() < 3)
        return;
    m_merge->polygon_temp_put(m_uihPolygon->polygon());
    emit m_merge->ipc_polygon_changed(m_merge->name());
    reload();
}

void VNSMapWidget::segmentEdited(double x1, double y1, double x2, double y2)
{
    Errors::printLine("VNSMapWidget::handleSegmentEdits " + formatF(x1) + " " + formatF(y1) + " " + formatF(x2) +
                      " " + formatF(y2));
}

void VNSMapWidget::clearPolygon() { clearSelectionPolygon(); }

void VNSMapWidget::clearProfile()
{
    if (!m_model)
        return;
    QuandorAppData::singleton().line_putTemp(nullptr);
    m_merge->m_tempLine.reset();
    m_merge->m_description->buffer_remove("ProfileLine");
    m_line.reset();
    m_profileLength->setTextRed("No profile defined");
    reload();
}

} // namespace Velmora
