#pragma once

// The dataset the connection and merge tests build on: shots 0 and 1 of line 1 recorded by 3
// and 4 stations of line 2, trace rows 0..6 at offsets 0, 30, 60, 100, 70, 40, 10.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/DataTypeTools.h"

#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// Shot s (line 1, point 10 + s, x 100 s) recorded by n stations of line 2 (point 1 + i at
// x 30 i); with samples, 1, 2, 3, 4 + i at 2 ms; with a pick, Pick_User 20 + i.
inline std::shared_ptr<Velmora::Gather> lineShot(int s, int n, bool samples, bool pick)
{
    auto g = Velmora::Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t sl = d.index("Shot", "LineNumber", Velmora::DataType::Float64), sp = d.index("Shot", "PointNumber", Velmora::DataType::Float64);
    const int32_t sx = d.index("Shot", "Easting", Velmora::DataType::Float64);
    const int32_t rl = d.index("Station", "LineNumber", Velmora::DataType::Float64), rp = d.index("Station", "PointNumber", Velmora::DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", Velmora::DataType::Float64);
    const int32_t pickSlot = pick ? d.index("Trace", "Pick_User", Velmora::DataType::FloatIEEE) : -1;
    for (int i = 0; i < n; ++i) {
        auto t = g->appendTrace();
        t->putHeader_Double(sl, 1);
        t->putHeader_Double(sp, 10 + s);
        t->putHeader_Double(sx, 100.0 * s);
        t->putHeader_Double(rl, 2);
        t->putHeader_Double(rp, 1 + i);
        t->putHeader_Double(rx, 30.0 * i);
        if (pick)
            t->putHeader_Double(pickSlot, 20 + i);
        if (samples) {
            std::vector<float> values{1, 2, 3, float(4 + i)};
            t->insertArray(values.size(), values.data(), true);
            t->m_sampleInterval = 2;
        }
    }
    return g;
}

// Writes the two-shot dataset at path in the given order; seismic keeps the samples in the
// dataset, samples and pick go to lineShot.
inline void writeTwoShotDataset(const std::string& path, const std::string& order, bool seismic, bool samples,
                                bool pick)
{
    Velmora::SeismicDatasetBuilder b(path, order, "Meters", seismic);
    b.add_gather(lineShot(0, 3, samples, pick));
    b.add_gather(lineShot(1, 4, samples, pick));
    b.finish();
}

} // namespace QuandorTest
