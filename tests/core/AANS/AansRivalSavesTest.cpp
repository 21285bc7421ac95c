// Saves of an AANS model that another process saved meanwhile: each of the three ways a model
// is saved (a window's layer edit, the text import's commit of its draft, a job's result) is made
// only over the save the model read, on a stamped folder and on one saved before stamps. Beside
// them, the saves that write a folder the model was not read from, and a new model made where an
// old one stood.

#include "AansFixture.h"
#include "RivalSaves.h"

#include "AANS/Tools_AANS.h"
#include "Job/TomoAANS/AANS_Job_CPU.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Numerics/Interpolator3D.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// 10 levels from 500 every 20 over a surface at 400: level k lies 20 k - 100 below it.
RivalSaveKind<AANS_Model> aansKind()
{
    RivalSaveKind<AANS_Model> kind;
    kind.make = [](const TempDir& dir, float slowness) {
        auto model = newAans(dir, aansGrid(4, 4), 10, 500, 20, 400);
        fillArray(model->threeD_Get("Slowness"), [slowness](int, int, int) { return slowness; });
        capture([&] { model->threeD_save(); });
        return model->m_path;
    };
    kind.open = [](const std::string& folder) {
        return AANS_Model::instance(folder, flatTable("Shot", 400), flatTable("Station", 400));
    };
    kind.setLayerVelocity = [](AANS_Model& m, int level, double velocity) {
        Tools_AANS::update_SetLayerVel(&m, level, velocity, level, velocity);
    };
    kind.ways = {
        kind.layerEdit(),
        {"the text import's commit",
         [](AANS_Model& m, int level, double velocity, std::string& reason) {
             // As the import's worker: a draft, filled below the level's depth, its history line
             // and arrays saved as one set.
             auto points = std::make_shared<Interpolator3D>(100, 1, 1);
             for (int x = -50; x <= 250; x += 50)
                 for (int y = -50; y <= 250; y += 50)
                     for (int z = 300; z <= 500; z += 20)
                         points->add(x, y, z, velocity);
             auto draft = m.draft();
             draft->save_setBegin();
             draft->history_add("Importing information from ASCII", true, true, true);
             const bool filled = Tools_AANS::interpolate3D(draft.get(), "Velocity", points, false, true,
                                                           20.0 * level - 100);
             const bool committed = draft->save_setCommit(reason);
             if (committed)
                 m.install(*draft);
             return filled && committed;
         }},
        {"a job's result",
         [](AANS_Model& m, int level, double velocity, std::string& reason) {
             const auto s = m.threeD_Get("Slowness");
             for (int i = 0; i < s->m_length1; ++i)
                 for (int j = 0; j < s->m_length2; ++j)
                     if (float* c = s->m_pData[i][j])
                         c[level] = static_cast<float>(1000 / velocity);
             return jobResultSave<AANS_Job_CPU>(m, reason);
         },
         "The AANS model m1 was changed while the job ran: its result is not saved; run it again"},
    };
    return kind;
}

} // namespace

TEST(AansRivalSaves, NoSaveIsMadeOverASaveOfAnotherProcessThatTheModelDidNotRead)
{
    expectNoSaveOverARivalsSave(aansKind());
}

// A copy into a folder the model was not read from is saved whatever that folder holds, and the
// model keeps its own folder's save; saved with keep, it holds the copy's. A new model made in the
// folder of an old one is a save of its own: an object of the old model saves nothing over it.
TEST(AansRivalSaves, CopiesAndNewModelsAreSavesOfTheirOwn)
{
    TempDir dir;
    auto model = newAans(dir, aansGrid(4, 4), 10, 500, 20, 400, "own");
    auto other = newAans(dir, aansGrid(4, 4), 10, 500, 20, 400, "other");
    const std::string own = model->m_path;
    const auto held = model->m_saveStamp;
    ASSERT_TRUE(held && !held->empty());
    std::string reason;
    capture([&] { EXPECT_TRUE(model->saveToPath(other->m_path, false, reason)) << reason; });
    EXPECT_EQ(model->m_path, own);
    EXPECT_EQ(model->m_saveStamp, held);
    EXPECT_NE(ModelSaveSet::stamp_read(other->m_path), *other->m_saveStamp);
    // The other object never read the copy: its save is refused, the copy stays.
    capture([&] { EXPECT_FALSE(other->threeD_save()); });
    EXPECT_TRUE(other->save_refusedChanged());

    const std::string copy = (dir / "copy").string();
    std::filesystem::create_directory(copy);
    capture([&] { EXPECT_TRUE(model->saveToPath(copy, true, reason)) << reason; });
    EXPECT_EQ(model->m_saveStamp, ModelSaveSet::stamp_read(copy));
    capture([&] { EXPECT_TRUE(model->threeD_save()); });
    EXPECT_EQ(ModelSaveSet::stamp_read(own), *held);

    const auto old = openAans(own);
    newAans(dir, aansGrid(4, 4), 10, 500, 20, 400, "own");
    EXPECT_NE(ModelSaveSet::stamp_read(own), *old->m_saveStamp);
    capture([&] { EXPECT_FALSE(old->threeD_save()); });
    EXPECT_TRUE(old->save_refusedChanged());
}
