// The gather-set manager over a set written as the gather-import job writes it: the bin grid,
// the store and the "Lookup" table through the data library, over a segyio-made file.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Gather_Manager.h"
#include "Imaging/Project_Image.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "ImagingFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace ImagingTest;
using QuandorTest::capture;
using QuandorTest::TempDir;

namespace {

struct Row {
    int64_t inlineNumber;
    int64_t crossline;
    int64_t fold;
    int64_t first;
};

// A gather set of the test project: 12 traces in the file (seeds 0..11), the rows as given.
struct GatherSet {
    TempDir root;
    GridSpec grid;
    std::shared_ptr<Project_Image> project;
    std::string folder;

    GatherSet(const std::vector<Row>& rows, const std::string& source = "Single SEGY",
              const std::string& type = "Depth")
    {
        project = makeProject(root.str(), "P", grid);
        std::vector<TraceSpec> traces(12);
        for (int t = 0; t < 12; ++t) {
            traces[size_t(t)].inlineNumber = 100 + t / 4;
            traces[size_t(t)].crossline = 200;
            traces[size_t(t)].seed = t;
        }
        const std::string segy = root.str() + "/cig.sgy";
        writeSegy(segy, 16, traces);
        const std::string map = writeMap(root.str() + "/map.csv");
        folder = project->gather_path("G");
        project->m_grid->save(folder + "/grid.bin");
        auto store = DataStore::instance();
        store->value_put("Image_DataSource", source);
        store->value_put("DictionaryFileName", map);
        store->value_put("SegyFileName", segy);
        store->value_put("VolumeType", type);
        store->value_putDouble("Sample0", 100);
        store->value_putDouble("SampleInterval", 5);
        QuandorFileSystem::singleton().dataStore_save(folder + "/store.bin", store);
        auto table = Table::instance("Lookup");
        const auto ci = size_t(table->column_index("Inline", DataType::Int64));
        const auto cc = size_t(table->column_index("Crossline", DataType::Int64));
        const auto cf = size_t(table->column_index("Fold", DataType::Int64));
        const auto cx = size_t(table->column_index("IndexInFile", DataType::Int64));
        for (const auto& r : rows) {
            const auto n = size_t(table->row_add());
            table->putInt64(n, ci, r.inlineNumber);
            table->putInt64(n, cc, r.crossline);
            table->putInt64(n, cf, r.fold);
            table->putInt64(n, cx, r.first);
        }
        QuandorFileSystem::singleton().table_save(folder + "/table.bin", table);
    }

    std::shared_ptr<Image_Gather_Manager> open()
    {
        std::shared_ptr<Image_Gather_Manager> m;
        capture([&] { m = project->gather("G"); });
        return m;
    }
};

int seedOf(const std::shared_ptr<Gather>& g, int t)
{
    // Sample 4 of a trace of seed s is (37 s) · 0.125.
    return static_cast<int>(g->getTrace(t, false)->m_samples->get(uint64_t(4)) / 0.125f / 37.0f + 0.5f);
}

} // namespace

TEST(ImageGatherManager, RowsNearestAndAxes)
{
    GatherSet set({{100, 200, 4, 0}, {101, 200, 4, 4}, {102, 200, 3, 8}, {101, 200, 2, 10}});
    auto m = set.open();
    ASSERT_TRUE(m);
    auto g = m->gather_row(1);
    ASSERT_EQ(g->traceCount(), 4);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(seedOf(g, t), 4 + t);
    EXPECT_EQ(g->getTrace(0, false)->getInitialTime0(), -100.0f);
    EXPECT_EQ(g->getTrace(0, false)->m_sampleInterval, 5.0f);
    EXPECT_EQ(m->m_currentInline, 101);
    EXPECT_EQ(m->m_currentInlineIndex, 1);
    EXPECT_EQ(m->m_currentCrosslineIndex, 0);
    EXPECT_DOUBLE_EQ(m->m_currentX, set.project->m_grid->worldX(101, 200));

    // Two rows of one bin: the later is in the bin index.
    EXPECT_EQ(m->m_binIndex.at({101, 200}), 3u);
    EXPECT_EQ(m->m_binIndex.size(), 3u);

    // A fold past the end of the file gives the traces up to the end.
    EXPECT_EQ(m->gather_row(3)->traceCount(), 2);

    // Exactly between bins 100 and 101: the lower row wins.
    const double x = 0.5 * (set.project->m_grid->worldX(100, 200) + set.project->m_grid->worldX(101, 200));
    const double y = 0.5 * (set.project->m_grid->worldY(100, 200) + set.project->m_grid->worldY(101, 200));
    auto nearest = m->gather_nearest(x, y);
    EXPECT_EQ(m->m_currentRow, 0u);
    EXPECT_EQ(seedOf(nearest, 0), 0);
    // Nearest to bin 101: the earlier of its two rows.
    m->gather_nearest(set.project->m_grid->worldX(101, 200), set.project->m_grid->worldY(101, 200));
    EXPECT_EQ(m->m_currentRow, 1u);
}

TEST(ImageGatherManager, FoldPastTheEndAndTimeSets)
{
    GatherSet set({{102, 200, 10, 8}}, "Single SEGY", "Time");
    auto m = set.open();
    auto g = m->gather_row(0);
    EXPECT_EQ(g->traceCount(), 4);
    EXPECT_EQ(g->getTrace(0, false)->getInitialTime0(), 100.0f);
}

TEST(ImageGatherManager, OtherSourcesAndEmptyTables)
{
    GatherSet other({{100, 200, 4, 0}}, "Multiple SEGY");
    auto m = other.open();
    EXPECT_EQ(m->gather_row(0)->traceCount(), 0);
    EXPECT_EQ(m->gather_nearest(0, 0)->traceCount(), 0);

    GatherSet empty({});
    auto e = empty.open();
    EXPECT_EQ(e->gather_nearest(1000, 2000)->traceCount(), 0);
}
