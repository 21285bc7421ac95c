// A gather read from its SQLite row, decoded straight into the traces' arrays, gives the samples
// and headers the landed reader gave (kept in tests/data/golden).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Sqlite/SqliteShared.h"

#include "Capture.h"
#include "GoldenFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

// Both gathers go into one file and their bytes are gathered in one string that is compared once,
// so a difference in either gather fails the same check.
TEST(GatherReadBytes, SamplesAsTheLandedReaderGaveThem)
{
    TempDir dir;
    const std::string path = (dir / "g.db").string();
    std::string all;
    // The array made for 5 samples may be longer than asked for, which is why the length read back
    // is itself part of the compared bytes.
    for (const int samples : {5, 37}) {
        auto gather = Gather::instance();
        gather->m_sampleCount = samples;
        gather->m_sampleInterval = 2.0f;
        auto& d = *gather->m_dictionary;
        const int32_t line = d.index("Shot", "LineNumber", DataType::Int64);
        const int32_t point = d.index("Shot", "PointNumber", DataType::Int64);
        const int32_t index = d.index("Shot", "PointIndex", DataType::Int64);
        const int32_t shotID = d.index("Trace", "ShotID", DataType::Int64);
        const int32_t stationID = d.index("Trace", "StationID", DataType::Int64);
        // The sample count doubles as the shot's key, so the two gathers lie in the same table
        // under keys 5 and 37 without colliding.
        const int32_t shot = samples;
        for (int k = 0; k < 4; ++k) {
            auto trace = gather->appendTrace();
            trace->m_samples = Array_Float_1D::instance(static_cast<uint64_t>(samples));
            for (int i = 0; i < samples; ++i)
                trace->m_samples->put(static_cast<uint64_t>(i), std::sin(0.3f * i + k) * (k + 1) + 0.25f * k);
            trace->m_initialTime0 = 10.0f + k;
            trace->m_sampleInterval = 2.0f;
            // Line, point and index must agree over the four traces, since a gather that mixes
            // shot points is not stored.
            trace->putHeader_Int64(line, 5);
            trace->putHeader_Int64(point, 300);
            trace->putHeader_Int64(index, 1);
            trace->putHeader_Int64(shotID, shot);
            trace->putHeader_Int64(stationID, 100 + k);
        }
        capture([&] { SqliteShared::singleton().gather_table_append(path, gather); });
        std::shared_ptr<Gather> back;
        capture([&] { back = SqliteShared::singleton().gather_table_read(path, "Shot", shot); });
        ASSERT_EQ(back->traceCount(), 4);
        for (int k = 0; k < 4; ++k) {
            auto trace = back->getTrace(k, false);
            // The golden bytes follow this order for a trace: length, samples, time zero, shot id,
            // station id. Changing the order, a type or the sample formula makes the stored golden
            // file useless.
            const uint64_t n = trace->m_samples->length();
            all += bytesOf(&n, 1);
            all += bytesOf(trace->m_samples->m_data, n);
            all += bytesOf(&trace->m_initialTime0, 1);
            const int64_t ids[2] = {back->headerInt64(k, "Shot", "ShotID"), back->headerInt64(k, "Station", "StationID")};
            all += bytesOf(ids, 2);
        }
    }
    EXPECT_TRUE(sameAsGolden("sqlite_gather.bin", all));
}
