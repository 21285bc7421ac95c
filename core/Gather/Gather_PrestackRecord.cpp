// The compressed prestack gather record: 16-bit samples scaled to each trace's own range.

#include "Gather/Gather.h"

#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Numerics/TraceCoding.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Velmora {

namespace {

// The scale of a trace: the larger magnitude of its range, at least 1e-6.
float scaleOf(float maximum, float minimum)
{
    const float a = std::max(std::fabs(maximum), std::fabs(minimum));
    return a < 1e-6f ? 1e-6f : a;
}

constexpr uint64_t TraceBlockHeaderBytes = 20;

// Where a sample array's cached range starts (Array_Float_1D's StartMax and StartMin): the
// maximum and minimum of a trace without a number.
constexpr float RangeStartMax = -1e20f;
constexpr float RangeStartMin = 1e20f;

} // namespace

void Gather::prestack_gather_compression(std::shared_ptr<Buffer> buffer, const std::string& kind)
{
    const int count = traceCount();
    if (!buffer || count == 0 || kind.size() < 2)
        return;
    copyHeader_Int64("Trace", "ShotID", "Shot", "ShotID");
    copyHeader_Int64("Trace", "StationID", "Station", "StationID");
    auto first = getTrace(0, false);
    const int32_t S = first->m_samples ? static_cast<int32_t>(first->m_samples->m_length) : 0;
    const float interval = first->m_sampleInterval;

    const int32_t idSlot = m_dictionary->index_if_exists("Trace", kind + "ID");
    const int32_t id = idSlot < 0 ? Missing : first->getHeader_Int32(idSlot);
    if (idSlot < 0 || id < 0) {
        Errors::printLine("SqliteShared::gather_table_append index_id " + std::to_string(idSlot));
        Errors::printLine("SqliteShared::gather_table_append id " + std::to_string(id));
        return;
    }
    const int32_t shotSlot = m_dictionary->index("Shot", "ShotID", DataType::Int64);
    const int32_t stationSlot = m_dictionary->index("Station", "StationID", DataType::Int64);

    buffer->putInt32(PrestackMagic);
    buffer->putInt32(PrestackVersion);
    buffer->putInt32(count);
    buffer->putInt32(S);
    buffer->putFloatIEEE(interval);

    std::vector<int16_t> stored(static_cast<size_t>(S));
    for (int t = 0; t < count; ++t) {
        auto trace = getTrace(t, false);
        float maximum = 0, minimum = 0;
        uint64_t length = 0;
        const float* in = nullptr;
        if (trace->m_samples) {
            // The range found afresh, as max() and min() of a stale range find it, and kept
            // as theirs: one pass of independent lanes instead of their chain.
            auto& samples = *trace->m_samples;
            length = samples.m_length;
            in = samples.m_data;
            trace_range(in, length, RangeStartMax, RangeStartMin, maximum, minimum);
            samples.m_max = maximum;
            samples.m_min = minimum;
            samples.m_rangeStale = false;
        }
        const float a = scaleOf(maximum, minimum);
        const float scale = 32000.0f / a;
        buffer->putFloatIEEE(trace->getCurrentTime0());
        buffer->putFloatIEEE(maximum);
        buffer->putFloatIEEE(minimum);
        buffer->putInt32(trace->getHeader_Int32(shotSlot));
        buffer->putInt32(trace->getHeader_Int32(stationSlot));
        // Samples a shorter trace lacks are 0; a value without a number, or beyond the int16
        // range (an infinite sample), is stored as 0. The scale keeps every finite sample's
        // code within ±32000 (no finite sample lies beyond the range), and an infinite one
        // makes it 0: the shared coding loop gives those codes, and 0 for the rest.
        const uint64_t m = std::min<uint64_t>(length, static_cast<uint64_t>(S));
        trace_encodeInt16(in, m, scale, stored.data());
        std::fill(stored.begin() + static_cast<std::ptrdiff_t>(m), stored.end(), 0);
        if (!buffer->m_swap) {
            buffer->putBytes(stored.data(), stored.size() * sizeof(int16_t));
        } else {
            for (int16_t v : stored)
                buffer->putInt16(v);
        }
    }
}

std::shared_ptr<Gather> Gather::prestack_gather_extract(std::shared_ptr<Buffer> buffer)
{
    auto gather = Gather::instance();
    if (!buffer)
        return gather;
    if (buffer->getInt32() != PrestackMagic) {
        Errors::printLine("Gather::prestack_gather_extract bad magic");
        return gather;
    }
    if (buffer->getInt32() != PrestackVersion) {
        Errors::printLine("Gather::prestack_gather_extract bad version");
        return gather;
    }
    const int32_t N = buffer->getInt32();
    const int32_t S = buffer->getInt32();
    const float interval = buffer->getFloatIEEE();
    // Every block must be there before anything is allocated for it.
    if (S < 0 || !record_fits(*buffer, N, TraceBlockHeaderBytes + 2 * static_cast<uint64_t>(S))) {
        Errors::printLine("Gather::prestack_gather_extract bad count");
        return gather;
    }
    gather->m_sampleInterval = interval;
    gather->m_sampleCount = S;
    const int32_t traceShot = gather->m_dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t traceStation = gather->m_dictionary->index("Trace", "StationID", DataType::Int64);
    // The gather's own shot and station keys, in the order copyHeader_Int64 would add them, are
    // filled as each trace is read: the same values in one pass.
    const int32_t shotKey = gather->m_dictionary->index("Shot", "ShotID", DataType::Int64);
    const int32_t stationKey = gather->m_dictionary->index("Station", "StationID", DataType::Int64);
    gather->m_traceList.reserve(static_cast<size_t>(N));
    // Each trace starts with the array type's least length and takes S samples (at least that
    // length, zeros past S) decoded straight into its own array.
    const uint64_t length = std::max<uint64_t>(static_cast<uint64_t>(S), Array_Float_1D::MinimumLength);
    for (int32_t t = 0; t < N; ++t) {
        auto trace = std::make_shared<Trace>(0, Trace::MinimumHeaderSlots, 0.0f, interval);
        gather->insertTrace(trace);
        trace->m_initialTime0 = buffer->getFloatIEEE();
        trace->m_timeShift = 0;
        const float maximum = buffer->getFloatIEEE();
        const float minimum = buffer->getFloatIEEE();
        const float step = scaleOf(maximum, minimum) / 32000.0f;
        const int32_t shotID = buffer->getInt32();
        const int32_t stationID = buffer->getInt32();
        trace->putHeader_Int64(traceShot, shotID);
        trace->putHeader_Int64(traceStation, stationID);
        trace->putHeader_Int64(shotKey, shotID);
        trace->putHeader_Int64(stationKey, stationID);
        float* out = trace->m_samples->storageForOverwrite(length);
        std::fill(out + S, out + length, 0.0f);
        if (!buffer->m_swap) {
            // The block is known to be in the buffer (checked above): decoded where it lies.
            trace_decodeInt16(buffer->m_array + buffer->m_position, static_cast<uint64_t>(S), step, out);
            buffer->m_position += 2 * static_cast<uint64_t>(S);
        } else {
            for (int32_t i = 0; i < S; ++i)
                out[i] = static_cast<float>(buffer->getInt16()) * step;
        }
    }
    return gather;
}

} // namespace Velmora
