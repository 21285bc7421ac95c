// The geometry parser: status documents, the first-use sequence, parsing, parse files, the shot
// gather of a map click, the pick sets, and the moveout-trend window.

#include "SegyWindowDriving.h"
#include "SegyWindowFixture.h"

#include "Capture.h"
#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Segy/ParserTrendWidget.h"
#include "Segy/SegyWidget.h"
#include "Segy/SegyWidget_GeometryParser.h"
#include "Seismic/Segy.h"
#include "Seismic/ShotParser.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/PickDisplayWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tables/Table.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {


// Builds a 25-shot survey and its header map on disk for each test, then drives the geometry
// parser through its public members and handlers. Tests set the file name, map and trace count
// before parse(), which fills the shot table and shot index that map clicks, gathers and the trend
// window work from. The "FileName" setting steers what a new parser does: a foreign file skips
// first use, no value starts it, and a saved parse is loaded. Map clicks are simulated by writing
// world coordinates into the click object and calling the handler.
struct Parser : testing::Test {
    // Declared first because members are initialised in order and the three paths below are built
    // from it.
    TempDir dir;
    std::string segy = (dir / "survey.sgy").string();
    std::string mapPath = (dir / "survey.segy_csv").string();
    std::string foreign = (dir / "foreign.sorvane").string();

    void SetUp() override
    {
        ColorScaleManager::singleton().generate_defaults();
        SegyFixtureSpec spec;
        spec.shots = 25;
        // A fatal assertion in SetUp makes the test body be skipped, so no test runs on a
        // half-written survey or map.
        ASSERT_TRUE(writeSegyFixture(segy, spec));
        ASSERT_TRUE(fixtureMap()->saveCSV(mapPath));
        // A foreign file at the parse-file path keeps the first-use sequence away.
        writeText(foreign, "not a store");
        // QSettings outlives the process, so the value would reach later runs unless TearDown
        // removed it.
        QSettings().setValue("FileName", QString::fromStdString(foreign));
    }
    void TearDown() override { QSettings().remove("FileName"); }

    // A parser on its own reader and map, the fixture opened and parsed over n traces.
    std::unique_ptr<SegyWidget_GeometryParser> parsed(const QString& count = "100000")
    {
        // The setting must already name the foreign file here, since the constructor decides on
        // the first-use sequence.
        auto parser = std::make_unique<SegyWidget_GeometryParser>();
        parser->m_segy->setFileName(segy);
        parser->m_dictionary->readCSV(mapPath);
        parser->m_traceCountEdit->setText(count);
        // The scan runs off the interface thread: the window keeps painting.
        StallMeter meter;
        // The whole parse runs inside the meter, so what is bounded is the longest pause of the
        // interface during it, not its duration. The result of parse() is not checked here;
        // callers see a failed scan as missing rows or gathers.
        EXPECT_LT(meter.measure([&] { parser->parse(); }), 200);
        return parser;
    }
};

std::string status(SegyWidget_GeometryParser& p)
{
    return p.m_status.toStdString();
}

} // namespace

// The scan's progress reaches the bar on the interface thread, rising, up to the last block of
// 100 traces scanned, and the bar is cleared when the scan ends.
TEST_F(Parser, ScanProgressComesOnTheInterfaceThreadUpToTheLastBlock)
{
    SegyWidget_GeometryParser parser;
    parser.m_segy->setFileName(segy);
    parser.m_dictionary->readCSV(mapPath);
    parser.m_traceCountEdit->setText("5000");
    std::vector<int> values;
    std::vector<QThread*> threads;
    // Connecting without a receiver object runs the lambda directly in the thread that emits the
    // signal, so currentThread() records where the bar was really updated.
    QObject::connect(parser.m_progress, &QProgressBar::valueChanged, [&](int value) {
        values.push_back(value);
        threads.push_back(QThread::currentThread());
    });
    capture([&] { EXPECT_TRUE(parser.parse()); });
    EXPECT_EQ(parser.m_progress->maximum(), 5000);
    // Must be fatal: the index size() - 2 below would wrap around with fewer than two values.
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.back(), 0) << "cleared at the end";
    // Blocks of 100 are reported by their starting count, so a scan of 5000 ends on 5000 - 100 =
    // 4900 and the bar does not reach its maximum before it is cleared.
    EXPECT_EQ(values[values.size() - 2], 4900) << "the last block's count shown before the end";
    // The final 0 is left out of the range, as it would break the rising order.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end() - 1));
    for (QThread* t : threads)
        EXPECT_EQ(t, QCoreApplication::instance()->thread());
    EXPECT_GT(parser.m_shotTable->row_count(), 0u);
}

TEST_F(Parser, StatusDocumentsNameWhatIsMissing)
{
    SegyWidget_GeometryParser parser;
    EXPECT_NE(status(parser).find("<h3>Not a parse file</h3>"), std::string::npos);
    EXPECT_NE(parser.m_plot->screenCapper()->OutputDirectory.find("ScreenCapsNN"), std::string::npos);
    EXPECT_EQ(parser.m_plot->screenCapper()->ImageName, "Gather_");
    // With no file name set, the file check fails first, and the whole document is compared, red
    // background included.
    EXPECT_FALSE(parser.checkSegyFiles());
    EXPECT_EQ(status(parser), "<html><BODY BGCOLOR=\"#FFCCCC\"><h3>Segy file not valid</h3><p>Please select a valid "
                              "segy file</p></body></html>");

    parser.m_segy->setFileName(segy);
    auto noStation = fixtureMap();
    // Takes out one row, Easting of the station table, and stops there because the removal shifts
    // the rows behind it.
    for (unsigned i = 0; i < noStation->size(); ++i)
        if (noStation->get(i)->m_tableName == WG::Station && noStation->get(i)->m_columnName == WG::Easting) {
            noStation->removeAt(i);
            break;
        }
    loadMap(*parser.m_dictionary, noStation);
    EXPECT_FALSE(parser.checkSegyFiles());
    // One missing field is enough to fail, yet the message lists the full set of five station
    // fields in this order.
    EXPECT_NE(status(parser).find("<ul><li>PointNumber</li><li>LineNumber</li><li>Easting</li><li>Northing</li>"
                                  "<li>Elevation</li></ul>"),
              std::string::npos);

    auto noElevation = fixtureMap();
    // Counts down so that a removal shifts just the rows already visited. The test-then-decrement
    // form suits an unsigned index: with 3 rows it visits 2, 1, 0 and stops.
    for (unsigned i = noElevation->size(); i-- > 0;)
        if (noElevation->get(i)->m_columnName == WG::Elevation)
            noElevation->removeAt(i);
    loadMap(*parser.m_dictionary, noElevation);
    // A map without any Elevation column is still accepted, unlike the one without station
    // Easting.
    EXPECT_TRUE(parser.checkSegyFiles());

    EXPECT_FALSE(parser.checkMoveoutTrend());
    // The browser rewrites its document when asked for HTML, so the plain phrase is searched for
    // rather than exact markup.
    EXPECT_NE(parser.m_picksBrowser->toHtml().indexOf("Moveout trend not defined"), -1);
    // A missing trend gives a yellow page, where an invalid file gave the red #FFCCCC.
    EXPECT_NE(status(parser).find("#FFFFCC"), std::string::npos);
}

TEST_F(Parser, FirstUseChoosesFilesParsesAndOpensTheTrendWindow)
{
    // Undoes what SetUp stored; without a file name the parser enters the first-use sequence.
    QSettings().remove("FileName");
    ModalDriver driver;
    // Both answers are registered before the window exists, because a modal dialog holds up the
    // code that opened it and must be answered from within its own event loop.
    driver.expect("Segy dictionary editor", [&](QWidget* dialog) {
        auto* tool = dialog->findChild<SegyWidget*>();
        ASSERT_NE(tool, nullptr);
        tool->m_segy->setFileName(segy);
        tool->m_dictionary->readCSV(mapPath);
        ModalDriver::clickButton(dialog, "OK");
    });
    driver.expect("Define moveout trend", [&](QWidget* dialog) {
        dialog->resize(1200, 900);
        showAndGrab(dialog, "trend_window");
        ModalDriver::clickButton(dialog, "OK");
    });
    SegyWidget window(true, false);
    ASSERT_NE(window.m_parser, nullptr);
    EXPECT_EQ(window.tabText(2), "Neural network test");
    // Keeps the event loop running for up to 20 seconds until both dialogs are answered; the parse
    // results below exist after that point.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 20000));
    driver.finish();
    SegyWidget_GeometryParser& parser = *window.m_parser;
    EXPECT_EQ(parser.m_shotCountLabel->text(), "<font color=blue>25</font>");
    ASSERT_EQ(parser.m_shotTable->row_count(), 25u);
    ASSERT_EQ(parser.m_shotParser->ShotLineID.size(), 25u);
    // Row k of the table and shot k of the index are one shot.
    const auto point = static_cast<size_t>(parser.m_shotTable->column_indexIfValid("PointNumber", -1));
    // First, an inner and last of the 25 shots, so an index shifted by one or a different sort
    // order would show.
    for (size_t k : {size_t(0), size_t(7), size_t(24)}) {
        auto gather = parser.loadGather(k);
        ASSERT_EQ(gather->traceCount(), 12);
        // The header slot is looked up in the gather's own dictionary, while the table column
        // comes from the shot table; the two numberings are unrelated.
        const int32_t slot = gather->m_dictionary->index_if_exists(WG::Shot, WG::PointNumber);
        EXPECT_EQ(gather->getTrace(0, false)->getHeader_Int32(slot), parser.m_shotTable->getInt32(k, point));
    }
    window.setCurrentIndex(2);
    window.resize(1200, 800);
    const QImage picture = showAndGrab(&window, "parser_map");
    QWidget* map = parser.m_map;
    // The picture covers the whole window, so the map's corner has to be translated into window
    // coordinates.
    const QPoint origin = map->mapTo(&window, QPoint(0, 0));
    expectDrawn(picture, QRect(origin, map->size()), QColor(255, 255, 255));
}

// A count of 50 is raised to 100 and written back to the edit field. Eight shots of 12 traces take
// 96, and the last 4 traces belong to a ninth shot, which gets its row although it is incomplete.
TEST_F(Parser, TraceCountIsHeldToAHundred)
{
    auto parser = parsed("50");
    EXPECT_EQ(parser->m_traceCountEdit->text(), "100");
    // Traces 0..99 hold shots 0..8.
    EXPECT_EQ(parser->m_shotTable->row_count(), 9u);
}

TEST_F(Parser, ParseFilesRoundTrip)
{
    auto parser = parsed();
    const std::string base = (dir / "x").string();
    {
        ModalDriver driver;
        // The name is given without an extension; saving has to append ".sorvane".
        driver.expect("Name of parsed segy info", answerWith(QString::fromStdString(base), "Save"));
        parser->saveParse();
        driver.finish();
    }
    const std::string path = base + ".sorvane";
    ASSERT_TRUE(fs::exists(path));
    auto store = QuandorFileSystem::singleton().dataStore_read(path);
    auto index = store->buffer_get("ShotParser");
    // Guards the copy of two 32-bit integers below.
    ASSERT_GE(index->length(), 8u);
    int32_t head[2];
    std::memcpy(head, index->m_array, 8);
    // Stored indexes open with 42424242 and then 1, so changing either value changes the file
    // format.
    EXPECT_EQ(head[0], 42424242);
    EXPECT_EQ(head[1], 1);
    EXPECT_TRUE(store->buffer_exists("ShotTable"));
    EXPECT_TRUE(store->buffer_exists("MoveoutTrend"));
    // The parse file keeps the paths of the survey and map, which is why moving the survey breaks
    // it further down.
    EXPECT_EQ(store->value_get("SegyFileName", ""), segy);
    EXPECT_EQ(store->value_get("DictFileName", ""), mapPath);

    // No path is passed in: the new parser must find the file just saved through the settings and
    // restore the table without a scan.
    SegyWidget_GeometryParser loaded;
    EXPECT_EQ(loaded.m_shotTable->row_count(), 25u);
    auto again = Buffer::instance(0);
    loaded.m_shotParser->serialize(again);
    auto first = Buffer::instance(0);
    parser->m_shotParser->serialize(first);
    // Compares the bytes written, not the buffer capacity, and must be fatal because memcmp reads
    // that many bytes from both buffers.
    ASSERT_EQ(again->m_position, first->m_position);
    EXPECT_EQ(std::memcmp(again->m_array, first->m_array, first->m_position), 0);
    EXPECT_TRUE(loaded.checkStatus());

    // The parse file itself stays in place, so the parser is still built, but its status check
    // finds the stored survey path gone.
    fs::rename(segy, dir / "moved.sgy");
    SegyWidget_GeometryParser moved;
    EXPECT_FALSE(moved.checkStatus());
    EXPECT_NE(status(moved).find("Segy file not valid"), std::string::npos);
}

TEST_F(Parser, AClickedShotIsSortedResampledAndNormalised)
{
    auto parser = parsed();
    // One unit off the source position: a click selects the nearest shot and need not hit it
    // exactly.
    parser->m_mapClick->m_WorldX = fixtureSourceX(3) + 1;
    parser->m_mapClick->m_WorldY = fixtureSourceY(3);
    // The handler reads the position from m_mapClick, so no mouse event is needed.
    parser->handleLeftClick(nullptr);
    ASSERT_NE(parser->m_rawGather, nullptr);
    ASSERT_EQ(parser->m_rawGather->traceCount(), 12);
    const int32_t point = parser->m_rawGather->m_dictionary->index_if_exists(WG::Station, WG::PointNumber);
    const int32_t shot = parser->m_rawGather->m_dictionary->index_if_exists(WG::Shot, WG::PointNumber);
    for (int t = 0; t < 12; ++t) {
        auto trace = parser->m_rawGather->getTrace(t, false);
        EXPECT_EQ(trace->getHeader_Int32(shot), 104);
        // Station numbers rising by one from 201 prove the order of the traces.
        EXPECT_EQ(trace->getHeader_Int32(point), 201 + t);
        EXPECT_FLOAT_EQ(trace->m_sampleInterval, 4.0f);
        const auto n = trace->m_samples->length();
        double sum = 0, squares = 0;
        for (uint64_t i = 0; i < n; ++i)
            sum += trace->m_samples->m_data[i];
        const double mean = sum / static_cast<double>(n);
        for (uint64_t i = 0; i < n; ++i)
            squares += (trace->m_samples->m_data[i] - mean) * (trace->m_samples->m_data[i] - mean);
        EXPECT_NEAR(mean, 0.0, 1e-5);
        // The sample standard deviation, as the array's normaliser computes it.
        EXPECT_NEAR(std::sqrt(squares / static_cast<double>(n - 1)), 1.0, 1e-5);
    }
    ASSERT_NE(parser->m_gather, nullptr);
    parser->resize(1200, 800);
    showAndGrab(parser.get(), "parser_gather");
}

namespace {

// Wraps raw memory as a one-dimensional array in C order. The bytes are copied, so the source may
// go away afterwards. The caller must keep bytes equal to count times word: two 64-bit counters
// give 16, 2 and 8.
numpy::NpyArray bytesArray(const void* data, size_t bytes, size_t count, size_t word)
{
    numpy::NpyArray array({count}, word, false);
    array.data_holder->assign(static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
    return array;
}

// Builds a prediction reply as recievePicks() reads it: the model name as single characters
// without a terminator, 64-bit trace counters, and 32-bit floats. Entry i of the three number
// arrays belongs to the same trace.
numpy::npz_t reply(const std::string& model, std::vector<int64_t> counters, std::vector<float> predictions,
                   std::vector<float> staltas)
{
    numpy::npz_t npz;
    npz["model"] = bytesArray(model.data(), model.size(), model.size(), 1);
    npz["counters"] = bytesArray(counters.data(), counters.size() * 8, counters.size(), 8);
    npz["predictions"] = bytesArray(predictions.data(), predictions.size() * 4, predictions.size(), 4);
    npz["staltas"] = bytesArray(staltas.data(), staltas.size() * 4, staltas.size(), 4);
    return npz;
}

} // namespace

TEST_F(Parser, OnlyALeftClickOnTheMapLoadsAShot)
{
    auto parser = parsed();
    parser->resize(1200, 800);
    showAndGrab(parser.get(), "map");
    // Mouse events go to the inner painter widget, which is why the clicks are sent there and not
    // to the map.
    QWidget* painter = parser->m_map->m_painter;
    const QPoint middle(painter->width() / 2, painter->height() / 2);
    QTest::mouseClick(painter, Qt::RightButton, Qt::NoModifier, middle);
    EXPECT_EQ(parser->m_rawGather, nullptr);
    QTest::mouseClick(painter, Qt::LeftButton, Qt::NoModifier, middle);
    ASSERT_NE(parser->m_rawGather, nullptr);
    EXPECT_EQ(parser->m_rawGather->traceCount(), 12);
}

TEST_F(Parser, PickSetsFollowTheThresholdAndAverage)
{
    auto parser = parsed();
    parser->addModels({"m1", "m2", "m3", "m4", "m5", "m6"});
    // Six models give seven colours, and the palette of five starts again at the sixth entry.
    const QColor expected[7] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::red, Qt::green};
    ASSERT_EQ(parser->m_sorvanePicks->m_colors.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(parser->m_sorvanePicks->m_colors[static_cast<size_t>(i)]->m_color, expected[i]) << i;

    parser->picksFinished(); // no gather yet: nothing is written
    parser->m_mapClick->m_WorldX = fixtureSourceX(0);
    parser->m_mapClick->m_WorldY = fixtureSourceY(0);
    parser->handleLeftClick(nullptr);
    ASSERT_NE(parser->m_gather, nullptr);
    // Replies refer to traces by this header value, not by their position in the gather.
    const int32_t key = parser->m_gather->m_dictionary->index_if_exists(WG::Trace, WG::IndexInFile);
    auto trace0 = parser->m_gather->getTrace(0, false);
    auto trace1 = parser->m_gather->getTrace(1, false);
    const int64_t k0 = trace0->getHeader_Int64(key);
    const int64_t k1 = trace1->getHeader_Int64(key);

    // Replaces the six earlier models: the averages below divide by 2, not by 8.
    parser->addModels({"a", "b"});
    parser->recievePicks(reply("a", {k0, k1}, {25.5f, 25.0f}, {2.0f, 1.5f}));
    parser->recievePicks(reply("b", {k1}, {10.0f}, {3.0f}));
    auto value = [&](const std::shared_ptr<Trace>& trace, const char* set) {
        return trace->getHeader_Double(parser->m_gather->m_dictionary->index_if_exists(WG::Trace, set));
    };
    // Predictions are in samples and picks in time: 25.5 samples at an interval of 4 give 102.
    EXPECT_DOUBLE_EQ(value(trace0, "a"), 102.0);
    EXPECT_DOUBLE_EQ(value(trace1, "a"), -9999.0); // STA/LTA equal to 1.5
    // The pick 25 * 4 = 100 is kept in the set although its ratio of 1.5 does not exceed the
    // threshold and the trace header shows -9999.
    EXPECT_DOUBLE_EQ(parser->m_pickSets["a"][k1].first, 100.0f);

    parser->picksFinished();
    // Trace 0: 102 from "a", nothing from "b": (102 + 0) / 2.
    EXPECT_DOUBLE_EQ(value(trace0, "Pick_NN_Average"), 51.0);
    // Averages come from the stored sets, not the headers, so the pick below the threshold counts:
    // (100 + 10 * 4) / 2 = 70.
    EXPECT_DOUBLE_EQ(value(trace1, "Pick_NN_Average"), 70.0);

    numpy::npz_t incomplete = reply("a", {k0}, {1.0f}, {2.0f});
    incomplete.erase("staltas");
    parser->recievePicks(incomplete);
    EXPECT_NE(status(*parser).find("Error Code: -99"), std::string::npos);
}

TEST_F(Parser, TrendWindowAddsPointsAndAzimuthTerms)
{
    auto parser = parsed();
    // The window works on the parser's own trend, files and shot data, so its edits show up in
    // parser->m_trend at once.
    ParserTrendWidget trend(parser->m_trend, parser->m_segy, parser->m_dictionary, parser->m_shotParser,
                            parser->m_shotTable);
    trend.handleAddSet(); // before a map click: nothing
    EXPECT_TRUE(parser->m_trend->m_locations.empty());

    trend.m_mapClick->m_WorldX = fixtureSourceX(2);
    trend.m_mapClick->m_WorldY = fixtureSourceY(2);
    trend.handleMapClick(nullptr);
    auto location = parser->m_trend->m_current;
    ASSERT_NE(location, nullptr);
    ASSERT_NE(trend.m_offsetGather, nullptr);
    EXPECT_EQ(trend.m_offsetGather->traceCount(), 12);

    // A click at residual 0.5 on a location without points adds nothing; at 12 it adds 12.
    trend.m_trendClick->m_WorldX = 300;
    trend.m_trendClick->m_WorldY = 0.5;
    trend.handleTrendClick(nullptr);
    EXPECT_TRUE(location->m_offsets.empty());
    trend.m_trendClick->m_WorldY = 12;
    trend.handleTrendClick(nullptr);
    ASSERT_EQ(location->m_offsets.size(), 1u);
    EXPECT_DOUBLE_EQ(location->m_times[0], 12.0);

    trend.handleClearTrend();
    trend.handleMapClick(nullptr);
    // Clearing discards the locations, so the pointer has to be fetched again after the new map
    // click.
    location = parser->m_trend->m_current;
    trend.m_offsetEdit->setText("4000");
    trend.m_velocityEdit->setText("200");
    trend.handleAddSet();
    ASSERT_EQ(location->m_offsets.size(), 1u);
    EXPECT_DOUBLE_EQ(location->m_offsets[0], 4000.0);
    // Time in milliseconds is offset * 1000 / velocity: 4000 * 1000 / 200 = 20000.
    EXPECT_DOUBLE_EQ(location->m_times[0], 20000.0);
    trend.m_velocityEdit->setText("fast");
    trend.handleAddSet();
    // Text that is not a number falls back to a velocity of 6500, giving about 615.4.
    EXPECT_NEAR(location->m_times.back(), 4000.0 * 1000.0 / 6500.0, 1e-9);

    // A click where the curve gives 800 at residual 12 stores 812.
    const double curve = location->getTime(2000.0, 0.0);
    trend.m_trendClick->m_WorldX = 2000;
    trend.m_trendClick->m_WorldY = 12;
    trend.handleTrendClick(nullptr);
    bool found = false;
    for (size_t i = 0; i < location->m_offsets.size(); ++i)
        if (location->m_offsets[i] == 2000.0) {
            EXPECT_NEAR(location->m_times[i], curve + 12.0, 1e-9);
            found = true;
        }
    // Without this flag the loop would pass silently if no point had been stored at 2000.
    EXPECT_TRUE(found);

    trend.m_azimuth->setValue(90);
    trend.applyMoveout();
    // The conversion uses 3.14159 for pi: 90 * 3.14159 / 180 = 1.570795. A more exact pi differs
    // by about 1.3e-6 and fails this tolerance.
    EXPECT_NEAR(location->m_azimuth, 1.570795, 1e-12);
    // Moves the slider away without applying it; clicking the same shot again must bring back the
    // 90 degrees stored with the location.
    trend.m_azimuth->setValue(0);
    trend.handleMapClick(nullptr);
    EXPECT_NEAR(trend.m_azimuth->value(), 90.0, 1e-9);
}

TEST_F(Parser, MapClickOnAGatherWithoutCoordinatesReportsNothing)
{
    auto words = fixtureWords();
    words.erase(words.begin(), words.begin() + 4); // no positions at all
    auto map = fixtureMap();
    const std::string bare = (dir / "bare.sgy").string();
    ASSERT_TRUE(writeSegyFixture(bare, {}, map, words));
    auto parser = parsed();
    ParserTrendWidget trend(parser->m_trend, parser->m_segy, parser->m_dictionary, parser->m_shotParser,
                            parser->m_shotTable);
    // Switched after parsing, so the click still finds its shot in the index of the full survey
    // but reads traces that carry no coordinates.
    parser->m_segy->setFileName(bare);
    // The error counter is shared by the whole process, so the test compares it with its value
    // before the click instead of with zero.
    const int64_t reports = Errors::singleton().count();
    trend.m_mapClick->m_WorldX = fixtureSourceX(0);
    trend.m_mapClick->m_WorldY = fixtureSourceY(0);
    trend.handleMapClick(nullptr);
    EXPECT_EQ(Errors::singleton().count(), reports);
}
