// The one-pass statics form on the synthetic line's merge and delay-time model.

#include "Capture.h"
#include "StaticsFixture.h"
#include "SyntheticMergeFixture.h"
#include "ViewTest.h"

#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/StaticsComputationWidget.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Velmora;
using namespace QuandorTest;


// Runs the statics form end to end on a small synthetic survey: a prepared delay-time model is
// handed to the form, its fields are set as a user would, and do_stuff computes the statics. The
// results are then read from the model's shot and station tables, the merge's tables, the options
// store, the history and the files on disk. Expected values are worked out separately from the
// same elevations, depths and velocities. Shots and stations share one mean, so the checks that
// involve a mean sum over both tables before comparing.
TEST(StaticsForm, DelayTimeModelZeroMeanStaticsDatumsAndDescription)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);

    StaticsComputationWidget form(f.merge, model, nullptr, nullptr);
    // No datum anywhere: no datum combos, both fields enabled; a delay-time model has no residual.
    EXPECT_EQ(form.m_intermediateOptions, nullptr);
    EXPECT_EQ(form.m_finalOptions, nullptr);
    EXPECT_EQ(form.m_residual, nullptr);
    EXPECT_TRUE(form.m_final->isEnabled());
    EXPECT_TRUE(form.m_intermediate->isEnabled());
    EXPECT_EQ(form.m_final->text(), "3000");

    // The box has no member to reach it by, so it is found by its title among the form's children.
    QGroupBox* box = nullptr;
    for (auto* g : form.findChildren<QGroupBox*>())
        if (g->title() == "Delay time model description")
            box = g;
    ASSERT_NE(box, nullptr);
    const QImage picture = showAndGrab(&form, "statics_form_delaytime");
    // The margins cut off the frame and the 20 pixels of title, so that only the box's contents
    // can count as drawn. geometry() is relative to the parent widget, so it fits the picture only
    // while the box sits directly in the form.
    const QRect inBox = box->geometry().adjusted(8, 20, -8, -8);
    expectDrawn(picture, inBox, form.palette().color(QPalette::Window));
    // One surface row, one refractor elevation row, a blank, weathering and refractor velocity.
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 5);

    // The tie combo enables the chooser only for option 2.
    form.m_tieOptions->setCurrentIndex(2);
    EXPECT_TRUE(form.m_chooser->isEnabled());
    form.m_tieOptions->setCurrentIndex(0);
    EXPECT_FALSE(form.m_chooser->isEnabled());

    // The name becomes the column's suffix: "DT1" gives Statics_DT1.
    form.m_name->setText("DT1");
    form.m_repVel->setText("2000");
    form.m_intermediate->setText("90");
    form.m_final->setText("abc");
    capture([&] { form.do_stuff(); });

    // "abc" reads as 1000, while the options store keeps the text as typed.
    EXPECT_EQ(f.merge->statics_Options()->value_get("Datum_Final", ""), "abc");
    EXPECT_EQ(f.merge->statics_Options()->value_get("Statics_RepVel", ""), "2000");
    auto& shots = *model->m_shotTable;
    auto& stations = *model->m_stationTable;
    for (Table* t : {&shots, &stations}) {
        // A missing column gives -1, which has to be caught before the cast to size_t turns it
        // into a huge index.
        const int32_t fin = t->column_indexIfValid("Datum_Final", -1), in = t->column_indexIfValid("Datum_Intermediate", -1);
        ASSERT_GE(fin, 0);
        ASSERT_GE(in, 0);
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            EXPECT_DOUBLE_EQ(t->getDouble(r, static_cast<size_t>(fin)), 1000);
            EXPECT_DOUBLE_EQ(t->getDouble(r, static_cast<size_t>(in)), 90);
        }
    }
    // Datums reach the merge tables too.
    for (const auto& t : {f.merge->geometry_Shot(), f.merge->geometry_Station()}) {
        ASSERT_TRUE(t->column_exists("Datum_Final"));
        EXPECT_DOUBLE_EQ(t->getDouble(0, static_cast<size_t>(t->column_indexIfValid("Datum_Final", -1))), 1000);
    }

    // The statics: Part of the formula shifted so that the live mean in [-999, 1999] is 0.
    ASSERT_TRUE(shots.column_exists("Statics_DT1"));
    // Holds the unshifted statics, shots first and then stations. The comparison below walks the
    // tables in the same order.
    std::vector<double> raw;
    double sum = 0, n = 0;
    for (Table* t : {&shots, &stations}) {
        const int32_t k = t->column_indexIfValid("Killed", -1);
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            // For a row at elevation 100 without depth, the refractor is at 85, so T = -((85 - 90)
            // * 1000 / 2000 + 15 * 1000 / 800) = -16.25. Moving from datum 90 to 1000 at 2000 adds
            // 455, which gives 438.75.
            const double v = expectedStatic(*t, r, 90, 1000, 2000);
            raw.push_back(v);
            // Killed and out-of-range rows stay out of the mean, but their values are already in
            // raw because they are shifted as well. A table without a Killed column counts as
            // having no killed rows.
            if ((k >= 0 && t->getInt32(r, static_cast<size_t>(k)) != 0) || v < -999 || v > 1999)
                continue;
            sum += v;
            n += 1;
        }
    }
    const double shift = -sum / n;
    // The index runs on from shots into stations and must not restart for the second table.
    size_t i = 0;
    for (Table* t : {&shots, &stations}) {
        const auto c = static_cast<size_t>(t->column_indexIfValid("Statics_DT1", -1));
        for (uint64_t r = 0; r < t->row_count(); ++r, ++i)
            EXPECT_NEAR(t->getDouble(r, c), raw[i] + shift, 1e-6) << r;
    }
    // liveMean applies its range to the shifted values, while the shift came from the unshifted
    // ones. The mean is 0 only as long as the same rows pass both tests.
    EXPECT_NEAR(liveMean(shots, stations, "Statics_DT1"), 0, 1e-6);

    // History in order; the saved column is read back the same.
    EXPECT_TRUE(inOrder(history(*model), {"Begin statics computation: Statics_DT1", "Set intermediate datum = 90.000000",
                                            "Set final datum = 1000.000000", "Force statics  to have zero mean",
                                            "Replacement velocity = 2000.000000"}));
    // A second model reads the folder again, so this finds the column only if the form saved it
    // and did not just change the tables in memory.
    Model_DT reopened(f.modelPath(), f.merge->geometry_Shot(), f.merge->geometry_Station());
    ASSERT_TRUE(reopened.m_stationTable->column_exists("Statics_DT1"));
    const auto c = static_cast<size_t>(reopened.m_stationTable->column_indexIfValid("Statics_DT1", -1));
    // Row 5 is an ordinary station: rows 0 and 1 have special depths and row 3 is killed.
    EXPECT_NEAR(reopened.m_stationTable->getDouble(5, c),
                stations.getDouble(5, static_cast<size_t>(stations.column_indexIfValid("Statics_DT1", -1))), 1e-9);
}

TEST(StaticsForm, EmptyNameChangesNothing)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    // Taken after prepared(), which itself saves columns, and before the form is built, so that
    // the form's construction is covered too.
    const auto modelFiles = folderFiles(f.modelPath());
    const auto mergeFiles = folderFiles(f.merge->path());

    StaticsComputationWidget form(f.merge, model, nullptr, nullptr);
    ModalDriver driver;
    // Queued before do_stuff, because the modal message holds that call until it is answered.
    driver.press("Please enter a name", "OK");
    capture([&] { form.do_stuff(); });
    driver.finish();
    EXPECT_EQ(folderFiles(f.modelPath()), modelFiles);
    EXPECT_EQ(folderFiles(f.merge->path()), mergeFiles);
}

TEST(StaticsForm, ExistingDatumsAndTieToElevationStatics)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    capture([&] {
        // The merge alone holds the intermediate datum; the model holds the final one.
        for (const auto& t : {f.merge->geometry_Shot(), f.merge->geometry_Station()}) {
            // Each merge row gets its own datum, 80, 81, 82 and so on, so a value copied to the
            // wrong station shows up.
            const auto c = static_cast<size_t>(t->column_index("Datum_Intermediate", DataType::Float64));
            for (uint64_t r = 0; r < t->row_count(); ++r)
                t->putDouble(r, c, 80 + static_cast<double>(r));
        }
        f.merge->geometry_columnSave("Datum_Intermediate");
        // With the column gone from the model, the form can find the intermediate datum only in
        // the merge.
        model->m_shotTable->column_drop("Datum_Intermediate");
        model->m_stationTable->column_drop("Datum_Intermediate");
        model->geom_columnInit("Datum_Final", 150);
    });
    StaticsComputationWidget form(f.merge, model, nullptr, nullptr);
    // Unlike in the first test, datums exist here, so both combos are built. Index 0 uses the
    // existing datum and locks the text field; index 1 opens the field for typing.
    ASSERT_NE(form.m_intermediateOptions, nullptr);
    ASSERT_NE(form.m_finalOptions, nullptr);
    EXPECT_FALSE(form.m_intermediate->isEnabled());
    form.m_finalOptions->setCurrentIndex(1);
    EXPECT_TRUE(form.m_final->isEnabled());
    form.m_finalOptions->setCurrentIndex(0);
    form.m_name->setText("T");
    form.m_repVel->setText("2000");
    // The tie needs elevation statics as its target, so they must be computed in spite of this
    // box.
    form.m_computeElevation->setChecked(false);
    form.m_tieOptions->setCurrentIndex(1);
    capture([&] { form.do_stuff(); });

    auto& st = *model->m_stationTable;
    const auto in = static_cast<size_t>(st.column_indexIfValid("Datum_Intermediate", -1));
    const auto mergeSt = f.merge->geometry_Station();
    const auto mid = static_cast<size_t>(mergeSt->column_indexIfValid("StationID", -1));
    const auto sid = static_cast<size_t>(st.column_indexIfValid("StationID", -1));
    for (uint64_t r = 0; r < st.row_count(); ++r) {
        uint64_t mr = 0;
        // Model and merge rows are paired by StationID and not by position. A station found in
        // merge row 7 must have datum 87.
        while (mr < mergeSt->row_count() && mergeSt->getInt64(mr, mid) != st.getInt64(r, sid))
            ++mr;
        ASSERT_LT(mr, mergeSt->row_count());
        EXPECT_DOUBLE_EQ(st.getDouble(r, in), 80 + static_cast<double>(mr));
    }
    // Elevation statics computed although the box was off; the target counts killed rows too.
    ASSERT_TRUE(st.column_exists("Statics_Elevation"));
    auto& sh = *model->m_shotTable;
    double sum = 0, n = 0, live = 0, liveN = 0;
    for (Table* t : {&sh, &st}) {
        const auto e = static_cast<size_t>(t->column_indexIfValid("Statics_Elevation", -1));
        const auto s = static_cast<size_t>(t->column_indexIfValid("Statics_T", -1));
        const int32_t k = t->column_indexIfValid("Killed", -1);
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            const double el = t->getDouble(r, e);
            const double elevation = t->getDouble(r, static_cast<size_t>(t->column_indexIfValid("Elevation", -1)));
            const double depth = t->getDouble(r, static_cast<size_t>(t->column_indexIfValid("Depth", -1)));
            // Only the final datum 150 enters. At elevation 100, depth 20 gives 1000 * (150 - 80)
            // / 2000 = 35, while depth -5 counts as 0 and gives 25.
            EXPECT_NEAR(el, 1000 * (150 - (elevation - std::max(depth, 0.0))) / 2000, 1e-9);
            sum += el;
            n += 1;
            // The skip comes after the elevation static was added, so a killed row counts in the
            // target mean but not in the live mean.
            if (k >= 0 && t->getInt32(r, static_cast<size_t>(k)) != 0)
                continue;
            live += t->getDouble(r, s);
            liveN += 1;
        }
    }
    EXPECT_NEAR(live / liveN, sum / n, 1e-6);
    // Other history lines may lie between these, but the elevation statics must be logged before
    // the tie that uses them.
    EXPECT_TRUE(inOrder(history(*model), {"Begin statics computation: Statics_T",
                                            "Elevation statics, replacement velocity = 2000.000000",
                                            "Tie statics to elevation statics", "Replacement velocity"}));
}
