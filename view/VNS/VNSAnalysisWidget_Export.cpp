// The exports of the VNS analysis window: any attribute as a SEG-Y volume (over the model grid or
// a bin grid read from a CSV file), as a text listing, or as per-layer files after a template.
// The model's export services write the files; the window only collects their parameters.

#include "Shared/Utf8.h"
#include "VNS/VNSAnalysisWidget.h"

#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/WidgetDialog.h"
#include "VNS/TomoVNS.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

namespace Velmora {

namespace {

// The wait cursor for the length of one export.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

ComboStringList* attributeRow(GridLayoutWidget* grid, TomoVNS& model)
{
    std::vector<std::string> names = model.threeD_List();
    return grid->addLabelComboStringList("Select attribute", 0, names, nullptr, nullptr);
}

std::string path(const FileSelectorWidget_Grid& chooser) { return Utf8::toStd(chooser.m_edit->text()); }

} // namespace

void VNSAnalysisWidget::menu_Export_Segy() { export_Segy(false); }

void VNSAnalysisWidget::menu_Export_Segy_CSV() { export_Segy(true); }

void VNSAnalysisWidget::export_Segy(bool withGridFile)
{
    ExportForm f(m_model->threeD_List(), "SEG-Y file name", withGridFile, "5000.0", "0.0", "10.0");
    if (!f.exec("Export to SEG-Y"))
        return;
    WaitCursor wait;
    if (!withGridFile) {
        m_model->exportSegy_ModelGrid(m_model->m_modelGrid, f.attribute, f.path, f.maximum, f.minimum, f.step);
        return;
    }
    // A grid file that cannot be fitted writes nothing.
    if (auto bins = f.bins())
        m_model->exportSegy_Grid3D(bins, f.attribute, f.path, f.maximum, f.minimum, f.step);
}

void VNSAnalysisWidget::menu_Export_Ascii_Space()
{
    auto* grid = new GridLayoutWidget(3, 3);
    ComboStringList* attribute = attributeRow(grid, *m_model);
    FileSelectorWidget_Grid file(grid, 1, "File name", true);
    file.m_open = false;
    file.m_caption = "File name";
    QCheckBox* halfway = grid->addCheckBox("Export values at halfway points", 2, 1, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Export to ASCII", grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    m_model->exportAscii(Utf8::toStd(attribute->currentText()), path(file), halfway->isChecked());
}

void VNSAnalysisWidget::menu_Export_Ascii_Template()
{
    auto* grid = new GridLayoutWidget(3, 3);
    ComboStringList* attribute = attributeRow(grid, *m_model);
    FileSelectorWidget_Grid folder(grid, 1, "Output path", false);
    folder.m_caption = "Output path";
    QLineEdit* root = grid->addLabelLineEdit("Root file name", "VNS_Velocity", 2, nullptr, nullptr);
    FileSelectorWidget_Grid templateFile(grid, 3, "template file name", true);
    templateFile.m_caption = "template file name";
    WidgetDialog dialog(nullptr, "Export to ASCII", grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    m_model->exportAsciiTemplate(Utf8::toStd(attribute->currentText()), path(folder), Utf8::toStd(root->text()),
                                 path(templateFile));
}

} // namespace Velmora
