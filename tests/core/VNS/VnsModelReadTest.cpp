// A VNS model read apart from the merge's cache: the stamp that tells whether its files changed
// since, and an object taking what a later read of its folder gave.

#include "VnsFixture.h"

#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "VNS/VNS_ModelRead.h"

#include "FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A file replaced through a rename, as the save layer replaces it: same bytes, another file.
void replaceSame(const fs::path& p)
{
    const auto bytes = readBytes(p.string());
    const fs::path temp = p.parent_path() / ("." + p.filename().string() + ".tmp1");
    writeBytes(temp.string(), bytes);
    fs::rename(temp, p);
}

} // namespace

TEST(VnsModelRead, TheStampFollowsTheFilesAReadTakesAndNothingElse)
{
    TempDir dir;
    const fs::path folder = dir / "V";
    fs::create_directories(folder);
    auto model = vnsModel(folder.string());
    ASSERT_TRUE(fs::exists(folder / "threed.data"));
    ASSERT_TRUE(fs::exists(folder / "ShotTable"));
    const std::string tableFile = fs::directory_iterator(folder / "ShotTable")->path().filename().string();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the location lists written again", [&] { capture([&] { model->location_reloadAttributes(); }); }, false},
        {"a file being written beside the arrays", [&] { writeText(folder / ".threed.data.tmp77_1", "part"); }, false},
        {"a profile collection", [&] { writeText(folder / "VerticalProfiles" / "H500" / "a", "x"); }, false},
        {"a capture", [&] { writeText(folder / "ScreenCaps" / "map.png", "x"); }, false},
        {"the arrays saved with the same values", [&] { replaceSame(folder / "threed.data"); }, true},
        {"the arrays saved again", [&] { capture([&] { model->threeD_save(); }); }, true},
        {"the description saved", [&] { capture([&] { model->dataStore_save(); }); }, true},
        {"a table column replaced", [&] { replaceSame(folder / "ShotTable" / tableFile); }, true},
        {"a file more", [&] { writeText(folder / "notes.txt", "n"); }, true},
        {"a file removed", [&] { fs::remove(folder / "grids.data"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = VNS_ModelRead::stamp(folder.string());
        ASSERT_FALSE(before.empty());
        c.change();
        EXPECT_EQ(VNS_ModelRead::stamp(folder.string()) != before, c.changed);
    }
    EXPECT_EQ(VNS_ModelRead::stamp((dir / "missing").string()), "");
}

TEST(VnsModelRead, AReadIsTheMergesOpeningOnCopiesOfItsTablesAndLocations)
{
    TempDir dir;
    const fs::path folder = dir / "V";
    fs::create_directories(folder);
    vnsModel(folder.string());
    // The project's tables: a station moved since the model was made, and a location.
    auto shots = flatTable("Shot", 100);
    auto stations = flatTable("Station", 100);
    stations->putDouble(1, static_cast<size_t>(stations->column_index("Elevation", DataType::Float64)), 123.0);
    auto location = std::make_shared<Location>();
    location->m_x = 25;
    location->m_y = 25;
    location->m_name = "L";
    VNS_ModelRead plan("V", folder.string(), shots, stations, {location});
    std::shared_ptr<TomoVNS> model;
    // Off the thread that made the plan.
    std::thread([&] { capture([&] { model = plan.read(); }); }).join();
    ASSERT_TRUE(model) << plan.refusal();
    EXPECT_EQ(plan.refusal(), "");
    EXPECT_EQ(model->m_projectShotTable, shots);
    EXPECT_EQ(model->m_projectStationTable, stations);
    ASSERT_EQ(model->m_locations.size(), 1u);
    EXPECT_EQ(model->m_locations[0], location);
    EXPECT_FALSE(model->m_locations[0]->m_arrays.empty()) << "its values at the location";
    // The project's geometry went into the model's own table and its files.
    const auto elevationOf = [](const std::shared_ptr<Table>& t, int64_t id) {
        t->prepMapID();
        const int64_t row = t->getRow(id);
        return row < 0 ? -1.0 : t->getDouble(uint64_t(row), static_cast<size_t>(t->column_index("Elevation", DataType::Float64)));
    };
    EXPECT_EQ(elevationOf(model->m_stationTable, 1001), 123.0);
    EXPECT_EQ(elevationOf(model->m_stationTable, 1002), 100.0);
    std::shared_ptr<TomoVNS> again;
    capture([&] { again = TomoVNS::instance(folder.string(), shots, stations); });
    EXPECT_EQ(elevationOf(again->m_stationTable, 1001), 123.0);

    // A model whose table repeats an ID gives none, with the reason.
    auto own = model->m_stationTable->clone();
    const auto id = static_cast<size_t>(own->column_index("StationID", DataType::Int64));
    own->putInt64(1, id, own->getInt64(0, id));
    capture([&] { model->m_stationFiles->table_save(own); });
    VNS_ModelRead refused("V", folder.string(), shots, stations, {});
    std::shared_ptr<TomoVNS> none;
    capture([&] { none = refused.read(); });
    EXPECT_FALSE(none);
    EXPECT_NE(refused.refusal().find("model V: "), std::string::npos) << refused.refusal();
}

TEST(VnsModelRead, AnObjectTakesWhatALaterReadGaveAndHandsOverWhatItHeld)
{
    TempDir dir;
    const fs::path folder = dir / "V";
    fs::create_directories(folder);
    auto made = vnsModel(folder.string());
    std::shared_ptr<TomoVNS> shown, fresh;
    auto shots = flatTable("Shot", 100), stations = flatTable("Station", 100);
    capture([&] { shown = TomoVNS::instance(folder.string(), shots, stations); });
    const auto shownFiles = shown->m_shotFiles;
    const std::weak_ptr<Partial3D_Float> shownSlowness = shown->m_threeD.at("Slowness");
    const std::weak_ptr<ModelGrid> shownGrid = shown->m_modelGrid;
    const auto depths = shown->depth_List();
    shown->rangeZ();
    // Another program changes the model: a slowness, a level more, a history line.
    auto other = vnsModel(folder.string(), 6, 5, {0, 10, 30, 60});
    capture([&] {
        other->threeD_Get("Slowness")->put(2, 2, 1, 0.25f);
        other->m_history.push_back("changed elsewhere");
        other->threeD_save();
        other->save_base();
        fresh = TomoVNS::instance(folder.string(), shots, stations);
    });
    fresh->depth_List();
    const auto freshSlowness = fresh->m_threeD.at("Slowness");
    const auto freshGrid = fresh->m_modelGrid;
    const auto freshShots = fresh->m_shotTable;
    shown->takeRead(*fresh);
    // The shown object holds the read; its own files and project tables stay.
    EXPECT_EQ(shown->m_threeD.at("Slowness"), freshSlowness);
    EXPECT_FLOAT_EQ(shown->m_threeD.at("Slowness")->get(2, 2, 1), 0.25f);
    EXPECT_EQ(shown->m_nodeCountZ, 4);
    EXPECT_EQ(shown->depth_List().size(), 4u);
    EXPECT_EQ(shown->m_modelGrid, freshGrid);
    EXPECT_EQ(shown->m_shotTable, freshShots);
    EXPECT_EQ(shown->m_history.back(), "changed elsewhere");
    EXPECT_EQ(shown->m_shotFiles, shownFiles);
    EXPECT_EQ(shown->m_projectShotTable, shots);
    EXPECT_EQ(shown->m_path, folder.string());
    // The level range is worked out again from the new node elevations.
    ASSERT_TRUE(shown->rangeZ());
    EXPECT_LT(shown->rangeZ()->m_min, 100 - 59);
    // What it held went to the other object, whose end frees it.
    EXPECT_EQ(fresh->m_threeD.at("Slowness"), shownSlowness.lock());
    EXPECT_EQ(fresh->m_modelGrid, shownGrid.lock());
    EXPECT_EQ(fresh->depth_List(), depths);
    fresh.reset();
    EXPECT_TRUE(shownSlowness.expired());
    EXPECT_TRUE(shownGrid.expired());
}
