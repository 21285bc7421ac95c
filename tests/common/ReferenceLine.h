#pragma once

// The public reference data beside the project (the main tree, or a work tree one level deeper),
// read at run time: a test that needs it skips when it is not there.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

// The folder or file `relative` below the reference data ("segy/…", "pyrefra-profile5"); empty
// when it is not there.
inline std::string referenceData(const std::string& relative)
{
    for (const char* up : {"/../shared/reference-data/", "/../../shared/reference-data/"}) {
        const std::string path = std::string(QUANDOR_SOURCE_DIR) + up + relative;
        if (std::filesystem::exists(path))
            return std::filesystem::canonical(path).string();
    }
    return {};
}

// The refraction line of the reference data: its folder, when its picks and its last shot file are
// there.
inline std::string referenceLine()
{
    const std::string folder = referenceData("pyrefra-profile5");
    if (folder.empty() || !std::filesystem::exists(folder + "/picks.csv") ||
        !std::filesystem::exists(folder + "/sp31.sgy"))
        return {};
    return folder;
}

// One of the person's picks of the reference line.
struct PersonPick {
    double pick = 0;   // pick_ms: ms after the shot instant
    double offset = 0; // offset_m: receiver x - shot x, m
};

// The person's picks of the reference line by (shot point, receiver); `header` gets the file's
// first line. picks.csv: shot_point, seg2_file, receiver, source_x_m, receiver_x_m, offset_m,
// pick_ms, ...; a row with fewer fields is left out.
inline std::map<std::pair<int, int>, PersonPick> referenceLinePicks(const std::string& folder,
                                                                   std::string* header = nullptr)
{
    std::map<std::pair<int, int>, PersonPick> picks;
    std::ifstream csv(folder + "/picks.csv");
    std::string line;
    std::getline(csv, line);
    if (header)
        *header = line;
    while (std::getline(csv, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string field; std::getline(s, field, ',');)
            f.push_back(field);
        if (f.size() >= 7)
            picks[{std::stoi(f[0]), std::stoi(f[2])}] = {std::stod(f[6]), std::stod(f[5])};
    }
    return picks;
}

} // namespace QuandorTest
