// The branch actions of the delay-time command bar: the CSV file both ways, refused imports and
// exports, and the branch values copied onto every shot and station.

#include "DelayTimeWorkbench.h"
#include "FileDialogAnswers.h"
#include "RefractorBranch.h"

#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "Shared/Tables/Table.h"

#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Exercises the branch actions of the bar from the call to what it leaves behind. Each test puts a
// branch in the model or a CSV file on disk, queues the dialog answers in a ModalDriver where
// dialogs are due, and runs the action inside capture. It then compares the file, the model's
// branch, the history and the emitted signals. The driver must have its answers before the action
// starts, because a modal dialog holds the call until it is answered, and finish comes after the
// call has returned.
struct Bar : BarWorkbench {
    std::string folder() const { return w.f.root + "/csv"; }
};

// The branch number is used directly as the index, so branch 1 sits at index 1 and not at 0. All
// five arrays are filled together, which keeps an enabled branch from having leftover offsets,
// velocity or delay time.
void enable(const std::shared_ptr<BranchLocation>& location, int branch, float minOffset, float maxOffset,
            float velocity, float delay)
{
    location->m_enabled->put(branch, true);
    location->m_minOffsets->put(uint64_t(branch), minOffset);
    location->m_maxOffsets->put(uint64_t(branch), maxOffset);
    location->m_velocities->put(uint64_t(branch), velocity);
    location->m_delayTimes->put(uint64_t(branch), delay);
}

// Two exported locations (branches 1-2 and 1-3), one without branch 1, one with branches 6 and 7
// after a gap.
std::shared_ptr<Branch> exportFixture()
{
    auto branch = std::make_shared<Branch>();
    branch->m_method = 0;
    branch->m_scalar = 2500;
    auto a = std::make_shared<BranchLocation>(1234.5, 250.25);
    enable(a, 1, 150, 800, 2000, 10);
    enable(a, 2, 800, 2000, 2400.5, 20.25);
    // Branch 6 follows a gap at 3 to 5. The expected file has no line for it, so this location
    // exports its branches 1 and 2 and stops there.
    enable(a, 6, 1, 2, 3, 4);
    // This location has branch 2 but no branch 1, so it is left out and uses up no number: the
    // next location is written as 1001, not 1002.
    auto skipped = std::make_shared<BranchLocation>(9, 9);
    enable(skipped, 2, 1, 2, 3, 4);
    auto b = std::make_shared<BranchLocation>(2500, -100);
    enable(b, 1, 100, 700, 1900, 11);
    enable(b, 2, 700, 1500, 2600, 22);
    enable(b, 3, 1500, 3000, 3500, 33.125);
    branch->m_list = {a, skipped, b};
    return branch;
}

} // namespace

TEST(DelayTimeBranchActions, ExportMatchesTheLayoutAndReadsBackTheSame)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    fs::create_directories(b.folder());
    b.model->m_branch = exportFixture();
    const std::string first = b.folder() + "/first.csv";
    // The size is taken before the export because the check below counts only what the export
    // adds, which is three entries.
    const size_t history = b.model->m_history.size();
    {
        ModalDriver driver;
        driver.expect("CSV file name", answerWith(QString::fromStdString(first), "Save"));
        capture([&] { b.bar->branch_exportCSV(); });
        driver.finish();
    }
    EXPECT_EQ(readFile(first), "InverseSquare,2500\n"
                               "1000, 1234.5, 250.25, 1, 150, 800, 2000, 10\n"
                               "1000, 1234.5, 250.25, 2, 800, 2000, 2400.5, 20.25\n"
                               "1001, 2500, -100, 1, 100, 700, 1900, 11\n"
                               "1001, 2500, -100, 2, 700, 1500, 2600, 22\n"
                               "1001, 2500, -100, 3, 1500, 3000, 3500, 33.125\n");
    ASSERT_EQ(b.model->m_history.size(), history + 3);
    EXPECT_EQ(b.model->m_history.back(), "Exported branch to CSV");

    // Import, then export again: byte for byte the same.
    QSignalSpy changed(b.bar.get(), &DelayTimeAnalysisWidgets::branchChanged);
    {
        ModalDriver driver;
        driver.expect("CSV file name", answerWith(QString::fromStdString(first), "Open"));
        capture([&] { b.bar->branch_importCSV(); });
        driver.finish();
    }
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(b.model->m_history.back(), "Imported branch from CSV");
    // The fixture held three locations, but the one without branch 1 never reached the file. A
    // count of two shows that the import replaced the list instead of adding to it.
    ASSERT_EQ(b.model->m_branch->m_list.size(), 2u);
    const std::string second = b.folder() + "/second.csv";
    {
        ModalDriver driver;
        driver.expect("CSV file name", answerWith(QString::fromStdString(second), "Save"));
        capture([&] { b.bar->branch_exportCSV(); });
        driver.finish();
    }
    EXPECT_EQ(readFile(second), readFile(first));

    // An export path that cannot be written: its box, no history line.
    const size_t before = b.model->m_history.size();
    {
        ModalDriver driver;
        // Nothing creates the folder "missing", so the file cannot be opened for writing and the
        // export has to take its error path.
        driver.expect("CSV file name", answerWith(QString::fromStdString(b.folder() + "/missing/x.csv"), "Save"));
        driver.press("Cannot export branch", "OK");
        capture([&] { b.bar->branch_exportCSV(); });
        driver.finish();
    }
    EXPECT_EQ(b.model->m_history.size(), before);
}

TEST(DelayTimeBranchActions, ImportReadsWeightingAndRefusesFilesWithoutLocations)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    fs::create_directories(b.folder());
    const std::string good = b.folder() + "/good.csv";
    // Three lines with the same number and position make one location with branches 1 to 3, not
    // three locations.
    writeText(good, "InverseFourth,50\n"
                    "7, 100, 0, 1, 150, 800, 2000, 10\n"
                    "7, 100, 0, 2, 800, 2000, 2400, 20\n"
                    "7, 100, 0, 3, 2000, 3000, 3000, 30\n");
    {
        ModalDriver driver;
        driver.expect("CSV file name", answerWith(QString::fromStdString(good), "Open"));
        capture([&] { b.bar->branch_importCSV(); });
        driver.finish();
    }
    EXPECT_EQ(b.model->m_branch->m_method, 1);
    // The file gives 50 and the model ends up with 100, so a scalar this small is raised on
    // import. InverseFourth becomes method 1, as InverseSquare goes with method 0.
    EXPECT_EQ(b.model->m_branch->m_scalar, 100);
    ASSERT_EQ(b.model->m_branch->m_list.size(), 1u);
    EXPECT_EQ(b.model->m_branch->maxValidBranch(), 3);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // A location line has eight fields, so "1, 2, 3" does not count as one even below a valid
    // header. The binary case passes its length of 5 because it contains a zero byte, at which a
    // plain C string would end after two characters.
    const std::vector<Case> wrong = {
        {"no location line", "InverseSquare,1000\n1, 2, 3\n"},
        {"empty", ""},
        {"binary", std::string("\x01\x02\x00\xff\xfe", 5)},
    };
    for (const auto& k : wrong) {
        const std::string path = b.folder() + "/wrong.csv";
        writeText(path, k.bytes);
        // Taken after the wrong file is written, so that the file itself cannot show up as a
        // difference.
        const auto before = b.w.snapshot();
        const size_t history = b.model->m_history.size();
        QSignalSpy changed(b.bar.get(), &DelayTimeAnalysisWidgets::branchChanged);
        ModalDriver driver;
        driver.expect("CSV file name", answerWith(QString::fromStdString(path), "Open"));
        driver.press("No branch locations found in", "OK");
        capture([&] { b.bar->branch_importCSV(); });
        driver.finish();
        EXPECT_EQ(b.w.snapshot(), before) << k.name;
        EXPECT_EQ(b.model->m_history.size(), history) << k.name;
        EXPECT_EQ(changed.count(), 0) << k.name;
        // The three branches come from the good file imported above: a refused import must leave
        // the branch already in the model in place.
        EXPECT_EQ(b.model->m_branch->maxValidBranch(), 3) << k.name;
    }
}

TEST(DelayTimeBranchActions, CopyToShotsAndStationsIsInverseDistanceWeighted)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    auto branch = std::make_shared<Branch>();
    branch->m_method = 0;
    branch->m_scalar = 500;
    struct Loc {
        double x, y;
        float v, dt;
    };
    const std::vector<Loc> locations = {{0, 0, 1800, 8}, {1500, 100, 2200, 12}, {3000, -50, 2600, 16}};
    for (const auto& l : locations) {
        auto location = std::make_shared<BranchLocation>(l.x, l.y);
        enable(location, 1, 100, 2000, l.v, l.dt);
        branch->m_list.push_back(location);
    }
    b.model->m_branch = branch;
    QSignalSpy reloads(b.bar.get(), &DelayTimeAnalysisWidgets::reloadAll);
    capture([&] { b.bar->branch_CopyShotStation(); });
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(b.model->m_history.back(), "Copied branch delay times/velocities to shot/station");
    for (const auto& table : {b.model->m_shotTable, b.model->m_stationTable}) {
        const auto e = table->column_index("Easting", DataType::Float64);
        const auto n = table->column_index("Northing", DataType::Float64);
        const auto v = table->column_index("Velocity_1", DataType::Float64);
        const auto d = table->column_index("DelayTime_1", DataType::Float64);
        // Every seventh row is enough to cover the length of the line and keeps the test short.
        for (uint64_t row = 0; row < table->row_count(); row += 7) {
            double sw = 0, sv = 0, sd = 0;
            for (const auto& l : locations) {
                const double dist = std::hypot(table->getDouble(row, e) - l.x, table->getDouble(row, n) - l.y);
                // This is the method 0 weight with scalar 500. A row at (0, 0) gives the three
                // locations weights of about 1, 0.0623 and 0.0204, hence a velocity near 1838 and
                // a delay time near 8.38. Adding the scalar to the distance also keeps the divisor
                // above zero for a row that lies exactly on a location.
                const double w = std::pow(500 / (dist + 500), 2);
                sw += w;
                sv += w * l.v;
                sd += w * l.dt;
            }
            // Velocities are in the thousands and delay times near ten, so the velocity gets the
            // wider tolerance.
            EXPECT_NEAR(table->getDouble(row, v), sv / sw, 1e-3);
            EXPECT_NEAR(table->getDouble(row, d), sd / sw, 1e-5);
        }
    }
}
