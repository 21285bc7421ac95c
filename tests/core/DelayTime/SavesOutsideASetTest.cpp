// The model's saves made outside an edit's set: a column edit, a datum, a history line, the
// description or a grid made by one object of the model is a save of its own, so that another
// object that read the model before it is refused its next set (with the reason) instead of
// putting back what it read; that change stays. The geometry the merge brings in leaves the save
// as it is, so that no other object is refused an edit for it. Columns a refused edit dropped
// stay on disk.

#include "AANS/AANS_Model.h"
#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "FileContents.h"
#include "PickWriteHolder.h"
#include "LockWaiters.h"
#include "ColumnValues.h"
#include "TestSupport.h"
#include "ThreeRowGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The one-branch model as the windows and jobs meet it in its folder.
struct Folder : OneBranchFolder {
    long stampCount() const { return std::strtol(ModelSaveSet::stamp_read(path).c_str(), nullptr, 10); }
};

void fill(Table& t, const std::string& column, double first)
{
    const auto c = static_cast<size_t>(t.column_index(column, DataType::Float64));
    for (uint64_t r = 0; r < t.row_count(); ++r)
        t.putDouble(r, c, first + static_cast<double>(r));
}

bool holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// P1's save over what it read, as a job's result or a window's edit commits it: "Velocity_1" set
// to 1500, 1501, 1502, its history line, the description and grids, as one set.
bool p1Saves(Model_DT& p1, std::string& reason)
{
    bool saved = false;
    capture([&] {
        p1.save_setBegin();
        fill(*p1.m_shotTable, "Velocity_1", 1500);
        fill(*p1.m_stationTable, "Velocity_1", 1500);
        p1.history_add("P1's result", true, true, false);
        p1.save_base();
        p1.geom_columnSave("Velocity_1");
        saved = p1.save_setCommit(reason);
    });
    return saved;
}

} // namespace

// P1 reads, P2 reads, P2 changes the model its own way outside any set of its own making (as the
// database and statics buttons, a history line or the water velocity do), then P1 saves a set: it
// is refused with the reason and P2's change stays, P1's goes nowhere. P2 holds the save it made:
// its next change goes through. Without P2's change P1's set goes through.
TEST(SavesOutsideASet, AChangeByAnotherObjectRefusesTheSetOfAnObjectThatReadBeforeIt)
{
    const std::vector<double> p1Values{1500, 1501, 1502};
    struct Way {
        const char* name;
        std::function<void(Model_DT& p2)> change;
        // What a new opening finds of P2's change.
        std::function<bool(Model_DT& opened)> found;
    };
    const std::vector<Way> ways = {
        {"a column edit of the database button",
         [](Model_DT& p2) {
             fill(*p2.m_shotTable, "Velocity_1", 2000);
             fill(*p2.m_stationTable, "Velocity_1", 2000);
             p2.geom_columnSave("Velocity_1");
         },
         [](Model_DT& m) {
             return columnValues(*m.m_stationTable, "Velocity_1") == std::vector<double>{2000, 2001, 2002};
         }},
        {"a datum shift of the statics button",
         [](Model_DT& p2) { p2.geomEdit_Shift("Velocity_1", 250); },
         [](Model_DT& m) {
             return columnValues(*m.m_shotTable, "Velocity_1") == std::vector<double>{1250, 1250, 1250};
         }},
        {"a constant datum of the statics button",
         [](Model_DT& p2) { p2.geom_columnInit("Velocity_1", 3000); },
         [](Model_DT& m) {
             return columnValues(*m.m_stationTable, "Velocity_1") == std::vector<double>{3000, 3000, 3000};
         }},
        {"a history line saved alone",
         [](Model_DT& p2) { p2.history_add("P2's line", true, true, true); },
         [](Model_DT& m) { return holds(m.m_history, "P2's line"); }},
        {"the description (the water velocity)",
         [](Model_DT& p2) {
             p2.m_options->value_putDouble("WaterVelocity", 1777);
             p2.dataStore_save();
         },
         [](Model_DT& m) { return m.m_options->value_getDouble("WaterVelocity", 0) == 1777; }},
        {"a grid made from a column",
         [](Model_DT& p2) {
             p2.grid_CreateFromTables("Velocity_1", 0, 1e6f);
             p2.grid_get("Velocity_1")->clear(4321);
             p2.grid_save();
         },
         [](Model_DT& m) { return m.grid_exists("Velocity_1") && m.grid_get("Velocity_1")->get(0, 0) == 4321; }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Folder folder;
        const long before = folder.stampCount();
        auto p1 = folder.open();
        auto p2 = folder.open();
        ASSERT_TRUE(p1 && p2 && p1->m_saveStamp && p2->m_saveStamp);
        capture([&] { way.change(*p2); });
        EXPECT_TRUE(p2->save_lastRefusal().empty()) << p2->save_lastRefusal();
        EXPECT_EQ(folder.stampCount(), before + 1) << "P2's change is a save of its own";
        EXPECT_EQ(p2->m_saveStamp, ModelSaveSet::stamp_read(folder.path)) << "P2 holds the save it made";

        std::string reason;
        EXPECT_FALSE(p1Saves(*p1, reason));
        EXPECT_TRUE(p1->save_refusedChanged());
        EXPECT_EQ(reason, "the model Line was changed by another window or job since it was read");
        // A job's run says it in its own words.
        EXPECT_EQ(delayTimeJob_saveFailure(*p1, "Line", reason),
                  "The delay time model \"Line\" was changed while the job ran: its result is not saved; run it again");
        EXPECT_EQ(folder.stampCount(), before + 1);
        auto opened = folder.open();
        EXPECT_TRUE(way.found(*opened)) << "P2's change stays";
        EXPECT_NE(columnValues(*opened->m_stationTable, "Velocity_1"), p1Values);
        EXPECT_FALSE(holds(opened->m_history, "P1's result"));

        // P2 goes on from its own save.
        capture([&] { p2->history_add("P2 again", true, true, true); });
        EXPECT_TRUE(p2->save_lastRefusal().empty()) << p2->save_lastRefusal();
        EXPECT_TRUE(holds(folder.open()->m_history, "P2 again"));
    }

    // Alone, P1's set is the model's.
    Folder folder;
    auto p1 = folder.open();
    std::string reason;
    EXPECT_TRUE(p1Saves(*p1, reason)) << reason;
    auto opened = folder.open();
    EXPECT_EQ(columnValues(*opened->m_stationTable, "Velocity_1"), p1Values);
    EXPECT_TRUE(holds(opened->m_history, "P1's result"));
}

// A folder saved before stamps (no stamp file) opens and takes a change as before: the change
// starts the count, and an object that read the folder before it is refused as on a stamped one.
TEST(SavesOutsideASet, AFolderWithoutAStampStartsTheCountAtItsFirstChange)
{
    Folder folder;
    fs::remove(folder.path + "/" + ModelSaveSet::StampName);
    auto p1 = folder.open();
    auto p2 = folder.open();
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->m_saveStamp, std::string());
    capture([&] { p2->geom_columnInit("Velocity_1", 3000); });
    EXPECT_TRUE(p2->save_lastRefusal().empty()) << p2->save_lastRefusal();
    EXPECT_EQ(folder.stampCount(), 1);
    EXPECT_EQ(columnValues(*folder.open()->m_shotTable, "Velocity_1"), (std::vector<double>{3000, 3000, 3000}));
    std::string reason;
    EXPECT_FALSE(p1Saves(*p1, reason));
    EXPECT_TRUE(p1->save_refusedChanged()) << reason;
    EXPECT_EQ(columnValues(*folder.open()->m_shotTable, "Velocity_1"), (std::vector<double>{3000, 3000, 3000}));
}

// P2 brings the merge's geometry into the model's tables (its opening through the merge does):
// the columns are written, and the save stays the one every object holds, so that P1's next edit
// goes through and the folder holds both.
TEST(SavesOutsideASet, TheMergesGeometryBroughtInByAnotherObjectRefusesNoEdit)
{
    Folder folder;
    auto p1 = folder.open();
    const std::string held = ModelSaveSet::stamp_read(folder.path);
    // The merge's stations moved up by 7 since the model was made.
    auto mergeStations = threeRowGeometry("Station");
    const auto elevation = static_cast<size_t>(mergeStations->column_index("Elevation", DataType::Float64));
    for (uint64_t r = 0; r < mergeStations->row_count(); ++r)
        mergeStations->putDouble(r, elevation, 7);
    auto p2 = folder.open(threeRowGeometry("Shot"), mergeStations);
    ASSERT_TRUE(p2);
    capture([&] { p2->geom_merge_project_tables(); });
    EXPECT_EQ(columnValues(*folder.open()->m_stationTable, "Elevation"), (std::vector<double>{7, 7, 7}));
    EXPECT_EQ(ModelSaveSet::stamp_read(folder.path), held);

    std::string reason;
    EXPECT_TRUE(p1Saves(*p1, reason)) << reason;
    auto opened = folder.open();
    EXPECT_EQ(columnValues(*opened->m_stationTable, "Velocity_1"), (std::vector<double>{1500, 1501, 1502}));
    EXPECT_EQ(columnValues(*opened->m_stationTable, "Elevation"), (std::vector<double>{7, 7, 7}));
}

// The columns of a branch the edit's definition no longer has are dropped with its save: refused,
// the folder keeps them (the save it holds still names that branch); saved, they go.
TEST(SavesOutsideASet, ColumnsDroppedByAnEditGoOnlyWithItsSave)
{
    for (const bool rival : {true, false}) {
        SCOPED_TRACE(rival ? "another object saved meanwhile" : "alone");
        Folder folder;
        {
            // A second refractor, and its velocity column.
            auto m = folder.open();
            capture([&] {
                BranchLocation& location = *m->m_branch->m_list.front();
                location.m_enabled->put(2, true);
                location.m_minOffsets->put(2, 200.0f);
                location.m_maxOffsets->put(2, 299.0f);
                location.m_velocities->put(2, 2000.0f);
                location.m_delayTimes->put(2, 20.0f);
                m->branch_save();
                m->geom_columnInit("Velocity_2", 2500);
            });
            ASSERT_EQ(m->m_branch->maxValidBranch(), 2);
        }
        auto p1 = folder.open();
        ASSERT_TRUE(p1->m_shotTable->column_exists("Velocity_2"));
        // Listed as a reader compares them, the files p1's commit leaves are what the folder holds
        // then: the dropped columns go before the lock does, not after the listing.
        p1->m_filesListing = &AANS_Model::folderStamp;
        p1->m_folderStamp = AANS_Model::folderStamp(folder.path);
        if (rival) {
            auto p2 = folder.open();
            capture([&] { p2->history_add("P2's line", true, true, true); });
        }
        // P1's edit leaves one refractor.
        bool saved = false;
        std::string reason;
        capture([&] {
            p1->save_setBegin();
            p1->m_branch->m_list.front()->m_enabled->put(2, false);
            p1->geom_columnsDropUnused();
            p1->save_all();
            saved = p1->save_setCommit(reason);
        });
        EXPECT_EQ(saved, !rival) << reason;
        EXPECT_FALSE(p1->m_shotTable->column_exists("Velocity_2"));
        EXPECT_EQ(fs::exists(p1->m_shotFiles->fileName_Col("Velocity_2")), rival);
        EXPECT_EQ(fs::exists(p1->m_stationFiles->fileName_Col("Velocity_2")), rival);
        if (!rival) {
            EXPECT_FALSE(p1->m_folderStamp.empty());
            EXPECT_EQ(p1->m_folderStamp, AANS_Model::folderStamp(folder.path));
        }
        auto opened = folder.open();
        EXPECT_EQ(opened->m_branch->maxValidBranch(), rival ? 2 : 1);
        const std::vector<double> kept = rival ? std::vector<double>{2500, 2500, 2500} : std::vector<double>{};
        EXPECT_EQ(columnValues(*opened->m_stationTable, "Velocity_2"), kept);
    }
}

// The grid saves of the branches wait for the folder while another run holds it; the model is
// not held meanwhile: another thread reads its settings at once.
TEST(SavesOutsideASet, AGridSaveWaitingForTheFolderHoldsNotTheModel)
{
    using Save = void (Model_DT::*)();
    for (const auto& [name, save] : {std::pair<const char*, Save>{"branch grids", &Model_DT::grid_CreateAllBranchGrids},
                                     std::pair<const char*, Save>{"computed grids", &Model_DT::branch_ComputeGrids}}) {
        SCOPED_TRACE(name);
        Folder folder;
        auto model = folder.open();
        ASSERT_TRUE(model);
        ASSERT_GT(model->m_branch->maxValidBranch(), 0);
        auto held = std::make_unique<FolderLock>(folder.path);
        ASSERT_TRUE(held->locked());
        // Not captured: the checks of this thread must be seen.
        std::thread saving([&, save = save] { ((*model).*save)(); });
        // The save's commit is blocked on the folder's lock before the model is looked at.
        const bool waiting = waitForLockWaiter(folder.path + "/" + FolderLock::FileName);
        EXPECT_TRUE(waiting);
        auto read = std::async(std::launch::async, [&] { return model->velocity_grid_update(); });
        const bool readAtOnce = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(readAtOnce);
        held.reset();
        saving.join();
        read.get();
    }
}

// An edit refused because another run holds the folder (its set: new velocities, a pick version
// in the description, a history line) leaves the object holding it in memory only. Every later
// save of that object, whatever it is of, is refused with that reason and writes nothing, after
// the hold has gone too, until the object has read the folder again; then it holds the folder's
// values and its saves go through, and the folder never holds the refused edit.
TEST(SavesOutsideASet, AnObjectHoldingARefusedEditSavesNothingUntilItIsReadAgain)
{
    struct Later {
        const char* name;
        std::function<void(Model_DT&)> save;
    };
    const std::vector<Later> laters = {
        {"a history line", [](Model_DT& m) { m.history_add("a later line", true, true, true); }},
        {"the description (the water velocity)",
         [](Model_DT& m) {
             m.m_options->value_putDouble("WaterVelocity", 1777);
             m.dataStore_save();
         }},
        {"another column", [](Model_DT& m) { m.geom_columnInit("Datum", 42); }},
        {"a grid made from a column",
         [](Model_DT& m) {
             m.grid_CreateFromTables("Elevation", -1e6f, 1e6f);
             m.grid_save();
         }},
        {"the whole model", [](Model_DT& m) { m.save_all(); }},
        {"a set of its own",
         [](Model_DT& m) {
             m.save_setBegin();
             m.history_add("a later set", true, true, false);
             m.save_base();
             std::string reason;
             EXPECT_FALSE(m.save_setCommit(reason));
             EXPECT_EQ(reason, m.save_unsavedRefusal());
         }},
    };
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "held by another run's reading" : "held by another run's write");
        Folder folder;
        auto model = folder.open();
        ASSERT_TRUE(model && model->m_saveStamp);
        const std::vector<double> stored = columnValues(*model->m_shotTable, "Velocity_1");
        ASSERT_EQ(stored, (std::vector<double>{1000, 1000, 1000}));

        SteppedChild holder(tableHolding(folder.path, reading));
        ASSERT_EQ(holder.next(), 'L');
        bool committed = true;
        std::string reason;
        capture([&] {
            model->save_setBegin();
            fill(*model->m_shotTable, "Velocity_1", 1500);
            fill(*model->m_stationTable, "Velocity_1", 1500);
            model->m_options->value_put("PickVersion", "Pick_Back1");
            model->history_add("the refused edit", true, true, false);
            model->save_base();
            model->geom_columnSave("Velocity_1");
            const FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
            committed = model->save_setCommit(reason);
        });
        EXPECT_FALSE(committed);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(model->m_unsaved, reason);
        const auto before = folderTree(folder.path);
        const long stamps = folder.stampCount();
        // Refused while held and after.
        for (const bool held : {true, false}) {
            if (!held) {
                holder.tell();
                EXPECT_EQ(holder.wait(), 0) << "a save waited for the holder";
            }
            for (const Later& later : laters) {
                SCOPED_TRACE(std::string(later.name) + (held ? ", while held" : ", once let go"));
                const Captured c = capture([&] { later.save(*model); });
                EXPECT_EQ(model->save_lastRefusal(), model->save_unsavedRefusal());
                EXPECT_EQ(c.reports, 0) << c.out;
                EXPECT_TRUE(folderTree(folder.path) == before) << "something was written";
                EXPECT_EQ(folder.stampCount(), stamps);
            }
        }
        EXPECT_EQ(model->save_unsavedRefusal(),
                  "the model Line holds a change that was not saved: it saves nothing until it is read again");

        // Read again: the folder's values, and saves as ever.
        capture([&] { EXPECT_TRUE(model->read_again(reason)) << reason; });
        EXPECT_TRUE(model->m_unsaved.empty());
        EXPECT_EQ(columnValues(*model->m_shotTable, "Velocity_1"), stored);
        EXPECT_FALSE(model->m_options->value_exists("PickVersion"));
        EXPECT_FALSE(holds(model->m_history, "the refused edit"));
        capture([&] { model->history_add("the line after the reading", true, true, true); });
        EXPECT_TRUE(model->save_lastRefusal().empty()) << model->save_lastRefusal();
        EXPECT_EQ(folder.stampCount(), stamps + 1);
        auto opened = folder.open();
        EXPECT_EQ(columnValues(*opened->m_shotTable, "Velocity_1"), stored);
        EXPECT_EQ(columnValues(*opened->m_stationTable, "Velocity_1"), stored);
        EXPECT_FALSE(opened->m_options->value_exists("PickVersion"));
        EXPECT_FALSE(holds(opened->m_history, "the refused edit"));
        EXPECT_TRUE(holds(opened->m_history, "the line after the reading"));
    }
}
