// Time, re-sampling, statics, amplitude, mute, synthetic-data and coordinate operations of
// Tools_Gather.

#include "Gather/Tools_Gather.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Project/QuandorAppData.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <random>

namespace Velmora {

namespace {

const char* const kSource = "Gather/tools_gather";

// Refuses a velocity or interval that would divide by zero; one report per call.
bool positive(double value, const char* message, int line)
{
    // NaN fails this comparison too, so it is reported and refused like zero or a negative value.
    // The caller passes its own line number, which makes the report point at the operation that
    // refused the value.
    if (value > 0)
        return true;
    Errors::handle(message, line, kSource);
    return false;
}

// Per-call bookkeeping of traces skipped or zeroed, reported once when the call ends.
struct SkipReport {
    int badInterval = 0;
    int tooShort = 0;
    // Runs on every way out of the operation that owns the report, early returns included, so
    // callers only have to count. A hundred bad traces give one message, not a hundred.
    ~SkipReport()
    {
        if (badInterval > 0)
            Errors::handle("trace sample interval <= 0", __LINE__, kSource);
        if (tooShort > 0)
            Errors::handle("len < 4", __LINE__, kSource);
    }
};

// The trace pointer must not be null, but its sample array may be. Such a trace counts as having
// no samples, so callers can test one number before they touch m_samples.
uint64_t sampleCount(const std::shared_ptr<Trace>& t)
{
    return t->m_samples ? t->m_samples->m_length : 0;
}

// Fills output from the interpolator prepared on the trace's samples, or with zeros when the
// trace is too short to interpolate (the interpolator would report it once per trace).
void resampleInto(ArrayInterpolator1D& interpolator, const std::shared_ptr<Trace>& t, float inputTime0,
                  const std::shared_ptr<Array_Float_1D>& output, float outputTime0, float step, SkipReport& skips)
{
    if (sampleCount(t) < 4) {
        ++skips.tooShort;
        output->clear(0.0f);
        return;
    }
    // Output sample k is taken at outputTime0 + k * step on the input's time axis. With the input
    // starting at 10, the output at 0 and both steps 2, output sample 5 falls on input sample 0.
    interpolator.prepareInput(t->m_samples, inputTime0, t->m_sampleInterval);
    interpolator.interpolate(output, outputTime0, step);
}

// Calls fn with index and trace, in index order. The count is read once, so fn must not add or
// remove traces. A return inside fn ends the work on that trace only, which is how the operations
// below skip one.
template <typename Fn>
void eachTrace(Gather& gather, Fn fn)
{
    const int count = gather.traceCount();
    for (int n = 0; n < count; ++n)
        fn(n, gather.getTrace(n, false));
}

} // namespace

// ---- time bookkeeping -------------------------------------------------------------------------

void Tools_Gather::clearTimeShifts(std::shared_ptr<Gather> gather, float time0)
{
    if (!gather)
        return;
    // Only the bookkeeping changes. A pending shift is dropped, not applied, so shiftTraces has to
    // run first if the shift must end up in the samples.
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        t->m_initialTime0 = time0;
        t->m_timeShift = 0;
    });
}

// Adds to the pending shift of each trace, so repeated calls accumulate: 10 and then -4 leave 6
// more than before. The samples move only when shiftTraces resamples them.
void Tools_Gather::applyTimeShift(std::shared_ptr<Gather> gather, float ms)
{
    if (!gather)
        return;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) { t->shiftTime0(ms); });
}

void Tools_Gather::applyTimeShift(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                                  double factor)
{
    if (!gather || !gather->m_dictionary->exists(table, column))
        return;
    const int32_t slot = gather->m_dictionary->index(table, column, DataType::Float64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const double h = t->getHeader_Double(slot);
        // -9999 is the no-value marker in headers, so a trace without a value keeps its time; NaN
        // fails the test as well. With factor 1000 a header of 0.012 gives a shift of 12.
        if (h > -9999)
            t->shiftTime0(static_cast<float>(h * factor));
    });
}

// Moves each trace earlier by offset / velocity, with 1000 turning seconds into milliseconds:
// offset 1000 at velocity 2000 adds -500. The shift stays pending until shiftTraces is called.
void Tools_Gather::applyLMO(std::shared_ptr<Gather> gather, double velocity)
{
    if (!gather || !gather->m_dictionary->exists("Trace", "Offset"))
        return;
    // Zero and negative velocities are used as 0.5 instead of being refused, so they can neither
    // divide by zero nor turn the shift round.
    const double v = std::max(velocity, 0.5);
    const int32_t slot = gather->m_dictionary->index("Trace", "Offset", DataType::Float64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const double x = t->getHeader_Double(slot);
        // Negative offsets are left alone, the -9999 marker among them, which would otherwise push
        // the trace to a later time.
        if (x > 0)
            t->shiftTime0(static_cast<float>(-(x * 1000.0 / v)));
    });
}

// Takes the same offset * 1000 / velocity term off a pick header that applyLMO takes off the trace
// time. A pick of 1200 at offset 1000 and velocity 2000 becomes 700. Samples and pending shifts do
// not change.
void Tools_Gather::lmo_shiftPicks(std::shared_ptr<Gather> gather, double velocity, const std::string& pickColumn)
{
    if (!gather || !positive(velocity, "velocity <= 0", __LINE__))
        return;
    const int32_t offset = gather->m_dictionary->index("Trace", "Offset", DataType::Float64);
    const int32_t pick = gather->m_dictionary->index("Trace", pickColumn, DataType::Float64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        t->putHeader_Double(pick, t->getHeader_Double(pick) - t->getHeader_Double(offset) * 1000.0 / velocity);
    });
}

// Works on the pick header alone; a negative ms moves the picks earlier.
void Tools_Gather::pick_add_time(std::shared_ptr<Gather> gather, double ms, const std::string& pickColumn)
{
    if (!gather)
        return;
    const int32_t pick = gather->m_dictionary->index("Trace", pickColumn, DataType::Float64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) { t->putHeader_Double(pick, t->getHeader_Double(pick) + ms); });
}

// ---- re-sampling and statics ------------------------------------------------------------------

Tools_Gather::ShiftScratch::ShiftScratch() = default;

Tools_Gather::ShiftScratch::~ShiftScratch() = default;

// Turns pending shifts into moved samples. The scratch of this form lives for one call; a caller
// with many gathers can hold a ShiftScratch and use the overload, which then reuses the
// interpolator and the output array.
void Tools_Gather::shiftTraces(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return;
    ShiftScratch scratch;
    shiftTraces(gather, scratch);
}

// Interpolates each trace from its current time zero onto a grid that starts at m_initialTime0,
// keeping length and interval. With interval 2 and a pending shift of 10, the old sample 0 ends up
// at sample 5.
void Tools_Gather::shiftTraces(const std::shared_ptr<Gather>& gather, ShiftScratch& scratch)
{
    if (!gather)
        return;
    if (!scratch.interpolator)
        scratch.interpolator = std::make_unique<CubicArrayInterpolator1D>();
    // Every preparation starts afresh, so the kept interpolator gives a new one's values.
    CubicArrayInterpolator1D& interpolator = *scratch.interpolator;
    SkipReport skips;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        // The negated test also catches a NaN interval. A trace skipped here keeps both its
        // samples and its pending shift.
        if (!(t->m_sampleInterval > 0)) {
            ++skips.badInterval;
            return;
        }
        const uint64_t n = sampleCount(t);
        if (n == 0)
            return;
        // Successive traces of equal length share one array; a new one is allocated only when the
        // length changes.
        if (!scratch.output || scratch.output->m_length != n)
            scratch.output = Array_Float_1D::instance(n);
        resampleInto(interpolator, t, t->getCurrentTime0(), scratch.output, t->m_initialTime0, t->m_sampleInterval,
                     skips);
        // The trace takes a copy: the output array stays the scratch's.
        t->insertArray(scratch.output);
        // The shift is now in the samples. Left set, it would be applied a second time by the next
        // call.
        t->m_timeShift = 0;
    });
}

// Changes the sample interval while the first sample keeps its time, so a pending shift stays
// pending.
void Tools_Gather::resample(std::shared_ptr<Gather> gather, float interval)
{
    if (!gather || !positive(interval, "interval <= 0", __LINE__))
        return;
    LinearArrayInterpolator1D interpolator;
    SkipReport skips;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const uint64_t n = sampleCount(t);
        // Traces of one or two samples keep their values and interval. One of three samples goes
        // on and comes out as zeros at the new interval, because resampleInto needs four.
        if (n <= 2)
            return;
        if (!(t->m_sampleInterval > 0)) {
            ++skips.badInterval;
            return;
        }
        const float r = interval / t->m_sampleInterval;
        // Intervals that agree to about a tenth of a percent count as equal. The trace is then
        // left wholly as it is, its stored interval included.
        if (r >= 0.999f && r < 1.001f)
            return;
        // The new length covers the old time span: 1000 samples going from interval 2 to 4 give r
        // = 2 and 500 samples. A fraction is dropped, so 1001 samples also give 500.
        const double length = std::trunc(static_cast<double>(static_cast<float>(n) / r));
        auto output = Array_Float_1D::instance(static_cast<uint64_t>(std::max(length, 0.0)));
        resampleInto(interpolator, t, t->getCurrentTime0(), output, t->getCurrentTime0(), interval, skips);
        // resampleInto reads the old interval from the trace, so the new one may be stored only
        // after it has run.
        t->m_sampleInterval = interval;
        t->insertArray(output);
    });
}

// Puts the traces on one common time grid. The first pass finds the time span of the gather and
// the second interpolates each trace onto it, so those with a usable interval end with equal
// length, start time and interval.
void Tools_Gather::resetTimes(std::shared_ptr<Gather> gather, bool zeroTime0, float interval)
{
    if (!gather || gather->traceCount() == 0 || !positive(interval, "interval <= 0", __LINE__))
        return;
    SkipReport skips;
    float tmin = 1e10f, tmax = -1e10f;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        if (!(t->m_sampleInterval > 0))
            return;
        tmin = std::min(tmin, t->getCurrentTime0());
        // The end is exclusive, one interval past the last sample. Traces covering 0 to 1000 and
        // 100 to 1200 give a span of 1200, which is 300 samples at an interval of 4.
        tmax = std::max(tmax, t->getCurrentTime0() + static_cast<float>(sampleCount(t)) * t->m_sampleInterval);
    });
    if (tmax < tmin) { // no trace with a usable interval
        eachTrace(*gather, [&](int, const std::shared_ptr<Trace>&) { ++skips.badInterval; });
        return;
    }
    const double length = std::trunc(static_cast<double>((tmax - tmin) / interval));
    auto output = Array_Float_1D::instance(static_cast<uint64_t>(std::max(length, 0.0)));
    CubicArrayInterpolator1D interpolator;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        if (!(t->m_sampleInterval > 0)) {
            ++skips.badInterval;
            return;
        }
        // One output array serves the whole gather, since insertArray copies from it. The trace's
        // old interval and start time must still be in place here and are replaced just below.
        resampleInto(interpolator, t, t->getCurrentTime0(), output, tmin, interval, skips);
        t->insertArray(output);
        t->m_sampleInterval = interval;
        // With zeroTime0 the common grid is relabelled to start at 0. The traces stay aligned with
        // each other, but tmin is no longer recorded in them.
        t->m_initialTime0 = zeroTime0 ? 0.0f : tmin;
        t->m_timeShift = 0;
    });
}

// Derives a time shift for each trace from its shot and station elevations relative to a datum. A
// gather of one trace, or one lacking either elevation column, is left unchanged without a report.
void Tools_Gather::elevation_statics(std::shared_ptr<Gather> gather, double velocity, bool meanDatum)
{
    if (!gather || gather->traceCount() <= 1 || !gather->m_dictionary->exists("Shot", "Elevation") ||
        !gather->m_dictionary->exists("Station", "Elevation"))
        return;
    if (!positive(velocity, "velocity <= 0", __LINE__))
        return;
    const int32_t shotSlot = gather->m_dictionary->index("Shot", "Elevation", DataType::Float64);
    const int32_t stationSlot = gather->m_dictionary->index("Station", "Elevation", DataType::Float64);
    double datum = 0;
    if (meanDatum) {
        double sum = 0;
        eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
            sum += t->getHeader_Double(shotSlot) + t->getHeader_Double(stationSlot);
        });
        // The mean elevation over shots and stations, each counted once per trace. With this datum
        // the shifts of the gather add up to zero, apart from rounding.
        datum = sum * 0.5 / gather->traceCount();
    }
    CubicArrayInterpolator1D interpolator;
    auto output = Array_Float_1D::instance(10);
    SkipReport skips;
    eachTrace(*gather, [&](int j, const std::shared_ptr<Trace>& t) {
        const double sz = t->getHeader_Double(shotSlot) - datum;
        const double rz = t->getHeader_Double(stationSlot) - datum;
        // Both elevations contribute travel time. Datum 0, shot 110, station 90 and velocity 2000
        // give 200 * 1000 / 2000 = 100.
        const double shift = (sz + rz) * 1000.0 / velocity;
        // Progress output for every tenth trace, placed before the skips so that it also shows
        // traces that are not resampled.
        if (j % 10 == 0)
            std::cout << "Tools_Gather::elevation_statics " << " n " << j << " sz " << sz << " rz " << rz << " shift "
                      << shift << std::endl;
        if (!(t->m_sampleInterval > 0)) {
            ++skips.badInterval;
            return;
        }
        const uint64_t n = sampleCount(t);
        if (n == 0)
            return;
        if (output->m_length != n)
            output = Array_Float_1D::instance(n);
        resampleInto(interpolator, t, static_cast<float>(shift), output, 0.0f, t->m_sampleInterval, skips);
        t->insertArray(output);
        t->m_timeShift = 0;
    });
}

// ---- amplitude and mutes ----------------------------------------------------------------------

void Tools_Gather::rescale_amplitude(std::shared_ptr<Gather> gather, float target)
{
    if (!gather)
        return;
    // A small start value instead of zero keeps the division below defined for a gather that is
    // silent or has no samples.
    float m = 1e-6f;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        if (!t->m_samples)
            return;
        t->m_samples->computeMinMax();
        m = std::max({m, t->m_samples->m_max, -t->m_samples->m_min});
    });
    // One factor for the whole gather keeps the amplitude ratios between its traces. Extremes of
    // -4 and 2 with target 1 give a factor of 0.25.
    const float factor = target / m;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        if (t->m_samples)
            t->m_samples->multiply(factor);
    });
}

void Tools_Gather::three_point_filter(std::shared_ptr<Gather> gather, int passes)
{
    if (!gather)
        return;
    Gather_Iterator it(gather);
    // Each pass filters the result of the one before it. Zero or negative passes leave the gather
    // as it was.
    while (it.next())
        for (int p = 0; p < passes && it.m_trace->m_samples; ++p)
            it.m_trace->m_samples->filter_threepoint();
}

void Tools_Gather::flagDeadTraces(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        if (!t->m_samples)
            return;
        // The stored minimum and maximum may be out of date after direct writes to the samples, so
        // they are computed before being tested. The flag is only ever set here; a trace with
        // signal keeps whatever flag it had.
        t->m_samples->computeMinMax();
        if (t->m_samples->m_min == 0.0f && t->m_samples->m_max == 0.0f)
            t->flag_put("DeadTrace", true);
    });
}

namespace {

// Zeroes samples [first, last] (clamped to the trace), given as doubles so that huge or
// negative indices need no conversion.
void zeroRange(const std::shared_ptr<Trace>& t, double first, double last)
{
    const double n = static_cast<double>(sampleCount(t));
    // With 100 samples, a range of -5 to 9 becomes 0 to 9. An empty trace gives last = -1 and
    // returns before m_samples is touched, and a NaN bound fails the comparison below.
    first = std::max(first, 0.0);
    last = std::min(last, n - 1);
    if (!(first <= last))
        return;
    std::fill(t->m_samples->data() + static_cast<uint64_t>(first), t->m_samples->data() + static_cast<uint64_t>(last) + 1,
              0.0f);
}

} // namespace

// Mutes one side of the line time = offset / velocity + timeAdd. Offset 1000, velocity 2000,
// timeAdd 100, time zero 0 and interval 4 give e = 600 / 4 = 150: above zeroes samples 0 to 149,
// otherwise 151 to the end. Sample 150 is kept either way.
void Tools_Gather::linear_velocity(std::shared_ptr<Gather> gather, double velocity, double timeAdd, bool above)
{
    if (!gather || !gather->m_dictionary->exists("Trace", "Offset"))
        return;
    if (!positive(velocity, "velocity <= 0", __LINE__))
        return;
    const int32_t slot = gather->m_dictionary->index("Trace", "Offset", DataType::Float64);
    SkipReport skips;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        if (sampleCount(t) < 1)
            return;
        if (!(t->m_sampleInterval > 0)) {
            ++skips.badInterval;
            return;
        }
        // The line's time is shot time: the trace's first sample lies at its time zero.
        const double e = std::trunc((t->getHeader_Double(slot) * 1000.0 / velocity + timeAdd - t->getCurrentTime0())
                                    / t->m_sampleInterval);
        // A NaN header or timeAdd gives no line to mute along, so the trace stays untouched.
        if (std::isnan(e))
            return;
        if (above)
            zeroRange(t, 0, e - 1);
        else
            zeroRange(t, e + 1, static_cast<double>(sampleCount(t)));
    });
}

// Keeps the samples between two lines through the origin and zeroes the rest. Offset 1000 with
// velocities 1000 and 2000 and interval 4 gives first = 125 and last = 250, both of which are
// kept.
void Tools_Gather::linear_velocity_window(std::shared_ptr<Gather> gather, double velocity1, double velocity2)
{
    if (!gather || !gather->m_dictionary->exists("Trace", "Offset"))
        return;
    // Testing the smaller velocity refuses the call if either one would divide by zero or be
    // negative.
    if (!positive(std::min(velocity1, velocity2), "velocity <= 0", __LINE__))
        return;
    SkipReport skips;
    Gather_Iterator it(gather);
    while (it.next()) {
        const auto& t = it.m_trace;
        const double n = static_cast<double>(sampleCount(t));
        if (n < 1)
            continue;
        if (!(t->m_sampleInterval > 0)) {
            ++skips.badInterval;
            continue;
        }
        const double x = it.m_offset;
        const double first = std::trunc(1000.0 * x / velocity2 / t->m_sampleInterval);
        const double last = std::trunc(1000.0 * x / velocity1 / t->m_sampleInterval);
        // The window is empty, for example when velocity1 is well above velocity2 at a positive
        // offset. Nothing lies between the lines, so the whole trace is cleared.
        if (!(first <= last)) {
            t->m_samples->clear(0.0f);
            continue;
        }
        zeroRange(t, 0, first - 1);
        zeroRange(t, last + 1, n);
    }
}

// ---- synthetic data ---------------------------------------------------------------------------

void Tools_Gather::synthetic_clear_data(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return;
    Gather_Iterator it(gather);
    while (it.next())
        if (it.m_trace->m_samples)
            it.m_trace->m_samples->clear(0.0f);
}

// Adds a Ricker wavelet centred on the time offset / velocity + timeAdd. It is added to the
// samples already there, so several calls build up several events; synthetic_clear_data gives a
// silent start.
void Tools_Gather::synthetic_add_linear(std::shared_ptr<Gather> gather, double velocity, double timeAdd,
                                        double amplitude, double frequency)
{
    if (!gather || !positive(velocity, "velocity <= 0", __LINE__))
        return;
    const int32_t slot = gather->m_dictionary->index("Trace", "Offset", DataType::Float64);
    // 3.1415 squared, as this wavelet has always been computed.
    const double piSquared = 9.86902225;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const uint64_t n = sampleCount(t);
        if (n == 0)
            return;
        const double eventTime = t->getHeader_Double(slot) * 1000.0 / velocity + timeAdd;
        float* s = t->m_samples->data();
        for (uint64_t i = 0; i < n; ++i) {
            const float sampleTime = static_cast<float>(i) * t->m_sampleInterval;
            // Seconds, to match a frequency in hertz.
            const double tau = (eventTime - sampleTime) * 0.001;
            const double h = piSquared * frequency * frequency * tau * tau;
            // At tau = 0 the wavelet has its full amplitude, and it crosses zero where h = 0.5.
            // For frequency 25 that is about 9 ms on either side of the centre.
            s[i] += static_cast<float>(std::exp(-h) * amplitude * (1.0 - 2.0 * h));
        }
    });
}

void Tools_Gather::synthetic_add_noise(std::shared_ptr<Gather> gather, double amplitude)
{
    if (!gather)
        return;
    std::random_device device("default");
    std::mt19937 generator(device());
    const double below1 = std::nextafter(1.0, 0.0);
    Gather_Iterator it(gather);
    while (it.next()) {
        const auto& t = it.m_trace;
        const uint64_t n = sampleCount(t);
        float* s = n ? t->m_samples->data() : nullptr;
        for (uint64_t i = 0; i < n; ++i) {
            // Two 32-bit draws form one 64-bit number, the first being the low half; dividing by 2
            // to the 64th scales it to a fraction.
            const double low = generator();
            const double high = generator();
            double u = (low + high * 4294967296.0) / 18446744073709551616.0;
            // The sum can round up to 2 to the 64th in double precision, which would give exactly
            // 1. The clamp keeps u below 1.
            if (u >= 1.0)
                u = below1;
            // Maps u from 0..1 to -amplitude..amplitude: u = 0.75 with amplitude 2 adds 1.
            s[i] += static_cast<float>(u * 2.0 * amplitude - amplitude);
        }
    }
}

std::string Tools_Gather::plane(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return "";
    // Shot is tested first, so a gather that passes both tests is reported as a shot gather.
    if (confirSameLPI(gather, "Shot", false))
        return "Shot";
    if (confirSameLPI(gather, "Station", false))
        return "Station";
    return "";
}

void Tools_Gather::scramble_coords(std::shared_ptr<Gather> gather, double xShift, double yShift, double angle)
{
    if (!gather)
        return;
    auto& d = *gather->m_dictionary;
    if (!d.exists("Shot", "Easting") || !d.exists("Shot", "Northing") || !d.exists("Station", "Easting") ||
        !d.exists("Station", "Northing"))
        return;
    auto defaults = QuandorAppData::singleton().defaults_get();
    const double a = defaults ? defaults->value_getDouble(ScrambleFactorAKey, ScrambleFactorADefault)
                              : ScrambleFactorADefault;
    const double b = defaults ? defaults->value_getDouble(ScrambleFactorBKey, ScrambleFactorBDefault)
                              : ScrambleFactorBDefault;
    const double theta = angle * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    // Shots and stations go through the same rotation and translation, so distances between them
    // are preserved apart from rounding. The headers are overwritten, and a second call transforms
    // the already transformed values.
    for (const char* table : {"Shot", "Station"}) {
        const int32_t e = d.index(table, "Easting", DataType::Float64);
        const int32_t nSlot = d.index(table, "Northing", DataType::Float64);
        eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
            // Both coordinates are read before either is written, because each new value depends
            // on both old ones. A point 10 east of the shift origin, turned by 90 degrees, lies 10
            // north of it before the a and b terms are added.
            const double x = t->getHeader_Double(e) - xShift;
            const double y = t->getHeader_Double(nSlot) - yShift;
            t->putHeader_Double(e, x * c - y * s + a * xShift);
            t->putHeader_Double(nSlot, x * s + y * c + b * yShift);
        });
    }
}

} // namespace Velmora
