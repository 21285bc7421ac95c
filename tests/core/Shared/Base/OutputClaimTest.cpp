// The program's claims on the files its outputs write: one output at a time per file, whatever
// spelling of the file an output was given.

#include "Shared/Base/OutputClaim.h"

#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

TEST(OutputClaim, AFileIsClaimedOnceWhateverItsSpellingUntilTheClaimGoes)
{
    TempDir dir;
    fs::create_directories(dir / "d" / "sub");
    const std::string file = (dir / "d" / "v.sgy").string();
    writeText(file, "volume\n");
    fs::create_symlink(file, dir / "link.sgy");
    fs::create_directory_symlink(dir / "d", dir / "folder");
    std::string held;
    auto first = OutputClaim::take({file, (dir / "d" / "new.csv").string()}, held);
    ASSERT_TRUE(first);

    struct Case {
        std::string path;
        bool free;
    };
    const Case cases[] = {
        {file, false},
        {(dir / "d" / "." / "v.sgy").string(), false},
        {(dir / "d" / "sub" / ".." / "v.sgy").string(), false},
        {(dir / "link.sgy").string(), false},          // a link to the file
        {(dir / "folder" / "v.sgy").string(), false},  // through a link to its folder
        {(dir / "folder" / "new.csv").string(), false}, // a file not made yet, through the link
        {file + "_gridcsv", true},
        {(dir / "d" / "sub" / "v.sgy").string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        held.clear();
        const auto claim = OutputClaim::take({c.path}, held);
        EXPECT_EQ(claim != nullptr, c.free);
        EXPECT_EQ(held, c.free ? "" : c.path);
    }

    // All or none: a claim of a free file and a held one takes neither.
    const std::string other = (dir / "d" / "other.sgy").string();
    held.clear();
    EXPECT_FALSE(OutputClaim::take({other, (dir / "link.sgy").string()}, held));
    EXPECT_EQ(held, (dir / "link.sgy").string());
    EXPECT_TRUE(OutputClaim::take({other}, held));

    first.reset();
    EXPECT_TRUE(OutputClaim::take({(dir / "folder" / "v.sgy").string(), (dir / "d" / "new.csv").string()}, held));
}
