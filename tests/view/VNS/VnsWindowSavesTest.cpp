// Saves of the VNS model "Line1" from two windows, as the user meets them: a window opened after
// an edit saved in another takes that window's object, so that edits in either hold the other's;
// with another process saving the model meanwhile (a child doing the other project window's
// calls), an edit is refused with the reason and the model read again, and made again it is saved
// beside the other process's change.

#include "NoEditRefusal.h"
#include "SteppedChild.h"
#include "VnsWorkbench.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelEditSave.h"

#include <QRadioButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The slowness of a covered column at level k.
float column(TomoVNS& model, int k) { return model.threeD_Get("Slowness")->get(10, 2, k); }

float onDisk(VnsWorkbench& w, int k)
{
    std::shared_ptr<TomoVNS> m;
    capture([&] { m = w.read(); });
    return column(*m, k);
}

// "Modify velocity of selected layers" on level k alone, written into the window's own model.
void answerLevel(ModalDriver& driver, int k, double velocity)
{
    driver.press("Modify velocity of selected layers", "OK", [k, velocity](QWidget* d) {
        inPlace(d);
        field<ComboStringList>(d, "Top layer")->setCurrentIndex(k);
        field<ComboStringList>(d, "Bottom layer")->setCurrentIndex(k);
        setBeside(d, "Velocity at top", QString::number(velocity));
        setBeside(d, "Velocity at bottom", QString::number(velocity));
    });
}

void setLevel(VNSMapWidget* window, int k, double velocity)
{
    ModalDriver driver;
    answerLevel(driver, k, velocity);
    capture([&] {
        window->m_analysisWidget->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(waitForEdit(window->m_analysisWidget));
    });
    driver.finish();
}

} // namespace

TEST(VnsWindowSaves, AWindowOpenedAfterAnEditSavedInAnotherSharesItsModelAndTheEditsOfBothStay)
{
    OpenVns o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out;
    VNSMapWidget* a = o.window;
    ASSERT_TRUE(a->model());
    NoRefusal noRefusal;
    setLevel(a, 3, 3300);
    VNSMapWidget* b = nullptr;
    capture([&] { b = o.host.add_vns("Line1"); });
    ASSERT_TRUE(b->model());
    EXPECT_EQ(b->model(), a->model());
    setLevel(b, 1, 1100);
    setLevel(a, 5, 5500);
    EXPECT_TRUE(noRefusal.met.empty()) << noRefusal.met.front().toStdString();
    EXPECT_FLOAT_EQ(onDisk(o.w, 3), 1000.0f / 3300);
    EXPECT_FLOAT_EQ(onDisk(o.w, 1), 1000.0f / 1100);
    EXPECT_FLOAT_EQ(onDisk(o.w, 5), 1000.0f / 5500);
    o.host.tabs.setCurrentWidget(b);
    EXPECT_FALSE(showAndGrab(&o.host.tabs, "SecondWindowAfterTheEdits").isNull());
}

TEST(VnsWindowSaves, AnEditAfterAnotherProcessSavedIsRefusedWithTheReasonThenMadeOnTheModelReadAgain)
{
    OpenVns o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out;
    VNSMapWidget* window = o.window;
    ASSERT_TRUE(window->model());
    const float top = column(*window->model(), 0);
    // The other project window sets level 2 to 1234 and saves.
    SteppedChild other([&](const SteppedChild::Side& side) {
        auto m = o.w.read();
        Tools_VNS::update_SetLayerVel(m.get(), 2, 1234, 2, 1234);
        side.sayLine(m->save_lastRefusal().empty() ? "saved" : "refused: " + m->save_lastRefusal());
        return 0;
    });
    ASSERT_EQ(other.nextLine(), "saved");
    ASSERT_EQ(other.wait(), 0);

    QString refusal;
    ModalDriver driver;
    answerLevel(driver, 0, 5000);
    driver.press(ModelEditSave::Title, "OK", [&](QWidget* d) { refusal = ModalDriver::titleOrText(d); });
    capture([&] {
        window->m_analysisWidget->menu_Modify_SetLayerVelocity();
        // Read again on a worker, into the window's object.
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::fabs(column(*window->model(), 2) - 1000.0f / 1234) < 1e-6f; },
                                    60000));
        EXPECT_TRUE(VnsHost::waitForWorkers());
    });
    driver.finish();
    EXPECT_TRUE(refusal.contains("The model Line1 was changed by another window or job since this window read it: "
                                 "the edit is not made; it is read again"))
        << refusal.toStdString();
    EXPECT_FLOAT_EQ(onDisk(o.w, 0), top);
    EXPECT_FLOAT_EQ(onDisk(o.w, 2), 1000.0f / 1234);
    EXPECT_FLOAT_EQ(column(*window->model(), 0), top);
    // The map shows level 2 as the other process left it: 1234 over every column.
    window->m_rad3D->setChecked(true);
    window->m_combo3D->tryToSelect("Velocity");
    window->m_comboDepth->setCurrentIndex(2);
    capture([&] { window->handleTypeChanged(); });
    window->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    const QImage shown = showAndGrab(&o.host.tabs, "Level2ReadAgain");
    std::vector<QRgb> colours;
    const Viewport2D& v = *window->m_plot->m_viewport;
    for (double x : {200.0, 1000.0, 1800.0, 2600.0})
        colours.push_back(
            shown.pixel(window->m_plot->m_painter->mapTo(&o.host.tabs, QPoint(PR_Pixels::x(v, x), PR_Pixels::y(v, 0)))));
    EXPECT_EQ(std::count(colours.begin(), colours.end(), colours.front()), static_cast<long>(colours.size()));

    // Made again, on the model read: both changes on disk.
    setLevel(window, 0, 5000);
    EXPECT_FLOAT_EQ(onDisk(o.w, 0), 1000.0f / 5000);
    EXPECT_FLOAT_EQ(onDisk(o.w, 2), 1000.0f / 1234);
}
