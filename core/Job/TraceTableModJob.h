#pragma once

// The job registered as "TraceTableModJob": edits the trace tables of every dataset of a merge
// for the traces that pass an offset test, polygon tests on shot, station and midpoint, and
// optionally the refractor-branch test of a delay-time model. Its operations: "TraceUnkill"
// clears "Killed" of the killed traces selected; "PickCopy" copies one pick column into another;
// "PickKill" sets a pick column to −9999; "PickKillUsingTrend" sets to −9999 the picks farther
// than "MaxError" ms from the moveout trend ("Trend"). Each operation writes its own column and
// selects the same traces, killed ones included, whatever else the request holds; the summary
// counts what each changed. One worker per connection on its own thread; the trace
// tables are read in windows of s_windowRows rows, and only the changed rows go back to disk.
// Every trace table the job changes is held for writing from before its first reading to the end
// of the whole job: no reader sees the change half made, and no pick import writes meanwhile.
// A worker that throws (a std::bad_alloc on its window) ends its turn all the same: the job fails
// with the reason, and its comments say which tables are as they were and which were changed.

#include "Job/Job_Base.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class Base_Connection;
class FolderLock;
class Program_Merge;
class Table;

class TraceTableModJob : public Job_Base {
public:
    explicit TraceTableModJob(bool flag = true);
    void run() override;
    std::string processDescription() override;

    void run_merge();
    // One worker's edit of its own connection, under the lock of its table its turn took (none
    // for a request that changes nothing).
    void run_thread(FolderLock* lock = nullptr);

    // Trace-table rows read at once per worker.
    static inline int64_t s_windowRows = 10000000;
    // The pause between two workers' starts.
    static inline int s_startPauseMs = 100;
    // For tests: called by a worker before it reads each window of its table (writing false) and
    // before it writes the window back (true), with its connection index and the window's first
    // row; what it throws stands for a throw of the worker's own work there.
    static inline std::function<void(int32_t connection, int64_t firstRow, bool writing)> s_windowStep;
    // The trend kill's tolerance in ms: its default and the range it is clamped to (the trend
    // window's radius field takes the same range).
    static constexpr double s_maxErrorDefault = 100;
    static constexpr double s_maxErrorMin = 5;
    static constexpr double s_maxErrorMax = 5000;

    // What one worker changed (summed over the workers by run_merge).
    struct Counts {
        int64_t unkilled = 0;
        int64_t killed = 0;
        int64_t copied = 0;
        int64_t copiedValid = 0;
        int64_t trendTested = 0;
        int64_t trendKilled = 0;
        Counts& operator+=(const Counts& o)
        {
            unkilled += o.unkilled;
            killed += o.killed;
            copied += o.copied;
            copiedValid += o.copiedValid;
            trendTested += o.trendTested;
            trendKilled += o.trendKilled;
            return *this;
        }
    };

    // The workers' turns at their tables' locks (defined with the job).
    struct Turns;

    int32_t m_connectionIndex = 0;
    Turns* m_turns = nullptr;
    int32_t m_turn = -1;
    TraceTableModJob* m_parent = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::shared_ptr<Base_Connection> m_connection;
    Counts m_counts;

    // How the worker's edit ended: "" when it finished, else why it stopped (what it threw).
    std::string m_failure;
    // The rows before this one went back to the table whole; from here on it is as it was, but
    // for the window whose write was under way (m_writing) when the worker stopped.
    int64_t m_rowsDone = 0;
    bool m_writing = false;
    bool m_wrote = false;
};

} // namespace Velmora
