// Windows that share one object of a VNS model, as two tabs of the project window on the model
// and a profile window opened beside them do, draw what another of them saved or read into it:
// a work run from one workbench (held on a latch until the test has looked at the windows
// meanwhile) redraws the other workbench's map, history and profile and the profile window's
// section with the new values, and the workbench that ran it draws its result once; "Reload all
// data" in one workbench redraws the others with what it read; a statics form open meanwhile
// computes into the object the work was saved into. The values drawn are checked
// against the relations that make them, and the pictures against the pictures before.

#include "VnsWorkbench.h"
#include "WorkerLatch.h"
#include "../TomoWindows.h"

#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Geometry/Line.h"
#include "Shared/ModelWork.h"
#include "Shared/StaticsButton.h"
#include "Shared/StaticsComputationWidget.h"
#include "Shared/Tables/Table.h"
#include "VNS/VNSProfileWidget.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Level 0 of a volume on the workbench's map, chosen as its user chooses it.
void showLevel0(VNSMapWidget* window, const QString& volume)
{
    capture([&] {
        window->m_rad3D->click();
        window->m_combo3D->setCurrentIndex(window->m_combo3D->findText(volume));
        window->m_comboDepth->setCurrentIndex(0);
    });
    ASSERT_EQ(window->m_combo3D->currentText(), volume);
}

// A profile window opened by itself along the line's model grid, its first section showing the
// volume.
std::unique_ptr<VNSProfileWidget> openProfile(VnsWorkbench& w, const QString& volume)
{
    std::unique_ptr<VNSProfileWidget> profile;
    capture([&] {
        profile = std::make_unique<VNSProfileWidget>(w.f.merge, "Line1");
        profile->resize(1000, 900);
        profile->iam_lineSegment(false, std::make_shared<Line>(0, 0, 3000, 0));
        profile->m_attributes[0]->setCurrentIndex(profile->m_attributes[0]->findText(volume));
    });
    EXPECT_EQ(profile->m_attributes[0]->currentText(), volume);
    return profile;
}

const std::vector<std::string> kProfileDrawnOnce = {"VNSProfileWidget::reloadCombo()", "VNSProfileWidget::reload()"};

// Two tabs of the project window on "Line1", sharing the model's object, and a profile window
// opened by itself beside them: the second tab's map and the profile window show the volume, as
// pictured before the change the test makes.
struct SharedWindows {
    VnsHost host;
    VNSMapWidget* a = nullptr;
    VNSMapWidget* b = nullptr;
    std::shared_ptr<TomoVNS> model;
    std::unique_ptr<VNSProfileWidget> profile;
    std::optional<RedrawnPictures> pictures;

    explicit SharedWindows(VnsWorkbench& w)
        : host(w.f.merge)
    {
        host.tabs.resize(1400, 900);
    }

    // The pictures are named from `prefix`.
    void open(VnsWorkbench& w, const QString& volume, const std::string& prefix)
    {
        const auto [first, second] = openTabs(host, "Line1", "Line1");
        a = first;
        b = second;
        ASSERT_TRUE(a->model());
        ASSERT_EQ(b->model(), a->model()) << "the two tabs are to share the model's object";
        model = a->model();
        profile = openProfile(w, volume);
        ASSERT_EQ(profile->m_model, model);
        showLevel0(b, volume);
        host.tabs.setCurrentWidget(b);
        host.tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
        pictures.emplace(&host.tabs, b, profile.get(), prefix);
    }
};

} // namespace

TEST(VnsSharedObject, AWorkFromOneWorkbenchRedrawsEveryOtherWindowOfTheObjectAndItsOwnOnce)
{
    struct Case {
        const char* name;
        // What the other workbench's map and the profile window show.
        QString volume;
        // Density written before the windows open, falling eastward (none: -1).
        double densityBefore;
        std::function<void(ModalDriver&)> answer;
        std::function<void(VNSAnalysisWidget*)> run;
        // The value level 0 holds at grid column i after the work.
        std::function<double(int i)> after;
    };
    const Case cases[] = {
        // Ends with a reload of the model list: the working window draws through the hand-over.
        {"LayerVelocity", "Velocity", -1, [](ModalDriver& d) { answerLayerVelocity(d, "4000"); },
         [](VNSAnalysisWidget* row) { row->menu_Modify_SetLayerVelocity(); }, [](int) { return 4000.0; }},
        // Ends with dataModified: the working window reads the model again and draws once, then.
        {"GardnerDensity", "Density", 3.0,
         [](ModalDriver& d) { d.press("Compute density using Gardner relation", "OK"); },
         [](VNSAnalysisWidget* row) { row->menu_Gravity_ComputeDensity(); },
         [](int i) { return 0.23 * std::pow(topVelocity(i), 0.25); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnsWorkbench w;
        ASSERT_TRUE(w.ok()) << w.f.built.out;
        if (c.densityBefore > 0)
            capture([&] {
                auto m = w.read();
                auto density = m->threeD_Get("Density");
                for (int i = 0; i < 65; ++i)
                    for (int j = 0; j < 5; ++j)
                        for (int k = 0; k < m->m_nodeCountZ; ++k)
                            density->put(i, j, k, float(c.densityBefore - 0.01 * i));
                m->threeD_save();
            });
        SharedWindows s(w);
        ASSERT_NO_FATAL_FAILURE(s.open(w, c.volume, std::string(c.name) + "_"));
        auto& [host, a, b, model, profile, pictures] = s;
        const int aReloads = a->m_reloads, bReloads = b->m_reloads;
        a->m_profileWidget->m_calls.clear();
        profile->m_calls.clear();

        {
            WorkerLatch latch;
            ModalDriver driver;
            c.answer(driver);
            capture([&] { c.run(a->m_analysisWidget); });
            ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
            // Meanwhile the other workbench waits, greyed, and nothing is drawn again.
            EXPECT_FALSE(b->m_tabs->isEnabled());
            EXPECT_EQ(b->m_reloads, bReloads);
            EXPECT_TRUE(profile->m_calls.empty());
            latch.open();
            capture([&] {
                EXPECT_TRUE(waitForEdit(a->m_analysisWidget));
                EXPECT_TRUE(QTest::qWaitFor([&] { return !a->reading() && WorkerRun::running() == 0; }, 60000));
            });
            driver.finish();
        }
        EXPECT_EQ(a->model(), model);
        EXPECT_EQ(b->model(), model);
        EXPECT_TRUE(b->m_tabs->isEnabled());
        // The working window drew its result, once: the map, and the profile tab's combo and section.
        EXPECT_EQ(a->m_reloads, aReloads + 1);
        EXPECT_EQ(a->m_profileWidget->m_calls, kProfileDrawnOnce);

        // The other workbench draws the new values, lists the history as the model holds it, and
        // its picture changed.
        EXPECT_GT(b->m_reloads, bReloads);
        const auto drawn = drawnValues(b);
        ASSERT_TRUE(drawn);
        for (int i : {0, 30, 64})
            EXPECT_NEAR(drawn->get(i, 2), c.after(i), 1e-4 * c.after(i)) << "column " << i;
        ASSERT_NO_FATAL_FAILURE(expectHistoryListed(b, *model));
        ASSERT_NO_FATAL_FAILURE(pictures->expectMapRedrawn());

        // The profile window opened by itself draws its section again.
        EXPECT_FALSE(profile->m_calls.empty());
        pictures->expectSectionRedrawn();
        capture([&] { profile.reset(); });
    }
}

TEST(VnsSharedObject, ReloadAllDataInOneWorkbenchRedrawsTheOthersWithWhatItRead)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    SharedWindows s(w);
    ASSERT_NO_FATAL_FAILURE(s.open(w, "Velocity", ""));
    auto& [host, a, b, model, profile, pictures] = s;

    // Another run saves the top level at 3500 m/s; the user of A reads the model again.
    capture([&] {
        auto other = w.read();
        Tools_VNS::update_SetLayerVel(other.get(), 0, 3500, 0, 3500);
        ASSERT_TRUE(other->save_lastRefusal().empty()) << other->save_lastRefusal();
    });
    const int aReloads = a->m_reloads;
    QPushButton* reload = nullptr;
    for (auto* button : a->m_analysisWidget->findChildren<QPushButton*>())
        if (button->text() == "Reload all data")
            reload = button;
    ASSERT_TRUE(reload);
    capture([&] {
        QTest::mouseClick(reload, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !a->reading() && WorkerRun::running() == 0; }, 60000));
    });
    EXPECT_EQ(a->model(), model) << "the object takes what was read";
    EXPECT_EQ(b->model(), model);
    // "Reload all data" lists what it read and leaves its own map for the user to redraw.
    EXPECT_EQ(a->m_reloads, aReloads);
    const auto drawn = drawnValues(b);
    ASSERT_TRUE(drawn);
    for (int i : {0, 30, 64})
        EXPECT_NEAR(drawn->get(i, 2), 3500, 0.05) << "column " << i;
    ASSERT_NO_FATAL_FAILURE(pictures->expectMapRedrawn());
    pictures->expectSectionRedrawn();
    capture([&] { profile.reset(); });
}

TEST(VnsSharedObject, AStaticsFormOpenWhileAnotherWorkbenchSavesComputesIntoTheObjectItSaved)
{
    // B opens after another run saved the model, so that it holds an object of its own; its edit
    // is held on the latch while A's statics form opens, as A's Statics button's "Shortcut" opens
    // it, on the object A held. The edit ends while the form is open: A takes B's object, and so
    // does the form, whose statics are then saved over the save the folder holds.
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    VnsHost host(w.f.merge);
    VNSMapWidget* a = nullptr;
    VNSMapWidget* b = nullptr;
    ASSERT_NO_FATAL_FAILURE(openApart(w, host, a, b));
    const auto old = a->model();

    WorkerLatch latch;
    ModalDriver driver;
    answerLayerVelocity(driver, "4000");
    capture([&] { b->m_analysisWidget->menu_Modify_SetLayerVelocity(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
    driver.finish();
    std::shared_ptr<TomoVNS> computedInto;
    driver.expect("Compute statics", [&](QWidget* d) {
        auto* form = d->findChild<StaticsComputationWidget*>();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->m_modelVNS == old);
        latch.open();
        EXPECT_TRUE(waitForEdit(b->m_analysisWidget));
        computedInto = form->m_modelVNS;
        form->m_name->setText("Tomo");
        ModalDriver::clickButton(d, "OK");
    });
    driver.press("Statics computed", "OK");
    capture([&] { a->m_analysisWidget->m_staticsButton->statics_do_all(); });
    driver.finish();
    const auto model = b->model();
    EXPECT_TRUE(computedInto == model) << "the form computes into the object it was given";
    EXPECT_EQ(a->model(), model);
    // The statics in the object every window holds and in the folder, which keeps B's edit.
    EXPECT_TRUE(model->m_stationTable->column_exists("Statics_Tomo"));
    EXPECT_TRUE(model->m_shotTable->column_exists("Statics_Tomo"));
    EXPECT_FALSE(model->save_changedSince());
    const auto stored = w.read();
    EXPECT_TRUE(stored->m_stationTable->column_exists("Statics_Tomo"));
    EXPECT_NEAR(stored->threeD_Get("Slowness")->get(10, 2, 0), 0.25f, 1e-6);
    EXPECT_EQ(stored->m_history.back(), model->m_history.back());
}
