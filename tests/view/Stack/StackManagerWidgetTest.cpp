// The stack comparison window on a merge of the test's own, as its host shows it: map clicks,
// panel choices, arrow keys over the sections, stream edits, captures and the stack request.

#include "StackViewFixture.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/ScreenCapper.h"
#include "Job/Job_Launch.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Stack/SMW_Stack.h"
#include "Stack/StackManagerWidget.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace StackViewTest;
namespace fs = std::filesystem;

namespace {

// The tests open the comparison window on stacks written to disk, drive it through mouse and key
// events or direct handler calls, and then check the window's members, a grab of its pixels and
// the files it leaves behind. Each test builds its merge first and its window second, because the
// window is constructed from that merge. Four panels each hold a stack, a version and a pair of
// sections, while the shared section plots and the history list follow the selected panel.
// Expected nodes are computed here, independently of the window.
const double kRot = M_PI / 6;

// Both grids start at the default origin (1000, 2000) but differ in spacing and angle, so one map
// point falls on different nodes. Each stack has a version called "Stack" and one the other lacks,
// which lets a test see whether a version survives a change of stack.
std::vector<StackSpec> twoStacks()
{
    StackSpec plain;
    plain.name = "Stack";
    plain.versions = {"Stack", "Smooth"};
    StackSpec rotated;
    rotated.name = "Rot";
    rotated.spacing = 15;
    rotated.angle = kRot;
    rotated.nx = 8;
    rotated.ny = 8;
    rotated.versions = {"Stack", "Other"};
    rotated.history = {"Rotated stack", "second line"};
    return {plain, rotated};
}

// The node the formulas give for (x, y) on a grid, and its position.
void expectedNode(const StackSpec& s, double x, double y, int& ix, int& iy, double& nx, double& ny)
{
    // The offset from the origin is turned into the grid's axes and divided by the spacing. For
    // (1033.7, 2046.2) the rotated grid gives 3.49 and 1.54, hence node (3, 2) at about (1023.97,
    // 2048.48), while the plain grid gives node (3, 5) at (1030, 2050).
    const double c = std::cos(s.angle), sn = std::sin(s.angle);
    // Adding 0.5 before the cast rounds to the nearest node only for values that are not negative,
    // and nothing is clamped to nx or ny, so callers must pass points inside the grid.
    ix = int((x - s.x0) * c / s.spacing + (y - s.y0) * sn / s.spacing + 0.5);
    iy = int((y - s.y0) * c / s.spacing - (x - s.x0) * sn / s.spacing + 0.5);
    nx = s.x0 + ix * s.spacing * c - iy * s.spacing * sn;
    ny = s.y0 + ix * s.spacing * sn + iy * s.spacing * c;
}

int headerInt(const std::shared_ptr<Gather>& g, int trace, const std::string& column)
{
    // The slot is looked up in the gather's own dictionary, so the caller needs to know only the
    // column name. The value is read as a double and cast back to int.
    const int32_t slot = g->m_dictionary->index("Trace", column, DataType::Int32);
    return int(g->getTrace(trace, false)->getHeader_Double(slot));
}

std::unique_ptr<StackManagerWidget> makeWindow(const std::shared_ptr<Program_Merge>& merge)
{
    // The pointer is declared outside the lambda so that the window outlives the captured
    // construction. It is shown before it is returned, since clicks and grabs need an exposed
    // window with its final size.
    std::unique_ptr<StackManagerWidget> w;
    capture([&] { w = std::make_unique<StackManagerWidget>(merge); });
    show(w.get());
    return w;
}

// Counts the entries in the base list of the plot's image; zero means the plot has nothing to draw
// there.
size_t baseCount(Painter_CompositeWidget* plot)
{
    return plot->m_painter->m_ImageWrapper->m_Base.size();
}

} // namespace

// Panels 0 and 1 get different stacks, then a single click has to place each of them on its own
// grid. The second half checks that titles, history, map marks and wiggles belong to panel 0, the
// selected one.
TEST(StackManager, OneMapClickLoadsEachPanelsOwnNearestNode)
{
    StackMerge m(twoStacks());
    auto w = makeWindow(m.merge);
    ASSERT_EQ(w->m_panels.size(), 4u);
    EXPECT_EQ(w->m_panels[0]->m_comboStack->currentText(), "Stack") << "panel 0 preselects \"Stack\"";
    EXPECT_EQ(w->m_panels[1]->m_comboStack->currentText(), "Stack");
    choose(w->m_panels[1]->m_comboStack, "Rot");
    // Choosing a stack in panel 1 must not select that panel; the titles and history checked below
    // depend on panel 0 still being selected.
    EXPECT_TRUE(w->m_panels[0]->m_radio->isChecked());

    const double cx = 1033.7, cy = 2046.2;
    StallMeter meter;
    const qint64 stall = meter.measure([&] { clickAt(w->m_map, cx, cy); });
    EXPECT_LT(stall, 200);
    const auto specs = twoStacks();
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        int ix = 0, iy = 0;
        double nx = 0, ny = 0;
        // The expectation starts from the position the window recorded, not from cx and cy,
        // because a click lands on a whole pixel. On the rotated grid the nominal point gives
        // 3.49, so close to the 3.5 boundary that a pixel's shift could change the node.
        expectedNode(specs[p], w->m_mapX, w->m_mapY, ix, iy, nx, ny);
        const SMW_Stack& panel = *w->m_panels[p];
        EXPECT_EQ(panel.m_ix, ix);
        EXPECT_EQ(panel.m_iy, iy);
        EXPECT_NEAR(panel.m_x, nx, 1e-9) << "the node's position, not the clicked point";
        EXPECT_NEAR(panel.m_y, ny, 1e-9);
        ASSERT_TRUE(panel.m_inline);
        // The trace headers prove that the loaded sections come from this node, which the panel's
        // indices alone would not show: the inline section carries ix as its Inline, the crossline
        // section carries iy as its Crossline.
        EXPECT_EQ(headerInt(panel.m_inline, 0, "Inline"), ix);
        EXPECT_EQ(headerInt(panel.m_crossline, 0, "Crossline"), iy);
    }
    EXPECT_NEAR(w->m_mapX, cx, 0.5) << "the click lands where the user pressed";
    // Guards the test itself: if both panels landed on the same indices, a window using one grid
    // for every panel could pass the loop above.
    EXPECT_TRUE(w->m_panels[0]->m_ix != w->m_panels[1]->m_ix || w->m_panels[0]->m_iy != w->m_panels[1]->m_iy);

    EXPECT_EQ(w->m_inlinePlot->m_hAxis->m_title, "Stack: Stack  Version: Smooth");
    EXPECT_EQ(w->m_crosslinePlot->m_hAxis->m_title, "Stack: Stack  Version: Smooth");
    // Must be fatal, because the item at count - 1 is dereferenced below and an empty list has
    // none. Only the last line is compared with the spec's text, so earlier history lines may
    // exist.
    ASSERT_GT(w->m_history->count(), 0);
    EXPECT_EQ(w->m_history->count(), int(w->m_panels[0]->m_stack->m_history.size()));
    EXPECT_EQ(w->m_history->item(w->m_history->count() - 1)->text(), "Stack made for the test");
    const QImage picture = showAndGrab(w.get(), "comparison");
    const QRect map = inWindow(w.get(), w->m_map);
    EXPECT_GT(colouredPixels(picture, map), 500) << "fold cells";
    // The spiders mark every trace of the two sections at its node: red along the inline
    // section, blue along the crossline one.
    const SMW_Stack& selected = *w->m_panels[0];
    for (int iy = 0; iy < specs[0].ny; ++iy) {
        // The crossing node lies on both sections, so its colour is left unchecked here and in the
        // crossline loop.
        if (iy == selected.m_iy)
            continue;
        int a = 0, b = 0;
        double x = 0, y = 0;
        // The point is already a node, so the call returns the same position; a and b only receive
        // indices that are not needed.
        expectedNode(specs[0], specs[0].x0 + selected.m_ix * specs[0].spacing, specs[0].y0 + iy * specs[0].spacing, a, b,
                     x, y);
        EXPECT_EQ(picture.pixelColor(map.topLeft() + pixel(w->m_map, x, y)), QColor(255, 0, 0)) << "inline " << iy;
    }
    for (int ix = 0; ix < specs[0].nx; ++ix) {
        if (ix == selected.m_ix)
            continue;
        // The plain stack has angle 0, so origin plus index times spacing is already the world
        // position and no rotation is needed.
        const double x = specs[0].x0 + ix * specs[0].spacing, y = specs[0].y0 + selected.m_iy * specs[0].spacing;
        EXPECT_EQ(picture.pixelColor(map.topLeft() + pixel(w->m_map, x, y)), QColor(0, 0, 255)) << "crossline " << ix;
    }
    EXPECT_GT(countColour(picture, inWindow(w.get(), w->m_inlinePlot), QColor(0, 0, 0)), 300) << "wiggles";
    EXPECT_GT(countColour(picture, inWindow(w.get(), w->m_crosslinePlot), QColor(0, 0, 0)), 300) << "wiggles";
}

// With no stack to preselect, the panels must stay empty instead of failing during construction.
TEST(StackManager, AMergeWithoutStacksShowsNothing)
{
    StackMerge m({});
    auto w = makeWindow(m.merge);
    for (const auto& panel : w->m_panels) {
        EXPECT_EQ(panel->m_comboStack->count(), 0);
        EXPECT_EQ(panel->m_comboVersion->count(), 0);
        EXPECT_FALSE(panel->m_stack);
        EXPECT_FALSE(panel->m_inline);
    }
    EXPECT_EQ(baseCount(w->m_map), 0u);
    EXPECT_EQ(baseCount(w->m_inlinePlot), 0u);
    EXPECT_EQ(w->m_history->count(), 0);
    // A click with no stack loaded must pass through the same handler without creating a section.
    clickAt(w->m_map, 10, 10);
    EXPECT_EQ(baseCount(w->m_inlinePlot), 0u);
}

// Follows the selection from panel 0 to panel 3 by radio button and arrow keys, then changes panel
// 0 while panel 3 is selected. The steps build on each other, so their order matters.
TEST(StackManager, PanelsFollowRadioArrowsVersionsAndStacks)
{
    StackMerge m(twoStacks());
    auto w = makeWindow(m.merge);
    // Up with panel 0 and down with panel 3 change nothing.
    keyAt(w->m_inlinePlot, 3, 100, Qt::Key_Up);
    EXPECT_EQ(w->m_selected, 0);
    // The return value tells whether the key moved the selection: false for other keys and at the
    // ends of the list, true for the step from panel 2 to 3 below.
    EXPECT_FALSE(w->checkUpDownKey(Qt::Key_Left));
    capture([&] { QTest::mouseClick(w->m_panels[1]->m_radio, Qt::LeftButton); });
    EXPECT_EQ(w->m_selected, 1);
    choose(w->m_panels[1]->m_comboStack, "Rot");
    ASSERT_GT(w->m_history->count(), 0);
    EXPECT_EQ(w->m_history->item(w->m_history->count() - 1)->text(), "second line") << "the selected panel's stack";
    // The key goes to the crossline plot this time, so the arrows have to work over either
    // section.
    keyAt(w->m_crosslinePlot, 3, 100, Qt::Key_Down);
    EXPECT_EQ(w->m_selected, 2);
    EXPECT_TRUE(w->m_panels[2]->m_radio->isChecked());
    EXPECT_FALSE(w->m_panels[1]->m_radio->isChecked());
    EXPECT_EQ(w->m_history->item(w->m_history->count() - 1)->text(), "Stack made for the test");
    EXPECT_TRUE(w->checkUpDownKey(Qt::Key_Down));
    EXPECT_EQ(w->m_selected, 3);
    EXPECT_FALSE(w->checkUpDownKey(Qt::Key_Down));
    EXPECT_EQ(w->m_selected, 3);

    // A version change in a panel that is not selected reloads it and redraws nothing.
    SMW_Stack& other = *w->m_panels[0];
    // Holding the old gather keeps it alive, so a newly loaded one cannot reuse its address and
    // make the comparison below misleading.
    const auto before = other.m_inline;
    const auto shown = w->m_inlinePlot->m_painter->m_ImageWrapper->m_Base;
    QSignalSpy changed(&other, &SMW_Stack::changed);
    // Panel 0 starts on "Smooth", so this is a real index change; choosing the current entry again
    // would make the combo box emit no change signal.
    choose(other.m_comboVersion, "Stack");
    EXPECT_NE(other.m_inline, before);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(w->m_inlinePlot->m_painter->m_ImageWrapper->m_Base.size(), shown.size());
    // The plot must still draw the wiggles of panel 3, the selected one, not those of the panel
    // just reloaded.
    EXPECT_EQ(w->m_inlinePlot->m_painter->m_ImageWrapper->m_Base[0]->m_Renderable,
              w->m_panels[3]->m_inlineWiggles);

    // Another stack with a version of the same name keeps that version.
    choose(other.m_comboStack, "Rot");
    EXPECT_EQ(other.m_comboVersion->currentText(), "Stack");
    EXPECT_EQ(other.m_versionName, "Stack");

    // A location outside the grid shows the nearest edge section.
    clickAt(w->m_map, 1000 - 1000, 2000 + 10000);
    const SMW_Stack& plain = *w->m_panels[3];
    ASSERT_TRUE(plain.m_inline);
    // The click at (0, 12000) lies 100 cells before the plain grid in x and 1000 cells along it in
    // y; the indices end at the nearest edges, 0 and 7, the last of ny = 8.
    EXPECT_EQ(headerInt(plain.m_inline, 0, "Inline"), 0);
    EXPECT_EQ(headerInt(plain.m_crossline, 0, "Crossline"), 7);
}

TEST(StackManager, AStreamEditReprocessesEveryPanel)
{
    StackMerge m(twoStacks());
    auto w = makeWindow(m.merge);
    // One panel is moved to the rotated stack so that the edit is checked on both stacks, not on
    // four copies of one.
    choose(w->m_panels[2]->m_comboStack, "Rot");
    // The copies keep the earlier results alive, so a changed pointer really means a new gather.
    std::vector<std::shared_ptr<Gather>> before;
    for (const auto& panel : w->m_panels)
        before.push_back(panel->m_inlineProcessed);
    capture([&] { w->m_streamEditor->add("StreamItem_UI_FlipPolarity", true); });
    capture([&] { w->m_streamEditor->applyEdits(); });
    for (size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const auto& panel = *w->m_panels[p];
        ASSERT_TRUE(panel.m_inlineProcessed);
        EXPECT_NE(panel.m_inlineProcessed, before[p]);
        auto raw = panel.m_inline->getTrace(0, false);
        auto flipped = panel.m_inlineProcessed->getTrace(0, false);
        // Sample 50 is the Ricker peak, where the spec's trace is 1 and the flipped one must be
        // -1. At a zero sample the check would pass without any flip.
        EXPECT_FLOAT_EQ(flipped->m_samples->m_data[50], -raw->m_samples->m_data[50]);
    }
}

// The day is pinned because it is part of the file name. The second capture must take the next
// number and leave the first file in place.
TEST(StackManager, TwoCapturesOfOneDayAreNumberedOneAndTwo)
{
    StackMerge m(twoStacks());
    auto w = makeWindow(m.merge);
    ScreenCapper::setToday(QDate(2026, 3, 4));
    capture([&] {
        w->handleScreenCap();
        w->handleScreenCap();
    });
    // Reset before the assertions, since a failing ASSERT leaves the test at once and would skip a
    // reset placed after them.
    ScreenCapper::setToday(QDate());
    const std::string folder = m.merge->path_sub("ScreenCaps");
    for (const char* name : {"StackCompare_26_03_04_V1.png", "StackCompare_26_03_04_V2.png"}) {
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(folder + "/" + name))) << name;
        EXPECT_EQ(image.size(), w->size());
    }
}

// The request is taken through its refusals, one accepted run, two cancelled ones and a bad name.
// Later steps compare with the files and the single start left by the accepted run.
TEST(StackManager, NewStackRequestSaysWhatIsMissingAndOtherwiseStartsTheJob)
{
    StackMerge m(twoStacks());
    auto w = makeWindow(m.merge);
    const std::string stacks = m.merge->path_sub("Stacks");
    RecordingStarter starter;
    auto answer = [&](const QString& text) {
        // The driver is set up before the handler runs, because a modal box blocks the handler
        // until something closes it.
        ModalDriver driver;
        driver.expect(text, [](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), "Create new stack");
            ModalDriver::clickButton(box, "OK");
        });
        capture([&] { w->handleNewStack(); });
        driver.finish();
    };
    // Velocity analysis and job class are both missing here, so this also fixes the order of the
    // checks: the velocity message comes first.
    answer("The merge has no velocity analysis.");
    capture([&] { m.merge->velocity_create("va", 0, 4, 1000); });
    // A precondition for the next refusal; were the class available, the form would open instead
    // of the message.
    ASSERT_FALSE(Job_Launch::classAvailable("CreateStack"));
    answer("Stack creation is not available: no job builds stacks from these options.");
    EXPECT_FALSE(fs::exists(stacks + "/StackCreation.options"));
    EXPECT_FALSE(fs::exists(stacks + "/StackCreation.stream"));
    EXPECT_TRUE(starter.starts().empty());

    Job_Launch::classAvailable_setHook([](const std::string& name) { return name == "CreateStack"; });
    auto fill = [](const std::vector<QString>& texts) {
        // The texts are captured by value because the returned function runs later, when the list
        // passed to fill may be gone.
        return [texts](QWidget* dialog) {
            auto edits = dialog->findChildren<QLineEdit*>();
            std::vector<QLineEdit*> form;
            // Read-only edits and the line edits inside combo boxes are left out, so texts[0] is
            // the stack name and texts[3] the number of samples.
            for (QLineEdit* e : edits)
                if (!e->isReadOnly() && e->parentWidget() && !e->parentWidget()->inherits("QComboBox"))
                    form.push_back(e);
            ASSERT_GE(form.size(), texts.size());
            std::vector<QString> shown;
            for (size_t i = 0; i < texts.size(); ++i) {
                // The text is noted before it is overwritten, so "shown" holds what the form
                // offered on opening. An empty entry in texts leaves its field as it is.
                shown.push_back(form[i]->text());
                if (!texts[i].isEmpty())
                    form[i]->setText(texts[i]);
            }
            // The callback returns nothing, so the texts travel out as a property of the dialog;
            // callers read it in the same callback, while the dialog still exists.
            dialog->setProperty("shown", QStringList(shown.begin(), shown.end()));
        };
    };
    QStringList shown;
    {
        ModalDriver driver;
        driver.press("Stack generation", "OK", [&](QWidget* d) {
            fill({"first", "8", "2", "500"})(d);
            shown = d->property("shown").toStringList();
        });
        capture([&] { w->handleNewStack(); });
        driver.finish();
    }
    EXPECT_EQ(shown, QStringList({"Stackname", "0", "4", "275"})) << "the defaults";
    ASSERT_EQ(starter.starts().size(), 1u);
    bool damaged = false;
    auto saved = QuandorFileSystem::singleton().dataStore_readChecked(stacks + "/StackCreation.options", damaged);
    ASSERT_TRUE(saved);
    auto keys = saved->value_keys();
    // Sorted so that the comparison does not depend on the order in which the store returns its
    // keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Velocity", "leDigi", "leName", "leNumSamp", "leTime0"}));
    // The options file holds plain values only; the stream goes to a file of its own and, for the
    // job, into the "Stream" buffer checked below.
    EXPECT_TRUE(saved->buffer_keys().empty());
    EXPECT_EQ(saved->value_get("leName", ""), "first");
    EXPECT_EQ(saved->value_get("Velocity", ""), "va");
    EXPECT_TRUE(fs::exists(stacks + "/StackCreation.stream"));
    auto job = QuandorFileSystem::singleton().dataStore_readChecked(
        QuandorAppData::singleton().m_quandorPath + "/execution.data", damaged);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value_get("ClassName", ""), "CreateStack");
    EXPECT_EQ(job->value_get("Merge_Name", ""), m.merge->name());
    EXPECT_EQ(job->value_get("QuandorPath", ""), m.merge->projectPath());
    EXPECT_EQ(job->value_get("leNumSamp", ""), "500");
    auto stream = job->buffer_get("Stream");
    ASSERT_TRUE(stream);
    const unsigned char head[] = {0x06, 0x04, 0x33, 0x00, 0xE8, 0x03, 0x00, 0x00};
    // The length is asserted first so that the comparison cannot read past the end of the buffer.
    // Only the leading bytes are compared.
    ASSERT_GE(stream->m_arrayLength, sizeof head);
    EXPECT_EQ(std::memcmp(stream->m_array, head, sizeof head), 0);

    // Reopening shows the last OK's values; after Cancel still those.
    {
        ModalDriver driver;
        driver.press("Stack generation", "Cancel", [&](QWidget* d) {
            fill({"second", "", "", ""})(d);
            shown = d->property("shown").toStringList();
        });
        capture([&] { w->handleNewStack(); });
        driver.finish();
    }
    EXPECT_EQ(shown, QStringList({"first", "8", "2", "500"}));
    {
        ModalDriver driver;
        driver.press("Stack generation", "Cancel", [&](QWidget* d) {
            // Four empty texts change nothing and only read the form, which shows that "second"
            // from the cancelled dialog was not kept.
            fill({"", "", "", ""})(d);
            shown = d->property("shown").toStringList();
        });
        capture([&] { w->handleNewStack(); });
        driver.finish();
    }
    EXPECT_EQ(shown, QStringList({"first", "8", "2", "500"}));
    EXPECT_EQ(starter.starts().size(), 1u);

    // A stack name that is no folder name is refused before anything is written or started.
    const std::string options = readFile(stacks + "/StackCreation.options");
    {
        ModalDriver driver;
        driver.press("Stack generation", "OK", fill({"../x", "", "", ""}));
        driver.expect("Name must be a single folder name", [](QWidget* box) { ModalDriver::clickButton(box, "OK"); });
        capture([&] { w->handleNewStack(); });
        driver.finish();
    }
    // The bytes of the accepted request must still be there, so the refusal has to come before the
    // options file is opened for writing.
    EXPECT_EQ(readFile(stacks + "/StackCreation.options"), options);
    EXPECT_EQ(starter.starts().size(), 1u);
    // The hook is global to the process and would otherwise make the class look available to later
    // tests.
    Job_Launch::classAvailable_setHook({});
}
