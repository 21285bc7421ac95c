// The layout base widgets: forms written as one-line add calls, regular grids and single children.

#include "ViewTest.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/RegularGridWidget.h"
#include "Shared/SingleChildWidget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

// Negative margins, spacings and stretches passed to the add calls must reach Qt as 0, not as
// given.
TEST(Layouts, NegativeSizesActAsZero)
{
    BoxLayoutWidget box(new QVBoxLayout(), -5, -3);
    QBoxLayout* layout = box.boxLayout();
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(layout->spacing(), 0);
    box.addStretch(-3);
    box.addSpacing(-1);
    box.addLineEdit("x", -2, nullptr, nullptr);
    // Stretch, spacing and edit are items 0, 1 and 2, so the spacing is the one looked up below.
    // The box is vertical, so its size is the height.
    ASSERT_EQ(layout->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(layout->stretch(i), 0) << i;
    EXPECT_EQ(layout->itemAt(1)->spacerItem()->sizeHint().height(), 0);

    QHBoxLayout* nested = box.addHorizontalBoxLayout(-1, -7, -2);
    EXPECT_EQ(nested->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(nested->spacing(), 0);
    GridLayoutWidget grid(-4, -4);
    EXPECT_EQ(grid.gridLayout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(grid.gridLayout()->horizontalSpacing(), 0);
}

TEST(Layouts, LabelColumnsControlsAndConnections)
{
    GridLayoutWidget combos(2, 2);
    QComboBox* combo = combos.addLabelCombo("", 4, nullptr, nullptr);
    // An empty label text leaves column 0 free in a combo row, but the combo keeps its place in
    // column 1 and still lines up with other rows.
    EXPECT_EQ(combos.gridLayout()->itemAtPosition(4, 0), nullptr);
    ASSERT_NE(combos.gridLayout()->itemAtPosition(4, 1), nullptr);
    EXPECT_EQ(combos.gridLayout()->itemAtPosition(4, 1)->widget(), combo);

    GridLayoutWidget edits(2, 2);
    QLineEdit* edit = edits.addLabelLineEdit("", "text", 4, nullptr, nullptr);
    // The line edit row behaves differently from the combo row: an empty text still puts a label
    // into column 0.
    ASSERT_NE(edits.gridLayout()->itemAtPosition(4, 0), nullptr);
    auto* emptyLabel = qobject_cast<QLabel*>(edits.gridLayout()->itemAtPosition(4, 0)->widget());
    ASSERT_NE(emptyLabel, nullptr);
    EXPECT_TRUE(emptyLabel->text().isEmpty());
    EXPECT_EQ(edits.gridLayout()->itemAtPosition(4, 1)->widget(), edit);

    BoxLayoutWidget box(new QHBoxLayout(), 2, 2);
    // The text is wrapped in a font tag for its colour. An empty text stays empty and gets no tag,
    // so comparing it with "" keeps working.
    EXPECT_EQ(box.addColorLabel("Done", 0, Qt::AlignLeft)->text(), "<font color=black>Done</font>");
    EXPECT_EQ(box.addColorLabel("", 0, Qt::AlignLeft)->text(), "");
    EXPECT_TRUE(box.addToolButton(QIcon(":Images/Camera.png"), "", 0, nullptr, nullptr)->toolTip().isEmpty());
    EXPECT_EQ(box.addToolButton(QIcon(":Images/Camera.png"), "Capture", 0, nullptr, nullptr)->toolTip(), "Capture");

    // The standard signal reaches the slot only when both receiver and slot are given.
    QLineEdit target("filled");
    QPushButton* clears = box.addPushButton("Clear", 0, &target, SLOT(clear()));
    // A slot name without a receiver is accepted and connects nothing.
    QPushButton* loose = box.addPushButton("Loose", 0, nullptr, SLOT(clear()));
    // With both off, Return pressed in a dialog's edit does not trigger the button.
    EXPECT_FALSE(clears->autoDefault());
    EXPECT_FALSE(clears->isDefault());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // The unconnected button is clicked first, while the target still has its text. After the
    // other click the target is empty and the check would prove nothing.
    QTest::mouseClick(loose, Qt::LeftButton);
    EXPECT_EQ(target.text(), "filled");
    QTest::mouseClick(clears, Qt::LeftButton);
    EXPECT_TRUE(target.text().isEmpty());

    GridLayoutGroupBox group("Group", 2, 2);
    ColorLabel* status = group.addLabelColorLabel("Status", "fine", 0);
    EXPECT_EQ(status->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // Spare width is shared 1 to 10, so the value column takes ten of eleven parts and the labels
    // stay narrow.
    EXPECT_EQ(group.gridLayout()->columnStretch(0), 1);
    EXPECT_EQ(group.gridLayout()->columnStretch(1), 10);
}

TEST(Layouts, TextBrowserLinesAreParagraphsOfMarkUp)
{
    BoxLayoutWidget box(new QVBoxLayout(), 0, 0);
    std::vector<std::string> lines{"a", "<b>b</b>"};
    QTextBrowser* browser = box.addTextBrowser(lines, 1);
    // Each entry becomes its own paragraph, and the tags are gone from the plain text because they
    // were read as mark-up.
    EXPECT_EQ(browser->toPlainText(), "a\nb");
    const QTextBlock last = browser->document()->lastBlock();
    EXPECT_EQ(last.text(), "b");
    // Bold is a property of the text fragment, so it is looked up in the last paragraph's first
    // fragment.
    EXPECT_GE(last.begin().fragment().charFormat().fontWeight(), QFont::Bold);

    std::vector<std::string> none;
    // An empty list is allowed and gives an empty browser.
    EXPECT_TRUE(box.addTextBrowser(none, 1)->toPlainText().isEmpty());
}

TEST(Layouts, AFormBuiltFromAddCalls)
{
    BoxLayoutWidget form(new QVBoxLayout(), 4, 4);
    form.addLabel("Import options", 0, Qt::AlignLeft);
    // The group add calls return the new container, and later calls on it fill the group instead
    // of the form.
    GroupBoxLayoutWidget* files = form.addGroupBox(0, "Files", new QHBoxLayout(), 3, 3);
    files->addLineEdit("/data/line_12.sgy", 10, nullptr, nullptr);
    files->addPushButton("Browse", 0, nullptr, nullptr);
    GridLayoutGroupBox* grid = form.addGridLayoutGroupBox("Geometry", 0, 3, 3);
    grid->addLabelLineEdit("Sample interval", "0.002", 0, nullptr, nullptr);
    std::vector<std::string> sorts{"Shot", "Receiver", "CMP"};
    grid->addLabelComboStringList("Sort", 1, sorts, nullptr, nullptr);
    // Row 2, column 1: the box has no label of its own and lines up under the edit and the combo.
    grid->addCheckBox("Apply statics", 2, 1, nullptr, nullptr);
    form.addColorLabel("Ready to import", 0, Qt::AlignLeft);
    form.addHelpButton(0, "Help", "import.mp4");
    form.addStretch(10);
    form.resize(360, 300);
    const QImage image = showAndGrab(&form, "import-form");
    // The form is 300 high, so the two areas are its top 60 and bottom 100 lines. Each is compared
    // with a background pixel taken from within it.
    expectDrawn(image, QRect(0, 0, 360, 60), image.pixelColor(1, 1));
    expectDrawn(image, QRect(0, 200, 360, 100), image.pixelColor(1, 299));
}

TEST(Layouts, RegularGridTilesEqualCells)
{
    RegularGridWidget grid(2, 2);
    auto* cell = new ColorPicker(QColor(200, 0, 0));
    // The column comes first, then the row: (1, 0) is the upper right cell, as its geometry below
    // shows.
    grid.addWidget(cell, 1, 0);
    grid.addWidget(new ColorPicker(QColor(0, 0, 200)), 0, 1);
    QLabel outside("outside");
    // Two columns allow 0 and 1, so this widget is turned away and gets no parent. It lives on the
    // stack, and a parent would try to delete it.
    grid.addWidget(&outside, 2, 0);
    EXPECT_EQ(outside.parentWidget(), nullptr);
    // One pixel more than divides evenly: 201 / 2 gives cells 100 wide and 101 / 2 gives cells 50
    // high, each with remainder 1.
    grid.resize(201, 101);
    const QImage image = showAndGrab(&grid, "regular-grid");
    EXPECT_EQ(cell->geometry(), QRect(100, 0, 100, 50));
    EXPECT_EQ(cell->parentWidget(), &grid);
    // The first and last pixel of the red cell, x from 100 to 199 and y from 0 to 49.
    expectColor(image, QPoint(100, 0), QColor(200, 0, 0));
    expectColor(image, QPoint(199, 49), QColor(200, 0, 0));
    expectColor(image, QPoint(99, 99), QColor(0, 0, 200));
    // The remainder pixels stay empty: the last column and row show the background.
    const QColor background = image.pixelColor(0, 0);
    // Cell (0, 0) was left empty, so its pixel is the background. The check makes sure that the
    // comparisons below mean something.
    EXPECT_NE(background, QColor(200, 0, 0));
    expectColor(image, QPoint(200, 10), background);
    expectColor(image, QPoint(50, 100), background);

    // Counts below one act as one. The single cell fills the whole 80 by 40, and row 1 is already
    // outside.
    RegularGridWidget one(0, -4);
    auto* only = new QLabel("only");
    QLabel stray("stray");
    one.addWidget(only, 0, 0);
    one.addWidget(&stray, 0, 1);
    EXPECT_EQ(stray.parentWidget(), nullptr);
    one.resize(80, 40);
    one.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&one));
    EXPECT_EQ(only->geometry(), QRect(0, 0, 80, 40));
}

TEST(Layouts, GridFormsWithColouredLabels)
{
    GridLayoutWidget grid(4, 4);
    grid.addRedLabel("Missing shot table", 0, 0);
    grid.addBlueLabel("12 datasets", 0, 1);
    grid.addLabelLabel("Merge", "North", 1);
    grid.addRedLabelWidget("Velocity", new QLineEdit("1500"), 2);
    grid.addBlueLabelWidget("Depth", new QLineEdit("30"), 3);
    grid.addLabelWidget("Name", new QLineEdit("line 4"), 4);
    // The combo is returned, so it can be filled in the same statement.
    grid.addCombo(5, 1, nullptr, nullptr)->addItems({"Linear", "Cubic"});
    grid.resize(320, 200);
    const QImage image = showAndGrab(&grid, "grid-form");
    // The lowest value the differences below can have, 0 - 255, so the first pixel replaces it.
    int red = -255;
    int blue = -255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Measures how far red stands out from the stronger of the other two. A grey (200,
            // 200, 200) gives 0, and a red (200, 0, 0) gives 200 for red and -200 for blue, so
            // black or grey text cannot pass for a coloured label.
            red = std::max(red, c.red() - std::max(c.green(), c.blue()));
            blue = std::max(blue, c.blue() - std::max(c.red(), c.green()));
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
    // Row 1, column 1 holds the second text of the label pair.
    auto* merge = qobject_cast<QLabel*>(grid.gridLayout()->itemAtPosition(1, 1)->widget());
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->text(), "North");
}

// The guarded pointers turn null when their label is deleted, so the test can tell a label given
// back from one destroyed with its container.
TEST(Layouts, SingleChildShowsOneWidgetAndGivesItBack)
{
    QPointer<QLabel> a = new QLabel("A");
    QPointer<QLabel> b = new QLabel("B");
    {
        SingleChildWidget container;
        container.resize(240, 220);
        container.setWidget(a);
        // The second widget pushes the first one out. It is left without a parent, which makes the
        // caller its owner again.
        container.setWidget(b);
        EXPECT_EQ(a->parent(), nullptr);
        const QImage image = showAndGrab(&container, "single-child");
        EXPECT_EQ(b->parentWidget(), &container);
        EXPECT_EQ(b->geometry(), QRect(0, 0, 240, 220));
        expectDrawn(image, image.rect(), image.pixelColor(239, 219));
    }
    // The container is gone here. Qt deletes children with their parent, so it must have released
    // the label before that, and the test has to delete both.
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b->parent(), nullptr);
    delete a;
    delete b;
}
