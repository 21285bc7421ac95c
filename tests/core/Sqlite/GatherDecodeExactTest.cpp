// The gather reader decodes several codes at a time; every value must keep the bits that
// SqliteShared::decode_sample gives for its code and range, also on ranges the coder never
// writes (too narrow for normal floats, wider than the float range, reversed, not finite) and in
// the tails that fill no vector.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Sqlite/SqliteShared.h"

#include "Capture.h"
#include "SqliteTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// A row of one gather whose trace k has the range ranges[k] and the codes (k + i) & 0xFFFF as
// int16, i = 0 … samples - 1: every code on every range.
void writeRow(const std::string& path, int32_t key, int samples, const std::vector<std::pair<float, float>>& ranges)
{
    std::string los, his;
    for (const auto& [lo, hi] : ranges) {
        los += std::to_string(bitsOf(lo)) + ",";
        his += std::to_string(bitsOf(hi)) + ",";
    }
    static const std::string script = R"PY(
import sqlite3, struct, sys
path, key, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lo = [int(v) for v in sys.argv[4].split(",") if v]
hi = [int(v) for v in sys.argv[5].split(",") if v]
t = len(lo)
data = b"".join(struct.pack("<%dH" % n, *[(k + i) & 0xFFFF for i in range(n)]) for k in range(t))
c = sqlite3.connect(path, isolation_level=None)
c.execute("CREATE TABLE IF NOT EXISTS Trace (ShotID INTEGER, StationID INTEGER, Counter INTEGER)")
c.execute("CREATE TABLE IF NOT EXISTS ShotGather(ShotID INTEGER PRIMARY KEY ASC, TraceCount INTEGER,"
          " SampleCount INTEGER, SampleInterval FLOAT, Time0 BLOB, Data BLOB, SampleMax BLOB, SampleMin BLOB,"
          " ArrayShotID BLOB, ArrayStationID BLOB)")
c.execute("INSERT INTO ShotGather VALUES (?,?,?,?,?,?,?,?,?,?)",
          (key, t, n, 2.0, struct.pack("<%df" % t, *[0.5 * k for k in range(t)]), data,
           struct.pack("<%dI" % t, *hi), struct.pack("<%dI" % t, *lo),
           struct.pack("<%di" % t, *[key] * t), struct.pack("<%di" % t, *range(t))))
)PY";
    int status = -1;
    runProgram({"/usr/bin/python3", "-c", script, path, std::to_string(key), std::to_string(samples), los, his},
               &status);
    ASSERT_EQ(status, 0);
}

} // namespace

TEST(GatherDecodeExact, EveryCodeOnEveryRangeAsDecodeSampleGivesIt)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, float>> ranges = {
        {-1.5f, 2.25f},         {0.001f, 0.0010001f}, {-3.0e38f, 3.0e38f}, {1.0e-40f, 3.0e-40f},
        {-1.0e-45f, 1.0e-45f},  {5.0f, 5.0f},         {7.0f, -7.0f},       {1.0e30f, 3.0e38f},
        {-2.0e-8f, 123456.0f},  {nan, 1.0f},          {-inf, 1.0f},        {1.0f, inf},
    };
    TempDir dir;
    const std::string path = (dir / "codes.db").string();
    // Every int16 code on each range, and a count that leaves a tail after the vectors.
    const int counts[2] = {65536, 65536 + 13};
    for (int c = 0; c < 2; ++c)
        writeRow(path, 1 + c, counts[c], ranges);
    for (int c = 0; c < 2; ++c) {
        std::shared_ptr<Gather> back;
        capture([&] { back = SqliteShared::singleton().gather_table_read(path, "Shot", 1 + c); });
        ASSERT_EQ(back->traceCount(), static_cast<int>(ranges.size()));
        for (size_t k = 0; k < ranges.size(); ++k) {
            auto trace = back->getTrace(static_cast<int>(k), false);
            ASSERT_EQ(trace->m_samples->length(), static_cast<uint64_t>(counts[c]));
            EXPECT_EQ(trace->m_initialTime0, 0.5f * k);
            const auto [lo, hi] = ranges[k];
            int differing = 0;
            for (int i = 0; i < counts[c]; ++i) {
                const auto code = static_cast<int16_t>(static_cast<uint16_t>((k + static_cast<size_t>(i)) & 0xFFFF));
                const float expected = SqliteShared::decode_sample(code, lo, hi);
                if (bitsOf(trace->m_samples->m_data[i]) != bitsOf(expected) && differing++ < 3)
                    ADD_FAILURE() << "range " << k << " sample " << i << " code " << code << ": "
                                  << trace->m_samples->m_data[i] << " against " << expected;
            }
            EXPECT_EQ(differing, 0) << "range " << k;
        }
    }
}
