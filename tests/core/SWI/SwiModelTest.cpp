// The surface-wave project: its folder and files, results by run name, the active shot and its
// navigation, the interpolations between shots, and saves while other threads read.

#include "Gather/Gather.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Model_Line_Interpolation.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Geometry/Line.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// An id with a position; gatherAt uses x and y both as the source of each trace and as the
// midpoint.
struct Shot {
    int64_t id;
    double x, y;
};

// Trace t has its receiver 10 * (t + 1) east of the source, so the default two traces sit at
// offsets 10 and 20. The sample array's length, 20, has to agree with the 20 given to the gather.
std::shared_ptr<SWI_Shot_Gather> gatherAt(const Shot& s, int traces = 2)
{
    auto g = std::make_shared<SWI_Shot_Gather>(s.id, true, 20, 2.0);
    for (int t = 0; t < traces; ++t)
        g->add_trace(s.x, s.y, 0, s.x + 10 * (t + 1), s.y, 0, 10 * (t + 1), 90, Array_Float_1D::instance(20));
    // The midpoint is set to the source position by hand, after the traces are added, so the
    // distances in the tests follow directly from the Shot coordinates and not from the receiver
    // spread.
    g->m_midpointEasting = s.x;
    g->m_midpointNorthing = s.y;
    return g;
}

// Writes the layout the model reads from shot_seismic: an int32 count, then the gathers one after
// another. Repeated ids are written as given and counted twice, which leaves it to the reader to
// resolve them.
Bytes shotSeismic(const std::vector<Shot>& shots)
{
    auto b = Buffer::instance(1000);
    b->putInt32(static_cast<int32_t>(shots.size()));
    for (const auto& s : shots)
        gatherAt(s)->serialize(b);
    return written(b);
}

// A project folder with the gathers, and a description of the given units when not empty.
struct Project {
    TempDir dir;
    std::string path;
    // With empty units no Description.file is written, so the first open has to make one; the
    // default of Meters gives a conversion factor of 1.
    Project(const std::vector<Shot>& shots, const std::string& units = "Meters")
    {
        path = (dir / "swi").string();
        fs::create_directories(path);
        writeBytes(fs::path(path) / "shot_seismic", shotSeismic(shots));
        if (!units.empty()) {
            auto d = DataStore::instance();
            d->value_put("Units", units);
            QuandorFileSystem::singleton().dataStore_save(path + "/Description.file", d);
        }
    }
    // Builds a new model on the same folder at each call, so a second open sees what an earlier
    // model saved. The constructor's output is captured; without an out argument it is dropped.
    std::shared_ptr<SWI_Model> open(Captured* out = nullptr)
    {
        std::shared_ptr<SWI_Model> m;
        auto c = capture([&] { m = std::make_shared<SWI_Model>("swi", path); });
        if (out)
            *out = c;
        return m;
    }
};

// The list must be confirmed first: indexing PickLists with an absent id would give an empty
// pointer to call add on. The id need not belong to a gather, which some tests use on purpose.
void addPick(SWI_Model& m, int64_t id, int mode, double f, double v)
{
    m.confirm_pick_list(id);
    m.PickLists[id]->add(mode, f, v);
}

} // namespace

TEST(SwiModel, DescriptionUnitsAndGathers)
{
    // Id 2 appears twice in the file. The later gather replaces the earlier one, so two gathers
    // remain and shot 2 lies at 300, not 100.
    Project p({{1, 0, 0}, {2, 100, 0}, {2, 300, 50}}, "");
    Captured c;
    auto m = p.open(&c);
    EXPECT_EQ(c.fileMessages(), std::vector<std::string>{"SWI/swi_model: Should exist"});
    EXPECT_EQ(m->Description->value_get("Name"), "swi");
    EXPECT_EQ(m->Description->value_get("DateCreated").size(), 14u);
    EXPECT_EQ(m->m_units, "Feet");
    EXPECT_EQ(m->Conversion, 3.2808);
    ASSERT_EQ(m->Gathers.size(), 2u);
    EXPECT_EQ(m->Gathers[2]->m_midpointEasting, 300);
    EXPECT_EQ(m->XMax, 300);
    EXPECT_EQ(m->YMin, 0);
    EXPECT_EQ(m->ActiveID, -9999);
    EXPECT_EQ(m->VelocityResult, -999.0);
    // shot_gather hands out the stored object itself, not a copy, so changes made through it reach
    // the model.
    EXPECT_EQ(m->shot_gather(1), m->Gathers[1]);
    std::shared_ptr<SWI_Shot_Gather> none;
    c = capture([&] { none = m->shot_gather(7); });
    EXPECT_FALSE(none);
    EXPECT_TRUE(c.has("bad id"));
    // The first open saved the description it made, so this second one finds it and reports
    // nothing.
    p.open(&c);
    EXPECT_EQ(c.reports, 0);

    // The unit name is matched with its case: "Feet" gives 3.2808, while "feet" falls through to
    // 1.
    for (auto [units, factor] : {std::pair<std::string, double>{"Meters", 1.0}, {"Feet", 3.2808}, {"feet", 1.0}}) {
        Project q({{1, 0, 0}}, units);
        EXPECT_EQ(q.open()->Conversion, factor) << units;
    }

    // A description that is not a store is set aside and made anew.
    Project d({{1, 0, 0}}, "");
    // The unreadable description costs one report and is renamed with .bad; the gathers are still
    // read.
    writeBytes(fs::path(d.path) / "Description.file", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto reopened = d.open(&c);
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(fs::exists(fs::path(d.path) / "Description.file.bad"));
    EXPECT_EQ(reopened->Description->value_get("Name"), "swi");
    EXPECT_EQ(reopened->Gathers.size(), 1u);
}

TEST(SwiModel, PickAndTaperFiles)
{
    Project p({{1, 0, 0}, {2, 100, 0}});
    auto m = p.open();
    m->taper_save();
    // Little-endian 0x03e8 is 1000, the version, followed by a zone count of 0: saving without
    // zones still writes an eight-byte file.
    EXPECT_EQ(readBytes(fs::path(p.path) / "taper_zone"), (Bytes{0xe8, 0x03, 0, 0, 0, 0, 0, 0}));

    addPick(*m, 2, 0, 12.5, 310.25);
    addPick(*m, 2, 1, 20, 500);
    m->confirm_pick_list(1); // empty: left out
    m->pick_save();
    // The expected file: version and list count (8 bytes), then per list an int64 id and an int32
    // pick count (12), then 28 bytes per pick. One list of two picks gives 8 + 12 + 56 = 76 bytes.
    Bytes expected;
    put<int32_t>(expected, 1000);
    put<int32_t>(expected, 1);
    put<int64_t>(expected, 2);
    put<int32_t>(expected, 2);
    for (auto [mode, f, v] : {std::tuple<int32_t, double, double>{0, 12.5, 310.25}, {1, 20, 500}}) {
        put<int32_t>(expected, 655643);
        put<int32_t>(expected, 1000);
        put<int32_t>(expected, mode);
        put<double>(expected, f);
        put<double>(expected, v);
    }
    EXPECT_EQ(readBytes(fs::path(p.path) / "pick_shot"), expected);

    auto zone = std::make_shared<SWI_SimpleTaperZone>(2);
    zone->FastVelocity = 300;
    zone->SlowTime = 0.5;
    m->TaperZones[2] = zone;
    m->taper_save();
    // A zone takes 44 bytes: version, int64 id and four doubles. The two values the test leaves
    // unset are written as 0 and -9999.
    Bytes zones;
    put<int32_t>(zones, 1000);
    put<int32_t>(zones, 1);
    put<int32_t>(zones, 1000);
    put<int64_t>(zones, 2);
    put<double>(zones, 300);
    put<double>(zones, 0);
    put<double>(zones, -9999);
    put<double>(zones, 0.5);
    EXPECT_EQ(readBytes(fs::path(p.path) / "taper_zone"), zones);

    auto again = p.open();
    // One list comes back, not two: the empty list of shot 1 was left out of the file, so
    // reopening does not recreate it.
    ASSERT_EQ(again->PickLists.size(), 1u);
    EXPECT_EQ(again->PickLists[2]->m_picks[0]->m_velocity, 310.25);
    EXPECT_EQ(again->TaperZones[2]->SlowTime, 0.5);

    // A list key that differs from its own id: reported, written under its own id.
    m->PickLists[5] = m->PickLists[2];
    auto c = capture([&] { m->pick_save(); });
    EXPECT_EQ(c.count("ID mismatch"), 1);

    // A zone of another version stops the reading there, once reported.
    zones[8] = 0;
    writeBytes(fs::path(p.path) / "taper_zone", zones);
    Captured opened;
    auto damaged = p.open(&opened);
    EXPECT_EQ(opened.reports, 1);
    EXPECT_TRUE(damaged->TaperZones.empty());
}

TEST(SwiModel, ExportCsv)
{
    // The fractions show that locations are rounded, not cut: 1001.9 becomes 1002 and 499.6
    // becomes 500.
    Project p({{7, 1001.9, 499.6}, {8, 0, 0}});
    auto m = p.open();
    const auto file = (p.dir / "picks.csv").string();
    // Having no picks is not a failure: the export returns true and leaves an empty file.
    EXPECT_TRUE(m->export_csv(file));
    EXPECT_TRUE(readBytes(file).empty());
    addPick(*m, 7, 0, 12.5, 310.25);
    addPick(*m, 9, 0, 1, 1); // no gather: left out
    EXPECT_TRUE(m->export_csv(file));
    const Bytes text = readBytes(file);
    // Each exported shot gets a Location line, then one line per pick with mode, frequency and
    // velocity to six decimals. Shot 8 has a gather but no picks and does not appear.
    EXPECT_EQ(std::string(text.begin(), text.end()), "Location,1002,500\n0,12.500000,310.250000\n");
}

TEST(SwiModel, ResultsByRunName)
{
    Project p({{1, 0, 0}});
    auto m = p.open();
    std::shared_ptr<SWI_Inversion_Results_Collection> r;
    // A run without a file gives a null result and a report, and the inversions folder exists
    // afterwards, so the buffer below can be saved into it.
    auto c = capture([&] { r = m->irc("Inversion"); });
    EXPECT_FALSE(r);
    EXPECT_TRUE(c.has("BAd file"));
    EXPECT_TRUE(fs::is_directory(fs::path(p.path) / "inversions"));

    // A minimal results file built by hand: two leading integers, the options store and a final 0.
    // The collection takes its N from the options, hence the 1 checked below.
    auto b = Buffer::instance(100);
    b->putInt32(9283333);
    b->putInt32(1000);
    auto options = DataStore::instance();
    options->value_putInt32("N", 1);
    options->serialize(b);
    b->putInt32(0);
    QuandorFileSystem::singleton().buffer_save(p.path + "/inversions/Inversion", b, true);
    auto first = m->irc("Inversion");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->N, 1);
    // With the file gone, the second call can succeed only from memory; it must return the very
    // same object, so that all users of a run share one collection.
    fs::remove(fs::path(p.path) / "inversions" / "Inversion");
    EXPECT_EQ(m->irc("Inversion"), first);

    // A run name that would lead out of the inversions folder is refused with a report, and
    // nothing is created at the place it points to.
    c = capture([&] { r = m->irc("../x"); });
    EXPECT_FALSE(r);
    EXPECT_EQ(c.reports, 1);
    EXPECT_FALSE(fs::exists(fs::path(p.path) / "x"));
}

TEST(SwiModel, SelectionAndNavigation)
{
    // Four shots in a row along y = 0, 100 apart, and two more above the first two at y = 100.
    Project p({{1, 0, 0}, {2, 100, 0}, {3, 200, 0}, {4, 300, 0}, {5, 0, 100}, {6, 100, 100}});
    auto m = p.open();
    int messages = 0;
    // Counts the signal to tell the two ways of changing shot apart: selecting by location emits
    // nothing here, while a navigation that moves emits once.
    QObject::connect(m.get(), &SWI_Model::message, [&] { ++messages; });

    // Equal distance: the lower id.
    capture([&] { m->select_active_using_midpoint_location(50, 0, false); });
    EXPECT_EQ(m->ActiveID, 1);
    // The active gather is a separate object, so merging neighbours into it leaves the stored
    // gather alone. The active pick list and taper zone are the stored objects themselves, so
    // edits to them are what a save writes.
    EXPECT_NE(m->ActiveGather, m->Gathers[1]);
    ASSERT_TRUE(m->ActivePickList);
    EXPECT_EQ(m->ActivePickList, m->PickLists[1]);
    EXPECT_EQ(m->ActivePickList->m_shotId, 1);
    EXPECT_EQ(m->ActiveTaperZone, m->TaperZones[1]);
    EXPECT_EQ(messages, 0);

    // Only shots at exactly 45 degrees to the right: nothing.
    capture([&] { m->select_active_using_midpoint_location(0, 100, false); });
    EXPECT_EQ(m->ActiveID, 5);
    // Down means decreasing y: from shot 5 at (0, 100) to shot 1 at (0, 0).
    capture([&] { m->active_navigate(SWI_Navigate_Down, false, false, false, 200); });
    EXPECT_EQ(m->ActiveID, 1);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(m->Messages->value_getInt32(SWI_Model::Message, -999), 2);
    // Without shots 2 to 4, shot 6 at (100, 100) is the sole shot with a larger x than shot 1, and
    // it lies on the diagonal. The active shot stays and no further message is sent.
    m->Gathers.erase(2);
    m->Gathers.erase(3);
    m->Gathers.erase(4);
    capture([&] { m->active_navigate(SWI_Navigate_Right, false, false, false, 200); });
    EXPECT_EQ(m->ActiveID, 1);
    EXPECT_EQ(messages, 1);

    // Picked and unpicked shots along a row.
    Project row({{1, 0, 0}, {2, 100, 0}, {3, 200, 0}, {4, 300, 0}});
    auto r = row.open();
    addPick(*r, 2, 0, 10, 300);
    r->confirm_pick_list(3); // an empty list counts as unpicked
    capture([&] { r->select_active_using_midpoint_location(0, 0, false); });
    // The first flag asks for unpicked shots: going right from shot 1 it passes shot 2, which has
    // a pick, and stops at shot 3.
    capture([&] { r->active_navigate(SWI_Navigate_Right, true, false, false, 200); });
    EXPECT_EQ(r->ActiveID, 3);
    EXPECT_TRUE(r->PickLists[3]->m_picks.empty());
    // The second flag asks for picked shots, so going left from shot 3 finds shot 2. With neither
    // flag, the next move simply takes the neighbour, shot 1.
    capture([&] { r->active_navigate(SWI_Navigate_Left, false, true, false, 200); });
    EXPECT_EQ(r->ActiveID, 2);
    capture([&] { r->active_navigate(SWI_Navigate_Left, false, false, false, 200); });
    EXPECT_EQ(r->ActiveID, 1);
    // onlyPicked falls back to all shots when nothing is picked nearby.
    capture([&] { r->select_active_using_midpoint_location(300, 0, true); });
    EXPECT_EQ(r->ActiveID, 2);
    // Shot 2 held the row's one pick, in mode 0. Once it is cleared no shot counts as picked, and
    // the same call that gave shot 2 now gives shot 4, the nearest of all.
    r->PickLists[2]->clear(0);
    capture([&] { r->select_active_using_midpoint_location(300, 0, true); });
    EXPECT_EQ(r->ActiveID, 4);

    // A supergather merges its neighbours into the active copy only.
    const int stored = r->Gathers[2]->m_gather->traceCount();
    // A radius of 150 around (100, 0) takes in shots 1 and 3, each 100 away, but not shot 4 at
    // 200. Three gathers of two traces make six in the active copy, and the stored one keeps its
    // two.
    capture([&] { r->select_active_supergather_using_midpoint_location(100, 0, 150, false); });
    EXPECT_EQ(r->ActiveID, 2);
    EXPECT_EQ(r->ActiveGather->m_gather->traceCount(), 3 * stored);
    EXPECT_EQ(r->Gathers[2]->m_gather->traceCount(), stored);
}

TEST(SwiModel, TaperZoneAndPickInterpolation)
{
    Project p({{1, 0, 0}, {2, 10, 0}, {3, 0, 20}, {4, 111, 0}, {5, 1000, 0}});
    auto m = p.open();
    auto fast = std::make_shared<SWI_SimpleTaperZone>(2);
    fast->FastVelocity = 300;
    fast->FastTime = 0.01;
    m->TaperZones[2] = fast;
    m->TaperZones[3] = std::make_shared<SWI_SimpleTaperZone>(3);
    // Shot 1 has no zone, so one is built from its neighbours. Zone 3 is still at its defaults and
    // does not pull the values: 300 and 0.01 come through unchanged from zone 2. The slow side,
    // set in neither zone, comes out as -9999 and 200.
    capture([&] { m->confirm_taper_zone(1); });
    ASSERT_TRUE(m->TaperZones.count(1));
    EXPECT_DOUBLE_EQ(m->TaperZones[1]->FastVelocity, 300);
    EXPECT_DOUBLE_EQ(m->TaperZones[1]->FastTime, 0.01);
    EXPECT_EQ(m->TaperZones[1]->SlowVelocity, -9999);
    EXPECT_EQ(m->TaperZones[1]->SlowTime, 200);
    // A zone that exists is left as it is; the call just prints a line.
    auto c = capture([&] { m->confirm_taper_zone(1); });
    EXPECT_EQ(c.out, "SWI_Model::confirm_taper_zone exists  shot_id 1\n");

    // Phase velocity at a point: weights 1, 0.25 and about 0.0099.
    EXPECT_EQ(m->interpolate(0, 0, 0, 10, 1, false), -999.0);
    addPick(*m, 1, 0, 10, 100);
    // The picks at 10.5 and 9.5 lie within 1 of the requested 10 and enter with their own
    // velocities. The mode-1 pick of 5000 must stay out, or it would show at once in the mean.
    addPick(*m, 4, 0, 10.5, 200);
    addPick(*m, 5, 0, 9.5, 300);
    addPick(*m, 5, 1, 10, 5000);
    // The weight is (111 / (111 + distance))²: 1 at distance 0, (111 / 222)² = 0.25 at 111, and
    // about 0.00998 at 1000. The weighted mean of 100, 200 and 300 is then about 121.4.
    const double w111 = 0.25, w1000 = std::pow(111.0 / 1111.0, 2);
    EXPECT_NEAR(m->interpolate(0, 0, 0, 10, 1, false), (100 + w111 * 200 + w1000 * 300) / (1 + w111 + w1000), 1e-9);
    EXPECT_EQ(m->VelocityCount, 3);
    EXPECT_TRUE(m->VelocityValid);
    // The last argument leaves out the shot at the point itself, so shot 1 with its weight of 1
    // drops out and the mean rises to about 203.8.
    EXPECT_NEAR(m->interpolate(0, 0, 0, 10, 1, true), (w111 * 200 + w1000 * 300) / (w111 + w1000), 1e-9);
    // A list whose id has no gather has no position to weigh, so it is reported once. It is erased
    // again so the guide list below is built from located shots.
    addPick(*m, 99, 0, 10, 1);
    c = capture([&] { m->interpolate(0, 0, 0, 10, 1, false); });
    EXPECT_EQ(c.count("BAD ID"), 1);
    m->PickLists.erase(99);

    // The guide list ignores shots within 10 and those twice as far as the nearest other.
    m->interpolate_pick_list(0, 0);
    ASSERT_EQ(m->InterpolatedPickList->m_picks.size(), 1u);
    EXPECT_DOUBLE_EQ(m->InterpolatedPickList->m_picks[0]->m_velocity, 200);
    EXPECT_EQ(m->InterpX, 0);
}

TEST(SwiModel, LineInterpolation)
{
    Project p({{1, 0, 0}, {2, 1000, 0}});
    auto m = p.open();
    addPick(*m, 1, 0, 10, 200);
    addPick(*m, 1, 0, 20, 300);
    addPick(*m, 2, 0, 10, 400);
    addPick(*m, 2, 0, 20, 400);
    // A null line gives 0 instead of an interpolation.
    EXPECT_EQ(m->line_interpolate(nullptr, 10, 20, 11, 100), 0);
    EXPECT_EQ(m->line_interpolate(std::make_shared<Line>(0, 0, 1000, 0), 10, 20, 11, 100), 3);
    ASSERT_EQ(m->LineInterpolations.size(), 4u);
    const auto& li = *m->LineInterpolations[0];
    // The line of 1000 with a requested spacing of 100 gets 12 rows, both ends included, so 11
    // steps of about 90.9. Eleven frequencies from 10 to 20 make ten steps of 1.
    EXPECT_EQ(li.Mask->m_length1, 12);
    EXPECT_EQ(li.Mask->m_length2, 11);
    EXPECT_DOUBLE_EQ(li.StepDistance, 1000.0 / 11);
    EXPECT_DOUBLE_EQ(li.StepX, 1000.0 / 11);
    EXPECT_DOUBLE_EQ(li.FrequencyStep, 1);
    EXPECT_TRUE(li.HasData);
    EXPECT_FALSE(m->LineInterpolations[1]->HasData);
    // Row 0 sits on shot 1, the last row on shot 2: each weighs most there.
    const double s2 = li.StepDistance * li.StepDistance;
    // The weight step² / (distance² + step²) is 1 on the shot and about 0.0082 for the shot 1000
    // away. Column 5 is frequency 15, where shot 1 lies halfway between 200 and 300, so the first
    // row gives about 251.2.
    const double far = s2 / (1e6 + s2);
    EXPECT_NEAR(li.Velocity->m_data[0][5], (250 + far * 400) / (1 + far), 1e-3);
    EXPECT_NEAR(li.Velocity->m_data[11][0], (far * 200 + 400) / (1 + far), 1e-3);
    // A single frequency leaves no interval to divide the range by, so the step must be 0 and not
    // the result of a division by zero.
    EXPECT_EQ(m->line_interpolate(std::make_shared<Line>(0, 0, 1000, 0), 10, 20, 1, 100), 3);
    EXPECT_EQ(m->LineInterpolations[0]->FrequencyStep, 0);
    EXPECT_EQ(m->LineInterpolations[0]->Mask->m_length2, 1);
    // Asking for no frequencies also empties the earlier results, so a caller cannot mistake them
    // for those of this call.
    EXPECT_EQ(m->line_interpolate(std::make_shared<Line>(0, 0, 1000, 0), 10, 20, 0, 100), 0);
    EXPECT_TRUE(m->LineInterpolations.empty());
}

// The batch job's workers, a gather reader and the window's saves at once; a reader of the pick
// file always finds a whole file.
TEST(SwiModel, WorkersReadersAndSaves)
{
    std::vector<Shot> shots;
    for (int i = 1; i <= 40; ++i)
        shots.push_back({i, 10.0 * i, 0});
    Project p(shots);
    auto m = p.open();
    for (int i = 1; i <= 40; ++i)
        for (int k = 0; k < 5; ++k)
            addPick(*m, i, 0, 5 + k, 200 + i);
    auto results = std::make_shared<SWI_Inversion_Results_Collection>(1);
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            // Worker w starts at 1 + w and goes on in steps of 8, so no two workers take the same
            // id: worker 0 has 1, 9, 17, 25 and 33.
            for (int64_t id = 1 + w; id <= 40; id += 8) {
                auto gather = m->shot_gather(id);
                std::shared_ptr<SWI_Inversion_Results_Shot> record;
                {
                    // interpolate_bin leaves its result in BinShot, which all workers share, so
                    // the clone must be taken under the same lock. Released in between, another
                    // worker could replace the result first.
                    std::lock_guard<std::recursive_mutex> lock(results->Mutex);
                    results->interpolate_bin(gather->m_midpointEasting, 0);
                    record = results->BinShot->clone();
                }
                // The clone belongs to this worker alone, so it is filled in without the lock.
                record->ShotID = id;
                record->X = gather->m_midpointEasting;
                // The lookup and both insertions stay under one lock, so ShotMap and Shots gain
                // the same records and no id is added twice.
                std::lock_guard<std::recursive_mutex> lock(results->Mutex);
                if (id >= 1 && !results->ShotMap.count(id)) {
                    results->ShotMap[id] = record;
                    results->Shots.push_back(record);
                }
            }
        });
    std::thread saver([&] {
        for (int k = 0; k < 20; ++k)
            m->pick_save();
        // Set after the last save, which lets the reading loop below run for as long as the file
        // is being replaced.
        done = true;
    });
    const auto file = fs::path(p.path) / "pick_shot";
    int opened = 0;
    while (!done) {
        const Bytes b = readBytes(file);
        if (!b.empty()) {
            // The size of a complete file: 8 for the header, then 40 lists of 12 + 5 * 28 = 152
            // bytes, 6088 in all. Empty reads are skipped because the first save may not have
            // happened yet.
            EXPECT_EQ(b.size(), 8u + 40 * (12 + 5 * 28));
        }
        // A project opened meanwhile finds every list whole.
        if (opened < 5 && !b.empty()) {
            std::shared_ptr<SWI_Model> reader;
            capture([&] { reader = std::make_shared<SWI_Model>("swi", p.path); });
            EXPECT_EQ(reader->PickLists.size(), 40u);
            EXPECT_EQ(reader->PickLists[40]->m_picks.size(), 5u);
            ++opened;
        }
    }
    // The workers hold references to this function's variables, and ShotMap is read below without
    // the lock, so every thread has to be joined first.
    for (auto& t : workers)
        t.join();
    saver.join();
    EXPECT_EQ(results->ShotMap.size(), 40u);
}

TEST(SwiModel, DamagedProjectFilesReadAsDamagedOrAsTheyAre)
{
    Project p({{1, 0, 0}, {2, 100, 0}});
    auto m = p.open();
    addPick(*m, 1, 0, 10, 200);
    addPick(*m, 2, 0, 10, 200);
    addPick(*m, 2, 1, 12, 300);
    auto zone = std::make_shared<SWI_SimpleTaperZone>(1);
    m->TaperZones[1] = zone;
    m->TaperZones[2] = std::make_shared<SWI_SimpleTaperZone>(2);
    m->pick_save();
    m->taper_save();
    const std::string base = p.path;
    for (const std::string name : {"shot_seismic", "pick_shot", "taper_zone"}) {
        const Bytes record = readBytes(fs::path(base) / name);
        sweepKind({name, record, damagedOrExactCheck(record, [base, name](const Bytes& input) {
                       // The process id in the folder name keeps test processes running at the
                       // same time out of each other's files.
                       const fs::path folder = sweepScratch() / ("p" + std::to_string(getpid()));
                       fs::create_directories(folder);
                       // All four files are copied anew for each input, because the model's save
                       // at the end of the previous round rewrote pick_shot here. The damaged file
                       // goes in after the copy, or the good one would replace it.
                       for (const std::string other : {"shot_seismic", "pick_shot", "taper_zone", "Description.file"})
                           fs::copy_file(fs::path(base) / other, folder / other, fs::copy_options::overwrite_existing);
                       writeBytes(folder / name, input);
                       SWI_Model model("swi", folder.string());
                       // The file read, written again as the model writes it (the gathers as
                       // the project's creation does).
                       ReadBack r;
                       // What the model read is taken as bytes before the selection and save
                       // below, so those cannot affect the comparison with the input.
                       if (name == "pick_shot") {
                           r.written = model.pick_bytes();
                       } else if (name == "taper_zone") {
                           r.written = model.taper_bytes();
                       } else {
                           // The same layout as shotSeismic, a count and then the gathers, so an
                           // undamaged file comes back byte for byte.
                           auto b = Buffer::instance(1000);
                           b->putInt32(static_cast<int32_t>(model.Gathers.size()));
                           for (const auto& [id, g] : model.Gathers)
                               g->serialize(b);
                           r.written = written(b);
                       }
                       // Beyond reading, a model from a damaged file must also get through a
                       // selection and a save; their results are not compared. With no gathers
                       // there is nothing to select.
                       if (!model.Gathers.empty())
                           model.select_active_using_midpoint_location(0, 0, false);
                       model.pick_save();
                       return r;
                   }, RecordPlace::File)},
                  {"bad magic", "Bad magic", "Unrecognized version"});
    }
}

// The files of the folder whose names start with prefix.
std::vector<fs::path> filesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<fs::path> found;
    // rfind with start position 0 can match only at the beginning of the name, so it works as a
    // prefix test.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

// A partly read file would lose its unread rest at the next save. The test follows both kinds of
// file through open, first save and second save, and checks that the damaged bytes are set aside
// once, at the first save.
TEST(SwiModel, ADamagedPickOrTaperFileIsKeptAsideBeforeTheFirstSave)
{
    Project p({{1, 0, 0}, {2, 100, 0}});
    {
        auto m = p.open();
        addPick(*m, 1, 0, 10, 200);
        addPick(*m, 2, 0, 10, 200);
        m->TaperZones[1] = std::make_shared<SWI_SimpleTaperZone>(1);
        m->TaperZones[2] = std::make_shared<SWI_SimpleTaperZone>(2);
        m->pick_save();
        m->taper_save();
    }
    const Bytes goodPicks = readBytes(fs::path(p.path) / "pick_shot");
    const Bytes goodTaper = readBytes(fs::path(p.path) / "taper_zone");
    // The second list's pick and the second zone of another version: each file reads in part.
    Bytes damagedPicks = goodPicks;
    // The header is 8 bytes and the first list 12 + 28, so the second list starts at 48 and its
    // pick at 60, in a file of 88. The byte 4 further on is the low byte of the pick's version:
    // 1000 becomes 775.
    const size_t secondPick = 8 + (12 + 28) + 12;
    ASSERT_EQ(damagedPicks.size(), secondPick + 28);
    damagedPicks[secondPick + 4] = 7;
    Bytes damagedTaper = goodTaper;
    // Here the version is the zone's first field, so its low byte is at the start of the second
    // record.
    const size_t secondZone = 8 + SWI_SimpleTaperZone::RecordBytes;
    ASSERT_EQ(damagedTaper.size(), secondZone + SWI_SimpleTaperZone::RecordBytes);
    damagedTaper[secondZone] = 7;

    // One file's case: its damaged bytes, an edit to the part that was read, the save to call, and
    // the bytes the model should then have written.
    struct Case {
        std::string name;
        Bytes damaged;
        std::function<void(SWI_Model&)> edit;
        std::function<void(SWI_Model&)> save;
        std::function<std::vector<unsigned char>(SWI_Model&)> bytes;
    };
    const Case cases[] = {
        {"pick_shot", damagedPicks, [](SWI_Model& m) { addPick(m, 1, 1, 20, 400); }, [](SWI_Model& m) { m.pick_save(); },
         [](SWI_Model& m) { return m.pick_bytes(); }},
        {"taper_zone", damagedTaper, [](SWI_Model& m) { m.TaperZones[1]->SlowTime = 50; },
         [](SWI_Model& m) { m.taper_save(); }, [](SWI_Model& m) { return m.taper_bytes(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are restored first, so that just the one under test is damaged and the
        // reports counted below come from it alone.
        writeBytes(fs::path(p.path) / "pick_shot", goodPicks);
        writeBytes(fs::path(p.path) / "taper_zone", goodTaper);
        for (const auto& aside : filesStartingWith(p.path, c.name + ".damaged-"))
            fs::remove(aside);
        const fs::path file = fs::path(p.path) / c.name;
        writeBytes(file, c.damaged);

        Captured opened;
        auto m = p.open(&opened);
        EXPECT_GT(opened.reports, 0);
        // Opening writes nothing.
        EXPECT_EQ(readBytes(file), c.damaged);
        EXPECT_TRUE(filesStartingWith(p.path, c.name + ".damaged-").empty());

        c.edit(*m);
        const auto saved = capture([&] { c.save(*m); });
        const auto aside = filesStartingWith(p.path, c.name + ".damaged-");
        ASSERT_EQ(aside.size(), 1u);
        // The damaged bytes, whole, under a name with the date; the new file as the model writes it.
        EXPECT_EQ(readBytes(aside[0]), c.damaged);
        EXPECT_TRUE(std::regex_match(aside[0].filename().string(),
                                     std::regex(c.name + "\\.damaged-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}")))
            << aside[0];
        // The new file holds what was read plus the edit, without the damaged second entry; that
        // entry now exists solely in the file set aside.
        EXPECT_EQ(readBytes(file), c.bytes(*m));
        EXPECT_NE(readBytes(file), c.damaged);
        const std::vector<std::string> messages = saved.fileMessages();
        ASSERT_EQ(messages.size(), 1u) << saved.out;
        EXPECT_EQ(messages[0].find("SWI/swi_model: damaged /" + c.name + " kept as " + aside[0].string() + "; a new "
                                   + c.name + " is written"),
                  0u)
            << messages[0];

        // Later saves replace the new file as usual and keep nothing more aside.
        c.edit(*m);
        const auto again = capture([&] { c.save(*m); });
        EXPECT_EQ(again.reports, 0) << again.out;
        EXPECT_EQ(filesStartingWith(p.path, c.name + ".damaged-").size(), 1u);
    }

    // A damaged file that another window has replaced meanwhile is replaced as usual.
    writeBytes(fs::path(p.path) / "pick_shot", damagedPicks);
    for (const auto& aside : filesStartingWith(p.path, "pick_shot.damaged-"))
        fs::remove(aside);
    auto m = p.open();
    // The model opened the damaged file, but good bytes are on disk by the time it saves. The
    // decision to keep a file aside therefore has to look at the file as it is then, not just at
    // what opening found.
    writeBytes(fs::path(p.path) / "pick_shot", goodPicks);
    const auto saved = capture([&] { m->pick_save(); });
    EXPECT_EQ(saved.reports, 0) << saved.out;
    EXPECT_TRUE(filesStartingWith(p.path, "pick_shot.damaged-").empty());
}

TEST(SwiModel, AProjectWithoutItsFolderWritesNothing)
{
    // An empty path once wrote "/Description.file" at the file system's root; neither it nor a
    // missing folder gets a file now.
    TempDir dir;
    const std::string missing = dir.str() + "/gone";
    const std::string atRoot = "/Description.file";
    // A file of this name may already be at the root for other reasons, and then its presence
    // proves nothing, so the check at the end runs only if there was none before.
    const bool rootHadOne = std::filesystem::exists(atRoot);
    for (const std::string& path : {std::string(), missing}) {
        std::shared_ptr<SWI_Model> m;
        auto c = capture([&] { m = std::make_shared<SWI_Model>("X", path); });
        // Without a folder the model still has a description in memory with its name, so code that
        // reads it needs no special case.
        ASSERT_TRUE(m->Description);
        EXPECT_EQ(m->Description->value_get("Name", ""), "X");
        EXPECT_NE(c.out.find("Should exist"), std::string::npos) << c.out;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    if (!rootHadOne) {
        EXPECT_FALSE(std::filesystem::exists(atRoot));
    }
}
