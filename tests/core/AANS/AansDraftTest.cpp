// A worker's copy of an AANS model: what a fill of the copy leaves of the model (byte for byte)
// until the model takes it, what the model takes, what the saves of the copy write, and the
// folder stamp by which a model is known to be as it was read. Beside them, the velocity levels
// and slices the windows draw, read without a copy of the volume.

#include "AansFixture.h"

#include "AANS/Tools_AANS.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Volumes/InterpSegy3D.h"

#include "AansContents.h"
#include "FileContents.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Surface 400, 10 nodes from 500 every 20, slowness 3 and a second array "Other" of 7s.
struct Drafted : ::testing::Test {
    TempDir dir;
    std::shared_ptr<AANS_Model> model;
    std::shared_ptr<Interpolator3D> points = std::make_shared<Interpolator3D>(100, 1, 1);
    std::shared_ptr<InterpSegy3D> volume = std::make_shared<InterpSegy3D>(100, 200, 50);

    void SetUp() override
    {
        model = newAans(dir, aansGrid(4, 4), 10, 500, 20, 400);
        model->grid_get("Elevation")->clear(400.0f);
        fillArray(model->threeD_Get("Slowness"), [](int, int, int) { return 3; });
        fillArray(model->threeD_Get("Other"), [](int, int, int) { return 7; });
        capture([&] {
            model->threeD_save();
            model->save_base();
        });
        for (int i = -1; i <= 4; ++i)
            for (int j = -1; j <= 4; ++j)
                points->add(i * 50.0, j * 50.0, 400, 2000);
        auto samples = Array_Float_1D::instance(50);
        for (uint64_t k = 0; k < 50; ++k)
            samples->put(k, 2500);
        volume->add(samples, 40, 40, 600, 10);
        volume->add(samples, 80, 30, 600, 10);
    }
};

} // namespace

TEST_F(Drafted, FillsOfADraftLeaveTheModelByteForByteUntilItTakesThem)
{
    model->threeD_Get("Third");
    const auto before = aansContents(*model);
    const auto slowness = model->threeD_Get("Slowness");
    const auto other = model->threeD_Get("Other");
    auto draft = model->draft();
    // Its own grid (the conversions write its members), the same node arrays.
    EXPECT_NE(draft->m_modelGrid, model->m_modelGrid);
    EXPECT_EQ(draft->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false),
              model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false));
    EXPECT_EQ(draft->m_path, model->m_path);

    bool saved = false;
    capture([&] {
        draft->history_add("Importing", false, false, false);
        saved = Tools_AANS::interpolate3D(draft.get(), "Velocity", points, true, true, 0) &&
                Tools_AANS::interpSegy3D(draft.get(), "Other", volume, true, true, 0);
    });
    EXPECT_TRUE(saved);
    // The model: every byte of its arrays, grids and history as it was, the same array objects.
    EXPECT_EQ(aansContents(*model), before);
    EXPECT_EQ(model->threeD_Get("Slowness"), slowness);
    EXPECT_EQ(model->m_threeD.count("NodeZ"), 0u);
    // The draft holds the fills in arrays of its own: 1000 / 2000 and 2500.
    EXPECT_NE(draft->threeD_Get("Slowness"), slowness);
    EXPECT_NE(draft->threeD_Get("Other"), other);
    EXPECT_FLOAT_EQ(draft->threeD_Get("Slowness")->get(1, 1, 5), 0.5f);
    EXPECT_FLOAT_EQ(draft->threeD_Get("Other")->get(1, 1, 5), 2500.0f);

    // What the model put in place of an array or a grid meanwhile stays: the draft left those as
    // it found them.
    auto third = model->threeD_Get("Third")->clone();
    model->threeD_Put("Third", third);
    auto replaced = model->grid_get("Elevation")->clone();
    model->grid_put("Elevation", replaced);
    model->install(*draft);
    EXPECT_EQ(model->threeD_Get("Third"), third);
    EXPECT_EQ(model->grid_get("Elevation"), replaced);
    EXPECT_EQ(model->threeD_Get("Slowness"), draft->threeD_Get("Slowness"));
    EXPECT_EQ(model->threeD_Get("Other"), draft->threeD_Get("Other"));
    EXPECT_EQ(model->grid_get("InterpFold"), draft->grid_get("InterpFold"));
    EXPECT_TRUE(model->m_threeD.count("NodeZ"));
    EXPECT_EQ(model->m_history.back(), "Importing");

    // What the draft saved is what a reader of the folder gets.
    auto reopened = openAans(model->m_path);
    EXPECT_FLOAT_EQ(reopened->threeD_Get("Slowness")->get(1, 1, 5), 0.5f);
    EXPECT_FLOAT_EQ(reopened->threeD_Get("Other")->get(1, 1, 5), 2500.0f);
    EXPECT_EQ(reopened->grid_get("InterpFold")->get(2, 1), model->grid_get("InterpFold")->get(2, 1));
}

TEST_F(Drafted, ASaveSetOfADraftThatCannotBeWrittenLeavesTheFolderAndTheModelAsTheyWere)
{
    SmallDisk disk(8 * 1024 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    // A model of 40 x 40 columns (its arrays some 200 kB) in a folder on the small disk.
    auto big = newAans(dir, aansGrid(40, 40), 10, 500, 20, 400, "big");
    big->grid_get("Elevation")->clear(400.0f);
    fillArray(big->threeD_Get("Slowness"), [](int, int, int) { return 3; });
    fillArray(big->threeD_Get("Other"), [](int, int, int) { return 7; });
    capture([&] { big->threeD_save(); });
    const std::string folder = disk.str() + "/big";
    std::filesystem::copy(big->m_path, folder, std::filesystem::copy_options::recursive);
    auto onDisk = openAans(folder);
    ASSERT_TRUE(onDisk);
    const auto files = folderFiles(folder);
    ASSERT_GT(files.at("threed.data").size(), 100000u);
    const auto before = aansContents(*onDisk);
    // Room for the history, not for the arrays.
    ASSERT_TRUE(disk.fillLeaving(16 * 1024));

    auto draft = onDisk->draft();
    bool filled = true, committed = true;
    std::string reason;
    capture([&] {
        draft->save_setBegin();
        draft->history_add("Importing", true, true, true);
        filled = Tools_AANS::interpolate3D(draft.get(), "Velocity", points, true, true, 0);
        committed = draft->save_setCommit(reason);
    });
    EXPECT_FALSE(filled);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(folderFiles(folder), files);
    EXPECT_EQ(aansContents(*onDisk), before);
    // The fill itself went through, in the draft alone.
    EXPECT_FLOAT_EQ(draft->threeD_Get("Slowness")->get(1, 1, 5), 0.5f);
}

TEST_F(Drafted, TheFolderStampFollowsWhatTheModelIsReadFrom)
{
    namespace fs = std::filesystem;
    const std::string path = model->m_path;
    struct Case {
        const char* what;
        std::function<void()> change;
        bool differs;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"the arrays saved again", [&] { capture([&] { model->threeD_save(); }); }, true},
        {"a column of the shot table", [&] { capture([&] { model->geom_columnInit("AANS_Residual", 1.5); model->geom_columnSave("AANS_Residual"); }); }, true},
        {"an array file of its own",
         [&] {
             fs::create_directories(path + "/3D");
             std::ofstream(path + "/3D/Extra") << "x";
         },
         true},
        {"a profile collection",
         [&] {
             fs::create_directories(path + "/VerticalProfiles/H500");
             std::ofstream(path + "/VerticalProfiles/H500/data") << "x";
         },
         false},
        {"a save set's staging folder",
         [&] {
             fs::create_directories(path + "/.ModelSave.tmp1_2_3");
             std::ofstream(path + "/.ModelSave.tmp1_2_3/threed.data") << "x";
         },
         false},
    };
    for (const Case& c : cases) {
        const std::string stamp = AANS_Model::folderStamp(path);
        ASSERT_FALSE(stamp.empty());
        c.change();
        EXPECT_EQ(AANS_Model::folderStamp(path) != stamp, c.differs) << c.what;
    }
    EXPECT_EQ(AANS_Model::folderStamp((dir / "none").string()), "");
    // The first read of the folder adds the columns its tables lack: a read that wrote carries no
    // stamp. The next read writes nothing and carries the folder's stamp.
    EXPECT_EQ(openAans(path)->m_folderStamp, "");
    const std::string now = AANS_Model::folderStamp(path);
    EXPECT_EQ(openAans(path)->m_folderStamp, now);
    EXPECT_EQ(AANS_Model::folderStamp(path), now);
}

// The map's velocity displays read the slowness sample by sample: a level is 1000 / s node by
// node, and a depth slice interpolates the velocities between the nodes, as the velocity volume
// the displays once copied whole gives them; columns the model lacks read 0 in a level.
TEST(AansVelocityDisplays, LevelsAndSlicesOfVelocityComeFromTheSlownessWithoutACopy)
{
    TempDir dir;
    // Surface 400, 10 nodes from 500 every 20 (node k at 500 - 20k), velocity 1500 + 10k + i.
    auto m = newAans(dir, aansGrid(6, 5, 50, 0, {{2, 3}}), 10, 500, 20, 400);
    m->grid_get("Elevation")->clear(400.0f);
    fillArray(m->threeD_Get("Slowness"), [](int i, int, int k) { return 1000.0 / (1500.0 + 10.0 * k + i); });
    const auto slowness = m->threeD_Get("Slowness");

    auto level = m->threeD_level("Velocity", 4);
    ASSERT_TRUE(level);
    EXPECT_NEAR(level->get(3, 1), 1543.0f, 0.01f);
    EXPECT_EQ(level->get(2, 3), 0.0f);
    EXPECT_FALSE(m->threeD_level("Velocity", 10));
    EXPECT_FLOAT_EQ(m->threeD_level("Slowness", 4)->get(3, 1), slowness->get(3, 1, 4));
    // Nothing was added to the model for it.
    EXPECT_EQ(m->threeD_Get("Slowness"), slowness);
    EXPECT_EQ(m->m_threeD.count("Velocity"), 0u);

    // Depth 47 below the surface at 400: elevation 353, fractional index (500 - 353) / 20 = 7.35,
    // between nodes 7 and 8: velocity 1500 + 73.5 + i.
    std::shared_ptr<Array_Float_2D> slice;
    capture([&] { slice = m->slice("Velocity", 47); });
    ASSERT_TRUE(slice);
    EXPECT_NEAR(slice->get(1, 1), 1500.0f + 73.5f + 1.0f, 0.05f);
    // The same as the slice of the whole volume converted first.
    auto copy = slowness->clone();
    copy->conversion_SlownessVel();
    m->threeD_Put("Converted", copy);
    std::shared_ptr<Array_Float_2D> reference;
    capture([&] { reference = m->slice("Converted", 47); });
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(slice->get(i, j), reference->get(i, j)) << i << " " << j;
}
