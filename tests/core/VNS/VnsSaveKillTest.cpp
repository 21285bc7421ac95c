// A VNS model's save, and the job's first save of the start model into a new output folder, killed
// at every point: the next opening reads the model wholly as it was or wholly as the save made it
// (arrays, grids, history, description and result columns together), and a new folder either
// does not open as a model or opens whole; a run after the killed one ends whole. The opening
// keeps the folder locked while it reads its own parts.

#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "VNS/TomoVNS.h"

#include "LockWaiters.h"
#include "TomoSaveKill.h"
#include "VnsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

TomoSaveKind<TomoVNS> vnsKind()
{
    return {[](const std::string& folder) {
                return std::make_shared<TomoVNS>(folder, flatTable("Shot", 100), flatTable("Station", 100));
            },
            [](const TempDir& dir, const std::string& folder) {
                const std::string path = (dir / folder).string();
                fs::create_directories(path);
                return vnsModel(path);
            },
            "VNS_Residual"};
}

} // namespace

TEST(VnsSaveKill, TheNextOpeningReadsTheModelWhollyBeforeOrAfterASaveKilledAtAnyPoint)
{
    expectSaveKilledAnywhereWhollyBeforeOrAfter(vnsKind());
}

TEST(VnsSaveKill, AFirstOutputSaveKilledAtAnyPointLeavesNoFolderThatOpensAsAModelAndTheRerunEndsWhole)
{
    expectFirstOutputSaveKilledAnywhereLeavesNoModel(vnsKind());
}

TEST(VnsSaveKill, ASaveThatCannotBeWrittenIsRefusedWithTheReasonAndLeavesTheModel)
{
    expectUnwritableSaveRefused(vnsKind());
}

// The opening reads the arrays and writes the locations' values made from them while it still
// holds the folder's lock, so that no save is put in place between the base's files and its
// own; the lock goes when the opening ends.
TEST(VnsSaveKill, TheOpeningKeepsTheFolderLockedUntilItsOwnPartsAreRead)
{
    const auto kind = vnsKind();
    TomoTwoSaves<TomoVNS> saves(kind);
    const std::string lockFile = saves.kept + "/" + FolderLock::FileName;
    ASSERT_TRUE(fs::exists(lockFile));
    std::vector<bool> lockedAtFlush;
    QuandorFileSystem::singleton().m_replaceFlush = [&](QuandorFileSystem::ReplaceFlush, int32_t fd) {
        bool held = false;
        for (const LockLine& l : locksOn(lockFile))
            held = held || !l.waiting;
        lockedAtFlush.push_back(held);
        return ::fsync(fd);
    };
    const std::string read = tomoSaveRead(kind, saves.kept);
    QuandorFileSystem::singleton().m_replaceFlush = nullptr;
    EXPECT_EQ(read, saves.before);
    // The location files the opening writes after reading the arrays.
    ASSERT_FALSE(lockedAtFlush.empty());
    for (size_t n = 0; n < lockedAtFlush.size(); ++n)
        EXPECT_TRUE(lockedAtFlush[n]) << "flush " << n << " of the opening";
    EXPECT_TRUE(locksOn(lockFile).empty()) << "the opening left the folder locked";
}
