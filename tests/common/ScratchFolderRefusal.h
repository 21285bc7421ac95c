#pragma once

// What a run says when its data root is read-only and it cannot make the scratch folder for the
// picks it extracts: it ends "Failed", and its last status comment names that folder under the
// root and ends with the system's reason, not that the merge gave no picks.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace QuandorTest {

inline void expectScratchFolderRefused(const std::string& result, const std::vector<std::string>& comments,
                                       const std::string& root, const std::string& out)
{
    EXPECT_EQ(result, "Failed") << out.substr(0, 3000);
    ASSERT_FALSE(comments.empty()) << out.substr(0, 3000);
    const std::string& said = comments.back();
    const std::string start =
        "The picks could not be written to the scratch disk: could not create the scratch folder " + root
        + "/ScratchDisk/temp_";
    const std::string end = std::string(": ") + std::strerror(EROFS);
    EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    EXPECT_TRUE(said.size() > end.size() && said.compare(said.size() - end.size(), end.size(), end) == 0) << said;
}

} // namespace QuandorTest
