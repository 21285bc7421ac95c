// Geometry edits on a merge: what they change in memory and on disk, and in which order the
// open models and the heardCount hear of it.

#include "MergeEditFixture.h"

#include "FileContents.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"

#include <cmath>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
using namespace MergeEditFixture;

namespace {

// The model updates a step made: each one rewrites the columns that changed and says so.
int modelUpdates(const Captured& c, const std::string& column)
{
    // Counts whole printed lines for the shot and the station side together. The line break at the
    // end of the pattern keeps "Easting" from matching a longer name such as "Easting_Initial",
    // and the search resumes one character after each hit, so repeated updates are counted one by
    // one.
    int n = 0;
    for (const char* side : {"shot, ", "station, "}) {
        const std::string line = std::string("Model_Base::geom_merge_project_tables( ) ") + side + "  " + column + "\n";
        for (size_t at = c.out.find(line); at != std::string::npos; at = c.out.find(line, at + 1))
            ++n;
    }
    return n;
}

// Gives the path of the file that holds a single column, e.g. column "Easting" in a folder ending
// in "/ShotTable" gives ".../ShotTable/Easting_column.bin". The tests compare these files byte by
// byte to see which columns a step wrote.
std::string columnFile(const std::string& folder, const std::string& column)
{
    return folder + "/" + column + "_column.bin";
}

} // namespace

// Moves one shot three times with saving on. The handler records the model's value while the
// signal is being emitted, so the order of model update and signal is tested, not just the final
// state.
TEST(MergeGeometryEdit, MovesWriteTheirColumnsUpdateTheModelsThenSignal)
{
    MergeFixture f;
    auto model = f.cachedModel();
    ASSERT_TRUE(model);
    // The model must hold its own table object. If it shared the merge's table, the handler below
    // would see the new position even when no model update had run.
    ASSERT_NE(model->m_shotTable, f.merge->geometry_Shot());
    const int64_t id = f.shots[0];
    auto shots = f.merge->geometry_Shot();
    // The expected distances and directions below are measured from this initial position, (100,
    // 200).
    ASSERT_DOUBLE_EQ(valueOf(shots, id, "Easting_Initial"), 100);
    ASSERT_DOUBLE_EQ(valueOf(shots, id, "Northing_Initial"), 200);

    // What the model held when the signal came.
    std::vector<std::pair<int64_t, double>> heard;
    // The connection names no receiver object, so Qt calls the lambda directly inside the emit.
    // That is what makes the recorded northing the model's state at the moment of the signal.
    QObject::connect(f.merge.get(), &Program_Merge::signal_shot_moved,
                     [&](int64_t got) { heard.emplace_back(got, valueOf(model->m_shotTable, got, "Northing")); });

    // A target position and the direction from the initial position expected for it, in degrees.
    struct Case {
        double x, y, direction;
    };
    // Each target lies 10 from (100, 200): east gives 0, north 90, west 180, so angles run
    // counterclockwise from east. Distance is taken from the initial position and not from the
    // previous one: (110, 200) to (100, 210) is about 14.1, yet 10 is expected. The small excess
    // over 90 and 180 is larger than the 1e-7 tolerance used below, so rounding these figures
    // would fail the check.
    for (const Case& k : {Case{110, 200, 0}, Case{100, 210, 90.0000015}, Case{90, 200, 180.0000031}}) {
        heard.clear();
        // The checks on distance and direction come after both calls, so they do not tell which of
        // the two filled those columns.
        const auto c = capture([&] {
            f.merge->geometry_moveShot(id, k.x, k.y, true);
            f.merge->geometry_computeDistanceMoved();
        });
        EXPECT_EQ(c.reports, 0) << c.out;
        // A single entry also shows that computing the distances does not emit the moved signal a
        // second time. It has to be an ASSERT because heard[0] is read next.
        ASSERT_EQ(heard.size(), 1u) << k.x;
        EXPECT_EQ(heard[0].first, id);
        EXPECT_DOUBLE_EQ(heard[0].second, k.y) << "models updated before the signal";
        EXPECT_NEAR(valueOf(shots, id, "DistanceMoved"), 10, 1e-12);
        EXPECT_NEAR(valueOf(shots, id, "DirectionMoved"), k.direction, 1e-7) << k.x;

        // Reads the table again from disk, so the following checks cover what was saved and not
        // what the merge holds in memory.
        auto stored = TableFileManager::table_read(f.path() + "/ShotTable", "Shot");
        EXPECT_DOUBLE_EQ(valueOf(stored, id, "Easting"), k.x);
        EXPECT_DOUBLE_EQ(valueOf(stored, id, "Northing"), k.y);
        EXPECT_NEAR(valueOf(stored, id, "DirectionMoved"), k.direction, 1e-7);
        // The other shots did not move.
        EXPECT_DOUBLE_EQ(valueOf(stored, f.shots[1], "Easting"), 300);
    }

    // The station form, on the station table.
    bool stationHeard = false;
    QObject::connect(f.merge.get(), &Program_Merge::signal_station_moved, [&](int64_t got) {
        // True only if the signal names the moved station and the model already holds its new
        // easting, 7, at that moment.
        stationHeard = got == f.stations[1] && valueOf(model->m_stationTable, got, "Easting") == 7;
    });
    capture([&] { f.merge->geometry_moveStation(f.stations[1], 7, 8, true); });
    EXPECT_TRUE(stationHeard);
    auto stored = TableFileManager::table_read(f.path() + "/StationTable", "Station");
    EXPECT_DOUBLE_EQ(valueOf(stored, f.stations[1], "Northing"), 8);
}

// Takes one shot through three moves: unsaved, saved, and back to its initial position. The bytes
// of the column files show what each of the first two wrote.
TEST(MergeGeometryEdit, UnsavedMoveKeepsTheFilesAndMovingBackRestoresThePosition)
{
    MergeFixture f;
    auto model = f.cachedModel();
    const int64_t id = f.shots[1];
    const std::string folder = f.path() + "/ShotTable";
    const Bytes easting = readBytes(columnFile(folder, "Easting"));
    const Bytes northing = readBytes(columnFile(folder, "Northing"));
    // Guards the comparisons below: if the file could not be read here, two empty results would
    // compare equal and prove nothing.
    ASSERT_FALSE(easting.empty());

    int heardCount = 0;
    // This handler stays connected for the whole test, so the count runs on: 1 after the unsaved
    // move, 3 after the saved move and the move back.
    QObject::connect(f.merge.get(), &Program_Merge::signal_shot_moved, [&](int64_t) { ++heardCount; });
    capture([&] { f.merge->geometry_moveShot(id, 333, 444, false); });
    EXPECT_EQ(heardCount, 1);
    // The unsaved move does reach the merge's table in memory; it is the files that must keep
    // their old bytes.
    EXPECT_DOUBLE_EQ(valueOf(f.merge->geometry_Shot(), id, "Easting"), 333);
    EXPECT_EQ(readBytes(columnFile(folder, "Easting")), easting);
    EXPECT_EQ(readBytes(columnFile(folder, "Northing")), northing);

    // Saved this time, and only the two moved columns are written: a column file removed
    // beforehand stays away.
    std::filesystem::remove(columnFile(folder, "Elevation"));
    // Writing the whole table would bring the removed Elevation file back, so its absence
    // afterwards shows that the save was limited to certain columns.
    capture([&] { f.merge->geometry_moveShot(id, 350, 260, true); });
    EXPECT_NE(readBytes(columnFile(folder, "Easting")), easting);
    EXPECT_FALSE(std::filesystem::exists(columnFile(folder, "Elevation")));
    // Puts the Elevation file back from memory, because the full read of the table further down
    // checks that column. This has to happen before the value in memory is changed to 77.
    capture([&] {
        TableFileManager(folder, "Shot").column_save(f.merge->geometry_Shot(), "Elevation", true);
    });
    // Then back to where it was recorded. Elevation stays as it is.
    auto shots = f.merge->geometry_Shot();
    // Changes the elevation in memory alone, through the row that m_mapID gives for the ID. Memory
    // now has 77 and the file still 51, so moving back would be caught if it either reset the
    // elevation or saved it.
    shots->putDouble(static_cast<size_t>(shots->m_mapID.at(id)), static_cast<size_t>(shots->column_index("Elevation", DataType::Float64)),
                     77);
    double heardEasting = 0;
    // A second handler on the same signal. Both run on the next move, one counting and this one
    // reading the model.
    QObject::connect(f.merge.get(), &Program_Merge::signal_shot_moved,
                     [&](int64_t got) { heardEasting = valueOf(model->m_shotTable, got, "Easting"); });
    const auto c = capture([&] { f.merge->geometry_moveShotToInitial(id); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(heardCount, 3);
    EXPECT_DOUBLE_EQ(heardEasting, 300);
    EXPECT_DOUBLE_EQ(valueOf(shots, id, "Easting"), 300);
    EXPECT_DOUBLE_EQ(valueOf(shots, id, "Northing"), 200);
    EXPECT_DOUBLE_EQ(valueOf(shots, id, "Elevation"), 77);
    // No separate call computes the distance here, so moving back must refresh it by itself. At
    // (350, 260) the shot was about 78.1 away from (300, 200). The bound replaces an exact zero to
    // allow for rounding.
    EXPECT_LT(valueOf(shots, id, "DistanceMoved"), 1e-9);
    auto stored = TableFileManager::table_read(folder, "Shot");
    EXPECT_DOUBLE_EQ(valueOf(stored, id, "Easting"), 300);
    EXPECT_DOUBLE_EQ(valueOf(stored, id, "Northing"), 200);
    EXPECT_DOUBLE_EQ(valueOf(stored, id, "Elevation"), 51);
    EXPECT_LT(valueOf(stored, id, "DistanceMoved"), 1e-9);

    // An ID the table does not hold: nothing happens, not even a report.
    const auto unknown = capture([&] { f.merge->geometry_moveShotToInitial(987654321); });
    // This differs from geometry_moveShot, which reports an unknown ID once.
    EXPECT_EQ(unknown.reports, 0);
    EXPECT_EQ(heardCount, 3);
}

// One call must restore both tables and save them; the expected values are therefore read from
// disk.
TEST(MergeGeometryEdit, MoveAllToInitialWritesBothTablesWithoutSignal)
{
    MergeFixture f;
    capture([&] {
        f.merge->geometry_moveShot(f.shots[2], 1, 2, true);
        f.merge->geometry_moveStation(f.stations[0], 3, 4, true);
    });
    // Connected after the two moves above, which would otherwise be counted. Both signals share
    // one counter, so zero rules out either of them.
    int heardCount = 0;
    QObject::connect(f.merge.get(), &Program_Merge::signal_shot_moved, [&](int64_t) { ++heardCount; });
    QObject::connect(f.merge.get(), &Program_Merge::signal_station_moved, [&](int64_t) { ++heardCount; });
    capture([&] { f.merge->geometry_moveAllToInitial(); });
    EXPECT_EQ(heardCount, 0);
    auto shots = TableFileManager::table_read(f.path() + "/ShotTable", "Shot");
    auto stations = TableFileManager::table_read(f.path() + "/StationTable", "Station");
    EXPECT_DOUBLE_EQ(valueOf(shots, f.shots[2], "Easting"), 500);
    EXPECT_DOUBLE_EQ(valueOf(stations, f.stations[0], "Northing"), 10);
    EXPECT_LT(valueOf(stations, f.stations[0], "DistanceMoved"), 1e-9);
}

// Kills and moves with an ID the table lacks: one report, and nothing changed, written, updated
// or announced.
TEST(MergeGeometryEdit, UnknownIdsChangeNothing)
{
    MergeFixture f;
    auto model = f.cachedModel();
    const int64_t bad = 987654321;
    // One counter serves all six signals, so a single comparison with zero shows that none of them
    // was emitted, whichever call is under test.
    int heardCount = 0;
    QObject::connect(f.merge.get(), &Program_Merge::signal_shot_moved, [&](int64_t) { ++heardCount; });
    QObject::connect(f.merge.get(), &Program_Merge::signal_station_moved, [&](int64_t) { ++heardCount; });
    QObject::connect(f.merge.get(), &Program_Merge::signal_shot_killed, [&](int64_t, bool) { ++heardCount; });
    QObject::connect(f.merge.get(), &Program_Merge::signal_station_killed, [&](int64_t, bool) { ++heardCount; });
    QObject::connect(f.merge.get(), &Program_Merge::signal_shots_killed, [&](std::vector<int64_t>, bool) { ++heardCount; });
    QObject::connect(f.merge.get(), &Program_Merge::signal_stations_killed,
                     [&](std::vector<int64_t>, bool) { ++heardCount; });

    // A named call, so that one loop can run the same checks on each and a failure tells which
    // call it was.
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // In the list calls the bad ID stands between two valid ones. The valid ID before it must not
    // be killed either, so the whole list has to be checked before the first change. geometry_move
    // also hands back a value, and -9999 is what it returns for an unknown ID.
    const std::vector<Case> cases{
        {"moveShot", [&] { f.merge->geometry_moveShot(bad, 1, 1, true); }},
        {"moveStation", [&] { f.merge->geometry_moveStation(bad, 1, 1, true); }},
        {"move", [&] { EXPECT_EQ(f.merge->geometry_move(f.merge->geometry_Shot(), bad, 1, 1, true), -9999); }},
        {"kill_shot", [&] { f.merge->geometry_kill_shot(bad, true); }},
        {"kill_station", [&] { f.merge->geometry_kill_station(bad, true); }},
        {"kill_shots", [&] { f.merge->geometry_kill_shots({f.shots[0], bad, f.shots[1]}, true); }},
        {"kill_stations", [&] { f.merge->geometry_kill_stations({f.stations[0], bad, f.stations[1]}, true); }},
    };
    const std::vector<std::string> folders{f.path() + "/ShotTable", f.path() + "/StationTable"};
    for (const auto& k : cases) {
        // Taken anew for each case: two folders times three columns gives six entries, in the same
        // order as the list read after the call.
        std::vector<Bytes> before;
        for (const auto& folder : folders)
            for (const char* column : {"Easting", "Northing", "Killed"})
                before.push_back(readBytes(columnFile(folder, column)));
        const auto c = capture(k.call);
        // The two counts work together: one report mentions the bad ID, and there is no further
        // report beside it.
        EXPECT_EQ(c.count("Bad ID"), 1) << k.name << c.out;
        EXPECT_EQ(c.reports, 1) << k.name;
        EXPECT_EQ(modelUpdates(c, "Killed") + modelUpdates(c, "Easting"), 0) << k.name;
        // The list passed to geometry_kill_stations has three entries, so an accepted list would
        // print this line with 3. A refused list must stop before that.
        EXPECT_FALSE(c.printed("Program_Merge::geometry_kill_stations() 3")) << k.name;
        EXPECT_EQ(heardCount, 0) << k.name;
        std::vector<Bytes> after;
        for (const auto& folder : folders)
            for (const char* column : {"Easting", "Northing", "Killed"})
                after.push_back(readBytes(columnFile(folder, column)));
        EXPECT_EQ(after, before) << k.name;
        for (const auto& t : {f.merge->geometry_Shot(), f.merge->geometry_Station()}) {
            // The table may have no "Killed" column at this point, which also means that no row
            // was killed. The row check is then skipped.
            const int32_t killed = t->column_indexIfValid("Killed", -1);
            for (uint64_t r = 0; r < t->row_count(); ++r) {
                if (killed >= 0) {
                    EXPECT_EQ(t->getInt32(r, static_cast<size_t>(killed)), 0) << k.name;
                }
                // The refused moves all aim at (1, 1), so an easting of 1 in any row would show
                // that a move had been applied to some other row.
                EXPECT_NE(t->getDouble(r, static_cast<size_t>(t->column_indexIfValid("Easting", -1))), 1) << k.name;
            }
        }
    }
}

// Covers the list, single and whole-table forms. The handlers read the model during the signal, so
// a model updated too late would show the old flag.
TEST(MergeGeometryEdit, KillsWriteOnceUpdateTheModelsOnceThenSignal)
{
    MergeFixture f;
    auto model = f.cachedModel();
    std::vector<int64_t> heardIds;
    bool heardKilled = false;
    std::vector<double> modelKilled;
    // Collects the model's flag for each ID in the list, in list order, which is why it can be
    // compared with {1, 1} below.
    QObject::connect(f.merge.get(), &Program_Merge::signal_shots_killed, [&](std::vector<int64_t> list, bool killed) {
        heardIds = list;
        heardKilled = killed;
        for (const int64_t id : list)
            modelKilled.push_back(valueOf(model->m_shotTable, id, "Killed"));
    });
    // Leaves out the middle shot, so that its flag can be checked as still 0 on disk.
    const std::vector<int64_t> two{f.shots[0], f.shots[2]};
    const auto c = capture([&] { f.merge->geometry_kill_shots(two, true); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(heardIds, two);
    EXPECT_TRUE(heardKilled);
    EXPECT_EQ(modelKilled, std::vector<double>({1, 1}));
    // Two shots are killed, yet one update is expected for the whole list. The count covers both
    // sides, so it also rules out an update of the station tables.
    EXPECT_EQ(modelUpdates(c, "Killed"), 1) << c.out;
    auto stored = TableFileManager::table_read(f.path() + "/ShotTable", "Shot");
    EXPECT_DOUBLE_EQ(valueOf(stored, f.shots[0], "Killed"), 1);
    EXPECT_DOUBLE_EQ(valueOf(stored, f.shots[1], "Killed"), 0);
    EXPECT_DOUBLE_EQ(valueOf(stored, f.shots[2], "Killed"), 1);

    // The station list form says how many it kills.
    std::vector<int64_t> heardStations;
    QObject::connect(f.merge.get(), &Program_Merge::signal_stations_killed,
                     [&](std::vector<int64_t> list, bool) { heardStations = list; });
    const std::vector<int64_t> three{f.stations[0], f.stations[1], f.stations[3]};
    const auto s = capture([&] { f.merge->geometry_kill_stations(three, true); });
    EXPECT_TRUE(s.printed("Program_Merge::geometry_kill_stations() 3")) << s.out;
    EXPECT_EQ(heardStations, three);
    EXPECT_DOUBLE_EQ(valueOf(TableFileManager::table_read(f.path() + "/StationTable", "Station"), f.stations[3], "Killed"),
                     1);

    // One shot, revived.
    std::pair<int64_t, bool> one{0, true};
    // Neither 0 nor 1, so a final 0 proves that the handler ran and read the model. The pair above
    // starts with values that the expected result does not have, for the same reason.
    double modelOne = -1;
    QObject::connect(f.merge.get(), &Program_Merge::signal_shot_killed, [&](int64_t id, bool killed) {
        one = {id, killed};
        modelOne = valueOf(model->m_shotTable, id, "Killed");
    });
    // This shot was killed by the list call above, so passing false really changes its flag from 1
    // to 0.
    capture([&] { f.merge->geometry_kill_shot(f.shots[2], false); });
    EXPECT_EQ(one, std::make_pair(f.shots[2], false));
    EXPECT_DOUBLE_EQ(modelOne, 0);
    EXPECT_DOUBLE_EQ(valueOf(TableFileManager::table_read(f.path() + "/ShotTable", "Shot"), f.shots[2], "Killed"), 0);

    // Reviving every row of a table.
    int modified = 0;
    double modelAtSignal = -1;
    // The handler runs once for each of the two calls and keeps the last value. The value checked
    // afterwards is thus the one seen at the signal from geometry_unkill_stations, when station 0,
    // killed above, must already be live in the model.
    QObject::connect(f.merge.get(), &Program_Merge::signal_database_modified, [&] {
        ++modified;
        modelAtSignal = valueOf(model->m_stationTable, f.stations[0], "Killed");
    });
    capture([&] {
        f.merge->geometry_unkill_shots();
        f.merge->geometry_unkill_stations();
    });
    EXPECT_EQ(modified, 2);
    EXPECT_DOUBLE_EQ(modelAtSignal, 0);
    // Every ID is checked, not just those killed above, and on disk, so the revival must have been
    // saved without a separate call.
    for (const auto& [folder, name, list] : {std::make_tuple("/ShotTable", "Shot", f.shots),
                                             std::make_tuple("/StationTable", "Station", f.stations)}) {
        auto t = TableFileManager::table_read(f.path() + folder, name);
        for (const int64_t id : list)
            EXPECT_DOUBLE_EQ(valueOf(t, id, "Killed"), 0) << name << id;
    }
}

// The shot form announces the flip before the models hear of it, the station form after.
TEST(MergeGeometryEdit, PolarityFlipsWriteAndSignalInTheirOrder)
{
    MergeFixture f;
    // The model is made after the merge's tables carry "Polarity", so that it has the column too.
    capture([&] { f.merge->geometry_reload(); });
    auto model = f.cachedModel();
    // The handlers read this column from the model, so the test stops here if the model was made
    // without it.
    ASSERT_TRUE(model->m_stationTable->column_exists("Polarity"));
    const int64_t station = f.stations[2], shot = f.shots[1];
    std::vector<double> stationHeard, shotHeard;
    QObject::connect(f.merge.get(), &Program_Merge::signal_station_polarity_flipped,
                     [&](int64_t id) { stationHeard.push_back(valueOf(model->m_stationTable, id, "Polarity")); });
    QObject::connect(f.merge.get(), &Program_Merge::signal_shot_polarity_flipped,
                     [&](int64_t id) { shotHeard.push_back(valueOf(model->m_shotTable, id, "Polarity")); });

    const std::string folder = f.path() + "/StationTable";
    std::vector<double> stored;
    // Two flips take the polarity from 1 to -1 and back to 1. The file is read after each, so that
    // a flip which was not saved cannot hide behind the next.
    for (int i = 0; i < 2; ++i) {
        capture([&] { f.merge->geometry_flip_station_polarity(station); });
        stored.push_back(valueOf(TableFileManager::table_read(folder, "Station"), station, "Polarity"));
    }
    EXPECT_EQ(stored, std::vector<double>({-1, 1}));
    // The model shows the new value at each signal. Had the signal come first, as in the shot
    // form, this would be {1, -1}.
    EXPECT_EQ(stationHeard, std::vector<double>({-1, 1}));
    EXPECT_DOUBLE_EQ(valueOf(f.merge->geometry_Station(), station, "Polarity"), 1);

    capture([&] { f.merge->geometry_flip_shot_polarity(shot); });
    // During the signal the model still has 1, and once the call has returned it has -1. Code that
    // listens to the shot signal must not expect the model to be current.
    EXPECT_EQ(shotHeard, std::vector<double>({1})) << "the model still had the old polarity";
    EXPECT_DOUBLE_EQ(valueOf(model->m_shotTable, shot, "Polarity"), -1);
    EXPECT_DOUBLE_EQ(valueOf(TableFileManager::table_read(f.path() + "/ShotTable", "Shot"), shot, "Polarity"), -1);

    // Unknown IDs are ignored without a word.
    const auto c = capture([&] {
        f.merge->geometry_flip_shot_polarity(987654321);
        f.merge->geometry_flip_station_polarity(987654321);
    });
    EXPECT_EQ(c.reports, 0);
    // Two station flips and one shot flip were heard before; the unknown IDs add nothing to the
    // three.
    EXPECT_EQ(shotHeard.size() + stationHeard.size(), 3u);
}

// A table without "Polarity" gets one at the normal polarity, so the first flip reverses it.
TEST(MergeGeometryEdit, FlipOnATableWithoutPolarityStartsFromNormal)
{
    MergeFixture f;
    auto shots = f.merge->geometry_Shot();
    // The pointer is the merge's own table, so dropping the column here is what the flip below
    // will find.
    shots->column_drop("Polarity");
    capture([&] { f.merge->geometry_flip_shot_polarity(f.shots[0]); });
    // The new column must be filled for all rows before the flip: the chosen shot goes from 1 to
    // -1, and its neighbour keeps 1.
    EXPECT_DOUBLE_EQ(valueOf(shots, f.shots[0], "Polarity"), -1);
    EXPECT_DOUBLE_EQ(valueOf(shots, f.shots[1], "Polarity"), 1);
}

TEST(MergeGeometryEdit, RangeOverLiveRowsOfTablesThatHaveTheColumn)
{
    MergeFixture f;
    // Shots at elevations 50, 51, 52; stations (points 1..5) at 41..45.
    auto range = f.merge->geometry_range("Elevation", false);
    EXPECT_TRUE(range->m_valid);
    // The two ends come from different tables, 41 from the stations and 52 from the shots, so the
    // result must join both.
    EXPECT_DOUBLE_EQ(range->m_min, 41);
    EXPECT_DOUBLE_EQ(range->m_max, 52);

    // A column only the shot table has.
    auto shots = f.merge->geometry_Shot();
    // Gives every shot the value 3, so minimum and maximum coincide. The station table lacks the
    // column and must neither make the range invalid nor widen it.
    shots->setColumn_Double("OnlyShot", 3);
    range = f.merge->geometry_range("OnlyShot", true);
    EXPECT_TRUE(range->m_valid);
    EXPECT_DOUBLE_EQ(range->m_min, 3);
    EXPECT_DOUBLE_EQ(range->m_max, 3);

    // Kills the shot at 52 and the station at 41, the rows that set the two ends. The range must
    // shrink to 42..51.
    capture([&] {
        f.merge->geometry_kill_shots({f.shots[2]}, true);
        f.merge->geometry_kill_stations({f.stations[0]}, true);
    });
    range = f.merge->geometry_range("Elevation", false);
    EXPECT_DOUBLE_EQ(range->m_min, 42);
    EXPECT_DOUBLE_EQ(range->m_max, 51);

    capture([&] {
        f.merge->geometry_kill_shots(f.shots, true);
        f.merge->geometry_kill_stations(f.stations, true);
    });
    // With no live row left, the call still returns an object, marked as not valid; the same holds
    // for a column that neither table has. Callers have to test m_valid before using the limits.
    EXPECT_FALSE(f.merge->geometry_range("Elevation", false)->m_valid);
    EXPECT_FALSE(f.merge->geometry_range("NoSuchColumn", false)->m_valid);
}

TEST(MergeGeometryEdit, GatherUpdateAfterAStationMove)
{
    MergeFixture f;
    const int64_t moved = f.stations[1], other = f.stations[2];
    // The move is not saved, so the gather must get the new position from the merge's table in
    // memory.
    capture([&] { f.merge->geometry_moveStation(moved, 1000, 2000, false); });

    // Shot at (0, 0) recorded at the moved station twice and once elsewhere.
    auto gather = Gather::instance();
    auto& d = *gather->m_dictionary;
    const int32_t id = d.index("Station", "StationID", DataType::Int64);
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    // The shot at (0, 0) and the station at (30, 40) give an offset of 50, which makes the
    // untouched middle trace easy to check later.
    for (const int64_t station : {moved, other, moved}) {
        auto t = gather->appendTrace();
        t->putHeader_Int64(id, station);
        t->putHeader_Double(sx, 0);
        t->putHeader_Double(sy, 0);
        t->putHeader_Double(rx, 30);
        t->putHeader_Double(ry, 40);
    }
    // Without the ID header nothing is done.
    auto bare = Gather::instance();
    bare->appendTrace()->putHeader_Double(bare->m_dictionary->index("Station", "Easting", DataType::Float64), 5);
    // Besides returning false, the call must leave the easting at 5 and must not add an "Offset"
    // header to the dictionary.
    EXPECT_FALSE(f.merge->gather_update_station_moved(bare, moved));
    EXPECT_DOUBLE_EQ(bare->getTrace(0, false)->getHeader_Double(bare->m_dictionary->index_if_exists("Station", "Easting")), 5);
    EXPECT_FALSE(bare->m_dictionary->exists("Trace", "Offset"));
    // A null gather and an unknown station are both answered with false. So is the shot form,
    // since the traces here were given shot coordinates but no shot ID.
    EXPECT_FALSE(f.merge->gather_update_station_moved(nullptr, moved));
    EXPECT_FALSE(f.merge->gather_update_station_moved(gather, 987654321));
    EXPECT_FALSE(f.merge->gather_update_shot_moved(gather, f.shots[0]));

    ASSERT_TRUE(f.merge->gather_update_station_moved(gather, moved));
    // The test never created this header, so finding it shows that the update added it.
    const int32_t offset = d.index_if_exists("Trace", "Offset");
    ASSERT_GE(offset, 0);
    for (int i = 0; i < 3; ++i) {
        auto t = gather->getTrace(i, false);
        // Traces 0 and 2 belong to the moved station and get (1000, 2000), with an offset of about
        // 2236.07. Trace 1 keeps its position but still needs an offset of 50, so offsets are
        // computed for the whole gather and not just for the matching traces.
        const bool hit = i != 1;
        EXPECT_DOUBLE_EQ(t->getHeader_Double(rx), hit ? 1000 : 30) << i;
        EXPECT_DOUBLE_EQ(t->getHeader_Double(ry), hit ? 2000 : 40) << i;
        EXPECT_NEAR(t->getHeader_Double(offset), hit ? std::sqrt(1000.0 * 1000 + 2000.0 * 2000) : 50, 1e-6) << i;
    }
    // A gather without a trace of that station is left alone.
    EXPECT_FALSE(f.merge->gather_update_station_moved(gather, f.stations[4]));
}
