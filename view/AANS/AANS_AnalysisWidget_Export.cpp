// The exports of the AANS analysis window: one 3-D attribute as a SEG-Y volume or as a text
// volume of "x,y,z,value" lines, over the model grid or a bin grid read from a CSV file. The
// model's export service resamples and writes on a worker, from a copy of the arrays it reads
// taken when the export was asked for; the window collects the parameters, counts the rows
// written on its progress line and says what was written, and what was not and why.

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "AANS/AANS_ModelWidget.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/VolumeExportWindow.h"

#include <QProgressBar>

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
    // A grid file that cannot be fitted writes nothing.
    auto bins = f.bins();
    if (withGridFile && !bins)
        return;
    exportOnWorker(true, bins, f.attribute, f.path, f.maximum, f.minimum, f.step, "Export to SEG-Y");
}

void AANS_AnalysisWidget::export_CSV(bool withGridFile)
{
    ExportForm f(m_model->threeD_List(), "Output CSV file name", withGridFile, "5700.0", "3000.0", "20.0");
    if (!f.exec("Export to CSV"))
        return;
    auto bins = f.bins();
    if (withGridFile && !bins)
        return;
    exportOnWorker(false, bins, f.attribute, f.path, f.maximum, f.minimum, f.step, "Export to CSV");
}

void AANS_AnalysisWidget::exportOnWorker(bool segy, std::shared_ptr<Grid3D> bins, const std::string& attribute,
                                         const std::string& file, double top, double bottom, double step,
                                         const QString& title)
{
    // The files are claimed when the export is asked for, so that a second export of them, from
    // this window or another, is refused at once rather than mixed with this one; the claim goes
    // with the export's end.
    auto run = VolumeExportWindow::claim(this, title, segy, file);
    if (!run)
        return;
    // A draft of the model with its own copy of what the export reads (the attribute, or the
    // slowness "Velocity" is made from, and the surface), copied here on the thread the model is
    // edited on: the worker resamples and writes from it while this window and every other one
    // may show and edit the model. An array the model has not read yet is read by the draft.
    auto draft = m_model->draft();
    const std::string source = attribute == "Velocity" ? "Slowness" : attribute;
    if (const auto held = m_model->m_threeD.find(source); held != m_model->m_threeD.end() && held->second)
        draft->threeD_Put(source, held->second->clone());
    if (const auto surface = m_model->m_grids.find("Elevation"); surface != m_model->m_grids.end() && surface->second)
        draft->grid_put("Elevation", surface->second->clone());

    VolumeExportWindow::Request request;
    request.window = importWindow();
    request.row = this;
    request.title = title;
    request.segy = segy;
    request.file = file;
    request.attribute = Utf8::toQt(attribute);
    request.show = [this](const QString& format, int64_t done, int64_t total) { showProgress(format, done, total); };
    request.hide = [this] { m_progress->setVisible(false); };
    request.work = [draft, bins, attribute, file, top, bottom, step, segy](VolumeExport::Run& r) {
        return draft->exportVolume(segy, bins, attribute, file, top, bottom, step, r);
    };
    VolumeExportWindow::start(std::move(run), std::move(request));
}

} // namespace Velmora
