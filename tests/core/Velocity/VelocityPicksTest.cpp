// Velocity picks: lists, locations, interpolation, the "picks" record and the analysis folder.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Velocity/PickCollection.h"
#include "Velocity/VelocityManager.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Tests velocity picks from single lists up to the analysis folder on disk. Picks sit in named
// lists, lists belong to locations, and a collection holds the locations, interpolates between
// them and writes the record that is compared byte by byte. The manager tests reopen a folder to
// see what was stored and what was left alone. Several tests push picks straight into m_picks,
// because pick_add removes neighbours in time and would not build the wanted list.
std::vector<double> times(const PickList& list)
{
    std::vector<double> t;
    for (const auto& p : list.m_picks)
        t.push_back(p->m_time);
    return t;
}

std::vector<float> values(const std::shared_ptr<Array_Float_1D>& a, int n)
{
    return std::vector<float>(a->m_data, a->m_data + n);
}

// Picks and lists are added out of order on purpose, 300 before 100 and Velocity before Eta, so
// the record test can show that times and names come out sorted.
std::shared_ptr<PickCollection> twoLocations()
{
    auto c = std::make_shared<PickCollection>(0, 4, 100);
    auto a = c->location_get(100.5, 200.25, 1);
    a->list_get("Velocity")->pick_add(300, 2000, 5);
    a->list_get("Velocity")->pick_add(100, 1800, 5);
    a->list_get("Eta")->pick_add(200, 0.05, 5);
    auto b = c->location_get(-50, 75, 1);
    b->list_get("Velocity")->pick_add(500, 2500, 5);
    return c;
}

} // namespace

TEST(PickList, AddDeleteAndGet)
{
    PickList list("Velocity", 0, 4, 100);
    for (double t : {960.0, 1040.0, 1100.0})
        list.m_picks.push_back(std::make_shared<Pick>(t, 1));
    // 960 and 1040 are 40 away, within the radius of 50, and are replaced by the new pick; 1100 is
    // 100 away and stays.
    list.pick_add(1000, 2500, 50);
    EXPECT_EQ(times(list), (std::vector<double>{1000, 1100}));
    // Even with radius 0 a pick that differs by just 0.0005 is replaced and not doubled.
    list.pick_add(1100.0005, 7, 0);
    EXPECT_EQ(times(list), (std::vector<double>{1000, 1100.0005}));

    PickList two("V", 0, 4, 10);
    two.pick_add(480, 1, 0);
    two.pick_add(520, 2, 0);
    // 480 and 520 are both 20 away, but one call deletes a single pick, here the earlier one.
    EXPECT_TRUE(two.pick_delete(500, 50));
    EXPECT_EQ(times(two), (std::vector<double>{520}));
    // The radius is exclusive: 520 is exactly 20 away and stays.
    EXPECT_FALSE(two.pick_delete(500, 20));

    std::shared_ptr<Pick> detached;
    const Captured out = capture([&] { detached = two.pick_get(5); });
    EXPECT_TRUE(out.has("Bad index"));
    // A bad index yields a pick with time 0 that does not belong to the list, whose size stays 1.
    EXPECT_EQ(detached->m_time, 0);
    EXPECT_EQ(two.m_picks.size(), 1u);
}

TEST(PickList, FunctionIsLinearBetweenPicksAndFlatOutside)
{
    PickList list("V", 0, 100, 5);
    // The argument is the value for a list without picks; once there is a pick, as below, it is
    // ignored.
    EXPECT_EQ(values(list.pickFunction(5000), 5), (std::vector<float>(5, 5000)));
    list.pick_add(100, 2000, 0);
    EXPECT_EQ(values(list.pickFunction(0), 5), (std::vector<float>(5, 2000)));
    list.pick_add(300, 3000, 0);
    EXPECT_EQ(values(list.pickFunction(0), 5), (std::vector<float>{2000, 2000, 2500, 3000, 3000}));
    // Two picks of one time (only a file can hold them): a step to the later value.
    PickList step("V", 0, 50, 9);
    for (auto [t, v] : std::vector<std::pair<double, double>>{{100, 2000}, {200, 1000}, {200, 4000}, {300, 3000}})
        step.m_picks.push_back(std::make_shared<Pick>(t, v));
    // Samples are 50 ms apart. 150 ms lies halfway from 2000 to 1000 and gives 1500, 200 ms takes
    // the later pick's 4000, and 250 ms gives 3500.
    EXPECT_EQ(values(step.pickFunction(0), 9),
              (std::vector<float>{2000, 2000, 2000, 1500, 4000, 3500, 3000, 3000, 3000}));
}

TEST(PickCollection, LocationsAndInterpolation)
{
    PickCollection c(0, 4, 10);
    auto first = c.location_get(0, 0, 20);
    // A point exactly one radius away does not match, so a new location is made.
    EXPECT_NE(c.location_get(20, 0, 20), first);
    // (9, 0) is within the radius of both locations, at distances 9 and 11, and the nearer one
    // wins.
    EXPECT_EQ(c.location_get(9, 0, 20), first);
    EXPECT_EQ(c.m_locations.size(), 2u);

    // Asking for a list creates it. Even without picks that list keeps the location from being
    // deleted as empty, while the second location has no list and goes.
    first->list_get("Velocity");
    c.location_deleteEmpty();
    ASSERT_EQ(c.m_locations.size(), 1u);
    EXPECT_EQ(c.m_locations[0], first);

    const Captured out = capture([&] { EXPECT_NE(c.location_get(3), first); });
    EXPECT_TRUE(out.has("bad index"));

    PickCollection w(0, 4, 10);
    w.location_get(10, 0, 1)->list_get("Velocity")->pick_add(0, 2000, 0);
    w.location_get(-30, 0, 1)->list_get("Velocity")->pick_add(0, 3000, 0);
    w.location_get(500, 500, 1)->list_get("Velocity");
    // 2166.7 is (5 * 2000 + 3000) / 6, so the location at distance 10 weighs five times as much as
    // the one at 30. The third location has a list without picks and adds nothing.
    EXPECT_NEAR(w.function("Velocity", 0, 0)->m_data[3], 2166.7, 0.1);
    EXPECT_EQ(values(w.function("Eta", 0, 0), 10), std::vector<float>(10, 0));
    // The point need not match exactly; the nearest location is 1 away at -30.
    w.location_delete(-29, 0);
    EXPECT_EQ(w.m_locations.size(), 2u);
    w.shiftAllTimes(8);
    EXPECT_EQ(w.m_locations[0]->list_get("Velocity")->m_picks[0]->m_time, 8);
}

TEST(Pick_Interpolator, CellsOfAtLeast200CachedOnce)
{
    auto c = std::make_shared<PickCollection>(0, 4, 10);
    c->location_get(200, 0, 1)->list_get("Velocity")->pick_add(0, 2000, 0);
    // The requested cell size of 50 is raised to 200.
    Pick_Interpolator p("Velocity", 50, c);
    EXPECT_EQ(p.m_cellSize, 200);
    EXPECT_EQ(p.cellKey(250, 0), std::make_pair(1, 0));
    EXPECT_EQ(p.cellKey(299, 0), std::make_pair(1, 0));
    // Cells are centred on multiples of their size: -50 / 200 rounds to 0, where rounding down
    // would give -1.
    EXPECT_EQ(p.cellKey(-50, 0), std::make_pair(0, 0));
    EXPECT_EQ(p.cellKey(50, 0), std::make_pair(0, 0));
    auto cell = p.array(250, 0);
    EXPECT_NEAR(cell->m_data[0], 2000, 1e-3);
    // The cell is already cached, so this change must not show up in the arrays fetched below.
    c->m_locations[0]->list_get("Velocity")->pick_add(0, 9000, 0);
    EXPECT_EQ(p.array(299, 0), cell);
    EXPECT_NEAR(p.array(299, 0)->m_data[0], 2000, 1e-3);
}

TEST(PickCollection, RecordBytesAndRoundTrip)
{
    auto c = twoLocations();
    auto buffer = Buffer::instance(1000);
    c->serialize(buffer);

    Bytes expected;
    put<int32_t>(expected, 6565773);
    put<int32_t>(expected, 1000);
    put<int32_t>(expected, 2);
    auto putString = [&](const std::string& s) {
        put<int32_t>(expected, 837449);
        put<int32_t>(expected, static_cast<int32_t>(s.size()));
        expected.insert(expected.end(), s.begin(), s.end());
    };
    // The name is written twice, once ahead of the list and once inside its own record.
    auto putList = [&](const std::string& name, std::vector<std::pair<double, double>> picks) {
        putString(name);
        put<int32_t>(expected, 8384855);
        put<int32_t>(expected, 1000);
        putString(name);
        put<int32_t>(expected, static_cast<int32_t>(picks.size()));
        for (auto [t, v] : picks) {
            put<double>(expected, t);
            put<double>(expected, v);
        }
    };
    put<int32_t>(expected, 1098462);
    put<int32_t>(expected, 1000);
    put<double>(expected, 100.5);
    put<double>(expected, 200.25);
    put<int32_t>(expected, 2);
    putList("Eta", {{200, 0.05}});
    putList("Velocity", {{100, 1800}, {300, 2000}});
    put<int32_t>(expected, 1098462);
    put<int32_t>(expected, 1000);
    put<double>(expected, -50);
    put<double>(expected, 75);
    put<int32_t>(expected, 1);
    putList("Velocity", {{500, 2500}});
    EXPECT_EQ(written(buffer), expected);

    TempDir dir;
    const std::string path = (dir / "picks").string();
    c->save(path);
    const Bytes file = readBytes(path);
    // The record takes 254 bytes and the rest of the file is filled with zeros.
    ASSERT_EQ(file.size(), 1000u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_TRUE(std::all_of(file.begin() + static_cast<std::ptrdiff_t>(expected.size()), file.end(),
                            [](unsigned char b) { return b == 0; }));

    // The record holds no time axis, so the locations and lists read back take start 10, step 2
    // and count 50 from this collection.
    PickCollection back(10, 2, 50);
    EXPECT_TRUE(back.read(path));
    ASSERT_EQ(back.m_locations.size(), 2u);
    auto a = back.m_locations[0];
    EXPECT_EQ(a->m_x, 100.5);
    EXPECT_EQ(a->m_y, 200.25);
    EXPECT_EQ(a->m_t0, 10);
    EXPECT_EQ(a->list_get("Velocity")->m_n, 50);
    EXPECT_EQ(times(*a->list_get("Velocity")), (std::vector<double>{100, 300}));
    EXPECT_EQ(back.m_locations[1]->list_get("Velocity")->m_picks[0]->m_value, 2500);

    // A bad second location: one report, the first kept.
    Bytes damaged = file;
    // The sum is the size of the last location: marker and number, x and y, list count, name, list
    // marker and number, name again, pick count and one pick. That is 88 bytes, so it starts at
    // 254 - 88 = 166.
    const size_t second = expected.size() - (8 + 16 + 4 + 16 + 8 + 16 + 4 + 16);
    // 0xde is the low byte of the location marker 1098462, stored first in little-endian order.
    ASSERT_EQ(damaged[second], 0xde);
    damaged[second] = 0;
    writeBytes(path, damaged);
    // back still holds two locations from the first read; ending with one shows that a read
    // replaces them instead of adding to them.
    const Captured out = capture([&] { EXPECT_FALSE(back.read(path)); });
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(out.has("Bad magic"));
    EXPECT_EQ(back.m_locations.size(), 1u);
}

TEST(PickCollection, DamagedRecordsReadAsDamagedOrAsTheyAre)
{
    auto c = twoLocations();
    // 16 bytes are far fewer than the record needs, so the buffer has to grow while it is written.
    auto buffer = Buffer::instance(16);
    c->serialize(buffer);
    const Bytes record = written(buffer);
    RecordKind kind{"PickCollection", record, damagedOrExactCheck(record, [](const Bytes& input) {
                        // The process id in the name keeps test processes running side by side
                        // from overwriting each other's file.
                        const auto path = (sweepScratch() / ("picks" + std::to_string(getpid()))).string();
                        writeBytes(path, input);
                        PickCollection back(0, 4, 100);
                        ReadBack r;
                        r.flagged = !back.read(path);
                        r.written = writtenBy(back);
                        // Lists that were read are also evaluated, so damaged times and values
                        // pass through the interpolation as well.
                        for (auto& l : back.m_locations)
                            for (auto& entry : l->m_lists)
                                entry.second->pickFunction(0);
                        return r;
                    }, RecordPlace::File)};
    sweepKind(kind, {});
}

TEST(VelocityManager, OpeningWritesOnlyMissingFilesAndClampsTheAxis)
{
    TempDir dir;
    const std::string folder = dir.str();
    {
        VelocityManager m("V", folder);
        EXPECT_EQ(m.m_time0, 0);
        EXPECT_EQ(m.m_digi, 4);
        EXPECT_EQ(m.m_count, 1000);
        EXPECT_TRUE(std::filesystem::exists(folder + "/options.ds"));
        const Bytes picks = readBytes(folder + "/picks");
        ASSERT_EQ(picks.size(), 1000u);
        // Little-endian bytes of 6565773, 1000 and a location count of 0.
        EXPECT_EQ(Bytes(picks.begin(), picks.begin() + 12),
                  (Bytes{0x8d, 0x2f, 0x64, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
        EXPECT_FALSE(std::filesystem::exists(folder + "/stream"));
        m.m_options->value_putDouble("Digi", 0);
        m.m_options->value_putInt32("Count", 5);
        m.m_picks->location_get(500, 0, 20)->list_get("Velocity")->pick_add(400, 2200, 50);
        m.saveAll();
    }
    // Digi 0 is used as 0.001 and Count 5 as 20; the stored values stay.
    VelocityManager reopened("V", folder);
    EXPECT_FLOAT_EQ(reopened.m_digi, 0.001f);
    EXPECT_EQ(reopened.m_count, 20);
    EXPECT_EQ(reopened.m_options->value_getDouble("Digi", -1), 0);
    EXPECT_EQ(reopened.m_options->value_getInt32("Count", -1), 5);
    ASSERT_EQ(reopened.m_picks->m_locations.size(), 1u);

    // A picks file that fails its check is reported and left byte for byte.
    Bytes bad = readBytes(folder + "/picks");
    // Changing the lowest byte of the leading marker is enough to make the check fail.
    bad[0] = 0x11;
    writeBytes(folder + "/picks", bad);
    const Bytes options = readBytes(folder + "/options.ds");
    const Captured out = capture([&] {
        // The manager is also destroyed inside the capture, so the comparisons below cover both
        // opening and closing.
        VelocityManager damaged("V", folder);
        EXPECT_TRUE(damaged.m_picks->m_locations.empty());
    });
    EXPECT_TRUE(out.has("Bad magic"));
    EXPECT_EQ(readBytes(folder + "/picks"), bad);
    EXPECT_EQ(readBytes(folder + "/options.ds"), options);
}
