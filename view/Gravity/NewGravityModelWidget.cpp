/*
 * Builds the model form and turns its fields into a gravity model on disk. Choosing an area,
 * surface or elevation file runs showRange(), which opens the table, shows a column range and
 * leaves both in members; the create operations use what was stored and do not reopen those three
 * files. Both follow one path: checkedName(), modelGeometry(), emptied(), then the folder, the
 * model, its grids and the save. A refusal at any of the first steps ends the path before the
 * folder is made. checkedName() must come first, because it establishes that m_project and the
 * needed ranges exist.
 */
#include "Gravity/NewGravityModelWidget.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityModelWidget.h"
#include "Gravity/GravityProject.h"
#include "Gravity/gravity_units.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/ModelFolderRemoval.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

namespace Velmora {

namespace {

const char* const kTitle = "New gravity model";

std::string lowerCase(std::string text)
{
    // std::tolower() is undefined for negative values other than EOF, so each byte goes through
    // unsigned char; a plain char above 127 could arrive negative.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

QString rangeText(double a, double b, double c)
{
    char text[128];
    // Each number is cut towards zero on its own, so the width in brackets can differ from the two
    // ends as shown: 100.9 to 200.1 gives "100 - 200 (99)".
    std::snprintf(text, sizeof text, "%d - %d (%d)", int(a), int(b), int(c));
    return QString(text);
}

// A range can exist and still hold no values, so both the pointer and its valid flag are tested
// before m_min or m_max is used.
bool usable(const std::shared_ptr<Bounds>& b)
{
    return b && b->m_valid;
}

} // namespace

NewGravityModelWidget::NewGravityModelWidget(std::shared_ptr<GravityProject> project, bool showPrismSizeOptions)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3), m_project(std::move(project)),
      m_showPrismSizeOptions(showPrismSizeOptions)
{
    // Without a project the form still builds, with empty file lists; checkedName() then refuses
    // to create anything.
    std::vector<std::string> files = m_project ? m_project->imported_dataFileList() : std::vector<std::string>();

    m_synthetic = addCheckBox("Create synthetic model", 0, nullptr, nullptr);

    GridLayoutGroupBox* options = addGridLayoutGroupBox("Model options", 0, 3, 3);
    m_editName = options->addLabelLineEdit("Model name", "h200", 0, nullptr, nullptr);
    m_editSize = options->addLabelLineEdit("Horizontal prism size (ft/m)", "200", 1, nullptr, nullptr);
    m_editBuffer = options->addLabelLineEdit("Integration buffer (ft/m)", "5000", 2, nullptr, nullptr);
    m_editBottom = options->addLabelLineEdit("Bottom of model (ft/m)", "0", 3, nullptr, nullptr);
    m_editRatio = options->addLabelLineEdit("Prism height ratio, bottom / top", "4", 4, nullptr, nullptr);
    std::vector<std::string> counts;
    // The entries run without gaps from 10, so the number shown is the index plus 10.
    // modelGeometry() relies on this, and the starting index 30 means 40. Changing the first entry
    // means changing that sum too.
    for (int n = 10; n <= 210; ++n)
        counts.push_back(std::to_string(n));
    m_comboLayers = options->addLabelComboStringList("Approximate number of prisms", 5, counts, nullptr, nullptr);
    m_comboLayers->setCurrentIndex(30);

    // m_comboBlockSize stays null when these options are not asked for, so it has to be tested
    // before use.
    if (m_showPrismSizeOptions) {
        GridLayoutGroupBox* prism = addGridLayoutGroupBox("Horizontal prism size options", 0, 3, 3);
        std::vector<std::string> sizes = {"Same size", "2 x 2", "4 x 4", "8 x 8", "16 x 16", "32 x 32"};
        m_comboBlockSize =
            prism->addLabelComboStringList("Size of deepest prism - multiple of shallowest", 0, sizes, nullptr, nullptr);
        connect(m_comboLayers, SIGNAL(currentChanged()), this, SLOT(handleLayerCount()));
    }

    GridLayoutGroupBox* measured = addGridLayoutGroupBox("Select measurement ASCII files", 0, 3, 3);
    // The order here fixes the order of m_components, and addComponentGrids() pairs the combos
    // with grid names by index. Reordering one list alone would store measurements under the wrong
    // component.
    const std::vector<std::string> components = {"Txx", "Txy", "Txz", "Tyy", "Tyz", "Tzz"};
    for (size_t c = 0; c < components.size(); ++c) {
        ComboStringList* combo = measured->addLabelComboStringList(
            Utf8::toQt(components[c]) + " ASCII file", int(c), files, nullptr, nullptr);
        select_suffix(combo, files, lowerCase(components[c]));
        m_components.push_back(combo);
    }

    GridLayoutGroupBox* area = addGridLayoutGroupBox("Select ASCII file used to define data acquisition area", 0, 3, 3);
    m_comboArea = area->addLabelComboStringList("ASCII file", 0, files, this, SLOT(doStuff()));
    m_comboArea->tryToSelect("txx");
    m_labelEasting = area->addLabelColorLabel("Easting range", "", 1);
    m_labelNorthing = area->addLabelColorLabel("Northing range", "", 2);
    area->addPushButton("Apply buffer", 3, 1, this, SLOT(doStuff()));
    addSpacing(20);

    GridLayoutGroupBox* surface = addGridLayoutGroupBox("Select ASCII file used to define surface elevation", 0, 3, 3);
    m_comboSurface = surface->addLabelComboStringList("ASCII file", 0, files, this, SLOT(handleSurface()));
    m_comboSurface->tryToSelect("3depterrain");
    // The terrain files are in metres: a project in feet scales them into feet.
    const bool metres = m_project && gravity_unitsName(m_project->m_units) == WG::Meters;
    m_editScalar = surface->addLabelLineEdit("Surface scalar", metres ? "1" : "3.2808", 1, nullptr, nullptr);
    surface->addPushButton("Apply surface scalar", 2, 1, this, SLOT(handleSurface()));
    m_labelSurface = surface->addLabelColorLabel("Surface range", "", 3);
    addSpacing(20);

    GridLayoutGroupBox* elevation =
        addGridLayoutGroupBox("Select ASCII file used to define acquisition (airplane) elevation", 0, 3, 3);
    m_comboElevation = elevation->addLabelComboStringList("ASCII file", 0, files, this, SLOT(handleElevation()));
    m_labelElevation = elevation->addLabelColorLabel("Elevation range", "", 1);

    // The handlers are run once by hand so that ranges, tables and labels match the initial
    // selections even if the user never touches a combo.
    doStuff();
    handleElevation();
    handleSurface();
    handleLayerCount();
}

void NewGravityModelWidget::select_suffix(ComboStringList* combo, std::vector<std::string>& names,
                                          const std::string& suffix)
{
    const std::string ending = lowerCase(suffix);
    // The first match in list order wins, and case is ignored: "txx" selects "Line_TXX" but not
    // "txx_old". The size test keeps the subtraction from wrapping round for names shorter than
    // the ending. With no match the combo is left as it was.
    for (const std::string& name : names) {
        const std::string l = lowerCase(name);
        if (l.size() >= ending.size() && l.compare(l.size() - ending.size(), ending.size(), ending) == 0) {
            combo->tryToSelect(Utf8::toQt(name));
            return;
        }
    }
}

std::shared_ptr<Bounds> NewGravityModelWidget::showRange(ComboStringList* combo, const std::string& column,
                                                         double scale, ColorLabel* label,
                                                         std::shared_ptr<Table>& table)
{
    const std::string name = Utf8::toStd(combo->currentText());
    // The caller's table is replaced even when nothing can be opened, so a table from an earlier
    // choice never stays paired with a new range.
    table = (m_project && !name.empty()) ? m_project->imported_open(name) : nullptr;
    std::shared_ptr<Bounds> range = table ? table->column_range(column, true) : nullptr;
    if (usable(range))
        label->setTextBlue(rangeText(range->m_min * scale, range->m_max * scale, (range->m_max - range->m_min) * scale));
    else
        label->setTextBlue("");
    return range;
}

void NewGravityModelWidget::doStuff()
{
    std::shared_ptr<Table> table;
    // The easting pass keeps its table in a local that is dropped on return; the northing pass
    // over the same file leaves the table in m_tableArea.
    m_rangeE = showRange(m_comboArea, "Easting", 1, m_labelEasting, table);
    m_rangeN = showRange(m_comboArea, "Northing", 1, m_labelNorthing, m_tableArea);
}

void NewGravityModelWidget::handleSurface()
{
    // The scalar is read before the range so that the label shows scaled elevations;
    // m_rangeSurface stays unscaled.
    const double k = Tools_Qt::getDoubleLimits(m_editScalar, 1, -100000, 100000);
    m_rangeSurface = showRange(m_comboSurface, "Value", k, m_labelSurface, m_tableSurface);
}

void NewGravityModelWidget::handleElevation()
{
    m_rangeElevation = showRange(m_comboElevation, "Value", 1, m_labelElevation, m_tableElevation);
}

void NewGravityModelWidget::handleLayerCount() {}

NewGravityModelWidget::Geometry NewGravityModelWidget::modelGeometry(bool layered)
{
    Geometry g;
    g.size = Tools_Qt::getDoubleLimits(m_editSize, 100, 5, 1000);
    // The size has to be read first because it sets the lower limit of the buffer: with a size of
    // 200 the buffer cannot go below 1000, which is five prisms.
    g.buffer = Tools_Qt::getDoubleLimits(m_editBuffer, 5000, 5 * g.size, 30000);
    // Unusable ranges count as 0, so a call made before any file is read still returns a grid,
    // made of little more than the buffer. The create operations do not get that far without area
    // and surface ranges.
    const double eMin = usable(m_rangeE) ? m_rangeE->m_min : 0, eMax = usable(m_rangeE) ? m_rangeE->m_max : 0;
    const double nMin = usable(m_rangeN) ? m_rangeN->m_min : 0, nMax = usable(m_rangeN) ? m_rangeN->m_max : 0;
    g.scalar = Tools_Qt::getDoubleLimits(m_editScalar, 1, -100000, 100000);
    const double z = Tools_Qt::getDoubleLimits(m_editBottom, 0, -100000, 100000);
    g.layers = m_comboLayers->currentIndex() + 10;
    g.ratio = Tools_Qt::getDoubleLimits(m_editRatio, 3, 1, 10);
    const double sMin = usable(m_rangeSurface) ? m_rangeSurface->m_min : 0;
    // The bottom is the lower of the entered value and 200 below the scaled surface minimum. With
    // scalar 1 and a minimum of 1000, an entry of 900 becomes 800, while an entry of 0 stays 0.
    g.bottom = std::min(g.scalar * sMin - 200, z);
    const double s = g.size;
    if (!layered) {
        // The added 1 makes the border at least as wide as the buffer after truncation. For size
        // 200, buffer 5000 and an area 10000 wide, the border is 26 nodes and numX is 52 + 50 + 1
        // = 103. The first node then lies 5200 below eMin and the last 5200 above eMax.
        g.numBuffer = int(g.buffer / s) + 1;
        g.numX = 2 * g.numBuffer + int((eMax - eMin) / s) + 1;
        g.numY = 2 * g.numBuffer + int((nMax - nMin) / s) + 1;
        g.originX = eMin - g.numBuffer * s;
        g.originY = nMin - g.numBuffer * s;
        return g;
    }
    // The lower corner snapped to the prism size, one prism outward.
    const double e0 = (int(eMin / s) - 1) * s;
    const double n0 = (int(nMin / s) - 1) * s;
    g.numBuffer = int(g.buffer / s) + 2;
    g.numX = 2 * g.numBuffer + int((eMax - eMin) / s) + 2;
    // The count is raised to a multiple of 4, by at most three nodes. As the origin comes from the
    // snapped lower corner, the additions widen the high side only: 54 + 50 + 2 = 106 becomes 108.
    while (g.numX % 4 != 0)
        ++g.numX;
    g.numY = 2 * g.numBuffer + int((nMax - nMin) / s) + 2;
    while (g.numY % 4 != 0)
        ++g.numY;
    g.originX = e0 - g.numBuffer * s;
    g.originY = n0 - g.numBuffer * s;
    return g;
}

std::string NewGravityModelWidget::checkedName(const std::vector<std::string>& existing)
{
    // An empty return means refused, and both callers stop on it. The pointer and range tests come
    // first because the callers use m_project unchecked afterwards and modelGeometry() would turn
    // a missing range into 0.
    if (!m_project || !usable(m_rangeE) || !usable(m_rangeN) || !usable(m_rangeSurface)) {
        QMessageBox::warning(nullptr, kTitle, "Select the acquisition-area and surface files first");
        return "";
    }
    const std::string name = Utf8::toStd(m_editName->text());
    if (name.empty()) {
        QMessageBox::warning(nullptr, kTitle, "Must enter name");
        return "";
    }
    // The name becomes a folder that may be emptied, so it is checked before any path is made from
    // it.
    if (!QuandorFileSystem::name_valid(name)) {
        QMessageBox::warning(nullptr, kTitle, "Name must be a single folder name");
        return "";
    }
    if (std::find(existing.begin(), existing.end(), name) != existing.end()) {
        // Rich text, so that the escaped name shows as it is named.
        QMessageBox box(QMessageBox::Question, kTitle,
                        "Replace model " + Utf8::toQt(name).toHtmlEscaped() + "?",
                        QMessageBox::Yes | QMessageBox::No);
        // Replacing discards the existing model, so Enter alone must not confirm it; closing the
        // box also counts as a refusal.
        box.setDefaultButton(QMessageBox::No);
        box.setTextFormat(Qt::RichText);
        if (box.exec() != QMessageBox::Yes)
            return "";
    }
    return name;
}

bool NewGravityModelWidget::emptied(const std::string& name, const std::string& folder, bool windowed)
{
    // The test looks through the widgets of this application for a model window whose path is
    // exactly this folder. It holds the folder by reference and is therefore valid only during
    // this call. With windowed false an empty function is passed in its place.
    const auto shown = [&folder] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* window = qobject_cast<GravityModelWidget*>(widget))
                if (window->m_model && window->m_model->m_path == folder)
                    return true;
        return false;
    };
    return ModelFolderRemoval::remove(nullptr, name, folder, ModelFolderRemoval::Act::Replace,
                                      windowed ? std::function<bool()>(shown) : std::function<bool()>());
}

void NewGravityModelWidget::addComponentGrids(
    const std::function<void(const std::string&, std::shared_ptr<Table>)>& add)
{
    // Same order as the combos in m_components. m_project is used without a test, so this may run
    // only after checkedName() has accepted the input.
    const std::vector<std::string> names = {WG::Txx, WG::Txy, WG::Txz, WG::Tyy, WG::Tyz, WG::Tzz};
    for (size_t c = 0; c < names.size(); ++c)
        add(names[c], m_project->imported_open(Utf8::toStd(m_components[c]->currentText())));
}

bool NewGravityModelWidget::createNewModel()
{
    const std::string name = checkedName(m_project ? m_project->model_list() : std::vector<std::string>());
    if (name.empty())
        return false;
    // The geometry is computed after the name is accepted, as only then are the ranges known to be
    // usable.
    const Geometry g = modelGeometry(false);
    const std::string folder = m_project->model_path(name);
    if (folder.empty())
        return false;
    // A replaced model starts from an empty folder, so nothing of the old one stays behind.
    if (!emptied(name, folder, true))
        return false;
    // Comes after emptied(), which is given the folder for new names as well as replaced ones;
    // creating it earlier would put the new folder in the way of the removal.
    QuandorFileSystem::singleton().path_create(folder);
    GravityModel model(name, folder, g.originX, g.originY, g.size, g.numX, g.numY, g.numBuffer, g.bottom, g.ratio,
                       g.layers, m_tableSurface, g.scalar, m_synthetic->isChecked(), m_project->m_units);
    model.grid_add(WG::AcquisitionElevation, m_tableElevation, 1);
    addComponentGrids([&model](const std::string& grid, std::shared_ptr<Table> table) { model.grid_add(grid, table, 1); });
    model.grid_save();
    // Runs last, once the grids have been added and saved.
    if (m_synthetic->isChecked())
        model.synthetic_create();
    return true;
}

bool NewGravityModelWidget::createNewModelV2()
{
    handleLayerCount();
    // The name is compared with modelv2_list() only, and the folder comes from modelv2_path(), so
    // this operation keeps to its own list and path.
    const std::string name = checkedName(m_project ? m_project->modelv2_list() : std::vector<std::string>());
    if (name.empty())
        return false;
    const Geometry g = modelGeometry(true);
    const std::string folder = m_project->modelv2_path(name);
    if (folder.empty())
        return false;
    // No window test is asked for here, in contrast to createNewModel().
    if (!emptied(name, folder, false))
        return false;
    QuandorFileSystem::singleton().path_create(folder);
    GravityModelV2 model(name, folder, g.originX, g.originY, g.size, g.numX, g.numY, g.numBuffer, g.bottom, g.ratio,
                         g.layers, 0, 0, m_tableSurface, g.scalar, m_synthetic->isChecked(), m_project->m_units);
    model.grid_add(WG::AcquisitionElevation, m_tableElevation, 1);
    std::cout << "NewGravityModelWidget::createNewModel() add grids " << std::endl;
    addComponentGrids([&model](const std::string& grid, std::shared_ptr<Table> table) { model.grid_add(grid, table, 1); });
    model.grid_save();
    return true;
}

} // namespace Velmora
