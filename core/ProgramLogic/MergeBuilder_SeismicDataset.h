#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Velmora {

// Makes a new merge from dataset folders: checks that they fit together, finds line shifts under
// which their shots and stations do not clash, and writes the merge's tables, description and
// one connection file per dataset. build() writes nothing unless it succeeds, so that a caller
// announces only merges that exist.
class MergeBuilder_SeismicDataset {
public:
    MergeBuilder_SeismicDataset();

    // False with one report (and nothing written) when the merge folder is already in use, a
    // dataset is missing or unreadable, the datasets differ in method, order or samples, or no
    // line shift clears every conflict.
    bool build(const std::string& name, const std::string& projectPath);

    // Each failed pass raises the line increment by this much.
    static constexpr int64_t LineIncrementStep = 1000000;
    // Conflicts that no shift resolves (a dataset that clashes with itself) end the search here.
    static constexpr int32_t MaxPasses = 100;

    bool autoIncrement = true;
    std::vector<std::string> datasets;
    // What a merge that build() made lacks, one line each, for its caller to say (a job's
    // comments): a backup table that could not be made ("merge M built without its backup
    // ShotTable_BACKUP: cannot write …: No space left on device"), which is then absent. Empty
    // when the merge is complete.
    std::vector<std::string> warnings;
    // Test seam: when set, told each step of the writing as it is reached ("merge_folder",
    // "merge_tables", "merge_description", "merge_backups", "merge_connections").
    std::function<void(const std::string& step)> stepReached;

private:
    void reached(const std::string& step);
};

} // namespace Velmora
