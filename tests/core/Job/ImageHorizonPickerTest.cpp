// The stack horizon picker through the runner after a dip analysis, its file read back by an
// independent struct reader, and the peak test of one trace case by case.

#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Job/Image/ImageHorizonPicker.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "FileContents.h"
#include "ImageJobsFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

using namespace Velmora;
using namespace ImagingTest;
using namespace QuandorTest;

namespace {

// Runs the picker in two ways. Four tests write a small project to disk, start the job through the
// runner and compare the picks file, as text or raw bytes, with values worked out by hand. The
// fifth fills the job's members itself and calls the peak test directly, so single thresholds can
// be probed without files. The disk tests depend on order: the stack and its dip arrays must be in
// place before the runner starts, and the file is read only after it ends. NZ is the trace length
// shared by the builders and by most of the traces.
const int NZ = 24;

// Two equal maxima at samples 10 and 11 (a peak at 10.5), 5 beside them, 1 elsewhere.
std::vector<float> plateauTrace()
{
    std::vector<float> t(NZ, 1.0f);
    t[9] = t[12] = 5.0f;
    // Both maxima lead to the same refined peak. A parabola through 5, 10, 10 around sample 10 has
    // its top half a sample later, at 10.5, with height 10 + 2.5² / (4 × 2.5) = 10.625. Around
    // sample 11 the values 10, 10, 5 mirror this and put the top half a sample earlier.
    t[10] = t[11] = 10.0f;
    return t;
}

// A given trace takes precedence over value and must hold NZ samples, because only its pointer is
// handed on. Each location gets a trace, so tests that need gaps remove them afterwards.
std::shared_ptr<Partial3D_Float> filled(int ni, int nc, float value, const std::vector<float>* trace = nullptr)
{
    auto v = Partial3D_Float::instance(ni, nc, NZ);
    std::vector<float> flat(NZ, value);
    for (int i = 0; i < ni; ++i)
        for (int k = 0; k < nc; ++k)
            v->insert(i, k, trace ? trace->data() : flat.data());
    return v;
}

// A stack "S" of the plateau trace everywhere with the dip arrays of analysis "A": dips 0,
// dip correlation 0.9.
void writeAnalysedStack(ImageJobsFixture& f)
{
    const int ni = f.grid.ni, nc = f.grid.nc;
    const auto trace = plateauTrace();
    writeStack(f, "S", filled(ni, nc, 0, &trace));
    auto stack = f.project->stack("S");
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(stack);
    capture([&] {
        stack->data_disk_add("A_DipCorr", filled(ni, nc, 0.9f));
        stack->data_disk_add("A_DipI_SS", filled(ni, nc, 0.0f));
        stack->data_disk_add("A_DipC_SS", filled(ni, nc, 0.0f));
    });
}

// The prefix picks the analysis whose arrays are read: "A" stands for A_DipCorr, A_DipI_SS and
// A_DipC_SS. The patch is a radius in bins, so the default "1" compares a trace with its 8
// neighbours and leaves out one bin along each edge.
std::shared_ptr<DataStore> pickerOptions(ImageJobsFixture& f, const std::string& prefix, const char* patch = "1")
{
    auto o = DataStore::instance();
    o->value_put("ClassName", "ImageHorizonPicker");
    o->value_put("QuandorPath", f.root.str());
    o->value_put("Image_Name", "P");
    o->value_put("Stack_Name", "S");
    o->value_put("cmbPrefix", prefix);
    o->value_put("lePatch", patch);
    o->value_put("leMinMax", "0.05");
    o->value_put("leMinDipCorr", "0.5");
    // With both flags off, the tests still expect the preliminary peak file.
    o->value_put("chkPickPeaks", "false");
    o->value_put("chkPickTroughs", "false");
    return o;
}

// The picks file read with Python's struct module from the layout alone: one line per trace
// record "T i j count bytes" and per pick "P sample value position amplitude dipcorr reserved".
std::string readPicks(const std::string& path)
{
    // The "<" in each format turns off padding, so a pick is 12 + 16 + 8 = 36 bytes. The asserts
    // demand strictly rising (i, j) and rising samples within a record, so a duplicate or
    // misplaced record ends the script with a nonzero status. %g keeps six digits, which prints
    // the float 0.9 as "0.9" and allows plain text comparison.
    const char* script = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
pos = 0
def take(fmt):
    global pos
    v = struct.unpack_from('<' + fmt, data, pos)
    pos += struct.calcsize('<' + fmt)
    return v
(count,) = take('i')
last = None
for _ in range(count):
    start = pos
    magic, version, i, j, n = take('5i')
    assert (magic, version) == (65439999, 1000)
    assert last is None or (i, j) > last
    last = (i, j)
    lines = []
    prev = -1
    for _ in range(n):
        magic, version, s, value, position, amplitude, dc, reserved = take('3i4fq')
        assert (magic, version) == (65430011, 1000)
        assert s > prev
        prev = s
        lines.append('P %d %g %g %g %g %d' % (s, value, position, amplitude, dc, reserved))
    print('T %d %d %d %d' % (i, j, n, pos - start))
    print('\n'.join(lines)) if lines else None
)PY";
    // Starts as a failure, so a status that is never set cannot pass for success.
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

} // namespace

TEST(HorizonPicker, RunnerWritesThePicksFile)
{
    // Unequal sides make a swap of the two directions visible: the inner area is 3 × 2, not 2 × 3.
    GridSpec g;
    g.ni = 5;
    g.nc = 4;
    ImageJobsFixture f(g);
    writeAnalysedStack(f);
    const RunnerResult run = runRunner(pickerOptions(f, "A"), f.reader);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 3000);
    const std::string text = readPicks(f.project->stack_path("S") + "/picks_prelim_peak");
    // Every location at least one bin from the edge, two picks each, at 10.5 → 10.5 × 2 − 100.
    std::ostringstream expected;
    // The 92 bytes are a record header of five ints (20) and two picks of 36. Row order matters
    // too, since the text is compared whole.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j)
            expected << "T " << i << " " << j << " 2 92\nP 10 -79 10.5 10.625 0.9 0\nP 11 -79 10.5 10.625 0.9 0\n";
    EXPECT_EQ(text, expected.str());

    // The stack manager reads the same file back.
    auto stack = std::make_shared<Image_Stack_Manager>(f.project->stack_path("S"), "S");
    auto picks = stack->picks_prelim_peak_get(2, 1);
    ASSERT_EQ(picks->m_picks.size(), 2u);
    EXPECT_EQ(picks->m_picks[0]->m_sampleIndex, 10);
}

// For depth, or with no units at all, the first sample's value is subtracted: 10.5 × 2 − 100 =
// −79. For time it is added: 10.5 × 2 + 100 = 121. A 3 × 3 grid leaves the single inner location
// (1, 1), hence one record.
TEST(HorizonPicker, ValueFollowsUnits)
{
    struct Case {
        const char* units; // null: no "Units" key
        const char* value;
    };
    for (const Case& c : {Case{"Depth", "-79"}, Case{nullptr, "-79"}, Case{"Time", "121"}}) {
        GridSpec g;
        g.ni = 3;
        g.nc = 3;
        ImageJobsFixture f(g);
        writeAnalysedStack(f);
        const std::string storePath = f.project->stack_path("S") + "/store.bin";
        auto old = QuandorFileSystem::singleton().dataStore_read(storePath);
        // A new store is built because the one from writeStack already holds "Units"; copying the
        // other keys one by one is what leaves it absent in the null case.
        auto store = DataStore::instance();
        for (const char* key : {"Sample0", "SampleInterval", "IOM_StorageMethod", "ArrayLengthI", "ArrayLengthC",
                                "ArrayLengthZ"})
            store->value_put(key, old->value_get(key, ""));
        if (c.units)
            store->value_put("Units", c.units);
        QuandorFileSystem::singleton().dataStore_save(storePath, store);
        const RunnerResult run = runRunner(pickerOptions(f, "A"), f.reader);
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string text = readPicks(f.project->stack_path("S") + "/picks_prelim_peak");
        EXPECT_EQ(text, std::string("T 1 1 2 92\nP 10 ") + c.value + " 10.5 10.625 0.9 0\nP 11 " + c.value +
                            " 10.5 10.625 0.9 0\n")
            << (c.units ? c.units : "(none)");
    }
}

TEST(HorizonPicker, LocationsTaken)
{
    GridSpec g;
    g.ni = 7;
    g.nc = 7;
    ImageJobsFixture f(g);
    const auto trace = plateauTrace();
    auto volume = filled(7, 7, 0, &trace);
    volume->remove(5, 5); // (4..6, 4..6) lose a stack neighbour
    std::vector<float> low(NZ, -1.0f);
    // The location keeps a trace, so it still gets a record and its neighbours still have a full
    // patch; only its own picks vanish.
    volume->insert(3, 1, low.data()); // largest sample below 0
    writeStack(f, "S", volume);
    auto stack = f.project->stack("S");
    auto dipCorr = filled(7, 7, 0.9f);
    dipCorr->remove(1, 5); // (0..2, 4..6) lose a dip-correlation neighbour
    capture([&] {
        stack->data_disk_add("A_DipCorr", dipCorr);
        stack->data_disk_add("A_DipI_SS", filled(7, 7, 0.0f));
        stack->data_disk_add("A_DipC_SS", filled(7, 7, 0.0f));
    });
    const RunnerResult run = runRunner(pickerOptions(f, "A"), f.reader);
    ASSERT_EQ(run.status, 0) << run.out;
    std::istringstream in(readPicks(f.project->stack_path("S") + "/picks_prelim_peak"));
    std::set<std::pair<int, int>> records;
    for (std::string line; std::getline(in, line);) {
        if (line[0] != 'T')
            continue;
        int i = 0, j = 0, n = 0;
        std::sscanf(line.c_str(), "T %d %d %d", &i, &j, &n);
        records.insert({i, j});
        if (i == 3 && j == 1) {
            EXPECT_EQ(n, 0) << "a trace without a positive sample gets an empty record";
        }
    }
    // Of the 25 inner locations, the missing stack trace takes out (4..5, 4..5) and the missing
    // dip correlation (1..2, 4..5), which leaves 17. Column i = 3 survives between the two gaps.
    std::set<std::pair<int, int>> expected;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j)
            if (!(i >= 4 && j >= 4) && !(i <= 2 && j >= 4))
                expected.insert({i, j});
    EXPECT_EQ(records, expected);
}

TEST(HorizonPicker, PeakTestOfOneTrace)
{
    struct Case {
        const char* what;
        int p;
        std::vector<float> trace;
        int disagreeing; // neighbours whose trace is 0.1 everywhere
        float dipI;
        // A negative value leaves the neighbours' ends as they are.
        float neighbourEnds; // first and last sample of every neighbour
        std::vector<int> picked;
    };
    // Samples 1 and 6 hold the largest values, yet only the 7 at sample 4 is expected: the second
    // sample from either end is out of bounds too.
    const std::vector<float> shortTrace = {1, 9, 2, 1, 7, 1, 9, 1};
    std::vector<float> ramp(NZ, 1.0f);
    ramp[6] = 4;
    ramp[7] = 9;
    ramp[8] = 4;
    const std::vector<float> negative(NZ, -2.0f);
    // The agreement cases bracket the limit for each patch size: 6 of 8 passes and 5 fails, 20 of
    // 24 passes and 19 fails. No single fraction gives both, as 19/24 is more than 6/8. In the
    // last two cases a dip of 100 samples per bin points far outside the 24 samples, so the
    // neighbours' end values decide.
    const std::vector<Case> cases = {
        {"short trace: ends never picked", 1, shortTrace, 0, 0, -1, {4}},
        {"largest sample below zero", 1, negative, 0, 0, -1, {}},
        {"two equal maxima", 1, plateauTrace(), 0, 0, -1, {10, 11}},
        {"p 1, 6 of 8 agree", 1, ramp, 2, 0, -1, {7}},
        {"p 1, 5 of 8 agree", 1, ramp, 3, 0, -1, {}},
        {"p 2, 20 of 24 agree", 2, ramp, 4, 0, -1, {7}},
        {"p 2, 19 of 24 agree", 2, ramp, 5, 0, -1, {}},
        {"beyond the ends: end samples that agree", 1, ramp, 0, 100, 9, {7}},
        {"beyond the ends: end samples that do not", 1, ramp, 0, 100, 0, {}},
    };
    for (const auto& c : cases) {
        ImageHorizonPicker job(true);
        const int n = int(c.trace.size());
        // Must come before the neighbour loop, which only fills the entries it finds in
        // m_neighbours: 8 for p = 1 and 24 for p = 2.
        job.prepare(c.p, n);
        // The same limits that pickerOptions sends as text.
        job.m_minRatio = 0.05f;
        job.m_minDipCorr = 0.5f;
        job.m_interval = 1;
        job.m_stackTrace = c.trace;
        job.m_dipCorr.assign(size_t(n), 0.9f);
        job.m_dipI.assign(size_t(n), c.dipI);
        job.m_dipC.assign(size_t(n), 0.0f);
        int index = 0;
        for (auto& [offset, trace] : job.m_neighbours) {
            // The first c.disagreeing neighbours get the flat trace and the others a copy of the
            // centre trace, so with 2 of 8 disagreeing, 6 agree.
            trace = index++ < c.disagreeing ? std::vector<float>(size_t(n), 0.1f) : c.trace;
            if (c.neighbourEnds >= 0)
                trace.front() = trace.back() = c.neighbourEnds;
        }
        job.m_current = std::make_shared<Image_Trace_Picks>(0, 0);
        job.preliminary_picks_peak_trace();
        std::vector<int> got;
        for (const auto& pick : job.m_current->m_picks)
            got.push_back(pick->m_sampleIndex);
        EXPECT_EQ(got, c.picked) << c.what;
        job.prep_thread(DataStore::instance()); // a helper: its release sends nothing
    }
}

TEST(HorizonPicker, MissingArraysKeepTheOldFile)
{
    GridSpec g;
    g.ni = 3;
    g.nc = 3;
    ImageJobsFixture f(g);
    writeAnalysedStack(f);
    const std::string file = f.project->stack_path("S") + "/picks_prelim_peak";
    // Five arbitrary bytes stand in for an earlier picks file, so a run that truncates or rewrites
    // it before failing is noticed.
    writeBytes(file, {9, 8, 7, 6, 5});
    const std::string arrays = f.project->stack_path("S") + "/Arrays/";
    for (const char* name : {"A_DipCorr", "A_DipI_SS", "A_DipC_SS", "Stack"}) {
        // One array is hidden at a time and put back before the checks, so each round lacks
        // exactly the array that its error message must name in quotes.
        std::filesystem::rename(arrays + name, arrays + "hidden");
        const RunnerResult run = runRunner(pickerOptions(f, "A"), f.reader);
        std::filesystem::rename(arrays + "hidden", arrays + name);
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(finishedResult(run), "Failed") << name;
        EXPECT_NE(run.out.find(std::string("\"") + name + "\""), std::string::npos) << run.out;
        EXPECT_EQ(readBytes(file), (std::vector<unsigned char>{9, 8, 7, 6, 5})) << name;
    }
    // The arrays are all back in place here, but none carries the prefix "B".
    const RunnerResult wrongPrefix = runRunner(pickerOptions(f, "B"), f.reader);
    EXPECT_EQ(wrongPrefix.status, 1);
    EXPECT_EQ(readBytes(file), (std::vector<unsigned char>{9, 8, 7, 6, 5}));
}
