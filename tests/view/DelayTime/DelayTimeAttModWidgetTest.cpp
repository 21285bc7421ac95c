// The delay-time attribute editor: its rows with and without a polygon, which fields each choice
// enables, the history it writes, the advice after each attribute, and Cancel.

#include "DelayTimeWorkbench.h"

#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeAttModWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Shared setup for the tests here: a workbench and its model "M", prepared before an attribute
// editor is made. The model stays null when the workbench did not build, so each test asserts it
// first and prints the build output. Edits go to this one model, so they add up through a test.
struct Editor {
    LineWorkbench w;
    std::shared_ptr<Model_DT> model;
    Editor()
    {
        if (!w.ok())
            return;
        capture([&] {
            model = w.f.merge->delayTime("M", false);
            interpolateBranches(model);
            // Gives both refractor elevations a known start, 50 and 0, so that later edits to a
            // constant can be told from it.
            model->geom_columnInit("Elevation_1", 50);
            model->geom_columnInit("Elevation_2", 0);
        });
    }
    // Stores a triangle as the temporary polygon of the merge. Call it before making the editor:
    // the widget's m_polygon is null when it was constructed without one.
    void polygon()
    {
        auto p = std::make_shared<Polygon>();
        p->add(-100, -100);
        p->add(1500, -100);
        p->add(700, 100);
        capture([&] { w.f.merge->polygon_temp_put(p); });
    }
};

// The label texts of column 0, row by row.
QStringList rowLabels(DelayTimeAttModWidget& editor)
{
    auto* grid = editor.findChild<QGridLayout*>();
    QStringList labels;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QLayoutItem* item = grid->itemAtPosition(r, 0);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        labels << (label ? label->text() : QString());
    }
    return labels;
}

} // namespace

// Checks the layout first without and then with a polygon, then the fields that each pair of
// operation and constraint enables.
TEST(DelayTimeAttModWidget, RowsAndEnabledFields)
{
    Editor e;
    ASSERT_TRUE(e.model) << e.w.f.built.out;
    {
        DelayTimeAttModWidget editor(e.w.f.merge, e.model);
        EXPECT_FALSE(editor.m_polygon);
        // Row 2 carries no label text, hence the empty third entry. With a polygon, its row takes
        // position 3 and "Constraint operation" moves from 3 to 4.
        EXPECT_EQ(rowLabels(editor).mid(0, 5), QStringList({"Attribute", "Branch", "", "Constraint operation",
                                                            "Constraint column"}));
        EXPECT_EQ(editor.m_branch->count(), 2);
        EXPECT_EQ(editor.m_branch->itemText(1), "Branch 2");
    }
    e.polygon();
    DelayTimeAttModWidget editor(e.w.f.merge, e.model);
    ASSERT_TRUE(editor.m_polygon);
    EXPECT_EQ(rowLabels(editor)[3], "Polygon");
    EXPECT_EQ(rowLabels(editor)[4], "Constraint operation");

    struct Case {
        int operation, constraint;
        bool constant, radius, clip, percent, constraintFields;
    };
    // Operation 0 opens the radius, 1 both clip limits, 2 the clip percent and 3 the constant. The
    // constraint fields follow the other combo alone: 0 disables them, 1 and 2 enable them.
    for (const auto& k : std::vector<Case>{{0, 0, false, true, false, false, false},
                                           {1, 1, false, false, true, false, true},
                                           {2, 2, false, false, false, true, true},
                                           {3, 0, true, false, false, false, false}}) {
        editor.m_operation->setCurrentIndex(k.operation);
        editor.m_constraintOperation->setCurrentIndex(k.constraint);
        editor.updateWidgets();
        EXPECT_EQ(editor.m_constant->isEnabled(), k.constant) << k.operation;
        EXPECT_EQ(editor.m_radius->isEnabled(), k.radius) << k.operation;
        EXPECT_EQ(editor.m_clipMin->isEnabled(), k.clip) << k.operation;
        EXPECT_EQ(editor.m_clipMax->isEnabled(), k.clip) << k.operation;
        EXPECT_EQ(editor.m_clipPercent->isEnabled(), k.percent) << k.operation;
        EXPECT_EQ(editor.m_constraintMin->isEnabled(), k.constraintFields) << k.operation;
        EXPECT_EQ(editor.m_constraintColumn->isEnabled(), k.constraintFields) << k.operation;
        EXPECT_TRUE(editor.m_polygon->isEnabled());
    }
}

// Runs three edits in turn on one model, comparing the history entries each adds and answering the
// box that follows, then a fourth edit that is judged by the saved files.
TEST(DelayTimeAttModWidget, HistoryAndAdvice)
{
    Editor e;
    ASSERT_TRUE(e.model) << e.w.f.built.out;
    e.polygon();
    // The integers are combo indices from zero, so attribute 0 with branch 1 is Velocity_2.
    // Polygon 0 and constraint 0 add no history line; polygon 1 is inside and 2 outside.
    struct Case {
        const char* name;
        int attribute, branch, polygon, constraint, operation;
        QString percent;
        std::vector<std::string> lines;
        QString advice, answer;
    };
    const std::vector<Case> cases = {
        {"smooth velocity 2, constraint ignored", 0, 1, 1, 1, 0, "10",
         {"Modify attribute Velocity_2", "Modify inside polygon", "Constraint: Elevation between 1.000000 and 1000.000000",
          "Smoothing radius 1000.000000"},
         "Suggestion - run delay time analysis", "OK"},
        {"clip percent of delay time, unreadable", 1, 0, 0, 0, 2, "abc",
         {"Modify attribute DelayTime_1", "Clip range, 5.000000 percent variation from mean"},
         "Suggestion - run velocity analysis", "OK"},
        {"elevation 1 asks", 2, 0, 2, 0, 3, "10", {"Modify attribute Elevation_1", "Modify outside polygon",
                                                    "Set to constant 0.000000"},
         "Recompute weathering velocity?", "No"},
    };
    for (const auto& k : cases) {
        DelayTimeAttModWidget editor(e.w.f.merge, e.model);
        editor.m_attribute->setCurrentIndex(k.attribute);
        editor.m_branch->setCurrentIndex(k.branch);
        editor.m_polygon->setCurrentIndex(k.polygon);
        editor.m_constraintOperation->setCurrentIndex(k.constraint);
        editor.m_constraintColumn->tryToSelect("Elevation");
        editor.m_operation->setCurrentIndex(k.operation);
        editor.m_clipPercent->setText(k.percent);
        // Taken anew for each case because the history keeps growing on the shared model.
        const size_t before = e.model->m_history.size();
        ModalDriver driver;
        // The answer is registered before the operation runs, since the box opens during that
        // call.
        driver.press(k.advice, k.answer);
        capture([&] { editor.performOperation(); });
        driver.finish();
        const auto& h = e.model->m_history;
        // An edit adds a blank entry, a second entry whose text is not compared, and then the
        // expected lines. The first case has four lines and so adds six entries.
        ASSERT_EQ(h.size(), before + 2 + k.lines.size()) << k.name;
        EXPECT_EQ(h[before], " ") << k.name;
        EXPECT_EQ(std::vector<std::string>(h.begin() + long(before) + 2, h.end()), k.lines) << k.name;
        // Saved with its last line.
        EXPECT_NE(readFile(e.w.modelPath() + "/History.txt").find(k.lines.back()), std::string::npos) << k.name;
        // The unreadable percent falls back to 5, both in the history line and in the field
        // itself.
        if (k.percent == "abc") {
            EXPECT_EQ(editor.m_clipPercent->text(), "5");
        }
    }

    // Branch 2 elevation: no question, every elevation column saved.
    DelayTimeAttModWidget editor(e.w.f.merge, e.model);
    // Attribute 2 with branch index 1 selects Elevation_2. No driver is set up here because no box
    // is expected.
    editor.m_attribute->setCurrentIndex(2);
    editor.m_branch->setCurrentIndex(1);
    editor.m_operation->setCurrentIndex(3);
    editor.m_constant->setText("-500");
    const auto before = e.w.snapshot();
    capture([&] { editor.performOperation(); });
    const auto after = e.w.snapshot();
    int changedElevation = 0;
    // Counts elevation files that are new or whose bytes differ; a file that disappeared would not
    // be counted. At least two must change although only one attribute was edited.
    for (const auto& [name, bytes] : after)
        if (name.find("Elevation_") != std::string::npos && (!before.count(name) || before.at(name) != bytes))
            ++changedElevation;
    EXPECT_GE(changedElevation, 2);
}

// Opens the editor through the bar's own slot and cancels it: the files stay byte for byte the
// same and no reload is signalled.
TEST(DelayTimeAttModWidget, CancelInTheBarChangesNothing)
{
    Editor e;
    ASSERT_TRUE(e.model) << e.w.f.built.out;
    std::unique_ptr<DelayTimeAnalysisWidgets> bar;
    capture([&] { bar = std::make_unique<DelayTimeAnalysisWidgets>(e.w.f.merge, e.model); });
    // Taken after the bar is built, so that anything its construction writes is not mistaken for
    // an effect of the dialog.
    const auto before = e.w.snapshot();
    QSignalSpy reloads(bar.get(), &DelayTimeAnalysisWidgets::reloadAll);
    ModalDriver driver;
    driver.press("Modify attribute", "Cancel");
    capture([&] { bar->menu_Analysis_Modify(); });
    driver.finish();
    EXPECT_EQ(e.w.snapshot(), before);
    EXPECT_EQ(reloads.count(), 0);
}
