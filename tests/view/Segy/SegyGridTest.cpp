// The SEG-Y window's grid tab: the corners of a post-stack file's grid, the grid as a selector of
// SEG-Y traces and binary geometry records, and the ES360 bin-listing fit.

#include "SegyWindowDriving.h"
#include "SegyWindowFixture.h"

#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Segy/SegyWidget.h"
#include "Segy/SegyWidget_GridAnalysis.h"
#include "Seismic/Segy.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/Volumes/Grid3D.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Checks the grid tab by building small inputs with known geometry in a temporary folder, running
// the tab's slots and comparing the shown corners or written bytes with values worked out by hand.
// The slots take no arguments, so a test first fills the selectors' edits, opens a file in the
// window or queues dialog answers. Answers are queued on a ModalDriver before the slot runs,
// because a modal dialog holds up the call that opened it. GridTab gives each test its own folder,
// window and tab, so no state passes between tests.
constexpr int64_t kHead = 3600;
// A 240-byte trace header and 50 samples of 4 bytes, 440 bytes in all. The byte comparison of
// selected traces fails if the fixture's sample count changes and this does not.
constexpr int64_t kTraceBytes = 240 + 50 * 4;
// Unevenly spaced on purpose: the corners must come from the lowest and highest numbers, 1000 and
// 1400, with two others between them.
const int kCrosslines[] = {1000, 1001, 1399, 1400};


// Adds the four grid words to the common fixture map. Positions count from 0, so 188 is header
// byte 189. The same map writes the file and is loaded into the window, so both sides must agree
// on these places.
std::shared_ptr<SegyDictionary> postStackMap()
{
    using Op = SegyTraceHeaderOperations;
    auto map = fixtureMap();
    map->add(WG::Trace, WG::Inline, 188, DataType::Int32, DataType::Int32, 0, Op::None);
    map->add(WG::Trace, WG::Crossline, 192, DataType::Int32, DataType::Int32, 0, Op::None);
    map->add(WG::Trace, WG::CdpX, 196, DataType::Int32, DataType::Float64, 0, Op::Coordinate);
    map->add(WG::Trace, WG::CdpY, 200, DataType::Int32, DataType::Float64, 0, Op::Coordinate);
    return map;
}

// A grid of 10 m bins: inline i at X = x0 + 10 i, crossline j at Y = y0 + 10 j, every bin covered.
std::shared_ptr<Grid3D> squareGrid(int inlines, int crosslines, double x0, double y0)
{
    auto grid = std::make_shared<Grid3D>();
    for (int i = 0; i < inlines; ++i)
        for (int j = 0; j < crosslines; ++j)
            grid->addToHasher(i, j, 0, 0, x0 + 10.0 * i, y0 + 10.0 * j, 0, 0);
    // Ends the adding phase, so it comes after the last bin and before the grid is handed out for
    // saving.
    grid->finishedAddingHasher();
    return grid;
}

// Builds one 72-byte record: six 4-byte integers fill bytes 0 to 23 and six doubles bytes 24 to
// 71, in the machine's own byte order. The id makes records distinguishable when the output is
// compared.
std::string record(int32_t id, double x, double y, double elevation)
{
    std::string bytes(72, '\0');
    const int32_t ints[6] = {90909, id, 2, 200 + id, 0, 0};
    const double doubles[6] = {x, y, elevation, 1.5, 2.5, 0};
    std::memcpy(bytes.data(), ints, sizeof ints);
    std::memcpy(bytes.data() + 24, doubles, sizeof doubles);
    return bytes;
}

struct GridTab : testing::Test {
    // Declared before the window so that it is destroyed after it, since members go in reverse
    // order.
    TempDir dir;
    SegyWidget window{false, false};
    SegyWidget_GridAnalysis* tab = nullptr;
    void SetUp() override
    {
        // Borrowed from the window, which must outlive its use.
        tab = window.m_gridAnalysis;
        ASSERT_NE(tab, nullptr);
    }
    void open(const std::string& path) { openThrough(window, path); }
};

} // namespace

TEST_F(GridTab, PostStackCornersAreShown)
{
    EXPECT_EQ(window.tabText(3), "Grid extract");
    for (auto* selector : {tab->m_inputSegy, tab->m_inputDictionary, tab->m_outputSegy, tab->m_segyGrid,
                           tab->m_inputPath, tab->m_binaryGrid, tab->m_outputPath})
        EXPECT_TRUE(selector->m_edit->text().isEmpty());

    // Without a file: a message and nothing else.
    {
        ModalDriver driver;
        driver.press("Please select a valid SEG-Y file first", "OK");
        tab->scanHeaders();
        driver.finish();
    }
    auto words = fixtureWords();
    // The functions receive shot and trace index: each shot is one inline, each trace in it one
    // crossline. With 201 shots inlines run from 100 to 300.
    words.push_back({WG::Trace, WG::Inline, [](int s, int) { return 100.0 + s; }});
    words.push_back({WG::Trace, WG::Crossline, [](int, int t) { return double(kCrosslines[t]); }});
    words.push_back({WG::Trace, WG::CdpX, [](int s, int) { return 500000.0 + 25.0 * s; }});
    words.push_back({WG::Trace, WG::CdpY, [](int, int t) { return 6000000.0 + 12.5 * (kCrosslines[t] - 1000); }});
    SegyFixtureSpec spec;
    spec.shots = 201;
    spec.tracesPerShot = 4;
    const std::string path = (dir / "stack.sgy").string();
    ASSERT_TRUE(writeSegyFixture(path, spec, postStackMap(), words));
    open(path);
    // The scan needs both the open file and a map that names the grid words.
    loadMap(*window.m_dictionary, postStackMap());
    tab->scanHeaders();

    // Rows pair first and last inline with first and last crossline; columns are inline,
    // crossline, X and Y. The last row is X = 500000 + 25 * 200 = 505000 and Y = 6000000 + 12.5 *
    // 400 = 6005000.
    const char* expected[4][4] = {{"100", "1000", "500000.00", "6000000.00"},
                                  {"100", "1400", "500000.00", "6005000.00"},
                                  {"300", "1000", "505000.00", "6000000.00"},
                                  {"300", "1400", "505000.00", "6005000.00"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(tab->m_corners[r][c]->text(), expected[r][c]) << r << " " << c;
    window.setCurrentIndex(3);
    window.resize(1100, 700);
    showAndGrab(&window, "grid_tab");
}

TEST_F(GridTab, GridSelectsBinaryRecordsVerbatim)
{
    // Inlines 0..9 along X from 1000, crosslines 0..9 along Y from 2000: the outermost inline's
    // centre is at X 1090.
    const std::string gridPath = (dir / "grid.bin").string();
    squareGrid(10, 10, 1000.0, 2000.0)->save(gridPath);
    const std::string in = (dir / "in").string();
    const std::string out = (dir / "out").string();
    fs::create_directories(in);
    fs::create_directories(out);
    writeText(in + "/rec.dat", record(1, 1090.0 + 14.0, 2050.0, 12345.678) + record(2, 1090.0 + 16.0, 2050.0, 1.0) +
                                   record(3, 1050.0, 2020.0, 7.0));
    writeText(in + "/shot.dat", record(9, 1030.0, 2030.0, 3.0));
    // The length is given because the data holds a zero byte, which would otherwise end the string
    // early.
    writeText(in + "/pick.dat", std::string("\x01\x02\x03\x00\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12));
    tab->m_inputPath->m_edit->setText(QString::fromStdString(in));
    tab->m_outputPath->m_edit->setText(QString::fromStdString(out));
    tab->m_binaryGrid->m_edit->setText(QString::fromStdString(gridPath));
    tab->createFilteredBinary();
    // Record 1, 14 m past the outermost centre, stays and record 2, at 16 m, goes, so the limit
    // lies between them, beyond the bin's own 5 m half width.
    EXPECT_TRUE(readFile(out + "/rec.dat") == record(1, 1104.0, 2050.0, 12345.678) + record(3, 1050.0, 2020.0, 7.0));
    EXPECT_TRUE(readFile(out + "/shot.dat") == readFile(in + "/shot.dat"));
    EXPECT_TRUE(readFile(out + "/pick.dat") == readFile(in + "/pick.dat"));

    // A grid over none of the stations: an empty "rec.dat", no message.
    squareGrid(10, 10, 900000.0, 2000.0)->save(gridPath);
    tab->createFilteredBinary();
    // Must hold before the size is asked for, as file_size throws on a missing file.
    ASSERT_TRUE(fs::exists(out + "/rec.dat"));
    EXPECT_EQ(fs::file_size(out + "/rec.dat"), 0u);
}

TEST_F(GridTab, GridSelectsSegyTracesByShotAndStation)
{
    const std::string input = (dir / "pre.sgy").string();
    ASSERT_TRUE(writeSegyFixture(input));
    const std::string mapPath = (dir / "map.segy_csv").string();
    ASSERT_TRUE(fixtureMap()->saveCSV(mapPath));
    const std::string gridPath = (dir / "grid.bin").string();
    squareGrid(19, 7, 499990.0, 5999990.0)->save(gridPath);
    const std::string output = (dir / "kept.sgy").string();
    tab->m_inputSegy->m_edit->setText(QString::fromStdString(input));
    tab->m_inputDictionary->m_edit->setText(QString::fromStdString(mapPath));
    tab->m_outputSegy->m_edit->setText(QString::fromStdString(output));
    tab->m_segyGrid->m_edit->setText(QString::fromStdString(gridPath));
    tab->createFilteredSegy();
    // Shots 0 and 1 lie over the grid, stations 0..8 within one bin of it.
    const std::string bytes = readFile(input);
    // The file header, then traces 0 to 8 of each of the first two shots. A shot has 12 traces, so
    // the second block starts at 3600 + 12 * 440 = 8880.
    const std::string expected = bytes.substr(0, kHead) + bytes.substr(kHead, 9 * kTraceBytes) +
                                 bytes.substr(kHead + 12 * kTraceBytes, 9 * kTraceBytes);
    EXPECT_TRUE(readFile(output) == expected);

    // A map without the shot position: one message, nothing written.
    fs::remove(output);
    auto partial = SegyDictionary::instance();
    partial->add(WG::Station, WG::Easting, 80, DataType::Int32, DataType::Float64, 0,
                 SegyTraceHeaderOperations::Coordinate);
    // Overwrites the map at the path already in the selector, so the other inputs stay valid.
    ASSERT_TRUE(partial->saveCSV(mapPath));
    ModalDriver driver;
    driver.press("lacks the Shot or Station Easting and Northing", "OK");
    tab->createFilteredSegy();
    driver.finish();
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(GridTab, Es360ListingFitsAndWritesCorners)
{
    std::string listing;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            listing += "1 2 " + std::to_string(10 + i) + " 4 5 " + std::to_string(20 + j) + " " +
                       std::to_string(100 + 10 * i) + " " + std::to_string(300 + 10 * j) + " 9\n";
    // Lines with eight fields, ten fields and a non-numeric inline. Counting any of them would
    // bring in a 99 and move the last corner from 12, 22.
    listing += "1 2 99 4 5 99 1 1\n1 2 99 4 5 99 1 1 9 9\n1 2 abc 4 5 99 1 1 9\n";
    const std::string path = (dir / "es360.txt").string();
    writeText(path, listing);
    const std::string csv = (dir / "corners").string();
    {
        ModalDriver driver;
        // The input dialog comes first, then the output one.
        driver.expect("Select file", answerWith(QString::fromStdString(path), "Open"));
        driver.expect("Output csv", answerWith(QString::fromStdString(csv), "Save"));
        tab->scan_es360_grid();
        driver.finish();
    }
    EXPECT_EQ(tab->m_corners[3][0]->text(), "12");
    EXPECT_EQ(tab->m_corners[3][1]->text(), "22");
    // The output name had no extension, so ".csv" is appended. Each line holds inline, crossline,
    // X and Y, the coordinates with three decimals.
    EXPECT_EQ(readFile(csv + ".csv"),
              "10,20,100.000,300.000\n10,22,100.000,320.000\n12,20,120.000,300.000\n12,22,120.000,320.000\n");

    fs::remove(csv + ".csv");
    ModalDriver driver;
    driver.expect("Select file", answerWith(QString::fromStdString(path), "Open"));
    // Cancelling the output name must leave no file; the earlier one was removed so that the check
    // can tell.
    driver.expect("Output csv", cancel());
    tab->scan_es360_grid();
    driver.finish();
    EXPECT_FALSE(fs::exists(csv + ".csv"));
}
