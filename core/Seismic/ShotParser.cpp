/*
 * Gathers are registered trace by trace: the shot key gives a running shot number, that number
 * selects the shot's entries in two parallel vectors, and the trace's file index is appended under
 * its receiver line. The same two vectors are what the record stores and what the line counts and
 * prefix sums are taken from, so they must stay equal in length and hold the same lines. Reading
 * replaces them as a whole, or leaves them empty when a check fails. Packing a gather into an NPZ
 * archive is separate and uses none of this state.
 */
#include "Seismic/ShotParser.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Refraction/MoveoutTrendData.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/numpy.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Map_Cascade.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "Seismic/segy_iterator";

// A header value as an integer, rounded; a value beyond int64 (or NaN) keeps 0.
int64_t rounded(double v)
{
    // The negated comparison also catches NaN, for which every comparison is false. Halves round
    // away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (!(std::fabs(v) < 9.2e18))
        return 0;
    return std::llround(v);
}

} // namespace

ShotParser::ShotParser() : m_shotKeys(std::make_shared<Map_Cascade_3>()) {}

// m_shotKeys stays null here, and addGather uses that to recognise an index that came from a
// record.
ShotParser::ShotParser(const std::shared_ptr<Buffer>& buffer)
{
    read(buffer);
}

ShotParser::~ShotParser() = default;

void ShotParser::clear()
{
    m_shotTotal = 0;
    ShotLineLookupMap.clear();
    ShotLineID.clear();
}

void ShotParser::addGather(const std::shared_ptr<Gather>& gather)
{
    if (!gather) {
        std::cout << "segy_iterator: gather.get() == nullptr" << std::endl;
        return;
    }
    // The point number is the only part of the shot key without a fallback, so a gather lacking it
    // is turned away before any trace is registered.
    if (!gather->headerExists(WG::Shot, WG::PointNumber)) {
        std::cout << "segy_iterator: gather->headerExists(WG::Shot, WG::PointNumber) == false" << std::endl;
        return;
    }
    GatherDictionary& names = *gather->m_dictionary;
    const int32_t indexSlot = names.index_if_exists(WG::Trace, WG::IndexInFile);
    if (indexSlot < 0) {
        // Without the file index a trace cannot be read back: nothing of this gather is registered.
        std::cout << "segy_iterator: bad index_indexInFile < 0" << std::endl;
        return;
    }
    // Without the keys a trace could not be matched to the shots already numbered, and a shot in
    // the record would get a second number.
    if (!m_shotKeys) {
        Errors::handle("ShotParser::addGather on an index read from its record", __LINE__, kSource);
        return;
    }
    const int32_t shotLine = names.index_if_exists(WG::Shot, WG::LineNumber);
    const int32_t shotPoint = names.index_if_exists(WG::Shot, WG::PointNumber);
    const int32_t shotIndex = names.index_if_exists(WG::Shot, WG::PointIndex);
    const int32_t stationLine = names.index_if_exists(WG::Station, WG::LineNumber);
    for (int t = 0; t < gather->traceCount(); ++t) {
        const auto trace = gather->getTrace(t, false);
        if (!trace)
            continue;
        // A missing line or index header counts as 1 for every trace, so shots are then told apart
        // by the remaining parts of the key.
        const int64_t a = shotLine >= 0 ? rounded(trace->getHeader_Double(shotLine)) : 1;
        const int64_t b = rounded(trace->getHeader_Double(shotPoint));
        const int64_t c = shotIndex >= 0 ? rounded(trace->getHeader_Double(shotIndex)) : 1;
        int64_t shot;
        if (m_shotKeys->contains(a, b, c)) {
            shot = m_shotKeys->get(a, b, c);
        } else {
            // The new number equals the length of both vectors before they grow. With two shots
            // known, shot becomes 2, m_shotTotal becomes 3, and the two emplace_back calls create
            // the entries at position 2.
            shot = m_shotTotal++;
            m_shotKeys->put(a, b, c, shot);
            ShotLineLookupMap.emplace_back();
            ShotLineID.emplace_back();
        }
        const int64_t line = stationLine >= 0 ? rounded(trace->getHeader_Double(stationLine)) : 1;
        auto& lines = ShotLineLookupMap[static_cast<size_t>(shot)];
        auto found = lines.find(line);
        if (found == lines.end()) {
            ShotLineID[static_cast<size_t>(shot)].push_back(line);
            found = lines.emplace(line, std::vector<int64_t>()).first;
        }
        // Indices are not compared with those already there: registering the same gather twice
        // lists its traces twice.
        found->second.push_back(trace->getHeader_Int64(indexSlot));
    }
}

int ShotParser::totalLines() const
{
    int64_t total = 0;
    for (const auto& lines : ShotLineID)
        total += static_cast<int64_t>(lines.size());
    return static_cast<int>(total);
}

std::vector<uint64_t> ShotParser::ShotLinePrefixSum() const
{
    // Line counts of 2, 3 and 1 give 0, 2, 5. A shot line's overall number is its shot's sum plus
    // its position in ShotLineID, so the second line of the second shot is 2 + 1 = 3.
    std::vector<uint64_t> sums;
    sums.reserve(ShotLineID.size());
    uint64_t running = 0;
    for (const auto& lines : ShotLineID) {
        sums.push_back(running);
        running += lines.size();
    }
    return sums;
}

void ShotParser::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer) {
        Errors::handle("bad buffer", __LINE__, kSource);
        return;
    }
    // Tested before the first put, so that a refusal leaves the buffer as it was.
    if (ShotLineLookupMap.size() != ShotLineID.size()) {
        Errors::handle("ShotLineLookupMap.size() != ShotLineID.size()", __LINE__, kSource);
        return;
    }
    // The order is magic, version, shot count, then per shot its line count, and per line its
    // number, trace count and file indices. read takes the fields in exactly this order, so both
    // must change together.
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt64(static_cast<int64_t>(ShotLineID.size()));
    for (size_t s = 0; s < ShotLineID.size(); ++s) {
        buffer->putInt64(static_cast<int64_t>(ShotLineID[s].size()));
        for (const int64_t line : ShotLineID[s]) {
            buffer->putInt64(line);
            const auto found = ShotLineLookupMap[s].find(line);
            if (found == ShotLineLookupMap[s].end()) {
                Errors::handle("Station line not in ShotLineLookupMap", __LINE__, kSource);
                // The line number is already in the buffer, so a trace count of 0 must follow to
                // keep the rest of the record aligned.
                buffer->putInt64(0);
                continue;
            }
            buffer->putInt64(static_cast<int64_t>(found->second.size()));
            for (const int64_t index : found->second)
                buffer->putInt64(index);
        }
    }
}

void ShotParser::read(const std::shared_ptr<Buffer>& buffer)
{
    clear();
    if (!buffer) {
        Errors::handle("bad buffer", __LINE__, kSource);
        return;
    }
    // The 8 bytes cover both magic and version, which is why the version is read without a check
    // of its own.
    if (record_bytesLeft(*buffer) < 8 || buffer->getInt32() != Magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != Version) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    // Every count is checked against the bytes left before anything is made for it.
    const auto bad = [this](int line) {
        // Shots read before the damage are dropped too, so callers see either the whole index or
        // none of it.
        clear();
        Errors::handle("ShotParser bad record", line, kSource);
    };
    if (record_bytesLeft(*buffer) < 8) {
        bad(__LINE__);
        return;
    }
    const int64_t shots = buffer->getInt64();
    // Each shot needs at least its 8-byte line count, so 24 remaining bytes allow no more than 3
    // shots. This bounds the two reserve calls below.
    if (shots < 0 || !record_fits(*buffer, shots, 8)) {
        bad(__LINE__);
        return;
    }
    ShotLineID.reserve(static_cast<size_t>(shots));
    ShotLineLookupMap.reserve(static_cast<size_t>(shots));
    for (int64_t s = 0; s < shots; ++s) {
        if (record_bytesLeft(*buffer) < 8) {
            bad(__LINE__);
            return;
        }
        const int64_t lineCount = buffer->getInt64();
        // A line takes at least 16 bytes: its number and its trace count.
        if (lineCount < 0 || !record_fits(*buffer, lineCount, 16)) {
            bad(__LINE__);
            return;
        }
        std::vector<int64_t> ids;
        std::map<int64_t, std::vector<int64_t>> lookup;
        for (int64_t l = 0; l < lineCount; ++l) {
            // The check on lineCount does not make this one superfluous, since indices use up
            // bytes as well. Two lines pass with 40 bytes left, but if the first has 3 traces it
            // takes 16 + 24 = 40 and nothing remains for the second.
            if (record_bytesLeft(*buffer) < 16) {
                bad(__LINE__);
                return;
            }
            const int64_t line = buffer->getInt64();
            const int64_t traces = buffer->getInt64();
            // A repeated line is refused because emplace would keep only the first list while ids
            // named the line twice.
            if (traces < 0 || !record_fits(*buffer, traces, 8) || lookup.count(line)) {
                bad(__LINE__);
                return;
            }
            std::vector<int64_t> indices(static_cast<size_t>(traces));
            for (auto& index : indices)
                index = buffer->getInt64();
            ids.push_back(line);
            lookup.emplace(line, std::move(indices));
        }
        ShotLineID.push_back(std::move(ids));
        ShotLineLookupMap.push_back(std::move(lookup));
    }
    m_shotTotal = shots;
}

std::vector<char> ShotParser::gatherToNpz(std::shared_ptr<Gather> gather, std::shared_ptr<MoveoutTrendData> trend)
{
    std::vector<char> npz;
    if (!gather)
        return npz;
    Tools_Gather::resample(gather, 4.0f);
    Tools_Gather::computeOffsetAndAzimuth(gather, false);
    // The sort fixes the row order: row i belongs to the same trace in all six arrays as long as
    // the trend step keeps that order.
    gather->sort_int64(WG::Station, WG::PointNumber, true);
    const int count = gather->traceCount();
    const auto first = count > 0 ? gather->getTrace(0, false) : nullptr;
    // The first trace sets the row length for all: longer traces are cut to it, shorter ones
    // padded. An empty gather gives 0 rows of 0 samples.
    const size_t s = first ? static_cast<size_t>(first->array_polarity()->m_length) : 0;
    const size_t t = static_cast<size_t>(count);
    constexpr size_t window = 200;

    GatherDictionary& names = *gather->m_dictionary;
    const int32_t indexSlot = names.index_if_exists(WG::Trace, WG::IndexInFile);
    const int32_t offsetSlot = names.index_if_exists(WG::Trace, WG::Offset);
    const int32_t pickSlot = names.index_if_exists(WG::Trace, WG::Pick_User);
    std::vector<float> traceData(t * s, 0.0f), moveoutData(t * window, 0.0f);
    std::vector<int64_t> counters(t, 0);
    // These values remain where a trace or header is missing. The pick default is -9999 * 0.25, so
    // a header holding -9999 and an absent header give the same number.
    std::vector<float> offsets(t, -9999.0f), moveouts(t, -9999.0f), picks(t, -2499.75f);
    // Rows are filled from the trace and padded with zeros, never read past its end.
    const auto copyRow = [](Trace& trace, float* row, size_t length) {
        const auto samples = trace.array_polarity();
        const size_t n = std::min<size_t>(length, samples->m_length);
        std::copy(samples->m_data, samples->m_data + n, row);
    };
    for (size_t i = 0; i < t; ++i) {
        const auto trace = gather->getTrace(static_cast<int>(i), false);
        if (!trace)
            continue;
        // Changes the trace's own samples in place, ahead of the copy.
        if (trace->m_samples)
            trace->m_samples->zeromean_normalize();
        counters[i] = indexSlot >= 0 ? trace->getHeader_Int64(indexSlot) : -9999;
        if (offsetSlot >= 0)
            offsets[i] = static_cast<float>(trace->getHeader_Double(offsetSlot));
        if (pickSlot >= 0)
            picks[i] = static_cast<float>(trace->getHeader_Double(pickSlot) * 0.25);
        copyRow(*trace, traceData.data() + i * s, s);
    }
    // Must follow the first pass, because windowing changes the gather that traceData is copied
    // from. Without a trend, moveoutData gets the leading 200 samples of the same traces.
    if (trend)
        trend->createWindowedGather(gather, -300.0, 4.0, static_cast<int>(window));
    // Looked up only after the trend step, so that a header added by that step is found.
    const int32_t back3 = names.index_if_exists(WG::Trace, WG::Pick_Back3);
    for (size_t i = 0; i < t; ++i) {
        const auto trace = gather->getTrace(static_cast<int>(i), false);
        if (!trace)
            continue;
        // The window holds other samples than the full trace, so its mean and scale have to be
        // removed afresh.
        if (trace->m_samples)
            trace->m_samples->zeromean_normalize();
        if (back3 >= 0)
            moveouts[i] = static_cast<float>(trace->getHeader_Double(back3));
        copyRow(*trace, moveoutData.data() + i * window, window);
    }
    numpy::add_to_npz(npz, "traceData", traceData.data(), {t, s});
    numpy::add_to_npz(npz, "moveoutData", moveoutData.data(), {t, window});
    numpy::add_to_npz(npz, "counters", counters.data(), {t});
    numpy::add_to_npz(npz, "offsets", offsets.data(), {t});
    numpy::add_to_npz(npz, "moveouts", moveouts.data(), {t});
    numpy::add_to_npz(npz, "picks", picks.data(), {t});
    return npz;
}

} // namespace Velmora
