#pragma once

// What tests read back from the files a step wrote, and the files they lay out for a step to read.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace QuandorTest {

// The whole file; empty when there is no such file.
inline std::string readFile(const std::string& path)
{
    if (!std::filesystem::is_regular_file(path))
        return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 4-byte floats a file holds at offset, offset + stride, ... (a column of a fixed-width
// table, read byte for byte); empty when there is no such file.
inline std::vector<float> floatsAt(const std::string& path, size_t offset, size_t stride)
{
    const std::string bytes = readFile(path);
    std::vector<float> values;
    for (size_t at = offset; stride > 0 && at + 4 <= bytes.size(); at += stride) {
        float v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        values.push_back(v);
    }
    return values;
}

// Every file under a folder (by its path relative to the folder) with its bytes, to show that a
// step changed nothing there; empty when there is no such folder.
inline std::map<std::string, std::string> folderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (!std::filesystem::is_directory(folder))
        return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), folder).string()] = readFile(e.path().string());
    return files;
}

// Every path under a folder (relative to it) with its bytes, folders too (as "name/", with no
// bytes), to show that a step neither changed, added nor removed anything there.
inline std::map<std::string, std::string> folderTree(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    if (!std::filesystem::is_directory(folder))
        return tree;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(e.path(), folder).string();
        if (e.is_directory())
            tree[name + "/"] = "";
        else
            tree[name] = readFile(e.path().string());
    }
    return tree;
}

// The paths of two folder trees (or file maps) whose bytes differ or that only one holds, in
// order: a readable account of what a step changed.
inline std::vector<std::string> changedPaths(const std::map<std::string, std::string>& before,
                                             const std::map<std::string, std::string>& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : before)
        if (!after.count(path) || after.at(path) != bytes)
            changed.push_back(path);
    for (const auto& entry : after)
        if (!before.count(entry.first))
            changed.push_back(entry.first);
    return changed;
}

// The names a folder holds directly, a folder's with "/" after it; empty when there is no such
// folder.
inline std::set<std::string> folderEntries(const std::string& folder)
{
    std::set<std::string> names;
    if (!std::filesystem::is_directory(folder))
        return names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    return names;
}

// The file's lines without their line ends; empty when there is no such file.
inline std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The whole file as bytes; empty when there is no such file.
inline std::vector<unsigned char> readBytes(const std::string& path)
{
    const std::string contents = readFile(path);
    return std::vector<unsigned char>(contents.begin(), contents.end());
}

// Replaces the file with exactly these bytes.
inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// What numpy and zipfile make of an archive: the CRC check, the member names in directory order,
// then every array as name, dtype, shape and values, one line each.
inline std::string describeArchive(const std::string& path)
{
    const char* script = "import sys, zipfile, numpy as np\n"
                         "p = sys.argv[1]\n"
                         "z = zipfile.ZipFile(p)\n"
                         "print('testzip', z.testzip())\n"
                         "print('names', ','.join(z.namelist()))\n"
                         "with np.load(p) as f:\n"
                         "    for k in f.files:\n"
                         "        a = f[k]\n"
                         "        print(k, a.dtype.str, a.shape, a.ravel().tolist())\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

} // namespace QuandorTest
