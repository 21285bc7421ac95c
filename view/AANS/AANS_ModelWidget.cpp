#include "AANS/AANS_ModelWidget.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_Model.h"
#include "AANS/AANS_PickQCWidget.h"
#include "AANS/AANS_ProfileWidget.h"
#include "AANS/Tools_AANS.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/PR_Location_Map.h"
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
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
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
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Velmora {

namespace {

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

AANS_ModelWidget::AANS_ModelWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)), m_modelName(modelName)
{
    ElapsedTimer clock;
    Errors::printLine("AANS_ModelWidget " + m_modelName);

    if (m_merge)
        m_model = m_merge->aans_get(m_modelName, false);
    clock.milli("AANS_ModelWidget time to open model", true);

    const std::string mergeName = m_merge ? m_merge->name() : std::string();
    // Rich text: the names are escaped so that a name holding markup shows literally.
    m_title = addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_title->setTextBlue(QString::fromStdString(mergeName + " ----- AANS ------" + m_modelName).toHtmlEscaped());
    m_title->setFont(QFont("Courier"));
    Tools_Qt::fontResize(m_title, 5, false);
    if (!m_merge || !m_model) {
        // Every sub-window works on the model: without it there is nothing to build.
        addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter)
            ->setTextRed(QString::fromStdString("AANS model " + m_modelName + " could not be opened").toHtmlEscaped());
        addStretch(10);
        return;
    }

    Table::range_print(m_model->m_shotTable, m_model->m_stationTable, "AANS_Residual", "AANS_ModelWidget");
    Tools_AANS::verticalProfile_Create(m_model.get(), "H500", 100, 500);
    clock.milli("AANS_ModelWidget time to make profile", true);
    m_model->checkAllData();

    m_analysisWidget = new AANS_AnalysisWidget(m_merge, m_model);
    m_analysisWidget->addSpacing(40);
    m_analysisWidget->addPushButton("Reload all data", 0, this, SLOT(reloadCombos()));
    addWidget(m_analysisWidget, 0);
    ScreenCapper* capper = screenCapper().get();
    m_analysisWidget->addToolButton(QIcon(":Images/Camera.png"), "Screen capture - just copy to clipboard", 0, capper,
                                    SLOT(screenshot_justclip()));
    m_analysisWidget->addToolButton(QIcon(":Images/66.png"), "Screen capture - save to disk and copy to clipboard", 0,
                                    capper, SLOT(screenshot()));
    connect(m_analysisWidget, &AANS_AnalysisWidget::dataModified, this, &AANS_ModelWidget::handleDataModified);
    capper->OutputDirectory = m_merge->path_sub("ScreenCaps");
    capper->ImageName = "AANS_";

    m_tabs = new QTabWidget;
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(createLeftWidget());
    splitter->addWidget(createMiddleWidget());
    splitter->addWidget(createProfileWidget());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    splitter->setStretchFactor(2, 2);
    m_tabs->addTab(splitter, "Map");

    m_profileWidget = new AANS_ProfileWidget(m_merge, m_modelName);
    connect(m_profileWidget, &AANS_ProfileWidget::profileChanged, this, &AANS_ModelWidget::handleProfileModified);
    m_tabs->addTab(m_profileWidget, "Profile");
    m_pickQCWidget = new AANS_PickQCWidget(m_merge, m_model);
    m_tabs->addTab(m_pickQCWidget, "Pick QC");
    m_differenceWidget = new GeometryWidget_Difference("");
    m_tabs->addTab(m_differenceWidget, "Column difference");
    m_tabs->addTab(new GeometryWidget_Crossplot, "Crossplots");
    addWidget(m_tabs, 10);

    // reload() sets the type controls' enabled state itself.
    reloadCombos();
    reloadHistory();
    reload();

    connect(m_merge.get(), &Program_Merge::ipc_line, this, &AANS_ModelWidget::ipc_line);
    connect(m_merge.get(), &Program_Merge::signal_shot_moved, this, &AANS_ModelWidget::ipc_shotMoved);
    connect(m_merge.get(), &Program_Merge::signal_station_moved, this, &AANS_ModelWidget::ipc_stationMoved);
    connect(m_merge.get(), &Program_Merge::ipc_polygon_changed, this, &AANS_ModelWidget::ipc_polygon_changed);
    clock.milli("AANS_ModelWidget time to make windows", true);

    // From now on every repaint of the map hands its colours to the histogram.
    m_plot->m_painter->m_HistogramBox = m_histogram;
    m_histogram->setColorArray(m_plot->m_colorArray);
    m_histogram->m_histogram->update();
}

AANS_ModelWidget::~AANS_ModelWidget() = default;

std::shared_ptr<ScreenCapper> AANS_ModelWidget::screenCapper()
{
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// ---- layout -----------------------------------------------------------------------------------

QWidget* AANS_ModelWidget::createLeftWidget()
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

    GridLayoutGroupBox* grid = display->addGridLayoutGroupBox("Select plot", 0, 3, 3);
    m_radTables = grid->addRadioButton("Shots and stations", 0, 1, this, SLOT(handleTypeChanged()));
    m_comboColumn = grid->addLabelComboStringList("Select column", 1, this, SLOT(reload()));
    m_pixelSize = grid->addLabelLineEdit("Pixel size", "3", 2, this, SLOT(reload()));
    m_convertButton = grid->addPushButton("Convert to grid", 3, 1, this, SLOT(convertToGrid()));
    m_rad2D = grid->addRadioButton("2D array", 4, 1, this, SLOT(handleTypeChanged()));
    m_rad2D->setChecked(true);
    m_combo2D = grid->addLabelComboStringList("Select 2D array", 5, this, SLOT(reload()));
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
    display->addPushButton("Reload all combo boxes", 0, this, SLOT(reloadCombos()));

    GridLayoutGroupBox* user = display->addGridLayoutGroupBox("User controls", 0, 3, 3);
    user->addLabel("Select left mouse button", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_comboMouse = new QComboBox;
    m_comboMouse->addItems({"Drag profile line", "Define polygon", "Select location"});
    user->addWidget(m_comboMouse, 0, 1);
    connect(m_comboMouse, qOverload<int>(&QComboBox::currentIndexChanged), this, &AANS_ModelWidget::handleComboUIH);
    m_profileLength = user->addLabelColorLabel("Profile length", "", 1);
    user->addPushButton("Clear polygon", 2, 1, this, SLOT(clear_polygon()));
    display->addStretch(10);
    Tools_Qt::fontResize(display, -1, true);

    auto* history = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* description = history->addGridLayoutGroupBox("Model description", 0, 3, 3);
    const auto& grid3 = m_model->m_modelGrid;
    description->addLabelColorLabel("Horizontal node spacing (ft/m)", "", 0)->setTextBlack(number6(grid3->nodeSpacingH()));
    description->addLabelColorLabel("Vertical node spacing (ft/m)", "", 1)->setTextBlack(number6(m_model->m_nodeSpacingZ));
    description->addLabelColorLabel("Node count, inline", "", 2)->setTextBlack(QString::number(grid3->m_nodeCountX));
    description->addLabelColorLabel("Node count, crossline", "", 3)->setTextBlack(QString::number(grid3->m_nodeCountY));
    description->addLabelColorLabel("Node count, vertical", "", 4)->setTextBlack(QString::number(m_model->m_nodeCountZ));
    description->addLabelColorLabel("Approximate memory, MB", "", 5)
        ->setTextBlack(QString::number(static_cast<qlonglong>(m_model->memory() / 1000000)));
    description->addLabelColorLabel("Raypath coverage area", "", 6)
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

QWidget* AANS_ModelWidget::createMiddleWidget()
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
    connect(m_uihClick.get(), &UIH::userEvent, this, &AANS_ModelWidget::handleUIH_MouseClick);
    connect(m_uihKey.get(), &UIH::userEvent, this, &AANS_ModelWidget::handleUIH_KeyClick);
    connect(m_uihMove.get(), &UIH::userEvent, this, &AANS_ModelWidget::handleUIH_MouseMove);
    connect(m_uihPolygon.get(), &UIH::userEvent, this, &AANS_ModelWidget::handleUIH_Polygon);
    connect(m_uihLine.get(), &UIH::userEvent, this, &AANS_ModelWidget::handleUIH_LineDrag);
    loadBaseUIH();
    return m_plot;
}

QWidget* AANS_ModelWidget::createProfileWidget()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    box->setMinimumWidth(190);
    m_trackMouse = box->addCheckBox("Track mouse movement", 0, nullptr, nullptr);
    box->addSpacing(20);
    m_profilePlot = new Painter_CompositeWidget(nullptr, true, false, 9091);
    m_profilePlot->setAxisTitles("Velocity", "Elevation");
    box->addWidget(m_profilePlot, 10);
    m_profilePoints = PR_Points::instance();
    splitter->addWidget(box);
    m_histogram = new Painter_ColorHistogram_BoxWidget(nullptr);
    splitter->addWidget(m_histogram);
    return splitter;
}

// ---- reloads ----------------------------------------------------------------------------------

void AANS_ModelWidget::reloadCombos()
{
    if (!m_model)
        return;
    m_model->read_base();
    m_model->threeD_read();
    m_model->geom_reloadShotStation();

    std::vector<std::string> columns = Table::columns_intersection(m_model->m_shotTable, m_model->m_stationTable);
    std::sort(columns.begin(), columns.end());
    m_comboColumn->insertList(columns);
    std::vector<std::string> grids = m_model->grid_list();
    m_combo2D->insertList(grids);
    for (ComboStringList* combo : {m_comboElevationVolume, m_comboDepthVolume, m_comboDifferenceVolume}) {
        std::vector<std::string> volumes = m_model->threeD_List();
        combo->insertList(volumes);
    }
    for (ComboStringList* combo : {m_comboElevation, m_comboFirst, m_comboSecond}) {
        std::vector<std::string> levels = m_model->elevation_List();
        combo->insertList(levels);
    }
}

void AANS_ModelWidget::reloadAllModelData()
{
    if (!m_model)
        return;
    m_model->read_base();
    m_model->geom_reloadShotStation();
    reloadCombos();
}

void AANS_ModelWidget::handleDatabaseModified()
{
    reloadAllModelData();
    reload();
}

void AANS_ModelWidget::handleDataModified()
{
    if (!m_model)
        return;
    // The map keeps what it shows until the user reloads it.
    reloadCombos();
    m_profileWidget->reloadCombo();
    m_profileWidget->reload();
}

// The profile window's changes need nothing of this window.
void AANS_ModelWidget::handleProfileModified() {}

void AANS_ModelWidget::reloadHistory()
{
    if (!m_model)
        return;
    m_history->clear();
    for (const std::string& line : m_model->m_history)
        m_history->addItem(QString::fromStdString(line));
}

void AANS_ModelWidget::ipc_shotMoved(int64_t id)
{
    if (!m_model)
        return;
    Errors::printLine("AANS_ModelWidget::ipc_shotMoved " + std::to_string(id));
    m_pickQCWidget->reload_current_object();
}

void AANS_ModelWidget::ipc_stationMoved(int64_t id)
{
    if (!m_model)
        return;
    Errors::printLine("AANS_ModelWidget::ipc_stationMoved " + std::to_string(id));
    m_pickQCWidget->reload_current_object();
}

// ---- display ----------------------------------------------------------------------------------

void AANS_ModelWidget::enableTypeControls()
{
    m_comboDepthVolume->setEnabled(m_radDepth->isChecked());
    m_depth->setEnabled(m_radDepth->isChecked());
    m_comboElevationVolume->setEnabled(m_radElevation->isChecked());
    m_comboElevation->setEnabled(m_radElevation->isChecked());
    m_comboDifferenceVolume->setEnabled(m_radDifference->isChecked());
    m_comboFirst->setEnabled(m_radDifference->isChecked());
    m_comboSecond->setEnabled(m_radDifference->isChecked());
    m_combo2D->setEnabled(m_rad2D->isChecked());
    m_comboColumn->setEnabled(m_radTables->isChecked());
    m_pixelSize->setEnabled(m_radTables->isChecked());
    m_convertButton->setEnabled(m_radTables->isChecked());
}

void AANS_ModelWidget::handleTypeChanged()
{
    if (!m_plot || !m_model)
        return;
    enableTypeControls();
    reload();
}

void AANS_ModelWidget::reload()
{
    if (!m_plot || !m_model)
        return;
    ++m_reloads;
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearRenderables_Overlay();
    auto plotCapper = m_plot->screenCapper();
    plotCapper->OutputDirectory = m_merge->path_sub("ScreenCaps");
    enableTypeControls();

    std::string captureName;
    std::shared_ptr<Array_Float_2D> values;
    if (m_rad2D->isChecked()) {
        const std::string name = m_combo2D->currentText().toStdString();
        captureName = "TWOD_" + Tools_Strings::removeCrap_File(name);
        if (!name.empty() && m_combo2D->count() > 0)
            values = m_model->grid_get(name);
    } else if (m_radDepth->isChecked()) {
        const std::string volume = m_comboDepthVolume->currentText().toStdString();
        const double depth = Tools_Qt::getDoubleLimits(m_depth, 0, 0, 20000);
        captureName = "DEPTH_" + volume + "_" + m_depth->text().toStdString();
        if (!volume.empty()) {
            values = m_model->slice(volume, depth);
            if (values)
                values->smooth(2);
        }
    } else if (m_radElevation->isChecked()) {
        const std::string volume = m_comboElevationVolume->currentText().toStdString();
        const int k = m_comboElevation->currentIndex();
        captureName = "THREED_" + volume + "_" + m_comboElevation->currentText().toStdString();
        if (!volume.empty() && k >= 0) {
            auto array = m_model->threeD_Get(volume);
            if (array && array->plane3_prep(k))
                values = array->m_plane3;
        }
    } else if (m_radDifference->isChecked()) {
        const std::string volume = m_comboDifferenceVolume->currentText().toStdString();
        const int i = m_comboFirst->currentIndex();
        const int j = m_comboSecond->currentIndex();
        captureName = "DIFF_" + volume + "_" + m_comboFirst->currentText().toStdString() + "_MINUS_" +
                      m_comboSecond->currentText().toStdString();
        if (!volume.empty() && i >= 0 && j >= 0) {
            auto array = m_model->threeD_Get(volume);
            // The volume caches one plane: the first is copied before the second is taken.
            if (array && array->plane3_prep(i)) {
                auto first = array->m_plane3->clone();
                if (array->plane3_prep(j)) {
                    first->add(array->m_plane3, -1);
                    values = first;
                }
            }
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
    // The merge's analysis locations, whatever the display type.
    m_plot->addRenderable_Overlay(std::make_shared<PR_Location_Map>(m_merge), 0);
    plotCapper->ImageName = "AANS_" + Tools_Strings::removeCrap_File(captureName);
    screenCapper()->ImageName = "AANS_FULLSCREEN_" + plotCapper->ImageName;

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

void AANS_ModelWidget::convertToGrid()
{
    if (!m_model)
        return;
    const std::string column = m_comboColumn->currentText().toStdString();
    Errors::printLine("AANS_ModelWidget::convertToGrid " + column);
    m_model->grid_CreateFromTables(column, -1e15f, 1e15f);
    m_model->grid_save();
    reloadCombos();
    m_combo2D->tryToSelect(QString::fromStdString(column));
    m_rad2D->setChecked(true);
    handleTypeChanged();
}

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

void AANS_ModelWidget::handleUIH_MouseMove(UIH*)
{
    if (m_trackMouse && m_trackMouse->isChecked())
        vertProfile(m_uihMove->m_WorldX, m_uihMove->m_WorldY);
}

void AANS_ModelWidget::handleUIH_KeyClick(UIH*)
{
    if (m_uihKey->m_Key == kProfileKey)
        vertProfile(m_uihKey->m_WorldX, m_uihKey->m_WorldY);
}

// ---- drawing tools ----------------------------------------------------------------------------

void AANS_ModelWidget::loadBaseUIH()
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

void AANS_ModelWidget::handleComboUIH(int) { loadBaseUIH(); }

void AANS_ModelWidget::handleUIH_MouseClick(UIH*) {}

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

void AANS_ModelWidget::ipc_line(double x1, double y1, double x2, double y2)
{
    if (!m_model)
        return;
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    reload();
}

void AANS_ModelWidget::ipc_polygon_changed(std::string merge)
{
    if (!m_model || merge != m_merge->name())
        return;
    m_merge->polygon_temp_reload();
    reload();
}

void AANS_ModelWidget::handleSegmentEdits()
{
    if (!m_model)
        return;
    const double x1 = Tools_Qt::getDouble(m_x1, 0);
    const double y1 = Tools_Qt::getDouble(m_y1, 0);
    const double x2 = Tools_Qt::getDouble(m_x2, 0);
    const double y2 = Tools_Qt::getDouble(m_y2, 0);
    emit m_merge->ipc_line(x1, y1, x2, y2);
}

void AANS_ModelWidget::clear_polygon()
{
    if (!m_model)
        return;
    m_merge->polygon_temp_put(nullptr);
    emit m_merge->ipc_polygon_changed(m_merge->name());
    reload();
}

void AANS_ModelWidget::handleLineSegmentChanged(double x1, double y1, double x2, double y2)
{
    if (!m_model)
        return;
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    reload();
}

} // namespace Velmora
