// The AANS pick quality-control window: a shot clicked on its map, its picks against the model's
// predictions, the two full 3-D predictions only when their boxes are on (green and magenta),
// and the fallback of a pick version the gather lacks.

#include "AansWorkbench.h"
#include "Mouse.h"

#include "AANS/AANS_3D.h"
#include "AANS/AANS_PickQCWidget.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/ComboStringList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Builds a pick quality-control window on the "Area1" model of a workbench and checks how its
// gather, prediction counters and pictures react to clicks and signals. Each test makes its own
// PickQC, whose window stays null when the workbench is not ok, so the window is asserted before
// anything else is touched. A shot is then chosen by a click on the map or by the merge's signal,
// which fills the gathers the later checks read. Counters tell which predictions ran, while exact
// colours counted inside a plot's frame tell what was drawn.
struct PickQC {
    AansWorkbench w;
    std::unique_ptr<AANS_PickQCWidget> window;
    PickQC()
    {
        if (!w.ok())
            return;
        capture([&] {
            window = std::make_unique<AANS_PickQCWidget>(w.f.merge, w.f.merge->aans_get("Area1", false));
        });
        window->resize(1400, 900);
    }
    // Clicks the map where the shot at (x, y) is drawn, as a user does.
    Captured clickShot(double x, double y)
    {
        // The window must be on screen before the click, since the pixel is computed from the
        // map's live viewport. The plot is reloaded first, so that the conversion uses the
        // viewport the click will meet.
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        RefractionMapWidget* map = window->m_map;
        return capture([&] {
            map->reloadPlot();
            const Viewport2D& v = *map->m_plot->m_viewport;
            click(map->m_plot->m_painter, QPoint(PR_Pixels::x(v, x), PR_Pixels::y(v, y)));
        });
    }
};

// Counts exact matches only, so a blended edge pixel adds nothing. The rectangle is clipped to the
// image, which keeps pixelColor in range; one wholly outside gives 0. QRect's bottom and right are
// inclusive, hence the <=: a height of 4 from top 0 ends at 3.
int countColour(const QImage& image, const QRect& rect, const QColor& colour)
{
    int n = 0;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

// The painter's rectangle in the coordinates of the top window, which is where a grabbed picture
// of that window has its origin.
QRect frameOf(QWidget* top, Painter_CompositeWidget* plot)
{
    return QRect(plot->m_painter->mapTo(top, QPoint(0, 0)), plot->m_painter->size());
}

} // namespace

TEST(AANS_PickQCWidget, ThreeDimensionalPredictionsRunOnlyWhenTheirBoxesAreOn)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out << q.w.made.out;
    AANS_PickQCWidget& w = *q.window;
    EXPECT_EQ(w.m_maxOffset->text(), "7000");
    EXPECT_EQ(w.m_pickVersion->currentText(), "Pick_User");
    // The 3-D solver takes three times the slowness's memory: made only for a 3-D prediction.
    EXPECT_FALSE(w.m_solver);

    Captured c = q.clickShot(1050, 1050);
    ASSERT_TRUE(w.m_rawGather) << c.out;
    EXPECT_GT(w.m_filteredGather->traceCount(), 10);
    EXPECT_EQ(w.m_predictions, 1);
    EXPECT_EQ(w.m_predictions3D_1 + w.m_predictions3D_2, 0);
    EXPECT_NE(c.out.find(" AANS_PickQCWidget::filterGather() profile "), std::string::npos);

    // One click reruns the ordinary prediction too, taking its count from 1 to 2, and adds a
    // single second-order run.
    c = capture([&] { w.m_secondOrder->click(); });
    EXPECT_EQ(w.m_predictions, 2);
    EXPECT_EQ(w.m_predictions3D_1, 0);
    EXPECT_EQ(w.m_predictions3D_2, 1);
    EXPECT_NE(c.out.find("AANS_PickQCWidget::filterGather() full 3d second order, fire  "), std::string::npos);
    EXPECT_NE(c.out.find("AANS_PickQCWidget::filterGather() full 3d second order, path   "), std::string::npos);
    EXPECT_EQ(c.out.find("AANS_PickQCWidget::filterGather() 3D 1 "), std::string::npos);
    ASSERT_TRUE(w.m_solver);
    // The solver must hold the model's own slowness grid, not another one.
    EXPECT_EQ(w.m_solver->m_slowness, w.m_model->threeD_Get("Slowness"));

    // The second-order times lie near the picks: the model is a smooth gradient, so they are
    // real arrivals, not the -9999 of receivers off the grid.
    auto& d = *w.m_displayGather->m_dictionary;
    ASSERT_TRUE(d.exists("Trace", "Predicted3D_2"));
    ASSERT_TRUE(d.exists("Trace", "Diff3D_2"));
    EXPECT_FALSE(d.exists("Trace", "Predicted3D_1"));

    const QImage picture = showAndGrab(q.window.get(), "SecondOrder");
    const QRect gather = frameOf(q.window.get(), w.m_gatherPlot);
    EXPECT_GT(countColour(picture, gather, QColor(255, 0, 255)), 0);
    EXPECT_GT(countColour(picture, gather, QColor(255, 0, 0)), 0);
    EXPECT_GT(countColour(picture, gather, QColor(0, 0, 255)), 0);
    // Green belongs to the first-order prediction, whose box is still off here.
    EXPECT_EQ(countColour(picture, gather, QColor(0, 255, 0)), 0);
    EXPECT_GT(countColour(picture, frameOf(q.window.get(), w.m_errorOffsetPlot), QColor(255, 0, 255)), 0);
    EXPECT_GT(countColour(picture, frameOf(q.window.get(), w.m_errorAzimuthPlot), QColor(255, 0, 255)), 0);
    EXPECT_EQ(countColour(picture, frameOf(q.window.get(), w.m_maxDepthPlot), QColor(255, 0, 255)), 0);

    // Only replots on a pick-version or shift change: no further prediction.
    w.m_pickShift->setText("5");
    // Setting the text does not count as finishing the edit; the Return key does.
    capture([&] { QTest::keyClick(w.m_pickShift, Qt::Key_Return); });
    EXPECT_EQ(w.m_predictions, 2);
    EXPECT_EQ(w.m_predictions3D_2, 1);

    // Both boxes: green as well.
    capture([&] { w.m_firstOrder->click(); });
    // The second-order box is still on, so this click runs both: first order goes from 0 to 1,
    // second order from 1 to 2.
    EXPECT_EQ(w.m_predictions3D_1, 1);
    EXPECT_EQ(w.m_predictions3D_2, 2);
    const QImage both = showAndGrab(q.window.get(), "BothOrders");
    EXPECT_GT(countColour(both, frameOf(q.window.get(), w.m_gatherPlot), QColor(0, 255, 0)), 0);
}

TEST(AANS_PickQCWidget, AMissingPickVersionFallsBackToPickUserWithoutASignal)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    AANS_PickQCWidget& w = *q.window;
    // A shot has to be loaded first, as the fallback is judged on the displayed gather.
    q.clickShot(1050, 1050);
    ASSERT_TRUE(w.m_displayGather);
    w.m_pickVersion->addItem("Pick_Elsewhere");
    w.m_pickVersion->setCurrentIndex(w.m_pickVersion->count() - 1);
    // The spy is attached after the selection above, so it counts only signals sent during the
    // reload.
    QSignalSpy changed(w.m_pickVersion, &ComboStringList::currentChanged);
    capture([&] { w.reloadPlot(); });
    EXPECT_EQ(w.m_pickVersion->currentText(), "Pick_User");
    EXPECT_EQ(changed.count(), 0);
    // The errors exist after the fallback, so the reload carried on with Pick_User rather than
    // stopping.
    EXPECT_TRUE(w.m_displayGather->m_dictionary->exists("Trace", "Diff"));
}

TEST(AANS_PickQCWidget, FollowsAShotAnnouncedByAnotherWindowOfTheMerge)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    AANS_PickQCWidget& w = *q.window;
    capture([&] { emit q.w.f.merge->ipc_selectShot(q.w.f.merge->name(), 1005); });
    ASSERT_TRUE(w.m_rawGather);
    // The merge numbers its shots from 1000.
    EXPECT_EQ(w.m_map->m_currentID, 1005);
    // Another merge's announcement is not followed.
    const auto raw = w.m_rawGather;
    // 1012 differs from the shot already loaded, so following it by mistake would show as a
    // changed gather.
    capture([&] { emit q.w.f.merge->ipc_selectShot("other", 1012); });
    EXPECT_EQ(w.m_rawGather, raw);
}

TEST(AANS_PickQCWidget, TheGaussSeidelBoxIsOffAndSaysWhy)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out << q.w.made.out;
    QCheckBox* box = q.window->m_gaussSeidel;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Use Gauss-Seidel residual error terms");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    q.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(q.window.get()));
    // Qt drops mouse events sent to a disabled widget, so the click must leave the box unchecked.
    capture([&] { QTest::mouseClick(box, Qt::LeftButton); });
    EXPECT_FALSE(box->isChecked());

    const QPoint centre = box->rect().center();
    // The help event is sent directly instead of waiting for a hover; Qt still delivers tooltips
    // to disabled widgets.
    QHelpEvent help(QEvent::ToolTip, centre, box->mapToGlobal(centre));
    QApplication::sendEvent(box, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), box->toolTip());
    EXPECT_TRUE(box->toolTip().startsWith("Not available")) << box->toolTip().toStdString();
    EXPECT_TRUE(box->toolTip().contains("Gauss-Seidel residual terms")) << box->toolTip().toStdString();
    // The tooltip is shared by the whole application and would otherwise stay up into the next
    // test.
    QToolTip::hideText();
}
