// The stack manager and the velocity viewer as their user meets them, and the two stack jobs.

#include "ImagingViewFixture.h"

#include "Gather/Gather.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/MouseClickUIH.h"
#include "Imaging/PR_Image_ObjectManager_Base_VerticalSlice.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Imaging/ISMW_SeismicObjects.h"
#include "Imaging/ImageStackManagerWidget.h"
#include "Imaging/ImageVelocityViewerWidget.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/PR_PrelimPicks.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Messenger.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/Volumes/Grid3D.h"

#include "FileContents.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTabWidget>

using namespace Velmora;
using namespace ImagingViewTest;

namespace {

// Drives the stack window and the velocity window through their own controls and checks what they
// show, hold and send. The two factory helpers build an unshown window of fixed size, returnIn
// commits a typed value, and results are read back from widget fields, gathers, recorded job
// requests or pixels of a grabbed picture. Stores, picks and volumes on disk are changed before
// the project is reopened with f.open(), so that the window starts from the changed state. Within
// a test the steps build on each other: the lines selected early on decide what later moves,
// counts and pictures must show.
std::unique_ptr<ImageStackManagerWidget> stackWindow(const std::shared_ptr<Project_Image>& project,
                                                     const std::string& name)
{
    ImageStackManagerWidget* w = nullptr;
    capture([&] { w = new ImageStackManagerWidget(project, name); });
    w->resize(1300, 900);
    return std::unique_ptr<ImageStackManagerWidget>(w);
}

// The window is built inside the lambda so that capture surrounds the whole constructor; the raw
// pointer carries it out, and the returned unique_ptr makes the caller its owner. Callers declare
// their Fixture first, so the window is destroyed before it.
std::unique_ptr<ImageVelocityViewerWidget> velocityWindow(const std::shared_ptr<Project_Image>& project)
{
    ImageVelocityViewerWidget* w = nullptr;
    capture([&] { w = new ImageVelocityViewerWidget(project); });
    w->resize(1300, 900);
    return std::unique_ptr<ImageVelocityViewerWidget>(w);
}

// setText alone emits neither returnPressed nor editingFinished, so the key press is what commits
// the text as a user would.
void returnIn(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    capture([&] { QTest::keyClick(edit, Qt::Key_Return); });
}

// The world point whose inline and crossline expressions (before + 0.5) are il and xl.
QPointF worldOf(const Grid3D& g, double il, double xl)
{
    return QPointF(g.worldX(il, xl), g.worldY(il, xl));
}

// isHidden reports the band's own state, so bands can be counted while their window is not on
// screen; isVisible would be false for every child of an unshown window.
int visible(const std::vector<GatherPlot_HeaderWidget*>& bands)
{
    int n = 0;
    for (auto* b : bands)
        n += !b->isHidden();
    return n;
}

// An overload of its own, because a vector of text band pointers does not convert to a vector of
// plot band pointers.
int visible(const std::vector<GatherText_HeaderWidget*>& bands)
{
    int n = 0;
    for (auto* b : bands)
        n += !b->isHidden();
    return n;
}

} // namespace

TEST(ImageStackManager, SectionsBandsBackgroundsAndPicks)
{
    Fixture f(true, false);
    // The keys are zero-based bin indexes: {1, 0} and {1, 2} are inline 2 at crosslines 1 and 3.
    // All three picks therefore lie on the inline section selected further down, and the last one
    // also on crossline 3.
    writePrelimPicks(f.project->stack_path("s1"), {{{1, 0}, {{10, 40}, {30, 120}}}, {{1, 2}, {{20, 80}}}});
    auto project = f.open();
    auto w = stackWindow(project, "s1");
    ASSERT_TRUE(w->m_stack);
    const Grid3D& g = *w->m_stack->m_grid;

    // The map click whose inline computes to 1203.6 selects 1204; 1203.4 selects 1203.
    for (const auto& [value, shown] : {std::make_pair(1203.6, "1204"), std::make_pair(1203.4, "1203")}) {
        // Adding 0.5 and cutting the fraction gives 1204.1 -> 1204 and 1203.9 -> 1203, so the pair
        // lies on either side of the rounding boundary.
        const QPointF p = worldOf(g, value, 2 + 1e-7);
        w->m_mapClicker->m_WorldX = p.x();
        w->m_mapClicker->m_WorldY = p.y();
        // The handler takes the position from the clicker's fields set above, so no event is
        // needed.
        capture([&] { w->handle_map_mouse_click(nullptr); });
        EXPECT_EQ(w->m_leInline->text(), shown);
        EXPECT_EQ(w->m_leCrossline->text(), "2");
        EXPECT_EQ(w->m_inlineGather->traceCount(), 0); // outside the grid: no traces
    }
    // Text that is no number counts as 0, and the 0 is written back into the edit as well as into
    // the selection.
    returnIn(w->m_leCrossline, "abc");
    EXPECT_EQ(w->m_leCrossline->text(), "0");
    EXPECT_EQ(w->m_selectedCrossline, 0);
    // The inline is typed without Return: the Return in the crossline edit below has to commit
    // both edits.
    w->m_leInline->setText("2");
    returnIn(w->m_leCrossline, "3");
    // Inline 2 crosses crosslines 1..4 and crossline 3 crosses inlines 1..3, hence 4 and 3 traces.
    // The remaining steps work on these two gathers, so a wrong count ends the test.
    ASSERT_EQ(w->m_inlineGather->traceCount(), 4);
    ASSERT_EQ(w->m_crosslineGather->traceCount(), 3);

    // Bands: two plot bands per section and no text band.
    w->m_comboPlotHeaders->setCurrentIndex(2);
    w->m_comboTextHeaders->setCurrentIndex(0);
    // The index chosen in each combo is the number of bands expected per section: 2 gives two plot
    // bands, 0 gives no text band.
    for (const auto& s : w->m_sections) {
        EXPECT_EQ(visible(s->m_plotBands), 2);
        EXPECT_EQ(visible(s->m_textBands), 0);
    }
    w->m_comboPlotHeaders->setCurrentIndex(0);

    // Background choices enable their combos.
    w->m_comboBackground->setCurrentIndex(0);
    // Choice 0 needs none of the three combos; choice 1 needs the stack attribute and leaves both
    // velocity combos disabled.
    EXPECT_FALSE(w->m_comboStackAttribute->isEnabled());
    EXPECT_FALSE(w->m_comboVelocityName->isEnabled());
    EXPECT_FALSE(w->m_comboVelocityAttribute->isEnabled());
    capture([&] { w->m_comboBackground->setCurrentIndex(1); });
    EXPECT_TRUE(w->m_comboStackAttribute->isEnabled());
    EXPECT_FALSE(w->m_comboVelocityName->isEnabled());
    EXPECT_FALSE(w->m_comboVelocityAttribute->isEnabled());
    capture([&] { w->m_comboBackground->setCurrentIndex(0); });

    // A display change redraws from the gathers held: nothing is read again.
    const auto inlineGather = w->m_inlineGather;
    capture([&] { w->m_display->m_wiggleOverlap->setText("3"); w->m_display->handleGeneric(); });
    // Compares the pointers, not the contents: a reread that produced equal traces in a new Gather
    // would still fail here.
    EXPECT_EQ(w->m_inlineGather, inlineGather);

    // Picks at dot size 40: drawn as 21, written back.
    w->m_chkPeakPicks->setChecked(true);
    // 40 is above the largest dot size, so 21 must appear both in the edit and in the renderable
    // that draws the squares.
    returnIn(w->m_leDotSize, "40");
    EXPECT_EQ(w->m_leDotSize->text(), "21");
    EXPECT_EQ(w->m_inlinePicks->m_size, 21);
    // 7 is odd and within the limit, so it stays as typed; the red pixel count at the end relies
    // on squares of 7 x 7 = 49 pixels.
    returnIn(w->m_leDotSize, "7");

    // A move over the inline section: one hub point at the selected inline and the crossline
    // under the cursor, shown back in the red labels.
    int heard = 0;
    QPointF point;
    // The lambda refers to the locals heard and point, while the messenger is a singleton that
    // outlives them. The connection must therefore be cut before this test returns.
    auto c = QObject::connect(Messenger::singleton(), &Messenger::ipc_mouseMove_XY, [&](double x, double y) {
        ++heard;
        point = QPointF(x, y);
    });
    // These fields stand in for a real cursor: inside the plot, at horizontal position 4, which on
    // an inline section is crossline 4.
    w->m_inlineMover->m_Outside = false;
    w->m_inlineMover->m_WorldX = 4;
    capture([&] { w->handle_inline_mouse_move(nullptr); });
    QObject::disconnect(c);
    // One, not two: showing the point in the window's own labels must not send it out again.
    EXPECT_EQ(heard, 1);
    EXPECT_DOUBLE_EQ(point.x(), g.worldX(2, 4));
    EXPECT_DOUBLE_EQ(point.y(), g.worldY(2, 4));
    EXPECT_EQ(w->m_labelMouseInline->text(), "<font color=red>2</font>");
    EXPECT_EQ(w->m_labelMouseCrossline->text(), "<font color=red>4</font>");

    // The picture: wiggles with red pick squares on the sections, coloured cells on the map.
    w->m_comboGridAttribute->setCurrentText("MaxAmplitude");
    capture([&] { w->handle_map_reload(); });
    w->m_tabs->setCurrentIndex(1);
    const QImage picture = showAndGrab(w.get(), "stack-manager");
    const QRect inlineRect = inside(w.get(), w->m_inlineSection->m_plot->m_painter);
    EXPECT_GT(pixelsOf(picture, inlineRect, QColor(0, 0, 0)), 200);
    // Three picks of 49 pixels would give 147 if none were covered or clipped; the floor asks for
    // two whole squares, 98.
    EXPECT_GE(pixelsOf(picture, inlineRect, QColor(255, 0, 0)), 2 * 49);
    EXPECT_GT(colouredPixels(picture, inside(w.get(), w->m_map->m_painter)), 500);
}

TEST(ImageStackManager, AStackThatLostItsStoreShowsEmptyPlots)
{
    Fixture f(true, false);
    // Removed before f.open(), so the reopened project meets a stack whose store is gone.
    std::filesystem::remove(f.project->stack_path("s1") + "/store.bin");
    auto w = stackWindow(f.open(), "s1");
    EXPECT_FALSE(w->m_stack);
    // Committing a line without a stack must be harmless and leave the gather null.
    returnIn(w->m_leInline, "2");
    EXPECT_FALSE(w->m_inlineGather);
    const QImage picture = showAndGrab(w.get(), "lost-stack");
    EXPECT_EQ(pixelsOf(picture, inside(w.get(), w->m_inlineSection->m_plot->m_painter), QColor(0, 0, 0)), 0);
}

TEST(ImageStackManager, AnalysisJobsGetTheTypedTexts)
{
    Fixture f(true, false);
    auto w = stackWindow(f.project, "s1");
    // Keeps counting through the whole test: no start after the cancelled dialogs, two after the
    // analyses, three after the picker.
    RecordingStarter starter;
    // Cancel writes nothing.
    std::filesystem::remove(QuandorAppData::singleton().m_quandorPath + "/execution.data");
    {
        // The driver gets its answers before the launch, because a modal dialog holds the
        // launching call until it is closed.
        ModalDriver driver;
        driver.press("Correlation and dip analysis", "Cancel");
        driver.press("Horizon picker", "Cancel");
        capture([&] {
            w->launch_corr_analysis();
            w->launch_auto_picker();
        });
        driver.finish();
    }
    EXPECT_TRUE(starter.starts().empty());
    // Deleting execution.data first keeps a request left by an earlier job from being found here.
    EXPECT_FALSE(lastJobRequest());

    struct Case {
        QString name;
        QString window;
    };
    // An empty name and the non-number x9 must both reach the job as typed: the dialog passes
    // texts on without parsing them.
    for (const Case& c : {Case{"", "21"}, Case{"first", "x9"}}) {
        ModalDriver driver;
        driver.press("Correlation and dip analysis", "OK", [&](QWidget* d) {
            setRow(d, "Analysis name", c.name);
            setRow(d, "Correlation window (samples)", c.window);
        });
        capture([&] { w->launch_corr_analysis(); });
        driver.finish();
        auto job = lastJobRequest();
        ASSERT_TRUE(job);
        // Max shift and radius are not touched above, so 3 and 2 are the dialog's own starting
        // values.
        const std::map<std::string, std::string> expected = {
            {"ClassName", "StackCorrAnalysis"}, {"Image_Name", "p"}, {"Stack_Name", "s1"}, {"QuandorPath", f.root},
            {"leAnalysisName", c.name.toStdString()}, {"leWindow", c.window.toStdString()}, {"leMaxShift", "3"},
            {"leRadius", "2"}};
        // The fallback "(none)" tells a missing key from an empty value, which matters for the
        // case with the empty analysis name.
        for (const auto& [k, v] : expected)
            EXPECT_EQ(job->value_get(k, "(none)"), v) << k;
    }
    EXPECT_EQ(starter.starts().size(), 2u);

    // No "_" in the stack's array names: an empty prefix list; untouched boxes send "0".
    ASSERT_TRUE(w->m_stack->array_unique_prefix().empty());
    {
        ModalDriver driver;
        driver.press("Horizon picker", "OK", [](QWidget* d) {
            auto* prefix = rowControl<ComboStringList>(d, "Select analysis prefix");
            // A failed ASSERT_TRUE leaves just this lambda, not the test; it guards the
            // dereference in the next line.
            ASSERT_TRUE(prefix);
            EXPECT_EQ(prefix->count(), 0);
        });
        capture([&] { w->launch_auto_picker(); });
        driver.finish();
    }
    auto job = lastJobRequest();
    ASSERT_TRUE(job);
    // No row is changed, so the numbers are the dialog's starting texts. cmbPrefix must be present
    // and empty, since a combo without entries has no current text.
    const std::map<std::string, std::string> expected = {
        {"ClassName", "ImageHorizonPicker"}, {"Image_Name", "p"}, {"Stack_Name", "s1"}, {"QuandorPath", f.root},
        {"cmbPrefix", ""}, {"lePatch", "2"}, {"leMinDipCorr", "0.5"}, {"leMinMax", "0.05"},
        {"chkPickPeaks", "0"}, {"chkPickTroughs", "0"}};
    for (const auto& [k, v] : expected)
        EXPECT_EQ(job->value_get(k, "(none)"), v) << k;
    EXPECT_EQ(starter.starts().size(), 3u);
}

TEST(ImageVelocityViewer, DepthSlicesLinesAndClicksFromOtherViewers)
{
    Fixture f(true, false);
    // Sample0 500, interval 10, 100 samples: a velocity volume of its own.
    const std::string segy = (f.dir / "deep.sgy").string();
    ImagingTest::writeSegy(segy, 100, velocityTraces(f.grid));
    // Bin (2, 3) left out, so that one bin holds no data.
    auto traces = velocityTraces(f.grid);
    traces.erase(std::remove_if(traces.begin(), traces.end(),
                                [](const auto& t) { return t.inlineNumber == 2 && t.crossline == 3; }),
                 traces.end());
    ImagingTest::writeSegy(segy, 100, traces);
    capture([&] { f.project->velocity_import_segy(segy, f.stackMap, "Depth", "deep", 500, 10, 1); });
    auto project = f.open();
    auto w = velocityWindow(project);
    // The depths below hold for this volume's geometry alone, so another selection ends the test.
    ASSERT_EQ(w->m_comboVelocity->currentText(), "deep");
    ASSERT_TRUE(w->m_velocity);
    w->m_comboAttribute->setCurrentText("Velocity");

    struct Case {
        const char* typed;
        int slice;
        const char* shown;
    };
    // Slice k lies at depth -500 + 10 * k, for k from 0 to 99. Typed -494 gives 0.6, rounds to
    // slice 1 and shows -490. Typed -520 gives -2 and is held at slice 0; 1234 gives 173.4 and is
    // held at slice 99, shown as -500 + 990 = 490.
    for (const Case c : {Case{"0", 50, "0"}, Case{"-500", 0, "-500"}, Case{"-520", 0, "-500"},
                         Case{"1234", 99, "490"}, Case{"-494", 1, "-490"}}) {
        returnIn(w->m_leDepth, c.typed);
        EXPECT_EQ(w->m_sliceIndex, c.slice) << c.typed;
        EXPECT_EQ(w->m_leDepth->text(), c.shown) << c.typed;
    }
    // Only the bins holding data are coloured; a slice keeps the window responsive.
    StallMeter meter;
    // Also moves the map from slice 1, left by the last case, to slice 50, which the picture below
    // then shows.
    EXPECT_LT(meter.measure([&] { returnIn(w->m_leDepth, "0"); }), 200);
    const QImage picture = showAndGrab(w.get(), "velocity-viewer");
    const Grid3D& g = *project->m_grid;
    // Scale and offset depend on the plot's size, so they are used after the window has been shown
    // and grabbed.
    const Viewport2D& v = *w->m_map->m_viewport;
    for (int il = 1; il <= 3; ++il)
        for (int xl = 1; xl <= 4; ++xl) {
            // World times scale plus offset gives a pixel in the painter; mapTo shifts it into the
            // window, whose coordinates the picture uses.
            const QPoint p = w->m_map->m_painter->mapTo(
                w.get(), QPoint(int(g.worldX(il, xl) * v.m_ScaleX + v.m_OffsetX),
                                int(g.worldY(il, xl) * v.m_ScaleY + v.m_OffsetY)));
            // Checks both directions: each bin with data has colour at its centre, and bin (2, 3)
            // has none. The 2 x 2 patch absorbs the truncation to whole pixels.
            EXPECT_EQ(colouredPixels(picture, QRect(p, QSize(2, 2))) > 0, !(il == 2 && xl == 3)) << il << " " << xl;
        }

    // A click on another viewer's map of the same project moves both lines.
    capture([&] { emit project->mouse_click_map(g.worldX(3, 2), g.worldY(3, 2)); });
    EXPECT_EQ(w->m_leInline->text(), "3");
    EXPECT_EQ(w->m_leCrossline->text(), "2");
    // The slices must follow as well as the edits, since they hold the line that is drawn.
    EXPECT_EQ(w->m_inlineSlice->m_inline, 3);
    EXPECT_EQ(w->m_crosslineSlice->m_crossline, 2);
    // One base renderable after the click: a redraw must replace the slice, not pile up another.
    EXPECT_EQ(w->m_inlinePlot->m_painter->m_ImageWrapper->m_Base.size(), 1u);
    returnIn(w->m_leInline, "x");
    EXPECT_EQ(w->m_leInline->text(), "0");
    EXPECT_EQ(w->m_inlineSlice->m_inline, 0);

    // Without a volume, clicks are ignored.
    Fixture bare(false, false);
    auto empty = velocityWindow(bare.project);
    EXPECT_FALSE(empty->m_velocity);
    capture([&] { emit bare.project->mouse_click_map(g.worldX(3, 2), g.worldY(3, 2)); });
    // Empty rather than "0": the click must not even write to the edits.
    EXPECT_TRUE(empty->m_leInline->text().isEmpty());
}

TEST(ImageVelocityViewer, AVolumeThatLostItsStoreIsNoVolume)
{
    Fixture f(true, false);
    // With v1 gone before the project is reopened, no volume is left to list, hence the count of 0
    // below.
    std::filesystem::remove(f.project->velocity_path("v1") + "/store.bin");
    // The list no longer holds it; a selection made before keeps the viewer empty.
    auto w = velocityWindow(f.open());
    EXPECT_EQ(w->m_comboVelocity->count(), 0);
    EXPECT_FALSE(w->m_velocity);
    returnIn(w->m_leDepth, "0");
    showAndGrab(w.get(), "lost-velocity");
    // Neither the committed depth nor showing the window may add a slice when there is no volume
    // to draw.
    EXPECT_TRUE(w->m_map->m_painter->m_ImageWrapper->m_Base.empty());
}
