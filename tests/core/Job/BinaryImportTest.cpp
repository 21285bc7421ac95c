// Binary geometry records and the binary imports: the record layout against an independent
// reader, the single import of a folder into a pick dataset with its merge, its refusals, and
// the multiple import over sub-folders.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Job/Import/BinaryImportJob.h"
#include "Job/Import/BinaryImportJob_Multiple.h"
#include "Job/Import/ImportBinary_TC.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "FileContents.h"
#include "JobRunHere.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// One geometry row as the fixtures spell it out. The columns not named here get values fixed in
// geometry(), so a test states just what it compares.
struct Point {
    int32_t id, line, point;
    double x, y;
};
// savePicks writes these three fields one after another, so a pick takes 12 bytes in the file and
// the default 15 picks take 180.
struct Pick {
    int32_t shot, station;
    float time;
};

// Builds the table through ImportBinary_TC, which supplies both the table and the column indices,
// so the rows fit what serialize1 expects. The returned shared pointer keeps the table alive after
// the local tc is gone.
std::shared_ptr<Table> geometry(const std::string& name, const std::vector<Point>& points)
{
    ImportBinary_TC tc(name);
    Table& t = *tc.m_table;
    for (const Point& p : points) {
        const auto r = static_cast<size_t>(t.row_add());
        t.putInt32(r, static_cast<size_t>(tc.m_colID), p.id);
        t.putInt32(r, static_cast<size_t>(tc.m_colLineNumber), p.line);
        t.putInt32(r, static_cast<size_t>(tc.m_colPointNumber), p.point);
        t.putInt32(r, static_cast<size_t>(tc.m_colPointIndex), 0);
        t.putDouble(r, static_cast<size_t>(tc.m_colEasting), p.x);
        t.putDouble(r, static_cast<size_t>(tc.m_colNorthing), p.y);
        // The elevation follows from the ID, so rows can be told apart by it: ID 5 gives 100.5 and
        // ID 11 gives 101.1.
        t.putDouble(r, static_cast<size_t>(tc.m_colElevation), 100.0 + p.id * 0.1);
        // Uphole and Depth must differ. The byte-layout test tells their order in the record by
        // these two values, and equal ones would let a swap pass unnoticed.
        t.putDouble(r, static_cast<size_t>(tc.m_colUphole), 2.5);
        t.putDouble(r, static_cast<size_t>(tc.m_colDepth), 3.25);
        t.putDouble(r, static_cast<size_t>(tc.m_colWaterDepth), 0.0);
        t.putInt32(r, static_cast<size_t>(tc.m_colKilled), 0);
    }
    return tc.m_table;
}

// The name reaches both the table and the ImportBinary_TC that serializes it, and it settles the
// ID column: "Shot" goes with ShotID, "Station" with StationID. An existing file at the path is
// replaced, which the repeated-ID test relies on to swap a good file for a faulty one.
void saveGeometry(const fs::path& path, const std::string& name, const std::vector<Point>& points)
{
    ImportBinary_TC tc(name, geometry(name, points));
    QuandorFileSystem::singleton().buffer_save(path.string(), tc.serialize1(), true);
}

// The pick file has no header and no record mark. Its fields go out as raw 4-byte values in the
// machine's byte order, so the count of picks can be had from the file size alone.
void savePicks(const fs::path& path, const std::vector<Pick>& picks)
{
    std::ofstream out(path, std::ios::binary);
    for (const Pick& p : picks) {
        out.write(reinterpret_cast<const char*>(&p.shot), 4);
        out.write(reinterpret_cast<const char*>(&p.station), 4);
        out.write(reinterpret_cast<const char*>(&p.time), 4);
    }
}

// Three shots on line 1 at x 1000, 1200, 1400 (IDs 5, 6, 7), five stations on line 2; every
// shot recorded by every station, picks 10 ms + the station index.
void writeFolder(const fs::path& folder, const std::vector<Pick>& picks = {})
{
    // Creates missing parents too and accepts a folder that is already there, so callers can pass
    // a nested path directly.
    fs::create_directories(folder);
    saveGeometry(folder / "shot.dat", "Shot",
                 {{5, 1, 10, 1000.25, 2000.5}, {6, 1, 11, 1200.25, 2000.5}, {7, 1, 12, 1400.25, 2000.5}});
    // Stations 100 to 104 stand at x 900, 1000, 1100, 1200 and 1300, all at y 1900. The x value
    // therefore identifies the station when traces are read back.
    std::vector<Point> stations;
    for (int i = 0; i < 5; ++i)
        stations.push_back({100 + i, 2, 20 + i, 900.0 + 100.0 * i, 1900.0});
    saveGeometry(folder / "rec.dat", "Station", stations);
    // An empty list means the default picks, not an empty file: shots 5, 6 and 7 with five
    // stations give 15 records, timed 10 to 14 within each shot, grouped by shot.
    std::vector<Pick> all = picks;
    if (all.empty())
        for (int s = 5; s <= 7; ++s)
            for (int i = 0; i < 5; ++i)
                all.push_back({s, 100 + i, 10.0f + static_cast<float>(i)});
    savePicks(folder / "pick.dat", all);
}

// Options for a plain import. The bin size of 25 lies on the "Meters" side of the unit limit, and
// a test that needs another value overwrites the key afterwards.
std::shared_ptr<DataStore> importOptions(const std::string& folder, const std::string& root, const std::string& merge)
{
    auto o = DataStore::instance();
    o->value_put("fsbin", folder);
    o->value_put("leMergeName", merge);
    o->value_put("cmbQuandorData", root);
    o->value_putDouble("leSize", 25.0);
    return o;
}

// Reads by column name and as a double, so IDs, line numbers and coordinates go through the same
// helper. A 32-bit integer fits a double exactly, which makes equality comparisons on the result
// valid.
double cell(const std::shared_ptr<Table>& t, size_t row, const std::string& column)
{
    return t->getDouble(row, static_cast<size_t>(t->column_index(column, DataType::Float64)));
}

} // namespace

// Writes two records, reads them back with the same class, then has Python unpack the file. The
// second reader is needed because a layout error made alike in writing and reading would cancel
// out in the round trip.
TEST(BinaryGeometry, RecordsRoundTripAndMatchTheByteLayout)
{
    TempDir dir;
    // The two points differ in size and sign, and the first carries nine decimals, so coordinates
    // cut to single precision on the way would fail the exact comparisons.
    const std::vector<Point> points = {{11, 3, 7, 456789.123456789, 4123456.987654321}, {12, 4, 8, -1.5, 2.75}};
    ImportBinary_TC written("Shot", geometry("Shot", points));
    Table& w = *written.m_table;
    // Replaces the 101.1 set by geometry() with a value that a float cannot hold exactly, which
    // lets the later check see where the precision is lost.
    w.putDouble(0, static_cast<size_t>(written.m_colElevation), 123.456789);
    auto buffer = written.serialize1();
    // Two records of 72 bytes: six 4-byte integers and six 8-byte doubles make 24 + 48 = 72.
    EXPECT_EQ(buffer->m_position, 144u);
    const fs::path file = dir / "shot.dat";
    QuandorFileSystem::singleton().buffer_save(file.string(), buffer, true);
    ASSERT_EQ(fs::file_size(file), 144u);

    ImportBinary_TC read("Shot");
    read.append(QuandorFileSystem::singleton().buffer_read_file(file.string()));
    // An assertion, not an expectation, because the loop below reads rows 0 and 1 and must not run
    // on a shorter table.
    ASSERT_EQ(read.m_table->row_count(), 2u);
    for (size_t r = 0; r < 2; ++r)
        for (const char* c : {"ShotID", "LineNumber", "PointNumber", "Easting", "Northing", "Elevation", "Uphole",
                              "Depth", "WaterDepth", "Killed"})
            EXPECT_EQ(cell(read.m_table, r, c), cell(written.m_table, r, c)) << r << " " << c;
    // Single precision in the table: the record carries the float widened.
    EXPECT_EQ(cell(read.m_table, 0, "Elevation"), static_cast<double>(123.456789f));
    // Easting stays in double precision, unlike Elevation, and comes back bit for bit.
    EXPECT_EQ(cell(read.m_table, 0, "Easting"), 456789.123456789);

    // An independent reader of the layout: Depth comes before Uphole.
    int status = -1;
    // The format '<6i6d' means little-endian without padding. Value 0 is the magic 90909, values 1
    // to 3 are ID, line and point, value 6 is the easting, and values 9 and 10 are Depth and
    // Uphole, hence 3.25 before 2.5 in the expected text.
    const std::string out = runProgram({"/usr/bin/python3", "-c",
                                        "import struct,sys\n"
                                        "d=open(sys.argv[1],'rb').read()\n"
                                        "for i in range(len(d)//72):\n"
                                        "  v=struct.unpack_from('<6i6d',d,72*i)\n"
                                        "  print(v[0],v[1],v[2],v[3],'%.9f'%v[6],'%.4f'%v[9],'%.4f'%v[10])\n",
                                        file.string()},
                                       &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "90909 11 3 7 456789.123456789 3.2500 2.5000\n90909 12 4 8 -1.500000000 3.2500 2.5000\n");

    // Bytes past the last whole record are ignored; a bad magic ends the reading there.
    auto bytes = QuandorFileSystem::singleton().buffer_read_file(file.string());
    // One byte less than two records: 72 bytes form the first, and the 71 left over are too few
    // for a second, so one row is expected.
    auto short143 = std::make_shared<Buffer>(143);
    std::memcpy(short143->m_array, bytes->m_array, 143);
    ImportBinary_TC one("Shot");
    one.append(short143);
    EXPECT_EQ(one.m_table->row_count(), 1u);

    // Offset 72 is the start of the second record, where its magic stands. The first record stays
    // valid and must survive as a row when the reading stops.
    const int32_t bad = 90908;
    std::memcpy(bytes->m_array + 72, &bad, 4);
    ImportBinary_TC stopped("Shot");
    const auto c = capture([&] { stopped.append(bytes); });
    EXPECT_EQ(stopped.m_table->row_count(), 1u);
    EXPECT_TRUE(c.printed("ImportBinary_TC::append BAD MAGIC  1 2")) << c.out;
    // A null buffer is accepted and adds no rows, so the table stays empty instead of the call
    // failing.
    ImportBinary_TC none("Shot");
    none.append(nullptr);
    EXPECT_EQ(none.m_table->row_count(), 0u);
}

// Follows one import from the files to the gather read through the merge, then repeats it under a
// taken name and under a name whose dataset folder already exists. The order matters: the refusal
// needs the merge "m" made by the first run.
TEST(BinaryImport, FolderBecomesAPickDatasetWithItsMerge)
{
    TempDir dir;
    writeFolder(dir / "bin");
    const JobRun first = runHere<BinaryImportJob>(importOptions((dir / "bin").string(), dir.str(), "m"));
    EXPECT_EQ(first.result, "") << first.out.out;
    EXPECT_EQ(first.out.reports, 0) << first.out.out;
    // The folder name is a fixed start plus the merge name. A version, where needed, goes between
    // the two, as in binary_picks_import_v2_n.
    const fs::path dataset = dir / "PickDatasets" / "binary_picks_import_m";
    auto info = information(dataset);
    ASSERT_TRUE(info) << first.out.out;
    // Three shots times five stations give 15 traces. The default -1 keeps a missing entry from
    // looking like a count.
    EXPECT_EQ(info->value_getInt64("TraceCount", -1), 15);
    EXPECT_EQ(info->value_get("Units", ""), "Meters");
    const auto merges = first.ofType("Event_MergeCreated");
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0]->value_get("Merge_Name", ""), "m");

    auto merge = openMerge("m", dir.str());
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->geometry_Shot()->row_count(), 3u);
    EXPECT_EQ(merge->geometry_Station()->row_count(), 5u);
    // The merge keys its shots with its own IDs: the one at x 1200.25.
    auto shots = merge->geometry_Shot();
    // Stays -1 if no shot matches, and the trace count assertion below prints it, so a failed
    // search shows in the message. The file's ID 6 cannot be used for the lookup.
    int64_t id = -1;
    // Exact comparison is sound here, since 1200.25 has an exact binary form and is stored as a
    // double throughout.
    for (size_t r = 0; r < shots->row_count(); ++r)
        if (cell(shots, r, "Easting") == 1200.25)
            id = shots->getInt64(r, static_cast<size_t>(shots->column_index("ShotID", DataType::Int64)));
    auto g = Gather::instance();
    const auto read = capture([&] { merge->gather(g, static_cast<long>(id), true, "Shot"); });
    // Stops the test if the gather is short, since the loop below reads headers of traces 0 to 4.
    ASSERT_EQ(g->traceCount(), 5) << id << read.out;
    for (int i = 0; i < 5; ++i) {
        // Pick time, shot position and station position are checked on the same trace, which shows
        // that each pick was joined to the right rows of both geometry tables. Trace 2, for
        // instance, has time 12, shot x 1200.25 and station x 1100.
        EXPECT_EQ(g->headerDouble(i, "Trace", "Pick_User"), 10.0 + i);
        EXPECT_EQ(g->headerDouble(i, "Shot", "Easting"), 1200.25);
        EXPECT_EQ(g->headerDouble(i, "Station", "Easting"), 900.0 + 100.0 * i);
    }

    // The merge is taken: refused before anything is written.
    const JobRun taken = runHere<BinaryImportJob>(importOptions((dir / "bin").string(), dir.str(), "m"));
    EXPECT_EQ(taken.result, "Failed");
    EXPECT_TRUE(taken.commented("merge m exists")) << taken.out.out;
    // With binary_picks_import_m already present, a second dataset would have gone into this v2
    // folder, so its absence shows the import stopped early enough.
    EXPECT_FALSE(fs::exists(dir / "PickDatasets" / "binary_picks_import_v2_m"));
    EXPECT_TRUE(taken.ofType("Event_MergeCreated").empty());

    // A dataset folder left without its merge: the next import takes the versioned folder.
    fs::create_directories(dir / "PickDatasets" / "binary_picks_import_n");
    const JobRun versioned = runHere<BinaryImportJob>(importOptions((dir / "bin").string(), dir.str(), "n"));
    EXPECT_EQ(versioned.result, "") << versioned.out.out;
    EXPECT_TRUE(information(dir / "PickDatasets" / "binary_picks_import_v2_n"));
    EXPECT_TRUE(openMerge("n", dir.str()));
}

// Four picks read in chunks of three check gather splitting, chunk progress and the trace count
// together. A shot's gather ends when the shot ID changes, even if the same ID returns later.
TEST(BinaryImport, GathersChunksAndUnits)
{
    TempDir dir;
    // Shot IDs 5, 5, 7, 5: the second run of 5 starts a third gather.
    writeFolder(dir / "bin", {{5, 100, 1.0f}, {5, 101, 2.0f}, {7, 100, 3.0f}, {5, 102, 4.0f}});
    // The chunk size is static and shared by all jobs in the process. It is put back straight
    // after the run, before an ASSERT could leave the test and pass the small value on to later
    // tests.
    const uint64_t saved = BinaryImportJob::s_chunkRecords;
    BinaryImportJob::s_chunkRecords = 3;
    const JobRun run = runHere<BinaryImportJob>(importOptions((dir / "bin").string(), dir.str(), "m"));
    BinaryImportJob::s_chunkRecords = saved;
    EXPECT_EQ(run.result, "") << run.out.out;
    // Chunks of 3 over 4 records start at rows 0 and 3, so two lines are printed. The second one
    // already knows all three gathers: 5 with two picks, 7 with one, 5 with one.
    EXPECT_EQ(run.out.linesStartingWith("BinaryImportJob::run()  currentRow "), 2) << run.out.out;
    EXPECT_NE(run.out.out.find(" currentRow 3 count 4 num_gather 3 "), std::string::npos) << run.out.out;
    auto info = information(dir / "PickDatasets" / "binary_picks_import_m");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value_getInt64("TraceCount", -1), 4);
    const auto percents = run.percents();
    // Progress is the chunk's first row over the record count: 0 of 4 is 0 percent and 3 of 4 is
    // 75.
    EXPECT_NE(std::find(percents.begin(), percents.end(), "0.000000"), percents.end());
    EXPECT_NE(std::find(percents.begin(), percents.end(), "75.000000"), percents.end());

    // The bin size clamped to 10..2000 names the unit.
    struct Case {
        double size;
        const char* units;
    };
    // 65.9 and 66 sit on either side of the change from Meters to Feet. 5 and 5000 lie outside the
    // clamp and become 10 and 2000, which keeps them in the unit of their side.
    for (const Case& c : {Case{65.9, "Meters"}, Case{66, "Feet"}, Case{5, "Meters"}, Case{5000, "Feet"}}) {
        // The merge name is made from the size times ten, such as u659 and u660, because a
        // repeated name would be refused. Truncating the plain size would not collide here but
        // would hide the fraction.
        auto o = importOptions((dir / "bin").string(), dir.str(), "u" + std::to_string(static_cast<int>(c.size * 10)));
        o->value_putDouble("leSize", c.size);
        const JobRun sized = runHere<BinaryImportJob>(o);
        auto i = information(dir / "PickDatasets" / ("binary_picks_import_" + o->value_get("leMergeName", "")));
        ASSERT_TRUE(i) << sized.out.out;
        EXPECT_EQ(i->value_get("Units", ""), c.units) << c.size;
    }
}

// The option exchanges x and y and adds the same offset to both. The test also holds the source
// file to its old bytes, since the change belongs in the imported geometry alone.
TEST(BinaryImport, DisguiseSwapsAndShiftsTheAxesOnly)
{
    TempDir dir;
    writeFolder(dir / "bin");
    const auto before = QuandorFileSystem::singleton().buffer_read_file((dir / "bin" / "shot.dat").string());
    auto o = importOptions((dir / "bin").string(), dir.str(), "m");
    o->value_putBool("chkObfuscate", true);
    const JobRun run = runHere<BinaryImportJob>(o);
    EXPECT_EQ(run.result, "") << run.out.out;
    auto merge = openMerge("m", dir.str());
    ASSERT_TRUE(merge);
    auto shots = merge->geometry_Shot();
    ASSERT_EQ(shots->row_count(), 3u);
    std::vector<double> xs;
    for (size_t r = 0; r < 3; ++r) {
        // All three shots share y 2000.5, so this holds for every row whatever the order of the
        // rows.
        EXPECT_EQ(cell(shots, r, "Easting"), 2000.5 + BinaryImportJob::DisguiseOffset);
        xs.push_back(cell(shots, r, "Northing") - BinaryImportJob::DisguiseOffset);
    }
    // The merge's row order is not assumed, so the recovered x values are sorted before they are
    // compared.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{1000.25, 1200.25, 1400.25}));
    const auto after = QuandorFileSystem::singleton().buffer_read_file((dir / "bin" / "shot.dat").string());
    // Equal lengths must be settled first, or memcmp could read past the end of the shorter
    // buffer.
    ASSERT_EQ(after->length(), before->length());
    EXPECT_EQ(std::memcmp(after->m_array, before->m_array, after->length()), 0);
}

// Separates two kinds of fault: a pick with an unknown ID is dropped and counted while the job
// succeeds, whereas a bad option fails the job before it creates anything.
TEST(BinaryImport, FaultsAreCountedOrRefused)
{
    TempDir dir;
    // Shot 9 and station 999 are in no table: those picks are left out, the others imported.
    writeFolder(dir / "bin", {{5, 100, 1.0f}, {9, 100, 2.0f}, {5, 999, 3.0f}, {6, 101, 4.0f}});
    const JobRun run = runHere<BinaryImportJob>(importOptions((dir / "bin").string(), dir.str(), "m"));
    EXPECT_EQ(run.result, "") << run.out.out;
    EXPECT_EQ(run.out.reports, 0) << run.out.out;
    EXPECT_TRUE(run.commented("2 picks with an unknown shot or station ID skipped")) << run.out.out;
    auto info = information(dir / "PickDatasets" / "binary_picks_import_m");
    ASSERT_TRUE(info);
    // Of the four picks, 5/100 and 6/101 have both their shot and their station, which leaves 2
    // traces.
    EXPECT_EQ(info->value_getInt64("TraceCount", -1), 2);

    // Refusals: nothing is created.
    struct Case {
        std::string folder, root, merge, comment;
    };
    // Each case spoils one option and leaves the other two valid, so the comment must come from
    // that option. The name "x" is not in use, which rules out a refusal for a taken merge.
    for (const Case& c : {Case{(dir / "none").string(), dir.str(), "x", "binary folder does not exist"},
                          Case{(dir / "bin").string(), (dir / "noroot").string(), "x", "data root"},
                          Case{(dir / "bin").string(), dir.str(), "../x", "bad name"}}) {
        const JobRun refused = runHere<BinaryImportJob>(importOptions(c.folder, c.root, c.merge));
        EXPECT_EQ(refused.result, "Failed") << c.comment;
        EXPECT_TRUE(refused.commented(c.comment)) << refused.out.out;
        EXPECT_TRUE(refused.ofType("Event_MergeCreated").empty());
    }
    EXPECT_FALSE(fs::exists(dir / "PickDatasets" / "binary_picks_import_x"));
    EXPECT_FALSE(fs::exists(dir / "Merges" / "x"));
    // A missing data root must be refused, not created on the way.
    EXPECT_FALSE(fs::exists(dir / "noroot"));
}

// Runs four sub-folders through one job: a and d are complete, b has a cut pick file and c lacks
// its stations. Skipped folders do not fail the job, yet they still count in the line shifts.
TEST(BinaryImport, MultipleImportWalksSubFoldersWithLineShifts)
{
    TempDir dir;
    fs::create_directories(dir / "parent");
    writeFolder(dir / "parent" / "a");
    writeFolder(dir / "parent" / "b");
    // Cut from 180 bytes to 100, which still holds eight whole picks, so the folder is skipped for
    // its size and not for want of readable records.
    fs::resize_file(dir / "parent" / "b" / "pick.dat", 100); // too short: skipped silently
    writeFolder(dir / "parent" / "c");
    fs::remove(dir / "parent" / "c" / "rec.dat");
    writeFolder(dir / "parent" / "d");

    auto o = DataStore::instance();
    o->value_put("QuandorPath", dir.str());
    o->value_put("ParentPath", (dir / "parent").string());
    o->value_put("Prefix", "p_");
    o->value_putBool("is_merge", true);
    o->value_putInt32("leShotLineInc", 100);
    o->value_putInt32("leStationLineInc", 1000);
    std::vector<std::string> names;
    // The callback receives the job itself, so the dataset names can be copied out of its member
    // for the comparison below.
    const JobRun run = runHere<BinaryImportJob_Multiple>(o, [&](BinaryImportJob_Multiple& job) { names = job.m_datasetNames; });
    EXPECT_EQ(run.result, "") << run.out.out;
    // Each name joins the fixed start, the prefix "p_" and the sub-folder's name, in folder order.
    EXPECT_EQ(names, (std::vector<std::string>{"binary_picks_import_p_a", "binary_picks_import_p_d"}));
    EXPECT_TRUE(run.out.printed("BinaryImportJob_Multiple::run() NO FILES binaryPath " + (dir / "parent" / "c").string()))
        << run.out.out;
    // Unlike c, folder b must not appear in a "NO FILES" line, because its three files do exist.
    EXPECT_FALSE(run.out.out.find("/parent/b") != std::string::npos && run.out.out.find("NO FILES binaryPath " + (dir / "parent" / "b").string()) != std::string::npos);
    // The children announce nothing; their merges exist.
    EXPECT_TRUE(run.ofType("Event_MergeCreated").empty());
    auto a = openMerge("p_a", dir.str());
    auto d = openMerge("p_d", dir.str());
    ASSERT_TRUE(a && d);
    // Sub-folder d is the fourth: shifts of three steps, b and c counted too.
    EXPECT_EQ(cell(a->geometry_Shot(), 0, "LineNumber"), 1.0);
    EXPECT_EQ(cell(d->geometry_Shot(), 0, "LineNumber"), 301.0);
    EXPECT_EQ(cell(d->geometry_Station(), 0, "LineNumber"), 3002.0);

    // Without "is_merge" the datasets come alone; a combined merge is not built and says so.
    TempDir mega;
    fs::create_directories(mega / "parent");
    writeFolder(mega / "parent" / "a");
    auto m = DataStore::instance();
    m->value_put("QuandorPath", mega.str());
    m->value_put("ParentPath", (mega / "parent").string());
    m->value_putBool("is_mega_merge", true);
    m->value_put("le_merge_name", "all");
    const JobRun combined = runHere<BinaryImportJob_Multiple>(m);
    EXPECT_EQ(combined.result, "Failed");
    EXPECT_TRUE(combined.commented("no combined merge all")) << combined.out.out;
    // The dataset is kept although the job ends as "Failed". With no prefix given, the name's tail
    // "_alla" is made of "_all" for the merge name and "a" for the sub-folder.
    EXPECT_TRUE(information(mega / "PickDatasets" / "binary_picks_import__alla"));
    EXPECT_FALSE(fs::exists(mega / "Merges"));
}

#ifdef QUANDOR_RUNNER
// A geometry file that repeats an ID is refused: the job fails naming the file, the ID and both
// rows, the runner ends with status 1, and nothing is made or changed.
TEST(BinaryImport, RepeatedIDsFailTheImportNamingTheRepeat)
{
    struct Case {
        const char* file;
        const char* table;
        std::string refusal;
    };
    // Rows are counted from 0. The station case starts with a sound row, ID 6, so the reported
    // pair 1 and 2 shows that the rows are really looked up.
    for (const Case& c : {Case{"shot.dat", "Shot", "table Shot repeats ShotID 5 (rows 0 and 1)"},
                          Case{"rec.dat", "Station", "table Station repeats StationID 7 (rows 1 and 2)"}}) {
        TempDir dir;
        // Starts from a complete valid folder and then replaces one geometry file, so the repeated
        // ID is the only thing that can stop the import.
        writeFolder(dir / "bin");
        if (std::string(c.table) == "Shot")
            saveGeometry(dir / "bin" / c.file, c.table, {{5, 1, 10, 1000, 2000}, {5, 1, 11, 1200, 2000}});
        else
            saveGeometry(dir / "bin" / c.file, c.table,
                         {{6, 2, 10, 1000, 2000}, {7, 2, 11, 1100, 2000}, {7, 2, 12, 1200, 2000}});
        // Taken after the input files are in place and before the runner starts, so any difference
        // later is the runner's doing.
        const auto before = folderTree(dir.str());
        // The reader must exist and be bound before the runner starts, since the finishing status
        // and its comments are taken from what it receives.
        EventReader reader;
        ASSERT_TRUE(reader.m_bound);
        auto o = importOptions((dir / "bin").string(), dir.str(), "m");
        o->value_put("ClassName", "BinaryImportJob");
        const RunnerResult run = runRunner(o, reader);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(finishedResult(run), "Failed") << c.file;
        const auto last = finishedUpdate(run);
        ASSERT_TRUE(last) << c.file;
        // The whole comment is compared, not a part of it: file path, table, ID and both rows,
        // then the closing words.
        const std::string expected = (dir / "bin" / c.file).string() + ": " + c.refusal + ": nothing imported";
        const auto comments = last->list_get("Comments");
        EXPECT_NE(std::find(comments.begin(), comments.end(), expected), comments.end()) << c.file << "\n" << run.out;
        EXPECT_EQ(changedPaths(before, folderTree(dir.str())), std::vector<std::string>{}) << c.file;
    }
}
#endif
