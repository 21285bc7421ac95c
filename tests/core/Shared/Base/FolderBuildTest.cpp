// An output folder built beside its place under a hidden name is put there whole, and never over
// what stands there: a folder made under the name meanwhile, even an empty one, and a file stay
// as their makers left them. Whatever way the build ends, nothing of it is left beside its place.

#include "Shared/Base/FolderBuild.h"

#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The output: a file and a sub-folder with a file.
void buildInto(const std::string& folder)
{
    fs::create_directories(folder + "/Table");
    writeText(folder + "/Description.file", "new");
    writeText(folder + "/Table/column.bin", "column");
}

} // namespace

TEST(FolderBuild, TheOutputTakesItsPlaceWholeOnlyWhereNothingStands)
{
    struct Case {
        const char* what;
        // What stands under the name by the time the build is put in place.
        std::function<void(const std::string& place)> meanwhile;
        bool installed;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, true},
        {"an empty folder", [](const std::string& place) { fs::create_directory(place); }, false},
        {"a folder with a model", [](const std::string& place) { buildInto(place); writeText(place + "/Description.file", "other"); }, false},
        {"a file", [](const std::string& place) { writeText(place, "a file"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string place = (dir / "Kind" / "M").string();
        fs::create_directories(dir / "Kind");
        FolderBuild build(place);
        ASSERT_TRUE(build.made()) << build.failure();
        buildInto(build.folder());
        // Hidden beside its place while it is built: no listing of the folder shows it.
        EXPECT_EQ(fs::path(build.folder()).parent_path(), fs::path(place).parent_path());
        EXPECT_EQ(fs::path(build.folder()).filename().string()[0], '.');
        EXPECT_FALSE(fs::exists(place));
        c.meanwhile(place);
        const auto standing = folderTree(dir.str());
        std::string why;
        EXPECT_EQ(build.install(why), c.installed) << why;
        EXPECT_EQ(build.taken(), !c.installed);
        if (c.installed) {
            EXPECT_EQ(folderTree(place), (std::map<std::string, std::string>{
                                             {"Description.file", "new"}, {"Table/", ""}, {"Table/column.bin", "column"}}));
        } else {
            EXPECT_EQ(why, "something stands under the name " + place);
            auto left = standing;
            for (auto it = left.begin(); it != left.end();)
                it = it->first.find("Kind/.") == 0 ? left.erase(it) : std::next(it);
            EXPECT_EQ(folderTree(dir.str()), left);
        }
        EXPECT_EQ(folderEntries((dir / "Kind").string()), std::set<std::string>{fs::is_directory(place) ? "M/" : "M"});
    }
}

TEST(FolderBuild, ABuildThatIsNotPutInPlaceLeavesNothing)
{
    TempDir dir;
    const std::string place = (dir / "M").string();
    std::string built;
    {
        FolderBuild build(place);
        ASSERT_TRUE(build.made()) << build.failure();
        built = build.folder();
        buildInto(built);
        ASSERT_TRUE(fs::exists(built + "/Table/column.bin"));
    }
    EXPECT_FALSE(fs::exists(built));
    EXPECT_EQ(folderEntries(dir.str()), std::set<std::string>{});
    // A place whose folder is missing: nothing is made, and the failure says why.
    FolderBuild nowhere((dir / "missing" / "M").string());
    EXPECT_FALSE(nowhere.made());
    EXPECT_NE(nowhere.failure().find("No such file or directory"), std::string::npos) << nowhere.failure();
    std::string why;
    EXPECT_FALSE(nowhere.install(why));
    EXPECT_EQ(why, nowhere.failure());
    EXPECT_FALSE(fs::exists(dir / "missing"));
}
