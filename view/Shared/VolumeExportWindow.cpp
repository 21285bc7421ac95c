#include "Shared/VolumeExportWindow.h"

#include "Shared/PlainMessage.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"

#include <QPointer>
#include <QTimer>

namespace Velmora {

std::shared_ptr<VolumeExport::Run> VolumeExportWindow::claim(QWidget* row, const QString& title, bool segy,
                                                             const std::string& file)
{
    auto run = std::make_shared<VolumeExport::Run>();
    if (!file.empty() && !VolumeExport::claim(segy, file, *run)) {
        plainMessage(row, QMessageBox::Warning, title, Utf8::toQt(VolumeExport::nothingWritten(file, run->failure)));
        return nullptr;
    }
    return run;
}

void VolumeExportWindow::start(std::shared_ptr<VolumeExport::Run> run, Request request)
{
    const auto show = [run, line = request.show, attribute = request.attribute] {
        const int64_t rows = run->rows.load();
        if (rows > 0)
            line("Writing row %v of %m", run->rowsWritten.load(), rows);
        else
            line("Resampling " + attribute, 0, 0);
    };
    show();
    // The timer is the row's child, so it goes with a window closed meanwhile.
    auto* poll = new QTimer(request.row);
    QObject::connect(poll, &QTimer::timeout, request.row, show);
    poll->start(50);
    QPointer<QWidget> row(request.row);
    auto whole = std::make_shared<bool>(false);
    WorkerRun::start(
        request.window, [run, whole, work = std::move(request.work)] { *whole = work(*run); },
        [row, poll, run, whole, hide = std::move(request.hide), title = request.title, segy = request.segy,
         file = request.file](std::exception_ptr failure) {
            // A worker that ended before the export let its claim go gives it up here.
            run->claim.reset();
            if (!row)
                return;
            poll->stop();
            poll->deleteLater();
            hide();
            if (failure || !*whole) {
                // An export that threw put nothing in place that is known to be whole.
                if (failure) {
                    run->replaced.clear();
                    run->failure = WorkerRun::failureText(failure);
                }
                if (run->failure.empty())
                    run->failure = "the export ended before its files were written";
            }
            plainMessage(row, *whole && !failure ? QMessageBox::Information : QMessageBox::Warning, title,
                         Utf8::toQt(VolumeExport::said(segy, file, *run)));
        });
}

} // namespace Velmora
