// Derived attributes and test data of the VNS analysis window: velocity and density through the
// Gardner relation and shear relations (each through runEdit), a synthetic uphole survey and a
// random (x, y, z, v) file.

#include "Shared/Utf8.h"
#include "VNS/VNSAnalysisWidget.h"

#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/WidgetDialog.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNSTrace.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace Velmora {

// Empty by default. When set, menu_Modify_AsciiTest calls it four times, once per generator in the
// order gi, gj, gk, gn, so fixed seeds make its random draws repeatable. Being static, it applies
// to all windows of the class.
std::function<uint32_t()> VNSAnalysisWidget::s_seedSource;

namespace {

// Tells whether the array is present under its key and nothing about its values. Asking with count
// avoids adding an entry.
bool hasDensity(TomoVNS& model) { return model.m_threeD.count("Density") > 0; }

// Shows the message and nothing more; the caller has to return by itself.
void noDensity() { QMessageBox::critical(nullptr, "Cannot generate velocity", "Density field not present"); }

} // namespace

// Needs a density array and stops before the dialog without one. The four control layers and their
// weights are read into plain numbers, which the edit carries to the slowness computation. The
// result goes to the window's model or to a copy, as chosen in the form.
void VNSAnalysisWidget::menu_Gravity_Gardner()
{
    if (!hasDensity(*m_model)) {
        noDensity();
        return;
    }
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(createNewModelWidget("Density"), 0);
    GridLayoutGroupBox* box = content->addGridLayoutGroupBox("Gardner options", 0, 3, 3);
    QLineEdit* alpha = box->addLabelLineEdit("Alpha", "0.23", 0, nullptr, nullptr);
    QLineEdit* beta = box->addLabelLineEdit("Beta", "0.25", 1, nullptr, nullptr);
    std::vector<std::string> depths = m_model->depth_List();
    ComboStringList* layers[4];
    QLineEdit* weights[4];
    // Rows 0 and 1 hold Alpha and Beta, so control n sits in row 2 + n, with its layer choice and
    // its weight side by side.
    for (int n = 0; n < 4; ++n) {
        layers[n] = box->addLabelComboStringList(QString("Control #%1").arg(n + 1), 2 + n, depths, nullptr, nullptr);
        weights[n] = box->addLineEdit("100", 2 + n, 2, nullptr, nullptr);
    }
    // The first and the last control rows hold the first and the last layer.
    layers[0]->setCurrentIndex(0);
    // Disabling blocks the user but not the code: currentIndex still returns the fixed layer when
    // the four rows are read in one loop below.
    layers[0]->setEnabled(false);
    layers[3]->setCurrentIndex(layers[3]->count() - 1);
    layers[3]->setEnabled(false);
    WidgetDialog dialog(nullptr, "Compute velocity using Gardner relation", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Arguments two to four are the fallback, the lower limit and the upper limit, here 0.15 to 1
    // for both coefficients.
    const double a = Tools_Qt::getDoubleLimits(alpha, 0.23, 0.15, 1);
    const double b = Tools_Qt::getDoubleLimits(beta, 0.25, 0.15, 1);
    double w[4];
    for (int n = 0; n < 4; ++n)
        w[n] = Tools_Qt::getDoubleLimits(weights[n], 100, 0, 100);
    std::array<int, 4> l{};
    for (int n = 0; n < 4; ++n)
        l[static_cast<size_t>(n)] = layers[n]->currentIndex();
    vnsTrace("menu_Gravity_Gardner", a, b, l[0], w[0], l[1], w[1], l[2], w[2], l[3], w[3]);
    Edit e;
    e.title = "Compute velocity using Gardner relation";
    e.work = "the Gardner velocity";
    // One call supplies both answers: the returned flag goes to e.copy and the name is written
    // through the argument.
    e.copy = copyChosen(e.copyName);
    e.edit = [a, b, l, w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3]](TomoVNS& model, const ModelWork::Progress&) {
        Tools_VNS::computeSlownessUsingGardner(&model, a, b, l[0], w0, l[1], w1, l[2], w2, l[3], w3);
    };
    // The edit may go to a new model, so the model list is reloaded, whereas the density command
    // below, which offers no copy, reports modified data.
    e.then = Edit::Then::ReloadModelList;
    runEdit(std::move(e));
}

// Has no test for an existing density array, because density is the result here. In the usual form
// of the relation, with ft/s and g/cm³, the default coefficients turn 10000 ft/s into 0.23 *
// 10000^0.25 = 2.3.
void VNSAnalysisWidget::menu_Gravity_ComputeDensity()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* box = content->addGridLayoutGroupBox("Gardner options", 0, 3, 3);
    QLineEdit* alpha = box->addLabelLineEdit("Alpha", "0.23", 0, nullptr, nullptr);
    QLineEdit* beta = box->addLabelLineEdit("Beta", "0.25", 1, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Compute density using Gardner relation", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double a = Tools_Qt::getDoubleLimits(alpha, 0.23, 0.15, 1);
    const double b = Tools_Qt::getDoubleLimits(beta, 0.25, 0.15, 1);
    Errors::printLine("VNSAnalysisWidget::menu_Gravity_ComputeDensity");
    Edit e;
    e.title = "Compute density using Gardner relation";
    e.work = "the Gardner density";
    e.edit = [a, b](TomoVNS& model, const ModelWork::Progress&) { Tools_VNS::computeDensityUsingGardner(&model, a, b); };
    e.then = Edit::Then::DataModified;
    runEdit(std::move(e));
}

// Works from the density already in the model, so it shares the test and the message of the
// Gardner velocity command. The user gives a range for each coefficient, a starting Beta and a
// suffix for the results.
void VNSAnalysisWidget::menu_Gravity_ComputeAB()
{
    if (!hasDensity(*m_model)) {
        noDensity();
        return;
    }
    auto* grid = new GridLayoutWidget(3, 3);
    QLineEdit* minAlpha = grid->addLabelLineEdit("Minimum allowed Alpha", "0.15", 0, nullptr, nullptr);
    QLineEdit* maxAlpha = grid->addLabelLineEdit("Maximum allowed Alpha", "0.31", 1, nullptr, nullptr);
    QLineEdit* minBeta = grid->addLabelLineEdit("Minimum allowed Beta", "0.15", 2, nullptr, nullptr);
    QLineEdit* maxBeta = grid->addLabelLineEdit("Maximum allowed Beta", "0.35", 3, nullptr, nullptr);
    QLineEdit* initialBeta = grid->addLabelLineEdit("Initial Beta", "0.25", 4, nullptr, nullptr);
    QLineEdit* suffix = grid->addLabelLineEdit("Results suffix", "_IB25", 5, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Compute Alpha and Beta", grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Edit e;
    e.title = "Compute Alpha and Beta";
    e.work = "the Gardner Alpha and Beta";
    // These captures are evaluated here, while the lambda is being built, so the fields are read
    // on the calling thread and the worker sees plain numbers and text.
    e.edit = [ib = Tools_Qt::getDoubleLimits(initialBeta, 0.25, 0.05, 2),
              a0 = Tools_Qt::getDoubleLimits(minAlpha, 0.15, 0.05, 2), a1 = Tools_Qt::getDoubleLimits(maxAlpha, 0.15, 0.05, 2),
              b0 = Tools_Qt::getDoubleLimits(minBeta, 0.1, 0.05, 2), b1 = Tools_Qt::getDoubleLimits(maxBeta, 0.1, 0.05, 2),
              text = Utf8::toStd(suffix->text())](TomoVNS& model, const ModelWork::Progress&) {
        // The order of the arguments is easy to mix up, as five of them are doubles: the initial
        // Beta, then the Alpha range, then the Beta range.
        Tools_VNS::computeGardnerAlphaBeta(&model, ib, a0, a1, b0, b1, text);
    };
    e.then = Edit::Then::DataModified;
    runEdit(std::move(e));
}

namespace {

// A shear relation of the window's model, saved with its arrays.
VNSAnalysisWidget::Edit shearEdit(const QString& title, std::function<void(TomoVNS&)> relation)
{
    VNSAnalysisWidget::Edit e;
    e.title = title;
    // The whole title is put in lower case for use inside a sentence: "Shear velocity ratio" gives
    // "the shear velocity ratio".
    e.work = "the " + title.toLower();
    // The relation is moved into the closure so that it lives as long as the edit, after shearEdit
    // has returned.
    e.edit = [relation = std::move(relation)](TomoVNS& model, const ModelWork::Progress&) {
        relation(model);
        // Saving follows the relation, so the new arrays are what gets written. The three commands
        // below rely on this and don't save in their own lambdas.
        model.threeD_save();
    };
    e.then = VNSAnalysisWidget::Edit::Then::DataModified;
    return e;
}

} // namespace

// Has no dialog and no test of its inputs here; choosing the command starts the edit at once.
void VNSAnalysisWidget::menu_Shear_ComputeRatio()
{
    runEdit(shearEdit("Shear velocity ratio", [](TomoVNS& model) {
        Tools_VNS::shear_ratio(&model, "Velocity", "Shear_Velocity", "Shear_Ratio");
    }));
}

// Passes the two input names and two fixed constants, but no name for a result array, unlike its
// neighbours.
void VNSAnalysisWidget::menu_Shear_Poisson()
{
    runEdit(shearEdit("Poisson's ratio", [](TomoVNS& model) {
        Tools_VNS::shear_poisson(&model, "Velocity", "Shear_Velocity", 0.1f, 0.4f);
    }));
}

// Names two result arrays in one edit, so a single threeD_save in shearEdit follows both.
void VNSAnalysisWidget::menu_Shear_ComputeAlphaBeta()
{
    runEdit(shearEdit("Shear Alpha and Beta", [](TomoVNS& model) {
        Tools_VNS::shear_ab(&model, "Velocity", "Shear_Velocity", "Shear_Alpha", "Shear_Beta", 20, 1);
    }));
}

// Doesn't go through runEdit: the survey is generated directly in this call, so the method returns
// when the generator does.
void VNSAnalysisWidget::menu_Analysis_SyntheticUpholes()
{
    auto* grid = new GridLayoutWidget(3, 3);
    FileSelectorWidget_Grid file(grid, 0, "Output file", true);
    // Set before the dialog runs, because the path names a file to be written.
    file.m_open = false;
    QLineEdit* spacing = grid->addLabelLineEdit("Location spacing (ft/m)", "5000", 1, nullptr, nullptr);
    QLineEdit* start = grid->addLabelLineEdit("Start Depth (ft/m)", "50", 2, nullptr, nullptr);
    QLineEdit* final = grid->addLabelLineEdit("Final Depth (ft/m)", "500", 3, nullptr, nullptr);
    QLineEdit* interval = grid->addLabelLineEdit("Depth interval (ft/m)", "10", 4, nullptr, nullptr);
    QLineEdit* noise = grid->addLabelLineEdit("Time randomization", "0.5", 5, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Generate synthetic uphole survey", grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string path = Utf8::toStd(file.m_edit->text());
    const double s = Tools_Qt::getDoubleLimits(spacing, 5000, 100, 20000);
    const double d0 = Tools_Qt::getDoubleLimits(start, 50, 10, 2000);
    // The depths and the interval share one unit. With the values shown in the form, 50 to 500 at
    // an interval of 10 spans 45 intervals.
    const double d1 = Tools_Qt::getDoubleLimits(final, 1000, 100, 20000);
    const double dz = Tools_Qt::getDoubleLimits(interval, 10, 1, 500);
    const double r = Tools_Qt::getDoubleLimits(noise, 0, 0, 2);
    vnsTrace("menu_Analysis_SyntheticUpholes", s, d0, d1, dz, r);
    Tools_VNS::generateSyntheticUphole(m_model.get(), path, s, d0, d1, dz, r);
}

// Draws 2 * nx * ny random nodes, duplicates included, and writes the shifted position and a
// velocity for each one in a valid column. The model is read and not changed.
void VNSAnalysisWidget::menu_Modify_AsciiTest()
{
    const auto& grid = m_model->m_modelGrid;
    const int nx = grid->m_nodeCountX;
    const int ny = grid->m_nodeCountY;
    const int nz = m_model->m_nodeCountZ;
    // v rises over the levels k / (nz − 1): one level leaves nothing to spread over.
    if (nz < 2) {
        Errors::printLine("VNSAnalysisWidget::menu_Modify_AsciiTest() needs at least 2 levels");
        return;
    }
    // The name is fixed and the file is truncated on opening, so a second run replaces the points
    // of the first.
    std::ofstream out(m_model->m_path + "/ASCII_TEST.csv", std::ios::trunc);
    if (!out)
        return;
    std::random_device device;
    auto seed = [&]() -> uint32_t { return s_seedSource ? s_seedSource() : device(); };
    // Each index has its own generator and the position noise has a fourth. The sequence of nodes
    // therefore doesn't depend on how many noise values were used, which varies with the skipped
    // columns.
    std::mt19937 gi(seed()), gj(seed()), gk(seed()), gn(seed());
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto nodeZ = m_model->threeD_Get("NodeZ");
    const double s = grid->nodeSpacingH();
    const double c = std::cos(grid->m_angle), sn = std::sin(grid->m_angle);
    int64_t count = 0;
    // The 2LL makes the whole product 64-bit: 50000 by 50000 nodes give 5000000000 draws, too many
    // for an int.
    for (int64_t n = 0; n < 2LL * nx * ny; ++n) {
        // The draw is scaled by the last index and truncated, so the result stays a valid index; a
        // grid with one column gives 0.
        const int i = static_cast<int>(u(gi) * (nx - 1));
        const int j = static_cast<int>(u(gj) * (ny - 1));
        const int k = static_cast<int>(u(gk) * (nz - 1));
        // Tested before z is read. A missing array skips each draw and leaves an empty file; an
        // invalid column is skipped without a new draw, so count can be below 2 * nx * ny.
        if (!nodeZ || !nodeZ->valid(i, j))
            continue;
        // Rotates the grid offset by the grid angle, in radians, about the origin. At a quarter
        // turn a step in i moves along y, and a step in j moves along negative x.
        double x = grid->m_originX + i * s * c - j * s * sn;
        double y = grid->m_originY + i * s * sn + j * s * c;
        double z = nodeZ->get(i, j, k);
        // The double constant keeps the division from being done in integers. With nz = 5, level 2
        // gives 2 * 10000 / 4 + 3000 = 8000.
        const double v = k * 10000.0 / (nz - 1) + 3000.0;
        // Each coordinate moves by -100 up to 100. The velocity was taken from the level
        // beforehand, so it belongs to the node and not to the shifted point.
        x += 200 * u(gn) - 100;
        y += 200 * u(gn) - 100;
        z += 200 * u(gn) - 100;
        out << x << "," << y << "," << z << "," << v << "\n";
        ++count;
    }
    // Closing first flushes the file before the count is reported.
    out.close();
    Errors::printLine("VNSAnalysisWidget::menu_Modify_AsciiTest() numok " + std::to_string(count));
}

} // namespace Velmora
