// The gravity renderables: cell and node square sizes, the outline of the valid area and the
// cross-plot node selection.

#include "PlotHarness.h"

#include "Gravity/GravityGrid.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityOutline.h"
#include "Gravity/PR_GravityGrid.h"
#include "Gravity/PR_GravityModel_Grid.h"
#include "Gravity/PR_GravityModel_GridCrossPlot.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<GravityModel_Grid> modelGrid(int nx, int ny, double value, bool valid)
{
    auto g = GravityModel_Grid::instance(nx, ny, "g");
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            g->m_values->m_data[i][j] = value + i + 100 * j;
            g->m_valid->m_data[i][j] = valid;
        }
    return g;
}

// The width of the run of non-white pixels through the point, along x.
int runWidth(const QImage& image, QPoint p)
{
    const QRgb white = QColor(Qt::white).rgb();
    int a = p.x(), b = p.x();
    while (a > 0 && image.pixel(a - 1, p.y()) != white)
        --a;
    while (b < image.width() - 1 && image.pixel(b + 1, p.y()) != white)
        ++b;
    return b - a + 1;
}

} // namespace

TEST(GravityRenderables, CellSquareSizes)
{
    PR_GravityGrid cells;
    cells.m_grid = std::make_shared<GravityGrid>(0, 0, 100, 3, 3, "g");
    struct Case {
        double scale;
        int size;
    };
    for (const Case& c : {Case{0.05, 7}, Case{0.04, 7}, Case{0.001, 3}})
        EXPECT_EQ(cells.cellSize(c.scale), c.size) << c.scale;
    cells.m_fillCells = false;
    EXPECT_EQ(cells.cellSize(0.05), 3);

    // A lone cell drawn at scale 0.05: a 7-pixel square centred on the cell's pixel.
    cells.m_grid->m_valid->m_data[1][1] = true;
    cells.m_grid->m_array->m_data[1][1] = 5;
    cells.m_fillCells = true;
    auto colours = lockedColours(20, 0, 10);
    const QImage image = paintDirect(cells, manualViewport(0.05, 50, 0.05, 50), colours, "grid-cell", true, false);
    EXPECT_EQ(runWidth(image, QPoint(55, 55)), 7);
    EXPECT_EQ(image.pixelColor(52, 52), image.pixelColor(58, 58));
    EXPECT_EQ(image.pixelColor(51, 55), QColor(Qt::white));

    // A value outside the colour range is not drawn.
    cells.m_grid->m_array->m_data[1][1] = 50;
    const QImage none = paintDirect(cells, manualViewport(0.05, 50, 0.05, 50), colours, "grid-cell-outside", true, false);
    EXPECT_EQ(none.pixelColor(55, 55), QColor(Qt::white));
}

TEST(GravityRenderables, ModelNodeSquaresFromTheNodePixelMinusHalf)
{
    auto grid = modelGrid(2, 1, 1, false);
    auto nodes = PR_GravityModel_Grid::instance(grid, 0, 0, 200);
    EXPECT_EQ(nodes->cellSize(0.01), 3);
    nodes->m_outline = false;
    const QImage image =
        paintDirect(*nodes, manualViewport(0.01, 20, 0.01, 20, 60, 60), lockedColours(20, 0, 300), "model-nodes");
    // Nodes at pixels 20 and 22 (invalid ones too): squares 19..21 and 21..23, rows 19..21.
    EXPECT_EQ(runWidth(image, QPoint(20, 20)), 5);
    EXPECT_EQ(image.pixelColor(18, 20), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(19, 19), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 22), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(24, 20), QColor(Qt::white));

    // The world range spans origin to origin + count × spacing; the colours every node.
    auto bx = Bounds::instance(), by = Bounds::instance(), bc = Bounds::instance();
    nodes->pri_WorldBounds(bx, by, 0);
    nodes->pri_ColorBounds(bc, 0);
    EXPECT_DOUBLE_EQ(bx->m_max, 400);
    EXPECT_DOUBLE_EQ(by->m_max, 200);
    EXPECT_DOUBLE_EQ(bc->m_max, 2);
    nodes->m_visible = false;
    auto hidden = Bounds::instance();
    nodes->pri_ColorBounds(hidden, 0);
    EXPECT_FALSE(hidden->m_valid);
}

TEST(GravityRenderables, OutlineOfTheValidArea)
{
    auto viewport = manualViewport(1, 0, 1, 0);
    auto centre = [](int i, int j, double& x, double& y) {
        x = 10 + 10 * i;
        y = 10 + 10 * j;
    };
    struct Case {
        std::vector<std::pair<int, int>> valid;
        size_t segments;
    };
    for (const Case& c : {Case{{{1, 1}}, 4}, Case{{{1, 1}, {1, 2}, {2, 1}, {2, 2}}, 8},
                          Case{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 10}}) {
        auto isValid = [&](int i, int j) {
            return std::find(c.valid.begin(), c.valid.end(), std::make_pair(i, j)) != c.valid.end();
        };
        const auto lines = gravityOutlineSegments(4, 4, isValid, centre, 5, *viewport);
        EXPECT_EQ(lines.size(), c.segments);
    }
    // The lone cell's edges lie half a spacing around its centre.
    auto lone = [](int i, int j) { return i == 1 && j == 1; };
    const auto lines = gravityOutlineSegments(4, 4, lone, centre, 5, *viewport);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], QLine(15, 15, 25, 15));
    EXPECT_EQ(lines[1], QLine(15, 25, 25, 25));
    EXPECT_EQ(lines[2], QLine(15, 15, 15, 25));
    EXPECT_EQ(lines[3], QLine(25, 15, 25, 25));

    // Drawn black in the overlay of a model grid.
    auto grid = modelGrid(4, 4, 0, false);
    grid->m_valid->m_data[1][1] = true;
    PR_GravityModel_Grid nodes(grid, 0, 0, 10);
    const QImage image = paintDirect(nodes, manualViewport(1, 50, 1, 50), lockedColours(20, 0, 400), "outline", false, true);
    EXPECT_EQ(image.pixelColor(57, 55), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(55, 65), QColor(Qt::black));
}

TEST(GravityRenderables, CrossPlotSelectsNodesInsideBothGrids)
{
    auto a = modelGrid(10, 10, 0, true), b = modelGrid(10, 10, 1000, true);
    struct Case {
        double x, y;
        int half;
        size_t nodes;
    };
    // Spacing 100 from the origin: (450, 450) is node (5, 5); (0, 0) the corner.
    for (const Case& c : {Case{450, 450, 2, 25}, Case{0, 0, 2, 9}, Case{940, 10, 1, 4}, Case{450, 450, -1, 0}}) {
        PR_GravityModel_GridCrossPlot plot(a, b, 0, 0, 100, c.x, c.y, c.half);
        EXPECT_EQ(plot.m_nodes.size(), c.nodes) << c.x << " " << c.y;
    }
    // Grids of different sizes: no node outside either.
    auto small = modelGrid(4, 12, 0, true), wide = modelGrid(12, 4, 0, true);
    PR_GravityModel_GridCrossPlot mixed(small, wide, 0, 0, 100, 300, 300, 7);
    EXPECT_EQ(mixed.m_nodes.size(), 16u);
    for (const auto& [i, j] : mixed.m_nodes) {
        EXPECT_LT(i, 4);
        EXPECT_LT(j, 4);
    }
    // The world range is the values: first grid on x, second on y.
    PR_GravityModel_GridCrossPlot plot(a, b, 0, 0, 100, 450, 450, 2);
    auto bx = Bounds::instance(), by = Bounds::instance();
    plot.pri_WorldBounds(bx, by, 0);
    EXPECT_DOUBLE_EQ(bx->m_min, 3 + 300);
    EXPECT_DOUBLE_EQ(bx->m_max, 7 + 700);
    EXPECT_DOUBLE_EQ(by->m_min, 1000 + 3 + 300);
    const QImage image = paintDirect(plot, manualViewport(0.1, -20, 0.1, -120, 100, 100), nullptr, "crossplot");
    // Node (5, 5): x value 505, y value 1505 → pixel (30, 30), a 7 × 7 black square.
    EXPECT_EQ(image.pixelColor(27, 27), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(33, 33), QColor(Qt::black));
    EXPECT_EQ(runWidth(image, QPoint(30, 30)) % 7, 0);
}
