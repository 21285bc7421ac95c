// The pick quality-control window of the VNS workbench: picks against predictions, the pick
// shift, the moveout, the offset window, and when it predicts again.

#include "VnsWorkbench.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/ComboStringList.h"
#include "Shared/SliderParameter_Double.h"
#include "VNS/VNSPickQCWidget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct PickQC {
    VnsWorkbench w;
    std::shared_ptr<TomoVNS> model;
    std::unique_ptr<VNSPickQCWidget> window;
    PickQC()
    {
        if (!w.ok())
            return;
        capture([&] {
            model = w.f.merge->vns_get("Line1", false);
            window = std::make_unique<VNSPickQCWidget>(w.f.merge, model);
            window->resize(1000, 800);
            window->setCurrentObject(w.f.line.gather(false, 10));
        });
    }
    // The header of trace t of the shown gather.
    double header(int t, const std::string& column)
    {
        auto& g = *window->m_displayGather;
        return g.getTrace(t, false)->getHeader_Double(g.m_dictionary->index("Trace", column, DataType::Float64));
    }
    double raw(int t, const std::string& column)
    {
        auto& g = *window->m_filteredGather;
        return g.getTrace(t, false)->getHeader_Double(g.m_dictionary->index("Trace", column, DataType::Float64));
    }
};

} // namespace

TEST(VNSPickQCWidget, PicksAndPredictionsOfAShot)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    ASSERT_TRUE(q.window->m_displayGather);
    ASSERT_GT(q.window->m_displayGather->traceCount(), 3);
    EXPECT_EQ(q.window->m_predictions, 1);
    EXPECT_GT(q.raw(0, "Predicted"), 0);
    const QImage picture = showAndGrab(q.window.get(), "PickQC");
    // Red picks and blue predictions in the gather plot.
    const QImage plot = q.window->m_gatherPlot->m_painter->grab().toImage();
    bool red = false, blue = false;
    for (int y = 0; y < plot.height(); ++y)
        for (int x = 0; x < plot.width(); ++x) {
            const QColor c = plot.pixelColor(x, y);
            red = red || c == QColor(Qt::red);
            blue = blue || c == QColor(Qt::blue);
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
    EXPECT_FALSE(picture.isNull());
}

TEST(VNSPickQCWidget, ShiftMoveoutAndOffsetWindow)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    const double pick = q.header(0, "Pick_User");

    // A shift of 300 is held to 200, and the picks move 200 ms earlier, without predicting again.
    q.window->m_pickShift->setText("300");
    capture([&] { q.window->reloadPlot(); });
    EXPECT_EQ(q.window->m_pickShift->text(), "200");
    EXPECT_NEAR(q.header(0, "Pick_User"), pick - 200, 1e-6);
    EXPECT_EQ(q.window->m_predictions, 1);
    const double diff = q.header(1, "Diff");

    // The moveout moves picks and predictions alike: "Diff" stays; below 10 the velocity is 10.
    q.window->m_moveout->setChecked(true);
    q.window->m_moveoutSlider->setValue(5);
    capture([&] { q.window->reloadPlot(); });
    EXPECT_EQ(q.window->m_moveoutVelocity, 10);
    EXPECT_NEAR(q.header(1, "Diff"), diff, 1e-3);
    EXPECT_EQ(q.window->m_predictions, 1);

    // Offsets and prediction options predict again.
    q.window->m_shotResidual->click();
    EXPECT_EQ(q.window->m_predictions, 2);
    q.window->m_minOffset->setText("2000");
    q.window->m_maxOffset->setText("1000");
    capture([&] { QTest::keyClick(q.window->m_maxOffset, Qt::Key_Return); });
    EXPECT_EQ(q.window->m_predictions, 3);
    EXPECT_EQ(q.window->m_filteredGather->traceCount(), 0);
    ASSERT_TRUE(q.window->m_displayGather);
    EXPECT_EQ(q.window->m_displayGather->traceCount(), 0);

    // min = max: the horizontal range is [min, min + 0.0001].
    q.window->m_minOffset->setText("0");
    q.window->m_maxOffset->setText("12000");
    capture([&] { q.window->filterGather(); });
    const double first = q.raw(0, "Offset");
    q.window->m_minOffset->setText(QString::number(first));
    q.window->m_maxOffset->setText(QString::number(first));
    capture([&] { q.window->filterGather(); });
    ASSERT_GE(q.window->m_filteredGather->traceCount(), 1);
    const Viewport2D& v = *q.window->m_gatherPlot->m_viewport;
    EXPECT_TRUE(v.m_ZoomX);
    EXPECT_DOUBLE_EQ(v.m_ZoomXMin, first);
    EXPECT_DOUBLE_EQ(v.m_ZoomXMax, first + 0.0001);
}
