// The exports of the AANS analysis window: one 3-D attribute as a SEG-Y volume or as a text
// volume of "x,y,z,value" lines, over the model grid or a bin grid read from a CSV file. The
// model's export services write the files; the window only collects their parameters.

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/WidgetDialog.h"

#include <QDialog>
#include <QLineEdit>

namespace Velmora {

namespace {

// The dialog both exports share: attribute, elevation range, spacing, output and grid files.
struct ExportForm {
    GridLayoutWidget* grid = new GridLayoutWidget(3, 3);
    ComboStringList* attribute = nullptr;
    QLineEdit* top = nullptr;
    QLineEdit* bottom = nullptr;
    QLineEdit* spacing = nullptr;
    std::unique_ptr<FileSelectorWidget_Grid> file;
    std::unique_ptr<FileSelectorWidget_Grid> gridFile;

    ExportForm(AANS_Model& model, const QString& output, bool withGridFile)
    {
        std::vector<std::string> names = model.threeD_List();
        attribute = grid->addLabelComboStringList("Select attribute", 0, names, nullptr, nullptr);
        top = grid->addLabelLineEdit("Maximum elevation (ft/m)", "5700.0", 1, nullptr, nullptr);
        bottom = grid->addLabelLineEdit("Minimum elevation (ft/m)", "3000.0", 2, nullptr, nullptr);
        spacing = grid->addLabelLineEdit("Sample spacing (ft/m)", "20.0", 3, nullptr, nullptr);
        file = std::make_unique<FileSelectorWidget_Grid>(grid, 4, output, true);
        file->m_open = false;
        file->m_caption = output;
        if (withGridFile) {
            gridFile = std::make_unique<FileSelectorWidget_Grid>(grid, 5, "CSV grid file name", true);
            gridFile->m_caption = "CSV grid file name";
        }
    }
    std::string path() const { return file->m_edit->text().toStdString(); }
    // The bin grid of the CSV file; null when there is none or it cannot be fitted.
    std::shared_ptr<Grid3D> bins() const
    {
        if (!gridFile)
            return nullptr;
        auto g = std::make_shared<Grid3D>();
        return g->importCSV(gridFile->m_edit->text().toStdString(), true) ? g : nullptr;
    }
};

} // namespace

void AANS_AnalysisWidget::menu_Export_Segy() { export_Segy(false); }
void AANS_AnalysisWidget::menu_Export_Segy_CSV() { export_Segy(true); }
void AANS_AnalysisWidget::menu_Export_ASCII() { export_CSV(false); }
void AANS_AnalysisWidget::menu_Export_ASCII_CSV() { export_CSV(true); }

void AANS_AnalysisWidget::export_Segy(bool withGridFile)
{
    ExportForm f(*m_model, "SEG-Y file name", withGridFile);
    WidgetDialog dialog(nullptr, "Export to SEG-Y", f.grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double maximum = Tools_Qt::getDoubleLimits(f.top, 0, -200000, 200000);
    const double minimum = Tools_Qt::getDoubleLimits(f.bottom, 0, -200000, 200000);
    const double step = Tools_Qt::getDoubleLimits(f.spacing, 10, 0.5, 2000);
    const std::string name = f.attribute->currentText().toStdString();
    if (!withGridFile) {
        m_model->exportSegy_ModelGrid(name, f.path(), maximum, minimum, step);
        return;
    }
    // A grid file that cannot be fitted writes nothing.
    if (auto bins = f.bins())
        m_model->exportSegy_Grid3D(bins, name, f.path(), maximum, minimum, step);
}

void AANS_AnalysisWidget::export_CSV(bool withGridFile)
{
    ExportForm f(*m_model, "Output CSV file name", withGridFile);
    WidgetDialog dialog(nullptr, "Export to CSV", f.grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double maximum = Tools_Qt::getDoubleLimits(f.top, 0, -200000, 200000);
    const double minimum = Tools_Qt::getDoubleLimits(f.bottom, 0, -200000, 200000);
    const double step = Tools_Qt::getDoubleLimits(f.spacing, 10, 0.5, 2000);
    const std::string name = f.attribute->currentText().toStdString();
    if (!withGridFile) {
        m_model->exportCSV_ModelGrid(name, f.path(), maximum, minimum, step);
        return;
    }
    if (auto bins = f.bins())
        m_model->exportCSV_Grid3D(bins, name, f.path(), maximum, minimum, step);
}

} // namespace Velmora
