#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Buffer;
class CrudeRayCoverage;
class CubicArrayInterpolator1D;
class Gather;
class ModelGrid;
class Polygon;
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

    // ---- header writing and arithmetic --------------------------------------------------------
    static void setHeader_Double(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                                 double value);
    static void setHeader_Int64(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                                int64_t value);
    static void setHeader_Int(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                              int32_t value);
    // Nothing happens without the source header.
    static void copyHeader_Int64(std::shared_ptr<Gather> gather, const std::string& fromTable,
                                 const std::string& fromColumn, const std::string& toTable,
                                 const std::string& toColumn);
    static void copyHeader_Float64(std::shared_ptr<Gather> gather, const std::string& fromTable,
                                   const std::string& fromColumn, const std::string& toTable,
                                   const std::string& toColumn);
    // Trace i of one gather to trace i of the other; only for equal trace counts.
    static void copyHeader_Float64(std::shared_ptr<Gather> fromGather, std::shared_ptr<Gather> toGather,
                                   const std::string& table, const std::string& column);
    // ("Trace", result) = A − B, only when A and B exist.
    static void subtractHeaders(std::shared_ptr<Gather> gather, const std::string& columnA,
                                const std::string& columnB, const std::string& columnResult);
    // initial everywhere; factor2·x2 + factor1·x1 where x1 > threshold1 and x2 > threshold2.
    static void addHeader(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                          double initial, const std::string& table1, const std::string& column1, double factor1,
                          double threshold1, const std::string& table2, const std::string& column2, double factor2,
                          double threshold2);

    // ---- checks and information ---------------------------------------------------------------
    static bool confirmOffset(std::shared_ptr<Gather> gather);
    static bool confirmMidpoints(std::shared_ptr<Gather> gather);
    static void computeOffsetAndAzimuth(std::shared_ptr<Gather> gather, bool verbose);
    static void gather_info(std::shared_ptr<Gather> gather, const std::string& label);
    static void printInfo_Branch(const std::string& label, std::shared_ptr<Gather> gather, int maxLines, int branch);
    // Runs of equal receiver line numbers, not distinct values.
    static int32_t countReceiverLines(std::shared_ptr<Gather> gather);

    // ---- tables -------------------------------------------------------------------------------
    static std::shared_ptr<Table> createTable(std::shared_ptr<Gather> gather, const std::string& tableName);
    static std::shared_ptr<Table> createDataTable(std::shared_ptr<Gather> gather);
    static std::shared_ptr<Table> createNewPickTable(std::shared_ptr<Gather> gather, const std::string& pickColumn);
    static void mergePicksFromTable(std::shared_ptr<Gather> gather, std::shared_ptr<Table> table,
                                    const std::string& pickColumn);
    // Adds the table's value (matched through its "<name>ID" column) to each trace's time shift.
    static void applyTimeShift(std::shared_ptr<Gather> gather, std::shared_ptr<Table> table,
                               const std::string& column);

    // ---- kill flags and lists -----------------------------------------------------------------
    static void set_shot_killed(std::shared_ptr<Gather> gather, int64_t shotID, bool killed);
    static void set_station_killed(std::shared_ptr<Gather> gather, int64_t stationID, bool killed);
    // Pairs of (connection ID, counter); writes ("Shot", "Killed") of the listed traces.
    static void set_traces_killed(std::shared_ptr<Gather> gather, std::vector<std::pair<int64_t, int64_t>>& list,
                                  bool killed);
    static std::vector<int64_t> shot_killed_list(std::shared_ptr<Gather> gather);
    static std::vector<int64_t> station_killed_list(std::shared_ptr<Gather> gather);

    // ---- flags and measures -------------------------------------------------------------------
    static void set_polygon_flags(std::shared_ptr<Gather> gather, std::shared_ptr<Polygon> polygon);
    static void computePickQC(std::shared_ptr<Gather> gather, int window);
    // Coordinates below 5 count as missing (no ray); a midpoint without a defined node index
    // gets -9999 in "Inline" and "Crossline".
    static void computeGridData(std::shared_ptr<Gather> gather, std::shared_ptr<ModelGrid> grid,
                                std::shared_ptr<CrudeRayCoverage> coverage, bool writeMidpoints);

    // ---- time bookkeeping ---------------------------------------------------------------------
    // Velocities and intervals of 0 or below are refused with one report; the gather is unchanged.
    static void clearTimeShifts(std::shared_ptr<Gather> gather, float time0);
    static void applyTimeShift(std::shared_ptr<Gather> gather, float ms);
    static void applyTimeShift(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                               double factor);
    static void applyLMO(std::shared_ptr<Gather> gather, double velocity);
    static void lmo_shiftPicks(std::shared_ptr<Gather> gather, double velocity, const std::string& pickColumn);
    static void pick_add_time(std::shared_ptr<Gather> gather, double ms, const std::string& pickColumn);

    // ---- re-sampling and statics --------------------------------------------------------------
    // The work memory of shiftTraces, for a caller that shifts gather after gather (one thread's):
    // once it holds the traces' length, a shift allocates nothing. Every cell is written before it
    // is read, so an earlier gather leaves nothing behind.
    struct ShiftScratch {
        ShiftScratch();
        ~ShiftScratch();
        std::unique_ptr<CubicArrayInterpolator1D> interpolator;
        std::shared_ptr<Array_Float_1D> output;
    };

    static void shiftTraces(std::shared_ptr<Gather> gather);
    // The same, on the caller's work memory.
    static void shiftTraces(const std::shared_ptr<Gather>& gather, ShiftScratch& scratch);
    static void resample(std::shared_ptr<Gather> gather, float interval);
    static void resetTimes(std::shared_ptr<Gather> gather, bool zeroTime0, float interval);
    static void elevation_statics(std::shared_ptr<Gather> gather, double velocity, bool meanDatum);

    // ---- amplitude and mutes ------------------------------------------------------------------
    static void rescale_amplitude(std::shared_ptr<Gather> gather, float target);
    static void three_point_filter(std::shared_ptr<Gather> gather, int passes);
    static void flagDeadTraces(std::shared_ptr<Gather> gather);
    static void linear_velocity(std::shared_ptr<Gather> gather, double velocity, double timeAdd, bool above);
    static void linear_velocity_window(std::shared_ptr<Gather> gather, double velocity1, double velocity2);

    // ---- synthetic data -----------------------------------------------------------------------
    static void synthetic_clear_data(std::shared_ptr<Gather> gather);
    static void synthetic_add_linear(std::shared_ptr<Gather> gather, double velocity, double timeAdd,
                                     double amplitude, double frequency);
    static void synthetic_add_noise(std::shared_ptr<Gather> gather, double amplitude);

    // "Shot", "Station" or empty.
    static std::string plane(std::shared_ptr<Gather> gather);

    // Rotates the shot and station coordinates about (xShift, yShift) and moves them by
    // (a·xShift, b·yShift), a and b from the per-user settings below. This is obfuscation only:
    // anyone holding two true positions, or the two settings, undoes it. It does not protect
    // survey coordinates.
    static void scramble_coords(std::shared_ptr<Gather> gather, double xShift, double yShift, double angle);
    static constexpr const char* ScrambleFactorAKey = "ScrambleCoords_FactorA";
    static constexpr const char* ScrambleFactorBKey = "ScrambleCoords_FactorB";
    // Fixed once: stored datasets depend on them.
    static constexpr double ScrambleFactorADefault = 0.75;
    static constexpr double ScrambleFactorBDefault = 1.25;

    // ---- exports ------------------------------------------------------------------------------
    // Raw samples as float32 (traces, longest trace), shorter traces padded with 0.
    static void export_numpy(std::shared_ptr<Gather> gather, const std::string& path);
    // The exports below sort the caller's gather by station line and point and normalise its
    // samples in place (the 3-D form also rewrites point numbers that carry the line number).
    static std::shared_ptr<Buffer> exportNumpy_2D(std::shared_ptr<Gather> gather, int decimation);
    static void exportNumpy_2D(std::shared_ptr<Gather> gather, const std::string& path, int decimation);
    static void exportNumpy_3D(std::shared_ptr<Gather> gather, const std::string& path);
    static void exportBinary_Basic1(std::shared_ptr<Gather> gather, const std::string& path);
    static bool checkBinary_Basic1(const std::string& path);
    static void testCompressionCode(std::shared_ptr<Gather> gather);

    static constexpr int32_t Basic1FileMagic = 2718;
    static constexpr int32_t Basic1TraceMagic = 2718314;
};

} // namespace Velmora
