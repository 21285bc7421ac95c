// Readings and writes of a gravity model folder by two runs: an opening while another run's save
// moves its files gets the model as it was or as the whole save makes it, never part of each; a
// save outside a set waits for another run's reading. The other run is a child process held at
// its step on a pipe; that a reading or a write waits is taken from the kernel's list of lock
// waiters, never from a time.

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravitySaveSet.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/FolderLock.h"

#include "Capture.h"
#include "FileContents.h"
#include "GravityFixture.h"
#include "LockWaiters.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace Velmora;
using GravityTest::ModelFixture;
using GravityTest::allCells;
using QuandorTest::capture;

namespace {

const char* const kSavedLine = "Saved by the other run";

// What one opening holds of the save: the density, the grid and the history line it adds.
struct Seen {
    bool density = false, grid = false, history = false;
    bool old() const { return !density && !grid && !history; }
    bool whole() const { return density && grid && history; }
};

Seen seen(GravityModel& m)
{
    Seen s;
    const auto density = m.volume_get("Density");
    s.density = allCells(*density, 3.0f);
    EXPECT_TRUE(s.density || allCells(*density, 2.0f)) << "the density is neither the old nor the new";
    s.grid = m.m_grids.count("Marker") == 1;
    s.history = std::find(m.m_history.begin(), m.m_history.end(), kSavedLine) != m.m_history.end();
    return s;
}

// The other run's save of the model, as one set: density 3 everywhere, a grid "Marker" and a
// history line, in three files of the folder. It says 's' once its files are in the set and
// waits for a word, with holdAtMove says 'm' once the first file is moved into the folder (the
// others not) and waits for a word again, and says 'c' once the set is committed.
int otherRunsSave(const QuandorTest::SteppedChild::Side& side, const std::string& path, bool holdAtMove)
{
    if (holdAtMove)
        GravitySaveSet::s_step = [&side](const std::string& step) {
            if (step == "Volumes/Density") {
                side.say('m');
                side.hear();
            }
        };
    auto model = std::make_shared<GravityModel>("M", path);
    auto draft = model->draft();
    draft->save_setBegin();
    auto density = std::make_shared<Array_Float_3D>(model->m_numX, model->m_numY, model->m_numZ);
    density->clear(3.0f);
    draft->m_volumes["Density"] = density;
    draft->volume_save("Density");
    draft->grid_get("Marker");
    draft->grid_save();
    draft->history_add(kSavedLine, false, false);
    draft->history_save();
    side.say('s');
    side.hear();
    std::string reason;
    const bool committed = draft->save_setCommit(reason);
    side.say('c');
    return committed ? 0 : 1;
}

// Until the kernel lists a lock request waiting on the folder's lock file (true), or done holds
// first (false). The bound only ends a broken build.
bool waitsForTheLock(const std::string& folder, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        for (const QuandorTest::LockLine& l : QuandorTest::locksOn(folder + "/" + FolderLock::FileName))
            if (l.waiting)
                return true;
        if (done())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

TEST(GravityReading, AnOpeningDuringAnotherRunsSaveGetsTheOldModelOrTheNewOneWhole)
{
    ModelFixture f;
    FolderLock::makeFile(f.path);
    enum class Order {
        // The other run is held with its first file moved into the folder: the reading waits for
        // the rest and reads the new model.
        AmongTheMoves,
        // Held with its files in the set, before the switch: the reading waits for nothing and
        // reads the model as it was.
        BeforeTheSwitch,
        // The reading is held with the grids read and the volumes to come while the other run
        // commits: the commit waits for the reading, which reads the model as it was.
        ReadingHalfWay,
    };
    struct Case {
        const char* name;
        Order order;
    };
    for (const Case c : {Case{"among the moves", Order::AmongTheMoves}, Case{"before the switch", Order::BeforeTheSwitch},
                         Case{"the reading half-way", Order::ReadingHalfWay}}) {
        QuandorTest::SteppedChild other([&](const QuandorTest::SteppedChild::Side& side) {
            return otherRunsSave(side, f.path, c.order == Order::AmongTheMoves);
        });
        ASSERT_EQ(other.next(), 's') << c.name;
        if (c.order == Order::AmongTheMoves) {
            other.tell();
            ASSERT_EQ(other.next(), 'm') << c.name;
        }
        // The reading half-way says so and waits for the test's word (a minute at most, so that a
        // broken build ends).
        std::mutex mutex;
        std::condition_variable turn;
        bool halfWay = false, goOn = false;
        if (c.order == Order::ReadingHalfWay)
            GravityModel::s_readStep = [&](const std::string& step) {
                if (step != "grids")
                    return;
                std::unique_lock<std::mutex> lock(mutex);
                halfWay = true;
                turn.notify_all();
                turn.wait_for(lock, std::chrono::seconds(60), [&] { return goOn; });
            };
        // The opening runs on a thread of its own, which says when it has begun and ended.
        std::atomic<bool> begun{false}, ended{false};
        std::shared_ptr<GravityModel> opened;
        bool halfWayMet = false, waited = false, endedMeanwhile = false, committedMeanwhile = false;
        const auto out = capture([&] {
            std::thread reader([&] {
                begun = true;
                opened = std::make_shared<GravityModel>("M", f.path);
                ended = true;
            });
            while (!begun)
                std::this_thread::yield();
            if (c.order == Order::ReadingHalfWay) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    halfWayMet = turn.wait_for(lock, std::chrono::seconds(60), [&] { return halfWay; });
                }
                other.tell();
                waited = waitsForTheLock(f.path, [&] { return other.hasSaid(); });
                committedMeanwhile = other.hasSaid();
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    goOn = true;
                    turn.notify_all();
                }
            } else {
                waited = waitsForTheLock(f.path, [&] { return ended.load(); });
                endedMeanwhile = ended;
                other.tell();
            }
            reader.join();
        });
        GravityModel::s_readStep = nullptr;
        if (c.order == Order::ReadingHalfWay) {
            EXPECT_TRUE(halfWayMet) << c.name;
            EXPECT_TRUE(waited) << c.name << ": the commit did not wait for the reading";
            EXPECT_FALSE(committedMeanwhile) << c.name << ": the commit was made during the reading";
        } else {
            // Among the moves the opening waits for the write; before the switch nothing of the
            // set is in the folder and the opening reads it as it was.
            EXPECT_EQ(waited, c.order == Order::AmongTheMoves) << c.name;
            EXPECT_FALSE(waited && endedMeanwhile) << c.name;
        }
        ASSERT_TRUE(opened && opened->m_refusal.empty()) << c.name << out.out;
        const Seen during = seen(*opened);
        const bool whole = c.order == Order::AmongTheMoves;
        EXPECT_TRUE(whole ? during.whole() : during.old())
            << c.name << ": density " << during.density << ", grid " << during.grid << ", history " << during.history;
        EXPECT_EQ(other.next(), 'c') << c.name;
        EXPECT_EQ(other.wait(), 0) << c.name;
        const Seen after = seen(*f.reopen());
        EXPECT_TRUE(after.whole()) << c.name;

        // Back to the model as it was for the next case.
        auto back = f.reopen();
        back->volume_get("Density")->clear(2.0f);
        back->m_grids.erase("Marker");
        back->m_history.erase(std::remove(back->m_history.begin(), back->m_history.end(), kSavedLine),
                              back->m_history.end());
        capture([&] {
            back->volume_save("Density");
            back->grid_save();
            back->history_save();
        });
        ASSERT_TRUE(seen(*f.reopen()).old());
    }
}

TEST(GravityReading, ASaveOutsideASetWaitsForAnotherRunsReading)
{
    ModelFixture f;
    FolderLock::makeFile(f.path);
    const auto before = QuandorTest::readBytes(f.path + "/Volumes/Density");
    QuandorTest::SteppedChild reading([&](const QuandorTest::SteppedChild::Side& side) {
        const FolderLock::Shared hold(f.path);
        side.say(hold.held() ? 'r' : 'n');
        side.hear();
        return 0;
    });
    ASSERT_EQ(reading.next(), 'r');
    auto density = f.model->volume_get("Density");
    density->clear(4.0f);
    std::atomic<bool> begun{false}, ended{false};
    bool saved = false, waited = false;
    QuandorTest::Bytes meanwhile;
    capture([&] {
        std::thread writer([&] {
            begun = true;
            f.model->volume_put("Density", density);
            saved = true;
            ended = true;
        });
        while (!begun)
            std::this_thread::yield();
        waited = waitsForTheLock(f.path, [&] { return ended.load(); });
        meanwhile = QuandorTest::readBytes(f.path + "/Volumes/Density");
        reading.tell();
        writer.join();
    });
    EXPECT_TRUE(waited) << "the save did not wait for the reading";
    // The reading still sees the volume as it was.
    EXPECT_EQ(meanwhile, before);
    EXPECT_TRUE(saved);
    EXPECT_EQ(reading.wait(), 0);
    EXPECT_TRUE(allCells(*f.reopen()->volume_get("Density"), 4.0f));
}

// A thread that may not wait (FolderLock::NoWait, as an interface thread) reads nothing of a
// folder that another run is writing, says why, and reads it whole once the write has ended; a
// volume read later meets the same.
TEST(GravityReading, AReadingThatMayNotWaitReadsNothingDuringAWriteAndSaysWhy)
{
    ModelFixture f;
    FolderLock::makeFile(f.path);
    auto kept = f.reopen();
    QuandorTest::SteppedChild other(
        [&](const QuandorTest::SteppedChild::Side& side) { return otherRunsSave(side, f.path, true); });
    ASSERT_EQ(other.next(), 's');
    other.tell();
    ASSERT_EQ(other.next(), 'm');
    std::shared_ptr<GravityModel> during;
    std::shared_ptr<Array_Float_3D> volume;
    size_t volumesBefore = kept->m_volumes.size();
    kept->m_volumes.erase("Density");
    const auto out = capture([&] {
        const FolderLock::NoWait noWait;
        during = std::make_shared<GravityModel>("M", f.path);
        volume = kept->volume_get("Density");
    });
    other.tell();
    EXPECT_EQ(other.next(), 'c');
    EXPECT_EQ(other.wait(), 0);
    ASSERT_TRUE(during);
    EXPECT_TRUE(during->m_readLater);
    EXPECT_NE(during->m_refusal.find("is being written by another run: it is read again once that has ended"),
              std::string::npos)
        << during->m_refusal;
    EXPECT_TRUE(out.printed("GravityModel: the model is not read: " + during->m_refusal)) << out.out;
    EXPECT_TRUE(during->m_grids.empty());
    EXPECT_TRUE(during->m_volumes.empty());
    EXPECT_TRUE(during->m_history.empty());
    // The volume that could not be read is neither kept nor saved over the other run's.
    EXPECT_TRUE(allCells(*volume, 0.0f));
    EXPECT_EQ(kept->m_volumes.count("Density"), 0u);
    EXPECT_EQ(kept->m_volumes.size(), volumesBefore - 1);
    EXPECT_NE(out.out.find("GravityModel: the volume Density is not read: the model " + f.path +
                           " is being written by another run"),
              std::string::npos)
        << out.out;
    // Nothing of an object that read nothing is saved.
    std::string reason;
    during->save_setBegin();
    during->grid_save();
    EXPECT_FALSE(during->save_setCommit(reason));
    EXPECT_EQ(reason, during->m_refusal);
    // Read again once the write has ended: the new model whole, and the volume the other run saved.
    EXPECT_TRUE(seen(*f.reopen()).whole());
    capture([&] { EXPECT_TRUE(allCells(*kept->volume_get("Density"), 3.0f)); });
}
