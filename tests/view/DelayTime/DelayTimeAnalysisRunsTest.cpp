// The analysis runs of the delay-time command bar: what the dialogs show, what a confirmed dialog
// stores in the model and hands to the job runner, and what Cancel and refusals leave alone.

#include "DelayTimeWorkbench.h"

#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QtTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Values = std::map<std::string, std::string>;

// Copies the key and value pairs into a sorted map, so one comparison fails on a missing key, an
// extra key or a different value. Buffers and subtrees are not copied; tests that care about them
// check their keys separately.
Values values(DataStore& store)
{
    Values v;
    for (const auto& key : store.value_keys())
        v[key] = store.value_get(key);
    return v;
}

// Holds the workbench, a merge, its model M and the command bar under test. The bar gets the same
// model object the tests hold, so an option a test sets in memory reaches it. Members are
// destroyed in reverse order: the bar goes first and the workbench last.
struct Bar {
    LineWorkbench w;
    std::shared_ptr<Program_Merge> merge;
    std::shared_ptr<Model_DT> model;
    std::unique_ptr<DelayTimeAnalysisWidgets> bar;
    explicit Bar(bool withoutConnections = false)
    {
        // A constructor cannot use a fatal assertion, so a failed workbench just leaves bar null.
        // Each test therefore asserts b.bar first and prints the build output.
        if (!w.ok())
            return;
        // The merge named bare is the one without pick versions; with the default argument the
        // workbench's own merge is used.
        merge = withoutConnections ? mergeWithoutConnections(w.f, "bare") : w.f.merge;
        capture([&] {
            model = merge->delayTime("M", false);
            bar = std::make_unique<DelayTimeAnalysisWidgets>(merge, model);
        });
    }
    std::string modelFile(const char* name) const { return merge->delayTime_path("M") + "/" + name; }
    // Reads the store that a confirmed run writes for the job. Tests that loop over several runs
    // call it again after each one, since the next run writes to the same path.
    std::shared_ptr<DataStore> executionData() const
    {
        return QuandorFileSystem::singleton().dataStore_read(w.f.root + "/execution.data");
    }
    // Reads the model's description from its file, which shows what a run really saved, as opposed
    // to m_options, which is the state in memory.
    std::shared_ptr<DataStore> descriptionOnDisk() const
    {
        return QuandorFileSystem::singleton().dataStore_read(modelFile("Description.file"));
    }
};

// A missing widget is recorded as a failure but does not stop the test, and null is returned.
// Callers that use the result directly depend on the widget being there; text and setText check it
// first.
template <class W> W* field(QWidget* dialog, const char* name)
{
    W* w = dialog->findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
}

// The text "(missing)" makes the caller's comparison fail with a readable value when there is no
// such field.
QString text(QWidget* dialog, const char* name)
{
    auto* edit = field<QLineEdit>(dialog, name);
    return edit ? edit->text() : QString("(missing)");
}

// Writes nothing when the field is missing; the lookup has already recorded the failure.
void setText(QWidget* dialog, const char* name, const QString& value)
{
    if (auto* edit = field<QLineEdit>(dialog, name))
        edit->setText(value);
}

// Builds the object name of a control in a numbered limit row: kind "chkApply" with n = 2 gives
// "chkApply_2".
QString limitName(const char* kind, int n)
{
    return QString("%1_%2").arg(kind).arg(n);
}

// The limits record of a job store, entry by entry.
struct Limit {
    // In the buffer an entry is packed into 2 + 8 + 8 = 18 bytes, while the compiler may pad this
    // struct, so limitsOf copies the fields one at a time and never the struct as a whole.
    int16_t apply;
    double minimum;
    double maximum;
};
// Decodes the DTVL buffer: three 32-bit integers go to head, then the 18-byte entries go to the
// returned list. The buffer's full length is handed back in bytes so that a test can check it
// independently of the decoding.
std::vector<Limit> limitsOf(DataStore& store, size_t& bytes, std::vector<int32_t>& head)
{
    auto buffer = store.buffer_get("DTVL");
    bytes = buffer->length();
    std::vector<Limit> limits;
    head.clear();
    // Without a complete head nothing is decoded. Both head and the list come back empty, and
    // bytes still tells the real length.
    if (bytes < 12)
        return limits;
    const unsigned char* p = buffer->m_array;
    for (int i = 0; i < 3; ++i) {
        int32_t v;
        // memcpy is used because the values are not all aligned in the buffer: the first entry
        // starts at byte 12, so its minimum lies at byte 14.
        std::memcpy(&v, p + 4 * i, 4);
        head.push_back(v);
    }
    // The condition admits complete entries only, so leftover bytes at the end are ignored. With
    // 372 bytes the offsets run 12, 30, ... 354, and 354 + 18 = 372 gives exactly 20 entries.
    for (size_t at = 12; at + 18 <= bytes; at += 18) {
        Limit l{};
        std::memcpy(&l.apply, p + at, 2);
        std::memcpy(&l.minimum, p + at + 2, 8);
        std::memcpy(&l.maximum, p + at + 10, 8);
        limits.push_back(l);
    }
    return limits;
}

// The values the standard sequence stores when nothing in its dialog is changed. Tests copy the
// map and add QuandorPath, which depends on the project's location; the gridded test also
// overrides the entries that differ. The water velocity is not among them because it is stored in
// the description itself.
const Values kFirstUse = {{"leMinFold", "5"},
                          {"combo_smooth_method", "0"},
                          {"leSmoothPercent", "100"},
                          {"leSmoothRadius", "5000"},
                          {"chkIgnoreFarBranch", "1"},
                          {"leBranchDist", "2000"},
                          {"comboCompression", "2"},
                          {"leLinearCompression", "1.5"},
                          {"leNonlinearCompression", "1.0"},
                          {"chkCompressAfterGrad", "0"},
                          {"chkUseGrids", "0"},
                          {"chkUseAnis", "0"},
                          {"Pick_Name", "Pick_User"},
                          {"Merge_Name", "line"},
                          {"ModelName_DelayTime", "M"},
                          {"DTA_Analysis", "DTA_Analysis_Sequence"},
                          {"ClassName", "DelayTimeJob_BigData"}};

} // namespace

TEST(DelayTimeAnalysisRuns, FirstUseShowsTheDefaultsAndStartsTheJob)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // With no water velocity in the merge's description, the 1501 expected in the dialog can only
    // be the default.
    ASSERT_FALSE(b.merge->m_description->value_exists("WaterVelocity"));
    RecordingStarter starter;
    ModalDriver driver;
    // The menu call blocks while its dialog is open, so the answer has to be queued beforehand.
    // The function given here runs on the open dialog, before OK is pressed.
    driver.press("Delay time analysis", "OK", [](QWidget* dialog) {
        EXPECT_EQ(text(dialog, "leMinFold"), "5");
        auto* method = field<QComboBox>(dialog, "combo_smooth_method");
        EXPECT_EQ(method->currentText(), "Define the smoothing radius as a percent of branch offset");
        EXPECT_EQ(method->count(), 2);
        EXPECT_EQ(text(dialog, "leSmoothPercent"), "100");
        EXPECT_EQ(text(dialog, "leSmoothRadius"), "5000");
        EXPECT_EQ(text(dialog, "WaterVelocity"), "1501");
        EXPECT_EQ(field<QComboBox>(dialog, "Pick_Name")->currentText(), "Pick_User");
        EXPECT_TRUE(field<QCheckBox>(dialog, "chkIgnoreFarBranch")->isChecked());
        EXPECT_EQ(text(dialog, "leBranchDist"), "2000");
        auto* compression = field<QComboBox>(dialog, "comboCompression");
        EXPECT_EQ(compression->currentText(), "Nonlinear compression");
        EXPECT_EQ(compression->itemText(0), "Do not apply compression");
        EXPECT_EQ(compression->itemText(1), "Linear compression");
        EXPECT_EQ(text(dialog, "leLinearCompression"), "1.5");
        EXPECT_EQ(text(dialog, "leNonlinearCompression"), "1.0");
        EXPECT_FALSE(field<QCheckBox>(dialog, "chkCompressAfterGrad")->isChecked());
        // These two controls belong to the gridded dialog, and findChild returns null for a name
        // that is not there.
        EXPECT_FALSE(dialog->findChild<QCheckBox*>("chkUseAnis"));
        EXPECT_FALSE(dialog->findChild<QLineEdit*>("leRaypathFold"));
        // The dialog has six limit rows, numbered from 1. The stored record is larger, with 20
        // entries.
        for (int n = 1; n <= 6; ++n) {
            EXPECT_FALSE(dialog->findChild<QCheckBox*>(limitName("chkApply", n))->isChecked()) << n;
            EXPECT_EQ(dialog->findChild<QLineEdit*>(limitName("leMinimum", n))->text(), "10") << n;
            EXPECT_EQ(dialog->findChild<QLineEdit*>(limitName("leMaximum", n))->text(), "30000") << n;
        }
        EXPECT_FALSE(dialog->findChild<QCheckBox*>(limitName("chkApply", 7)));
        showAndGrab(dialog, "StandardDialog");
    });
    const Captured c = capture([&] { b.bar->menu_Analysis_Default_NoGrid(); });
    driver.finish();
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_TRUE(c.printed("1 e->Apply 0 e->Minimum 10.000000 e->Maximum 30000.000000"));
    EXPECT_TRUE(c.printed(" b 6 e->Apply 0 e->Minimum 10.000000 e->Maximum 30000.000000"));

    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_TRUE(starter.starts()[0].program.endsWith("/Quandor_SingleCPU"));
    EXPECT_TRUE(starter.starts()[0].arguments.isEmpty());
    auto job = b.executionData();
    Values expected = kFirstUse;
    expected["QuandorPath"] = b.merge->projectPath();
    // The whole map is compared, so a new option in the dialog fails here until it is added to
    // kFirstUse.
    EXPECT_EQ(values(*job), expected);
    EXPECT_EQ(job->buffer_keys(), std::vector<std::string>{"DTVL"});
    EXPECT_TRUE(job->tree_keys().empty());
    size_t bytes = 0;
    std::vector<int32_t> head;
    const auto limits = limitsOf(*job, bytes, head);
    EXPECT_EQ(bytes, 372u);
    EXPECT_EQ(head, std::vector<int32_t>({97747, 1000, 20}));
    ASSERT_EQ(limits.size(), 20u);
    // Entries without a row in the dialog must hold the same defaults as the six that have one.
    for (const Limit& l : limits) {
        EXPECT_EQ(l.apply, 0);
        EXPECT_EQ(l.minimum, 10.0);
        EXPECT_EQ(l.maximum, 30000.0);
    }

    auto description = b.descriptionOnDisk();
    // The standard sequence also keeps its options under the tree named GriddedAnalysisOptions,
    // the same one the gridded sequence uses. The water velocity sits beside that tree and is
    // stored with six decimals.
    EXPECT_EQ(values(*description->tree_get("GriddedAnalysisOptions")), expected);
    EXPECT_EQ(description->value_get("WaterVelocity", ""), "1501.000000");
}

// Typed values: the water velocity clamped, limits read as typed, the confirmed values shown again.
TEST(DelayTimeAnalysisRuns, ConfirmedValuesAndLimits)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    struct Case {
        QString water;
        std::string stored;
    };
    // The stored velocity is held between 800 and 6900: 100 becomes 800 and 7000 becomes 6900.
    // Text that is not a number gives 1500, which differs from the 1501 the dialog first shows.
    for (const Case& k : {Case{"100", "800.000000"}, Case{"abc", "1500.000000"}, Case{"7000", "6900.000000"}}) {
        ModalDriver driver;
        // Capturing the case by reference works because the dialog opens and closes within this
        // pass of the loop.
        driver.press("Delay time analysis", "OK", [&k](QWidget* dialog) { setText(dialog, "WaterVelocity", k.water); });
        capture([&] { b.bar->menu_Analysis_Default_NoGrid(); });
        driver.finish();
        EXPECT_EQ(b.descriptionOnDisk()->value_get("WaterVelocity", ""), k.stored) << k.water.toStdString();
    }

    ModalDriver driver;
    // Row 2 is changed completely, while row 3 gets only an unreadable maximum and stays
    // unapplied. That shows whether rows that are not ticked are read as well.
    driver.press("Delay time analysis", "OK", [](QWidget* dialog) {
        dialog->findChild<QCheckBox*>(limitName("chkApply", 2))->setChecked(true);
        dialog->findChild<QLineEdit*>(limitName("leMinimum", 2))->setText("1200");
        dialog->findChild<QLineEdit*>(limitName("leMaximum", 2))->setText("4000");
        dialog->findChild<QLineEdit*>(limitName("leMaximum", 3))->setText("abc");
        field<QCheckBox>(dialog, "chkCompressAfterGrad")->setChecked(true);
        field<QCheckBox>(dialog, "chkIgnoreFarBranch")->setChecked(false);
        setText(dialog, "leMinFold", "7");
        setText(dialog, "leSmoothRadius", "abc");
        field<QComboBox>(dialog, "combo_smooth_method")->setCurrentIndex(1);
        field<QComboBox>(dialog, "comboCompression")->setCurrentIndex(0);
    });
    capture([&] { b.bar->menu_Analysis_Default_NoGrid(); });
    driver.finish();
    auto job = b.executionData();
    size_t bytes = 0;
    std::vector<int32_t> head;
    const auto limits = limitsOf(*job, bytes, head);
    ASSERT_EQ(limits.size(), 20u);
    // The entry index equals the row number, so row 2 of the dialog is entry 2 and entry 0 belongs
    // to no row.
    EXPECT_EQ(limits[2].apply, 1);
    EXPECT_EQ(limits[2].minimum, 1200.0);
    EXPECT_EQ(limits[2].maximum, 4000.0);
    // Row 3 is stored although it is not applied: its untouched minimum stays 10 and the text
    // "abc" is read as 0.
    EXPECT_EQ(limits[3].apply, 0);
    EXPECT_EQ(limits[3].minimum, 10.0);
    EXPECT_EQ(limits[3].maximum, 0.0);
    // None of these entries has a row in the dialog (rows are 1 to 6), so the edits must leave
    // them at their defaults.
    for (size_t e : {0u, 7u, 12u, 19u}) {
        EXPECT_EQ(limits[e].apply, 0) << e;
        EXPECT_EQ(limits[e].minimum, 10.0) << e;
        EXPECT_EQ(limits[e].maximum, 30000.0) << e;
    }
    EXPECT_EQ(job->value_get("chkCompressAfterGrad", ""), "1");
    EXPECT_EQ(job->value_get("chkIgnoreFarBranch", ""), "0");
    EXPECT_EQ(job->value_get("leMinFold", ""), "7");
    // Unlike the limits, this field is stored as the text typed, without conversion to a number.
    EXPECT_EQ(job->value_get("leSmoothRadius", ""), "abc");
    EXPECT_EQ(job->value_get("combo_smooth_method", ""), "1");
    EXPECT_EQ(job->value_get("comboCompression", ""), "0");

    // Either sequence shows what was confirmed; the two unrestored boxes start unchecked.
    for (bool grid : {false, true}) {
        // Cancel is used for looking only, so neither pass adds a start to the count at the end or
        // alters the options for the other.
        ModalDriver again;
        again.press("Delay time analysis", "Cancel", [grid](QWidget* dialog) {
            EXPECT_TRUE(dialog->findChild<QCheckBox*>(limitName("chkApply", 2))->isChecked());
            EXPECT_EQ(dialog->findChild<QLineEdit*>(limitName("leMinimum", 2))->text(), "1200");
            // The limit comes back as the number it was read as, 0, while the smoothing radius
            // below comes back as the typed "abc".
            EXPECT_EQ(dialog->findChild<QLineEdit*>(limitName("leMaximum", 3))->text(), "0");
            EXPECT_FALSE(field<QCheckBox>(dialog, "chkIgnoreFarBranch")->isChecked());
            EXPECT_EQ(text(dialog, "leMinFold"), "7");
            EXPECT_EQ(text(dialog, "leSmoothRadius"), "abc");
            // The velocity is not restored from the earlier runs: the third case stored 6900 and
            // nothing was typed in this field since, yet the dialog offers 1501.
            EXPECT_EQ(text(dialog, "WaterVelocity"), "1501");
            EXPECT_EQ(field<QComboBox>(dialog, "combo_smooth_method")->currentIndex(), 1);
            EXPECT_EQ(field<QComboBox>(dialog, "comboCompression")->currentIndex(), 0);
            // Each dialog has only one of the two boxes. chkCompressAfterGrad was confirmed as
            // checked above and still opens unchecked.
            EXPECT_FALSE(field<QCheckBox>(dialog, grid ? "chkUseAnis" : "chkCompressAfterGrad")->isChecked());
        });
        capture([&] { grid ? b.bar->menu_Analysis_Default_Grid() : b.bar->menu_Analysis_Default_NoGrid(); });
        again.finish();
    }
    // Three velocity cases and one run with edited limits make four starts; the two cancelled
    // dialogs add none.
    EXPECT_EQ(starter.starts().size(), 4u);
}

TEST(DelayTimeAnalysisRuns, RefusedStartIsShownOnceAndTheOptionsAreKept)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // With false the starter refuses, which brings up the "Cannot start program" message answered
    // below.
    RecordingStarter starter(false);
    ModalDriver driver;
    driver.press("Delay time analysis", "OK", [](QWidget* dialog) { setText(dialog, "WaterVelocity", "1600"); });
    // The second answer is queued together with the first, because the message appears within the
    // same menu call, after the options dialog is confirmed.
    driver.press("Cannot start program", "OK");
    const Captured c = capture([&] { b.bar->menu_Analysis_Default_NoGrid(); });
    driver.finish();
    // Two answers are the options dialog and a single message. The refused attempt is recorded
    // too, so a count of one start means that it was not tried again.
    EXPECT_EQ(driver.answered(), 2);
    EXPECT_EQ(starter.starts().size(), 1u);
    // The velocity and the options tree must be in the file even though no job started, so the
    // user does not have to enter them again.
    auto description = b.descriptionOnDisk();
    EXPECT_EQ(description->value_get("WaterVelocity", ""), "1600.000000");
    EXPECT_EQ(description->tree_get("GriddedAnalysisOptions")->value_get("ClassName", ""), "DelayTimeJob_BigData");
}

TEST(DelayTimeAnalysisRuns, GriddedSequence)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    // The ticked case comes first on purpose: in the second pass the box must open unchecked
    // although it was confirmed as checked just before.
    for (bool anisotropy : {true, false}) {
        ModalDriver driver;
        driver.press("Delay time analysis", "OK", [anisotropy](QWidget* dialog) {
            EXPECT_EQ(text(dialog, "leRaypathFold"), "25");
            EXPECT_EQ(field<QComboBox>(dialog, "comboCompression")->currentText(), "Nonlinear compression (RECOMMENDED)");
            EXPECT_FALSE(dialog->findChild<QCheckBox*>("chkCompressAfterGrad"));
            auto* box = field<QCheckBox>(dialog, "chkUseAnis");
            EXPECT_EQ(box->text(), "Compute and use anisotropy terms");
            EXPECT_FALSE(box->isChecked());
            box->setChecked(anisotropy);
            if (anisotropy) {
                showAndGrab(dialog, "GriddedDialog");
            }
        });
        const Captured c = capture([&] { b.bar->menu_Analysis_Default_Grid(); });
        driver.finish();
        EXPECT_EQ(c.reports, 0) << c.out;
        // The standard sequence prints its limit rows in this form; the gridded one must not,
        // although it stores the same kind of limits record.
        EXPECT_FALSE(c.printed(" b 1 e->Apply 0 e->Minimum 10.000000 e->Maximum 30000.000000"));
        auto job = b.executionData();
        // Relative to the standard run, only the job class, the grid flag and the anisotropy flag
        // change, and leRaypathFold is added.
        Values expected = kFirstUse;
        expected["QuandorPath"] = b.merge->projectPath();
        expected["ClassName"] = "DelayTimeJob_Grid";
        expected["leRaypathFold"] = "25";
        expected["chkUseGrids"] = "1";
        expected["chkUseAnis"] = anisotropy ? "1" : "0";
        EXPECT_EQ(values(*job), expected);
        EXPECT_EQ(job->buffer_keys(), std::vector<std::string>{"DTVL"});
    }
    EXPECT_EQ(starter.starts().size(), 2u);
}

TEST(DelayTimeAnalysisRuns, PartialUpdates)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    struct Case {
        bool velocity;
        const char* analysis;
    };
    // The two updates share one dialog title and differ in the analysis name and in the smoothing
    // field, which exists for the velocity update only.
    for (const Case& k : {Case{false, "DTA_Analysis_JustDT"}, Case{true, "DTA_Analysis_JustV"}}) {
        ModalDriver driver;
        driver.press("Delay time analysis", "OK", [&k](QWidget* dialog) {
            EXPECT_EQ(text(dialog, "leMinFold"), "5");
            EXPECT_EQ(field<QComboBox>(dialog, "Pick_Name")->currentText(), "Pick_User");
            EXPECT_EQ(dialog->findChild<QLineEdit*>("leSmooth") != nullptr, k.velocity);
            if (k.velocity) {
                EXPECT_EQ(text(dialog, "leSmooth"), "1000");
            }
        });
        capture([&] { k.velocity ? b.bar->menu_Analysis_JustV() : b.bar->menu_Analysis_JustDT(); });
        driver.finish();
        // The set is complete: the partial updates send none of the sequence's smoothing,
        // compression or grid options, and the check further down expects no limits record either.
        Values expected = {{"leMinFold", "5"},
                           {"Merge_Name", "line"},
                           {"QuandorPath", b.merge->projectPath()},
                           {"ModelName_DelayTime", "M"},
                           {"Pick_Name", "Pick_User"},
                           {"DTA_Analysis", k.analysis},
                           {"ClassName", "DelayTimeJob_BigData"}};
        if (k.velocity)
            expected["leSmooth"] = "1000";
        auto job = b.executionData();
        EXPECT_EQ(values(*job), expected) << k.analysis;
        EXPECT_TRUE(job->buffer_keys().empty());
    }
    EXPECT_EQ(starter.starts().size(), 2u);

    // With gridded velocities in use, both refuse.
    b.model->m_options->value_putBool("Analysis_UseGrid", true);
    // The options dialog must not open here: the only answer queued is for the refusal, found by
    // its message text, and its window title is checked while it is open.
    for (bool velocity : {false, true}) {
        ModalDriver driver;
        driver.press("This option not available for gridded velocity analysis", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Cannot perform operation"); });
        capture([&] { velocity ? b.bar->menu_Analysis_JustV() : b.bar->menu_Analysis_JustDT(); });
        driver.finish();
    }
    // The count is still the two from the confirmed runs above, so the refusals started nothing.
    EXPECT_EQ(starter.starts().size(), 2u);
}

TEST(DelayTimeAnalysisRuns, MergeWithoutPickVersionsSendsAnEmptyPickName)
{
    Bar b(true);
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // Makes sure the merge really has no pick versions; otherwise an empty name in the job would
    // prove nothing about this case.
    ASSERT_TRUE(b.merge->trace_pickVersions().empty());
    RecordingStarter starter;
    ModalDriver driver;
    driver.press("Delay time analysis", "OK");
    capture([&] { b.bar->menu_Analysis_JustDT(); });
    driver.finish();
    // The fallback "(none)" tells the two cases apart: an empty result means the key was stored
    // with an empty value, not that it is absent.
    EXPECT_EQ(b.executionData()->value_get("Pick_Name", "(none)"), "");
}

TEST(DelayTimeAnalysisRuns, CancelChangesNothing)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    // Both files are read before the first dialog opens and compared as whole contents at the end,
    // so a rewrite with any difference is noticed.
    const std::string description = readFile(b.modelFile("Description.file"));
    const std::string branch = readFile(b.modelFile("Branch.csv"));
    // An unreadable or missing file could give an empty text twice and pass the comparison, so the
    // content is required first.
    ASSERT_FALSE(description.empty());
    const std::vector<std::function<void()>> runs = {[&] { b.bar->menu_Analysis_Default_NoGrid(); },
                                                     [&] { b.bar->menu_Analysis_Default_Grid(); },
                                                     [&] { b.bar->menu_Analysis_JustDT(); },
                                                     [&] { b.bar->menu_Analysis_JustV(); }};
    for (const auto& run : runs) {
        ModalDriver driver;
        driver.press("Delay time analysis", "Cancel");
        capture(run);
        driver.finish();
    }
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_EQ(readFile(b.modelFile("Description.file")), description);
    EXPECT_EQ(readFile(b.modelFile("Branch.csv")), branch);
    // The defaults of missing keys are in the store in memory.
    EXPECT_EQ(b.model->m_options->tree_get("GriddedAnalysisOptions")->value_get("leRaypathFold", "?"), "25");
}

// What the options still do once the large-merge job's least-squares updates end its analyses:
// the standard dialog's compression group says it shapes only the starting velocities (title,
// and the tooltip of each of its controls), the gridded dialog's, whose job has no such updates,
// does not; the velocity-only dialog's minimum fold says it shapes only their start, the
// delay-only dialog's, which still decides which rows take the updates, says nothing more.
TEST(DelayTimeAnalysisRuns, OptionsSayWhatTheLeastSquaresUpdatesLeaveThem)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    const char* const startOnly = "(starting velocities only)";
    for (bool grid : {false, true}) {
        ModalDriver driver;
        driver.press("Delay time analysis", "Cancel", [&](QWidget* dialog) {
            // The group is searched by the start of its title, since the end of the title is what
            // differs between the two dialogs.
            QGroupBox* group = nullptr;
            for (auto* g : dialog->findChildren<QGroupBox*>())
                if (g->title().startsWith("Velocity dynamic range compression"))
                    group = g;
            // A failed fatal assertion leaves only this function, not the test, but it keeps the
            // lines below from using a null group.
            ASSERT_TRUE(group);
            EXPECT_EQ(group->title().contains(startOnly), !grid) << group->title().toStdString();
            // The lookup goes through QWidget because the names cover a combo box as well as line
            // edits.
            for (const char* name : {"comboCompression", "leLinearCompression", "leNonlinearCompression"}) {
                const QString tip = dialog->findChild<QWidget*>(name)->toolTip();
                EXPECT_EQ(tip.contains("least-squares updates that end the analysis decide"), !grid) << name;
            }
            if (!grid) {
                EXPECT_TRUE(field<QCheckBox>(dialog, "chkCompressAfterGrad")->toolTip().contains("starting velocities"));
            }
            const QImage image = showAndGrab(dialog, grid ? "GriddedDialog" : "StandardDialog");
            // The title is drawn: dark ink on the group's top line, wider for the longer title.
            const QRect top(group->mapTo(dialog, QPoint(0, 0)), QSize(group->width(), group->fontMetrics().height()));
            // Starts at -1 so that a title without any dark pixel fails the lower bound below.
            int right = -1;
            for (int y = top.top(); y <= top.bottom(); ++y)
                for (int x = top.left(); x <= top.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 100)
                        right = std::max(right, x - top.left());
            const int titleWidth = group->fontMetrics().horizontalAdvance(group->title());
            // The rightmost dark pixel must lie near the end of the title. For a title 200 pixels
            // wide it has to be beyond 160 and before 240, so a missing or cut title fails, and so
            // does dark ink far to its right.
            EXPECT_GT(right, titleWidth * 8 / 10) << grid;
            EXPECT_LT(right, titleWidth + 40) << grid;
        });
        capture([&] { grid ? b.bar->menu_Analysis_Default_Grid() : b.bar->menu_Analysis_Default_NoGrid(); });
        driver.finish();
    }
    for (bool velocity : {false, true}) {
        ModalDriver driver;
        driver.press("Delay time analysis", "Cancel", [&](QWidget* dialog) {
            const QString tip = field<QLineEdit>(dialog, "leMinFold")->toolTip();
            // The expected answer is the loop variable itself: the hint must be present for the
            // velocity update and absent for the delay update.
            EXPECT_EQ(tip.contains("shapes only the velocities they start from"), velocity) << tip.toStdString();
            showAndGrab(dialog, velocity ? "VelocityOnlyDialog" : "DelayOnlyDialog");
        });
        capture([&] { velocity ? b.bar->menu_Analysis_JustV() : b.bar->menu_Analysis_JustDT(); });
        driver.finish();
    }
    // Every dialog in this test was cancelled, so looking at the hints must not have started a
    // job.
    EXPECT_TRUE(starter.starts().empty());
}
