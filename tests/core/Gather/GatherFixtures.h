#pragma once

// Builders the gather tests share: gathers and traces of given values, and header columns read back.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"

#include "Capture.h"
#include "RecordBytes.h"
#include "Shared/Base/DataTypeTools.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

// A header as (table, column).
using Header = std::pair<std::string, std::string>;

// One trace per row; value c of a row goes into the Double header named by columns[c].
inline std::shared_ptr<Velmora::Gather> headerGather(const std::vector<Header>& columns,
                                                     const std::vector<std::vector<double>>& rows)
{
    auto gather = Velmora::Gather::instance();
    std::vector<int32_t> slots;
    for (const auto& [table, column] : columns)
        slots.push_back(gather->m_dictionary->index(table, column, Velmora::DataType::Float64));
    for (const auto& row : rows) {
        auto trace = gather->appendTrace();
        for (size_t c = 0; c < columns.size(); ++c)
            trace->putHeader_Double(slots[c], row[c]);
    }
    return gather;
}

// As headerGather, and every trace also carries its row number in ("Trace", "Counter"), the
// dictionary's first entry, so that orders can be read back.
inline std::shared_ptr<Velmora::Gather> gatherOf(const std::vector<Header>& columns,
                                                 const std::vector<std::vector<double>>& rows)
{
    auto gather = Velmora::Gather::instance();
    const int32_t counter = gather->m_dictionary->index("Trace", "Counter", Velmora::DataType::Int64);
    std::vector<int32_t> slots;
    for (const auto& [table, column] : columns)
        slots.push_back(gather->m_dictionary->index(table, column, Velmora::DataType::Float64));
    for (size_t r = 0; r < rows.size(); ++r) {
        auto trace = gather->appendTrace();
        trace->putHeader_Int64(counter, static_cast<int64_t>(r));
        for (size_t c = 0; c < columns.size(); ++c)
            trace->putHeader_Double(slots[c], rows[r][c]);
    }
    return gather;
}

// The header over the traces in use, or over the whole list.
inline std::vector<double> column(Velmora::Gather& gather, const std::string& table, const std::string& name,
                                  bool wholeList = false)
{
    const int32_t slot = gather.m_dictionary->index_if_exists(table, name);
    std::vector<double> values;
    const size_t n = wholeList ? gather.m_traceList.size() : static_cast<size_t>(gather.traceCount());
    for (size_t i = 0; i < n; ++i)
        values.push_back(gather.m_traceList[i]->getHeader_Double(slot));
    return values;
}

// Replaces the trace's samples with exactly these values.
inline void setSamples(const std::shared_ptr<Velmora::Trace>& trace, std::vector<float> values)
{
    trace->insertArray(values.size(), values.data(), true);
}

// A trace of exactly the given samples on the axis time0 + k × interval.
inline std::shared_ptr<Velmora::Trace> traceOf(const std::vector<float>& samples, float time0 = 0,
                                               float interval = 1)
{
    auto trace = std::make_shared<Velmora::Trace>(static_cast<int32_t>(samples.size()), 160, time0, interval);
    setSamples(trace, samples);
    return trace;
}

// Whether a picker marked trace index of the gather as changed.
inline bool modified(const std::shared_ptr<Velmora::Gather>& gather, int index)
{
    const auto& flags = gather->getTrace(index, false)->m_flags;
    const auto it = flags.find("PickModified");
    return it != flags.end() && it->second;
}

} // namespace QuandorTest
