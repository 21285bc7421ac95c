// A prestack gather record decoded straight into the traces' own arrays gives the samples the
// landed decoder gave (kept in tests/data/golden), for sample counts that fill no vector evenly.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"

#include "GatherFixtures.h"
#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

// Each sample count writes a five-trace gather and reads it back. Everything read is appended to
// one string, so the order of the loops and fields is part of the golden file's contents.
TEST(PrestackDecodeBytes, SamplesAsTheLandedDecoderGaveThem)
{
    std::string all;
    // 3 is smaller than a four-float vector, 37 leaves a remainder of one for four or twelve
    // lanes, and 64 leaves none for four, eight or sixteen.
    for (const int samples : {3, 37, 64}) {
        std::vector<std::vector<double>> rows;
        for (int t = 0; t < 5; ++t)
            rows.push_back({double(11 + t), double(100 + t)});
        auto g = headerGather({{"Trace", "ShotID"}, {"Trace", "StationID"}}, rows);
        for (int t = 0; t < 5; ++t) {
            std::vector<float> v(static_cast<size_t>(samples));
            // Trace 2 has amplitude 3 and is raised by 3, so its values run from about 0 to 6
            // instead of around zero.
            for (int i = 0; i < samples; ++i)
                v[static_cast<size_t>(i)] = (t + 1) * std::sin(0.41f * i + t) + (t == 2 ? 3.0f : 0.0f);
            auto trace = g->getTrace(t, false);
            setSamples(trace, v);
            trace->m_sampleInterval = 2;
            trace->m_initialTime0 = 0.5f * t;
        }
        auto buffer = Buffer::instance(100);
        g->prestack_gather_compression(buffer, "Shot");
        // Extraction reads from m_position, which writing has moved to the end of the record.
        buffer->m_position = 0;
        auto back = Gather::prestack_gather_extract(buffer);
        ASSERT_EQ(back->traceCount(), 5);
        for (int t = 0; t < 5; ++t) {
            auto trace = back->getTrace(t, false);
            // The length goes in before the samples, so a changed count alters the bytes too.
            const uint64_t n = trace->m_samples->length();
            all += bytesOf(&n, 1);
            all += bytesOf(trace->m_samples->m_data, n);
            all += bytesOf(&trace->m_initialTime0, 1);
            const int64_t ids[2] = {back->headerInt64(t, "Shot", "ShotID"), back->headerInt64(t, "Station", "StationID")};
            all += bytesOf(ids, 2);
        }
    }
    EXPECT_TRUE(sameAsGolden("prestack_extract.bin", all));
}
