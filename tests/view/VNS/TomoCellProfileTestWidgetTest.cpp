// The cell-profile test window: the linear-velocity section, its timings and its picture.

#include "Capture.h"
#include "ViewTest.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "VNS/TomoCellProfile_TestWidget.h"

#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Drives the cell-profile test window through its two buttons, found by their text, and reads what
// a click leaves in m_profile, the captured output and the picture. The constant-velocity click
// comes first, while no profile exists, and must leave none; the linear one is clicked twice and
// must give equal pictures.
QPushButton* button(QWidget* window, const QString& text)
{
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

} // namespace

TEST(TomoCellProfile_TestWidget, LinearVelocitySectionIsTimedAndDrawnTheSameTwice)
{
    TomoCellProfile_TestWidget window;
    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Captured c = capture([&] { button(&window, "Constant vel test")->click(); });
    EXPECT_FALSE(window.m_profile);
    EXPECT_TRUE(c.out.empty()) << c.out;

    c = capture([&] { button(&window, "Linear vel test")->click(); });
    ASSERT_TRUE(window.m_profile);
    EXPECT_NE(c.out.find("setShot, microsec = "), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("setReceiver, microsec = "), std::string::npos) << c.out;
    ASSERT_FALSE(window.m_profile->ColumnList.empty());
    auto slowness = window.m_profile->ColumnList.front()->data_get("Slowness");
    ASSERT_TRUE(slowness);
    // Slowness is 1000 / velocity: 0.333 at nodes 0 and 19, then 0.167 at node 20. Nodes 19 and 20
    // pin the jump from 3000 to 6000 to its exact place.
    for (const auto& [node, velocity] : std::vector<std::pair<int, float>>{{0, 3000}, {19, 3000}, {20, 6000}, {59, 9000}})
        EXPECT_FLOAT_EQ(slowness->get(uint64_t(node)), 1000.0f / velocity) << node;
    const QImage first = showAndGrab(&window, "LinearVelocity");
    // The picture shows the whole window, so the painter's origin is mapped into window
    // coordinates.
    const QRect plot(window.m_plot->m_painter->mapTo(&window, QPoint(0, 0)), window.m_plot->m_painter->size());
    expectDrawn(first, plot, Qt::white);

    capture([&] { button(&window, "Linear vel test")->click(); });
    const QImage second = showAndGrab(&window, "LinearVelocityAgain");
    // Only the plot is compared; a button drawn differently after the click does not matter.
    EXPECT_EQ(first.copy(plot), second.copy(plot));
}
