#include "AANS/AANS_ModelWidget.h"
#include "Shared/ModelWork.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_Model.h"
#include "AANS/AANS_PickQCWidget.h"
#include "AANS/AANS_ProfileWidget.h"
#include "AANS/Tools_AANS.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_Location_Map.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GeometryWidget_Crossplot.h"
#include "Shared/GeometryWidget_Difference.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/WorkerRun.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

namespace Velmora {

struct AANS_ModelWidget::Opening {
    std::shared_ptr<AANS_Model> model;
    // Read by the worker (else the merge's model, taken as it is).
    bool read = false;
    std::string refusal;
    int64_t memory = 0;
    double coverageArea = 0;
};

namespace {

// What the opening writes and works out on the model beside the window: the profile collection
// the vertical-profile window reads, the check of the arrays' columns, and the description's
// memory and coverage area.
void prepareModel(AANS_Model& model, int64_t& memory, double& coverageArea)
{
    ElapsedTimer clock;
    Table::range_print(model.m_shotTable, model.m_stationTable, "AANS_Residual", "AANS_ModelWidget");
    Tools_AANS::verticalProfile_Create(&model, "H500", 100, 500);
    clock.milli("AANS_ModelWidget time to make profile", true);
    model.checkAllData();
    memory = model.memory();
    coverageArea = model.raypathCoverage_area_sqmiles();
}

} // namespace

AANS_ModelWidget::AANS_ModelWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName)
    : TomoMapWidget(std::move(merge), modelName, "AANS_ModelWidget")
{
    m_mapCapturePrefix = "AANS_";
    m_windowCapturePrefix = "AANS_FULLSCREEN_";
    Errors::printLine("AANS_ModelWidget " + m_modelName);
    addTitle("AANS");
    if (!m_merge) {
        addUnopenedNotice("AANS");
        m_opening = false;
        return;
    }

    // Reading the model and preparing it grow with the model, so they run on a worker into an
    // object of the worker's own: the window shows its title and a greyed bar meanwhile, every
    // other window (and every window of a model the merge already holds) keeps drawing, and a
    // window closed meanwhile gets nothing. A model the merge holds, whose folder is as it was
    // read, is taken as it is and worked on only on the interface thread.
    m_openPanel = readingPanel("Opening model " + Utf8::toQt(m_modelName));
    addWidget(m_openPanel, 10);
    const Program_Merge::AansSource source = m_merge->aans_source(m_modelName);
    auto opening = std::make_shared<Opening>();
    QPointer<AANS_ModelWidget> self(this);
    WorkerRun::start(
        this,
        [source, opening] {
            if (source.held) {
                opening->model = source.held;
                return;
            }
            ElapsedTimer clock;
            auto model = Program_Merge::aans_read(source, opening->refusal);
            clock.milli("AANS_ModelWidget time to open model", true);
            if (!model)
                return;
            prepareModel(*model, opening->memory, opening->coverageArea);
            opening->model = model;
            opening->read = true;
        },
        [self, opening](std::exception_ptr failure) {
            if (!self)
                return;
            if (failure) {
                Errors::printLine("AANS_ModelWidget: the model could not be opened");
                opening->model.reset();
            }
            self->finishOpening(*opening);
        });
}

void AANS_ModelWidget::finishOpening(const Opening& opening)
{
    ElapsedTimer clock;
    delete m_openPanel;
    m_openPanel = nullptr;
    m_opening = false;
    m_model = opening.model;
    if (!opening.refusal.empty())
        Errors::printLine("AANS_ModelWidget: " + opening.refusal);
    if (!m_model) {
        addUnopenedNotice("AANS");
        emit opened();
        return;
    }
    m_merge->aans_install(m_modelName, m_model);
    int64_t memory = opening.memory;
    double coverageArea = opening.coverageArea;
    // The merge's model is worked on here alone: other windows may be drawing it.
    if (!opening.read)
        prepareModel(*m_model, memory, coverageArea);

    m_analysisWidget = new AANS_AnalysisWidget(m_merge, m_model);
    m_analysisWidget->addSpacing(40);
    m_analysisWidget->addPushButton("Reload all data", 0, this, SLOT(reloadAllModelData()));
    addWidget(m_analysisWidget, 0);
    addCaptureButtons(m_analysisWidget);
    connect(m_analysisWidget, &AANS_AnalysisWidget::dataModified, this, &AANS_ModelWidget::handleDataModified);
    connect(m_analysisWidget, &AANS_AnalysisWidget::reloadModelList, this, &AANS_ModelWidget::reloadModelList);
    connect(m_analysisWidget, &AANS_AnalysisWidget::readAgain, this, &AANS_ModelWidget::reloadAllModelData);
    screenCapper()->OutputDirectory = m_merge->path_sub("ScreenCaps");
    screenCapper()->ImageName = "AANS_";

    m_tabs = new QTabWidget;
    addMapTab(createLeftWidget(memory, coverageArea), false, 20, true);

    m_profileWidget = new AANS_ProfileWidget(m_merge, m_model, m_modelName);
    // The tab hears of other objects through this window, which knows which announcements its
    // own readings and works have drawn already.
    disconnect(&ModelWork::singleton(), &ModelWork::modelRead, m_profileWidget, nullptr);
    connect(m_profileWidget, &AANS_ProfileWidget::profileChanged, this, &AANS_ModelWidget::handleProfileModified);
    m_tabs->addTab(m_profileWidget, "Profile");
    m_pickQCWidget = new AANS_PickQCWidget(m_merge, m_model);
    m_tabs->addTab(m_pickQCWidget, "Pick QC");
    m_differenceWidget = new GeometryWidget_Difference("");
    m_tabs->addTab(m_differenceWidget, "Column difference");
    m_tabs->addTab(new GeometryWidget_Crossplot, "Crossplots");
    addWidget(m_tabs, 10);

    // reload() sets the type controls' enabled state itself; the model is as it was read, so
    // the combos only list it.
    reloadCombos();
    reloadHistory();
    reload();

    connect(m_merge.get(), &Program_Merge::ipc_line, this, &AANS_ModelWidget::ipc_line);
    connect(m_merge.get(), &Program_Merge::signal_shot_moved, this, &AANS_ModelWidget::ipc_shotMoved);
    connect(m_merge.get(), &Program_Merge::signal_station_moved, this, &AANS_ModelWidget::ipc_stationMoved);
    connect(m_merge.get(), &Program_Merge::ipc_polygon_changed, this, &AANS_ModelWidget::ipc_polygon_changed);
    clock.milli("AANS_ModelWidget time to make windows", true);

    attachHistogram();
    followModelWork();
    emit opened();
}

void AANS_ModelWidget::handleModelRead(const QString& folder, const ModelWork::Announced& read)
{
    const auto model = read.as<AANS_Model>();
    if (!model || !m_model || Utf8::toStd(folder) != m_model->m_path || m_announcing)
        return;
    // The object this window holds took a work elsewhere: it is drawn again all the same. This
    // row's own work is left to the dataModified its end emits.
    if (model == m_model && m_analysisWidget->workEndsInDataModified())
        return;
    // The profile tab draws another object as it takes it, the one it holds when asked.
    if (model != m_model) {
        installModel(model);
    } else {
        m_profileWidget->reloadCombo();
        m_profileWidget->reload();
    }
    reloadCombos();
    reloadHistory();
    reload();
}

void AANS_ModelWidget::installModel(const std::shared_ptr<AANS_Model>& model)
{
    m_model = model;
    m_analysisWidget->setModel(model);
    m_profileWidget->setModel(model);
    m_pickQCWidget->setModel(model);
    m_profileElevations.reset();
    m_profileValues.reset();
}

AANS_ModelWidget::~AANS_ModelWidget() = default;

std::shared_ptr<Model_Base> AANS_ModelWidget::baseModel() const { return m_model; }

TomoPickQCWidget* AANS_ModelWidget::pickWindow() const { return m_pickQCWidget; }

TomoAnalysisWidget* AANS_ModelWidget::analysisRow() const { return m_analysisWidget; }

// ---- layout -----------------------------------------------------------------------------------

QWidget* AANS_ModelWidget::createLeftWidget(int64_t memory, double coverageArea)
{
    auto* display = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    addTrackRows(display);

    GridLayoutGroupBox* grid = display->addGridLayoutGroupBox("Select plot", 0, 3, 3);
    addTableAnd2DRows(grid);
    m_radDepth = grid->addRadioButton("Layer from 3D volume - fixed depth", 6, 1, this, SLOT(handleTypeChanged()));
    m_comboDepthVolume = grid->addLabelComboStringList("Select 3D volume", 7, this, SLOT(reload()));
    m_depth = grid->addLabelLineEdit("Select depth", "0", 8, this, SLOT(reload()));
    m_radElevation =
        grid->addRadioButton("Layer from 3D volume - fixed elevation", 9, 1, this, SLOT(handleTypeChanged()));
    m_comboElevationVolume = grid->addLabelComboStringList("Select 3D volume", 10, this, SLOT(reload()));
    m_comboElevation = grid->addLabelComboStringList("Select elevation", 11, this, SLOT(reload()));
    m_radDifference = grid->addRadioButton("Layer difference ", 12, 1, this, SLOT(handleTypeChanged()));
    m_comboDifferenceVolume = grid->addLabelComboStringList("Select 3D volume", 13, this, SLOT(reload()));
    m_comboFirst = grid->addLabelComboStringList("First elevation", 14, this, SLOT(reload()));
    m_comboSecond = grid->addLabelComboStringList("Second elevation", 15, this, SLOT(reload()));
    display->addPushButton("Reload plot", 0, this, SLOT(reload()));
    // The combos list what the model's files hold now: it is read again, as "Reload all data" reads it.
    display->addPushButton("Reload all combo boxes", 0, this, SLOT(reloadAllModelData()));

    GridLayoutGroupBox* user = display->addGridLayoutGroupBox("User controls", 0, 3, 3);
    addMouseModeRow(user);
    m_profileLength = user->addLabelColorLabel("Profile length", "", 1);
    user->addPushButton("Clear polygon", 2, 1, this, SLOT(clear_polygon()));
    display->addStretch(10);
    Tools_Qt::fontResize(display, -1, true);

    const auto& grid3 = m_model->m_modelGrid;
    return createControlTabs(
        display,
        {{"Horizontal node spacing (ft/m)", number6(grid3->nodeSpacingH())},
         {"Vertical node spacing (ft/m)", number6(m_model->m_nodeSpacingZ)},
         {"Node count, inline", QString::number(grid3->m_nodeCountX)},
         {"Node count, crossline", QString::number(grid3->m_nodeCountY)},
         {"Node count, vertical", QString::number(m_model->m_nodeCountZ)},
         {"Approximate memory, MB", QString::number(static_cast<qlonglong>(memory / 1000000))},
         {"Raypath coverage area", number6(coverageArea)}});
}

// ---- reloads ----------------------------------------------------------------------------------

void AANS_ModelWidget::reloadCombos()
{
    if (!m_model)
        return;
    std::vector<std::string> columns = Table::columns_intersection(m_model->m_shotTable, m_model->m_stationTable);
    std::sort(columns.begin(), columns.end());
    m_comboColumn->insertList(columns);
    std::vector<std::string> grids = m_model->grid_list();
    m_combo2D->insertList(grids);
    const std::vector<std::string> volumes = m_model->threeD_List();
    for (ComboStringList* combo : {m_comboElevationVolume, m_comboDepthVolume, m_comboDifferenceVolume}) {
        std::vector<std::string> list = volumes;
        combo->insertList(list);
    }
    const std::vector<std::string> levels = m_model->elevation_List();
    for (ComboStringList* combo : {m_comboElevation, m_comboFirst, m_comboSecond}) {
        std::vector<std::string> list = levels;
        combo->insertList(list);
    }
}

void AANS_ModelWidget::reloadAllModelData()
{
    if (!m_model || m_reading)
        return;
    // Read into an object of the worker's own, as at the opening: the windows drawing the model
    // held now keep it until the handover.
    Program_Merge::AansSource source = m_merge->aans_source(m_modelName);
    source.held.reset();
    m_reading = true;
    struct Read {
        std::shared_ptr<AANS_Model> model;
        std::string refusal;
    };
    auto read = std::make_shared<Read>();
    // Every window of the model waits while it is read: a work asked for meanwhile waits for the
    // reading, and is made on what it read.
    auto held = std::make_shared<std::shared_ptr<void>>(ModelWork::hold(
        m_model->m_path, "the reading of " + Utf8::toQt(m_modelName) + " again", ModelWork::Kind::Reading));
    QPointer<AANS_ModelWidget> self(this);
    WorkerRun::start(
        this, [source, read, held] { read->model = Program_Merge::aans_read(source, read->refusal); },
        [self, read, held](std::exception_ptr failure) {
            held->reset();
            if (!self)
                return;
            std::string why = read->refusal;
            if (failure) {
                why = WorkerRun::failureText(failure);
                read->model.reset();
            }
            self->finishReading(read->model, why);
        });
}

void AANS_ModelWidget::finishReading(std::shared_ptr<AANS_Model> model, const std::string& why)
{
    m_reading = false;
    if (!model) {
        ModelEditSave::tellNotReadAgain(this, m_modelName, why);
        emit reloaded();
        return;
    }
    m_merge->aans_install(m_modelName, model);
    installModel(model);
    reloadCombos();
    reloadHistory();
    reload();
    // The other windows of the model leave the object they hold for this one; this one has
    // drawn it already.
    m_announcing = true;
    ModelWork::announceRead(model->m_path, model);
    m_announcing = false;
    emit reloaded();
}

void AANS_ModelWidget::handleDatabaseModified() { reloadAllModelData(); }

void AANS_ModelWidget::handleDataModified()
{
    if (!m_model)
        return;
    // The edit is in the model the window holds: the combos list it again, the map keeps what
    // it shows until the user reloads it.
    reloadCombos();
    m_profileWidget->reloadCombo();
    m_profileWidget->reload();
}

// The profile window's changes need nothing of this window.
void AANS_ModelWidget::handleProfileModified() {}

// ---- display ----------------------------------------------------------------------------------

void AANS_ModelWidget::enableVolumeControls()
{
    m_comboDepthVolume->setEnabled(m_radDepth->isChecked());
    m_depth->setEnabled(m_radDepth->isChecked());
    m_comboElevationVolume->setEnabled(m_radElevation->isChecked());
    m_comboElevation->setEnabled(m_radElevation->isChecked());
    m_comboDifferenceVolume->setEnabled(m_radDifference->isChecked());
    m_comboFirst->setEnabled(m_radDifference->isChecked());
    m_comboSecond->setEnabled(m_radDifference->isChecked());
}

void AANS_ModelWidget::reloadControls() { enableTypeControls(); }

std::string AANS_ModelWidget::mapCaptureFolder() { return m_merge->path_sub("ScreenCaps"); }

std::shared_ptr<Array_Float_2D> AANS_ModelWidget::volumeValues(std::string& captureName)
{
    std::shared_ptr<Array_Float_2D> values;
    if (m_radDepth->isChecked()) {
        const std::string volume = Utf8::toStd(m_comboDepthVolume->currentText());
        const double depth = Tools_Qt::getDoubleLimits(m_depth, 0, 0, 20000);
        captureName = "DEPTH_" + volume + "_" + Utf8::toStd(m_depth->text());
        if (!volume.empty()) {
            values = m_model->slice(volume, depth);
            if (values)
                values->smooth(2);
        }
    } else if (m_radElevation->isChecked()) {
        const std::string volume = Utf8::toStd(m_comboElevationVolume->currentText());
        const int k = m_comboElevation->currentIndex();
        captureName = "THREED_" + volume + "_" + Utf8::toStd(m_comboElevation->currentText());
        if (!volume.empty() && k >= 0)
            values = m_model->threeD_level(volume, k);
    } else if (m_radDifference->isChecked()) {
        const std::string volume = Utf8::toStd(m_comboDifferenceVolume->currentText());
        const int i = m_comboFirst->currentIndex();
        const int j = m_comboSecond->currentIndex();
        captureName = "DIFF_" + volume + "_" + Utf8::toStd(m_comboFirst->currentText()) + "_MINUS_" +
                      Utf8::toStd(m_comboSecond->currentText());
        if (!volume.empty() && i >= 0 && j >= 0) {
            auto first = m_model->threeD_level(volume, i);
            auto second = m_model->threeD_level(volume, j);
            if (first && second) {
                first->add(second, -1);
                values = first;
            }
        }
    }
    return values;
}

// The merge's analysis locations, whatever the display type.
void AANS_ModelWidget::addMapOverlays() { m_plot->addRenderable_Overlay(std::make_shared<PR_Location_Map>(m_merge), 0); }

void AANS_ModelWidget::vertProfile(double x, double y)
{
    if (!m_profilePlot || !m_model)
        return;
    m_profilePlot->m_painter->clearRenderables_Base();
    m_profilePlot->clearRenderables_Overlay();
    m_profilePoints->m_points.clear();
    if (!m_model->m_modelGrid->setWorldCoords(x, y)) {
        m_profilePlot->unzoom();
        return;
    }
    if (!m_profileElevations) {
        m_profileElevations = Array_Float_1D::instance(ProfileSamples);
        m_profileElevations->confirm_length(ProfileSamples);
        m_profileValues = Array_Float_1D::instance(ProfileSamples);
        m_profileValues->confirm_length(ProfileSamples);
    }
    if (!m_model->threeD_verticalProfile("Slowness", x, y, m_profileElevations, m_profileValues, true)) {
        m_profilePlot->unzoom();
        return;
    }
    for (uint64_t k = 0; k < ProfileSamples; ++k) {
        const float s = m_profileValues->get(k);
        // A sample without slowness has no finite velocity: drawing it would break the extent.
        if (s <= 0)
            continue;
        m_profileValues->put(k, 1000.0f / s);
        m_profilePoints->m_points.emplace_back(1000.0 / s, m_profileElevations->get(k));
    }
    m_profilePoints->m_markerSize = 5;
    m_profilePlot->addRenderable_Base(m_profilePoints, 0);
    m_profilePlot->addRenderable_Overlay(PR_AxisLines::instance(true, true), 0);
    // Its own cursor and zoom: the profile's axes have nothing in common with the map's.
    m_profilePlot->setLinkMode(1);
    m_profilePlot->setScaleMethod(1);
    m_profilePlot->unzoom();
}

// ---- drawing tools ----------------------------------------------------------------------------

void AANS_ModelWidget::handleUIH_LineDrag(UIH*)
{
    auto segment = m_uihLine->line();
    if (!segment)
        return;
    m_profileLength->setText("");
    if (m_uihLine->m_Dragging)
        return;
    Errors::printLine("AANS_ModelWidget::handleUIH_LineDrag " + formatF(segment->m_x1) + " " + formatF(segment->m_y1) +
                      " " + formatF(segment->m_x2) + " " + formatF(segment->m_y2));
    emit m_merge->ipc_line(segment->m_x1, segment->m_y1, segment->m_x2, segment->m_y2);
    m_line = segment;
    reload();
    m_profileWidget->ipc_line(segment->m_x1, segment->m_y1, segment->m_x2, segment->m_y2);
}

void AANS_ModelWidget::handleUIH_Polygon(UIH*)
{
    if (m_uihPolygon->m_Active)
        return;
    // Stored whatever its vertex count; only polygons of three vertices or more are drawn.
    m_merge->polygon_temp_put(m_uihPolygon->polygon());
    emit m_merge->ipc_polygon_changed(m_merge->name());
    reload();
}

void AANS_ModelWidget::clear_polygon() { clearSelectionPolygon(); }

} // namespace Velmora
