// A VNS model's save, and the job's first save of the start model into a new output folder, killed
// at every point: the next opening reads the model wholly as it was or wholly as the save made it
// (arrays, grids, history, description and result columns together), and a new folder either
// does not open as a model or opens whole; a run after the killed one ends whole. The opening
// keeps the folder locked while it reads its own parts, and writes nothing.

#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "VNS/TomoVNS.h"

#include "FileContents.h"
#include "LockWaiters.h"
#include "TomoSaveKill.h"
#include "VnsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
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

// The opening still holds the folder's lock once it has read its own parts (its last word is
// said under it), so that no save is put in place between the base's files and its own; it
// writes nothing there, not even the location lists; the lock goes when the opening ends.
TEST(VnsSaveKill, TheOpeningKeepsTheFolderLockedUntilItsOwnPartsAreRead)
{
    const auto kind = vnsKind();
    TomoTwoSaves<TomoVNS> saves(kind);
    const std::string lockFile = saves.kept + "/" + FolderLock::FileName;
    ASSERT_TRUE(fs::exists(lockFile));
    const auto tree = folderTree(saves.kept);
    // The opening's words, each looked at as it is flushed: whether the lock was held then.
    struct Words : std::stringbuf {
        std::string lockFile;
        std::vector<bool> heldAtEnd;
        int sync() override
        {
            if (heldAtEnd.empty() && str().find("TomoVNS::TomoVNS after location_reloadAttributes") != std::string::npos) {
                bool held = false;
                for (const LockLine& l : locksOn(lockFile))
                    held = held || !l.waiting;
                heldAtEnd.push_back(held);
            }
            return 0;
        }
    } words;
    words.lockFile = lockFile;
    int flushes = 0;
    QuandorFileSystem::singleton().m_replaceFlush = [&](QuandorFileSystem::ReplaceFlush, int32_t fd) {
        ++flushes;
        return ::fsync(fd);
    };
    std::streambuf* const was = std::cout.rdbuf(&words);
    std::shared_ptr<TomoVNS> opened = kind.open(saves.kept);
    std::cout.rdbuf(was);
    QuandorFileSystem::singleton().m_replaceFlush = nullptr;
    ASSERT_TRUE(opened && opened->m_refusal.empty());
    EXPECT_EQ(words.heldAtEnd, std::vector<bool>{true}) << words.str();
    EXPECT_EQ(flushes, 0) << "the opening replaced a file";
    EXPECT_EQ(changedPaths(tree, folderTree(saves.kept)), std::vector<std::string>{});
    EXPECT_TRUE(locksOn(lockFile).empty()) << "the opening left the folder locked";
    EXPECT_EQ(tomoSaveRead(kind, saves.kept), saves.before);
}
