#include "DelayTime/DelayTimeWidget.h"

#include "DelayTime/DTPickQCWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeMapWidget.h"
#include "DelayTime/DelayTimeMultiProfileWidget.h"
#include "DelayTime/DelayTimeProfileWidget.h"
#include "DelayTime/Model_DT.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/ScreenCapper.h"
#include "Project/IPC_Controller.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/ModelFolderCopy.h"
#include "Refraction/ShotReceiverStackWidget.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ColorLabel.h"
#include "Shared/GeometryWidget_Crossplot.h"
#include "Shared/GeometryWidget_Difference.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/ModelWork.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"

#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace Velmora {

namespace {
constexpr const char* kSource = "DelayTime/delaytimewidgets";
}

DelayTimeWidget::DelayTimeWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)), m_modelName(modelName)
{
    ElapsedTimer clock;
    clock.milli("DelayTimeWidget start", true);

    if (m_merge)
        m_dt = m_merge->delayTime(m_modelName, false);
    clock.milli("DelayTimeWidget load m_dt", true);

    const std::string mergeName = m_merge ? m_merge->name() : std::string();
    const QString title = Utf8::toQt("Project: " + mergeName + " ===== Delay time model: " + m_modelName);
    m_title = addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_title->setTextBlue(title.toHtmlEscaped());
    m_title->setFont(QFont("Courier"));
    Tools_Qt::fontResize(m_title, 5, false);

    Errors::ok(m_merge != nullptr, "bad project", __LINE__, kSource);
    Errors::ok(m_dt != nullptr, "bad m_dt", __LINE__, kSource);
    if (!m_merge || !m_dt) {
        // Every sub-window works on the model: without it there is nothing to build.
        addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter)
            ->setTextRed(Utf8::toQt("Delay time model " + m_modelName + " could not be opened").toHtmlEscaped());
        addStretch(10);
        return;
    }

    m_analysisWidget = new DelayTimeAnalysisWidgets(m_merge, m_dt);
    QPushButton* cloneButton = m_analysisWidget->addPushButton("Clone this solution", 0, this, SLOT(clone()));
    Tools_Qt::font_bold(cloneButton, 1);
    addWidget(m_analysisWidget, 0);
    m_readNotice = new ModelOpenNotice([this] { reloadAllModelData(); });
    addWidget(m_readNotice, 0);
    m_cloneLine = new QProgressBar;
    m_cloneLine->setTextVisible(true);
    m_cloneLine->setVisible(false);
    addWidget(m_cloneLine, 0);
    clock.milli("DelayTimeWidget m_analysisWidget", true);
    connect(m_analysisWidget, &DelayTimeAnalysisWidgets::branchChanged, this, &DelayTimeWidget::handleBranchChanged);
    connect(m_analysisWidget, &DelayTimeAnalysisWidgets::reloadAll, this, &DelayTimeWidget::reloadAllModelData);
    connect(m_analysisWidget, &DelayTimeAnalysisWidgets::pickVersionChanged, this,
            [this] {
                if (m_pickQCWidget)
                    m_pickQCWidget->followPickVersion();
            });

    ScreenCapper* capper = screenCapper().get();
    m_analysisWidget->addToolButton(QIcon(":Images/Camera.png"), "Screen capture", 0, capper,
                                    SLOT(screenshot_justclip()));
    m_analysisWidget->addToolButton(QIcon(":Images/66.png"), "Screen capture - save to disk and copy to clipboard", 0,
                                    capper, SLOT(screenshot()));
    capper->OutputDirectory = m_merge->path_screenCaps();

    m_mapWidget = new DelayTimeMapWidget(m_merge, m_dt);
    clock.milli("DelayTimeWidget m_mapWidget", true);
    m_pickQCWidget = new DTPickQCWidget(m_merge, m_dt);
    clock.milli("DelayTimeWidget m_pickQCWidget", true);
    // A change of the model a part of the window could not save leaves the window to read it again.
    connect(m_mapWidget, &DelayTimeMapWidget::readAgain, this, &DelayTimeWidget::reloadAllModelData);
    connect(m_pickQCWidget, &DTPickQCWidget::readAgain, this, &DelayTimeWidget::reloadAllModelData);

    if (m_merge->m_connected) {
        m_stackWidget = new ShotReceiverStackWidget(m_merge, m_dt);
        Errors::printLine("DelayTimeWidget::DelayTimeWidget m_stackWidget != nullptr");
        connect(m_stackWidget, &ShotReceiverStackWidget::modelUpdated, this, &DelayTimeWidget::handleStackUpdates);
        connect(m_stackWidget, &ShotReceiverStackWidget::readAgain, this, &DelayTimeWidget::reloadAllModelData);
        connect(m_stackWidget, &ShotReceiverStackWidget::shotSelected, this, &DelayTimeWidget::handleShotSelected);
        connect(m_stackWidget, &ShotReceiverStackWidget::stationSelected, this,
                &DelayTimeWidget::handleStationSelected);
    }

    m_profileWidget = new DelayTimeProfileWidget(m_merge, m_dt, 4, 70);
    m_profiles.push_back(m_profileWidget);

    m_tabs = new QTabWidget(this);
    m_multiProfileWidget = new DelayTimeMultiProfileWidget(m_merge, m_dt);
    m_differenceWidget = new GeometryWidget_Difference("");
    m_tabs->addTab(m_mapWidget, "Map view");
    m_tabs->addTab(m_pickQCWidget, "Pick QC");
    m_tabs->addTab(m_multiProfileWidget, "Multiple profiles");
    m_tabs->addTab(m_profileWidget, "Profile (single)");
    if (m_stackWidget)
        m_tabs->addTab(m_stackWidget, "Shot/Station stacks");
    m_tabs->addTab(m_differenceWidget, "Column difference");
    m_tabs->addTab(new GeometryWidget_Crossplot, "Crossplots");
    addWidget(m_tabs, 10);
    connect(m_tabs, &QTabWidget::currentChanged, this, &DelayTimeWidget::handleTab);

    for (DelayTimeProfileWidget* profile : m_profiles) {
        auto plotCapper = profile->m_plot->screenCapper();
        plotCapper->OutputDirectory = m_merge->path_sub("ScreenCaps");
        plotCapper->ImageName = "DT_PROFILE_";
    }

    handleTab(0);

    connect(&m_timer, &QTimer::timeout, this, &DelayTimeWidget::handleTimer);
    m_timer.start(2000);

    connect(&IPC_Controller::singleton(), &IPC_Controller::ipc_jobupdate, this, &DelayTimeWidget::ipc_jobupdate);
    connect(m_merge.get(), &Program_Merge::signal_shot_moved, this, &DelayTimeWidget::ipc_shotMoved);
    connect(m_merge.get(), &Program_Merge::signal_station_moved, this, &DelayTimeWidget::ipc_stationMoved);

    QTimer::singleShot(1000, m_analysisWidget, SLOT(show_suggestions()));
}

DelayTimeWidget::~DelayTimeWidget() = default;

std::shared_ptr<ScreenCapper> DelayTimeWidget::screenCapper()
{
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// ---- reloads ----------------------------------------------------------------------------------

void DelayTimeWidget::printStep(const char* mark)
{
    const std::string label = std::string("DelayTimeWidget::reloadAllModelData() ") + mark;
    Errors::printLine(label);
    m_dt->geom_columnRange_print(DT_Strings::singleton().name(1, 0), label);
}

void DelayTimeWidget::reloadMap(bool withHistory)
{
    m_mapWidget->reloadGeomCombo();
    m_mapWidget->reloadGrids();
    m_mapWidget->reloadPlot();
    if (withHistory)
        m_mapWidget->reloadHistory();
}

void DelayTimeWidget::reloadAllModelData()
{
    if (!m_dt)
        return;
    printStep("1 ");
    // Read as the opening reads (Model_DT::read_again), so that the window never shows the
    // description, the tables, the grids and the history from two saves. A folder that cannot be
    // locked leaves the window showing what it showed, and the user is told why; one that another
    // run holds is not waited for: the notice says so and reads again once it is free. A model
    // deleted meanwhile is shown no more.
    if (!ModelEditSave::readAgain(this, *m_readNotice, *m_dt, [&](std::string& r) { return m_dt->read_again(r); })) {
        if (m_dt->folder_deleted())
            showDeleted();
        return;
    }
    printStep("11 ");
    // read_base has read both tables too, so the tables' step has nothing left to do; its mark
    // stays, as the trace of a reload lists every step.
    printStep("12 ");
    printStep("13 ");
    printStep("14 ");
    // The options read again may carry a pick version chosen in another window of the model.
    m_pickQCWidget->followPickVersion();
    reloadMap(true);
    printStep("2 ");
    m_analysisWidget->branch_updateStatus();
    printStep("3 ");
    m_multiProfileWidget->reload_all();
    for (DelayTimeProfileWidget* profile : m_profiles)
        profile->refreshModel();
    printStep("4 ");
    m_analysisWidget->m_staticsButton->setModelDT(m_analysisWidget->m_model);
    Errors::printLine("DelayTimeWidget::reloadAllModelData() StaticsButton::setModelDT");
}

void DelayTimeWidget::showDeleted()
{
    // Nothing of the model is shown or kept: its parts go once the call that found it out has
    // returned (it may be one of theirs), and every slot of the window is idle from here on.
    Errors::printLine("DelayTimeWidget: the model " + m_modelName + " was deleted");
    m_readNotice->drop();
    for (QWidget* part : std::initializer_list<QWidget*>{m_analysisWidget, m_readNotice, m_tabs}) {
        part->hide();
        part->deleteLater();
    }
    m_analysisWidget = nullptr;
    m_readNotice = nullptr;
    m_tabs = nullptr;
    m_mapWidget = nullptr;
    m_pickQCWidget = nullptr;
    m_stackWidget = nullptr;
    m_profileWidget = nullptr;
    m_multiProfileWidget = nullptr;
    m_differenceWidget = nullptr;
    m_profiles.clear();
    m_dt.reset();
    m_deleted = addColorLabel("", 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_deleted->setTextRed(
        Utf8::toQt("Delay time model " + m_modelName + " was deleted by another window or job: nothing of it is shown")
            .toHtmlEscaped());
    addStretch(10);
}

void DelayTimeWidget::handleBranchChanged()
{
    if (!m_dt)
        return;
    reloadMap(false);
    m_analysisWidget->show_suggestions();
}

void DelayTimeWidget::handleStackUpdates()
{
    if (!m_dt)
        return;
    reloadMap(true);
    m_analysisWidget->branch_updateStatus();
    m_analysisWidget->m_staticsButton->setModelDT(m_analysisWidget->m_model);
    Errors::printLine("DelayTimeWidget::handleStackUpdates() StaticsButton::setModelDT");
}

void DelayTimeWidget::handleDatabaseModified()
{
    reloadAllModelData();
}

// ---- events from other windows and jobs -------------------------------------------------------

void DelayTimeWidget::ipc_jobupdate(std::shared_ptr<DataStore> ds)
{
    if (!m_dt || !ds)
        return;
    // Read only what is there: a default would be written into the sender's store.
    for (const char* key : {"Merge_Name", "ModelName", "Status"})
        if (!ds->value_exists(key))
            return;
    if (ds->value_get("Merge_Name") != m_merge->name() || ds->value_get("ModelName") != m_modelName ||
        ds->value_get("Status") != "Finished")
        return;
    reloadAllModelData();
    // A model found deleted meanwhile has nothing left to suggest.
    if (!m_dt)
        return;
    // A run that failed changed nothing: its reason is shown, and the suggestion stays on it.
    if (ds->value_exists("Result") && ds->value_get("Result") == "Failed") {
        QStringList comments;
        if (ds->list_exists("Comments"))
            comments = Utf8::toQt(ds->list_get("Comments"));
        if (comments.isEmpty())
            comments << "The job gave no reason.";
        m_analysisWidget->show_failedAnalysis(comments.join("\n"));
        return;
    }
    m_analysisWidget->show_suggestions();
}

void DelayTimeWidget::handleUDPWrapper(std::shared_ptr<DataStore> ds)
{
    if (!m_dt || !ds)
        return;
    auto read = [&ds](const char* key) { return ds->value_exists(key) ? ds->value_get(key) : std::string("ERROR"); };
    const std::string type = read("Event_Type");
    Errors::printLine("DelayTimeWidget::handleUDPWrapper() " + type);
    if (type == "Event_DelayTimeUpdate" && read("Project") == m_merge->name() && read("Model") == m_modelName)
        reloadAllModelData();
}

void DelayTimeWidget::iam_delayTimeModified(std::string project, std::string model)
{
    if (m_dt && project == m_merge->name() && model == m_modelName)
        reloadAllModelData();
}

void DelayTimeWidget::handleDTFinished(QString project, QString model)
{
    if (!m_dt)
        return;
    if (project.compare(Utf8::toQt(m_merge->name()), Qt::CaseInsensitive) == 0 &&
        model.compare(Utf8::toQt(m_modelName), Qt::CaseInsensitive) == 0)
        reloadAllModelData();
}

void DelayTimeWidget::ipc_shotMoved(int64_t id)
{
    if (!m_dt)
        return;
    Errors::printLine("DelayTimeWidget::ipc_shotMoved  " + std::to_string(id));
    m_pickQCWidget->reload_current_object();
}

void DelayTimeWidget::ipc_stationMoved(int64_t id)
{
    if (!m_dt)
        return;
    Errors::printLine("DelayTimeWidget::ipc_stationMoved  " + std::to_string(id));
    m_pickQCWidget->reload_current_object();
}

void DelayTimeWidget::handlePickerWidgetMod(int)
{
    if (m_dt)
        m_mapWidget->reloadPlot();
}

void DelayTimeWidget::handleShotMoved(int64_t)
{
    if (m_dt)
        m_mapWidget->reloadPlot();
}

void DelayTimeWidget::handleStationMoved(int64_t)
{
    if (m_dt)
        m_mapWidget->reloadPlot();
}

void DelayTimeWidget::handleGeometryReset()
{
    if (m_dt)
        m_mapWidget->reloadPlot();
}

void DelayTimeWidget::ipc_handle_message(std::shared_ptr<DataStore>)
{
    Errors::printLine("DelayTimeWidget::ipc_handle_message()");
}

// Hooks without behaviour in this design.
void DelayTimeWidget::show_suggestions() {}
void DelayTimeWidget::handleTimer() {}
void DelayTimeWidget::handleFileSystemWatcher(QString) {}
void DelayTimeWidget::handleShotSelected(qlonglong) {}
void DelayTimeWidget::handleStationSelected(qlonglong) {}
void DelayTimeWidget::handleInterAppMessage(std::shared_ptr<DataStore>) {}

// ---- tabs and captures ------------------------------------------------------------------------

void DelayTimeWidget::handleTab(int)
{
    if (!m_dt)
        return;
    std::string name = Tools_Strings::removeCrap_File(Utf8::toStd(m_tabs->tabText(m_tabs->currentIndex())));
    // A "/" would make the capture a file of a sub-folder that nobody creates.
    name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
    screenCapper()->ImageName = name;
    if (auto* profile = qobject_cast<DelayTimeProfileWidget*>(m_tabs->currentWidget())) {
        profile->m_plot->placeWidgets();
        Errors::printLine("DelayTimeWidget::handleTab() placeWidgets");
    }
    if (m_stackWidget)
        m_stackWidget->forceWidgetLayout();
}

// ---- clone ------------------------------------------------------------------------------------

void DelayTimeWidget::clone()
{
    if (!m_dt)
        return;
    const std::string name = Tools_Qt::textDialogStd(this, "Clone delay time model", "Name of new model",
                                                     Utf8::toQt(m_modelName + "_clone"), false);
    if (name.empty())
        return;
    // Checked here, before the merge joins it into a path (which would report a bad name).
    if (!QuandorFileSystem::name_valid(name)) {
        QMessageBox::critical(this, "Cannot clone model", "Model name not valid");
        return;
    }
    if (m_merge->delayTime_exists(name)) {
        QMessageBox::critical(this, "Cannot clone model", Utf8::toQt("Model " + name + " already exists"));
        return;
    }
    // The copy takes as long as the model's files: on a worker, the window greyed with its line
    // meanwhile. The model is marked read, so that a work of it in this program waits for the copy.
    const std::string from = m_modelName;
    const std::string source = m_dt->m_path;
    auto counts = std::make_shared<CloneCounts>();
    auto refusal = std::make_shared<ModelFolderCopy::Refusal>();
    auto made = std::make_shared<bool>(false);
    auto held = std::make_shared<std::shared_ptr<void>>(ModelWork::hold(
        source, Utf8::toQt("the clone of " + from + " into " + name), ModelWork::Kind::Reading));
    const QString doing = Utf8::toQt("Cloning model " + from + " into " + name + ": %p%");
    showCloneLine(doing, 0, 0);
    auto* ticks = new QTimer(this);
    connect(ticks, &QTimer::timeout, this, [this, counts, doing] { showCloneLine(doing, counts->done, counts->total); });
    ticks->start(50);
    QPointer<DelayTimeWidget> self(this);
    WorkerRun::start(
        this,
        [merge = m_merge, from, name, source, counts, refusal, made] {
            // This program's own hold of the folder ends by itself and is waited for here; another
            // run's (a job that has the model open holds it for its whole run) refuses the copy at once.
            std::optional<FolderLock::NoWait> noWait;
            if (!FolderLock::heldInThisProgram(source))
                noWait.emplace(FolderLock::NoWait::WritesToo);
            *made = merge->delayTime_clone(from, name, *refusal, [counts](int64_t done, int64_t total) {
                counts->total = total;
                counts->done = done;
            });
        },
        [self, ticks, from, name, source, refusal, made, held](std::exception_ptr failure) {
            held->reset();
            if (!self)
                return;
            delete ticks;
            if (failure || !*made) {
                self->m_cloneLine->setVisible(false);
                const ModelFolderCopy::Refusal& r = *refusal;
                const QString text =
                    failure    ? Utf8::toQt("The model " + from + " is not cloned: " + WorkerRun::failureText(failure) + ".")
                    : r.held   ? ModelEditSave::heldText(from, source, r.reading,
                                                         "it is not cloned; try again once that has ended.", r.thisProgram)
                    : r.taken  ? Utf8::toQt("The model " + from + " is not cloned: a model " + name +
                                            " was made by another window or job meanwhile.")
                               : Utf8::toQt("The model " + from + " is not cloned: " + r.why + ".");
                ModelEditSave::tell(self, text, "Cannot clone model");
                return;
            }
            self->showCloneLine(Utf8::toQt("The model " + from + " is cloned into " + name + "."), 1, 1);
            Errors::printLine("DelayTimeWidget::clone() " + self->m_merge->delayTime_path(name) + "/Description.file");
            emit self->cloned();
            emit self->new_model_created(name);
        });
}

void DelayTimeWidget::showCloneLine(const QString& text, int64_t done, int64_t total)
{
    // Counted in thousandths: a model's bytes do not fit the bar's range.
    m_cloneLine->setRange(0, 1000);
    m_cloneLine->setValue(total > 0 ? static_cast<int>(std::clamp<int64_t>(done * 1000 / total, 0, 1000)) : 0);
    m_cloneLine->setFormat(text);
    m_cloneLine->setVisible(true);
}

} // namespace Velmora
