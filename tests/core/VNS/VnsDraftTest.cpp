// A worker's draft of a VNS model: it shares the model's arrays and grids until it looks one up,
// so that what the VNS tools write into it never reaches what the windows draw; saved, it is
// taken by its model (what it changed, added and removed, its history, options and stamps), and
// a draft that was not saved leaves the model as it was; a draft of a model still holding a change
// whose save was refused saves nothing either.

#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "FailingSave.h"
#include "FileContents.h"
#include "TestSupport.h"
#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<TomoVNS> opened(const std::string& path)
{
    std::shared_ptr<TomoVNS> m;
    capture([&] { m = TomoVNS::instance(path, nullptr, nullptr); });
    return m;
}

// A model saved in its folder: slowness 0.5, "Other" 7, a grid "G" of 3.
std::shared_ptr<TomoVNS> savedModel(const std::string& path)
{
    fs::create_directories(path);
    auto m = vnsModel(path, 6, 5, levelDepths(4));
    fillArray(*m, "NodeZ", [](int, int, int k) { return 100.0f - 10.0f * k; });
    fillArray(*m, "Slowness", [](int, int, int) { return 0.5f; });
    fillArray(*m, "Other", [](int, int, int) { return 7.0f; });
    auto g = Array_Float_2D::instance(6, 5);
    g->clear(3.0f);
    capture([&] {
        m->grid_put("G", g);
        m->save_base();
        m->threeD_save();
    });
    return opened(path);
}

} // namespace

TEST(VnsDraft, WhatTheDraftWritesReachesTheModelOnlyWhenItIsInstalledAfterItsSave)
{
    TempDir dir;
    const std::string path = (dir / "vns").string();
    const auto model = savedModel(path);
    const auto slowness = model->threeD_Get("Slowness");
    const auto other = model->threeD_Get("Other");
    const auto grid = model->grid_get("G");
    const auto history = model->m_history;

    const auto draft = model->draft();
    draft->draft_own();
    // The draft's edit through the VNS tools: every column's slowness set, a new array, a grid
    // changed, "Other" removed, a history line, all in one set.
    draft->save_setBegin();
    draft->history_add("The draft's edit", true, true, true);
    capture([&] { Tools_VNS::update_SetLayerVel(draft.get(), 0, 4000, 3, 4000); });
    fillArray(*draft, "Made", [](int, int, int) { return 9.0f; });
    draft->grid_get("G")->clear(4.0f);
    draft->threeD_Remove("Other");
    draft->m_options->value_put("Touched", "yes");
    capture([&] {
        draft->save_base();
        draft->threeD_save();
    });

    // Meanwhile the model the windows draw is as it was, array for array.
    EXPECT_EQ(model->threeD_Get("Slowness"), slowness);
    EXPECT_FLOAT_EQ(at(*model, "Slowness", 2, 2, 1), 0.5f);
    EXPECT_FLOAT_EQ(grid->get(2, 2), 3.0f);
    EXPECT_EQ(model->m_threeD.count("Made"), 0u);
    EXPECT_EQ(model->m_threeD.count("Other"), 1u);
    EXPECT_EQ(model->m_history, history);
    EXPECT_NE(draft->threeD_Get("Slowness"), slowness);

    std::string reason;
    bool committed = false;
    capture([&] { committed = draft->save_setCommit(reason); });
    ASSERT_TRUE(committed) << reason;
    model->install(*draft);
    EXPECT_NEAR(at(*model, "Slowness", 2, 2, 1), 0.25f, 1e-6);
    EXPECT_FLOAT_EQ(slowness->get(2, 2, 1), 0.5f) << "the array the windows held stays as it was";
    EXPECT_NE(model->threeD_Get("Slowness"), slowness);
    EXPECT_EQ(model->m_threeD.count("Other"), 0u);
    EXPECT_FLOAT_EQ(at(*model, "Made", 2, 2, 1), 9.0f);
    EXPECT_FLOAT_EQ(model->grid_get("G")->get(2, 2), 4.0f);
    EXPECT_EQ(model->m_options->value_get("Touched"), "yes");
    ASSERT_FALSE(model->m_history.empty());
    EXPECT_NE(std::find(model->m_history.begin(), model->m_history.end(), "The draft's edit"), model->m_history.end());
    EXPECT_FALSE(model->save_changedSince()) << "the model holds the save the folder holds";
    EXPECT_FLOAT_EQ(other->get(2, 2, 1), 7.0f);

    // The folder holds what the model holds now.
    const auto reread = opened(path);
    EXPECT_NEAR(at(*reread, "Slowness", 2, 2, 1), 0.25f, 1e-6);
    EXPECT_EQ(reread->m_threeD.count("Other"), 0u);
    EXPECT_FLOAT_EQ(at(*reread, "Made", 2, 2, 1), 9.0f);
    EXPECT_FLOAT_EQ(reread->grid_get("G")->get(2, 2), 4.0f);
}

TEST(VnsDraft, ADraftThatWasNotSavedLeavesTheModelAndItsFolder)
{
    TempDir dir;
    const std::string path = (dir / "vns").string();
    const auto model = savedModel(path);
    const auto before = folderFiles(path);
    const auto slowness = model->threeD_Get("Slowness");
    {
        const auto draft = model->draft();
        draft->draft_own();
        draft->save_setBegin();
        capture([&] { Tools_VNS::update_SetLayerVel(draft.get(), 0, 4000, 3, 4000); });
        draft->grid_get("G")->clear(4.0f);
        draft->save_setDrop();
    }
    EXPECT_EQ(model->threeD_Get("Slowness"), slowness);
    EXPECT_FLOAT_EQ(at(*model, "Slowness", 2, 2, 1), 0.5f);
    EXPECT_FLOAT_EQ(model->grid_get("G")->get(2, 2), 3.0f);
    EXPECT_EQ(folderFiles(path), before);
}

TEST(VnsDraft, ADraftOfAModelHoldingARefusedChangeSavesNothingAndTheFolderKeepsWhatItHeld)
{
    // The model's own save of a layer edit fails before its switch (a disk that refuses the
    // array file): the model holds the edit in memory, its folder does not. A draft made from it
    // then (a window's next work) shares that edit: its save, whatever the draft adds, must not
    // carry it to the folder, although the folder's save stamp is still the one both hold.
    TempDir dir;
    const std::string path = (dir / "vns").string();
    const auto model = savedModel(path);
    const auto before = folderFiles(path);
    {
        FailingSave failing(0);
        capture([&] { Tools_VNS::update_SetLayerVel(model.get(), 0, 4000, 3, 4000); });
        ASSERT_TRUE(failing.m_failed);
    }
    ASSERT_FALSE(model->m_unsaved.empty()) << "the refused save leaves the object holding what was not saved";
    ASSERT_NEAR(at(*model, "Slowness", 2, 2, 1), 0.25f, 1e-6);
    // Compared whole, not printed: the files are binary.
    ASSERT_TRUE(folderFiles(path) == before) << "the refused save wrote nothing";
    ASSERT_FALSE(model->save_changedSince());

    const auto draft = model->draft();
    draft->draft_own();
    draft->save_setBegin();
    draft->history_add("A later edit", true, true, true);
    draft->grid_get("G")->clear(4.0f);
    capture([&] {
        draft->save_base();
        draft->threeD_save();
    });
    std::string reason;
    bool committed = true;
    capture([&] { committed = draft->save_setCommit(reason); });
    EXPECT_FALSE(committed);
    EXPECT_EQ(reason, draft->save_unsavedRefusal());

    // Nothing of either change reached the folder.
    EXPECT_TRUE(folderFiles(path) == before) << "the draft's save wrote into the folder";
    const auto reread = opened(path);
    EXPECT_FLOAT_EQ(at(*reread, "Slowness", 2, 2, 1), 0.5f);
    EXPECT_FLOAT_EQ(reread->grid_get("G")->get(2, 2), 3.0f);
    EXPECT_EQ(std::find(reread->m_history.begin(), reread->m_history.end(), "A later edit"), reread->m_history.end());
}
