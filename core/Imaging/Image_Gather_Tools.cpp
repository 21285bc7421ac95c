/*
 * Picks one reflection event across the traces of an image gather and rates the picks. gather_prep
 * must succeed first: it sorts the gather and builds the trace records that the other methods
 * share. compute_best_shifts correlates a pilot stack with the traces near the wanted angles,
 * spreads the picks outward through neighbours, then fits depth against squared angle.
 * compute_statistics turns those results into weights, and compute_shift_arrays repeats both steps
 * for many depths, one array row each. Results live in the records, trace headers and named entry
 * lists until the next run overwrites them.
 */
#include "Imaging/Image_Gather_Tools.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Imaging/ImagingPrint.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/LinearFit.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "Imaging/image_gather_tools";

// Turns the degrees of the angle and azimuth headers into radians for the plane coordinates of a
// record.
constexpr double kDegree = 3.141592653 / 180.0;

const char* const kPick = "CIG_Pick_Pick";
const char* const kCorr = "CIG_Pick_Corr";
const char* const kUtility = "CIG_Pick_Utility";
const char* const kValid = "CIG_Pick_Valid";
const char* const kIgnore = "CIG_Pick_Ignore";
const char* const kParabola = "CIG_Pick_Pred_Parabola";

// The samples interpolated at a fractional position; outside the trace: 0, or the end sample
// with clamp.
double sampleAt(const Array_Float_1D& samples, double position, bool clamp)
{
    const double last = static_cast<double>(samples.m_length) - 1;
    // Written as a negation so that a NaN position also counts as outside; with clamp it then
    // yields the first sample.
    if (!(position >= 0) || position > last) {
        if (!clamp)
            return 0;
        return position > last ? samples.m_data[samples.m_length - 1] : samples.m_data[0];
    }
    const auto i = static_cast<uint64_t>(position);
    if (i + 1 >= samples.m_length)
        return samples.m_data[i];
    // Linear weights: position 3.25 takes 0.75 of sample 3 and 0.25 of sample 4.
    const double f = position - static_cast<double>(i);
    return (1 - f) * samples.m_data[i] + f * samples.m_data[i + 1];
}

} // namespace

// ---- IGT_Trace and the entry lists --------------------------------------------------------------

IGT_Trace::IGT_Trace(const std::shared_ptr<Trace>& trace, double angle, double azimuth, int32_t index)
    : m_angle(angle)
    , m_azimuth(azimuth)
    , m_x(angle * std::cos(azimuth * kDegree))
    , m_y(angle * std::sin(azimuth * kDegree))
    , m_trace(trace)
    , m_index(index)
{
    // A record without a trace keeps its member defaults for amplitude, start and interval.
    if (!trace)
        return;
    auto& samples = *trace->m_samples;
    // The minimum and maximum are cached in the array, so they must be computed before they are
    // read.
    samples.computeMinMax();
    m_minimum = samples.m_min;
    m_maximum = samples.m_max;
    m_meanAbsolute = samples.average_absolutevalue();
    m_time0 = trace->getInitialTime0();
    m_sampleInterval = trace->m_sampleInterval;
}

// Distance in the plane where angle is the radius and azimuth the direction, in degrees of angle.
// Angle 10 at azimuth 0 and angle 10 at azimuth 90 lie 14.1 apart, while near angle 0 the azimuth
// hardly matters. The small term gives coincident traces a distance of 0.00001 instead of 0.
double IGT_Trace::distance(const std::shared_ptr<IGT_Trace>& other) const
{
    if (!other)
        return 100000;
    const double dx = m_x - other->m_x;
    const double dy = m_y - other->m_y;
    return std::sqrt(dx * dx + dy * dy + 1e-10);
}

// Resets what one depth's search decides about a trace. The pick depth is not touched here; the
// pilot search sets it to NoPick itself.
void IGT_Trace::clearRun()
{
    m_shift = 0;
    m_correlation = 0;
    m_shiftIndex = 0;
    m_valueAtShift = 0;
    m_usable = false;
    m_rejected = false;
}

void IGT_Entry_List::add(double x, double y, double value)
{
    m_entries.push_back(std::make_shared<IGT_Entry>(x, y, value));
}

// ---- workspace ----------------------------------------------------------------------------------

Image_Gather_Tools::Image_Gather_Tools()
    : m_corr(Array_Double_1D::instance(500))
    , m_picker(std::make_shared<Picker>())
    , m_fit(std::make_shared<LinearFit>())
{
}

Image_Gather_Tools::~Image_Gather_Tools() = default;

// Checks and indexes a gather for the later calls. m_prepared turns true only at the end, so after
// any failure the analysis methods refuse to run. The gather itself is reordered, which its other
// users will see.
bool Image_Gather_Tools::gather_prep(const std::shared_ptr<Gather>& gather)
{
    m_gather = gather;
    m_prepared = false;
    m_traces.clear();
    if (!gather || gather->traceCount() == 0)
        return false;
    // Sorting by angle, then azimuth, makes a record's index grow with angle. The outward
    // spreading in compute_best_shifts relies on this order.
    gather->sort_double("Trace", "Angle", "Trace", "Azimuth", true);
    m_samplesPerTrace = static_cast<int32_t>(gather->getTrace(0, false)->m_samples->m_length);
    m_slotAngle = gather->m_dictionary->index_if_exists("Trace", "Angle");
    m_slotAzimuth = gather->m_dictionary->index_if_exists("Trace", "Azimuth");
    if (m_slotAngle < 0 || m_slotAzimuth < 0)
        return false;
    const int count = gather->traceCount();
    // One length is required throughout because the stacks and correlations compare traces sample
    // by sample.
    for (int i = 0; i < count; ++i)
        if (gather->getTrace(i, false)->m_samples->m_length != static_cast<uint64_t>(m_samplesPerTrace)) {
            Errors::handle("variable samples per trace", __LINE__, kSource);
            return false;
        }
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        auto trace = gather->getTrace(i, false);
        auto record = std::make_shared<IGT_Trace>(trace, trace->getHeader_Double(m_slotAngle),
                                                  trace->getHeader_Double(m_slotAzimuth), i);
        sum += record->m_meanAbsolute;
        m_traces.push_back(record);
    }
    m_meanAbsolute = static_cast<float>(sum / count);
    m_stack = gather->stack_simple();
    m_prepared = true;
    return true;
}

double Image_Gather_Tools::correlation(const std::shared_ptr<Array_Float_1D>& a, int ia,
                                       const std::shared_ptr<Array_Float_1D>& b, int ib, int window)
{
    // The window is symmetric about its centre, so its real width is odd: 11 and 10 both give h =
    // 5 and 11 samples.
    const int h = window / 2;
    const auto na = static_cast<int64_t>(a->m_length);
    const auto nb = static_cast<int64_t>(b->m_length);
    double sab = 0;
    // The small start values keep the root above zero, so a window of zeros correlates as 0
    // instead of dividing by zero.
    double saa = 1e-10;
    double sbb = 1e-10;
    for (int j = -h; j <= h; ++j) {
        const int64_t x = int64_t(ia) + j;
        const int64_t y = int64_t(ib) + j;
        // A pair is dropped as a whole when either sample is outside its trace, so both energies
        // cover the same samples as the product and the result stays between -1 and 1. No mean is
        // removed, so a constant offset in the traces raises the correlation.
        if (x < 0 || x >= na || y < 0 || y >= nb)
            continue;
        const double va = a->m_data[x];
        const double vb = b->m_data[y];
        sab += va * vb;
        saa += va * va;
        sbb += vb * vb;
    }
    return sab / std::sqrt(saa * sbb);
}

// Correlates a fixed window of array1 with windows of array2 moved by -m_maxLag to m_maxLag
// samples. A positive best shift means the event lies later in array2. The return value is the
// largest correlation, which may sit at an end lag without being a peak, so callers test
// m_peakFound and read m_bestShift and m_bestCorr.
double Image_Gather_Tools::compute_cross_correlation_array(const std::shared_ptr<Array_Float_1D>& array1, int index1,
                                                           const std::shared_ptr<Array_Float_1D>& array2, int index2)
{
    // Results are reset before the length check, so a mismatch cannot leave the peak of the
    // previous pair in place.
    m_maxCorr = 0;
    m_maxIndex = 0;
    m_bestShift = -1000;
    m_bestCorr = 0;
    m_aboveThreshold = false;
    m_peakFound = false;
    if (!array1 || !array2 || array1->m_length != array2->m_length) {
        // Reported once; the scan finds no peak and the caller goes on.
        Errors::handle("array1->length() != array2->length()", __LINE__, kSource);
        imaging_print("Image_Gather_Tools::compute_cross_correlation_array ", " array1 ",
                      array1 ? array1->m_length : 0, " array2 ", array2 ? array2->m_length : 0, " index1 ", index1,
                      " index2 ", index2);
        return 0;
    }
    const int lag = m_maxLag;
    // The buffer only grows, with 50 spare entries against frequent resizing. Entries past 2 * lag
    // belong to earlier, wider searches and are not read.
    if (m_corr->m_length < static_cast<uint64_t>(2 * lag + 1))
        m_corr->resize(static_cast<uint64_t>(2 * lag + 1 + 50));
    // Lag k is stored at lag + k: with a maximum lag of 10, entry 0 is lag -10 and entry 10 is lag
    // 0.
    for (int k = -lag; k <= lag; ++k)
        m_corr->m_data[lag + k] = correlation(array1, index1, array2, index2 + k, m_window);
    scan_peaks();
    return m_maxCorr;
}

// Finds the largest correlation first and, if it passes the threshold, the local peak closest to
// lag zero. The nearest peak is preferred to the highest, which keeps the pick from jumping to a
// neighbouring cycle of the wavelet.
void Image_Gather_Tools::scan_peaks()
{
    const int lag = m_maxLag;
    const double* c = m_corr->m_data;
    m_maxCorr = 0;
    m_maxIndex = 0;
    m_bestShift = -1000;
    m_bestCorr = 0;
    m_peakFound = false;
    for (int k = -lag; k <= lag; ++k)
        if (c[lag + k] > m_maxCorr) {
            m_maxCorr = c[lag + k];
            // This is a position in the correlation array, not a lag; m_bestShift holds the lag.
            m_maxIndex = lag + k;
        }
    m_aboveThreshold = m_maxCorr > 0.1;
    if (!m_aboveThreshold)
        return;
    // The two end lags are left out because a peak test needs a neighbour on both sides.
    for (int j = -(lag - 1); j <= lag - 1; ++j) {
        const double cm1 = c[lag + j - 1];
        const double c0 = c[lag + j];
        const double cp1 = c[lag + j + 1];
        // Equality is allowed on one side only, so a flat pair still counts as a peak while three
        // equal values do not. This also makes the curvature b below strictly negative, so the
        // division is defined.
        const bool peak = (c0 > cm1 && c0 >= cp1) || (c0 == cm1 && c0 > cp1);
        if (m_verbose)
            imaging_print("compute_cross_correlation_array ", " s ", j, " cm1 ", cm1, " c0 ", c0, " cp1 ", cp1,
                          " is_peak ", peak);
        if (!peak || c0 <= 0.1)
            continue;
        m_peakFound = true;
        // A parabola through the three values places the peak between samples. For 0.6, 0.9, 0.8
        // at lag 2: a = 0.1, b = -0.2 and d = 0.25, so the shift is 2.25 and the peak value
        // 0.9125.
        const double a = (cp1 - cm1) / 2;
        const double b = (cp1 + cm1) / 2 - c0;
        const double d = -a / (2 * b);
        // The starting shift of -1000 lets the first peak win; of two peaks equally far from zero
        // the lower lag stays.
        if (std::abs(j + d) < std::abs(m_bestShift)) {
            m_bestShift = j + d;
            // The parabola can rise above its samples, so the value is capped at the highest
            // possible correlation.
            m_bestCorr = std::min(1.0, c0 + a * d + b * d * d);
        }
    }
}

// ---- neighbours ---------------------------------------------------------------------------------

size_t Image_Gather_Tools::populate_nearby_list(const std::shared_ptr<IGT_Trace>& trace, double radius)
{
    // The list is shared scratch: each call replaces the neighbours that the compute_nearby
    // methods read.
    m_nearby.clear();
    if (!trace || trace->m_rejected)
        return 0;
    for (const auto& t : m_traces) {
        if (!t->m_usable)
            continue;
        const double d = trace->distance(t);
        // The lower bound leaves out the trace itself, whose distance to itself is 0.00001, and
        // any other trace at the same angle and azimuth.
        if (d > 0.01 && d <= radius)
            m_nearby.push_back(t);
    }
    return m_nearby.size();
}

// Widens the radius one degree at a time and stops at the first that gives enough neighbours, so
// the list stays as local as possible. At radius 29 it gives up and returns the smaller count,
// with that list still in place; callers compare the count.
int Image_Gather_Tools::populate_nearby_list_min_size(const std::shared_ptr<IGT_Trace>& trace, int minimum)
{
    size_t n = 0;
    for (int r = 1; r <= 29; ++r) {
        n = populate_nearby_list(trace, r);
        if (static_cast<int>(n) >= minimum)
            break;
    }
    return static_cast<int>(n);
}

// Summarizes the current neighbour list as a stack, a mean shift and a mean correlation. With an
// empty list the stack is renewed but the earlier shift and correlation remain, so the result has
// to be checked.
bool Image_Gather_Tools::compute_nearby_statistics()
{
    m_nearbyStack = Array_Float_1D::instance(static_cast<uint64_t>(std::max(1, m_samplesPerTrace)));
    m_nearbyStack->confirm_length(static_cast<uint64_t>(std::max(1, m_samplesPerTrace)));
    if (m_nearby.empty())
        return false;
    double c2s = 0;
    double c2 = 0;
    double sumC = 0;
    for (const auto& t : m_nearby) {
        const double c = t->m_correlation;
        const auto& samples = *t->m_trace->m_samples;
        const uint64_t n = std::min(samples.m_length, m_nearbyStack->m_length);
        // Samples are scaled by the neighbour's correlation, so traces that matched poorly add
        // less to the stack.
        for (uint64_t k = 0; k < n; ++k)
            m_nearbyStack->m_data[k] += static_cast<float>(samples.m_data[k] * c);
        // Squared correlation weights the mean shift: shifts 2 and 4 with correlations 1 and 0.5
        // give (2 + 1) / 1.25 = 2.4.
        c2s += c * c * t->m_shift;
        c2 += c * c;
        sumC += c;
    }
    m_nearbyShift = c2s / (1e-10 + c2);
    m_nearbyCorrelation = sumC / static_cast<double>(m_nearby.size());
    return true;
}

// Gives a trace the weighted mean of the shifts its neighbours suggest. A true result means shift,
// correlation and value are set and the position lies inside the trace; the pick is still to be
// placed by place_pick.
bool Image_Gather_Tools::compute_nearby_cross_correlations(const std::shared_ptr<IGT_Trace>& trace, int index)
{
    if (m_nearby.empty()) {
        trace->m_rejected = true;
        return false;
    }
    double n = 1e-10;
    double sumC = 0;
    double sumW = 1e-10;
    double sumWS = 0;
    for (const auto& t : m_nearby) {
        // Both windows sit at the neighbour's event: a neighbour shift of 3.4 centres them at
        // index + 3, and a lag of 0.3 found there suggests a shift of 3.7.
        const int si = static_cast<int>(t->m_shift + 0.5);
        compute_cross_correlation_array(t->m_trace->m_samples, index + si, trace->m_trace->m_samples, index + si);
        if (!m_peakFound)
            continue;
        const double c = m_bestCorr;
        // Close and well-correlated neighbours dominate. The added 0.1 limits the weight of a very
        // near one: correlation 0.8 gives 0.58 at distance 1 and 0.13 at distance 5.
        const double w = c * c / (trace->distance(t) + 0.1);
        n += 1;
        sumC += c;
        sumW += w;
        // The lag measures T against t's event, so T's shift is t's own shift plus the lag; its
        // rounded shift only places the window (adding the lag to that would carry the rounding).
        sumWS += (t->m_shift + m_bestShift) * w;
    }
    // At least two neighbours must have given a peak: n is about 1 after one and 2 after two.
    if (n < 1.5) {
        trace->m_rejected = true;
        return false;
    }
    trace->m_shift = sumWS / sumW;
    trace->m_correlation = sumC / n;
    trace->m_shiftIndex = index + trace->m_shift;
    bool inside = false;
    trace->m_valueAtShift = trace->m_trace->m_samples->get(trace->m_shiftIndex, inside);
    // A position outside the trace returns false without rejecting the trace, so a later pass, if
    // there is one, tries it again.
    return inside;
}

// Finds the shift against the neighbours' weighted stack instead of trace by trace. It reads
// m_nearbyStack and m_nearbyShift, so compute_nearby_statistics must have run for the same
// neighbour list.
void Image_Gather_Tools::compute_nearby_shifts(const std::shared_ptr<IGT_Trace>& trace, int index)
{
    const int s0 = static_cast<int>(m_nearbyShift + 0.5);
    compute_cross_correlation_array(m_nearbyStack, index + s0, trace->m_trace->m_samples, index + s0);
    if (!m_peakFound) {
        trace->m_rejected = true;
        return;
    }
    // The whole-sample start s0 is added back because the lag was measured from there.
    trace->m_shift = s0 + m_bestShift;
    trace->m_correlation = std::min(1.0, m_bestCorr);
}

// ---- analysis at one depth ----------------------------------------------------------------------

bool Image_Gather_Tools::place_pick(const std::shared_ptr<IGT_Trace>& t, int index, int pickMode)
{
    // Turns a shift into a depth. With index 200, shift 2.4, interval 5 and start 0 the pick lies
    // at 202.4 * 5 = 1012. Mode 1 first moves the position to the nearest peak of the trace and
    // adjusts the shift to agree; when no peak is found, shift and depth are left as they were.
    double position = index + t->m_shift;
    if (pickMode == 1) {
        const float peak = Picker::getNearestPeak(t->m_trace->m_samples, static_cast<float>(position), true);
        // The search's no-value result means the trace has no peak near the shift: no pick.
        if (peak == -9999.0f)
            return false;
        position = peak;
        t->m_shift = position - index;
    }
    t->m_pickDepth = position * t->m_sampleInterval + t->m_time0;
    return true;
}

bool Image_Gather_Tools::compute_best_shifts(bool verbose, double minAngle, double maxAngle, int index, int window,
                                             int maxLag, int pickMode, double)
{
    // Without a prepared gather the call ends before any list or header is changed.
    if (!m_prepared) {
        Errors::printLine("Image_Gather_Tools::compute_best_shifts (m_gather_valid == false)");
        return false;
    }
    for (const char* name : {"BestShift", "BestCorr", "ShiftIndexInArray", "ValueAtShift", "Usability"})
        entry_list(name)->m_entries.clear();
    // A lag of at least 1 gives scan_peaks the three values it needs for one peak test; the upper
    // bounds limit the cost of a depth.
    m_maxLag = std::clamp(maxLag, 1, 51);
    m_window = std::clamp(window, 1, 101);
    m_minAngle = minAngle;
    m_maxAngle = maxAngle;
    if (!m_gather) {
        Errors::printLine("Image_Gather_Tools::compute_best_shifts (m_gather.get() == nullptr)");
        return false;
    }
    if (m_gather->traceCount() < 2) {
        Errors::printLine("Image_Gather_Tools::compute_best_shifts traceCount");
        return false;
    }

    GatherDictionary& dictionary = *m_gather->m_dictionary;
    const int32_t slotPick = dictionary.index("Trace", kPick, DataType::Float64);
    const int32_t slotCorr = dictionary.index("Trace", kCorr, DataType::Float64);
    const int32_t slotUtility = dictionary.index("Trace", kUtility, DataType::Float64);
    const int32_t slotValid = dictionary.index("Trace", kValid, DataType::Int64);
    const int32_t slotIgnore = dictionary.index("Trace", kIgnore, DataType::Int64);
    dictionary.index("Trace", kParabola, DataType::Float64);
    // Headers and run state are reset for every trace, so after a failed search no pick of an
    // earlier depth remains.
    for (const auto& t : m_traces) {
        t->m_trace->putHeader_Double(slotPick, 0);
        t->m_trace->putHeader_Double(slotCorr, 0);
        t->m_trace->putHeader_Double(slotUtility, 0.001);
        t->m_trace->putHeader_Int64(slotValid, 0);
        t->m_trace->putHeader_Int64(slotIgnore, 0);
        t->clearRun();
    }
    ElapsedTimer timer;

    // Pilot search: the angle range widens by one degree a side until more than 9 traces peak.
    const double centre = (minAngle + maxAngle) / 2;
    const double half = (maxAngle - minAngle) / 2;
    int smallest = INT_MAX;
    int last = -1;
    bool found = false;
    for (int k = 1; k <= 11 && !found; ++k) {
        // For angles 10 to 20 the first round stacks 10 to 20, the third 8 to 22 and the eleventh
        // and last 0 to 30.
        const double low = centre - (half + k - 1);
        const double high = centre + (half + k - 1);
        // Every round starts afresh, since a wider range gives another pilot stack and the earlier
        // shifts were measured against the old one.
        for (const auto& t : m_traces) {
            t->clearRun();
            t->m_pickDepth = NoPick;
        }
        m_peakCount = 0;
        m_pilot = m_gather->stack_simple("Trace", "Angle", low, high);
        if (m_pilot->m_length != static_cast<uint64_t>(m_samplesPerTrace)) {
            imaging_print("Image_Gather_Tools::compute_best_shifts ", "   ", m_pilot->m_length, "   ",
                          m_samplesPerTrace);
            Errors::handle("bad lengths", __LINE__, kSource);
            return false;
        }
        if (verbose)
            imaging_print("Image_Gather_Tools::compute_best_shifts ", " min_angle ", low, " max_angle ", high, " min ",
                          m_pilot->min(), " max ", m_pilot->max());
        last = -1;
        bool firstInRange = true;
        for (const auto& t : m_traces) {
            if (t->m_angle < low || t->m_angle > high)
                continue;
            // Correlation details are printed for the first trace in range only, and the flag is
            // cleared again right after the call.
            m_verbose = verbose && firstInRange;
            firstInRange = false;
            compute_cross_correlation_array(m_pilot, index, t->m_trace->m_samples, index);
            m_verbose = false;
            t->m_usable = m_peakFound;
            if (!m_peakFound)
                continue;
            t->m_shift = m_bestShift;
            t->m_correlation = m_bestCorr;
            if (!place_pick(t, index, pickMode)) {
                // The trace is unusable but not rejected, which leaves it open to the spreading
                // step.
                t->m_usable = false;
                t->m_shift = 0;
                t->m_correlation = 0;
                continue;
            }
            ++m_peakCount;
            smallest = std::min(smallest, t->m_index);
            last = t->m_index;
        }
        found = m_peakCount > 9;
    }
    // Too few peaks at the widest range end the run with the headers at their reset values and the
    // result lists empty.
    if (!found)
        return false;
    if (verbose)
        timer.milli("Image_Gather_Tools::compute_best_shifts step 1");

    // Spreading: traces outside the pilot's reach take their shift from usable neighbours.
    const int count = static_cast<int>(m_traces.size());
    int required = 12;
    // The first pass asks for 12 neighbours and each further one for one less, so the fifth asks
    // for 8. Well-supported traces are thus settled first and can then support the others.
    for (int pass = 0; pass < 5; ++pass) {
        bool leftOver = false;
        auto handle = [&](int i) {
            // Usable and rejected traces are final; the rest are tried again in each pass.
            const auto& t = m_traces[static_cast<size_t>(i)];
            if (t->m_usable || t->m_rejected)
                return;
            if (populate_nearby_list_min_size(t, required) < required) {
                leftOver = true;
                return;
            }
            compute_nearby_statistics();
            if (!compute_nearby_cross_correlations(t, index))
                return;
            // From here on the trace counts as a neighbour for the next one handled in the same
            // pass.
            t->m_usable = place_pick(t, index, pickMode);
        };
        // Working away from the pilot range in both directions lets picks grow outward, each new
        // trace leaning on those just settled at nearby angles.
        for (int i = smallest - 1; i >= 0; --i)
            handle(i);
        for (int i = last + 1; i < count; ++i)
            handle(i);
        // If no trace lacked neighbours, lowering the requirement would change nothing.
        if (!leftOver)
            break;
        required = std::max(3, required - 1);
    }
    if (verbose)
        timer.milli("Image_Gather_Tools::compute_best_shifts total time");

    for (const auto& t : m_traces) {
        t->m_trace->putHeader_Int64(slotValid, t->m_usable ? 1 : 0);
        t->m_trace->putHeader_Int64(slotIgnore, t->m_rejected ? 1 : 0);
        if (!t->m_usable || t->m_rejected)
            continue;
        t->m_trace->putHeader_Double(slotPick, t->m_pickDepth);
        t->m_trace->putHeader_Double(slotCorr, t->m_correlation);
        // Taken again from the final shift, because place_pick may have moved it to a peak after
        // the neighbour step stored its position.
        t->m_shiftIndex = std::max(0.0, index + t->m_shift);
        t->m_valueAtShift = sampleAt(*t->m_trace->m_samples, t->m_shiftIndex, false);
        entry_list("BestShift")->add(t->m_angle, t->m_azimuth, t->m_shift);
        entry_list("BestCorr")->add(t->m_angle, t->m_azimuth, t->m_correlation);
        entry_list("ShiftIndexInArray")->add(t->m_angle, t->m_azimuth, t->m_shiftIndex);
        entry_list("ValueAtShift")->add(t->m_angle, t->m_azimuth, t->m_valueAtShift);
    }
    // The fit comes last because it reads the final pick depths and correlations.
    compute_parabolic_fit(0);
    return true;
}

// Fits pick depth as a straight line in the squared angle, which is a parabola in angle, then
// rates each trace by its distance from the curve. It overwrites m_parabola, m_residual and
// m_fitWeight, which compute_statistics and Gather_VTI::test_residual use.
void Image_Gather_Tools::compute_parabolic_fit(double)
{
    if (!m_gather)
        return;
    const int32_t slot = m_gather->m_dictionary->index("Trace", kParabola, DataType::Float64);
    m_fit->m_entries.clear();
    // Unpicked traces enter with zero depth and zero correlation, so the fit has one entry per
    // record in the same order.
    for (const auto& t : m_traces) {
        const bool picked = t->m_usable && !t->m_rejected;
        m_fit->m_entries.push_back(std::make_shared<LinearFitEntry>(t->m_angle * t->m_angle,
                                                                    picked ? t->m_pickDepth : 0.0,
                                                                    picked ? t->m_correlation : 0.0));
    }
    m_fit->compute_iterate(7);
    double sum = 0;
    for (const auto& t : m_traces) {
        // With slope 0.05 and intercept 1000 a trace at angle 20 is predicted at 400 * 0.05 + 1000
        // = 1020. Unpicked traces get a prediction too.
        t->m_parabola = t->m_angle * t->m_angle * m_fit->m_slope + m_fit->m_intercept;
        t->m_trace->putHeader_Double(slot, t->m_parabola);
        t->m_residual = std::abs(t->m_pickDepth - t->m_parabola);
        sum += t->m_residual;
    }
    // A zero mean residual (all picks on the parabola) would divide by zero.
    const double r = std::max(1e-10, sum / (1e-10 + static_cast<double>(m_traces.size())) / 2);
    for (const auto& t : m_traces) {
        // r is half the mean residual: a trace on the curve has weight 1, one with residual r has
        // 0.5 and one at the mean residual has 0.2.
        const double q = t->m_residual / r;
        t->m_fitWeight = 1 / (q * q + 1);
    }
}

// Rates the picks of the latest compute_best_shifts, whose values, correlations and fit weights it
// reads. The inversion weight measures a trace's own strength, the usability how well its
// neighbours agree with it.
void Image_Gather_Tools::compute_statistics(double radius, int minimum, double)
{
    m_usableCount = 0;
    double a = 0;
    double c = 1e-10;
    for (const auto& t : m_traces) {
        t->m_inversionWeight = 1.0;
        if (t->m_usable && !t->m_rejected) {
            a += std::abs(t->m_valueAtShift) * t->m_correlation;
            c += t->m_correlation;
        }
    }
    // Mean amplitude weighted by correlation; the lower bound keeps the division below defined
    // when the picked values are zero.
    const double meanAmplitude = std::max(1e-10, a / c);
    for (const auto& t : m_traces)
        t->m_inversionWeight = std::abs(t->m_valueAtShift) / meanAmplitude * t->m_correlation * t->m_fitWeight;

    entry_list("Usability")->m_entries.clear();
    entry_list("InversionWeight")->m_entries.clear();
    if (!m_gather)
        return;
    const int32_t slot = m_gather->m_dictionary->index("Trace", kUtility, DataType::Float64);
    for (const auto& t : m_traces) {
        t->m_usability = 0;
        t->m_usabilityComputed = false;
        t->m_trace->putHeader_Double(slot, 0);
        if (!t->m_usable || t->m_rejected)
            continue;
        const size_t n = populate_nearby_list(t, radius);
        // A pick with too few neighbours keeps usability 0 and stays out of both lists, though it
        // is still a valid pick.
        if (n == 0 || static_cast<int>(n) < minimum)
            continue;
        int same = 0;
        double s = 0;
        for (const auto& other : m_nearby) {
            // A positive product means both values have the same sign, so the neighbour sees the
            // event with the same polarity.
            if (other->m_valueAtShift * t->m_valueAtShift > 0)
                ++same;
            s += other->m_correlation * other->m_correlation;
        }
        const double nn = static_cast<double>(n);
        // Sign agreement is scaled from 0 at one half to 1 at full agreement, then multiplied by
        // the mean squared correlation. With 7 of 8 neighbours agreeing and a mean square of 0.64
        // it is 0.75 * 0.64 = 0.48; half or fewer agreeing gives 0.01.
        t->m_usability = std::max(0.01, std::max(0.01, 2 * (same / nn - 0.5)) * s / nn);
        t->m_usabilityComputed = true;
        ++m_usableCount;
        t->m_trace->putHeader_Double(slot, t->m_usability);
        entry_list("Usability")->add(t->m_angle, t->m_azimuth, t->m_usability);
        entry_list("InversionWeight")->add(t->m_angle, t->m_azimuth, t->m_inversionWeight);
    }
}

// ---- many depths --------------------------------------------------------------------------------

bool Image_Gather_Tools::compute_shift_arrays(std::vector<int>& indices, double minAngle, double maxAngle, int window,
                                              int maxLag, int pickMode, double reserved)
{
    // Zero rows make shift_array return null, so after a refused call no old array is taken for a
    // new result.
    m_rows = 0;
    if (!m_prepared) {
        Errors::printLine("Image_Gather_Tools::compute_shift_arrays (m_gather_valid == false)");
        return false;
    }
    // The row count must be set before shift_array is called, because it sizes the arrays by it.
    m_rows = static_cast<int32_t>(indices.size());
    if (m_rows == 0)
        return false;
    static const char* const names[] = {"Pick", "Shift", "Correlation", "Valid", "ValueAtShift", "Usability", "Usable"};
    std::shared_ptr<Array_Float_2D> arrays[7];
    for (int a = 0; a < 7; ++a) {
        arrays[a] = shift_array(names[a]);
        arrays[a]->clear(0.0f);
    }
    // The names bind by position, so their order must match the names array above.
    auto& [pick, shift, corr, valid, value, usability, usable] = arrays;
    m_rowValid = Array_Bool_1D::instance(static_cast<uint64_t>(m_rows));
    m_rowIndex = Array_I32_1D::instance(static_cast<uint64_t>(m_rows));
    for (int32_t i = 0; i < m_rows; ++i) {
        const int index = indices[static_cast<size_t>(i)];
        m_rowIndex->put(i, index);
        m_rowValid->put(i, false);
        // A depth without a pilot keeps its zero row and its false flag, and the remaining depths
        // still run.
        if (!compute_best_shifts(false, minAngle, maxAngle, index, window, maxLag, pickMode, reserved))
            continue;
        // Statistics are taken and copied before the next depth overwrites the records. Afterwards
        // the trace headers hold the last depth only.
        compute_statistics(12.0, 8, reserved);
        bool any = false;
        for (const auto& t : m_traces) {
            const int32_t c = t->m_index;
            valid->m_data[i][c] = 0;
            if (!t->m_usable || t->m_rejected)
                continue;
            any = true;
            valid->m_data[i][c] = 1.0f;
            pick->m_data[i][c] = static_cast<float>(t->m_pickDepth);
            shift->m_data[i][c] = static_cast<float>(t->m_shift);
            corr->m_data[i][c] = static_cast<float>(t->m_correlation);
            value->m_data[i][c] = static_cast<float>(t->m_valueAtShift);
            usability->m_data[i][c] = static_cast<float>(t->m_usability);
            // Valid marks a pick, Usable one that also had at least 8 neighbours within radius 12.
            if (t->m_usabilityComputed)
                usable->m_data[i][c] = 1.0f;
        }
        m_rowValid->put(i, any);
    }
    // True means the depths were processed, not that any gave picks; m_rowValid tells that for
    // each row.
    return true;
}

// Returns the named array, made on first request, or null while there is no prepared gather or no
// row. Rows are depths and columns are trace indices.
std::shared_ptr<Array_Float_2D> Image_Gather_Tools::shift_array(const std::string& name)
{
    if (!m_prepared || m_rows <= 0 || !m_gather)
        return nullptr;
    const int32_t columns = m_gather->traceCount();
    auto& array = m_shiftArrays[name];
    // An array with rows to spare is reused, so m_length1 may exceed m_rows: after 40 depths a run
    // of 25 keeps 40 rows, and readers must stop at m_rows.
    if (!array || array->m_length1 < m_rows || array->m_length2 != columns) {
        array = Array_Float_2D::instance(m_rows, columns);
        array->clear(0.0f);
    }
    return array;
}

// Creates an empty list for an unknown name, so the result is not null. Clearing empties the list
// but keeps the object, so a holder of the pointer sees the entries of the next run.
std::shared_ptr<IGT_Entry_List> Image_Gather_Tools::entry_list(const std::string& name)
{
    auto& list = m_lists[name];
    if (!list)
        list = std::make_shared<IGT_Entry_List>(name);
    return list;
}

// Collects the amplitude of each trace at one depth into the "Slice" list. A depth beyond a
// trace's end takes the end sample, so there is one entry per trace.
void Image_Gather_Tools::extract_slice_z(double depth)
{
    auto list = entry_list("Slice");
    list->m_entries.clear();
    if (!m_prepared)
        return;
    for (const auto& t : m_traces) {
        const double interval = t->m_sampleInterval != 0 ? t->m_sampleInterval : 1.0;
        // Depth 1012 with start 0 and interval 5 is position 202.4, read between samples 202 and
        // 203.
        list->add(t->m_angle, t->m_azimuth, sampleAt(*t->m_trace->m_samples, (depth - t->m_time0) / interval, true));
    }
}

// Correlates each trace with the stack of the whole gather at one index without searching for a
// lag, so the values show how flat the event is there.
void Image_Gather_Tools::corr_simple(int index, int window)
{
    auto list = entry_list("CorrSimple");
    list->m_entries.clear();
    if (!m_prepared)
        return;
    window = std::clamp(window, 3, 101);
    for (const auto& t : m_traces)
        list->add(t->m_angle, t->m_azimuth, correlation(m_stack, index, t->m_trace->m_samples, index, window));
}

void Image_Gather_Tools::entry_list_clear_all()
{
    for (auto& [name, list] : m_lists)
        list->m_entries.clear();
}

void Image_Gather_Tools::print_list_info(const std::string& name, std::vector<std::shared_ptr<IGT_Entry>>& entries)
{
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30, v0 = 1e30, v1 = -1e30;
    for (const auto& e : entries) {
        x0 = std::min(x0, e->m_x);
        x1 = std::max(x1, e->m_x);
        y0 = std::min(y0, e->m_y);
        y1 = std::max(y1, e->m_y);
        v0 = std::min(v0, e->m_value);
        v1 = std::max(v1, e->m_value);
    }
    // With no entries the starting bounds would print as huge negative extents, so they are set to
    // zero.
    if (entries.empty())
        x0 = x1 = y0 = y1 = v0 = v1 = 0;
    imaging_print("print_list_info ", "  ", name, "  ", entries.size(), " angle ", x1 - x0, " azimuth ", y1 - y0,
                  " value ", v1 - v0);
}

} // namespace Velmora
