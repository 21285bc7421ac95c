// The SEG-Y window's export menu: byte copies (small portion, equal segments, shot-ordered
// chunks, header filter, two-header runs, polygon), the NumPy archives and the SQLite prestack
// database with its read-back test, driven through the window's dialogs.

#include "SegyWindowDriving.h"
#include "SegyWindowFixture.h"

#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "SqliteRows.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Segy/SegyWidget.h"
#include "Seismic/Segy.h"
#include "Shared/Base/KeyNames.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <set>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Trace k (0-based) starts at byte 3600 + 440 · k. Every expected size and slice below is built on
// these two numbers, so they must change together with the sample count the fixture writes.
constexpr int64_t kHead = 3600;
constexpr int64_t kTraceBytes = 240 + 50 * 4;


// Fills the dialog's line edits in order (file rows first as built), then presses OK.
ModalDriver::Action fillAndOk(const QStringList& texts)
{
    // The texts are captured by value because the action runs later, when the dialog is up and the
    // caller's list is gone.
    return [texts](QWidget* dialog) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        // A failed ASSERT leaves this lambda alone, before OK is pressed. A dialog may have more
        // edits than there are texts; the surplus ones keep what the dialog put there.
        ASSERT_GE(edits.size(), texts.size());
        // A null QString skips its edit and leaves the default standing, whereas an empty but
        // non-null one would clear it.
        for (int i = 0; i < texts.size(); ++i)
            if (!texts[i].isNull())
                edits[i]->setText(texts[i]);
        ModalDriver::clickButton(dialog, "OK");
    };
}

ModalDriver::Action chunkCount(int n)
{
    // QSpinBox::setValue clamps to the range of the box, so the number the dialog hands on can be
    // smaller than n.
    return [n](QWidget* dialog) {
        auto* spin = dialog->findChild<QSpinBox*>();
        ASSERT_NE(spin, nullptr);
        spin->setValue(n);
        ModalDriver::clickButton(dialog, "OK");
    };
}

// The slice holds whole traces, headers included: first 12 and count 6 give 2640 bytes from byte
// 8880. substr clips a count that runs past the end but throws when the start lies beyond it, so
// first must be at most the trace count of the file.
std::string traceBytes(const std::string& file, int64_t first, int64_t count)
{
    return file.substr(static_cast<size_t>(kHead + first * kTraceBytes), static_cast<size_t>(count * kTraceBytes));
}

// Each entry of /proc/self/fd is one open descriptor of this process (Linux). The iterator's own
// descriptor is counted too, so the number means something when compared with another call, not by
// itself.
int openDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}


std::string one(const std::string& path, const std::string& sql)
{
    const auto rows = sqliteColumn(path, sql);
    return rows.empty() ? std::string("<none>") : rows.front();
}

// googletest builds a new fixture object for each test, so no test sees another's files or window.
// Members are destroyed in reverse order: the window goes before the folder that holds the file it
// has opened.
struct SegyExports : testing::Test {
    TempDir dir;
    SegyWidget window{false, false};

    // Writes shots · tracesPerShot traces, shot after shot, and returns the path for open(). The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::string fixture(const std::string& name, int shots, int tracesPerShot,
                        const std::vector<SegyFixtureWord>& words = fixtureWords())
    {
        const std::string path = (dir / name).string();
        SegyFixtureSpec spec;
        spec.shots = shots;
        spec.tracesPerShot = tracesPerShot;
        EXPECT_TRUE(writeSegyFixture(path, spec, fixtureMap(), words));
        return path;
    }
    // The window gets the same header map that fixture() wrote the file with, so both agree on
    // where each header word lies. Every export below needs this call first.
    void open(const std::string& path)
    {
        openThrough(window, path);
        window.m_dictionary = fixtureMap();
    }
};

// The fixture's words with the source position replaced: shots move along the given list.
std::vector<SegyFixtureWord> sourcesAt(std::vector<int> positions)
{
    // Words 0 and 1 are the source x and y; the others stay as they are. Each lambda owns a copy
    // of the list, since it is called after this function has returned. The list needs one entry
    // per shot, as the index is not checked: {0, 1, 0} puts the third shot back on the first one's
    // position.
    auto words = fixtureWords();
    words[0].value = [positions](int s, int) { return fixtureSourceX(positions[static_cast<size_t>(s)]); };
    words[1].value = [positions](int s, int) { return fixtureSourceY(positions[static_cast<size_t>(s)]); };
    return words;
}

} // namespace

TEST_F(SegyExports, CopiesAreByteSlicesOfTheInput)
{
    const std::string input = fixture("p300.sgy", 25, 12);
    open(input);
    const std::string bytes = readFile(input);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kHead + 300 * kTraceBytes));

    // The text typed as the trace count, and the length of the input's prefix that the output must
    // equal.
    struct Case {
        QString traces;
        size_t expected;
    };
    // The input has 300 traces, so 1000 gives the whole file of 135600 bytes and 10 gives 8000. A
    // count of 0 still writes one trace, 4040 bytes.
    for (const Case& c : {Case{"1000", bytes.size()}, Case{"10", size_t(kHead + 10 * kTraceBytes)},
                          Case{"0", size_t(kHead + kTraceBytes)}}) {
        const std::string out = (dir / ("piece" + c.traces.toStdString() + ".sgy")).string();
        ModalDriver driver;
        // The answer is set up before the export is called, because the dialog opens inside that
        // call.
        driver.expect("Export to SEG-Y", fillAndOk({QString::fromStdString(out), c.traces}));
        window.exportPiece();
        driver.finish();
        EXPECT_EQ(readFile(out), bytes.substr(0, c.expected)) << c.traces.toStdString();
    }

    // Cancel writes nothing; an output naming the input is refused and the input stays.
    {
        ModalDriver driver;
        driver.press("Export to SEG-Y", "Cancel");
        window.exportPiece();
        driver.finish();
    }
    {
        ModalDriver driver;
        // The output row names the input itself. The comparison with the bytes read at the start
        // shows that the refusal comes before anything is truncated or written.
        driver.expect("Export to SEG-Y", fillAndOk({QString::fromStdString(input), "10"}));
        driver.press("is the input file", "OK");
        window.exportPiece();
        driver.finish();
        EXPECT_EQ(readFile(input), bytes);
    }
    window.resize(1100, 700);
    const QImage picture = showAndGrab(&window, "window");
    // The header display shows the copied file's trace count in the raw-header row.
    EXPECT_EQ(window.m_traceCountLabel->text(), "300");
    // The pixel near the bottom left corner serves as the background colour, so the check does not
    // depend on a fixed theme colour.
    expectDrawn(picture, QRect(0, 0, picture.width(), picture.height() / 2), picture.pixelColor(2, picture.height() - 2));
}

TEST_F(SegyExports, EqualSegmentsInterleaveBlocksOfHundredTraces)
{
    // 35 · 30 = 1050 traces make ten full blocks and one of 50, so the short last block is covered
    // as well.
    const std::string input = fixture("big.sgy", 35, 30);
    open(input);
    const std::string bytes = readFile(input);
    {
        ModalDriver driver;
        driver.expect("Break SEG-Y ito a number of chunks", chunkCount(3));
        window.exportChunks();
        driver.finish();
    }
    // Blocks 0..10 (the last of 50 traces) go to files 2, 3, 1, 2, 3, 1, ...
    std::string expected[3];
    // Index (k + 1) % 3 is the file number less one: block 0 goes to "_2", block 1 to "_3" and
    // block 2 to "_1". min() cuts block 10 to its 50 traces.
    for (int64_t k = 0; k * 100 < 1050; ++k)
        expected[(k + 1) % 3] += traceBytes(bytes, k * 100, std::min<int64_t>(100, 1050 - k * 100));
    // File 1 gets blocks 2, 5 and 8; file 2 gets 0, 3, 6 and 9; file 3 gets 1, 4, 7 and the short
    // 10, hence 350.
    const int64_t traces[3] = {300, 400, 350};
    for (int i = 0; i < 3; ++i) {
        const std::string chunk = readFile(input + "_" + std::to_string(i + 1));
        ASSERT_EQ(chunk.size(), static_cast<size_t>(kHead + traces[i] * kTraceBytes)) << i;
        EXPECT_EQ(chunk.substr(0, kHead), bytes.substr(0, kHead));
        // Comparing inside EXPECT_TRUE keeps a failure from printing well over a hundred kilobytes
        // of binary data.
        EXPECT_TRUE(chunk.substr(kHead) == expected[i]) << "chunk " << i + 1;
    }
    EXPECT_FALSE(fs::exists(input + "_4"));

    // Cancel ends the action even though the dialog hands back its initial 10.
    fs::remove(input + "_1");
    {
        ModalDriver driver;
        driver.press("Break SEG-Y ito a number of chunks", "Cancel");
        window.exportChunks();
        driver.finish();
    }
    // The "_1" of the first run was removed above, so its absence here shows that the cancelled
    // run wrote nothing.
    EXPECT_FALSE(fs::exists(input + "_1"));
}

TEST_F(SegyExports, FiveThousandChunksMakeAThousandFiles)
{
    const std::string input = fixture("small.sgy", 3, 12);
    open(input);
    // Counted after the file is opened, so a descriptor the window may keep on its input is in
    // both counts and cancels out.
    const int before = openDescriptors();
    ModalDriver driver;
    driver.expect("Break SEG-Y ito a number of chunks", chunkCount(5000));
    window.exportChunks();
    driver.finish();
    int files = 0;
    // rfind at position 0 is a prefix test, and its result adds 0 or 1. The input "small.sgy" has
    // no underscore after its name and is not counted.
    for (const auto& e : fs::directory_iterator(dir.path()))
        files += e.path().filename().string().rfind("small.sgy_", 0) == 0;
    EXPECT_EQ(files, 1000);
    EXPECT_TRUE(fs::exists(input + "_1000"));
    // The 36 traces fit in one block of a hundred, and block 0 goes to the second file. The
    // others, such as "_1", exist with just the 3600 header bytes.
    EXPECT_EQ(fs::file_size(input + "_2"), static_cast<uintmax_t>(kHead + 36 * kTraceBytes));
    EXPECT_EQ(fs::file_size(input + "_1"), static_cast<uintmax_t>(kHead));
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SegyExports, ShotChunksKeepWholeShots)
{
    const std::string input = fixture("shots.sgy", 3, 12);
    open(input);
    const std::string bytes = readFile(input);
    {
        ModalDriver driver;
        driver.expect("Break SEG-Y ito a number of chunks", chunkCount(2));
        window.exportShotChunks();
        driver.finish();
    }
    // Shots are dealt in turn starting with file 1: shots 0 and 2 go there, shot 1 to file 2. The
    // equal segments above start with file 2 instead. These names are built from the input's name
    // without its extension.
    const std::string first = readFile((dir / "shots_1_of_2.sgy").string());
    const std::string second = readFile((dir / "shots_2_of_2.sgy").string());
    EXPECT_TRUE(first == bytes.substr(0, kHead) + traceBytes(bytes, 0, 12) + traceBytes(bytes, 24, 12));
    EXPECT_TRUE(second == bytes.substr(0, kHead) + traceBytes(bytes, 12, 12));

    // More chunks than files a process keeps open at once: every file, no descriptor left open.
    const int before = openDescriptors();
    {
        ModalDriver driver;
        driver.expect("Break SEG-Y ito a number of chunks", chunkCount(300));
        window.exportShotChunks();
        driver.finish();
    }
    EXPECT_EQ(openDescriptors(), before);
    // With 300 files for three shots, shot 2 lands alone in file 3, and files from 4 on have a
    // header but no traces.
    EXPECT_EQ(readFile((dir / "shots_3_of_300.sgy").string()), bytes.substr(0, kHead) + traceBytes(bytes, 24, 12));
    EXPECT_EQ(fs::file_size(dir / "shots_300_of_300.sgy"), static_cast<uintmax_t>(kHead));
}

TEST_F(SegyExports, UnsortedFilesGiveNoChunksAndNoDatabase)
{
    // 36 shots of a single trace each are what both exports answer with "not sorted by shot".
    const std::string input = fixture("loose.sgy", 36, 1);
    open(input);
    {
        ModalDriver driver;
        driver.expect("Break SEG-Y ito a number of chunks", chunkCount(2));
        driver.press("not sorted by shot", "OK");
        window.exportShotChunks();
        driver.finish();
    }
    EXPECT_FALSE(fs::exists(dir / "loose_1_of_2.sgy"));
    {
        ModalDriver driver;
        // The database export asks for its confirmation first and reports the order of the shots
        // after it, so two dialogs have to be answered.
        driver.press("This takes a while", "OK");
        driver.press("not sorted by shot", "OK");
        window.exportSQLITE();
        driver.finish();
    }
    EXPECT_FALSE(fs::exists(dir / "loose.db"));
}

TEST_F(SegyExports, HeaderFilterKeepsWhatSegyioSees)
{
    // Trace numbers from -200 upward in steps of 5, so that the range 1..720 cuts both ends.
    auto words = fixtureWords();
    // With 12 traces per shot, s · 12 + t is the trace's index in the file. Index 40 gives 0 and
    // 41 gives 5; 184 gives 720 and 185 gives 725. Both ends of the range are thus tested between
    // neighbouring traces.
    words[10].value = [](int s, int t) { return (s * 12 + t) * 5.0 - 200.0; };
    const std::string input = fixture("filter.sgy", 25, 12, words);
    open(input);
    const std::string bytes = readFile(input);

    const std::string empty = (dir / "empty.sgy").string();
    {
        ModalDriver driver;
        // The rows are output, header byte, lowest and highest value. A lowest value above the
        // highest matches no trace, and the output is still a file with the input's header.
        driver.expect("Export to SEG-Y", fillAndOk({QString::fromStdString(empty), "25", "721", "720"}));
        window.exportFiltered();
        driver.finish();
    }
    EXPECT_EQ(readFile(empty), bytes.substr(0, kHead));

    const std::string kept = (dir / "kept.sgy").string();
    {
        ModalDriver driver;
        // Just the output is filled in; byte 25 and the range 1..720 come from the dialog's
        // defaults, and the script below has to use the same values.
        driver.expect("Export to SEG-Y", fillAndOk({QString::fromStdString(kept)}));
        window.exportFiltered();
        driver.finish();
    }
    // segyio reads the same header word independently and prints the 0-based indices of the traces
    // to keep. ignore_geometry lets it open the file as a plain run of traces, without a regular
    // inline and crossline grid.
    const std::string script =
        "import segyio,sys\n"
        "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
        "    print(' '.join(str(i) for i, v in enumerate(f.attributes(25)[:]) if 1 <= v <= 720))\n";
    int status = -1;
    // Without segyio there is nothing to compare with. The skip ends the test at that point, so
    // the byte 238 case below does not run either.
    const std::string segyio = runProgram({"/usr/bin/python3", "-c", script, input}, &status);
    if (status != 0)
        GTEST_SKIP() << "segyio is not available";
    std::string expected = bytes.substr(0, kHead);
    std::istringstream indices(segyio);
    int count = 0;
    for (int64_t i; indices >> i; ++count)
        expected += traceBytes(bytes, i, 1);
    EXPECT_EQ(count, 144); // traces 41 .. 184
    EXPECT_TRUE(readFile(kept) == expected);

    // Byte 238 is taken as 237, the last whose word lies inside the trace header: the fixture
    // leaves that word 0, so nothing is kept (no refusal, no read past the header).
    const std::string last = (dir / "b.sgy").string();
    {
        ModalDriver driver;
        // A four-byte word at 237 fills bytes 237 to 240, the end of the header. Its value 0 lies
        // below the default minimum of 1.
        driver.expect("Export to SEG-Y", fillAndOk({QString::fromStdString(last), "238"}));
        window.exportFiltered();
        driver.finish();
    }
    EXPECT_EQ(readFile(last), bytes.substr(0, kHead));
}

TEST_F(SegyExports, TwoHeadersStartAFileWheneverTheSourceMoves)
{
    const std::string single = fixture("single.sgy", 3, 12, sourcesAt({0, 0, 0}));
    open(single);
    {
        ModalDriver driver;
        // OK without typing accepts the two header bytes the dialog offers. All shots share one
        // source here, so the values never change and the single output equals the input.
        driver.press("Break file int0 chunks using header", "OK");
        window.export_two_header();
        driver.finish();
    }
    EXPECT_EQ(readFile(single + "_1"), readFile(single));
    EXPECT_FALSE(fs::exists(single + "_2"));

    // The third shot returns to the first one's position and still gets a file of its own: a trace
    // is compared with the one before it, not with all positions met so far.
    const std::string back = fixture("back.sgy", 3, 12, sourcesAt({0, 1, 0}));
    open(back);
    {
        ModalDriver driver;
        driver.press("Break file int0 chunks using header", "OK");
        window.export_two_header();
        driver.finish();
    }
    const std::string bytes = readFile(back);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(readFile(back + "_" + std::to_string(j + 1)), bytes.substr(0, kHead) + traceBytes(bytes, 12 * j, 12));

    // The first pair is not a number; the second names a byte past the 240 of a trace header. Both
    // bring up the same message.
    for (const QStringList& texts : {QStringList{"abc", "77"}, QStringList{"73", "300"}}) {
        // Removing the earlier output gives the check at the end of the loop its meaning. In the
        // second pass the file is already gone, which fs::remove reports as false without
        // throwing.
        fs::remove(back + "_1");
        ModalDriver driver;
        driver.expect("Break file int0 chunks using header", fillAndOk(texts));
        driver.press("whole numbers", "OK");
        window.export_two_header();
        driver.finish();
        EXPECT_FALSE(fs::exists(back + "_1"));
    }
}

TEST_F(SegyExports, PolygonKeepsTracesWithShotAndStationInside)
{
    const std::string input = fixture("poly.sgy", 3, 12);
    open(input);
    // Shots 0 and 1 (x 500000.25, 500100.25) and stations 0..5 (y up to 6000045.25) lie inside.
    const std::string polygon = (dir / "square.csv").string();
    // Four corners, with the first not repeated at the end; the ring counts as closed all the
    // same.
    writeText(polygon, "499990,5999990\n500150,5999990\n500150,6000048\n499990,6000048\n");
    const std::string out = (dir / "inside.sgy").string();
    ModalDriver driver;
    driver.expect("Export to SEG-Y", fillAndOk({QString::fromStdString(polygon), QString::fromStdString(out)}));
    window.exportUsingPolygon();
    driver.finish();
    const std::string bytes = readFile(input);
    // Trace index is shot · 12 + station, so stations 0..5 of shots 0 and 1 are traces 0..5 and
    // 12..17. The traces are copied in file order behind the input's header.
    EXPECT_TRUE(readFile(out) == bytes.substr(0, kHead) + traceBytes(bytes, 0, 6) + traceBytes(bytes, 12, 6));
}

TEST_F(SegyExports, NumpyArchivesLoad)
{
    const std::string input = fixture("arch.sgy", 3, 12);
    open(input);
    window.exportNumPZ();
    ASSERT_TRUE(fs::exists(dir / "arch_1.npz"));
    int status = -1;
    // The script prints one line per archive, True when it holds at least one array. An archive
    // that numpy cannot load raises an error.
    const std::string out = runProgram({"/usr/bin/python3", "-c",
                                        "import numpy,sys,glob\n"
                                        "for p in sorted(glob.glob(sys.argv[1] + '/arch_*.npz')):\n"
                                        "    a = numpy.load(p)\n"
                                        "    print(len(a.files) > 0)\n",
                                        dir.str()},
                                       &status);
    if (status != 0)
        GTEST_SKIP() << "numpy is not available";
    // Finding a True shows that at least one archive was read; empty output would pass the check
    // for False by itself.
    EXPECT_NE(out.find("True"), std::string::npos);
    EXPECT_EQ(out.find("False"), std::string::npos);
}

TEST_F(SegyExports, SqliteExportWritesThePrestackDatabase)
{
    const std::string input = fixture("survey.sgy", 3, 12);
    open(input);
    const std::string db = (dir / "survey.db").string();
    {
        ModalDriver driver;
        driver.press("This takes a while", "OK");
        // The export runs off the interface thread: the window keeps painting.
        StallMeter meter;
        EXPECT_LT(meter.measure([&] { window.exportSQLITE(); }), 200);
        driver.finish();
    }
    ASSERT_TRUE(fs::exists(db));
    EXPECT_EQ(one(db, "SELECT count(*) FROM ShotGather"), "3");
    EXPECT_EQ(one(db, "SELECT count(*) FROM Trace"), "36");
    // The inner query fixes the order, since group_concat does not promise one. Counter is the
    // trace's 0-based position in the file, and the rows are stored in that order.
    EXPECT_EQ(one(db, "SELECT group_concat(Counter) FROM (SELECT Counter FROM Trace ORDER BY rowid)"),
              "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35");
    EXPECT_EQ(one(db, "SELECT count(*) FROM Shot"), "3");
    // Twelve and not 36, because the three shots share their stations.
    EXPECT_EQ(one(db, "SELECT count(*) FROM Station"), "12");
    // Labels keep their terminating zero byte, as stored files hold them.
    EXPECT_EQ(sqliteColumn(db, "SELECT Label FROM Buffer ORDER BY rowid"), (std::vector<std::string>{"Station", "Shot"}));
    // The name pattern leaves out the indexes SQLite creates by itself, and the sorting makes the
    // list comparable as a whole.
    const auto indexes = sqliteColumn(db, "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'IDX_%' ORDER BY name");
    EXPECT_EQ(indexes, (std::vector<std::string>{"IDX_ShotGather_ShotID", "IDX_Trace_Counter", "IDX_Trace_ShotID",
                                                 "IDX_Trace_StationID"}));
    for (const char* pick : {"Pick_AmplitudeOnset", "Pick_User", "Pick_Back1", "Pick_Back2", "Pick_NearestTime",
                             "Pick_Threshhold"}) {
        EXPECT_EQ(one(db, std::string("SELECT type FROM pragma_table_info('Trace') WHERE name='") + pick + "'"), "REAL")
            << pick;
        // dflt_value is the text of the default as written in the table definition. The cast makes
        // -9999 and -9999.0 compare equal.
        EXPECT_EQ(one(db, std::string("SELECT CAST(dflt_value AS REAL) = -9999 FROM pragma_table_info('Trace') "
                                      "WHERE name='") + pick + "'"),
                  "1")
            << pick;
    }
    EXPECT_EQ(one(db, "PRAGMA integrity_check"), "ok");

    // A second run asks first: No leaves the file as it is, Yes writes it anew.
    const std::string before = readFile(db);
    {
        ModalDriver driver;
        driver.press("This takes a while", "OK");
        driver.press("Replace it?", "No");
        window.exportSQLITE();
        driver.finish();
    }
    EXPECT_TRUE(readFile(db) == before);

    window.test_sqlite();
    // test_sqlite leaves 333 in Pick_User of each trace it reaches, so the count shows that it
    // went through all 36. It also marks this database, which tells it apart from the one written
    // next.
    EXPECT_EQ(one(db, "SELECT count(*) FROM Trace WHERE Pick_User = 333"), "36");

    // A replacing export of another file under the same path: the read-back test sees the new file.
    const std::string other = (dir / "other").string();
    fs::create_directories(other);
    const std::string moved = other + "/survey.sgy";
    SegyFixtureSpec spec;
    // 2 · 15 = 30 traces instead of 36, so rows left over from the first database would show in
    // the counts.
    spec.shots = 2;
    spec.tracesPerShot = 15;
    ASSERT_TRUE(writeSegyFixture(moved, spec));
    // The new file is written elsewhere and moved over the old name. On Linux a descriptor still
    // open on the old file keeps the old contents, so the window has to open the path again to see
    // the new ones.
    fs::rename(moved, dir / "survey.sgy");
    open(input);
    {
        ModalDriver driver;
        driver.press("This takes a while", "OK");
        driver.press("Replace it?", "Yes");
        window.exportSQLITE();
        driver.finish();
    }
    EXPECT_EQ(one(db, "SELECT count(*) FROM Trace"), "30");
    // No 333 is left: the database was written anew and not added to. The read-back test then has
    // to mark all 30 new rows.
    EXPECT_EQ(one(db, "SELECT count(*) FROM Trace WHERE Pick_User = 333"), "0");
    window.test_sqlite();
    EXPECT_EQ(one(db, "SELECT count(*) FROM Trace WHERE Pick_User = 333"), "30");
    EXPECT_EQ(one(db, "PRAGMA integrity_check"), "ok");
}
