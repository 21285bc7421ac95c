#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Gather;
class Trace;

// The event a pick is snapped to; the values are stored in options and records.
enum class PickEvent : int32_t {
    Peak = 0,
    Trough = 1,
    PlusToMinus = 2,
    MinusToPlus = 3,
    None = 4
};

// Makes, moves and deletes first-break picks: double header values (ms, on the trace's unshifted
// time axis) in the slot named by the picker's (table, column) pair, -9999 meaning no pick.
// Manual operations act on the traces a gather display shows; the automatic pickers and
// clean-ups act on a whole gather. Every written trace gets its "PickModified" flag set. The
// picker holds nothing but the slot names and takes no lock: a gather is edited by one thread
// at a time, and threaded callers make one picker per thread.
class Picker {
public:
    Picker();
    ~Picker();

    static std::shared_ptr<Picker> instance();

    // ---- names --------------------------------------------------------------------------------
    // None and unknown values give "Peak".
    static std::string getStringFromPickEvent(PickEvent event);
    // Exact, case-sensitive; unknown text gives None.
    static PickEvent getPickEventFromString(const std::string& text);
    static std::vector<std::string> getPickEventStringList();
    static std::vector<std::string> getCommonPickNames();
    void setTableColumn(const std::string& table, const std::string& column);

    // ---- event search (fractional sample positions; -9999 when nothing is found) -------------
    static float getNearestPeak(const float* samples, int count, float position, bool any);
    static float getNearestTrough(const float* samples, int count, float position, bool any);
    static float getNearestPlusToMinus(const float* samples, int count, float position);
    static float getNearestMinusToPlus(const float* samples, int count, float position);
    // A null array gives 0.
    static float getNearestPeak(const std::shared_ptr<Array_Float_1D>& samples, float position, bool any);
    static float getNearestTrough(const std::shared_ptr<Array_Float_1D>& samples, float position, bool any);
    static float getNearestPlusToMinus(const std::shared_ptr<Array_Float_1D>& samples, float position);
    static float getNearestMinusToPlus(const std::shared_ptr<Array_Float_1D>& samples, float position);
    static float getNearest(const float* samples, int count, float position, bool any, PickEvent event);

    static std::vector<float> getListOfPeaks(const std::shared_ptr<Array_Float_1D>& samples);
    static std::vector<float> getListOfTroughs(const std::shared_ptr<Array_Float_1D>& samples);
    static std::vector<float> getListOfPlusToMinus(const std::shared_ptr<Array_Float_1D>& samples);
    static std::vector<float> getListOfMinusToPlus(const std::shared_ptr<Array_Float_1D>& samples);

    // Peak: the peak at the first sample reaching fraction × maximum; any other event: the
    // trough at the first sample reaching fraction × minimum.
    static float makeThresholdPick(const float* samples, int count, float fraction, PickEvent event);

    // ---- one trace ----------------------------------------------------------------------------
    // time is a displayed time (shifted axis); returns the pick written into the slot. A trace
    // whose sample interval is not positive gets nothing and gives -9999, with a report.
    double makePick(std::shared_ptr<Trace> trace, PickEvent event, double time, int slot);

    // ---- manual operations on the traces of a display -----------------------------------------
    int killSingle(std::shared_ptr<Gather> gather, double x, double value);
    int killLeft(std::shared_ptr<Gather> gather, double x, double value);
    int killRight(std::shared_ptr<Gather> gather, double x, double value);
    int addSingle(std::shared_ptr<Gather> gather, double x, double time, PickEvent event);
    int addLeft(std::shared_ptr<Gather> gather, double x, double time, PickEvent event);
    int addRight(std::shared_ptr<Gather> gather, double x, double time, PickEvent event);
    int addCursorTime(std::shared_ptr<Gather> gather, double time, PickEvent event);
    int makePolyLinePicks(std::shared_ptr<Gather> gather, std::vector<std::pair<double, double>>& points,
                          PickEvent event);

    // ---- traces by display position (-9999 when none qualifies) -------------------------------
    static int findNearest_WorldX(std::shared_ptr<Gather> gather, double x, bool drawnOnly);
    static int findNearest_WorldX_LessThan(std::shared_ptr<Gather> gather, double x);
    static int findNearest_WorldX_GreaterThan(std::shared_ptr<Gather> gather, double x);
    static bool confirmIncreasingWorldX(std::shared_ptr<Gather> gather);

    // ---- whole gathers -------------------------------------------------------------------------
    // Slots named by a column alone belong to table "Trace". A trace without a usable event keeps
    // the -9999 its picker wrote first; traces whose sample interval is not positive are skipped
    // by the pickers that divide by it, with one report per call.
    int makeThresholdPicks(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                           float fraction, PickEvent event);
    void makeThresholdPicks(std::shared_ptr<Gather> gather, const std::string& column, float fraction,
                            PickEvent event);
    int makeNearestTimePicks(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                             float approximateTime, PickEvent event, bool inViewOnly);
    int makeNearestTimePicks(std::shared_ptr<Gather> gather, const std::string& column, float approximateTime,
                             PickEvent event, bool inViewOnly);
    int snapToEvent(std::shared_ptr<Gather> gather, const std::string& fromColumn, const std::string& toColumn,
                    PickEvent event, double shift, bool unused);
    int makeEnergyOnsetPicks(std::shared_ptr<Gather> gather, const std::string& inputColumn,
                             const std::string& outputColumn, double windowStart, double windowEnd, bool unused,
                             double fraction, bool useHilbert);
    int makeAmplitudeOnsetPicks(std::shared_ptr<Gather> gather, const std::string& column, double fraction);

    int killPicksUsingSTALTA(std::shared_ptr<Gather> gather, const std::string& column, double shortWindow,
                             double longWindow, double cutoff);
    int killTrendDeviations(std::shared_ptr<Gather> gather, const std::string& column, double maximumDeviation);
    int killPicksUsingVelFan(std::shared_ptr<Gather> gather, const std::string& column, double minimumVelocity,
                             double maximumVelocity);
    // Re-picks traces whose picks stand off from both neighbours two traces away, along receiver
    // or source lines of the gather, or along the given ordered traces.
    void minimizeDeviations(std::shared_ptr<Gather> gather, const std::string& column, PickEvent event,
                            double limit);
    void minimizeDeviations(std::shared_ptr<Gather> gather, const std::string& column,
                            std::vector<std::shared_ptr<Trace>>& traces, PickEvent event, double limit);
    // Takes ("Trace", "TimeWindow_TimeShift") off the picker's own slot.
    int timeWindowTimeShift_Forward(std::shared_ptr<Gather> gather);

    static constexpr float NotFound = -9999.0f;
    static constexpr double NoPick = -9999.0;
    // The energy onset starts only from input picks later than this (ms).
    static constexpr double EnergyOnsetMinimumInput = 50.0;

    std::string m_tableName;
    std::string m_columnName;
    // Picks are first breaks: where a trace starts before its time zero, the automatic pickers
    // and the tracking keys search from time zero on. Off for traces whose times are lags
    // around zero (stacks), where a pick before zero is as good as one after.
    bool m_fromTimeZero = true;

private:
    // The pick slot on this gather, created as a double header when absent.
    int pickSlot(const std::shared_ptr<Gather>& gather);
    // makePick without the report: a trace whose sample interval is not positive gets nothing
    // and sets badInterval, so that an operation over many traces reports once.
    // fromTimeZero: the automatic searches (tracking, re-picks) look only at and after the trace's
    // time zero; a hand-placed pick stays where it is put. A snapping search that finds no event
    // stores NoPick either way.
    double pickTrace(const std::shared_ptr<Trace>& trace, PickEvent event, double time, int slot,
                     bool& badInterval, bool fromTimeZero = false);
    // Picks from the trace at start towards one end of the gather, the time following each pick.
    int addTowards(const std::shared_ptr<Gather>& gather, int start, int step, double time, PickEvent event);
    static void reportBadInterval(int line);
};

} // namespace Velmora
