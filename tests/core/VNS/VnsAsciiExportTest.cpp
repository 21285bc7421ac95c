/*
 * Builds small tomography models, exports their slowness as text and compares the files field by
 * field with lines formatted here. The first test covers the plain listing, one line per node or
 * one per interval between nodes, and a path that can't be opened. The other two cover the
 * template export, which reads points from a text file, samples the model at them and writes a
 * combined .dat file plus numbered files under Layers. Expected values come from a separate
 * calculation in templateValue, so sampling and formatting are checked together. Captured output
 * supplies the report count and the printed grid statistics.
 */
#include "VNS/TomoVNS.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "FileContents.h"
#include "VnsLevels.h"
#include "VnsListingLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Two covered columns of two levels: node elevations 100 and 90, values 3 and 5 (column 0) and
// 4 and 6 (column 1).
std::shared_ptr<TomoVNS> twoColumns()
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0, 2, 1);
    auto c = grid->arrayBool2D_get("RayPath_Coverage", false);
    c->put(0, 0, true);
    c->put(1, 0, true);
    std::shared_ptr<TomoVNS> m;
    capture([&] { m = std::make_shared<TomoVNS>("", "V", flatTable("Shot", 100), flatTable("Station", 100), grid, list({0, 10})); });
    // Elevation depends on k alone, while slowness also depends on the column: 3 + i + 2k gives 3
    // and 5, then 4 and 6. A listing that mixed up columns or levels would therefore show a wrong
    // number.
    fillArray(*m, "NodeZ", [](int, int, int k) { return 100.0f - 10.0f * k; });
    fillArray(*m, "Slowness", [](int i, int, int k) { return 3.0f + i + 2.0f * k; });
    return m;
}

} // namespace

TEST(VnsAsciiExport, NodeAndHalfwayForms)
{
    TempDir dir;
    auto m = twoColumns();
    // The surface elevation is read back from the model's own grid, so the expected third field
    // follows whatever the model computed and is not fixed here.
    const double surface0 = m->grid_get("Elevation")->m_data[0][0];
    const double surface1 = m->grid_get("Elevation")->m_data[1][0];
    const std::string nodes = (dir / "nodes.txt").string();
    m->exportAscii("Slowness", nodes, false);
    // The node form writes a column from the top down before moving to the next column, with -9999
    // in the last field because a single node has no volume.
    EXPECT_EQ(fileLines(nodes), (std::vector<std::string>{
                                    vnsListingLine({0, 0, surface0, 100, 3, -9999}),
                                    vnsListingLine({0, 0, surface0, 90, 5, -9999}),
                                    vnsListingLine({10, 0, surface1, 100, 4, -9999}),
                                    vnsListingLine({10, 0, surface1, 90, 6, -9999}),
                                }));
    // Six ten-character fields, two blanks apart: 70 characters and the line end.
    for (const auto& line : fileLines(nodes)) {
        ASSERT_EQ(line.size(), 70u);
        EXPECT_EQ(line.substr(58), "   -9999.000");
    }
    // The first slice holds the x and y fields with their separators. The next one starts at 34
    // and so skips the surface field at 24 to 33, whose digits come from the model. It takes 37
    // characters, up to and including the line end at 70.
    EXPECT_EQ(readFile(nodes).substr(0, 24), "     0.000       0.000  ");
    EXPECT_EQ(readFile(nodes).substr(34, 37), "     100.000       3.000   -9999.000\n");

    const std::string half = (dir / "half.txt").string();
    m->exportAscii("Slowness", half, true);
    // The halfway form turns each pair of nodes into one line: elevation (100 + 90) / 2 = 95 and
    // value (3 + 5) / 2 = 4 in column 0. Both columns have the same node spacing, so they share
    // one volume.
    const double volume = 10 * 0.028316846592 * 100;
    EXPECT_EQ(fileLines(half), (std::vector<std::string>{
                                   vnsListingLine({0, 0, surface0, 95, 4, volume}),
                                   vnsListingLine({10, 0, surface1, 95, 5, volume}),
                               }));

    // The directory "no" is never created, so the file can't be opened. The export has to report
    // that once and must not create the path.
    const std::string missing = (dir / "no" / "such.txt").string();
    auto c = capture([&] { m->exportAscii("Slowness", missing, false); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("Could not save file " + missing));
    EXPECT_FALSE(fs::exists(missing));
}

namespace {

// Expected slowness at elevation z for the three-node columns. Outside 70 to 100 the end node's
// value is used; inside, all three nodes count, each with weight (20 / (distance + 20)) cubed. At
// 95 the weights are 0.512, 0.512 and about 0.088, which gives about 1.697. Z and V must agree
// with what exactColumns() puts in the model.
double templateValue(double z)
{
    const double Z[3] = {100, 90, 70};
    const double V[3] = {1, 2, 4};
    if (z <= 70)
        return 4;
    if (z >= 100)
        return 1;
    double sum = 0;
    // Starting just above zero keeps the division defined; the amount is far too small to reach
    // the four decimals that are compared.
    double weights = 1e-20;
    for (int k = 0; k < 3; ++k) {
        const double w = std::pow(20.0 / (std::fabs(z - Z[k]) + 20.0), 3);
        sum += w * V[k];
        weights += w;
    }
    return sum / weights;
}

// One template line of seven tokens: x and y come first, z is the fifth, and 7, 8 and 9 are
// fillers that must reappear in the output. The last token is text, so a caller can vary it.
std::string templateLine(double x, double y, double z, const char* last = "0")
{
    char text[160];
    std::snprintf(text, sizeof(text), "%.1f %.1f 7 8 %.1f 9 %s", x, y, z, last);
    return text;
}

// The line the export should write for a template point: the first six columns carried over and
// the seventh replaced by the sampled value. That last field is 13 wide with four decimals, which
// the edge-case test relies on when it cuts off the final 13 characters.
std::string outputLine(double x, double y, double z, double value)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%14.2f%14.2f%13.2f%13.2f%13.2f%13.2f%13.4f", x, y, 7.0, 8.0, z, 9.0, value);
    return text;
}

} // namespace

TEST(VnsAsciiExport, TemplatePlanesIntoACombinedFileAndLayers)
{
    TempDir dir;
    auto m = exactColumns();
    // Three planes of 4 × 3 points; the row at y 60 lies off the model grid.
    const double planes[3] = {95, 80, 50};
    std::string text = "header line\n\n";
    for (double z : planes)
        for (double y : {10.0, 20.0, 60.0})
            for (double x : {10.0, 20.0, 30.0, 40.0})
                text += templateLine(x, y, z) + "\n";
    text += "1 2 3 4 5 6 x\n"; // seven tokens, one not a number: skipped
    const std::string tpl = (dir / "template.txt").string();
    writeText(tpl, text);
    auto c = capture([&] { m->exportAsciiTemplate("Slowness", dir.str(), "VNS_Velocity", tpl); });
    EXPECT_EQ(c.reports, 0);
    // 3 planes of 12 points make 36, so the header, the blank line and the line ending in x were
    // not counted.
    EXPECT_NE(c.out.find(" total lines with 7 values =  36\n"), std::string::npos);
    EXPECT_NE(c.out.find(" Node count, X direction = 4\n"), std::string::npos);
    EXPECT_NE(c.out.find(" Node count, Y direction = 3\n"), std::string::npos);

    std::vector<std::string> all;
    for (int p = 0; p < 3; ++p) {
        std::vector<std::string> expected;
        // Same nesting as the template, x fastest, because the output must keep the order of the
        // input lines. The row at y 60 expects the same values as the others, although it lies off
        // the grid.
        for (double y : {10.0, 20.0, 60.0})
            for (double x : {10.0, 20.0, 30.0, 40.0})
                expected.push_back(outputLine(x, y, planes[p], templateValue(planes[p])));
        EXPECT_EQ(fileLines((dir / "Layers" / ("layer-" + std::to_string(101 + p) + ".dat")).string()), expected);
        all.insert(all.end(), expected.begin(), expected.end());
    }
    EXPECT_EQ(fileLines((dir / "VNS_Velocity.dat").string()), all);
    EXPECT_FALSE(fs::exists(dir / "Layers" / "layer-104.dat"));
}

TEST(VnsAsciiExport, TemplateEdgeCases)
{
    TempDir dir;
    auto m = exactColumns();
    // A plane of one line is written nowhere; a plane off the model writes 0.0000; x 1000.0 and
    // 1001.0 are one node.
    std::string text;
    for (double x : {10.0, 20.0, 30.0})
        text += templateLine(x, 10, 95) + "\n";
    // This plane's single line splits the template into planes of 3, 1 and 3 lines.
    text += templateLine(10, 10, 80, "1") + "\n";
    for (double x : {10.0, 20.0, 30.0})
        text += templateLine(x, 10, 50) + "\n";
    const std::string tpl = (dir / "t1.txt").string();
    writeText(tpl, text);
    capture([&] { m->exportAsciiTemplate("Slowness", dir.str(), "Out", tpl); });
    const auto combined = fileLines((dir / "Out.dat").string());
    // Six lines are the first and third planes. Index 3 is therefore the first point of the plane
    // at 50, whose value is the bottom node's 4. The layer number still advances over the dropped
    // plane, so the files are 101 and 103.
    ASSERT_EQ(combined.size(), 6u);
    EXPECT_EQ(combined[3], outputLine(10, 10, 50, 4));
    EXPECT_TRUE(fs::exists(dir / "Layers" / "layer-101.dat"));
    EXPECT_FALSE(fs::exists(dir / "Layers" / "layer-102.dat"));
    EXPECT_EQ(fileLines((dir / "Layers" / "layer-103.dat").string()).size(), 3u);

    TempDir far;
    std::string off;
    for (int p = 0; p < 2; ++p)
        for (double x : {1000.0, 1001.0, 1010.0})
            off += templateLine(x, 5000, 90) + "\n";
    writeText(tpl, off);
    auto c = capture([&] { m->exportAsciiTemplate("Slowness", far.str(), "Off", tpl); });
    EXPECT_NE(c.out.find(" Node count, X direction = 2\n"), std::string::npos);
    EXPECT_NE(c.out.find(" computed node spacing = 10\n"), std::string::npos);
    const auto offLines = fileLines((far / "Off.dat").string());
    // Without this check an empty file would pass the loop below without comparing anything.
    ASSERT_FALSE(offLines.empty());
    for (const auto& l : offLines)
        EXPECT_EQ(l.substr(l.size() - 13), "       0.0000");

    // Refusals: root names that are not plain file names, a template of one distinct x.
    for (const std::string root : {"../x", "a/b"}) {
        TempDir out;
        // The template still holds the points that exported above, so the root name is the ground
        // for refusal. The target is a subdirectory, so "../x" would land in out itself, where the
        // emptiness check would find it.
        c = capture([&] { m->exportAsciiTemplate("Slowness", (out / "sub").string(), root, tpl); });
        EXPECT_EQ(c.reports, 1) << root;
        EXPECT_TRUE(fs::is_empty(out.path())) << root;
    }
    // Two different y values don't help: one distinct x gives no spacing in that direction. The
    // reverse case, one y and three x values, was accepted above.
    writeText(tpl, templateLine(10, 10, 90) + "\n" + templateLine(10, 20, 90) + "\n");
    TempDir one;
    c = capture([&] { m->exportAsciiTemplate("Slowness", one.str(), "One", tpl); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(fs::is_empty(one.path()));
}
