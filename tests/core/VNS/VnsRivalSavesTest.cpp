// Saves of a VNS model that another process saved meanwhile: each of the three ways a model is
// saved (a window's layer edit, the text import with its history line, a job's result) is made
// only over the save the model read, on a stamped folder and on one saved before stamps.

#include "RivalSaves.h"
#include "VnsFixture.h"

#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "VNS/Tools_VNS.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Every node of the level (every level when level < 0) at that slowness.
void setLevel(TomoVNS& m, int level, float slowness)
{
    const auto s = m.threeD_Get("Slowness");
    for (int i = 0; i < s->m_length1; ++i)
        for (int j = 0; j < s->m_length2; ++j)
            if (float* c = s->m_pData[i][j])
                for (int k = 0; k < s->m_length3; ++k)
                    if (level < 0 || k == level)
                        c[k] = slowness;
}

// Nine levels 10 apart below a flat surface at 100: level k lies 10 k below it.
RivalSaveKind<TomoVNS> vnsKind()
{
    RivalSaveKind<TomoVNS> kind;
    kind.make = [](const TempDir& dir, float slowness) {
        const std::string path = (dir / "v1").string();
        std::filesystem::create_directory(path);
        auto model = vnsModel(path, 6, 5, {0, 10, 20, 30, 40, 50, 60, 70, 80});
        setLevel(*model, -1, slowness);
        capture([&] { model->threeD_save(); });
        return path;
    };
    kind.open = [](const std::string& folder) {
        return TomoVNS::instance(folder, flatTable("Shot", 100), flatTable("Station", 100));
    };
    kind.setLayerVelocity = [](TomoVNS& m, int level, double velocity) {
        Tools_VNS::update_SetLayerVel(&m, level, velocity, level, velocity);
    };
    kind.ways = {
        kind.layerEdit(),
        {"the text import",
         [](TomoVNS& m, int level, double velocity, std::string& reason) {
             // Filled below the level's depth, its history line and arrays saved as one set.
             auto points = std::make_shared<Interpolator3D>(100, 1, 1);
             for (int x = -20; x <= 80; x += 10)
                 for (int y = -20; y <= 70; y += 10)
                     for (int z = 10; z <= 110; z += 10)
                         points->add(x, y, z, velocity);
             m.save_setBegin();
             m.history_add("Importing information from ASCII", true, true, true);
             Tools_VNS::interpolate3D(&m, "Velocity", points, false, true, 10.0 * level - 5);
             return m.save_setCommit(reason);
         }},
        {"a job's result",
         [](TomoVNS& m, int level, double velocity, std::string& reason) {
             setLevel(m, level, static_cast<float>(1000 / velocity));
             return jobResultSave<TomoVNSJob_CPU>(m, reason);
         },
         "The VNS model V was changed while the job ran: its result is not saved; run it again"},
    };
    return kind;
}

} // namespace

TEST(VnsRivalSaves, NoSaveIsMadeOverASaveOfAnotherProcessThatTheModelDidNotRead)
{
    expectNoSaveOverARivalsSave(vnsKind());
}
