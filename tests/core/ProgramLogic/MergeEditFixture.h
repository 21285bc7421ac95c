#pragma once

// A small merge made the way users make one: a dataset of three shots (at x 100, 300, 500,
// y 200) recorded by stations of line 2, built into merge "M" by the merge builder.

#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace MergeEditFixture {

using namespace Velmora;
using namespace QuandorTest;

// Shot s at (100 + 200 s, 200), recorded by stations 1 + s .. 3 + s of line 2 at (30 p, 10).
inline std::shared_ptr<Gather> shotGather(int s)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t sl = d.index("Shot", "LineNumber", DataType::Float64), sp = d.index("Shot", "PointNumber", DataType::Float64);
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t sz = d.index("Shot", "Elevation", DataType::Float64);
    const int32_t rl = d.index("Station", "LineNumber", DataType::Float64), rp = d.index("Station", "PointNumber", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    const int32_t rz = d.index("Station", "Elevation", DataType::Float64);
    for (int i = 0; i < 3; ++i) {
        const int p = 1 + s + i;
        auto t = g->appendTrace();
        t->putHeader_Double(sl, 1);
        t->putHeader_Double(sp, 10 + s);
        t->putHeader_Double(sx, 100.0 + 200.0 * s);
        t->putHeader_Double(sy, 200);
        t->putHeader_Double(sz, 50.0 + s);
        t->putHeader_Double(rl, 2);
        t->putHeader_Double(rp, p);
        t->putHeader_Double(rx, 30.0 * p);
        t->putHeader_Double(ry, 10);
        t->putHeader_Double(rz, 40.0 + p);
    }
    return g;
}

inline std::shared_ptr<ModelGrid> smallGrid()
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 100, 0, 8, 4);
    return grid;
}

inline std::vector<int64_t> ids(const std::shared_ptr<Table>& t)
{
    std::vector<int64_t> list;
    const auto c = static_cast<size_t>(t->column_indexIfValid(t->name() + "ID", -1));
    for (uint64_t r = 0; r < t->row_count(); ++r)
        list.push_back(t->getInt64(r, c));
    return list;
}

// The value of a column in the row of an ID (the map built as needed); -1e30 without that row.
inline double valueOf(const std::shared_ptr<Table>& t, int64_t id, const std::string& column)
{
    if (t->m_mapID.size() != t->row_count())
        t->prepMapID();
    const auto found = t->m_mapID.find(id);
    const int32_t c = t->column_indexIfValid(column, -1);
    if (found == t->m_mapID.end() || c < 0)
        return -1e30;
    return t->getDouble(found->second, static_cast<size_t>(c));
}

struct MergeFixture {
    TempDir dir;
    std::string root = dir.str();
    std::shared_ptr<Program_Merge> merge;
    std::vector<int64_t> shots, stations;

    MergeFixture()
    {
        const std::string dataset = root + "/Datasets/A";
        std::filesystem::create_directories(root + "/Datasets");
        capture([&] {
            SeismicDatasetBuilder b(dataset, "Shot", "Meters", false);
            for (int s = 0; s < 3; ++s)
                b.add_gather(shotGather(s));
            b.finish();
        });
        MergeBuilder_SeismicDataset builder;
        builder.datasets = {dataset};
        bool built = false;
        const auto c = capture([&] { built = builder.build("M", root); });
        EXPECT_TRUE(built) << c.out;
        capture([&] { merge = std::make_shared<Program_Merge>("M", root); });
        shots = ids(merge->geometry_Shot());
        stations = ids(merge->geometry_Station());
    }

    std::string path() const { return root + "/Merges/M"; }

    // A delay-time model "X" of the merge, opened through the merge so that it is cached and
    // receives every geometry update.
    std::shared_ptr<Model_DT> cachedModel()
    {
        const std::string folder = merge->delayTime_path("X");
        std::filesystem::create_directories(folder);
        capture([&] { Model_DT(folder, "X", merge->geometry_Shot(), merge->geometry_Station(), smallGrid()); });
        std::shared_ptr<Model_DT> model;
        capture([&] { model = merge->delayTime("X", false); });
        return model;
    }
};

} // namespace MergeEditFixture
