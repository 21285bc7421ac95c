/*
 * Builds and drives a map window for a model: a map in the middle, a velocity profile and colour
 * histogram beside it, and tabs of controls. Derived windows assemble it from the building methods
 * and supply the model, the controls and the volume data through hooks. Most changes of display
 * type, line or polygon end in reload(), which clears the plot and rebuilds it from the controls
 * and the shared state. Mouse and key handlers feed the profile, while lines and polygons are
 * exchanged with other windows through the merge's signals. The building methods must run before
 * the parts they create are used.
 */
#include "Shared/TomoMapWidget.h"

#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PR_Polygon.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_ColorHistogram_Widget.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ColorLabel.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/ModelEditSave.h"
#include "Shared/TomoAnalysisWidget.h"
#include "Shared/TomoPickQCWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QListWidget>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace Velmora {

namespace {

// The key code of the S key, which draws the vertical profile at the cursor.
constexpr int kProfileKey = 83;

} // namespace

// Six significant digits, not six decimals: 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
QString TomoMapWidget::number6(double v) { return QString::number(v, 'g', 6); }

std::string TomoMapWidget::formatF(double v)
{
    char text[64];
    // Six decimals: 1234.5 gives "1234.500000". snprintf() is bounded by the buffer, so a number
    // with an extremely long text is cut off instead of overrunning it.
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

// Stores the names and builds nothing, so the plot and the controls stay unset until the building
// methods are called.
TomoMapWidget::TomoMapWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName,
                             const std::string& className)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)), m_modelName(modelName), m_className(className)
{
}

TomoMapWidget::~TomoMapWidget() = default;

// Made on first use and then kept, so the capture buttons and reload(), which sets the image name,
// work on the same object.
std::shared_ptr<ScreenCapper> TomoMapWidget::screenCapper()
{
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// ---- building ---------------------------------------------------------------------------------

void TomoMapWidget::addTitle(const std::string& kind)
{
    const std::string mergeName = m_merge ? m_merge->name() : std::string();
    // Rich text: the names are escaped so that a name holding markup shows literally.
    m_title = addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_title->setTextBlue(
        Utf8::toQt(mergeName + " ----- " + kind + " ------" + m_modelName).toHtmlEscaped());
    m_title->setFont(QFont("Courier"));
    Tools_Qt::fontResize(m_title, 5, false);
}

void TomoMapWidget::followModelWork()
{
    // A work on the model (an import, an edit, a reload) from this window or another greys this one.
    connect(&ModelWork::singleton(), &ModelWork::changed, this, &TomoMapWidget::handleModelWork);
    connect(&ModelWork::singleton(), &ModelWork::modelRead, this, &TomoMapWidget::handleModelRead);
    // A work may have begun before this window connected, and its signal would then have been
    // missed, so the state is asked for once. The tabs must exist by now, because
    // handleModelWork() uses them as soon as there is a model and an analysis row.
    if (const auto model = baseModel())
        handleModelWork(Utf8::toQt(model->m_path));
}

void TomoMapWidget::handleModelWork(const QString& folder)
{
    const auto model = baseModel();
    TomoAnalysisWidget* row = analysisRow();
    // The signal is shared by the windows of all models, so one about another folder is ignored
    // here.
    if (!model || !row || Utf8::toStd(folder) != model->m_path)
        return;
    // The signal says that something changed, not what. The present state is asked for, and an
    // empty text means that no work is running, which frees the controls again.
    const QString work = ModelWork::running(model->m_path);
    // The window's controls, not the window itself: WorkerRun greys and frees the window for
    // this window's own workers.
    row->setEnabled(work.isEmpty());
    m_tabs->setEnabled(work.isEmpty());
    row->showWaiting(work);
}

void TomoMapWidget::addUnopenedNotice(const std::string& kind)
{
    // Every sub-window works on the model: without it there is nothing to build.
    addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter)
        ->setTextRed(Utf8::toQt(kind + " model " + m_modelName + " could not be opened").toHtmlEscaped());
    addStretch(10);
}

QWidget* TomoMapWidget::readingPanel(const QString& text)
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    auto* bar = new QProgressBar;
    // A range of 0 to 1 at value 0 draws an empty bar with its text. A range of 0 to 0 would make
    // it a busy bar.
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->setFormat(text);
    bar->setTextVisible(true);
    layout->addWidget(bar);
    layout->addStretch(10);
    // The panel has no parent yet, so the caller has to place it in a layout or tab, or delete it.
    // The bar goes with the panel.
    return panel;
}

void TomoMapWidget::addCaptureButtons(BoxLayoutWidget* row)
{
    // The buttons hold a plain pointer as their receiver. The shared pointer in the member keeps
    // the object alive for them.
    ScreenCapper* capper = screenCapper().get();
    row->addToolButton(QIcon(":Images/Camera.png"), "Screen capture - just copy to clipboard", 0, capper,
                       SLOT(screenshot_justclip()));
    row->addToolButton(QIcon(":Images/66.png"), "Screen capture - save to disk and copy to clipboard", 0, capper,
                       SLOT(screenshot()));
}

void TomoMapWidget::addMapTab(QWidget* controls, bool trackProfile, int profileSpacing, bool profileColourBar)
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(controls);
    splitter->addWidget(createMiddleWidget());
    splitter->addWidget(createProfileWidget(trackProfile, profileSpacing, profileColourBar));
    // The indexes follow the order in which the widgets were added. Extra width goes mostly to the
    // map, some to the profile and none to the controls.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    splitter->setStretchFactor(2, 2);
    m_tabs->addTab(splitter, "Map");
}

void TomoMapWidget::addTrackRows(BoxLayoutWidget* display)
{
    auto* trackRow = display->addHorizontalBoxLayoutWidget(0, 0, 3);
    m_trackCursor = trackRow->addCheckBox("Track mouse cursor", 0, nullptr, nullptr);
    m_trackZoom = trackRow->addCheckBox("Track shared zoom", 0, nullptr, nullptr);
    m_trackCursor->setChecked(true);
    m_trackZoom->setChecked(true);
    trackRow->addStretch(10);
    auto* showRow = display->addHorizontalBoxLayoutWidget(0, 0, 3);
    // These two boxes start unticked and redraw the map when used, while the tracking boxes above
    // have no slot. reload() returns early while there is no plot, so a signal during building
    // does no harm.
    m_showShots = showRow->addCheckBox("Show shots", 0, this, SLOT(reload()));
    m_showStations = showRow->addCheckBox("Show stations", 0, this, SLOT(reload()));
    showRow->addStretch(10);
}

void TomoMapWidget::addMouseModeRow(GridLayoutGroupBox* user)
{
    user->addLabel("Select left mouse button", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_comboMouse = new QComboBox;
    // The order must match the cases in loadBaseUIH(): index 0 drags the line, 1 draws the polygon
    // and 2 takes a click.
    m_comboMouse->addItems({"Drag profile line", "Define polygon", "Select location"});
    user->addWidget(m_comboMouse, 0, 1);
    // Connected after the items are added, because filling an empty combo box changes its current
    // index and would otherwise call the handler during building.
    connect(m_comboMouse, qOverload<int>(&QComboBox::currentIndexChanged), this, &TomoMapWidget::handleComboUIH);
}

// The description rows are fixed when the tabs are made, while the history list starts empty and
// is filled by reloadHistory().
QWidget* TomoMapWidget::createControlTabs(QWidget* display, const std::vector<std::pair<QString, QString>>& description)
{
    auto* tabs = new QTabWidget;

    auto* history = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* box = history->addGridLayoutGroupBox("Model description", 0, 3, 3);
    for (size_t row = 0; row < description.size(); ++row)
        box->addLabelColorLabel(description[row].first, "", static_cast<int>(row))->setTextBlack(description[row].second);
    history->addPushButton("Reload history", 0, this, SLOT(reloadHistory()));
    m_history = new QListWidget;
    history->addWidget(m_history, 10);
    Tools_Qt::fontResize(history, -1, true);

    auto* lineTab = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* edits = lineTab->addGridLayoutWidget(0, 3, 3);
    // All four fields share one slot, which reads the four values together, so changing one
    // coordinate sends the whole segment.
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

QWidget* TomoMapWidget::createMiddleWidget()
{
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 1);
    m_plot->setScaleMethod(0);
    m_cursorTrack = std::make_shared<PR_CursorTrack>();

    // The tools are held in members and made once. Changing the mouse mode takes them out of the
    // plot or puts them back without making them or their connections again.
    m_uihClick = std::make_shared<MouseClickUIH>();
    m_uihKey = std::make_shared<KeyClickUIH>();
    m_uihMove = std::make_shared<MouseMoveUIH>();
    m_uihPolygon = std::make_shared<PolyLineUIH>();
    m_uihPolygon->m_Closed = true;
    m_uihLine = std::make_shared<LineDragUIH>();
    connect(m_uihClick.get(), &UIH::userEvent, this, &TomoMapWidget::handleUIH_MouseClick);
    connect(m_uihKey.get(), &UIH::userEvent, this, &TomoMapWidget::handleUIH_KeyClick);
    connect(m_uihMove.get(), &UIH::userEvent, this, &TomoMapWidget::handleUIH_MouseMove);
    connect(m_uihPolygon.get(), &UIH::userEvent, this, &TomoMapWidget::handleUIH_Polygon);
    connect(m_uihLine.get(), &UIH::userEvent, this, &TomoMapWidget::handleUIH_LineDrag);
    // Comes last, since it installs the tools made above. If the mode box has not been built yet,
    // the line tool is chosen.
    loadBaseUIH();
    return m_plot;
}

QWidget* TomoMapWidget::createProfileWidget(bool trackProfile, int spacing, bool colourBar)
{
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    box->setMinimumWidth(190);
    // Made after the map and its move handler when addMapTab() builds the window, which is why
    // that handler tests this pointer for null.
    m_trackMouse = box->addCheckBox("Track mouse movement", 0, nullptr, nullptr);
    m_trackMouse->setChecked(trackProfile);
    if (spacing > 0)
        box->addSpacing(spacing);
    m_profilePlot = new Painter_CompositeWidget(nullptr, colourBar, false, 9091);
    m_profilePlot->setAxisTitles("Velocity", "Elevation");
    box->addWidget(m_profilePlot, 10);
    m_profilePoints = PR_Points::instance();
    splitter->addWidget(box);
    m_histogram = new Painter_ColorHistogram_BoxWidget(nullptr);
    splitter->addWidget(m_histogram);
    return splitter;
}

// Needs both the map and the histogram, so call it after addMapTab(). Both then use one colour
// array: what the map counts is what the histogram draws.
void TomoMapWidget::attachHistogram()
{
    m_plot->m_painter->m_HistogramBox = m_histogram;
    m_histogram->setColorArray(m_plot->m_colorArray);
    m_histogram->m_histogram->update();
}

// ---- reloads ----------------------------------------------------------------------------------

void TomoMapWidget::reloadHistory()
{
    auto model = baseModel();
    if (!model)
        return;
    // Cleared first so that a second reload does not list the entries twice. The lines come from
    // the model in memory, so nothing is read from disk here.
    m_history->clear();
    m_history->addItems(Utf8::toQt(model->m_history));
}

void TomoMapWidget::ipc_shotMoved(int64_t id)
{
    if (!baseModel())
        return;
    Errors::printLine(m_className + "::ipc_shotMoved " + std::to_string(id));
    // The id goes to the log alone; the pick window reloads whatever object it currently shows.
    pickWindow()->reload_current_object();
}

void TomoMapWidget::ipc_stationMoved(int64_t id)
{
    if (!baseModel())
        return;
    Errors::printLine(m_className + "::ipc_stationMoved " + std::to_string(id));
    pickWindow()->reload_current_object();
}

// ---- display ----------------------------------------------------------------------------------

void TomoMapWidget::enableTypeControls()
{
    // The derived window sets its own volume controls first. The rest follow the radio buttons, so
    // the column, pixel size and convert controls can be used for the table display alone.
    enableVolumeControls();
    m_combo2D->setEnabled(m_rad2D->isChecked());
    m_comboColumn->setEnabled(m_radTables->isChecked());
    m_pixelSize->setEnabled(m_radTables->isChecked());
    m_convertButton->setEnabled(m_radTables->isChecked());
}

void TomoMapWidget::handleTypeChanged()
{
    // The type buttons can signal while the window is still being built or when no model was
    // opened.
    if (!m_plot || !baseModel())
        return;
    enableTypeControls();
    reload();
}

// Redraws the whole map from scratch: base layers first, then the capture names, then the
// overlays. The order matters, since the layers depend on the controls refreshed at the start, and
// the names on the type chosen along the way. The zoom is reset at the end, so do not call this
// where the user's view has to be kept.
void TomoMapWidget::reload()
{
    auto model = baseModel();
    if (!m_plot || !model)
        return;
    ++m_reloads;
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearRenderables_Overlay();
    auto plotCapper = m_plot->screenCapper();
    plotCapper->OutputDirectory = mapCaptureFolder();
    reloadControls();

    std::string captureName;
    std::shared_ptr<Array_Float_2D> values;
    if (m_rad2D->isChecked()) {
        const std::string name = Utf8::toStd(m_combo2D->currentText());
        captureName = "TWOD_" + Tools_Strings::removeCrap_File(name);
        // With no grid to choose, `values` stays null and no grid layer is drawn, but the overlays
        // further down still are.
        if (!name.empty() && m_combo2D->count() > 0)
            values = model->grid_get(name);
    } else {
        // This branch is also taken for the table display, which is why the next test excludes
        // that type before drawing a grid.
        values = volumeValues(captureName);
    }
    if (values && !m_radTables->isChecked()) {
        const auto& grid = model->m_modelGrid;
        auto pr = std::make_shared<PR_SimpleGrid>();
        // The coverage array is handed over as the layer's mask, separate from the values being
        // shown.
        pr->m_mask = grid->arrayBool2D_get("RayPath_Coverage", false);
        pr->m_angle = grid->m_angle;
        pr->m_i0 = 0;
        pr->m_j0 = 0;
        pr->m_x0 = grid->m_originX;
        pr->m_y0 = grid->m_originY;
        // One horizontal spacing serves both directions, so the cells are square.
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
        // Has to follow the adding of the layers, because the colour bounds are computed from what
        // the painter holds.
        primeHistogramLabel(*pr);
    }
    if (m_radTables->isChecked()) {
        const QString column = m_comboColumn->currentText();
        captureName = "GEOM_" + Utf8::toStd(column);
        const int size = Tools_Qt::getIntLimits(m_pixelSize, 3, 3, 25);
        // Stations and shots are coloured by the same column and drawn at the same size, so their
        // markers can be compared directly.
        for (const auto& table : {model->m_stationTable, model->m_shotTable}) {
            auto pr = std::make_shared<PR_Table>(table);
            pr->m_colorColumn = column;
            pr->m_colorByColumn = true;
            pr->m_markerSize = size;
            m_plot->addRenderable_Base(pr, 0);
        }
    }
    addMapOverlays();
    // For the column "Elev" the middle part is "GEOM_Elev". The map's image name is the map prefix
    // plus that, and the window's image name puts its own prefix in front of the result.
    plotCapper->ImageName = m_mapCapturePrefix + Tools_Strings::removeCrap_File(captureName);
    screenCapper()->ImageName = m_windowCapturePrefix + plotCapper->ImageName;

    // The overlays were cleared at the start, so the one lasting cursor object has to be added
    // again on each reload.
    m_plot->addRenderable_Overlay(m_cursorTrack, 0);
    if (m_line) {
        // The length and the four fields are written from the line itself, so they agree with what
        // is drawn even if the line came from another window. Without a line the length is cleared
        // and the fields keep their text.
        m_profileLength->setTextBlue(Utf8::toQt(formatF(m_line->m_length)));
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
    // Fewer than three points enclose no area, so such a polygon is not drawn.
    if (polygon && polygon->size() >= 3)
        m_plot->addRenderable_Overlay(std::make_shared<PR_Polygon>(polygon), 0);
    m_plot->unzoom();
    loadBaseUIH();
}

void TomoMapWidget::primeHistogramLabel(PR_SimpleGrid& layer)
{
    // The label's width moves the splitter beside the map, and the histogram's paint sets it
    // after the map has painted: counted here as the map's next paint counts them, the
    // label has its text first, so that the map is laid out once and draws its layer once.
    if (!m_histogram || !m_histogram->m_histogram->m_colorArray || !m_plot->m_colorArray)
        return;
    // Bounds come first, because they decide which colour a value falls into. The old counts are
    // then cleared, so that the layer is not added to the previous one, and the label is updated
    // from the new counts.
    m_plot->m_painter->m_ImageWrapper->computeColorBounds();
    m_plot->m_colorArray->histogram_clear("TomoMapWidget::primeHistogramLabel", false);
    layer.countColors(*m_plot->m_colorArray);
    m_histogram->m_histogram->updateLabel();
}

void TomoMapWidget::convertToGrid()
{
    auto model = baseModel();
    if (!model)
        return;
    const std::string column = Utf8::toStd(m_comboColumn->currentText());
    Errors::printLine(m_className + "::convertToGrid " + column);
    // Creating the grid and saving it form one edit. If it is refused, the model in memory may
    // already hold the new grid, so all model data is reloaded to drop it.
    if (!ModelEditSave::save(this, *model, [&] {
            model->grid_CreateFromTables(column, -1e15f, 1e15f);
            model->grid_save();
        })) {
        reloadAllModelData();
        return;
    }
    // The new grid has to be in the list before it can be selected, and it has to be selected
    // before the switch to the 2D type, because reload() draws the list's current entry.
    reloadCombos();
    m_combo2D->tryToSelect(Utf8::toQt(column));
    m_rad2D->setChecked(true);
    // The type controls follow the new type; handleTypeChanged() reloads.
    handleTypeChanged();
}

void TomoMapWidget::handleUIH_MouseMove(UIH*)
{
    // Each mouse move draws a profile while the box is ticked. With the box off, the key handler
    // below still gives one on demand at the cursor.
    if (m_trackMouse && m_trackMouse->isChecked())
        vertProfile(m_uihMove->m_WorldX, m_uihMove->m_WorldY);
}

void TomoMapWidget::handleUIH_KeyClick(UIH*)
{
    if (m_uihKey->m_Key == kProfileKey)
        vertProfile(m_uihKey->m_WorldX, m_uihKey->m_WorldY);
}

// ---- drawing tools ----------------------------------------------------------------------------

void TomoMapWidget::loadBaseUIH()
{
    if (!m_plot)
        return;
    m_plot->clearUIH();
    // One left-button tool at most is active at a time, so dragging a line and drawing a polygon
    // never compete for the same press. An index outside the list installs none.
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
    // The key and move tools are added in every mode, so the profile works whichever mouse tool is
    // chosen.
    m_plot->addUIH(m_uihKey);
    m_plot->addUIH(m_uihMove);
}

// The index is not needed, as loadBaseUIH() reads the combo box itself.
void TomoMapWidget::handleComboUIH(int) { loadBaseUIH(); }

void TomoMapWidget::handleUIH_MouseClick(UIH*) {}

void TomoMapWidget::ipc_line(double x1, double y1, double x2, double y2)
{
    if (!baseModel())
        return;
    // The line is stored and drawn but not sent on. Emitting it again from here would let windows
    // answer one another without end.
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    reload();
}

void TomoMapWidget::ipc_polygon_changed(std::string merge)
{
    // The signal carries the merge's name, so a polygon changed in a different merge is ignored.
    if (!baseModel() || merge != m_merge->name())
        return;
    // The polygon is read again before the redraw, because reload() takes it from the merge and
    // would otherwise draw the old one.
    m_merge->polygon_temp_reload();
    reload();
}

void TomoMapWidget::handleSegmentEdits()
{
    if (!baseModel())
        return;
    // The second argument is the fallback for a field that gives no number, so a blank field
    // counts as 0.
    const double x1 = Tools_Qt::getDouble(m_x1, 0);
    const double y1 = Tools_Qt::getDouble(m_y1, 0);
    const double x2 = Tools_Qt::getDouble(m_x2, 0);
    const double y2 = Tools_Qt::getDouble(m_y2, 0);
    // This window's own handling comes first, then the others are told through the merge.
    segmentEdited(x1, y1, x2, y2);
    emit m_merge->ipc_line(x1, y1, x2, y2);
}

void TomoMapWidget::clearSelectionPolygon()
{
    if (!baseModel())
        return;
    // The polygon is removed before the signal goes out, since receivers fetch it again from the
    // merge and must find it gone.
    m_merge->polygon_temp_put(nullptr);
    emit m_merge->ipc_polygon_changed(m_merge->name());
    reload();
}

// Replaces the line with a new object instead of altering the old one, so anything still holding
// the earlier line keeps its coordinates unchanged.
void TomoMapWidget::handleLineSegmentChanged(double x1, double y1, double x2, double y2)
{
    if (!baseModel())
        return;
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    reload();
}

} // namespace Velmora
