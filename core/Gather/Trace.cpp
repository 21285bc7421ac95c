/*
 * Keeps one trace's samples, header values, flags, named extra arrays and mixture list together
 * with the times that place the samples, and moves them to and from a binary record. serialize and
 * read depend on the same field order, and clone runs through both, so a change to one must be
 * matched in the other. Header access goes through slot numbers, and the header array grows when a
 * slot lies beyond its end. Time shifts are only recorded here; the samples themselves stay in
 * place. The interpolator and the polarity copy are working data that the record leaves out.
 */
#include "Gather/Trace.h"

#include "Gather/GaussianMixtureList.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Velmora {

namespace {
const char* const kSource = "Gather/gather";

// Smallest flag entry: an empty name and its int16 value.
constexpr uint64_t kMinimumFlagBytes = 8 + 2;
// Smallest extra-array entry: an empty name and an array record's magic and length.
constexpr uint64_t kMinimumExtraBytes = 8 + 8;

// Whether an array record with this magic and element width starts at the cursor and its
// values fit in what is left, checked before its reader allocates anything.
bool arrayRecordAhead(Buffer& buffer, int32_t magic, uint64_t elementBytes)
{
    if (record_bytesLeft(buffer) < 8)
        return false;
    // Reads by position, which leaves the cursor where it is, so the array's own reader still
    // finds its magic.
    if (buffer.getInt32(buffer.m_position) != magic)
        return false;
    const int32_t length = buffer.getInt32(buffer.m_position + 4);
    if (length < 0)
        return false;
    // The 8 bytes are the magic and the length. With 100 bytes left, 92 remain for values, enough
    // for 11 doubles or 23 floats.
    const uint64_t left = record_bytesLeft(buffer) - 8;
    return static_cast<uint64_t>(length) <= left / elementBytes;
}

// A copy of exactly the array's length: the array type's own copy never goes below its
// minimum length, which would lengthen a short trace.
std::shared_ptr<Array_Float_1D> exactCopy(const std::shared_ptr<Array_Float_1D>& array)
{
    auto copy = Array_Float_1D::instance(array->m_length);
    if (array->m_length > 0)
        copy->confirm_length(array->m_length);
    // The smaller of the two lengths bounds the copy, so neither array is overrun.
    std::copy_n(array->m_data, std::min(array->m_length, copy->m_length), copy->m_data);
    return copy;
}

// Half away from zero, clamped to the target type; NaN reads as the no-value marker.
template <typename T> T roundedHeader(double x)
{
    if (std::isnan(x))
        return static_cast<T>(-9999);
    // 2.5 becomes 3 and -2.5 becomes -3.
    const double r = x >= 0 ? std::trunc(x + 0.5) : -std::trunc(0.5 - x);
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    // The largest double below 2^63 (or exactly INT32_MAX) stays representable.
    constexpr double high = std::is_same_v<T, int64_t> ? 9223372036854774784.0
                                                       : static_cast<double>(std::numeric_limits<T>::max());
    // The limits are tested before the cast, because converting a double outside the target range
    // to an integer is undefined. As int32, 3e9 gives 2147483647.
    if (r <= low)
        return std::numeric_limits<T>::min();
    if (r >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}
} // namespace

// A negative sample count makes an empty trace, and the header array gets at least
// MinimumHeaderSlots whatever the caller asks for.
Trace::Trace(int32_t sampleCount, int32_t headerSlots, float time0, float sampleInterval)
    : m_initialTime0(time0), m_sampleInterval(sampleInterval)
{
    // New arrays start at zero: nothing to clear.
    m_samples = Array_Float_1D::instance(static_cast<uint64_t>(std::max(sampleCount, 0)));
    m_headers = Array_Double_1D::instance(static_cast<uint64_t>(std::max(headerSlots, MinimumHeaderSlots)));
    m_mixtureList = std::make_shared<GaussianMixtureList>();
}

// Builds a trace from a record and ends with both arrays present even when the record is damaged.
// read stores its results only after the required fields are decoded, so a failure leaves the
// arrays null, which is what the last test detects.
Trace::Trace(const std::shared_ptr<Buffer>& buffer)
{
    m_mixtureList = std::make_shared<GaussianMixtureList>();
    const uint64_t end = buffer ? buffer->m_arrayLength : 0;
    read(buffer);
    if (buffer && record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
    if (!m_samples || !m_headers)
        setUnreadable();
}

Trace::~Trace() = default;

// A null or damaged buffer is reported and still yields a trace, in the state set by
// setUnreadable, so the result is not null.
std::shared_ptr<Trace> Trace::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Trace>(buffer);
}

// Gives the trace a complete but silent state. The interval of 0 makes operations that require a
// positive interval, such as Tools_Gather::shiftTraces, skip it.
void Trace::setUnreadable()
{
    m_samples = Array_Float_1D::instance(Array_Float_1D::MinimumLength);
    m_samples->clear(0.0f);
    m_headers = Array_Double_1D::instance(MinimumHeaderSlots);
    m_headers->clear(0.0);
    m_initialTime0 = 0;
    m_timeShift = 0;
    m_sampleInterval = 0;
    m_polarity = 1;
    m_flags.clear();
    m_extras.clear();
    m_mixtureList = std::make_shared<GaussianMixtureList>();
}

// Decodes into local variables and assigns the members near the end, so a return on a bad field
// leaves the trace as it was. The order of the reads must stay that of serialize.
void Trace::read(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("0", __LINE__, kSource);
        return;
    }
    Buffer& b = *buffer;
    if (b.getInt32() != Magic) {
        Errors::handle("magic != 123098", __LINE__, kSource);
        return;
    }
    const float time0 = b.getFloatIEEE();
    const float shift = b.getFloatIEEE();
    const float interval = b.getFloatIEEE();

    if (!arrayRecordAhead(b, Array_Float_1D::Magic, sizeof(float))) {
        Errors::handle("bad samples record", __LINE__, kSource);
        return;
    }
    auto samples = Array_Float_1D::instance(buffer);
    if (!arrayRecordAhead(b, Array_Double_1D::Magic, sizeof(double))) {
        Errors::handle("bad header record", __LINE__, kSource);
        return;
    }
    auto headers = Array_Double_1D::instance(buffer);

    std::map<std::string, bool> flags;
    const int32_t flagCount = b.getInt32();
    // The count is checked against the smallest possible entry before the loop, so a damaged count
    // cannot drive a long run of reads.
    if (!record_fits(b, flagCount, kMinimumFlagBytes)) {
        Errors::handle("bad flag count", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < flagCount; ++i) {
        // A damaged name ends the read with one report, not one per remaining flag.
        int64_t nameLength = 0;
        if (record_stringField(b, b.m_position, nameLength) != RecordField::Fits) {
            Errors::handle("bad flag name", __LINE__, kSource);
            return;
        }
        const std::string name = b.getStdString();
        flags[name] = b.getInt16() != 0;
    }

    std::map<std::string, std::shared_ptr<Array_Float_1D>> extras;
    const int32_t extraCount = b.getInt32();
    if (!record_fits(b, extraCount, kMinimumExtraBytes)) {
        Errors::handle("bad extra array count", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < extraCount; ++i) {
        const std::string name = b.getStdString();
        if (!arrayRecordAhead(b, Array_Float_1D::Magic, sizeof(float))) {
            Errors::handle("bad extra array record", __LINE__, kSource);
            return;
        }
        extras[name] = Array_Float_1D::instance(buffer); // a repeated name keeps the last array
    }
    // Stored as read, without the normalising of polarity_set; array_polarity later treats values
    // other than -1 as 1.
    const int32_t polarity = b.getInt32();

    m_initialTime0 = time0;
    m_timeShift = shift;
    m_sampleInterval = interval;
    m_samples = samples;
    m_headers = headers;
    m_polarity = polarity;
    for (const auto& [name, value] : flags)
        flag_put(name, value);
    m_extras = std::move(extras);
    // The list checks its own record; a damaged one leaves it empty and the trace usable.
    m_mixtureList = std::make_shared<GaussianMixtureList>(buffer);
}

// Writes the fields in the order read expects, each count ahead of its entries. Flags and extras
// come out in name order because they are held in maps.
void Trace::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putFloatIEEE(m_initialTime0);
    buffer->putFloatIEEE(m_timeShift);
    buffer->putFloatIEEE(m_sampleInterval);
    // A trace always holds both arrays; these stand in should a caller have dropped one.
    (m_samples ? m_samples : Array_Float_1D::instance(Array_Float_1D::MinimumLength))->serialize(buffer);
    (m_headers ? m_headers : Array_Double_1D::instance(MinimumHeaderSlots))->serialize(buffer);
    buffer->putInt32(static_cast<int32_t>(m_flags.size()));
    for (const auto& [name, value] : m_flags) {
        buffer->putStdString(name);
        buffer->putInt16(value ? 1 : 0);
    }
    buffer->putInt32(static_cast<int32_t>(m_extras.size()));
    for (const auto& [name, array] : m_extras) {
        buffer->putStdString(name);
        (array ? array : Array_Float_1D::instance(Array_Float_1D::MinimumLength))->serialize(buffer);
    }
    buffer->putInt32(m_polarity);
    (m_mixtureList ? m_mixtureList : std::make_shared<GaussianMixtureList>())->serialize(buffer);
}

// Makes an independent copy by writing a record and reading it back. Anything serialize leaves
// out, such as a prepared interpolator, is not carried over.
std::shared_ptr<Trace> Trace::clone()
{
    // Sized for the samples and headers up front so that the copy does not regrow its buffer.
    uint64_t size = 10000;
    // Four bytes per sample, eight per header and 1024 for the rest: 5000 samples and 200 headers
    // give 22624. Extra arrays are not counted in this size.
    if (m_samples && m_headers)
        size = std::max<uint64_t>(size, 1024 + 4 * m_samples->m_length + 8 * m_headers->m_length);
    auto buffer = Buffer::instance(size);
    serialize(buffer);
    // Writing left the cursor behind the record, so it goes back to the start for reading.
    buffer->m_position = 0;
    // The copy's picks were reported when this trace got them.
    GaussianMixtureList::ReportScope quiet(true);
    // The new trace is built before quiet is destroyed, so the scope covers the whole read.
    return std::make_shared<Trace>(buffer);
}

namespace {

// An array whose copy (exactCopy, clone) would differ from it in nothing but its address: no one
// else holds it, its own fields are a new array's, and the copy keeps its length.
template <class Array> bool takeable(const std::shared_ptr<Array>& array, uint64_t minimumLength)
{
    return array && array.use_count() == 1 && array->m_length >= minimumLength && array->m_name.empty() &&
           array->m_tag == 1 && array->m_note.empty() && array->m_labels.empty();
}

// The range cache as a new copy has it.
template <class Array> void asCopied(Array& array)
{
    array.m_rangeStale = true;
    array.m_max = 0;
    array.m_min = 0;
}

} // namespace

// Moves the arrays out of source instead of copying them. All conditions are tested before
// anything moves: a null result means that source is untouched and the caller has to copy. After
// success source has neither samples nor headers.
std::shared_ptr<Trace> Trace::takenForMerge(Trace& source)
{
    // A sample copy keeps the length of any array that has one; a header copy is at least the
    // array type's minimum long.
    if (!takeable(source.m_samples, 1) || source.m_samples->m_peakPosition != 0 ||
        source.m_samples->m_peakValue != 0 || !takeable(source.m_headers, Array_Double_1D::MinimumLength))
        return nullptr;
    std::shared_ptr<Trace> trace(new Trace(Bare{}));
    // The shifted start becomes the new initial time and the shift is set to 0, so the samples
    // keep their place in time. Flags and extra arrays are not taken along.
    trace->m_initialTime0 = source.getCurrentTime0();
    trace->m_sampleInterval = source.m_sampleInterval;
    trace->m_timeShift = 0;
    trace->m_samples = std::move(source.m_samples);
    asCopied(*trace->m_samples);
    trace->m_headers = std::move(source.m_headers);
    asCopied(*trace->m_headers);
    trace->m_mixtureList = std::make_shared<GaussianMixtureList>();
    trace->m_mixtureList->copy_from_other_list(source.m_mixtureList);
    return trace;
}

// Makes a slot usable for reading as well as writing, by creating or growing the header array.
// Growth may move the storage, so a data pointer taken earlier must not be used afterwards. The
// line is the caller's, for the report.
bool Trace::reachSlot(int32_t slot, int32_t line)
{
    if (slot < 0) {
        Errors::handle("Bad index", line, kSource);
        return false;
    }
    if (!m_headers) {
        m_headers = Array_Double_1D::instance(MinimumHeaderSlots);
        m_headers->clear(0.0);
    }
    // Growing past the slot by HeaderGrowth spares a resize for each of the slots that follow.
    if (static_cast<uint64_t>(slot) >= m_headers->m_length)
        m_headers->resize(static_cast<uint64_t>(slot) + HeaderGrowth);
    return true;
}

// Reading a slot beyond the end grows the array rather than failing. Only a negative slot is
// refused, with a report and BadSlotValue.
double Trace::getHeader_Double(int32_t slot)
{
    if (!reachSlot(slot, __LINE__))
        return BadSlotValue;
    return m_headers->m_data[slot];
}

// Rounds to the nearest integer and clamps to the int32 range; a NaN header comes back as -9999.
int32_t Trace::getHeader_Int32(int32_t slot)
{
    return roundedHeader<int32_t>(getHeader_Double(slot));
}

int64_t Trace::getHeader_Int64(int32_t slot)
{
    return roundedHeader<int64_t>(getHeader_Double(slot));
}

void Trace::putHeader_Double(int32_t slot, double value)
{
    if (!reachSlot(slot, __LINE__))
        return;
    m_headers->m_data[slot] = value;
    // The write bypasses the array's own methods, so its cached minimum and maximum have to be
    // marked out of date.
    m_headers->m_rangeStale = true;
}

// Has the effect of calling putHeader_Double for each pair, but resizes at most once. If a slot
// occurs twice, the later value stays.
void Trace::putHeader_Doubles(const int32_t* slots, const double* values, size_t n)
{
    // The loop follows the growth that single calls would cause, without resizing yet. From length
    // 100, slots 120 and 110 give 120 + HeaderGrowth, as 110 already fits by then.
    uint64_t length = m_headers ? m_headers->m_length : 0;
    bool plain = m_headers != nullptr;
    for (size_t k = 0; plain && k < n; ++k) {
        if (slots[k] < 0)
            plain = false; // reported one by one below
        else if (static_cast<uint64_t>(slots[k]) >= length)
            length = static_cast<uint64_t>(slots[k]) + HeaderGrowth;
    }
    if (!plain) {
        for (size_t k = 0; k < n; ++k)
            putHeader_Double(slots[k], values[k]);
        return;
    }
    if (length > m_headers->m_length)
        m_headers->resize(length);
    // Taken after the resize, which may have moved the storage.
    double* data = m_headers->m_data;
    for (size_t k = 0; k < n; ++k)
        data[slots[k]] = values[k];
    if (n > 0)
        m_headers->m_rangeStale = true;
}

void Trace::putHeader_Int32(int32_t slot, int32_t value)
{
    putHeader_Double(slot, static_cast<double>(value));
}

// Headers are doubles, so integers beyond 2 to the 53rd can lose their last digits:
// 9007199254740993 is stored as 9007199254740992.
void Trace::putHeader_Int64(int32_t slot, int64_t value)
{
    putHeader_Double(slot, static_cast<double>(value));
}

// Stores a clone, so later changes to the caller's array do not reach the trace. A null argument
// keeps the present headers.
void Trace::insertHeader(const std::shared_ptr<Array_Double_1D>& headers)
{
    if (!headers)
        return;
    m_headers = headers->clone();
}

// Equal lengths reuse the present array, so others holding it see the new values; otherwise a new
// array replaces it and they keep the old one. An interpolator prepared earlier is not prepared
// again.
void Trace::insertArray(const std::shared_ptr<Array_Float_1D>& samples)
{
    if (!samples)
        return;
    if (m_samples && m_samples->m_length == samples->m_length) {
        m_samples->insertArray(samples);
        return;
    }
    m_samples = exactCopy(samples);
}

void Trace::insertArray(unsigned long count, float* values, bool resize)
{
    if (!m_samples)
        m_samples = Array_Float_1D::instance(count);
    m_samples->insertArray(count, values, resize);
}

// The exclusive end, one interval past the last sample: 1000 samples at interval 2 from time 0
// give 2000, while the last sample lies at 1998.
float Trace::getMaxTime()
{
    const uint64_t n = m_samples ? m_samples->m_length : 0;
    return getCurrentTime0() + static_cast<float>(n) * m_sampleInterval;
}

// Adds to the pending shift and returns the total, not the step just added.
float Trace::shiftTime0(float dt)
{
    m_timeShift += dt;
    return m_timeShift;
}

// The largest absolute value: a minimum of -7 and a maximum of 3 give 7.
float Trace::sampleMax()
{
    if (!m_samples)
        return 0;
    m_samples->computeMinMax();
    return std::max(m_samples->m_max, -m_samples->m_min);
}

void Trace::polarity_set(int32_t polarity)
{
    // Any value other than -1 counts as normal polarity, 0 included.
    m_polarity = polarity == -1 ? -1 : 1;
}

// Returns the samples multiplied by the polarity and leaves m_samples alone. The result is the
// trace's own working array, refilled on each call, so a caller that needs to keep the values must
// copy them.
std::shared_ptr<Array_Float_1D> Trace::array_polarity()
{
    if (!m_samples)
        return Array_Float_1D::instance(Array_Float_1D::MinimumLength);
    if (!m_samplesPolarity || m_samplesPolarity->m_length != m_samples->m_length)
        m_samplesPolarity = exactCopy(m_samples);
    if (m_polarity != -1)
        m_polarity = 1;
    const float sign = static_cast<float>(m_polarity);
    float* out = m_samplesPolarity->data();
    const float* in = m_samples->m_data;
    for (uint64_t i = 0; i < m_samples->m_length; ++i)
        out[i] = in[i] * sign;
    return m_samplesPolarity;
}

void Trace::flag_put(const std::string& name, bool value)
{
    m_flags[name] = value;
}

// Also stores the default when the flag is absent. A later call with another default then gets the
// first one, and the flag becomes part of the record.
bool Trace::flag_get(const std::string& name, bool defaultValue)
{
    return m_flags.try_emplace(name, defaultValue).first->second;
}

bool Trace::extra_exists(const std::string& name)
{
    return m_extras.count(name) != 0;
}

// Creates the array if the name is new. One whose length no longer matches the samples is replaced
// and its values are lost; without samples an existing array is returned at whatever length it
// has.
std::shared_ptr<Array_Float_1D> Trace::extra_get(const std::string& name)
{
    const uint64_t n = m_samples ? m_samples->m_length : Array_Float_1D::MinimumLength;
    auto& array = m_extras[name];
    if (!array || (m_samples && array->m_length != n)) {
        // Exactly one value per sample, also for a trace shorter than the array minimum, so
        // that the next call finds the same array rather than replacing it.
        array = Array_Float_1D::instance(n);
        array->confirm_length(n);
    }
    return array;
}

bool Trace::extra_range(const std::shared_ptr<Bounds>& bounds, const std::string& name)
{
    if (!bounds)
        return false;
    // Looks the name up without creating an entry, unlike extra_get. When the array is absent the
    // bounds stay as they were.
    const auto found = m_extras.find(name);
    if (found == m_extras.end() || !found->second)
        return false;
    found->second->computeMinMax();
    bounds->expand(static_cast<double>(found->second->m_min));
    bounds->expand(static_cast<double>(found->second->m_max));
    return true;
}

// Zeroes samples whose stretch exceeds the limit; equal values are kept. With limit 0.5, stretches
// of 0.4, 0.5 and 0.6 mute only the third sample.
void Trace::applyStretchMute(float limit)
{
    const auto found = m_extras.find(WG::TraceStretch);
    if (found == m_extras.end() || !found->second || !m_samples)
        return;
    const auto& stretch = found->second;
    const uint64_t n = std::min(stretch->m_length, m_samples->m_length);
    float* samples = m_samples->data();
    for (uint64_t i = 0; i < n; ++i) {
        if (limit < stretch->m_data[i])
            samples[i] = 0.0f;
    }
}

void Trace::arrayInterpolator_InitLinear()
{
    m_interpolator = std::make_shared<LinearArrayInterpolator1D>();
    arrayInterpolator_PrepInput();
}

void Trace::arrayInterpolator_InitCubic()
{
    m_interpolator = std::make_shared<CubicArrayInterpolator1D>();
    arrayInterpolator_PrepInput();
}

// Hands over the samples, start time and interval as they are now, so it has to be called again
// after any of them changes. Without a chosen interpolator it falls back to cubic, whereas
// arrayInterpolator falls back to linear.
void Trace::arrayInterpolator_PrepInput()
{
    if (!m_interpolator)
        m_interpolator = std::make_shared<CubicArrayInterpolator1D>();
    m_interpolator->prepareInput(m_samples, getCurrentTime0(), m_sampleInterval);
}

std::shared_ptr<ArrayInterpolator1D> Trace::arrayInterpolator()
{
    if (!m_interpolator)
        arrayInterpolator_InitLinear();
    // An interpolator that already exists is returned as last prepared, not prepared again.
    return m_interpolator;
}

// The curve is the extra array called name, one value per sample when the trace has samples, so it
// stays with the trace and goes into its record. Scaling comes last, on the finished curve.
void Trace::calculate_probability_distribution_from_mixture_list(float scale, const std::string& name)
{
    auto curve = extra_get(name);
    if (!m_mixtureList)
        m_mixtureList = std::make_shared<GaussianMixtureList>();
    m_mixtureList->calculate_probability_distribution(curve, m_initialTime0, m_sampleInterval);
    curve->multiply(scale);
}

} // namespace Velmora
