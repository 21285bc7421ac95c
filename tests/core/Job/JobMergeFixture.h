#pragma once

// A merge for the data jobs, made the way users make one: a dataset of shots built by the dataset
// builder and turned into merge "M" by the merge builder. Shot s sits at (100 + 200 s, 200) as
// line 1 point 10 + s; its trace i is recorded by station 1 + s + i of line 2 at (30 p, 10) and
// has the samples 1000 s + 10 i + k (k the sample index).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "Capture.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace QuandorTest {

inline float sampleValue(int shot, int trace, int k)
{
    return 1000.0f * shot + 10.0f * trace + k;
}

// With picks, trace i of shot s carries ("Trace", "Pick_User") 100 + 10 s + i and
// ("Trace", "Pick_Back1") i − 1.
inline std::shared_ptr<Velmora::Gather> jobShotGather(int s, int traces, int samples, bool picks = false)
{
    using namespace Velmora;
    auto g = Gather::instance(nullptr, nullptr, 0.0f, 2.0f, samples);
    auto& d = *g->m_dictionary;
    const int32_t sl = d.index("Shot", "LineNumber", DataType::Float64), sp = d.index("Shot", "PointNumber", DataType::Float64);
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rl = d.index("Station", "LineNumber", DataType::Float64), rp = d.index("Station", "PointNumber", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    for (int i = 0; i < traces; ++i) {
        const int p = 1 + s + i;
        auto t = g->appendTrace();
        t->putHeader_Double(sl, 1);
        t->putHeader_Double(sp, 10 + s);
        t->putHeader_Double(sx, 100.0 + 200.0 * s);
        t->putHeader_Double(sy, 200);
        t->putHeader_Double(rl, 2);
        t->putHeader_Double(rp, p);
        t->putHeader_Double(rx, 30.0 * p);
        t->putHeader_Double(ry, 10);
        if (picks) {
            t->putHeader_Double(d.index("Trace", "Pick_User", DataType::FloatIEEE), 100.0 + 10.0 * s + i);
            t->putHeader_Double(d.index("Trace", "Pick_Back1", DataType::FloatIEEE), i - 1.0);
        }
        std::vector<float> values(static_cast<size_t>(samples));
        for (int k = 0; k < samples; ++k)
            values[static_cast<size_t>(k)] = sampleValue(s, i, k);
        t->insertArray(static_cast<unsigned long>(samples), values.data(), true);
    }
    return g;
}

struct JobMerge {
    TempDir dir;
    std::string root = dir.str();

    // samplesOf gives the sample count of each shot (all `samples` without it); a count of 0
    // leaves that shot without traces. With several datasets ("Datasets/A", "B", ...), dataset d
    // holds the shots d·shots .. d·shots + shots − 1, so that their shots stay apart.
    // rootFolder, when given, is the data root in place of the fixture's own folder (a small disk).
    JobMerge(int shots, int traces, int samples, const std::function<int(int)>& samplesOf = nullptr, int datasets = 1,
             bool picks = false, const std::string& rootFolder = std::string())
    {
        using namespace Velmora;
        if (!rootFolder.empty())
            root = rootFolder;
        std::filesystem::create_directories(root + "/Datasets");
        MergeBuilder_SeismicDataset builder;
        for (int d = 0; d < datasets; ++d) {
            const std::string dataset = root + "/Datasets/" + std::string(1, static_cast<char>('A' + d));
            capture([&] {
                SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
                for (int s = d * shots; s < (d + 1) * shots; ++s) {
                    const int n = samplesOf ? samplesOf(s) : samples;
                    b.add_gather(jobShotGather(s, n > 0 ? traces : 0, n > 0 ? n : samples, picks));
                }
                b.finish();
            });
            builder.datasets.push_back(dataset);
        }
        bool built = false;
        const auto c = capture([&] { built = builder.build("M", root); });
        EXPECT_TRUE(built) << c.out;
    }

    std::string path() const { return root + "/Merges/M"; }

    std::shared_ptr<Velmora::Program_Merge> open()
    {
        std::shared_ptr<Velmora::Program_Merge> merge;
        capture([&] { merge = Velmora::Program_Merge::instance("M", root); });
        return merge;
    }
};

} // namespace QuandorTest
