#include "Uphole/UpholeManagerWidget.h"

#include "Graphics/MouseClickUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Uphole/PR_UpholeLocation_Time.h"
#include "Uphole/PR_UpholeLocation_VINT.h"
#include "Uphole/PR_UpholeSurveyLocations.h"
#include "Uphole/UpholeSurvey.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

namespace Velmora {

namespace {

const QString kImportTitle = "Import uphole information";

void repaintBase(Painter_CompositeWidget* plot)
{
    plot->m_painter->m_ImageWrapper->m_Dirty = true;
    plot->m_painter->update();
}

} // namespace

UpholeManagerWidget::UpholeManagerWidget(const std::string&, const std::string&)
    : QSplitter(Qt::Horizontal)
{
    m_mapClick = MouseClickUIH::instance();
    connect(m_mapClick.get(), &UIH::userEvent, this, &UpholeManagerWidget::handleMapClick);
    addWidget(createLeftWidget());
    addWidget(createMiddleWidget());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    reloadQuandorPathList();
    handleUpholeCombo();
    enableImports();
}

UpholeManagerWidget::~UpholeManagerWidget() = default;

// ---- layout -------------------------------------------------------------------------------------

QWidget* UpholeManagerWidget::createLeftWidget()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* tabs = new QTabWidget();
    auto* page = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    page->setMinimumWidth(400);

    GridLayoutGroupBox* select = page->addGridLayoutGroupBox("Select uphole survey", 0, 3, 3);
    select->gridLayout()->setColumnStretch(0, 0);
    select->gridLayout()->setColumnStretch(1, 10);
    select->gridLayout()->setColumnStretch(2, 0);
    select->gridLayout()->setColumnStretch(3, 0);
    m_pathCombo = select->addLabelComboStringList("QuandorPath", 0, this, SLOT(handleQuandorPathCombo()));
    select->addToolButton(QIcon(":Images/42a.png"), "Reload quandor path list", 0, 2, this,
                          SLOT(reloadQuandorPathList()));
    m_upholeCombo = select->addLabelComboStringList("Uphole survey", 1, this, SLOT(handleUpholeCombo()));
    select->addToolButton(QIcon(":Images/42a.png"), "Reload uphole list", 1, 2, this, SLOT(reloadUpholeList()));
    select->addToolButton(QIcon(":Images/1.png"), "Create new uphole survey", 1, 3, this, SLOT(newUpholeSurvey()));

    page->addSpacing(12);
    GroupBoxLayoutWidget* imports = page->addGroupBox(0, "Uphole data import", new QVBoxLayout(), 3, 3);
    m_clearButton = imports->addPushButton("Remove all locations", 0, this, SLOT(clearUpholes()));
    m_importV1Button = imports->addPushButton("Import data from simple ASCII format", 0, this, SLOT(addUpholesV1()));
    m_importQuorveButton =
        imports->addPushButton("Import data from Quorve ASCII format", 0, this, SLOT(addUpholesQuorve()));
    m_importVKQButton = imports->addPushButton("Import data from VKQ ASCII format", 0, this, SLOT(addUpholesVKQ()));
    page->addSpacing(12);
    page->addStretch(10);
    Tools_Qt::fontResize(page, -1, true);
    tabs->addTab(page, "Options");

    m_basemap = new Painter_CompositeWidget(nullptr, false, true, 1000);
    splitter->addWidget(tabs);
    splitter->addWidget(m_basemap);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    return splitter;
}

QWidget* UpholeManagerWidget::createMiddleWidget()
{
    m_rightTabs = new QTabWidget();
    auto* single = new QSplitter(Qt::Horizontal);
    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    m_nameLabel = box->addColorLabel("", 0, Qt::AlignCenter);
    Tools_Qt::fontResize(m_nameLabel, 2, false);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    m_smoothingEdit =
        grid->addLabelLineEdit("Vertical smoothing distance", "10", 0, this, SLOT(handleComputeMethod1()));
    m_countEdit = grid->addLabelLineEdit("Output sample count", "20", 1, this, SLOT(handleComputeMethod1()));
    m_computeButton = grid->addPushButton("Compute interval velocity", 2, 1, this, SLOT(handleComputeAllMethod1()));
    m_infoLabel = box->addColorLabel("", 0, Qt::AlignCenter);
    m_table = new QTableWidget();
    box->addWidget(m_table, 10);
    single->addWidget(box);
    m_plotTD = new Painter_CompositeWidget(nullptr, false, false, 1000);
    m_plotVINT = new Painter_CompositeWidget(nullptr, false, false, 1000);
    single->addWidget(m_plotTD);
    single->addWidget(m_plotVINT);
    // The plots take the room the form leaves.
    single->setStretchFactor(0, 0);
    single->setStretchFactor(1, 5);
    single->setStretchFactor(2, 5);
    single->setSizes({1, 1000, 1000});
    m_rightTabs->addTab(single, "View single uphole");
    m_rightTabs->addTab(createMapWidget(), "Map display");
    return m_rightTabs;
}

QWidget* UpholeManagerWidget::createMapWidget()
{
    m_building = true;
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    std::vector<std::string> attributes{"Velocity at depth", "Time at depth", "Uphole depth"};
    m_attributeCombo = grid->addLabelComboStringList("Attribute", 0, attributes, this, SLOT(handleMapOptions()));
    m_binEdit = grid->addLabelLineEdit("Output bin size (ft/m)", "300", 1, this, SLOT(handleMapOptions()));
    m_depthEdit = grid->addLabelLineEdit("Compute attribute at depth (ft/m)", "0", 2, this, SLOT(handleMapOptions()));
    m_depthScalarEdit =
        grid->addLabelLineEdit("Depth interpolation scalar (ft/m)", "20", 3, this, SLOT(handleMapOptions()));
    m_radiusEdit =
        grid->addLabelLineEdit("Offset interpolation radius (ft/m)", "1000", 4, this, SLOT(handleMapOptions()));
    grid->addPushButton("Reload plot", 5, 1, this, SLOT(handleMapOptions()));
    // Short numbers: the map takes the width.
    for (QLineEdit* edit : {m_binEdit, m_depthEdit, m_depthScalarEdit, m_radiusEdit})
        edit->setMaximumWidth(90);
    box->addStretch(10);
    m_mapPlot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    splitter->addWidget(box);
    splitter->addWidget(m_mapPlot);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    splitter->setSizes({1, 1000});
    m_building = false;
    return splitter;
}

void UpholeManagerWidget::enableImports()
{
    const bool open = m_upholeSurvey != nullptr;
    for (QPushButton* button : {m_clearButton, m_importV1Button, m_importQuorveButton, m_importVKQButton})
        button->setEnabled(open);
}

// ---- data roots and surveys ---------------------------------------------------------------------

void UpholeManagerWidget::reloadQuandorPathList()
{
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    m_pathCombo->insertList(roots);
    handleQuandorPathCombo();
}

void UpholeManagerWidget::handleQuandorPathCombo()
{
    reloadUpholeList();
}

void UpholeManagerWidget::reloadUpholeList()
{
    std::vector<std::string> surveys;
    if (m_pathCombo->count() > 0)
        surveys = DPM::uphole_list(Utf8::toStd(m_pathCombo->currentText()));
    m_upholeCombo->insertList(surveys);
    // An open survey stays open until the user picks another one.
    if (!m_upholeSurvey)
        handleUpholeCombo();
}

void UpholeManagerWidget::handleUpholeCombo()
{
    m_upholeSurvey.reset();
    if (m_upholeCombo->count() > 0) {
        const std::string root = Utf8::toStd(m_pathCombo->currentText());
        const std::string name = Utf8::toStd(m_upholeCombo->currentText());
        Errors::printLine("UpholeManagerWidget:: handleUpholeCombo() " + name + " " + root);
        m_upholeSurvey = std::make_shared<UpholeSurvey>(root, name);
    }
    enableImports();
    reloadBasemap();
    reloadSelectedChanged();
}

void UpholeManagerWidget::newUpholeSurvey()
{
    auto* grid = new GridLayoutWidget(3, 3);
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    ComboStringList* rootCombo = grid->addLabelComboStringList("QuandorData path", 0, roots, nullptr, nullptr);
    QLineEdit* nameEdit = grid->addLabelLineEdit("New uphole survey name", "", 1, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Create new uphole survey", grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    const std::string name = Utf8::toStd(nameEdit->text());
    if (name.empty() && !UpholeSelectionWidget::newSurveyNameLongEnough(this, nameEdit->text()))
        return;
    // The name becomes a folder: a path of its own ("..", "a/b", ".") is refused before anything
    // is made; the two-character minimum stays for valid names.
    if (!QuandorFileSystem::name_valid(name)) {
        QMessageBox::warning(this, "Create new uphole survey", "Name must be a single folder name");
        return;
    }
    if (!UpholeSelectionWidget::newSurveyNameLongEnough(this, nameEdit->text()))
        return;
    UpholeSurvey(Utf8::toStd(rootCombo->currentText()), name);
    reloadUpholeList();
    m_upholeCombo->tryToSelect(Utf8::toQt(name));
    handleUpholeCombo();
}

// ---- left map -----------------------------------------------------------------------------------

void UpholeManagerWidget::reloadBasemap()
{
    m_basemap->clearUIH();
    m_basemap->m_painter->clearRenderables_Base();
    m_basemap->clearRenderables_Overlay();
    m_basemap->unzoom();
    if (!m_upholeSurvey) {
        Errors::printLine("UpholeManagerWidget:: reloadBasemap() m_upholeSurvey.get() == nullptr ");
        m_basemap->unzoom();
        return;
    }
    if (m_upholeSurvey->m_locations.empty()) {
        Errors::printLine("UpholeManagerWidget:: reloadBasemap() m_upholeSurvey.count() < 1 ");
        m_basemap->unzoom();
        return;
    }
    auto locations = std::make_shared<PR_UpholeSurveyLocations>();
    locations->m_survey = m_upholeSurvey;
    m_basemap->addRenderable_Base(locations, 1000);
    m_basemap->setScaleMethod(0);
    m_basemap->unzoom();
    m_basemap->addUIH(m_mapClick);
}

void UpholeManagerWidget::handleMapClick(UIH*)
{
    if (!m_upholeSurvey)
        return;
    m_upholeSurvey->selectLocation(m_mapClick->m_WorldX, m_mapClick->m_WorldY);
    repaintBase(m_basemap);
    reloadSelectedChanged();
}

void UpholeManagerWidget::clearUpholes()
{
    if (!m_upholeSurvey)
        return;
    m_upholeSurvey->m_locations.clear();
    m_upholeSurvey->save();
    m_upholeSurvey->selectLocation(-1);
    reloadBasemap();
    reloadSelectedChanged();
}

// ---- single uphole ------------------------------------------------------------------------------

void UpholeManagerWidget::reloadSelectedChanged()
{
    handleComputeMethod1();
}

void UpholeManagerWidget::handleComputeMethod1()
{
    computeMethod1();
    reloadSelectedTable();
    reloadSelectedPlot_TD();
    reloadSelectedPlot_VINT();
}

void UpholeManagerWidget::computeMethod1()
{
    if (!m_upholeSurvey || !m_upholeSurvey->selected())
        return;
    const int count = Tools_Qt::getIntLimits(m_countEdit, 100, 10, 400);
    const double width = Tools_Qt::getDoubleLimits(m_smoothingEdit, 10, 1, 100);
    m_upholeSurvey->selected()->method1_computeArray(width, count);
}

void UpholeManagerWidget::handleComputeAllMethod1()
{
    const int count = Tools_Qt::getIntLimits(m_countEdit, 100, 10, 400);
    const double width = Tools_Qt::getDoubleLimits(m_smoothingEdit, 10, 1, 100);
    if (m_upholeSurvey) {
        for (const auto& location : m_upholeSurvey->m_locations)
            location->method1_computeArray(width, count);
        m_upholeSurvey->save();
    }
    reloadSelectedTable();
    reloadSelectedPlot_TD();
    reloadSelectedPlot_VINT();
}

void UpholeManagerWidget::reloadSelectedTable()
{
    m_table->setRowCount(0);
    m_table->setColumnCount(0);
    m_infoLabel->setTextBlue("");
    m_nameLabel->setTextRed("");
    if (!m_upholeSurvey || !m_upholeSurvey->selected())
        return;
    UpholeSurvey_Location& location = *m_upholeSurvey->selected();
    m_nameLabel->setTextRed(Utf8::toQt(location.m_name).toHtmlEscaped());
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({"Depth", "Time - corr", "Time - uncorr", "V_Int"});
    if (location.m_isDepthTime)
        m_infoLabel->setTextBlue("Interval velocities computed from time/depth");
    else
        m_infoLabel->setTextRed("Times computed from vint/depth");
    const int n = location.count();
    m_table->setRowCount(n);
    auto cell = [](double v) { return new QTableWidgetItem(QString::number(v, 'g', 6)); };
    for (int i = 0; i < n; ++i) {
        m_table->setItem(i, 0, cell(location.depth(i)));
        m_table->setItem(i, 1, cell(location.time_corrected(i)));
        m_table->setItem(i, 2, cell(location.time_measured(i)));
        m_table->setItem(i, 3, cell(location.m_isDepthTime ? location.v_int(i) : location.input_vint(i)));
    }
    m_table->resizeColumnsToContents();
}

void UpholeManagerWidget::reloadSelectedPlot_TD()
{
    m_plotTD->m_painter->clearRenderables_Base();
    m_plotTD->clearRenderables_Overlay();
    m_plotTD->unzoom();
    if (!m_upholeSurvey || !m_upholeSurvey->selected())
        return;
    auto samples = std::make_shared<PR_UpholeLocation_Time>();
    samples->m_location = m_upholeSurvey->selected();
    m_plotTD->addRenderable_Base(samples, 1000);
    m_plotTD->addRenderable_Overlay(std::make_shared<PR_AxisLines>(true, true), 1000);
    m_plotTD->setScaleMethod(2);
    m_plotTD->setAxisTitles("Time", "Depth");
    m_plotTD->unzoom();
}

void UpholeManagerWidget::reloadSelectedPlot_VINT()
{
    m_plotVINT->m_painter->clearRenderables_Base();
    m_plotVINT->clearRenderables_Overlay();
    m_plotVINT->unzoom();
    if (!m_upholeSurvey || !m_upholeSurvey->selected())
        return;
    auto velocities = std::make_shared<PR_UpholeLocation_VINT>();
    velocities->m_location = m_upholeSurvey->selected();
    m_plotVINT->addRenderable_Base(velocities, 1000);
    m_plotVINT->addRenderable_Overlay(std::make_shared<PR_AxisLines>(true, true), 1000);
    m_plotVINT->setScaleMethod(2);
    m_plotVINT->setAxisTitles("V_INT", "Depth");
    m_plotVINT->unzoom();
}

// ---- map display --------------------------------------------------------------------------------

void UpholeManagerWidget::handleMapOptions()
{
    if (m_building)
        return;
    m_mapPlot->clearUIH();
    m_mapPlot->m_painter->clearRenderables_Base();
    if (!m_upholeSurvey) {
        m_mapPlot->unzoom();
        return;
    }
    const double bin = Tools_Qt::getDoubleLimits(m_binEdit, 100, 100, 10000);
    const double depth = Tools_Qt::getDoubleLimits(m_depthEdit, 0, 0, 10000);
    const double scalar = Tools_Qt::getDoubleLimits(m_depthScalarEdit, 10, 1, 500);
    const double radius = Tools_Qt::getDoubleLimits(m_radiusEdit, 1000, 10, 50000);

    QString title = "Maximum uphole depth";
    std::shared_ptr<Interpolator_SimpleGrid> grid;
    switch (m_attributeCombo->currentIndex()) {
    case 0:
        title = QString::asprintf("Velocity at depth %f", depth);
        grid = m_upholeSurvey->grid_velocity(bin, depth, scalar, radius);
        break;
    case 1:
        title = QString::asprintf("Travel time to depth %f", depth);
        grid = m_upholeSurvey->grid_time(bin, depth, radius);
        break;
    default:
        grid = m_upholeSurvey->grid_maxDepth(bin);
        break;
    }
    if (grid && grid->m_valid && grid->m_values) {
        auto cells = std::make_shared<PR_SimpleGrid>();
        cells->m_x0 = grid->m_xMin;
        cells->m_y0 = grid->m_yMin;
        cells->m_i0 = 0;
        cells->m_j0 = 0;
        cells->m_angle = 0;
        cells->m_d1 = bin;
        cells->m_d2 = bin;
        cells->m_n1 = grid->m_numX;
        cells->m_n2 = grid->m_numY;
        cells->m_mask = Array_Bool_2D::instance(grid->m_numX, grid->m_numY);
        for (int32_t i = 0; i < grid->m_numX; ++i)
            for (int32_t j = 0; j < grid->m_numY; ++j)
                cells->m_mask->put(i, j, true);
        cells->insertArray(grid->m_values);
        m_mapPlot->addRenderable_Base(cells, 0);
    }
    auto locations = std::make_shared<PR_UpholeSurveyLocations>();
    locations->m_survey = m_upholeSurvey;
    m_mapPlot->addRenderable_Base(locations, 1000);
    if (m_mapPlot->m_colorWidget) {
        m_mapPlot->m_colorWidget->m_title = title;
        m_mapPlot->m_colorWidget->update();
    }
    m_mapPlot->setAxisTitles("Easting", "Northing");
    m_mapPlot->setScaleMethod(0);
    m_mapPlot->unzoom();
    m_mapPlot->addUIH(m_mapClick);
}

// ---- imports ------------------------------------------------------------------------------------

void UpholeManagerWidget::reportImport(const UpholeSurvey_ImportResult& result, const std::vector<std::string>& files)
{
    if (result.locationsRead > 0 && !result.skippedAnything())
        return;
    // Outside text (file names) is escaped: the box shows rich text.
    QStringList parts;
    if (result.locationsRead == 0) {
        parts << "No uphole locations were read; the survey is unchanged.";
        for (const std::string& file : files) {
            bool named = false;
            for (const auto& skip : result.filesSkipped)
                named = named || skip.file == file;
            if (!named)
                parts << Utf8::toQt(file).toHtmlEscaped() + ": no uphole location found";
        }
    }
    std::map<std::string, std::vector<const UpholeSurvey_ImportSkip*>> byFile;
    std::vector<std::string> order;
    for (const auto& skip : result.linesSkipped) {
        if (!byFile.count(skip.file))
            order.push_back(skip.file);
        byFile[skip.file].push_back(&skip);
    }
    constexpr size_t shown = 10;
    for (const std::string& file : order) {
        const auto& skips = byFile[file];
        QString text = Utf8::toQt(file).toHtmlEscaped() + ": "
                       + (skips.size() == 1 ? QString("1 line skipped") : QString("%1 lines skipped").arg(skips.size()));
        QStringList lines;
        for (size_t i = 0; i < skips.size() && i < shown; ++i)
            lines << QString("line %1 (%2)").arg(skips[i]->line).arg(Utf8::toQt(skips[i]->reason).toHtmlEscaped());
        if (skips.size() > shown)
            lines << QString("and %1 more").arg(skips.size() - shown);
        parts << text + ": " + lines.join(", ");
    }
    for (const auto& skip : result.filesSkipped) {
        QString text = Utf8::toQt(skip.file).toHtmlEscaped() + ": file skipped, "
                       + Utf8::toQt(skip.reason).toHtmlEscaped();
        if (skip.line > 0)
            text += QString(" (line %1)").arg(skip.line);
        parts << text;
    }
    QMessageBox box(QMessageBox::Information, kImportTitle, parts.join("<br>"), QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

void UpholeManagerWidget::addUpholesV1()
{
    if (!m_upholeSurvey)
        return;
    auto* grid = new GridLayoutWidget(3, 3);
    auto* file = new FileSelectorWidget_Grid(grid, 0, "ASCII file", true);
    file->setParent(grid);
    QComboBox* content = grid->addLabelCombo("File contents", 1, nullptr, nullptr);
    content->addItems({"Depth - time pairs", "Depth - interval velocity pairs"});
    WidgetDialog dialog(nullptr, kImportTitle, grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    const std::string path = Utf8::toStd(file->m_edit->text());
    if (path.empty())
        return;
    const UpholeSurvey_ImportResult result = content->currentIndex() == 0
                                                 ? m_upholeSurvey->ascii_read_v1_depth_time(path, true)
                                                 : m_upholeSurvey->ascii_read_v1_depth_vint(path, true);
    reloadBasemap();
    reportImport(result, {path});
}

void UpholeManagerWidget::addUpholesQuorve()
{
    if (!m_upholeSurvey)
        return;
    const QString path = Tools_Path::instance()->getOpenFileName(this, "Select CSV file", "");
    if (path.size() < 2)
        return;
    const UpholeSurvey_ImportResult result = m_upholeSurvey->ascii_read_quorve(Utf8::toStd(path), false);
    // The reader has saved what it read; a file that gave nothing leaves the survey as it was.
    if (result.locationsRead > 0)
        m_upholeSurvey->save();
    reloadBasemap();
    reportImport(result, {Utf8::toStd(path)});
}

void UpholeManagerWidget::addUpholesVKQ()
{
    if (!m_upholeSurvey)
        return;
    const QStringList paths = Tools_Path::instance()->getOpenFileNames(this, "Select VKQ files", "");
    if (paths.isEmpty())
        return;
    std::vector<std::string> files = Utf8::toStd(paths);
    const UpholeSurvey_ImportResult result = m_upholeSurvey->ascii_read_vkq(files, false);
    if (result.locationsRead > 0)
        m_upholeSurvey->save();
    reloadBasemap();
    reportImport(result, files);
}

} // namespace Velmora
