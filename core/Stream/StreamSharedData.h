#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora {

class Program_Merge;

// The run data all items of one sequence share: the merge the run works on, and which pick
// columns the picking items wrote. One object per sequence (and per thread that runs one).
// The pick-column record has a lock because the stages of a pipelined run write it from
// several threads at once; items mark a column with pickColumn_set and readers take a copy.
class StreamSharedData {
public:
    StreamSharedData();
    ~StreamSharedData();

    StreamSharedData(const StreamSharedData&) = delete;
    StreamSharedData& operator=(const StreamSharedData&) = delete;

    // Marks the column as written in this run.
    void pickColumn_set(const std::string& column);
    // The written columns (each true), as they stand now.
    std::map<std::string, bool> pickColumns() const;
    // Forgets every marked column, before a run that marks them again.
    void pickColumns_clear();

    // Set directly by the job or window that runs the sequence.
    std::shared_ptr<Program_Merge> m_merge;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, bool> m_pickColumns;
};

} // namespace Velmora
