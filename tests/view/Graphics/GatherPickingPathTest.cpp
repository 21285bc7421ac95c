// The geophysicist's path through the gather panels on a merge with samples: load the shots,
// step to the next one with the Up arrow, pick first breaks with a key, merge the picks into the
// merge and read them back through a fresh merge.

#include "GatherPanelsHost.h"
#include "PlotHarness.h"
#include "SyntheticMergeFixture.h"
#include "ViewTest.h"
#include "TestSupport.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tables/Table.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Shared/ViewKeyNames.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

constexpr int TraceCount = 48;
constexpr int SampleCount = 500;
constexpr double Interval = 2;

// The first arrival of trace i of every shot: sample-aligned, moving out 4 ms per trace.
double arrival(int i) { return 40.0 + 4.0 * i; }

// Shot s (0-based) on shot line 10 recorded by 48 stations, 24 on each of receiver lines 1 and
// 2, a 30 Hz peak at the arrival of each trace.
std::shared_ptr<Gather> shotGather(int s)
{
    auto g = Gather::instance(nullptr, nullptr, 0, Interval, SampleCount);
    auto& d = *g->m_dictionary;
    std::vector<float> samples(SampleCount);
    for (int i = 0; i < TraceCount; ++i) {
        auto t = g->appendTrace();
        const int line = 1 + i / 24, point = 1 + i % 24;
        const double shotX = -100.0 * (s + 1), stationX = 25.0 * i;
        for (const auto& [plane, id, ln, pt, x] :
             {std::tuple{std::string("Shot"), s + 1, 10, s + 1, shotX},
              std::tuple{std::string("Station"), i + 1, line, point, stationX}}) {
            t->putHeader_Int64(d.index(plane, plane + "ID", DataType::Int64), id);
            t->putHeader_Int64(d.index(plane, "LineNumber", DataType::Int64), ln);
            t->putHeader_Int64(d.index(plane, "PointNumber", DataType::Int64), pt);
            t->putHeader_Int64(d.index(plane, "PointIndex", DataType::Int64), 1);
            t->putHeader_Double(d.index(plane, "Easting", DataType::Float64), x);
            t->putHeader_Double(d.index(plane, "Northing", DataType::Float64), 0);
            t->putHeader_Double(d.index(plane, "Elevation", DataType::Float64), 100);
        }
        t->putHeader_Double(d.index("Trace", "Offset", DataType::Float64), stationX - shotX);
        t->putHeader_Double(d.index("Trace", "Pick_User", DataType::Float64), -999);
        for (int k = 0; k < SampleCount; ++k) {
            const double a = M_PI * 30 * (k * Interval - arrival(i)) / 1000.0;
            samples[static_cast<size_t>(k)] = float((1 - 2 * a * a) * std::exp(-a * a));
        }
        t->insertArray(SampleCount, samples.data(), true);
        t->m_sampleInterval = float(Interval);
    }
    return g;
}

SyntheticSurvey shotSurvey()
{
    SyntheticSurvey s;
    s.shotCount = 3;
    s.shotGather = shotGather;
    s.branch = SyntheticMergeFixture::lineBranch();
    s.seismic = true;
    return s;
}

int modified(Gather& g)
{
    int n = 0;
    for (int i = 0; i < g.traceCount(); ++i)
        n += g.getTrace(i, false)->flag_get(WG::PickModified, false);
    return n;
}

QPushButton* button(QWidget& w, const QString& text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(GatherPickingPath, ReloadStepPickMergeAndReadBack)
{
    std::filesystem::remove(std::filesystem::path(std::getenv("HOME")) / "picker_controls.ds");
    SyntheticMergeFixture fixture(shotSurvey(), false);
    ASSERT_TRUE(fixture.ok()) << fixture.built.out;
    GatherPanelsHost host(fixture.merge);
    host.navigator.resize(500, 500);
    host.navigator.readOptionsFromStore(DataStore::instance());
    host.navigator.m_comboSort1->tryToSelect("LineNumber");
    host.navigator.m_comboSort2->tryToSelect("PointNumber");

    // "Reload all" lists the three shots; a first step shows shot 1.
    QPushButton* reload = button(host.navigator, "Reload all");
    ASSERT_NE(reload, nullptr);
    reload->click();
    ASSERT_NE(host.navigator.m_table, nullptr);
    EXPECT_EQ(host.navigator.m_table->row_count(), 3);
    host.navigator.moveToNextRow();
    const int64_t first = host.loadedID;
    EXPECT_EQ(first, host.navigator.m_table->getInt64(0, 0));
    ASSERT_TRUE(host.loaded);
    EXPECT_EQ(host.loaded->traceCount(), TraceCount);

    // Up arrow: the grouping panel asks for the next gather, which comes grouped by receiver line.
    EXPECT_EQ(host.key(Qt::Key_Up, 0, 0), HotKeyStrings::Picker_NextGather);
    EXPECT_EQ(host.loadedID, host.navigator.m_table->getInt64(1, 0));
    EXPECT_NE(host.loadedID, first);
    ASSERT_TRUE(host.shown);
    EXPECT_EQ(host.grouping.m_list->count(), 2);
    ASSERT_EQ(host.shown->traceCount(), 24);
    auto& d = *host.shown->m_dictionary;
    const int line = d.index("Station", "LineNumber", DataType::Int64);
    const int pick = d.index("Trace", "Pick_User", DataType::Float64);
    const int offset = d.index("Trace", "Offset", DataType::Float64);
    for (int i = 0; i < host.shown->traceCount(); ++i)
        EXPECT_EQ(host.shown->getTrace(i, false)->getHeader_Int64(line), 1) << i;

    // Key A with the cursor left of trace 0 near its arrival picks every in-view trace.
    EXPECT_EQ(host.key('A', -0.5, arrival(0) + 6), HotKeyStrings::Picker_AddRight);
    int inView = 0;
    for (int i = 0; i < host.shown->traceCount(); ++i) {
        auto t = host.shown->getTrace(i, false);
        if (!t->m_inView)
            continue;
        ++inView;
        EXPECT_NEAR(t->getHeader_Double(pick), arrival(i), 0.01) << i;
        EXPECT_TRUE(t->flag_get(WG::PickModified, false)) << i;
    }
    EXPECT_EQ(inView, 24);
    EXPECT_EQ(modified(*host.shown), inView);

    // The plot shows the pick colour on the arrival row of every drawn trace column.
    const QImage plot = host.render("GatherHostPicked");
    const auto& v = *host.viewport;
    for (int i = 0; i < host.shown->traceCount(); ++i) {
        auto t = host.shown->getTrace(i, false);
        if (!t->m_drawn)
            continue;
        const int y = int(arrival(i) * v.m_ScaleY + v.m_OffsetY);
        EXPECT_GT(countColour(plot, QRect(t->m_screenX - 6, y - 6, 13, 13), QColor(255, 0, 0)), 0) << i;
    }

    // The band above shows a marker over every drawn trace, the band below the offsets.
    const QImage above = showAndGrab(&host.plotBand, "GatherHostPlotBand");
    const QImage below = showAndGrab(&host.textBand, "GatherHostTextBand");
    for (int i = 0; i < host.shown->traceCount(); ++i) {
        auto t = host.shown->getTrace(i, false);
        if (t->m_drawn) {
            EXPECT_GT(countColour(above, QRect(t->m_screenX - 2, 0, 5, above.height()), QColor(255, 0, 0)), 0) << i;
        }
    }
    EXPECT_GT(host.textBand.m_cover->row_count(), 3u);
    EXPECT_GT(countDark(below, below.rect()), 20);

    // Merged into the merge: no trace keeps the flag, and a fresh merge reads the picks back.
    capture([&] { fixture.merge->gather_merge_picks(host.shown, "Pick_User", true); });
    EXPECT_EQ(modified(*host.shown), 0);
    std::vector<double> offsets(static_cast<size_t>(TraceCount), -1);
    for (int i = 0; i < host.shown->traceCount(); ++i)
        offsets[static_cast<size_t>(i)] = host.shown->getTrace(i, false)->getHeader_Double(offset);
    auto fresh = std::make_shared<Program_Merge>(fixture.mergeName, fixture.root);
    ASSERT_TRUE(fresh->valid());
    auto read = Gather::instance();
    capture([&] { fresh->gather(read, static_cast<long>(host.loadedID), true, "Shot"); });
    ASSERT_EQ(read->traceCount(), TraceCount);
    auto& rd = *read->m_dictionary;
    const int rPick = rd.index("Trace", "Pick_User", DataType::Float64);
    const int rLine = rd.index("Station", "LineNumber", DataType::Int64);
    const int rPoint = rd.index("Station", "PointNumber", DataType::Int64);
    int picked = 0;
    for (int i = 0; i < read->traceCount(); ++i) {
        auto t = read->getTrace(i, false);
        const double p = t->getHeader_Double(rPick);
        if (t->getHeader_Int64(rLine) == 1) {
            EXPECT_NEAR(p, arrival(int(t->getHeader_Int64(rPoint)) - 1), 0.01) << i;
            ++picked;
        } else {
            EXPECT_LT(p, 0) << i;
        }
    }
    EXPECT_EQ(picked, 24);
    std::filesystem::remove(std::filesystem::path(std::getenv("HOME")) / "picker_controls.ds");
}
