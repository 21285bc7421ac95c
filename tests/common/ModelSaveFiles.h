#pragma once

// The files of a model folder that one save of the model makes, with their bytes: what runs keep
// beside a model's files (every hidden name: lock files, save sets being staged, temporary files)
// and the two files that name one model's one save (its description and its save stamp) left
// out. A copy of the model holds these byte for byte.

#include "FileContents.h"

#include <iterator>
#include <map>
#include <string>

namespace QuandorTest {

inline std::map<std::string, std::string> savedModelFiles(const std::string& folder)
{
    auto files = folderFiles(folder);
    for (auto it = files.begin(); it != files.end();) {
        const std::string& name = it->first;
        const bool hidden = name[0] == '.' || name.find("/.") != std::string::npos;
        it = hidden || name == "Description.file" || name == "SaveStamp" ? files.erase(it) : std::next(it);
    }
    return files;
}

} // namespace QuandorTest
