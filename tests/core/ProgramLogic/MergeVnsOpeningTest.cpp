// A VNS model opened through the merge while another run holds the model's folder: the opening
// waits for no lock and keeps the merge free (windows open models on their interface thread, and
// every thread that needs the merge would wait behind it), and the location lists it could not
// write then are written by the next opening once the folder is free.

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Tables/TableFileManager.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "FileContents.h"
#include "LockWaiters.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "TestSupport.h"
#include "VnsFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// A merge "M" on the small models' geometry, holding the model "V" (VnsFixture). In the model's
// folder itself an opening writes the location lists at most (the merge's geometry columns go to
// the table folders, which are locked apart).
struct VnsMerge {
    TempDir dir;
    std::shared_ptr<Program_Merge> merge;
    std::string model;

    VnsMerge()
    {
        capture([&] {
            Program_Merge made("M", dir.str(), "DatasetMethod_Standard", true);
            TableFileManager(made.path() + "/ShotTable", "Shot").table_save(flatTable("Shot", 100));
            TableFileManager(made.path() + "/StationTable", "Station").table_save(flatTable("Station", 100));
        });
        capture([&] { merge = std::make_shared<Program_Merge>("M", dir.str()); });
        model = merge->vns_path("V");
        fs::create_directories(model);
        vnsModel(model);
    }
    std::string lockFile() const { return model + "/" + FolderLock::FileName; }
};

// The names the folder's "locations.data" lists, in order.
std::vector<std::string> listed(const std::string& model)
{
    std::vector<std::shared_ptr<Location>> stored;
    capture([&] { Location::read(model + "/locations.data", stored); });
    std::vector<std::string> names;
    for (const auto& location : stored)
        names.push_back(location->m_name);
    return names;
}

// The child's body: holds the folder as a writer, or with reading as a reading (an analysis, an
// export), says 'L' once it does, and lets go at the test's word or as soon as a lock request
// waits for the folder, whichever comes first; then, at the test's word, says whether one waited
// ('w') or not ('-'). A caller that waited is let through, so that the fault shows as a failure.
std::function<int(const SteppedChild::Side&)> holding(const std::string& folder, bool reading)
{
    return [folder, reading](const SteppedChild::Side& side) {
        std::optional<FolderLock> lock;
        std::optional<FolderLock::Shared> shared;
        if (reading)
            shared.emplace(folder);
        else
            lock.emplace(folder);
        side.say((reading ? shared->held() : lock->exclusive()) ? 'L' : 'n');
        const std::string file = folder + "/" + FolderLock::FileName;
        pollfd word{side.hearFd, POLLIN, 0};
        bool waited = false;
        while (!waited && ::poll(&word, 1, 1) == 0)
            for (const LockLine& l : locksOn(file))
                waited = waited || l.waiting;
        lock.reset();
        shared.reset();
        side.hear();
        side.say(waited ? 'w' : '-');
        return 0;
    };
}

} // namespace

// With the model held by another run, as a writer and as a reading, an opening of the model the
// merge holds, after a location was added, is back at once without a lock request, with the new
// location evaluated in the model; the folder's lists stay as they were, said once. The next
// opening once the folder is free writes them.
TEST(MergeVnsOpening, AHeldModelOpensWithoutAWaitAndItsListsFollowOnceItIsFree)
{
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "held by a reading" : "held by a writer");
        VnsMerge f;
        std::shared_ptr<TomoVNS> model;
        capture([&] {
            f.merge->location_add(25, 25, "L1");
            model = f.merge->vns_get("V", false);
        });
        ASSERT_TRUE(model);
        ASSERT_EQ(listed(f.model), std::vector<std::string>{"L1"});
        capture([&] { f.merge->location_add(35, 25, "L2"); });
        const std::string csv = readFile(f.model + "/locations.csv");
        const std::string data = readFile(f.model + "/locations.data");

        SteppedChild holder(holding(f.model, reading));
        ASSERT_EQ(holder.next(), 'L');
        std::shared_ptr<TomoVNS> again;
        const auto start = std::chrono::steady_clock::now();
        const Captured opened = capture([&] { again = f.merge->vns_get("V", false); });
        const auto took = std::chrono::steady_clock::now() - start;
        holder.tell();
        EXPECT_EQ(holder.next(), '-') << "the opening waited for the model's folder";
        EXPECT_EQ(holder.wait(), 0);
        EXPECT_LT(took, std::chrono::milliseconds(200));

        EXPECT_TRUE(again == model) << "the opening gave another object";
        ASSERT_EQ(model->m_locations.size(), 2u);
        EXPECT_TRUE(model->m_locations[1]->m_attributesLoaded);
        // The second location's block of lines starts with its place and name (elevation 100).
        ASSERT_EQ(model->m_locationLines.size(), 2u * (3 + 3));
        EXPECT_EQ(model->m_locationLines[6], "35.000000, 25.000000, 100.000000, L2");
        // Taken while the folder was held, the lists would have waited: they are as they were.
        EXPECT_EQ(readFile(f.model + "/locations.csv"), csv);
        EXPECT_TRUE(readFile(f.model + "/locations.data") == data) << "the list of locations was written";
        EXPECT_EQ(opened.reports, 0) << opened.out;
        const std::string said = "TomoVNS: the location lists of " + f.model + " are left for a later opening: "
            + "could not lock the folder " + f.model + ": it is " + FolderLock::heldBy(f.model, reading);
        EXPECT_NE(opened.out.find(said), std::string::npos) << opened.out;

        const Captured freed = capture([&] { again = f.merge->vns_get("V", false); });
        EXPECT_TRUE(again == model) << "the opening gave another object";
        EXPECT_EQ(listed(f.model), (std::vector<std::string>{"L1", "L2"}));
        const std::string text = readFile(f.model + "/locations.csv");
        EXPECT_NE(text.find("\n35.000000, 25.000000, 100.000000, L2\n"), std::string::npos) << text;
        EXPECT_EQ(freed.out.find("location lists"), std::string::npos) << freed.out;
    }
}

// An opening that has to read the model waits for a writer of its folder, as every reader does,
// but with the merge let go: another thread takes the merge meanwhile (here, adds a location),
// and a second opening that comes meanwhile waits beside it. Both give the one object the merge
// then holds, which has the location added during the read.
TEST(MergeVnsOpening, AnOpeningThatReadsLetsTheMergeGoWhileItWaitsForTheFolder)
{
    VnsMerge f;
    SteppedChild writer(writerComing(f.model));
    ASSERT_EQ(writer.next(), 'h');
    std::shared_ptr<TomoVNS> first, second;
    // The openings' lines go to the test's output: one capture at a time is to be had.
    std::thread firstOpening([&] { first = f.merge->vns_get("V", false); });
    std::optional<std::thread> secondOpening;
    // Whatever the outcome, the writer lets go and the openings end before the test does.
    struct Ending {
        SteppedChild& writer;
        std::thread& first;
        std::optional<std::thread>& second;
        bool done = false;
        void now()
        {
            if (done)
                return;
            done = true;
            writer.tell();
            writer.wait();
            first.join();
            if (second)
                second->join();
        }
        ~Ending() { now(); }
    } ending{writer, firstOpening, secondOpening};

    ASSERT_TRUE(waitForLockWaiter(f.lockFile()));
    const bool free = f.merge->m_mutex.try_lock();
    EXPECT_TRUE(free) << "the opening holds the merge while it waits for the model's folder";
    if (!free)
        return;
    f.merge->m_mutex.unlock();
    capture([&] { f.merge->location_add(25, 25, "L1"); });
    secondOpening.emplace([&] { second = f.merge->vns_get("V", false); });
    const bool bothWait = waitUntil(
        [&] {
            int waiting = 0;
            for (const LockLine& l : locksOn(f.lockFile()))
                waiting += l.waiting ? 1 : 0;
            return waiting == 2;
        },
        std::chrono::seconds(120));
    EXPECT_TRUE(bothWait);

    ending.now();
    ASSERT_TRUE(first);
    EXPECT_TRUE(second == first) << "the two openings gave two objects";
    std::shared_ptr<TomoVNS> held;
    capture([&] { held = f.merge->vns_get("V", false); });
    EXPECT_TRUE(held == first) << "the merge holds another object than the openings gave";
    ASSERT_EQ(first->m_locations.size(), 1u);
    EXPECT_EQ(first->m_locations[0]->m_name, "L1");
    EXPECT_TRUE(first->m_locations[0]->m_attributesLoaded);
    EXPECT_TRUE(first->m_projectShotTable == f.merge->geometry_Shot());
    EXPECT_TRUE(first->m_projectStationTable == f.merge->geometry_Station());
    EXPECT_EQ(listed(f.model), std::vector<std::string>{"L1"});
}

// A first opening by a caller that may not wait (the interface thread, under FolderLock::NoWait
// for writes too) while another run holds the model's folder, as a writer and as a reading: it
// is back at once with no model and no lock request, counts no report, keeps nothing, and its
// scope and the merge's refusal name the holder. Once the folder is free the same call opens it.
TEST(MergeVnsOpening, AFirstOpeningThatMayNotWaitGivesUpAtOnceAndOpensOnceTheFolderIsFree)
{
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "held by a reading" : "held by a writer");
        VnsMerge f;
        SteppedChild holder(holding(f.model, reading));
        ASSERT_EQ(holder.next(), 'L');
        std::shared_ptr<TomoVNS> model;
        std::string met;
        bool metReader = !reading;
        const Captured refused = capture([&] {
            FolderLock::NoWait scope(FolderLock::NoWait::WritesToo);
            model = f.merge->vns_get("V", false);
            met = scope.folder();
            metReader = scope.metReader();
        });
        holder.tell();
        EXPECT_EQ(holder.next(), '-') << "the opening waited for the model's folder";
        EXPECT_EQ(holder.wait(), 0);

        EXPECT_FALSE(model);
        EXPECT_EQ(refused.reports, 0) << refused.out;
        EXPECT_EQ(met, f.model);
        EXPECT_EQ(metReader, reading);
        EXPECT_EQ(f.merge->model_refusal(),
                  "model V: could not lock the folder " + f.model + ": it is " + FolderLock::heldBy(f.model, reading));

        const Captured opened = capture([&] {
            FolderLock::NoWait scope(FolderLock::NoWait::WritesToo);
            model = f.merge->vns_get("V", false);
            met = scope.folder();
        });
        ASSERT_TRUE(model) << opened.out;
        EXPECT_EQ(met, "");
        EXPECT_EQ(opened.reports, 0) << opened.out;
        EXPECT_EQ(f.merge->model_refusal(), "");
        EXPECT_EQ(model->m_nodeCountZ, 3);
    }
}
