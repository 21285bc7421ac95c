// The analysis runs of the delay-time command bar: the two standard sequences and the two partial
// updates. Each asks for its options, keeps what the user confirmed in the model and hands the
// job to the job runner; the workbench reloads when the job reports that it has finished.

#include "DelayTime/DelayTimeAnalysisWidgets.h"

#include "DelayTime/DelayTimePickVersion.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/Model_DT.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cstdio>
#include <string>
#include <vector>

namespace Velmora {

namespace {

constexpr const char* kSource = "DelayTime/delaytimeanalysiswidgets";
// The refractors whose velocity limits the dialog shows; every entry is written back.
constexpr int kLimitRows = 6;

// The large-merge job ends its sequence with least-squares updates of velocities and delay times
// together: the compression shapes only the velocities they start from, so the group says so.
// The gridded job has no such updates and its compression shapes the answer itself.
const char* const kCompressionTitleLeastSquares = "Velocity dynamic range compression (starting velocities only)";
const char* const kCompressionTip =
    "Shapes only the starting velocities: the least-squares updates that end the analysis decide the "
    "saved velocities and delay times.";
// The velocity-only update ends with least-squares velocity updates on smooth nodes that use every
// pick of the branch: the minimum fold decides only which rows take the standard pass's update,
// and nothing when that pass is taken back.
const char* const kVelocityMinFoldTip =
    "Rows with fewer picks take no update of their own in the standard velocity pass (their velocity "
    "comes from their neighbours); the least-squares velocity updates that follow use every pick, on "
    "nodes one smoothing radius apart, so this shapes only the velocities they start from, and has no "
    "effect when the standard pass raised the misfit and was taken back (the job's log says so).";

struct LimitRow {
    QCheckBox* apply = nullptr;
    QLineEdit* minimum = nullptr;
    QLineEdit* maximum = nullptr;
};

// The dialog of the two standard sequences. Each field carries the name of the key it edits, so
// what a user sees can be found again by that key.
struct StandardForm {
    BoxLayoutWidget* content = nullptr;
    QLineEdit* minFold = nullptr;
    ComboStringList* smoothMethod = nullptr;
    QLineEdit* smoothPercent = nullptr;
    QLineEdit* smoothRadius = nullptr;
    QLineEdit* waterVelocity = nullptr;
    QLineEdit* raypathFold = nullptr;
    ComboStringList* pick = nullptr;
    QCheckBox* ignoreFarBranch = nullptr;
    QLineEdit* branchDistance = nullptr;
    ComboStringList* compression = nullptr;
    QLineEdit* linearCompression = nullptr;
    QLineEdit* nonlinearCompression = nullptr;
    QCheckBox* compressAfterGrad = nullptr;
    QCheckBox* useAnisotropy = nullptr;
    std::vector<LimitRow> limits;
};

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

ComboStringList* pickCombo(GridLayoutWidget* grid, GridLayoutGroupBox* box, int row, Program_Merge& merge,
                           const Model_DT& model)
{
    std::vector<std::string> versions = merge.trace_pickVersions();
    ComboStringList* combo = grid ? grid->addLabelComboStringList("Pick version", row, versions, nullptr, nullptr)
                                  : box->addLabelComboStringList("Pick version", row, versions, nullptr, nullptr);
    DelayTimePickVersion::select(combo, &model);
    return named(combo, "Pick_Name");
}

StandardForm buildStandardForm(bool grid, Program_Merge& merge, const Model_DT& model)
{
    StandardForm f;
    f.content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);

    GridLayoutGroupBox* options = f.content->addGridLayoutGroupBox("Options", 0, 3, 3);
    int row = 0;
    f.minFold = named(options->addLabelLineEdit("Minimum # valid picks per shot/station", "5", row++, nullptr, nullptr),
                      "leMinFold");
    f.smoothMethod = named(options->addComboStringList(row++, 1, nullptr, nullptr), "combo_smooth_method");
    QStringList methods = {"Define the smoothing radius as a percent of branch offset",
                           "Define the smoothing radius as an absolute number"};
    f.smoothMethod->insertList(methods);
    f.smoothPercent = named(options->addLabelLineEdit("Velocity smoothing radius (percent of max branch offset)", "100",
                                                      row++, nullptr, nullptr),
                            "leSmoothPercent");
    f.smoothRadius = named(
        options->addLabelLineEdit("Velocity smoothing radius (feet/meters)", "5000", row++, nullptr, nullptr),
        "leSmoothRadius");
    const std::string water = merge.m_description->value_get("WaterVelocity", "1501");
    f.waterVelocity = named(options->addLabelLineEdit("Water velocity", Utf8::toQt(water), row++, nullptr,
                                                      nullptr),
                            "WaterVelocity");
    if (grid)
        f.raypathFold = named(options->addLabelLineEdit("Raypath fold cutoff (percent of average)", "25", row++,
                                                        nullptr, nullptr),
                              "leRaypathFold");
    f.pick = pickCombo(nullptr, options, row++, merge, model);

    GridLayoutGroupBox* location = f.content->addGridLayoutGroupBox("Branch location options", 0, 3, 3);
    f.ignoreFarBranch = named(
        location->addCheckBox("Do not use if they are too far from nearest shot/station", 0, 1, nullptr, nullptr),
        "chkIgnoreFarBranch");
    f.branchDistance = named(location->addLabelLineEdit("Distance", "2000", 1, nullptr, nullptr), "leBranchDist");

    GridLayoutGroupBox* compression = f.content->addGridLayoutGroupBox(
        grid ? "Velocity dynamic range compression" : kCompressionTitleLeastSquares, 0, 3, 3);
    f.compression = named(compression->addLabelComboStringList("Compression method", 0, nullptr, nullptr),
                          "comboCompression");
    QStringList methodsCompression = {"Do not apply compression", "Linear compression",
                                      grid ? "Nonlinear compression (RECOMMENDED)" : "Nonlinear compression"};
    f.compression->insertList(methodsCompression);
    f.linearCompression = named(
        compression->addLabelLineEdit("Linear compression factor (if applied)", "1.5", 1, nullptr, nullptr),
        "leLinearCompression");
    f.nonlinearCompression = named(
        compression->addLabelLineEdit("Nonlinear compression factor (if applied)", "1.0", 2, nullptr, nullptr),
        "leNonlinearCompression");
    if (!grid) {
        f.compressAfterGrad = named(compression->addCheckBox("Compress after gradient update", 3, 1, nullptr, nullptr),
                                    "chkCompressAfterGrad");
        for (QWidget* w : std::initializer_list<QWidget*>{compression, f.compression, f.linearCompression,
                                                          f.nonlinearCompression, f.compressAfterGrad})
            w->setToolTip(kCompressionTip);
    }

    GridLayoutGroupBox* limits = f.content->addGridLayoutGroupBox("Velocity range limits", 0, 3, 3);
    for (int n = 1; n <= kLimitRows; ++n) {
        const int r = n - 1;
        limits->addLabel(QString::asprintf("Refractor %d", n), r, 0, Qt::AlignLeft | Qt::AlignVCenter);
        LimitRow lr;
        lr.apply = limits->addCheckBox("Apply limits", r, 1, nullptr, nullptr);
        lr.minimum = limits->addLineEdit("", r, 2, nullptr, nullptr);
        lr.maximum = limits->addLineEdit("", r, 3, nullptr, nullptr);
        lr.apply->setObjectName(QString("chkApply_%1").arg(n));
        lr.minimum->setObjectName(QString("leMinimum_%1").arg(n));
        lr.maximum->setObjectName(QString("leMaximum_%1").arg(n));
        f.limits.push_back(lr);
    }
    const int stretches[] = {0, 0, 10, 10};
    for (int c = 0; c < 4; ++c)
        limits->gridLayout()->setColumnStretch(c, stretches[c]);

    if (grid) {
        f.content->addSpacing(20);
        f.useAnisotropy = named(f.content->addCheckBox("Compute and use anisotropy terms", 0, nullptr, nullptr),
                                "chkUseAnis");
        Tools_Qt::fontResize(f.content, -1, true);
    }
    return f;
}

void printLimit(const char* prefix, int n, const DelayTime_VelocityLimits_Entry& e)
{
    char line[160];
    std::snprintf(line, sizeof line, "%s%d e->Apply %d e->Minimum %f e->Maximum %f", prefix, n, e.Apply ? 1 : 0,
                  e.Minimum, e.Maximum);
    Errors::printLine(line);
}

// Fills the form from the stored options; a missing key takes (and records) its default.
void restore(StandardForm& f, const std::shared_ptr<DataStore>& options, const Model_DT& model)
{
    DataStore& store = *options;
    // The limits as the jobs read them: the stored record, or a new one.
    const auto limits = delayTimeJob_velocityLimits(options);
    for (int n = 1; n <= kLimitRows; ++n) {
        const auto e = limits->get(n);
        const LimitRow& row = f.limits[static_cast<size_t>(n - 1)];
        row.apply->setChecked(e->Apply);
        row.minimum->setText(QString::number(e->Minimum, 'g', 6));
        row.maximum->setText(QString::number(e->Maximum, 'g', 6));
        printLimit("", n, *e);
    }
    auto text = [&store](const char* key, const char* def) { return Utf8::toQt(store.value_get(key, def)); };
    f.minFold->setText(text("leMinFold", "5"));
    f.smoothMethod->setCurrentIndex(store.value_getInt32("combo_smooth_method", 0));
    f.smoothPercent->setText(text("leSmoothPercent", "100"));
    f.smoothRadius->setText(text("leSmoothRadius", "5000"));
    if (f.raypathFold)
        f.raypathFold->setText(text("leRaypathFold", "25"));
    // The model's version, chosen last in any of its dialogs, not this dialog's own last one.
    DelayTimePickVersion::select(f.pick, &model);
    f.ignoreFarBranch->setChecked(store.value_getBool("chkIgnoreFarBranch", true));
    f.branchDistance->setText(text("leBranchDist", "2000"));
    f.compression->setCurrentIndex(store.value_getInt32("comboCompression", 2));
    f.linearCompression->setText(text("leLinearCompression", "1.5"));
    f.nonlinearCompression->setText(text("leNonlinearCompression", "1.0"));
}

// The limit rows read back into the limits and stored as "DTVL": texts as typed, unreadable
// text 0, no clamping and no order check.
void storeLimits(const StandardForm& f, const std::shared_ptr<DataStore>& store, bool print)
{
    const auto limits = delayTimeJob_velocityLimits(store);
    for (int n = 1; n <= kLimitRows; ++n) {
        const LimitRow& row = f.limits[static_cast<size_t>(n - 1)];
        const auto e = limits->get(n);
        e->Apply = row.apply->isChecked();
        e->Minimum = row.minimum->text().toDouble();
        e->Maximum = row.maximum->text().toDouble();
        if (print)
            printLimit(" b ", n, *e);
    }
    auto written = Buffer::instance(0);
    limits->serialize(written);
    // A buffer of exactly the record's bytes, cursor at 0: the store keeps its whole length.
    auto record = std::make_shared<Buffer>(written->m_array, written->m_position);
    record->m_position = 0;
    store->buffer_put("DTVL", record);
}

void storeOptions(const StandardForm& f, DataStore& store, bool grid)
{
    auto text = [](QLineEdit* edit) { return Utf8::toStd(edit->text()); };
    store.value_put("leLinearCompression", text(f.linearCompression));
    store.value_put("leNonlinearCompression", text(f.nonlinearCompression));
    store.value_putInt32("comboCompression", f.compression->currentIndex());
    store.value_putBool("chkCompressAfterGrad", !grid && f.compressAfterGrad->isChecked());
    store.value_putBool("chkUseGrids", grid);
    store.value_putBool("chkUseAnis", grid && f.useAnisotropy->isChecked());
    store.value_putBool("chkIgnoreFarBranch", f.ignoreFarBranch->isChecked());
    store.value_put("leBranchDist", text(f.branchDistance));
    store.value_put("Pick_Name", Utf8::toStd(f.pick->currentText()));
    store.value_put("leMinFold", text(f.minFold));
    store.value_putInt32("combo_smooth_method", f.smoothMethod->currentIndex());
    store.value_put("leSmoothPercent", text(f.smoothPercent));
    store.value_put("leSmoothRadius", text(f.smoothRadius));
}

// What every job of the bar carries beside its own options.
void storeJobKeys(DataStore& store, Program_Merge& merge, Model_DT& model, const char* analysis,
                  const char* className)
{
    store.value_put("Merge_Name", merge.name());
    store.value_put("QuandorPath", merge.projectPath());
    store.value_put("ModelName_DelayTime", model.m_name);
    store.value_put("DTA_Analysis", analysis);
    store.value_put("ClassName", className);
}

} // namespace

void DelayTimeAnalysisWidgets::menu_Analysis_Default_NoGrid()
{
    runStandardSequence(false);
}

void DelayTimeAnalysisWidgets::menu_Analysis_Default_Grid()
{
    runStandardSequence(true);
}

void DelayTimeAnalysisWidgets::runStandardSequence(bool grid)
{
    Errors::ok(m_merge != nullptr, "bad project", __LINE__, kSource);
    Errors::ok(m_model != nullptr, "bad m_dt", __LINE__, kSource);
    if (!m_merge || !m_model || !m_model->m_options)
        return;
    const std::shared_ptr<DataStore> store = m_model->m_options->tree_get("GriddedAnalysisOptions");

    StandardForm f = buildStandardForm(grid, *m_merge, *m_model);
    restore(f, store, *m_model);
    auto dialog = WidgetDialog::runModal("Delay time analysis", f.content);
    if (!dialog)
        return;
    // The model and the options kept for the next dialog are saved before the job starts: a
    // save made once it has read the model would refuse its result. A save refused starts none.
    if (!saveBeforeAnalysis([&] {
            DelayTimePickVersion::choose(*m_model, Utf8::toStd(f.pick->currentText()));
            if (grid)
                storeLimits(f, store, false);
            m_model->save_all();
            const double water = Tools_Qt::getDoubleLimits(f.waterVelocity, 1500, 800, 6900);
            m_model->m_options->value_putDouble("WaterVelocity", water);
            if (grid)
                store->value_put("leRaypathFold", Utf8::toStd(f.raypathFold->text()));
            else
                storeLimits(f, store, true);
            storeOptions(f, *store, grid);
            storeJobKeys(*store, *m_merge, *m_model, "DTA_Analysis_Sequence",
                         grid ? "DelayTimeJob_Grid" : "DelayTimeJob_BigData");
            m_model->dataStore_save();
        }))
        return;
    emit pickVersionChanged();
    Tools_Qt::execute_SingleCPU(store);
}

void DelayTimeAnalysisWidgets::menu_Analysis_JustDT()
{
    runPartialUpdate(false);
}

void DelayTimeAnalysisWidgets::menu_Analysis_JustV()
{
    runPartialUpdate(true);
}

void DelayTimeAnalysisWidgets::runPartialUpdate(bool velocity)
{
    if (!m_merge || !m_model)
        return;
    if (m_model->velocity_grid_update()) {
        QMessageBox::critical(this, "Cannot perform operation", "This option not available for gridded velocity analysis");
        return;
    }
    QWidget* content = nullptr;
    GridLayoutWidget* grid = nullptr;
    if (velocity) {
        grid = new GridLayoutWidget(3, 3);
        content = grid;
    } else {
        auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
        grid = box->addGridLayoutWidget(0, 3, 3);
        content = box;
    }
    int row = 0;
    QLineEdit* minFold = named(grid->addLabelLineEdit("Minimum # valid picks per shot/station", "5", row++, nullptr,
                                                      nullptr),
                               "leMinFold");
    if (velocity)
        minFold->setToolTip(kVelocityMinFoldTip);
    QLineEdit* smooth = nullptr;
    if (velocity)
        smooth = named(grid->addLabelLineEdit("Refractor surface smoothing radius", "1000", row++, nullptr, nullptr),
                       "leSmooth");
    ComboStringList* pick = pickCombo(grid, nullptr, row++, *m_merge, *m_model);

    auto dialog = WidgetDialog::runModal("Delay time analysis", content);
    if (!dialog)
        return;
    // Saved before the job starts, which reads the model: a save refused starts none.
    if (!saveBeforeAnalysis([&] {
            DelayTimePickVersion::choose(*m_model, Utf8::toStd(pick->currentText()));
            m_model->save_all();
        }))
        return;
    emit pickVersionChanged();
    auto job = DataStore::instance();
    job->value_put("leMinFold", Utf8::toStd(minFold->text()));
    if (smooth)
        job->value_put("leSmooth", Utf8::toStd(smooth->text()));
    job->value_put("Pick_Name", Utf8::toStd(pick->currentText()));
    storeJobKeys(*job, *m_merge, *m_model, velocity ? "DTA_Analysis_JustV" : "DTA_Analysis_JustDT",
                 "DelayTimeJob_BigData");
    Tools_Qt::execute_SingleCPU(job);
}

} // namespace Velmora
