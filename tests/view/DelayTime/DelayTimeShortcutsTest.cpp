// The model shortcuts of the delay-time command bar: the numbers their dialogs read, what each
// saves and records, and the refusals.

#include "DelayTimeWorkbench.h"

#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Tables/Table.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The set-up function is handed to the base workbench, so a test starts from refractor columns
// that are already solved and saved. No Elevation_1 is made here, and one test below relies on its
// absence.
struct Bar : BarWorkbench {
    Bar()
        : BarWorkbench([](Model_DT& m) {
              // The branch's delay times and velocities on every shot and station, saved, as an
              // analysis had solved them from picks (each row resting on a dozen).
              m.m_branch->interpolate(m.m_shotTable);
              m.m_branch->interpolate(m.m_stationTable);
              for (const auto& t : {m.m_shotTable, m.m_stationTable})
                  t->column_cleardouble("Count_1", 12);
              for (const char* c : {"DelayTime_1", "Velocity_1", "DelayTime_2", "Velocity_2", "Count_1"})
                  m.geom_columnSave(c);
          })
    {
    }
    // The names of the model's files that differ from the snapshot.
    std::set<std::string> changedSince(const std::map<std::string, std::string>& before) const
    {
        // The walk goes over the files present now, so a new file and one with other bytes are
        // both reported, while a file removed since the snapshot is not.
        std::set<std::string> changed;
        for (const auto& [name, bytes] : w.snapshot()) {
            auto it = before.find(name);
            if (it == before.end() || it->second != bytes)
                changed.insert(name);
        }
        return changed;
    }
};

// A part of a name is enough, so callers can give a bare column name such as "Velocity_0" without
// its folder or ending.
bool anyContains(const std::set<std::string>& names, const std::string& part)
{
    for (const auto& n : names)
        if (n.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Both entries run in turn on one model, so the second starts from what the first left. The
// snapshot and the history length are therefore taken again for each case.
TEST(DelayTimeShortcuts, WeatheringVelocityShortcutsClampSaveAndRecord)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    struct Case {
        const char* name;
        // A pointer to member lets one loop drive both menu entries through the same checks.
        void (DelayTimeAnalysisWidgets::*slot)();
        QString typed;
        std::string firstLine, valueLine;
    };
    // Both typed values lie outside what the entry accepts, and the history must show the limit
    // used instead: 50 becomes 100, and 95 percent becomes 90.
    const std::vector<Case> cases = {
        {"V0 typed 50", &DelayTimeAnalysisWidgets::menu_Model_AssignV0, "50", "Model generation:",
         " - V0 =  100.000000"},
        {"percent typed 95", &DelayTimeAnalysisWidgets::menu_Model_AssignPercentV1, "95", "Model generation:",
         " - V0 = Percent of V1, percent = 90.000000"},
    };
    for (const auto& k : cases) {
        const auto before = b.w.snapshot();
        const size_t history = b.model->m_history.size();
        // A spy counts only signals emitted after it is made, so it has to stand before the slot
        // runs.
        QSignalSpy reloads(b.bar.get(), &DelayTimeAnalysisWidgets::reloadAll);
        ModalDriver driver;
        QLineEdit* edit = nullptr;
        // The answer is armed before the slot is called, because the slot does not return until
        // its modal dialog is closed.
        driver.expect("Set weathering velocity", [&](QWidget* dialog) {
            edit = dialog->findChildren<QLineEdit*>()[0];
            edit->setText(k.typed);
            ModalDriver::clickButton(dialog, "OK");
        });
        // The brackets are needed because a call binds tighter than ->*, and get() because the
        // standard smart pointers have no ->* of their own.
        const Captured c = capture([&] { (b.bar.get()->*k.slot)(); });
        driver.finish();
        EXPECT_EQ(reloads.count(), 1) << k.name;
        const auto changed = b.changedSince(before);
        EXPECT_TRUE(anyContains(changed, "Velocity_0")) << k.name;
        EXPECT_TRUE(anyContains(changed, "Elevation_1")) << k.name;
        EXPECT_TRUE(anyContains(changed, "History.txt")) << k.name;
        // The old length is the index of the first line added. Stopping here when fewer than five
        // were added keeps the indexed reads below inside the list: a blank at +0, the heading at
        // +2 and the value at +3.
        ASSERT_GE(b.model->m_history.size(), history + 5) << k.name;
        EXPECT_EQ(b.model->m_history[history], " ") << k.name;
        EXPECT_EQ(b.model->m_history[history + 2], k.firstLine) << k.name;
        EXPECT_EQ(b.model->m_history[history + 3], k.valueLine) << k.name;
    }
}

// The constant is held between 20 and 10000 below the lowest surface elevation. With a lowest
// surface of 100, typing 90 gives 80 and typing -10400 gives -9900.
TEST(DelayTimeShortcuts, ConstantRefractorElevationLimits)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const auto surface = b.model->geom_columnRange("Elevation");
    ASSERT_TRUE(surface->m_valid);
    const double lowest = surface->m_min;
    struct Case {
        QString typed;
        double used;
    };
    // QString::number keeps six significant digits by default, so the typed text may be rounded.
    // The expected values are computed from the lowest surface itself, which the rounding does not
    // touch.
    for (const auto& k : std::vector<Case>{{"", lowest - 200}, {QString::number(lowest - 10), lowest - 20},
                                           {QString::number(lowest - 10500), lowest - 10000}}) {
        QString shown;
        const size_t history = b.model->m_history.size();
        ModalDriver driver;
        driver.expect("Set refractor surface elevation to a constant", [&](QWidget* dialog) {
            QLineEdit* edit = dialog->findChildren<QLineEdit*>()[0];
            // The offered text is read before anything is typed over it. An empty case leaves it
            // as it is, so the default of 200 below the lowest surface is what gets used.
            shown = edit->text();
            if (!k.typed.isEmpty())
                edit->setText(k.typed);
            ModalDriver::clickButton(dialog, "OK");
        });
        capture([&] { b.bar->menu_Model_AssignConstantZ1(); });
        driver.finish();
        if (k.typed.isEmpty()) {
            char text[64];
            std::snprintf(text, sizeof(text), "%f", lowest - 200);
            EXPECT_EQ(shown.toStdString(), text);
        }
        char line[128];
        std::snprintf(line, sizeof(line), "Model created - set refactor elevation to constant %f", k.used);
        // Without a new line, back() would be one recorded before this turn.
        ASSERT_GT(b.model->m_history.size(), history);
        EXPECT_EQ(b.model->m_history.back(), line);
    }
}

TEST(DelayTimeShortcuts, LinearDepthMapping)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // Surface 1000 everywhere, first-refractor depths 100..300, one row at 150.
    capture([&] {
        b.model->geom_columnInit("Velocity_0", 800);
        b.model->geom_columnInit("Elevation", 1000);
        // Rows not set singly below lie at depth 1000 - 800 = 200, inside 100..300, so they do not
        // move either end of the range.
        b.model->geom_columnInit("Elevation_1", 800);
    });
    auto shots = b.model->m_shotTable;
    const auto e1 = static_cast<uint64_t>(shots->column_index("Elevation_1", DataType::Float64));
    // Depth is surface minus refractor elevation: 1000 - 900 = 100, 1000 - 700 = 300 and 1000 -
    // 850 = 150. The first two rows set the ends of the range.
    shots->putDouble(0, e1, 900);
    shots->putDouble(1, e1, 700);
    shots->putDouble(2, e1, 850);

    // Current 100..300 mapped onto 200..600: alpha 2, beta 0.
    ModalDriver driver;
    // This dialog is found by the same title as those of the weathering velocity entries. Its two
    // fields first show the current range, smallest depth first, and then take the wanted one.
    driver.expect("Set weathering velocity", [&](QWidget* dialog) {
        auto edits = dialog->findChildren<QLineEdit*>();
        EXPECT_EQ(edits[0]->text(), "100");
        EXPECT_EQ(edits[1]->text(), "300");
        edits[0]->setText("200");
        edits[1]->setText("600");
        ModalDriver::clickButton(dialog, "OK");
    });
    QSignalSpy reloads(b.bar.get(), &DelayTimeAnalysisWidgets::reloadAll);
    capture([&] { b.bar->menu_Model_LinearDepthScale(); });
    driver.finish();
    EXPECT_EQ(reloads.count(), 1);
    ASSERT_GE(b.model->m_history.size(), 4u);
    const auto& h = b.model->m_history;
    // Alpha is the ratio of the ranges, (600 - 200) / (300 - 100) = 2, and beta the offset left
    // over, 200 - 2 * 100 = 0. They are read from the end of the history, as its last two lines.
    EXPECT_EQ(h[h.size() - 2], " - Alpha =  2.000000");
    EXPECT_EQ(h[h.size() - 1], " - Beta =  0.000000");

    // Equal current depths are refused.
    capture([&] { b.model->geom_columnInit("Elevation_1", 800); });
    // Every depth is now 1000 - 800 = 200, so the range has no width and the ratio would divide by
    // zero. An unchanged history length shows that the refused mapping recorded nothing.
    const size_t history = b.model->m_history.size();
    ModalDriver refusal;
    refusal.press("Current depth range is empty", "OK");
    capture([&] { b.bar->menu_Model_LinearDepthScale(); });
    refusal.finish();
    EXPECT_EQ(b.model->m_history.size(), history);
}

TEST(DelayTimeShortcuts, FirstRefractorEditsNeedItsElevationAndCancelChangesNothing)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // The refusals below are met only while this column is missing, so its absence is checked
    // first.
    ASSERT_FALSE(b.model->geom_columnExists("Elevation_1"));
    for (auto slot : {&DelayTimeAnalysisWidgets::menu_Model_CompressZ1, &DelayTimeAnalysisWidgets::menu_Model_ShiftZ1,
                      &DelayTimeAnalysisWidgets::menu_Model_RecomputeV0}) {
        QSignalSpy reloads(b.bar.get(), &DelayTimeAnalysisWidgets::reloadAll);
        ModalDriver driver;
        driver.press("Refractor elevation not yet computed", "OK");
        capture([&] { (b.bar.get()->*slot)(); });
        driver.finish();
        EXPECT_EQ(reloads.count(), 0);
    }

    capture([&] { b.model->geom_columnInit("Elevation_1", 50); });
    // Taken after the column is made, so that making it does not count as a change by the
    // cancelled shift.
    const auto before = b.w.snapshot();
    const size_t history = b.model->m_history.size();
    QSignalSpy reloads(b.bar.get(), &DelayTimeAnalysisWidgets::reloadAll);
    ModalDriver driver;
    driver.press("Shift amount", "Cancel");
    capture([&] { b.bar->menu_Model_ShiftZ1(); });
    driver.finish();
    EXPECT_EQ(b.w.snapshot(), before);
    EXPECT_EQ(b.model->m_history.size(), history);
    EXPECT_EQ(reloads.count(), 0);
}

// Shots and stations without a refractor velocity (the no-value marker, and the value one step
// below it that single precision makes of it) are left out of the range the velocity dialogs
// show: the dialog shows the solved velocities' minimum, never -9999.
TEST(DelayTimeShortcuts, VelocityRangeLeavesOutRowsWithoutAVelocity)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    auto& shots = *b.model->m_shotTable;
    const auto c = static_cast<size_t>(shots.column_index("Velocity_1", DataType::Float64));
    // Two rows are about to lose their velocity, and at least one more has to remain.
    ASSERT_GE(shots.row_count(), 3u);
    shots.putDouble(0, c, -9999.0);
    // At this size neighbouring floats lie about 0.001 apart, so the value is near -9999.001 and a
    // plain comparison with -9999 would miss it.
    shots.putDouble(1, c, static_cast<double>(std::nextafter(-9999.0f, -1e9f)));
    // The solved ones, counted independently of the dialog.
    double low = 1e30, high = -1e30;
    // Both tables are walked because the range shown covers shots and stations together. The test
    // for a positive value drops both kinds of marker.
    for (const auto& t : {b.model->m_shotTable, b.model->m_stationTable}) {
        const auto k = static_cast<size_t>(t->column_index("Velocity_1", DataType::Float64));
        for (size_t r = 0; r < t->row_count(); ++r) {
            const double v = t->getDouble(r, k);
            if (v > 0) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    ASSERT_GT(low, 0);
    QStringList shown;
    ModalDriver driver;
    driver.expect("Set weathering velocity", [&](QWidget* dialog) {
        // The texts are copied while the dialog is open, since its labels are not to be relied on
        // once it has closed.
        for (auto* label : dialog->findChildren<QLabel*>())
            shown << label->text();
        showAndGrab(dialog, "WeatheringVelocityRange");
        ModalDriver::clickButton(dialog, "Cancel");
    });
    capture([&] { b.bar->menu_Model_AssignV0(); });
    driver.finish();
    // The list is searched for whole entries, so the caption and each number must be the full text
    // of a label.
    const int at = shown.indexOf("Minimum refractor velocity");
    ASSERT_GE(at, 0) << shown.join("|").toStdString();
    EXPECT_TRUE(shown.contains(QString::asprintf("%f", low))) << shown.join("|").toStdString();
    EXPECT_TRUE(shown.contains(QString::asprintf("%f", high))) << shown.join("|").toStdString();
    // Here a part of a text is enough, which also catches the second marker, printed with its
    // decimals.
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains("-9999")) << text.toStdString();
}
