// The three text pick imports through the built runner, as the refraction window's "ASCII import"
// dialog starts them: the reference line's hand picks written out in every layout its files can
// express and imported into the line's own merge, files with bad lines, a missing file, a file of
// another line, a file whose delimiter is not the dialog's, and the field record and channel
// import on a merge without those columns. A refusal leaves every byte of the merge and its
// datasets as it was.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Job/SegyImportHDF5.h"
#include "Job/PickImportReader.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobRunHere.h"
#include "JobTestSupport.h"
#include "ReferenceLine.h"
#include "RunnerOutcome.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<DataStore> importRequest(const std::string& className, const std::string& merge,
                                         const std::string& root, const std::string& file,
                                         const std::string& delimit, bool kill)
{
    // The keys the "ASCII import" dialog writes.
    auto o = DataStore::instance();
    o->value_put("Merge_Name", merge);
    o->value_put("QuandorPath", root);
    o->value_put("pickName", "Pick_User");
    o->value_put("File", file);
    o->value_put("Delimit", delimit);
    o->value_putBool("Kill", kill);
    o->value_put("ClassName", className);
    return o;
}

bool hasComment(const RunnerOutcome& o, const std::string& text)
{
    return std::find(o.comments.begin(), o.comments.end(), text) != o.comments.end();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

// Every trace of the merge by (shot key, station key) of the named headers, with its pick.
std::map<std::pair<int64_t, int64_t>, double> picksBy(const std::string& name, const std::string& root,
                                                      const std::string& shotKey, const std::string& stationKey)
{
    std::map<std::pair<int64_t, int64_t>, double> picks;
    std::shared_ptr<Program_Merge> merge;
    capture([&] { merge = std::make_shared<Program_Merge>(name, root); });
    auto shots = merge->geometry_Shot();
    const size_t c = size_t(shots->column_index("ShotID", DataType::Int32));
    for (size_t r = 0; r < shots->row_count(); ++r) {
        auto g = Gather::instance();
        capture([&] { merge->gather(g, long(shots->getInt64(r, c)), true, "Shot"); });
        for (int t = 0; t < g->traceCount(); ++t)
            picks[{std::llround(g->headerDouble(t, "Shot", shotKey)), std::llround(g->headerDouble(t, "Station", stationKey))}] =
                g->headerDouble(t, "Trace", "Pick_User");
    }
    return picks;
}

// The merge and its datasets, every byte: what a refused import must leave alone.
std::map<std::string, std::string> mergeBytes(const std::string& root)
{
    std::map<std::string, std::string> all;
    for (const char* folder : {"Merges", "Datasets", "SeismicDatasets"})
        for (auto& [path, bytes] : folderTree(root + "/" + folder))
            // The runner's own record of each job it ran is not the merge's data.
            if (path.find("/Flows/") == std::string::npos)
                all[std::string(folder) + "/" + path] = bytes;
    return all;
}

// ---- the reference line as a merge -----------------------------------------------------------

// The line's header words: shot point (bytes 17-20) and receiver (13-16) as point numbers,
// positions in cm under the coordinate scalar, lag time A for the first-sample time, and the
// SEG-2 file number (9-12) and trace in file (5-8) as the trace's field record and channel.
std::string referenceMap(const std::string& folder)
{
    auto map = SegyDictionary::instance();
    map->addPrestack();
    for (unsigned i = 0; i < map->size(); ++i) {
        auto e = map->get(i);
        if (e->m_columnName == WG::PointNumber) {
            e->m_byte = e->m_tableName == WG::Shot ? 16 : 12;
            e->m_conversion = SegyTraceHeaderOperations::None;
            e->m_scalar = 0;
        }
    }
    map->add(WG::Trace, PickImportReader::FieldRecordColumn, 8, DataType::Int32, DataType::Int32, 1,
             SegyTraceHeaderOperations::None);
    map->add(WG::Trace, PickImportReader::ChannelColumn, 4, DataType::Int32, DataType::Int32, 1,
             SegyTraceHeaderOperations::None);
    map->add(WG::Trace, SegyDictionary::LagTimeAColumn, SegyDictionary::LagTimeAByte, DataType::Int16, DataType::Int32,
             1, SegyTraceHeaderOperations::None);
    const std::string path = folder + "/profil5.csv";
    EXPECT_TRUE(map->saveCSV(path));
    return path;
}

struct ReferenceRow {
    int shotPoint = 0;
    int file = 0;
    int receiver = 0;
    double sx = 0;
    double rx = 0;
    double pick = 0;
};

std::vector<ReferenceRow> referenceRows(const std::string& line)
{
    std::vector<ReferenceRow> rows;
    std::ifstream csv(line + "/picks.csv");
    std::string text;
    std::getline(csv, text);
    while (std::getline(csv, text)) {
        std::vector<std::string> f;
        std::stringstream s(text);
        for (std::string field; std::getline(s, field, ',');)
            f.push_back(field);
        if (f.size() >= 7)
            rows.push_back({std::stoi(f[0]), std::stoi(f[1]), std::stoi(f[2]), std::stod(f[3]), std::stod(f[4]),
                            std::stod(f[6])});
    }
    return rows;
}

} // namespace

// The person's 1858 picks in each layout: positions from the picks file's geometry columns,
// line and point numbers from the merge's own shot and station tables; each import starts from
// the merge as the SEG-Y import left it (no picks) and lands every pick on its trace, the two
// traces the person did not pick left without one.
TEST(PickImport, ReferenceLineInEveryLayoutItCanExpress)
{
    const std::string line = referenceLine();
    if (line.empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";
    TempDir dir;
    const std::string root = dir.str();
    std::vector<std::string> files;
    for (int s = 1; s <= 31; ++s) {
        char name[16];
        std::snprintf(name, sizeof name, "/sp%02d.sgy", s);
        files.push_back(line + name);
    }
    auto options = DataStore::instance();
    options->list_put("Files", files);
    options->value_put("leMergeName", "Profil5");
    options->value_put("cmbQuandorData", root);
    options->value_put("Dictionary", referenceMap(root));
    options->value_putInt32("cmbDatasetMethod", 1);
    const JobRun imported = runHere<SegyImportHDF5>(options);
    ASSERT_EQ(imported.result, "") << imported.out.out.substr(0, 20000);

    const auto rows = referenceRows(line);
    ASSERT_EQ(rows.size(), 1858u);
    const auto person = referenceLinePicks(line);
    // The merge's own numbers of each shot point and receiver.
    std::map<int, std::pair<int64_t, int64_t>> shotLP, stationLP;
    {
        std::shared_ptr<Program_Merge> merge;
        capture([&] { merge = std::make_shared<Program_Merge>("Profil5", root); });
        ASSERT_TRUE(merge->valid());
        for (auto [table, out] : {std::pair{merge->geometry_Shot(), &shotLP}, std::pair{merge->geometry_Station(), &stationLP}})
            for (size_t r = 0; r < table->row_count(); ++r) {
                const auto point = std::llround(table->getDouble(r, size_t(table->column_indexIfValid("PointNumber", -1))));
                (*out)[int(point)] = {std::llround(table->getDouble(r, size_t(table->column_indexIfValid("LineNumber", -1)))), point};
            }
        ASSERT_EQ(shotLP.size(), 31u);
        ASSERT_EQ(stationLP.size(), 60u);
    }
    std::string dataFile;
    for (const auto& e : fs::recursive_directory_iterator(root + "/SeismicDatasets"))
        if (e.path().filename() == "data" && e.path().parent_path().filename() == "TraceTable")
            dataFile = e.path().string();
    ASSERT_FALSE(dataFile.empty());
    const std::string unpicked = readFile(dataFile);

    struct Layout {
        const char* name;
        const char* className;
        const char* delimit;
        bool header;
        std::function<std::string()> text;
    };
    const std::vector<Layout> layouts = {
        {"sx sy rx ry p, blanks and tabs", "PickImport_XYP_Job", "Space", true,
         [&] {
             std::string t = "# hand picks of Profil5\nsx sy rx ry pick_ms\n";
             char l[128];
             for (const auto& r : rows) {
                 std::snprintf(l, sizeof l, "%.2f  0\t%.2f 0   %.2f\n", r.sx, r.rx, r.pick);
                 t += l;
             }
             return t;
         }},
        {"sx,sy,rx,ry,p", "PickImport_XYP_Job", "Comma", false,
         [&] {
             std::string t;
             char l[128];
             for (const auto& r : rows) {
                 std::snprintf(l, sizeof l, "%.2f,0.0,%.2f,0.0,%.2f\r\n", r.sx, r.rx, r.pick);
                 t += l;
             }
             return t;
         }},
        {"sline,spoint,rline,rpoint,pick", "PickImport_LinePointPick_Job", "Comma", true,
         [&] {
             std::string t = "sline,spoint,rline,rpoint,pick\n";
             char l[128];
             for (const auto& r : rows) {
                 std::snprintf(l, sizeof l, "%lld, %lld, %lld, %lld, %.2f\n", (long long)shotLP[r.shotPoint].first,
                               (long long)shotLP[r.shotPoint].second, (long long)stationLP[r.receiver].first,
                               (long long)stationLP[r.receiver].second, r.pick);
                 t += l;
             }
             return t;
         }},
    };
    EventReader reader;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        writeBytes(dataFile, std::vector<unsigned char>(unpicked.begin(), unpicked.end()));
        const std::string file = root + "/picks.txt";
        writeText(file, layout.text());
        const RunnerResult run = runRunner(importRequest(layout.className, "Profil5", root, file, layout.delimit, false), reader);
        const RunnerOutcome o = outcome(run);
        EXPECT_EQ(run.status, 0) << run.out.substr(0, 20000);
        EXPECT_EQ(o.result, "Success") << joined(o.comments);
        EXPECT_TRUE(hasComment(o, std::string("Lines read: 1858") + (layout.header ? " (after one header line)" : "")))
            << joined(o.comments);
        EXPECT_TRUE(hasComment(o, "Picks written: 1858 into \"Pick_User\"")) << joined(o.comments);
        EXPECT_TRUE(hasComment(o, "Lines unmatched: 0")) << joined(o.comments);
        EXPECT_TRUE(hasComment(o, "Lines unreadable: 0")) << joined(o.comments);
        EXPECT_TRUE(hasComment(o, "Traces no line matched: 2 (their picks kept)")) << joined(o.comments);

        const auto stored = picksBy("Profil5", root, "PointNumber", "PointNumber");
        ASSERT_EQ(stored.size(), 1860u);
        int within = 0, none = 0;
        double worst = 0;
        for (const auto& [key, pick] : stored) {
            const auto it = person.find({int(key.first), int(key.second)});
            if (it == person.end()) {
                none += pick == -9999 ? 1 : 0;
                continue;
            }
            worst = std::max(worst, std::fabs(pick - it->second.pick));
            within += std::fabs(pick - it->second.pick) <= 0.01 ? 1 : 0;
        }
        EXPECT_EQ(within, 1858);
        EXPECT_EQ(none, 2);
        std::cout << "IMPORT " << layout.name << ": 1858 lines, " << within << " picks within 0.01 ms, largest difference "
                  << worst << " ms, " << none << " traces unpicked" << std::endl;
        RecordProperty(std::string("MaxDifference ") + layout.name, std::to_string(worst));
        EXPECT_FALSE(fs::exists(fs::path(dataFile).parent_path().parent_path() / "TraceTable.pickimport"));
    }

    // The file's record and receiver numbers would give the third layout, but the SEG-Y import
    // keeps no field record and channel columns in its trace table (whatever the map names):
    // that import refuses before it changes anything.
    std::string text;
    char l[64];
    for (const auto& r : rows) {
        std::snprintf(l, sizeof l, "%d %d %.2f\n", r.file, r.receiver, r.pick);
        text += l;
    }
    writeText(root + "/picks.txt", text);
    const auto before = mergeBytes(root);
    const RunnerResult run =
        runRunner(importRequest("PickImport_FFIDChan_Job", "Profil5", root, root + "/picks.txt", "Space", true), reader);
    const RunnerOutcome o = outcome(run);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(o.result, "Failed");
    ASSERT_FALSE(o.comments.empty());
    EXPECT_EQ(o.comments.back().rfind("The merge has no field record and channel columns", 0), 0u) << joined(o.comments);
    EXPECT_EQ(changedPaths(before, mergeBytes(root)), std::vector<std::string>{});
}

// Files a user meets: each through the runner, with the counts the window shows, and nothing at
// all changed where the import refuses.
TEST(PickImport, BadFilesCountTheirLinesOrRefuseChangingNothing)
{
    // Two datasets, shots 0..3: shot s at (100 + 200 s, 200) (line 1 point 10 + s), its trace i
    // at station 1 + s + i (line 2) at (30 (1 + s + i), 10), pick 100 + 10 s + i. Stations lie
    // 30 apart: positions match within 15.
    JobMerge f(2, 3, 4, nullptr, 2, true);
    const std::string root = f.root;
    EventReader reader;
    const auto original = picksBy("M", root, "ShotID", "StationID");
    ASSERT_EQ(original.size(), 12u);
    const auto unpicked = mergeBytes(root);
    auto keyOf = [&](int s, int i) {
        // The merge's IDs of shot s's trace i, found by its pick.
        for (const auto& [key, pick] : original)
            if (std::fabs(pick - (100 + 10 * s + i)) < 1e-3)
                return key;
        ADD_FAILURE() << s << " " << i;
        return std::pair<int64_t, int64_t>{};
    };

    struct Case {
        const char* name;
        const char* className;
        std::string text; // "" for no file
        const char* delimit;
        bool kill;
        bool refused;
        std::vector<std::string> comments;              // present, in this order
        std::map<std::pair<int, int>, double> changed; // (shot, trace) -> pick; the rest stay (or go with kill)
    };
    const std::string missing = root + "/no such picks.txt";
    const std::vector<Case> cases = {
        {"garbled lines", "PickImport_XYP_Job",
         "# a comment\n"
         "sx,sy,rx,ry,pick\n"              // 2: the header
         "100,200,30,10,55.5\n"            // 3: shot 0 trace 0
         "\n"
         "  300 , 200 , 74 , 10 , 66.25\n" // 5: shot 1 trace 0 (station 2 at 60, 14 away)
         "300,200,75,18,1\n"               // 6: 17 from both stations: unmatched
         "100,200,abc,10,5\n"              // 7
         "100,200,60\n"                    // 8
         "100 200 60 10 7\n"               // 9: blanks where commas are asked
         "100,200,60,10,\n"                // 10: shot 0 trace 1, empty pick
         "500,200,120,10,-9999\n"          // 11: shot 2 trace 1, no pick
         "700,200,120,10,1e3x\n"           // 12
         "100,200,,10,4\n"                 // 13
         "x,y\n"                           // 14: the sixth unreadable line, not listed
         "700,200,150,10,77.125,\n",       // 15: shot 3 trace 1, a delimiter after the last field
         "Comma", false, false,
         {"Lines read: 12 (after one header line)", "Picks written: 3 into \"Pick_User\"",
          "Lines giving no pick (-9999 or empty), their traces set to -9999: 2", "Lines unmatched: 1",
          "Lines unreadable: 6", "Line 7: field 3 (\"abc\") is not a number",
          "Line 8: 3 fields, 5 expected (delimiter Comma)",
          "Line 9: 1 field, 5 expected (delimiter Comma): the line holds no comma",
          "Line 12: the pick (\"1e3x\") is not a number", "Line 13: field 3 is empty",
          "Traces no line matched: 7 (their picks kept)"},
         {{{0, 0}, 55.5}, {{1, 0}, 66.25}, {{0, 1}, -9999}, {{2, 1}, -9999}, {{3, 1}, 77.125}}},
        {"kill picks not imported", "PickImport_LinePointPick_Job", "1 11 2 3 42.5\n1\t13\t2\t6  43.75\n1 13 2 99 1\n",
         "Space", true, false,
         {"Lines read: 3", "Picks written: 2 into \"Pick_User\"", "Lines unmatched: 1", "Lines unreadable: 0",
          "Traces no line matched: 10 (10 picks killed)"},
         {{{1, 1}, 42.5}, {{3, 2}, 43.75}, {{0, 0}, -9999}, {{0, 1}, -9999}, {{0, 2}, -9999}, {{1, 0}, -9999},
          {{1, 2}, -9999}, {{2, 0}, -9999}, {{2, 1}, -9999}, {{2, 2}, -9999}, {{3, 0}, -9999}, {{3, 1}, -9999}}},
        {"missing file", "PickImport_XYP_Job", "", "Comma", true, true,
         {"The pick file cannot be opened: " + missing}, {}},
        {"another line", "PickImport_XYP_Job", "5100,200,5030,10,55\n5300,200,5060,10,56\n", "Comma", true, true,
         {"Lines read: 2", "Picks written: 0 into \"Pick_User\"", "Lines unmatched: 2", "Traces no line matched: 12",
          "No line of " + root + "/picks.txt matched a trace of the merge: no pick was changed"},
         {}},
        {"commas read with blanks", "PickImport_XYP_Job", "100,200,30,10,55.5\n300,200,60,10,56\n", "Space", true, true,
         {"Lines read: 2", "Lines unreadable: 2", "Line 1: 1 field, 5 expected (delimiter Space): the line holds commas",
          "Line 2: 1 field, 5 expected (delimiter Space): the line holds commas", "Traces no line matched: 12"},
         {}},
        {"blanks read with commas", "PickImport_LinePointPick_Job", "1 10 2 1 55.5\n", "Comma", false, true,
         {"Lines read: 1", "Line 1: 1 field, 5 expected (delimiter Comma): the line holds no comma",
          "No line of " + root + "/picks.txt matched a trace of the merge: no pick was changed"},
         {}},
        {"no field record and channel columns", "PickImport_FFIDChan_Job", "1 1 55.5\n", "Space", true, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = missing;
        if (!c.text.empty()) {
            file = root + "/picks.txt";
            writeText(file, c.text);
        }
        const auto bytes = mergeBytes(root);
        const RunnerResult run = runRunner(importRequest(c.className, "M", root, file, c.delimit, c.kill), reader);
        const RunnerOutcome o = outcome(run);
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.result, c.refused ? "Failed" : "Success") << joined(o.comments);
        EXPECT_EQ(run.status, c.refused ? 1 : 0) << run.out.substr(0, 10000);
        size_t at = 0;
        for (const std::string& expected : c.comments) {
            const auto it = std::find(o.comments.begin() + long(at), o.comments.end(), expected);
            EXPECT_NE(it, o.comments.end()) << "\"" << expected << "\" not found in order in:\n" << joined(o.comments);
            if (it != o.comments.end())
                at = size_t(it - o.comments.begin());
        }
        if (c.refused) {
            // "Kill picks not imported" ticked: a refusal kills nothing and says no kill.
            for (const std::string& comment : o.comments)
                EXPECT_EQ(comment.find("killed"), std::string::npos) << comment;
            if (std::string(c.className) == "PickImport_FFIDChan_Job") {
                ASSERT_FALSE(o.comments.empty());
                EXPECT_EQ(o.comments.back().rfind("The merge has no field record and channel columns (\"FFID\" and "
                                                  "\"Channel\" in the trace table of ",
                                                  0),
                          0u)
                    << joined(o.comments);
                EXPECT_NE(o.comments.back().find("): no pick was changed"), std::string::npos);
            }
            EXPECT_EQ(changedPaths(bytes, mergeBytes(root)), std::vector<std::string>{});
            continue;
        }
        auto expected = original;
        if (c.kill)
            for (auto& [key, pick] : expected)
                pick = -9999;
        for (const auto& [which, pick] : c.changed)
            expected[keyOf(which.first, which.second)] = pick;
        const auto now = picksBy("M", root, "ShotID", "StationID");
        for (const auto& [key, pick] : expected)
            EXPECT_NEAR(now.at(key), pick, 1e-4) << key.first << " " << key.second;
        for (const char* d : {"A", "B"})
            EXPECT_FALSE(fs::exists(root + "/Datasets/" + d + "/TraceTable.pickimport"));
        // The next case starts from the merge as it was.
        for (const auto& [path, content] : unpicked)
            if (path.size() > 5 && path.compare(path.size() - 5, 5, "/data") == 0)
                writeText(root + "/" + path, content);
    }
}

// The reading rules alone: the header only as the first line that is not a comment, blank and
// tab runs as one delimiter, a "+" sign, a trailing delimiter, empty and -9999 picks.
TEST(PickImport, LinesAreReadByTheDialogsDelimiter)
{
    struct Case {
        const char* text;
        PickImportReader::Layout layout;
        bool whitespace;
        int64_t read;
        int64_t unreadable;
        bool header;
        std::vector<double> picks;
    };
    using L = PickImportReader::Layout;
    const Case cases[] = {
        {"# c\nffid chan pick\n1 2 3.5\n", L::FieldRecordChannel, true, 1, 0, true, {3.5}},
        {"1 2 3.5\nffid chan pick\n", L::FieldRecordChannel, true, 2, 1, false, {3.5}},
        {"\t1\t \t2  +3.5 \n", L::FieldRecordChannel, true, 1, 0, false, {3.5}},
        {"1,2,-9999\n1,2,\n1,2,4,\n1,2,4,,\n", L::FieldRecordChannel, false, 4, 0, false, {-9999, -9999, 4, 4}},
        {"1,2,3,4,5\n1;2;3;4;5\n", L::LinePoints, false, 2, 1, false, {5}},
        {"1,2,3,4,nan\n1,2,3,4,inf\n", L::Positions, false, 2, 2, false, {}},
        {"a,b,c,d,e,f\n", L::Positions, false, 1, 1, false, {}},
        {"sx,sy,rx,ry,p\n1,2,3,4,5\n", L::Positions, true, 2, 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        const auto parsed = PickImportReader::parse(in, c.layout, c.whitespace);
        EXPECT_EQ(parsed.read, c.read);
        EXPECT_EQ(parsed.unreadable, c.unreadable);
        EXPECT_EQ(parsed.headerSkipped, c.header);
        std::vector<double> picks;
        for (const auto& l : parsed.lines)
            picks.push_back(l.pick);
        EXPECT_EQ(picks, c.picks);
    }
}

// A merge whose datasets' trace tables carry field record and channel columns (as an import that
// keeps them writes them): each line finds its trace by the two numbers, in every dataset.
TEST(PickImport, FieldRecordAndChannelFindTheirTraces)
{
    JobMerge f(2, 3, 4, nullptr, 2, true);
    const std::string root = f.root;
    // Trace i of shot s (pick 100 + 10 s + i) gets field record 500 + s and channel i + 1.
    for (const char* name : {"A", "B"}) {
        const std::string folder = root + "/Datasets/" + name + "/TraceTable";
        std::shared_ptr<Table> rows;
        std::vector<std::pair<std::string, int32_t>> columns;
        {
            auto old = DiskTable::instance(folder, false);
            ASSERT_TRUE(old->m_valid);
            rows = old->table_sequential(0, old->m_totalRows, true, false);
            for (int32_t c = 0; c < old->column_count(); ++c)
                columns.push_back({old->column_get(c)->Name, old->column_get(c)->Type});
        }
        const size_t pick = size_t(rows->column_indexIfValid("Pick_User", -1));
        const size_t record = size_t(rows->column_index("FFID", DataType::Int32));
        const size_t channel = size_t(rows->column_index("Channel", DataType::Int32));
        for (size_t r = 0; r < rows->row_count(); ++r) {
            const int value = int(std::lround(rows->getDouble(r, pick))) - 100;
            rows->putInt32(r, record, 500 + value / 10);
            rows->putInt32(r, channel, value % 10 + 1);
        }
        fs::remove_all(folder);
        auto table = DiskTable::instance(folder, false);
        for (const auto& [column, type] : columns)
            table->construct_addColumn(column, type);
        table->construct_addColumn("FFID", DataType::Int32);
        table->construct_addColumn("Channel", DataType::Int32);
        table->construct_finishedAddingColumns();
        table->construct_addTable(rows);
        table->lookup_generate();
        table->saveInfo();
    }
    const auto original = picksBy("M", root, "ShotID", "StationID");
    ASSERT_EQ(original.size(), 12u);
    writeText(root + "/picks.txt", "FFID CHAN PICK\n501 2 66.5\n503\t3\t77.25\n503 9 5\n");
    EventReader reader;
    const RunnerResult run =
        runRunner(importRequest("PickImport_FFIDChan_Job", "M", root, root + "/picks.txt", "Space", false), reader);
    const RunnerOutcome o = outcome(run);
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 10000);
    EXPECT_EQ(o.result, "Success") << joined(o.comments);
    for (const char* text : {"Lines read: 3 (after one header line)", "Picks written: 2 into \"Pick_User\"",
                             "Lines unmatched: 1", "Lines unreadable: 0", "Traces no line matched: 10 (their picks kept)"})
        EXPECT_TRUE(hasComment(o, text)) << text << "\n" << joined(o.comments);
    const auto now = picksBy("M", root, "ShotID", "StationID");
    int changed = 0;
    for (const auto& [key, pick] : original) {
        const double was = pick;
        const double expected = std::fabs(was - 111) < 1e-3 ? 66.5 : std::fabs(was - 132) < 1e-3 ? 77.25 : was;
        EXPECT_NEAR(now.at(key), expected, 1e-4) << key.first << " " << key.second;
        changed += expected != was ? 1 : 0;
    }
    EXPECT_EQ(changed, 2);
}

namespace {

// The reference line imported into a merge of its own under root, from the SEG-Y files of folder.
void importReferenceLine(const std::string& folder, const std::string& root, const std::string& name)
{
    std::vector<std::string> files;
    for (int s = 1; s <= 31; ++s) {
        char file[16];
        std::snprintf(file, sizeof file, "/sp%02d.sgy", s);
        files.push_back(folder + file);
    }
    auto options = DataStore::instance();
    options->list_put("Files", files);
    options->value_put("leMergeName", name);
    options->value_put("cmbQuandorData", root);
    options->value_put("Dictionary", referenceMap(root));
    options->value_putInt32("cmbDatasetMethod", 1);
    const JobRun imported = runHere<SegyImportHDF5>(options);
    ASSERT_EQ(imported.result, "") << imported.out.out.substr(0, 20000);
}

void putBigEndian32(std::string& bytes, size_t at, int32_t value)
{
    const auto u = uint32_t(value);
    for (int k = 0; k < 4; ++k)
        bytes[at + size_t(k)] = char((u >> (24 - 8 * k)) & 0xff);
}

int32_t bigEndian32(const std::string& bytes, size_t at)
{
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k)
        u = (u << 8) | uint32_t(uint8_t(bytes[at + size_t(k)]));
    return int32_t(u);
}

} // namespace

// The person's picks with their positions written to a decimetre, as the pick export writes
// them, into the line as imported and into the line with one trace of the first shot recorded
// at a new station 5 cm from its own (a re-surveyed point): every line finds its trace in both,
// within half the median distance between neighbouring stations, which the one close pair does
// not shrink.
TEST(PickImport, DecimetrePositionsMatchWhereAStationWasSurveyedAgain)
{
    const std::string line = referenceLine();
    if (line.empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";
    TempDir asImported, resurveyed, moved;
    importReferenceLine(line, asImported.str(), "Profil5");
    // Trace 11 of sp01.sgy (receiver 11): its receiver x (bytes 81-84, cm under the scalar -100)
    // 5 cm further and its receiver number (bytes 13-16) a new one, 99.
    for (int s = 1; s <= 31; ++s) {
        char file[16];
        std::snprintf(file, sizeof file, "/sp%02d.sgy", s);
        fs::copy_file(line + file, moved.str() + file);
    }
    std::string first = readFile(moved.str() + "/sp01.sgy");
    const size_t samples = size_t(uint16_t((uint8_t(first[3220]) << 8) | uint8_t(first[3221])));
    const size_t trace = 3600 + 10 * (240 + 4 * samples);
    ASSERT_EQ(bigEndian32(first, trace + 12), 11);
    const int32_t x = bigEndian32(first, trace + 80);
    putBigEndian32(first, trace + 80, x + 5);
    putBigEndian32(first, trace + 12, 99);
    writeBytes(moved.str() + "/sp01.sgy", std::vector<unsigned char>(first.begin(), first.end()));
    importReferenceLine(moved.str(), resurveyed.str(), "Profil5");

    const auto rows = referenceRows(line);
    ASSERT_EQ(rows.size(), 1858u);
    const auto person = referenceLinePicks(line);
    std::string text;
    char l[128];
    for (const auto& r : rows) {
        std::snprintf(l, sizeof l, "%.1f,%.1f,%.1f,%.1f,%.2f\n", r.sx, 0.0, r.rx, 0.0, r.pick);
        text += l;
    }
    EventReader reader;
    for (const std::string& root : {asImported.str(), resurveyed.str()}) {
        const bool isMoved = root == resurveyed.str();
        SCOPED_TRACE(isMoved ? "a station 5 cm from another" : "as imported");
        writeText(root + "/picks.txt", text);
        const RunnerResult run =
            runRunner(importRequest("PickImport_XYP_Job", "Profil5", root, root + "/picks.txt", "Comma", false), reader);
        const RunnerOutcome o = outcome(run);
        EXPECT_EQ(o.result, "Success") << joined(o.comments);
        EXPECT_TRUE(hasComment(o, "Picks written: 1858 into \"Pick_User\"")) << joined(o.comments);
        EXPECT_TRUE(hasComment(o, "Lines unmatched: 0")) << joined(o.comments);
        std::string tolerance;
        for (const auto& c : o.comments)
            if (c.rfind("Positions matched within ", 0) == 0)
                tolerance = c;
        EXPECT_NE(tolerance.find("(half the median distance between neighbouring stations, "), std::string::npos)
            << joined(o.comments);
        int landed = 0;
        const auto stored = picksBy("Profil5", root, "PointNumber", "PointNumber");
        EXPECT_EQ(stored.size(), 1860u);
        EXPECT_EQ(stored.count({1, 99}), isMoved ? 1u : 0u);
        for (const auto& [key, pick] : stored) {
            // The moved trace was receiver 11 of shot point 1.
            const std::pair<int, int> was =
                isMoved && key == std::pair<int64_t, int64_t>{1, 99} ? std::pair<int, int>{1, 11}
                                                                     : std::pair<int, int>{int(key.first), int(key.second)};
            const auto it = person.find(was);
            landed += it != person.end() && std::fabs(pick - it->second.pick) <= 0.01 ? 1 : 0;
        }
        EXPECT_EQ(landed, 1858);
        std::cout << "DECIMETRE POSITIONS " << (isMoved ? "with a station 5 cm from another" : "as imported") << ": "
                  << landed << " of 1858 picks on their traces; " << tolerance << std::endl;
        RecordProperty(isMoved ? "MatchedResurveyed" : "MatchedAsImported", std::to_string(landed));
    }
}

// The spacing positions are matched within: the median distance from each distinct place to
// the nearest other, against the same median found by trying every pair, on layouts a survey
// has (a line, a line with a re-surveyed point, stations recorded twice at one place, a grid,
// scattered points), and with far fewer distances computed than pairs exist.
TEST(PickImport, SpacingIsTheMedianDistanceBetweenNeighbouringPlaces)
{
    using Points = std::vector<std::pair<double, double>>;
    // Every pair tried: the reference the search must equal.
    auto byEveryPair = [](const Points& points) {
        Points places;
        for (const auto& p : points) {
            bool seen = false;
            for (const auto& q : places)
                seen = seen || std::hypot(p.first - q.first, p.second - q.second) < 1e-4;
            if (!seen)
                places.push_back(p);
        }
        std::vector<double> nearest;
        for (size_t i = 0; i < places.size(); ++i) {
            double best = INFINITY;
            for (size_t j = 0; j < places.size(); ++j)
                if (j != i)
                    best = std::min(best, std::hypot(places[i].first - places[j].first, places[i].second - places[j].second));
            if (std::isfinite(best))
                nearest.push_back(best);
        }
        if (nearest.empty())
            return 0.0;
        std::sort(nearest.begin(), nearest.end());
        const size_t n = nearest.size();
        return n % 2 ? nearest[n / 2] : 0.5 * (nearest[n / 2 - 1] + nearest[n / 2]);
    };
    Points line, resurveyed, twice, grid, scattered, oblique;
    for (int i = 0; i < 60; ++i)
        line.push_back({2.0 * i, 0});
    resurveyed = line;
    resurveyed.push_back({20.05, 0});
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 3; ++k)
            twice.push_back({5.0 * i, 100.0});
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 20; ++j)
            grid.push_back({25.0 * i, 50.0 * j});
    uint64_t seed = 12345;
    auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return double(seed >> 11) / double(1ull << 53);
    };
    for (int i = 0; i < 2000; ++i)
        scattered.push_back({1000 * uniform(), 300 * uniform()});
    for (int i = 0; i < 500; ++i)
        oblique.push_back({0.6 * 3.0 * i + 0.01 * uniform(), 0.8 * 3.0 * i});
    struct Case {
        const char* name;
        const Points& points;
        double expected; // analytic, where the layout gives one
    };
    const Case cases[] = {
        {"a line 2 apart", line, 2.0},
        {"a line with one point surveyed again 5 cm away", resurveyed, 2.0},
        {"each station three times at its place", twice, 5.0},
        {"a grid 25 by 50", grid, 25.0},
        {"scattered", scattered, -1},
        {"an oblique line", oblique, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = PickImportReader::spacing(c.points);
        const double reference = byEveryPair(c.points);
        EXPECT_NEAR(s.median, reference, 1e-9);
        if (c.expected > 0) {
            EXPECT_NEAR(s.median, c.expected, 1e-9);
        }
        const double n = double(s.places);
        EXPECT_LT(double(s.comparisons), 16 * n * std::log2(n) + 16) << s.places << " places";
    }
    // Fewer than two places: no spacing.
    EXPECT_EQ(PickImportReader::spacing({}).median, 0);
    EXPECT_EQ(PickImportReader::spacing({{3, 4}, {3, 4}, {3.0002, 4}}).median, 0);
}

// 10^5 stations at one place beside a line of 100: they are one place, so the search costs what
// the line's places cost, not what pairs of 10^5 stations would (10^10 distances).
TEST(PickImport, HundredThousandStationsAtOnePlaceAreOnePlace)
{
    std::vector<std::pair<double, double>> points(100000, {500.0, 7.0});
    for (int i = 0; i < 100; ++i)
        points.push_back({3.0 * i, 0});
    const auto s = PickImportReader::spacing(points);
    EXPECT_EQ(s.places, 101);
    EXPECT_NEAR(s.median, 3.0, 1e-12);
    EXPECT_LT(s.comparisons, 101 * 64);
    // And 10^5 distinct places in a line: about n log n distances.
    std::vector<std::pair<double, double>> many;
    for (int i = 0; i < 100000; ++i)
        many.push_back({0.5 * i, 0.25 * i});
    const auto m = PickImportReader::spacing(many);
    EXPECT_EQ(m.places, 100000);
    EXPECT_NEAR(m.median, 0.5 * std::hypot(1.0, 0.5), 1e-9);
    EXPECT_LT(double(m.comparisons), 8 * 1e5 * std::log2(1e5));
    std::cout << "SPACING 10^5 at one place + 100: " << s.comparisons << " distances; 10^5 in a line: "
              << m.comparisons << " distances" << std::endl;
}

// Stations at one place beside a line of them: three shots at (100 + 200 s, 200), each with ten
// traces at stations 30 apart (station 1 + s + i at (30 (1 + s + i), 10)) and twenty at stations
// of their own all at (0, 10). A line at a line station finds its trace; a line at the shared
// place finds, of that shot's traces there, the one of the smallest station ID (a position tells
// them apart no further), through the shot's own traces rather than every station at the place.
TEST(PickImport, StationsAtOnePlaceGiveTheLineToTheSmallestID)
{
    TempDir dir;
    const std::string root = dir.str();
    fs::create_directories(root + "/Datasets");
    {
        MergeBuilder_SeismicDataset builder;
        const std::string dataset = root + "/Datasets/A";
        capture([&] {
            SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
            for (int s = 0; s < 3; ++s) {
                auto g = Gather::instance(nullptr, nullptr, 0.0f, 2.0f, 2);
                auto& d = *g->m_dictionary;
                const int32_t sl = d.index("Shot", "LineNumber", DataType::Float64), sp = d.index("Shot", "PointNumber", DataType::Float64);
                const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
                const int32_t rl = d.index("Station", "LineNumber", DataType::Float64), rp = d.index("Station", "PointNumber", DataType::Float64);
                const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
                const int32_t pick = d.index("Trace", "Pick_User", DataType::FloatIEEE);
                for (int i = 0; i < 30; ++i) {
                    auto t = g->appendTrace();
                    const bool shared = i >= 10;
                    const int point = shared ? 100 + 20 * s + (i - 10) : 1 + s + i;
                    t->putHeader_Double(sl, 1);
                    t->putHeader_Double(sp, 10 + s);
                    t->putHeader_Double(sx, 100.0 + 200.0 * s);
                    t->putHeader_Double(sy, 200);
                    t->putHeader_Double(rl, 2);
                    t->putHeader_Double(rp, point);
                    t->putHeader_Double(rx, shared ? 0.0 : 30.0 * point);
                    t->putHeader_Double(ry, 10);
                    t->putHeader_Double(pick, -9999);
                    float samples[2] = {0, 0};
                    t->insertArray(2, samples, true);
                }
                b.add_gather(g);
            }
            b.finish();
        });
        builder.datasets.push_back(dataset);
        bool built = false;
        const auto c = capture([&] { built = builder.build("M", root); });
        ASSERT_TRUE(built) << c.out;
    }
    std::string text;
    char l[128];
    for (int s = 0; s < 3; ++s) {
        for (int i = 0; i < 10; ++i) {
            std::snprintf(l, sizeof l, "%.1f,200,%.1f,10,%d\n", 100.0 + 200.0 * s, 30.0 * (1 + s + i), 100 + 10 * s + i);
            text += l;
        }
        std::snprintf(l, sizeof l, "%.1f,200,0,10,%d\n", 100.0 + 200.0 * s, 900 + s);
        text += l;
    }
    writeText(root + "/picks.txt", text);
    EventReader reader;
    const RunnerResult run =
        runRunner(importRequest("PickImport_XYP_Job", "M", root, root + "/picks.txt", "Comma", false), reader);
    const RunnerOutcome o = outcome(run);
    EXPECT_EQ(o.result, "Success") << joined(o.comments);
    EXPECT_TRUE(hasComment(o, "Picks written: 33 into \"Pick_User\"")) << joined(o.comments);
    EXPECT_TRUE(hasComment(o, "Lines unmatched: 0")) << joined(o.comments);
    EXPECT_TRUE(hasComment(o, "Positions matched within 15 (half the median distance between neighbouring stations, 30)"))
        << joined(o.comments);
    // The merge's station IDs of the shared place, by position: from the merge's station table.
    std::map<int64_t, bool> sharedStation;
    {
        std::shared_ptr<Program_Merge> merge;
        capture([&] { merge = std::make_shared<Program_Merge>("M", root); });
        auto stations = merge->geometry_Station();
        const size_t id = size_t(stations->column_indexIfValid("StationID", -1));
        const size_t x = size_t(stations->column_indexIfValid("Easting", -1));
        for (size_t r = 0; r < stations->row_count(); ++r)
            sharedStation[stations->getInt64(r, id)] = stations->getDouble(r, x) == 0.0;
    }
    const auto picks = picksBy("M", root, "ShotID", "StationID");
    ASSERT_EQ(picks.size(), 90u);
    std::map<int64_t, std::pair<int64_t, double>> firstShared; // shot -> (smallest shared station, its pick)
    int lineTraces = 0;
    for (const auto& [key, pick] : picks) {
        if (!sharedStation.at(key.second)) {
            lineTraces += pick >= 100 && pick < 130 ? 1 : 0;
            continue;
        }
        if (!firstShared.count(key.first))
            firstShared[key.first] = {key.second, pick}; // the map walks stations in increasing ID
        else
            EXPECT_EQ(pick, -9999) << key.first << " " << key.second;
    }
    EXPECT_EQ(lineTraces, 30);
    ASSERT_EQ(firstShared.size(), 3u);
    std::vector<double> got;
    for (const auto& [shot, first] : firstShared)
        got.push_back(first.second);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<double>{900, 901, 902}));
}
