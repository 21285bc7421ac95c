// Repaint of the tomography section renderables and the delay-time cross-section: a VNS profile
// of 1,000 columns × 100 nodes (four slices each), an AANS profile of 1,000 × 200, and
// PR_DelayTimeProfile::compute on 10^5 stations (500 points × 3 boundaries of inverse_square).
// Milliseconds per repaint (or per compute).

#include "BenchQtMain.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "DelayTime/Model_DT.h"
#include "Graphics/PR_AANS_Profile.h"
#include "Graphics/PR_DelayTimeProfile.h"
#include "Graphics/PR_VNS_Profile_Base.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "VNS/VNS_Profile_Base.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

using namespace Velmora;

namespace {

// Times repaints and a compute on synthetic models built in memory, with the building kept outside
// the timed loops. Two benchmarks fill a profile, hand it to its renderable and draw it through
// paint; the third builds tables and a grid and calls compute directly. The viewport made here
// maps world to pixels as scale × world + offset with y flipped: for top 100 and bottom -400 the
// scale is -1.2 and the offset 120, so 100 lands on pixel 0 and -400 on pixel 600.
std::shared_ptr<Viewport2D> viewport(double worldWidth, double top, double bottom)
{
    auto v = std::make_shared<Viewport2D>();
    v->m_Width = 1200;
    v->m_Height = 600;
    v->m_ScaleX = 1200 / worldWidth;
    v->m_OffsetX = 0;
    v->m_ScaleY = -600 / (top - bottom);
    v->m_OffsetY = -top * v->m_ScaleY;
    v->m_Valid = true;
    return v;
}

// Hues run from 0 to 295 (63 * 300 / 64 in integers), short of the full circle, so the two ends do
// not both come out red. The locked range of 500 to 5000 holds the velocities of both profiles,
// 800 to 3819 and 800 to 4780.
std::shared_ptr<Painter_ColorArray> colours()
{
    auto c = std::make_shared<Painter_ColorArray>(64);
    c->prep(64);
    for (int i = 0; i < 64; ++i)
        c->setColor(i, QColor::fromHsv(i * 300 / 64, 255, 230));
    c->m_Locked = true;
    c->setLockRange(500, 5000);
    return c;
}

void paint(benchmark::State& state, PRInterface& r, std::shared_ptr<Viewport2D> v)
{
    auto c = colours();
    QImage image(v->m_Width, v->m_Height, QImage::Format_ARGB32);
    for (auto _ : state) {
        // The painter is made and destroyed in each pass, so its begin and end count in the time;
        // the image and colours are reused.
        QPainter p(&image);
        r.pri_RenderBase(p, v, c, 0);
    }
}

void BM_VnsProfileRepaint(benchmark::State& state)
{
    const int columns = 1000, nodes = 100;
    auto p = std::make_shared<VNS_Profile_Base>(10, nodes, 1);
    p->ColumnCapacity = columns;
    p->Valid = true;
    // Index of the last filled column, inclusive, hence 999.
    p->MaxValidX = columns - 1;
    p->Data["Elevation"] = Array_Float_1D::instance(columns);
    auto a = p->model_get("Velocity");
    auto z = p->model_get("NodeZ");
    for (int c = 0; c < columns; ++c)
        for (int j = 0; j < nodes; ++j) {
            a->m_data[c][j] = static_cast<float>(800 + 30 * j + (c % 50));
            z->m_data[c][j] = static_cast<float>(100 - 5 * j);
        }
    PR_VNS_Profile_Base r;
    r.m_profile = p;
    paint(state, r, viewport(10 * columns, 100, -400));
}
BENCHMARK(BM_VnsProfileRepaint)->Unit(benchmark::kMillisecond);

void BM_AansProfileRepaint(benchmark::State& state)
{
    const int columns = 1000, nodes = 200;
    auto p = std::make_shared<AANS_Profile>(nodes, 100.0f, 5.0f, false);
    p->ColumnList.clear();
    for (int i = 0; i < columns; ++i) {
        auto c = std::make_shared<AANS_Column>(i, nodes, 100.0f, 5.0f, false);
        for (int j = 0; j < nodes; ++j)
            c->Slowness->m_data[j] = 1000.0f / static_cast<float>(800 + 20 * j);
        // 95 is the height of node 1 (100 - 1 * 5), so this and LowerIndex have to change
        // together.
        c->Elevation = 95;
        c->LowerIndex = 1;
        p->ColumnList.push_back(c);
    }
    p->NumColumnsUsed = columns;
    p->MaximumZ = 100;
    p->MinimumZ = 100 - (nodes - 1) * 5;
    PR_AANS_Profile r;
    r.m_profile = p;
    paint(state, r, viewport(5 * columns, 100, -900));
}
BENCHMARK(BM_AansProfileRepaint)->Unit(benchmark::kMillisecond);

void BM_DelayTimeProfileCompute(benchmark::State& state)
{
    auto table = [](const std::string& name, int count) {
        auto t = Table::instance(name, 0);
        const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
        std::vector<size_t> cols;
        for (const char* n : {"Easting", "Northing", "Elevation", "Velocity_0", "Elevation_1", "Velocity_1",
                              "Elevation_2", "Velocity_2"})
            cols.push_back(static_cast<size_t>(t->column_index(n, DataType::Float64)));
        // The truncated root gives 100 points per line for 10,000 rows and 316 for 100,000, whose
        // last 144 rows start a 317th line. Coordinates then reach 316 * 31.6 = 9985.6, still
        // inside the grid's 400 * 25 = 10,000.
        const int side = static_cast<int>(std::sqrt(static_cast<double>(count)));
        for (int r = 0; r < count; ++r) {
            t->row_add();
            const auto row = static_cast<size_t>(r);
            t->putInt64(row, id, r);
            // The order must match the column names above, since values[k] goes to cols[k]. Row
            // 1000 of the stations has 1000 % 316 = 52 and 1000 / 316 = 3, so it lies at 1643.2,
            // 94.8.
            const double values[8] = {(r % side) * 31.6, (r / side) * 31.6, 100, 800, 80, 2000, 50, 3000};
            for (size_t k = 0; k < cols.size(); ++k)
                t->putDouble(row, cols[k], values[k]);
        }
        return t;
    };
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 25, 0, 400, 400);
    auto m = std::make_shared<Model_DT>(table("Shot", 10000), table("Station", 100000), grid, nullptr);
    PR_DelayTimeProfile r;
    r.setModelDT(m);
    r.setEndPoints(0, 0, 9000, 9000);
    for (auto _ : state)
        r.compute();
}
BENCHMARK(BM_DelayTimeProfileCompute)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
