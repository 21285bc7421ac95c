// Stack volumes: versions and "threed.data", smoothing, display gathers and the SEG-Y export.

#include "Stack/Stack_Old.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "StackVolumeFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Writes value + k at sample k, so that a single sample tells both which trace it came from and
// its position. Fetching the trace for writing also makes the node valid; a node that is never
// filled stays invalid.
void fillTrace(Partial3D_Float& v, int ix, int iy, float value)
{
    float* t = v.get(ix, iy);
    for (int k = 0; k < v.size3(); ++k)
        t[k] = value + static_cast<float>(k);
}

// Opens a stack from its folder alone, with no grid or sample count given, so these must come from
// the files there. The pointer is declared outside the lambda because it has to outlive the
// captured call.
std::shared_ptr<Stack_Old> reopen(const std::string& folder)
{
    std::shared_ptr<Stack_Old> s;
    capture([&] { s = std::make_shared<Stack_Old>(folder, Table::instance("Shot"), Table::instance("Station")); });
    return s;
}

} // namespace

TEST(Stack_Old, VersionsAndTheirFile)
{
    TempDir dir;
    const std::string folder = (dir / "S").string();
    {
        // The inner block drops this stack before the file is examined, so whatever reopen finds
        // was read from disk.
        auto s = newStack(folder, 4, 3, 20);
        EXPECT_TRUE(s->threeD_List().empty());
        fillTrace(*s->threeD_Get("Stack"), 1, 2, 5);
        // Asking for an unknown name creates an empty volume under it. The list is ordered by name
        // and not by creation, which is why "Other" comes before "Stack".
        s->threeD_Get("Other");
        EXPECT_EQ(s->threeD_List(), (std::vector<std::string>{"Other", "Stack"}));
        s->threeD_Copy("Stack", "Copy");
        EXPECT_TRUE(s->threeD_Get("Copy")->valid(1, 2));
        s->threeD_Remove("Copy");
        // Removing a name that does not exist is accepted and changes nothing.
        s->threeD_Remove("Nothing");
        s->threeD_save();
    }
    const Bytes file = readBytes(folder + "/threed.data");
    // The length does not follow from the content: two volumes of 4 · 3 · 20 floats would need
    // under 2000 bytes.
    ASSERT_EQ(file.size(), 10000000u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{2, 0, 0, 0}));
    auto s = reopen(folder);
    EXPECT_EQ(s->m_sampleCount, 20);
    EXPECT_EQ(s->m_time0, 0);
    EXPECT_EQ(s->threeD_List(), (std::vector<std::string>{"Other", "Stack"}));
    // A volume without any trace keeps its place in the list after reloading, and its nodes remain
    // invalid.
    EXPECT_FALSE(s->threeD_Get("Other")->valid(1, 2));
    // The trace was filled from 5, so sample 3 holds 5 + 3 = 8.
    EXPECT_EQ(s->threeD_Get("Stack")->get(1, 2, 3), 8.0f);

    // Options without the three keys: 200 samples, 4 ms, 4 ms.
    const std::string plain = (dir / "Plain").string();
    std::filesystem::create_directories(plain);
    {
        // Saving only the base part leaves a folder that a stack can open but that holds no stack
        // options.
        Model_Base base(plain, "Plain", Table::instance("Shot"), Table::instance("Station"), stackGrid(3, 3));
        base.save_base();
    }
    auto defaults = reopen(plain);
    EXPECT_EQ(defaults->m_sampleCount, 200);
    // The fallback start time is 4, not the 0 that newStack uses by default.
    EXPECT_EQ(defaults->m_time0, 4);
    EXPECT_EQ(defaults->m_digi, 4);
}

TEST(Stack_Old, DisplayGathers)
{
    TempDir dir;
    // Start time 8 and interval 2 differ from the defaults of newStack, so a gather that ignored
    // the stack's own axis would fail the check on m_time0.
    auto s = newStack((dir / "S").string(), 4, 3, 12, 8, 2);
    auto stack = s->threeD_Get("Stack");
    fillTrace(*stack, 0, 1, 100);
    fillTrace(*stack, 3, 2, 300);
    s->grid_get("Fold")->put(0, 1, 6);
    s->grid_get("Fold")->put(3, 2, 2);
    s->computeValidFlag();
    // An index outside the grid is clamped: -5 gives row 0 and, below, 99 gives row 3. The gather
    // has one trace for each of the 3 nodes along y.
    auto row0 = s->gather_IndexX(-5, "Stack");
    ASSERT_EQ(row0->traceCount(), 3);
    EXPECT_EQ(row0->m_time0, 8);
    EXPECT_EQ(row0->headerDouble(1, "Trace", "Fold"), 6);
    EXPECT_EQ(row0->getTrace(1, false)->m_samples->m_data[2], 102);
    // A node without data still gets a trace, with fold 0 and zero samples. This keeps the trace
    // number equal to the node index.
    EXPECT_EQ(row0->headerDouble(0, "Trace", "Fold"), 0);
    EXPECT_EQ(row0->getTrace(0, false)->m_samples->m_data[2], 0);
    EXPECT_EQ(row0->headerInt32(2, "Trace", "Crossline"), 2);
    EXPECT_EQ(row0->headerInt32(2, "Trace", "Inline"), 0);
    // The grid starts at (1000, 2000) with a spacing of 10, so iy = 1 lies at y = 2010; likewise
    // ix = 3 lies at x = 1030 below.
    EXPECT_EQ(row0->headerDouble(1, "Trace", "CdpY"), 2010);
    auto last = s->gather_IndexX(99, "Stack");
    EXPECT_EQ(last->headerInt32(0, "Trace", "Inline"), 3);
    EXPECT_EQ(last->getTrace(2, false)->m_samples->m_data[0], 300);
    // Here iy stays at 2 and the traces run along x, hence 4 of them. The last one is node (3, 2),
    // whose fold was set to 2.
    auto column = s->gather_IndexY(2, "Stack");
    ASSERT_EQ(column->traceCount(), 4);
    EXPECT_EQ(column->headerDouble(3, "Trace", "CdpX"), 1030);
    EXPECT_EQ(column->headerDouble(3, "Trace", "Fold"), 2);
}

TEST(Stack_Old, SmoothingAndRemovedColumns)
{
    TempDir dir;
    const std::string folder = (dir / "S").string();
    auto s = newStack(folder, 4, 4, 5);
    auto stack = s->threeD_Get("Stack");
    auto fold = s->grid_get("Fold");
    // Every node but (3, 3) gets a trace that starts at 10 · ix + iy and a fold of 4.
    for (int ix = 0; ix < 4; ++ix)
        for (int iy = 0; iy < 4; ++iy)
            if (!(ix == 3 && iy == 3)) {
                fillTrace(*stack, ix, iy, static_cast<float>(10 * ix + iy));
                fold->put(ix, iy, 4);
            }
    // A node without "Stack" loses the old smoothed trace there.
    fillTrace(*s->threeD_Get("Smooth_0"), 3, 3, 1);
    capture([&] { s->createSmoothed(0); });
    auto smooth = s->threeD_Get("Smooth_0");
    // With radius 0 only the node itself counts. Its sample 0 is 10 · 1 + 2 = 12, and the result
    // is the sum divided by the fold: 12 / 4 = 3.
    EXPECT_NEAR(smooth->get(1, 2, 0), 12.0f / 4, 1e-5);
    EXPECT_NEAR(s->grid_get("SmoothFold_0")->get(1, 2), 4, 1e-5);
    EXPECT_FALSE(smooth->valid(3, 3));
    EXPECT_EQ(s->grid_get("SmoothFold_0")->get(3, 3), 0);

    // Radius 2 at the corner (0, 0): the 3 × 3 inside the grid.
    capture([&] { s->createSmoothed(2); });
    // The nine nodes add up to 99 and their folds to 9 · 4 = 36, so the smoothed sample is 2.75.
    // Dividing by the number of nodes would give 11 instead.
    double sum = 0;
    for (int ix = 0; ix <= 2; ++ix)
        for (int iy = 0; iy <= 2; ++iy)
            sum += 10 * ix + iy;
    EXPECT_NEAR(s->threeD_Get("Smooth_2")->get(0, 0, 0), sum / 36, 1e-4);
    EXPECT_NEAR(s->grid_get("SmoothFold_2")->get(0, 0), 36, 1e-4);

    // A node whose fold is not above 0.5: one report for the whole call.
    fold->put(0, 0, 0);
    // A second bad node is needed here: with one alone, a report per node and a report per call
    // would look the same.
    fold->put(0, 1, 0);
    const Captured bad = capture([&] { s->createSmoothed(1); });
    EXPECT_EQ(bad.count("Bad fold"), 1);

    // The same on a volume read back from "threed.data": the columns there share one block.
    s->threeD_save();
    auto back = reopen(folder);
    // This node has a smoothed trace from the file, and taking its "Stack" trace away must make
    // the next smoothing drop it. Node (1, 1) is checked as well, since dropping one column of a
    // shared block must leave the others intact.
    back->threeD_Get("Stack")->remove(2, 2);
    fillTrace(*back->threeD_Get("Smooth_0"), 3, 3, 1);
    capture([&] { back->createSmoothed(0); });
    EXPECT_FALSE(back->threeD_Get("Smooth_0")->valid(2, 2));
    EXPECT_FALSE(back->threeD_Get("Smooth_0")->valid(3, 3));
    EXPECT_TRUE(back->threeD_Get("Smooth_0")->valid(1, 1));
    auto buffer = Buffer::instance(16);
    back->threeD_Get("Smooth_0")->serialize(buffer);
    // Writing leaves the position behind the data, so it must go back to 0 before the volume is
    // read from the same buffer.
    buffer->m_position = 0;
    Partial3D_Float again(buffer);
    EXPECT_FALSE(again.valid(2, 2));
    EXPECT_TRUE(again.valid(1, 1));
    // Of the 16 nodes only (2, 2) and (3, 3) are gone. The count also shows that removed columns
    // are not written out.
    EXPECT_EQ(again.validCount(), 14);
}

TEST(Stack_Old, SegyGridWordsLeaveTheFixedWordsAlone)
{
    const auto five = Stack_Old::segyGridBytes(5);
    EXPECT_EQ(five, (std::vector<int32_t>{8, 12, 16, 20, 24}));
    const auto many = Stack_Old::segyGridBytes(59);
    int placed = 0;
    // A negative entry marks a grid for which the header has no room left. Its place in the list
    // is kept, so entry i still belongs to grid i.
    for (int32_t b : many) {
        if (b < 0)
            continue;
        ++placed;
        // Each word takes the 4 bytes b to b + 3, and a SEG-Y trace header ends at byte 239
        // counted from 0.
        EXPECT_LE(b + 3, 239);
        for (int32_t k = b; k <= b + 3; ++k) {
            // In the SEG-Y trace header these bytes hold the trace identification code, then the
            // sample count and interval, then the CDP coordinates with the inline and crossline
            // numbers.
            EXPECT_FALSE(k >= 28 && k <= 29) << b;
            EXPECT_FALSE(k >= 114 && k <= 117) << b;
            EXPECT_FALSE(k >= 180 && k <= 195) << b;
        }
    }
    // The sixth word would start at 28, which is taken by the identification code, so it moves on
    // to 32.
    EXPECT_EQ(many[5], 32);
    // From byte 8 to byte 239 there are 232 bytes, or 58 words even before the reserved ones are
    // left out, so 59 grids cannot all be placed.
    EXPECT_LT(placed, 59);
}

TEST(Stack_Old, SegyExportReadBackWithSegyio)
{
    TempDir dir;
    auto s = newStack((dir / "S").string(), 3, 4, 10, 0, 4);
    // Exported line numbers count up from these origins: node (2, 0) becomes inline 102 and
    // crossline 500.
    s->m_modelGrid->m_inlineAtOrigin = 100;
    s->m_modelGrid->m_crosslineAtOrigin = 500;
    auto stack = s->threeD_Get("Stack");
    // The nodes are filled out of order on purpose to the eye of the reader: the export follows
    // the grid, so (0, 1) precedes (0, 3) in the file.
    fillTrace(*stack, 0, 3, 1);
    fillTrace(*stack, 0, 1, 2);
    fillTrace(*stack, 2, 0, 3);
    s->grid_get("Fold")->put(0, 1, 7.5f);
    // grid_list reads the grids back from "grids.data" first.
    s->grid_save();
    const std::string out = (dir / "out.sgy").string();
    const Captured printed = capture([&] { s->exportSegy("Stack", out); });
    const auto grids = s->grid_list();
    // The model part also makes "Elevation" and "WaterDepth"; words follow grid_list order.
    ASSERT_EQ(grids, (std::vector<std::string>{"Elevation", "Fold", "RayPath_MaxOffset", "RayPath_MinOffset",
                                               "WaterDepth"}));
    // Grid g goes to byte 8 + 4g. "Fold" is entry 1 and so sits at byte 12, which is where the
    // script below reads it.
    for (size_t g = 0; g < grids.size(); ++g)
        EXPECT_TRUE(printed.printed("Stack::exportSegy " + grids[g] + " " + std::to_string(8 + 4 * g))) << printed.out;

    // The script unpacks the raw header bytes as big-endian values itself, because the fold is
    // stored as a float in bytes that segyio would present as integers. Geometry is ignored since
    // only 3 of the 12 nodes have a trace.
    const std::string script =
        "import segyio,sys,struct\n"
        "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
        "    f.mmap()\n"
        "    for i in range(f.tracecount):\n"
        "        h = bytes(f.header[i].buf)\n"
        "        fold = struct.unpack('>f', h[12:16])[0]\n"
        "        vals = [struct.unpack('>i', h[a:a+4])[0] for a in (180,184,188,192)]\n"
        "        code = struct.unpack('>h', h[28:30])[0]\n"
        "        print(*vals, code, fold, len(f.trace[i]), float(f.trace[i][2]))\n";
    // Starts at a failure value, so a run that never sets the status cannot pass as a success.
    int status = -1;
    const std::string result = runProgram({"/usr/bin/python3", "-c", script, out}, &status);
    ASSERT_EQ(status, 0) << result;
    // Only filled nodes are exported. In the first row, node (0, 1) gives x 1000, y 2010, inline
    // 100 and crossline 501, then code 1, fold 7.5 and 10 samples; sample 2 of a trace filled from
    // 2 is 4. The other two nodes never had a fold set and show 0.
    EXPECT_EQ(result, "1000 2010 100 501 1 7.5 10 4.0\n"
                      "1000 2030 100 503 1 0.0 10 3.0\n"
                      "1020 2000 102 500 1 0.0 10 5.0\n");

    // An unknown volume name must not leave even an empty file behind.
    const std::string none = (dir / "none.sgy").string();
    capture([&] { s->exportSegy("Unknown", none); });
    EXPECT_FALSE(std::filesystem::exists(none));
}
