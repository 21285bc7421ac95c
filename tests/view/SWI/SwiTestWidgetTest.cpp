// The dispersion test window on the fixture merge: shot loading, the Ricker synthetic, the side
// of the gather, the two images, too few traces, zoom resets and the velocity limits.

#include "SwiTestSupport.h"

#include "PickWriteHolder.h"

#include "SWI/SWI_Math.h"
#include "SWI/SWI_TestWidget.h"
#include "SWI/SWI_Trace.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/GatherNavigationWidget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Stream/StreamEditorWidget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <chrono>

using namespace Velmora;
using namespace QuandorTest;

TEST(SwiTestWidget, ShotsSyntheticSidesImagesAndZoom)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    ColorScaleManager::singleton().generate_defaults();
    std::shared_ptr<SWI_Model> project;
    std::unique_ptr<SWI_TestWidget> w;
    capture([&] {
        project = std::make_shared<SWI_Model>("P", f.projectPath("P"));
        w = std::make_unique<SWI_TestWidget>(f.merge(), project);
    });
    EXPECT_EQ(w->m_streamEditor->m_fileName, f.merge()->path_sub("Streams") + "/SWI.stream");
    w->resize(1600, 1000);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

    // "abc" loads shot 1000 and shows it.
    w->m_shotEdit->setText("abc");
    StallMeter meter;
    const qint64 stall = meter.measure([&] { capture([&] { w->load_shot(); }); });
    EXPECT_LT(stall, 200);
    EXPECT_EQ(w->m_shotEdit->text(), "1000");
    ASSERT_TRUE(w->m_inputGather);
    ASSERT_EQ(w->m_inputGather->traceCount(), SwiFixture::ReceiverCount);
    ASSERT_TRUE(w->m_filteredGather);
    // "Use right trace gather": from the nearest trace on, all of them on this one-sided shot.
    EXPECT_TRUE(w->m_rightGather->isChecked());
    EXPECT_EQ(w->m_workspace->m_traceCount, SwiFixture::ReceiverCount);
    EXPECT_TRUE(w->m_workspace->m_ready);
    // Without statics both images come from the same traces.
    ASSERT_TRUE(w->m_staticsWorkspace->m_ready);
    const auto& a = *w->m_workspace->m_velocityImage;
    const auto& b = *w->m_staticsWorkspace->m_velocityImage;
    ASSERT_EQ(a.m_length1, b.m_length1);
    for (int i = 0; i < a.m_length1; ++i)
        for (int j = 0; j < a.m_length2; ++j)
            ASSERT_EQ(a.m_data[i][j], b.m_data[i][j]);

    // Minimum velocity 0 is used as 1.
    w->m_minVelocity->setText("0");
    capture([&] { w->compute_dispersion(); });
    EXPECT_EQ(w->m_workspace->m_minVelocity, 1);
    EXPECT_EQ(w->m_minVelocity->text(), "1");
    w->m_minVelocity->setText("150");
    w->m_maxVelocity->setText("1000");
    capture([&] { w->compute_dispersion(); });

    // The Ricker synthetic: the wavelet of each trace centred on 1000 · offset / v.
    w->m_ricker->setChecked(true);
    w->m_rickerVelocity->setText("1200");
    w->m_rickerFrequency->setText("10");
    capture([&] { w->handle_synth(); });
    auto input = w->m_inputGather;
    const int32_t slot = input->m_dictionary->index("Trace", "Offset", 6);
    bool seen = false;
    for (int i = 0; i < input->traceCount(); ++i) {
        auto t = input->getTrace(i, false);
        const auto& s = *t->m_samples;
        uint64_t peak = 0;
        for (uint64_t k = 1; k < s.m_length; ++k)
            if (s.m_data[k] > s.m_data[peak])
                peak = k;
        const double offset = t->getHeader_Double(slot);
        EXPECT_NEAR(double(peak), 1000 * offset / 1200, 0.51) << offset;
        if (std::abs(offset - 120) < 1e-6) {
            EXPECT_EQ(peak, 100u);
            EXPECT_NEAR(s.m_data[100], 1000, 1e-3);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);

    // Elevation statics on: the second image from the shifted traces (flat surface: the same).
    w->m_elevationStatics->setChecked(true);
    capture([&] { w->compute_dispersion(); });
    EXPECT_TRUE(w->m_staticsWorkspace->m_ready);

    const QImage image = showAndGrab(w.get(), "TestWindow");
    for (auto* plot : {w->m_dispersionPlot, w->m_staticsPlot}) {
        const QPoint corner = plot->m_painter->mapTo(w.get(), QPoint(0, 0));
        expectDrawn(image, QRect(corner, plot->m_painter->size()), QColor(Qt::white));
    }

    // Fewer than 3 traces keep the previous images.
    const auto previous = w->m_workspace->m_velocityImage;
    const auto values = previous->clone();
    w->m_maxOffset->setText("10");
    capture([&] { w->compute_dispersion(); });
    EXPECT_EQ(w->m_workspace->m_velocityImage, previous);
    EXPECT_FALSE(w->m_workspace->m_ready);
    EXPECT_EQ(previous->m_data[3][3], values->m_data[3][3]);
    w->m_maxOffset->setText("1000");

    // A stream change keeps the zoom; a new shot resets it.
    capture([&] { w->load_shot(); });
    const auto& view = *w->m_mainPlot->m_viewport;
    w->m_mainPlot->handleZoom(false, 20, 40, 100, 300);
    ASSERT_EQ(view.m_WorldXMin, 20);
    capture([&] { w->handleStream(); });
    EXPECT_EQ(view.m_WorldXMin, 20);
    EXPECT_EQ(view.m_WorldXMax, 40);
    capture([&] { w->next_shot(); });
    EXPECT_LT(view.m_WorldXMin, 10);
    EXPECT_EQ(w->m_shotEdit->text(), "1001");
    // A new group resets it too.
    w->m_mainPlot->handleZoom(false, 20, 40, 100, 300);
    ASSERT_EQ(view.m_WorldXMin, 20);
    capture([&] { w->handleGrouping(); });
    EXPECT_LT(view.m_WorldXMin, 10);
}

TEST(SwiTestWidget, SidesKeepStationOrderAndStaticsChangeOnlyTheSecondImage)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    ColorScaleManager::singleton().generate_defaults();
    std::shared_ptr<SWI_Model> project;
    std::unique_ptr<SWI_TestWidget> w;
    capture([&] {
        project = std::make_shared<SWI_Model>("P", f.projectPath("P"));
        w = std::make_unique<SWI_TestWidget>(f.merge(), project);
    });
    w->resize(1600, 1000);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    capture([&] { w->load_shot(); });
    ASSERT_TRUE(w->m_processedGather);
    auto& g = *w->m_processedGather;
    ASSERT_EQ(g.traceCount(), SwiFixture::ReceiverCount);

    // A split spread: in station order the offsets fall to 5 m at the ninth trace and rise again;
    // the even stations stand 200 m higher.
    g.sort_int64("Station", "PointNumber", true);
    const int32_t offset = g.m_dictionary->index("Trace", "Offset", 6);
    const int32_t elevation = g.m_dictionary->index("Station", "Elevation", 6);
    for (int i = 0; i < g.traceCount(); ++i) {
        g.getTrace(i, false)->putHeader_Double(offset, 5.0 + 5.0 * std::abs(i - 8));
        g.getTrace(i, false)->putHeader_Double(elevation, 100.0 + 200.0 * (i % 2));
    }
    const auto offsets = [&](const SWI_Math& m) {
        std::vector<double> all;
        for (int n = 0; n < m.m_traceCount; ++n)
            all.push_back(m.m_pool[size_t(n)]->m_offset);
        return all;
    };
    const auto run = [&](QRadioButton* side) {
        side->setChecked(true);
        capture([&] {
            w->create_filtered_gather();
            w->compute_dispersion();
        });
    };
    run(w->m_fullGather);
    EXPECT_EQ(w->m_workspace->m_traceCount, SwiFixture::ReceiverCount);
    // "Right": from the nearest trace on, in station order; "left": up to it.
    run(w->m_rightGather);
    std::vector<double> right;
    for (int i = 8; i < SwiFixture::ReceiverCount; ++i)
        right.push_back(5.0 + 5.0 * (i - 8));
    EXPECT_EQ(offsets(*w->m_workspace), right);
    run(w->m_leftGather);
    std::vector<double> left;
    for (int i = 0; i <= 8; ++i)
        left.push_back(5.0 + 5.0 * (8 - i));
    EXPECT_EQ(offsets(*w->m_workspace), left);

    // Statics off: both images alike. On: the first stays, the second changes.
    run(w->m_fullGather);
    const auto first = w->m_workspace->m_velocityImage->clone();
    const auto second = w->m_staticsWorkspace->m_velocityImage->clone();
    ASSERT_EQ(first->m_length1, second->m_length1);
    const auto same = [](const Array_Float_2D& a, const Array_Float_2D& b) {
        for (int i = 0; i < a.m_length1; ++i)
            for (int j = 0; j < a.m_length2; ++j)
                if (a.m_data[i][j] != b.m_data[i][j])
                    return false;
        return true;
    };
    EXPECT_TRUE(same(*first, *second));
    w->m_elevationStatics->setChecked(true);
    run(w->m_fullGather);
    EXPECT_TRUE(same(*first, *w->m_workspace->m_velocityImage));
    EXPECT_FALSE(same(*second, *w->m_staticsWorkspace->m_velocityImage));
}

TEST(SwiTestWidget, TheNavigationPanelListsWhatTheMapSelects)
{
    // A station-ordered merge: the map selects stations, so the panel lists stations and an ID
    // chosen there loads that station's gather.
    RefractionFixture stations("LineS", "Station");
    ASSERT_TRUE(stations.ok()) << stations.built.out.substr(0, 2000);
    ColorScaleManager::singleton().generate_defaults();
    std::unique_ptr<SWI_TestWidget> w;
    capture([&] { w = std::make_unique<SWI_TestWidget>(stations.merge(), nullptr); });
    EXPECT_EQ(w->m_navigation->m_plane, "Station");
    capture([&] { emit w->m_navigation->changed(1005); });
    EXPECT_EQ(w->m_map->m_currentID, 1005);
    ASSERT_TRUE(w->m_map->gather());
    EXPECT_EQ(w->m_map->gather()->traceCount(), RefractionFixture::ShotCount);

    SwiFixture f;
    ASSERT_TRUE(f.ok());
    capture([&] { w = std::make_unique<SWI_TestWidget>(f.merge(), nullptr); });
    EXPECT_EQ(w->m_navigation->m_plane, "Shot");
    // The widget lets its merge go before the fixture folders are removed.
    capture([&] { w.reset(); });
}

// While a pick import writes the merge's trace table (a child holding the table folder's lock, as
// the import's write phase does), loading a shot does not wait on the interface thread: the window
// shows no traces, the map says that the picks are being written, and the shot is shown once the
// write has ended.
TEST(SwiTestWidget, AShotLoadedDuringAPickWriteSaysSoAndShowsOnceItHasEnded)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    ColorScaleManager::singleton().generate_defaults();
    std::shared_ptr<SWI_Model> project;
    std::unique_ptr<SWI_TestWidget> w;
    capture([&] {
        project = std::make_shared<SWI_Model>("P", f.projectPath("P"));
        w = std::make_unique<SWI_TestWidget>(f.merge(), project);
    });
    w->resize(1600, 1000);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const std::string table = traceTableBelow(f.root);
    ASSERT_FALSE(table.empty());
    SteppedChild writer(pickWriteHolding(table));
    ASSERT_EQ(writer.next(), 'L');
    w->m_shotEdit->setText("1000");
    const auto start = std::chrono::steady_clock::now();
    capture([&] { w->load_shot(); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_TRUE(!w->m_inputGather || w->m_inputGather->traceCount() == 0);
    EXPECT_TRUE(w->m_map->pickNotice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(w->m_map->pickNotice());
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the window waited for the write on its own thread";
    bool read = false;
    capture([&] {
        read = QTest::qWaitFor(
            [&] { return w->m_inputGather && w->m_inputGather->traceCount() == SwiFixture::ReceiverCount; }, 60000);
    });
    EXPECT_TRUE(read);
    EXPECT_TRUE(w->m_filteredGather);
    EXPECT_EQ(w->m_workspace->m_traceCount, SwiFixture::ReceiverCount);
    EXPECT_TRUE(w->m_map->pickNotice().isEmpty()) << Utf8::toStd(w->m_map->pickNotice());
}
