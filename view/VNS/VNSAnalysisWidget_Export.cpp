// The exports of the VNS analysis window: any attribute as a SEG-Y volume (over the model grid or
// a bin grid read from a CSV file), as a text listing, or as per-layer files after a template.
// The model's export services write the files; the window collects their parameters, runs the
// SEG-Y volume and the text listing on a worker from copies of what they read, and says what they
// wrote, or what they did not and why.

#include "Shared/Utf8.h"
#include "VNS/VNSAnalysisWidget.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/VolumeExportWindow.h"
#include "Shared/WidgetDialog.h"
#include "Shared/WorkerRun.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNSMapWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <atomic>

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

QString whatOf(const std::exception_ptr& failure) { return Utf8::toQt(WorkerRun::failureText(failure)); }

// A message over the window, its text shown as written (file names may hold '<').
void message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void VNSAnalysisWidget::menu_Export_Segy() { export_Segy(false); }

void VNSAnalysisWidget::menu_Export_Segy_CSV() { export_Segy(true); }

void VNSAnalysisWidget::export_Segy(bool withGridFile)
{
    const QString title = "Export to SEG-Y";
    ExportForm f(m_model->threeD_List(), "SEG-Y file name", withGridFile, "5000.0", "0.0", "10.0");
    if (!f.exec(title))
        return;
    // A grid file that cannot be fitted writes nothing.
    std::shared_ptr<Grid3D> bins;
    if (withGridFile && !(bins = f.bins()))
        return;
    // Claimed when asked for: a second export of the files, from any window, is refused at once.
    auto run = VolumeExportWindow::claim(this, title, true, f.path);
    if (!run)
        return;
    // A draft of the model with its own copies of what the export reads (the attribute, or the
    // slowness "Velocity" is made from, the node elevations and the surface), copied here on the
    // thread the model is edited on: the worker resamples and writes from them while this window
    // and every other one may show and edit the model.
    auto draft = m_model->draft();
    for (const std::string& name : {f.attribute == "Velocity" ? std::string("Slowness") : f.attribute, std::string("NodeZ")})
        if (const auto held = m_model->m_threeD.find(name); held != m_model->m_threeD.end() && held->second)
            draft->m_threeD[name] = held->second->clone();
    if (const auto surface = m_model->m_grids.find("Elevation"); surface != m_model->m_grids.end() && surface->second)
        draft->grid_put("Elevation", surface->second->clone());

    VolumeExportWindow::Request request;
    request.window = exportWindow();
    request.row = this;
    request.title = title;
    request.file = f.path;
    request.attribute = Utf8::toQt(f.attribute);
    request.show = [this](const QString& format, int64_t done, int64_t total) {
        showLine(m_exportProgress, format, done, total);
        m_exporting = true;
    };
    request.hide = [this] {
        m_exportProgress->setVisible(false);
        m_exporting = false;
    };
    request.work = [draft, bins, attribute = f.attribute, file = f.path, top = f.maximum, bottom = f.minimum,
                    step = f.step](VolumeExport::Run& r) {
        return draft->exportSegy(draft->m_modelGrid, bins, attribute, file, top, bottom, step, r);
    };
    VolumeExportWindow::start(std::move(run), std::move(request));
}

QWidget* VNSAnalysisWidget::exportWindow()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<VNSMapWidget*>(w))
            return w;
    return this;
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
    const QString title = "Export to ASCII";
    const std::string target = path(file);
    if (target.empty()) {
        message(this, QMessageBox::Warning, title, "No file name was given: nothing was written.");
        return;
    }

    // The arrays are copied here, on the thread the model is edited on; the worker writes from
    // the copy, so that this window and every other one may show and edit the model meanwhile.
    // A listing of millions of nodes takes seconds to write: the map window is greyed with a
    // progress line meanwhile, and may be closed (the worker holds only the copy).
    struct Run {
        std::shared_ptr<TomoVNS::AsciiListing> listing;
        std::atomic<int64_t> written{0};
        int64_t lines = -1;
        std::string reason;
    };
    auto run = std::make_shared<Run>();
    run->listing = std::make_shared<TomoVNS::AsciiListing>(
        m_model->exportAscii_listing(Utf8::toStd(attribute->currentText()), halfway->isChecked()));
    const int64_t total = run->listing->lines();
    const auto show = [bar = m_exportProgress, total](int64_t done) {
        showLine(bar, "Writing line %v of %m", done, total);
    };
    show(0);
    m_exporting = true;
    // The timer is the row's child, so it goes with a window closed meanwhile.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [run, show] { show(run->written.load(std::memory_order_relaxed)); });
    poll->start(50);
    QPointer<VNSAnalysisWidget> self(this);
    WorkerRun::start(
        exportWindow(),
        [run, target] {
            run->lines = TomoVNS::exportAscii_write(*run->listing, target, &run->written, run->reason);
            // The copy is freed here, off the interface thread: nothing else holds it.
            run->listing.reset();
        },
        [self, run, poll, target, title](std::exception_ptr failure) {
            if (!self)
                return;
            poll->stop();
            poll->deleteLater();
            self->m_exportProgress->setVisible(false);
            self->m_exporting = false;
            const QString shown = Utf8::toQt(target);
            if (failure || run->lines < 0) {
                const QString why = failure ? whatOf(failure) : Utf8::toQt(run->reason);
                message(self, QMessageBox::Warning, title,
                        "The listing could not be written to " + shown + ": " + why + ". The file is as it was.");
                return;
            }
            message(self, QMessageBox::Information, title,
                    "Wrote " + QString::number(run->lines) + (run->lines == 1 ? " line to " : " lines to ") + shown +
                        ".");
        });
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
