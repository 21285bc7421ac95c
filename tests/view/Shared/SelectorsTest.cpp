// The page selectors: what a user's choice shows and signals, and what the program's own
// selection leaves silent.

#include "ViewTest.h"

#include "Shared/IconWidgetSelector.h"
#include "Shared/WidgetSelector.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A label that paints its whole area in one colour, so a single pixel from a grabbed picture tells
// which page is showing.
QWidget* page(const QString& text, const QColor& colour)
{
    auto* label = new QLabel(text);
    // A label normally leaves its background to its parent; without this the Window colour set
    // below would not be painted.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
    label->setMinimumSize(200, 120);
    return label;
}

} // namespace

TEST(WidgetSelector, ListFormShowsChosenPagesAndSignalsOnlyUserChoices)
{
    WidgetSelector selector(true, true);
    QWidget* pages[] = {page("zero", Qt::red), page("one", Qt::green), page("two", Qt::blue)};
    for (int i = 0; i < 3; ++i)
        selector.addWidget(QString("Page %1").arg(i), pages[i]);
    auto* stack = selector.findChild<QStackedWidget*>();
    auto* list = selector.findChild<QListWidget*>();
    EXPECT_EQ(stack->currentIndex(), 0);
    // In the list form the first page already shows while selected() still reports -1, since
    // nothing has been chosen yet.
    EXPECT_EQ(selector.selected(), -1);

    // The spy starts after the pages are in, so its count covers selections alone.
    QSignalSpy spy(&selector, SIGNAL(selectedChanged(int)));
    selector.setSelected(2);
    EXPECT_EQ(stack->currentIndex(), 2);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(spy.count(), 0);
    // One below and one past the valid range 0 to 2: both are ignored, and page 2 stays.
    selector.setSelected(-1);
    selector.setSelected(3);
    EXPECT_EQ(stack->currentIndex(), 2);
    EXPECT_EQ(selector.selected(), 2);

    const QImage picture = showAndGrab(&selector, "WidgetSelector");
    // The picture covers the whole selector, so the page's centre has to be mapped into the
    // selector's coordinates first.
    expectColor(picture, pages[2]->mapTo(&selector, pages[2]->rect().center()), Qt::blue);
    // visualItemRect() answers in viewport coordinates, and the viewport is what receives the
    // mouse, so the click goes there and not to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(stack->currentIndex(), 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 1);
}

// Here the spy is in place before the first page. Adding an item to an empty combo box moves its
// current index from -1 to 0, and that change is passed on as a signal. The second page and
// setSelected(1) add none, so the count stays at 1.
TEST(WidgetSelector, ComboFormPassesTheFirstPagesChangeOn)
{
    WidgetSelector selector(false, false);
    QSignalSpy spy(&selector, SIGNAL(selectedChanged(int)));
    selector.addWidget("First", page("first", Qt::red));
    auto* combo = selector.findChild<QComboBox*>();
    EXPECT_EQ(combo->currentIndex(), 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 0);
    selector.addWidget("Second", page("second", Qt::green));
    selector.setSelected(1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(selector.selected(), 1);
}

TEST(IconWidgetSelector, ButtonsChoosePagesAndStrangersAreIgnored)
{
    IconWidgetSelector selector;
    selector.addWidget(QIcon(":Images/Help.png"), "zero", page("zero", Qt::red));
    selector.addWidget(QIcon(":Images/22.png"), "one", page("one", Qt::green));
    selector.addStretchToTop(10);
    // Unlike the list form, this one reports page 0 as selected once pages are added.
    EXPECT_EQ(selector.selected(), 0);
    QSignalSpy spy(&selector, SIGNAL(selectedChanged(int)));
    selector.setSelected(1);
    selector.setSelected(5);
    EXPECT_EQ(selector.selected(), 1);
    EXPECT_EQ(spy.count(), 0);

    const QImage picture = showAndGrab(&selector, "IconWidgetSelector");
    expectColor(picture, QPoint(picture.width() / 2, picture.height() - 30), Qt::green);
    const auto buttons = selector.findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(selector.selected(), 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 0);

    // A signal from something that is not one of its buttons changes nothing.
    QToolButton stranger;
    QObject::connect(&stranger, SIGNAL(clicked()), &selector, SLOT(handleClick()));
    // Page 1 is selected first, so that a change wrongly made by the stranger's click could be
    // seen.
    selector.setSelected(1);
    stranger.click();
    EXPECT_EQ(selector.selected(), 1);
    EXPECT_EQ(spy.count(), 1);
}
