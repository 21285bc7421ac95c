// The imports of the AANS analysis window: a 3-D attribute filled from a SEG-Y volume read with a
// header-word map, from scattered (x, y, z, value) points of a text file, or blended from an
// uphole survey. The two readers also serve the blending-function imports (without the
// new-model box, into the current model).

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "AANS/AANS_ModelWidget.h"
#include "AANS/Tools_AANS.h"
#include "ProgramLogic/Program_Merge.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelWork.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Project/DPM.h"
#include "Shared/Tools_Qt.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/WidgetDialog.h"
#include "Shared/WorkerRun.h"
#include "Uphole/UpholeSurvey.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace Velmora {

namespace {

// Six significant digits hide binary rounding in a prefilled box: 0.2 * 3 is held as
// 0.6000000000000001 and shows as "0.6". The box is read back after the dialog, so an untouched
// default comes back with these six digits.
QString g6(double v) { return QString::number(v, 'g', 6); }

QString whatOf(const std::exception_ptr& failure) { return Utf8::toQt(WorkerRun::failureText(failure)); }

} // namespace

// ---- the long part of an import ---------------------------------------------------------------

// The window an import greys: the AANS window that holds this row, else the row itself.
QWidget* AANS_AnalysisWidget::importWindow()
{
    // The climb starts at the parent and stops at the nearest AANS window. The edits and exports
    // name their window through this method too, so a change here changes what they grey as well.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<AANS_ModelWidget*>(w))
            return w;
    return this;
}

// Phases that cannot be counted pass 0 for both done and total, as the reading steps of the
// imports do.
void AANS_AnalysisWidget::showProgress(const QString& format, int64_t done, int64_t total)
{
    showLine(m_progress, format, done, total);
}

// Each way an import ends must pass through here once m_importing is set, or the row stays marked
// as importing. The flag is cleared before importEnded() goes out, so a slot that looks at it
// finds the import over.
void AANS_AnalysisWidget::stopImport()
{
    m_progress->setVisible(false);
    m_importing = false;
    emit importEnded();
}

// A null result has already ended the import, so callers just return without calling stopImport()
// or endImport() again.
std::shared_ptr<AANS_Model> AANS_AnalysisWidget::importTarget(bool copy, const std::string& name)
{
    auto model = getUpdateModel(copy, name);
    if (!model)
        stopImport();
    return model;
}

// The import is stopped before the box opens, because exec() holds this call until the user
// answers: the progress line is gone and the row is free while the text is read. That event loop
// can also see the window destroyed, so a caller that goes on using the window must test its
// pointer again.
void AANS_AnalysisWidget::endImport(const QString& title, const QString& text, bool failed)
{
    stopImport();
    QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok, this);
    // The text carries file names, model names and raw lines of the user's file. Left to detect
    // the format, the box could take a "<" in them for markup and drop part of the text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void AANS_AnalysisWidget::interpolateThenReport(std::shared_ptr<AANS_Model> model, const std::string& name, bool copied,
                                                const std::string& history,
                                                std::function<bool(AANS_Model*, const Tools_AANS::Progress&)> fill,
                                                QString title, QString made, QString after)
{
    // The workers count columns; the interface thread shows the count as it goes.
    QPointer<AANS_AnalysisWidget> self(this);
    // The second half of the SEG-Y and point imports: they have read their file into an
    // interpolator, and this request fills the model from it, saves and reports. m_importing is
    // already set by the caller and is cleared by endImport(), or by stopImport() when the work
    // does not start.
    ModelWork::Request<AANS_Model> request;
    request.window = importWindow();
    request.model = model;
    request.what = "the import into " + Utf8::toQt(name);
    request.history = history;
    // The fill is given the draft the work hands over, not the window's model, so a stopped import
    // leaves the shown model as it was. Whatever it captures must be owned by it, since it runs
    // after the menu call has returned.
    request.fill = [fill](AANS_Model& draft, const ModelWork::Progress& progress) { return fill(&draft, progress); };
    // The progress bar itself replaces %v and %m with the value and the maximum. They are used
    // only with a positive total, since "0 of 0 columns" would say nothing.
    request.shown = [self](int64_t done, int64_t total) {
        if (self)
            self->showProgress(total > 0 ? "Interpolating %v of %m columns" : "Interpolating columns", done, total);
    };
    request.done = [self, name, copied, title, made, after](const ModelWork::Outcome& outcome) {
        if (!self)
            return;
        // Cleared before any outcome is handled, so the flag does not outlive the work when the
        // import ends without dataModified().
        self->m_endsInDataModified = false;
        using End = ModelWork::Outcome::End;
        if (outcome.end == End::Changed) {
            // The box runs an event loop in which the window can be destroyed, which is why self
            // is tested a second time before readAgain() is emitted. A copy is skipped there
            // because the window's own model was not the one that changed.
            self->endImport(title, ModelEditSave::importChangedText(name), true);
            // The window's model is not the folder's: the next run is made on what it holds.
            if (self && !copied)
                emit self->readAgain();
            return;
        }
        // Only a refused save gets the "could not be saved" wording, with the reason added when
        // there is one; other ends show their reason as it comes.
        if (outcome.end != End::Saved) {
            const QString why = outcome.end == End::Refused
                                    ? "the model could not be saved" +
                                          (outcome.why.empty() ? QString() : ": " + Utf8::toQt(outcome.why))
                                    : Utf8::toQt(outcome.why);
            // The copy was made before the interpolation, so it stays in the project when the
            // import stops. The text says so, or the user would take the new model for an imported
            // one.
            const QString kept = copied ? "\nThe new model " + Utf8::toQt(name) +
                                              " holds the model it was copied from, without the import."
                                        : "\nThe model is as it was before the import.";
            self->endImport(title, "The import stopped: " + why + kept, true);
            return;
        }
        // The signals go out before the report, so the windows can take the new data while the box
        // is still open. This order is the reverse of the edits, which announce reloadModelList()
        // first.
        emit self->dataModified();
        if (copied)
            emit self->reloadModelList();
        // For example, made "Read 1200 traces of a.sgy" and a copy named M2 give "Read 1200 traces
        // of a.sgy into model M2 (new model)." followed by after, which brings its own line break.
        const QString into = made + " into model " + Utf8::toQt(name) + (copied ? " (new model)." : ".") + after;
        if (!outcome.unfinished.empty()) {
            self->endImport(title,
                            into + "\nThe import is saved, but not all of its files are in place yet: " +
                                Utf8::toQt(outcome.unfinished),
                            true);
            return;
        }
        // A text in after means something was left out, such as the end of a cut file, so the
        // saved import is then shown as a warning rather than as information.
        self->endImport(title, into, !after.isEmpty());
    };
    // A copy is another folder: no window of this model takes it.
    m_endsInDataModified = !copied;
    // When the work does not start, the state set by the caller is undone here, so the row does
    // not stay in its importing state.
    if (!ModelWork::start(std::move(request))) {
        m_endsInDataModified = false;
        stopImport();
    }
}

// ---- SEG-Y ------------------------------------------------------------------------------------

void AANS_AnalysisWidget::menu_Import_Vel_Segy() { importSegy("Velocity", true); }

void AANS_AnalysisWidget::importSegy(const std::string& attribute, bool offerNewModel)
{
    // Runs in four steps: the dialog, the opening of the file, a worker that scans the traces into
    // the interpolator, and interpolateThenReport(). Nothing of the model changes before the last
    // step, and a copy is made only once traces were read.
    const double nodeSpacing = m_model->m_modelGrid->nodeSpacingH();
    const double spacingZ = m_model->m_nodeSpacingZ;
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    if (offerNewModel)
        content->addWidget(createNewModelWidget("SegyImport"), 0);
    SegyFiles files(content, "SEGY options");

    GridLayoutGroupBox* options = content->addGridLayoutGroupBox("Options", 0, 3, 3);
    // The defaults follow the model: a node spacing of 100 offers 200 here, and a vertical spacing
    // of 50 offers 10 in the next row.
    QLineEdit* horizontal =
        options->addLabelLineEdit("Horizontal interpolation scalar (ft/m)", g6(2 * nodeSpacing), 0, nullptr, nullptr);
    QLineEdit* vertical =
        options->addLabelLineEdit("Vertical interpolation scalar (ft/m)", g6(0.2 * spacingZ), 1, nullptr, nullptr);
    QComboBox* which = addWhichDepths(options, 2);
    QLineEdit* depth = options->addLabelLineEdit("Modification depth ", "0", 3, nullptr, nullptr);

    WidgetDialog dialog(nullptr, "Import from SEGY file", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The file options are read before top and step are taken from them. Both are copied into
    // locals because the worker runs on after this method, and files with it, has ended.
    files.read();
    const double top = files.top;
    const double step = files.step;
    std::shared_ptr<Segy> segy;
    std::shared_ptr<SegyDictionary> map;
    // Returning here needs no stopImport(), since m_importing is set only further down.
    if (!files.open(segy, map))
        return;
    const double h = Tools_Qt::getDoubleLimits(horizontal, 100, 10, 2000);
    const double v = Tools_Qt::getDoubleLimits(vertical, 20, 5, 2000);
    const double d = Tools_Qt::getDoubleLimits(depth, 0, 0, 100000);
    // The bin is the model's own spacing, whatever it is.
    const double bin = nodeSpacing;
    // The typed scalar is held between a tenth of the node spacing and twenty spacings: with a
    // spacing of 200 and 10 typed, the range is 20 to 4000 and 20 is used.
    const double horizontalDecay = std::clamp(h, 0.1 * nodeSpacing, 20 * nodeSpacing);
    // The vertical range follows the sample step read with the file, not the model's layers: with
    // a step of 4 and 40 typed, the range is 0.4 to 20 and 20 is used. std::clamp needs the lower
    // bound not above the upper, so the step must not be negative.
    const double verticalDecay = std::clamp(v, 0.1 * step, 5 * step);
    // Shared by two workers in turn: the scan fills it, then the interpolation reads it. The
    // second starts only from the completion of the first, so the two do not touch it at once.
    auto interpolator = std::make_shared<InterpSegy3D>(bin, horizontalDecay, verticalDecay);
    // The index becomes two flags in the call below: 0 gives true and true, 1 gives true and
    // false, 2 gives false and true. The order of the entries in addWhichDepths() must therefore
    // stay in step with the two tests.
    const int method = which->currentIndex();
    const QString title = "Import from SEGY file";
    // The new-model box goes with the dialog: its choice is read now, and a refused name says so
    // before any work.
    const bool copy = offerNewModel && copyRequested();
    // The name box is read only when a copy is wanted. When offerNewModel is false this dialog has
    // built no such box, and the && above keeps copyRequested() from being asked.
    const std::string copyName = copy ? Utf8::toStd(m_newModelName->text()) : std::string();
    if (copy && !copyNameOk(copyName))
        return;
    const QString file = Utf8::toQt(std::filesystem::path(files.segyPath).filename().string());
    // A cut file gives its whole traces; its end says what was not read.
    const std::string cutReport = segy->cutTraceReport();
    const QString cut = cutReport.empty() ? QString() : "\n" + Utf8::toQt(cutReport) + ".";

    // Reading the traces and interpolating them both grow with the file and the model, so they
    // run on workers with the AANS window greyed; the window may be closed meanwhile.
    m_importing = true;
    showProgress("Reading SEGY traces", 0, 0);
    // Held by a shared pointer because the worker writes it and the completion reads it, both
    // after this method has returned.
    auto added = std::make_shared<int64_t>(0);
    QPointer<AANS_AnalysisWidget> self(this);
    WorkerRun::start(
        importWindow(),
        [segy, map, interpolator, top, step, added] { *added = segyScan(*segy, map, *interpolator, top, step); },
        [self, copy, copyName, attribute, interpolator, method, d, added, title, file, cut](std::exception_ptr failure) {
            if (!self)
                return;
            // Tested before importTarget(), so a file that gives nothing does not leave a needless
            // copy behind.
            if (failure || *added <= 0) {
                self->endImport(title,
                                failure ? "The SEGY file could not be read: " + whatOf(failure)
                                        : "No trace of " + file + " could be read: no model was made." + cut,
                                true);
                return;
            }
            auto model = self->importTarget(copy, copyName);
            if (!model)
                return;
            self->interpolateThenReport(
                model, copy ? copyName : self->m_model->m_name, copy, "Importing information from SEGY",
                [attribute, interpolator, method, d](AANS_Model* m, const Tools_AANS::Progress&) {
                    // The progress argument is left unnamed and not passed on, unlike in the point
                    // import, so interpSegy3D() has no means here to count columns.
                    return Tools_AANS::interpSegy3D(m, attribute, interpolator, method != 2, method != 1, d);
                },
                title, "Read " + QString::number(*added) + " traces of " + file, cut);
        });
}

// ---- scattered points -------------------------------------------------------------------------

void AANS_AnalysisWidget::menu_Import_Vel_ASCII() { importAscii("Velocity", true); }

namespace {

// A whole field as a finite number, in the C locale whatever the process locale is.
bool wholeNumber(const std::string& text, double& value)
{
    // Without this test an empty field would pass as 0: the conversion stops where it starts,
    // which for an empty text is also its end.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = Tools_Strings::strtod_C(text.c_str(), &end);
    // The conversion must use up the whole field, so "12.5ft" is refused rather than read as 12.5.
    // Texts such as "nan" or "inf", and numbers too large for a double, fail the finite test.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

} // namespace

// The dialog's label and the message for a file without points both take their text from here, so
// they describe the same layout. It must match what asciiPoints() accepts.
QString AANS_AnalysisWidget::asciiLayout(const std::string& attribute)
{
    return QString("x, y, z, ") + (attribute == "Velocity" ? "velocity" : "value") +
           ", comma separated (white space is read too)";
}

int64_t AANS_AnalysisWidget::asciiPoints(const std::vector<std::string>& lines, Interpolator3D& interpolator,
                                         std::vector<std::string>* unread, int64_t* unreadCount)
{
    int64_t kept = 0;
    std::vector<std::string> fields;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        // Commas when the line has one, else runs of blanks and tabs, as the text pick imports read.
        fields.clear();
        if (line.find(',') != std::string::npos) {
            // Empty fields have to stay in place: "1,2,,3,4" then has five fields and is refused,
            // where dropping the gap would turn it into a believable point of four.
            Tools_Strings::splitCSV_KeepEmpty(line, fields);
        } else {
            std::string blanks = line;
            std::replace(blanks.begin(), blanks.end(), '\t', ' ');
            Tools_Strings::splitSpace(blanks, fields);
        }
        double v[4] = {0, 0, 0, 0};
        // Exactly four fields are asked for, so a line with a further column is unread rather than
        // cut. A heading of four words passes this test and fails on its first field.
        bool ok = fields.size() == 4;
        for (size_t f = 0; ok && f < 4; ++f)
            ok = wholeNumber(fields[f], v[f]);
        if (!ok) {
            // The count covers each unread line, while the texts stop at kUnreadShown, so a large
            // file of the wrong layout fills neither memory nor the message. Both pointers may be
            // null when the caller does not want them.
            if (unreadCount)
                ++*unreadCount;
            if (unread && unread->size() < kUnreadShown)
                unread->push_back("line " + std::to_string(n + 1) + ": " + line);
            continue;
        }
        interpolator.add(v[0], v[1], v[2], v[3]);
        ++kept;
    }
    return kept;
}

void AANS_AnalysisWidget::importAscii(const std::string& attribute, bool offerNewModel)
{
    // The same steps as importSegy(), with the opening of the file moved into the worker, so a
    // file that cannot be read is reported by the completion rather than before the work starts.
    const double nodeSpacing = m_model->m_modelGrid->nodeSpacingH();
    const double spacingZ = m_model->m_nodeSpacingZ;
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    if (offerNewModel)
        content->addWidget(createNewModelWidget("ASCII"), 0);
    GridLayoutGroupBox* box = content->addGridLayoutGroupBox(" Options", 0, 3, 3);
    FileSelectorWidget_Grid file(box, 0, "Select ASCII file", true);
    file.m_caption = "Select ASCII file";
    const QString layout = asciiLayout(attribute);
    box->addLabel("Each line: " + layout, 1, 1, Qt::AlignLeft);
    QLineEdit* horizontal =
        box->addLabelLineEdit("Horizontal smoothing radius (ft/m)", g6(2 * nodeSpacing), 2, nullptr, nullptr);
    QLineEdit* vertical =
        box->addLabelLineEdit("Vertical smoothing radius (ft/m)", g6(0.2 * spacingZ), 3, nullptr, nullptr);
    QComboBox* which = addWhichDepths(box, 4);
    QLineEdit* depth = box->addLabelLineEdit("Modification depth ", "0", 5, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Import from ASCII file", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double rh = Tools_Qt::getDoubleLimits(horizontal, 100, 10, 2000);
    const double rv = Tools_Qt::getDoubleLimits(vertical, 20, 5, 2000);
    const double d = Tools_Qt::getDoubleLimits(depth, 0, 0, 100000);
    const int method = which->currentIndex();
    const std::string path = Utf8::toStd(file.m_edit->text());
    const QString title = "Import from ASCII file";
    const bool copy = offerNewModel && copyRequested();
    const std::string copyName = copy ? Utf8::toStd(m_newModelName->text()) : std::string();
    if (copy && !copyNameOk(copyName))
        return;
    const QString shown = Utf8::toQt(std::filesystem::path(path).filename().string());

    // The read, the points' bins and the interpolation all grow with the file, so they run on
    // workers with the AANS window greyed: nothing reads or edits the model meanwhile, every
    // other window stays usable, and the window may be closed meanwhile (its result then goes
    // nowhere; the workers hold only their own data).
    struct Read {
        size_t lines = 0;
        int64_t kept = 0;
        int64_t unreadCount = 0;
        std::vector<std::string> unread;
    };
    auto read = std::make_shared<Read>();
    // The second and third arguments are half the typed radii: 200 and 20 give 200, 100 and 10.
    auto interpolator = std::make_shared<Interpolator3D>(rh, rh / 2, rv / 2);
    m_importing = true;
    showProgress("Reading points", 0, 0);
    QPointer<AANS_AnalysisWidget> self(this);
    WorkerRun::start(
        importWindow(),
        [path, read, interpolator] {
            std::vector<std::string> lines;
            QuandorFileSystem::singleton().ascii_read(path, lines, false);
            // Stored before the points are parsed, so the completion can tell a file without lines
            // from one whose lines hold no point.
            read->lines = lines.size();
            read->kept = asciiPoints(lines, *interpolator, &read->unread, &read->unreadCount);
        },
        [self, read, interpolator, copy, copyName, attribute, method, d, title, shown, layout](std::exception_ptr failure) {
            // Printed before the window is tested, so the trace is written even when the window
            // was closed during the read.
            Errors::printLine("AANS_AnalysisWidget::importAscii lines " + std::to_string(read->lines) +
                              " points " + std::to_string(read->kept));
            if (!self)
                return;
            if (failure) {
                self->endImport(title, "The file could not be read: " + whatOf(failure), true);
                return;
            }
            if (read->kept == 0) {
                QString text = read->lines == 0
                                   ? "No line could be read from " + shown + "."
                                   : "No point could be read from " + shown + ": each line must hold " + layout + ".";
                // The number in brackets is the full count and can be larger than the list under
                // it, which holds only the first few lines.
                if (!read->unread.empty()) {
                    text += "\nLines not read (" + QString::number(read->unreadCount) + "):";
                    for (const std::string& line : read->unread)
                        text += "\n" + Utf8::toQt(line);
                }
                self->endImport(title, text + "\nNo model was made.", true);
                return;
            }
            auto model = self->importTarget(copy, copyName);
            if (!model)
                return;
            QString made = "Read " + QString::number(read->kept) + " points of " + shown;
            // Unread lines do not stop the import as long as one point was kept. They are told in
            // made, for instance "Read 98 points of a.txt (2 lines not read)", and so do not by
            // themselves turn the report into a warning.
            if (read->unreadCount > 0)
                made += " (" + QString::number(read->unreadCount) + (read->unreadCount == 1 ? " line" : " lines") +
                        " not read)";
            self->interpolateThenReport(
                model, copy ? copyName : self->m_model->m_name, copy, "Importing information from ASCII",
                [attribute, interpolator, method, d](AANS_Model* m, const Tools_AANS::Progress& progress) {
                    return Tools_AANS::interpolate3D(m, attribute, interpolator, method != 2, method != 1, d,
                                                     progress);
                },
                title, made);
        });
}

// ---- uphole survey ----------------------------------------------------------------------------

void AANS_AnalysisWidget::menu_Import_Vel_Uphole()
{
    // Unlike the other two imports, this one blends and saves within the menu call, without a
    // worker, so m_importing and the progress line play no part.
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(createNewModelWidget("Uphole"), 0);
    auto* upholes = new UpholeSelectionWidget("Select uphole survey");
    content->addWidget(upholes, 0);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    QLineEdit* surface = grid->addLabelLineEdit("Percent uphole velocity at surface", "100", 0, nullptr, nullptr);
    QLineEdit* maxDepth = grid->addLabelLineEdit("Maximum depth to modify", "400", 1, nullptr, nullptr);
    QLineEdit* atDepth = grid->addLabelLineEdit("Percent uphole velocity at depth", "0", 2, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Import velocity from uphole survey", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double ps = Tools_Qt::getDoubleLimits(surface, 100, 0, 100);
    const double md = Tools_Qt::getDoubleLimits(maxDepth, 400, 0, 10000);
    const double pd = Tools_Qt::getDoubleLimits(atDepth, 100, 0, 100);
    auto survey = DPM::uphole_get(Utf8::toStd(upholes->m_root->currentText()),
                                  Utf8::toStd(upholes->m_surveys->currentText()));
    // Tested before getUpdateModel(), so a survey without locations leaves no new model behind.
    if (!survey || survey->m_locations.empty()) {
        QMessageBox::critical(nullptr, "Cannot import uphole", "Uphole survey not valid");
        return;
    }
    auto model = getUpdateModel();
    if (!model)
        return;
    // The lambda captures by reference, which holds only while this method is running; to run
    // later or on a worker it would need copies of the survey and the numbers.
    saveEdit(model, [&] {
        // The cursor comes back before a refusal of the save is said.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The percentages become fractions here, so 100 at the surface is passed as 1 and 0 at
        // depth as 0; the maximum depth goes through unchanged.
        Tools_AANS::blend_UpholeSurvey(model.get(), survey, ps / 100, md, pd / 100);
        model->threeD_save();
        QApplication::restoreOverrideCursor();
    });
}

} // namespace Velmora
