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
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>

namespace Velmora {

namespace {

QString g6(double v) { return QString::number(v, 'g', 6); }

} // namespace

// ---- SEG-Y ------------------------------------------------------------------------------------

void AANS_AnalysisWidget::menu_Import_Vel_Segy() { importSegy("Velocity", true); }

void AANS_AnalysisWidget::importSegy(const std::string& attribute, bool offerNewModel)
{
    const double nodeSpacing = m_model->m_modelGrid->nodeSpacingH();
    const double spacingZ = m_model->m_nodeSpacingZ;
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    if (offerNewModel)
        content->addWidget(createNewModelWidget("SegyImport"), 0);
    SegyFiles files(content, "SEGY options");

    GridLayoutGroupBox* options = content->addGridLayoutGroupBox("Options", 0, 3, 3);
    QLineEdit* horizontal =
        options->addLabelLineEdit("Horizontal interpolation scalar (ft/m)", g6(2 * nodeSpacing), 0, nullptr, nullptr);
    QLineEdit* vertical =
        options->addLabelLineEdit("Vertical interpolation scalar (ft/m)", g6(0.2 * spacingZ), 1, nullptr, nullptr);
    QComboBox* which = addWhichDepths(options, 2);
    QLineEdit* depth = options->addLabelLineEdit("Modification depth ", "0", 3, nullptr, nullptr);

    WidgetDialog dialog(nullptr, "Import from SEGY file", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;

    files.read();
    const double top = files.top;
    const double step = files.step;
    std::shared_ptr<Segy> segy;
    std::shared_ptr<SegyDictionary> map;
    if (!files.open(segy, map))
        return;
    const double h = Tools_Qt::getDoubleLimits(horizontal, 100, 10, 2000);
    const double v = Tools_Qt::getDoubleLimits(vertical, 20, 5, 2000);
    const double d = Tools_Qt::getDoubleLimits(depth, 0, 0, 100000);
    // The bin is the model's own spacing, whatever it is.
    const double bin = nodeSpacing;
    const double horizontalDecay = std::clamp(h, 0.1 * nodeSpacing, 20 * nodeSpacing);
    const double verticalDecay = std::clamp(v, 0.1 * step, 5 * step);
    auto interpolator = std::make_shared<InterpSegy3D>(bin, horizontalDecay, verticalDecay);
    if (segyScan(*segy, map, *interpolator, top, step) <= 0)
        return;

    auto model = offerNewModel ? getUpdateModel() : m_model;
    if (!model)
        return;
    model->history_add("Importing information from SEGY", true, true, true);
    const int method = which->currentIndex();
    Tools_AANS::interpSegy3D(model.get(), attribute, interpolator, method != 2, method != 1, d);
    emit dataModified();
}

// ---- scattered points -------------------------------------------------------------------------

void AANS_AnalysisWidget::menu_Import_Vel_ASCII() { importAscii("Velocity", true); }

int64_t AANS_AnalysisWidget::asciiPoints(const std::vector<std::string>& lines, Interpolator3D& interpolator)
{
    int64_t kept = 0;
    std::vector<std::string> fields;
    for (const std::string& line : lines) {
        fields.clear();
        Tools_Strings::splitCSV(line, fields);
        if (fields.size() != 4)
            continue;
        interpolator.add(std::atof(fields[0].c_str()), std::atof(fields[1].c_str()), std::atof(fields[2].c_str()),
                         std::atof(fields[3].c_str()));
        ++kept;
    }
    return kept;
}

void AANS_AnalysisWidget::importAscii(const std::string& attribute, bool offerNewModel)
{
    const double nodeSpacing = m_model->m_modelGrid->nodeSpacingH();
    const double spacingZ = m_model->m_nodeSpacingZ;
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    if (offerNewModel)
        content->addWidget(createNewModelWidget("ASCII"), 0);
    GridLayoutGroupBox* box = content->addGridLayoutGroupBox(" Options", 0, 3, 3);
    FileSelectorWidget_Grid file(box, 0, "Select ASCII file", true);
    file.m_caption = "Select ASCII file";
    QLineEdit* horizontal =
        box->addLabelLineEdit("Horizontal smoothing radius (ft/m)", g6(2 * nodeSpacing), 1, nullptr, nullptr);
    QLineEdit* vertical =
        box->addLabelLineEdit("Vertical smoothing radius (ft/m)", g6(0.2 * spacingZ), 2, nullptr, nullptr);
    QComboBox* which = addWhichDepths(box, 3);
    QLineEdit* depth = box->addLabelLineEdit("Modification depth ", "0", 4, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Import from ASCII file", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double rh = Tools_Qt::getDoubleLimits(horizontal, 100, 10, 2000);
    const double rv = Tools_Qt::getDoubleLimits(vertical, 20, 5, 2000);
    const double d = Tools_Qt::getDoubleLimits(depth, 0, 0, 100000);
    const int method = which->currentIndex();
    const std::string path = Utf8::toStd(file.m_edit->text());

    // The read, the points' bins and the interpolation all grow with the file, so they run on
    // workers with the whole AANS window disabled: nothing reads or edits the model meanwhile.
    // The window may be deleted while a run waits (its owner closes it): after each run nothing
    // of it is touched before the guard says it lives; the workers hold only their own data.
    QPointer<AANS_AnalysisWidget> self(this);
    QWidget* window = this;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<AANS_ModelWidget*>(w)) {
            window = w;
            break;
        }
    QPointer<QProgressBar> bar(m_progress);
    struct Counts {
        std::atomic<int64_t> done{0};
        std::atomic<int64_t> total{0};
    };
    auto counts = std::make_shared<Counts>();
    // Without a total the bar stays empty rather than busy, since a busy bar shows no text.
    const auto showProgress = [bar](const QString& format, int64_t done, int64_t total) {
        if (!bar)
            return;
        bar->setRange(0, static_cast<int>(std::clamp<int64_t>(total, 1, INT32_MAX)));
        bar->setValue(static_cast<int>(std::clamp<int64_t>(done, 0, INT32_MAX)));
        bar->setFormat(format);
        bar->setVisible(true);
    };
    const struct Hide {
        QPointer<QProgressBar> bar;
        ~Hide()
        {
            if (bar)
                bar->setVisible(false);
        }
    } hider{bar};

    showProgress("Reading points", 0, 0);
    auto interpolator = std::make_shared<Interpolator3D>(rh, rh / 2, rv / 2);
    size_t lineCount = 0;
    int64_t kept = 0;
    WorkerRun::run(window, [&] {
        std::vector<std::string> lines;
        QuandorFileSystem::singleton().ascii_read(path, lines, false);
        lineCount = lines.size();
        kept = asciiPoints(lines, *interpolator);
    });
    Errors::printLine("AANS_AnalysisWidget::importAscii lines " + std::to_string(lineCount) + " points " +
                      std::to_string(kept));
    if (!self || kept == 0)
        return;
    auto model = offerNewModel ? getUpdateModel() : m_model;
    if (!model)
        return;
    model->history_add("Importing information from ASCII", true, true, true);

    // The workers count columns; the interface thread shows the count as it goes.
    showProgress("Interpolating columns", 0, 0);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [showProgress, counts] {
        const int64_t total = counts->total.load();
        showProgress(total > 0 ? "Interpolating %v of %m columns" : "Interpolating columns", counts->done.load(),
                     total);
    });
    poll.start(50);
    WorkerRun::run(window, [&] {
        Tools_AANS::interpolate3D(model.get(), attribute, interpolator, method != 2, method != 1, d,
                                  [counts](int64_t done, int64_t total) {
                                      counts->total.store(total);
                                      counts->done.store(std::max(counts->done.load(), done));
                                  });
    });
    poll.stop();
    if (self)
        emit dataModified();
}

// ---- uphole survey ----------------------------------------------------------------------------

void AANS_AnalysisWidget::menu_Import_Vel_Uphole()
{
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
    if (!survey || survey->m_locations.empty()) {
        QMessageBox::critical(nullptr, "Cannot import uphole", "Uphole survey not valid");
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto model = getUpdateModel();
    if (model) {
        Tools_AANS::blend_UpholeSurvey(model.get(), survey, ps / 100, md, pd / 100);
        model->threeD_save();
    }
    QApplication::restoreOverrideCursor();
}

} // namespace Velmora
