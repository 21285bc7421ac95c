#pragma once

// Older-generation stacks in a merge of the test's own data root, written through the data
// library (a stack folder of the merge, its versions, "Fold" grid and history), and the pixel
// helpers of the stack windows' tests.

#include "Capture.h"
#include "FileContents.h"
#include "Mouse.h"
#include "PlotHarness.h"
#include "RefractionFixture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Graphics/ColorScaleManager.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Stack/Stack_Old.h"

#include <QTest>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace StackViewTest {

using namespace Velmora;
using namespace QuandorTest;

struct StackSpec {
    std::string name;
    double x0 = 1000;
    double y0 = 2000;
    double spacing = 10;
    double angle = 0;
    int nx = 10;
    int ny = 8;
    int samples = 100;
    float digi = 4;
    std::vector<std::string> versions{"Stack"};
    // The trace of a version at a node; by default a Ricker peak at sample 50.
    std::function<float(const std::string& version, int ix, int iy, int k)> sample;
    std::vector<std::string> history{"Stack made for the test"};
};

inline float ricker(float k, float peak, float digi = 4)
{
    const double a = M_PI * 25 * (k - peak) * digi * 1e-3;
    return static_cast<float>((1.0 - 2.0 * a * a) * std::exp(-a * a));
}

// Writes the stack into the merge's "Stacks" folder: versions, fold (ix + iy + 1) and history.
inline void writeStack(Program_Merge& merge, const StackSpec& spec)
{
    capture([&] {
        const std::string folder = merge.path_sub("Stacks") + "/" + spec.name;
        std::filesystem::create_directories(folder);
        auto grid = std::make_shared<ModelGrid>();
        grid->set(spec.x0, spec.y0, spec.spacing, spec.angle, spec.nx, spec.ny);
        Stack_Old stack(folder, spec.name, merge.geometry_Shot(), merge.geometry_Station(), grid, 0, spec.digi,
                        spec.samples);
        for (const std::string& version : spec.versions) {
            auto volume = stack.threeD_Get(version);
            for (int ix = 0; ix < spec.nx; ++ix)
                for (int iy = 0; iy < spec.ny; ++iy) {
                    float* trace = volume->get(ix, iy);
                    for (int k = 0; k < spec.samples; ++k)
                        trace[k] = spec.sample ? spec.sample(version, ix, iy, k) : ricker(float(k), 50, spec.digi);
                }
        }
        auto fold = stack.grid_get("Fold");
        for (int ix = 0; ix < spec.nx; ++ix)
            for (int iy = 0; iy < spec.ny; ++iy)
                fold->put(ix, iy, float(ix + iy + 1));
        stack.threeD_save();
        stack.grid_save();
        for (const std::string& line : spec.history)
            stack.history_add(line, false, false, true);
    });
}

// A merge of RefractionFixture with the given stacks.
struct StackMerge {
    RefractionFixture f;
    std::shared_ptr<Program_Merge> merge;
    explicit StackMerge(const std::vector<StackSpec>& stacks)
    {
        ColorScaleManager::singleton().generate_defaults();
        merge = f.merge();
        for (const StackSpec& s : stacks)
            writeStack(*merge, s);
    }
};

inline void show(QWidget* w, int width = 1400, int height = 900)
{
    w->resize(width, height);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
}

inline QPoint pixel(Painter_CompositeWidget* plot, double x, double y)
{
    const Viewport2D& v = *plot->m_viewport;
    return QPoint(int(x * v.m_ScaleX + v.m_OffsetX), int(y * v.m_ScaleY + v.m_OffsetY));
}

// The plot's surface in the window's grab.
inline QRect inWindow(QWidget* window, Painter_CompositeWidget* plot)
{
    return QRect(plot->m_painter->mapTo(window, QPoint(0, 0)), plot->m_painter->size());
}

inline void clickAt(Painter_CompositeWidget* plot, double x, double y)
{
    capture([&] { click(plot->m_painter, pixel(plot, x, y)); });
}

// A key pressed with the cursor last moved to world (x, y) over the plot.
inline void keyAt(Painter_CompositeWidget* plot, double x, double y, int key)
{
    capture([&] {
        move(plot->m_painter, pixel(plot, x, y));
        QTest::keyClick(plot->m_painter, Qt::Key(key));
    });
}

inline void choose(ComboStringList* combo, const std::string& text)
{
    const int index = combo->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text;
    capture([&] { combo->setCurrentIndex(index); });
}

// Pixels in the rectangle that are neither white nor grey (r = g = b).
inline int colouredPixels(const QImage& image, const QRect& r)
{
    int n = 0;
    const QRect a = r.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += !(c.red() == c.green() && c.green() == c.blue());
        }
    return n;
}

} // namespace StackViewTest
