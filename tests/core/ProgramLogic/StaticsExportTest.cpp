// Statics export of a merge: the wide tables with their legend, the per-model files, and the
// folders each export gets.

#include "MergeEditFixture.h"

#include "FileContents.h"
#include "GoldenFile.h"
#include "SaveKillPoints.h"
#include "SteppedChild.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace Velmora;
using namespace QuandorTest;
using namespace MergeEditFixture;

namespace {

namespace fs = std::filesystem;

const char* const kDT = "----------------BEGIN DELAY TIME MODELS-------------------------";
const char* const kAANS = "----------------BEGIN AANS TOMOGRAPHY MODELS-------------------------";
const char* const kVNS = "----------------BEGIN VNS TOMOGRAPHY MODELS-------------------------";

// One column of a model table: its name and the value of the row of ID i (i counts rows).
struct Column {
    std::string name;
    std::function<double(size_t)> value;
};

std::shared_ptr<Table> modelTable(const std::string& name, const std::vector<int64_t>& ids,
                                  const std::vector<Column>& columns)
{
    auto t = Table::instance(name);
    const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    std::vector<size_t> cols;
    for (const auto& c : columns)
        cols.push_back(static_cast<size_t>(t->column_index(c.name, DataType::Float64)));
    for (size_t r = 0; r < ids.size(); ++r) {
        t->row_add();
        t->putInt64(r, id, ids[r]);
        for (size_t c = 0; c < columns.size(); ++c)
            t->putDouble(r, cols[c], columns[c].value(r));
    }
    return t;
}

// A model folder of a kind ("DelayTime", "AANS", "VNS") as the registry lists it.
void modelFolder(const MergeFixture& f, const std::string& kind, const std::string& name,
                 const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations)
{
    const std::string folder = f.path() + "/" + kind + "/" + name;
    fs::create_directories(folder);
    writeText(folder + "/Description.file", "model");
    capture([&] {
        TableFileManager(folder + "/ShotTable", "Shot").table_save(shots);
        TableFileManager(folder + "/StationTable", "Station").table_save(stations);
    });
}

std::string csvOf(const std::shared_ptr<Table>& table, const TempDir& dir)
{
    const std::string path = (dir / "expected.csv").string();
    Table::exportCSV(table, path);
    return readFile(path);
}

// Models "A" and "B" (delay time) and "Q" (AANS). A lacks the merge's last station and has one
// the merge lacks; its shot table alone has "Statics_ShotOnly".
void threeModels(const MergeFixture& f)
{
    std::vector<int64_t> stations(f.stations.begin(), f.stations.end() - 1);
    stations.push_back(999999);
    auto v = [](double base) { return [base](size_t r) { return base + static_cast<double>(r); }; };
    modelFolder(f, "DelayTime", "A",
                modelTable("Shot", f.shots,
                           {{"Statics_B", v(100)}, {"STATICS_Final", v(200)}, {"statics_x", v(300)},
                            {"Statics_A", v(400)}, {"Statics_ShotOnly", v(500)}, {"Datum_Final", v(600)}}),
                modelTable("Station", stations,
                           {{"Statics_B", v(10)}, {"STATICS_Final", v(20)}, {"statics_x", v(30)}, {"Statics_A", v(40)}}));
    modelFolder(f, "DelayTime", "B", modelTable("Shot", f.shots, {{"Statics_Z", v(700)}}),
                modelTable("Station", f.stations, {{"Statics_Z", v(70)}}));
    modelFolder(f, "AANS", "Q", modelTable("Shot", f.shots, {{"Statics_T", v(800)}}),
                modelTable("Station", f.stations, {{"Statics_T", v(80)}}));
}

// While it lives, every export takes this stamp.
struct FixedStamp {
    explicit FixedStamp(const std::string& stamp) { Program_Merge::s_staticsStampHook = [stamp] { return stamp; }; }
    ~FixedStamp() { Program_Merge::s_staticsStampHook = nullptr; }
};

const std::regex kStamp("(January|February|March|April|May|June|July|August|September|October|November|December)"
                        "_[0-9]{2}_[0-9]{4}_[0-9]{2}_[0-9]{2}_[0-9]{2}");

} // namespace

TEST(StaticsExport, MergeWithoutModelsGivesSeparatorsAndTheMergeTables)
{
    MergeFixture f;
    TempDir scratch;
    std::string folder;
    const auto c = capture([&] { folder = f.merge->statics_ExportAll(); });
    EXPECT_EQ(c.reports, 0) << c.out;
    ASSERT_FALSE(folder.empty());
    const std::string stamp = fs::path(folder).filename().string();
    EXPECT_EQ(fs::path(folder).parent_path().string(), f.path() + "/StaticsExport");
    EXPECT_TRUE(std::regex_match(stamp, kStamp)) << stamp;

    EXPECT_EQ(fileLines(folder + "/" + stamp + "_legend.txt"),
              std::vector<std::string>({kDT, " ", " ", kAANS, " ", " ", kVNS}));
    EXPECT_EQ(readFile(folder + "/" + stamp + "_shot.csv"), csvOf(f.merge->geometry_Shot(), scratch));
    EXPECT_EQ(readFile(folder + "/" + stamp + "_station.csv"), csvOf(f.merge->geometry_Station(), scratch));
    EXPECT_TRUE(f.merge->m_staticsDescriptions.empty());
    EXPECT_EQ(f.merge->m_staticsCounter, 100);
}

TEST(StaticsExport, WideTablesNumberEveryStaticsColumnAcrossModels)
{
    MergeFixture f;
    threeModels(f);
    // A VNS folder without statics columns adds nothing.
    modelFolder(f, "VNS", "N", modelTable("Shot", f.shots, {{"Elevation", [](size_t) { return 1.0; }}}),
                modelTable("Station", f.stations, {{"Elevation", [](size_t) { return 1.0; }}}));

    std::string folder;
    const auto c = capture([&] { folder = f.merge->statics_ExportAll(); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_TRUE(c.printed(" station numBadID 1")) << c.out;

    const std::map<std::string, std::string> descriptions{{"V_100", "DT____A____Final"}, {"V_101", "DT____A____A"},
                                                          {"V_102", "DT____A____B"},     {"V_103", "DT____B____Z"},
                                                          {"V_104", "AANS____Q____T"}};
    EXPECT_EQ(f.merge->m_staticsDescriptions, descriptions);
    EXPECT_EQ(f.merge->m_staticsCounter, 105);

    const std::string stamp = fs::path(folder).filename().string();
    const std::vector<std::string> legend{kDT,
                                          " ", "Export column name: V_100", "Model name: A", "Statics column name: STATICS_Final",
                                          " ", "Export column name: V_101", "Model name: A", "Statics column name: Statics_A",
                                          " ", "Export column name: V_102", "Model name: A", "Statics column name: Statics_B",
                                          " ", "Export column name: V_103", "Model name: B", "Statics column name: Statics_Z",
                                          " ", " ", kAANS,
                                          " ", "Export column name: V_104", "Model name: Q", "Statics column name: Statics_T",
                                          " ", " ", kVNS};
    EXPECT_EQ(fileLines(folder + "/" + stamp + "_legend.txt"), legend);

    // Values by ID: row r of every model table holds base + r.
    auto shots = f.merge->m_tempShotTable;
    auto stations = f.merge->m_tempStationTable;
    for (size_t r = 0; r < f.shots.size(); ++r) {
        EXPECT_DOUBLE_EQ(valueOf(shots, f.shots[r], "V_100"), 200.0 + r);
        EXPECT_DOUBLE_EQ(valueOf(shots, f.shots[r], "V_102"), 100.0 + r);
        EXPECT_DOUBLE_EQ(valueOf(shots, f.shots[r], "V_104"), 800.0 + r);
    }
    for (size_t r = 0; r + 1 < f.stations.size(); ++r)
        EXPECT_DOUBLE_EQ(valueOf(stations, f.stations[r], "V_101"), 40.0 + r);
    EXPECT_DOUBLE_EQ(valueOf(stations, f.stations.back(), "V_101"), 0) << "a station model A lacks keeps 0";
    EXPECT_DOUBLE_EQ(valueOf(stations, f.stations.back(), "V_103"), 70.0 + f.stations.size() - 1);
    for (const auto& t : {shots, stations})
        for (const char* absent : {"V_105", "statics_x", "Statics_ShotOnly", "Statics_A"})
            EXPECT_FALSE(t->column_exists(absent)) << absent;

    // The files are those tables; the merge's own tables are untouched.
    const std::vector<std::string> header = fileLines(folder + "/" + stamp + "_shot.csv");
    ASSERT_FALSE(header.empty());
    EXPECT_NE(header[0].find(",V_100,V_101,V_102,V_103,V_104"), std::string::npos) << header[0];
    EXPECT_FALSE(f.merge->geometry_Shot()->column_exists("V_100"));
    EXPECT_EQ(fileLines(folder + "/" + stamp + "_station.csv").size(), f.stations.size() + 1);

    // The same merge and models give the same names again.
    capture([&] { f.merge->statics_BuildExportTables(); });
    EXPECT_EQ(f.merge->m_staticsDescriptions, descriptions);
    EXPECT_EQ(f.merge->m_staticsLegend, legend);
}

TEST(StaticsExport, PerModelFilesHoldTheTenColumns)
{
    MergeFixture f;
    threeModels(f);
    std::string folder;
    const auto c = capture([&] { folder = f.merge->statics_ExportAll_OneFile(); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_TRUE(std::regex_match(fs::path(folder).filename().string(), kStamp)) << folder;

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    const std::vector<std::string> expected{
        "AANS___Q___T___shot.csv",      "AANS___Q___T___station.csv",    "DelayTime___A___A___shot.csv",
        "DelayTime___A___A___station.csv", "DelayTime___A___B___shot.csv", "DelayTime___A___B___station.csv",
        "DelayTime___A___Final___shot.csv", "DelayTime___A___Final___station.csv", "DelayTime___B___Z___shot.csv",
        "DelayTime___B___Z___station.csv"};
    EXPECT_EQ(files, expected);

    const auto shot = fileLines(folder + "/DelayTime___A___Final___shot.csv");
    ASSERT_EQ(shot.size(), f.shots.size() + 1);
    EXPECT_EQ(shot[0], "ShotID,STATICS_Final,LineNumber,PointNumber,PointIndex,Easting,Northing,Elevation,Datum_Final,"
                       "Datum_Intermediate");
    EXPECT_EQ(shot[1].substr(0, shot[1].find(',', shot[1].find(',') + 1)), std::to_string(f.shots[0]) + ",200.000000");
    const auto station = fileLines(folder + "/DelayTime___A___Final___station.csv");
    ASSERT_EQ(station.size(), f.stations.size() + 1) << "one row per model station";
    EXPECT_EQ(station[0].substr(0, station[0].find(',')), "StationID");
    EXPECT_EQ(station.back().substr(0, station.back().find(',')), "999999");
}

// The bytes of both forms of a small export, names included, as other programs have read them
// all along: the wide tables with their legend, and the per-model files.
TEST(StaticsExport, ExportedBytesStayAsTheyWere)
{
    MergeFixture f;
    threeModels(f);
    FixedStamp fixed("January_02_2026_03_04_05");
    std::string wide, perField;
    const auto c = capture([&] {
        wide = f.merge->statics_ExportAll();
        perField = f.merge->statics_ExportAll_OneFile();
    });
    EXPECT_EQ(c.reports, 0) << c.out;
    ASSERT_FALSE(wide.empty());
    ASSERT_FALSE(perField.empty());
    EXPECT_TRUE(sameAsGolden("statics_export_wide.bin", folderImage(wide)));
    EXPECT_TRUE(sameAsGolden("statics_export_per_field.bin", folderImage(perField)));
}

// Exports within one second get folders of their own; nothing already exported is rewritten.
TEST(StaticsExport, SameStampGivesNumberedFolders)
{
    MergeFixture f;
    threeModels(f);
    FixedStamp fixed("January_02_2026_03_04_05");
    std::string first, second, third;
    capture([&] { first = f.merge->statics_ExportAll(); });
    const std::string base = f.path() + "/StaticsExport/January_02_2026_03_04_05";
    ASSERT_EQ(first, base);
    const std::string legend = first + "/January_02_2026_03_04_05_legend.txt";
    const std::string shots = first + "/January_02_2026_03_04_05_shot.csv";
    const Bytes legendBytes = readBytes(legend), shotBytes = readBytes(shots);
    ASSERT_FALSE(shotBytes.empty());

    // A model changed between the two exports.
    modelFolder(f, "DelayTime", "C", modelTable("Shot", f.shots, {{"Statics_C", [](size_t) { return 5.0; }}}),
                modelTable("Station", f.stations, {{"Statics_C", [](size_t) { return 6.0; }}}));
    const auto c = capture([&] {
        second = f.merge->statics_ExportAll();
        third = f.merge->statics_ExportAll_OneFile();
    });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(second, base + "_2");
    EXPECT_EQ(third, base + "_3");
    for (const char* ending : {"_legend.txt", "_shot.csv", "_station.csv"})
        EXPECT_TRUE(fs::exists(second + "/January_02_2026_03_04_05_2" + ending)) << ending;
    EXPECT_TRUE(fs::exists(third + "/DelayTime___C___C___shot.csv"));
    EXPECT_EQ(readBytes(legend), legendBytes);
    EXPECT_EQ(readBytes(shots), shotBytes);
    EXPECT_NE(readBytes(second + "/January_02_2026_03_04_05_2_shot.csv"), shotBytes);
}

// The stamp is English whatever locale the process runs under: every installed one, and one
// built here whose month names are German.
TEST(StaticsExport, FolderStampIsEnglishUnderAnyLocale)
{
    MergeFixture f;
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const std::regex stamp("(January|February|March|April|May|June|July|August|September|October|November|"
                           "December)_[0-9]{2}_[0-9]{4}_[0-9]{2}_[0-9]{2}_[0-9]{2}(_[0-9]+)?");
    auto check = [&](const std::string& name) {
        std::string folder;
        capture([&] { folder = f.merge->statics_ExportAll_OneFile(); });
        EXPECT_TRUE(std::regex_match(fs::path(folder).filename().string(), stamp)) << name << " " << folder;
    };
    std::istringstream installed(runProgram({"locale", "-a"}));
    for (std::string name; std::getline(installed, name);)
        if (!name.empty() && std::setlocale(LC_ALL, name.c_str()))
            check(name);

    TempDir dir;
    writeText((dir / "german.src").string(),
              "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\nLC_TIME\n"
              "abday \"So\";\"Mo\";\"Di\";\"Mi\";\"Do\";\"Fr\";\"Sa\"\n"
              "day \"Sonntag\";\"Montag\";\"Dienstag\";\"Mittwoch\";\"Donnerstag\";\"Freitag\";\"Samstag\"\n"
              "abmon \"Jan\";\"Feb\";\"Mrz\";\"Apr\";\"Mai\";\"Jun\";\"Jul\";\"Aug\";\"Sep\";\"Okt\";\"Nov\";\"Dez\"\n"
              "mon \"Januar\";\"Februar\";\"Maerz\";\"April\";\"Mai\";\"Juni\";\"Juli\";\"August\";\"September\";"
              "\"Oktober\";\"November\";\"Dezember\"\n"
              "d_t_fmt \"%a %d %b %Y %T\"\nd_fmt \"%d.%m.%Y\"\nt_fmt \"%T\"\nam_pm \"\";\"\"\nt_fmt_ampm \"\"\n"
              "END LC_TIME\n");
    runProgram({"localedef", "--quiet", "-c", "-i", (dir / "german.src").string(), "-f", "ANSI_X3.4-1968",
                (dir / "germantime").string()});
    setenv("LOCPATH", dir.str().c_str(), 1);
    const bool built = std::setlocale(LC_ALL, "germantime") != nullptr;
    if (built) {
        std::tm december{};
        december.tm_mon = 11;
        char month[32];
        std::strftime(month, sizeof month, "%B", &december);
        EXPECT_STREQ(month, "Dezember");
        check("germantime");
    }
    std::setlocale(LC_ALL, saved.c_str());
    unsetenv("LOCPATH");
    if (!built)
        GTEST_SKIP() << "localedef could not build a locale with German month names";
}

// The two forms, each as its own export entry makes it.
struct Form {
    const char* name;
    bool oneFile;
};
const Form kForms[] = {{"three files", false}, {"one field per file", true}};

// The names a kill or a failure may leave among the exports: hidden ones alone.
std::vector<std::string> stampedEntries(const std::string& exports)
{
    std::vector<std::string> stamped;
    for (const auto& entry : folderEntries(exports))
        if (entry[0] != '.')
            stamped.push_back(entry.back() == '/' ? entry.substr(0, entry.size() - 1) : entry);
    return stamped;
}

std::vector<std::string> hiddenEntries(const std::string& exports)
{
    std::vector<std::string> hidden;
    for (const auto& entry : folderEntries(exports))
        if (entry[0] == '.')
            hidden.push_back(entry);
    return hidden;
}

// An export's files by the part of their names after the stamp, which differs from export to
// export: what one export wrote against another's.
std::map<std::string, std::string> unstamped(const std::string& folder)
{
    const std::string stamp = fs::path(folder).filename().string();
    std::map<std::string, std::string> files;
    for (const auto& [name, bytes] : folderFiles(folder))
        files[name.rfind(stamp, 0) == 0 ? name.substr(stamp.size()) : name] = bytes;
    return files;
}

// Each form killed right after every flush it makes (a kill -9, a power cut): until the export
// is in place no folder lists under "StaticsExport", only a hidden one; once it is, it is whole.
// A failed flush leaves nothing and says which file and why. What the killed runs left goes at
// the next export, and a live run's hidden folder stays.
TEST(StaticsExport, AKillOrAFailureLeavesNoFolderThatListsAsAnExport)
{
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        MergeFixture f;
        threeModels(f);
        const std::string exports = f.path() + "/StaticsExport";
        std::string reference;
        capture([&] { reference = f.merge->statics_export(form.oneFile, true).folder; });
        ASSERT_FALSE(reference.empty());
        const auto whole = unstamped(reference);
        // Three files, or a pair for each of the five statics columns.
        ASSERT_EQ(whole.size(), form.oneFile ? 10u : 3u);
        fs::remove_all(reference);

        long k = 1;
        bool placed = false;
        for (; saveKilledAt(SaveKillAt::FileFlush, k, [&] { f.merge->statics_export(form.oneFile, true); }); ++k) {
            SCOPED_TRACE("killed after flush " + std::to_string(k));
            const auto stamped = stampedEntries(exports);
            if (stamped.empty()) {
                EXPECT_FALSE(placed) << "an export in place is gone again";
                EXPECT_EQ(hiddenEntries(exports).size(), 1u) << "the killed export's own hidden folder, alone";
                continue;
            }
            // The kill came after the export was put in place: it is there whole.
            ASSERT_EQ(stamped.size(), 1u);
            placed = true;
            EXPECT_EQ(unstamped(exports + "/" + stamped[0]), whole);
            fs::remove_all(exports + "/" + stamped[0]);
        }
        // Every file was flushed once before the folder was put in place, then the folder of the
        // exports once after it.
        EXPECT_EQ(k, static_cast<long>(whole.size()) + 3);
        EXPECT_TRUE(placed);
        EXPECT_TRUE(stampedEntries(exports).size() == 1 && unstamped(exports + "/" + stampedEntries(exports)[0]) == whole);
        // The export that ran to its end took away what the kill before it left.
        EXPECT_TRUE(hiddenEntries(exports).empty());
        ASSERT_TRUE(saveKilledAt(SaveKillAt::FileFlush, 1, [&] { f.merge->statics_export(form.oneFile, true); }));
        ASSERT_EQ(hiddenEntries(exports).size(), 1u);

        // A live run's export being written: the next export leaves it alone, and takes away
        // every hidden folder the killed runs left.
        SteppedChild live([&](const SteppedChild::Side& side) {
            const std::string hidden = QuandorFileSystem::file_temporaryName(exports + "/Live_export");
            fs::create_directory(hidden);
            side.say('m');
            side.hear();
            return 0;
        });
        ASSERT_EQ(live.next(), 'm');
        ASSERT_EQ(hiddenEntries(exports).size(), 2u);
        std::string next;
        capture([&] { next = f.merge->statics_export(form.oneFile, true).folder; });
        EXPECT_FALSE(next.empty());
        ASSERT_EQ(hiddenEntries(exports).size(), 1u);
        EXPECT_NE(hiddenEntries(exports)[0].find("Live_export"), std::string::npos);
        live.tell();
        EXPECT_EQ(live.wait(), 0);
        capture([&] { f.merge->statics_export(form.oneFile, true); });
        EXPECT_TRUE(hiddenEntries(exports).empty()) << "a run that ended left its hidden folder";

        // The second flush fails, as a full or failing disk fails it: no export, and why.
        auto& files = QuandorFileSystem::singleton();
        auto flushes = std::make_shared<int>(0);
        files.m_replaceFlush = [flushes](auto, int32_t fd) {
            if (++*flushes == 2) {
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        };
        const auto before = folderEntries(exports);
        Program_Merge::StaticsExported failed;
        capture([&] { failed = f.merge->statics_export(form.oneFile, true); });
        files.m_replaceFlush = nullptr;
        EXPECT_EQ(failed.folder, "");
        EXPECT_EQ(failed.failure.rfind("cannot write " + exports + "/.", 0), 0u) << "[" << failed.failure << "]";
        EXPECT_NE(failed.failure.find(": Input/output error"), std::string::npos) << failed.failure;
        EXPECT_EQ(folderEntries(exports), before);
    }
}

// Each form under a file-size limit, as a disk that fills part way refuses a file: the first
// file that does not fit fails the export, which says that file and why, and leaves nothing
// under "StaticsExport", no cut file and no folder. The limits let every file through up to the
// one chosen, whose size (from a whole export) is more than the limit.
TEST(StaticsExport, AFileSizeLimitFailsTheExportAndLeavesNothing)
{
    MergeFixture f;
    threeModels(f);
    const std::string exports = f.path() + "/StaticsExport";
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        std::string reference;
        capture([&] { reference = f.merge->statics_export(form.oneFile, true).folder; });
        ASSERT_FALSE(reference.empty());
        const std::string stamp = fs::path(reference).filename().string();
        // The files in the order the export writes them, with their sizes.
        std::vector<std::pair<std::string, uint64_t>> written;
        if (!form.oneFile) {
            for (const char* ending : {"_legend.txt", "_shot.csv", "_station.csv"})
                written.emplace_back(ending, fs::file_size(reference + "/" + stamp + ending));
        } else {
            for (const char* stem : {"DelayTime___A___Final", "DelayTime___A___A", "DelayTime___A___B",
                                     "DelayTime___B___Z", "AANS___Q___T"})
                for (const char* ending : {"___shot.csv", "___station.csv"}) {
                    const std::string name = std::string(stem) + ending;
                    written.emplace_back(name, fs::file_size(reference + "/" + name));
                }
        }
        ASSERT_EQ(unstamped(reference).size(), written.size());
        fs::remove_all(reference);

        // A limit below each file in turn, above every file written before it (when there is one).
        for (size_t at = 0; at < written.size(); ++at) {
            uint64_t before = 0;
            for (size_t i = 0; i < at; ++i)
                before = std::max(before, written[i].second);
            if (written[at].second <= before)
                continue;
            const uint64_t limit = written[at].second - 1;
            SCOPED_TRACE("limit " + std::to_string(limit) + ", " + written[at].first + " does not fit");
            SteppedChild child([&](const SteppedChild::Side& side) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit small{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &small);
                const auto exported = f.merge->statics_export(form.oneFile, true);
                side.sayLine(exported.folder);
                side.sayLine(exported.failure);
                return 0;
            });
            EXPECT_EQ(child.nextLine(), "") << "no export is said made";
            const std::string failure = child.nextLine();
            EXPECT_EQ(child.wait(), 0);
            EXPECT_EQ(failure.rfind("cannot write " + exports + "/.", 0), 0u) << failure;
            const std::string said = written[at].first + ": File too large";
            EXPECT_NE(failure.find(said), std::string::npos) << failure;
            EXPECT_TRUE(folderEntries(exports).empty()) << "the export left something";
        }
    }
}

// An export that asks for statics of models that hold none makes nothing and says so (no
// failure), in either form; the same export with statics counts them.
TEST(StaticsExport, ModelsWithoutStaticsGiveNoExportWhenStaticsAreAskedFor)
{
    MergeFixture f;
    const std::string exports = f.path() + "/StaticsExport";
    modelFolder(f, "DelayTime", "N", modelTable("Shot", f.shots, {{"Elevation", [](size_t) { return 1.0; }}}),
                modelTable("Station", f.stations, {{"Elevation", [](size_t) { return 1.0; }}}));
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        Program_Merge::StaticsExported exported;
        const auto c = capture([&] { exported = f.merge->statics_export(form.oneFile, true); });
        EXPECT_EQ(c.reports, 0) << c.out;
        EXPECT_EQ(exported.folder, "");
        EXPECT_EQ(exported.failure, "");
        EXPECT_EQ(exported.columns, 0);
        EXPECT_TRUE(folderEntries(exports).empty());
    }
    threeModels(f);
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        Program_Merge::StaticsExported exported;
        capture([&] { exported = f.merge->statics_export(form.oneFile, true); });
        EXPECT_FALSE(exported.folder.empty());
        EXPECT_EQ(exported.columns, 5);
    }
}

// Another export takes the stamp's folder while this one writes its files (another program, in
// the same second): this one is put in place under the next free name, its wide files named after
// it, and the other's folder stays as it is.
TEST(StaticsExport, AnExportWhoseNameIsTakenMeanwhileTakesTheNextOne)
{
    MergeFixture f;
    threeModels(f);
    FixedStamp fixed("January_02_2026_03_04_05");
    const std::string base = f.path() + "/StaticsExport/January_02_2026_03_04_05";
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        fs::remove_all(f.path() + "/StaticsExport");
        // At the first file's flush, the other export is put in place.
        auto& files = QuandorFileSystem::singleton();
        auto flushes = std::make_shared<int>(0);
        files.m_replaceFlush = [flushes, base](auto, int32_t fd) {
            if (++*flushes == 1) {
                fs::create_directories(base);
                writeText(base + "/other.txt", "another export");
            }
            return ::fsync(fd);
        };
        Program_Merge::StaticsExported exported;
        const auto c = capture([&] { exported = f.merge->statics_export(form.oneFile, true); });
        files.m_replaceFlush = nullptr;
        EXPECT_EQ(c.reports, 0) << c.out;
        EXPECT_EQ(exported.failure, "");
        ASSERT_EQ(exported.folder, base + "_2");
        EXPECT_EQ(folderFiles(base), (std::map<std::string, std::string>{{"other.txt", "another export"}}));
        const auto made = folderFiles(exported.folder);
        EXPECT_EQ(made.size(), form.oneFile ? 10u : 3u);
        if (!form.oneFile) {
            for (const char* ending : {"_legend.txt", "_shot.csv", "_station.csv"})
                EXPECT_EQ(made.count("January_02_2026_03_04_05_2" + std::string(ending)), 1u) << ending;
        }
        EXPECT_TRUE(hiddenEntries(f.path() + "/StaticsExport").empty());
    }
}
