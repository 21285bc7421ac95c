#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Gather;
class Table;
class Trace;

// Small jobs on the headers of a gather that readers, pickers and windows repeat. No state;
// a null gather makes every operation return its neutral result.
class Tools_Gather {
public:
    Tools_Gather() = default;

    // True when every trace holds the same int64 value (also for a gather without traces); false
    // when the header is missing. With verbose, the first difference is printed and reported.
    static bool confirmHeaderSame_Int64(std::shared_ptr<Gather> gather, const std::string& table,
                                        const std::string& column, bool verbose);
    // Line, point and point index of the table are each the same on all traces.
    static bool confirSameLPI(std::shared_ptr<Gather> gather, const std::string& table, bool verbose);

    // The distinct int64 values of the header, ascending; empty without the header.
    static std::vector<int64_t> uniqueHeaderList(std::shared_ptr<Gather> gather, const std::string& table,
                                                 const std::string& column);
    // The gather's own traces whose int64 header equals value, in gather order.
    static void fillTraceList(std::shared_ptr<Gather> gather, std::vector<std::shared_ptr<Trace>>& list,
                              const std::string& table, const std::string& column, int64_t value);

    // The table's columns as ("Trace", column) headers of the traces whose ("Trace", idColumn)
    // matches the row's ID (a later row of a repeated ID wins); headers the gather already holds
    // are left as they are.
    static void add_trace_table_headers(std::shared_ptr<Gather> gather, std::shared_ptr<Table> table,
                                        std::string idColumn, bool verbose);

    // ---- time axis --------------------------------------------------------------------------
    // Offsets, azimuths and midpoints from the shot and station coordinates (Gather's own).
    static void computeOffsetAndAzimuth(std::shared_ptr<Gather> gather, bool verbose);
    // Every trace resampled linearly to the interval (ms); an interval of 0 or below is reported.
    static void resample(std::shared_ptr<Gather> gather, float interval);
};

} // namespace Velmora
