// "Compute vertical profiles" grids the branch columns on a worker from a copy of the model taken
// at the click, and the grids go only over the save that copy was taken from. Where a job of the
// model ends meanwhile (its save read again by the window, as the window does at a job's end), or
// the model's folder is made again under the same name, nothing of the old columns' grids is
// saved: the box says why, the folder keeps what the other save left, and the computation made
// again over what the window now holds grids those columns. The worker is held on a latch.

#include "ColumnValues.h"
#include "DelayTimeWorkbench.h"
#include "ToolButtons.h"
#include "WorkerLatch.h"

#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeWidget.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelWork.h"
#include "Shared/Project/QuandorAppData.h"

#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

const std::vector<std::pair<std::string, double>> kLayers = {
    {"Elevation_1", 80}, {"Elevation_2", 40}, {"Velocity_1", 2000}, {"Velocity_2", 2400}};

// The layer columns at one value each, saved.
void putLayers(Model_DT& model, const std::vector<std::pair<std::string, double>>& layers)
{
    for (const auto& [column, value] : layers)
        model.geom_columnInit(column, value);
    model.save_all();
}

// An object of the model of its own, as another window's or a job's opening reads it.
std::shared_ptr<Model_DT> readAnew(const LineWorkbench& w)
{
    std::shared_ptr<Model_DT> m;
    capture([&] {
        m = std::make_shared<Model_DT>(w.modelPath(), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station());
    });
    return m;
}

std::shared_ptr<DataStore> finished(const std::string& merge, const std::string& model)
{
    auto ds = DataStore::instance();
    ds->value_put("Merge_Name", merge);
    ds->value_put("ModelName", model);
    ds->value_put("Status", "Finished");
    return ds;
}

// The gridded velocity of the first layer at a covered node, as a new opening reads it; -1 when
// the model has no such grid.
float velocityGridOnDisk(const LineWorkbench& w)
{
    const auto m = readAnew(w);
    const auto found = m->m_grids.find("Velocity_1");
    return found == m->m_grids.end() ? -1.0f : found->second->get(10, 2);
}

// The first layer's velocity of the model's shots when every shot holds one; -1 otherwise.
double firstLayerVelocity(Model_DT& model)
{
    const auto v = columnValues(*model.m_shotTable, "Velocity_1");
    return !v.empty() && std::all_of(v.begin(), v.end(), [&](double x) { return x == v.front(); }) ? v.front() : -1;
}

struct QuietSuggestions {
    bool was = QuandorAppData::singleton().suggestions_on();
    QuietSuggestions() { QuandorAppData::singleton().suggestions_set(false); }
    ~QuietSuggestions() { QuandorAppData::singleton().suggestions_set(was); }
};

} // namespace

TEST(DelayTimeProfilesOverOtherSaves, GridsOfColumnsOlderThanTheFoldersAreNeverSaved)
{
    struct Case {
        const char* name;
        const char* picture;
        // Meanwhile, while the worker grids the copy: another save of the model's folder.
        std::function<void(LineWorkbench&, DelayTimeWidget&)> meanwhile;
        // The velocity of the first layer the folder holds after it.
        double velocity;
        const char* refusal;
    };
    const Case cases[] = {
        {"a job of the model saves 2600 m/s and the window reads it at the job's end", "RefusedAfterAJobsSave",
         [](LineWorkbench& w, DelayTimeWidget& window) {
             const auto job = readAnew(w);
             capture([&] { putLayers(*job, {{"Velocity_1", 2600}}); });
             ASSERT_TRUE(job->save_lastRefusal().empty()) << job->save_lastRefusal();
             capture([&] { window.ipc_jobupdate(finished("line", "M")); });
             EXPECT_EQ(firstLayerVelocity(*window.m_dt), 2600.0);
         },
         2600,
         "The vertical profiles of model M are not saved: the model was changed by another window or job while "
         "they were computed, from what it held before.\nThe window shows the model as it is now: compute them "
         "again."},
        {"the model is made again under its name, at 2800 m/s", "RefusedOverTheModelMadeAgain",
         [](LineWorkbench& w, DelayTimeWidget&) {
             capture([&] {
                 fs::remove_all(w.modelPath());
                 fs::create_directories(w.modelPath());
                 auto grid = std::make_shared<ModelGrid>();
                 grid->set(-400, -100, 50, 0, 22, 6);
                 Model_DT made(w.modelPath(), "M", w.f.merge->geometry_Shot(), w.f.merge->geometry_Station(), grid);
                 made.branch_set(twoRefractorBranch());
                 auto layers = kLayers;
                 layers[2].second = 2800;
                 putLayers(made, layers);
             });
         },
         2800, nullptr},
    };
    QuietSuggestions quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineWorkbench w;
        ASSERT_TRUE(w.ok()) << w.f.built.out;
        capture([&] { putLayers(*w.f.merge->delayTime("M", false), kLayers); });
        std::unique_ptr<DelayTimeWidget> window;
        capture([&] { window = std::make_unique<DelayTimeWidget>(w.f.merge, "M"); });
        ASSERT_TRUE(window->m_dt);
        const std::string profiles = w.modelPath() + "/VerticalProfiles/Current";

        QString said;
        {
            WorkerLatch latch;
            ModalDriver driver;
            driver.press(ModelEditSave::Title, "OK", [&](QWidget* box) {
                said = ModalDriver::titleOrText(box);
                showAndGrab(box, c.picture);
            });
            triggerEntry(window->m_analysisWidget->m_modelButton, "Compute vertical profiles");
            ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
            // The model is busy with the computation while it runs.
            EXPECT_EQ(ModelWork::running(w.modelPath()).toStdString(),
                      "the computation of the vertical profiles of M");
            c.meanwhile(w, *window);
            const auto other = w.snapshot();
            latch.open();
            capture([&] { ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000)); });
            driver.finish();
            // Nothing of the copy's grids reached the folder: it holds the other save alone.
            EXPECT_EQ(changedPaths(other, w.snapshot()), std::vector<std::string>{});
        }
        if (c.refusal)
            EXPECT_EQ(said.toStdString(), std::string(ModelEditSave::Title) + "\n" + c.refusal);
        else
            EXPECT_EQ(said, QString(ModelEditSave::Title) + "\n" + ModelEditSave::changedText("M"));
        EXPECT_FALSE(fs::exists(profiles));
        EXPECT_NE(velocityGridOnDisk(w), 2000.0f);
        EXPECT_TRUE(ModelWork::running(w.modelPath()).isEmpty());
        capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return WorkerRun::running() == 0; }, 20000)); });

        // Computed again over what the window holds now: the grid is the folder's column, whose
        // value every covered node takes.
        ASSERT_EQ(firstLayerVelocity(*window->m_dt), c.velocity);
        ModalDriver driver;
        driver.press("are computed", "OK");
        triggerEntry(window->m_analysisWidget->m_modelButton, "Compute vertical profiles");
        capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000)); });
        driver.finish();
        EXPECT_TRUE(fs::exists(profiles));
        EXPECT_FLOAT_EQ(velocityGridOnDisk(w), static_cast<float>(c.velocity));
        capture([&] { window.reset(); });
    }
}
