// The synthetic surveys: the 3-D layout and its printed figures, the picks against an independent
// Python evaluation of the model, reproducible files, the SEG-Y header words read back, the
// export imported again, the refusals that touch nothing, and the 2-D lines with their GLI files.

#include "Job/Import/BinaryImportJob.h"
#include "Job/Import/GliImportJob.h"
#include "Job/SyntheticExport.h"
#include "Job/SyntheticExport_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "JobRunHere.h"
#include "JobTestSupport.h"
#include "RunnerOutcome.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// A small survey: 4 shot lines of 75 shots in 2 chunks, 4 receiver lines, 40 channels.
std::shared_ptr<DataStore> smallSurvey(const std::string& parent, const std::string& name = "syn")
{
    auto o = DataStore::instance();
    // Output goes to the folder parent/name, such as syn/shot.dat, while the GLI file is written
    // beside that folder as syn.gli.
    o->value_put("fs", parent);
    o->value_put("leName", name);
    o->value_putInt32("leChunks", 2);
    o->value_putDouble("leWidth", 2000);
    o->value_putDouble("leHeight", 2000);
    o->value_putInt32("leLineSpacing", 50);
    o->value_putInt32("leActiveLines", 4);
    o->value_putInt32("leActiveChannelsPerLine", 40);
    o->value_putDouble("leDigi", 8);
    return o;
}

// Reads the whole file in binary mode. A missing file gives an empty string, so two missing files
// would compare equal; callers that compare two files check existence first.
std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the script with args as sys.argv[1] onwards. A failed Python assert ends the script with a
// non-zero status, which is reported here with its output; the text is still returned, so the
// caller's own checks run too.
std::string python(const std::string& script, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = -1;
    std::string out = runProgram(argv, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

} // namespace

TEST(SyntheticExport, LayoutFiguresAndEvenedCounts)
{
    TempDir dir;
    struct Case {
        std::vector<std::pair<std::string, int>> options;
        std::vector<std::string> lines;
    };
    // The first case pins the default layout. The second shows odd counts raised to the next even
    // number: 121 channels become 122, 5 lines become 6 and a spacing of 13 becomes 14. The third
    // asks for 100 chunks and gets 100 shot lines, where the default layout has 17.
    for (const Case& c : {Case{{}, {"numBinY = 180", "numBinX = 192", "numRecLines = 16", "numShotLines = 17"}},
                          Case{{{"leActiveChannelsPerLine", 121}, {"leActiveLines", 5}, {"leLineSpacing", 13}},
                               {"activeChannelsPerLine = 122", "activeLines = 6", "lineSpacing = 14"}},
                          Case{{{"leChunks", 100}, {"leWidth", 2000}, {"leLineSpacing", 50}}, {"numShotLines = 100"}}}) {
        auto o = DataStore::instance();
        o->value_put("fs", dir.str());
        o->value_put("leName", "layout");
        for (const auto& [key, value] : c.options)
            o->value_putInt32(key, value);
        const JobRun run = runHere<SyntheticExport>(o);
        EXPECT_EQ(run.result, "");
        // The line break belongs to the match, so a printed 1800 cannot pass for 180.
        for (const std::string& line : c.lines)
            EXPECT_NE(run.out.out.find("SyntheticExport::run() " + line + "\n"), std::string::npos) << line;
    }
    // The wavelet: its first value and the first 100 printed.
    const Captured made = capture([] { SyntheticExport job(true); EXPECT_EQ(job.m_wavelet->m_data[0], 20.0f); EXPECT_EQ(job.m_peak, 20.0f); });
    // Constructing the job is enough to compute and print the wavelet; run() is not called. The
    // search resumes one character after each hit, so each printed value is counted once.
    int printed = 0;
    for (size_t at = made.out.find("SyntheticExport::compute_wavelet() "); at != std::string::npos;
         at = made.out.find("SyntheticExport::compute_wavelet() ", at + 1))
        ++printed;
    EXPECT_EQ(printed, 100);
}

// Recomputes the pick times in Python from the shot and receiver positions the job wrote, so an
// error in the job's own time formula cannot hide in the comparison.
TEST(SyntheticExport, PicksMatchAnIndependentModel)
{
    TempDir dir;
    auto o = smallSurvey(dir.str());
    // A non-zero change brings the sloping term of the surface into the check. The script spreads
    // the 30 over 3 * 1250 = 3750 in x, a slope of 0.008.
    o->value_putDouble("leSurfaceElevChange", 30);
    const JobRun run = runHere<SyntheticExport>(o);
    ASSERT_EQ(run.result, "") << run.out.out;
    // A geometry record is six 32-bit integers and six doubles, 24 + 48 = 72 bytes. The expected
    // pick is the earliest of the direct wave and three refractions, each refraction adding a
    // delay at both ends. With both ends at elevation 1550 and 1500 apart, the direct wave takes
    // 1500 ms and the refractions about 1179, 975 and 853 ms, so the pick is 853 ms. Picks are
    // stored in single precision, so that rounding is taken off before the worst error is kept.
    const std::string checked = python(R"PY(
import struct, sys, math
folder = sys.argv[1]
def records(name):
    d = open(folder + '/' + name, 'rb').read()
    assert len(d) % 72 == 0
    return [struct.unpack_from('<6i6d', d, k) for k in range(0, len(d), 72)]
shots = {r[1]: r for r in records('shot.dat')}
recs = {r[1]: r for r in records('rec.dat')}
assert min(shots) == 1000 and min(recs) == 1000
assert len(shots) == 4 * 75
assert len({(r[2], r[3]) for r in recs.values()}) == len(recs)
V = [1000.0, 1500.0, 2000.0, 2500.0]
base = 1500.0 - 50.0
Z = [0, base - 20, base - 40, base - 60]
W = (4 - 1) * 1250.0
slope = 30.0 / W
def elev(x): return 1500.0 + 50.0 * math.cos(6.2831852 * x / 1500.0) + x * slope
def vt(n, i): return math.sqrt(V[n]**2 - V[i]**2) / (V[n] * V[i])
def delays(e):
    h1, h2, h3 = e - Z[1], Z[1] - Z[2], Z[2] - Z[3]
    return [0, h1*vt(1,0), h1*vt(2,0) + h2*vt(2,1), h1*vt(3,0) + h2*vt(3,1) + h3*vt(3,2)]
p = open(folder + '/pick.dat', 'rb').read()
worst = 0.0
for k in range(0, len(p), 12):
    s, r, t = struct.unpack_from('<iif', p, k)
    S, R = shots[s], recs[r]
    assert abs(S[8] - elev(S[6])) < 1e-9 and abs(R[8] - elev(R[6])) < 1e-9
    x = math.hypot(S[6] - R[6], S[7] - R[7])
    ds, dr = delays(S[8]), delays(R[8])
    T = [x / V[0]] + [x / V[n] + ds[n] + dr[n] for n in (1, 2, 3)]
    want = min(T) * 1000.0
    worst = max(worst, abs(t - want) - abs(want) * 2**-24)
print(len(p) // 12, worst)
)PY", {(dir / "syn").string()});
    std::istringstream in(checked);
    long picks = 0;
    // The starting values 0 and 1 are both failing ones, so empty script output cannot pass the
    // checks below.
    double worst = 1;
    in >> picks >> worst;
    EXPECT_GT(picks, 10000);
    EXPECT_LE(worst, 1e-4) << checked;
    // The total the job prints must equal the number of 12-byte records in pick.dat.
    EXPECT_NE(run.out.out.find("SyntheticExport::run() totalTraces " + std::to_string(picks) + "\n"), std::string::npos);
}

// Runs the same survey into two folders and compares the bytes, then checks the first SEG-Y file
// against the geometry files and imports the survey again.
TEST(SyntheticExport, RepeatableFilesSegyWordsAndImport)
{
    TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    // Only the parent folder differs between the runs, so any difference in the files would come
    // from the job or from the path leaking into them.
    for (const char* run : {"a", "b"}) {
        auto o = smallSurvey((dir / run).string());
        o->value_putBool("chkGLI", true);
        o->value_putBool("chkSegy", true);
        EXPECT_EQ(runHere<SyntheticExport>(o).result, "");
    }
    for (const char* file : {"syn/shot.dat", "syn/rec.dat", "syn/pick.dat", "syn.gli", "syn/seismic_1_of_2.sgy", "syn/seismic_2_of_2.sgy"}) {
        // Existence is asserted first because fileBytes gives an empty string for a missing file.
        ASSERT_TRUE(fs::exists(dir / "a" / file)) << file;
        EXPECT_TRUE(fileBytes(dir / "a" / file) == fileBytes(dir / "b" / file)) << file;
    }
    // With two chunks the file names carry the total; the form without it must not appear as well.
    EXPECT_FALSE(fs::exists(dir / "a" / "syn" / "seismic_1.sgy"));

    // The header words of every trace of the first chunk against the geometry files.
    const std::string checked = python(R"PY(
import segyio, struct, sys
folder = sys.argv[1]
def records(name):
    d = open(folder + '/' + name, 'rb').read()
    return [struct.unpack_from('<6i6d', d, k) for k in range(0, len(d), 72)]
shots = {(r[2], r[3]): r for r in records('shot.dat')}
recs = {(r[2], r[3]): r for r in records('rec.dat')}
with segyio.open(folder + '/seismic_1_of_2.sgy', ignore_geometry=True) as f:
    n = f.tracecount
    ns = len(f.samples)
raw = open(folder + '/seismic_1_of_2.sgy', 'rb').read()
size = 240 + 4 * ns
assert (len(raw) - 3600) % size == 0 and (len(raw) - 3600) // size == n
for i in range(n):
    h = raw[3600 + i * size: 3600 + i * size + 240]
    w = lambda b: struct.unpack_from('>i', h, b)[0]
    assert struct.unpack_from('>h', h, 28)[0] == 1
    S = shots[(w(180) - 1000, w(184) - 1000)]
    R = recs[(w(200) - 1000, w(204) - 1000)]
    assert S[1] < 1000 + 2 * 75 # first chunk: shot lines 0 and 1
    assert abs(w(72) - (S[6] + 100000)) <= 1 and abs(w(76) - (S[7] + 100000)) <= 1 and abs(w(44) - S[8]) <= 1
    assert abs(w(80) - (R[6] + 100000)) <= 1 and abs(w(84) - (R[7] + 100000)) <= 1 and abs(w(40) - R[8]) <= 1
print(n, ns)
)PY", {(dir / "a" / "syn").string()});
    // The script prints the trace count and then the samples per trace; the leading blank ties 400
    // to the second figure. A trace takes 240 + 4 * 400 = 1840 bytes after the 3600-byte file
    // header. Header words are big-endian whole numbers, so positions, which are shifted by
    // 100000, and elevations may differ by up to 1. Line and point numbers are shifted by 1000 and
    // lead back to the geometry records.
    EXPECT_NE(checked.find(" 400"), std::string::npos) << checked;

    // Imported again through the binary import: every shot and every pick.
    auto import = DataStore::instance();
    import->value_put("fsbin", (dir / "a" / "syn").string());
    import->value_put("leMergeName", "again");
    import->value_put("cmbQuandorData", dir.str());
    import->value_putDouble("leSize", 25);
    const JobRun imported = runHere<BinaryImportJob>(import);
    ASSERT_EQ(imported.result, "") << imported.out.out;
    auto merge = openMerge("again", dir.str());
    ASSERT_TRUE(merge);
    // Four shot lines of 75 make 300 rows, which takes in the shots of both chunks.
    EXPECT_EQ(merge->geometry_Shot()->row_count(), 4u * 75u);
}

TEST(SyntheticExport, NoiseFreeTraces)
{
    TempDir dir;
    auto o = smallSurvey(dir.str());
    // Without noise, the samples ahead of the first arrival can be tested for exact zero.
    o->value_putDouble("leNoise", 0);
    o->value_putBool("chkSegy", true);
    ASSERT_EQ(runHere<SyntheticExport>(o).result, "");
    // Before the earliest arrival of a far trace by more than 300 ms the samples are exactly zero.
    const std::string checked = python(R"PY(
import segyio, sys, struct, math
far = nonzero = 0
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    for i in range(f.tracecount):
        h = f.header[i]
        x = math.hypot(h[73] - h[81], h[77] - h[85])
        if x > 1500:
            far += 1
            nonzero += int((abs(f.trace[i][:10]) > 0).sum())
print(nonzero, int(far > 100))
)PY", {(dir / "syn" / "seismic_1_of_2.sgy").string()});
    // The first figure counts non-zero values among the first ten samples of traces with offset
    // over 1500. Even at 2500, the fastest speed in the pick model, that distance takes 600 ms.
    // The second figure is 1 only when more than 100 such traces exist, so the zero cannot come
    // from an empty set.
    EXPECT_EQ(checked, "0 1\n");
}

TEST(SyntheticExport, RefusalsTouchNothing)
{
    TempDir dir;
    EventReader reader;
    // This folder is where a run with the small survey's default name writes, so the old shot.dat
    // stands in the job's way.
    fs::create_directories(dir / "syn");
    { std::ofstream old(dir / "syn" / "shot.dat"); old << "old"; }
    // A folder where the GLI file would go: it cannot be opened.
    fs::create_directories(dir / "syn.gli");
    struct Case {
        std::string key, value;
    };
    // The cases are a parent folder that does not exist, a one-letter name, a name with a path
    // separator and a GLI file that cannot be opened. The blocked GLI path matters only in the
    // last case, since the other cases leave chkGLI unset.
    for (const Case& c : {Case{"fs", (dir / "missing").string()}, Case{"leName", "a"}, Case{"leName", "a/b"}, Case{"chkGLI", "1"}}) {
        auto o = smallSurvey(dir.str());
        o->value_put("ClassName", "SyntheticExport");
        if (c.key == "chkGLI")
            o->value_putBool("chkGLI", true);
        else
            o->value_put(c.key, c.value);
        const RunnerResult run = runRunner(o, reader);
        EXPECT_EQ(run.status, 1) << c.key << c.value << run.out;
        EXPECT_EQ(outcome(run).result, "Failed");
        EXPECT_FALSE(outcome(run).comments.empty());
        // In the GLI case the job's target is this very folder, so the blocked file has to be
        // found before shot.dat is replaced.
        EXPECT_EQ(fileBytes(dir / "syn" / "shot.dat"), "old");
    }
    // The same options with a new name succeed, which ties the failures above to the one option
    // each case changed.
    auto o = smallSurvey(dir.str(), "fine");
    o->value_put("ClassName", "SyntheticExport");
    const RunnerResult run = runRunner(o, reader);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(outcome(run).finished);
    EXPECT_TRUE(fs::exists(dir / "fine" / "pick.dat"));
}

TEST(SyntheticExport2D, OrientationFitAndLines)
{
    // Angles are brought within one turn: -90 gains 360 and becomes 270, while 720 comes down to
    // 360. A full turn stays 360 and does not become 0.
    for (const auto& [in, out] : std::vector<std::pair<double, double>>{{-90, 270}, {720, 360}, {360, 360}, {45, 45}})
        EXPECT_EQ(SyntheticExport_2D::normalisedOrientation(in), out) << in;
    // A length of 20000 exceeds even the diagonal of a 5000 by 5000 area, about 7071, while 4000
    // is shorter than either side.
    EXPECT_FALSE(SyntheticExport_2D::lineCanFit(20000, 5000, 5000, false, 0));
    EXPECT_TRUE(SyntheticExport_2D::lineCanFit(4000, 5000, 5000, false, 0));
    // With the flag set, the angle in radians counts. A length of 6000 is within the diagonal of
    // 5000 by 5500, about 7433, yet does not fit at angle 0. In the next check a quarter turn lays
    // it along the side of 8000.
    EXPECT_FALSE(SyntheticExport_2D::lineCanFit(6000, 5000, 5500, true, 0));
    EXPECT_TRUE(SyntheticExport_2D::lineCanFit(6000, 5000, 8000, true, 1.5707963));

    TempDir dir;
    EventReader reader;
    // Leaving out the sizes tests the defaults, whose line does not fit its area. The run must
    // fail with a single comment that gives this reason.
    auto defaults = DataStore::instance();
    defaults->value_put("ClassName", "SyntheticExport_2D");
    defaults->value_put("fs", dir.str());
    defaults->value_put("leName", "two");
    const RunnerResult refused = runRunner(defaults, reader);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_EQ(outcome(refused).result, "Failed");
    ASSERT_EQ(outcome(refused).comments.size(), 1u);
    EXPECT_NE(outcome(refused).comments[0].find("cannot lie inside"), std::string::npos);

    auto o = DataStore::instance();
    o->value_put("fs", dir.str());
    o->value_put("leName", "two");
    // A length of 4 is shorter than both sides of 10, so the line fits at any orientation.
    o->value_putInt32("leLineLength", 4);
    o->value_putInt32("leWidth", 10);
    o->value_putInt32("leHeight", 10);
    o->value_putInt32("leCountGLI", 2);
    ASSERT_EQ(runHere<SyntheticExport_2D>(o).result, "");
    const std::string text = fileBytes(dir / "two" / "line_0.gli");
    EXPECT_TRUE(fs::exists(dir / "two" / "line_1.gli"));
    std::istringstream lines(text);
    std::string word;
    std::vector<int> shotIDs, firstShotReceivers;
    // The extremes start beyond any expected ID, so the first receiver read sets them both.
    int minRec = 1 << 30, maxRec = -1;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        int id = 0;
        f >> word >> id;
        if (word == "shot") {
            // A shot line opens a block, and the lines up to the next shot are its receivers.
            // While the list holds one ID, the receivers read belong to the first shot.
            shotIDs.push_back(id);
        } else {
            minRec = std::min(minRec, id);
            maxRec = std::max(maxRec, id);
            if (shotIDs.size() == 1)
                firstShotReceivers.push_back(id);
        }
    }
    ASSERT_EQ(shotIDs.size(), 80u);
    EXPECT_EQ(shotIDs.front(), 1000);
    EXPECT_EQ(shotIDs.back(), 1079);
    EXPECT_EQ(minRec, 1000);
    // The receiver IDs run from 1000 to 1080, one more than the 80 shots. The first shot uses only
    // 60 of these 81, so a shot's spread does not cover the whole line.
    EXPECT_EQ(maxRec, 1080);
    EXPECT_EQ(firstShotReceivers.size(), 60u);

    // The file imports through the GLI import with its shots and picks.
    auto g = DataStore::instance();
    g->list_put("Files", {(dir / "two" / "line_0.gli").string()});
    g->value_put("leMergeName", "two");
    g->value_put("cmbQuandorData", dir.str());
    g->value_putInt32("cmbDatasetMethod", 0);
    const JobRun imported = runHere<GliImportJob>(g);
    ASSERT_EQ(imported.result, "") << imported.out.out;
    auto merge = openMerge("two", dir.str());
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->geometry_Shot()->row_count(), 80u);
    // A receiver comes up under many shots but must become a single station: 1080 - 1000 + 1 = 81.
    EXPECT_EQ(merge->geometry_Station()->row_count(), 81u);
}
