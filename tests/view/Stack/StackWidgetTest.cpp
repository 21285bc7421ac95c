// The stack horizon picking window on a merge of the test's own: a flat peak reflector seeded with
// hot keys over the sections, kills, the edits of the picking parameters and the horizon controls.

#include "StackViewFixture.h"

#include "Graphics/PR_Wiggles.h"
#include "Graphics/PR_Wiggles_PickEntry.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Shared/ColorPicker.h"
#include "Stack/Horizon_Old.h"
#include "Stack/StackWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace StackViewTest;
namespace fs = std::filesystem;

namespace {

// 30 × 30 nodes, 200 samples at 4 ms, one flat peak at 400 ms (a bell without side lobes, so no
// trough anywhere), and noise in the corner ix, iy < 4.
StackSpec reflector()
{
    StackSpec s;
    s.name = "Stack";
    s.nx = 30;
    s.ny = 30;
    s.samples = 200;
    s.sample = [](const std::string&, int ix, int iy, int k) {
        // The noise is a sine of the indices, so each run gets the same values, and its amplitude
        // of 0.8 stays below the reflector's peak of 1.
        if (ix < 4 && iy < 4)
            return float(std::sin(12.9898 * (ix * 31 + iy * 17 + k) * 1.7) * 0.8);
        // Sample 100 at 4 ms is 400 ms. The bell falls from 1 to about 0.37 four samples away and
        // never goes below zero.
        const double a = (k - 100) / 4.0;
        return float(std::exp(-a * a));
    };
    return {s};
}

// The merge is declared before the window, so the stack is on disk when the window opens and the
// window is destroyed before the merge it uses.
struct Picking {
    StackMerge m{{reflector()}};
    std::unique_ptr<StackWidget> w;
    std::string folder;
    Picking()
    {
        capture([&] { w = std::make_unique<StackWidget>(m.merge, "Stack"); });
        show(w.get());
        folder = m.merge->path_sub("Stacks") + "/Stack";
    }
    // Answers the name dialog the way a user would. The driver expects the dialog each time, so
    // names that end up ignored are still typed and confirmed first.
    void addHorizon(const QString& name)
    {
        ModalDriver driver;
        driver.expect("New horizon", [name](QWidget* d) {
            auto* edit = d->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setText(name);
            ModalDriver::clickButton(d, "OK");
        });
        capture([&] { w->handleAddHorizon(); });
        driver.finish();
    }
    // Lets the plots paint, so that their cached images are clean.
    void settle()
    {
        // Call this before the action under test; otherwise a flag left by an earlier step would
        // look like a redraw.
        w->m_inlinePlot->m_painter->repaint();
        w->m_crosslinePlot->m_painter->repaint();
        QApplication::processEvents();
    }
    bool dirty(Painter_CompositeWidget* plot) { return plot->m_painter->m_ImageWrapper->m_Dirty; }
    // Counts the nodes whose time is not -9999, the value of a node without a pick. An active
    // horizon must exist, as it is dereferenced unchecked.
    int picked()
    {
        int n = 0;
        for (int ix = 0; ix < 30; ++ix)
            for (int iy = 0; iy < 30; ++iy)
                n += w->m_activeHorizon->m_time->get(ix, iy) != -9999.0f;
        return n;
    }
};

} // namespace

TEST(StackHorizonPicking, SeedOnTheReflectorFillsTheSmallSquareAndDrawsTheMarks)
{
    Picking p;
    StackWidget& w = *p.w;
    ASSERT_TRUE(w.m_stack);
    EXPECT_EQ(w.m_versionName, "Stack");
    // Nodes run from 0 to 29, so the centre falls between 14 and 15; the lower one is expected.
    EXPECT_EQ(w.m_ix, 14) << "the centre node before the first click";
    EXPECT_EQ(w.m_iy, 14);
    EXPECT_FALSE(w.m_activeHorizon);
    p.addHorizon("H1");
    ASSERT_TRUE(w.m_activeHorizon);
    EXPECT_EQ(w.m_comboHorizon->currentText(), "H1");

    clickAt(w.m_map, 1000 + 10 * 15.2, 2000 + 10 * 9.8);
    EXPECT_EQ(w.m_ix, 15);
    EXPECT_EQ(w.m_iy, 10);
    // Read before the seed, so that the later comparison shows the key press itself wrote the
    // grids.
    const std::string grids = readFile(p.folder + "/grids.data");
    StallMeter meter;
    // "S" over trace 12 of the inline section at 398 ms: the small radius (5) around (15, 12).
    const qint64 stall = meter.measure([&] { keyAt(w.m_inlinePlot, 12, 398, 'S'); });
    EXPECT_LT(stall, 200);
    for (int ix = 0; ix < 30; ++ix)
        for (int iy = 0; iy < 30; ++iy) {
            const float t = w.m_activeHorizon->m_time->get(ix, iy);
            // The square is centred on the trace under the cursor, iy 12, not on the clicked iy
            // 10. It covers ix 10 to 20 and iy 7 to 17, which is 11 x 11 = 121 nodes; every other
            // node must stay unpicked.
            if (std::abs(ix - 15) <= 5 && std::abs(iy - 12) <= 5)
                ASSERT_NEAR(t, 400, 2) << ix << " " << iy;
            else
                ASSERT_EQ(t, -9999) << ix << " " << iy;
        }
    EXPECT_NE(readFile(p.folder + "/grids.data"), grids) << "the horizon grids are written";

    const QImage picture = showAndGrab(&w, "seeded");
    // The crossline section lies at iy 10, inside the picked 7 to 17, so it must show marks too,
    // here at its trace 15.
    for (Painter_CompositeWidget* plot : {w.m_inlinePlot, w.m_crosslinePlot}) {
        const QRect r = inWindow(&w, plot);
        // Marks of size 9 at 400 ms on the picked traces.
        const QPoint at = r.topLeft() + pixel(plot, plot == w.m_inlinePlot ? 12 : 15, 400);
        EXPECT_GT(countColour(picture, QRect(at.x() - 4, at.y() - 4, 9, 9), QColor(255, 0, 0)), 20);
        // The rectangle runs from 30 pixels below the mark to the bottom of the plot, so a pick
        // drawn at a much later time would put red into it.
        EXPECT_EQ(countColour(picture, QRect(r.left(), at.y() + 30, r.width(), r.height() - (at.y() + 30 - r.top())),
                              QColor(255, 0, 0)),
                  0)
            << "nothing far from 400 ms";
    }
}

// One window goes through all the steps, so each check starts from the picks, parameters and node
// left by the one before.
TEST(StackHorizonPicking, KeysEditsAndCursorPositions)
{
    Picking p;
    StackWidget& w = *p.w;
    p.addHorizon("H1");
    clickAt(w.m_map, 1000 + 10 * 15, 2000 + 10 * 10);

    // Clamped parameters go to the stack and back into the edits.
    w.m_maxShift->setText("3");
    // 200 is above the accepted range and has to come back as 101, both in the stack and in the
    // edit. The edits are taken over when the seed key is pressed.
    w.m_correlationWindow->setText("200");
    keyAt(w.m_inlinePlot, 12, 400, 'S');
    EXPECT_EQ(w.m_stack->m_maxLag, 3);
    EXPECT_EQ(w.m_stack->m_correlationWindow, 101);
    EXPECT_EQ(w.m_maxShift->text(), "3");
    EXPECT_EQ(w.m_correlationWindow->text(), "101");
    // Values within range replace the clamped ones and the same seed is repeated; its 121 picks
    // are what the kills below work on.
    w.m_maxShift->setText("4");
    w.m_correlationWindow->setText("17");
    keyAt(w.m_inlinePlot, 12, 400, 'S');
    EXPECT_EQ(p.picked(), 121);

    // The cursor's crossline rounds to the nearest trace.
    for (auto [x, iy] : {std::pair{17.4, 17}, {17.6, 18}}) {
        // Done by hand instead of with keyAt, because the printed text is needed to see which
        // trace was hit: 17.4 gives 17 and 17.6 gives 18.
        auto out = capture([&] {
            move(w.m_inlinePlot->m_painter, pixel(w.m_inlinePlot, x, 400));
            QTest::keyClick(w.m_inlinePlot->m_painter, Qt::Key_Z);
        });
        EXPECT_TRUE(out.printed("StackWidget::handleKey Kill picks - small radius ix 15 iy " + std::to_string(iy)))
            << out.out;
    }
    // Beside the section: false, no kill.
    p.settle();
    // The kills above have already removed some picks, so the current times are recorded in ix *
    // 30 + iy order instead of assuming a full square.
    std::vector<float> before;
    for (int ix = 0; ix < 30; ++ix)
        for (int iy = 0; iy < 30; ++iy)
            before.push_back(w.m_activeHorizon->m_time->get(ix, iy));
    // -1 and 30 are the first indices outside 0 to 29 on either side.
    EXPECT_FALSE(w.handleKey(15, -1, 400, 'Z'));
    EXPECT_FALSE(w.handleKey(15, 30, 400, 'Z'));
    keyAt(w.m_inlinePlot, -1.6, 400, 'Z');
    for (int ix = 0; ix < 30; ++ix)
        for (int iy = 0; iy < 30; ++iy)
            ASSERT_EQ(w.m_activeHorizon->m_time->get(ix, iy), before[size_t(ix * 30 + iy)]);
    EXPECT_FALSE(p.dirty(w.m_inlinePlot)) << "nothing redrawn";

    // A trough seed on a stack of peaks finds nothing and redraws nothing.
    w.m_comboPickEvent->setCurrentIndex(1);
    EXPECT_EQ(w.m_activeHorizon->m_event, PickEvent::Trough);
    p.settle();
    // Starts as true, so the false expected below can only come from the call.
    bool ok = true;
    capture([&] { ok = w.handleKey(20, 20, 400, 'S'); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(p.dirty(w.m_inlinePlot));
    EXPECT_FALSE(p.dirty(w.m_crosslinePlot));

    // Left arrow at the first inline keeps it.
    clickAt(w.m_map, 1000, 2000 + 10 * 10);
    EXPECT_EQ(w.m_ix, 0);
    keyAt(w.m_inlinePlot, 5, 400, Qt::Key_Left);
    EXPECT_EQ(w.m_ix, 0);
    ASSERT_TRUE(w.m_inline);
    // The plot under the cursor decides which index moves: over the inline plot the arrows step
    // ix, over the crossline plot they step iy, here from 10 to 9.
    keyAt(w.m_inlinePlot, 5, 400, Qt::Key_Right);
    EXPECT_EQ(w.m_ix, 1);
    keyAt(w.m_crosslinePlot, 5, 400, Qt::Key_Left);
    EXPECT_EQ(w.m_iy, 9);
}

TEST(StackHorizonPicking, AKillWithoutASeedIsNotStored)
{
    Picking p;
    p.addHorizon("H1");
    clickAt(p.w->m_map, 1000 + 10 * 15, 2000 + 10 * 10);
    keyAt(p.w->m_inlinePlot, 12, 400, 'S');
    const std::string grids = readFile(p.folder + "/grids.data");
    // Without this, two missing or empty files would compare equal at the end and prove nothing.
    ASSERT_FALSE(grids.empty());
    keyAt(p.w->m_inlinePlot, 12, 400, 'Z');
    EXPECT_LT(p.picked(), 121) << "killed in memory";
    // Destroying the window is the last chance for it to save; the stored grids must still be
    // those of the seed.
    p.w.reset();
    EXPECT_EQ(readFile(p.folder + "/grids.data"), grids);
}

// Names are compared with case, so "H1" and "h1" are two horizons, while adding "H1" again leaves
// the list unchanged.
TEST(StackHorizonPicking, HorizonsByExactNameEachInItsColour)
{
    Picking p;
    StackWidget& w = *p.w;
    p.addHorizon("H1");
    p.addHorizon("H1");
    EXPECT_EQ(w.m_stack->horizon_list(), (std::vector<std::string>{"H1"}));
    EXPECT_EQ(w.m_activeHorizonName, "H1");
    p.addHorizon("h1");
    EXPECT_EQ(w.m_stack->horizon_list(), (std::vector<std::string>{"H1", "h1"}));
    EXPECT_EQ(w.m_activeHorizonName, "h1");
    EXPECT_EQ(w.m_comboHorizon->currentText(), "h1");
    p.addHorizon("x");
    EXPECT_EQ(w.m_stack->horizon_list().size(), 2u) << "a one-character name does nothing";

    // A colour change is stored and redrawn on both sections; a pick-event change is only stored.
    p.settle();
    std::string horizons = readFile(p.folder + "/horizons.data");
    // The colour is set directly and the signal emitted by hand, which takes the path of a user's
    // choice without opening a colour dialog. It applies to the active horizon, "h1".
    w.m_colorPicker->m_color = QColor(0, 160, 0);
    capture([&] { emit w.m_colorPicker->colorChanged(); });
    EXPECT_NE(readFile(p.folder + "/horizons.data"), horizons);
    EXPECT_TRUE(p.dirty(w.m_inlinePlot));
    EXPECT_TRUE(p.dirty(w.m_crosslinePlot));
    // The colour change left both plots dirty and rewrote the file, so flags and file text are
    // taken afresh before the pick event is changed.
    p.settle();
    horizons = readFile(p.folder + "/horizons.data");
    w.m_comboPickEvent->setCurrentIndex(2);
    EXPECT_NE(readFile(p.folder + "/horizons.data"), horizons);
    EXPECT_FALSE(p.dirty(w.m_inlinePlot));

    // Every horizon is drawn, each in its colour, as marks of size 9.
    const auto& entries = w.m_inlineWiggles->m_pickEntries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->m_column, "H1");
    // "H1" keeps its red, which shows that the new colour reached the active horizon alone.
    EXPECT_EQ(entries[0]->m_color, QColor(255, 0, 0));
    EXPECT_EQ(entries[1]->m_column, "h1");
    EXPECT_EQ(entries[1]->m_color, QColor(0, 160, 0));
    EXPECT_EQ(entries[1]->m_size, 9);
    EXPECT_EQ(w.m_crosslineWiggles->m_pickEntries.size(), 2u);
}

// The window is asked for a stack the merge does not have, and each handler has to cope with the
// null stack.
TEST(StackHorizonPicking, AMergeWithoutStacksPicksNothing)
{
    StackMerge m({});
    std::unique_ptr<StackWidget> w;
    capture([&] { w = std::make_unique<StackWidget>(m.merge, "Stack"); });
    show(w.get());
    EXPECT_FALSE(w->m_stack);
    EXPECT_EQ(w->m_comboVersion->count(), 0);
    EXPECT_EQ(w->m_comboHorizon->count(), 0);
    EXPECT_FALSE(w->handleKey(0, 0, 0, 'S'));
    // No driver is waiting here, so a modal name dialog would block the test; the handler has to
    // return without opening one.
    capture([&] { w->handleAddHorizon(); });
    EXPECT_EQ(w->m_inlinePlot->m_painter->m_ImageWrapper->m_Base.size(), 0u);
}
