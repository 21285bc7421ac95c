#include "VNS/VNSMapWidget.h"

#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PR_Polygon.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_ColorHistogram_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GeometryWidget_Crossplot.h"
#include "Shared/GeometryWidget_Difference.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNSAnalysisWidget.h"
#include "VNS/VNSPickQCWidget.h"
#include "VNS/VNSProfileWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

namespace Velmora {

namespace {

constexpr const char* kSource = "VNS/vnswidgets";
// The key code of the S key, which draws the vertical profile at the cursor.
constexpr int kProfileKey = 83;

QString number6(double v) { return QString::number(v, 'g', 6); }

std::string formatF(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

} // namespace

VNSMapWidget::VNSMapWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)), m_modelName(modelName)
{
    ElapsedTimer clock;
    clock.milli("VNSMapWidget start", true);

    if (m_merge)
        m_model = m_merge->vns_get(m_modelName, false);
    clock.milli("VNSMapWidget vns_get", true);

    const std::string mergeName = m_merge ? m_merge->name() : std::string();
    // Rich text: the names are escaped so that a name holding markup shows literally.
    m_title = addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_title->setTextBlue(QString::fromStdString(mergeName + " ----- VNS ------" + m_modelName).toHtmlEscaped());
    m_title->setFont(QFont("Courier"));
    Tools_Qt::fontResize(m_title, 5, false);

    Errors::ok(m_merge != nullptr, "bad project", __LINE__, kSource);
    Errors::ok(m_model != nullptr, "bad VNS model", __LINE__, kSource);
    if (!m_merge || !m_model) {
        // Every sub-window works on the model: without it there is nothing to build.
        addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter)
            ->setTextRed(QString::fromStdString("VNS model " + m_modelName + " could not be opened").toHtmlEscaped());
        addStretch(10);
        return;
    }

    Tools_VNS::verticalProfile_Create(m_model.get(), "CurrentProfiles", 500);
    Tools_VNS::verticalProfile_Create(m_model.get(), "H500", 500);
    m_model->checkAllData();

    m_analysisWidget = new VNSAnalysisWidget(m_merge, m_model);
    m_analysisWidget->addSpacing(40);
    m_analysisWidget->addPushButton("Reload all data", 0, this, SLOT(reloadCombos()));
    addWidget(m_analysisWidget, 0);
    ScreenCapper* capper = screenCapper().get();
    m_analysisWidget->addToolButton(QIcon(":Images/Camera.png"), "Screen capture - just copy to clipboard", 0, capper,
                                    SLOT(screenshot_justclip()));
    m_analysisWidget->addToolButton(QIcon(":Images/66.png"), "Screen capture - save to disk and copy to clipboard", 0,
                                    capper, SLOT(screenshot()));
    connect(m_analysisWidget, &VNSAnalysisWidget::dataModified, this, &VNSMapWidget::handleDataModified);
    capper->OutputDirectory = m_merge->path_sub("ScreenCaps");
    clock.milli("VNSMapWidget analysis window", true);

    m_tabs = new QTabWidget;
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(createLeftWidget());
    splitter->addWidget(createMiddleWidget());
    splitter->addWidget(createProfileWidget());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    splitter->setStretchFactor(2, 2);
    m_tabs->addTab(splitter, "Map");

    m_pickQCWidget = new VNSPickQCWidget(m_merge, m_model);
    m_tabs->addTab(m_pickQCWidget, "Pick QC");
    m_differenceWidget = new GeometryWidget_Difference("");
    m_tabs->addTab(m_differenceWidget, "Column difference");
    m_tabs->addTab(new GeometryWidget_Crossplot, "Crossplots");
    m_profileWidget = new VNSProfileWidget(m_merge, m_model, m_modelName);
    m_tabs->addTab(m_profileWidget, "Profile");
    connect(m_tabs, &QTabWidget::currentChanged, this, &VNSMapWidget::handleTabs);
    addWidget(m_tabs, 10);
    clock.milli("VNSMapWidget tabs", true);

    handleTypeChanged();
    reloadCombos();

    connect(m_merge.get(), &Program_Merge::ipc_line, this, &VNSMapWidget::ipc_line);
    connect(m_merge.get(), &Program_Merge::ipc_polygon_changed, this, &VNSMapWidget::ipc_polygon_changed);
    connect(m_merge.get(), &Program_Merge::signal_shot_moved, this, &VNSMapWidget::ipc_shotMoved);
    connect(m_merge.get(), &Program_Merge::signal_station_moved, this, &VNSMapWidget::ipc_stationMoved);

    reloadHistory();

    // From now on every repaint of the map hands its colours to the histogram.
    m_plot->m_painter->m_HistogramBox = m_histogram;
    m_histogram->setColorArray(m_plot->m_colorArray);
    m_histogram->m_histogram->update();

    reload();
    clock.milli("VNSMapWidget done", true);
}

VNSMapWidget::~VNSMapWidget() = default;

std::shared_ptr<ScreenCapper> VNSMapWidget::screenCapper()
{
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// ---- layout -----------------------------------------------------------------------------------

QWidget* VNSMapWidget::createLeftWidget()
{
    auto* tabs = new QTabWidget;

    auto* display = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* trackRow = display->addHorizontalBoxLayoutWidget(0, 0, 3);
    m_trackCursor = trackRow->addCheckBox("Track mouse cursor", 0, nullptr, nullptr);
    m_trackZoom = trackRow->addCheckBox("Track shared zoom", 0, nullptr, nullptr);
    m_trackCursor->setChecked(true);
    m_trackZoom->setChecked(true);
    trackRow->addStretch(10);
    auto* showRow = display->addHorizontalBoxLayoutWidget(0, 0, 3);
    m_showShots = showRow->addCheckBox("Show shots", 0, this, SLOT(reload()));
    m_showStations = showRow->addCheckBox("Show stations", 0, this, SLOT(reload()));
    showRow->addStretch(10);
    display->addPushButton("Reload all combo boxes", 0, this, SLOT(reloadCombos()));

    GridLayoutWidget* grid = display->addGridLayoutWidget(0, 0, 3);
    m_radTables = grid->addRadioButton("Shots and stations", 0, 1, this, SLOT(handleTypeChanged()));
    m_comboColumn = grid->addLabelComboStringList("Select column", 1, this, SLOT(reload()));
    m_pixelSize = grid->addLabelLineEdit("Pixel size", "3", 2, this, SLOT(reload()));
    m_convertButton = grid->addPushButton("Convert to grid", 3, 1, this, SLOT(convertToGrid()));
    m_rad2D = grid->addRadioButton("2D array", 4, 1, this, SLOT(handleTypeChanged()));
    m_rad2D->setChecked(true);
    m_combo2D = grid->addLabelComboStringList("Select 2D array", 5, this, SLOT(reload()));
    m_rad3D = grid->addRadioButton("Layer from 3D volume", 6, 1, this, SLOT(handleTypeChanged()));
    m_combo3D = grid->addLabelComboStringList("Select 3D volume", 7, this, SLOT(reload()));
    m_comboDepth = grid->addLabelComboStringList("Select depth", 8, this, SLOT(reload()));
    display->addPushButton("Reload plot", 0, this, SLOT(reload()));

    GridLayoutGroupBox* user = display->addGridLayoutGroupBox("User controls", 0, 3, 3);
    user->addLabel("Select left mouse button", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_comboMouse = new QComboBox;
    m_comboMouse->addItems({"Drag profile line", "Define polygon", "Select location"});
    user->addWidget(m_comboMouse, 0, 1);
    connect(m_comboMouse, qOverload<int>(&QComboBox::currentIndexChanged), this, &VNSMapWidget::handleComboUIH);
    user->addPushButton("Clear polygon", 1, 0, this, SLOT(clearPolygon()));
    user->addPushButton("Clear profile line", 1, 1, this, SLOT(clearProfile()));
    m_profileLength = user->addLabelColorLabel("Profile length", "", 2);

    GridLayoutGroupBox* hti = display->addGridLayoutGroupBox("HTI overlay", 0, 3, 3);
    m_showHTI = hti->addCheckBox("Show HTI vectors", 0, 1, this, SLOT(reload()));
    m_vectorLength = hti->addLabelLineEdit("Vector length (pixels)", "21", 1, this, SLOT(reload()));
    m_vectorLength->setEnabled(false);
    display->addStretch(10);
    Tools_Qt::fontResize(display, -1, true);

    auto* history = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* description = history->addGridLayoutGroupBox("Model description", 0, 3, 3);
    const auto& grid3 = m_model->m_modelGrid;
    description->addLabelColorLabel("Node spacing (ft/m)", number6(grid3->nodeSpacingH()), 0)->setTextBlack(number6(grid3->nodeSpacingH()));
    description->addLabelColorLabel("Node count, inline", "", 1)->setTextBlack(QString::number(grid3->m_nodeCountX));
    description->addLabelColorLabel("Node count, crossline", "", 2)->setTextBlack(QString::number(grid3->m_nodeCountY));
    description->addLabelColorLabel("Node count, vertical", "", 3)->setTextBlack(QString::number(m_model->m_nodeCountZ));
    description->addLabelColorLabel("Approx. memory, MB", "", 4)
        ->setTextBlack(QString::number(static_cast<qlonglong>(m_model->memory() / 1000000)));
    description->addLabelColorLabel("Raypath coverage area", "", 5)
        ->setTextBlack(number6(m_model->raypathCoverage_area_sqmiles()));
    history->addPushButton("Reload history", 0, this, SLOT(reloadHistory()));
    m_history = new QListWidget;
    history->addWidget(m_history, 10);
    Tools_Qt::fontResize(history, -1, true);

    auto* lineTab = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* edits = lineTab->addGridLayoutWidget(0, 3, 3);
    m_x1 = edits->addLabelLineEdit("Easting #1", "", 0, this, SLOT(handleSegmentEdits()));
    m_y1 = edits->addLabelLineEdit("Northing #1", "", 1, this, SLOT(handleSegmentEdits()));
    m_x2 = edits->addLabelLineEdit("Easting #2", "", 2, this, SLOT(handleSegmentEdits()));
    m_y2 = edits->addLabelLineEdit("Northing #2", "", 3, this, SLOT(handleSegmentEdits()));
    lineTab->addStretch(19);

    tabs->addTab(display, "Display");
    tabs->addTab(history, "History");
    tabs->addTab(lineTab, "Line");
    return tabs;
}

QWidget* VNSMapWidget::createMiddleWidget()
{
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 1);
    m_plot->setScaleMethod(0);
    m_cursorTrack = std::make_shared<PR_CursorTrack>();

    m_uihClick = std::make_shared<MouseClickUIH>();
    m_uihKey = std::make_shared<KeyClickUIH>();
    m_uihMove = std::make_shared<MouseMoveUIH>();
    m_uihPolygon = std::make_shared<PolyLineUIH>();
    m_uihPolygon->m_Closed = true;
    m_uihLine = std::make_shared<LineDragUIH>();
    connect(m_uihClick.get(), &UIH::userEvent, this, &VNSMapWidget::handleUIH_MouseClick);
    connect(m_uihKey.get(), &UIH::userEvent, this, &VNSMapWidget::handleUIH_KeyClick);
    connect(m_uihMove.get(), &UIH::userEvent, this, &VNSMapWidget::handleUIH_MouseMove);
    connect(m_uihPolygon.get(), &UIH::userEvent, this, &VNSMapWidget::handleUIH_Polygon);
    connect(m_uihLine.get(), &UIH::userEvent, this, &VNSMapWidget::handleUIH_LineDrag);
    loadBaseUIH();
    return m_plot;
}

QWidget* VNSMapWidget::createProfileWidget()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    box->setMinimumWidth(190);
    m_trackMouse = box->addCheckBox("Track mouse movement", 0, nullptr, nullptr);
    m_trackMouse->setChecked(true);
    m_profilePlot = new Painter_CompositeWidget(nullptr, false, false, 9091);
    m_profilePlot->setAxisTitles("Velocity", "Elevation");
    box->addWidget(m_profilePlot, 10);
    m_profilePoints = PR_Points::instance();
    splitter->addWidget(box);
    m_histogram = new Painter_ColorHistogram_BoxWidget(nullptr);
    splitter->addWidget(m_histogram);
    return splitter;
}

// ---- reloads ----------------------------------------------------------------------------------

void VNSMapWidget::reloadCombos()
{
    if (!m_model)
        return;
    m_model->read_base();
    m_model->threeD_read();
    Tools_VNS::velocity_increase(m_model.get());
    m_model->geom_reloadShotStation();

    std::vector<std::string> columns = Table::columns_intersection(m_model->m_shotTable, m_model->m_stationTable);
    std::sort(columns.begin(), columns.end());
    m_comboColumn->insertList(columns);
    std::vector<std::string> grids = m_model->grid_list();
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
    m_model->read_base();
    m_model->geom_reloadShotStation();
    reloadCombos();
}

void VNSMapWidget::handleDatabaseModified() { reloadAllModelData(); }

void VNSMapWidget::handleDataModified()
{
    if (!m_model)
        return;
    reloadCombos();
    m_profileWidget->reloadCombo();
    m_profileWidget->reload();
    reload();
}

void VNSMapWidget::reloadHistory()
{
    if (!m_model)
        return;
    m_history->clear();
    for (const std::string& line : m_model->m_history)
        m_history->addItem(QString::fromStdString(line));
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

void VNSMapWidget::ipc_shotMoved(int64_t id)
{
    if (!m_model)
        return;
    Errors::printLine("VNSMapWidget::ipc_shotMoved " + std::to_string(id));
    m_pickQCWidget->reload_current_object();
}

void VNSMapWidget::ipc_stationMoved(int64_t id)
{
    if (!m_model)
        return;
    Errors::printLine("VNSMapWidget::ipc_stationMoved " + std::to_string(id));
    m_pickQCWidget->reload_current_object();
}

// ---- display ----------------------------------------------------------------------------------

void VNSMapWidget::handleTypeChanged()
{
    if (!m_plot)
        return;
    m_combo3D->setEnabled(m_rad3D->isChecked());
    m_comboDepth->setEnabled(m_rad3D->isChecked());
    m_combo2D->setEnabled(m_rad2D->isChecked());
    m_convertButton->setEnabled(m_radTables->isChecked());
    m_comboColumn->setEnabled(m_radTables->isChecked());
    m_pixelSize->setEnabled(m_radTables->isChecked());
    reload();
}

void VNSMapWidget::reload()
{
    if (!m_plot)
        return;
    ++m_reloads;
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearRenderables_Overlay();
    auto plotCapper = m_plot->screenCapper();
    plotCapper->OutputDirectory = m_model->path_sub("ScreenCaps");
    std::string captureName;
    m_vectorLength->setEnabled(m_showHTI->isChecked());

    std::shared_ptr<Array_Float_2D> values;
    if (m_rad2D->isChecked()) {
        const std::string name = m_combo2D->currentText().toStdString();
        captureName = "TWOD_" + Tools_Strings::removeCrap_File(name);
        if (!name.empty() && m_combo2D->count() > 0)
            values = m_model->grid_get(name);
    } else if (m_rad3D->isChecked()) {
        const std::string name = m_combo3D->currentText().toStdString();
        const int k = m_comboDepth->currentIndex();
        captureName = "THREED_" + name + "_" + m_comboDepth->currentText().toStdString();
        if (!name.empty() && k >= 0) {
            auto volume = m_model->threeD_Get(name);
            if (volume && volume->plane3_prep(k))
                values = volume->m_plane3;
        }
    }
    if (values && !m_radTables->isChecked()) {
        const auto& grid = m_model->m_modelGrid;
        auto pr = std::make_shared<PR_SimpleGrid>();
        pr->m_mask = grid->arrayBool2D_get("RayPath_Coverage", false);
        pr->m_angle = grid->m_angle;
        pr->m_i0 = 0;
        pr->m_j0 = 0;
        pr->m_x0 = grid->m_originX;
        pr->m_y0 = grid->m_originY;
        pr->m_d1 = grid->nodeSpacingH();
        pr->m_d2 = grid->nodeSpacingH();
        pr->m_n1 = grid->m_nodeCountX;
        pr->m_n2 = grid->m_nodeCountY;
        pr->insertArray(values);
        m_plot->addRenderable_Base(pr, 0);
        if (m_showShots->isChecked())
            m_plot->addRenderable_Base(PR_Table::geom(m_merge->geometry_Shot()), 1);
        if (m_showStations->isChecked())
            m_plot->addRenderable_Base(PR_Table::geom(m_merge->geometry_Station()), 1);
    }
    if (m_radTables->isChecked()) {
        const QString column = m_comboColumn->currentText();
        captureName = "GEOM_" + column.toStdString();
        const int size = Tools_Qt::getIntLimits(m_pixelSize, 3, 3, 25);
        for (const auto& table : {m_model->m_stationTable, m_model->m_shotTable}) {
            auto pr = std::make_shared<PR_Table>(table);
            pr->m_colorColumn = column;
            pr->m_colorByColumn = true;
            pr->m_markerSize = size;
            m_plot->addRenderable_Base(pr, 0);
        }
    }
    plotCapper->ImageName = Tools_Strings::removeCrap_File(captureName);
    screenCapper()->ImageName = "VNS_FULLSCREEN_" + plotCapper->ImageName;

    m_plot->addRenderable_Overlay(m_cursorTrack, 0);
    if (m_line) {
        m_profileLength->setTextBlue(QString::fromStdString(formatF(m_line->m_length)));
        auto lines = std::make_shared<PR_LineCollection>();
        lines->m_lines.push_back(m_line);
        m_plot->addRenderable_Overlay(lines, 0);
        m_x1->setText(number6(m_line->m_x1));
        m_y1->setText(number6(m_line->m_y1));
        m_x2->setText(number6(m_line->m_x2));
        m_y2->setText(number6(m_line->m_y2));
    } else {
        m_profileLength->setText("");
    }
    auto polygon = m_merge->polygon_temp_get();
    if (polygon && polygon->size() >= 3)
        m_plot->addRenderable_Overlay(std::make_shared<PR_Polygon>(polygon), 0);
    m_plot->unzoom();
    loadBaseUIH();
}

void VNSMapWidget::convertToGrid()
{
    if (!m_model)
        return;
    const std::string column = m_comboColumn->currentText().toStdString();
    Errors::printLine("VNSMapWidget::convertToGrid " + column);
    m_model->grid_CreateFromTables(column, -1e15f, 1e15f);
    m_model->grid_save();
    reloadCombos();
    m_combo2D->tryToSelect(QString::fromStdString(column));
    m_rad2D->setChecked(true);
    // The type controls follow the new type; handleTypeChanged() reloads.
    handleTypeChanged();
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

void VNSMapWidget::handleUIH_MouseMove(UIH*)
{
    if (m_trackMouse && m_trackMouse->isChecked())
        vertProfile(m_uihMove->m_WorldX, m_uihMove->m_WorldY);
}

void VNSMapWidget::handleUIH_KeyClick(UIH*)
{
    if (m_uihKey->m_Key == kProfileKey)
        vertProfile(m_uihKey->m_WorldX, m_uihKey->m_WorldY);
}

// ---- drawing tools ----------------------------------------------------------------------------

void VNSMapWidget::loadBaseUIH()
{
    if (!m_plot)
        return;
    m_plot->clearUIH();
    switch (m_comboMouse ? m_comboMouse->currentIndex() : 0) {
    case 0:
        m_plot->addUIH(m_uihLine);
        break;
    case 1:
        m_plot->addUIH(m_uihPolygon);
        break;
    case 2:
        m_plot->addUIH(m_uihClick);
        break;
    default:
        break;
    }
    m_plot->addUIH(m_uihKey);
    m_plot->addUIH(m_uihMove);
}

void VNSMapWidget::handleComboUIH(int) { loadBaseUIH(); }

void VNSMapWidget::handleUIH_MouseClick(UIH*) {}

void VNSMapWidget::handleUIH_LineDrag(UIH*)
{
    auto segment = m_uihLine->line();
    if (!segment)
        return;
    if (m_uihLine->m_Dragging) {
        m_profileLength->setText(QString::fromStdString("<font color=blue>" + formatF(segment->m_length) + "</font>"));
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

void VNSMapWidget::ipc_line(double x1, double y1, double x2, double y2)
{
    if (!m_model)
        return;
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    reload();
}

void VNSMapWidget::ipc_polygon_changed(std::string merge)
{
    if (!m_model || merge != m_merge->name())
        return;
    m_merge->polygon_temp_reload();
    reload();
}

void VNSMapWidget::handleSegmentEdits()
{
    if (!m_model)
        return;
    const double x1 = Tools_Qt::getDouble(m_x1, 0);
    const double y1 = Tools_Qt::getDouble(m_y1, 0);
    const double x2 = Tools_Qt::getDouble(m_x2, 0);
    const double y2 = Tools_Qt::getDouble(m_y2, 0);
    Errors::printLine("VNSMapWidget::handleSegmentEdits " + formatF(x1) + " " + formatF(y1) + " " + formatF(x2) +
                      " " + formatF(y2));
    emit m_merge->ipc_line(x1, y1, x2, y2);
}

void VNSMapWidget::clearPolygon()
{
    if (!m_model)
        return;
    m_merge->polygon_temp_put(nullptr);
    emit m_merge->ipc_polygon_changed(m_merge->name());
    reload();
}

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

void VNSMapWidget::handleLineSegmentChanged(double x1, double y1, double x2, double y2)
{
    if (!m_model)
        return;
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    reload();
}

} // namespace Velmora
