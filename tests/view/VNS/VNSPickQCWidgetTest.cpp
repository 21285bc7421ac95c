// The pick quality-control window of the VNS workbench: a shot chosen on its map, picks against
// predictions, the pick shift, the moveout, the offset window, when it predicts again, and the
// selections it follows and announces through the merge.

#include "VnsWorkbench.h"

#include "Mouse.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/SliderParameter_Double.h"
#include "VNS/VNSPickQCWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The merge's shots lie every 100 along y = 0 from ID 1000 at x = 0.
double shotX(int64_t id) { return 100.0 * double(id - 1000); }

struct PickQC {
    VnsWorkbench w;
    std::shared_ptr<TomoVNS> model;
    std::unique_ptr<VNSPickQCWidget> window;
    explicit PickQC(bool select = true)
    {
        if (!w.ok())
            return;
        capture([&] {
            model = w.f.merge->vns_get("Line1", false);
            window = std::make_unique<VNSPickQCWidget>(w.f.merge, model);
        });
        window->resize(1300, 900);
        if (select)
            selectShot(1010);
    }
    Captured selectShot(int64_t id)
    {
        return capture([&] { emit w.f.merge->ipc_selectShot("line", id); });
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
    QPushButton* button(const QString& text)
    {
        for (auto* b : window->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

int countColour(const QImage& image, const QRect& rect, const QColor& colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

QRect rectIn(QWidget* top, QWidget* child)
{
    return QRect(child->mapTo(top, QPoint(0, 0)), child->size());
}

template <class T>
int overlaysOf(Painter_CompositeWidget* plot)
{
    int n = 0;
    for (const auto& wrapper : plot->m_painter->m_ImageWrapper->m_Overlay)
        n += std::dynamic_pointer_cast<T>(wrapper->m_Renderable) ? 1 : 0;
    return n;
}

} // namespace

TEST(VNSPickQCWidget, AShotClickedOnTheMapShowsItsPicksAndPredictions)
{
    PickQC q(false);
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    showAndGrab(q.window.get(), "PickQCEmpty");
    EXPECT_EQ(q.window->m_predictions, 0);
    EXPECT_EQ(q.window->m_pickVersion->currentText(), "Pick_User");
    for (const auto& [plot, h, v] : {std::tuple{q.window->m_gatherPlot, "Offset", "Time"},
                                     std::tuple{q.window->m_errorOffsetPlot, "Offset", "Error"},
                                     std::tuple{q.window->m_errorAzimuthPlot, "Azimuth", "Error"},
                                     std::tuple{q.window->m_maxDepthPlot, "Offset", "Max depth"}}) {
        EXPECT_EQ(plot->m_hAxis->m_title, h);
        EXPECT_EQ(plot->m_vAxis->m_title, v);
    }

    // A click beside shot 1010 on the map (no stall: the prediction runs on the interface thread).
    RefractionMapWidget* map = q.window->m_map;
    const Viewport2D& v = *map->m_plot->m_viewport;
    StallMeter meter;
    EXPECT_LE(meter.measure([&] {
        capture([&] { click(map->m_plot->m_painter, QPoint(PR_Pixels::x(v, shotX(1010) + 20), PR_Pixels::y(v, 0))); });
    }), 200);
    EXPECT_EQ(map->m_currentID, 1010);
    ASSERT_TRUE(q.window->m_currentGather);
    EXPECT_EQ(q.window->m_currentGather, map->m_gather);
    ASSERT_TRUE(q.window->m_displayGather);
    ASSERT_GT(q.window->m_displayGather->traceCount(), 3);
    EXPECT_EQ(q.window->m_predictions, 1);
    EXPECT_GT(q.raw(0, "Predicted"), 0);
    EXPECT_TRUE(q.window->m_filteredGather->headerExists("Trace", "MaxDepth"));
    // The predictions go into the window's clones; the map's gather stays as the map loaded it.
    EXPECT_FALSE(map->m_gather->headerExists("Trace", "Predicted"));
    for (int i = 0; i < q.window->m_displayGather->traceCount(); ++i)
        EXPECT_DOUBLE_EQ(q.window->m_displayGather->headerDouble(i, "Shot", "Easting"), shotX(1010));

    // Red picks and blue predictions; the gather's spider drawn on the map.
    const QImage picture = showAndGrab(q.window.get(), "PickQC");
    const QRect gather = rectIn(q.window.get(), q.window->m_gatherPlot->m_painter);
    EXPECT_GT(countColour(picture, gather, QColor(255, 0, 0)), 30);
    EXPECT_GT(countColour(picture, gather, QColor(0, 0, 255)), 30);
    EXPECT_EQ(overlaysOf<PR_GatherSpider>(map->m_plot), 1);
    ASSERT_EQ(map->m_overlays.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<PR_GatherSpider>(map->m_overlays[0])->m_ensemble, q.window->m_displayGather);
    expectDrawn(picture, rectIn(q.window.get(), map->m_plot->m_painter), Qt::white);
}

TEST(VNSPickQCWidget, ShiftMoveoutAndOffsetWindow)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    ASSERT_TRUE(q.window->m_displayGather);
    // The selection predicted: the map reports its reload and the slot reloads again.
    const int predicted = q.window->m_predictions;
    const double pick = q.header(0, "Pick_User");

    // A shift of 300 is held to 200, and the picks move 200 ms earlier, without predicting again.
    q.window->m_pickShift->setText("300");
    capture([&] { QTest::keyClick(q.window->m_pickShift, Qt::Key_Return); });
    EXPECT_EQ(q.window->m_pickShift->text(), "200");
    EXPECT_NEAR(q.header(0, "Pick_User"), pick - 200, 1e-6);
    EXPECT_EQ(q.window->m_predictions, predicted);
    const double diff = q.header(1, "Diff");

    // The moveout moves picks and predictions alike: "Diff" stays; below 10 the velocity is 10.
    q.window->m_moveout->setChecked(true);
    q.window->m_moveoutSlider->setValue(5);
    capture([&] { q.window->reloadPlot(); });
    EXPECT_EQ(q.window->m_moveoutVelocity, 10);
    EXPECT_NEAR(q.header(1, "Diff"), diff, 1e-3);
    EXPECT_EQ(q.window->m_predictions, predicted);
    // Each replot replaces the plots' renderables rather than adding to them.
    const size_t overlays = q.window->m_gatherPlot->m_painter->m_ImageWrapper->m_Overlay.size();
    const size_t base = q.window->m_gatherPlot->m_painter->m_ImageWrapper->m_Base.size();
    capture([&] { emit q.window->m_pickVersion->currentChanged(); });
    EXPECT_EQ(q.window->m_gatherPlot->m_painter->m_ImageWrapper->m_Overlay.size(), overlays);
    EXPECT_EQ(q.window->m_gatherPlot->m_painter->m_ImageWrapper->m_Base.size(), base);
    EXPECT_EQ(q.window->m_predictions, predicted);

    // Offsets and prediction options predict again.
    q.window->m_shotResidual->click();
    EXPECT_EQ(q.window->m_predictions, predicted + 1);
    q.window->m_minOffset->setText("2000");
    q.window->m_maxOffset->setText("1000");
    capture([&] { QTest::keyClick(q.window->m_maxOffset, Qt::Key_Return); });
    EXPECT_EQ(q.window->m_predictions, predicted + 2);
    EXPECT_EQ(q.window->m_filteredGather->traceCount(), 0);
    ASSERT_TRUE(q.window->m_displayGather);
    EXPECT_EQ(q.window->m_displayGather->traceCount(), 0);

    // min = max: the horizontal range is [min, min + 0.0001].
    q.window->m_minOffset->setText("0");
    q.window->m_maxOffset->setText("12000");
    capture([&] { q.window->filterGather(); });
    const double first = q.raw(0, "Offset");
    q.window->m_minOffset->setText(QString::number(first, 'g', 17));
    q.window->m_maxOffset->setText(QString::number(first, 'g', 17));
    capture([&] { q.window->filterGather(); });
    ASSERT_GE(q.window->m_filteredGather->traceCount(), 1);
    const Viewport2D& v = *q.window->m_gatherPlot->m_viewport;
    EXPECT_TRUE(v.m_ZoomX);
    // The window reads the edits as it wrote them back.
    const double read = q.window->m_minOffset->text().toDouble();
    EXPECT_NEAR(read, first, 1e-6);
    EXPECT_DOUBLE_EQ(v.m_ZoomXMin, read);
    EXPECT_DOUBLE_EQ(v.m_ZoomXMax, read + 0.0001);
}

TEST(VNSPickQCWidget, SelectionsFollowedAndAnnounced)
{
    PickQC q(false);
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    // Shown once: a location selects among the drawn shots.
    showAndGrab(q.window.get(), "PickQCSelections");
    QPushButton* announceShot = q.button("Select shot/station in other windows");
    QPushButton* announceLocation = q.button("Select location in other windows");
    ASSERT_TRUE(announceShot && announceLocation);
    int shots = 0, locations = 0;
    QObject context;
    QObject::connect(q.w.f.merge.get(), &Program_Merge::ipc_selectShot, &context, [&] { ++shots; });
    QObject::connect(q.w.f.merge.get(), &Program_Merge::ipc_selectLocation, &context, [&] { ++locations; });

    // Before any selection the buttons have nothing to announce.
    capture([&] {
        announceShot->click();
        announceLocation->click();
    });
    EXPECT_EQ(shots + locations, 0);
    EXPECT_TRUE(q.window->m_calls.empty());

    struct Case {
        const char* name;
        std::function<void()> act;
        bool reloads;
    };
    const std::vector<Case> cases = {
        {"shot of another merge", [&] { emit q.w.f.merge->ipc_selectShot("other", 1003); }, false},
        {"station while the order is Shot", [&] { emit q.w.f.merge->ipc_selectStation("line", 1003); }, false},
        {"shot", [&] { emit q.w.f.merge->ipc_selectShot("line", 1003); }, true},
        {"location, any merge", [&] { emit q.w.f.merge->ipc_selectLocation("other", 1410, 0); }, true},
    };
    for (const auto& k : cases) {
        const size_t before = q.window->m_calls.size();
        capture(k.act);
        EXPECT_EQ(q.window->m_calls.size() > before, k.reloads) << k.name;
    }
    // The location selected the shot nearest to x = 1410.
    EXPECT_EQ(q.window->m_map->m_currentID, 1014);
    ASSERT_TRUE(q.window->m_displayGather);
    EXPECT_DOUBLE_EQ(q.window->m_displayGather->headerDouble(0, "Shot", "Easting"), shotX(1014));

    // Not in select mode: shots are ignored.
    q.window->m_map->m_mouseCombo->setCurrentIndex(1);
    size_t before = q.window->m_calls.size();
    capture([&] { emit q.w.f.merge->ipc_selectShot("line", 1002); });
    EXPECT_EQ(q.window->m_calls.size(), before);
    q.window->m_map->m_mouseCombo->setCurrentIndex(0);
    EXPECT_EQ(q.window->m_map->m_currentID, 1014);

    // The buttons announce through the merge, and this window follows its own announcement.
    shots = locations = 0;
    before = q.window->m_calls.size();
    capture([&] { announceShot->click(); });
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(q.window->m_map->m_currentID, 1014);
    // The map reports its reload and the slot reloads again, as the selection chain has it.
    EXPECT_EQ(q.window->m_calls.size(), before + 2);
    capture([&] { announceLocation->click(); });
    EXPECT_EQ(locations, 1);
    EXPECT_EQ(q.window->m_calls.size(), before + 3);
    EXPECT_EQ(q.window->m_map->m_currentID, 1014);
}

TEST(VNSPickQCWidget, TheGaussSeidelBoxIsOffAndSaysWhy)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    QCheckBox* box = q.window->m_gaussSeidel;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Use Gauss-Seidel residual error terms");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    const QImage picture = showAndGrab(q.window.get(), "GaussSeidelOff");

    // A click as a user makes it changes nothing and predicts nothing again.
    const int predicted = q.window->m_predictions;
    const double before = q.raw(0, "Predicted");
    capture([&] { QTest::mouseClick(box, Qt::LeftButton); });
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(q.window->m_predictions, predicted);
    EXPECT_DOUBLE_EQ(q.raw(0, "Predicted"), before);

    // Resting the pointer on it tells why.
    const QPoint centre = box->rect().center();
    QHelpEvent help(QEvent::ToolTip, centre, box->mapToGlobal(centre));
    QApplication::sendEvent(box, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), box->toolTip());
    EXPECT_TRUE(box->toolTip().startsWith("Not available")) << box->toolTip().toStdString();
    EXPECT_TRUE(box->toolTip().contains("Gauss-Seidel residual terms")) << box->toolTip().toStdString();
    QToolTip::hideText();
}
