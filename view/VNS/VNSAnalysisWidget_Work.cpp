// The work of the VNS analysis window's editing actions: each runs on a worker through the model
// work, into a draft of the window's model or into a copy written from it there, and its end is
// said in the window.

#include "VNS/VNSAnalysisWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Errors.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"
#include "VNS/TomoVNS.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace Velmora {

namespace {

// A copy that could not be made whole: said as the new-model box's refusals are.
struct CopyRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox b(icon, title, text, QMessageBox::Ok, parent);
    b.setTextFormat(Qt::PlainText);
    b.exec();
}

} // namespace

bool VNSAnalysisWidget::copyChosen(std::string& name) const
{
    if (!copyRequested())
        return false;
    name = m_newModelName ? Utf8::toStd(m_newModelName->text()) : std::string();
    return true;
}

void VNSAnalysisWidget::showProgress(const QString& format, int64_t done, int64_t total)
{
    showLine(m_progress, format, done, total);
}

void VNSAnalysisWidget::showWaiting(const QString& work)
{
    // The line is the work's own while this row works.
    if (m_working)
        return;
    if (work.isEmpty()) {
        m_progress->setVisible(false);
        return;
    }
    showProgress("Waiting for " + work, 0, 0);
}

void VNSAnalysisWidget::stopWork()
{
    m_progress->setVisible(false);
    m_working = false;
    m_endsInDataModified = false;
    emit workEnded();
}

void VNSAnalysisWidget::readFirst(const QString& title, const QString& reading, std::function<void()> read,
                                  std::function<void()> then, const QString& unread)
{
    m_working = true;
    showProgress(reading, 0, 0);
    QPointer<VNSAnalysisWidget> self(this);
    WorkerRun::start(exportWindow(), std::move(read),
                     [self, title, unread, then = std::move(then)](std::exception_ptr failure) {
                         if (!self)
                             return;
                         self->stopWork();
                         if (failure) {
                             box(self, QMessageBox::Warning, title,
                                 unread + ": " + Utf8::toQt(WorkerRun::failureText(failure)) +
                                     "\nThe model is as it was.");
                             return;
                         }
                         then();
                     });
}

bool VNSAnalysisWidget::openInput(const std::string& name, const std::string& folder,
                                  const std::function<bool(const FolderLock::NoWait& scope)>& open, InputHeld& held)
{
    const FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
    if (open(noWait))
        return true;
    held = {name, noWait.folder().empty() ? folder : noWait.folder(), noWait.metReader(), noWait.metThisProgram()};
    return false;
}

void VNSAnalysisWidget::readInputs(const QString& title, const QString& reading, const QString& unread,
                                   std::function<void(InputHeld& held)> read, std::function<void()> then)
{
    auto held = std::make_shared<InputHeld>();
    QPointer<VNSAnalysisWidget> self(this);
    readFirst(
        title, reading, [held, read = std::move(read)] { read(*held); },
        [self, held, then = std::move(then)] {
            if (!held->name.empty()) {
                ModelEditSave::tell(self, ModelEditSave::importHeldText(held->name, held->folder, held->reading,
                                                                        held->thisProgram));
                return;
            }
            then();
        },
        unread);
}

bool VNSAnalysisWidget::runEdit(Edit e)
{
    const std::string name = m_model->m_name;
    if (e.copy ? !copyNameOk(e.copyName)
               : e.import ? refusedAsChanged(Utf8::toStd(e.work), e.title) : refusedAsChanged())
        return false;
    const std::string target = e.copy ? e.copyName : name;
    ModelWork::Request<TomoVNS> r;
    r.window = exportWindow();
    r.model = m_model;
    r.what = e.work + " of " + Utf8::toQt(name) +
             (e.copy ? " into " + Utf8::toQt(e.copyName) + " (new model)" : QString());
    r.history = e.history;
    // A folder another run holds refuses the save at once, as every edit of the window does;
    // this program's own reading of it is waited for.
    r.refuseHeld = true;
    // Set on the worker once the copy is written and opened.
    auto copied = std::make_shared<bool>(false);
    if (e.copy) {
        const std::string folder = m_merge->path_sub("VNS") + "/" + e.copyName;
        // The project tables the copy's opening merges from: copies, as every reading on a
        // worker gets, since the opening changes their look-ups.
        const auto shots = m_merge->geometry_Shot();
        const auto stations = m_merge->geometry_Station();
        r.target = [folder, copyName = e.copyName, shots = shots ? shots->clone() : nullptr,
                    stations = stations ? stations->clone() : nullptr,
                    copied](const std::shared_ptr<TomoVNS>& draft) {
            // The copy alone takes the new name: the draft's options are its own.
            if (std::string reason; !saveCopy(*draft, folder, copyName, reason))
                throw CopyRefused("Model " + copyName + " could not be saved: " + reason);
            auto copy = TomoVNS::instance(folder, shots, stations);
            if (!copy || !copy->m_refusal.empty())
                throw std::runtime_error("the new model " + copyName + " could not be opened" +
                                         (copy ? ": " + copy->m_refusal : std::string()));
            *copied = true;
            return copy;
        };
    }
    r.fill = [edit = std::move(e.edit)](TomoVNS& model, const ModelWork::Progress& progress) {
        edit(model, progress);
        return true;
    };
    QPointer<VNSAnalysisWidget> self(this);
    r.shown = [self, title = e.title, counted = e.counted](int64_t done, int64_t total) {
        if (self)
            self->showProgress(total > 0 && !counted.isEmpty() ? counted : title, done, total);
    };
    r.done = [self, e, target, copied](const ModelWork::Outcome& outcome) {
        if (!self)
            return;
        self->stopWork();
        // A refusal names the work as it was: an import as the import, in a box of its own title.
        const std::string work = e.import ? Utf8::toStd(e.work) : std::string("the edit");
        const QString refusalTitle = e.import ? e.title : QString(ModelEditSave::Title);
        using End = ModelWork::Outcome::End;
        switch (outcome.end) {
        case End::Saved:
            // Said in a box where the work has words of its own, else on the row's line.
            if (e.made.isEmpty())
                self->showSaved(self->m_progress, e.work, target, e.copy);
            if (!outcome.unfinished.empty())
                box(self, QMessageBox::Warning, e.title,
                    "The edit of the model " + Utf8::toQt(target) +
                        " is saved, but not all of its files are in place yet: " + Utf8::toQt(outcome.unfinished));
            if (!e.made.isEmpty())
                box(self, QMessageBox::Information, e.title,
                    e.made + " into model " + Utf8::toQt(target) + (e.copy ? " (new model)." : "."));
            if (e.saved)
                e.saved();
            if (e.copy)
                emit self->reloadModelList();
            if (e.then == Edit::Then::DataModified)
                emit self->dataModified();
            else if (e.then == Edit::Then::ReloadModelList && !e.copy)
                emit self->reloadModelList();
            return;
        case End::Changed:
            if (!e.copy) {
                ModelEditSave::tell(self,
                                    e.import ? ModelEditSave::changedText(target, work)
                                             : ModelEditSave::changedText(target),
                                    refusalTitle);
                emit self->readAgain();
                return;
            }
            ModelEditSave::tell(self, ModelEditSave::notSavedText(target, outcome.why, false, work), refusalTitle);
            return;
        case End::Refused:
            ModelEditSave::tell(self, ModelEditSave::notSavedText(target, outcome.why, !e.copy, work), refusalTitle);
            if (!e.copy)
                emit self->readAgain();
            return;
        case End::Failed:
            break;
        }
        if (e.copy && !*copied) {
            Errors::printLine("VNSAnalysisWidget: " + outcome.why);
            box(self, QMessageBox::Critical, "Cannot create new model", Utf8::toQt(outcome.why));
            return;
        }
        const QString kept = e.copy ? "\nThe new model " + Utf8::toQt(target) +
                                          " holds the model it was copied from, without the edit."
                                    : "\nThe model is as it was before the edit.";
        Errors::printLine("VNSAnalysisWidget: " + Utf8::toStd(e.title) + " stopped: " + outcome.why);
        box(self, QMessageBox::Warning, e.title, "The edit stopped: " + Utf8::toQt(outcome.why) + kept);
    };
    m_working = true;
    // A copy is another folder: no window of this model takes it.
    m_endsInDataModified = !e.copy && e.then == Edit::Then::DataModified;
    if (!ModelWork::start(std::move(r))) {
        stopWork();
        return false;
    }
    return true;
}

} // namespace Velmora
