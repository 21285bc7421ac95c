#pragma once

// Builders the processing-item tests share: gathers of given samples, samples read back, items
// made by type name, and numbers computed by the system's Python with numpy and scipy.

#include "Gather/Gather.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamSharedData.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"

#include "../Gather/GatherFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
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

// n values uniform in [-level, level), the same for one seed.
inline std::vector<float> noise(size_t n, uint32_t seed, float level = 1)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> u(-level, level);
    std::vector<float> v(n);
    for (auto& x : v)
        x = u(engine);
    return v;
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

namespace QuandorTest {

// Where one trace of a geometry gather lies: shot line and point, station line and point.
struct LinePoint {
    int64_t shotLine, shotPoint, stationLine, stationPoint;
};

// One trace per position with int64 line, point and point-index (1) headers of both tables and
// ("Trace", "Counter") holding its row, each with the samples given (the same for all when one
// list is given).
inline std::shared_ptr<Velmora::Gather> lineGather(const std::vector<LinePoint>& positions,
                                                   const std::vector<std::vector<float>>& samples, float interval)
{
    auto gather = Velmora::Gather::instance();
    auto& d = *gather->m_dictionary;
    const int32_t counter = d.index("Trace", "Counter", Velmora::DataType::Int64);
    const int32_t slots[] = {d.index("Shot", "LineNumber", Velmora::DataType::Int64),    d.index("Shot", "PointNumber", Velmora::DataType::Int64),
                             d.index("Shot", "PointIndex", Velmora::DataType::Int64),    d.index("Station", "LineNumber", Velmora::DataType::Int64),
                             d.index("Station", "PointNumber", Velmora::DataType::Int64), d.index("Station", "PointIndex", Velmora::DataType::Int64)};
    for (size_t i = 0; i < positions.size(); ++i) {
        const LinePoint& p = positions[i];
        auto trace = gather->appendTrace();
        trace->putHeader_Int64(counter, static_cast<int64_t>(i));
        const int64_t values[] = {p.shotLine, p.shotPoint, 1, p.stationLine, p.stationPoint, 1};
        for (int k = 0; k < 6; ++k)
            trace->putHeader_Int64(slots[k], values[k]);
        setSamples(trace, samples.size() == 1 ? samples[0] : samples[i]);
        trace->m_sampleInterval = interval;
    }
    return gather;
}

inline std::vector<int64_t> counters(const std::shared_ptr<Velmora::Gather>& gather)
{
    std::vector<int64_t> list;
    for (int i = 0; i < gather->traceCount(); ++i)
        list.push_back(gather->headerInt64(i, "Trace", "Counter"));
    return list;
}

} // namespace QuandorTest
