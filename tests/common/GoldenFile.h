#pragma once

// Bytes written (or decoded) by a saver or reader as it stood before it was made faster, kept in
// tests/data/golden: the faster code must give them byte for byte. With QUANDOR_WRITE_GOLDEN=1 in
// the environment a test writes its file instead of comparing, which is done once, with the code
// whose bytes are to be kept.

#include "FileContents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace QuandorTest {

inline std::string goldenPath(const std::string& name)
{
    return std::string(QUANDOR_TEST_DATA_DIR) + "/golden/" + name;
}

// The first differing byte is named, so that a failure says where a layout moved.
inline ::testing::AssertionResult sameAsGolden(const std::string& name, const std::string& bytes)
{
    const std::string path = goldenPath(name);
    const char* write = std::getenv("QUANDOR_WRITE_GOLDEN");
    if (write && std::string(write) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return ::testing::AssertionSuccess() << "written " << path;
    }
    if (!std::filesystem::is_regular_file(path))
        return ::testing::AssertionFailure() << "no golden file " << path;
    const std::string golden = readFile(path);
    if (golden == bytes)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < golden.size() && at < bytes.size() && golden[at] == bytes[at])
        ++at;
    return ::testing::AssertionFailure() << name << ": " << bytes.size() << " bytes against the golden "
                                         << golden.size() << ", first difference at byte " << at;
}

// A folder's files as one text: per file in name order its name, a NUL, its length as 8
// little-endian bytes and its bytes.
inline std::string folderImage(const std::string& folder)
{
    std::string image;
    for (const auto& [name, bytes] : folderFiles(folder)) {
        image += name;
        image += '\0';
        const uint64_t n = bytes.size();
        for (int k = 0; k < 8; ++k)
            image += static_cast<char>((n >> (8 * k)) & 0xff);
        image += bytes;
    }
    return image;
}

// The bytes of values as they lie in memory, for decoded samples.
template <class T> std::string bytesOf(const T* values, size_t n)
{
    return std::string(reinterpret_cast<const char*>(values), n * sizeof(T));
}

} // namespace QuandorTest
