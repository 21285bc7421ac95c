// The moveout trend window as the user builds a trend: a location from the map, points on the
// gather (with and without moveout), deletions, the CSV exchange, the pick-kill request, and the
// gather chain's thinning and gain.

#include "RefractionTestSupport.h"

#include "FileDialogAnswers.h"
#include "JobTestSupport.h"
#include "PickWriteHolder.h"

#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PR_Rectangle.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Refraction/MoveoutTrendWidget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Numerics/MathTools.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Utf8.h"
#include "Stream/StreamEditorWidget.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Holds the fixture, its merge and the window for one test. Members are destroyed in reverse
// order, so the window goes before the merge and the fixture it works on. press() and location()
// call the window's handlers directly with plot or map coordinates, so no pixel position is
// involved.
struct Trend {
    RefractionFixture f;
    std::shared_ptr<Program_Merge> merge;
    std::unique_ptr<MoveoutTrendWidget> w;
    Trend()
    {
        capture([&] {
            merge = f.merge();
            w = std::make_unique<MoveoutTrendWidget>(merge, true);
        });
        w->resize(1400, 900);
        // The map selects among the points it drew: it is shown first, as the user sees it.
        showAndGrab(w.get(), "Opened");
    }
    MoveoutTrendData& trend() { return *merge->m_moveoutTrend; }
    // Returns a shared pointer of its own, so a location kept by a test outlives its removal from
    // the trend. It is null when no location is current.
    std::shared_ptr<MoveoutTrendData_Location> current() { return merge->m_moveoutTrend->m_current; }
    std::string file() const { return merge->m_path + "/MoveoutTrend"; }
    // The handler takes the click from the object it is given, so the position is written there
    // first. The time is the one shown on the plot: with linear moveout switched on, a press at
    // time 0 lies on the flattened line and not at a stored time of 0.
    void press(double distance, double time)
    {
        w->m_mainClickUIH->m_WorldX = distance;
        w->m_mainClickUIH->m_WorldY = time;
        capture([&] { w->handleLeftClick(w->m_mainClickUIH.get()); });
    }
    // The press lands 5 units beside the second shot, so the window has to look for the nearest
    // shot and cannot rely on an exact hit.
    void location() { capture([&] { w->handleMapLeftClick(RefractionFixture::shotX(1) + 5, 15); }); }
};

// Tells a replaced file from one written in place: a new file renamed over the old one has another
// inode, while rewriting the same file keeps it. A missing file gives 0, so the first creation
// counts as a change too.
ino_t inode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
}

// Returns the whole file unchanged, line ends included. A file that cannot be opened gives an
// empty string.
std::string text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a gather whose distances fall as the index rises: three traces get 3, 2 and 1. A test can
// therefore see whether the window has sorted them.
std::shared_ptr<Gather> traces(int count, float interval, size_t length = 100)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int distance = d.index("Trace", "Distance", DataType::Float64);
    std::vector<float> samples(length);
    for (int i = 0; i < count; ++i) {
        auto t = g->appendTrace();
        // The amplitude grows along the trace, which gives an automatic gain something to even
        // out. It also differs between traces by a factor of 1 to 7 that repeats: trace 0 and
        // trace 7 both have factor 1, trace 8 has factor 2.
        for (size_t k = 0; k < samples.size(); ++k)
            samples[k] = float(std::sin(0.3 * double(k)) * (1 + k) * (i % 7 + 1));
        t->insertArray(samples.size(), samples.data(), true);
        t->m_sampleInterval = interval;
        t->putHeader_Double(distance, double(count - i));
    }
    return g;
}

} // namespace

TEST(MoveoutTrendWindow, LayoutOfAMetreMergeWithSamples)
{
    Trend t;
    ASSERT_TRUE(t.f.ok()) << t.f.built.out;
    auto& w = *t.w;
    EXPECT_TRUE(w.m_hasSeismic);
    EXPECT_EQ(w.m_mapSpacing->text(), "1000");
    EXPECT_EQ(w.m_pointSpacing->text(), "100");
    EXPECT_TRUE(w.m_noMoveout->isChecked());
    EXPECT_DOUBLE_EQ(w.m_lmoVelocity->value(), 8000);
    ASSERT_TRUE(w.m_streamEditor);
    EXPECT_EQ(w.m_streamEditor->m_fileName, t.merge->path_sub("Streams") + "/Trend.stream");
    // The window was only opened, so the options file must already be there without a change by
    // the user.
    EXPECT_TRUE(std::filesystem::exists(t.merge->path_sub("PickerGuiOptions") + "/MoveoutTrendWidget.store"));
    EXPECT_TRUE(w.m_map->m_signalOnly);

    // "Kill bad picks" is greyed, and says why, only while no location has a point.
    const std::string why = "Not available: the moveout trend has no location with points to test the picks against";
    // The button is checked in four states: no location, a location without points, a location
    // with one point, and an empty trend again. Only the third enables it, so a location alone is
    // not enough.
    EXPECT_FALSE(w.m_killButton->isEnabled());
    EXPECT_EQ(w.m_killButton->toolTip().toStdString(), why);
    t.location();
    EXPECT_FALSE(w.m_killButton->isEnabled());
    t.press(300, 60);
    EXPECT_TRUE(w.m_killButton->isEnabled());
    EXPECT_NE(w.m_killButton->toolTip().toStdString(), why);
    capture([&] { w.deleteAll(); });
    EXPECT_FALSE(w.m_killButton->isEnabled());
    EXPECT_EQ(w.m_killButton->toolTip().toStdString(), why);
}

TEST(MoveoutTrendWindow, MapPressMakesALocationAndPointsRewriteTheTrendEachTime)
{
    Trend t;
    ASSERT_TRUE(t.f.ok()) << t.f.built.out;
    auto& w = *t.w;
    // Counts the signals over the whole test: one for the new location and one for each of the
    // first two points, which makes the 3 expected below.
    int modified = 0;
    QObject::connect(t.merge.get(), &Program_Merge::signal_trend_modified, [&] { ++modified; });
    StallMeter meter;
    EXPECT_LT(meter.measure([&] { t.location(); }), 200);
    ASSERT_TRUE(t.current());
    EXPECT_EQ(t.trend().m_locations.size(), 1u);
    EXPECT_EQ(modified, 1);
    // The gather of the shot nearest the location.
    EXPECT_EQ(w.m_map->m_currentID, 1001);
    ASSERT_TRUE(w.m_shownGather);
    EXPECT_EQ(w.m_shownGather->traceCount(), RefractionFixture::StationCount);

    // The inode is taken afresh before each press, because each point must replace the file by
    // itself and not only the first one.
    ino_t before = inode(t.file());
    EXPECT_LT(meter.measure([&] { t.press(300, 60); }), 200);
    EXPECT_NE(inode(t.file()), before);
    before = inode(t.file());
    t.press(600, 90);
    EXPECT_NE(inode(t.file()), before);
    EXPECT_EQ(modified, 3);
    EXPECT_EQ(t.current()->m_offsets, (std::vector<double>{300, 600}));
    EXPECT_EQ(t.current()->m_times, (std::vector<double>{60, 90}));
    // Replacing a file goes through a second file, so the merge folder must hold no leftover with
    // ".tmp" in its name once the presses are done.
    for (const auto& entry : std::filesystem::directory_iterator(t.merge->m_path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    // The trend on disk is the trend in memory.
    MoveoutTrendData back(QuandorFileSystem::singleton().buffer_read_file(t.file()));
    // A second trend object is built from the file alone, so it shares nothing with the one in
    // memory. The count is asserted first because the next line uses element 0.
    ASSERT_EQ(back.m_locations.size(), 1u);
    EXPECT_EQ(back.m_locations[0]->m_offsets, t.current()->m_offsets);

    // With the trend's moveout the band is drawn and a press on the zero line keeps the trend time.
    w.m_trendMoveout->click();
    const QImage picture = showAndGrab(&w, "TrendFlattened");
    // The band is found by its type among the renderables in the painter's base layer. The cast
    // gives null for other kinds, so one rectangle is enough. The window is drawn before the
    // search.
    bool band = false;
    for (const auto& r : w.m_mainPlot->m_painter->m_ImageWrapper->m_Base)
        band |= std::dynamic_pointer_cast<PR_Rectangle>(r->m_Renderable) != nullptr;
    EXPECT_TRUE(band);
    // The time has to be read before the press, because the press adds a point at 450 and so
    // changes the curve it is compared with.
    const double expected = t.current()->getTime(450, 0);
    t.press(450, 0);
    ASSERT_EQ(t.current()->m_offsets.size(), 3u);
    // Points are kept in order of offset, so the new one at 450 stands at index 1, between 300 and
    // 600.
    EXPECT_NEAR(t.current()->m_times[1], expected, 1e-9);
    (void)picture;

    // test_inversion changes neither the trend nor its file.
    const std::string bytes = text(t.file());
    capture([&] { w.test_inversion(); });
    EXPECT_EQ(text(t.file()), bytes);
    EXPECT_EQ(t.current()->m_offsets.size(), 3u);
}

TEST(MoveoutTrendWindow, SpacingLinearMoveoutAndDeletions)
{
    Trend t;
    ASSERT_TRUE(t.f.ok()) << t.f.built.out;
    auto& w = *t.w;
    t.location();
    // The test keeps this location and reads it after each press, which works because the window
    // changes the same object and does not make a new one.
    auto loc = t.current();
    ASSERT_TRUE(loc);
    // These points go straight into the location, so the window's point spacing does not apply and
    // they may lie 200 apart.
    for (double d : {400.0, 600.0, 1400.0, 1600.0})
        loc->add(d, d / 10);
    // With a spacing of 500, the press at 1000 removes 600 and 1400, which are 400 away, and keeps
    // 400 and 1600, which are 600 away.
    w.m_pointSpacing->setText("500");
    t.press(1000, 77);
    EXPECT_EQ(loc->m_offsets, (std::vector<double>{400, 1000, 1600}));
    // A second press at the same offset replaces the point there: the offsets stay as they were
    // and only the time changes from 77 to 78.
    t.press(1000, 78);
    EXPECT_EQ(loc->m_offsets, (std::vector<double>{400, 1000, 1600}));
    EXPECT_EQ(loc->m_times[1], 78);

    w.m_lmoMoveout->click();
    // The press on the zero line gets back the time that linear moveout took away: 2000 / 8000 =
    // 0.25 s, so 250 ms is stored. The point at 1600 is only 400 away and is removed by the
    // spacing of 500.
    t.press(2000, 0);
    EXPECT_EQ(loc->m_offsets.back(), 2000);
    EXPECT_DOUBLE_EQ(loc->m_times.back(), 250);

    // "D" over the gather removes the nearest point.
    w.m_mainKeyUIH->m_Key = Qt::Key_D;
    // The points are now 400, 1000 and 2000. The cursor at 1100 is nearest to 1000, 100 away, so
    // that one goes.
    w.m_mainKeyUIH->m_WorldX = 1100;
    capture([&] { w.handleKeyClick(w.m_mainKeyUIH.get()); });
    EXPECT_EQ(loc->m_offsets, (std::vector<double>{400, 2000}));
    // "D" on the map with one location clears the trend wherever the cursor is.
    w.m_mapKeyUIH->m_Key = Qt::Key_D;
    w.m_mapKeyUIH->m_WorldX = 1e6;
    w.m_mapKeyUIH->m_WorldY = -1e6;
    capture([&] { w.handleMapKeyClick(w.m_mapKeyUIH.get()); });
    EXPECT_TRUE(t.trend().m_locations.empty());
    EXPECT_FALSE(t.current());
    // The deletion must reach the disk as well: the file is still there and holds a trend without
    // locations.
    MoveoutTrendData back(QuandorFileSystem::singleton().buffer_read_file(t.file()));
    EXPECT_TRUE(back.m_locations.empty());
}

TEST(MoveoutTrendWindow, CsvExportIsExactAndImportGivesItBack)
{
    Trend t;
    ASSERT_TRUE(t.f.ok()) << t.f.built.out;
    auto& w = *t.w;
    // The location and its points are added to the trend directly, with fractions that a press
    // would not give so exactly, to show how the export rounds.
    auto loc = t.trend().add(1200.4, 3500.6, 10);
    loc->add(100, 60.2);
    loc->add(250, 101.7);
    const std::string path = t.f.root + "/trend.csv";
    {
        // The answer is registered before the call, because the call itself opens the dialog that
        // needs it.
        ModalDriver driver;
        driver.expect("CSV file name", answerWith(QString::fromStdString(path), "Save"));
        capture([&] { w.brenlow_csv_export(); });
        driver.finish();
    }
    // Values are rounded to whole numbers: 1200.4 becomes 1200, 3500.6 becomes 3501, 60.2 becomes
    // 60 and 101.7 becomes 102. The last number of the location line is its count of points, here
    // 2.
    EXPECT_EQ(text(path), "Location,1200,3501,2\n100,60\n250,102\n");

    // The trend is emptied first, so whatever is found after the import can only come from the
    // file.
    capture([&] { w.deleteAll(); });
    EXPECT_TRUE(t.trend().m_locations.empty());
    {
        ModalDriver driver;
        driver.expect("CSV file name", answerWith(QString::fromStdString(path), "Open"));
        capture([&] { w.brenlow_csv_import(); });
        driver.finish();
    }
    ASSERT_EQ(t.trend().m_locations.size(), 1u);
    // The import also makes a location current. What comes back is the rounded trend, so x is 1200
    // and not 1200.4.
    ASSERT_TRUE(t.current());
    EXPECT_EQ(t.current()->m_x, 1200);
    EXPECT_EQ(t.current()->m_offsets, (std::vector<double>{100, 250}));
    EXPECT_EQ(t.current()->m_times, (std::vector<double>{60, 102}));

    // A file without a location leaves the trend as it is.
    const std::string empty = t.f.root + "/none.csv";
    { std::ofstream(empty) << "100,60\nnothing here\n"; }
    // Two dialogs follow each other in this call: the choice of the file, then the message that
    // nothing was imported. Both answers must be ready beforehand.
    ModalDriver driver;
    driver.expect("CSV file name", answerWith(QString::fromStdString(empty), "Open"));
    driver.expect("CSV import", [](QWidget* box) {
        EXPECT_TRUE(ModalDriver::titleOrText(box).contains("the trend is unchanged"));
        ModalDriver::clickButton(box, "OK");
    });
    capture([&] { w.brenlow_csv_import(); });
    driver.finish();
    EXPECT_EQ(t.trend().m_locations.size(), 1u);
    EXPECT_EQ(t.current()->m_offsets.size(), 2u);
}

TEST(MoveoutTrendWindow, PickKillRequestNeedsALocationAndRecordsTheJob)
{
    Trend t;
    ASSERT_TRUE(t.f.ok()) << t.f.built.out;
    auto& w = *t.w;
    {
        ModalDriver driver;
        driver.expect("Must define at least one location", [](QWidget* box) { ModalDriver::clickButton(box, "OK"); });
        capture([&] { w.killPicks(); });
        driver.finish();
    }
    t.location();
    // A location without a point has nothing to test the picks against: said, nothing started.
    RecordingStarter starter;
    {
        ModalDriver driver;
        driver.press("Kill bad picks: the moveout trend has no location with points", "OK");
        capture([&] { w.killPicks(); });
        driver.finish();
    }
    EXPECT_TRUE(starter.starts().empty());
    t.press(300, 60);
    // The radius in the job's own range (5 to 5000 ms).
    w.m_pickRadius->setText("9000");
    {
        ModalDriver driver;
        driver.press("Kill bad picks", "OK");
        driver.press("Pick kill running in batch", "OK");
        capture([&] { w.killPicks(); });
        // The notice does not hold the call: it is answered once the event loop turns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 5000));
        driver.finish();
    }
    // Exactly one start is expected although killPicks was called three times: the first two calls
    // ended at their messages.
    ASSERT_EQ(starter.starts().size(), 1u);
    auto store = lastJobRequest();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->value_get("ClassName", ""), "TraceTableModJob");
    EXPECT_EQ(store->value_get("Merge_Name", ""), "LineA");
    // Only the presence of these keys is checked, not their values.
    for (const char* key : {"Polygon_ShotMethod", "Polygon_StationMethod", "Polygon_CdpMethod", "Offset_Method",
                            "MinOffset", "MaxOffset"})
        EXPECT_TRUE(store->value_exists(key)) << key;
    EXPECT_TRUE(store->buffer_get("Polygon"));
    EXPECT_TRUE(store->buffer_get("Trend"));
    auto child = store->tree_get("PickKillUsingTrend");
    EXPECT_EQ(child->value_get("Pick", ""), "Pick_User");
    // The 9000 typed above is cut to the upper limit of 5000. The job gets the limited value and
    // the field is corrected to it, so the user sees what is really used.
    EXPECT_DOUBLE_EQ(child->value_getDouble("MaxError", 0), 5000);
    EXPECT_EQ(w.m_pickRadius->text(), "5000");
}

#ifdef QUANDOR_RUNNER
TEST(MoveoutTrendWindow, KillBadPicksKillsThePicksOffTheTrendAndNoOther)
{
    Trend t;
    ASSERT_TRUE(t.f.ok()) << t.f.built.out;
    auto& w = *t.w;
    // A trend of 200 + 0.4 d ms over the line's distances (100 to 875 m), from two points: every
    // pick below stays a pick (above 0).
    t.location();
    // The two points give the slope (600 - 220) / (1000 - 50) = 0.4 and the start 220 - 0.4 * 50 =
    // 200. All distances of the line lie between 50 and 1000, so no pick is tested beyond the ends
    // of the trend.
    t.press(50, 220);
    t.press(1000, 600);
    ASSERT_EQ(t.current()->m_offsets, (std::vector<double>{50, 1000}));
    // At 100 m this gives 240 ms and at 875 m 550 ms. Even with the largest negative error, -140,
    // the earliest pick is at 100 ms and stays above 0.
    auto trendTime = [](double d) { return 200 + 0.4 * d; };
    // Every pick off the trend by its own error, some beyond the 100 ms radius on either side.
    auto errorOf = [](int64_t shot, int64_t station) {
        // Against a radius of 100, the errors 100.5, -140 and 260 are to be killed and the other
        // five kept. The values -99.5, 99 and 100.5 lie close to the limit, so a small mistake in
        // the trend time or the comparison shows.
        const double e[] = {0, 35, -99.5, 100.5, -140, 260, -30, 99};
        // Stations step through the table one by one, and each shot shifts it by seven places:
        // station 0 takes entry 0 for shot 1000 and entry 7 for shot 1001. Killed and kept picks
        // are thus mixed within a shot.
        return e[(shot * 7 + station) % 8];
    };
    // The values are kept by shot and station and not by position, so the later comparison does
    // not depend on the order in which traces are read back.
    std::map<std::pair<int64_t, int64_t>, float> written;
    capture([&] {
        for (int64_t id = 1000; id < 1000 + RefractionFixture::ShotCount; ++id) {
            auto g = Gather::instance();
            t.merge->gather(g, static_cast<long>(id), true, "Shot");
            const int pick = g->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
            for (int i = 0; i < g->traceCount(); ++i) {
                auto trace = g->getTrace(i, false);
                const int64_t shot = headerOf(g, i, "Shot", "ShotID"), station = headerOf(g, i, "Station", "StationID");
                // Shot and station on one northing and one elevation: the distance is the
                // eastings' difference.
                auto easting = [&](const char* plane) {
                    return trace->getHeader_Double(g->m_dictionary->index(plane, "Easting", DataType::Float64));
                };
                const double d = std::fabs(easting("Station") - easting("Shot"));
                // The value is narrowed to float before it is both stored in the trace and
                // remembered, so the comparison after the run can be exact.
                const float value = static_cast<float>(trendTime(d) + errorOf(shot, station));
                trace->putHeader_Double(pick, value);
                trace->flag_put("PickModified", true);
                written[{shot, station}] = value;
            }
            t.merge->gather_merge_picks(g, "Pick_User", false);
        }
    });
    // Two traces with the same shot and station would share one entry, so the full size shows that
    // each trace was written under its own key.
    ASSERT_EQ(written.size(), size_t(RefractionFixture::ShotCount * RefractionFixture::StationCount));

    w.m_pickRadius->setText("100");
    // A disabled button ignores a mouse click. Asserting this first gives a clear failure instead
    // of dialogs that never come.
    ASSERT_TRUE(w.m_killButton->isEnabled());
    RecordingStarter starter;
    {
        ModalDriver driver;
        driver.press("Kill bad picks", "OK");
        driver.press("Pick kill running in batch", "OK");
        capture([&] { QTest::mouseClick(w.m_killButton, Qt::LeftButton); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 5000));
        driver.finish();
    }
    ASSERT_EQ(starter.starts().size(), 1u);
    // The request the button saved, run by the built runner as the window's start would run it.
    HomeAt home(t.f.root);
    EventReader reader;
    const RunnerResult run = runRunner(nullptr, reader);
    // The exit status and the result that the run reported are checked separately, since a process
    // can end normally and still report a failed job.
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(finishedResult(run), "Success") << run.out;

    // The merge is opened anew, so the picks are read as the run left them and not from what the
    // window's merge holds in memory.
    auto fresh = Program_Merge::instance("LineA", t.f.root);
    ASSERT_TRUE(fresh);
    int killed = 0, kept = 0;
    for (int64_t id = 1000; id < 1000 + RefractionFixture::ShotCount; ++id) {
        auto g = Gather::instance();
        capture([&] { fresh->gather(g, static_cast<long>(id), true, "Shot"); });
        ASSERT_EQ(g->traceCount(), RefractionFixture::StationCount);
        for (int i = 0; i < g->traceCount(); ++i) {
            const int64_t shot = headerOf(g, i, "Shot", "ShotID"), station = headerOf(g, i, "Station", "StationID");
            // The expectation comes from the error table alone and not from the stored pick, so
            // rounding to float cannot move a pick across the limit.
            const bool off = std::fabs(errorOf(shot, station)) > 100;
            (off ? killed : kept) += 1;
            // A killed pick reads -9999; a kept one must equal the written float exactly, which
            // shows that the run did not touch it.
            EXPECT_EQ(static_cast<float>(pickOf(g, i)), off ? -9999.0f : written.at({shot, station}))
                << "shot " << shot << " station " << station;
        }
    }
    // Both counts must be above 0, or the loop would have passed without testing one of the two
    // outcomes.
    EXPECT_GT(killed, 0);
    EXPECT_GT(kept, 0);
    auto finished = finishedUpdate(run);
    ASSERT_TRUE(finished) << run.out;
    const auto comments = finished->list_get("Comments");
    // The message is built from the test's own counts, so the numbers the job reports are checked
    // against the picks really found killed and kept.
    const std::string said = "Kill bad picks: " + std::to_string(killed) + " of " + std::to_string(killed + kept)
                             + " picks of Pick_User killed, farther than 100 ms from the moveout trend";
    EXPECT_NE(std::find(comments.begin(), comments.end(), said), comments.end()) << said << "\n" << run.out;
}
#endif

TEST(MoveoutTrendWindow, LargeGathersAreThinnedAndGained)
{
    Trend t;
    ASSERT_TRUE(t.f.ok()) << t.f.built.out;
    auto& w = *t.w;
    // The cases fit a step of count / 1500 in whole numbers: 2999 gives 1 and stays complete, 3000
    // gives 2 and 4500 gives 3, which leaves 1500 traces each time. The first two stand on either
    // side of the limit.
    for (const auto& [count, shown] : {std::pair{2999, 2999}, std::pair{3000, 1500}, std::pair{4500, 1500}}) {
        w.m_inputGather = traces(count, 1);
        capture([&] { w.handle_input_gather(); });
        ASSERT_TRUE(w.m_reducedGather);
        EXPECT_EQ(w.m_reducedGather->traceCount(), shown) << count;
    }
    // Thinned from the distance order: the reduced traces rise in distance.
    const int slot = w.m_reducedGather->m_dictionary->index_if_exists("Trace", "Distance");
    // The gather left from the last case has distances falling from 4500 to 1, so thinning without
    // sorting would fail here.
    EXPECT_LT(w.m_reducedGather->getTrace(0, false)->getHeader_Double(slot),
              w.m_reducedGather->getTrace(1, false)->getHeader_Double(slot));
    // Gained traces average 10 in absolute amplitude, with or without AGC: 1 ms gives a
    // 600-sample AGC first, 200 ms a 3-sample window and so no AGC. The reduced copy keeps the
    // raw amplitudes.
    for (float interval : {1.0f, 200.0f}) {
        w.m_inputGather = traces(8, interval, 2000);
        // Both references are worked out from the raw samples before the handler runs, because the
        // handler changes the input gather's samples in place.
        std::vector<std::shared_ptr<Array_Float_1D>> withAgc, plain;
        MathTools tools;
        for (int i = 0; i < w.m_inputGather->traceCount(); ++i) {
            auto raw = w.m_inputGather->getTrace(i, false)->m_samples;
            // Each reference gets its own copy, since the gain functions change the array they are
            // given and would otherwise spoil the raw samples for the other one.
            withAgc.push_back(Array_Float_1D::instance(raw->length()));
            withAgc.back()->copy_from(raw);
            tools.applyAGC(withAgc.back(), 600);
            withAgc.back()->rms();
            plain.push_back(Array_Float_1D::instance(raw->length()));
            plain.back()->copy_from(raw);
            plain.back()->rms();
        }
        // The last sample is read before the handler gains the input. Of the eight traces, the
        // first and the last have the same factor, so the comparison below holds whichever of them
        // comes first in the reduced gather.
        const float rawFirst = w.m_inputGather->getTrace(0, false)->m_samples->m_data[1999];
        capture([&] { w.handle_input_gather(); });
        EXPECT_EQ(w.m_reducedGather->getTrace(0, false)->m_samples->m_data[1999], rawFirst) << interval;
        for (int i = 0; i < w.m_inputGather->traceCount(); ++i) {
            auto s = w.m_inputGather->getTrace(i, false)->m_samples;
            double sum = 0;
            for (uint64_t k = 0; k < s->length(); ++k)
                sum += std::abs(s->m_data[k]);
            EXPECT_NEAR(sum / double(s->length()), 10, 1e-3) << interval;
            // Gives the largest difference at a single sample, so one wrong sample is enough to be
            // noticed; an average over 2000 samples could hide it.
            auto apart = [&](const std::shared_ptr<Array_Float_1D>& other) {
                double largest = 0;
                for (uint64_t k = 0; k < s->length(); ++k)
                    largest = std::max(largest, double(std::abs(s->m_data[k] - other->m_data[k])));
                return largest;
            };
            // Comparing floats with == is exact here, because the interval is one of the two
            // literals in the loop.
            const bool agc = interval == 1.0f;
            EXPECT_LT(apart(agc ? withAgc[size_t(i)] : plain[size_t(i)]), 1e-3) << interval;
            // The result must also differ from the other reference. Without this line the test
            // would pass even if the two references were alike and said nothing about the AGC.
            EXPECT_GT(apart(agc ? plain[size_t(i)] : withAgc[size_t(i)]), 0.1) << interval;
        }
    }
}

// While a pick import writes the merge's trace table (a child holding the table folder's lock, as
// the import's write phase does), a location's press does not wait on the interface thread: the
// window shows no gather, the map says that the picks are being written, and the location's
// gather is shown once the write has ended.
TEST(MoveoutTrendWindow, ALocationDuringAPickWriteSaysSoAndShowsItsGatherOnceItHasEnded)
{
    Trend t;
    ASSERT_TRUE(t.f.ok()) << t.f.built.out;
    const std::string table = traceTableBelow(t.f.root);
    ASSERT_FALSE(table.empty());
    SteppedChild writer(pickWriteHolding(table));
    // The press must come after the child has reported that it holds the lock; otherwise it could
    // find the table free and the test would show nothing.
    ASSERT_EQ(writer.next(), 'L');
    const auto start = std::chrono::steady_clock::now();
    t.location();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // The gather object exists but has no traces while the write lasts, so code that uses it meets
    // an empty gather and not a null pointer.
    ASSERT_TRUE(t.w->m_inputGather);
    EXPECT_EQ(t.w->m_inputGather->traceCount(), 0);
    EXPECT_TRUE(t.w->m_map->pickNotice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(t.w->m_map->pickNotice());
    // Lets the child finish only now, after the notice and the empty gather have been checked, so
    // both were seen while the write was still going on.
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the window waited for the write on its own thread";
    bool read = false;
    // qWaitFor keeps the event loop turning, which lets the window take in the gather. The member
    // is read again on each check because the window may put another gather in its place. The wait
    // ends as soon as a trace is there; 60000 ms is only the upper limit.
    capture([&] { read = QTest::qWaitFor([&] { return t.w->m_inputGather->traceCount() > 0; }, 60000); });
    EXPECT_TRUE(read);
    // The wait ends at the first trace, so the full count is checked separately, here and in the
    // reduced gather derived from it.
    EXPECT_EQ(t.w->m_inputGather->traceCount(), RefractionFixture::StationCount);
    ASSERT_TRUE(t.w->m_reducedGather);
    EXPECT_EQ(t.w->m_reducedGather->traceCount(), RefractionFixture::StationCount);
    EXPECT_TRUE(t.w->m_map->pickNotice().isEmpty()) << Utf8::toStd(t.w->m_map->pickNotice());
}
