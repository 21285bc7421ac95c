#pragma once

// A merge for the job benchmarks: a seismic dataset of shot gathers built by the dataset builder
// and turned into merge "M" by the merge builder, under the bench folder. Shot s sits at
// (100 + 20 s, 200); trace i of it is recorded by station 1 + s + i of line 2. With a pick column
// named, the traces also hold that column, without picks (-9999).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "BenchSupport.h"
#include "Shared/Base/DataTypeTools.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace QuandorBench {

inline bool buildMerge(const std::string& root, int shots, int traces, int samples, const char* pickColumn = nullptr)
{
    using namespace Velmora;
    const std::string dataset = root + "/Datasets/A";
    std::filesystem::create_directories(root + "/Datasets");
    const auto values = randomValues(static_cast<size_t>(samples), 7);
    {
        SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
        for (int s = 0; s < shots; ++s) {
            auto g = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, samples);
            auto& d = *g->m_dictionary;
            const int32_t sl = d.index("Shot", "LineNumber", DataType::Float64), sp = d.index("Shot", "PointNumber", DataType::Float64);
            const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
            const int32_t rl = d.index("Station", "LineNumber", DataType::Float64), rp = d.index("Station", "PointNumber", DataType::Float64);
            const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
            const int32_t pick = pickColumn ? d.index("Trace", pickColumn, DataType::FloatIEEE) : -1;
            for (int i = 0; i < traces; ++i) {
                auto t = g->appendTrace();
                t->putHeader_Double(sl, 1);
                t->putHeader_Double(sp, 10 + s);
                t->putHeader_Double(sx, 100.0 + 20.0 * s);
                t->putHeader_Double(sy, 200);
                t->putHeader_Double(rl, 2);
                t->putHeader_Double(rp, 1 + s + i);
                t->putHeader_Double(rx, 10.0 * (1 + s + i));
                t->putHeader_Double(ry, 10);
                if (pick >= 0)
                    t->putHeader_Double(pick, -9999);
                t->m_samples->insertArray(static_cast<uint64_t>(samples), values.data(), true);
            }
            b.add_gather(g);
        }
        b.finish();
    }
    MergeBuilder_SeismicDataset builder;
    builder.datasets = {dataset};
    return builder.build("M", root);
}

} // namespace QuandorBench
