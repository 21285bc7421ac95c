/*
 * Opens a gravity model on a worker and, once it is read, builds tabs for maps, grid profiles and
 * history around it. The selection controls lead to reloadPlot, which computes the displayed grid
 * from copies, and a click on a map moves the centre of the cross plots. Windows on one model
 * folder share a single model object: what one of them reads again is announced through ModelWork
 * and taken over by the others. Slots that use the model test m_model first, because it is null
 * until finishOpening and after a failed opening.
 */
#include "Gravity/GravityModelWidget.h"

#include "Gravity/GravityGridProfileWidgets.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityPlotTools.h"
#include "Gravity/GravityProject.h"
#include "Gravity/PR_GravityModel_Grid.h"
#include "Gravity/PR_GravityModel_GridCrossPlot.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Gravity/GravityModelWork.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace Velmora {

namespace {

QString format(const char* pattern, const std::string& a, const std::string& b)
{
    char text[1024];
    std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
    return Utf8::toQt(text);
}

// Six decimals, so 0.5 becomes 0.500000. A huge value is cut at 63 characters, since %f writes all
// its digits before the point.
QString statistic(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return QString(text);
}

std::string text(ComboStringList* combo)
{
    return Utf8::toStd(combo->currentText());
}

} // namespace

// Shows the heading and starts the reading; the controls are built in finishOpening, so members
// such as m_tabs and m_plotRight are not there yet when the constructor returns.
GravityModelWidget::GravityModelWidget(std::shared_ptr<GravityProject> project, const std::string& modelName)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3), m_project(std::move(project))
{
    m_header = addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_header->setFont(QFont("Courier"));
    Tools_Qt::fontResize(m_header, 5, false);
    // Escaped, so that a name with < or & in it is shown as written by a label that reads rich
    // text.
    const QString projectName = m_project ? Utf8::toQt(m_project->m_name).toHtmlEscaped() : QString();
    const QString model = Utf8::toQt(modelName).toHtmlEscaped();
    m_heading = "Gravity project: " + projectName + "  Model: " + model;
    m_workLine = new QProgressBar();
    m_workLine->setVisible(false);
    addWidget(m_workLine, 0);
    const std::string path = m_project ? m_project->model_folder(modelName) : std::string();
    // Nothing to read from, so the opening ends here as a failure, without a worker or any
    // connection to ModelWork.
    if (path.empty()) {
        finishOpening(nullptr, std::string());
        return;
    }
    m_header->setTextBlue(m_heading);
    showLine("Opening model " + Utf8::toQt(modelName), 0, 0);
    // Fills the room of the later tabs, which keeps the heading and the work line at the top until
    // finishOpening deletes it.
    m_openSpace = new QWidget();
    addWidget(m_openSpace, 10);

    ModelWork& work = ModelWork::singleton();
    // Connected before the reading starts, so an object announced while the worker is still
    // reading is not missed.
    connect(&work, &ModelWork::changed, this, &GravityModelWidget::handleModelWork);
    connect(&work, &ModelWork::modelRead, this, [this, path](const QString& folder, const ModelWork::Announced& announced) {
        if (Utf8::toStd(folder) != path)
            return;
        const auto model = announced.as<GravityModel>();
        if (!model)
            return;
        // There are no combos or plots to refill yet, so the object is put aside, and
        // finishOpening prefers it to its own reading.
        if (m_opening) {
            m_announced = model;
            return;
        }
        // The object this window holds took another window's work: drawn again all the same. This
        // window's own work is drawn by its end.
        if (model == m_model && m_ownWork)
            return;
        takeModel(model);
        reloadCombos();
        reloadPlot();
    });
    readOnWorker(path, modelName, "the opening of " + Utf8::toQt(modelName),
                 [this](std::shared_ptr<GravityModel> model, const std::string& refusal) {
                     finishOpening(std::move(model), refusal);
                 });
}

// Serves the first opening and readAgain alike. One call of read follows, with the model or with
// null and a refusal text, unless the window has gone; then the result is dropped.
void GravityModelWidget::readOnWorker(const std::string& path, const std::string& name, const QString& what,
                                      std::function<void(std::shared_ptr<GravityModel>, const std::string&)> read)
{
    // Every window of the model waits while it is read, and a work asked for meanwhile starts
    // once the reading has ended. Let go before the model is taken, or with the worker when the
    // window has gone meanwhile.
    auto held = std::make_shared<std::shared_ptr<void>>(ModelWork::hold(path, what, ModelWork::Kind::Reading));
    struct Read {
        std::shared_ptr<GravityModel> model;
        std::string refusal;
    };
    // Owned by both functions below, since this method returns without waiting for the worker.
    auto result = std::make_shared<Read>();
    QPointer<GravityModelWidget> self(this);
    // Captures copies and the shared result but nothing of the window, which may be destroyed
    // while the reading goes on.
    WorkerRun::start(
        this, [result, name, path] { result->model = GravityModel::open(name, path, result->refusal); },
        [self, result, held, read](std::exception_ptr failure) {
            held->reset();
            if (!self)
                return;
            // An exception is turned into a refusal, so read has one way of failing to handle; a
            // model that was already set is dropped with it.
            if (failure) {
                result->model.reset();
                result->refusal = WorkerRun::failureText(failure);
            }
            read(result->model, result->refusal);
        });
}

// Ends the opening in both outcomes and emits opened for each, so a listener has to look at
// m_model to tell them apart.
void GravityModelWidget::finishOpening(std::shared_ptr<GravityModel> read, const std::string& refusal)
{
    delete m_openSpace;
    m_openSpace = nullptr;
    m_opening = false;
    // Another window's work landed meanwhile: the windows of one model share its object.
    m_model = m_announced ? m_announced : std::move(read);
    // Dropped, or this member would keep the object alive after a later reading has replaced it in
    // m_model.
    m_announced.reset();
    if (!m_model) {
        m_header->setTextRed(m_heading + " cannot be opened");
        if (refusal.empty())
            m_workLine->setVisible(false);
        else
            showLine("The model cannot be read: " + Utf8::toQt(refusal), 0, 0);
        addStretch(10);
        emit opened();
        return;
    }
    m_workLine->setVisible(false);
    // The cross plots start around the centre of the model's node grid.
    m_mapClickX = m_model->m_originX + (m_model->m_numX - 1) * m_model->m_size / 2;
    // N nodes span N - 1 cells: origin 1000, 11 nodes and size 50 give 1000 + 10 * 50 / 2 = 1250.
    m_mapClickY = m_model->m_originY + (m_model->m_numY - 1) * m_model->m_size / 2;

    m_tabs = new QTabWidget();
    addWidget(m_tabs, 10);
    m_mapView = new QSplitter(Qt::Horizontal);
    // The left side comes first: createRight puts its two grid combos into m_gridCombos.
    m_mapView->addWidget(createLeft());
    m_mapView->addWidget(createRight());
    m_mapView->setStretchFactor(0, 0);
    m_mapView->setStretchFactor(1, 10);
    m_tabs->addTab(m_mapView, "Map view");
    m_profiles = new GravityGridProfileWidgets(m_project, m_model, 4, 4);
    m_tabs->addTab(m_profiles, "Grid profiles");
    auto* history = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = history->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Reload history", 0, this, SLOT(reloadHistory()));
    row->addStretch(10);
    m_history = new QListWidget();
    history->addWidget(m_history, 10);
    m_tabs->addTab(history, "History");

    // The position in this list is what counts: reloadPlot takes index + 1 as the half width, so
    // index 2 is 3 nodes to each side, 7 x 7. Entries have to stay in this order without gaps.
    std::vector<std::string> windows = {"3 x 3", "5 x 5", "7 x 7", "9 x 9", "11 x 11", "13 x 13", "15 x 15"};
    m_comboWindow->insertList(windows);
    m_comboWindow->setCurrentIndex(0);

    std::cout << "GravityModelWidget::GravityModelWidget call reload" << std::endl;
    // The combos come first, since reloadPlot reads the grid names from them.
    reloadCombos();
    reloadPlot();

    // A window opened while another one works on the model waits with it.
    handleModelWork(Utf8::toQt(m_model->m_path));
    emit opened();
}

// Creates the controls with their combos still empty; reloadCombos and finishOpening fill them.
// The grid, smoothing, window and display controls all redraw through reloadPlot.
QWidget* GravityModelWidget::createLeft()
{
    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    left->addPushButton("Delete ALL computed grids - Danger!!!", 0, this, SLOT(grid_delete_all_suffix()));
    left->addPushButton("Reload all combo boxes", 0, this, SLOT(reloadCombos()));

    GridLayoutGroupBox* selection = left->addGridLayoutGroupBox("Grid selection", 0, 3, 3);
    m_comboGrid1 = selection->addLabelComboStringList("Select grid #1", 0, this, SLOT(reloadPlot()));
    m_smooth1 = selection->addLabelLineEdit("Grid #1 smoothing (bins)", "0", 1, this, SLOT(reloadPlot()));
    m_comboGrid2 = selection->addLabelComboStringList("Select grid #2", 2, this, SLOT(reloadPlot()));
    m_smooth2 = selection->addLabelLineEdit("Grid #2 smoothing (bins)", "0", 3, this, SLOT(reloadPlot()));
    m_comboWindow = selection->addLabelComboStringList("Analysis window", 4, this, SLOT(reloadPlot()));

    GridLayoutGroupBox* display = left->addGridLayoutGroupBox("Display selection", 0, 3, 3);
    m_showGrid1 = display->addRadioButton("Show grid #1", 0, 0, this, SLOT(reloadPlot()));
    m_showGrid1->setChecked(true);
    m_showGrid2 = display->addRadioButton("Show grid #2", 1, 0, this, SLOT(reloadPlot()));
    m_difference = display->addRadioButton("Grid difference", 2, 0, this, SLOT(reloadPlot()));
    m_differenceNormalized = display->addRadioButton("Grid difference - normalized", 3, 0, this, SLOT(reloadPlot()));
    m_crossCorr = display->addRadioButton("Cross correlate two grids", 4, 0, this, SLOT(reloadPlot()));
    m_linear = display->addRadioButton("Windowed linear relationship", 5, 0, this, SLOT(reloadPlot()));
    m_volumeLayer = display->addRadioButton("Show volume layer", 6, 0, this, SLOT(reloadPlot()));
    // One label per mode that yields a statistic, placed in the row of its radio button, 2 to 5;
    // the two sets of row numbers must move together.
    m_statDifference = new ColorLabel();
    m_statDifferenceNormalized = new ColorLabel();
    m_statCrossCorr = new ColorLabel();
    m_statLinear = new ColorLabel();
    display->addWidget(m_statDifference, 2, 1);
    display->addWidget(m_statDifferenceNormalized, 3, 1);
    display->addWidget(m_statCrossCorr, 4, 1);
    display->addWidget(m_statLinear, 5, 1);
    m_comboVolume = display->addLabelComboStringList("Select volume", 7, this, SLOT(reloadPlot()));
    m_comboLayer = display->addLabelComboStringList("Select layer", 8, this, SLOT(reloadPlot()));

    auto* tabs = new QTabWidget();
    left->addWidget(tabs, 10);
    auto* analysis = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutGroupBox* forward = analysis->addGridLayoutGroupBox("Forward computation", 0, 3, 3);
    // No slots here: changing the suffix, radius or density starts nothing until Compute is
    // pressed.
    m_editSuffix = forward->addLabelLineEdit("Output suffix", "Radius20", 0, nullptr, nullptr);
    m_editRadius = forward->addLabelLineEdit("Integration radius", "20", 1, nullptr, nullptr);
    m_comboDensity = forward->addLabelComboStringList("Density field", 2, nullptr, nullptr);
    forward->addPushButton("Compute", 3, 1, this, SLOT(forwardCompute()));
    analysis->addPushButton("Inversion test", 0, this, SLOT(testInversion()));
    GroupBoxLayoutWidget* imports = analysis->addGroupBox(0, "Import options", new QVBoxLayout(), 3, 3);
    imports->addPushButton("Import ASCII file", 0, this, SLOT(import_ASCII()));
    imports->addPushButton("Import multiple ASCII file", 0, this, SLOT(import_MultiASCII()));
    imports->addPushButton("Import ASCII file - new format", 0, this, SLOT(import_ASCII_Template()));
    imports->addPushButton("Import model (VNS, delay time...)", 0, this, SLOT(import_Model()));
    analysis->addStretch(10);
    tabs->addTab(analysis, "Analysis");
    m_plotLeft = new Painter_CompositeWidget(nullptr, false, true, 100);
    tabs->addTab(m_plotLeft, "Map");

    Tools_Qt::fontResize(left, -1, true);
    std::cout << "GravityModelWidget::createLeft() ax " << std::endl;
    return left;
}

QSplitter* GravityModelWidget::createRight()
{
    auto* right = new QSplitter(Qt::Horizontal);
    m_plotRight = new Painter_CompositeWidget(nullptr, false, true, 100);
    m_plotRight->setLockOnZoom(true);
    right->addWidget(m_plotRight);
    auto* crosses = new QSplitter(Qt::Vertical);
    // The four vectors are appended once per panel and so stay in step; reloadCrossPlots uses the
    // panel number as index into all of them.
    for (int panel = 0; panel < 3; ++panel) {
        auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
        BoxLayoutWidget* row = box->addHorizontalBoxLayoutWidget(0, 3, 3);
        row->addLabel("X", 0, Qt::AlignCenter);
        m_crossX.push_back(row->addComboStringList(10, this, SLOT(reloadCrossPlots())));
        row->addLabel("Y", 0, Qt::AlignCenter);
        m_crossY.push_back(row->addComboStringList(10, this, SLOT(reloadCrossPlots())));
        m_crossMap.push_back(row->addCheckBox("Map", 0, this, SLOT(reloadCrossPlots())));
        Tools_Qt::fontResize(row, -1, true);
        auto* plot = new Painter_CompositeWidget(nullptr, false, false, 100);
        m_crossPlots.push_back(plot);
        box->addWidget(plot, 10);
        crosses->addWidget(box);
    }
    right->addWidget(crosses);
    // Eight combos, the two of the map and an X and a Y for each of three panels, which
    // reloadCombos fills with the same list of grids.
    m_gridCombos = {m_comboGrid1, m_comboGrid2};
    for (int panel = 0; panel < 3; ++panel) {
        m_gridCombos.push_back(m_crossX[size_t(panel)]);
        m_gridCombos.push_back(m_crossY[size_t(panel)]);
    }
    // One handler of each kind serves both maps. They are connected once here, while reloadPlot
    // only takes them off the plots and puts them back, so redraws do not multiply the signal
    // connections.
    m_move = std::make_shared<MouseMoveUIH>();
    m_click = std::make_shared<MouseClickUIH>();
    connect(m_move.get(), SIGNAL(userEvent(UIH*)), this, SLOT(handleUIH_MouseMove(UIH*)));
    connect(m_click.get(), SIGNAL(userEvent(UIH*)), this, SLOT(handleUIH_MouseClick(UIH*)));
    return right;
}

void GravityModelWidget::reloadCombos()
{
    if (!m_model)
        return;
    std::vector<std::string> volumes = m_model->volume_list();
    m_comboVolume->insertList(volumes);
    m_comboDensity->insertList(volumes);
    // The order of the labels matters, as reloadPlot uses the chosen index, and not the label, as
    // the layer number.
    std::vector<std::string> layers = m_model->m_layerLabelsDepth;
    m_comboLayer->insertList(layers);
    std::vector<std::string> grids = m_model->grid_list();
    for (ComboStringList* combo : m_gridCombos)
        combo->insertList(grids);
    if (m_firstLoad) {
        m_firstLoad = false;
        // A user-visible choice of the third name: the combos' own slots run. With fewer names
        // the combos end without a current entry.
        for (ComboStringList* combo : m_gridCombos)
            combo->setCurrentIndex(2);
    }
}

// Rebuilds both maps from the state of the controls: the old renderables and handlers go, the two
// grids are copied and smoothed, the checked mode makes the result from them or from a volume, and
// cells, titles and handlers are put on again.
void GravityModelWidget::reloadPlot()
{
    if (!m_model)
        return;
    for (Painter_CompositeWidget* plot : {m_plotRight, m_plotLeft}) {
        clearGravityRenderables(plot);
        plot->clearUIH();
    }
    QString title = " ";
    const std::string name1 = text(m_comboGrid1), name2 = text(m_comboGrid2);
    // A copy, because smooth works in place and the model's own grid also serves the cross plots
    // and other windows.
    auto grid1 = gravityGridOrEmpty(*m_model, name1)->clone();
    const int smooth1 = Tools_Qt::getIntLimits(m_smooth1, 2, 0, 20);
    if (smooth1 > 0 && grid1->m_values)
        grid1->m_values->smooth(smooth1);
    auto grid2 = gravityGridOrEmpty(*m_model, name2)->clone();
    const int smooth2 = Tools_Qt::getIntLimits(m_smooth2, 2, 0, 20);
    if (smooth2 > 0 && grid2->m_values)
        grid2->m_values->smooth(smooth2);

    const double ox = m_model->m_originX, oy = m_model->m_originY, s = m_model->m_size;
    auto outline = PR_GravityModel_Grid::instance(grid1, ox, oy, s);
    outline->m_visible = false;

    // An empty selection, index -1, counts as the first entry and gives the 3 x 3 window.
    const int half = std::max(0, m_comboWindow->currentIndex()) + 1;
    auto smoothedTitle = [](const std::string& name, int smooth) {
        QString t = Utf8::toQt(name);
        return smooth > 0 ? QString("%1 (smoothed %2)").arg(t).arg(smooth) : t;
    };
    // Filled by the branch that applies. A null result draws no cells, and a null statLabel means
    // that the mode has no statistic to show.
    std::shared_ptr<GravityModel_Grid> result;
    ColorLabel* statLabel = nullptr;
    // The differences report m_averageAbs instead of the average: values of -2 and 2 average to 0,
    // which would look like no difference.
    bool useMean = false;
    if (m_showGrid1->isChecked()) {
        result = grid1;
        title = smoothedTitle(name1, smooth1);
    } else if (m_showGrid2->isChecked()) {
        result = grid2;
        title = smoothedTitle(name2, smooth2);
    } else if (m_difference->isChecked()) {
        result = GravityModel_Grid::difference(grid1, grid2);
        statLabel = m_statDifference;
        title = format("Grid difference, %s - %s", name1, name2);
    } else if (m_differenceNormalized->isChecked()) {
        result = GravityModel_Grid::weightedDifference(grid1, grid2);
        statLabel = m_statDifferenceNormalized;
        title = format("Normalized grid difference, %s - %s", name1, name2);
    } else if (m_crossCorr->isChecked()) {
        result = GravityModel_Grid::crossCorr(grid1, grid2, half);
        statLabel = m_statCrossCorr;
        useMean = true;
        title = format("Attribute cross correlation, %s x %s", name1, name2);
    } else if (m_linear->isChecked()) {
        result = GravityModel_Grid::linear(grid1, grid2, half);
        statLabel = m_statLinear;
        useMean = true;
        title = format("Attribute linear fit, %s - %s", name1, name2);
    } else if (m_volumeLayer->isChecked()) {
        const std::string volume = text(m_comboVolume);
        const int layer = m_comboLayer->currentIndex();
        title = QString("Horizontal slice from %1, layer = %2").arg(Utf8::toQt(volume)).arg(layer);
        const std::vector<std::string> volumes = m_model->volume_list();
        std::shared_ptr<Array_Float_3D> values;
        // volume_get is asked only for a listed name; for another, such as an empty one, values
        // stays null and the branch reports no layer.
        if (std::find(volumes.begin(), volumes.end(), volume) != volumes.end())
            values = m_model->volume_get(volume);
        // A layer the volume lacks is refused here once, instead of one report per node.
        if (!values || layer < 0 || layer >= values->m_length3) {
            std::cout << "GravityModelWidget::reloadPlot no layer " << layer << " in volume " << volume << std::endl;
        } else {
            addGravityRenderable(m_plotRight, outline, 1000);
            addGravityRenderable(m_plotLeft, outline, 1000);
            result = m_model->volume_getLayerGrid(volume, layer);
        }
    }
    if (result) {
        auto cells = PR_GravityModel_Grid::instance(result, ox, oy, s);
        addGravityRenderable(m_plotRight, cells, 1000);
        addGravityRenderable(m_plotLeft, cells, 1000);
        if (statLabel) {
            result->computeStatistics();
            statLabel->setTextBlue(statistic(useMean ? result->m_average : result->m_averageAbs));
        }
    }
    m_title = title;
    if (m_plotRight->m_colorWidget) {
        m_plotRight->m_colorWidget->m_title = title;
        m_plotRight->m_colorWidget->update();
    }
    // The colour bar beside the map shows no title, so the map's axis band carries it too.
    m_plotRight->m_hAxis->m_title = title;
    m_plotRight->m_hAxis->update();
    // clearUIH above removed the handlers, so they are added at each redraw; otherwise the maps
    // would stop answering to clicks.
    for (Painter_CompositeWidget* plot : {m_plotLeft, m_plotRight}) {
        plot->setScaleMethod(0);
        plot->unzoom();
        plot->m_painter->addUIH(m_click);
        plot->m_painter->addUIH(m_move);
    }
}

// Each panel pairs the grid chosen for X with the one chosen for Y around the last clicked
// position, or the centre of the node grid before the first click. The grids are the model's own
// and not the smoothed copies, so the smoothing fields have no effect here.
void GravityModelWidget::reloadCrossPlots()
{
    if (!m_model)
        return;
    std::cout << "GravityModelWidget::reloadCrossPlots " << m_mapClickX << " " << m_mapClickY << std::endl;
    for (size_t panel = 0; panel < m_crossPlots.size(); ++panel) {
        Painter_CompositeWidget* plot = m_crossPlots[panel];
        clearGravityRenderables(plot);
        const std::string nameX = text(m_crossX[panel]), nameY = text(m_crossY[panel]);
        auto gridX = gravityGridOrEmpty(*m_model, nameX), gridY = gravityGridOrEmpty(*m_model, nameY);
        plot->addRenderable_Base(std::make_shared<PR_GravityModel_GridCrossPlot>(
                                     gridX, gridY, m_model->m_originX, m_model->m_originY, m_model->m_size,
                                     m_mapClickX, m_mapClickY, 7),
                                 0);
        addGravityRenderable(plot, std::make_shared<PR_AxisLines>(true, true), 0);
        plot->m_hAxis->m_title = Utf8::toQt(nameX);
        plot->m_hAxis->update();
        plot->m_vAxis->m_title = Utf8::toQt(nameY);
        plot->m_vAxis->update();
        // Checked gives the equal scale, 0; otherwise 1, as the values of two grids may differ
        // widely in range.
        plot->setScaleMethod(m_crossMap[panel]->isChecked() ? 0 : 1);
        plot->unzoom();
    }
}

// The position is copied into members because later changes of a cross plot combo redraw around
// it. The maps are left as they are.
void GravityModelWidget::handleUIH_MouseClick(UIH*)
{
    if (!m_model)
        return;
    m_mapClickX = m_click->m_WorldX;
    m_mapClickY = m_click->m_WorldY;
    std::cout << "GravityModelWidget::handleUIH_MouseClick m_mapClickX " << m_mapClickX << std::endl;
    std::cout << "GravityModelWidget::handleUIH_MouseClick m_mapClickY " << m_mapClickY << std::endl;
    reloadCrossPlots();
}

// Moves are ignored, but the slot is needed: createRight connects it by name.
void GravityModelWidget::handleUIH_MouseMove(UIH*) {}

void GravityModelWidget::reloadHistory()
{
    if (!m_model)
        return;
    // addItems appends, so without this each reload would repeat the whole history.
    m_history->clear();
    m_history->addItems(Utf8::toQt(m_model->m_history));
}

// Reads the folder into a new object and shares that with the other windows. The old object stays
// in use until the reading lands, and remains when it fails.
void GravityModelWidget::readAgain()
{
    if (!m_model)
        return;
    // Copied, because m_model can be replaced while the worker reads.
    const std::string path = m_model->m_path;
    const std::string name = m_model->m_name;
    // The line is this window's own meanwhile; the other windows of the model wait with it.
    m_ownWork = true;
    // Keeps the user from starting anything from the tabs on the old object meanwhile; the
    // callback enables them again before it looks at the outcome, so a failure does not leave them
    // locked.
    m_tabs->setEnabled(false);
    showLine("Reading model " + Utf8::toQt(name) + " again", 0, 0);
    readOnWorker(path, name, "the reading of " + Utf8::toQt(name) + " again",
                 [this, path, name](std::shared_ptr<GravityModel> model, const std::string& refusal) {
                     m_tabs->setEnabled(true);
                     if (!model) {
                         m_ownWork = false;
                         // The object held is not the folder's: its works are refused until a
                         // reading lands.
                         showLine("The model " + Utf8::toQt(name) + " cannot be read again: " +
                                      Utf8::toQt(refusal.empty() ? std::string("it holds no model") : refusal),
                                  0, 0);
                         return;
                     }
                     // Every other window of the model takes the object too; this one draws it here.
                     takeModel(model);
                     // Still under m_ownWork: m_model is already this object, so the window's own
                     // modelRead handler returns and the maps are drawn once, by the calls below.
                     // Clearing the flag earlier would draw them twice.
                     ModelWork::announceRead(path, model);
                     m_ownWork = false;
                     reloadCombos();
                     reloadPlot();
                     reloadHistory();
                     showLine("The model " + Utf8::toQt(name) + " was read again", 1, 1);
                 });
}

void GravityModelWidget::grid_delete_all_suffix()
{
    // A deletion while a work has the model would come back with the work's save.
    if (!m_model || ModelWork::refusedWhileBusy(this, m_model->m_path))
        return;
    // The grid file is written again, which grows with the model and waits for other runs'
    // readings of the folder: on a worker, as the other works on the model.
    auto deleted = std::make_shared<size_t>(0);
    QPointer<GravityModelWidget> self(this);
    // The first function changes the draft it is given, not m_model; the second refreshes the
    // window and returns a text with the count.
    startWork(
        "the deletion of the computed grids of " + Utf8::toQt(m_model->m_name), "Delete ALL computed grids",
        "Deleting the computed grids", "Deleting the computed grids",
        [deleted](GravityModel& draft, const std::function<void(int64_t, int64_t)>&) {
            // 12 grids before and 5 after give 7; the count reaches the closing text through the
            // shared pointer, which both functions hold.
            const size_t before = draft.m_grids.size();
            draft.grid_delete_all_suffix();
            *deleted = before - draft.m_grids.size();
            return true;
        },
        [self, deleted] {
            self->reloadCombos();
            self->reloadPlot();
            return "Deleted " + QString::number(*deleted) + " computed grids";
        });
}

} // namespace Velmora
