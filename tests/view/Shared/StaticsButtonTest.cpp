// The statics button in a small host window: datums, elevation statics, model statics, the
// shortcut checks and the exports, on the synthetic line's merge and delay-time model.

#include "Capture.h"
#include "FileContents.h"
#include "StaticsFixture.h"
#include "SyntheticMergeFixture.h"
#include "ToolButtons.h"
#include "ViewTest.h"
#include "WorkerLatch.h"

#include "DelayTime/Branch.h"
#include "Shared/Base/DataStore.h"
#include "Shared/StaticsButton.h"
#include "Shared/StaticsComputationWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The host the analysis windows stand in for: the button in a tool row.
struct Host {
    QWidget window;
    // The layout makes the button a child of the window, which deletes it; the pointer is good for
    // as long as the Host lives.
    StaticsButton* button;
    explicit Host(std::shared_ptr<Program_Merge> merge)
    {
        auto* row = new QHBoxLayout(&window);
        button = new StaticsButton(std::move(merge));
        row->addWidget(button);
        row->addStretch(1);
        window.resize(300, 40);
    }
};

// Reads one cell by column name. The column has to exist, so the checks for an absent column ask
// column_exists instead.
double at(Table& t, uint64_t row, const char* column)
{
    return t.getDouble(row, static_cast<size_t>(t.column_indexIfValid(column, -1)));
}

// A merge station that the model lacks.
void addMergeStation(Program_Merge& merge)
{
    auto st = merge.geometry_Station();
    const auto r = static_cast<uint64_t>(st->row_add());
    st->putInt64(r, static_cast<size_t>(st->column_indexIfValid("StationID", -1)), 999999);
    // Runs after the ID is stored, so that it sees the new row complete.
    st->prepMapID();
}

} // namespace

// Follows one typed datum to each place it has to reach: both model tables, the matching merge
// stations, the merge's options and the model's history. Then it tries a value beyond the limit
// and a cancelled dialog.
TEST(StaticsButton, FlatFinalDatumReachesModelMergeHistoryAndOptions)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    // Added after the model was prepared, so this station is in the merge alone.
    addMergeStation(*f.merge);
    Host host(f.merge);
    host.button->setModelDT(model);
    const QImage picture = showAndGrab(&host.window, "statics_button");
    expectDrawn(picture, host.button->geometry(), host.window.palette().color(QPalette::Window));
    QSignalSpy modified(host.button, &StaticsButton::modelModified);

    ModalDriver driver;
    // The dialog is modal, so its answer has to be queued before the entry that opens it is
    // triggered.
    driver.expect("Flat final datum", answerDialog({"1000"}));
    triggerEntry(host.button, "Final datum", "Set to a constant");
    driver.finish();
    EXPECT_EQ(modified.count(), 1);
    for (Table* t : {model->m_shotTable.get(), model->m_stationTable.get()})
        for (uint64_t r = 0; r < t->row_count(); ++r)
            EXPECT_DOUBLE_EQ(at(*t, r, "Datum_Final"), 1000);
    auto mergeSt = f.merge->geometry_Station();
    const uint64_t last = mergeSt->row_count() - 1;
    EXPECT_DOUBLE_EQ(at(*mergeSt, 0, "Datum_Final"), 1000);
    // The last row is the station added above. It has no counterpart in the model, so it holds
    // -9999 while row 0 takes the 1000.
    EXPECT_DOUBLE_EQ(at(*mergeSt, last, "Datum_Final"), -9999);
    // Options keep the value as text with six decimals, and the history line below uses the same
    // form.
    EXPECT_EQ(f.merge->statics_Options()->value_get("Datum_Final", ""), "1000.000000");
    const auto h = model->history_read();
    EXPECT_NE(std::find(h.begin(), h.end(), "Final datum modification: 1000.000000"), h.end());

    // Clamped: 200000 is stored and used as 100000; Cancel changes nothing.
    driver.expect("Flat final datum", answerDialog({"200000"}));
    triggerEntry(host.button, "Final datum", "Set to a constant");
    driver.finish();
    EXPECT_DOUBLE_EQ(at(*model->m_shotTable, 0, "Datum_Final"), 100000);
    EXPECT_EQ(f.merge->statics_Options()->value_get("Datum_Final", ""), "100000.000000");
    driver.press("Flat final datum", "Cancel");
    triggerEntry(host.button, "Final datum", "Set to a constant");
    driver.finish();
    EXPECT_DOUBLE_EQ(at(*model->m_shotTable, 0, "Datum_Final"), 100000);
    // Two accepted dialogs and one cancelled one: the cancelled one sends no signal.
    EXPECT_EQ(modified.count(), 2);
}

// The static in ms is 1000 * (final datum - (elevation - depth)) / velocity, with a negative depth
// counted as 0. The test checks the refusal without a datum first, then worked rows, then the
// limits on the velocity.
TEST(StaticsButton, ElevationStaticsNeedFinalDatumAndStayInModel)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge);
    host.button->setModelDT(model);

    ModalDriver driver;
    driver.press("Must define final datum", "OK");
    triggerEntry(host.button, "Compute elevation statics");
    driver.finish();
    // The refusal comes before any column is made.
    EXPECT_FALSE(model->m_stationTable->column_exists("Statics_Elevation"));

    // Puts the datum straight into the model, so the merge and the dialog play no part in it.
    capture([&] { model->geom_columnInit("Datum_Final", 100); });
    // Rows: (105, depth 5) → 0 and (110, depth −3) → −5 ms at 2000.
    auto& st = *model->m_stationTable;
    const auto e = static_cast<size_t>(st.column_indexIfValid("Elevation", -1));
    const auto d = static_cast<size_t>(st.column_indexIfValid("Depth", -1));
    st.putDouble(0, e, 105);
    st.putDouble(0, d, 5);
    st.putDouble(1, e, 110);
    st.putDouble(1, d, -3);
    driver.expect("Elevation statics", answerDialog({"2000"}));
    triggerEntry(host.button, "Compute elevation statics");
    driver.finish();
    // 105 - 5 = 100 is exactly the datum, so nothing is left to correct.
    EXPECT_NEAR(at(st, 0, "Statics_Elevation"), 0, 1e-12);
    // The depth of -3 counts as 0, so the height stays 110 and 1000 * (100 - 110) / 2000 = -5.
    // Using the depth as it stands would give 113 and -6.5.
    EXPECT_NEAR(at(st, 1, "Statics_Elevation"), -5, 1e-12);
    auto& sh = *model->m_shotTable;
    // Shot row 2 keeps the fixture's own elevation and depth, so the expected value is worked out
    // here from the same formula.
    EXPECT_NEAR(at(sh, 2, "Statics_Elevation"),
                1000 * (100 - (at(sh, 2, "Elevation") - std::max(at(sh, 2, "Depth"), 0.0))) / 2000, 1e-9);
    // The computed column stays in the model; what reaches the merge is the velocity, kept as an
    // option.
    EXPECT_FALSE(f.merge->geometry_Station()->column_exists("Statics_Elevation"));
    EXPECT_EQ(f.merge->statics_Options()->value_get("Statics_RepVel", ""), "2000.000000");
    const auto h = model->history_read();
    EXPECT_NE(std::find(h.begin(), h.end(), "Elevation statics, rep vel =  2000.000000"), h.end());

    // Unreadable velocity reads as 10000; 50 is raised to 100.
    for (const auto& [typed, used] : std::vector<std::pair<QString, double>>{{"abc", 10000}, {"50", 100}}) {
        driver.expect("Elevation statics", answerDialog({typed}));
        triggerEntry(host.button, "Compute elevation statics");
        driver.finish();
        // Row 1 is still 10 above the datum: "abc" gives -10000 / 10000 = -1 ms, and "50" gives
        // -10000 / 100 = -100 ms.
        EXPECT_NEAR(at(st, 1, "Statics_Elevation"), 1000 * (100 - 110) / used, 1e-9);
    }
}

// The first half removes what the shortcut needs, piece by piece, and reads from the boxes which
// check answers first. The second half starts from a fresh model and runs the whole computation
// through the form.
TEST(StaticsButton, ShortcutChecksThenComputesThroughTheForm)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge);
    host.button->setModelDT(model);
    QSignalSpy modified(host.button, &StaticsButton::modelModified);
    ModalDriver driver;

    // Branch 1 is valid but its delay times are missing, then its elevations.
    capture([&] { model->m_shotTable->column_drop("Elevation_1"); });
    driver.press("Must compute a valid model first", "OK");
    triggerEntry(host.button, "Shortcut");
    driver.finish();
    // Both columns are missing now and the box speaks of the delay time solution, so that check
    // comes before the one on the elevations.
    capture([&] { model->m_shotTable->column_drop("DelayTime_1"); });
    driver.press("Must first compute a delay time solution,\nthen compute a model", "OK");
    triggerEntry(host.button, "Shortcut");
    driver.finish();
    auto saved = model->m_branch;
    // The two columns are still missing, yet the box names the branch: an empty assignment is
    // refused before either column is looked at.
    model->m_branch = std::make_shared<Branch>();
    driver.press("Invalid branch assignment", "OK");
    triggerEntry(host.button, "Shortcut");
    driver.finish();
    EXPECT_EQ(modified.count(), 0);

    // The old model has lost its columns and its branch. The button holds on to the model it was
    // given, so the new one has to be handed over as well.
    model = prepared(f);
    host.button->setModelDT(model);
    driver.expect("Compute statics", [](QWidget* w) {
        auto* form = w->findChild<StaticsComputationWidget*>();
        // A failed ASSERT leaves only this lambda, not the test, and the OK click below is then
        // never made.
        ASSERT_NE(form, nullptr);
        form->m_name->setText("DT1");
        form->m_repVel->setText("2000");
        form->m_intermediate->setText("90");
        form->m_final->setText("120");
        form->m_tieOptions->setCurrentIndex(3);
        ModalDriver::clickButton(w, "OK");
    });
    QString finished;
    // The text is copied while the box is open, because the box cannot be relied on once it has
    // been answered.
    driver.press("Statics computed", "OK", [&](QWidget* w) { finished = qobject_cast<QMessageBox*>(w)->text(); });
    triggerEntry(host.button, "Shortcut");
    driver.finish();
    // The three refusals sent nothing, so this one signal belongs to the completed computation.
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(finished, QString("Statics \"Statics_DT1\" computed for %1 shots and %2 stations of model \"%3\".")
                            .arg(model->m_shotTable->row_count())
                            .arg(model->m_stationTable->row_count())
                            .arg(QString::fromStdString(model->m_name)));
    auto& st = *model->m_stationTable;
    // The expected values use the datums and velocity typed into the form, 90, 120 and 2000.
    for (uint64_t r = 0; r < st.row_count(); ++r)
        EXPECT_NEAR(at(st, r, "Statics_DT1"), expectedStatic(st, r, 90, 120, 2000), 1e-6);
}

// Unlike the shortcut, this computation takes both datums from the model's columns and asks only
// for a name and a velocity. Each stage supplies one more of the things it needs.
TEST(StaticsButton, SeparateComputeNeedsDatumsAndAName)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge);
    ModalDriver driver;

    // No model: one line, nothing else.
    const Captured none = capture([&] { host.button->statics_compute(); });
    EXPECT_NE(none.out.find("no model"), std::string::npos);

    host.button->setModelDT(model);
    // With the final datum in place, the intermediate one is all that can stop the computation.
    capture([&] { model->geom_columnInit("Datum_Final", 120); });
    driver.press("Must define intermediate datum", "OK");
    capture([&] { host.button->statics_compute(); });
    driver.finish();

    capture([&] { model->geom_columnInit("Datum_Intermediate", 90); });
    // The dialog accepts the empty name and a second box then refuses it, so two answers are
    // queued, in the order the boxes appear.
    driver.expect("Compute statics", answerDialog({"", "2000"}));
    driver.press("Please enter a name", "OK");
    capture([&] { host.button->statics_compute(); });
    driver.finish();
    // The column is named by the prefix and the typed name; an empty name would have left the bare
    // prefix.
    EXPECT_FALSE(model->m_stationTable->column_exists("Statics_"));

    driver.expect("Compute statics", answerDialog({"X", "2000"}));
    capture([&] { host.button->statics_compute(); });
    driver.finish();
    auto& st = *model->m_stationTable;
    for (uint64_t r = 0; r < st.row_count(); ++r)
        EXPECT_NEAR(at(st, r, "Statics_X"), expectedStatic(st, r, 90, 120, 2000), 1e-6);
}

// The export reads every model's tables and writes its files on a worker: held there, the button's
// page is greyed, the interface thread answers a timer, nothing of the export is written yet; let go,
// its box names the folder, which holds the export whole.
TEST(StaticsButton, AnExportRunsOnAWorkerWhileTheWindowAnswers)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge);
    host.window.show();
    host.button->setModelDT(model);
    capture([&] {
        model->geom_columnInit("Datum_Final", 120);
        model->geom_columnInit("Datum_Intermediate", 90);
        model->geom_columnInit("Statics_X", 7);
    });
    // Replaces the time stamp, so the folder's name is known beforehand. The hook is static and
    // outlives the test, so it is cleared at the end.
    Program_Merge::s_staticsStampHook = [] { return std::string("Held_export"); };
    const std::string folder = f.merge->path_sub("StaticsExport") + "/Held_export";
    UrlRecorder urls;
    ModalDriver driver;
    // The box is recognised by the folder path in it. It is queued now because it appears by
    // itself when the worker ends.
    driver.press(QString::fromStdString(folder), "OK");
    {
        // Has to exist before the export is triggered, or the worker could run through before
        // anything holds it.
        WorkerLatch latch;
        triggerEntry(host.button, "Export statics - all statics fields saved in three files");
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 10000));
        EXPECT_FALSE(host.window.isEnabled());
        bool ticked = false;
        // A zero timer fires only when the event loop turns, so the tick proves that the interface
        // thread is not blocked by the held worker.
        QTimer::singleShot(0, [&] { ticked = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 1000));
        EXPECT_EQ(driver.answered(), 0);
        EXPECT_FALSE(std::filesystem::exists(folder + "/Held_export_shot.csv"));
        // Let go inside the scope and before the wait: the box cannot come while the worker is
        // held.
        latch.open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000));
    }
    driver.finish();
    EXPECT_TRUE(host.window.isEnabled());
    for (const char* suffix : {"_shot.csv", "_station.csv", "_legend.txt"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/Held_export" + suffix)) << suffix;
    ASSERT_EQ(urls.urls().size(), 1u);
    EXPECT_EQ(urls.urls()[0], QUrl::fromLocalFile(QString::fromStdString(folder)));
    Program_Merge::s_staticsStampHook = nullptr;
}

// Runs four exports under one fixed stamp: two of the same kind, one of the other kind, and one
// that cannot make its folder. The repeated stamp forces the names to collide, which shows how
// later folders are numbered.
TEST(StaticsButton, ExportsAnnounceAndOpenTheFolder)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge);
    host.button->setModelDT(model);
    capture([&] {
        model->geom_columnInit("Datum_Final", 120);
        model->geom_columnInit("Datum_Intermediate", 90);
        model->geom_columnInit("Statics_X", 7);
    });
    Program_Merge::s_staticsStampHook = [] { return std::string("March_05_2024_14_07_09"); };
    UrlRecorder urls;
    // One driver serves all four exports and its answered() count keeps growing, so the waits
    // below ask for 1, 2, 3 and 4.
    ModalDriver driver;
    const std::string folder = f.merge->path_sub("StaticsExport") + "/March_05_2024_14_07_09";
    driver.press(QString::fromStdString(folder), "OK");
    triggerEntry(host.button, "Export statics - all statics fields saved in three files");
    // The export runs on a worker; its box comes at its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= 1; }, 60000));
    driver.finish();
    // The stamped folder is there already, so the second export goes to the same name with _2
    // added.
    driver.press(QString::fromStdString(folder + "_2"), "OK");
    triggerEntry(host.button, "Export statics - all statics fields saved in three files");
    // The export runs on a worker; its box comes at its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= 2; }, 60000));
    driver.finish();
    ASSERT_EQ(urls.urls().size(), 2u);
    EXPECT_EQ(urls.urls()[0], QUrl::fromLocalFile(QString::fromStdString(folder)));
    std::string header;
    // Extraction stops at the first white space, so V_100 has to stand before any blank in the
    // header.
    std::ifstream(folder + "/March_05_2024_14_07_09_shot.csv") >> header;
    EXPECT_NE(header.find("V_100"), std::string::npos);

    // The numbering goes on across the two kinds of export: _2 is taken, so this one gets _3.
    const std::string third = f.merge->path_sub("StaticsExport") + "/March_05_2024_14_07_09_3";
    driver.press(QString::fromStdString(third), "OK");
    triggerEntry(host.button, "Export statics - one statics field per file");
    // The export runs on a worker; its box comes at its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= 3; }, 60000));
    driver.finish();
    // The file name carries the field as X, without its Statics_ prefix, while the column inside
    // keeps the full name.
    std::ifstream one(third + "/DelayTime___line___X___station.csv");
    std::string first;
    std::getline(one, first);
    // Each name is searched for anywhere in the first line, so the order of the columns is left
    // open.
    for (const char* c : {"StationID", "Statics_X", "LineNumber", "PointNumber", "PointIndex", "Easting",
                          "Northing", "Elevation", "Datum_Final", "Datum_Intermediate"})
        EXPECT_NE(first.find(c), std::string::npos) << c;

    ASSERT_EQ(urls.urls().size(), 3u);
    // No folder can be made: the critical box, nothing opened.
    const std::string base = f.merge->path() + "/StaticsExport";
    // The folder is replaced by a plain file of the same name, so no export folder can be created
    // beneath it. This comes last because it deletes the earlier exports.
    std::filesystem::remove_all(base);
    writeText(base, "not a folder");
    driver.press("Cannot export statics", "OK");
    triggerEntry(host.button, "Export statics - all statics fields saved in three files");
    // The export runs on a worker; its box comes at its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= 4; }, 60000));
    driver.finish();
    EXPECT_EQ(urls.urls().size(), 3u);
    Program_Merge::s_staticsStampHook = nullptr;
}
