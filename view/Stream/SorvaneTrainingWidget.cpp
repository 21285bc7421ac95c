/*
 * Collects training settings and a table of merges, runs the training job on a worker thread and
 * shows its progress. Widget edits reach the job only through saveOptions, which gathers them in
 * the options store, and startTraining, which hands the job a clone of that store before the
 * thread starts. From then on the window learns about the run by reading the job's state and
 * counters in the timer handler. The job is shared by both threads, so every path that destroys it
 * or starts a new run must first join the old thread.
 */
#include "Stream/SorvaneTrainingWidget.h"

#include "Graphics/HorizontalAxisPHI.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Job/SorvaneTraining.h"
#include "Gather/sorvane.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stream/SorvaneModelWidget.h"

#include <QGridLayout>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace Velmora {

SorvaneTrainingWidget::SorvaneTrainingWidget() : QSplitter(Qt::Vertical), m_job(std::make_unique<SorvaneTraining>())
{
    // While this is set, handleMoveoutMethod and handleTimer return at once, so neither works on a
    // half-built window.
    m_building = true;
    auto defaults = QuandorAppData::singleton().defaults_get();
    m_options = defaults->tree_get("SorvaneTraining");
    // Without saved settings an empty store is created and put into the defaults, so the code
    // below can use m_options without a null test.
    if (!m_options) {
        m_options = DataStore::instance();
        defaults->tree_put("SorvaneTraining", m_options);
    }

    // The three catalogue vectors share one index, which is also the index in each merge combo
    // box. Entry 0 is the placeholder for an unused row, so real merges start at 1, and the
    // vectors must grow together.
    m_catalogueText = {"Unused"};
    m_catalogueName = {" "};
    m_catalogueRoot = {" "};
    // The merges are listed once, here; one created while the window is open is not offered until
    // the window is built again.
    for (const std::string& root : QuandorAppData::singleton().quandorPathList_get())
        for (const std::string& merge : DPM::merge_list(root)) {
            m_catalogueText.push_back(merge + "  -  " + root);
            m_catalogueName.push_back(merge);
            m_catalogueRoot.push_back(root);
        }

    auto* top = new QSplitter(Qt::Horizontal);
    top->addWidget(createLeft());
    top->addWidget(createRight());
    Tools_Qt::fontResize(top, -1, true);
    addWidget(top);

    auto* scroll = new QScrollArea;
    QWidget* grid = createMergeGrid();
    Tools_Qt::fontResize(grid, -1, true);
    scroll->setWidget(grid);
    scroll->setWidgetResizable(true);
    addWidget(scroll);

    // All rows start on entry 0, so this first call hides all their cells except the merge choice.
    setVisible();
    m_building = false;
    // The timer starts last because its handler uses the buttons, bars, plot and job without null
    // tests.
    connect(&m_timer, &QTimer::timeout, this, &SorvaneTrainingWidget::handleTimer);
    m_timer.start(2000);
}

// The timer is stopped first, then the thread joined: destroying a std::thread that is still
// joinable would terminate the program.
SorvaneTrainingWidget::~SorvaneTrainingWidget()
{
    m_timer.stop();
    // The job object must outlive its thread.
    endTraining();
}

// Blocks the calling thread, here the user interface, until the run notices the request. The loop
// ends only through m_finished, so the job's run has to set that flag on every way out. Afterwards
// the thread is no longer joinable, and a second call, as when the window is closed and then
// destroyed, returns at once.
void SorvaneTrainingWidget::endTraining()
{
    if (!m_thread.joinable())
        return;
    // The run clears the stop flag as it begins, so a stop asked in that moment would be lost: it
    // is asked again until the run has finished.
    while (!m_job->m_finished) {
        m_job->askToStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_thread.join();
}

void SorvaneTrainingWidget::closeEvent(QCloseEvent* event)
{
    // A closed window trains nothing: a running training is stopped and waited for.
    endTraining();
    QSplitter::closeEvent(event);
}

// The endpoint is taken from the saved options, with the library's default address as fallback;
// the three number and name fields start at the fixed texts given here.
QWidget* SorvaneTrainingWidget::createLeft()
{
    auto* left = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_modelWidget = new SorvaneModelWidget(m_options->value_get("IP", Sorvane::defaultAddress()));
    left->addWidget(m_modelWidget, 10);
    GridLayoutWidget* grid = left->addGridLayoutWidget(0, 3, 3);
    m_leEpochCount = grid->addLabelLineEdit("Number of epochs", "10", 0, nullptr, nullptr);
    m_leThreadCount = grid->addLabelLineEdit("Number of threads", "5", 1, nullptr, nullptr);
    m_leNewModelName = grid->addLabelLineEdit("New Model Name", "MyNewModel", 2, nullptr, nullptr);
    return left;
}

QWidget* SorvaneTrainingWidget::createRight()
{
    auto* right = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* buttons = right->addHorizontalBoxLayoutWidget(0, 3, 3);
    m_start = buttons->addPushButton("Start", 0, this, SLOT(startTraining()));
    m_stop = buttons->addPushButton("Stop", 0, this, SLOT(stopTraining()));
    buttons->addColorLabel("", 10, Qt::AlignHCenter);

    GridLayoutWidget* grid = right->addGridLayoutWidget(0, 3, 3);
    grid->addLabel("Epoch progress", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_epochBar = new QProgressBar;
    m_epochBar->setTextVisible(true);
    grid->addWidget(m_epochBar, 0, 1);
    m_status = new ColorLabel;
    grid->addWidget(m_status, 1, 0);
    m_shotBar = new QProgressBar;
    m_shotBar->setTextVisible(true);
    grid->addWidget(m_shotBar, 1, 1);
    grid->addLabel("Test error (ms)", 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_testError = grid->addLabel("", 2, 1, Qt::AlignLeft | Qt::AlignVCenter);

    m_plot = new Painter_CompositeWidget(nullptr, false, false, 0);
    m_plot->setColorVisible(false);
    // The curve is held both by the plot and by this window: handleTimer appends points to the
    // same object the plot draws, and startTraining empties it.
    m_curve = PR_Points::instance();
    m_curve->m_pen = QPen(QColor(Qt::red), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    m_curve->m_drawMarkers = false;
    m_curve->m_drawLines = true;
    m_plot->addRenderable_Base(m_curve, 1000);
    m_plot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 1000);
    m_plot->m_hAxis->m_title = "Training time (hours)";
    m_plot->m_vAxis->m_title = "Training error (ms)";
    m_plot->setScaleMethod(1);
    m_plot->placeWidgets();
    right->addWidget(m_plot, 10);
    return right;
}

// Builds kRows rows of eight cells and stores each cell in its column's vector, so that index r in
// every vector means the same table row. The handlers rely on this when they find a row from the
// combo box that sent the signal.
QWidget* SorvaneTrainingWidget::createMergeGrid()
{
    auto* grid = new GridLayoutWidget(3, 3);
    QGridLayout* layout = grid->gridLayout();
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(0);
    const char* titles[] = {"Merge name",        "Shot count",   "Percent shots used", "Training fraction",
                            "Test fraction",     "Pick version", "Moveout method",     "Moveout model"};
    for (int c = 0; c < 8; ++c)
        grid->addBlueLabel(titles[c], 0, c);

    // The chosen entry is saved as its text, so changing a string here changes the value the job
    // receives.
    std::vector<std::string> picks = {"Pick_User", "Pick_Back1", "Pick_Back2",      "Pick_Back3",
                                      "Pick_NN",   "Pick_Threshhold", "Pick_NearestTime", "Pick_AmplitudeOnset"};
    // The choice is saved as its index, and handleMoveout tests for 3 and 4, the two tomography
    // entries. Inserting or reordering entries changes the meaning of saved options and of that
    // test.
    std::vector<std::string> methods = {"None", "Moveout trend", "Moveout trend - azimuth", "ANS tomography",
                                        "VNS tomography"};
    for (int i = 0; i < kRows; ++i) {
        // Layout row 0 holds the titles, so vector index i sits in layout row i + 1.
        const int row = i + 1;
        auto* merge = new ComboStringList(m_catalogueText);
        connect(merge, &ComboStringList::currentChanged, this, &SorvaneTrainingWidget::handleMergeName);
        layout->addWidget(merge, row, 0);
        m_cmbMerge.push_back(merge);
        auto* shots = new QLabel;
        layout->addWidget(shots, row, 1);
        m_labelShotCount.push_back(shots);
        m_lePercent.push_back(grid->addLineEdit("100.0", row, 2, nullptr, nullptr));
        m_leTrain.push_back(grid->addLineEdit("90.0", row, 3, nullptr, nullptr));
        m_leTest.push_back(grid->addLineEdit("10.0", row, 4, nullptr, nullptr));
        auto* pick = new ComboStringList(picks);
        layout->addWidget(pick, row, 5);
        m_cmbPick.push_back(pick);
        auto* method = new ComboStringList(methods);
        connect(method, &ComboStringList::currentChanged, this, &SorvaneTrainingWidget::handleMoveoutMethod);
        layout->addWidget(method, row, 6);
        m_cmbMoveoutMethod.push_back(method);
        // Starts empty; handleMoveout fills it once the row has a merge and a method that uses
        // models.
        auto* model = new ComboStringList;
        layout->addWidget(model, row, 7);
        m_cmbMoveoutModel.push_back(model);
    }
    const int stretch[] = {10, 1, 1, 1, 1, 3, 10, 10};
    for (int c = 0; c < 8; ++c)
        layout->setColumnStretch(c, stretch[c]);
    layout->setColumnMinimumWidth(7, 150);
    return grid;
}

// Works only inside a slot called through a signal, since sender() is null otherwise. The result
// is an index into the column vectors, not a layout row, and -1 when the sender is not in the
// column.
int SorvaneTrainingWidget::rowOfSender(const std::vector<ComboStringList*>& column) const
{
    const auto it = std::find(column.begin(), column.end(), sender());
    return it == column.end() ? -1 : int(it - column.begin());
}

// Shows a row's other seven cells only when its merge choice is above 0. This name without an
// argument hides QWidget::setVisible(bool) inside the class; the cells are reached through QWidget
// pointers, so the call below still finds that one.
void SorvaneTrainingWidget::setVisible()
{
    for (int i = 0; i < kRows; ++i) {
        const bool shown = m_cmbMerge[size_t(i)]->currentIndex() > 0;
        const size_t r = size_t(i);
        for (QWidget* w : std::initializer_list<QWidget*>{m_labelShotCount[r], m_lePercent[r], m_leTrain[r],
                                                          m_leTest[r], m_cmbPick[r], m_cmbMoveoutMethod[r],
                                                          m_cmbMoveoutModel[r]})
            w->setVisible(shown);
    }
}

void SorvaneTrainingWidget::handleMergeName()
{
    // Runs before the early returns, so going back to entry 0 also hides the row's cells.
    setVisible();
    const int row = rowOfSender(m_cmbMerge);
    if (row < 0)
        return;
    const int i = m_cmbMerge[size_t(row)]->currentIndex();
    if (i < 1)
        return;
    // A missing or damaged description reads as one without a count.
    const std::string folder = DPM::merge_path(m_catalogueRoot[size_t(i)], m_catalogueName[size_t(i)]);
    bool damaged = false;
    auto store = folder.empty() ? nullptr
                                : QuandorFileSystem::singleton().dataStore_readChecked(
                                      folder + "/" + WG::DescriptionFile, damaged);
    // When no count can be read, the label shows -9999 rather than the count of the merge chosen
    // before.
    const int64_t shots = store ? store->value_getInt64(WG::ShotCount, -9999) : -9999;
    m_labelShotCount[size_t(row)]->setText(Utf8::toQt(Tools_Strings::toStrI64(shots)));
    // The moveout models are subfolders of the merge, so a new merge makes the row's model list
    // out of date.
    handleMoveout(row);
}

void SorvaneTrainingWidget::handleMoveoutMethod()
{
    if (m_building)
        return;
    const int row = rowOfSender(m_cmbMoveoutMethod);
    if (row >= 0)
        handleMoveout(row);
}

// Refills the model choice of row m from the folders on disk. The list is cleared before the
// method is tested, so changing to a method without models leaves no old model name for
// saveOptions to store. Method 3 lists the subfolders of AANS and method 4 those of VNS; the
// others leave the list empty.
void SorvaneTrainingWidget::handleMoveout(int m)
{
    if (m < 0 || m >= kRows)
        return;
    const size_t r = size_t(m);
    const int i = m_cmbMerge[r]->currentIndex();
    if (i <= 0)
        return;
    m_cmbMoveoutModel[r]->clearList();
    const std::string folder = DPM::merge_path(m_catalogueRoot[size_t(i)], m_catalogueName[size_t(i)]);
    const int method = m_cmbMoveoutMethod[r]->currentIndex();
    if (folder.empty() || (method != 3 && method != 4))
        return;
    std::vector<std::string> models =
        QuandorFileSystem::singleton().subdirs(folder + (method == 3 ? "/AANS" : "/VNS"));
    m_cmbMoveoutModel[r]->insertList(models);
}

// Writes the fields as typed, without checking that the numbers parse, then the used rows, the
// endpoint and the model panel's choices, and finally saves the per-user defaults.
void SorvaneTrainingWidget::saveOptions()
{
    m_options->value_put("leEpochCount", Utf8::toStd(m_leEpochCount->text()));
    m_options->value_put("leThreadCount", Utf8::toStd(m_leThreadCount->text()));
    m_options->value_put("leNewModelName", Utf8::toStd(m_leNewModelName->text()));
    // The merge entries of the last save go first: if five were saved and three are used now,
    // Merge_3 and Merge_4 would otherwise remain.
    for (const std::string& key : m_options->tree_keys())
        m_options->tree_remove(key);
    // Entries are numbered by used rows, not by table position: with rows 0, 2 and 5 in use the
    // keys are Merge_0, Merge_1 and Merge_2, and numMerges is 3.
    int n = 0;
    for (size_t r = 0; r < size_t(kRows); ++r) {
        const int i = m_cmbMerge[r]->currentIndex();
        if (i <= 0)
            continue;
        auto entry = DataStore::instance();
        entry->value_put("listMergeName", m_catalogueName[size_t(i)]);
        entry->value_put("listMergePath", m_catalogueRoot[size_t(i)]);
        entry->value_put("listPercentUsed", Utf8::toStd(m_lePercent[r]->text()));
        entry->value_put("listFractionTrain", Utf8::toStd(m_leTrain[r]->text()));
        entry->value_put("listFractionTest", Utf8::toStd(m_leTest[r]->text()));
        entry->value_put("listPickVersion", Utf8::toStd(m_cmbPick[r]->currentText()));
        entry->value_put("listMoveoutModel", Utf8::toStd(m_cmbMoveoutModel[r]->currentText()));
        entry->value_putInt32("listMoveoutMethod", m_cmbMoveoutMethod[r]->currentIndex());
        char key[32];
        std::snprintf(key, sizeof key, "Merge_%d", n);
        m_options->tree_put(key, entry);
        ++n;
    }
    m_options->value_putInt32("numMerges", n);
    // createLeft reads the endpoint back under this key, while getOptions stores the same text
    // under its own key, so both are written.
    m_options->value_put("IP", Utf8::toStd(m_modelWidget->m_leIP->text()));
    m_modelWidget->getOptions(m_options);
    QuandorAppData& data = QuandorAppData::singleton();
    data.defaults_get()->tree_put("SorvaneTraining", m_options);
    data.defaults_save();
}

void SorvaneTrainingWidget::startTraining()
{
    // A thread whose run has not finished still trains, also in the moment after Start before its
    // run leaves the idle state: joining it here would block the window for the whole training.
    if (m_job->m_state != 4 || (m_thread.joinable() && !m_job->m_finished)) {
        std::cout << "SorvaneTrainingWidget::startTraining(), not inactive " << std::endl;
        return;
    }
    // The thread of the last training has finished; it is released before the next.
    if (m_thread.joinable())
        m_thread.join();
    saveOptions();
    // The job gets its own clone, so a later saveOptions does not change the store the running
    // thread reads.
    m_job->m_options = m_options->clone();
    // The flags are reset before the thread exists. A finished flag left over from the last run
    // would make endTraining skip its wait loop and let startTraining pass its guard while the new
    // run is still starting.
    m_job->m_stop = false;
    m_job->m_finished = false;
    m_job->m_state = 4;
    m_job->m_newModelName = m_options->value_get("leNewModelName", "");
    // Restarts the clock whose reading gives the curve its horizontal position, and the old curve
    // is dropped with it, so each run is drawn from time zero.
    m_stopwatch.time_sec(true);
    m_curve->m_points.clear();
    // The thread holds a plain pointer to the job; this stays valid because the destructor joins
    // the thread before the members are destroyed.
    m_thread = std::thread([job = m_job.get()] { job->run(); });
}

// Only asks and returns at once. The thread stays joinable until startTraining or endTraining
// joins it.
void SorvaneTrainingWidget::stopTraining() { m_job->askToStop(); }

// Turns the job's state into button, label and bar settings. State 4 is idle, 3 preparing, 0
// training, 1 testing and 2 saving; idle, preparing and saving return early, so the curve and bars
// below are updated only while training or testing.
void SorvaneTrainingWidget::handleTimer()
{
    if (m_building)
        return;
    // Both buttons are disabled first and each state enables what it allows: Start when idle, Stop
    // while training or testing, neither while preparing or saving.
    m_start->setEnabled(false);
    m_stop->setEnabled(false);
    m_status->setText("<font color=red></font>");
    int state = m_job->m_state;
    switch (state) {
    case 4:
        m_status->setTextGreen(" ");
        m_start->setEnabled(true);
        m_shotBar->setValue(0);
        return;
    case 2: m_status->setTextGreen("Saving model"); return;
    case 3:
        m_status->setTextGreen("Preparing data structures");
        m_shotBar->setValue(0);
        return;
    case 0: m_status->setTextGreen("Training"); break;
    case 1: m_status->setTextGreen("Testing"); break;
    default: return;
    }
    m_stop->setEnabled(true);

    const int64_t seconds = m_stopwatch.time_sec(false);
    const double error = m_job->trainingErrorRunningAverage(10);
    // An average of 0.5 or less adds no point. Seconds become hours for the axis: 5400 s is drawn
    // at 1.5.
    if (error > 0.5)
        m_curve->m_points.emplace_back(double(seconds) / 3600.0, error);
    m_plot->unzoom();

    // The worker can change state while this handler runs, so the state is read again before each
    // block. Saving already returned in the switch above; this block is reached only if the job
    // began saving since then.
    state = m_job->m_state;
    if (state == 2) {
        m_shotBar->setValue(0);
        m_status->setText("<font color=blue>Saving...</font>");
        state = m_job->m_state;
    }
    if (state == 1) {
        // The bar counts from 0, so 200 test shots give a range of 0 to 199. The lower limit of 1
        // keeps the maximum from going to -1 when there are no shots.
        m_shotBar->setRange(0, int(std::max<int64_t>(m_job->m_shotsTest, 1)) - 1);
        m_shotBar->setValue(m_job->numShotsTestedThisEpoch());
        m_testError->setText(QString::number(m_job->averageTestErrorThisEpoch(), 'g', 6));
        state = m_job->m_state;
    }
    if (state == 0) {
        m_shotBar->setRange(0, int(std::max<int64_t>(m_job->m_shotsTrain, 1)) - 1);
        m_shotBar->setValue(m_job->numShotsTrainedThisEpoch());
    }
    const int epochs = m_job->m_epochCount;
    // An epoch count of 0 would give the range 0 to 0, which Qt draws as a busy indicator, so the
    // maximum is at least 1.
    m_epochBar->setRange(0, epochs > 0 ? epochs : 1);
    m_epochBar->setValue(m_job->m_epoch);
}

} // namespace Velmora
