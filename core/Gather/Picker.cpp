/*
 * Finds peaks, troughs and zero crossings in seismic traces, refines them to fractions of a sample
 * and stores their times as picks in a trace header column. Manual operations choose traces by
 * display position and go through pickTrace, which turns a displayed time into a sample position,
 * snaps it to an event and writes the result. Whole-gather methods run their own search per trace,
 * and clean-up methods then drop or redo doubtful picks. Stored times lie on the trace's own axis,
 * without its m_timeShift. With m_fromTimeZero on, the automatic searches pass over samples
 * recorded before time zero.
 */
#include "Gather/Picker.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Arrays/Tools_Array.h"
#include "Shared/Arrays/Tools_Array_Float_1D.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/picker";

constexpr double kStartDistance = 10000000.0;
constexpr int kNoIndex = -9999;

// Negation is exact, so a trough is a peak of the negated samples.
bool isTrough(float prev, float cur, float next)
{
    return Tools_Array_Float_1D::isPeak(-prev, -cur, -next);
}

// Vertex of the parabola through three samples around i.
float refine(int i, float prev, float cur, float next)
{
    // With sample i as origin, b is the slope and a is half the second difference, which puts the
    // vertex at -b / 2a. Samples 1, 3, 2 around i = 10 give b = 0.5 and a = -1.5, hence 10.167.
    const float b = (next - prev) * 0.5f;
    const float a = (prev + next) * 0.5f - cur;
    // A top so flat that rounding loses its curvature stays on its sample.
    if (a == 0.0f)
        return static_cast<float>(i);
    return static_cast<float>(i) - b / (2.0f * a);
}

// Calls found(position) for every peak (or trough) of s, in sample order; unless any, only for
// those above (below) zero.
template <typename Found>
void forEachPeakOrTrough(const float* s, int count, bool any, bool peak, Found found)
{
    for (int i = 1; i <= count - 2; ++i) {
        const float prev = s[i - 1];
        const float cur = s[i];
        const float next = s[i + 1];
        if (peak ? !Tools_Array_Float_1D::isPeak(prev, cur, next) : !isTrough(prev, cur, next))
            continue;
        if (!any && (peak ? !(cur > 0.0f) : !(cur < 0.0f)))
            continue;
        found(refine(i, prev, cur, next));
    }
}

// The candidate nearest to a position; the first of equally near ones.
class Nearest {
public:
    explicit Nearest(double position) : m_position(position) {}
    void offer(double candidate)
    {
        const double distance = std::fabs(m_position - candidate);
        // A NaN distance compares false, so a NaN position leaves the result at NotFound.
        if (distance < m_bestDistance) {
            m_bestDistance = distance;
            m_best = static_cast<float>(candidate);
        }
    }
    float best() const { return m_best; }

private:
    double m_position;
    double m_bestDistance = kStartDistance;
    float m_best = Picker::NotFound;
};

float peakOrTrough(const float* s, int count, float position, bool any, bool peak)
{
    if (!s || count < 3)
        return Picker::NotFound;
    Nearest nearest(position);
    forEachPeakOrTrough(s, count, any, peak, [&](float found) { nearest.offer(found); });
    return nearest.best();
}

// Linear zero crossing between samples i-1 and i; false when it falls outside the pair.
bool crossing(const float* s, int i, double& x)
{
    // The callers' sign tests make a and b differ, so the division is by a nonzero number. With a
    // = 2, b = -1 and i = 5, x is 5 - 1/3 = 4.667.
    const double a = s[i - 1];
    const double b = s[i];
    x = i - b / (b - a);
    return x >= i - 1 && x <= i;
}

float nearestCrossing(const float* s, int count, float position, bool plusToMinus)
{
    if (!s || count < 3)
        return Picker::NotFound;
    Nearest nearest(position);
    for (int i = 1; i <= count - 2; ++i) {
        // A zero at i - 1 counts as the side being left, while a zero at i does not cross yet.
        // Samples 1, 0, -1 at 3, 4, 5 therefore match once, as the pair 4-5 with x = 4. For plus
        // to minus, listCrossings takes the pair 3-4 instead and gets the same x.
        const bool hit = plusToMinus ? (s[i - 1] >= 0.0f && s[i] < 0.0f) : (s[i - 1] <= 0.0f && s[i] > 0.0f);
        double x = 0;
        if (hit && crossing(s, i, x))
            nearest.offer(x);
    }
    return nearest.best();
}

std::vector<float> listPeaksOrTroughs(const std::shared_ptr<Array_Float_1D>& array, bool peak)
{
    std::vector<float> list;
    if (!array || array->length() < 3)
        return list;
    forEachPeakOrTrough(array->m_data, static_cast<int>(array->length()), false, peak,
                        [&](float found) { list.push_back(found); });
    return list;
}

std::vector<float> listCrossings(const std::shared_ptr<Array_Float_1D>& array, bool plusToMinus)
{
    std::vector<float> list;
    if (!array || array->length() < 2)
        return list;
    const float* s = array->m_data;
    const int count = static_cast<int>(array->length());
    for (int i = 1; i <= count - 1; ++i) {
        const bool hit = plusToMinus ? (s[i - 1] > 0.0f && s[i] <= 0.0f) : (s[i - 1] <= 0.0f && s[i] > 0.0f);
        double x = 0;
        if (hit && crossing(s, i, x))
            list.push_back(static_cast<float>(x));
    }
    return list;
}

// The first sample index at or beyond fraction of the strongest value of one sign, or -1.
int thresholdIndex(const float* s, int count, float fraction, bool positive)
{
    // The tiny start value keeps samples at zero or of the other sign from being taken as the
    // extreme, so a trace without the wanted sign gives -1.
    float extreme = positive ? 1e-15f : -1e-15f;
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (positive ? s[i] > extreme : s[i] < extreme) {
            extreme = s[i];
            at = i;
        }
    }
    if (at < 0)
        return -1;
    const float level = fraction * extreme;
    // The extreme itself reaches the level for a fraction up to 1, so looking past it is needless.
    // With samples 0, 3, 6, 4, 10 and fraction 0.5 the level is 5 and the answer is index 2. A
    // fraction above 1 finds nothing.
    for (int i = 0; i <= at; ++i)
        if (positive ? s[i] >= level : s[i] <= level)
            return i;
    return -1;
}

float clampFraction(float fraction)
{
    // Keeps the level between zero and the extreme: at 0 a zero sample would already reach it, and
    // above 1 none would.
    return std::clamp(fraction, 0.01f, 0.99f);
}

double clampFraction(double fraction)
{
    return std::clamp(fraction, 0.01, 0.99);
}

// A fractional sample position as a whole sample, kept within int range for far-off times.
int wholeSample(double position)
{
    if (std::isnan(position))
        return 0;
    // The cast drops the fraction toward zero, so 7.9 becomes 7 and -0.5 becomes 0. Callers that
    // want the nearest sample add 0.5 first.
    return static_cast<int>(std::clamp(position, -1.0e9, 1.0e9));
}

int sampleCount(const std::shared_ptr<Array_Float_1D>& samples)
{
    return samples ? static_cast<int>(samples->length()) : 0;
}

bool usableInterval(const std::shared_ptr<Trace>& trace)
{
    return trace->m_sampleInterval > 0.0f;
}

// A named flag read without adding it to the trace.
bool flagSet(const std::shared_ptr<Trace>& trace, const std::string& name)
{
    const auto it = trace->m_flags.find(name);
    return it != trace->m_flags.end() && it->second;
}

void killPick(const std::shared_ptr<Trace>& trace, int slot, double value)
{
    // Also used for storing real picks, not just for clearing. The flag is what PickModData later
    // collects, so a write that should reach other windows needs it.
    trace->putHeader_Double(slot, value);
    trace->flag_put(WG::PickModified, true);
}

// Position (float) to a pick time on the trace's axis, in single precision as the display
// shows it.
double positionToPick(double position, const std::shared_ptr<Trace>& trace)
{
    // The time shift is not added: the stored pick stays on the trace's own axis. Position 12.5
    // with interval 2 and start time -10 gives 25 - 10 = 15.
    const float scaled = static_cast<float>(position * trace->m_sampleInterval);
    return static_cast<double>(scaled + trace->m_initialTime0);
}


// Where a trace starts before its time zero (a recording delay), the whole sample at or after
// that instant and its fractional position: a first break cannot come before the shot, so the
// automatic searches start there. A trace starting at or after its time zero gives {0, 0}.
struct FromZero {
    int first = 0;
    float zero = 0;
};

FromZero fromZero(const Trace& trace, int count, bool on)
{
    FromZero z;
    if (!on)
        return z;
    const double t0 = trace.m_initialTime0;
    const double dt = trace.m_sampleInterval;
    if (!(t0 < 0.0) || !(dt > 0.0))
        return z;
    // A start time of -5 with interval 2 puts time zero at position 2.5: zero is 2.5 and first is
    // 3. Where the delay outlasts the trace, first is held at count, so count - first does not
    // become negative.
    const double position = -t0 / dt;
    z.zero = static_cast<float>(position);
    // A rounding hair above a whole sample still counts as that sample.
    z.first = static_cast<int>(std::clamp(std::ceil(position - 1e-4), 0.0, static_cast<double>(std::max(count, 0))));
    return z;
}

// The event nearest to position among those at or after the trace's time zero (a vertex refined
// to just before it is put on it); NotFound when there is none.
float nearestFromZero(const float* s, int count, float position, bool any, PickEvent event, const FromZero& z)
{
    if (!s)
        return Picker::NotFound;
    if (z.first <= 0)
        return Picker::getNearest(s, count, position, any, event);
    // Events need their left neighbour: the search window opens one sample early.
    const int base = z.first - 1;
    if (count - base < 3)
        return Picker::NotFound;
    // The position goes into the window's own numbering and the result comes back out of it. With
    // first = 3, base is 2: position 7 is searched as 5, and an event found at 5.3 is returned as
    // 7.3.
    const float found = Picker::getNearest(s + base, count - base, position - static_cast<float>(base), any, event);
    // Tested before base is added, since the sum would no longer equal NotFound.
    if (found == Picker::NotFound)
        return Picker::NotFound;
    return std::max(found + static_cast<float>(base), z.zero);
}

} // namespace

Picker::Picker() : m_tableName(WG::Trace), m_columnName(WG::Pick_User) {}

Picker::~Picker() = default;

std::shared_ptr<Picker> Picker::instance()
{
    return std::make_shared<Picker>();
}

// ---- names ---------------------------------------------------------------------------------------

std::string Picker::getStringFromPickEvent(PickEvent event)
{
    switch (event) {
    case PickEvent::Trough:
        return "Trough";
    case PickEvent::PlusToMinus:
        return "PlusToMinus";
    case PickEvent::MinusToPlus:
        return "MinusToPlus";
    default:
        return "Peak";
    }
}

PickEvent Picker::getPickEventFromString(const std::string& text)
{
    if (text == "Peak")
        return PickEvent::Peak;
    if (text == "Trough")
        return PickEvent::Trough;
    if (text == "PlusToMinus")
        return PickEvent::PlusToMinus;
    if (text == "MinusToPlus")
        return PickEvent::MinusToPlus;
    // The match is exact in case and spelling. With None, pickTrace stores the given time without
    // snapping, and getNearest finds nothing.
    return PickEvent::None;
}

std::vector<std::string> Picker::getPickEventStringList()
{
    return {"Peak", "Trough", "PlusToMinus", "MinusToPlus"};
}

std::vector<std::string> Picker::getCommonPickNames()
{
    return {WG::Pick_User, WG::Pick_Back1,       WG::Pick_Back2, WG::Pick_Back3,         WG::Pick_Threshhold,
            WG::Pick_NN,   WG::Pick_NearestTime, WG::Pick_Time,  WG::Pick_AmplitudeOnset};
}

void Picker::setTableColumn(const std::string& table, const std::string& column)
{
    m_tableName = table;
    m_columnName = column;
}

// ---- event search --------------------------------------------------------------------------------

float Picker::getNearestPeak(const float* samples, int count, float position, bool any)
{
    return peakOrTrough(samples, count, position, any, true);
}

float Picker::getNearestTrough(const float* samples, int count, float position, bool any)
{
    return peakOrTrough(samples, count, position, any, false);
}

float Picker::getNearestPlusToMinus(const float* samples, int count, float position)
{
    return nearestCrossing(samples, count, position, true);
}

float Picker::getNearestMinusToPlus(const float* samples, int count, float position)
{
    return nearestCrossing(samples, count, position, false);
}

float Picker::getNearestPeak(const std::shared_ptr<Array_Float_1D>& samples, float position, bool any)
{
    return samples ? getNearestPeak(samples->m_data, sampleCount(samples), position, any) : 0.0f;
}

float Picker::getNearestTrough(const std::shared_ptr<Array_Float_1D>& samples, float position, bool any)
{
    return samples ? getNearestTrough(samples->m_data, sampleCount(samples), position, any) : 0.0f;
}

float Picker::getNearestPlusToMinus(const std::shared_ptr<Array_Float_1D>& samples, float position)
{
    return samples ? getNearestPlusToMinus(samples->m_data, sampleCount(samples), position) : 0.0f;
}

float Picker::getNearestMinusToPlus(const std::shared_ptr<Array_Float_1D>& samples, float position)
{
    return samples ? getNearestMinusToPlus(samples->m_data, sampleCount(samples), position) : 0.0f;
}

float Picker::getNearest(const float* samples, int count, float position, bool any, PickEvent event)
{
    switch (event) {
    case PickEvent::Peak:
        return getNearestPeak(samples, count, position, any);
    case PickEvent::Trough:
        return getNearestTrough(samples, count, position, any);
    case PickEvent::PlusToMinus:
        return getNearestPlusToMinus(samples, count, position);
    case PickEvent::MinusToPlus:
        return getNearestMinusToPlus(samples, count, position);
    default:
        return NotFound;
    }
}

std::vector<float> Picker::getListOfPeaks(const std::shared_ptr<Array_Float_1D>& samples)
{
    return listPeaksOrTroughs(samples, true);
}

std::vector<float> Picker::getListOfTroughs(const std::shared_ptr<Array_Float_1D>& samples)
{
    return listPeaksOrTroughs(samples, false);
}

std::vector<float> Picker::getListOfPlusToMinus(const std::shared_ptr<Array_Float_1D>& samples)
{
    return listCrossings(samples, true);
}

std::vector<float> Picker::getListOfMinusToPlus(const std::shared_ptr<Array_Float_1D>& samples)
{
    return listCrossings(samples, false);
}

float Picker::makeThresholdPick(const float* samples, int count, float fraction, PickEvent event)
{
    if (!samples)
        return NotFound;
    const bool peak = event == PickEvent::Peak;
    const int at = thresholdIndex(samples, count, fraction, peak);
    if (at < 0)
        return NotFound;
    return peakOrTrough(samples, count, static_cast<float>(at), false, peak);
}

// ---- one trace -----------------------------------------------------------------------------------

void Picker::reportBadInterval(int line)
{
    // Loops collect the condition in a flag and call this once afterwards with their own line, so
    // a gather full of such traces yields one message.
    Errors::handle("sample interval <= 0", line, kSource);
}

// Sets one pick from a displayed time: takes off the trace's shift and start time, snaps the
// position to the event, and stores the time of the result. Returns the stored pick, NoPick when
// no event was found, or the time unchanged for a null trace. badInterval is only ever set to
// true, so a loop may pass the same variable for all its traces.
double Picker::pickTrace(const std::shared_ptr<Trace>& trace, PickEvent event, double time, int slot,
                         bool& badInterval, bool fromTimeZero)
{
    if (!trace)
        return time;
    // A position needs a positive interval; such a trace is left without a pick.
    if (!usableInterval(trace)) {
        badInterval = true;
        return NoPick;
    }
    // Set before the search, so a trace whose old pick is replaced by NoPick counts as modified as
    // well.
    trace->flag_put(WG::PickModified, true);
    const double dt = trace->m_sampleInterval;
    // With time 120, shift 15, start time 5 and interval 2 the position is 50. Without snapping,
    // positionToPick turns it into 50 * 2 + 5 = 105, the displayed time less the shift.
    double position = (time - trace->m_timeShift - trace->m_initialTime0) / dt;
    const bool snaps = event == PickEvent::Peak || event == PickEvent::Trough || event == PickEvent::PlusToMinus ||
                       event == PickEvent::MinusToPlus;
    if (fromTimeZero) {
        const auto samples = trace->array_polarity();
        // Two switches must agree: the argument asks for the limit, and m_fromTimeZero allows it.
        // With the member off, both fields of z are 0 and the whole trace is searched.
        const FromZero z = fromZero(*trace, sampleCount(samples), m_fromTimeZero);
        if (snaps)
            position = nearestFromZero(samples->m_data, sampleCount(samples), static_cast<float>(position), false,
                                       event, z);
        else
            position = z.first > 0 ? std::max(position, static_cast<double>(z.zero)) : position;
    } else if (snaps) {
        const auto samples = trace->array_polarity();
        position = getNearest(samples->m_data, sampleCount(samples), static_cast<float>(position), false, event);
    }
    // No event found is no pick, whatever time zero the trace has: the search's -9999 position
    // turned into a time (t0 - 9999 dt) would be stored as a pick far before the shot.
    if (snaps && position == NotFound) {
        trace->putHeader_Double(slot, NoPick);
        return NoPick;
    }
    const double pick = positionToPick(position, trace);
    trace->putHeader_Double(slot, pick);
    return pick;
}

double Picker::makePick(std::shared_ptr<Trace> trace, PickEvent event, double time, int slot)
{
    bool badInterval = false;
    const double pick = pickTrace(trace, event, time, slot, badInterval);
    if (badInterval)
        reportBadInterval(__LINE__);
    return pick;
}

// ---- traces by display position ------------------------------------------------------------------

namespace {

// Nearest trace to x among those accepted (the first of equal distances); -9999 when none is.
template <typename Accept>
int nearestWorldX(const std::shared_ptr<Gather>& gather, double x, Accept accept)
{
    if (!gather)
        return kNoIndex;
    int best = kNoIndex;
    double bestDistance = 1e30;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        if (!trace || !accept(*trace))
            continue;
        const double distance = std::fabs(trace->m_worldX - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = n;
        }
    }
    return best;
}

// Traces in view on one side of x.
auto inViewLeftOf(double x)
{
    // x is captured by value because the lambda outlives this call. The comparisons here and in
    // inViewRightOf are strict, so a trace exactly at x belongs to neither side.
    return [x](const Trace& t) { return t.m_inView && t.m_worldX < x; };
}

auto inViewRightOf(double x)
{
    return [x](const Trace& t) { return t.m_inView && t.m_worldX > x; };
}

// Writes value into the pick slot of every accepted trace; the count written.
template <typename Accept>
int killAccepted(const std::shared_ptr<Gather>& gather, int slot, double value, Accept accept)
{
    int written = 0;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        if (accept(*trace)) {
            killPick(trace, slot, value);
            ++written;
        }
    }
    return written;
}

} // namespace

int Picker::findNearest_WorldX(std::shared_ptr<Gather> gather, double x, bool drawnOnly)
{
    return nearestWorldX(gather, x, [drawnOnly](const Trace& t) { return !drawnOnly || t.m_drawn; });
}

int Picker::findNearest_WorldX_LessThan(std::shared_ptr<Gather> gather, double x)
{
    return nearestWorldX(gather, x, inViewLeftOf(x));
}

int Picker::findNearest_WorldX_GreaterThan(std::shared_ptr<Gather> gather, double x)
{
    return nearestWorldX(gather, x, inViewRightOf(x));
}

bool Picker::confirmIncreasingWorldX(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return true;
    const int count = gather->traceCount();
    for (int n = 1; n < count; ++n) {
        const double before = gather->getTrace(n - 1, false)->m_worldX;
        const double after = gather->getTrace(n, false)->m_worldX;
        if (after < before) {
            std::cout << "Picker::confirmIncreasingWorldX  " << n << "   " << before << "   " << after << std::endl;
            return false;
        }
    }
    return true;
}

// ---- manual operations ---------------------------------------------------------------------------

int Picker::pickSlot(const std::shared_ptr<Gather>& gather)
{
    return gather->m_dictionary->index(m_tableName, m_columnName, DataType::Float64);
}

int Picker::killSingle(std::shared_ptr<Gather> gather, double x, double value)
{
    if (!gather)
        return 0;
    const int slot = pickSlot(gather);
    const int index = findNearest_WorldX(gather, x, true);
    if (index < 0)
        return 0;
    killPick(gather->getTrace(index, false), slot, value);
    return 1;
}

int Picker::killLeft(std::shared_ptr<Gather> gather, double x, double value)
{
    if (!gather)
        return 0;
    return killAccepted(gather, pickSlot(gather), value, inViewLeftOf(x));
}

int Picker::killRight(std::shared_ptr<Gather> gather, double x, double value)
{
    if (!gather)
        return 0;
    return killAccepted(gather, pickSlot(gather), value, inViewRightOf(x));
}

int Picker::addSingle(std::shared_ptr<Gather> gather, double x, double time, PickEvent event)
{
    if (!gather)
        return 0;
    const int index = findNearest_WorldX(gather, x, true);
    if (index < 0)
        return 0;
    const int slot = pickSlot(gather);
    const auto trace = gather->getTrace(index, false);
    // A dead trace is left as it is, yet the result is 1: it tells that a trace was found near x,
    // not that a pick was set.
    if (!flagSet(trace, WG::DeadTrace))
        makePick(trace, event, time, slot);
    return 1;
}

// Carries an event from trace to trace: each successful pick becomes the search time of the next
// trace. Started at time 100, a pick shown at 98 makes the next search start at 98, and one shown
// at 95 there moves it on to 95. This follows a slanting arrival which one fixed time would lose.
int Picker::addTowards(const std::shared_ptr<Gather>& gather, int start, int step, double time, PickEvent event)
{
    const int slot = pickSlot(gather);
    const int count = gather->traceCount();
    bool badInterval = false;
    int picked = 0;
    for (int n = start; n >= 0 && n < count; n += step) {
        const auto trace = gather->getTrace(n, false);
        // Skipped traces leave the time as it was, so tracking resumes beyond a gap from the last
        // pick.
        if (!trace->m_inView || flagSet(trace, WG::DeadTrace))
            continue;
        bool bad = false;
        // Tracking follows the event from trace to trace, so it searches from the shot on.
        const double pick = pickTrace(trace, event, time, slot, bad, true);
        if (bad) {
            // Nothing was picked here: the time carries on unchanged.
            badInterval = true;
            continue;
        }
        // No event found: the time of the last pick is kept, since NoPick as a search time would
        // lead the following traces astray.
        if (pick == NoPick)
            continue;
        // The next trace is picked near this pick, on its own displayed axis.
        time = trace->m_timeShift + pick;
        ++picked;
    }
    if (badInterval)
        reportBadInterval(__LINE__);
    return picked;
}

int Picker::addLeft(std::shared_ptr<Gather> gather, double x, double time, PickEvent event)
{
    if (!gather)
        return 0;
    // Going down in index means going left only where world X rises with the index, which
    // confirmIncreasingWorldX can test.
    const int start = findNearest_WorldX_LessThan(gather, x);
    if (start < 0)
        return 0;
    return addTowards(gather, start, -1, time, event);
}

int Picker::addRight(std::shared_ptr<Gather> gather, double x, double time, PickEvent event)
{
    if (!gather)
        return 0;
    const int start = findNearest_WorldX_GreaterThan(gather, x);
    if (start < 0)
        return 0;
    return addTowards(gather, start, 1, time, event);
}

int Picker::addCursorTime(std::shared_ptr<Gather> gather, double time, PickEvent event)
{
    if (!gather)
        return 0;
    const int slot = pickSlot(gather);
    bool badInterval = false;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        // The same displayed time serves each drawn trace, so unsnapped picks differ by the time
        // shifts. badInterval is shared by the whole loop, as pickTrace never resets it.
        if (trace->m_drawn)
            pickTrace(trace, event, time, slot, badInterval);
    }
    if (badInterval)
        reportBadInterval(__LINE__);
    return 1;
}

int Picker::makePolyLinePicks(std::shared_ptr<Gather> gather, std::vector<std::pair<double, double>>& points,
                              PickEvent event)
{
    if (!gather || points.size() < 2)
        return 0;
    const int slot = pickSlot(gather);
    // Must come before the loop, because pickTrace sets the flags that mark this call's picks.
    gather->clearPickModFlags();
    bool badInterval = false;
    int picked = 0;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        const double x = trace->m_worldX;
        bool spanned = false;
        double time = 0;
        // From the last segment to the first, so that the lowest segment spanning x wins.
        for (size_t k = points.size() - 1; k-- > 0;) {
            const auto& a = points[k];
            const auto& b = points[k + 1];
            // The two x values are put in order first, so a line may be drawn in either direction.
            // The lower end is excluded and the upper included, so at a joint of two segments
            // running the same way only one of them applies.
            const double lo = std::min(a.first, b.first);
            const double hi = std::max(a.first, b.first);
            // A vertical segment has no time to give.
            if (!(hi - lo > 1e-5) || !(lo < x && x <= hi))
                continue;
            // Between (10, 100) and (20, 140), x = 15 gives 100 + 4 * 5 = 120. The result is a
            // displayed time, from which pickTrace takes the shift.
            time = a.second + (b.second - a.second) / (b.first - a.first) * (x - a.first);
            spanned = true;
        }
        if (!spanned)
            continue;
        bool bad = false;
        pickTrace(trace, event, time, slot, bad);
        if (bad)
            badInterval = true;
        else
            ++picked;
    }
    if (badInterval)
        reportBadInterval(__LINE__);
    return picked;
}

// ---- whole gathers -------------------------------------------------------------------------------

int Picker::makeThresholdPicks(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                               float fraction, PickEvent event)
{
    if (!gather)
        return 0;
    fraction = clampFraction(fraction);
    const int slot = gather->m_dictionary->index(table, column, DataType::Float64);
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        // Clearing comes first, so the paths that give up below leave NoPick instead of an old
        // value. An event other than Peak or Trough clears the column and does nothing more.
        killPick(trace, slot, NoPick);
        if (event != PickEvent::Peak && event != PickEvent::Trough)
            continue;
        const auto samples = trace->array_polarity();
        const bool peak = event == PickEvent::Peak;
        const int length = sampleCount(samples);
        // The strongest value and the first one reaching its fraction, both from the shot on.
        const FromZero z = fromZero(*trace, length, m_fromTimeZero);
        // The search gets a pointer moved to z.first, so at counts from there and is put back into
        // trace numbering below. fromZero keeps z.first within the length, so the search stays
        // inside the array.
        const int at = samples ? thresholdIndex(samples->m_data + z.first, length - z.first, fraction, peak) : -1;
        // No strong enough sample of the sign: the trace keeps its cleared pick.
        if (at < 0)
            continue;
        const float from = static_cast<float>(at + z.first);
        const float position = nearestFromZero(samples->m_data, length, from, false, event, z);
        // Where the trace starts before the shot, no event after it means no pick; elsewhere
        // the no-event position becomes a time as it always has.
        if (position == NotFound && z.first > 0)
            continue;
        const float pick = position * trace->m_sampleInterval + trace->m_initialTime0;
        trace->putHeader_Double(slot, pick);
    }
    return count;
}

void Picker::makeThresholdPicks(std::shared_ptr<Gather> gather, const std::string& column, float fraction,
                                PickEvent event)
{
    makeThresholdPicks(std::move(gather), WG::Trace, column, fraction, event);
}

int Picker::makeNearestTimePicks(std::shared_ptr<Gather> gather, const std::string& table,
                                 const std::string& column, float approximateTime, PickEvent event, bool inViewOnly)
{
    if (!gather)
        return 0;
    const int slot = gather->m_dictionary->index(table, column, DataType::Float64);
    const int connectionSlot = gather->m_dictionary->index_if_exists(WG::Trace, WG::ConnectionID);
    const int counterSlot = gather->m_dictionary->index_if_exists(WG::Trace, WG::Counter);
    const bool diagnose = connectionSlot >= 0 && counterSlot >= 0;
    bool badInterval = false;
    int picked = 0;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        if (inViewOnly && !trace->m_inView)
            continue;
        if (!usableInterval(trace)) {
            badInterval = true;
            continue;
        }
        killPick(trace, slot, NoPick);
        ++picked;
        const float dt = trace->m_sampleInterval;
        const float t0 = trace->m_initialTime0;
        // Moves the displayed time to the distance from the first sample. Time 50, start time -10
        // and shift 4 give g = 56; with interval 2 the position is 28, and unsnapped the pick
        // becomes 2 * 28 - 10 = 46, which is 50 less the shift.
        const float g = approximateTime - (t0 + trace->m_timeShift);
        float position = g / dt;
        const auto samples = trace->array_polarity();
        const FromZero z = fromZero(*trace, sampleCount(samples), m_fromTimeZero);
        // Just peaks and troughs are searched for. Other events, crossings included, store the
        // given time itself, moved up to time zero where z sets that limit.
        if (event == PickEvent::Peak || event == PickEvent::Trough) {
            const float from = static_cast<float>(wholeSample(position));
            position = nearestFromZero(samples->m_data, sampleCount(samples), from, false, event, z);
            if (position == NotFound && z.first > 0)
                continue;
        } else {
            position = z.first > 0 ? std::max(position, z.zero) : position;
        }
        const float pick = dt * position + t0;
        trace->putHeader_Double(slot, pick);
        if (diagnose && trace->getHeader_Int64(connectionSlot) == 1000 && trace->getHeader_Int64(counterSlot) <= 9)
            std::cout << "Picker::makeNearestTimePicks " << " n " << n << " samp " << position << " shift "
                      << approximateTime << " approxPickTime " << g << " pick " << pick << " t->getInitialTime0() "
                      << t0 << " t->getCurrentTime0() " << trace->getCurrentTime0() << std::endl;
    }
    if (badInterval)
        reportBadInterval(__LINE__);
    return picked;
}

int Picker::makeNearestTimePicks(std::shared_ptr<Gather> gather, const std::string& column, float approximateTime,
                                 PickEvent event, bool inViewOnly)
{
    return makeNearestTimePicks(std::move(gather), WG::Trace, column, approximateTime, event, inViewOnly);
}

int Picker::snapToEvent(std::shared_ptr<Gather> gather, const std::string& fromColumn, const std::string& toColumn,
                        PickEvent event, double shift, bool /*unused*/)
{
    if (!gather)
        return 0;
    const int fromSlot = gather->m_dictionary->index(WG::Trace, fromColumn, DataType::Float64);
    const int toSlot = gather->m_dictionary->index(WG::Trace, toColumn, DataType::Float64);
    bool badInterval = false;
    int snapped = 0;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        // Read before the output is cleared, so both columns may be the same.
        const double from = trace->getHeader_Double(fromSlot);
        // Traces without a positive source pick keep what the target column holds; a NaN is
        // skipped too.
        if (!(from > 0))
            continue;
        if (!usableInterval(trace)) {
            badInterval = true;
            continue;
        }
        ++snapped;
        killPick(trace, toSlot, NoPick);
        // A pick of 101 with shift 3, start time 0 and interval 2 starts the search at sample 52.
        // The shift only moves the starting point; it is not taken off the event that is found.
        const float dt = trace->m_sampleInterval;
        const float t0 = trace->m_initialTime0;
        // Sample k lies at t0 + k dt, so the search starts from the pick's own sample.
        float position = static_cast<float>(wholeSample((static_cast<float>(from + shift) - t0) / dt));
        const float* samples = trace->m_samples ? trace->m_samples->m_data : nullptr;
        const int length = sampleCount(trace->m_samples);
        const FromZero z = fromZero(*trace, length, m_fromTimeZero);
        if (event == PickEvent::Peak || event == PickEvent::Trough)
            position = nearestFromZero(samples, length, position, false, event, z);
        else
            position = z.zero;
        if (position == NotFound && z.first > 0)
            continue;
        const float pick = position * dt + t0;
        trace->putHeader_Double(toSlot, pick);
    }
    if (badInterval)
        reportBadInterval(__LINE__);
    return snapped;
}

// Picks where energy begins near an existing pick. For each usable trace it forms an envelope,
// finds the highest envelope peak in a window around the input pick, and takes the first sample in
// that window reaching the given fraction of the peak. Returns the number of traces tried, not of
// picks set.
int Picker::makeEnergyOnsetPicks(std::shared_ptr<Gather> gather, const std::string& inputColumn,
                                 const std::string& outputColumn, double windowStart, double windowEnd,
                                 bool /*unused*/, double fraction, bool useHilbert)
{
    if (!gather)
        return 0;
    const double level = clampFraction(fraction);
    const int inSlot = gather->m_dictionary->index(WG::Trace, inputColumn, DataType::Float64);
    const int outSlot = gather->m_dictionary->index(WG::Trace, outputColumn, DataType::Float64);
    // One transform and one envelope workspace serve every trace of the call.
    std::shared_ptr<FFT_1D> fft;
    Tools_Array tools;
    bool badInterval = false;
    int counted = 0;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        const double input = trace->getHeader_Double(inSlot);
        if (!(input > EnergyOnsetMinimumInput))
            continue;
        if (!usableInterval(trace) || !trace->m_samples) {
            badInterval = badInterval || !usableInterval(trace);
            continue;
        }
        ++counted;
        killPick(trace, outSlot, NoPick);

        // The envelope of the samples from the shot on: a burst before it neither joins the
        // envelope's lines nor sets its level.
        const int length = sampleCount(trace->m_samples);
        const int first = fromZero(*trace, length, m_fromTimeZero).first;
        if (length - first < 3)
            continue;
        std::shared_ptr<Array_Float_1D> envelope;
        // Both branches leave the trace's own samples alone, because the Hilbert step works in
        // place on the array it is given.
        if (first > 0) {
            envelope = Array_Float_1D::instance(static_cast<uint64_t>(length - first));
            std::copy(trace->m_samples->m_data + first, trace->m_samples->m_data + length, envelope->m_data);
        } else {
            envelope = trace->m_samples->clone();
        }
        if (useHilbert) {
            if (!fft)
                fft = FFT_1D::instance();
            fft->hilbert_amplitude(envelope);
        } else {
            envelope = tools.envelope(envelope, true);
        }
        const float* e = envelope->m_data;
        const int last = sampleCount(envelope) - 1;

        const double dt = trace->m_sampleInterval;
        // Envelope sample j lies at t0 + j dt.
        const double t0 = trace->m_initialTime0 + static_cast<double>(first) * dt;
        // With input 100, windowStart -20, windowEnd 30, t0 = 0 and dt = 2 the window runs from
        // sample 40 to 65. Both ends are cut to the envelope, since the window may reach past the
        // trace.
        const int a = std::max(wholeSample((windowStart + input - t0) / dt), 0);
        const int b = std::min(wholeSample((input - t0 + windowEnd) / dt), last);
        // A peak needs a sample strictly inside the window. This also drops windows wholly outside
        // the trace, whose ends meet or cross after the cut.
        if (a + 1 >= b)
            continue;
        float best = 0;
        // Only a local maximum counts, so an envelope still rising at the window's end does not
        // set the level. The comparison to the left allows equality, so a flat top is caught at
        // its last sample.
        for (int j = a + 1; j <= b - 1; ++j)
            if (e[j] > best && e[j] >= e[j - 1] && e[j] > e[j + 1])
                best = e[j];
        if (!(best > 0))
            continue;
        const double onset = best * level;
        // For envelope values 1, 2, 5, 8, 3 and level 0.5, onset is 4 and the third sample is
        // picked. As level is below 1, the scan stops at the peak at the latest.
        for (int j = a; j <= b; ++j) {
            if (e[j] >= onset) {
                // j counts from the start of the cut-out envelope, so first is added to return to
                // trace samples.
                const float pick = static_cast<float>(j + first) * trace->m_sampleInterval + trace->m_initialTime0;
                trace->putHeader_Double(outSlot, pick);
                break;
            }
        }
    }
    if (badInterval)
        reportBadInterval(__LINE__);
    return counted;
}

// Finds the highest positive local peak of the samples and picks the first sample reaching the
// given fraction of it, with no window and no earlier pick needed. A trace without such a peak
// keeps its old pick, as nothing is cleared beforehand. The result is 0 in every case and is no
// count.
int Picker::makeAmplitudeOnsetPicks(std::shared_ptr<Gather> gather, const std::string& column, double fraction)
{
    if (!gather)
        return 0;
    const double level = clampFraction(fraction);
    const int slot = gather->m_dictionary->index(WG::Trace, column, DataType::Float64);
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        if (!trace->m_samples)
            continue;
        const float* s = trace->m_samples->m_data;
        const int length = sampleCount(trace->m_samples);
        // Peak and onset are both looked for from the shot on.
        const int first = fromZero(*trace, length, m_fromTimeZero).first;
        float best = 0;
        for (int i = std::max(first, 1); i <= length - 2; ++i)
            if (s[i] > best && s[i] >= s[i - 1] && s[i] > s[i + 1])
                best = s[i];
        if (!(best > 0))
            continue;
        const double onset = best * level;
        for (int j = first; j < length; ++j) {
            if (s[j] >= onset) {
                killPick(trace, slot, static_cast<float>(j) * trace->m_sampleInterval + trace->m_initialTime0);
                break;
            }
        }
    }
    return 0;
}

// ---- clean-ups -----------------------------------------------------------------------------------

int Picker::killPicksUsingSTALTA(std::shared_ptr<Gather> gather, const std::string& column, double shortWindow,
                                 double longWindow, double cutoff)
{
    if (!gather)
        return 0;
    const int slot = gather->m_dictionary->index(WG::Trace, column, DataType::Float64);
    bool badInterval = false;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        const double pick = trace->getHeader_Double(slot);
        // A pick within the long window has no long window before it.
        if (!(pick > longWindow)) {
            killPick(trace, slot, NoPick);
            continue;
        }
        if (!usableInterval(trace) || !trace->m_samples) {
            badInterval = badInterval || !usableInterval(trace);
            continue;
        }
        const double dt = trace->m_sampleInterval;
        const int k = wholeSample((pick - trace->m_initialTime0) / dt);
        // Adding 0.5 before the cut rounds to the nearest length: a window of 11 with interval 2
        // is 5.5 samples and becomes 6.
        const int shortLength = wholeSample(shortWindow / dt + 0.5);
        const int longLength = wholeSample(0.5 + longWindow / dt);
        const double sta = trace->m_samples->windowedAverage(k, shortLength);
        const double lta = trace->m_samples->windowedAverage(k, longLength);
        // A sharp onset raises the short average over the long one. With sta = 3, lta = 2 and
        // cutoff 2 the ratio 1.5 is too low and the pick goes. A long average near zero or below
        // gives no usable ratio, and the pick stays.
        if (lta > 1e-10 && sta / lta < cutoff)
            killPick(trace, slot, NoPick);
    }
    if (badInterval)
        reportBadInterval(__LINE__);
    return count;
}

int Picker::killTrendDeviations(std::shared_ptr<Gather> gather, const std::string& column, double maximumDeviation)
{
    if (!gather)
        return 0;
    const int slot = gather->m_dictionary->index(WG::Trace, column, DataType::Float64);
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        const double pick = trace->getHeader_Double(slot);
        // The trend is the negated current start time: a value of -100 expects a pick at 100. With
        // a pick of 108 and a limit of 5, the difference of 8 kills it.
        const double expected = -static_cast<double>(trace->getCurrentTime0());
        // Testing for NoPick keeps traces without a pick from being flagged as modified.
        if (std::fabs(expected - pick) > maximumDeviation && pick != NoPick)
            killPick(trace, slot, NoPick);
    }
    return count;
}

int Picker::killPicksUsingVelFan(std::shared_ptr<Gather> gather, const std::string& column, double minimumVelocity,
                                 double maximumVelocity)
{
    if (!gather)
        return 0;
    const int offsetSlot = gather->m_dictionary->index_if_exists(WG::Trace, WG::Offset);
    if (offsetSlot < 0)
        return 0;
    const int slot = gather->m_dictionary->index(WG::Trace, column, DataType::Float64);
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        double pick = trace->getHeader_Double(slot);
        if (pick > 1.0) {
            // The factor 1000 turns a pick in milliseconds into seconds: offset 2000 and pick 500
            // give 4000 per second. A velocity equal to either limit is kept.
            const double velocity = trace->getHeader_Double(offsetSlot) * 1000.0 / pick;
            if (velocity < minimumVelocity || velocity > maximumVelocity)
                pick = NoPick;
        } else {
            pick = NoPick;
        }
        // Written for each trace, so one whose pick survives is flagged as modified too.
        killPick(trace, slot, pick);
    }
    return count;
}

// Smooths picks along a list ordered by position. Trace i is compared with those two places to
// either side; when both have picks and both differ from it by more than limit, it is picked anew
// near their mean. A trace that agrees with one side stays, so a step in the event is not smoothed
// away.
void Picker::minimizeDeviations(std::shared_ptr<Gather> gather, const std::string& column,
                                std::vector<std::shared_ptr<Trace>>& traces, PickEvent event, double limit)
{
    const int n = static_cast<int>(traces.size());
    if (!gather || n < 5)
        return;
    for (const auto& trace : traces)
        if (!trace)
            return;
    const int slot = gather->m_dictionary->index(WG::Trace, column, DataType::Float64);
    // A pick as the display shows it: on the trace's shifted axis.
    const auto shown = [slot](const std::shared_ptr<Trace>& trace) {
        return trace->getHeader_Double(slot) + trace->m_timeShift;
    };
    bool badInterval = false;
    // A repick can make other traces deviate, so passes repeat until one makes no repick. repicked
    // tells that a search ran, not that the pick moved, so the limit of ten is what ends a list
    // that keeps deviating.
    for (int pass = 0; pass < 10; ++pass) {
        bool repicked = false;
        int i = 2;
        while (i < n - 2) {
            const double reference = shown(traces[i]);
            double sum = 0;
            int withPick = 0;
            int deviating = 0;
            // With neighbours shown at 100 and 104, reference 130 and limit 10, the differences
            // are 30 and 26, so the trace is searched again near 102.
            for (const int j : {i - 2, i + 2}) {
                // The stored value is tested and not the shown one, whose shift could make a
                // missing pick look positive.
                if (!(traces[j]->getHeader_Double(slot) > 0))
                    continue;
                const double value = shown(traces[j]);
                sum += value;
                ++withPick;
                if (std::fabs(value - reference) > limit)
                    ++deviating;
            }
            if (withPick == 2 && deviating == 2) {
                bool bad = false;
                // The mean is a displayed time, as pickTrace expects. With no event found the
                // trace ends with NoPick.
                pickTrace(traces[i], event, sum / 2.0, slot, bad, true);
                if (!bad) {
                    repicked = true;
                    // Trace i + 2 has the new pick as a neighbour and is left for the next pass,
                    // so a change is not handed along the line within one pass.
                    i += 3;
                    continue;
                }
                badInterval = true;
            }
            ++i;
        }
        if (!repicked)
            break;
    }
    if (badInterval)
        reportBadInterval(__LINE__);
}

void Picker::minimizeDeviations(std::shared_ptr<Gather> gather, const std::string& column, PickEvent event,
                                double limit)
{
    if (!gather || !gather->m_dictionary->exists(WG::Trace, WG::Offset))
        return;
    std::string side;
    // Neighbours in the list should be neighbours on the ground. In a gather of one station the
    // shots vary, so lines and points are taken from the shot side, and the other way round.
    if (Tools_Gather::confirSameLPI(gather, WG::Station, false))
        side = WG::Shot;
    else if (Tools_Gather::confirSameLPI(gather, WG::Shot, false))
        side = WG::Station;

    std::vector<std::shared_ptr<Trace>> traces;
    if (side.empty()) {
        const int count = gather->traceCount();
        for (int n = 0; n < count; ++n)
            traces.push_back(gather->getTrace(n, false));
        if (traces.size() >= 6)
            minimizeDeviations(gather, column, traces, event, limit);
        return;
    }
    const auto lines = Tools_Gather::uniqueHeaderList(gather, side, WG::LineNumber);
    if (lines.empty())
        return;
    // Reorders the gather itself, and comes before the lists are filled so that points follow in
    // order within a line. The comparison of neighbours depends on that order.
    gather->sort_int64(side, WG::LineNumber, side, WG::PointNumber, true);
    for (const int64_t line : lines) {
        Tools_Gather::fillTraceList(gather, traces, side, WG::LineNumber, line);
        if (traces.size() >= 6)
            minimizeDeviations(gather, column, traces, event, limit);
    }
}

int Picker::timeWindowTimeShift_Forward(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return 0;
    const int shiftSlot = gather->m_dictionary->index_if_exists(WG::Trace, WG::TimeWindow_TimeShift);
    if (shiftSlot < 0)
        return 0;
    const int slot = pickSlot(gather);
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        // A pick of 250 with shift 30 becomes 220. A second call would take the shift off again,
        // and this method does not itself set the modified flag.
        trace->putHeader_Double(slot, trace->getHeader_Double(slot) - trace->getHeader_Double(shiftSlot));
    }
    return count;
}

} // namespace Velmora
