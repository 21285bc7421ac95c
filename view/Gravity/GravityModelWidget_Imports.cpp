// The analysis tab of the gravity model window: density imports from ASCII point files, the
// forward computation and the start of the inversion test.

#include "Gravity/GravityModelWidget.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityProject.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMessageBox>

#include <cstdio>
#include <iostream>
#include <limits>

namespace Velmora {

namespace {

const char* const kImportTitle = "Import from ASCII file";

std::string historyLine(const char* pattern, const std::string& value)
{
    std::string out(value.size() + 64, '\0');
    const int n = std::snprintf(out.data(), out.size(), pattern, value.c_str());
    out.resize(size_t(std::max(0, n)));
    return out;
}

} // namespace

bool GravityModelWidget::parsePointLine(const std::string& line, bool newFormat, double& x, double& y, double& z,
                                        double& v)
{
    std::vector<std::string> fields;
    Tools_Strings::splitSpace(line, fields);
    const size_t needed = newFormat ? 7 : 5;
    if (fields.size() < needed)
        return false;
    const double big = std::numeric_limits<double>::max();
    auto number = [&](size_t field) { return Tools_Strings::toDouble(fields[field - 1], 0, -big, big); };
    x = number(1);
    y = number(2);
    z = number(newFormat ? 5 : 4);
    v = number(newFormat ? 7 : 5);
    return v > 0.2;
}

int GravityModelWidget::readPoints(const std::string& path, bool newFormat, Interpolator3D& points)
{
    std::vector<std::string> lines;
    if (!QuandorFileSystem::singleton().ascii_read(path, lines, false))
        return 0;
    int count = 0;
    for (const std::string& line : lines) {
        double x = 0, y = 0, z = 0, v = 0;
        if (!parsePointLine(line, newFormat, x, y, z, v))
            continue;
        points.add(x, y, z, v);
        ++count;
    }
    return count;
}

std::shared_ptr<Interpolator3D> GravityModelWidget::newInterpolator() const
{
    return std::make_shared<Interpolator3D>(m_model->m_size, m_model->m_size / 2, m_model->m_size / 10);
}

ComboStringList* GravityModelWidget::volumeCombo(bool selectDensity)
{
    std::vector<std::string> volumes = m_model->volume_list();
    auto* combo = new ComboStringList(volumes);
    combo->setEditable(true);
    if (selectDensity)
        combo->tryToSelect(Utf8::toQt(WG::Density));
    return combo;
}

std::string GravityModelWidget::checkedVolumeName(const QString& name, const QString& title)
{
    const std::string n = Utf8::toStd(name);
    if (n.empty()) {
        QMessageBox::warning(nullptr, title, "Must enter name");
        return "";
    }
    if (!QuandorFileSystem::name_valid(n)) {
        QMessageBox::warning(nullptr, title, "Name must be a single folder name");
        return "";
    }
    return n;
}

void GravityModelWidget::finishImport(const std::shared_ptr<Interpolator3D>& points, const std::string& name)
{
    m_model->import(points, name);
    m_model->volume_save(name);
    m_model->history_save();
    reloadCombos();
}

void GravityModelWidget::importSingle(bool newFormat)
{
    if (!m_model)
        return;
    auto* form = new GridLayoutWidget(3, 3);
    FileSelectorWidget_Grid file(form, 0, "Select ASCII file", true);
    ComboStringList* attribute = volumeCombo(true);
    form->addLabelWidget("Select attribute", attribute, 1);
    const auto dialog = WidgetDialog::runModal(kImportTitle, form);
    if (!dialog)
        return;
    const std::string name = checkedVolumeName(attribute->currentText(), kImportTitle);
    if (name.empty())
        return;
    const std::string path = Utf8::toStd(file.m_edit->text());
    auto points = newInterpolator();
    const int count = readPoints(path, newFormat, *points);
    std::cout << "GravityModelWidget::import_ASCII() " << count << std::endl;
    if (count < 1)
        return;
    m_model->history_add("Import ASCII file", true, true);
    m_model->history_add(historyLine("File name: %s", path), false, false);
    m_model->history_add(historyLine("Attribute name: %s", name), false, false);
    finishImport(points, name);
}

void GravityModelWidget::import_ASCII()
{
    importSingle(false);
}

void GravityModelWidget::import_ASCII_Template()
{
    importSingle(true);
}

void GravityModelWidget::import_MultiASCII()
{
    if (!m_model)
        return;
    auto* form = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    ComboStringList* attribute = volumeCombo(true);
    grid->addLabelWidget("Select attribute", attribute, 0);
    auto* files = new MultiFileSelectionWidget("Select ASCII files");
    form->addWidget(files, 10);
    const auto dialog = WidgetDialog::runModal(kImportTitle, form);
    if (!dialog)
        return;
    const std::string name = checkedVolumeName(attribute->currentText(), kImportTitle);
    if (name.empty())
        return;
    auto points = newInterpolator();
    // The history lines wait for the outcome: a run that takes no point leaves no trace.
    std::vector<std::string> fileLines;
    int count = 0;
    for (const std::string& path : files->selected_std()) {
        count += readPoints(path, true, *points);
        fileLines.push_back(historyLine("File name: %s", path));
    }
    std::cout << "GravityModelWidget::import_ASCII() " << count << std::endl;
    if (count < 1)
        return;
    m_model->history_add("Import ASCII file", true, true);
    m_model->history_add(historyLine("Attribute name: %s", name), false, false);
    for (const std::string& line : fileLines)
        m_model->history_add(line, false, false);
    finishImport(points, name);
}

void GravityModelWidget::import_Model()
{
    QMessageBox::information(nullptr, "Import model (VNS, delay time...)",
                             "Importing density from refraction models is not available in this version.");
}

void GravityModelWidget::forwardCompute()
{
    if (!m_model)
        return;
    const std::string suffix = Utf8::toStd(m_editSuffix->text());
    const int radius = Tools_Qt::getIntLimits(m_editRadius, 20, 4, 200);
    const std::string density = checkedVolumeName(m_comboDensity->currentText(), "Forward computation");
    if (density.empty())
        return;
    m_model->computeForward_Integration(suffix, radius, density);
    reloadCombos();
    reloadHistory();
}

void GravityModelWidget::testInversion()
{
    if (!m_model || !m_project)
        return;
    auto* form = new GridLayoutWidget(3, 3);
    QLineEdit* radius = form->addLabelLineEdit("Radius", "20", 0, nullptr, nullptr);
    QLineEdit* iterations = form->addLabelLineEdit("Iteration", "2", 1, nullptr, nullptr);
    std::vector<std::string> layers = m_model->m_layerLabelsDepth;
    ComboStringList* maxLayer = form->addLabelComboStringList("Max updated layer", 2, layers, nullptr, nullptr);
    QLineEdit* smooth = form->addLabelLineEdit("Tij prior smooth radius", "4", 3, nullptr, nullptr);
    ComboStringList* densityIn = volumeCombo(false);
    densityIn->setEditable(false);
    form->addLabelWidget("Input density field", densityIn, 4);
    ComboStringList* densityOut = volumeCombo(false);
    form->addLabelWidget("Output density field", densityOut, 5);
    const auto dialog = WidgetDialog::runModal("Inversion test", form);
    if (!dialog)
        return;
    if (checkedVolumeName(densityOut->currentText(), "Inversion test").empty())
        return;
    auto job = DataStore::instance();
    job->value_put("leInversionRadius", Utf8::toStd(radius->text()));
    job->value_put("leInversionIter", Utf8::toStd(iterations->text()));
    job->value_put("leInversionSmoothRadius", Utf8::toStd(smooth->text()));
    job->value_put("comboInversionDensityIn", Utf8::toStd(densityIn->currentText()));
    job->value_put("comboInversionDensityOut", Utf8::toStd(densityOut->currentText()));
    job->value_putInt32("comboInversionMaxLayer", std::max(0, maxLayer->currentIndex()));
    job->value_put(WG::GravityProject, m_project->m_name);
    job->value_put(WG::QuandorPath, m_project->m_projectPath);
    job->value_put(WG::GravityModel, m_model->m_name);
    job->value_put(WG::ClassName, "GravityInversion_GaussSeidel");
    Tools_Qt::execute_SingleCPU(job);
}

} // namespace Velmora
