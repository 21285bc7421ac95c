#pragma once

// Two processes saving one tomography model, for the VNS and the AANS model alike: this process
// (P1) opens the model; a child process (P2, the other project window) opens it too, sets the
// velocity of one level as the windows' "Set layer velocities" does, which saves it, and says
// so; P1 then changes another level and saves it its own way (an edit, the text import's commit,
// a job's result). P1 never read P2's save, so its save is refused with the reason and P2's level
// stays; without P2, P1's save holds its level. The folder may carry no save stamp yet (a folder
// saved before stamps): its first save starts the count, and the same holds.

#include "Refraction/ModelSaveSet.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

template <class Model>
struct RivalSaveKind {
    // The model in a new folder of dir, every slowness node at `slowness`, saved.
    std::function<std::string(const TempDir& dir, float slowness)> make;
    std::function<std::shared_ptr<Model>(const std::string& folder)> open;
    // The window's "Set layer velocities" on one level (the tool saves the model itself).
    std::function<void(Model& model, int level, double velocity)> setLayerVelocity;
    // One way of P1's: the level set to the velocity and saved; false, with the reason, when the
    // save was refused.
    struct Way {
        std::string name;
        std::function<bool(Model& model, int level, double velocity, std::string& reason)> save;
        // What the refusal says.
        std::string words = "was changed by another window or job since it was read";
    };
    std::vector<Way> ways;
    // A covered node column of the model.
    int i = 1;
    int j = 1;

    // The window's layer edit as one of P1's ways: the tool saves, and its refusal is the reason.
    Way layerEdit() const
    {
        return {"a layer edit", [set = setLayerVelocity](Model& m, int level, double velocity, std::string& reason) {
                    set(m, level, velocity);
                    reason = m.save_lastRefusal();
                    return reason.empty();
                }};
    }
};

// A job's own save of its result into the model it read, as a run of Job makes it; the reason is
// the job's last comment.
template <class Job, class Model>
bool jobResultSave(Model& m, std::string& reason)
{
    Job job;
    job.m_tomo = std::shared_ptr<Model>(&m, [](Model*) {});
    job.m_newPath = m.m_path;
    job.m_newName = m.m_name;
    const bool saved = job.saveModel();
    reason = job.status_CommentsNoWait().empty() ? "" : job.status_CommentsNoWait().back();
    return saved;
}

// A level's slowness at the kind's node, as a new opening of the folder reads it.
template <class Model>
float levelSlowness(const RivalSaveKind<Model>& kind, const std::string& folder, int level)
{
    std::shared_ptr<Model> m;
    capture([&] { m = kind.open(folder); });
    return m->threeD_Get("Slowness")->get(kind.i, kind.j, level);
}

// The count of stamped saves a stamp names (0 for none).
inline long stampCount(const std::string& stamp)
{
    return stamp.empty() ? 0 : std::strtol(stamp.c_str(), nullptr, 10);
}

// Every way, with and without P2, on a stamped folder and on one without a stamp.
template <class Model>
void expectNoSaveOverARivalsSave(const RivalSaveKind<Model>& kind)
{
    constexpr float start = 0.4f;
    constexpr int rivalLevel = 1;
    constexpr int ownLevel = 6;
    constexpr double rivalVelocity = 1234;
    constexpr double ownVelocity = 2222;
    const float rivalSlowness = static_cast<float>(1000 / rivalVelocity);
    const float ownSlowness = static_cast<float>(1000 / ownVelocity);
    for (const auto& way : kind.ways)
        for (const bool rival : {false, true})
            for (const bool stamped : {true, false}) {
                SCOPED_TRACE(way.name + (rival ? ", after the other process's save" : ", alone") +
                             (stamped ? ", stamped folder" : ", folder without a stamp"));
                TempDir dir;
                const std::string folder = kind.make(dir, start);
                const std::string stampFile = folder + "/" + Velmora::ModelSaveSet::StampName;
                ASSERT_TRUE(std::filesystem::exists(stampFile));
                if (!stamped)
                    std::filesystem::remove(stampFile);
                const long before = stampCount(Velmora::ModelSaveSet::stamp_read(folder));
                std::shared_ptr<Model> p1;
                capture([&] { p1 = kind.open(folder); });
                ASSERT_TRUE(p1 && p1->m_refusal.empty());
                ASSERT_EQ(p1->m_saveStamp, Velmora::ModelSaveSet::stamp_read(folder));
                if (rival) {
                    SteppedChild p2([&](const SteppedChild::Side& side) {
                        std::shared_ptr<Model> m = kind.open(folder);
                        kind.setLayerVelocity(*m, rivalLevel, rivalVelocity);
                        side.sayLine(m->save_lastRefusal().empty() ? "saved" : "refused: " + m->save_lastRefusal());
                        return 0;
                    });
                    ASSERT_EQ(p2.nextLine(), "saved");
                    ASSERT_EQ(p2.wait(), 0);
                    ASSERT_FLOAT_EQ(levelSlowness(kind, folder, rivalLevel), rivalSlowness);
                }
                std::string reason;
                bool saved = false;
                capture([&] { saved = way.save(*p1, ownLevel, ownVelocity, reason); });
                const long count = stampCount(Velmora::ModelSaveSet::stamp_read(folder));
                // One save went through: the other process's, or P1's own.
                EXPECT_EQ(count, before + 1);
                if (rival) {
                    EXPECT_FALSE(saved);
                    EXPECT_NE(reason.find(way.words), std::string::npos) << reason;
                    EXPECT_FLOAT_EQ(levelSlowness(kind, folder, rivalLevel), rivalSlowness);
                    EXPECT_FLOAT_EQ(levelSlowness(kind, folder, ownLevel), start);
                } else {
                    EXPECT_TRUE(saved) << reason;
                    EXPECT_FLOAT_EQ(levelSlowness(kind, folder, rivalLevel), start);
                    EXPECT_FLOAT_EQ(levelSlowness(kind, folder, ownLevel), ownSlowness);
                    // The model holds the save it made: the next one goes through too.
                    EXPECT_EQ(p1->m_saveStamp, Velmora::ModelSaveSet::stamp_read(folder));
                    capture([&] { saved = way.save(*p1, ownLevel + 1, ownVelocity, reason); });
                    EXPECT_TRUE(saved) << reason;
                    EXPECT_FLOAT_EQ(levelSlowness(kind, folder, ownLevel + 1), ownSlowness);
                }
            }
}

} // namespace QuandorTest
