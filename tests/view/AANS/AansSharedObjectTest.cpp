// Windows that share one object of an AANS model, as two tabs of the project window on the model
// and a profile window opened beside them do, draw what another of them saved into it: a layer
// edit run from one workbench (held on a latch until the test has looked at the windows
// meanwhile) redraws the other workbench's map, history and profile tab and the profile window's
// sections with the new velocity, while the workbench that ran it keeps to the end of its own
// row (its combos and profile tab, its map left for its user). The values drawn are checked
// against the velocity set, the pictures against the pictures before.

#include "AansWorkbench.h"
#include "WorkerLatch.h"
#include "../TomoWindows.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_ProfileWidget.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

TEST(AansSharedObject, ALayerEditFromOneWorkbenchRedrawsEveryOtherWindowOfTheObject)
{
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    // Slowness that changes from node to node, saved as another run would, so that a velocity
    // set on every level shows.
    capture([&] {
        auto m = w.read();
        auto slowness = m->threeD_Get("Slowness");
        for (int i = 0; i < slowness->m_length1; ++i)
            for (int j = 0; j < slowness->m_length2; ++j)
                if (float* c = slowness->m_pData[i][j])
                    for (int k = 0; k < slowness->m_length3; ++k)
                        c[k] = 0.2f + 0.03f * ((i * 7 + j * 3 + k) % 11);
        ASSERT_TRUE(m->threeD_save());
    });
    AansHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    const auto [a, b] = openTabs(host, "Area1", "Area1");
    std::unique_ptr<AANS_ProfileWidget> profile;
    capture([&] {
        profile = std::make_unique<AANS_ProfileWidget>(w.f.merge, "Area1");
        profile->resize(1200, 900);
        profile->ipc_line(200, 1200, 2200, 1200);
    });
    ASSERT_TRUE(a->model());
    const auto model = a->model();
    ASSERT_EQ(b->model(), model) << "the two tabs are to share the model's object";
    ASSERT_EQ(profile->m_model, model);
    // B shows the top level's velocity, as its user picks it.
    capture([&] {
        b->m_radElevation->click();
        b->m_comboElevationVolume->setCurrentIndex(b->m_comboElevationVolume->findText("Velocity"));
        b->m_comboElevation->setCurrentIndex(0);
    });
    ASSERT_EQ(b->m_comboElevationVolume->currentText(), "Velocity");
    host.tabs.setCurrentWidget(b);
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
    const RedrawnPictures pictures(&host.tabs, b, profile.get(), "");
    const int aReloads = a->m_reloads, bReloads = b->m_reloads;

    {
        WorkerLatch latch;
        ModalDriver driver;
        driver.press("Modify velocity of selected layers", "OK", [](QWidget* d) {
            writeInPlace(d);
            setField(d, "Velocity at top", "5000");
            setField(d, "Velocity at bottom", "5000");
            auto* bottom = field<ComboStringList>(d, "Bottom layer");
            ASSERT_TRUE(bottom);
            bottom->setCurrentIndex(bottom->count() - 1);
        });
        capture([&] { a->m_analysisWidget->menu_Modify_SetLayerVelocity(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
        driver.finish();
        // Meanwhile the other workbench waits, greyed, and draws nothing again.
        EXPECT_FALSE(b->m_tabs->isEnabled());
        EXPECT_EQ(b->m_reloads, bReloads);
        latch.open();
        capture([&] { EXPECT_TRUE(worksEnded()); });
    }
    EXPECT_EQ(a->model(), model);
    EXPECT_EQ(b->model(), model);
    EXPECT_TRUE(b->m_tabs->isEnabled());
    // The workbench that ran the edit ends it as its row says (combos and profile tab); its map
    // is not drawn for the hand-over on top of that.
    EXPECT_EQ(a->m_reloads, aReloads);

    // The other workbench draws 5000 at every covered node of the top level, lists the history as
    // the model holds it, and its picture changed.
    EXPECT_GT(b->m_reloads, bReloads);
    const auto drawn = drawnValues(b);
    ASSERT_TRUE(drawn);
    const auto covered = model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    int checked = 0, wrong = 0;
    for (int i = 0; i < drawn->m_length1; ++i)
        for (int j = 0; j < drawn->m_length2; ++j)
            if (covered->get(i, j) && model->threeD_Get("Slowness")->m_pData[i][j]) {
                ++checked;
                wrong += std::fabs(drawn->get(i, j) - 5000) > 0.5;
            }
    EXPECT_GT(checked, 20);
    EXPECT_EQ(wrong, 0) << "nodes drawn with another velocity than 5000, of " << checked;
    ASSERT_NO_FATAL_FAILURE(expectHistoryListed(b, *model));
    ASSERT_NO_FATAL_FAILURE(pictures.expectMapRedrawn());

    // The profile window opened by itself draws its sections again.
    pictures.expectSectionRedrawn();
    capture([&] { profile.reset(); });
    expectWorkersEnded();
}

TEST(AansSharedObject, ReloadAllDataDrawsWhatItReadOnceInItsWorkbenchAndInTheOther)
{
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    AansHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    const auto [a, b] = openTabs(host, "Area1", "Area1");
    ASSERT_TRUE(a->model());
    ASSERT_EQ(b->model(), a->model());
    const auto old = a->model();
    // Another run saves the model at 2500 m/s everywhere.
    capture([&] {
        auto other = w.read();
        other->threeD_Get("Slowness")->clear(1000.0f / 2500);
        ASSERT_TRUE(other->threeD_save());
    });
    const int aReloads = a->m_reloads, bReloads = b->m_reloads;
    QPushButton* reload = button(a->m_analysisWidget, "Reload all data");
    ASSERT_TRUE(reload);
    capture([&] {
        QTest::mouseClick(reload, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !a->reading() && WorkerRun::running() == 0; }, 60000));
    });
    const auto now = a->model();
    ASSERT_NE(now, old);
    EXPECT_EQ(b->model(), now);
    EXPECT_FLOAT_EQ(middleSlowness(*now, 0), 0.4f);
    // Each workbench draws the model read once: the one that read it as its reading ends, the
    // other as it takes the object announced.
    EXPECT_EQ(a->m_reloads, aReloads + 1);
    EXPECT_EQ(b->m_reloads, bReloads + 1);
    expectWorkersEnded();
}
