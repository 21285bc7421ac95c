#pragma once

// Uphole surveys made through the data library in the test's own data roots, and the uphole
// manager driven as its user meets it.

#include "Capture.h"
#include "FileContents.h"
#include "Mouse.h"
#include "PlotHarness.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Graphics/ColorScaleManager.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Uphole/UpholeManagerWidget.h"
#include "Uphole/UpholeManagerWindow.h"
#include "Uphole/UpholeSurvey.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace UpholeTest {

using namespace Velmora;
using namespace QuandorTest;

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Two data roots A and B listed for the user, A first; B holds no survey until a test makes one.
struct Roots {
    TempDir dir;
    std::string a = (dir / "A").string();
    std::string b = (dir / "B").string();
    Roots()
    {
        std::filesystem::create_directories(a);
        std::filesystem::create_directories(b);
        QuandorAppData::singleton().quandorPathList_set({a, b});
        ColorScaleManager::singleton().generate_defaults();
    }
};

// A survey of depth-time locations at the given positions, each with the given samples.
inline void makeSurvey(const std::string& root, const std::string& name,
                       const std::vector<std::pair<double, double>>& positions,
                       const std::vector<std::pair<double, double>>& samples)
{
    capture([&] {
        UpholeSurvey survey(root, name);
        int k = 1;
        for (const auto& [x, y] : positions) {
            auto location = survey.add(x, y, 0, "Hole " + std::to_string(k++), Uphole_Strings::UpholeType_DepthTime);
            for (const auto& [d, t] : samples)
                location->add_depth_time(d, t, t);
        }
        survey.save();
    });
}

// The window of the launch code, shown at the size the main program gives it.
struct Manager {
    std::unique_ptr<UpholeManagerWindow> window;
    UpholeManagerWidget* w = nullptr;
    Manager()
    {
        capture([&] { window = std::make_unique<UpholeManagerWindow>(nullptr); });
        w = window->m_widget;
        window->resize(1100, 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The user picks an entry of a combo (a change the combo announces).
    static void choose(ComboStringList* combo, const std::string& text)
    {
        const int index = combo->findText(QString::fromStdString(text));
        ASSERT_GE(index, 0) << text;
        capture([&] { combo->setCurrentIndex(index); });
    }
    // Pixel of a world position in a plot, relative to the plot's painting surface.
    static QPoint pixel(Painter_CompositeWidget* plot, double x, double y)
    {
        const Viewport2D& v = *plot->m_viewport;
        return QPoint(int(x * v.m_ScaleX + v.m_OffsetX), int(y * v.m_ScaleY + v.m_OffsetY));
    }
    void clickMap(Painter_CompositeWidget* plot, double x, double y)
    {
        capture([&] { click(plot->m_painter, pixel(plot, x, y)); });
    }
    // The plot's surface in the window's grab.
    QRect inWindow(Painter_CompositeWidget* plot) const
    {
        return QRect(plot->m_painter->mapTo(window.get(), QPoint(0, 0)), plot->m_painter->size());
    }
};

} // namespace UpholeTest
