// The refraction project window and its controller: tool bar and title, the missing merge, tabs,
// stand-alone names, launch-code dispatch, and the numbers of the picking windows.

#include "RefractionTestSupport.h"

#include "Refraction/DelatXDeltaYPickerWidget.h"
#include "Refraction/MoveoutTrend_Azimuth_Widget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Refraction/TabbedWindowController.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "FileContents.h"

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace Velmora;
using namespace QuandorTest;

// On a merge with seismic data the full tool bar appears in a fixed order, SWI is usable, and
// Information is the only tab at the start. The velocity button and the profiles menu are not
// created at all, hence the null checks.
TEST(TabbedWindow, ToolBarTitleAndTealOnASeismicMerge)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    TabbedWindow w(f.options(), false);
    EXPECT_EQ(w.windowTitle().toStdString(), "LineA     " + f.root);
    const std::vector<std::string> expected{"Help",  "Picker", "dxdy", "Vertical", "stack", "Delay time",
                                            "VNS",   "AANS",   "SWI",  "reload",   "Database", "Picks"};
    EXPECT_EQ(toolBarTexts(w.m_toolBar), expected);
    EXPECT_TRUE(w.m_btnSWI->isEnabled());
    EXPECT_EQ(w.m_tabsMain->count(), 1);
    EXPECT_EQ(w.m_tabsMain->tabText(0), "Information");
    EXPECT_EQ(w.m_btnVelocity, nullptr);
    EXPECT_EQ(w.m_menuProfiles, nullptr);

    w.resize(1100, 700);
    const QImage image = showAndGrab(&w, "ProjectWindow");
    // The colour is read from the rendered image, along the middle row of the tool bar. Buttons
    // and text cover part of that row, so the test asks for more than 30 teal pixels instead of a
    // solid line.
    const QRect bar = w.m_toolBar->geometry();
    int teal = 0;
    for (int x = bar.left(); x <= bar.right(); ++x)
    {
        const QColor c = image.pixelColor(x, bar.center().y());
        // Teal is about (0, 128, 128): red below 30, green and blue from 99 to 157.
        teal += c.red() < 30 && std::abs(c.green() - 128) < 30 && std::abs(c.blue() - 128) < 30 ? 1 : 0;
    }
    EXPECT_GT(teal, 30) << "no teal tool bar";
}

// A merge of kind "Picks" loses Picker, dxdy, stack and SWI from the bar; the other buttons keep
// their order.
TEST(TabbedWindow, PickOnlyMergeShowsNoSeismicTools)
{
    RefractionFixture f("PicksOnly", "Picks");
    ASSERT_TRUE(f.ok()) << f.built.out;
    TabbedWindow w(f.options(), false);
    const std::vector<std::string> expected{"Help", "Vertical", "Delay time", "VNS", "AANS", "reload", "Database",
                                            "Picks"};
    EXPECT_EQ(toolBarTexts(w.m_toolBar), expected);
    // SWI differs from a button that was never built: the object exists, but is disabled and
    // hidden, so code may still dereference the pointer.
    ASSERT_NE(w.m_btnSWI, nullptr);
    EXPECT_FALSE(w.m_btnSWI->isEnabled());
    EXPECT_TRUE(w.m_btnSWI->isHidden());
}

TEST(TabbedWindowDeathTest, MissingMergeEndsTheProcessWithStatusOne)
{
    // The threadsafe style starts the test program anew for the child and runs this test from its
    // beginning up to the EXPECT_EXIT, so the setup above it must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir root;
    auto o = DataStore::instance();
    o->value_put("Merge_Name", "Nowhere");
    o->value_put("QuandorPath", root.str());
    // The window's constructor itself ends the process after the message box. The driver has to be
    // set up before it, because the constructor does not return and the modal box would otherwise
    // wait for an answer.
    EXPECT_EXIT(
        {
            ModalDriver driver;
            driver.press("Cannot open merge", "OK");
            TabbedWindow w(o, false);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::filesystem::exists(root / "Merges" / "Nowhere"));
}

// A merge whose shot table repeats an ID is refused: the message names the table, the ID and both
// rows, the process ends with status 1 as for a missing merge, and the merge's files stay as
// they were.
TEST(TabbedWindowDeathTest, MergeThatRepeatsAnIDIsRefusedNamingTheRepeat)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string folder = f.root + "/Merges/LineA";
    capture([&] {
        // Row 1 takes over the ID of row 0, so 1000 occurs twice, and only the ShotID column is
        // written back.
        auto shots = TableFileManager::table_read(folder + "/ShotTable", "Shot");
        const size_t id = size_t(shots->column_indexIfValid("ShotID", -1));
        shots->putInt64(1, id, shots->getInt64(0, id));
        TableFileManager(folder + "/ShotTable", "Shot").column_save(shots, "ShotID", false);
    });
    // Taken after the ID has been doubled, so the comparison at the end shows only what the
    // refused opening changed, not the test's own edit.
    const auto before = folderTree(folder);
    // The last argument is a regular expression matched against the child's stderr, which is why
    // the parentheses around the rows are escaped.
    EXPECT_EXIT(
        {
            ModalDriver driver;
            driver.expect("Cannot open merge", [](QWidget* box) {
                // The child's failures do not reach the parent: it says what the box showed.
                std::fprintf(stderr, "box: %s\n", ModalDriver::titleOrText(box).toStdString().c_str());
                ModalDriver::clickButton(box, "OK");
            });
            TabbedWindow w(f.options(), false);
        },
        testing::ExitedWithCode(1), "box: Cannot open merge\nmerge LineA: table Shot repeats ShotID 1000 \\(rows 0 and 1\\)\n");
    EXPECT_EQ(changedPaths(before, folderTree(folder)), std::vector<std::string>{});
}

TEST(TabbedWindow, TabsCloseExceptInformationAndSplitPlacement)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    {
        TabbedWindow w(f.options(), false);
        // A QPointer turns null when its widget is deleted, which lets the test see that closing
        // the tab took the display out without destroying it.
        QPointer<QWidget> display = new QWidget;
        w.add_tab(display, "Display");
        EXPECT_EQ(w.m_tabsMain->currentIndex(), 1);
        // Emitting the signal stands in for a click on the tab's close button. Index 0 is
        // Information and must ignore it; index 1 is the added display and goes.
        emit w.m_tabsMain->tabCloseRequested(0);
        EXPECT_EQ(w.m_tabsMain->count(), 2);
        emit w.m_tabsMain->tabCloseRequested(1);
        EXPECT_EQ(w.m_tabsMain->count(), 1);
        EXPECT_FALSE(display.isNull());
        EXPECT_FALSE(w.try_to_select_tab("Display"));
    }
    TabbedWindow split(f.options(), true);
    ASSERT_NE(split.m_tabsRight, nullptr);
    ModalDriver driver;
    driver.press("New window placement", "Right tabs");
    // The second question is closed without a choice, and the tab still has to land on the right,
    // next to the first one.
    driver.expect("New window placement", [](QWidget* box) { box->close(); });
    split.add_tab(new QWidget, "First");
    split.add_tab(new QWidget, "Second");
    driver.finish();
    EXPECT_EQ(split.m_tabsMain->count(), 1);
    ASSERT_EQ(split.m_tabsRight->count(), 2);
    EXPECT_EQ(split.m_tabsRight->currentIndex(), 1);
    EXPECT_EQ(split.m_tabsRight->tabText(1), "Second");
    // Index 0 is protected only among the main tabs; on the right it can be closed.
    split.close_tab_right(0);
    EXPECT_EQ(split.m_tabsRight->count(), 1);
}

TEST(TabbedWindow, StandAloneTitlesAndExactTabNames)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    TabbedWindow w(f.options(), false);
    auto* a = new QWidget;
    auto* b = new QWidget;
    // The last argument is the display's number and becomes " #3" in the title; -9999 means no
    // number, so the title ends with the name.
    w.open_standalone(a, "Title", "Picker", 3);
    w.open_standalone(b, "Title", "Moveout trend", -9999);
    EXPECT_EQ(a->window()->windowTitle(), "Title  ==============  Picker #3");
    EXPECT_EQ(b->window()->windowTitle(), "Title  ==============  Moveout trend");
    EXPECT_GE(a->minimumWidth(), 600);

    w.add_tab(new QWidget, "moveout trend");
    w.add_tab(new QWidget, "Moveout trend - azimuth");
    w.m_tabsMain->setCurrentIndex(0);
    // Names match as a whole and by case: "Moveout trend" finds neither "moveout trend" nor the
    // longer azimuth name, and the failed search leaves the current tab alone.
    EXPECT_FALSE(w.try_to_select_tab("Moveout trend"));
    EXPECT_EQ(w.m_tabsMain->currentIndex(), 0);
    EXPECT_TRUE(w.try_to_select_tab("moveout trend"));
    EXPECT_EQ(w.m_tabsMain->currentIndex(), 1);
    // Stand-alone windows are top-level widgets, and PickerNumbersAreTheLowestFree walks all of
    // those in the process, so none may be left over from here.
    dropTopWindows();
}

TEST(TabbedWindow, LaunchCodesAndTheController)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    {
        TabbedWindow w(f.options(), false);
        // The display codes ask where to put the display.
        for (const char* code : {"LCVerticalProfiles", "LCDelayTimeWidget", "LCVNSMapWidget", "LCAANSMapWidget"}) {
            ModalDriver driver;
            driver.press("", "Cancel");
            // Cancelling the placement question makes handle_open return false and adds no tab.
            capture([&] { EXPECT_FALSE(w.handle_open(code, f.options())) << code; });
            driver.finish();
        }
        EXPECT_EQ(w.m_tabsMain->count(), 1);
        // The picker code asks where to put the display.
        ModalDriver driver;
        driver.press("", "Cancel");
        // The picker code gets by without an option store.
        EXPECT_FALSE(w.handle_open("LCPickerWidget", nullptr));
        driver.finish();
        EXPECT_EQ(w.m_tabsMain->count(), 1);
        // Codes are case-sensitive: the lower-case spelling is refused, and the output shows that
        // no add_ method was reached.
        const Captured lower = capture([&] { EXPECT_FALSE(w.handle_open("lcpickerwidget", nullptr)); });
        EXPECT_EQ(lower.out.find("TabbedWindow::add_"), std::string::npos);
    }

    // The window of the block above is destroyed by now, so the count starts from zero and covers
    // only what the controller opens.
    auto countWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TabbedWindow*>(w) ? 1 : 0;
        return n;
    };
    TabbedWindowController& controller = TabbedWindowController::singleton();
    // Without options the controller has no merge to open and must not leave a window behind.
    controller.handle_open("LCVNSMapWidget", nullptr);
    EXPECT_EQ(countWindows(), 0);
    // A merge folder without a description is no merge.
    std::filesystem::create_directories(f.dir / "Merges" / "Empty");
    auto empty = DataStore::instance();
    empty->value_put("Merge_Name", "Empty");
    empty->value_put("QuandorPath", f.root);
    controller.handle_open("LCVNSMapWidget", empty);
    EXPECT_EQ(countWindows(), 0);

    // A code the window does not know still brings the merge's one window up.
    capture([&] {
        // Two requests for the same merge must share one window, so the count below is 1, not 2.
        controller.handle_open("LCNoSuchDisplay", f.options());
        controller.handle_open("LCNoSuchDisplay", f.options());
    });
    EXPECT_EQ(countWindows(), 1);
    std::vector<QPointer<TabbedWindow>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TabbedWindow*>(w))
            windows.emplace_back(window);
    for (auto& window : windows) {
        EXPECT_EQ(window->size(), QSize(1300, 900));
        EXPECT_TRUE(window->isVisible());
        // The controller is a singleton that outlives this test, so its window is deleted here and
        // does not reach the tests that follow.
        delete window.data();
    }
}

// A new picker takes the smallest number not in use. The steps run through 1, 2, 3, then 2 again
// after its window is deleted, 4 while 1 to 3 are taken, and 1 again after its tab is closed.
TEST(TabbedWindow, PickerNumbersAreTheLowestFree)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    TabbedWindow w(f.options(), false);
    auto open = [&](const QString& where) {
        ModalDriver driver;
        answerPlacement(driver, where);
        EXPECT_TRUE(w.add_picker(nullptr));
        driver.finish();
    };
    // Gives -1 when the current tab is not a picker, which no expected number equals.
    auto numberShown = [&]() {
        auto* picker = qobject_cast<RefractionSeismicWidget*>(w.m_tabsMain->currentWidget());
        return picker ? picker->m_index : -1;
    };
    open(InTab); // 1
    EXPECT_EQ(w.m_tabsMain->tabText(w.m_tabsMain->currentIndex()), "Picker #1");
    open(StandAlone); // 2
    open(StandAlone); // 3
    // The stand-alone 2 goes away altogether; 3 is only hidden.
    QMainWindow* two = nullptr;
    QMainWindow* three = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* tw = dynamic_cast<TabbedWindow::TopWindow*>(top)) {
            auto* p = qobject_cast<RefractionSeismicWidget*>(tw->centralWidget());
            ASSERT_NE(p, nullptr);
            (p->m_index == 2 ? two : three) = tw;
        }
    ASSERT_TRUE(two && three);
    EXPECT_TRUE(three->windowTitle().endsWith("  ==============  Picker #3"));
    // A QMainWindow owns its central widget, so the picker goes with it and 2 becomes free.
    delete two;
    // A hidden window still holds its picker, so 3 stays taken; that is why the second opening
    // below gives 4.
    three->hide();

    Captured c = capture([&] { open(InTab); });
    EXPECT_EQ(numberShown(), 2);
    EXPECT_GE(c.linesStartingWith("TabbedWindow::add_picker, QMainWindow, w!=this "), 1);
    open(InTab);
    EXPECT_EQ(numberShown(), 4);
    // Information is tab 0, so picker 1 sits at index 1. Closing its tab is enough to release the
    // number, unlike hiding a stand-alone window.
    w.close_tab_main(1); // picker 1
    open(InTab);
    EXPECT_EQ(numberShown(), 1);

    ModalDriver driver;
    driver.press("", "Cancel");
    const int before = w.m_tabsMain->count();
    // A cancelled placement must report false and leave the number of tabs as it was.
    EXPECT_FALSE(w.add_picker(nullptr));
    driver.finish();
    EXPECT_EQ(w.m_tabsMain->count(), before);
    dropTopWindows();
}

TEST(TabbedWindow, OffsetBinAndTrendDisplays)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    TabbedWindow w(f.options(), false);
    // Offset-bin displays are numbered apart from the pickers.
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        capture([&] { EXPECT_TRUE(w.handle_open("LCDXDYWidget", f.options())); });
        driver.finish();
    }
    EXPECT_EQ(w.m_tabsMain->tabText(w.m_tabsMain->currentIndex()), "DXDY #1");
    auto* dxdy = qobject_cast<DelatXDeltaYPickerWidget*>(w.m_tabsMain->currentWidget());
    ASSERT_TRUE(dxdy);
    // The index matches the number in the tab title and the one in the store name DXDY1.store
    // checked below.
    EXPECT_EQ(dxdy->m_index, 1);
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        capture([&] { EXPECT_TRUE(w.handle_open("LCMoveoutTrendDisplay", f.options())); });
        driver.finish();
    }
    EXPECT_EQ(w.m_tabsMain->tabText(w.m_tabsMain->currentIndex()), "Moveout trend");
    const int tabs = w.m_tabsMain->count();
    // Opened once per merge: the second request selects the tab.
    w.m_tabsMain->setCurrentIndex(0);
    // No driver is set up for this call, since a display that is already open must be selected
    // without asking for a placement.
    capture([&] { EXPECT_TRUE(w.handle_open("LCMoveoutTrendDisplay", f.options())); });
    EXPECT_EQ(w.m_tabsMain->count(), tabs);
    EXPECT_EQ(w.m_tabsMain->tabText(w.m_tabsMain->currentIndex()), "Moveout trend");
    // Always a tab, no question.
    capture([&] { EXPECT_TRUE(w.handle_open("LCMoveoutTrendAzimuthDisplay", f.options())); });
    EXPECT_EQ(w.m_tabsMain->tabText(w.m_tabsMain->currentIndex()), "Moveout trend - azimuth");
    EXPECT_TRUE(qobject_cast<MoveoutTrend_Azimuth_Widget*>(w.m_tabsMain->currentWidget()));

    // Closing saves the displays' option stores.
    const std::string folder = f.merge()->path_sub("PickerGuiOptions");
    // The stores are removed first, so finding them afterwards proves that save_displays wrote
    // them. A file that does not exist yet is no error for remove.
    std::filesystem::remove(folder + "/DXDY1.store");
    std::filesystem::remove(folder + "/MoveoutTrendWidget.store");
    capture([&] { w.save_displays(); });
    EXPECT_TRUE(std::filesystem::exists(folder + "/DXDY1.store"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/MoveoutTrendWidget.store"));
    dropTopWindows();
}
