/*
 * Builds a three-pane splitter around a velocity-depth plot: model selectors above a map on the
 * left, the plot in the centre, and uphole, well log and CSV tabs on the right. A map click or the
 * P key stores a position in m_selX and m_selY, then reloadAll redraws the profile plot and
 * reloadMapPlot the map. Both rebuild their plot from member state, so a handler changes that
 * state first and redraws afterwards. When both run, reloadAll goes first, because it fills the
 * m_profileMarkers points that the map shows.
 */
#include "Refraction/VerticalProfileWidget.h"

#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PR_Table.h"
#include "Graphics/PR_VerticalProfile_Location.h"
#include "Graphics/PR_WellCurve_ComputeVel.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/VerticalProfileWidget_Select.h"
#include "Refraction/VerticalProfile_Collection.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/DPM.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Shared/Utf8.h"
#include "Uphole/PR_UpholeLocation_VINT.h"
#include "Uphole/PR_UpholeSurveyLocations.h"
#include "Uphole/UpholeSurvey.h"
#include "WellLog/WellLogCurve.h"
#include "WellLog/WellLogParser.h"
#include "WellLog/WellLogSection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

// Selector rows start at grid row 1, below the header labels, so they occupy grid rows 1 to 12.
constexpr int kRows = 12;
// Cutoff on a profile's m_distance from the selected position. The test is strict, so a profile at
// exactly 2000 is left out.
constexpr double kReach = 2000;

// Formats with six significant digits, not six decimals: 1234.5678 becomes 1234.57, and 1234567
// becomes 1.23457e+06.
QString text6(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

// merge must not be null, because the map redraw at the end of construction dereferences it. It is
// moved into m_merge, so the body has to use the member and not the parameter.
VerticalProfileWidget::VerticalProfileWidget(std::shared_ptr<Program_Merge> merge)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    // The parser and the markers are created before the panes and live as long as the widget.
    // Later code refills them in place and does not replace them.
    m_lasParser = std::make_shared<WellLogParser>();
    m_profileMarkers = std::make_shared<PR_Points>();
    m_profileMarkers->m_crossMarkers = true;
    m_profileMarkers->m_markerSize = 15;
    m_profileMarkers->m_drawLines = false;
    m_profileMarkers->m_pen = PR_Pixels::pen(QColor(0, 0, 0), 2);
    // Drawn over the map, never widening its extent.
    m_profileMarkers->m_drawBase = false;
    m_profileMarkers->m_drawOverlay = true;

    // The panes appear from left to right in the order they are added. All three must exist before
    // reloadMapPlot runs, since it draws on the map from the left pane and reads the well
    // coordinates from fields in the right one.
    addWidget(createLeftWidget());
    addWidget(createCenterWidget());
    addWidget(createRightWidget());

    for (VerticalProfileWidget_Select* row : m_selectors) {
        // Each row is filled before its signal is connected, so a modified signal emitted during
        // this first fill does not reach handleProfile.
        row->reloadModels();
        connect(row, &VerticalProfileWidget_Select::modified, this, &VerticalProfileWidget::handleProfile);
    }
    reloadMapPlot();
}

VerticalProfileWidget::~VerticalProfileWidget() = default;

// ---- layout -------------------------------------------------------------------------------------

QWidget* VerticalProfileWidget::createLeftWidget()
{
    auto* left = new QSplitter(Qt::Vertical);
    left->addWidget(createLeftTopWidget());
    left->addWidget(createLeftBottomWidget());
    return left;
}

QWidget* VerticalProfileWidget::createLeftTopWidget()
{
    auto* tabs = new QTabWidget;
    auto* page = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    page->addPushButton("Reload all models and profiles", 0, this, SLOT(reloadModels()));
    GridLayoutGroupBox* box = page->addGridLayoutGroupBox("Select vertical profiles", 0, 2, 2);
    box->addLabel("Model type", 0, 1, Qt::AlignLeft);
    box->addLabel("Model name", 0, 2, Qt::AlignLeft);
    box->addLabel("Profile collection", 0, 3, Qt::AlignLeft);
    for (int row = 1; row <= kRows; ++row)
        m_selectors.push_back(new VerticalProfileWidget_Select(m_merge, box, row));
    // Only columns 2 and 3, the model name and the profile collection, share the spare width. The
    // other four have stretch 0.
    const int stretches[6] = {0, 0, 10, 10, 0, 0};
    for (int c = 0; c < 6; ++c)
        box->gridLayout()->setColumnStretch(c, stretches[c]);
    page->addStretch(10);
    Tools_Qt::fontResize(page, -1, true);
    tabs->addTab(page, "Model profiles");
    return tabs;
}

QWidget* VerticalProfileWidget::createLeftBottomWidget()
{
    auto* bottom = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutGroupBox* keys = bottom->addGridLayoutGroupBox("Hot keys, mouse controls", 0, 3, 3);
    // These rows are display text only. The keys themselves are interpreted in handleKeyClickUIH,
    // so a changed binding has to be edited in both places.
    const std::pair<const char*, const char*> rows[] = {{"P (or left-click)", "Select profile (model) display location"},
                                                        {"U", "Select uphole location"},
                                                        {"W", "Select well"}};
    int row = 0;
    for (const auto& [key, what] : rows) {
        keys->addLabel(key, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        keys->addWidget(ColorLabel::blue(what), row, 1);
        ++row;
    }
    Tools_Qt::fontResize(keys, -1, true);

    m_mapPlot = new Painter_CompositeWidget(nullptr, true, false, 1002);
    m_mapPlot->setMinimumHeight(300);
    bottom->addWidget(m_mapPlot, 10);
    // The two input handlers are created and connected once here, but attached to the map in
    // reloadMapPlot, which detaches and re-attaches them on each redraw. Creating them there
    // instead would mean repeating these connections.
    m_mapClickUIH = std::make_shared<MouseClickUIH>();
    m_mapKeyUIH = std::make_shared<KeyClickUIH>();
    connect(m_mapClickUIH.get(), &UIH::userEvent, this, &VerticalProfileWidget::handleMapClickUIH);
    connect(m_mapKeyUIH.get(), &UIH::userEvent, this, &VerticalProfileWidget::handleKeyClickUIH);
    return bottom;
}

QWidget* VerticalProfileWidget::createCenterWidget()
{
    m_profilePlot = new Painter_CompositeWidget(nullptr, false, false, 1001);
    return m_profilePlot;
}

QWidget* VerticalProfileWidget::createRightWidget()
{
    auto* tabs = new QTabWidget;

    auto* uphole = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_upholeSelect = new UpholeSelectionWidget("Select uphole survey collection");
    connect(m_upholeSelect, &UpholeSelectionWidget::upholeChanged, this, &VerticalProfileWidget::upholeChanged);
    uphole->addWidget(m_upholeSelect, 0);
    // The checkbox runs the same slot as a change of survey, so ticking it loads the collection
    // and clearing it drops the collection.
    m_showUphole = uphole->addCheckBox("Show uphole collection", 0, this, SLOT(upholeChanged()));
    ColorLabel* selected = ColorLabel::blue("Selected uphole (V_INT is computed)");
    selected->setAlignment(Qt::AlignCenter);
    uphole->addWidget(selected, 0);
    m_upholeTable = new SimpleTableWidget;
    uphole->addWidget(m_upholeTable, 10);
    tabs->addTab(uphole, "Uphole survey");

    auto* well = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* wellGrid = well->addGridLayoutWidget(0, 3, 3);
    m_lasFile = new FileSelectorWidget_Grid(wellGrid, 0, "LAS file", true);
    // Reparenting makes this widget the Qt owner of the selector, which is then destroyed along
    // with it.
    m_lasFile->setParent(this);
    connect(m_lasFile, &FileSelectorWidget_Grid::valueChanged, this, &VerticalProfileWidget::handleLASChanged);
    // The coordinates affect just the well symbol on the map, so they redraw the map, while the
    // curve settings below redraw the profile plot. SLOT names are matched as text at run time, so
    // renaming a slot without changing these strings still compiles but breaks the connection.
    m_wellEasting = wellGrid->addLabelLineEdit("Easting", "1114779", 1, this, SLOT(reloadMapPlot()));
    m_wellNorthing = wellGrid->addLabelLineEdit("Northing", "717058", 2, this, SLOT(reloadMapPlot()));
    m_sonicCombo = wellGrid->addLabelComboStringList("Select sonic curve", 3, this, SLOT(reloadAll()));
    m_computeVel = wellGrid->addCheckBox("Compute and display velocity using sonic", 4, 1, this, SLOT(reloadAll()));
    m_scalarEdit = wellGrid->addLabelLineEdit("V = Scalar/Sonic, Scalar = ", "1000000.0", 5, this, SLOT(reloadAll()));
    m_smoothEdit = wellGrid->addLabelLineEdit("Curve smoothing", "2", 6, this, SLOT(reloadAll()));
    m_thicknessEdit = wellGrid->addLabelLineEdit("Line thickness", "1", 7, this, SLOT(reloadAll()));
    m_lineColour = new ColorPicker(QColor(0, 0, 0));
    connect(m_lineColour, SIGNAL(colorChanged()), this, SLOT(reloadAll()));
    wellGrid->addLabelWidget("Line color", m_lineColour, 8);
    well->addWidget(ColorLabel::blue("Curve descriptions"), 0);
    m_curveInfo = new SimpleTableWidget;
    m_curveInfo->setMinimumHeight(150);
    well->addWidget(m_curveInfo, 10);
    well->addWidget(ColorLabel::blue("Well information"), 0);
    m_wellInfo = new SimpleTableWidget;
    m_wellInfo->setMinimumHeight(150);
    well->addWidget(m_wellInfo, 10);
    Tools_Qt::fontResize(well, -1, true);
    tabs->addTab(well, "Well log display");

    auto* csv = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* csvGrid = csv->addGridLayoutWidget(0, 3, 3);
    m_csvFile = new FileSelectorWidget_Grid(csvGrid, 0, "CSV file", true);
    m_csvFile->setParent(this);
    connect(m_csvFile, &FileSelectorWidget_Grid::valueChanged, this, &VerticalProfileWidget::csv_load_file);
    m_showCSV = csvGrid->addCheckBox("Show CSV", 1, 1, this, SLOT(reloadAll()));
    m_csvEasting = csvGrid->addLabelLineEdit("Easting", "0", 2, this, SLOT(reloadMapPlot()));
    m_csvNorthing = csvGrid->addLabelLineEdit("Northing", "0", 3, this, SLOT(reloadMapPlot()));
    m_csvTableWidget = new SimpleTableWidget;
    m_csvTableWidget->setMinimumHeight(150);
    csv->addWidget(m_csvTableWidget, 10);
    Tools_Qt::fontResize(csv, -1, true);
    tabs->addTab(csv, "CSV");
    return tabs;
}

// ---- the profile plot ---------------------------------------------------------------------------

void VerticalProfileWidget::handleProfile()
{
    reloadAll();
}

void VerticalProfileWidget::reloadModels()
{
    // The rows refresh their model lists before the single redraw below, which then reads the
    // collections they hold at that point.
    for (VerticalProfileWidget_Select* row : m_selectors)
        row->reloadModels();
    reloadAll();
}

// Rebuilds the profile plot from the current selection, checkboxes and loaded data. Besides
// drawing, it moves m_selX and m_selY onto a found profile and refills m_profileMarkers, so a
// caller that also redraws the map must do that afterwards.
void VerticalProfileWidget::reloadAll()
{
    m_profilePlot->m_painter->clearRenderables_Base();
    m_profilePlot->clearRenderables_Overlay();
    auto bounds = std::make_shared<Bounds>();
    m_profilePlot->setAxisTitles("Velocity", "Depth");
    m_profilePlot->addRenderable_Overlay(std::make_shared<PR_AxisLines>(true, true), 1);

    // Has to follow the clearing above, because it adds its curve straight to the base layer of
    // the same plot.
    well_loadComputedCurve();

    if (m_uphole && m_showUphole->isChecked() && m_uphole->selected()) {
        auto location = std::make_shared<PR_UpholeLocation_VINT>();
        location->m_location = m_uphole->selected();
        m_profilePlot->addRenderable_Base(location, 1000);
    }

    // A CSV line needs at least three rows and two columns; smaller tables are skipped without a
    // message.
    if (m_showCSV->isChecked() && m_csvTable && m_csvTable->row_count() > 2 && m_csvTable->column_count() >= 2) {
        auto line = std::make_shared<PR_Points>();
        line->m_drawMarkers = false;
        line->m_drawLines = true;
        line->m_pen = PR_Pixels::pen(QColor(0, 0, 0), 2);
        // Column 0 is the depth and column 1 the velocity, swapped here because velocity runs
        // along x. A row holding 100 and 5000 is plotted at x = 5000, y = 100.
        for (uint64_t r = 0; r < m_csvTable->row_count(); ++r)
            line->m_points.emplace_back(m_csvTable->getDouble(r, 1), m_csvTable->getDouble(r, 0));
        m_profilePlot->addRenderable_Base(line, 1);
    }

    m_profileMarkers->m_points.clear();
    for (VerticalProfileWidget_Select* row : m_selectors) {
        // NaN in either coordinate means that no map position has been chosen, and then no row
        // draws a profile.
        if (!row->m_on->isChecked() || !row->m_collection || std::isnan(m_selX) || std::isnan(m_selY))
            continue;
        std::shared_ptr<VerticalProfile_Location> location = row->m_collection->nearest(m_selX, m_selY);
        // Written as a negated less-than so that a NaN distance is rejected too; a plain >= test
        // would let it through.
        if (!location || !(location->m_distance < kReach))
            continue;
        // True for the first row that finds a profile, so the marker list holds at most one point.
        // With a click at (1000, 1000) and that profile at (1100, 1000), later rows search from
        // (1100, 1000). The snapped position stays in the members, so the next reloadAll starts
        // from it as well.
        if (m_profileMarkers->m_points.empty()) {
            // Later rows search from the profile the first one found.
            m_selX = location->m_x;
            m_selY = location->m_y;
            m_profileMarkers->m_points.emplace_back(location->m_x, location->m_y);
        }
        location->range_vert(bounds, true);
        auto profile = std::make_shared<PR_VerticalProfile_Location>();
        profile->m_location = location;
        profile->m_valueArray = "Velocity";
        profile->m_elevationAxis = false;
        profile->m_color = row->m_colour->m_color;
        profile->m_width = Tools_Qt::getIntLimits(row->m_widthEdit, 1, 1, 20);
        m_profilePlot->addRenderable_Base(profile, 1);
    }

    // The bounds serve only as a flag here; their values are not passed to the plot. When they are
    // not valid, the scale and zoom are left as they were, even if an uphole, CSV or well curve
    // was added.
    if (bounds->m_valid) {
        m_profilePlot->setScaleMethod(2);
        m_profilePlot->unzoom();
    }
    m_profilePlot->update();
}

// Adds the velocity curve derived from the chosen sonic log, or nothing unless a valid LAS file
// with curves is loaded, the checkbox is ticked and the combo has entries. By the formula in the
// scalar field's label, scalar 1000000 and a sonic value of 100 give a velocity of 10000.
void VerticalProfileWidget::well_loadComputedCurve()
{
    if (!m_lasParser || !m_lasParser->Valid || m_lasParser->Curves.empty() || !m_computeVel->isChecked() ||
        m_sonicCombo->count() == 0)
        return;
    const double scalar = Tools_Qt::getDoubleLimits(m_scalarEdit, 1000000, 0.001, 1e20);
    const int smoothing = Tools_Qt::getIntLimits(m_smoothEdit, 0, 0, 500);
    // The curve is identified by the combo's text, which well_reloadInfo fills from the parser's
    // curve names.
    auto curve = std::make_shared<PR_WellCurve_ComputeVel>(m_lasParser, Utf8::toStd(m_sonicCombo->currentText()),
                                                           scalar, smoothing);
    curve->m_penWidth = Tools_Qt::getIntLimits(m_thicknessEdit, 1, 1, 5);
    curve->m_color = m_lineColour->m_color;
    // The curve reports through m_ok whether it can be used; otherwise it is dropped and the rest
    // of the plot is still drawn.
    if (curve->m_ok)
        m_profilePlot->addRenderable_Base(curve, 1000);
}

// ---- the map ------------------------------------------------------------------------------------

void VerticalProfileWidget::reloadMapPlot()
{
    m_mapPlot->clearUIH();
    m_mapPlot->m_painter->clearRenderables_Base();
    m_mapPlot->clearRenderables_Overlay();
    // Shot and station positions go in the base layer as small grey points, a backdrop for the
    // coloured symbols above them.
    for (const auto& table : {m_merge->geometry_Shot(), m_merge->geometry_Station()}) {
        auto points = std::make_shared<PR_Table>(table);
        points->m_colorByColumn = false;
        points->m_color = QColor(188, 188, 188);
        points->m_markerSize = 3;
        points->m_xColumn = "Easting";
        points->m_yColumn = "Northing";
        m_mapPlot->addRenderable_Base(points, 1000);
    }
    if (m_uphole) {
        auto locations = std::make_shared<PR_UpholeSurveyLocations>();
        locations->m_survey = m_uphole;
        m_mapPlot->addRenderable_Base(locations, 1000);
    }

    const double x = Tools_Qt::getDoubleLimits(m_wellEasting, 0, -1e20, 1e20);
    const double y = Tools_Qt::getDoubleLimits(m_wellNorthing, 0, -1e20, 1e20);
    auto well = std::make_shared<PR_Points>();
    // Overlay only, like the profile markers, so a well far from the survey, or one left at (0,
    // 0), does not stretch the map.
    well->m_drawBase = false;
    well->m_drawOverlay = true;
    well->m_drawLines = false;
    well->m_markerSize = 13;
    well->m_markerColor = QColor(255, 0, 0);
    well->m_pen = PR_Pixels::pen(QColor(255, 0, 0), 1);
    well->m_points.emplace_back(x, y);
    std::cout << "VerticalProfileWidget::reloadMapPlot() " << " " << x << " " << y << std::endl;
    m_mapPlot->addRenderable_Overlay(well, 1000);
    // This is the shared marker object that reloadAll refills, so the map shows the position found
    // by the latest profile redraw.
    if (!m_profileMarkers->m_points.empty())
        m_mapPlot->addRenderable_Overlay(m_profileMarkers, 1000);

    m_mapPlot->setScaleMethod(0);
    m_mapPlot->unzoom();
    // Needed on each redraw because clearUIH at the top removed both handlers; without it the map
    // would stop responding after the first reload.
    m_mapPlot->addUIH(m_mapClickUIH);
    m_mapPlot->addUIH(m_mapKeyUIH);
    m_mapPlot->update();
}

void VerticalProfileWidget::handleMapClickUIH(UIH*)
{
    // The handler reports presses of every button but the right one.
    handleMapClick(m_mapClickUIH->m_WorldX, m_mapClickUIH->m_WorldY);
}

void VerticalProfileWidget::handleKeyClickUIH(UIH*)
{
    const int key = m_mapKeyUIH->m_Key;
    if (key == Qt::Key_P) {
        // P takes the same path as a mouse click, using the world position stored in the key
        // handler.
        handleMapClick(m_mapKeyUIH->m_WorldX, m_mapKeyUIH->m_WorldY);
    } else if (key == Qt::Key_U && m_uphole) {
        // U changes the uphole selection alone and leaves m_selX and m_selY, so the model profiles
        // stay where they are. Without a loaded collection the key does nothing.
        uphole_tryToSelect(m_mapKeyUIH->m_WorldX, m_mapKeyUIH->m_WorldY);
        reloadAll();
        reloadMapPlot();
    }
}

// Common path for the mouse and the P key. The position and the uphole selection are set before
// reloadAll, which reads both, and the map comes last to pick up the new marker.
void VerticalProfileWidget::handleMapClick(double x, double y)
{
    m_selX = x;
    m_selY = y;
    // The result is ignored because having no uphole collection is normal here; the model profiles
    // are still updated.
    uphole_tryToSelect(x, y);
    reloadAll();
    reloadMapPlot();
}

// ---- uphole survey ------------------------------------------------------------------------------

bool VerticalProfileWidget::uphole_tryToSelect(double x, double y)
{
    if (!m_uphole)
        return false;
    m_uphole->selectLocation(x, y);
    reloadUpholeDataTable();
    return true;
}

void VerticalProfileWidget::upholeChanged()
{
    std::cout << "VerticalProfileWidget::upholeChanged()  entr " << std::endl;
    // The old collection is dropped first, so an unticked box or a survey that does not exist
    // leaves none selected. The table is refreshed while m_uphole is null and therefore goes
    // blank, until uphole_tryToSelect fills it.
    m_uphole.reset();
    reloadUpholeDataTable();
    if (m_showUphole->isChecked()) {
        const std::string root = Utf8::toStd(m_upholeSelect->m_root->currentText());
        const std::string survey = Utf8::toStd(m_upholeSelect->m_surveys->currentText());
        if (DPM::uphole_exists(root, survey))
            m_uphole = DPM::uphole_get(root, survey);
        else
            std::cout << "VerticalProfileWidget::upholeChanged() not exist " << "  " << survey << "  " << root
                      << std::endl;
    } else {
        std::cout << "VerticalProfileWidget::upholeChanged() isChecked == false " << std::endl;
    }
    reloadMapPlot();
}

void VerticalProfileWidget::reloadUpholeDataTable()
{
    // A new table replaces the old one on each call, so with no collection or no selected location
    // the widget receives an empty table and no stale rows remain.
    auto table = std::make_shared<Table>("Uphole");
    std::shared_ptr<UpholeSurvey_Location> location = m_uphole ? m_uphole->selected() : nullptr;
    if (location) {
        // The columns are text so that the cells show the rounded strings from text6 and not raw
        // doubles.
        const int64_t depth = table->column_index("Depth", DataType::Text);
        const int64_t time = table->column_index("Time", DataType::Text);
        const int64_t vint = table->column_index("V_Int", DataType::Text);
        for (int i = 0; i < location->count(); ++i) {
            const int64_t r = table->row_add();
            table->putString(size_t(r), size_t(depth), Utf8::toStd(text6(location->depth(i))));
            table->putString(size_t(r), size_t(time), Utf8::toStd(text6(location->time_corrected(i))));
            table->putString(size_t(r), size_t(vint), Utf8::toStd(text6(location->v_int(i))));
        }
    }
    m_upholeTable->setTable(table, true, true);
}

// ---- LAS well file ------------------------------------------------------------------------------

void VerticalProfileWidget::handleLASChanged()
{
    // The file name goes to the parser first, because well_reloadInfo reads the parser's curves
    // and sections.
    m_lasParser->setFileName(Utf8::toStd(m_lasFile->m_edit->text()));
    well_reloadInfo();
    reloadMapPlot();
}

void VerticalProfileWidget::well_reloadInfo()
{
    // Both tables are blanked up front, so a file lacking one of the sections does not keep
    // showing the previous file's values.
    m_wellInfo->setTable(std::make_shared<Table>("Well"), true, true);
    m_curveInfo->setTable(std::make_shared<Table>("Curves"), true, true);
    std::vector<std::string> names;
    for (const auto& curve : m_lasParser->Curves)
        if (curve)
            names.push_back(curve->Name);
    m_sonicCombo->insertList(names);
    // In the LAS format ~W is the well information section and ~C the curve information section.
    // Each is checked for before it is fetched, as either may be absent.
    if (m_lasParser->section_exists("~W"))
        m_wellInfo->setTable(m_lasParser->section_get("~W")->parameterTable("Well information"), true, true);
    if (m_lasParser->section_exists("~C"))
        m_curveInfo->setTable(m_lasParser->section_get("~C")->parameterTable("Curve descriptions"), true, true);
}

// ---- CSV profile --------------------------------------------------------------------------------

void VerticalProfileWidget::csv_load_file()
{
    std::vector<std::string> lines;
    // Cleared before reading, so an unreadable or empty file leaves m_csvTable null. The table
    // widget then gets an empty placeholder, and reloadAll draws no CSV line.
    m_csvTable.reset();
    if (QuandorFileSystem::singleton().ascii_read(Utf8::toStd(m_csvFile->m_edit->text()), lines, false) &&
        !lines.empty())
        m_csvTable = std::make_shared<Table>("CSV", lines, false, false);
    m_csvTableWidget->setTable(m_csvTable ? m_csvTable : std::make_shared<Table>("CSV"), true, true);
    reloadMapPlot();
}

} // namespace Velmora
