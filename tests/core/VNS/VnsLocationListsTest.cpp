// The location lists of a VNS model ("locations.csv", "locations.data") as the merge's opening
// of the model leaves them: brought in step with the merge's locations where the folder can be
// locked and they differ, read into memory and left byte for byte where it cannot be (a disk
// that offers no locks, a read-only disk), and never rewritten when they hold what they would.

#include "VnsFixture.h"

#include "Shared/Base/FolderLock.h"
#include "Shared/Geometry/Location.h"
#include "VNS/VNS_ModelRead.h"

#include "Capture.h"
#include "FailingLockCall.h"
#include "FileContents.h"
#include "ReadOnlyMount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<Location> at(double x, double y, const std::string& name)
{
    auto location = std::make_shared<Location>();
    location->m_x = x;
    location->m_y = y;
    location->m_name = name;
    return location;
}

struct Opened {
    std::shared_ptr<TomoVNS> model;
    Captured out;
};

// The merge's opening of the model with these locations.
Opened openWith(const fs::path& folder, const std::vector<std::shared_ptr<Location>>& locations)
{
    VNS_ModelRead plan("V", folder.string(), flatTable("Shot", 100), flatTable("Station", 100), locations);
    Opened opened;
    opened.out = capture([&] { opened.model = plan.read(); });
    return opened;
}

// What shows that a file was written again though its bytes stayed: its time and its file id.
struct FileMark {
    int64_t mtimeNs = 0;
    ino_t inode = 0;
    bool operator==(const FileMark&) const = default;
};

std::map<std::string, FileMark> marks(const fs::path& folder)
{
    std::map<std::string, FileMark> found;
    for (const char* name : {"locations.csv", "locations.data"}) {
        struct stat st {};
        if (::stat((folder / name).c_str(), &st) == 0)
            found[name] = {int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, st.st_ino};
    }
    return found;
}

// The lists an hour back, so that any write shows in their times.
void ageLists(const fs::path& folder)
{
    for (const char* name : {"locations.csv", "locations.data"})
        fs::last_write_time(folder / name, fs::last_write_time(folder / name) - std::chrono::hours(1));
}

// The first line of the text list: the location's place and name, as written for it.
std::string firstLine(const std::vector<std::string>& lines)
{
    return lines.empty() ? std::string() : lines.front();
}

} // namespace

// Where the folder can be locked, the opening writes the lists for the merge's locations, and
// an opening that finds them as it would write them leaves the files alone (same bytes, same
// times, same files); a location more is written.
TEST(VnsLocationLists, AnOpeningWritesTheListsOnlyWhereTheyDiffer)
{
    TempDir dir;
    const fs::path folder = dir / "V";
    fs::create_directories(folder);
    vnsModel(folder.string());

    const Opened first = openWith(folder, {at(25, 25, "L1")});
    ASSERT_TRUE(first.model) << first.out.out;
    const std::string text = readFile((folder / "locations.csv").string());
    EXPECT_EQ(text.substr(0, text.find('\n')), "25.000000, 25.000000, 100.000000, L1");
    EXPECT_EQ(text, [&] {
        std::string joined;
        for (const auto& line : first.model->m_locationLines)
            joined += line + '\n';
        return joined;
    }());
    std::vector<std::shared_ptr<Location>> stored;
    Location::read((folder / "locations.data").string(), stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->m_name, "L1");

    ageLists(folder);
    const auto tree = folderTree(folder.string());
    const auto before = marks(folder);
    ASSERT_EQ(before.size(), 2u);
    const Opened again = openWith(folder, {at(25, 25, "L1")});
    ASSERT_TRUE(again.model) << again.out.out;
    EXPECT_EQ(changedPaths(tree, folderTree(folder.string())), std::vector<std::string>{});
    EXPECT_TRUE(marks(folder) == before) << "an opening rewrote lists that held what it would write";

    const Opened more = openWith(folder, {at(25, 25, "L1"), at(35, 25, "L2")});
    ASSERT_TRUE(more.model) << more.out.out;
    stored.clear();
    Location::read((folder / "locations.data").string(), stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]->m_name, "L2");
    EXPECT_NE(readFile((folder / "locations.csv").string()).find("35.000000, 25.000000, 100.000000, L2"),
              std::string::npos);
}

// Where no one here can lock the folder (its disk offers no locks, or it is read-only), the
// opening reads the model and evaluates the merge's locations in memory, and leaves every file
// of the folder byte for byte, the lists' times too, saying once that the lists stay as they are.
TEST(VnsLocationLists, WithoutTheFolderLockAnOpeningReadsTheListsIntoMemoryAndWritesNothing)
{
    struct Case {
        const char* what;
        // Makes the folder one that cannot be locked; the returned object keeps it so.
        std::function<std::shared_ptr<void>(const fs::path&, std::string& skip)> refuse;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a disk without locks",
         [](const fs::path&, std::string&) { return std::shared_ptr<void>(std::make_shared<FailingLockCall>(ENOLCK)); },
         "its disk offers no locks (" + std::string(std::strerror(ENOLCK)) + ")"},
        {"a lock call the file system does not implement",
         [](const fs::path&, std::string&) { return std::shared_ptr<void>(std::make_shared<FailingLockCall>(ENOSYS)); },
         "its disk offers no locks (" + std::string(std::strerror(ENOSYS)) + ")"},
        {"a read-only disk",
         [](const fs::path& folder, std::string& skip) {
             auto mount = std::make_shared<ReadOnlyMount>(folder.string());
             if (!mount->ok())
                 skip = mount->why();
             return std::shared_ptr<void>(mount);
         },
         std::strerror(EROFS)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path folder = dir / "V";
        fs::create_directories(folder);
        vnsModel(folder.string());
        ASSERT_TRUE(openWith(folder, {at(25, 25, "L1")}).model);
        ageLists(folder);
        const auto tree = folderTree(folder.string());
        const auto before = marks(folder);
        ASSERT_EQ(before.size(), 2u);

        std::string skip;
        Opened opened;
        {
            const auto refusal = c.refuse(folder, skip);
            if (!skip.empty()) {
                std::cout << "[  SKIPPED ] " << c.what << ": " << skip << std::endl;
                continue;
            }
            // Another location than the lists hold: what the opening would write differs.
            opened = openWith(folder, {at(35, 25, "L2")});
        }
        ASSERT_TRUE(opened.model) << opened.out.out;
        EXPECT_EQ(changedPaths(tree, folderTree(folder.string())), std::vector<std::string>{});
        EXPECT_TRUE(marks(folder) == before) << "an opening that holds no lock wrote the lists";
        EXPECT_EQ(firstLine(opened.model->m_locationLines), "35.000000, 25.000000, 100.000000, L2");
        ASSERT_EQ(opened.model->m_locations.size(), 1u);
        EXPECT_TRUE(opened.model->m_locations[0]->m_attributesLoaded);
        EXPECT_EQ(opened.out.reports, 0) << opened.out.out;
        const std::string said = "TomoVNS: the location lists of " + folder.string()
            + " are left as they are: could not lock the folder " + folder.string() + ": " + c.reason;
        EXPECT_NE(opened.out.out.find(said), std::string::npos) << opened.out.out;

        // The same model evaluated again without the lock: said once, still nothing written.
        Captured twice;
        {
            const auto refusal = c.refuse(folder, skip);
            twice = capture([&] { opened.model->location_reloadAttributes(); });
        }
        EXPECT_EQ(twice.out.find("are left as they are"), std::string::npos) << twice.out;
        EXPECT_TRUE(marks(folder) == before);
    }
}
