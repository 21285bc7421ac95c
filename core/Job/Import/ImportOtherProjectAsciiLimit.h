#pragma once

// The job registered as "ImportOtherProjectAsciiLimit": its run does nothing. setKilled marks
// the rows of a geometry table that lie away from a set of occupied bins.

#include "Job/Job_Base.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Velmora {

class Table;

class ImportOtherProjectAsciiLimit : public Job_Base {
public:
    explicit ImportOtherProjectAsciiLimit(bool flag = true);
    void run() override {}
    std::string processDescription() override { return "Import other project"; }

    // Sets "Killed" to 1 on every row none of whose nine neighbouring bins (its own bin and the
    // eight around it, bins of binSize with index (int)(coordinate / binSize + 0.5)) is in bins.
    // Killed rows are never unkilled. A non-positive bin size changes nothing.
    static void setKilled(const std::map<std::pair<int64_t, int64_t>, int64_t>& bins, const std::shared_ptr<Table>& table,
                          double binSize);
};

} // namespace Velmora
