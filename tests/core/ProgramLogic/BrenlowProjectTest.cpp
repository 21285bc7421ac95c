// The reader of the outside firm's project folders, on folders the tests write: trace header
// file, big-endian trace rows, shot and receiver tables, polygon and compressed seismic file.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Brenlow_Project.h"
#include "Seismic/BrenlowCompressed.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include "BrenlowFiles.h"
#include "BrenlowProjectFolder.h"
#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Turns a list of shot IDs into one row per entry. Receivers count up from 100 and picks from
// 10.5, so {5, 7} gives (5, 100, 10.5) and (7, 101, 11.5). The receivers of such a table are thus
// sorted and distinct, whatever the order of the shots.
std::vector<BrenlowRow> shotRows(const std::vector<int32_t>& shots)
{
    std::vector<BrenlowRow> rows;
    for (size_t i = 0; i < shots.size(); ++i)
        rows.push_back({shots[i], static_cast<int32_t>(100 + i), 10.5f + static_cast<float>(i)});
    return rows;
}

} // namespace

TEST(Brenlow_Project, NamesWindowsAndSortInformation)
{
    // Both spellings must open the same project: the ".prj" ending is dropped before the name is
    // used for messages and for the data file's path.
    for (const std::string name : {"Line7.prj", "Line7"}) {
        BrenlowFolder f(name);
        f.header(5);
        f.rows(shotRows({5, 5, 7, 7, 7}));
        Captured out;
        auto r = f.open(&out);
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_TRUE(r->m_valid);
        EXPECT_EQ(r->m_brenlow_name, "Line7");
        EXPECT_EQ(r->m_data_file, f.P + "/Data/Line7_data.sgy_wcf");
        EXPECT_TRUE(out.printed("Brenlow_Project m_brenlow_name Line7"));
        EXPECT_TRUE(out.printed("Brenlow_Project m_num_traces 5"));
        EXPECT_TRUE(out.printed("Brenlow_Project m_pick_type float"));
        // A table shorter than the 10000-row limit checked further down fits into one window, so
        // the block is the five rows of 16 bytes, 80 in all.
        EXPECT_EQ(r->m_block_rows, 5);
        EXPECT_EQ(r->m_block_bytes, 80);
        EXPECT_TRUE(r->m_shot_sorted);
        // One entry per run of equal shot IDs: shot 5 fills rows 0 and 1, shot 7 rows 2 to 4,
        // which gives starts 0 and 2 and counts 2 and 3.
        EXPECT_EQ(r->m_shot_starts, (std::vector<int64_t>{0, 2}));
        EXPECT_EQ(r->m_shot_counts, (std::vector<int64_t>{2, 3}));
        EXPECT_TRUE(r->m_receiver_sorted);
        // The receivers 100 to 104 are all different, so the five rows are five runs.
        EXPECT_EQ(r->m_receiver_starts.size(), 5u);
    }

    // The shot ID falls back from 7 to 5 in the third row. That clears the sorted flag, and the
    // row adds neither a new start nor to the count of the earlier shot 5, so the two lists
    // describe the table only while the flag is set.
    BrenlowFolder f;
    f.header(3);
    f.rows(shotRows({5, 7, 5}));
    auto r = f.open();
    EXPECT_EQ(r->m_block_rows, 3);
    EXPECT_FALSE(r->m_shot_sorted);
    EXPECT_EQ(r->m_shot_starts, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(r->m_shot_counts, (std::vector<int64_t>{1, 1}));

    // 25000 rows: a request for row 24000 reads rows 15000 .. 24999; rows within stay in place.
    BrenlowFolder big;
    // Ten rows to a shot make 2500 shots. Receiver and pick both equal the row number, so a value
    // read back tells which row it came from; a float holds whole numbers of this size exactly.
    std::vector<BrenlowRow> many;
    for (int32_t i = 0; i < 25000; ++i)
        many.push_back({i / 10, i, static_cast<float>(i)});
    big.header(25000);
    big.rows(many);
    auto b = big.open();
    ASSERT_TRUE(b->m_valid);
    EXPECT_EQ(b->m_block_rows, 10000);
    EXPECT_EQ(b->m_shot_starts.size(), 2500u);
    // A window starting at row 24000 would run past the end, so it is moved back to hold a full
    // 10000 rows: 25000 - 10000 = 15000 is its first row.
    EXPECT_TRUE(b->trace_table_check_row(24000));
    EXPECT_EQ(b->m_window_first, 15000);
    EXPECT_EQ(b->m_window_last, 24999);
    // Row 15000 is the first row of the loaded window, the edge at which an off-by-one in the
    // range test would cause a needless new read.
    EXPECT_TRUE(b->trace_table_check_row(15000));
    EXPECT_EQ(b->m_window_first, 15000);
    // Rows count from 0, so 25000 is one past the last and is refused.
    EXPECT_FALSE(b->trace_table_check_row(25000));
    // Rows 24990 to 24992 lie inside the loaded window. Trace 2 is row 24992, whose receiver and
    // pick carry that same number.
    auto g = b->gather(24990, 3, false);
    ASSERT_EQ(g->traceCount(), 3);
    EXPECT_EQ(g->headerInt64(2, "Trace", "StationID"), 24992);
    EXPECT_EQ(g->headerDouble(2, "Trace", "Pick_User"), 24992.0);
}

TEST(Brenlow_Project, GathersWithGeometryAndSamples)
{
    BrenlowFolder f;
    f.header(4, "int");
    // Row 1 has a negative shot ID and must vanish from the gather, while row 3 has a pick of
    // -9999 and must stay. Receiver 101 belongs to the dropped row alone, so the receiver table
    // below can do without it.
    f.rows({{5, 100, 12}, {-1, 101, 13}, {5, 102, 14}, {6, 100, -9999}}, true);
    writeText(f.V + "/CSV/SHOT.csv", "ShotID,Easting,Northing,Elevation\n5,1000,2000,30\n6,1100,2000,31\n");
    // The ID column is called ReceiverID here, yet the gather answers under "Station" and
    // "StationID". The Easting of 12 expected for receiver 102 shows that the rows were matched
    // across the two names.
    writeText(f.V + "/CSV/RECEIVER.csv", "ReceiverID,Easting,Northing,Elevation\n100,10,20,3\n102,12,20,4\n");
    writeBytes(f.P + "/Data/Line7_data.sgy_wcf", brenlowFile(4, false));
    // Six numbers are three x, y pairs, hence the polygon size of 3 below.
    f.polygon({0.0, 0.0, 10.0, 0.0, 10.0, 10.0});

    Captured out;
    auto r = f.open(&out);
    // The checks that follow dereference the polygon and gather traces, so an invalid project ends
    // the test here and prints what the reader said.
    ASSERT_TRUE(r->m_valid) << out.out;
    EXPECT_TRUE(r->m_pick_is_int);
    EXPECT_EQ(r->m_polygon->size(), 3);
    ASSERT_TRUE(r->m_compressed);

    std::shared_ptr<Gather> g;
    out = capture([&] { g = r->gather(0, 4, true); });
    ASSERT_EQ(g->traceCount(), 3); // the row of shot -1 is not a trace
    // Trace numbers close up over the dropped row: table rows 0, 2 and 3 become traces 0, 1 and 2.
    // Trace 1 is therefore receiver 102 and trace 2 is shot 6.
    EXPECT_EQ(g->headerInt64(0, "Trace", "ShotID"), 5);
    EXPECT_EQ(g->headerInt64(1, "Station", "StationID"), 102);
    EXPECT_EQ(g->headerInt64(2, "Shot", "ShotID"), 6);
    EXPECT_EQ(g->headerDouble(0, "Trace", "Pick_User"), 12.0);
    // The value -9999 is handed on unchanged; a row is dropped for a negative ID, not for its
    // pick.
    EXPECT_EQ(g->headerDouble(2, "Trace", "Pick_User"), -9999.0);
    EXPECT_EQ(g->headerDouble(0, "Shot", "Easting"), 1000.0);
    EXPECT_EQ(g->headerDouble(2, "Shot", "Elevation"), 31.0);
    EXPECT_EQ(g->headerDouble(1, "Station", "Easting"), 12.0);
    // Trace row 2 carries the compressed file's trace 2.
    BrenlowCompressed reader(f.P + "/Data/Line7_data.sgy_wcf");
    // A second reader fetches the expected samples by itself. Gather trace 1 must match file trace
    // 2, because samples go by table row; counting kept traces instead would fetch file trace 1.
    ASSERT_TRUE(reader.load_data(2));
    const auto& s = *g->getTrace(1, false)->m_samples;
    // The length is asserted first because the comparison below reads 32 floats through raw
    // pointers.
    ASSERT_EQ(s.m_length, 32u);
    EXPECT_EQ(std::vector<float>(s.m_data, s.m_data + 32),
              std::vector<float>(reader.m_samples->m_data, reader.m_samples->m_data + 32));
    EXPECT_EQ(g->m_sampleInterval, 2.0f);

    // Float picks; without the compressed file no samples.
    BrenlowFolder plain;
    plain.header(2, "float");
    // 7.25 and 8.5 have exact binary forms, so they can be compared without a tolerance, and their
    // fractions would be lost if the picks were read as integers.
    plain.rows({{1, 2, 7.25f}, {1, 3, 8.5f}});
    auto p = plain.open();
    EXPECT_FALSE(p->m_pick_is_int);
    EXPECT_FALSE(p->m_compressed);
    // Samples are asked for although there is no compressed file; the traces must still arrive
    // with their headers.
    capture([&] { g = p->gather(0, 2, true); });
    EXPECT_EQ(g->headerDouble(0, "Trace", "Pick_User"), 7.25);
    EXPECT_EQ(g->headerDouble(1, "Trace", "Pick_User"), 8.5);
}

// Rows of two layouts written and read back by numpy (big-endian fields at their offsets): every
// gather request, across window edges and past the last row, gives numpy's rows with a valid shot
// and receiver ID, in order, with the pick and the ID copies the geometry tables match on.
TEST(Brenlow_Project, GatherRowsMatchNumpy)
{
    // Each row is first filled with random bytes and the three fields are then laid over it, so a
    // read at a wrong offset gives noise and not zeros. The script prints one "gather start count
    // kept" line per request, followed by the kept rows. Some IDs are drawn negative on purpose,
    // to exercise the filter.
    static const char* const script = R"PY(
import sys
import numpy as np
path, rows, width, so, ro, po, kind = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
rng = np.random.default_rng(int(sys.argv[8]))
raw = rng.integers(0, 256, size=(rows, width), dtype=np.uint8)
shot = rng.integers(-3, 60, rows).astype('>i4')
recv = rng.integers(-2, 2000, rows).astype('>i4')
pick = (rng.normal(0, 300, rows).astype('>f4') if kind == 'float' else rng.integers(-20000, 20000, rows).astype('>i4'))
raw[:, so:so + 4] = shot.view(np.uint8).reshape(rows, 4)
raw[:, ro:ro + 4] = recv.view(np.uint8).reshape(rows, 4)
raw[:, po:po + 4] = pick.view(np.uint8).reshape(rows, 4)
raw.tofile(path)
dt = np.dtype({'names': ['s', 'r', 'p'], 'formats': ['>i4', '>i4', '>f4' if kind == 'float' else '>i4'], 'offsets': [so, ro, po], 'itemsize': width})
a = np.fromfile(path, dtype=dt)
for start, count in [(0, 10000), (10000, 10000), (9995, 7000), (20000, rows - 20000), (rows - 7, 20)]:
    part = a[start:min(start + count, rows)]
    part = part[(part['s'] >= 0) & (part['r'] >= 0)]
    print('gather', start, count, len(part))
    for row in part:
        print(int(row['s']), int(row['r']), repr(float(np.float32(row['p']))))
)PY";
    struct Layout {
        int width, shot, receiver, pick;
        const char* kind;
    };
    // The 20-byte layout leaves bytes 0 to 3 and 8 to 11 as noise between the fields. The 12-byte
    // one has no gaps and puts the receiver before the pick and the shot.
    for (const Layout& layout : {Layout{20, 4, 12, 16, "float"}, Layout{12, 8, 0, 4, "int"}}) {
        SCOPED_TRACE(layout.kind);
        // With 23457 rows the last request starts at 23450 and asks for 20, of which just 7 exist;
        // the one from 9995 crosses row 10000, the window size.
        const int rows = 23457;
        BrenlowFolder f;
        // The lines come in the order receiver, pick, shot, so the reader has to find its fields
        // by name and not by position.
        f.traceCsv("header,ReceiverID,int," + std::to_string(layout.receiver) + "\nheader,FBP_User," + layout.kind +
                   "," + std::to_string(layout.pick) + "\nheader,ShotID,int," + std::to_string(layout.shot) +
                   "\ninfo,Trace," + std::to_string(layout.width) + "," + std::to_string(rows) + "\n");
        int status = -1;
        // The script writes Trace.data into the folder, so it has to run before the project is
        // opened. The width is passed a second time as the random seed, which keeps the data the
        // same from run to run.
        const std::string out =
            runProgram({"/usr/bin/python3", "-c", script, f.P + "/TraceTable/Trace.data", std::to_string(rows),
                        std::to_string(layout.width), std::to_string(layout.shot), std::to_string(layout.receiver),
                        std::to_string(layout.pick), layout.kind, std::to_string(layout.width)},
                       &status);
        ASSERT_EQ(status, 0) << out;
        auto r = f.open();
        ASSERT_TRUE(r->m_valid);
        std::istringstream in(out);
        std::string word;
        int requests = 0;
        while (in >> word) {
            // Doubles as a check on the parsing: if the rows consumed below did not match the
            // printed count, the next word would be a number.
            ASSERT_EQ(word, "gather");
            long start = 0, count = 0;
            int kept = 0;
            in >> start >> count >> kept;
            SCOPED_TRACE(start);
            std::shared_ptr<Gather> g;
            capture([&] { g = r->gather(start, count, false); });
            // The loop indexes traces up to the script's count, so a difference has to stop the
            // test here.
            ASSERT_EQ(g->traceCount(), kept);
            for (int i = 0; i < kept; ++i) {
                int64_t shot = 0, receiver = 0;
                std::string pick;
                in >> shot >> receiver >> pick;
                ASSERT_EQ(g->headerInt64(i, "Trace", "ShotID"), shot) << i;
                ASSERT_EQ(g->headerInt64(i, "Trace", "StationID"), receiver) << i;
                // The script prints the pick with repr, whose text converts back to the same
                // double, so exact equality is right even for float picks.
                ASSERT_EQ(g->headerDouble(i, "Trace", "Pick_User"), std::strtod(pick.c_str(), nullptr)) << i;
                ASSERT_EQ(g->headerInt64(i, "Shot", "ShotID"), shot) << i;
                ASSERT_EQ(g->headerInt64(i, "Station", "StationID"), receiver) << i;
            }
            ++requests;
        }
        // Without this count, a script that printed nothing would let the test pass with no gather
        // compared.
        EXPECT_EQ(requests, 5);
    }
}

TEST(Brenlow_Project, Failures)
{
    {
        // The home folder starts empty, so the project folder is missing; once that exists, the
        // version folder is what is missing. Each message names the path that was looked for.
        TempDir home;
        std::unique_ptr<Brenlow_Project> r;
        Captured out = capture([&] { r = std::make_unique<Brenlow_Project>(home.str(), "Nope", "V1"); });
        EXPECT_FALSE(r->m_valid);
        EXPECT_TRUE(out.printed("Brenlow_Project::Brenlow_Project PROJECT ERROR " + home.str() +
                                "/RefractionProjects/Nope"));
        fs::create_directories(home.str() + "/RefractionProjects/Nope");
        out = capture([&] { r = std::make_unique<Brenlow_Project>(home.str(), "Nope", "V2"); });
        EXPECT_TRUE(out.printed("Brenlow_Project::Brenlow_Project VERSION ERROR " + home.str() +
                                "/RefractionProjects/Nope/Versions/V2"));
        EXPECT_FALSE(r->m_valid);
        // Project and version are single folder names: a separator, ".." or an empty name is
        // refused with one report, whichever of the two arguments holds it.
        for (const auto& [project, version] : {std::pair{"../x", "V1"}, std::pair{"Nope", ".."},
                                               std::pair{"a/b", "V1"}, std::pair{"", "V1"}}) {
            out = capture([&] { r = std::make_unique<Brenlow_Project>(home.str(), project, version); });
            EXPECT_FALSE(r->m_valid);
            EXPECT_EQ(out.reports, 1) << out.out;
        }
    }

    // No "info" line: invalid, members at their initial values.
    {
        BrenlowFolder f;
        // The three field offsets are present, but the row width and row count are not. Both keep
        // their initial values, -999 and 0, so even row 0 is out of range.
        f.traceCsv("header,ShotID,int,0\nheader,ReceiverID,int,4\nheader,FBP_User,int,8\n");
        f.rows(shotRows({1}));
        Captured out;
        auto r = f.open(&out);
        EXPECT_FALSE(r->m_valid);
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_TRUE(out.printed("Brenlow_Project m_num_traces 0"));
        EXPECT_TRUE(out.printed("Brenlow_Project m_bytes_per_row -999"));
        EXPECT_FALSE(r->trace_table_check_row(0));
        EXPECT_TRUE(r->m_shot_starts.empty());
    }

    // Layouts the data cannot hold: one report each.
    struct Layout {
        const char* name;
        std::string csv;
        // The number of 16-byte rows really written, as opposed to the count the info line claims.
        size_t rows;
    };
    // In order: a 4-byte field at 13 ends at 17, past a 16-byte row; 70000 exceeds 65536; three
    // rows need 48 bytes where 32 exist; and 9000000000000000000 fits a signed 64-bit integer, but
    // times 16 it does not, so a plain product would overflow.
    const Layout layouts[] = {
        {"offset past the row", "header,ShotID,int,0\nheader,ReceiverID,int,4\nheader,FBP_User,int,13\ninfo,T,16,2\n", 2},
        {"row above 64 KiB", "header,ShotID,int,0\nheader,ReceiverID,int,4\nheader,FBP_User,int,8\ninfo,T,70000,1\n", 1},
        {"rows beyond the file", "header,ShotID,int,0\nheader,ReceiverID,int,4\nheader,FBP_User,int,8\ninfo,T,16,3\n", 2},
        {"huge row count",
         "header,ShotID,int,0\nheader,ReceiverID,int,4\nheader,FBP_User,int,8\ninfo,T,16,9000000000000000000\n", 2},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        BrenlowFolder f;
        f.traceCsv(l.csv);
        f.rows(shotRows(std::vector<int32_t>(l.rows, 1)));
        Captured out;
        auto r = f.open(&out);
        EXPECT_FALSE(r->m_valid);
        EXPECT_EQ(out.reports, 1) << out.out;
    }
    // Numbers that are not base-10 integers count as missing.
    {
        BrenlowFolder f;
        // Read as hexadecimal, 0x0 would be the valid offset 0. It must count as missing instead,
        // which leaves the offset at -999 and the project invalid.
        f.traceCsv("header,ShotID,int,0x0\nheader,ReceiverID,int,4\nheader,FBP_User,int,8\ninfo,T,16,1\n");
        f.rows(shotRows({1}));
        auto r = f.open();
        EXPECT_EQ(r->m_shot_offset, -999);
        EXPECT_FALSE(r->m_valid);
    }

    // A failed read leaves the window's rows unavailable, and they are read again later.
    {
        BrenlowFolder f;
        f.header(3);
        f.rows(shotRows({4, 4, 4}));
        auto r = f.open();
        ASSERT_TRUE(r->m_valid);
        fs::rename(f.P + "/TraceTable/Trace.data", f.P + "/TraceTable/gone");
        // Opening has already read the rows. Resetting both ends of the window makes them count as
        // not loaded, so the next gather has to go to the file, which has just been renamed away.
        r->m_window_first = r->m_window_last = -9999;
        std::shared_ptr<Gather> g;
        capture([&] { g = r->gather(0, 3, false); });
        EXPECT_EQ(g->traceCount(), 0);
        // The window must not claim rows that were never read; otherwise the gather after the
        // file's return would be served from a buffer without them.
        EXPECT_EQ(r->m_window_first, -9999);
        fs::rename(f.P + "/TraceTable/gone", f.P + "/TraceTable/Trace.data");
        capture([&] { g = r->gather(0, 3, false); });
        EXPECT_EQ(g->traceCount(), 3);
    }

    // A repeated ShotID: one report, an empty shot table, and the process lives on; the project
    // is refused, naming the file, the ID and both rows.
    {
        BrenlowFolder f;
        f.header(1);
        f.rows(shotRows({5}));
        // The message below numbers the data rows from 0 without the heading line, so the two rows
        // of shot 5 are rows 0 and 1.
        writeText(f.V + "/CSV/SHOT.csv", "ShotID,Easting\n5,1\n5,2\n");
        writeText(f.V + "/CSV/RECEIVER.csv", "StationID,Easting\n100,1\n");
        Captured out;
        auto r = f.open(&out);
        EXPECT_EQ(out.reports, 1) << out.out;
        EXPECT_FALSE(r->m_valid);
        EXPECT_EQ(r->m_refusal, f.V + "/CSV/SHOT.csv: table Shot repeats ShotID 5 (rows 0 and 1)");
        EXPECT_EQ(r->m_shot_table->row_count(), 0u);
        // The refusal does not stop the receiver table from being read: its one row is there.
        EXPECT_EQ(r->m_station_table->row_count(), 1u);
    }
}
