// The image project manager's three SEG-Y imports: gathers (a job in the runner), stacks and
// velocities (the project's own imports, on a worker). Each dialog checks the header map, the
// SEG-Y file and the volume name before anything is started or written. The worker that the
// imports and the velocity clone run on, the window greyed with their line, is here too.

#include "Imaging/ImageProjectManagerWidget.h"

#include "Imaging/ImageVolumeNames.h"
#include "Imaging/Project_Image.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/PlainMessage.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Shared/WorkerRun.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace Velmora {

namespace {

// The import form: hint lines, the two file rows and the rows after them.
struct ImportForm {
    BoxLayoutWidget* content = nullptr;
    GridLayoutWidget* grid = nullptr;
    std::unique_ptr<FileSelectorWidget_Grid> dictionary;
    std::unique_ptr<FileSelectorWidget_Grid> segy;
    QLineEdit* name = nullptr;
    QComboBox* units = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* interval = nullptr;
    QLineEdit* decimation = nullptr;

    ImportForm(const std::vector<QString>& hints, const QString& nameLabel, const QString& nameText,
               const QString& unitsLabel, const QString& intervalLabel, bool withDecimation)
    {
        content = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
        auto* list = new QListWidget();
        list->setSelectionMode(QAbstractItemView::NoSelection);
        for (const QString& line : hints)
            list->addItem(line);
        content->addWidget(list, 10);
        grid = content->addGridLayoutWidget(0, 3, 3);
        dictionary = std::make_unique<FileSelectorWidget_Grid>(grid, 0, "SEGY dictionary file", true);
        segy = std::make_unique<FileSelectorWidget_Grid>(grid, 1, "SEGY file", true);
        name = grid->addLabelLineEdit(nameLabel, nameText, 2, nullptr, nullptr);
        units = grid->addLabelCombo(unitsLabel, 3, nullptr, nullptr);
        units->addItem("Depth");
        units->addItem("Time");
        first = grid->addLabelLineEdit("First sample time (or depth)", "0", 4, nullptr, nullptr);
        interval = grid->addLabelLineEdit(intervalLabel, "4", 5, nullptr, nullptr);
        if (withDecimation)
            decimation = grid->addLabelLineEdit("Output decimation", "1", 6, nullptr, nullptr);
    }

    std::string dictionaryPath() const { return Utf8::toStd(dictionary->m_edit->text()); }
    std::string segyPath() const { return Utf8::toStd(segy->m_edit->text()); }
};

const std::vector<QString>& velocityHints()
{
    static const std::vector<QString> lines = {
        "The SEGY dictionary should define these headers:", " ", "Trace, Inline", "Trace, Crossline",
        "Trace, TraceCode (optional)", " ", "If (Trace,TraceCode) is defined then only traces with ",
        "TraceCode = 1 will be imported"};
    return lines;
}

std::vector<QString> gatherHints()
{
    return {"The SEGY dictionary should define these headers:",
            " ",
            "Trace, Inline",
            "Trace, Crossline",
            "Trace, Angle",
            "Trace, Azimuth",
            "Trace, TraceCode (optional)",
            " ",
            "If (Trace,TraceCode) is defined then only traces with ",
            "TraceCode = 1 will be imported"};
}

std::vector<QString> stackHints()
{
    std::vector<QString> lines = velocityHints();
    for (const char* line : {" ", "Additional header data may be imported - simply define ",
                             "(Trace, Headername) in the dictionary "})
        lines.push_back(line);
    return lines;
}

// Whether the map defines every listed "Trace" word.
bool defines(const std::string& mapPath, const std::vector<const char*>& columns)
{
    auto map = SegyDictionary::instance();
    map->readCSV(mapPath);
    for (const char* column : columns)
        if (!map->exists("Trace", column))
            return false;
    return true;
}

// What the check of the SEG-Y file found: its whole traces (an import's progress line counts to
// them) and, for a file cut inside a trace, where it ends and what of it is read.
struct SegyCheck {
    int64_t traces = 0;
    std::string cut;
};

// Whether the SEG-Y file opens with its headers read; the reader is only for the check.
bool segyValid(const std::string& path, SegyCheck* check = nullptr)
{
    auto segy = Segy::instance();
    segy->setFileName(path);
    const bool valid = segy->fileOkay() && !segy->m_fileName.empty();
    if (valid && check) {
        check->traces = segy->traceCount();
        check->cut = segy->cutTraceReport();
    }
    return valid;
}

// Asked before a volume of the name is replaced; a file cut short is said under the question, so
// that the user knows what would stand in its place. Where the user agrees to that, the import
// is told where the file ends (it keeps the volume should the file have changed since).
bool replaceAllowed(QWidget* parent, const QString& kind, const std::string& name,
                    const std::vector<std::string>& existing, const SegyCheck& check, int64_t* cutTraceAgreed)
{
    const QString cut = check.cut.empty()
                            ? QString()
                            : Utf8::toQt(check.cut) + ". Only those whole traces would stand in its place.";
    if (!ImageVolumeNames::replaceAllowed(parent, kind, name, existing, cut))
        return false;
    if (cutTraceAgreed && !check.cut.empty())
        *cutTraceAgreed = check.traces + 1;
    return true;
}

// The dialog owns the form's widgets: the caller keeps it while it reads them.
std::unique_ptr<WidgetDialog> runDialog(const QString& title, ImportForm& form)
{
    auto dialog = std::make_unique<WidgetDialog>(nullptr, title, form.content, true);
    dialog->exec();
    if (!dialog->m_accepted)
        dialog.reset();
    return dialog;
}

} // namespace

void ImageProjectManagerWidget::gather_new_segy()
{
    ImportForm form(gatherHints(), "Gather name", "", "Units", "Sample interval", false);
    const auto dialog = runDialog("Import gathers", form);
    if (!dialog)
        return;
    const char* title = "Cannot import SEGY";
    if (!defines(form.dictionaryPath(), {"Inline", "Crossline", "Angle", "Azimuth"})) {
        QMessageBox::critical(this, title, "SEGY dictionary must have inline/crossline");
        return;
    }
    SegyCheck check;
    if (!segyValid(form.segyPath(), &check)) {
        QMessageBox::critical(this, title, "Must select a valid SEGY file");
        return;
    }
    const std::string name = Utf8::toStd(form.name->text());
    if (!ImageVolumeNames::valid(this, title, name) ||
        !replaceAllowed(this, "gather set", name, m_project->gather_list(), check, nullptr))
        return;
    auto store = DataStore::instance();
    store->value_put("ClassName", "Image_Gather_Import_Segy");
    store->value_put("Image_Name", m_project->m_name);
    store->value_put("Name", name);
    store->value_put("QuandorPath", m_project->m_root);
    store->value_put("VolumeType", Utf8::toStd(form.units->currentText()));
    store->value_put("Sample0", Utf8::toStd(form.first->text()));
    store->value_put("SampleInterval", Utf8::toStd(form.interval->text()));
    store->value_put("DictionaryFileName", form.dictionaryPath());
    store->value_put("SegyFileName", form.segyPath());
    Tools_Qt::execute_SingleCPU(store);
}

void ImageProjectManagerWidget::stack_new_segy()
{
    ImportForm form(stackHints(), "Stack name", "DefaultStack", "Stack type", "Sample interval", false);
    const auto dialog = runDialog("Import stack", form);
    if (!dialog)
        return;
    if (!defines(form.dictionaryPath(), {"Inline", "Crossline"})) {
        QMessageBox::critical(this, "Cannot import stack", "SEGY dictionary must have post stack entries");
        return;
    }
    ImportRequest request;
    SegyCheck check;
    if (!segyValid(form.segyPath(), &check)) {
        QMessageBox::critical(this, "Cannot import SEGY", "Must select a valid SEGY file");
        return;
    }
    request.traces = check.traces;
    const std::string name = Utf8::toStd(form.name->text());
    if (!ImageVolumeNames::valid(this, "Cannot import stack", name) ||
        !replaceAllowed(this, "stack", name, m_project->stack_list(), check, &request.cutTraceAgreed))
        return;
    request.segy = form.segyPath();
    request.map = form.dictionaryPath();
    request.units = Utf8::toStd(form.units->currentText());
    request.name = name;
    request.first = Tools_Qt::getDoubleLimits(form.first, 0, -100000, 100000);
    request.interval = Tools_Qt::getDoubleLimits(form.interval, 4, 0.0001, 100000);
    startImport(request);
}

void ImageProjectManagerWidget::velocity_new_segy()
{
    ImportForm form(velocityHints(), "Velocity name", "", "Units", "Input sample interval", true);
    const auto dialog = runDialog("Import velocity field", form);
    if (!dialog)
        return;
    if (!defines(form.dictionaryPath(), {"Inline", "Crossline"})) {
        QMessageBox::critical(this, "Cannot import velocity", "SEGY dictionary must have inline/crossline");
        return;
    }
    ImportRequest request;
    SegyCheck check;
    if (!segyValid(form.segyPath(), &check)) {
        QMessageBox::critical(this, "Cannot import SEGY", "Must select a valid SEGY file");
        return;
    }
    request.traces = check.traces;
    const std::string name = Utf8::toStd(form.name->text());
    if (!ImageVolumeNames::valid(this, "Cannot import velocity", name) ||
        !replaceAllowed(this, "velocity", name, m_project->velocity_list(), check, &request.cutTraceAgreed))
        return;
    request.fill(form.segyPath(), form.dictionaryPath(), Utf8::toStd(form.units->currentText()), name,
                 Tools_Qt::getDoubleLimits(form.first, 0, -100000, 100000),
                 Tools_Qt::getDoubleLimits(form.interval, 4, 0.0001, 100000));
    request.velocity = true;
    request.decimation = Tools_Qt::getIntLimits(form.decimation, 1, 1, 100);
    startImport(request);
}

void ImageProjectManagerWidget::startImport(const ImportRequest& request)
{
    const QString title = request.velocity ? "Import velocity field" : "Import stack";
    const QString volume = (request.velocity ? "velocity " : "stack ") + Utf8::toQt(request.name);
    auto run = std::make_shared<Project_Image::SegyImportRun>();
    run->traceCount = request.traces;
    run->cutTraceAgreed = request.cutTraceAgreed;
    auto made = std::make_shared<bool>(false);
    // The traces as they are read, then what the rest of the import's time goes to: writing the
    // volume's files takes longer than reading the file, and is counted file by file.
    const QString reading = "Importing " + volume + ": trace %v of %m read";
    // Short enough to stay on one line of the window's left panel, as the reading line does.
    const QString writing = "Importing " + volume + ": writing the volume's files";
    const QString counted = "Importing " + volume + ": writing file %v of %m";
    const auto show = [bar = m_progress, reading, writing, counted](const Project_Image::SegyImportRun& r) {
        const bool files = r.writing.load() && r.fileCount.load() > 0;
        const int64_t total = files ? r.fileCount.load() : r.traceCount.load();
        const int64_t done = files ? r.filesWritten.load() : r.tracesRead.load();
        bar->setRange(0, static_cast<int>(std::clamp<int64_t>(total, 1, INT32_MAX)));
        bar->setValue(static_cast<int>(std::clamp<int64_t>(done, 0, INT32_MAX)));
        bar->setFormat(!r.writing.load() ? reading : files ? counted : writing);
    };
    // Marked before the window (and its viewers with it) is greyed, so that they say what they
    // wait for; let go with the import's end, before the project it marks.
    auto mark = m_project->importMark(Utf8::toStd(volume));
    startVolumeWork(
        [run, show] { show(*run); }, std::move(mark),
        [project = m_project, request, run, made] {
            *made = request.velocity
                        ? project->velocity_import_segy(request.segy, request.map, request.units, request.name,
                                                        request.first, request.interval, request.decimation, run.get())
                        : project->stack_import_segy(request.segy, request.map, request.units, request.name,
                                                     request.first, request.interval, run.get());
        },
        [self = this, run, made, request, title, volume](const QString& thrown) {
            if (!thrown.isEmpty() || !*made) {
                const QString why = !thrown.isEmpty() ? thrown : Utf8::toQt(run->failure);
                plainMessage(self, QMessageBox::Warning, title,
                        "The " + volume + " was not imported: " + why + ". The project is as it was.");
                return;
            }
            if (request.velocity)
                self->velocity_reload();
            else
                self->stack_reload();
            const int64_t read = run->tracesRead.load();
            QString said = volume.left(1).toUpper() + volume.mid(1) + " imported from " + Utf8::toQt(request.segy) +
                           ": " + QString::number(run->binsFilled) + " of " + QString::number(read) +
                           (read == 1 ? " trace kept." : " traces kept.");
            if (!run->cut.empty())
                said += "\n\n" + Utf8::toQt(run->cut) + ".";
            plainMessage(self, run->cut.empty() ? QMessageBox::Information : QMessageBox::Warning, title, said);
        });
}

void ImageProjectManagerWidget::startVolumeWork(std::function<void()> show, std::shared_ptr<void> mark,
                                                std::function<void()> work, std::function<void(const QString&)> done)
{
    // The worker reads and writes beside the project's folders; the window is greyed meanwhile,
    // and may be closed (the worker holds the project, not the window).
    show();
    m_progress->setVisible(true);
    m_importing = true;
    // The timer is the window's child, so it goes with a window closed meanwhile.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, show);
    poll->start(50);
    QPointer<ImageProjectManagerWidget> self(this);
    WorkerRun::start(this, std::move(work),
                     [self, poll, done = std::move(done), mark = std::move(mark)](std::exception_ptr failure) mutable {
                         // Let go before the project it marks, whether the window is there or not.
                         mark.reset();
                         if (!self)
                             return;
                         poll->stop();
                         poll->deleteLater();
                         self->m_progress->setVisible(false);
                         self->m_importing = false;
                         done(failure ? Utf8::toQt(WorkerRun::failureText(failure)) : QString());
                     });
}

} // namespace Velmora
