/*
 * Runs the layering check on the real source tree and on small planted ones. The real tree must
 * give no finding, and one more file with an upward include must give exactly one, which shows
 * that the clean result is not due to a blind check. The planted trees pin the lookup order, the
 * floor of sub-folders and the wording of the messages. Their findings are compared in the order
 * of the file list, then of the lines, because check does not sort them.
 */
#include "LayerCheck.h"

#include "FileContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using LayerCheck::Finding;
using LayerCheck::SourceFile;

namespace {

// Ground first, so the order matters: Shared/Base is 0, Shared/Arrays 1, Gather 2 and Job 3.
const std::vector<std::string> kPlantedLayers = {"Shared/Base", "Shared/Arrays", "Gather", "Job"};

std::vector<std::string> treeLayers()
{
    return LayerCheck::parseLayers(QuandorTest::readFile(std::string(QUANDOR_SOURCE_DIR) + "/core/LAYERS"));
}

} // namespace

TEST(Layers, TheTreeKeepsItsFloors)
{
    const auto layers = treeLayers();
    ASSERT_FALSE(layers.empty()) << "core/LAYERS is missing or empty";
    const auto files = LayerCheck::readTree(QUANDOR_SOURCE_DIR, {"core", "view", "app"});
    // An empty list would yield no findings and pass the test below without checking anything.
    ASSERT_GT(files.size(), 100u);
    const auto findings = LayerCheck::check(layers, files);
    EXPECT_TRUE(findings.empty()) << LayerCheck::describe(findings);
}

TEST(Layers, ABackIncludePlantedInTheTreeIsTheOneFinding)
{
    auto files = LayerCheck::readTree(QUANDOR_SOURCE_DIR, {"core", "view", "app"});
    files.push_back({"core/Shared/Base/Planted.cpp",
                     "#include \"Shared/Base/Buffer.h\"\n#include \"Stream/StreamItem.h\"\n"});
    const auto findings = LayerCheck::check(treeLayers(), files);
    ASSERT_EQ(findings.size(), 1u) << LayerCheck::describe(findings);
    EXPECT_EQ(findings[0].file, "core/Shared/Base/Planted.cpp");
    EXPECT_EQ(findings[0].line, 2);
}

TEST(Layers, APlantedBackIncludeIsFoundAtItsFileAndLine)
{
    const std::vector<SourceFile> files = {
        {"core/Shared/Base/Buffer.h", "#pragma once\n#include <string>\n"},
        {"core/Shared/Base/Buffer.cpp", "#include \"Shared/Base/Buffer.h\"\n\n#include <vector>\n"},
        {"core/Shared/Arrays/Array.h", "#pragma once\n#include \"Shared/Base/Buffer.h\"\n"},
        {"core/Gather/Gather.h", "#pragma once\n#include \"Shared/Arrays/Array.h\"\n"},
        // The one upward include: a room of Shared reaching into Gather, on line 3.
        {"core/Shared/Arrays/Array.cpp",
         "#include \"Shared/Arrays/Array.h\"\n#include \"Shared/Base/Buffer.h\"\n  #  include \"Gather/Gather.h\"\n"},
        {"core/Job/Job.cpp", "#include \"Gather/Gather.h\"\n#include \"Shared/Arrays/Array.h\"\n"},
    };
    // Array.cpp stands on floor 1 and Gather.h on floor 2, hence the breach; Job.cpp on floor 3
    // reaches down to 2 and 1 freely.
    const auto findings = LayerCheck::check(kPlantedLayers, files);
    ASSERT_EQ(findings.size(), 1u) << LayerCheck::describe(findings);
    EXPECT_EQ(findings[0].file, "core/Shared/Arrays/Array.cpp");
    EXPECT_EQ(findings[0].line, 3);
    EXPECT_EQ(LayerCheck::describe(findings),
              "core/Shared/Arrays/Array.cpp:3: includes \"Gather/Gather.h\" of Gather, above its own floor "
              "Shared/Arrays\n");
}

TEST(Layers, TheLibrariesAboveMayIncludeAllBelowButNotTheOtherWay)
{
    const std::vector<SourceFile> files = {
        {"core/Job/Job.h", "#pragma once\n"},
        {"view/Graphics/Plot.h", "#pragma once\n#include \"Job/Job.h\"\n"},
        {"app/main.cpp", "#include \"Graphics/Plot.h\"\n#include \"Job/Job.h\"\n#include \"Window.h\"\n"},
        {"app/Window.h", "#pragma once\n"},
        {"view/Shared/Dialog.cpp", "#include \"Graphics/Plot.h\"\n#include \"Window.h\"\n"},
        {"core/Gather/Gather.cpp", "#include \"Job/Job.h\"\n#include \"Graphics/Plot.h\"\n"},
    };
    // From view/Shared/Dialog.cpp, "Window.h" is tried in view/Shared, core and view before
    // app/Window.h matches. The same include in app/main.cpp is found beside it and is allowed.
    const auto findings = LayerCheck::check(kPlantedLayers, files);
    EXPECT_EQ(LayerCheck::describe(findings),
              "view/Shared/Dialog.cpp:2: includes \"Window.h\" of app/\n"
              "core/Gather/Gather.cpp:1: includes \"Job/Job.h\" of Job, above its own floor Gather\n"
              "core/Gather/Gather.cpp:2: includes \"Graphics/Plot.h\" of view/\n");
}

TEST(Layers, SubFoldersBelongToTheirParentsFloorAndUnlistedFoldersAreFindings)
{
    const std::vector<SourceFile> files = {
        {"core/Job/Job.h", "#pragma once\n"},
        {"core/Job/DelayTime/Run.cpp", "#include \"Job/Job.h\"\n#include \"../Job.h\"\n"},
        {"core/Shared/Loose.h", "#pragma once\n"},
        {"core/Gather/Gather.cpp", "#include \"Job/DelayTime/../Job.h\"\n"},
    };
    // Run.cpp takes the floor of Job, and "../Job.h" resolves to core/Job/Job.h on that same
    // floor. Loose.h lies in Shared, of which just two rooms are listed, so it has none. The last
    // message quotes the include as written, though the lookup uses the path with ".." worked out.
    const auto findings = LayerCheck::check(kPlantedLayers, files);
    EXPECT_EQ(LayerCheck::describe(findings),
              "core/Shared/Loose.h:0: stands on no floor of core/LAYERS\n"
              "core/Gather/Gather.cpp:1: includes \"Job/DelayTime/../Job.h\" of Job, above its own floor Gather\n");
}

TEST(Layers, LayersTextSkipsCommentsAndBlankLines)
{
    // The indented "Gather" with a trailing blank and \r must come out bare, or no path would
    // match it as a prefix.
    EXPECT_EQ(LayerCheck::parseLayers("# ground first\n\nShared/Base\n  Gather \r\n#Job\n"),
              (std::vector<std::string>{"Shared/Base", "Gather"}));
}
