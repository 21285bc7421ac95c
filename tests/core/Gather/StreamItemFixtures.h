#pragma once

// Builders the processing-item tests share: gathers of given samples, samples read back, items
// made by type name, and numbers computed by the system's Python with numpy and scipy.

#include "Gather/Gather.h"
#include "Gather/StreamItem.h"
#include "Gather/StreamSharedData.h"
#include "Gather/Trace.h"
#include "Shared/Array_Float_1D.h"
#include "Shared/DataStore.h"

#include "GatherFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace QuandorTest {

// One trace per list of samples, all at the interval (ms) and time zero.
inline std::shared_ptr<Velmora::Gather> samplesGather(const std::vector<std::vector<float>>& traces,
                                                      float interval = 4, float time0 = 0)
{
    auto gather = Velmora::Gather::instance();
    for (const auto& samples : traces) {
        auto trace = gather->appendTrace();
        setSamples(trace, samples);
        trace->m_sampleInterval = interval;
        trace->m_initialTime0 = time0;
        trace->m_timeShift = 0;
    }
    return gather;
}

inline std::vector<float> samplesOf(const std::shared_ptr<Velmora::Trace>& trace)
{
    const auto& s = *trace->m_samples;
    return std::vector<float>(s.m_data, s.m_data + s.m_length);
}

inline std::vector<float> samplesOf(const std::shared_ptr<Velmora::Gather>& gather, int index)
{
    return samplesOf(gather->getTrace(index, false));
}

inline std::vector<std::vector<float>> allSamples(const std::shared_ptr<Velmora::Gather>& gather)
{
    std::vector<std::vector<float>> all;
    for (int i = 0; i < gather->traceCount(); ++i)
        all.push_back(samplesOf(gather, i));
    return all;
}

// An item of the class T on fresh shared data with the given options.
template <class T>
std::shared_ptr<T> makeItem(std::shared_ptr<Velmora::DataStore> options = Velmora::DataStore::instance())
{
    return std::make_shared<T>(std::make_shared<Velmora::StreamSharedData>(), std::move(options));
}

// The whitespace-separated numbers a Python script prints (numpy and scipy available).
inline std::vector<double> pythonNumbers(const std::string& script)
{
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script}, &status);
    EXPECT_EQ(status, 0) << out;
    std::istringstream in(out);
    std::vector<double> values;
    double v = 0;
    while (in >> v)
        values.push_back(v);
    return values;
}

// Samples as a Python list literal.
inline std::string pyList(const std::vector<float>& values)
{
    std::ostringstream out;
    out.precision(9);
    out << "[";
    for (size_t i = 0; i < values.size(); ++i)
        out << (i ? "," : "") << values[i];
    out << "]";
    return out.str();
}

} // namespace QuandorTest
