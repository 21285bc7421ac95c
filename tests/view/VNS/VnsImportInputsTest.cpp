// The VNS window's imports from a delay-time model, a surface-wave inversion, an uphole survey
// and a gravity model, as the user meets them: the menu call returns with the input not read yet
// (its reading held at the worker's start), the window greyed with a line naming what it reads;
// what the import lands is what the input's files hold once the worker reads them. An input
// another run (or another thread of this program) holds is not waited for: the import is refused
// with words, nothing of the model changes, and it is made once run again with the input free.

#include "VnsWorkbench.h"

#include "FolderHoldThread.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "SwiFixtures.h"
#include "WorkerLatch.h"

#include "DelayTime/Model_DT.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravitySaveSet.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/GravitySelectionWidget.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Uphole/UpholeSurvey.h"

#include <QComboBox>
#include <QProgressBar>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The workbench of "Line1" opened as the project window does, shown, its data root the one the
// choosers list.
struct Bench : OpenVns {
    Bench() : OpenVns("Line1", QSize(1300, 800))
    {
        if (!ok())
            return;
        QuandorAppData::singleton().quandorPathList_set({w.f.root});
        host.tabs.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
    }
    VNSAnalysisWidget* row() const { return window->m_analysisWidget; }
    // Velocity of level k at column (i, j) of the model the window draws.
    double velocity(int i, int j, int k) const
    {
        return 1000.0 / window->model()->threeD_Get("Slowness")->get(i, j, k);
    }
    double depth(int i, int j, int k) const
    {
        auto z = window->model()->threeD_Get("NodeZ");
        return z->get(i, j, 0) - z->get(i, j, k);
    }
};

// ---- the inputs, as their own windows leave them --------------------------------------------

// A delay-time model "DT" of the merge: weathering velocity v0 over one refractor 5000 m below
// every node, so that every node takes v0.
void delayTimeModel(Bench& b, double v0)
{
    const std::string path = b.w.f.merge->delayTime_path("DT");
    capture([&] {
        if (!std::filesystem::exists(path))
            b.w.f.createModel("DT");
        Model_DT dt(path, b.w.f.merge->geometry_Shot(), b.w.f.merge->geometry_Station());
        dt.geom_columnInit("Elevation_1", -5000);
        dt.geom_columnInit("Velocity_1", 3000);
        dt.geom_columnInit("Velocity_0", v0);
    });
}

// The surface-wave project "S" of the merge with the run "Run1": 45 m of `top` over 3000.
void swiInversion(Bench& b, double top)
{
    const std::string project = b.w.f.merge->swi_path("S");
    auto& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(project + "/Description.file")) {
        auto description = DataStore::instance();
        description->value_put("Name", "S");
        description->value_put("Units", "Meters");
        fs.path_create(project);
        fs.dataStore_save(project + "/Description.file", description);
    }
    auto record = swiModel(1, [](int) { return 45.0; }, [top](int i) { return i == 0 ? top : 3000.0; }, 1.0, 2000);
    record->ShotID = 1;
    record->X = 1000;
    record->Y = 0;
    EXPECT_TRUE(swiSaveResults(project + "/inversions/Run1", 1, {record}));
}

// The data root's uphole survey "U": one velocity at both ends of the line.
void upholeSurvey(Bench& b, double v)
{
    capture([&] {
        UpholeSurvey survey(b.w.f.root, "U");
        survey.m_locations.clear();
        for (const double x : {0.0, 3000.0}) {
            auto location = survey.add(x, 0, 0, x == 0 ? "West" : "East", "UpholeType_DepthTime");
            for (int d = 10; d <= 600; d += 10)
                location->add_depth_time(d, 1000.0 * d / v, 1000.0 * d / v);
        }
        survey.save();
    });
}

// The gravity project "G" of the data root with a model "M" whose volume "Rho" rises eastward,
// 2 + 0.01 per node of 100 m, over nodes from originX.
void gravityModel(Bench& b, double originX)
{
    capture([&] {
        GravityProject project(b.w.f.root, "G");
        const std::string path = project.model_path("M");
        if (!std::filesystem::exists(path + "/options.data")) {
            auto surface = Table::instance("t", 1);
            for (const char* column : {"Easting", "Northing", "Value"})
                surface->column_index(column, DataType::Float64);
            GravityModel model("M", path, originX, -300, 100, 36, 7, 2, -1000, 3, 10, surface, 1.0, true);
            auto rho = model.volume_get("Rho");
            for (int ix = 0; ix < model.m_numX; ++ix)
                for (int iy = 0; iy < model.m_numY; ++iy)
                    for (int iz = 0; iz < model.m_numZ; ++iz)
                        rho->m_data[ix][iy][iz] = 2.0f + 0.01f * static_cast<float>(ix);
            model.volume_save("Rho");
            return;
        }
        // Another origin: the same volume lies elsewhere.
        auto& fs = QuandorFileSystem::singleton();
        auto options = fs.dataStore_read(path + "/options.data");
        ASSERT_TRUE(options);
        options->value_putDouble("m_originX", originX);
        fs.dataStore_save(path + "/options.data", options);
    });
}

// ---- the dialogs, answered as the user does -------------------------------------------------

void answerDelayTime(ModalDriver& driver)
{
    driver.press("Import delay time velocity field", "OK", [](QWidget* d) { inPlace(d); });
}

void answerSwi(ModalDriver& driver)
{
    driver.press("Import SWI inversion", "OK", [](QWidget* d) {
        inPlace(d);
        setBeside(d, "Maximum depth to modify", "100");
    });
}

void answerUphole(ModalDriver& driver)
{
    driver.press("Import velocity from uphole survey", "OK", [](QWidget* d) {
        inPlace(d);
        qobject_cast<QComboBox*>(beside(d, "Maximum depth to modify"))->setCurrentIndex(3);
    });
}

void answerGravity(ModalDriver& driver)
{
    driver.press("Import from gravity model volume", "OK", [](QWidget* d) {
        auto* gravity = d->findChild<GravitySelectionWidget*>();
        ASSERT_TRUE(gravity);
        gravity->m_volumes->tryToSelect("Rho");
        for (auto* combo : d->findChildren<ComboStringList*>())
            if (combo->isEditable())
                combo->setEditText("Density");
    });
}

} // namespace

TEST(VnsImportInputs, EachInputIsReadOnAWorkerAfterTheMenuCallReturnedWithTheWindowGreyedAndItsLine)
{
    // Each input is made, the menu chosen (its worker held at its start), then the input's files
    // changed: the import lands what they hold when the worker reads them, which a reading inside
    // the menu call would have missed.
    struct Case {
        const char* name;
        std::function<void(Bench&)> make;
        std::function<void(ModalDriver&)> answer;
        void (VNSAnalysisWidget::*menu)();
        QString line;
        std::function<void(Bench&)> change;
        std::function<void(Bench&)> check;
        std::string png;
        // The row's line once the import is saved.
        std::string ended;
    };
    const std::vector<Case> cases = {
        {"delay time", [](Bench& b) { delayTimeModel(b, 800); }, answerDelayTime,
         &VNSAnalysisWidget::menu_Import_DelayTime, "Reading the delay time model DT",
         [](Bench& b) { delayTimeModel(b, 900); },
         [](Bench& b) {
             for (int k = 0; k < 8; ++k)
                 EXPECT_NEAR(b.velocity(10, 2, k), 900, 0.5) << k;
         },
         "ReadingDelayTime", "The delay time import is saved in model Line1."},
        {"surface-wave inversion", [](Bench& b) { swiInversion(b, 1500); }, answerSwi,
         &VNSAnalysisWidget::menu_Import_SWI, "Reading the SWI inversion Run1",
         [](Bench& b) { swiInversion(b, 1700); },
         [](Bench& b) {
             int shallow = 0;
             for (int k = 0; b.depth(40, 0, k) < 45; ++k, ++shallow)
                 EXPECT_NEAR(b.velocity(40, 0, k), 1700, 0.5) << k;
             EXPECT_GE(shallow, 2);
         },
         "ReadingInversion", "The SWI import is saved in model Line1."},
        {"uphole survey", [](Bench& b) { upholeSurvey(b, 2000); }, answerUphole,
         &VNSAnalysisWidget::menu_Import_Uphole, "Reading the uphole survey U",
         [](Bench& b) { upholeSurvey(b, 2500); },
         [](Bench& b) {
             for (int k = 0; k <= 3; ++k)
                 EXPECT_NEAR(b.velocity(22, 2, k), 2500, 0.5) << k;
             EXPECT_NEAR(b.velocity(22, 2, 4), deepVelocity(4), 0.01);
         },
         "ReadingUpholes", "The uphole import is saved in model Line1."},
        {"gravity model", [](Bench& b) { gravityModel(b, -200); }, answerGravity,
         &VNSAnalysisWidget::menu_Import_GravityVolume, "Reading the gravity model M",
         [](Bench& b) { gravityModel(b, 800); },
         [](Bench& b) {
             // Column 30 lies at x 1400: node 6 of the moved model (2.06), where it was node 16.
             const auto density = b.window->model()->threeD_Get("Density");
             ASSERT_TRUE(density);
             for (int k = 0; k < 4; ++k)
                 EXPECT_NEAR(density->get(30, 2, k), 2.06f, 0.02f) << k;
         },
         "ReadingGravityModel", "The gravity volume import is saved in model Line1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        ASSERT_TRUE(b.ok()) << b.w.f.built.out << b.opened.out;
        c.make(b);
        ModalDriver driver;
        c.answer(driver);
        {
            WorkerLatch latch;
            capture([&] { (b.row()->*c.menu)(); });
            // Back from the menu call with the reading not begun: its worker comes to the latch.
            ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
            EXPECT_TRUE(b.row()->working());
            EXPECT_FALSE(b.window->isEnabled());
            ASSERT_FALSE(b.row()->m_progress->isHidden());
            EXPECT_EQ(b.row()->m_progress->text(), c.line);
            const QImage greyed = showAndGrab(&b.host.tabs, c.png);
            const QRect bar(b.row()->m_progress->mapTo(&b.host.tabs, QPoint(0, 0)), b.row()->m_progress->size());
            EXPECT_GT(countDark(greyed, bar), 20) << "the line is not written in the bar";
            c.change(b);
            latch.open();
            capture([&] { EXPECT_TRUE(waitForEdit(b.row())); });
        }
        driver.finish();
        EXPECT_TRUE(b.window->isEnabled());
        EXPECT_EQ(b.row()->m_progress->text().toStdString(), c.ended);
        c.check(b);
        // And the folder holds it: a new opening reads the same values.
        const auto onDisk = b.w.read();
        const auto drawn = b.window->model();
        for (const std::string& name : {std::string("Slowness"), std::string("Density")})
            if (drawn->m_threeD.count(name)) {
                ASSERT_TRUE(onDisk->m_threeD.count(name)) << name;
                EXPECT_FLOAT_EQ(onDisk->threeD_Get(name)->get(30, 2, 1), drawn->threeD_Get(name)->get(30, 2, 1)) << name;
            }
    }
}

TEST(VnsImportInputs, AnInputAnotherRunHoldsIsRefusedWithoutWaitingAndMadeWhenRunAgain)
{
    // The holder: another run writing the delay-time model, another thread of this program
    // writing it, another run finishing a save of the gravity model. The interface thread never
    // waits (the other run's child ends with status 3 when a waiter comes), the box names the
    // holder, and nothing of the window's model changes; run again once the input is free, the
    // import is made.
    enum class Holder { OtherRun, ThisProgram };
    struct Case {
        const char* name;
        Holder holder;
        std::function<std::string(Bench&)> make;
        std::function<void(ModalDriver&)> answer;
        void (VNSAnalysisWidget::*menu)();
        std::string said;
        std::function<void(Bench&)> check;
        std::string png;
    };
    const std::vector<Case> cases = {
        {"delay time, another run", Holder::OtherRun,
         [](Bench& b) {
             delayTimeModel(b, 900);
             return b.w.f.merge->delayTime_path("DT");
         },
         answerDelayTime, &VNSAnalysisWidget::menu_Import_DelayTime, "The model DT is being written by another run",
         [](Bench& b) { EXPECT_NEAR(b.velocity(10, 2, 3), 900, 0.5); }, "RefusedDelayTimeOfAnotherRun"},
        {"delay time, this program", Holder::ThisProgram,
         [](Bench& b) {
             delayTimeModel(b, 900);
             return b.w.f.merge->delayTime_path("DT");
         },
         answerDelayTime, &VNSAnalysisWidget::menu_Import_DelayTime, "The model DT is being written by this program",
         [](Bench& b) { EXPECT_NEAR(b.velocity(10, 2, 3), 900, 0.5); }, "RefusedDelayTimeOfThisProgram"},
        {"gravity model whose save another run finishes", Holder::OtherRun,
         [](Bench& b) {
             gravityModel(b, -200);
             const std::string path = GravityProject(b.w.f.root, "G").model_path("M");
             // Switched into place, its files not moved yet: an opening finishes it first.
             std::filesystem::create_directories(path + "/" + GravitySaveSet::CommittedName);
             return path;
         },
         answerGravity, &VNSAnalysisWidget::menu_Import_GravityVolume, "The model M is being written by another run",
         [](Bench& b) {
             const auto density = b.window->model()->threeD_Get("Density");
             ASSERT_TRUE(density);
             EXPECT_NEAR(density->get(30, 2, 1), 2.16f, 0.02f);
         },
         "RefusedGravityModelBeingSaved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        ASSERT_TRUE(b.ok()) << b.w.f.built.out << b.opened.out;
        const std::string folder = c.make(b);
        const auto before = b.w.snapshot();
        const float top = b.window->model()->threeD_Get("Slowness")->get(10, 2, 3);

        // The hold, and its end once the refusal has been said.
        std::unique_ptr<SteppedChild> child;
        std::unique_ptr<FolderHoldThread> thread;
        if (c.holder == Holder::OtherRun) {
            child = std::make_unique<SteppedChild>(tableHolding(folder, false));
            ASSERT_EQ(child->next(), 'L');
        } else {
            thread = std::make_unique<FolderHoldThread>(folder, FolderHoldThread::As::Writer);
            ASSERT_TRUE(thread->held());
        }
        const std::string said = c.said + ": the import is not made; run it again once that has ended";
        ModalDriver driver;
        c.answer(driver);
        QString box;
        driver.expect(QString::fromStdString(said), [&](QWidget* w) {
            box = w->windowTitle();
            showAndGrab(w, c.png);
            ModalDriver::clickButton(w, "OK");
        });
        const Captured refused = capture([&] {
            (b.row()->*c.menu)();
            EXPECT_TRUE(waitForEdit(b.row()));
        });
        driver.finish();
        if (child) {
            child->tell();
            EXPECT_EQ(child->wait(), 0) << "the import waited for the input's folder";
        } else {
            thread->join();
        }
        EXPECT_EQ(box, ModelEditSave::Title);
        EXPECT_EQ(refused.reports, 0) << refused.out;
        EXPECT_TRUE(refused.printed("ModelEditSave: " + said)) << refused.out;
        EXPECT_TRUE(b.w.snapshot() == before) << "the window's model changed on disk";
        EXPECT_EQ(b.window->model()->threeD_Get("Slowness")->get(10, 2, 3), top);
        EXPECT_TRUE(b.window->isEnabled());

        // The input free: made.
        c.answer(driver);
        const Captured made = capture([&] {
            (b.row()->*c.menu)();
            EXPECT_TRUE(waitForEdit(b.row()));
        });
        driver.finish();
        EXPECT_EQ(made.reports, 0) << made.out;
        c.check(b);
    }
}
