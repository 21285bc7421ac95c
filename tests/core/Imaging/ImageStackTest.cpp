// Stack sections as gathers and the preliminary picks: the pick records byte for byte, the pick
// file with its edge cases and the damaged-record sweep, and the sections' axes and headers.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Imaging/Project_Image.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "FileContents.h"
#include "ImagingFixtures.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Velmora;
using namespace ImagingTest;
using namespace QuandorTest;

namespace {

std::shared_ptr<Image_Pick> pick(int32_t index, float time, float position, float amplitude, float dip,
                                 int64_t reserved = 0)
{
    auto p = std::make_shared<Image_Pick>();
    p->m_sampleIndex = index;
    p->m_time = time;
    p->m_peakPosition = position;
    p->m_peakAmplitude = amplitude;
    p->m_dipCorrelation = dip;
    p->m_reserved = reserved;
    return p;
}

// The values depend on the trace and on k, so picks can be told apart: for trace (1, 2) and k = 1
// they are index 11, time 6, position 10.25 and amplitude 2.5.
std::shared_ptr<Image_Trace_Picks> tracePicks(int32_t i, int32_t c, int n)
{
    auto t = std::make_shared<Image_Trace_Picks>(i, c);
    for (int k = 0; k < n; ++k)
        t->m_picks.push_back(pick(10 * k + i, 4.0f * k + c, 10.25f * k, 1.5f + k, 0.5f));
    return t;
}

// A pick file as the picker writes it: the count, the records, then zero bytes.
Bytes pickFile(const std::vector<std::shared_ptr<Image_Trace_Picks>>& records, int32_t m, int zeros = 0)
{
    auto buffer = Buffer::instance(16);
    // The count is the caller's and is not compared with the number of records, so a caller must
    // keep the two in step.
    buffer->putInt32(m);
    for (const auto& r : records)
        r->serialize(buffer);
    Bytes bytes = written(buffer);
    // The zeros follow the last counted record, so a reader that goes by the count does not reach
    // them.
    bytes.insert(bytes.end(), static_cast<size_t>(zeros), 0);
    return bytes;
}

// A stack folder without arrays: enough for the pick file.
std::string pickFolder(const std::string& root)
{
    const std::string folder = root + "/stack";
    std::filesystem::create_directories(folder);
    // A default grid is enough, since the pick tests do not read any bins.
    Grid3D grid;
    grid.save(folder + "/grid.bin");
    auto store = DataStore::instance();
    // The manager needs a store that reads properly; without one it would report an error of its
    // own.
    store->value_putInt32("IOM_StorageMethod", 1);
    QuandorFileSystem::singleton().dataStore_save(folder + "/store.bin", store);
    return folder;
}

} // namespace

TEST(ImagePicks, RecordsByteForByte)
{
    // The eight bytes of the reserved value all differ, so a wrong byte order or a shortened field
    // would show in the comparison.
    auto p = pick(7, 28.5f, 7.125f, -3.0f, 0.75f, 0x0102030405060708LL);
    Bytes expected;
    put<int32_t>(expected, 65430011);
    put<int32_t>(expected, 1000);
    put<int32_t>(expected, 7);
    put<float>(expected, 28.5f);
    put<float>(expected, 7.125f);
    put<float>(expected, -3.0f);
    put<float>(expected, 0.75f);
    put<int64_t>(expected, 0x0102030405060708LL);
    const Bytes record = recordOf(*p);
    EXPECT_EQ(record, expected);
    // Three 4-byte integers, four floats and one 8-byte integer: 12 + 16 + 8 = 36.
    ASSERT_EQ(record.size(), 36u);
    // The first two integers are spelled out as bytes, which fixes the file as little-endian
    // without relying on the put helper: 1000 is 0x3e8 and is stored as e8 03 00 00.
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 8), (Bytes{0xfb, 0x61, 0xe6, 0x03, 0xe8, 0x03, 0x00, 0x00}));

    auto t = std::make_shared<Image_Trace_Picks>(3, 9);
    t->m_picks = {p, pick(2, 1.0f, 2.0f, 3.0f, 4.0f)};
    const Bytes traceRecord = recordOf(*t);
    // 8 bytes of record head, 12 for the two indices and the count, then two picks of 36: 8 + 12 +
    // 72 = 92.
    ASSERT_EQ(traceRecord.size(), 92u);
    EXPECT_EQ(Bytes(traceRecord.begin(), traceRecord.begin() + 8),
              (Bytes{0xff, 0x88, 0xe6, 0x03, 0xe8, 0x03, 0x00, 0x00}));
    Bytes head;
    put<int32_t>(head, 3);
    put<int32_t>(head, 9);
    put<int32_t>(head, 2);
    EXPECT_EQ(Bytes(traceRecord.begin() + 8, traceRecord.begin() + 20), head);
    // Inside a trace record a pick is stored exactly as it is alone, including its own 8 leading
    // bytes. The first one therefore fills bytes 20 to 55.
    EXPECT_EQ(Bytes(traceRecord.begin() + 20, traceRecord.begin() + 56), expected);

    // Reading back checks the other direction, so an error made alike in writer and reader is
    // still caught by the byte comparisons above.
    Image_Trace_Picks back(bufferOf(traceRecord));
    ASSERT_TRUE(back.m_readOk);
    EXPECT_EQ(back.m_inlineIndex, 3);
    EXPECT_EQ(back.m_crosslineIndex, 9);
    ASSERT_EQ(back.m_picks.size(), 2u);
    EXPECT_EQ(back.m_picks[0]->m_sampleIndex, 7);
    EXPECT_EQ(back.m_picks[0]->m_time, 28.5f);
    EXPECT_EQ(back.m_picks[0]->m_peakPosition, 7.125f);
    EXPECT_EQ(back.m_picks[0]->m_peakAmplitude, -3.0f);
    EXPECT_EQ(back.m_picks[0]->m_dipCorrelation, 0.75f);
    EXPECT_EQ(back.m_picks[0]->m_reserved, 0x0102030405060708LL);
    EXPECT_EQ(back.m_picks[1]->m_dipCorrelation, 4.0f);

    // Null buffers are reported and change nothing.
    auto out = capture([&] {
        Image_Pick nullPick(std::shared_ptr<Buffer>{});
        t->serialize(nullptr);
    });
    // One report comes from the constructor and one from serialize.
    EXPECT_EQ(out.count("null"), 2);
}

// One manager serves all the cases, so each reload must also drop what the previous file left in
// the map.
TEST(ImagePicks, PickFileCases)
{
    TempDir dir;
    const std::string folder = pickFolder(dir.str());
    std::shared_ptr<Image_Stack_Manager> m;
    capture([&] { m = std::make_shared<Image_Stack_Manager>(folder, "S"); });
    const std::string path = folder + "/picks_prelim_peak";
    // Writes the file first and then reloads it, returning the messages of the reload alone.
    auto reload = [&](const Bytes& bytes) {
        writeBytes(path, bytes);
        return capture([&] { m->picks_prelim_reload(); });
    };

    // Counts of 0, with or without zeros after them.
    for (int zeros : {0, 400}) {
        // With 400 zero bytes after a count of 0, a reader that ran on to the end of the file
        // would meet zeros as records and report them.
        auto out = reload(pickFile({}, 0, zeros));
        EXPECT_EQ(out.reports, 0);
        EXPECT_TRUE(m->m_picks.empty());
    }
    // The later of two records of one trace stays; a record without picks keeps its indices.
    auto out = reload(pickFile({tracePicks(1, 2, 2), tracePicks(1, 3, 0), tracePicks(1, 2, 3)}, 3, 500));
    EXPECT_EQ(out.reports, 0);
    // Three records but two keys, (1, 2) and (1, 3): the key is the pair of indices, and a
    // repeated key replaces the earlier record.
    ASSERT_EQ(m->m_picks.size(), 2u);
    // The first record of this trace had 2 picks and the last has 3, so 3 shows that the later one
    // won and that the two were not merged.
    EXPECT_EQ(m->picks_prelim_peak_get(1, 2)->m_picks.size(), 3u);
    EXPECT_TRUE(m->picks_prelim_peak_exists(1, 3));
    EXPECT_TRUE(m->picks_prelim_peak_get(1, 3)->m_picks.empty());

    // A trace without picks gets an empty record that stays.
    EXPECT_FALSE(m->picks_prelim_peak_exists(4, 4));
    // Asking for picks is not a pure read: it inserts an empty record for the trace, so
    // picks_prelim_peak_exists changes from false to true. A caller that only wants to know must
    // ask that first.
    auto empty = m->picks_prelim_peak_get(4, 4);
    EXPECT_TRUE(empty->m_picks.empty());
    EXPECT_EQ(empty->m_inlineIndex, 4);
    EXPECT_TRUE(m->picks_prelim_peak_exists(4, 4));
    // The same object is returned again, so picks added through the first pointer are seen by
    // later callers.
    EXPECT_EQ(m->picks_prelim_peak_get(4, 4), empty);

    // A bad magic in the second record, and a file that ends inside a record: the records before
    // stay, with one report, and the process goes on.
    Bytes bad = pickFile({tracePicks(0, 0, 1), tracePicks(0, 1, 1), tracePicks(0, 2, 1)}, 3);
    // The count takes 4 bytes and a record with one pick takes 8 + 12 + 36 = 56, so this is the
    // first byte of the second record.
    bad[4 + 56] ^= 0xff;
    out = reload(bad);
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(out.has("bad magic"));
    // The third record is intact but is lost as well: reading stops at the first bad record and
    // does not search for the next one.
    EXPECT_EQ(m->m_picks.size(), 1u);
    Bytes cut = pickFile({tracePicks(0, 0, 1), tracePicks(0, 1, 2)}, 2);
    // The cut falls in the last pick of the second record. Its first pick is complete, but the
    // whole record is dropped, so no trace is kept with only part of its picks.
    cut.resize(cut.size() - 10);
    out = reload(cut);
    EXPECT_EQ(out.reports, 1);
    EXPECT_EQ(m->m_picks.size(), 1u);
    EXPECT_TRUE(m->picks_prelim_peak_exists(0, 0));

    // A missing file gives an empty map without a message.
    std::filesystem::remove(path);
    out = capture([&] { m->picks_prelim_reload(); });
    EXPECT_EQ(out.reports, 0);
    // The map still held a record from the cut file, so the reload must empty it even when there
    // is no file to read.
    EXPECT_TRUE(m->m_picks.empty());
}

TEST(ImagePicks, DamagedPickFilesSweep)
{
    // The base file mixes records with 2, 0 and 3 picks and ends with zeros, so damage can fall in
    // a count, a head, a pick or the padding.
    const Bytes file = pickFile({tracePicks(0, 0, 2), tracePicks(0, 1, 0), tracePicks(2, 5, 3)}, 3, 16);
    // An empty string means the input passed; any other text describes the failure.
    const SweepCheck check = [](const Bytes& input, int64_t) -> std::string {
        // Static, so that the folder and the manager are built on the first input and reused for
        // the rest of the sweep.
        static std::shared_ptr<Image_Stack_Manager> manager;
        static std::string folder;
        if (!manager) {
            // The process id in the name keeps test processes that run at the same time from
            // writing to the same pick file.
            folder = pickFolder((sweepScratch() / ("picks" + std::to_string(getpid()))).string());
            manager = std::make_shared<Image_Stack_Manager>(folder, "S");
        }
        writeBytes(folder + "/picks_prelim_peak", input);
        // The error count runs on for the whole process, so only the difference across this reload
        // says anything about this input.
        const int64_t before = Errors::singleton().count();
        manager->picks_prelim_reload();
        if (Errors::singleton().count() - before > 1)
            return "more than one report";
        // What was kept writes back as a file that reads back the same.
        std::vector<std::shared_ptr<Image_Trace_Picks>> kept;
        // Damage may cost records, but what stays in the map must have been read completely.
        for (const auto& [key, record] : manager->m_picks) {
            if (!record->m_readOk)
                return "a damaged record was kept";
            kept.push_back(record);
        }
        // The new file has the count of the kept records, not the one in the damaged input, which
        // may be wrong.
        const Bytes again = pickFile(kept, static_cast<int32_t>(kept.size()));
        writeBytes(folder + "/picks_prelim_peak", again);
        manager->picks_prelim_reload();
        // Only the number of records is compared. A smaller number would mean that a kept record
        // was refused on reading or that two shared a key.
        if (manager->m_picks.size() != kept.size())
            return "the kept records do not read back";
        return {};
    };
    sweepKind({"picks_prelim_peak", file, check}, {});
}

namespace {

// A stack imported on a grid of the given shape.
struct SectionStack {
    // First member, so it is removed last, after the stack and the project have been released.
    TempDir root;
    GridSpec grid;
    std::vector<TraceSpec> traces;
    std::shared_ptr<Project_Image> project;
    std::shared_ptr<Image_Stack_Manager> stack;

    SectionStack(int ni, int nc, const std::string& units)
    {
        grid.ni = ni;
        grid.nc = nc;
        project = makeProject(root.str(), "P", grid);
        traces = fullGrid(grid);
        // Index 1 is bin (0, 1) for each grid used here, since both have at least two crosslines.
        traces[1].dead = true;
        writeSegy(root.str() + "/s.sgy", 30, traces);
        const std::string map = writeMap(root.str() + "/map.csv");
        capture([&] {
            // The samples start at 100 with an interval of 4. The units decide how that start
            // appears in a gather, as the two tests below show.
            project->stack_import_segy(root.str() + "/s.sgy", map, units, "S", 100, 4);
            // Fetched only after the import has made the stack. It may be null if that failed, so
            // each test asserts it before use.
            stack = project->stack("S");
        });
    }
};

} // namespace

TEST(ImageStack, SectionsAsGathers)
{
    SectionStack s(10, 12, "Depth");
    ASSERT_TRUE(s.stack);
    // Inlines run from 100 to 109, so this is the last one, index 9.
    auto last = s.stack->gather_inline(109, "Stack");
    ASSERT_EQ(last->traceCount(), 12);
    // For a depth volume the start of 100 appears with its sign reversed; the time volume in the
    // next test keeps it positive.
    EXPECT_EQ(last->getTrace(0, false)->getInitialTime0(), -100.0f);
    EXPECT_EQ(last->getTrace(0, false)->m_sampleInterval, 4.0f);
    EXPECT_EQ(last->headerInt32(3, "Trace", "Crossline"), 203);
    EXPECT_EQ(last->headerInt32(3, "Trace", "Inline"), 109);
    EXPECT_EQ(last->headerInt32(3, "Trace", "Valid"), 1);
    // Trace 3 of inline index 9 is imported trace 9 * 12 + 3 = 111, so traces follow the
    // crosslines in order.
    EXPECT_EQ(last->getTrace(3, false)->m_samples->get(uint64_t(6)), sampleOf(s.traces[9 * 12 + 3], 6));
    // Every float map of the grid becomes a header.
    EXPECT_DOUBLE_EQ(last->headerDouble(3, "Trace", "Elevation"), 93.0);
    // The expected maximum is the last of the 30 samples, index 29, so the test data must have its
    // largest value at the end of the trace.
    EXPECT_DOUBLE_EQ(last->headerDouble(3, "Trace", "MaxAmplitude"), sampleOf(s.traces[9 * 12 + 3], 29));
    EXPECT_TRUE(last->headerExists("Trace", "MinAmplitude"));

    // One past the last inline gives an empty gather, neither null nor the nearest section.
    // Callers can ask for traceCount without a null check.
    EXPECT_EQ(s.stack->gather_inline(110, "Stack")->traceCount(), 0);
    EXPECT_EQ(s.stack->gather_crossline(199, "Stack")->traceCount(), 0);

    auto first = s.stack->gather_inline(100, "Stack");
    // A dead bin keeps its place in the section and is marked with Valid 0, so trace positions
    // still correspond to line numbers.
    EXPECT_EQ(first->headerInt32(1, "Trace", "Valid"), 0); // dead trace
    // Crossline 201 is index 1 and passes through the dead bin at its first inline. The ten traces
    // counted below include that dead one.
    auto cross = s.stack->gather_crossline(201, "Stack");
    ASSERT_EQ(cross->traceCount(), 10);
    EXPECT_EQ(cross->headerInt32(0, "Trace", "Valid"), 0);
    EXPECT_EQ(cross->headerInt32(4, "Trace", "Inline"), 104);
    EXPECT_EQ(cross->headerInt32(4, "Trace", "Crossline"), 201);
    EXPECT_DOUBLE_EQ(cross->headerDouble(4, "Trace", "Elevation"), 41.0);
    // Here the trace number is the inline index, so trace 4 is imported trace 4 * 12 + 1 = 49.
    EXPECT_EQ(cross->getTrace(4, false)->m_samples->get(uint64_t(0)), sampleOf(s.traces[4 * 12 + 1], 0));

    auto out = capture([&] { EXPECT_EQ(s.stack->gather_inline(105, "Nothing")->traceCount(), 0); });
    EXPECT_TRUE(out.has("no array"));
    EXPECT_EQ(out.reports, 1);
}

// A grid of 3 × 2 bins checks that a section of just two traces works, and that a time volume
// keeps the sign of its start.
TEST(ImageStack, TimeVolumeAndTwoCrosslines)
{
    SectionStack s(3, 2, "Time");
    ASSERT_TRUE(s.stack);
    auto g = s.stack->gather_inline(101, "Stack");
    ASSERT_EQ(g->traceCount(), 2);
    EXPECT_EQ(g->getTrace(0, false)->getInitialTime0(), 100.0f);
    EXPECT_EQ(g->headerInt32(0, "Trace", "Valid"), 1);
    // The dead bin (0, 1) is now the last trace of its inline, and it is still present with Valid
    // 0.
    EXPECT_EQ(s.stack->gather_inline(100, "Stack")->headerInt32(1, "Trace", "Valid"), 0);
}
