// The analysis tab of the gravity model window: density imports from ASCII point files and the
// forward computation, both on a draft of the model filled on a worker (ModelWork), and the start
// of the inversion test.

#include "Gravity/GravityModelWidget.h"

#include "Gravity/GravityGridProfileWidgets.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelWork.h"
#include "Gravity/GravityProject.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelEditSave.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>

namespace Velmora {

namespace {

const char* const kImportTitle = "Import from ASCII file";

// Fills a history pattern that holds one %s. The value goes in as an argument, not as part of the
// pattern, so a percent sign in a file path stays plain text.
std::string historyLine(const char* pattern, const std::string& value)
{
    // The 64 spare characters hold the pattern's fixed text and the closing null, so that text
    // must stay below 64. "Attribute name: %s" with "Density" gets 71 characters and uses 23.
    std::string out(value.size() + 64, '\0');
    const int n = std::snprintf(out.data(), out.size(), pattern, value.c_str());
    // snprintf returns the length without the null, so this cuts the unused rest of the buffer. A
    // negative return, an encoding error, gives an empty line.
    out.resize(size_t(std::max(0, n)));
    return out;
}

} // namespace

// Field numbers count from 1. The plain line "10 20 0 -5 2.67" gives x 10, y 20, z -5 and v 2.67,
// with field 3 skipped. With too few fields the outputs keep what the caller put in them; a line
// rejected for its value has already set them.
bool GravityModelWidget::parsePointLine(const std::string& line, bool newFormat, double& x, double& y, double& z,
                                        double& v)
{
    std::vector<std::string> fields;
    Tools_Strings::splitSpace(line, fields);
    // This is the highest field number read below for each layout, so the lookups by field stay
    // inside the vector. Reading a further field means raising it.
    const size_t needed = newFormat ? 7 : 5;
    if (fields.size() < needed)
        return false;
    // The range is built from -max because the smallest double in numeric_limits is a tiny
    // positive number, which would shut out negative coordinates and depths.
    const double big = std::numeric_limits<double>::max();
    auto number = [&](size_t field) { return Tools_Strings::toDouble(fields[field - 1], 0, -big, big); };
    x = number(1);
    y = number(2);
    z = number(newFormat ? 5 : 4);
    v = number(newFormat ? 7 : 5);
    // The limit itself is rejected. A heading line such as "x y z a b" falls out here too, since
    // its value reads as 0, while an unreadable coordinate beside a good value is taken as 0.
    return v > 0.2;
}

// A file that cannot be read and a file without a usable line both give 0, so the caller cannot
// tell them apart. Skipped lines are not reported.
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

// Reads the volume names from m_model at the moment of the call, so callers check the model first.
// The combo has no parent yet: the caller puts it into a form.
ComboStringList* GravityModelWidget::volumeCombo(bool selectDensity)
{
    std::vector<std::string> volumes = m_model->volume_list();
    auto* combo = new ComboStringList(volumes);
    // Editable so that an import can name a volume that does not exist yet. A caller that needs an
    // existing volume turns this off again.
    combo->setEditable(true);
    if (selectDensity)
        combo->tryToSelect(Utf8::toQt(WG::Density));
    return combo;
}

// The empty return is the sole sign of refusal and its box has already been shown, so callers just
// leave. A good name comes back as typed.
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

// ---- the work on a draft ----------------------------------------------------------------------

bool GravityModelWidget::working() const { return m_model && ModelWork::working(m_model->m_path); }

void GravityModelWidget::showLine(const QString& text, int64_t done, int64_t total)
{
    // Without a total the line stays empty rather than busy, since a busy bar shows no text.
    m_workLine->setRange(0, static_cast<int>(std::clamp<int64_t>(total, 1, INT32_MAX)));
    // Set after the range, because a progress bar ignores a value outside its current range.
    // Counts above the 32-bit limit are held at that limit instead of wrapping to a negative
    // number.
    m_workLine->setValue(static_cast<int>(std::clamp<int64_t>(done, 0, INT32_MAX)));
    // The bar itself replaces %v and %m with the value and maximum set above: 3 of 12 with the
    // import's format reads "Interpolating layer 3 of 12 into Density".
    m_workLine->setFormat(text);
    m_workLine->setVisible(true);
}

void GravityModelWidget::handleModelWork(const QString& folder)
{
    // Leaves early while the model is still opening, while this window's own line is in use, and
    // for works on other folders.
    if (!m_model || m_ownWork || Utf8::toStd(folder) != m_model->m_path)
        return;
    // Another window's work has the model: this one shows nothing it could change meanwhile.
    const QString work = ModelWork::running(m_model->m_path);
    // The same slot serves the start and the end of a work: an empty text means that none runs, so
    // the tabs come back.
    m_tabs->setEnabled(work.isEmpty());
    // The prefix also serves as a mark. When the work ends, the line is hidden if it starts with
    // it, so the closing words of this window's own last work stay visible.
    if (!work.isEmpty())
        showLine("Waiting for " + work, 0, 0);
    else if (m_workLine->format().startsWith("Waiting for "))
        m_workLine->setVisible(false);
}

// The profiles keep a pointer of their own to the model, so both must change together or they
// would go on using the old object. Nothing is redrawn here.
void GravityModelWidget::takeModel(const std::shared_ptr<GravityModel>& model)
{
    m_model = model;
    if (m_profiles)
        m_profiles->m_model = model;
}

// Returns as soon as the work has begun or been refused; the result arrives later through
// request.done. The callbacks outlive this call, so they hold copies of what they need.
bool GravityModelWidget::startWork(
    const QString& what, const QString& title, const QString& waiting, const QString& format,
    std::function<bool(GravityModel& draft, const std::function<void(int64_t, int64_t)>& progress)> fill, Ended ended)
{
    ModelWork::Request<GravityModel> request;
    request.window = this;
    request.model = m_model;
    request.what = what;
    request.fill = [fill](GravityModel& draft, const ModelWork::Progress& progress) { return fill(draft, progress); };
    // The window can be closed before the work ends. This pointer then turns null, and both
    // callbacks test it before touching the window.
    QPointer<GravityModelWidget> self(this);
    request.shown = [self, waiting, format](int64_t done, int64_t total) {
        if (self)
            self->showLine(total > 0 ? format : waiting, done, total);
    };
    request.done = [self, title, ended](const ModelWork::Outcome& outcome) {
        if (!self)
            return;
        // Cleared before the outcome is looked at, so that every way out below lets the window
        // follow the works of other windows again.
        self->m_ownWork = false;
        if (outcome.end == ModelWork::Outcome::End::Changed) {
            // The folder holds another's save, which this one would have gone over: the window
            // takes that save before its next work.
            self->m_workLine->setVisible(false);
            ModelEditSave::tell(self, ModelEditSave::changedText(self->m_model->m_name), title);
            // Tested a second time because the window can be gone by the time tell returns.
            if (self)
                self->readAgain();
            return;
        }
        // What is left besides Saved is a work that broke off or one whose result could not be
        // saved. Both skip ended, so no combo is reloaded and no success is announced.
        if (outcome.end != ModelWork::Outcome::End::Saved) {
            self->m_workLine->setVisible(false);
            const QString why = Utf8::toQt(outcome.why);
            ModelEditSave::tell(self, (outcome.end == ModelWork::Outcome::End::Failed ? "The work stopped: "
                                                                                     : "The work is not saved: ") +
                                          why + "\nThe model is as it was before.",
                                title);
            return;
        }
        // Called before the line is shown, because it both refreshes the window and returns the
        // words. It runs after the test of self, which is why the closures passed in use their
        // pointer without a test.
        const QString words = ended();
        self->showLine(words, 1, 1);
        // This still counts as saved: the success line stays and the box adds what is outstanding.
        if (!outcome.unfinished.empty())
            ModelEditSave::tell(self, words + "\nIt is saved, but not all of its files are in place yet: " +
                                          Utf8::toQt(outcome.unfinished),
                                title);
    };
    // Set before the start, so that an announcement of this very work does not make
    // handleModelWork show the window as waiting for itself.
    m_ownWork = true;
    if (ModelWork::start(std::move(request)))
        return true;
    // After a refusal the flag must be dropped here, or handleModelWork would ignore the works of
    // other windows from then on.
    m_ownWork = false;
    return false;
}

// ---- the imports ------------------------------------------------------------------------------

void GravityModelWidget::importFiles(const std::vector<std::string>& paths, bool newFormat, const std::string& name,
                                     bool multi)
{
    // Read on the worker: the files grow as the model does. The count goes to the end's words.
    auto count = std::make_shared<int>(0);
    // Captured by value, since importFiles has returned by the time this runs. The shared count is
    // written here and read by the closing words.
    auto fill = [paths, newFormat, name, multi, count](GravityModel& draft,
                                                       const std::function<void(int64_t, int64_t)>& progress) {
        auto points = std::make_shared<Interpolator3D>(draft.m_size, draft.m_size / 2, draft.m_size / 10);
        std::vector<std::string> fileLines;
        for (const std::string& path : paths) {
            *count += readPoints(path, newFormat, *points);
            fileLines.push_back(historyLine("File name: %s", path));
        }
        std::cout << "GravityModelWidget::import_ASCII() " << *count << std::endl;
        // A run that takes no point leaves no trace.
        if (*count < 1)
            return true;
        draft.history_add("Import ASCII file", true, true);
        // At least one point was taken, so at least one path was read and front() exists, even
        // though the list of paths may come in empty.
        if (!multi)
            draft.history_add(fileLines.front(), false, false);
        draft.history_add(historyLine("Attribute name: %s", name), false, false);
        if (multi)
            for (const std::string& line : fileLines)
                draft.history_add(line, false, false);
        // The volume has to be filled before it is saved. The history is saved last, so an
        // exception in the import or in the volume's save skips it.
        draft.import(points, name, progress);
        draft.volume_save(name);
        draft.history_save();
        return true;
    };
    const QString shown = Utf8::toQt(name);
    // One file is named without its folder; any other number gives a count, such as "3 files".
    const QString files = paths.size() == 1 ? Utf8::toQt(std::filesystem::path(paths.front()).filename().string())
                                            : QString::number(paths.size()) + " files";
    QPointer<GravityModelWidget> self(this);
    startWork("the import into " + Utf8::toQt(m_model->m_name), kImportTitle, "Reading " + files,
              "Interpolating layer %v of %m into " + shown, fill, [self, count, shown, files] {
                  // The fill also returned true for a run without points, so the count decides
                  // here. The combos are then left as they are.
                  if (*count < 1)
                      return "No point of " + files + " was taken: nothing was imported";
                  self->reloadCombos();
                  return "Imported " + QString::number(*count) + " points of " + files + " into " + shown;
              });
}

void GravityModelWidget::importSingle(bool newFormat)
{
    // Tested before the form opens, so that nobody fills it in for an import that would be
    // refused.
    if (!m_model || ModelWork::refusedWhileBusy(this, m_model->m_path))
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
    // The path is not tested here. One that cannot be read gives a count of 0 and ends with the
    // words that nothing was imported.
    importFiles({Utf8::toStd(file.m_edit->text())}, newFormat, name, false);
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
    if (!m_model || ModelWork::refusedWhileBusy(this, m_model->m_path))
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
    // Several files are read in the new format. With none selected the reading loop does not run
    // and the line says "No point of 0 files was taken: nothing was imported". A single file still
    // counts as multi, so its history has the attribute name first.
    importFiles(files->selected_std(), true, name, true);
}

void GravityModelWidget::import_Model()
{
    QMessageBox::information(nullptr, "Import model (VNS, delay time...)",
                             "Importing density from refraction models is not available in this version.");
}

void GravityModelWidget::forwardCompute()
{
    if (!m_model || ModelWork::refusedWhileBusy(this, m_model->m_path))
        return;
    // The fields are read into plain values here because widgets may be used on the interface
    // thread alone, and the computation runs on a worker.
    const std::string suffix = Utf8::toStd(m_editSuffix->text());
    const int radius = Tools_Qt::getIntLimits(m_editRadius, 20, 4, 200);
    const std::string density = checkedVolumeName(m_comboDensity->currentText(), "Forward computation");
    if (density.empty())
        return;
    // The helper threads of the computation work for the worker: the interface thread waits for
    // none of them.
    QPointer<GravityModelWidget> self(this);
    // Affects the closing words alone: the suffix "a" gives "the grids ending in _a".
    const QString grids = suffix.empty() ? QString("Tz, Tx, Ty, Txx, Tyy, Tzz, Txy, Txz and Tyz")
                                         : "the grids ending in _" + Utf8::toQt(suffix);
    startWork(
        "the forward computation of " + Utf8::toQt(m_model->m_name), "Forward computation",
        "Forward computation from " + Utf8::toQt(density), "Forward computation: part %v of %m",
        [suffix, radius, density](GravityModel& draft, const std::function<void(int64_t, int64_t)>& progress) {
            // Works on the draft, so windows go on drawing the model's present grids while this
            // runs.
            draft.computeForward_Integration(suffix, radius, density, true, progress);
            return true;
        },
        [self, grids, density] {
            self->reloadCombos();
            self->reloadHistory();
            return "Computed " + grids + " from " + Utf8::toQt(density);
        });
}

// Unlike the imports, this does not go through startWork. It packs the form into a job and hands
// that over, so no draft is filled and this window's line shows no progress for it.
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
    // The input has to be a volume the model already has, so it can be picked but not typed. The
    // output stays editable and may be a new name.
    densityIn->setEditable(false);
    form->addLabelWidget("Input density field", densityIn, 4);
    ComboStringList* densityOut = volumeCombo(false);
    form->addLabelWidget("Output density field", densityOut, 5);
    const auto dialog = WidgetDialog::runModal("Inversion test", form);
    if (!dialog)
        return;
    // The output alone is checked, since it is the name that can be typed. The returned name is
    // used just as a yes or no; the text is read again below.
    if (checkedVolumeName(densityOut->currentText(), "Inversion test").empty())
        return;
    // The numbers travel as the text that was typed. The keys are plain strings, so renaming one
    // means changing whatever reads the job as well.
    auto job = DataStore::instance();
    job->value_put("leInversionRadius", Utf8::toStd(radius->text()));
    job->value_put("leInversionIter", Utf8::toStd(iterations->text()));
    job->value_put("leInversionSmoothRadius", Utf8::toStd(smooth->text()));
    job->value_put("comboInversionDensityIn", Utf8::toStd(densityIn->currentText()));
    job->value_put("comboInversionDensityOut", Utf8::toStd(densityOut->currentText()));
    // The layer travels as its position in m_layerLabelsDepth, counted from 0: the third label
    // gives 2. An empty list has index -1, which becomes 0.
    job->value_putInt32("comboInversionMaxLayer", std::max(0, maxLayer->currentIndex()));
    // The job gets names and a path rather than the model object, so it does not share what this
    // window holds in memory.
    job->value_put(WG::GravityProject, m_project->m_name);
    job->value_put(WG::QuandorPath, m_project->m_projectPath);
    job->value_put(WG::GravityModel, m_model->m_name);
    job->value_put(WG::ClassName, "GravityInversion_GaussSeidel");
    Tools_Qt::execute_SingleCPU(job);
}

} // namespace Velmora
