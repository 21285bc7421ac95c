/*
 * Runs Segy::export_numpz on small generated SEG-Y files and checks the NumPy archives and CSV
 * files it leaves beside the input. Each test works in a temporary folder of its own, builds a
 * fixture with surveyFile, writes it to disk and exports it with the default map, through
 * exportFile or inline where the reports have to be counted. describe then reduces an archive to a
 * few text lines that are compared with expected ones. The trace limit has to be set on the Segy
 * object before the export runs, because it decides where one archive ends and the next begins.
 */
#include "Seismic/Segy.h"

#include "Capture.h"
#include "FileContents.h"
#include "SegyTestFiles.h"
#include "TestSupport.h"

#include "Seismic/SegyDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace Velmora;
using QuandorTest::defaultMap;
using QuandorTest::SegyFixture;

namespace {

// Traces with the shot and station words of the default map (packed line × 1000 + point).
SegyFixture surveyFile(int traces, int samples, std::function<int(int)> shot, std::function<int(int)> station)
{
    return QuandorTest::stationFile(traces, samples, shot, station, 0, 50);
}

// Writes the fixture to path, exports it and returns the printed text, without the report count.
// The outputs land beside path, named after it without its extension. The default limit is far
// above the 720 traces of the largest fixture, so an export rolls over only when a test passes a
// smaller limit.
std::string exportFile(const SegyFixture& f, const std::string& path, int64_t limit = 500000)
{
    f.write(path);
    Segy segy;
    segy.setFileName(path);
    EXPECT_TRUE(segy.fileOkay());
    segy.m_numpzTraceLimit = limit;
    return QuandorTest::capture([&] { segy.export_numpz(defaultMap()); }).out;
}

// numpy's view of an archive in short: the CRC check and how many member names repeat, then the
// members in file order with dtype and shape, and the values of "count" and "list_id".
std::string describe(const std::string& path)
{
    std::istringstream lines(QuandorTest::describeArchive(path));
    std::string line;
    std::getline(lines, line); // "testzip <first bad member or None>"
    // Takes what follows the first blank, so "testzip None" gives "None".
    const std::string bad = line.substr(line.find(' ') + 1);
    std::getline(lines, line); // "names <member>,<member>,..."
    std::vector<std::string> names;
    std::istringstream list(line.substr(line.find(' ') + 1));
    for (std::string name; std::getline(list, name, ',');)
        names.push_back(name);
    // A set keeps one of each name, so the difference in size counts the repeats: a, b, a gives 3
    // - 2 = 1.
    const size_t repeated = names.size() - std::set<std::string>(names.begin(), names.end()).size();
    std::string out = "bad " + bad + " dups " + std::to_string(repeated) + "\n";
    // Copies what stands between the first open character and the next close character without
    // blanks, so "(240, 6)" gives "240,6". The text has to contain the open character.
    const auto between = [](const std::string& text, char open, char close) {
        std::string inner;
        for (size_t k = text.find(open) + 1; k < text.size() && text[k] != close; ++k)
            if (text[k] != ' ')
                inner += text[k];
        return inner;
    };
    while (std::getline(lines, line)) {
        // "<name> <dtype> (<shape>) [<values>]"
        const size_t nameEnd = line.find(' ');
        const std::string name = line.substr(0, nameEnd);
        // The second word of the line: for "count" the blanks stand at 5 and 9, so 9 - 5 - 1 = 3
        // characters are taken from position 6.
        const std::string dtype = line.substr(nameEnd + 1, line.find(' ', nameEnd + 1) - nameEnd - 1);
        std::string shape = between(line, '(', ')');
        // Python prints a one-dimensional shape as "(240,)"; without this step it would become
        // "240x" below.
        if (!shape.empty() && shape.back() == ',')
            shape.pop_back();
        std::replace(shape.begin(), shape.end(), ',', 'x');
        out += name + " " + dtype + " " + shape;
        // Other members may hold whole gathers, so dtype and shape have to do for them. These two
        // lines need a value list, since substr throws when no bracket is found.
        if (name == "count" || name == "list_id")
            out += " " + between(line.substr(line.find('[')), '[', ']');
        out += "\n";
    }
    return out;
}

} // namespace

// 720 traces in shots of 240 make three ensembles with the IDs 1000 to 1002, all in one archive
// because the default limit is not reached.
TEST(SegyExportNumpz, ShotSortedFileGivesOneArchiveBesideTheInput)
{
    QuandorTest::TempDir dir;
    // The dot in the folder name checks that the extension is cut from the file name alone. A cut
    // at the folder's dot would give the base "survey" and put survey.csv into the outer folder,
    // which is tested for below.
    std::filesystem::create_directory(dir / "survey.old");
    const std::string input = (dir / "survey.old" / "shots.sgy").string();
    const std::string base = (dir / "survey.old" / "shots").string();
    const auto printed = exportFile(surveyFile(720, 6, [](int t) { return t / 240; }, [](int t) { return t % 240; }), input);
    EXPECT_NE(printed.find("Segy::export_numpz 0 of 3   nt  240"), std::string::npos);
    EXPECT_NE(printed.find("Segy::export_numpz finished \n"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(base + "_1.npz"));
    EXPECT_FALSE(std::filesystem::exists(base + "_2.npz"));
    EXPECT_FALSE(std::filesystem::exists((dir / "survey.csv").string()));

    const auto d = describe(base + "_1.npz");
    std::istringstream lines(d);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "bad None dups 0");
    std::vector<std::string> members;
    while (std::getline(lines, line))
        members.push_back(line);
    // Three ensembles of four members each, plus "count" and "list_id". The check is fatal because
    // fixed indexes up to 13 follow.
    ASSERT_EQ(members.size(), 14u) << d;
    // The number of header columns is read from the archive instead of being fixed here. What is
    // tested is that the ensembles and the CSV agree on it.
    const std::string h = members[3].substr(members[3].rfind('x') + 1);
    EXPECT_EQ(members[0], "data_1000 <f4 240x6");
    EXPECT_EQ(members[1], "time0_1000 <f8 240");
    EXPECT_EQ(members[2], "digi_1000 <f8 240");
    EXPECT_EQ(members[3], "header_1000 <f8 240x" + h);
    EXPECT_EQ(members[11], "header_1002 <f8 240x" + h);
    EXPECT_EQ(members[12], "count <i4 1 3");
    EXPECT_EQ(members[13], "list_id <i8 3 1000,1001,1002");

    // the samples and the ID column by value
    const char* check = "import sys, numpy\n"
                        "a = numpy.load(sys.argv[1])\n"
                        "print(a['data_1001'][5, 3], a['digi_1000'][0], a['header_1002'].shape[1])\n";
    const auto values = QuandorTest::runProgram({"/usr/bin/python3", "-c", check, base + "_1.npz"});
    // A default fixture is enough here, as it is used just for its sample formula.
    const SegyFixture f;
    std::ostringstream expected;
    // Row 5 of data_1001 is trace 240 + 5 = 245 of the file, since the first shot takes traces 0
    // to 239. The comparison is made on printed text, so both sides must format the numbers alike.
    expected << f.sample(245, 3) << " 4.0 " << h << "\n";
    EXPECT_EQ(values, expected.str());

    std::vector<std::string> csv;
    std::ifstream in(base + ".csv");
    for (std::string l; std::getline(in, l);)
        csv.push_back(l);
    // The CSV has one line per header column and no title line.
    EXPECT_EQ(csv.size(), static_cast<size_t>(std::stoi(h)));
    EXPECT_NE(std::find(csv.begin(), csv.end(), "Shot,Easting,float"), csv.end());
    EXPECT_NE(std::find(csv.begin(), csv.end(), "Shot,ShotID,int"), csv.end());
}

TEST(SegyExportNumpz, RollOverAndRepeats)
{
    QuandorTest::TempDir dir;
    struct Case {
        std::string name;
        std::vector<int> shotSizes;
        int64_t limit;
        std::vector<std::string> counts; // "count" and "list_id" lines per archive
    };
    // With a limit of 30, shots of 12 traces add up to 12, 24, 36, so the third shot closes the
    // archive and seven shots split into 3, 3 and 1. Shots of 20 pass the limit at 40, which
    // leaves the one-trace shot alone in the second archive.
    const std::vector<Case> cases{
        // the ensemble that passes the limit ends its archive
        {"roll", {12, 12, 12, 12, 12, 12, 12}, 30,
         {"count <i4 1 3|list_id <i8 3 1000,1001,1002", "count <i4 1 3|list_id <i8 3 1003,1004,1005",
          "count <i4 1 1|list_id <i8 1 1006"}},
        // a last archive of one one-trace ensemble is closed too
        {"single", {20, 20, 1}, 30, {"count <i4 1 2|list_id <i8 2 1000,1001", "count <i4 1 1|list_id <i8 1 1002"}},
    };
    for (const auto& c : cases) {
        // Expands the sizes to one shot index per trace: {20, 20, 1} gives twenty 0s, twenty 1s
        // and one 2.
        std::vector<int> shotOf;
        for (size_t s = 0; s < c.shotSizes.size(); ++s)
            shotOf.insert(shotOf.end(), static_cast<size_t>(c.shotSizes[s]), static_cast<int>(s));
        // The lambda holds its own copy of shotOf, so the fixture does not depend on the local
        // vector. Stations run 0, 1, 2, 0 and so on, which leaves the file sorted by shot but not
        // by station.
        const auto f = surveyFile(static_cast<int>(shotOf.size()), 4, [shotOf](int t) { return shotOf[static_cast<size_t>(t)]; },
                                  [](int t) { return t % 3; });
        const std::string input = (dir / (c.name + ".sgy")).string();
        // the same export twice: the archives are replaced, not extended
        for (int round = 0; round < 2; ++round)
            exportFile(f, input, c.limit);
        for (size_t a = 0; a < c.counts.size(); ++a) {
            const std::string path = (dir / (c.name + "_" + std::to_string(a + 1) + ".npz")).string();
            ASSERT_TRUE(std::filesystem::exists(path)) << path;
            const auto d = describe(path);
            EXPECT_EQ(d.substr(0, d.find('\n')), "bad None dups 0") << path;
            // The bar splits the expected text into its "count" and "list_id" lines. The newlines
            // put around each half make the search match whole lines, so a count of 3 cannot match
            // 30.
            const auto bar = c.counts[a].find('|');
            EXPECT_NE(d.find("\n" + c.counts[a].substr(0, bar) + "\n"), std::string::npos) << d;
            EXPECT_NE(d.find("\n" + c.counts[a].substr(bar + 1) + "\n"), std::string::npos) << d;
            // one "count" and one "list_id" per archive
            EXPECT_EQ(d.find("\ncount "), d.rfind("\ncount ")) << d;
        }
        // One number past the last expected archive, to catch a roll-over that opens an archive
        // too many.
        EXPECT_FALSE(std::filesystem::exists((dir / (c.name + "_" + std::to_string(c.counts.size() + 1) + ".npz")).string()));
        // Archives of one pass hold the same columns and share "<base>.csv".
        EXPECT_TRUE(std::filesystem::exists(dir / (c.name + ".csv")));
        for (size_t a = 1; a <= c.counts.size(); ++a)
            EXPECT_FALSE(std::filesystem::exists(dir / (c.name + "_" + std::to_string(a) + ".csv")));
    }
}

// With one shot and one station the file is sorted both ways, so the station pass and the shot
// pass each write an archive. Archive numbers run on from pass to pass, while the ensemble IDs
// start again at 1000.
TEST(SegyExportNumpz, BothOrdersGoToSeparateArchives)
{
    QuandorTest::TempDir dir;
    const std::string input = (dir / "same.sgy").string();
    exportFile(surveyFile(15, 4, [](int) { return 1; }, [](int) { return 2; }), input);
    const auto first = describe((dir / "same_1.npz").string());
    const auto second = describe((dir / "same_2.npz").string());
    for (const auto& d : {first, second}) {
        EXPECT_EQ(d.substr(0, d.find('\n')), "bad None dups 0");
        EXPECT_NE(d.find("\ndata_1000 <f4 15x4\n"), std::string::npos) << d;
        EXPECT_NE(d.find("\ncount <i4 1 1\n"), std::string::npos) << d;
        EXPECT_NE(d.find("\nlist_id <i8 1 1000\n"), std::string::npos) << d;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "same_3.npz"));

    // Each archive's header columns are named by a CSV of its own content: the station pass's in
    // "same.csv", the shot pass's, whose ID column differs, in "same_2.csv".
    const auto columns = [](const std::string& d) {
        const auto at = d.find("\nheader_1000 <f8 15x");
        // 20 is the length of the search text including its newline, so stoi starts right after
        // the "x" and stops at the line end. A missing member gives -1, which no line count can
        // equal.
        return at == std::string::npos ? -1 : std::stoi(d.substr(at + 20));
    };
    const auto firstCsv = QuandorTest::fileLines((dir / "same.csv").string());
    const auto secondCsv = QuandorTest::fileLines((dir / "same_2.csv").string());
    // Fatal, because back() below must not be called on an empty list.
    ASSERT_EQ(static_cast<int>(firstCsv.size()), columns(first)) << first;
    ASSERT_EQ(static_cast<int>(secondCsv.size()), columns(second)) << second;
    EXPECT_EQ(firstCsv.back(), "Station,StationID,int");
    EXPECT_EQ(secondCsv.back(), "Shot,ShotID,int");
    EXPECT_EQ(std::count(firstCsv.begin(), firstCsv.end(), "Shot,ShotID,int"), 0);
    EXPECT_EQ(std::count(secondCsv.begin(), secondCsv.end(), "Station,StationID,int"), 0);
    EXPECT_NE(std::find(firstCsv.begin(), firstCsv.end(), "Shot,Easting,float"), firstCsv.end());
    EXPECT_FALSE(std::filesystem::exists(dir / "same_1.csv"));
}

// Shots run 0, 1, 2, 0 and stations 0, 1, 2, 3, 0, so in neither order do equal values stand
// together, and both passes have nothing to export.
TEST(SegyExportNumpz, UnsortedFileWritesNothing)
{
    QuandorTest::TempDir dir;
    const std::string input = (dir / "mixed.sgy").string();
    const auto printed = exportFile(surveyFile(40, 4, [](int t) { return t % 3; }, [](int t) { return t % 4; }), input);
    EXPECT_NE(printed.find("UNSORTED"), std::string::npos);
    EXPECT_NE(printed.find("Segy::export_numpz finished "), std::string::npos);
    size_t files = 0;
    // The comparison yields 1 for an entry other than the input, so the sum is the number of files
    // the export made.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.path() != input;
    EXPECT_EQ(files, 0u);
}

TEST(SegyExportNumpz, OutputNamingTheInputIsRefused)
{
    QuandorTest::TempDir dir;
    // "survey.csv" cuts to the base "survey", whose CSV would be the input itself.
    const std::string input = (dir / "survey.csv").string();
    const auto f = surveyFile(24, 4, [](int t) { return t / 12; }, [](int t) { return t % 12; });
    f.write(input);
    const auto before = QuandorTest::readFile(input);
    Segy segy;
    segy.setFileName(input);
    // Captured here and not through exportFile, which drops the report count.
    const auto c = QuandorTest::capture([&] { segy.export_numpz(defaultMap()); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_EQ(QuandorTest::readFile(input), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "survey_1.npz"));
}

// Another name of the input among the archives: refused before any output exists, also when only a
// later archive of the roll-over would name it.
TEST(SegyExportNumpz, ArchiveNamingTheInputIsRefused)
{
    struct Case {
        std::string link; // a hard link to the input, named as one of the outputs
        int64_t limit;
    };
    // With the high limit all 84 traces go into shots_1.npz. With 30 the roll-over comes after
    // three shots, so shots_2.npz is a later output. The numbered CSV name is refused as well,
    // although archives of one pass share shots.csv.
    for (const Case& c : {Case{"shots_1.npz", 500000}, Case{"shots_2.npz", 30}, Case{"shots_2.csv", 30}}) {
        QuandorTest::TempDir dir;
        const std::string input = (dir / "shots.sgy").string();
        const auto f = surveyFile(84, 4, [](int t) { return t / 12; }, [](int t) { return t % 12; });
        f.write(input);
        // A hard link is a second name for the same data, so comparing path texts would not reveal
        // it, and writing to the link would change the input.
        std::filesystem::create_hard_link(input, dir / c.link);
        const auto before = QuandorTest::readFile(input);
        Segy segy;
        segy.setFileName(input);
        segy.m_numpzTraceLimit = c.limit;
        const auto got = QuandorTest::capture([&] { segy.export_numpz(defaultMap()); });
        EXPECT_EQ(got.reports, 1) << c.link;
        EXPECT_TRUE(got.has("export_numpz would overwrite its input " + input)) << c.link;
        EXPECT_EQ(QuandorTest::readFile(input), before) << c.link;
        // the input and its link only
        const auto files = std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
        EXPECT_EQ(files, 2) << c.link;
    }
}

// An output that cannot be written ends the export with one report, whichever write fails.
TEST(SegyExportNumpz, FailedWriteStopsTheExport)
{
    struct Case {
        std::string blocked; // a folder standing where an output goes
        std::vector<std::string> archives; // archives written in full before the failure
    };
    const std::vector<Case> cases{
        {"shots.csv", {}},
        {"shots_1.npz", {}},
        {"shots_2.npz", {"shots_1.npz"}},
    };
    for (const auto& c : cases) {
        QuandorTest::TempDir dir;
        // A folder cannot be opened as an output file whatever rights the test runs with, which
        // makes the failure independent of the user.
        std::filesystem::create_directory(dir / c.blocked);
        // 7 shots of 12 traces in archives of 3 shots: far more gathers than reports allowed.
        const auto printed = [&] {
            const auto f = surveyFile(84, 4, [](int t) { return t / 12; }, [](int t) { return t % 12; });
            f.write((dir / "shots.sgy").string());
            Segy segy;
            segy.setFileName((dir / "shots.sgy").string());
            segy.m_numpzTraceLimit = 30;
            return QuandorTest::capture([&] { segy.export_numpz(defaultMap()); });
        }();
        EXPECT_EQ(printed.reports, 1) << c.blocked;
        EXPECT_TRUE(printed.printed("Segy::export_numpz finished ")) << c.blocked;
        for (const auto& name : c.archives) {
            // The "count" line shows that the archive before the failure was completed: 3 shots,
            // as 36 traces pass the limit of 30.
            const auto d = describe((dir / name).string());
            EXPECT_NE(d.find("\ncount <i4 1 3\n"), std::string::npos) << d;
        }
        // shots_3.npz would hold the seventh shot, so its absence shows that the export did not go
        // on after the failure.
        EXPECT_FALSE(std::filesystem::exists(dir / "shots_3.npz")) << c.blocked;
        if (c.blocked == "shots.csv") {
            EXPECT_FALSE(std::filesystem::exists(dir / "shots_1.npz"));
        }
    }
}
