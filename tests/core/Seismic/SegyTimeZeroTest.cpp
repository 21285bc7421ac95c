// The first-sample time of SEG-Y traces: read from the delay recording time (or the word the
// header map names), checked against segyio's time axis, and written back by the export.

#include "Seismic/Segy.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"

#include "ReferenceLine.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// Writes a big-endian IEEE file of 4 traces, 200 samples at 1 ms, with the given delay and lag A
// words, through segyio; returns segyio's first two sample times as it reads the file back.
std::vector<double> writeWithSegyio(const std::string& path, int delay, int lagA)
{
    const std::string script =
        "import sys, numpy, segyio\n"
        "path, delay, lag = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
        "spec = segyio.spec()\n"
        "spec.format = 5; spec.samples = list(range(200)); spec.tracecount = 4\n"
        "with segyio.create(path, spec) as f:\n"
        "    for i in range(4):\n"
        "        f.header[i] = {segyio.TraceField.DelayRecordingTime: delay, segyio.TraceField.LagTimeA: lag,\n"
        "                       segyio.TraceField.TRACE_SAMPLE_INTERVAL: 1000, segyio.TraceField.TRACE_SAMPLE_COUNT: 200,\n"
        "                       segyio.TraceField.FieldRecord: 1, segyio.TraceField.TraceNumber: i + 1}\n"
        "        f.trace[i] = numpy.arange(200, dtype=numpy.float32) + i\n"
        "    f.bin.update(hns=200, hdt=1000, format=5)\n"
        "with segyio.open(path, ignore_geometry=True) as f:\n"
        "    print(f.samples[0], f.samples[1])\n";
    int status = -1;
    std::istringstream out(QuandorTest::runProgram(
        {"/usr/bin/python3", "-c", script, path, std::to_string(delay), std::to_string(lagA)}, &status));
    EXPECT_EQ(status, 0);
    double a = 1e9, b = 1e9;
    out >> a >> b;
    return {a, b};
}

std::shared_ptr<SegyDictionary> mapWithTimeWord(const std::string& column, int byte0)
{
    auto map = SegyDictionary::instance();
    map->addPrestack();
    if (!column.empty())
        map->add(WG::Trace, column, byte0, DataType::Int16, DataType::Int32, 1, SegyTraceHeaderOperations::None);
    return map;
}

std::vector<float> timeZeros(Gather& gather)
{
    std::vector<float> t;
    for (const auto& trace : gather.m_traceList)
        if (static_cast<int>(t.size()) < gather.traceCount())
            t.push_back(trace->getInitialTime0());
    return t;
}


} // namespace

// Delays of -100, 0 and +40 ms become the traces' time zeros on every read path, as segyio's axis
// has them; the map's own words (the delay is not one of them) do not change that.
TEST(SegyTimeZero, DelayRecordingTimeIsTheFirstSampleTime)
{
    QuandorTest::TempDir dir;
    for (int delay : {-100, 0, 40}) {
        const std::string path = (dir / ("d" + std::to_string(delay) + ".sgy")).string();
        const auto axis = writeWithSegyio(path, delay, 0);
        ASSERT_EQ(axis.size(), 2u);
        EXPECT_DOUBLE_EQ(axis[0], delay);
        EXPECT_DOUBLE_EQ(axis[1] - axis[0], 1.0);

        auto segy = Segy::instance();
        segy->setFileName(path);
        ASSERT_TRUE(segy->fileOkay());
        EXPECT_FLOAT_EQ(segy->m_sampleInterval, float(axis[1] - axis[0]));
        for (const auto& map : {std::shared_ptr<SegyDictionary>(), mapWithTimeWord("", 0)}) {
            auto gather = Gather::instance();
            ASSERT_EQ(segy->sequentialEnsemble(gather, map, true, bool(map), 0, 4, false), 4);
            for (float t : timeZeros(*gather))
                EXPECT_FLOAT_EQ(t, float(axis[0])) << "delay " << delay;
            EXPECT_FLOAT_EQ(gather->m_time0, float(axis[0]));
            if (!map)
                continue;
            // Re-reading the traces by their index gives the same axis.
            for (const auto& trace : gather->m_traceList)
                trace->m_initialTime0 = 12345.0f;
            segy->populateEnsemble(gather, map);
            for (float t : timeZeros(*gather))
                EXPECT_FLOAT_EQ(t, float(axis[0])) << "delay " << delay;
        }
    }
}

// The map names the word: lag time A (the time break that long after the first sample) gives
// minus its value, a Time0 entry the value itself; the delay word then plays no part.
TEST(SegyTimeZero, HeaderMapNamesTheTimeWord)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "lag.sgy").string();
    writeWithSegyio(path, 7, 100);
    auto segy = Segy::instance();
    segy->setFileName(path);
    ASSERT_TRUE(segy->fileOkay());

    struct Case {
        std::string column;
        int byte0;
        float time0;
        std::string source;
    };
    const std::vector<Case> cases = {
        {"", 0, 7.0f, "delay recording time, bytes 109-110"},
        {SegyDictionary::LagTimeAColumn, SegyDictionary::LagTimeAByte, -100.0f, "minus lag time A, bytes 105-106"},
        {WG::Time0, SegyDictionary::LagTimeAByte, 100.0f, "Time0, bytes 105-106"},
        {WG::Time0, SegyDictionary::DelayTimeByte, 7.0f, "Time0, bytes 109-110"},
    };
    for (const auto& c : cases) {
        auto map = mapWithTimeWord(c.column, c.byte0);
        EXPECT_EQ(SegyDictionary::firstSampleSource(map.get()), c.source);
        auto gather = Gather::instance();
        ASSERT_EQ(segy->sequentialEnsemble(gather, map, true, true, 0, 4, false), 4);
        for (float t : timeZeros(*gather))
            EXPECT_FLOAT_EQ(t, c.time0) << c.source;
        // The entry's own slot keeps the word as the file holds it.
        if (!c.column.empty()) {
            const int32_t slot = gather->m_dictionary->index_if_exists(WG::Trace, c.column);
            EXPECT_EQ(gather->getTrace(0, false)->getHeader_Int32(slot), c.byte0 == SegyDictionary::LagTimeAByte ? 100 : 7);
        }
    }
}

// The export writes each trace's time zero into the delay word: segyio reads the same axis back,
// and so does the reader.
TEST(SegyTimeZero, ExportWritesTheTimeZeroBack)
{
    QuandorTest::TempDir dir;
    const std::string in = (dir / "in.sgy").string();
    writeWithSegyio(in, 0, 100);
    auto segy = Segy::instance();
    segy->setFileName(in);
    auto map = mapWithTimeWord(SegyDictionary::LagTimeAColumn, SegyDictionary::LagTimeAByte);
    auto gather = Gather::instance();
    ASSERT_EQ(segy->sequentialEnsemble(gather, map, true, true, 0, 4, false), 4);
    // A shifted trace exports its current time zero.
    gather->getTrace(3, false)->m_timeShift = 40.0f;

    const std::string out = (dir / "out.sgy").string();
    auto exporter = SegyExporter::instance(map, out, 200, 1.0f, {"time zero"});
    ASSERT_TRUE(exporter->ready());
    exporter->appendEnsemble(gather);

    const std::string script =
        "import sys, segyio\n"
        "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
        "    print(' '.join(str(f.header[i][segyio.TraceField.DelayRecordingTime]) for i in range(f.tracecount)))\n"
        "    print(f.samples[0], f.samples[1], len(f.samples))\n"
        "    print(float(f.trace[2][5]))\n";
    int status = -1;
    std::istringstream got(QuandorTest::runProgram({"/usr/bin/python3", "-c", script, out}, &status));
    ASSERT_EQ(status, 0);
    std::vector<int> delays(4, 0);
    for (int& d : delays)
        got >> d;
    EXPECT_EQ(delays, (std::vector<int>{-100, -100, -100, -60}));
    double s0 = 0, s1 = 0, sample = 0;
    size_t n = 0;
    got >> s0 >> s1 >> n >> sample;
    EXPECT_DOUBLE_EQ(s0, -100.0);
    EXPECT_DOUBLE_EQ(s1, -99.0);
    EXPECT_EQ(n, 200u);
    EXPECT_DOUBLE_EQ(sample, 7.0);

    auto back = Segy::instance();
    back->setFileName(out);
    auto again = Gather::instance();
    ASSERT_EQ(back->sequentialEnsemble(again, nullptr, true, false, 0, 4, false), 4);
    EXPECT_EQ(timeZeros(*again), (std::vector<float>{-100.0f, -100.0f, -100.0f, -60.0f}));
}

// The reference line holds 100 ms of pre-trigger in lag time A. With the lag-A mapping every
// trace starts at -100 ms, so the person's picks on the shot-instant axis fall on the arrivals:
// the trace's energy rises at the pick, where on a zero-based axis it would still be noise.
TEST(SegyTimeZero, ReferenceLinePicksFallOnTheArrivals)
{
    const std::string folder = QuandorTest::referenceLine();
    if (folder.empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";

    const auto picks = QuandorTest::referenceLinePicks(folder);
    ASSERT_EQ(picks.size(), 1858u);

    auto map = mapWithTimeWord(SegyDictionary::LagTimeAColumn, SegyDictionary::LagTimeAByte);
    map->add(WG::Shot, "ShotPoint", 16, DataType::Int32, DataType::Int32, 1, SegyTraceHeaderOperations::None);
    map->add(WG::Station, "Receiver", 12, DataType::Int32, DataType::Int32, 1, SegyTraceHeaderOperations::None);
    int traces = 0, checked = 0, onsetShifted = 0, onsetZeroAxis = 0;
    for (int shot = 1; shot <= 31; ++shot) {
        char name[16];
        std::snprintf(name, sizeof name, "/sp%02d.sgy", shot);
        auto segy = Segy::instance();
        segy->setFileName(folder + name);
        ASSERT_TRUE(segy->fileOkay()) << name;
        auto gather = Gather::instance();
        ASSERT_EQ(segy->sequentialEnsemble(gather, map, true, true, 0, segy->traceCount(), false), 60) << name;
        const int32_t shotSlot = gather->m_dictionary->index_if_exists(WG::Shot, "ShotPoint");
        const int32_t receiverSlot = gather->m_dictionary->index_if_exists(WG::Station, "Receiver");
        for (int i = 0; i < gather->traceCount(); ++i) {
            auto trace = gather->getTrace(i, false);
            ++traces;
            EXPECT_FLOAT_EQ(trace->getInitialTime0(), -100.0f);
            const auto at = picks.find({trace->getHeader_Int32(shotSlot), trace->getHeader_Int32(receiverSlot)});
            // Near traces clip and the first motion there is hard to see in a window ratio.
            if (at == picks.end() || std::fabs(at->second.offset) < 5.0)
                continue;
            ++checked;
            const float* x = trace->m_samples->m_data;
            const int n = static_cast<int>(trace->m_samples->m_length);
            auto energy = [&](double fromMs, double toMs, float time0) {
                double e = 0;
                int count = 0;
                for (int k = 0; k < n; ++k) {
                    const double t = time0 + k * trace->m_sampleInterval;
                    if (t >= fromMs && t < toMs) {
                        e += double(x[k]) * x[k];
                        ++count;
                    }
                }
                return count ? e / count : 0.0;
            };
            const double pick = at->second.pick;
            // The 10 ms after the pick against the 10 ms before it.
            auto rises = [&](float time0) {
                return energy(pick, pick + 10, time0) > 4.0 * energy(pick - 10, pick, time0);
            };
            onsetShifted += rises(trace->getInitialTime0());
            onsetZeroAxis += rises(0.0f);
        }
    }
    std::cout << "onsets at the pick: " << onsetShifted << " of " << checked << " on the lag-A axis, " << onsetZeroAxis
              << " on a zero-based axis" << std::endl;
    EXPECT_EQ(traces, 1860);
    ASSERT_GT(checked, 1000);
    EXPECT_GT(onsetShifted, checked * 8 / 10) << onsetShifted << " of " << checked;
    EXPECT_LT(onsetZeroAxis, checked * 3 / 10) << onsetZeroAxis << " of " << checked;
}
