#pragma once

// The job registered as "TraceTableModJob": kills a pick column (−9999) or copies one pick column
// into another in the trace tables of every dataset of a merge, for the traces that pass an
// offset test, polygon tests on shot, station and midpoint, and optionally the refractor-branch
// test of a delay-time model. One worker per connection on its own thread; the trace tables are
// read in windows of s_windowRows rows, and only the changed rows go back to disk.
// "TraceUnkill" and "PickKillUsingTrend" have no rule: each changes nothing and adds a status
// comment saying so; the result is that of the other operations.

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Base_Connection;
class Program_Merge;
class Table;

class TraceTableModJob : public Job_Base {
public:
    explicit TraceTableModJob(bool flag = true);
    void run() override;
    std::string processDescription() override;

    void run_merge();
    // One worker's edit of its own connection.
    void run_thread();

    // Trace-table rows read at once per worker.
    static inline int64_t s_windowRows = 10000000;
    // The pause between two workers' starts.
    static inline int s_startPauseMs = 100;

    int32_t m_connectionIndex = 0;
    TraceTableModJob* m_parent = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::shared_ptr<Base_Connection> m_connection;
};

} // namespace Velmora
