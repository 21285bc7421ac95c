/*
 * Keeps the traces of one gather beside a dictionary that turns a table and column name into a
 * slot number, and reads, writes, copies, sorts, filters and merges them through those slots. The
 * trace list can be longer than the count in use: entries past the count are spares that
 * appendTrace hands out again, so loops run to traceCount() unless they mean to touch spares too.
 * Looking a name up with index() adds it to the dictionary when it is unknown, which is why many
 * methods ask exists() or index_if_exists() first. Derived gathers start from cloned options and
 * dictionary, so their traces can keep their header rows as they are. Sorting works in two steps,
 * writing keys into the traces and then ordering the list by them.
 */
#include "Gather/Gather.h"

#include "Gather/GatherDictionary.h"
#include "Gather/GatherDictionaryEntry.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/GaussianMixtureList.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <set>
#include <unordered_set>
#include <utility>

namespace Velmora {

namespace {
const char* const kSource = "Gather/gather";
// Column of the Temp table in which header_trace_table writes each trace's index at that moment.
// header_table_merge uses the stored number to find the trace a table row belongs to.
const char* const kConnection = "TableGatherConn";

// A pointer for calls that take the gather by shared pointer and only use it while they run.
std::shared_ptr<Gather> nonOwning(Gather* gather)
{
    // This is the aliasing constructor with an empty owner: the result points at the gather but
    // owns nothing, so dropping it deletes nothing. A callee that kept it would hold a pointer
    // that does not prolong the gather's life.
    return std::shared_ptr<Gather>(std::shared_ptr<Gather>(), gather);
}

// Smallest trace record: magic, three floats, two array heads, the flag, extra-array and
// polarity fields. Only a lower bound, so that a damaged trace count cannot run the reader
// far past the bytes there are.
constexpr uint64_t kMinimumTraceBytes = 4 + 12 + 8 + 8 + 4 + 4 + 4;
// The longest trace (64 MiB of samples) a gather record may ask for beyond the traces it holds.
constexpr int64_t kMaxSamplesWithoutTraces = int64_t{1} << 24;

// Orders two double keys; NaN is equivalent to NaN and comes after every number whichever the
// direction, so that the comparators stay strict weak orders. Returns -1, 0 or 1 as a goes
// before, with or after b.
int compareDoubleKey(double a, double b, bool ascending)
{
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN) {
        if (aNaN == bNaN)
            return 0;
        // The direction plays no part here, so a NaN sorts last in both orders. With a plain < a
        // NaN would look equal to every number, and std::sort must not be given such an order.
        return aNaN ? 1 : -1;
    }
    if (a == b)
        return 0;
    // The comparison with the flag reverses the result for descending order. For a = 3, b = 5 and
    // ascending false, a < b is true, which differs from false, so the result is 1 and 3 goes
    // after 5.
    return ((a < b) == ascending) ? -1 : 1;
}

// The second key decides when the first keys tie, and two NaN first keys count as a tie. Traces
// equal in both keys give false either way round, as std::sort requires of equal elements.
bool doubleKeysBefore(const std::shared_ptr<Trace>& a, const std::shared_ptr<Trace>& b, bool ascending)
{
    if (!a || !b)
        return false;
    const int first = compareDoubleKey(a->m_sortKeyDouble[0], b->m_sortKeyDouble[0], ascending);
    if (first != 0)
        return first < 0;
    return compareDoubleKey(a->m_sortKeyDouble[1], b->m_sortKeyDouble[1], ascending) < 0;
}

// The traces in use, in order; null entries (which insertTrace never makes) are left out.
std::vector<std::shared_ptr<Trace>> tracesInUse(Gather& gather)
{
    // The list holds its own shared pointers, so the traces stay alive and the walk stays valid
    // even if m_traceList is replaced meanwhile. traceCount() runs first because it may correct
    // the count.
    const int n = gather.traceCount();
    std::vector<std::shared_ptr<Trace>> list;
    list.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (gather.m_traceList[static_cast<size_t>(i)])
            list.push_back(gather.m_traceList[static_cast<size_t>(i)]);
    return list;
}

// The fields of a gather record before its traces.
void putRecordHead(const Gather& gather, const std::shared_ptr<Buffer>& buffer)
{
    // The order of the puts is the record layout: magic, version, options, time zero, interval,
    // sample count, dictionary. Gather::read takes the fields in the same order, so a change here
    // needs the same change there and a new version number.
    Buffer& b = *buffer;
    b.putInt32(Gather::Magic);
    b.putInt32(Gather::Version);
    // Missing options, like a missing dictionary below, are written as an empty object rather than
    // left out. The reader expects both blocks in every record and would otherwise take the next
    // field for them.
    if (gather.m_options)
        gather.m_options->serialize(buffer);
    else
        DataStore().serialize(buffer);
    b.putFloatIEEE(gather.m_time0);
    b.putFloatIEEE(gather.m_sampleInterval);
    b.putInt32(gather.m_sampleCount);
    if (gather.m_dictionary)
        gather.m_dictionary->serialize(buffer);
    else
        GatherDictionary().serialize(buffer);
}

// The fields of a gather record after its traces: the moveout flags.
void putRecordTail(const Gather& gather, Buffer& b)
{
    // Just the keys are written, since it is the presence of a key that marks a moveout flag.
    // readTraces sets each key it reads to true.
    b.putInt32(static_cast<int32_t>(gather.m_moveoutFlags.size()));
    for (const auto& flag : gather.m_moveoutFlags)
        b.putInt32(flag.first);
}

// The display choices that every copy and derivation carries over.
void copyDisplayFlags(const Gather& from, Gather& to)
{
    // Neither choice is part of the gather record, so a copy made through a record would lose them
    // without this step.
    to.m_displayAsImage = from.m_displayAsImage;
    to.m_symmetricColourRange = from.m_symmetricColourRange;
}

// Adds to result the traces in use whose header value lies in [min, max], copies or the traces
// themselves; an unknown header adds none.
template <typename T>
std::shared_ptr<Gather> insertInRange(Gather& from, std::shared_ptr<Gather> result, const std::string& table,
                                      const std::string& column, int32_t type, T min, T max, bool copy,
                                      T (Trace::*header)(int32_t))
{
    // Asked before index(), which would add the unknown column to the source's dictionary as a
    // side effect of a mere selection.
    if (!from.m_dictionary->exists(table, column))
        return result;
    const int32_t slot = from.m_dictionary->index(table, column, type);
    for (const auto& trace : tracesInUse(from)) {
        const T value = ((*trace).*header)(slot);
        // Both limits belong to the range. A NaN header fails both comparisons, so such a trace is
        // left out whatever the limits are.
        if (min <= value && value <= max)
            result->insertTrace(copy ? trace->clone() : trace);
    }
    return result;
}

// One header value of the trace at index, or Missing (reported) for a bad index or an unknown
// header; withName puts the header's name into the report.
template <typename T>
T headerAt(Gather& gather, int index, const std::string& table, const std::string& column,
           T (Trace::*header)(int32_t), bool withName)
{
    // The index is tested before the header, so a call wrong in both ways reports the index. The
    // caller gets -9999 in either case and cannot tell it from a stored -9999.
    if (index < 0 || index >= gather.traceCount()) {
        Errors::handle("bad index", __LINE__, kSource);
        return Gather::Missing;
    }
    // index_if_exists gives a negative slot for an unknown name and adds nothing, so reading a
    // header never changes the dictionary.
    const int32_t slot = gather.m_dictionary->index_if_exists(table, column);
    if (slot < 0) {
        Errors::handle(withName ? "Bad header " + table + " " + column : std::string("Bad header"), __LINE__,
                       kSource);
        return Gather::Missing;
    }
    return ((*gather.getTrace(index, false)).*header)(slot);
}

// Copies one header into another on every listed trace, spares included; nothing happens when
// the source header is unknown.
template <typename T>
void copyHeaderValues(Gather& gather, const std::string& fromTable, const std::string& fromColumn,
                      const std::string& toTable, const std::string& toColumn, int32_t type,
                      T (Trace::*get)(int32_t), void (Trace::*put)(int32_t, T))
{
    if (!gather.m_dictionary->exists(fromTable, fromColumn))
        return;
    // The target goes through index(), which creates it when it is new. The source was found to
    // exist just above, so its lookup on the next line adds nothing.
    const int32_t to = gather.m_dictionary->index(toTable, toColumn, type);
    const int32_t from = gather.m_dictionary->index(fromTable, fromColumn, type);
    for (const auto& trace : gather.m_traceList)
        ((*trace).*put)(to, ((*trace).*get)(from));
}

// Folds one header over the traces in use, starting from start; defaultValue when there are no
// traces or the header is unknown.
template <typename Pick>
double foldHeader(Gather& gather, const std::string& table, const std::string& column, double defaultValue,
                  double start, Pick pick)
{
    // The start value takes part in the fold, so it has to lie beyond any real header value. The
    // default comes back when nothing can be read, not when the values themselves are unusable.
    const int n = gather.traceCount();
    const int32_t slot = gather.m_dictionary->index_if_exists(table, column);
    if (n == 0 || slot < 0)
        return defaultValue;
    double result = start;
    for (int i = 0; i < n; ++i)
        result = pick(result, gather.m_traceList[i]->getHeader_Double(slot));
    return result;
}

// One value per trace in use, as value reads it from the trace; null when there are no traces.
// make gives the array of the count asked for.
template <typename Make, typename Value>
auto perTraceArray(Gather& gather, Make make, Value value) -> decltype(make(uint64_t{0}))
{
    const int n = gather.traceCount();
    if (n == 0)
        return nullptr;
    auto array = make(static_cast<uint64_t>(n));
    // The array can be longer than the count asked for: the float type holds at least 10 values.
    // With 3 traces the cells past the third would be undefined without this clear.
    array->clear(0);
    for (int i = 0; i < n; ++i)
        array->put(static_cast<uint64_t>(i), value(*gather.m_traceList[i]));
    return array;
}

// The same from a header, as value reads it from a trace's slot; null also when the header is
// unknown.
template <typename Make, typename Value>
auto headerArray(Gather& gather, const std::string& table, const std::string& column, Make make, Value value)
    -> decltype(make(uint64_t{0}))
{
    if (gather.traceCount() == 0 || !gather.m_dictionary->exists(table, column))
        return nullptr;
    // The column is known to exist here, so the lookup does not add one. The slot is found once
    // and captured by value in the lambda, which saves a name lookup for every trace.
    const int32_t slot = gather.m_dictionary->index(table, column, DataType::Int64);
    return perTraceArray(gather, make, [&value, slot](Trace& trace) { return value(trace, slot); });
}

// Sorts the traces in use by the keys already written into them and puts the spares back after
// them in their old order; the count stays.
template <typename Before> void sortTracesInUse(Gather& gather, Before before)
{
    const size_t count = static_cast<size_t>(gather.traceCount());
    auto& list = gather.m_traceList;
    // The range ends at the count in use, so spares never move in among the live traces. std::sort
    // is not stable: traces with equal keys may change places, so a caller that needs a fixed
    // order must supply a deciding second key.
    std::sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count), before);
}

// The table name of a shot or station side: its ID column is the table name followed by "ID".
std::string idColumn(const std::string& table)
{
    return table + "ID";
}

// Negates the stored polarity on every trace in use that carries the ID, so 1 becomes -1 and 0
// stays 0. When either header is unknown nothing happens and no header is added.
void flipPolarityOfID(Gather& gather, const std::string& table, int64_t id)
{
    auto& dictionary = *gather.m_dictionary;
    if (!dictionary.exists(table, idColumn(table)) || !dictionary.exists(table, WG::Polarity))
        return;
    const int32_t idSlot = dictionary.index(table, idColumn(table), DataType::Int64);
    const int32_t polaritySlot = dictionary.index(table, WG::Polarity, DataType::Int64);
    for (const auto& trace : tracesInUse(gather)) {
        if (trace->getHeader_Int64(idSlot) != id)
            continue;
        const int64_t polarity = trace->getHeader_Int64(polaritySlot);
        // INT64_MIN has no positive counterpart in 64 bits, so negating it would overflow. It is
        // written back unchanged.
        trace->putHeader_Int64(polaritySlot, polarity == INT64_MIN ? polarity : -polarity);
    }
}

// The polarity slot of the trace at index, or -9999 when the index or the slot is missing.
int32_t polaritySlotAt(Gather& gather, const std::string& table, int index)
{
    // A wrong index is answered quietly with a negative slot, on which the callers return without
    // a report. The header is not created when it is missing.
    if (index < 0 || index >= gather.traceCount() || !gather.m_dictionary->exists(table, WG::Polarity))
        return Gather::Missing;
    return gather.m_dictionary->index(table, WG::Polarity, DataType::Int32);
}

// Treats the value as a two-way switch, unlike the negation in flipPolarityOfID: 1 becomes -1, and
// anything else, 0 and -9999 included, becomes 1. The result is therefore a valid polarity after
// one call.
void flipPolarityAt(Gather& gather, const std::string& table, int index)
{
    const int32_t slot = polaritySlotAt(gather, table, index);
    if (slot < 0)
        return;
    auto trace = gather.getTrace(index, false);
    trace->putHeader_Int32(slot, trace->getHeader_Int32(slot) == 1 ? -1 : 1);
}

// Any argument other than 1 is stored as -1, so passing 0 sets the reversed polarity and not a
// neutral one.
void setPolarityAt(Gather& gather, const std::string& table, int index, int polarity)
{
    const int32_t slot = polaritySlotAt(gather, table, index);
    if (slot < 0)
        return;
    gather.getTrace(index, false)->putHeader_Int32(slot, polarity == 1 ? 1 : -1);
}

// Both headers go through index(), so they are added to the dictionary when unknown. The value is
// stored as given, not reduced to 1 or -1; polarity_prep_traces later takes any product other than
// -1 as 1.
void setPolarityOfID(Gather& gather, const std::string& table, int64_t id, int polarity)
{
    const int32_t polaritySlot = gather.m_dictionary->index(table, WG::Polarity, DataType::Int32);
    const int32_t idSlot = gather.m_dictionary->index(table, idColumn(table), DataType::Int32);
    for (const auto& trace : tracesInUse(gather)) {
        if (trace->getHeader_Int64(idSlot) == id) {
            trace->putHeader_Int32(polaritySlot, polarity);
            return;
        }
    }
}

// The ten cached slots of one side, in cache order.
void prepSlotCache(Gather& gather, const std::string& table, std::array<int32_t, Gather::Cache_Count>& cache)
{
    // Every lookup uses index(), so all ten headers exist afterwards and no cached slot is
    // negative. The slots belong to the present dictionary: once it is replaced, as merge does for
    // an empty gather, the cache has to be filled again.
    auto& dictionary = *gather.m_dictionary;
    cache[Gather::Cache_ID] = dictionary.index(table, idColumn(table), DataType::Int64);
    // The same ID column name is looked up twice, in the side's own table above and in the Trace
    // table here. They are separate headers with separate slots.
    cache[Gather::Cache_TraceID] = dictionary.index(WG::Trace, idColumn(table), DataType::Int64);
    cache[Gather::Cache_LineNumber] = dictionary.index(table, WG::LineNumber, DataType::Int64);
    cache[Gather::Cache_PointNumber] = dictionary.index(table, WG::PointNumber, DataType::Int64);
    cache[Gather::Cache_PointIndex] = dictionary.index(table, WG::PointIndex, DataType::Int64);
    cache[Gather::Cache_Easting] = dictionary.index(table, WG::Easting, DataType::Float64);
    cache[Gather::Cache_Northing] = dictionary.index(table, WG::Northing, DataType::Float64);
    cache[Gather::Cache_Elevation] = dictionary.index(table, WG::Elevation, DataType::Float64);
    cache[Gather::Cache_Depth] = dictionary.index(table, WG::Depth, DataType::Float64);
    cache[Gather::Cache_WaterDepth] = dictionary.index(table, WG::WaterDepth, DataType::Float64);
}

// The int64 value of an optional header of the trace, or -9999 when the slot is missing.
int64_t optionalInt64(Gather& gather, const std::shared_ptr<Trace>& trace, const std::string& table,
                      const std::string& column)
{
    // A negative slot means the column is unknown, and the lookup does not add it. The callers can
    // thus fill their fields from whatever headers the gather has.
    const int32_t slot = gather.m_dictionary->index_if_exists(table, column);
    return slot < 0 ? Gather::Missing : trace->getHeader_Int64(slot);
}

double optionalDouble(Gather& gather, const std::shared_ptr<Trace>& trace, const std::string& table,
                      const std::string& column)
{
    const int32_t slot = gather.m_dictionary->index_if_exists(table, column);
    return slot < 0 ? Gather::Missing : trace->getHeader_Double(slot);
}

// Window length in samples for a window in ms; at least 5, and a window too long for an int
// (or not a number) is capped, which gives the same result: no noise figure for such a trace.
int32_t noiseWindowSamples(double windowMs, double sampleInterval)
{
    // The quotient is taken in double and cut down to whole samples at the end: 50 ms at 4 ms
    // gives 12.5 and so 12 samples, while 8 ms at 4 ms gives 2 and is raised to 5.
    const double q = windowMs / sampleInterval;
    // The test is negated so that a NaN quotient also ends here and gives 5. It must not reach the
    // cast below, which is undefined for NaN.
    if (!(q >= 5))
        return 5;
    // A double beyond the int range cannot be cast, so large windows stop at a fixed count.
    // Infinity from a tiny interval is caught here as well.
    if (q >= 1e9)
        return 1000000000;
    return static_cast<int32_t>(q);
}
} // namespace

// ---- construction --------------------------------------------------------------------------------

Gather::Gather() : m_dictionary(std::make_shared<GatherDictionary>()), m_options(DataStore::instance()) {}

// Takes shared pointers and clones nothing, so a header added through this gather also appears for
// everyone who shares the dictionary. derivedGather hands over clones to keep the two apart.
Gather::Gather(std::shared_ptr<DataStore> options, std::shared_ptr<GatherDictionary> dictionary, float time0,
               float sampleInterval, int32_t sampleCount)
    : m_dictionary(std::move(dictionary)), m_time0(time0), m_sampleInterval(sampleInterval),
      m_sampleCount(sampleCount), m_options(std::move(options))
{
    // The methods use m_dictionary without a null test, so it has to be set before the constructor
    // ends.
    if (!m_dictionary)
        m_dictionary = std::make_shared<GatherDictionary>();
    if (!m_options)
        m_options = DataStore::instance();
}

Gather::Gather(const std::shared_ptr<Buffer>& buffer)
{
    // The length is noted before reading starts, so that the later check compares the cursor with
    // the bytes the record really had. A null buffer counts as length 0 and is reported by read().
    const uint64_t end = buffer ? buffer->m_arrayLength : 0;
    read(buffer);
    // A record cut short reads zeros past its end (a version, a count of nothing): it is said.
    if (buffer && record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
    // Every later operation assumes both exist, whatever the record held.
    if (!m_dictionary)
        m_dictionary = std::make_shared<GatherDictionary>();
    if (!m_options)
        m_options = DataStore::instance();
}

Gather::~Gather() = default;

std::shared_ptr<Gather> Gather::instance()
{
    return std::make_shared<Gather>();
}

std::shared_ptr<Gather> Gather::instance(std::shared_ptr<DataStore> options,
                                         std::shared_ptr<GatherDictionary> dictionary, float time0,
                                         float sampleInterval, int32_t sampleCount)
{
    return std::make_shared<Gather>(std::move(options), std::move(dictionary), time0, sampleInterval,
                                    sampleCount);
}

std::shared_ptr<Gather> Gather::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Gather>(buffer);
}

// Reads the fields in the order putRecordHead wrote them, then the traces, then checks the sample
// count against them. On a wrong magic or version it returns before setting any member, and the
// constructor then supplies dictionary and options.
void Gather::read(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("0", __LINE__, kSource);
        return;
    }
    Buffer& b = *buffer;
    if (b.getInt32() != Magic) {
        Errors::handle("magic != 5436099", __LINE__, kSource);
        return;
    }
    // Said as another magic is: a record of another version read silently as an empty gather
    // would lose its traces without a word.
    if (b.getInt32() != Version) {
        Errors::handle("magic != 5436099", __LINE__, kSource);
        return;
    }

    // The options object reads itself from the buffer and leaves the cursor at the time zero. Each
    // line below depends on the one before it having consumed exactly its own part.
    m_options = DataStore::instance(buffer, true);
    m_time0 = b.getFloatIEEE();
    m_sampleInterval = b.getFloatIEEE();
    m_sampleCount = b.getInt32();
    m_dictionary = GatherDictionary::instance(buffer);
    readTraces(b, buffer);

    // New traces get m_sampleCount samples, so a count that neither the traces read nor a
    // plausible trace length backs would make the next appendTrace allocate gigabytes.
    int64_t backed = kMaxSamplesWithoutTraces;
    // Finds the longest trace that was read, which can raise the limit above its start of
    // 16,777,216 samples. This has to come after readTraces, since before it the list is empty.
    for (const auto& trace : m_traceList)
        if (trace && trace->m_samples)
            backed = std::max<int64_t>(backed, static_cast<int64_t>(trace->m_samples->m_length));
    // A count of 20,000,000 passes when one of the traces read has that many samples, and is
    // refused when the longest has 1,000. Counts up to 16,777,216 pass with no traces at all.
    if (m_sampleCount > backed) {
        Errors::handle("bad length", __LINE__, kSource);
        // The empty gather of a default construction.
        m_options = DataStore::instance();
        // Everything is reset together. Keeping the traces with an empty dictionary would leave
        // header rows whose slots have no names.
        m_dictionary = std::make_shared<GatherDictionary>();
        m_traceList.clear();
        m_traceCount = 0;
        m_moveoutFlags.clear();
        m_time0 = 0.0f;
        m_sampleInterval = 4.0f;
        m_sampleCount = 10;
    }
}

// The traces and moveout flags of a record, read at the cursor; what was read before a
// damaged part is kept.
void Gather::readTraces(Buffer& b, const std::shared_ptr<Buffer>& buffer)
{
    // The count comes from the record and is checked against the bytes left before reserve() uses
    // it. With at least 44 bytes per trace, a count of 1,000,000 needs 44,000,000 bytes to follow.
    const int32_t n = b.getInt32();
    if (!record_fits(b, n, kMinimumTraceBytes)) {
        Errors::handle("bad trace count", __LINE__, kSource);
        return;
    }
    m_traceList.reserve(static_cast<size_t>(n));
    // Damaged picks are reported once for the gather, not once per trace.
    GaussianMixtureList::ReportScope picksReported;
    // The bytes left are tested before the magic is looked at, so the look ahead stays within the
    // record. The magic is read at the cursor's position without consuming it, because the trace
    // reads it again as its own first field.
    for (int32_t i = 0; i < n; ++i) {
        // A trace that went wrong leaves the cursor anywhere: stop at the first one that does
        // not start where it should, keeping the traces read before it.
        if (record_bytesLeft(b) < kMinimumTraceBytes || b.getInt32(b.m_position) != Trace::Magic) {
            Errors::handle("bad trace record", __LINE__, kSource);
            // The normal assignment after the loop is skipped on this path, so the count is set
            // here to the traces that were read. The moveout flags are not tried, as the cursor no
            // longer marks where they begin.
            m_traceCount = static_cast<int32_t>(m_traceList.size());
            return;
        }
        m_traceList.push_back(Trace::instance(buffer));
    }
    // Set once the whole run has been read. Until then the count does not yet cover the traces in
    // the list.
    m_traceCount = n;

    // A bad flag count ends the reading but keeps the traces, whose count is already set. A flag
    // that occurs twice simply sets the same key again.
    const int32_t k = b.getInt32();
    if (!record_fits(b, k, sizeof(int32_t))) {
        Errors::handle("bad moveout flag count", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < k; ++i)
        m_moveoutFlags[b.getInt32()] = true;
}

// Writes head, trace count, traces and flags, the layout read() expects. Spares are not written,
// so a gather read back has a list exactly as long as its count.
void Gather::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    putRecordHead(*this, buffer);
    Buffer& b = *buffer;
    // traceCount() repairs a count that does not fit the list, so the number written and the
    // traces that follow always agree.
    const int n = traceCount();
    b.putInt32(n);
    for (int i = 0; i < n; ++i)
        m_traceList[i]->serialize(buffer);
    putRecordTail(*this, b);
}

std::shared_ptr<Gather> Gather::clone()
{
    // The copy is read from records as a stored gather is, but not from one record of the whole
    // gather: that record, as large as the samples, was written once into fresh memory (a page
    // fault every 4 KiB) and read once. The head and the moveout flags go through a record of no
    // traces, then each trace through a record that a run of traces reuses. A head alone would be
    // refused for a sample count only the traces back; such a gather takes the whole record.
    if (m_sampleCount > kMaxSamplesWithoutTraces)
        return cloneThroughOneRecord();
    GaussianMixtureList::ReportScope quiet(true);
    auto head = Buffer::instance(65536);
    putRecordHead(*this, head);
    // A trace count of 0 lets the reader go straight on to the moveout flags. The copy gets its
    // options, axis and dictionary from this record and its traces from the loop below.
    head->putInt32(0);
    putRecordTail(*this, *head);
    head->m_position = 0;
    auto copy = instance(head);
    const int count = traceCount();
    // The size for one trace's record, raised to the largest estimate found. A trace with 2,000
    // samples and 50 header values needs 1024 + 8000 + 400 = 9424 bytes, so the starting 10000 is
    // kept.
    uint64_t size = 10000;
    int64_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const auto& trace = m_traceList[static_cast<size_t>(i)];
        if (trace && trace->m_samples && trace->m_headers) {
            // Four bytes for each float sample and eight for each double header, with 1024 on top
            // for the remaining fields.
            const uint64_t record = 1024 + 4 * trace->m_samples->m_length + 8 * trace->m_headers->m_length;
            size = std::max<uint64_t>(size, record);
            bytes += static_cast<int64_t>(record);
        }
    }
    // Each trace's copy is its own: a large gather is copied by several threads, each in its
    // own run of traces and through its own record.
    copy->m_traceList.resize(static_cast<size_t>(count));
    const int32_t threads = BoundedRunner::capFor(bytes, int64_t{4} << 20);
    // Rounded up so that no trace is left over: 10 traces on 4 threads give runs of 3, 3, 3 and 1.
    // With 2 traces on 4 threads the run is 1, and the last two threads find nothing to do.
    const int32_t per = (count + threads - 1) / threads;
    // The list got its full length beforehand, so workers assign to existing elements, each to its
    // own run, and the vector never reallocates under them. Growing it inside the workers would be
    // a data race.
    BoundedRunner::run(threads, threads, [&](int32_t part) {
        GaussianMixtureList::ReportScope silent(true);
        auto record = Buffer::instance(size);
        for (int i = part * per; i < std::min(count, part * per + per); ++i) {
            // The cursor goes back to 0 twice for each trace, once so that writing starts over the
            // previous record and once so that reading starts at what was just written.
            record->m_position = 0;
            m_traceList[static_cast<size_t>(i)]->serialize(record);
            record->m_position = 0;
            copy->m_traceList[static_cast<size_t>(i)] = Trace::instance(record);
        }
    });
    // The resized list held null pointers until the workers filled it, so the count is raised
    // after they are done. Spares of this gather have no counterpart in the copy.
    copy->m_traceCount = count;
    copyDisplayFlags(*this, *copy);
    return copy;
}

std::shared_ptr<Gather> Gather::cloneThroughOneRecord()
{
    // Reserved for the whole record up front (at least 1,000,000 bytes): a large gather would
    // otherwise regrow and copy the buffer many times over.
    uint64_t size = 1000000;
    const int count = traceCount();
    for (int i = 0; i < count; ++i) {
        const auto& trace = m_traceList[static_cast<size_t>(i)];
        if (trace && trace->m_samples && trace->m_headers)
            size += 256 + 4 * trace->m_samples->m_length + 8 * trace->m_headers->m_length;
    }
    auto buffer = Buffer::instance(size);
    serialize(buffer);
    // Writing left the cursor at the end of the record, and reading has to begin at its magic.
    buffer->m_position = 0;
    // The copy's picks were reported when this gather got them.
    GaussianMixtureList::ReportScope quiet(true);
    auto copy = instance(buffer);
    copyDisplayFlags(*this, *copy);
    return copy;
}

// Gives a gather with the same axis and headers but no traces, moveout flags or display choices.
// The cloned dictionary keeps the slot numbers, so a trace of this gather can be inserted as it
// is, and headers added to one gather later do not show in the other.
std::shared_ptr<Gather> Gather::derivedGather()
{
    auto options = m_options ? m_options->clone() : DataStore::instance();
    auto dictionary = m_dictionary ? m_dictionary->clone() : std::make_shared<GatherDictionary>();
    return instance(options, dictionary, m_time0, m_sampleInterval, m_sampleCount);
}

// The form used where the result shows a selection of the same data: it also passes on the moveout
// flags and the display choices.
std::shared_ptr<Gather> Gather::derivedGatherWithFlags()
{
    auto result = derivedGather();
    moveoutFlag_SetGather(result);
    copyDisplayFlags(*this, *result);
    return result;
}

// ---- traces ---------------------------------------------------------------------------------------

int Gather::traceCount()
{
    const int listed = static_cast<int>(m_traceList.size());
    // Tested here first: the reports' texts are built only when there is something to report,
    // as this runs for every trace of every loop.
    if (m_traceCount < 0 || m_traceCount > listed) {
        Errors::ok(m_traceCount >= 0, "m_traceCount >= 0", __LINE__, kSource);
        Errors::ok(m_traceCount <= listed, "m_traceCount <= (int)m_traceList.size()", __LINE__, kSource);
        // This getter can write: a count of 7 over a list of 5 is reported and stored as 5, and a
        // negative one becomes 0. Loops that take their limit from here can therefore index the
        // list without a further test.
        m_traceCount = std::clamp(m_traceCount, 0, listed);
    }
    return m_traceCount;
}

std::shared_ptr<Trace> Gather::getTrace(int index, bool grow)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // With grow set, missing traces are appended until the index exists: index 4 in a gather of 2
    // adds three. A negative index skips the loop and ends in the fatal error below.
    if (grow)
        while (index >= traceCount())
            appendTrace();
    if (index >= 0 && index < traceCount())
        return m_traceList[static_cast<size_t>(index)];

    std::cout << "Gather::getTrace " << index << " " << traceCount() << std::endl;
    // No value is returned after this call, so the method relies on fatal() not coming back.
    // Callers need no null test for the index itself.
    Errors::fatal("Bad index", __LINE__, kSource);
}

std::shared_ptr<Trace> Gather::appendTrace()
{
    // A count past the list (left by an operation that shortened the list) is repaired first,
    // so that the trace handed out always exists.
    const int count = traceCount();
    // A new trace is made when no spare is left; otherwise the spare at this position comes back
    // into use. A spare still holds its old samples and headers, so the caller must overwrite
    // them, as copyForMerge does.
    if (static_cast<size_t>(count) >= m_traceList.size())
        m_traceList.push_back(std::make_shared<Trace>(m_sampleCount, 50, m_time0, m_sampleInterval));
    ++m_traceCount;
    return m_traceList[static_cast<size_t>(count)];
}

// Puts the trace at the end and counts the whole list as in use, so spares in front of it would
// come into use too. The callers here insert into derived gathers, which have none. The trace is
// shared and not cloned.
void Gather::insertTrace(std::shared_ptr<Trace> trace)
{
    if (!trace)
        return;
    m_traceList.push_back(std::move(trace));
    m_traceCount = static_cast<int32_t>(m_traceList.size());
}

// List and count go to zero together; otherwise the next traceCount() would report a mismatch. The
// dictionary stays, so slot numbers held by callers remain valid.
void Gather::clearTraces()
{
    m_traceList.clear();
    m_traceCount = 0;
}

// Changes the listed traces, spares included, but not the gather's own m_time0 and
// m_sampleInterval, from which appendTrace makes new traces. A trace's time shift also stays as it
// is.
void Gather::setAxis(float time0, float sampleInterval)
{
    for (const auto& trace : m_traceList) {
        trace->m_initialTime0 = time0;
        trace->m_sampleInterval = sampleInterval;
    }
}

std::shared_ptr<Array_Float_2D> Gather::data()
{
    const int n = traceCount();
    if (n == 0)
        return nullptr;
    uint64_t samples = 0;
    for (int i = 0; i < n; ++i)
        samples = std::max(samples, m_traceList[i]->m_samples ? m_traceList[i]->m_samples->length() : 0);
    // One sample or none is not worth an image, so the caller gets null and has to test for it, as
    // with a gather of no traces.
    if (samples <= 1)
        return nullptr;

    // One row per trace, as wide as the longest one. The length of a row is limited to that width,
    // so the copy below cannot run into the next row.
    auto array = Array_Float_2D::instance(n, static_cast<int32_t>(samples));
    for (int i = 0; i < n; ++i) {
        float* row = array->m_data[i];
        const auto& values = m_traceList[i]->m_samples;
        const uint64_t length = values ? std::min(values->length(), samples) : 0;
        if (length > 0)
            std::copy_n(values->m_data, length, row);
        // Cells past a shorter trace are defined as 0.
        std::fill(row + length, row + samples, 0.0f);
    }
    // The cells were written directly through m_data, which the array cannot notice. Without the
    // mark it could go on using a range worked out before the data came in.
    array->m_rangeStale = true;
    return array;
}

void Gather::rescaleSampleIntervalIfNeeded(float minInterval)
{
    std::vector<float> halved;
    for (const auto& trace : m_traceList) {
        // The comparison is negated so that a NaN interval is skipped as well. The interval
        // doubles once per call: 0.5 ms with a minimum of 2 ms becomes 1 ms, and a second call is
        // needed to reach 2 ms.
        if (!(trace->m_sampleInterval < minInterval) || !trace->m_samples)
            continue;
        const uint64_t length = trace->m_samples->length();
        // Two samples are the least that halving can combine.
        if (length < 2)
            continue;
        // Halves the sample count, and an odd last sample is dropped. With 9 samples m is 4:
        // output 1 is 0.25·x[1] + 0.5·x[2] + 0.25·x[3], and x[8] is not used.
        const uint64_t m = length / 2;
        const float* x = trace->m_samples->m_data;
        halved.assign(m, 0.0f);
        for (uint64_t i = 1; i + 1 < m; ++i)
            halved[i] = 0.25f * x[2 * i - 1] + 0.5f * x[2 * i] + 0.25f * x[2 * i + 1];
        // The two ends lack a neighbour for the three-point weights, so each is the mean of its
        // own pair. For 2 or 3 input samples m is 1 and both lines write the same mean of x[0] and
        // x[1].
        halved[m - 1] = 0.5f * x[2 * m - 1] + 0.5f * x[2 * m - 2];
        halved[0] = 0.5f * x[0] + 0.5f * x[1];
        // The result was built in a separate vector because x points into the samples that this
        // call replaces. After it x must not be used.
        trace->insertArray(m, halved.data(), true);
        // Doubling the interval goes with halving the samples and keeps the time span: 500 samples
        // at 2 ms become 250 at 4 ms, both 1000 ms long.
        trace->m_sampleInterval *= 2.0f;
    }
}

// ---- flags, names and accessors -------------------------------------------------------------------

void Gather::flag_put(const std::string& name, bool value)
{
    for (const auto& trace : m_traceList)
        trace->flag_put(name, value);
}

void Gather::clearPickModFlags()
{
    flag_put(WG::PickModified, false);
}

void Gather::prepareKilledFlags()
{
    // All four flags are cleared first, so a side without a Killed header ends up false and does
    // not keep a value from an earlier call.
    for (const auto& trace : m_traceList) {
        trace->flag_put(WG::ShotKilled, false);
        trace->flag_put(WG::StationKilled, false);
        trace->flag_put(WG::TraceKilled, false);
        trace->flag_put(WG::Killed, false);
    }
    const std::pair<const std::string*, const std::string*> sides[] = {
        {&WG::Shot, &WG::ShotKilled}, {&WG::Station, &WG::StationKilled}, {&WG::Trace, &WG::TraceKilled}};
    for (const auto& side : sides) {
        // A side without a Killed header is passed over, which leaves its flags at the false set
        // above and its dictionary entry unmade.
        if (!m_dictionary->exists(*side.first, WG::Killed))
            continue;
        const int32_t slot = m_dictionary->index(*side.first, WG::Killed, DataType::Int32);
        for (const auto& trace : m_traceList)
            trace->flag_put(*side.second, trace->getHeader_Int32(slot) != 0);
    }
    // The combined flag is worked out in a pass of its own, after all three sides are known. It is
    // true as soon as one of them is.
    for (const auto& trace : m_traceList) {
        const bool killed = trace->flag_get(WG::ShotKilled, false) || trace->flag_get(WG::StationKilled, false) ||
                            trace->flag_get(WG::TraceKilled, false);
        trace->flag_put(WG::Killed, killed);
    }
}

void Gather::setShowTraceFlag(bool showShotKilled, bool showStationKilled, bool showTraceKilled)
{
    // Every trace starts as shown and is then hidden if a reason is found. The killed flags are
    // rebuilt from the headers in between, so a header changed since the last call is taken into
    // account.
    flag_put(WG::Show_KilledFlags, true);
    prepareKilledFlags();
    for (const auto& trace : m_traceList) {
        // Each kind of kill needs its own permission. A trace whose shot and station are both
        // killed stays hidden when killed shots are to be shown but killed stations are not.
        if ((!showShotKilled && trace->flag_get(WG::ShotKilled, false)) ||
            (!showStationKilled && trace->flag_get(WG::StationKilled, false)) ||
            (!showTraceKilled && trace->flag_get(WG::TraceKilled, false)))
            trace->flag_put(WG::Show_KilledFlags, false);
    }
}

void Gather::moveoutFlag_SetGather(std::shared_ptr<Gather> other)
{
    if (!other)
        return;
    // Looks at the known indices from 0 up to MoveoutFlagCount, so a key outside that range, which
    // a record can bring in, is not passed on. Flags the other gather already has are left set.
    for (int index = 0; index < MoveoutFlagCount; ++index)
        if (m_moveoutFlags.count(index) > 0)
            other->m_moveoutFlags[index] = true;
}

bool Gather::tempPick_Exists(const std::string& name)
{
    return m_tempPicks.count(name) > 0;
}

void Gather::tempPick_Add(const std::string& name)
{
    // An empty name is ignored, so tempPick_Exists stays false for it. Adding a name twice changes
    // nothing.
    if (!name.empty())
        m_tempPicks[name] = name;
}

bool Gather::headerExists(const std::string& table, const std::string& column)
{
    return m_dictionary->exists(table, column);
}

bool Gather::probability_picks_present()
{
    const int n = traceCount();
    for (int i = 0; i < n; ++i) {
        // A trace without a mixture list counts the same as one whose list is empty.
        const auto& list = m_traceList[i]->m_mixtureList;
        if (list && list->count() > 0)
            return true;
    }
    return false;
}

void Gather::probability_picks_create_test_picks(float scale, const std::string& name)
{
    const int n = traceCount();
    for (const auto& pick : m_dictionary->pickList()) {
        const int32_t slot = m_dictionary->index(WG::Trace, pick, DataType::Float64);
        for (int i = 0; i < n; ++i) {
            const auto& trace = m_traceList[i];
            const double value = trace->getHeader_Double(slot);
            // Written as a negation so that a NaN pick is skipped along with values up to 2, among
            // them -9999 for a missing pick.
            if (!(value > 2.0))
                continue;
            if (!trace->m_mixtureList)
                trace->m_mixtureList = std::make_shared<GaussianMixtureList>();
            // The pick joins whatever the list already holds, so calling the method twice enters
            // every pick twice.
            trace->m_mixtureList->add(static_cast<float>(value), 16.0f, 1.0f, 1.0f);
        }
    }
    // Runs after the loop over the pick names, so that each distribution is built from all of a
    // trace's picks. Traces that received none are included.
    for (int i = 0; i < n; ++i)
        m_traceList[i]->calculate_probability_distribution_from_mixture_list(scale, name);
}

// ---- header values --------------------------------------------------------------------------------

double Gather::headerDouble(int index, const std::string& table, const std::string& column)
{
    return headerAt(*this, index, table, column, &Trace::getHeader_Double, false);
}

int32_t Gather::headerInt32(int index, const std::string& table, const std::string& column)
{
    return headerAt(*this, index, table, column, &Trace::getHeader_Int32, false);
}

int64_t Gather::headerInt64(int index, const std::string& table, const std::string& column)
{
    return headerAt(*this, index, table, column, &Trace::getHeader_Int64, true);
}

void Gather::setHeaderDouble(const std::string& table, const std::string& column, double value)
{
    // Adds the column when it is new. The values go to traces in use, so a spare that comes back
    // later does not have them.
    const int32_t slot = m_dictionary->index(table, column, DataType::Float64);
    const int n = traceCount();
    for (int i = 0; i < n; ++i)
        m_traceList[i]->putHeader_Double(slot, value);
}

void Gather::setHeaderInt64(const std::string& table, const std::string& column, int64_t start, int64_t step)
{
    const int32_t slot = m_dictionary->index(table, column, DataType::Int64);
    const int n = traceCount();
    int64_t value = start;
    // Numbers the traces in list order: start 100 and step 5 give 100, 105, 110. A step of 0
    // writes the same value everywhere.
    for (int i = 0; i < n; ++i, value += step)
        m_traceList[i]->putHeader_Int64(slot, value);
}

void Gather::copyHeader_Double(const std::string& fromTable, const std::string& fromColumn,
                               const std::string& toTable, const std::string& toColumn)
{
    copyHeaderValues(*this, fromTable, fromColumn, toTable, toColumn, DataType::Float64, &Trace::getHeader_Double,
                     &Trace::putHeader_Double);
}

void Gather::copyHeader_Int64(const std::string& fromTable, const std::string& fromColumn,
                              const std::string& toTable, const std::string& toColumn)
{
    copyHeaderValues(*this, fromTable, fromColumn, toTable, toColumn, DataType::Int64, &Trace::getHeader_Int64,
                     &Trace::putHeader_Int64);
}

// Pairs the traces of both gathers by their Counter header, so their order and number may differ.
// Both dictionaries must already know the column and the counter; otherwise nothing is copied and
// nothing is added.
void Gather::copyHeaderToGatherUsingCounter(std::shared_ptr<Gather> other, const std::string& table,
                                            const std::string& column)
{
    if (!other)
        return;
    auto& mine = *m_dictionary;
    auto& theirs = *other->m_dictionary;
    if (!mine.exists(table, column) || !mine.exists(WG::Trace, WG::Counter) || !theirs.exists(table, column) ||
        !theirs.exists(WG::Trace, WG::Counter))
        return;

    const int32_t otherCounter = theirs.index_if_exists(WG::Trace, WG::Counter);
    const int32_t otherSlot = theirs.index_if_exists(table, column);
    std::map<int32_t, int> byCounter;
    const int otherCount = other->traceCount();
    // Maps counter to trace index in the other gather. When a counter occurs more than once there,
    // the last trace with it wins and the earlier ones receive no value.
    for (int i = 0; i < otherCount; ++i)
        byCounter[static_cast<int32_t>(other->m_traceList[i]->getHeader_Int64(otherCounter))] = i;

    const int32_t counter = mine.index_if_exists(WG::Trace, WG::Counter);
    const int32_t slot = mine.index_if_exists(table, column);
    const int n = traceCount();
    for (int i = 0; i < n; ++i) {
        const auto& trace = m_traceList[i];
        const auto found = byCounter.find(static_cast<int32_t>(trace->getHeader_Int64(counter)));
        // A trace of the other gather without a partner here keeps its old value. If several
        // traces here share a counter, the last one written remains.
        if (found != byCounter.end())
            other->m_traceList[found->second]->putHeader_Double(otherSlot, trace->getHeader_Double(slot));
    }
}

// ---- ranges, clipping and summaries ---------------------------------------------------------------

bool Gather::range_int64(const std::string& table, const std::string& column, int64_t& min, int64_t& max)
{
    // Both results are set before any test, so a caller that ignores the false return reads 0 and
    // 0, not old values.
    min = 0;
    max = 0;
    const int n = traceCount();
    const int32_t slot = m_dictionary->index_if_exists(table, column);
    if (n == 0 || slot < 0)
        return false;
    min = max = m_traceList[0]->getHeader_Int64(slot);
    for (int i = 1; i < n; ++i) {
        const int64_t v = m_traceList[i]->getHeader_Int64(slot);
        min = std::min(min, v);
        max = std::max(max, v);
    }
    return true;
}

bool Gather::range_double(const std::string& table, const std::string& column, double& min, double& max)
{
    min = 0;
    max = 0;
    const int n = traceCount();
    const int32_t slot = m_dictionary->index_if_exists(table, column);
    if (n == 0 || slot < 0)
        return false;
    // The first trace provides the start, so no artificial limit can leak into the result. For
    // NaN, 3, 1 the minimum goes NaN, 3, 1 and the maximum ends at 3; a gather of nothing but NaN
    // returns NaN with true.
    min = max = m_traceList[0]->getHeader_Double(slot);
    for (int i = 1; i < n; ++i) {
        const double v = m_traceList[i]->getHeader_Double(slot);
        // A NaN in the first trace must not hide the numbers after it.
        if (v < min || std::isnan(min))
            min = v;
        if (v > max || std::isnan(max))
            max = v;
    }
    return true;
}

double Gather::headerMinimum(const std::string& table, const std::string& column, double defaultValue)
{
    // std::min returns its first argument when the second is NaN, so NaN headers are passed over.
    // If every value is NaN, or lies above 1e20, the result is the start value 1e20 and not the
    // default.
    return foldHeader(*this, table, column, defaultValue, 1e20,
                      [](double a, double b) { return std::min(a, b); });
}

double Gather::headerMaximum(const std::string& table, const std::string& column, double defaultValue)
{
    // The mirror image of the minimum: NaN values are passed over here too, and -1e20 comes back
    // when no value exceeds it.
    return foldHeader(*this, table, column, defaultValue, -1e20,
                      [](double a, double b) { return std::max(a, b); });
}

void Gather::computeTime0Range(std::shared_ptr<Bounds> bounds)
{
    // The bounds are widened and not reset, here and in the range methods below. Several gathers
    // can so be collected into one object, and a caller who wants this gather alone must pass
    // fresh bounds.
    if (!bounds)
        return;
    const int n = traceCount();
    for (int i = 0; i < n; ++i)
        bounds->expand(m_traceList[i]->getCurrentTime0());
}

void Gather::computeDigiRange(std::shared_ptr<Bounds> bounds)
{
    if (!bounds)
        return;
    const int n = traceCount();
    for (int i = 0; i < n; ++i)
        bounds->expand(m_traceList[i]->m_sampleInterval);
}

void Gather::computeDataRange(std::shared_ptr<Bounds> bounds)
{
    if (!bounds)
        return;
    const int n = traceCount();
    for (int i = 0; i < n; ++i) {
        const auto& samples = m_traceList[i]->m_samples;
        if (!samples)
            continue;
        // The stored minimum and maximum may be out of date after the samples were changed, so
        // they are worked out again before they are read.
        samples->computeMinMax();
        bounds->expand(samples->m_max);
        bounds->expand(samples->m_min);
    }
}

bool Gather::extra_range(std::shared_ptr<Bounds> bounds, const std::string& name)
{
    if (!bounds)
        return false;
    const int n = traceCount();
    for (int i = 0; i < n; ++i)
        m_traceList[i]->extra_range(bounds, name);
    // True means that the bounds were given, not that a trace had an array of this name.
    return true;
}

bool Gather::header_clip(const std::string& table, const std::string& column, double min, double max,
                         double replacement, bool verbose)
{
    const int n = traceCount();
    const int32_t slot = m_dictionary->index_if_exists(table, column);
    if (n == 0 || slot < 0)
        return false;
    int replaced = 0;
    for (int i = 0; i < n; ++i) {
        const auto& trace = m_traceList[i];
        const double v = trace->getHeader_Double(slot);
        // Values on the limits stay, and one outside gets the replacement and not the nearest
        // limit: with 0, 100 and replacement -1, 150 becomes -1. A NaN fails both tests and
        // remains.
        if (v < min || v > max) {
            trace->putHeader_Double(slot, replacement);
            ++replaced;
        }
    }
    if (verbose)
        std::cout << "Gather::header_clip " << " table " << table << " column " << column << " traceCount() " << n
                  << " min " << min << " max " << max << " num " << replaced << std::endl;
    return replaced > 0;
}

// An unknown column is passed over quietly and not created, which lets coord_conversion name
// columns that a gather may lack.
void Gather::header_multiply(const std::string& table, const std::string& column, double factor)
{
    const int n = traceCount();
    const int32_t slot = m_dictionary->index_if_exists(table, column);
    if (n == 0 || slot < 0)
        return;
    for (int i = 0; i < n; ++i) {
        const auto& trace = m_traceList[i];
        trace->putHeader_Double(slot, trace->getHeader_Double(slot) * factor);
    }
}

void Gather::printSelectedHeaders(const std::vector<std::pair<std::string, std::string>>& headers)
{
    const int n = traceCount();
    if (n == 0)
        return;
    std::vector<int32_t> slots;
    slots.reserve(headers.size());
    // The slots are found once for all rows, in the order of the request. A name the dictionary
    // does not know is added to it here, so printing can enlarge the dictionary.
    for (const auto& header : headers)
        slots.push_back(m_dictionary->index(header.first, header.second, DataType::Float64));
    for (int i = 0; i < n; ++i) {
        std::string line;
        for (size_t h = 0; h < headers.size(); ++h)
            line += "(" + headers[h].first + "," + headers[h].second +
                    ") = " + Tools_Strings::toStr(m_traceList[i]->getHeader_Double(slots[h]), 6) + "    ";
        std::cout << line << std::endl;
    }
}

void Gather::printHeaderRange(const std::string& prefix, const std::string& table, const std::string& column)
{
    const int32_t slot = m_dictionary->index_if_exists(table, column);
    double min = 1e20;
    double max = -1e20;
    const int n = traceCount();
    for (int i = 0; i < n; ++i) {
        // For an unknown column every trace counts as -9999, so both limits print as -9999. A
        // gather without traces prints the start values 1e20 and -1e20.
        const double v = slot >= 0 ? m_traceList[i]->getHeader_Double(slot) : Missing;
        min = std::min(min, v);
        max = std::max(max, v);
    }
    std::cout << "Gather::printHeaderRange " << " prefix " << prefix << " table " << table << " column " << column
              << " min " << min << " max " << max << std::endl;
}

void Gather::printAllHeaderRange(const std::string& prefix)
{
    // A copy: the listing must not follow entries added while it runs.
    const auto entries = m_dictionary->m_list;
    for (const auto& entry : entries)
        printHeaderRange(prefix, entry->m_tableName, entry->m_columnName);
}

// ---- arrays over the traces -----------------------------------------------------------------------

std::shared_ptr<Array_Float_1D> Gather::array_time_0()
{
    return perTraceArray(
        *this, [](uint64_t n) { return Array_Float_1D::instance(n); },
        [](Trace& trace) { return trace.getCurrentTime0(); });
}

std::shared_ptr<Array_Float_1D> Gather::array_sample_interval()
{
    return perTraceArray(
        *this, [](uint64_t n) { return Array_Float_1D::instance(n); },
        [](Trace& trace) { return trace.m_sampleInterval; });
}

std::shared_ptr<Array_I32_1D> Gather::array_header_I32(const std::string& table, const std::string& column)
{
    return headerArray(
        *this, table, column, [](uint64_t n) { return Array_I32_1D::instance(n); },
        [](Trace& trace, int32_t slot) { return trace.getHeader_Int32(slot); });
}

std::shared_ptr<Array_I64_1D> Gather::array_header_I64(const std::string& table, const std::string& column)
{
    return headerArray(
        *this, table, column, [](uint64_t n) { return std::make_shared<Array_I64_1D>(n); },
        [](Trace& trace, int32_t slot) { return trace.getHeader_Int64(slot); });
}

std::shared_ptr<Array_Float_1D> Gather::array_header_float(const std::string& table, const std::string& column)
{
    // Narrowing to float costs accuracy for large values: a coordinate of 6500000.3 comes out as
    // 6500000.5, since floats of that size are half a unit apart.
    return headerArray(
        *this, table, column, [](uint64_t n) { return Array_Float_1D::instance(n); },
        [](Trace& trace, int32_t slot) { return static_cast<float>(trace.getHeader_Double(slot)); });
}

// ---- header tables --------------------------------------------------------------------------------

std::shared_ptr<Table> Gather::header_trace_table(bool picksOnly)
{
    auto table = Table::instance(WG::Trace, 0);
    const auto columns = m_dictionary->columnList(WG::Trace);
    if (columns.empty())
        return table;

    // Numbers the traces in a Temp header as well as in the table. The header stays on the traces
    // after the table's column is dropped, ready for header_table_merge.
    const int32_t connectionSlot = m_dictionary->index(WG::Temp, kConnection, DataType::Int32);
    const auto connectionColumn = static_cast<size_t>(table->column_index(kConnection, DataType::Int32));
    const int n = traceCount();
    for (int i = 0; i < n; ++i) {
        const auto row = static_cast<size_t>(table->row_add());
        table->putInt32(row, connectionColumn, i);
        m_traceList[i]->putHeader_Int32(connectionSlot, i);
    }

    for (const auto& name : columns) {
        // With picksOnly the two ID columns stay beside the picks, so that each row can still be
        // matched to its shot and station.
        if (picksOnly && name != WG::ShotID && name != WG::StationID && !Tools_Strings::startsWith(name, WG::Pick))
            continue;
        const int32_t type = m_dictionary->dataType(WG::Trace, name, DataType::Int32);
        const int32_t slot = m_dictionary->index(WG::Trace, name, type);
        const auto column = static_cast<size_t>(table->column_index(name, type));
        for (int i = 0; i < n; ++i) {
            const auto& trace = m_traceList[i];
            // Relies on the numbering of the data types, in which integer types come before
            // FloatIEEE. Integers are moved as 64-bit values, since large IDs would lose digits in
            // a double.
            if (type < DataType::FloatIEEE)
                table->putInt64(static_cast<size_t>(i), column, trace->getHeader_Int64(slot));
            else
                table->putDouble(static_cast<size_t>(i), column, trace->getHeader_Double(slot));
        }
    }
    table->column_drop(kConnection);
    return table;
}

std::shared_ptr<Table> Gather::header_geom_table(const std::string& name)
{
    auto table = Table::instance(name, 0);
    const auto columns = m_dictionary->columnList(name);
    const std::string idName = name + "ID";
    if (columns.empty() || !m_dictionary->exists(name, idName))
        return table;

    const int32_t idSlot = m_dictionary->index(name, idName, DataType::Int64);
    std::set<int64_t> seen;
    std::vector<std::pair<size_t, int>> rows; // (row, first trace of its ID)
    const int n = traceCount();
    for (int i = 0; i < n; ++i) {
        // insert() reports whether the ID is new, so each one gets a single row, taken from the
        // first trace that has it. IDs 7, 7, 9, 7 give two rows, from traces 0 and 2.
        if (!seen.insert(m_traceList[i]->getHeader_Int64(idSlot)).second)
            continue;
        rows.emplace_back(static_cast<size_t>(table->row_add()), i);
    }

    // Every column is filled from the trace remembered for its row. If other traces with the same
    // ID hold different values, those are not looked at.
    for (const auto& column : columns) {
        const int32_t type = m_dictionary->dataType(name, column, DataType::Int32);
        const int32_t slot = m_dictionary->index(name, column, type);
        const auto index = static_cast<size_t>(table->column_index(column, type));
        for (const auto& [row, traceIndex] : rows) {
            const auto& trace = m_traceList[traceIndex];
            if (type < DataType::FloatIEEE)
                table->putInt64(row, index, trace->getHeader_Int64(slot));
            else
                table->putDouble(row, index, trace->getHeader_Double(slot));
        }
    }
    return table;
}

std::shared_ptr<Table> Gather::table_rawSeismic()
{
    auto table = Table::instance("Seismic", 0);
    const int n = traceCount();
    if (n == 0)
        return table;

    // The first trace sets the number of rows, so later samples of a longer trace do not appear in
    // the table.
    const auto& first = m_traceList[0]->m_samples;
    const uint64_t samples = first ? first->length() : 0;
    std::vector<size_t> columns;
    columns.reserve(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        columns.push_back(static_cast<size_t>(table->column_index("Trace " + std::to_string(j + 1), DataType::Float64)));

    for (uint64_t s = 0; s < samples; ++s) {
        const auto row = static_cast<size_t>(table->row_add());
        for (int j = 0; j < n; ++j) {
            const auto& values = m_traceList[j]->m_samples;
            // A shorter trace has nothing there: 0, not a report per missing sample.
            const float v = values && s < values->length() ? values->m_data[s] : 0.0f;
            table->putFloat(row, columns[static_cast<size_t>(j)], v);
        }
    }
    return table;
}

void Gather::header_table_merge(const std::string& table, const std::string& column, std::shared_ptr<Table> source)
{
    if (!source || !source->column_exists(column) || !source->column_exists(kConnection) ||
        !m_dictionary->exists(WG::Temp, kConnection))
        return;

    const int32_t type = source->column_datatype(column);
    // The column is created with the table's own data type if this gather does not have it. That
    // happens after all the tests above, so a refused merge leaves the dictionary as it was.
    const int32_t slot = m_dictionary->index(table, column, type);
    const auto sourceColumn = static_cast<size_t>(source->column_index(column, type));
    const int32_t connectionSlot = m_dictionary->index(WG::Temp, kConnection, DataType::Int32);
    const auto connectionColumn = static_cast<size_t>(source->column_index(kConnection, DataType::Int32));

    // Looks traces up by their stored number and not by position, because the gather may have been
    // sorted since the numbers were written. If two traces hold the same number, the later one in
    // the list gets the row's value.
    std::map<int32_t, int> byConnection;
    const int n = traceCount();
    for (int i = 0; i < n; ++i)
        byConnection[m_traceList[i]->getHeader_Int32(connectionSlot)] = i;

    const uint64_t rows = source->row_count();
    for (uint64_t r = 0; r < rows; ++r) {
        const auto found = byConnection.find(source->getInt32(static_cast<size_t>(r), connectionColumn));
        // A row whose trace has gone, for example through filter(), is skipped.
        if (found == byConnection.end())
            continue;
        const auto& trace = m_traceList[found->second];
        if (type > DataType::Int64)
            trace->putHeader_Double(slot, source->getDouble(static_cast<size_t>(r), sourceColumn));
        else
            trace->putHeader_Int64(slot, source->getInt64(static_cast<size_t>(r), sourceColumn));
    }
}


// ---- comparators -----------------------------------------------------------------------------

bool sortTraceByI64_ascend(const std::shared_ptr<Trace>& a, const std::shared_ptr<Trace>& b)
{
    if (!a || !b)
        return false;
    // The second key matters when the first ones are equal. The comparison is strict, so equal
    // traces give false in both directions, which std::sort depends on.
    if (a->m_sortKeyInt64[0] != b->m_sortKeyInt64[0])
        return a->m_sortKeyInt64[0] < b->m_sortKeyInt64[0];
    return a->m_sortKeyInt64[1] < b->m_sortKeyInt64[1];
}

bool sortTraceByI64_descend(const std::shared_ptr<Trace>& a, const std::shared_ptr<Trace>& b)
{
    if (!a || !b)
        return false;
    // Descending reverses both keys together; there is no order with one rising and the other
    // falling.
    if (a->m_sortKeyInt64[0] != b->m_sortKeyInt64[0])
        return a->m_sortKeyInt64[0] > b->m_sortKeyInt64[0];
    return a->m_sortKeyInt64[1] > b->m_sortKeyInt64[1];
}

bool sortTraceByF64_ascend(const std::shared_ptr<Trace>& a, const std::shared_ptr<Trace>& b)
{
    return doubleKeysBefore(a, b, true);
}

bool sortTraceByF64_descend(const std::shared_ptr<Trace>& a, const std::shared_ptr<Trace>& b)
{
    return doubleKeysBefore(a, b, false);
}

// ---- sorting and selection -------------------------------------------------------------------

void Gather::sort_int64(const std::string& table, const std::string& column, bool ascending)
{
    if (!m_dictionary->exists(table, column))
        return;
    const int32_t slot = m_dictionary->index(table, column, DataType::Int64);
    for (const auto& trace : tracesInUse(*this)) {
        // A single sort key goes into the second place, with the first held at 0 for all traces.
        // The first keys then tie and the comparator falls through to the second; a key left from
        // an earlier sort would otherwise decide.
        trace->m_sortKeyInt64[0] = 0;
        trace->m_sortKeyInt64[1] = trace->getHeader_Int64(slot);
    }
    sortTracesInUse(*this, ascending ? sortTraceByI64_ascend : sortTraceByI64_descend);
}

void Gather::sort_int64(const std::string& table1, const std::string& column1, const std::string& table2,
                        const std::string& column2, bool ascending)
{
    // Both columns must be known before either is looked up, so a failed call neither reorders the
    // traces nor adds a header.
    if (!m_dictionary->exists(table1, column1) || !m_dictionary->exists(table2, column2))
        return;
    const int32_t slot1 = m_dictionary->index(table1, column1, DataType::Int64);
    const int32_t slot2 = m_dictionary->index(table2, column2, DataType::Int64);
    for (const auto& trace : tracesInUse(*this)) {
        trace->m_sortKeyInt64[0] = trace->getHeader_Int64(slot1);
        trace->m_sortKeyInt64[1] = trace->getHeader_Int64(slot2);
    }
    sortTracesInUse(*this, ascending ? sortTraceByI64_ascend : sortTraceByI64_descend);
}

void Gather::sort_double(const std::string& table, const std::string& column, bool ascending)
{
    if (!m_dictionary->exists(table, column))
        return;
    const int32_t slot = m_dictionary->index(table, column, DataType::Float64);
    for (const auto& trace : tracesInUse(*this)) {
        const double value = trace->getHeader_Double(slot);
        // The value fills both places, so no second key from an earlier two-column sort can decide
        // between equal values.
        trace->m_sortKeyDouble[0] = value;
        trace->m_sortKeyDouble[1] = value;
    }
    sortTracesInUse(*this, ascending ? sortTraceByF64_ascend : sortTraceByF64_descend);
}

void Gather::sort_double(const std::string& table1, const std::string& column1, const std::string& table2,
                         const std::string& column2, bool ascending)
{
    if (!m_dictionary->exists(table1, column1) || !m_dictionary->exists(table2, column2))
        return;
    if (traceCount() < 3)
        return;
    const int32_t slot1 = m_dictionary->index(table1, column1, DataType::Float64);
    const int32_t slot2 = m_dictionary->index(table2, column2, DataType::Float64);
    for (const auto& trace : tracesInUse(*this)) {
        trace->m_sortKeyDouble[0] = trace->getHeader_Double(slot1);
        trace->m_sortKeyDouble[1] = trace->getHeader_Double(slot2);
    }
    sortTracesInUse(*this, ascending ? sortTraceByF64_ascend : sortTraceByF64_descend);
}

// Thins out this gather itself, where clone_filter_double builds a new one. Both limits are
// included, a NaN header drops the trace, and an unknown column leaves everything as it was.
void Gather::filter(const std::string& table, const std::string& column, double min, double max)
{
    if (traceCount() < 1 || !m_dictionary->exists(table, column))
        return;
    const int32_t slot = m_dictionary->index(table, column, DataType::Float64);
    std::vector<std::shared_ptr<Trace>> kept;
    for (const auto& trace : tracesInUse(*this)) {
        const double value = trace->getHeader_Double(slot);
        if (min <= value && value <= max)
            kept.push_back(trace);
    }
    // The new list holds just the kept traces, so the spares go as well and the count equals the
    // list length.
    m_traceList = std::move(kept);
    m_traceCount = static_cast<int32_t>(m_traceList.size());
}

int Gather::traceCount(const std::string& table, const std::string& column, double min, double max)
{
    // Uses the same range test as filter(), so it tells in advance how many traces filter() would
    // keep. An unknown column counts as 0, although filter() would then keep them all.
    if (traceCount() < 1 || !m_dictionary->exists(table, column))
        return 0;
    const int32_t slot = m_dictionary->index(table, column, DataType::Float64);
    int count = 0;
    for (const auto& trace : tracesInUse(*this)) {
        const double value = trace->getHeader_Double(slot);
        if (min <= value && value <= max)
            ++count;
    }
    return count;
}

std::vector<int> Gather::index_list(const std::string& table, const std::string& column, int64_t min, int64_t max)
{
    // There is no exists() test here, so an unknown column is added to the dictionary by the
    // lookup.
    const int32_t slot = m_dictionary->index(table, column, DataType::Int64);
    std::vector<int> list;
    const int n = traceCount();
    for (int i = 0; i < n; ++i) {
        const int64_t value = getTrace(i, false)->getHeader_Int64(slot);
        if (min <= value && value <= max)
            list.push_back(i);
    }
    // The positions hold for the present order only; sorting, filtering or removing traces makes
    // them point at other traces.
    return list;
}

// ---- derived gathers -------------------------------------------------------------------------

std::shared_ptr<Gather> Gather::clone_TimeWindow(float time0, float sampleInterval, int samples)
{
    // Works on a full clone, so the samples and time axis of this gather are not touched.
    auto copy = clone();
    const int32_t slot = copy->m_dictionary->index(WG::Trace, WG::TimeWindow_TimeShift, DataType::Float64);
    // A negative count would become a huge allocation; the array type gives 10 samples at least.
    const uint64_t length = static_cast<uint64_t>(std::max(samples, 0));
    LinearArrayInterpolator1D interpolator;
    for (const auto& trace : tracesInUse(*copy)) {
        // Read before anything is changed, because the interpolation needs the old axis with the
        // old samples. The same value is kept in the header, so that the former time zero can be
        // looked up later.
        const float currentTime0 = trace->getCurrentTime0();
        interpolator.prepareInput(trace->m_samples, currentTime0, trace->m_sampleInterval);
        trace->putHeader_Double(slot, currentTime0);
        auto resampled = Array_Float_1D::instance(length);
        interpolator.interpolate(resampled, time0, sampleInterval);
        // The trace's samples are replaced after interpolate() has finished with the old ones. The
        // three axis values that follow must change with them, or the new samples would be read at
        // the old times.
        trace->insertArray(resampled);
        trace->m_initialTime0 = time0;
        // The new time zero already includes the old shift, so leaving the shift in place would
        // move the trace a second time.
        trace->m_timeShift = 0;
        trace->m_sampleInterval = sampleInterval;
    }
    return copy;
}

std::shared_ptr<Gather> Gather::clone_polygon(std::shared_ptr<Polygon> polygon, bool shotInside, bool stationInside,
                                              bool midpointInside)
{
    // Cloned first, so the traces that pass can go straight into the result and nothing in it is
    // shared with this gather. Fewer than three corners enclose no area, and the whole clone is
    // returned.
    auto copy = clone();
    if (!polygon || polygon->size() < 3)
        return copy;
    auto result = derivedGather();
    // The iterator loads the positions and applies the inside tests; its other filters stay off.
    Gather_Iterator iterator(copy);
    iterator.m_polygon = polygon;
    iterator.m_shotInside = shotInside;
    iterator.m_stationInside = stationInside;
    iterator.m_midInside = midpointInside;
    while (iterator.next())
        result->insertTrace(iterator.m_trace);
    return result;
}

std::shared_ptr<Gather> Gather::clone_count(int first, int count, bool deep)
{
    auto result = derivedGatherWithFlags();
    const int64_t n = traceCount();
    // A negative start does not move the end: first -3 with count 5 gives traces 0 and 1, not 0 to
    // 4. A run past the last trace is cut, so first 8 with count 5 in a gather of 10 gives traces
    // 8 and 9.
    const int64_t begin = std::max<int64_t>(first, 0);
    // The sum is formed in 64 bits because a large first and count would overflow an int.
    const int64_t end = std::min<int64_t>(int64_t(first) + int64_t(count), n);
    for (int64_t i = begin; i < end; ++i) {
        auto trace = getTrace(static_cast<int>(i), false);
        // With deep off, both gathers hold the same trace objects, and a change made through one
        // shows in the other.
        result->insertTrace(deep ? trace->clone() : trace);
    }
    return result;
}

std::shared_ptr<Gather> Gather::clone_filter_double(const std::string& table, const std::string& column, double min,
                                                    double max, bool copy)
{
    return insertInRange(*this, derivedGatherWithFlags(), table, column, DataType::Float64, min, max, copy, &Trace::getHeader_Double);
}

std::shared_ptr<Gather> Gather::clone_filter_int32(const std::string& table, const std::string& column, int32_t min,
                                                   int32_t max, bool copy)
{
    return insertInRange(*this, derivedGatherWithFlags(), table, column, DataType::Int64, min, max, copy, &Trace::getHeader_Int32);
}

// With copy off the matches leave this gather, unlike the int32 and double versions, where both
// gathers then share them. The caller has to expect this gather to shrink.
std::shared_ptr<Gather> Gather::clone_filter_int64(const std::string& table, const std::string& column, int64_t min,
                                                   int64_t max, bool copy)
{
    if (copy)
        return insertInRange(*this, derivedGatherWithFlags(), table, column, DataType::Int64, min, max, true,
                             &Trace::getHeader_Int64);
    auto result = derivedGatherWithFlags();
    if (!m_dictionary->exists(table, column))
        return result;
    const int32_t slot = m_dictionary->index(table, column, DataType::Int64);
    // The matching traces, spares included, move out of this gather, last first; the count of
    // traces in use drops by those of them that were in use.
    const int inUse = traceCount();
    int movedInUse = 0;
    std::vector<std::shared_ptr<Trace>> remaining;
    remaining.reserve(m_traceList.size());
    // The decrement sits in the condition, so the unsigned index runs from the last entry to 0
    // without wrapping below it.
    for (size_t i = m_traceList.size(); i-- > 0;) {
        const auto& trace = m_traceList[i];
        const int64_t value = trace ? trace->getHeader_Int64(slot) : 0;
        if (trace && min <= value && value <= max) {
            result->insertTrace(trace);
            // Positions from inUse on are spares. One that matches moves too but does not lower
            // the count, since it was never part of it.
            if (static_cast<int>(i) < inUse)
                ++movedInUse;
        } else {
            remaining.push_back(trace);
        }
    }
    // The walk collected the remaining traces backwards. For A, B, C, D with B and D matching, the
    // result holds D, B, and C, A is turned back into A, C with a count of 4 - 2 = 2.
    std::reverse(remaining.begin(), remaining.end());
    m_traceList = std::move(remaining);
    m_traceCount = inUse - movedInUse;
    return result;
}

std::shared_ptr<Gather> Gather::clone_decimate(int n)
{
    // Zero and negative steps become 1, which clones every trace and keeps the loop from standing
    // still. With 10 traces and a step of 4, traces 0, 4 and 8 are taken.
    const int64_t step = std::max(n, 1);
    auto result = derivedGather();
    const int64_t count = traceCount();
    for (int64_t i = 0; i < count; i += step)
        result->insertTrace(getTrace(static_cast<int>(i), false)->clone());
    copyDisplayFlags(*this, *result);
    return result;
}

std::shared_ptr<Gather> Gather::clone_azimuth(double azimuth, double halfWidth)
{
    const double h = std::fabs(halfWidth);
    // The limit is just under a quarter turn in radians. Wider sectors, and gathers without
    // traces, are not selected from at all: the caller gets a full clone.
    if (traceCount() < 1 || h >= 1.5707963)
        return clone();
    // The azimuths are worked out on demand, which writes offset, distance, azimuth and midpoint
    // headers into this gather too. Without coordinates that call adds nothing, hence the second
    // test below.
    if (!m_dictionary->exists(WG::Trace, WG::Azimuth))
        computeOffsetAndAzimuth(false);
    if (!m_dictionary->exists(WG::Trace, WG::Azimuth)) {
        Errors::handle("Azimuth?", __LINE__, kSource);
        return clone();
    }
    const int32_t slot = m_dictionary->index(WG::Trace, WG::Azimuth, DataType::Float64);
    const double ca = std::cos(azimuth);
    const double sa = std::sin(azimuth);
    // By the addition theorem this is cos(h), and the sum in the loop is cos(z - azimuth).
    // Comparing cosines handles the jump at ±π: for azimuth 3.1, h 0.2 and z = -3.1 the cosine is
    // about 0.997, above 0.980, so the trace is kept.
    const double threshold = ca * std::cos(azimuth + h) + sa * std::sin(azimuth + h);
    auto result = derivedGatherWithFlags();
    for (const auto& trace : tracesInUse(*this)) {
        const double z = trace->getHeader_Double(slot);
        if (ca * std::cos(z) + sa * std::sin(z) > threshold)
            result->insertTrace(trace->clone());
    }
    return result;
}

std::shared_ptr<Gather> Gather::clone_left_right(bool left, bool right)
{
    if (!m_dictionary->exists(WG::Trace, WG::Offset) || !m_dictionary->exists(WG::Station, WG::PointNumber))
        return clone();
    auto result = derivedGather();
    // Puts this gather itself in station order, which remains after the call. Left and right below
    // mean before and after the nearest trace in this order.
    sort_int64(WG::Station, WG::PointNumber, true);
    const int32_t offsetSlot = m_dictionary->index(WG::Trace, WG::Offset, DataType::Float64);
    const int n = traceCount();
    int nearest = 0;
    double smallest = 1e30;
    for (int i = 0; i < n; ++i) {
        const double offset = getTrace(i, false)->getHeader_Double(offsetSlot);
        // The strict comparison keeps the first of several equally small offsets and never picks a
        // NaN. Offsets 300, 100, 50, 200 give trace 2, so left takes 0 to 2 and right takes 2 and
        // 3.
        if (offset < smallest) {
            smallest = offset;
            nearest = i;
        }
    }
    // The nearest trace belongs to both sides. The two conditions are joined in one test, so
    // asking for both sides still clones it once.
    for (int i = 0; i < n; ++i)
        if ((i <= nearest && left) || (i >= nearest && right))
            result->insertTrace(getTrace(i, false)->clone());
    return result;
}

namespace {

// The source's time, samples, headers and mixtures copied into a trace of the merged gather.
void copyForMerge(Trace& trace, Trace& source)
{
    // Takes the source's current time zero and not its initial one, so a shift applied to the
    // source is carried into the merged trace.
    trace.m_initialTime0 = source.getCurrentTime0();
    trace.m_sampleInterval = source.m_sampleInterval;
    // The source's shift is already in the new time zero; a reused spare must not add its own.
    trace.m_timeShift = 0;
    trace.insertArray(source.m_samples);
    trace.insertHeader(source.m_headers);
    if (!trace.m_mixtureList)
        trace.m_mixtureList = std::make_shared<GaussianMixtureList>();
    trace.m_mixtureList->copy_from_other_list(source.m_mixtureList);
}

} // namespace

void Gather::merge(std::shared_ptr<Gather> other)
{
    if (!other)
        return;
    // The count is fixed before anything is appended. A gather merged with itself therefore
    // doubles and does not chase its own growing end.
    const int count = other->traceCount();
    if (count < 1)
        return;
    // Set before the loop because appendTrace makes new traces from these three values. The gather
    // takes over the other's axis even when it already had traces.
    m_time0 = other->m_time0;
    m_sampleInterval = other->m_sampleInterval;
    m_sampleCount = other->m_sampleCount;

    // The number of traces before the merge decides how the header slots are settled further down.
    const int k = traceCount();
    std::vector<std::shared_ptr<Trace>> appended;
    appended.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto trace = appendTrace();
        copyForMerge(*trace, *other->getTrace(i, false));
        appended.push_back(trace);
    }

    // With no traces of its own, this gather can simply adopt the other's slot numbering, which
    // the copied header rows already follow. Slots looked up before the merge may then mean
    // something else.
    if (k == 0) {
        m_dictionary = other->m_dictionary->clone();
        return;
    }
    if (m_dictionary->isTheSame(other->m_dictionary))
        return;
    // The copied header rows follow the other gather's slot numbers; clear them so that no value
    // is left under a name that is not its own, then place every value by name.
    for (const auto& trace : appended)
        if (trace->m_headers)
            trace->m_headers->clear(Array_Double_1D::Missing);
    // Entries are copied first: other may be this gather, whose dictionary can grow below.
    const auto entries = other->m_dictionary->m_list;
    // If the other gather keeps Offset in slot 7 and this one in slot 12, the value is read from
    // slot 7 of the source trace and written to slot 12 of the new one. index() adds names this
    // gather lacks.
    for (const auto& entry : entries) {
        if (!entry || entry->m_index < 0)
            continue;
        const int32_t slot = m_dictionary->index(entry->m_tableName, entry->m_columnName, entry->m_dataType);
        // Reads from the other gather's traces, since the appended rows were cleared above and no
        // longer hold the values.
        for (int i = 0; i < count; ++i)
            appended[static_cast<size_t>(i)]->putHeader_Double(
                slot, other->getTrace(i, false)->getHeader_Double(entry->m_index));
    }
}

void Gather::merge_taking(std::shared_ptr<Gather> other)
{
    // Traces can be taken when nobody else holds the gather and this one is wholly empty, spares
    // included. The caller has to move its pointer in; keeping a copy makes use_count() 2 and
    // leads to the copying merge.
    if (!other || other.get() == this || other.use_count() != 1 || !m_traceList.empty() || m_traceCount != 0) {
        merge(std::move(other));
        return;
    }
    const int count = other->traceCount();
    if (count < 1)
        return;
    m_time0 = other->m_time0;
    m_sampleInterval = other->m_sampleInterval;
    m_sampleCount = other->m_sampleCount;
    m_traceList.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& source = other->m_traceList[static_cast<size_t>(i)];
        // A trace that someone else still holds must not be emptied under them, so it is copied.
        // The same copy serves when takenForMerge returns null.
        std::shared_ptr<Trace> trace = source.use_count() == 1 ? Trace::takenForMerge(*source) : nullptr;
        if (!trace) {
            trace = std::make_shared<Trace>(m_sampleCount, 50, m_time0, m_sampleInterval);
            copyForMerge(*trace, *source);
        }
        // List and count grow together for each trace, so the two agree at every step of the loop.
        m_traceList.push_back(std::move(trace));
        ++m_traceCount;
    }
    // The dictionary moves when a clone would be the same list of entries no one else holds.
    auto& dictionary = other->m_dictionary;
    bool take = dictionary.use_count() == 1;
    // One entry that is shared or null is enough to clone the dictionary. Moving shared entries
    // would tie this gather to whoever else holds them.
    for (size_t e = 0; take && e < dictionary->m_list.size(); ++e)
        take = dictionary->m_list[e] && dictionary->m_list[e].use_count() == 1;
    m_dictionary = take ? std::move(dictionary) : dictionary->clone();
    // The other gather is left empty but usable: its methods expect a dictionary, and its list may
    // now hold traces whose contents were taken.
    other->m_dictionary = std::make_shared<GatherDictionary>();
    other->clearTraces();
}

// ---- geometry, noise and quality -------------------------------------------------------------

void Gather::computeOffsetAndAzimuth(bool verbose)
{
    if (traceCount() < 1)
        return;
    auto& dictionary = *m_dictionary;
    // All four coordinates are needed. The test comes before the index() calls below, so a gather
    // without coordinates gets no empty offset or azimuth headers.
    if (!dictionary.exists(WG::Shot, WG::Easting) || !dictionary.exists(WG::Shot, WG::Northing) ||
        !dictionary.exists(WG::Station, WG::Easting) || !dictionary.exists(WG::Station, WG::Northing)) {
        if (verbose)
            std::cout << "Tools_Gather::computeOffsetAndAzimuth NO COORDS" << std::endl;
        return;
    }
    const int32_t shotX = dictionary.index_if_exists(WG::Shot, WG::Easting);
    const int32_t shotY = dictionary.index_if_exists(WG::Shot, WG::Northing);
    const int32_t stationX = dictionary.index_if_exists(WG::Station, WG::Easting);
    const int32_t stationY = dictionary.index_if_exists(WG::Station, WG::Northing);
    const int32_t shotZ = dictionary.index(WG::Shot, WG::Elevation, DataType::Float64);
    const int32_t stationZ = dictionary.index(WG::Station, WG::Elevation, DataType::Float64);
    // Depth is optional: a negative slot means the column is unknown, and the elevation is then
    // used as it stands.
    const int32_t shotDepth = dictionary.index_if_exists(WG::Shot, WG::Depth);
    const int32_t stationDepth = dictionary.index_if_exists(WG::Station, WG::Depth);
    const int32_t offsetSlot = dictionary.index(WG::Trace, WG::Offset, DataType::Float64);
    const int32_t distanceSlot = dictionary.index(WG::Trace, WG::Distance, DataType::Float64);
    const int32_t azimuthSlot = dictionary.index(WG::Trace, WG::Azimuth, DataType::Float64);
    const int32_t cdpXSlot = dictionary.index(WG::Trace, WG::CdpX, DataType::Float64);
    const int32_t cdpYSlot = dictionary.index(WG::Trace, WG::CdpY, DataType::Float64);

    // By index: this runs on every block of a file scan, and a copied list would cost more than
    // the work.
    const int count = traceCount();
    for (int i = 0; i < count; ++i) {
        Trace* trace = m_traceList[static_cast<size_t>(i)].get();
        if (!trace)
            continue;
        const double sx = trace->getHeader_Double(shotX);
        const double sy = trace->getHeader_Double(shotY);
        double sz = trace->getHeader_Double(shotZ);
        if (shotDepth >= 0)
            sz -= trace->getHeader_Double(shotDepth);
        const double rx = trace->getHeader_Double(stationX);
        const double ry = trace->getHeader_Double(stationY);
        double rz = trace->getHeader_Double(stationZ);
        if (stationDepth >= 0)
            rz -= trace->getHeader_Double(stationDepth);
        // Differences run from shot to station. A shot at (0, 0), elevation 100 and depth 10, and
        // a station at (300, 400), elevation 50 without depth, give dz = 50 - 90 = -40, offset
        // 500, distance about 501.6 and midpoint (150, 200).
        const double dx = rx - sx;
        const double dy = ry - sy;
        const double dz = rz - sz;
        const double h = dx * dx + dy * dy;
        // The small constant keeps a shot standing on its station at 0.01 rather than 0.
        trace->putHeader_Double(offsetSlot, std::sqrt(h + 0.0001));
        trace->putHeader_Double(distanceSlot, std::sqrt(dz * dz + h + 0.0001));
        // In radians from -π to π, counted from the easting axis towards northing, so it is not a
        // compass bearing. The example above gives about 0.927.
        trace->putHeader_Double(azimuthSlot, std::atan2(dy, dx));
        trace->putHeader_Double(cdpXSlot, 0.5 * (sx + rx));
        trace->putHeader_Double(cdpYSlot, 0.5 * (sy + ry));
    }
}

bool Gather::nearest_prep(double x)
{
    // The four results are reset first, so after a failed search they read -9999 and not the
    // values of the last trace found.
    m_nearestShotID = Missing;
    m_nearestStationID = Missing;
    m_nearestConnectionID = Missing;
    m_nearestCounter = Missing;
    // The borrowed pointer lasts for this call alone. The index found is also kept as the selected
    // trace, and is negative when there is none.
    m_selectedTrace = Picker::findNearest_WorldX(nonOwning(this), x, true);
    if (m_selectedTrace < 0)
        return false;
    auto trace = getTrace(m_selectedTrace, false);
    m_nearestCounter = optionalInt64(*this, trace, WG::Trace, WG::Counter);
    m_nearestConnectionID = optionalInt64(*this, trace, WG::Trace, WG::ConnectionID);
    m_nearestStationID = optionalInt64(*this, trace, WG::Station, WG::StationID);
    m_nearestShotID = optionalInt64(*this, trace, WG::Shot, WG::ShotID);
    return true;
}

// Works like nearest_prep but fills a separate set of fields and leaves m_selectedTrace alone, so
// following the mouse does not change the selection.
bool Gather::nearest_mouse_prep(double x)
{
    m_mouseShotID = Missing;
    m_mouseStationID = Missing;
    m_mouseConnectionID = Missing;
    m_mouseCounter = Missing;
    m_mouseIndex = Missing;
    m_mouseShotEasting = Missing;
    m_mouseShotNorthing = Missing;
    m_mouseStationEasting = Missing;
    m_mouseStationNorthing = Missing;
    const int32_t index = Picker::findNearest_WorldX(nonOwning(this), x, true);
    if (index < 0)
        return false;
    m_mouseIndex = index;
    auto trace = getTrace(index, false);
    m_mouseCounter = optionalInt64(*this, trace, WG::Trace, WG::Counter);
    m_mouseConnectionID = optionalInt64(*this, trace, WG::Trace, WG::ConnectionID);
    m_mouseStationID = optionalInt64(*this, trace, WG::Station, WG::StationID);
    m_mouseShotID = optionalInt64(*this, trace, WG::Shot, WG::ShotID);
    m_mouseShotEasting = optionalDouble(*this, trace, WG::Shot, WG::Easting);
    m_mouseShotNorthing = optionalDouble(*this, trace, WG::Shot, WG::Northing);
    m_mouseStationEasting = optionalDouble(*this, trace, WG::Station, WG::Easting);
    m_mouseStationNorthing = optionalDouble(*this, trace, WG::Station, WG::Northing);
    return true;
}

void Gather::prepShotIndex()
{
    prepSlotCache(*this, WG::Shot, m_shotSlotCache);
}

void Gather::prepStationIndex()
{
    prepSlotCache(*this, WG::Station, m_stationSlotCache);
}

void Gather::coord_conversion(double factor)
{
    for (const std::string* table : {&WG::Shot, &WG::Station}) {
        for (const std::string* column :
             {&WG::Easting, &WG::Northing, &WG::Elevation, &WG::WaterBottom, &WG::WaterDepth, &WG::Depth})
            header_multiply(*table, *column, factor);
    }
}

void Gather::compute_windowed_noise(float windowMs)
{
    const int32_t slot = m_dictionary->index(WG::Trace, WG::WindowedNoise, DataType::Float64);
    // A fixed list of the traces in use, shared by the workers and the loop that stores the
    // results, so that figure i belongs to the same trace in both.
    const auto traces = tracesInUse(*this);
    // Each figure is a long serial sum over one trace's own samples: they are worked out on
    // several threads, then stored and reported in trace order.
    const int32_t count = static_cast<int32_t>(traces.size());
    std::vector<float> figures(traces.size(), 0.0f);
    int64_t samples = 0;
    for (const auto& trace : traces)
        samples += trace->m_samples ? static_cast<int64_t>(trace->m_samples->m_length) : 0;
    // The figure clears non-finite samples in place: an array that two listed traces share is
    // left to one thread.
    std::unordered_set<const Array_Float_1D*> arrays;
    bool shared = false;
    for (const auto& trace : traces)
        if (trace->m_samples && !arrays.insert(trace->m_samples.get()).second)
            shared = true;
    const int32_t threads = shared ? 1 : BoundedRunner::capFor(samples, int64_t{1} << 19);
    // Rounded up as in clone(), so that the runs cover all traces. The divisor is held at 1 or
    // more to rule out a division by zero.
    const int32_t per = (count + threads - 1) / std::max(threads, 1);
    // The workers write nothing but their own cells of figures. Headers and error reports are left
    // to the loop below, which runs on the calling thread.
    BoundedRunner::run(threads, threads, [&](int32_t part) {
        for (int32_t i = part * per; i < std::min(count, part * per + per); ++i) {
            const auto& trace = traces[static_cast<size_t>(i)];
            if (trace->m_samples && trace->m_sampleInterval > 0)
                figures[static_cast<size_t>(i)] =
                    trace->m_samples->noise(noiseWindowSamples(windowMs, trace->m_sampleInterval));
        }
    });
    // A file with a bad interval usually has it on many traces, so one report per call is enough.
    bool badIntervalReported = false;
    for (int32_t i = 0; i < count; ++i) {
        const auto& trace = traces[static_cast<size_t>(i)];
        if (!trace->m_samples)
            continue;
        // A window in samples needs a positive interval; such a trace gets no figure.
        if (!(trace->m_sampleInterval > 0)) {
            // The test above is negated, so a NaN interval counts as bad too. The worker skipped
            // the same traces, and their figure of 0 is not stored as if it were a result.
            if (!badIntervalReported)
                Errors::handle("sample interval <= 0", __LINE__, kSource);
            badIntervalReported = true;
            continue;
        }
        const auto noise = static_cast<double>(figures[static_cast<size_t>(i)]);
        // Stored straight into the header array: a slot past its end grows it by the array's
        // own margin (which also marks its range stale). A trace without one gets the usual
        // header array first.
        if (trace->m_headers)
            trace->m_headers->put(slot, noise);
        else
            trace->putHeader_Double(slot, noise);
    }
}

void Gather::filter_threepoint()
{
    for (const auto& trace : tracesInUse(*this))
        if (trace->m_samples)
            trace->m_samples->filter_threepoint();
}

void Gather::shiftPicksByTotalShiftTime(const std::string& column, float shift)
{
    if (!m_dictionary->exists(WG::Trace, column))
        return;
    const int32_t slot = m_dictionary->index(WG::Trace, column, DataType::Float64);
    // A pick at 500 on a trace shifted by 12, with an extra shift of -2, becomes 510. The trace's
    // own shift is not reset, so a second call would add it again.
    for (const auto& trace : tracesInUse(*this))
        trace->putHeader_Double(slot, trace->getHeader_Double(slot) + trace->m_timeShift + shift);
}

void Gather::computePatchQuality(int lines, int points)
{
    const int32_t qualitySlot = m_dictionary->index(WG::Trace, "Quality", DataType::Int32);
    const int32_t lineSlot = m_dictionary->index(WG::Station, WG::LineNumber, DataType::Int32);
    const int32_t pointSlot = m_dictionary->index(WG::Station, WG::PointNumber, DataType::Int32);
    m_dictionary->index(WG::Station, WG::Easting, DataType::Int32);
    m_dictionary->index(WG::Station, WG::Northing, DataType::Int32);

    const auto traces = tracesInUse(*this);
    // A set of line and point pairs, so a station that recorded several shots counts once. Quality
    // is set to 0 in the same pass, which leaves every trace in use with either 0 or 1.
    std::set<std::pair<int64_t, int64_t>> present;
    for (const auto& trace : traces) {
        trace->putHeader_Int32(qualitySlot, 0);
        present.insert({trace->getHeader_Int32(lineSlot), trace->getHeader_Int32(pointSlot)});
    }

    // A patch needs lines × points distinct stations; one larger than the set of stations cannot
    // be complete, which also keeps huge patch sizes from looping for ever.
    const int64_t patchSize = int64_t(std::max(lines, 0)) * int64_t(std::max(points, 0));
    const bool patchPossible = patchSize <= static_cast<int64_t>(present.size());
    int passed = 0;
    for (const auto& trace : traces) {
        bool pass = true;
        // An empty patch (no lines or no points) is complete at once; skipping the loop keeps a
        // huge line count with no points from spinning through empty rows.
        if (lines >= 1 && points >= 1) {
            pass = patchPossible;
            // The patch starts at the trace's own station and grows towards higher numbers. With a
            // 2 by 2 patch and stations (10,1), (10,2), (11,1), (11,2), a trace at (10,1) passes,
            // while one at (10,2) fails because (10,3) is missing.
            const int64_t line0 = trace->getHeader_Int32(lineSlot);
            const int64_t point0 = trace->getHeader_Int32(pointSlot);
            // Both loops stop at the first missing station through pass. The counters are 64-bit,
            // so numbers near the int limit do not wrap.
            for (int64_t l = line0; pass && l <= line0 + lines - 1; ++l)
                for (int64_t p = point0; pass && p <= point0 + points - 1; ++p)
                    pass = present.count({l, p}) > 0;
        }
        if (pass) {
            trace->putHeader_Int32(qualitySlot, 1);
            ++passed;
        }
    }
    std::cout << "Gather::computePatchQuality " << " traceCount() " << traceCount() << " numPatchOK " << passed
              << " numDiffOK " << 0 << std::endl;
}

// ---- polarity --------------------------------------------------------------------------------

void Gather::flip_shot_polarity(int64_t shotID)
{
    flipPolarityOfID(*this, WG::Shot, shotID);
}

void Gather::flip_station_polarity(int64_t stationID)
{
    flipPolarityOfID(*this, WG::Station, stationID);
}

void Gather::polarity_flip_shot_index(int index)
{
    flipPolarityAt(*this, WG::Shot, index);
}

void Gather::polarity_flip_station_index(int index)
{
    flipPolarityAt(*this, WG::Station, index);
}

void Gather::polarity_set_shot_index(int index, int polarity)
{
    setPolarityAt(*this, WG::Shot, index, polarity);
}

void Gather::polarity_set_station_index(int index, int polarity)
{
    setPolarityAt(*this, WG::Station, index, polarity);
}

void Gather::polarity_set_shot_id(int64_t shotID, int polarity)
{
    setPolarityOfID(*this, WG::Shot, shotID, polarity);
}

void Gather::polarity_set_station_id(int64_t stationID, int polarity)
{
    setPolarityOfID(*this, WG::Station, stationID, polarity);
}

void Gather::polarity_prep_traces()
{
    // The flip and set methods change headers alone; this method carries them into each trace's
    // own polarity and has to run after them. A side without a polarity header counts as 1.
    const int32_t shotSlot = m_dictionary->index_if_exists(WG::Shot, WG::Polarity);
    const int32_t stationSlot = m_dictionary->index_if_exists(WG::Station, WG::Polarity);
    const int count = traceCount();
    for (int i = 0; i < count; ++i) {
        Trace* trace = m_traceList[static_cast<size_t>(i)].get();
        if (!trace)
            continue;
        // Multiplied in 64 bits: two odd stored values must not overflow into a false -1.
        int64_t polarity = 1;
        if (shotSlot >= 0)
            polarity = trace->getHeader_Int32(shotSlot);
        if (stationSlot >= 0)
            polarity *= trace->getHeader_Int32(stationSlot);
        // Two reversals cancel: -1 and -1 give 1, while -1 and 1 give -1. Any other product, such
        // as 0, counts as normal. In 32 bits 65537 × 65535 would wrap to -1, in 64 bits it does
        // not.
        trace->polarity_set(polarity == -1 ? -1 : 1);
    }
}

void Gather::polarity_print_range(const std::string& prefix)
{
    // The limits start crossed over, so the first trace sets both. A gather without traces prints
    // minp 1 and maxp -1.
    int32_t maxPolarity = -1;
    int32_t minPolarity = 1;
    for (const auto& trace : tracesInUse(*this)) {
        maxPolarity = std::max(maxPolarity, trace->m_polarity);
        minPolarity = std::min(minPolarity, trace->m_polarity);
    }
    std::cout << "Gather::polarity_print_range " << prefix << " minp " << minPolarity << " maxp " << maxPolarity
              << std::endl;
}

} // namespace Velmora
