#pragma once

// The stand-in neural picking service served on a thread for one test, client settings lowered
// for the test and restored after it, and gathers whose first breaks the stand-in finds (the
// sample of each trace's largest absolute value).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Gather/sorvane.h"
#include "Shared/Base/DataTypeTools.h"
#include "SorvaneStandIn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QuandorTest {

class RunningStandIn {
public:
    explicit RunningStandIn(const Velmora::SorvaneStandIn::Options& options = {})
        : m_standIn(options), m_thread([this] { m_standIn.run(); })
    {
    }
    ~RunningStandIn()
    {
        m_standIn.stop();
        m_thread.join();
    }
    Velmora::SorvaneStandIn& operator*() { return m_standIn; }
    Velmora::SorvaneStandIn* operator->() { return &m_standIn; }
    // One GPU on the stand-in's worker host.
    std::vector<Velmora::Sorvane::GPU> gpus() const { return {{"gpu0", "127.0.0.1", m_standIn.workerAddress(), ""}}; }

private:
    Velmora::SorvaneStandIn m_standIn;
    std::thread m_thread;
};

// Stand-in options whose broker answers "models" and "gpus" with these frames.
inline Velmora::SorvaneStandIn::Options answering(const std::vector<std::string>& models,
                                                  const std::vector<std::string>& gpus)
{
    Velmora::SorvaneStandIn::Options o;
    o.modelFrames = models;
    o.gpuFrames = gpus;
    return o;
}

// Client settings for the length of a test: waits are recorded instead of slept.
struct SorvaneSettingsGuard {
    std::vector<int> sleeps;
    SorvaneSettingsGuard()
    {
        Velmora::Sorvane::settings_reset();
        Velmora::Sorvane::settings().sleep = [this](int ms) { sleeps.push_back(ms); };
    }
    ~SorvaneSettingsGuard() { Velmora::Sorvane::settings_reset(); }
};

enum class GatherKind { Shot, Station, Mixed };

// traces x samples, interval ms; trace i peaks at peaks[i] (a negative value: all samples
// equal). Shot, station, offset and "Counter_Sorvane" headers are set.
inline std::shared_ptr<Velmora::Gather> peakGather(const std::vector<int>& peaks, int samples, float interval,
                                                   GatherKind kind = GatherKind::Shot, bool withOffset = true)
{
    auto gather = Velmora::Gather::instance();
    auto& d = *gather->m_dictionary;
    const char* columns[3] = {"LineNumber", "PointNumber", "PointIndex"};
    int32_t shot[3], station[3];
    for (int k = 0; k < 3; ++k) {
        shot[k] = d.index("Shot", columns[k], Velmora::DataType::Int64);
        station[k] = d.index("Station", columns[k], Velmora::DataType::Int64);
    }
    const int32_t offset = withOffset ? d.index("Trace", "Offset", Velmora::DataType::Float64) : -1;
    const int32_t counter = d.index("Trace", "Counter_Sorvane", Velmora::DataType::Int64);
    for (size_t i = 0; i < peaks.size(); ++i) {
        std::vector<float> values(size_t(samples), peaks[i] < 0 ? 3.0f : 0.0f);
        if (peaks[i] >= 0) {
            for (int s = 0; s < samples; ++s)
                values[size_t(s)] = float((s * 7 + int(i)) % 5) * 0.01f;
            values[size_t(peaks[i])] = (i % 2) ? -5.0f : 5.0f;
        }
        auto t = gather->appendTrace();
        t->insertArray(values.size(), values.data(), true);
        t->m_sampleInterval = interval;
        const int64_t id = int64_t(i);
        const bool sameShot = kind == GatherKind::Shot;
        const bool sameStation = kind == GatherKind::Station;
        const int64_t shotValues[3] = {10, sameShot ? 100 : 100 + id, 1};
        const int64_t stationValues[3] = {20, sameStation ? 200 : 200 + id, sameShot || sameStation ? 1 : 1 + id};
        for (int k = 0; k < 3; ++k) {
            t->putHeader_Int64(shot[k], shotValues[k]);
            t->putHeader_Int64(station[k], stationValues[k]);
        }
        if (offset >= 0)
            t->putHeader_Double(offset, 25.0 * double(i));
        t->putHeader_Int64(counter, id);
    }
    return gather;
}

} // namespace QuandorTest
