#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The layering rule of the source tree, checked on a list of files so that a planted tree can be
// checked as well as the real one.
//
// core/LAYERS names the floors of the data library, ground first: a folder of core/ or a room of
// core/Shared per line. A core file may include headers of its own floor and of any floor below;
// a sub-folder not listed belongs to its parent's floor, and a core file on no floor is itself a
// finding. view/ may include all of core/, app/ all of core/ and view/; core/ includes nothing of
// view/ or app/, and view/ nothing of app/.
namespace LayerCheck {

struct SourceFile {
    std::string path; // relative to the tree's root, '/'-separated: "core/Shared/Base/Buffer.cpp"
    std::string text;
};

// One breach of the rule: the including file and line, and what is wrong.
struct Finding {
    std::string file;
    int line = 0;
    std::string what;
};

// The floors of a LAYERS text: one per line, '#' lines and blank lines skipped.
std::vector<std::string> parseLayers(const std::string& text);

// Every breach in the files. An include is looked up beside the including file, then under
// core/, view/ and app/ in that order; one found in none of the files (a system or generated
// header) is outside the tree and not checked.
std::vector<Finding> check(const std::vector<std::string>& layers, const std::vector<SourceFile>& files);

// The C++ sources (.h, .cpp) under the given top folders of a tree.
std::vector<SourceFile> readTree(const std::filesystem::path& root, const std::vector<std::string>& tops);

std::string describe(const std::vector<Finding>& findings);

} // namespace LayerCheck
