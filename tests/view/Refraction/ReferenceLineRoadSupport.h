#pragma once

// What the roads through the windows on the reference line share: table cells, medians, a
// straight-line fit, map pixels and the saved job run through the built runner.

#include "Capture.h"
#include "JobTestSupport.h"
#include "ModalSteps.h"
#include "RefractionTestSupport.h"

#include "Refraction/RefractionMapWidget.h"
#include "Shared/Tables/Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

inline double cell(const std::shared_ptr<Velmora::Table>& t, uint64_t row, const char* column)
{
    return t->getDouble(row, static_cast<size_t>(t->column_indexIfValid(column, -1)));
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Least-squares line through (x, t): slope and intercept.
inline std::pair<double, double> fitLine(const std::vector<std::pair<double, double>>& xt)
{
    double sx = 0, st = 0, sxx = 0, sxt = 0;
    for (const auto& [x, t] : xt)
        sx += x, st += t, sxx += x * x, sxt += x * t;
    const double n = double(xt.size());
    const double slope = (n * sxt - sx * st) / (n * sxx - sx * sx);
    return {slope, (st - slope * sx) / n};
}

inline QPoint mapPixel(Velmora::RefractionMapWidget* map, double x, double y)
{
    const Velmora::Viewport2D& v = *map->m_plot->m_viewport;
    return QPoint(int(x * v.m_ScaleX + v.m_OffsetX), int(y * v.m_ScaleY + v.m_OffsetY));
}

// Failures met inside a captured step are in its output: shown when the test has failed.
inline void printOnFailure(const Captured& c)
{
    if (testing::Test::HasFailure())
        std::cout << c.out.substr(0, 30000) << std::endl;
}

// The job the window saved, run through the built runner; the data of its finished update.
// Jobs that end with a result (the analyses) must give "Success"; the import ends without one.
inline std::shared_ptr<Velmora::DataStore> runSavedJob(const std::string& root, EventReader& reader,
                                                       const std::string& step, bool withResult = true)
{
    const HomeAt home(root);
    const RunnerResult run = runRunner(nullptr, reader);
    EXPECT_EQ(run.status, 0) << step << "\n" << run.out.substr(0, 20000);
    if (withResult) {
        EXPECT_EQ(finishedResult(run), "Success") << step << "\n" << run.out.substr(0, 20000);
    }
    return finishedUpdate(run);
}

// The line's 31 shot files, sp01.sgy to sp31.sgy.
inline std::vector<std::string> referenceLineShotFiles(const std::string& line)
{
    std::vector<std::string> files;
    for (int s = 1; s <= 31; ++s) {
        char name[16];
        std::snprintf(name, sizeof name, "/sp%02d.sgy", s);
        files.push_back(line + name);
    }
    return files;
}

// A step whose output is shown when the test has failed in it.
template <class Step>
void watched(Step step)
{
    const bool before = testing::Test::HasFailure();
    const Captured c = capture(step);
    if (!before && testing::Test::HasFailure())
        std::cout << c.out.substr(0, 30000) << std::endl;
}

// The picking window opened in a tab of the window, as its one picker.
inline void openPicker(Velmora::TabbedWindow& window, Velmora::RefractionSeismicWidget*& picker)
{
    ModalDriver driver;
    answerPlacement(driver, InTab);
    watched([&] { window.add_picker(nullptr); });
    driver.finish();
    auto pickers = window.findChildren<Velmora::RefractionSeismicWidget*>();
    ASSERT_EQ(pickers.size(), 1);
    picker = pickers[0];
}

} // namespace QuandorTest
