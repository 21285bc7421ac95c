// A folder is removed only while no one holds it: a reading or a writer of another run, or of
// another thread of this program, keeps it whole and is named in the refusal, at once (nothing is
// waited for: the holder sees no waiter behind it); with no holder the folder goes, and nothing of
// it is left beside it under another name.

#include "Shared/Base/FolderRemoval.h"
#include "Shared/Base/FolderLock.h"

#include "FileContents.h"
#include "FolderHoldThread.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// A model folder "Kind/M" with two files and a sub-folder.
std::string modelFolder(const TempDir& dir)
{
    const std::string folder = (dir / "Kind" / "M").string();
    fs::create_directories(folder + "/ShotTable");
    writeText(folder + "/Description.file", "description");
    writeText(folder + "/ShotTable/Velocity_1", "columns");
    FolderLock::makeFile(folder);
    return folder;
}

} // namespace

TEST(FolderRemoval, AHeldFolderStaysWholeAndItsHolderIsNamed)
{
    enum class Holder { OtherRunReading, OtherRunWriting, ThreadReading, ThreadWriting };
    struct Case {
        Holder holder;
        bool reading;
        bool thisProgram;
        const char* words;
    };
    const Case cases[] = {
        {Holder::OtherRunReading, true, false, "it is being read by another run"},
        {Holder::OtherRunWriting, false, false, "it is being written by another run"},
        {Holder::ThreadReading, true, true, "it is being read by this program"},
        {Holder::ThreadWriting, false, true, "it is being written by this program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        TempDir dir;
        const std::string folder = modelFolder(dir);
        const auto before = folderTree(folder);
        std::function<void()> letGo;
        std::unique_ptr<FolderHoldThread> thread;
        if (c.holder == Holder::OtherRunReading || c.holder == Holder::OtherRunWriting) {
            letGo = heldByAnotherRun(folder, c.holder == Holder::OtherRunReading);
        } else {
            thread = std::make_unique<FolderHoldThread>(
                folder, c.holder == Holder::ThreadReading ? FolderHoldThread::As::Reading : FolderHoldThread::As::Writer);
            ASSERT_TRUE(thread->held());
        }

        FolderRemoval::Refusal looked;
        EXPECT_TRUE(FolderRemoval::held(folder, looked));
        FolderRemoval::Refusal refused;
        EXPECT_FALSE(FolderRemoval::remove(folder, refused));
        for (const FolderRemoval::Refusal& r : {looked, refused}) {
            EXPECT_TRUE(r.held);
            EXPECT_EQ(r.reading, c.reading);
            EXPECT_EQ(r.thisProgram, c.thisProgram);
            EXPECT_EQ(r.why, "could not lock the folder " + folder + ": " + c.words);
        }
        EXPECT_EQ(folderTree(folder), before);
        EXPECT_EQ(folderEntries((dir / "Kind").string()), std::set<std::string>{"M/"});

        // The holder never met a removal waiting behind it.
        if (letGo)
            letGo();
        thread.reset();
        // Let go, the folder goes, and nothing of it stays beside it.
        FolderRemoval::Refusal none;
        EXPECT_FALSE(FolderRemoval::held(folder, none));
        EXPECT_FALSE(none.held);
        EXPECT_TRUE(FolderRemoval::remove(folder, none)) << none.why;
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(folderEntries((dir / "Kind").string()), std::set<std::string>{});
    }
}

TEST(FolderRemoval, AMissingFolderNeedsNothingAndAFileGoesAsItStands)
{
    TempDir dir;
    FolderRemoval::Refusal refusal;
    EXPECT_TRUE(FolderRemoval::remove((dir / "absent").string(), refusal));
    EXPECT_FALSE(FolderRemoval::held((dir / "absent").string(), refusal));
    EXPECT_TRUE(refusal.why.empty());
    // A plain file under the name holds no lock: it goes.
    writeText((dir / "file").string(), "gone");
    EXPECT_FALSE(FolderRemoval::held((dir / "file").string(), refusal));
    EXPECT_TRUE(FolderRemoval::remove((dir / "file").string(), refusal));
    EXPECT_FALSE(fs::exists(dir / "file"));
}
