// The exports of the AANS analysis window: one 3-D attribute as a SEG-Y volume or as a text
// volume of "x,y,z,value" lines, over the model grid or a bin grid read from a CSV file. The
// model's export services write the files; the window only collects their parameters.

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "Shared/Volumes/Grid3D.h"

namespace Velmora {

void AANS_AnalysisWidget::menu_Export_Segy() { export_Segy(false); }
void AANS_AnalysisWidget::menu_Export_Segy_CSV() { export_Segy(true); }
void AANS_AnalysisWidget::menu_Export_ASCII() { export_CSV(false); }
void AANS_AnalysisWidget::menu_Export_ASCII_CSV() { export_CSV(true); }

void AANS_AnalysisWidget::export_Segy(bool withGridFile)
{
    ExportForm f(m_model->threeD_List(), "SEG-Y file name", withGridFile, "5700.0", "3000.0", "20.0");
    if (!f.exec("Export to SEG-Y"))
        return;
    if (!withGridFile) {
        m_model->exportSegy_ModelGrid(f.attribute, f.path, f.maximum, f.minimum, f.step);
        return;
    }
    // A grid file that cannot be fitted writes nothing.
    if (auto bins = f.bins())
        m_model->exportSegy_Grid3D(bins, f.attribute, f.path, f.maximum, f.minimum, f.step);
}

void AANS_AnalysisWidget::export_CSV(bool withGridFile)
{
    ExportForm f(m_model->threeD_List(), "Output CSV file name", withGridFile, "5700.0", "3000.0", "20.0");
    if (!f.exec("Export to CSV"))
        return;
    if (!withGridFile) {
        m_model->exportCSV_ModelGrid(f.attribute, f.path, f.maximum, f.minimum, f.step);
        return;
    }
    if (auto bins = f.bins())
        m_model->exportCSV_Grid3D(bins, f.attribute, f.path, f.maximum, f.minimum, f.step);
}

} // namespace Velmora
