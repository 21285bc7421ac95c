// The neural picker's model panel against the stand-in service, and the training window: its
// merge rows, the options it saves, its polling of the training job and its runs on a thread of
// the window's own process.

#include "Capture.h"
#include "SorvaneFixture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PR_Points.h"
#include "Job/SorvaneTraining.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Stream/SorvaneModelWidget.h"
#include "Stream/SorvaneTrainingWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

int requestsOf(SorvaneStandIn& standIn, const std::string& command)
{
    int n = 0;
    for (const auto& frames : standIn.brokerRequests())
        n += (!frames.empty() && frames[0] == command) ? 1 : 0;
    return n;
}

// Selecting through the item adds to what is already selected, where setting the current row could
// replace it. The row must exist, so callers check the list's count first.
void selectRow(QListWidget* list, int row) { list->item(row)->setSelected(true); }

} // namespace

TEST(SorvaneModelWidget, ReloadsOnceAndStoresTheChosenModelAndWorkers)
{
    SorvaneSettingsGuard guard;
    // A model reply is a name and a moveout flag on separate lines; a worker reply is four lines.
    // Some replies end with a newline and some do not, and both forms must be read alike.
    RunningStandIn standIn(answering({"a\nTrue", "b\nFalse\n"}, {"n\nh\na\nx\n", "n2\nh2\na2\nx", "n3\nh3\na3\nx"}));
    SorvaneModelWidget panel(standIn->brokerAddress());
    // Construction alone has already asked the service, and exactly once.
    EXPECT_EQ(requestsOf(*standIn, "models"), 1);
    ASSERT_EQ(panel.m_cmbModel->count(), 2);
    EXPECT_EQ(panel.m_cmbModel->itemText(0), "a - moveout required");
    EXPECT_EQ(panel.m_cmbModel->itemText(1), "b - moveout NOT required");
    ASSERT_EQ(panel.m_listGPUs->count(), 3);
    // The row text joins the first three lines of the reply; the fourth, "x", does not appear in
    // it.
    EXPECT_EQ(panel.m_listGPUs->item(0)->text(), "n - h - a");

    // Rows are stored in row order whatever order they were chosen in.
    selectRow(panel.m_listGPUs, 2);
    selectRow(panel.m_listGPUs, 0);
    panel.m_cmbModel->setCurrentIndex(0);
    auto store = DataStore::instance();
    panel.getOptions(store);
    EXPECT_EQ(store->value_get("Model_Name"), "a");
    // The moveout flag "True" is stored as "1".
    EXPECT_EQ(store->value_get("Model_Moveout"), "1");
    // The three lists run in parallel: entry k of each describes the same worker. Row 1 was not
    // selected, so n2, h2 and a2 are absent from all of them.
    EXPECT_EQ(store->list_get("listName"), (Texts{"n", "n3"}));
    EXPECT_EQ(store->list_get("listHost"), (Texts{"h", "h3"}));
    EXPECT_EQ(store->list_get("listAddress"), (Texts{"a", "a3"}));
    EXPECT_EQ(store->value_get("m_leIP"), standIn->brokerAddress());

    // Editing the endpoint alone changes only what is stored under "m_leIP"; Return reloads.
    const std::string typed = standIn->brokerAddress() + " ";
    panel.m_leIP->setText(QString::fromStdString(typed));
    panel.getOptions(store);
    EXPECT_EQ(store->value_get("m_leIP"), typed);
    EXPECT_EQ(requestsOf(*standIn, "models"), 1);
    // The plain address goes back in first, since Return queries whatever the field holds.
    panel.m_leIP->setText(QString::fromStdString(standIn->brokerAddress()));
    QTest::keyClick(panel.m_leIP, Qt::Key_Return);
    EXPECT_EQ(requestsOf(*standIn, "models"), 2);
    // The reload fills the list again, so the selection made on the old rows is gone.
    EXPECT_FALSE(panel.m_listGPUs->item(0)->isSelected());

    const QImage image = showAndGrab(&panel, "SorvaneModelWidget");
    expectDrawn(image, QRect(0, 0, 400, 100), panel.palette().color(QPalette::Window));
}

TEST(SorvaneModelWidget, AFailingWorkerQueryLeavesBothListsEmpty)
{
    SorvaneSettingsGuard guard;
    // This worker reply stops after three lines, without the fourth that the replies in the test
    // above have, and that is enough for the query to fail.
    RunningStandIn standIn(answering({"a\nTrue"}, {"n\nh\na"}));
    std::unique_ptr<SorvaneModelWidget> panel;
    // The panel is built inside the capture because its constructor does the query and prints the
    // message. The pointer outside lets the panel outlive the lambda.
    const Captured out = capture([&] { panel = std::make_unique<SorvaneModelWidget>(standIn->brokerAddress()); });
    EXPECT_TRUE(out.printed("Sorvane::Config::getGPUs strs.size()<3")) << out.out;
    // The model reply was good, yet its list is empty too: the panel does not offer models without
    // workers to run them.
    EXPECT_EQ(panel->m_cmbModel->count(), 0);
    EXPECT_EQ(panel->m_listGPUs->count(), 0);
    auto store = DataStore::instance();
    // Storing from empty lists still writes the keys, with an empty name and a moveout of "0", so
    // the reader gets defined values.
    panel->getOptions(store);
    EXPECT_EQ(store->value_get("Model_Name"), "");
    EXPECT_EQ(store->value_get("Model_Moveout"), "0");
    EXPECT_TRUE(store->list_get("listName").empty());
}

namespace {

void describeMerge(const std::string& root, const std::string& name, const std::string& shots)
{
    const fs::path folder = fs::path(root) / "Merges" / name;
    fs::create_directories(folder);
    auto store = DataStore::instance();
    store->value_put(WG::ShotCount, shots);
    QuandorFileSystem::singleton().dataStore_save((folder / "Description.file").string(), store);
}

// Gives each test a temporary data root with two merges, of which m1 alone has models, v1 and v2,
// under VNS. The application data is one object for the whole process, so SetUp points it at the
// new root and drops the stored training options; otherwise a window could start from what an
// earlier test saved.
class TrainingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        A = root.str();
        describeMerge(A, "m1", "3");
        describeMerge(A, "m2", "12345");
        fs::create_directories(fs::path(A) / "Merges/m1/VNS/v1");
        fs::create_directories(fs::path(A) / "Merges/m1/VNS/v2");
        QuandorAppData& data = QuandorAppData::singleton();
        data.path_SetQuandorData(A);
        data.quandorPathList_set({A});
        data.defaults_get()->tree_remove("SorvaneTraining");
    }
    // The endpoint the window finds in the stored training options.
    static void useEndpoint(const std::string& address)
    {
        auto options = DataStore::instance();
        options->value_put("IP", address);
        QuandorAppData::singleton().defaults_get()->tree_put("SorvaneTraining", options);
    }
    // Reads the defaults back from disk rather than from memory, so a test sees what was really
    // written. The result is null if the file cannot be read.
    std::shared_ptr<DataStore> savedOptions()
    {
        auto defaults = QuandorFileSystem::singleton().dataStore_read(QuandorAppData::singleton().m_home +
                                                                      "/quandor_defaults.ds");
        return defaults ? defaults->tree_get("SorvaneTraining") : nullptr;
    }
    TempDir root;
    std::string A;
};

} // namespace

TEST_F(TrainingWindow, TheGeophysicistChoosesMergesAndSavesTheOptions)
{
    SorvaneSettingsGuard guard;
    RunningStandIn standIn(answering({"a\nTrue"}, {"n\nh\na\nx"}));
    useEndpoint(standIn->brokerAddress());
    SorvaneTrainingWidget window;
    // Two merges and one leading entry that stands for no merge, so merge m1 is at index 1 and
    // index 0 clears a row.
    ASSERT_EQ(window.m_cmbMerge[0]->count(), 3);
    EXPECT_EQ(window.m_cmbMerge[0]->itemText(1).toStdString(), "m1  -  " + A);
    EXPECT_EQ(window.m_modelWidget->m_cmbModel->count(), 1);

    // Rows 0 and 2 are filled and row 1 is left empty on purpose: the save below must close the
    // gap.
    window.m_cmbMerge[0]->setCurrentIndex(1);
    window.m_cmbMerge[2]->setCurrentIndex(2);
    // The window has not been shown, so isVisible would be false for all of these. isHidden
    // reports what the window itself has set: row 1, without a merge, hides its fields.
    for (int row : {0, 1, 2})
        for (QWidget* w : std::initializer_list<QWidget*>{window.m_labelShotCount[size_t(row)], window.m_leTest[size_t(row)],
                                                          window.m_cmbMoveoutModel[size_t(row)]})
            EXPECT_EQ(w->isHidden(), row == 1) << row;
    EXPECT_EQ(window.m_labelShotCount[0]->text(), "3");
    EXPECT_EQ(window.m_labelShotCount[2]->text(), "12,345");

    // Method 4 lists the models found under the merge's VNS folder, here v1 and v2. Row 2 gets no
    // entries from method 3, and method 0 empties the list again, so 4 is chosen once more before
    // saving.
    window.m_cmbMoveoutMethod[0]->setCurrentIndex(4);
    ASSERT_EQ(window.m_cmbMoveoutModel[0]->count(), 2);
    EXPECT_EQ(window.m_cmbMoveoutModel[0]->itemText(1), "v2");
    window.m_cmbMoveoutMethod[2]->setCurrentIndex(3);
    EXPECT_EQ(window.m_cmbMoveoutModel[2]->count(), 0);
    window.m_cmbMoveoutMethod[0]->setCurrentIndex(0);
    EXPECT_EQ(window.m_cmbMoveoutModel[0]->count(), 0);
    window.m_cmbMoveoutMethod[0]->setCurrentIndex(4);
    window.m_leEpochCount->setText("33");

    window.saveOptions();
    auto saved = savedOptions();
    ASSERT_TRUE(saved);
    // This counts the rows in use, not the rows of the window. They are numbered without gaps: the
    // merge of row 2 is stored as Merge_1.
    EXPECT_EQ(saved->value_get("numMerges"), "2");
    EXPECT_EQ(saved->value_get("IP"), standIn->brokerAddress());
    EXPECT_EQ(saved->value_get("Model_Name"), "a");
    EXPECT_EQ(saved->value_get("leNewModelName"), "MyNewModel");
    ASSERT_TRUE(saved->tree_exists("Merge_0"));
    ASSERT_TRUE(saved->tree_exists("Merge_1"));
    auto first = saved->tree_get("Merge_0");
    EXPECT_EQ(first->value_get("listMergeName"), "m1");
    EXPECT_EQ(first->value_get("listMergePath"), A);
    EXPECT_EQ(first->value_get("listMoveoutMethod"), "4");
    // No model was picked by hand; v1 is the first entry and became current when the list was
    // filled.
    EXPECT_EQ(first->value_get("listMoveoutModel"), "v1");
    EXPECT_EQ(first->value_get("listPercentUsed"), "100.0");
    EXPECT_EQ(saved->tree_get("Merge_1")->value_get("listMergeName"), "m2");

    // Clearing a row removes its old entry at the next save.
    window.m_cmbMerge[2]->setCurrentIndex(0);
    window.saveOptions();
    saved = savedOptions();
    EXPECT_EQ(saved->value_get("numMerges"), "1");
    EXPECT_FALSE(saved->tree_exists("Merge_1"));
    EXPECT_EQ(saved->value_get("leEpochCount"), "33");

    // A new window takes only the endpoint from the saved options.
    SorvaneTrainingWidget again;
    EXPECT_EQ(again.m_modelWidget->m_leIP->text().toStdString(), standIn->brokerAddress());
    EXPECT_EQ(again.m_leEpochCount->text(), "10");
    EXPECT_EQ(again.m_cmbMerge[0]->currentIndex(), 0);
}

TEST_F(TrainingWindow, ThePollShowsTheJobsStateProgressAndErrorCurve)
{
    SorvaneTrainingWidget window;
    window.resize(1200, 800);
    // No thread runs in this test. The job's fields are set by hand and handleTimer is called
    // directly, so each poll meets a known state: 0 training, 1 testing, 4 idle.
    SorvaneTraining& job = *window.m_job;
    job.createWorkers(1);

    job.m_state = 0;
    job.workers()[0]->record_trainingError(0.4f);
    // The first poll that finds the job training switches the buttons and the status but adds no
    // point, although an error is already recorded. The next poll adds the first one.
    window.handleTimer();
    EXPECT_TRUE(window.m_status->text().contains("Training"));
    EXPECT_TRUE(window.m_stop->isEnabled());
    EXPECT_FALSE(window.m_start->isEnabled());
    EXPECT_TRUE(window.m_curve->m_points.empty());

    job.createWorkers(1);
    job.workers()[0]->record_trainingError(0.6f);
    window.handleTimer();
    ASSERT_EQ(window.m_curve->m_points.size(), 1u);

    job.workers()[0]->record_trainingError(0.9f);
    // Moves the start back by 5400 s, in nanoseconds. The curve's horizontal axis is in hours, so
    // the new point must lie at 5400 / 3600 = 1.5. The cast keeps the product in 64 bits; it would
    // overflow an int.
    window.m_stopwatch.m_start -= int64_t(5400) * 1000000000;
    // With no epochs the bar must still get the range 0 to 1, since Qt shows a progress bar whose
    // minimum and maximum are both 0 as a busy indicator.
    job.m_epochCount = 0;
    window.handleTimer();
    ASSERT_EQ(window.m_curve->m_points.size(), 2u);
    EXPECT_NEAR(window.m_curve->m_points[1].first, 1.5, 0.01);
    EXPECT_EQ(window.m_epochBar->minimum(), 0);
    EXPECT_EQ(window.m_epochBar->maximum(), 1);

    job.m_state = 1;
    job.workers()[0]->record_testError(25.0, 2);
    window.handleTimer();
    EXPECT_TRUE(window.m_status->text().contains("Testing"));
    EXPECT_FALSE(window.m_testError->text().isEmpty());

    const QImage image = showAndGrab(&window, "SorvaneTrainingWidget");
    Painter_Widget* plot = window.m_plot->m_painter;
    // The image is of the whole window, so the plot's rectangle is mapped into window coordinates
    // before its pixels are read.
    const QRect area(plot->mapTo(&window, QPoint(0, 0)), plot->size());
    bool red = false;
    // One strongly red pixel inside the plot is enough. Both loops test the flag and stop at the
    // first hit.
    for (int y = area.top(); y <= area.bottom() && !red; ++y)
        for (int x = area.left(); x <= area.right() && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_TRUE(red);

    job.m_state = 4;
    window.handleTimer();
    EXPECT_TRUE(window.m_start->isEnabled());
    EXPECT_FALSE(window.m_stop->isEnabled());

    job.m_state = 0;
    const Captured out = capture([&] { window.startTraining(); });
    EXPECT_TRUE(out.printed("SorvaneTrainingWidget::startTraining(), not inactive ")) << out.out;
    // Back to idle, so the window is not destroyed with a job that claims to be training.
    job.m_state = 4;
}

TEST_F(TrainingWindow, RunsOnAThreadAndClosingDuringARunLeavesTheProcessAlive)
{
    SorvaneSettingsGuard guard;
    RunningStandIn standIn(answering({"a\nTrue"}, {"n\nh\na\nx"}));
    useEndpoint(standIn->brokerAddress());
    auto window = std::make_unique<SorvaneTrainingWidget>();
    // This refers to the job the window holds, so it must not be used once the window is
    // destroyed.
    SorvaneTraining& job = *window->m_job;
    // The run has finished, its last state change and the seam's call on it included, so the
    // seam can be replaced for the next run.
    auto waitIdle = [&] {
        return QTest::qWaitFor([&] { return job.m_finished && job.m_state == 4 && job.m_epoch == 0; }, 20000);
    };

    // A run without merges ends at once; a second Start joins the first thread and runs again.
    std::atomic<int> runs{0};
    job.m_stateSeam = [&](int32_t state) { runs += state == 3 ? 1 : 0; };
    window->startTraining();
    // The job works on its own copy of the options: an edit made in the window after the start
    // does not reach the run.
    EXPECT_NE(job.m_options, window->m_options);
    window->m_options->value_put("leEpochCount", "99");
    EXPECT_NE(job.m_options->value_get("leEpochCount"), "99");
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 20000));
    ASSERT_TRUE(waitIdle());
    window->startTraining();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 2; }, 20000));
    ASSERT_TRUE(waitIdle());

    // Start again while the new run has not yet left the idle state: refused, not waited for.
    {
        // The run's thread sets held once it is parked, and the test sets release to let it go.
        // The seam captures these by reference, so the run has to finish before the block ends.
        std::promise<void> held;
        std::atomic<bool> release{false};
        std::atomic<bool> once{false};
        job.m_stateSeam = [&](int32_t state) {
            // Only the first state 3 passes; setting a promise a second time would throw.
            if (state != 3 || once.exchange(true))
                return;
            job.m_state = 4; // as in the moment before the run sets 3
            held.set_value();
            // The wait is bounded at 4000 * 5 ms = 20 s, so the thread ends even if the test gives
            // up before releasing it.
            for (int i = 0; i < 4000 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        window->startTraining();
        held.get_future().wait();
        // The run stays parked until release is set on the next line. A Start that joined the
        // thread here would hang until the 20 s are over, instead of printing its refusal.
        const Captured out = capture([&] { window->startTraining(); });
        release = true;
        EXPECT_TRUE(out.printed("SorvaneTrainingWidget::startTraining(), not inactive ")) << out.out;
        ASSERT_TRUE(QTest::qWaitFor([&] { return job.m_finished.load(); }, 20000));
    }

    // Closed, then destroyed, while the job is preparing: the window stops it and waits for its
    // thread each time.
    for (const bool destroy : {false, true}) {
        std::promise<void> preparing;
        std::atomic<bool> told{false};
        job.m_stateSeam = [&](int32_t state) {
            if (state != 3 || told.exchange(true))
                return;
            preparing.set_value();
            // Parks the run until the window asks it to stop, for at most 2000 * 5 ms = 10 s, so
            // the close below is certain to meet a run in progress.
            for (int i = 0; i < 2000 && !job.m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        window->show();
        window->startTraining();
        // This wait blocks the window's thread and handles no events; it ends as soon as the run
        // reports that it is preparing.
        preparing.get_future().wait();
        if (destroy) {
            // The destructor waits for the thread, so the run is over before the promise and flag
            // used by the seam go out of scope. The loop is left at once because the job is gone
            // with the window.
            window.reset();
            break;
        }
        // The run has ended and its thread is joined when close returns.
        window->close();
        EXPECT_TRUE(job.m_finished.load());
        EXPECT_FALSE(window->m_thread.joinable());
        EXPECT_EQ(job.m_state.load(), 4);
    }
    // Reaching this point is the check: destroying a window with a running thread has not ended
    // the process.
    SUCCEED();
}
