/*
 * Turns plain descriptions of traces into a gather. makeGather first registers the header names of
 * the specs in the gather's dictionary, then appends one trace per spec, in the order given, and
 * fills in its interval, start time, samples and headers.
 */
#pragma once

// Gathers for the trace-store tests: traces with named int64 and double headers and given
// samples, built the way readers build them.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

// A header is keyed by the two names that the dictionary takes, in that order, and the map it sits
// in decides its type.
struct TraceSpec {
    std::map<std::pair<std::string, std::string>, int64_t> ints;
    std::map<std::pair<std::string, std::string>, double> doubles;
    std::vector<float> samples;
    float interval = 2.0f;
    float time0 = 0.0f;
};

inline std::shared_ptr<Velmora::Array_Float_1D> floatArray(const std::vector<float>& values)
{
    // instance() makes at least ten elements, so a shorter list is padded with zeros: {1, 2, 3}
    // gives an array of ten.
    auto array = Velmora::Array_Float_1D::instance(values.size());
    array->clear(0.0f);
    for (size_t i = 0; i < values.size(); ++i)
        array->m_data[i] = values[i];
    return array;
}

inline std::shared_ptr<Velmora::Gather> makeGather(const std::vector<TraceSpec>& traces)
{
    auto gather = Velmora::Gather::instance(nullptr, nullptr, 0.0f, 2.0f, 10);
    auto dictionary = gather->m_dictionary;
    // Every trace gets every header the gather has, so slots exist before values go in.
    for (const auto& spec : traces) {
        for (const auto& entry : spec.ints)
            dictionary->index(entry.first.first, entry.first.second, Velmora::DataType::Int64);
        for (const auto& entry : spec.doubles)
            dictionary->index(entry.first.first, entry.first.second, Velmora::DataType::Float64);
    }
    for (const auto& spec : traces) {
        auto trace = gather->appendTrace();
        trace->m_sampleInterval = spec.interval;
        trace->m_initialTime0 = spec.time0;
        trace->insertArray(floatArray(spec.samples));
        // The same index call that registered the header in the first pass now gives the slot to
        // write to.
        for (const auto& [key, value] : spec.ints)
            trace->putHeader_Int64(dictionary->index(key.first, key.second, Velmora::DataType::Int64), value);
        for (const auto& [key, value] : spec.doubles)
            trace->putHeader_Double(dictionary->index(key.first, key.second, Velmora::DataType::Float64), value);
    }
    return gather;
}

} // namespace QuandorTest
