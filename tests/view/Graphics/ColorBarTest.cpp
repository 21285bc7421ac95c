// The colour bar: drawing, range drags, the wheel, its menu and its range dialog.

#include "ViewTest.h"
#include "Capture.h"
#include "FileContents.h"
#include "Mouse.h"

#include "Graphics/ColorScaleManager.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Shared/Project/QuandorAppData.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A shown bar with its signal spy. The spy must be declared after the widget, since members are
// initialised in order and it connects to the widget.
struct Bar {
    Painter_ColorArray_Widget widget{nullptr};
    QSignalSpy modified{&widget, &Painter_ColorArray_Widget::colorsModified};

    Bar(int w, int h, double lo, double hi)
    {
        widget.resize(w, h);
        // The range goes in before the window is shown and while the table is still unlocked, as
        // setRange would otherwise be ignored.
        widget.m_colorArray->setRange(lo, hi);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        // repaint draws at once, so the fields that painting fills in, such as m_paintedVertical,
        // m_thickness and m_cellSize, can be read as soon as the constructor returns.
        widget.repaint();
    }
    double lo() const { return widget.m_colorArray->m_Min; }
    double hi() const { return widget.m_colorArray->m_Max; }
};

// The texts of the popup menu that the action opens; the menu is closed unanswered.
QStringList menuTexts(const std::function<void()>& open)
{
    QStringList texts;
    // The timer has to be started before open, because opening the menu blocks in an event loop of
    // its own, and that loop is what fires it. Closing the menu lets open return, so the captured
    // references are still valid. If no menu appears, the list stays empty.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    texts << a->text();
            menu->close();
        }
    });
    open();
    return texts;
}

} // namespace

TEST(Painter_ColorArray_Widget, OrientationFollowsTheShape)
{
    Bar tall(60, 300, 0, 100);
    EXPECT_TRUE(tall.widget.m_paintedVertical);
    EXPECT_FALSE(tall.widget.m_paintedHorizontal);
    EXPECT_EQ(tall.widget.m_thickness, 20);
    Bar wide(300, 60, 0, 100);
    EXPECT_TRUE(wide.widget.m_paintedHorizontal);
    EXPECT_EQ(wide.widget.m_thickness, 20);
    // Equal sides count as upright.
    Bar square(100, 100, 0, 100);
    EXPECT_TRUE(square.widget.m_paintedVertical);
    // Equal ends leave a range of only 0.00001, and the bar then refuses to paint its colours.
    Bar empty(60, 300, 5, 5);
    EXPECT_FALSE(empty.widget.m_paintedVertical);
}

TEST(Painter_ColorArray_Widget, ShortUprightBarKeepsItsLabelsApart)
{
    // About twenty ticks over 100 rows: every label drawn runs into its neighbours.
    for (const bool apart : {false, true}) {
        Painter_ColorArray_Widget widget(nullptr);
        widget.m_keepLabelsApart = apart;
        widget.resize(70, 100);
        widget.m_colorArray->setRange(1000, 3200);
        const QImage image = showAndGrab(&widget, apart ? "bar-labels-apart" : "bar-labels-default");
        const int text = QFontMetrics(widget.m_tickFont).height();
        // Columns 28 to 69 lie to the right of the strip and hold the labels, so each run of dark
        // rows is one label or several that touch.
        const auto runs = darkRows(image, QRect(28, 0, 42, 100));
        ASSERT_FALSE(runs.empty()) << apart;
        int tallest = 0, closest = 100;
        for (size_t i = 0; i < runs.size(); ++i) {
            tallest = std::max(tallest, runs[i].second - runs[i].first + 1);
            // The number of blank rows between two runs: both ends are inclusive, hence the - 1.
            if (i > 0)
                closest = std::min(closest, runs[i].first - runs[i - 1].second - 1);
        }
        // With labels kept apart, no run is taller than one line of text, at least three blank
        // rows separate them, and the first and last rows are free, so none is cut by the edge.
        if (apart) {
            EXPECT_LE(tallest, text);
            EXPECT_GE(closest, 3);
            EXPECT_GT(runs.front().first, 0);
            EXPECT_LT(runs.back().second, 99);
        } else {
            // A run taller than two lines shows that by default the labels merge.
            EXPECT_GT(tallest, 2 * text);
        }
    }
}

TEST(Painter_ColorArray_Widget, VerticalCellsAreThreePixelsWithColourZeroAtTheBottom)
{
    Bar bar(80, 300, 0, 100);
    // 300 rows shared by 100 colours give whole cells, so the rows tested below never fall on a
    // blended boundary.
    EXPECT_DOUBLE_EQ(bar.widget.m_cellSize, 3.0);
    const QImage image = showAndGrab(&bar.widget, "vertical-bar");
    const auto& c = bar.widget.m_colorArray->m_Colors;
    expectColor(image, QPoint(10, 299), c[0]);
    expectColor(image, QPoint(10, 298), c[0]);
    // Colour i fills three rows counted from the bottom, and the middle one is tested: row 295 for
    // colour 1, and row 1 for colour 99.
    for (int i : {1, 33, 50, 99})
        expectColor(image, QPoint(10, 300 - 3 * i - 2), c[i]);
    expectDrawn(image, QRect(21, 0, 59, 300), Qt::white); // ticks and labels
}

TEST(Painter_ColorArray_Widget, HorizontalBarDrawsColourZeroLeftAndItsTitle)
{
    Bar bar(300, 60, 0, 100);
    bar.widget.m_colorArray->m_Locked = true;
    bar.widget.m_title = "Velocity";
    const QImage image = showAndGrab(&bar.widget, "horizontal-bar");
    // Each colour is three pixels wide here too, so x = 1 is inside the first cell and x = 298
    // inside the last.
    expectColor(image, QPoint(1, 5), bar.widget.m_colorArray->m_Colors[0]);
    expectColor(image, QPoint(298, 5), bar.widget.m_colorArray->m_Colors[99]);
    EXPECT_TRUE(bar.widget.m_paintedHorizontal);
    expectDrawn(image, QRect(0, 20, 300, 40), Qt::white);
}

// Near 1e13 neighbouring doubles are about 0.002 apart, so the whole range is a single step
// between two values. Adding a smaller tick step may leave the position unchanged, so the paint
// must not depend on reaching the end that way.
TEST(Painter_ColorArray_Widget, HugeValuesWithATinyStepFinishTheirPaint)
{
    Bar bar(60, 300, 0, 1);
    // The lock has to be set first, because setLockRange does nothing on an unlocked table.
    bar.widget.m_colorArray->m_Locked = true;
    bar.widget.m_colorArray->setLockRange(1e13, 1e13 + 0.002);
    bar.widget.repaint();
    EXPECT_TRUE(bar.widget.m_paintedVertical);
    Bar wide(300, 60, 0, 1);
    wide.widget.m_colorArray->m_Locked = true;
    wide.widget.m_colorArray->setLockRange(1e13, 1e13 + 0.002);
    const Captured c = capture([&] { wide.widget.repaint(); });
    // The flat bar does not complete its paint at such a range, unlike the upright one above.
    EXPECT_FALSE(wide.widget.m_paintedHorizontal);
}

TEST(Painter_ColorArray_Widget, DraggingInTheLabelsLocksTheRange)
{
    // One row is one unit, so row 10 stands for 290 and row 110 for 190. Both drag directions must
    // give the same sorted range. Column 40 lies in the labels, past the strip of 20 pixels.
    for (bool down : {true, false}) {
        Bar bar(60, 301, 0, 300);
        const QPoint a(40, down ? 10 : 110), b(40, down ? 110 : 10);
        press(&bar.widget, a);
        move(&bar.widget, b, Qt::LeftButton);
        EXPECT_TRUE(bar.widget.m_dragging);
        // While the button is held, the rows between press and cursor are tinted; row 60 is
        // halfway between them.
        if (down) {
            const QImage image = showAndGrab(&bar.widget, "drag-band");
            expectColor(image, QPoint(58, 60), QColor(128, 255, 255));
        }
        release(&bar.widget, b);
        EXPECT_TRUE(bar.widget.m_colorArray->m_Locked);
        EXPECT_NEAR(bar.lo(), 190, 1e-9);
        EXPECT_NEAR(bar.hi(), 290, 1e-9);
        EXPECT_EQ(bar.modified.count(), 1);
    }

    Bar bar(60, 301, 0, 300);
    bar.widget.m_colorArray->m_Locked = true;
    // Three pixels are too short for a range, so the gesture counts as a click. It releases the
    // lock and reports a change, just as the plain click below does.
    drag(&bar.widget, QPoint(40, 50), QPoint(40, 53), Qt::LeftButton);
    EXPECT_FALSE(bar.widget.m_colorArray->m_Locked);
    EXPECT_EQ(bar.modified.count(), 1);
    bar.widget.m_colorArray->m_Locked = true;
    click(&bar.widget, QPoint(40, 50));
    EXPECT_FALSE(bar.widget.m_colorArray->m_Locked);
    EXPECT_EQ(bar.modified.count(), 2);
    // A press on the strip itself starts nothing.
    press(&bar.widget, QPoint(5, 50));
    EXPECT_FALSE(bar.widget.m_dragging);
}

TEST(Painter_ColorArray_Widget, WheelShiftsOnlyALockedRange)
{
    Bar bar(60, 300, 0, 100);
    // An unlocked range ignores the wheel and emits nothing.
    wheel(&bar.widget, QPoint(30, 30), 120);
    EXPECT_EQ(bar.lo(), 0);
    EXPECT_EQ(bar.modified.count(), 0);
    bar.widget.m_colorArray->m_Locked = true;
    bar.widget.repaint();
    // One turn moves both ends by a twentieth of the length, 5 for a range of 100, so the length
    // is kept.
    wheel(&bar.widget, QPoint(30, 30), 120);
    EXPECT_NEAR(bar.lo(), 5, 1e-9);
    EXPECT_NEAR(bar.hi(), 105, 1e-9);
    EXPECT_EQ(bar.modified.count(), 1);
    // This goes straight to the colour table and not through the widget, so it adds no signal and
    // the count below rises only to 2.
    bar.widget.m_colorArray->setLockRange(0, 100);
    wheel(&bar.widget, QPoint(30, 30), -120);
    EXPECT_NEAR(bar.lo(), -5, 1e-9);
    EXPECT_NEAR(bar.hi(), 95, 1e-9);
    EXPECT_EQ(bar.modified.count(), 2);
}

TEST(Painter_ColorArray_Widget, MenuOffersTheGlobalRangeOnlyAfterACopy)
{
    Bar bar(60, 300, 0, 100);
    // The entry spells out the stored global range with six decimals, so the text depends on the 0
    // to 100 copied further down.
    const QString global = "Lock range using global color range (0.000000 - 100.000000)";
    const QStringList before = menuTexts([&] { press(&bar.widget, QPoint(30, 30), Qt::RightButton); });
    EXPECT_TRUE(before.contains("Copy current range to global color range"));
    EXPECT_TRUE(before.contains("Clear dead zones"));
    // The global range belongs to the application's singleton and outlives the widget, so this
    // holds only as long as nothing run earlier in the same process has stored one.
    EXPECT_FALSE(before.contains(global));

    {
        // The driver is given its task before the press, because the press blocks inside the menu
        // until an entry has been chosen.
        ModalDriver driver;
        driver.triggerMenu("Copy current range to global color range");
        press(&bar.widget, QPoint(30, 30), Qt::RightButton);
        driver.finish();
    }
    EXPECT_TRUE(QuandorAppData::singleton().m_globalColorRangeSet);
    // Copying only reads the bar's range, so no change of colours is reported.
    EXPECT_EQ(bar.modified.count(), 0);
    // The bar is moved away from 0 to 100, so that finding these ends again proves they came from
    // the global range. Its menu entry keeps its text, as it names the stored range and not the
    // current one.
    bar.widget.m_colorArray->setRange(20, 30);
    {
        ModalDriver driver;
        driver.triggerMenu(global);
        press(&bar.widget, QPoint(30, 30), Qt::RightButton);
        driver.finish();
    }
    EXPECT_TRUE(bar.widget.m_colorArray->m_Locked);
    EXPECT_EQ(bar.lo(), 0);
    EXPECT_EQ(bar.hi(), 100);
    EXPECT_EQ(bar.modified.count(), 1);
}

TEST(Painter_ColorArray_Widget, ChoosingAScaleCopiesItsColoursOnly)
{
    const std::string dir = QuandorAppData::singleton().path_QuandorSubPath("ColorScales");
    // After the title line, each row holds a one-based position and its red, green and blue. The
    // last row is 50, so the scale has 50 colours and its end is at index 49.
    writeText(dir + "/grey.csv", "Greys\n1,0,0,0\n50,200,200,200\n");
    Bar bar(60, 300, 0, 100);
    auto& a = *bar.widget.m_colorArray;
    a.m_Locked = true;
    a.addDeadZone(10, 20);
    {
        ModalDriver driver;
        // The file was written just now, so the scales are read again before the new one is looked
        // for in the menu by its title.
        driver.triggerMenu("Reload color scales...");
        press(&bar.widget, QPoint(30, 30), Qt::RightButton);
        driver.finish();
    }
    {
        ModalDriver driver;
        driver.triggerMenu("Greys");
        press(&bar.widget, QPoint(30, 30), Qt::RightButton);
        driver.finish();
    }
    EXPECT_EQ(a.count(), 50);
    EXPECT_EQ(a.m_Colors[49], QColor(200, 200, 200));
    EXPECT_TRUE(a.m_Locked);
    EXPECT_EQ(a.m_Min, 0);
    EXPECT_TRUE(a.dead(15));
    EXPECT_EQ(bar.modified.count(), 1);

    // Called directly and not through a menu entry, the handler has no scale to apply and makes
    // one report.
    const Captured c = capture([&] { bar.widget.handleColorScale(); });
    EXPECT_EQ(c.reports, 1);
}

TEST(Painter_ColorArray_Widget, RangeDialogReadsBothBounds)
{
    Bar bar(60, 300, 0, 100);
    // The returned function runs later, inside the dialog, so it holds copies of both texts. The
    // first edit field is the lower bound and the second the upper.
    auto fill = [](const QString& lo, const QString& hi) {
        return [lo, hi](QWidget* window) {
            const auto edits = window->findChildren<QLineEdit*>();
            ASSERT_EQ(edits.size(), 2);
            edits[0]->setText(lo);
            edits[1]->setText(hi);
        };
    };
    {
        ModalDriver driver;
        // Cancel discards both texts: the range, the lock and the signal count stay as they were.
        driver.press("Color scale range", "Cancel", fill("1", "2"));
        bar.widget.rangeLock();
        driver.finish();
    }
    EXPECT_FALSE(bar.widget.m_colorArray->m_Locked);
    EXPECT_EQ(bar.lo(), 0);
    EXPECT_EQ(bar.modified.count(), 0);
    {
        ModalDriver driver;
        // Text that is not a number leaves the lower bound at 0, while the valid upper bound is
        // still taken. Accepting the dialog also locks the range.
        driver.press("Color scale range", "OK", fill("abc", "50"));
        bar.widget.rangeLock();
        driver.finish();
    }
    EXPECT_TRUE(bar.widget.m_colorArray->m_Locked);
    EXPECT_EQ(bar.lo(), 0);
    EXPECT_EQ(bar.hi(), 50);
    EXPECT_EQ(bar.modified.count(), 1);
    {
        ModalDriver driver;
        // An upper bound below the lower one is not swapped: the lower end of 70 stands and the
        // upper is set 0.00001 above it, as for equal ends.
        driver.press("Color scale range", "OK", fill("70", "60"));
        bar.widget.rangeLock();
        driver.finish();
    }
    EXPECT_EQ(bar.lo(), 70);
    EXPECT_DOUBLE_EQ(bar.hi(), 70.00001);
}
