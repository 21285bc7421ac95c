/*
 * Turns a list of source files into the includes that break the floor order. parseLayers keeps the
 * floors in the order of their lines, so a floor's index is its height, and check compares the
 * index of an including core file with that of the header it reaches. Includes are resolved
 * against the paths of the given list, not against the disk, so planted files and those gathered
 * by readTree are judged alike. describe turns the findings into text, and nothing is kept between
 * calls.
 */
#include "LayerCheck.h"

#include "FileContents.h"

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

namespace LayerCheck {

namespace {

std::string topOf(const std::string& path)
{
    return path.substr(0, path.find('/'));
}

// Empty for a file at the root; check then builds a candidate such as "/Window.h", whose empty
// first part normal drops.
std::string dirOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "a/b/../c" -> "a/c"; "" when the path climbs above the root.
std::string normal(const std::string& path)
{
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return {};
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// The floor of a path relative to core/: the longest listed floor it lies in; -1 for none.
int floorOf(const std::vector<std::string>& layers, const std::string& corePath)
{
    int best = -1;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string& floor = layers[i];
        // The added slash keeps a floor from claiming a folder that merely begins with its name:
        // "Job" holds Job/Run.cpp but not JobMPI/Run.cpp. Taking the longest match lets a listed
        // room inside a listed folder keep its own height, whichever line comes first.
        if (corePath.compare(0, floor.size() + 1, floor + "/") == 0
            && (best < 0 || floor.size() > layers[static_cast<size_t>(best)].size()))
            best = static_cast<int>(i);
    }
    return best;
}

} // namespace

std::vector<std::string> parseLayers(const std::string& text)
{
    std::vector<std::string> layers;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // On a line of blanks the search gives npos and everything is erased; the next erase then
        // starts at npos + 1, which wraps to 0, and is harmless on the empty string.
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty() && line[0] != '#')
            layers.push_back(line);
    }
    return layers;
}

std::vector<Finding> check(const std::vector<std::string>& layers, const std::vector<SourceFile>& files)
{
    std::set<std::string> present;
    for (const auto& f : files)
        present.insert(f.path);
    // Anchored at the line's start and limited to quotes, so an include behind // or in angle
    // brackets is passed over, while blanks around the # are accepted.
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");

    std::vector<Finding> findings;
    for (const auto& file : files) {
        const std::string top = topOf(file.path);
        const bool inCore = top == "core";
        const std::string ownPath = inCore ? file.path.substr(5) : std::string();
        const int own = inCore ? floorOf(layers, ownPath) : -1;
        if (inCore && own < 0)
            findings.push_back({file.path, 0, "stands on no floor of core/LAYERS"});

        // Beside the file, then the include roots; app/ last, so that a core or view file
        // reaching into it is seen.
        const std::vector<std::string> roots = {dirOf(file.path), "core", "view", "app"};
        std::stringstream in(file.text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            // Counted ahead of every skip below, so that the number stays the line's place in the
            // file, from 1.
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            const std::string target = m[1];
            std::string found;
            for (const auto& root : roots) {
                const std::string candidate = normal(root + "/" + target);
                if (!candidate.empty() && present.count(candidate)) {
                    found = candidate;
                    break;
                }
            }
            if (found.empty())
                continue;
            const std::string targetTop = topOf(found);
            const std::string quoted = "\"" + target + "\"";
            if (inCore) {
                if (targetTop != "core") {
                    findings.push_back({file.path, number, "includes " + quoted + " of " + targetTop + "/"});
                    continue;
                }
                const int floor = floorOf(layers, found.substr(5));
                // A header on no floor has index -1 and passes here; it gets its own finding when
                // its turn comes in the list.
                if (own >= 0 && floor > own)
                    findings.push_back({file.path, number,
                                        "includes " + quoted + " of " + layers[static_cast<size_t>(floor)]
                                            + ", above its own floor " + layers[static_cast<size_t>(own)]});
            } else if (top == "view" && targetTop == "app") {
                findings.push_back({file.path, number, "includes " + quoted + " of app/"});
            }
        }
    }
    return findings;
}

std::vector<SourceFile> readTree(const std::filesystem::path& root, const std::vector<std::string>& tops)
{
    std::vector<SourceFile> files;
    for (const auto& top : tops) {
        // The recursive iterator throws on a folder that does not exist.
        if (!std::filesystem::is_directory(root / top))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            files.push_back({std::filesystem::relative(entry.path(), root).generic_string(),
                             QuandorTest::readFile(entry.path().string())});
        }
    }
    // Directory iteration has no set order; sorting makes the findings come out the same on each
    // run.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

std::string describe(const std::vector<Finding>& findings)
{
    std::string out;
    for (const auto& f : findings)
        out += f.file + ":" + std::to_string(f.line) + ": " + f.what + "\n";
    return out;
}

} // namespace LayerCheck
