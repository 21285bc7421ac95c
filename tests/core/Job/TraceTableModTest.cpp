// Trace tables of a merge's datasets edited by the trace-table job: traces unkilled, pick columns
// killed, copied or killed against a moveout trend, each into its own column; offset, polygon and
// window handling read back from disk, the counts the job reports, and the stream runner's split
// by header.

#include "DelayTime/Branch.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/StreamRunnerThread.h"
#include "Job/TraceTableModJob.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobRunHere.h"
#include "LockWaiters.h"
#include "RunnerOutcome.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "StoppedPickWrite.h"
#include "SyntheticMergeFixture.h"
#include "TraceTableRewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

constexpr int kShots = 3;
constexpr int kTraces = 5;

// The geometry of JobMerge: shot s at (100 + 200 s, 200), its trace i at (30 (1 + s + i), 10).
struct TraceAt {
    int s, i;
    double sx() const { return 100.0 + 200.0 * s; }
    double rx() const { return 30.0 * (1 + s + i); }
    float offset() const { return static_cast<float>(std::sqrt((rx() - sx()) * (rx() - sx()) + 190.0 * 190.0)); }
    float pickUser() const { return static_cast<float>(100.0 + 10.0 * s + i); }
    float pickAlt() const { return static_cast<float>(i - 1.0); }
};

std::shared_ptr<DataStore> modOptions(const std::string& root)
{
    auto o = DataStore::instance();
    o->value_put("Merge_Name", "M");
    o->value_put("QuandorPath", root);
    return o;
}

void addKill(const std::shared_ptr<DataStore>& o, const std::string& pick)
{
    auto k = DataStore::instance();
    k->value_put("Pick", pick);
    o->tree_put("PickKill", k);
}

// Every dataset's column as stored, row by row, with the trace each row holds.
struct Stored {
    TraceAt at;
    float value;
};
std::vector<Stored> stored(const std::string& root, int datasets, const std::string& column)
{
    std::vector<Stored> rows;
    for (int d = 0; d < datasets; ++d) {
        auto table = DiskTable::instance(root + "/Datasets/" + std::string(1, static_cast<char>('A' + d)) + "/TraceTable", false);
        const int32_t c = table->column_indexIfValid(column);
        for (int s = 0; s < kShots; ++s)
            for (int i = 0; i < kTraces; ++i) {
                const int64_t row = s * kTraces + i;
                rows.push_back({{d * kShots + s, i}, c < 0 ? -1.0f : table->getFloat(row, c)});
            }
    }
    return rows;
}
std::vector<Stored> stored(const JobMerge& f, int datasets, const std::string& column)
{
    return stored(f.root, datasets, column);
}

void expectKilled(const std::vector<Stored>& rows, const std::function<bool(const TraceAt&)>& killed, const std::string& what)
{
    for (const Stored& r : rows) {
        const float expected = killed(r.at) ? -9999.0f : r.at.pickUser();
        EXPECT_EQ(r.value, expected) << what << " shot " << r.at.s << " trace " << r.at.i;
    }
}

std::shared_ptr<Buffer> polygonBuffer(const std::vector<std::pair<double, double>>& vertices)
{
    auto p = std::make_shared<Polygon>();
    for (const auto& [x, y] : vertices)
        p->add(x, y);
    auto buffer = Buffer::instance(0);
    p->serialize(buffer);
    return buffer;
}

std::string tableFolder(const std::string& root, int dataset = 0)
{
    return root + "/Datasets/" + std::string(1, static_cast<char>('A' + dataset)) + "/TraceTable";
}

// Row r of JobMerge's one dataset: shot r / kTraces, trace r % kTraces.
TraceAt traceOfRow(int64_t r)
{
    return {static_cast<int>(r / kTraces), static_cast<int>(r % kTraces)};
}

// Gives the dataset a "Killed" column, 1 where killed(trace) holds.
void addKilled(const std::string& root, const std::function<bool(const TraceAt&)>& killed)
{
    rewriteTraceTable(tableFolder(root), {{"Killed", DataType::Int32}}, [&](Table& t) {
        const auto c = static_cast<size_t>(t.column_index("Killed", DataType::Int32));
        for (size_t r = 0; r < t.row_count(); ++r)
            t.putInt32(r, c, killed(traceOfRow(static_cast<int64_t>(r))) ? 1 : 0);
    });
}

std::vector<int32_t> killedColumn(const std::string& root)
{
    auto table = DiskTable::instance(tableFolder(root), false);
    const int32_t c = table->column_indexIfValid("Killed");
    std::vector<int32_t> values;
    for (int64_t r = 0; r < table->m_totalRows; ++r)
        values.push_back(c < 0 ? -1 : static_cast<int32_t>(std::lround(table->getDouble(r, c))));
    return values;
}

// A moveout trend of one location at (300, 100) whose time is 10 ms per unit of distance.
std::shared_ptr<MoveoutTrendData> tenPerUnitTrend()
{
    auto trend = std::make_shared<MoveoutTrendData>();
    auto location = trend->add(300, 100, 1000);
    location->add(100, 1000);
    location->add(1000, 10000);
    return trend;
}

std::shared_ptr<Buffer> trendBufferOf(const std::shared_ptr<MoveoutTrendData>& trend)
{
    auto buffer = Buffer::instance(0);
    trend->serialize(buffer);
    return buffer;
}

void addTrendKill(const std::shared_ptr<DataStore>& o, const std::shared_ptr<MoveoutTrendData>& trend,
                  const std::string& pick, const std::string& maxError)
{
    auto t = DataStore::instance();
    t->value_put("Pick", pick);
    if (!maxError.empty())
        t->value_put("MaxError", maxError);
    o->tree_put("PickKillUsingTrend", t);
    o->buffer_put("Trend", trendBufferOf(trend));
}

// The azimuth the job's trend reads for a trace: of the station seen from the shot, radians.
double azimuthOf(const TraceAt& t)
{
    return std::atan2(10.0 - 200.0, t.rx() - t.sx());
}

// Pick_User set to the trend's time plus error(trace) (−9999 for a trace without a pick, a
// NaN error).
void picksWithErrors(const std::string& root, const std::function<double(const TraceAt&)>& trendTime,
                     const std::function<double(const TraceAt&)>& error)
{
    rewriteTraceTable(tableFolder(root), {}, [&](Table& t) {
        const auto c = static_cast<size_t>(t.column_index("Pick_User", DataType::FloatIEEE));
        for (size_t r = 0; r < t.row_count(); ++r) {
            const TraceAt at = traceOfRow(static_cast<int64_t>(r));
            const double e = error(at);
            t.putFloat(r, c, std::isnan(e) ? -9999.0f : static_cast<float>(trendTime(at) + e));
        }
    });
}

} // namespace

TEST(TraceTableMod, KillByOffsetInBothDatasets)
{
    std::vector<float> offsets;
    for (int s = 0; s < 2 * kShots; ++s)
        for (int i = 0; i < kTraces; ++i)
            offsets.push_back(TraceAt{s, i}.offset());
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    // The bounds as the options hold them (text of six decimals), between or on offsets.
    auto roundTrip = [](double v) {
        auto o = DataStore::instance();
        o->value_putDouble("v", v);
        return o->value_getDouble("v", 0);
    };
    const double lo = roundTrip(offsets[3]);
    const double hi = roundTrip(offsets[offsets.size() - 4]);

    for (int method : {1, 2}) {
        JobMerge f(kShots, kTraces, 8, nullptr, 2, true);
        auto o = modOptions(f.root);
        addKill(o, "Pick_User");
        o->value_putInt32("Offset_Method", method);
        o->value_putDouble("MinOffset", lo);
        o->value_putDouble("MaxOffset", hi);
        const JobRun run = runHere<TraceTableModJob>(o);
        EXPECT_EQ(run.result, "Success") << run.out.out;
        EXPECT_EQ(run.out.linesStartingWith("TraceTableModJob::run_thread()  ID "), 2) << run.out.out;
        expectKilled(stored(f, 2, "Pick_User"),
                     [&](const TraceAt& t) {
                         const double off = t.offset();
                         return method == 1 ? lo <= off && off <= hi : off < lo || off > hi;
                     },
                     "method " + std::to_string(method));
    }
}

TEST(TraceTableMod, KillByPolygon)
{
    // Around shots 0 and 1 (x 100, 300; y 200) and the stations at x ≤ 200 (y 10); midpoints
    // lie at y 105.
    const auto box = polygonBuffer({{50, 0}, {350, 0}, {350, 250}, {50, 250}});
    struct Case {
        std::string name;
        std::shared_ptr<Buffer> polygon;
        int shot, station, cdp;
        std::function<bool(const TraceAt&)> killed;
    };
    auto inBox = [](double x, double y) { return 50 < x && x < 350 && 0 < y && y < 250; };
    const std::vector<Case> cases = {
        {"shot inside", box, 1, 0, 0, [&](const TraceAt& t) { return inBox(t.sx(), 200); }},
        {"station outside", box, 0, 2, 0, [&](const TraceAt& t) { return !inBox(t.rx(), 10); }},
        {"midpoint inside", box, 0, 0, 1, [&](const TraceAt& t) { return inBox((t.sx() + t.rx()) / 2, 105); }},
        {"two vertices", polygonBuffer({{50, 0}, {350, 250}}), 1, 1, 1, [](const TraceAt&) { return true; }},
    };
    for (const Case& c : cases) {
        JobMerge f(kShots, kTraces, 8, nullptr, 2, true);
        auto o = modOptions(f.root);
        addKill(o, "Pick_User");
        o->buffer_put("Polygon", c.polygon);
        o->value_putInt32("Polygon_ShotMethod", c.shot);
        o->value_putInt32("Polygon_StationMethod", c.station);
        o->value_putInt32("Polygon_CdpMethod", c.cdp);
        const JobRun run = runHere<TraceTableModJob>(o);
        EXPECT_EQ(run.result, "Success") << c.name << run.out.out;
        expectKilled(stored(f, 2, "Pick_User"), c.killed, c.name);
    }
}

TEST(TraceTableMod, CopyAndCopyWithKill)
{
    JobMerge f(kShots, kTraces, 8, nullptr, 1, true);
    auto o = modOptions(f.root);
    auto copy = DataStore::instance();
    copy->value_put("Pick_From", "Pick_Back1");
    copy->value_put("Pick_To", "Pick_User");
    o->tree_put("PickCopy", copy);
    const JobRun run = runHere<TraceTableModJob>(o);
    EXPECT_EQ(run.result, "Success") << run.out.out;
    // Values of 0 and below are copied, counted in num_copy only.
    EXPECT_NE(run.out.out.find("picks->PickName Pick_User num_copy 15 num_copy_valid 9\n"), std::string::npos)
        << run.out.out;
    for (const Stored& r : stored(f, 1, "Pick_User"))
        EXPECT_EQ(r.value, r.at.pickAlt());

    // With a kill as well each writes its own column: the copy takes the values as read, the
    // kill then clears its source.
    JobMerge g(kShots, kTraces, 8, nullptr, 1, true);
    auto both = modOptions(g.root);
    auto copy2 = DataStore::instance();
    copy2->value_put("Pick_From", "Pick_User");
    copy2->value_put("Pick_To", "Pick_Back1");
    both->tree_put("PickCopy", copy2);
    addKill(both, "Pick_User");
    const JobRun mixed = runHere<TraceTableModJob>(both);
    EXPECT_EQ(mixed.result, "Success") << mixed.out.out;
    EXPECT_NE(mixed.out.out.find("picks->total() 30 picks->PickName Pick_Back1,Pick_User num_copy 15"),
              std::string::npos)
        << mixed.out.out;
    for (const Stored& r : stored(g, 1, "Pick_User"))
        EXPECT_EQ(r.value, -9999.0f);
    for (const Stored& r : stored(g, 1, "Pick_Back1"))
        EXPECT_EQ(r.value, r.at.pickUser());
    EXPECT_TRUE(mixed.commented("Copy picks: 15 values copied from Pick_User to Pick_Back1 (15 of them picks)"));
    EXPECT_TRUE(mixed.commented("Kill picks: 15 picks of Pick_User killed"));

    // A copy into the kill's own column: on each row the copy wins.
    JobMerge h(kShots, kTraces, 8, nullptr, 1, true);
    auto into = modOptions(h.root);
    auto copy3 = DataStore::instance();
    copy3->value_put("Pick_From", "Pick_Back1");
    copy3->value_put("Pick_To", "Pick_User");
    into->tree_put("PickCopy", copy3);
    addKill(into, "Pick_User");
    EXPECT_EQ(runHere<TraceTableModJob>(into).result, "Success");
    for (const Stored& r : stored(h, 1, "Pick_User"))
        EXPECT_EQ(r.value, r.at.pickAlt());
}

TEST(TraceTableMod, WindowsNoOperationAndRefusals)
{
    JobMerge f(5, 5, 8, nullptr, 1, true);
    const int64_t saved = TraceTableModJob::s_windowRows;
    TraceTableModJob::s_windowRows = 10;
    auto o = modOptions(f.root);
    addKill(o, "Pick_User");
    const JobRun run = runHere<TraceTableModJob>(o);
    TraceTableModJob::s_windowRows = saved;
    EXPECT_EQ(run.result, "Success") << run.out.out;
    EXPECT_EQ(run.out.linesStartingWith("TraceTableModJob::run_thread()  ID 0 row "), 3) << run.out.out;
    std::vector<std::string> percents;
    for (const std::string& p : run.percents())
        if (p != "0" && p != "100")
            percents.push_back(p);
    EXPECT_EQ(percents, (std::vector<std::string>{"0.000000", "40.000000", "80.000000"}));
    auto table = DiskTable::instance(f.root + "/Datasets/A/TraceTable", false);
    for (int64_t r = 0; r < 25; ++r)
        EXPECT_EQ(table->getFloat(r, table->column_index("Pick_User")), -9999.0f) << r;

    // No operation: nothing loaded or written.
    JobMerge g(kShots, kTraces, 8, nullptr, 1, true);
    const auto before = readBytes(g.root + "/Datasets/A/TraceTable/data");
    const JobRun none = runHere<TraceTableModJob>(modOptions(g.root));
    EXPECT_EQ(none.result, "Success");
    EXPECT_EQ(none.out.linesStartingWith("TraceTableModJob::run_thread() "), 0);
    EXPECT_EQ(readBytes(g.root + "/Datasets/A/TraceTable/data"), before);

    // An unkill on a table without "Killed" finds nothing to unkill and says so.
    auto unkillOnly = modOptions(g.root);
    unkillOnly->tree_put("TraceUnkill", DataStore::instance());
    const JobRun nothing = runHere<TraceTableModJob>(unkillOnly);
    EXPECT_EQ(nothing.result, "Success");
    EXPECT_TRUE(nothing.commented("Unkill traces: 0 traces unkilled")) << nothing.out.out;
    EXPECT_EQ(readBytes(g.root + "/Datasets/A/TraceTable/data"), before);

    // A trend kill without a trend to test against, or with a trend without points, is refused
    // before anything changes, a kill beside it included.
    auto emptyTrend = std::make_shared<MoveoutTrendData>();
    emptyTrend->add(300, 100, 1000);
    for (const bool withTrend : {false, true}) {
        auto refused = modOptions(g.root);
        addTrendKill(refused, emptyTrend, "Pick_User", "50");
        if (!withTrend)
            refused->buffer_remove("Trend");
        addKill(refused, "Pick_User");
        const JobRun run = runHere<TraceTableModJob>(refused);
        EXPECT_EQ(run.result, "Failed") << withTrend;
        EXPECT_TRUE(run.commented(withTrend ? "Kill bad picks: the moveout trend has no location with points"
                                            : "Kill bad picks: the request holds no readable moveout trend"))
            << run.out.out;
        EXPECT_EQ(run.out.linesStartingWith("TraceTableModJob::run_thread() "), 0);
        EXPECT_EQ(readBytes(g.root + "/Datasets/A/TraceTable/data"), before);
    }

    // A merge that does not open.
    auto missing = modOptions(g.root);
    missing->value_put("Merge_Name", "Nothing");
    EXPECT_EQ(runHere<TraceTableModJob>(missing).result, "Failed");
}

TEST(StreamRunnerThread, SplitsByHeaderOrRunsWhole)
{
    auto g = Gather::instance();
    const int32_t slot = g->m_dictionary->index("Shot", "LineNumber", DataType::Int64);
    for (int64_t v : {7, 3, 7, 5, 3})
        g->appendTrace()->putHeader_Int64(slot, v);

    StreamRunnerThread split;
    split.m_input = g;
    split.m_mode = 1;
    split.m_headerTable = "Shot";
    split.m_headerColumn = "LineNumber";
    split.run();
    ASSERT_EQ(split.m_outputs.size(), 3u);
    EXPECT_EQ(split.m_outputs[0]->traceCount(), 2);
    EXPECT_EQ(split.m_outputs[0]->headerInt64(0, "Shot", "LineNumber"), 3);
    EXPECT_EQ(split.m_outputs[2]->traceCount(), 2);
    EXPECT_EQ(split.m_output->traceCount(), 0);

    for (int mode : {1, 2}) {
        StreamRunnerThread whole;
        whole.m_input = g;
        whole.m_mode = mode;
        whole.m_headerTable = "Shot";
        whole.m_headerColumn = mode == 1 ? "Missing" : "LineNumber";
        whole.run();
        EXPECT_TRUE(whole.m_outputs.empty());
        EXPECT_EQ(whole.m_output->traceCount(), 5);
    }
    StreamRunnerThread empty;
    empty.run();
    ASSERT_TRUE(empty.m_output);
    EXPECT_EQ(empty.m_output->traceCount(), 0);
    EXPECT_NE(empty.m_output, empty.m_input);
}

TEST(TraceTableMod, BranchRestrictionOnlyWithAValidBranch)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto narrow = f.createModel("narrow");
    narrow->branch_set(SyntheticMergeFixture::refractorBranch(1500, 0, 160, 790));
    capture([&] { narrow->save_all(); });
    auto empty = f.createModel("empty");
    empty->branch_set(std::make_shared<Branch>());
    capture([&] { empty->save_all(); });

    auto killedCount = [&](const std::string& model) {
        // A fresh copy of the dataset each time: the fixture is built once.
        auto o = DataStore::instance();
        o->value_put("Merge_Name", f.mergeName);
        o->value_put("QuandorPath", f.root);
        o->value_put("ModelName_DelayTime", model);
        addKill(o, "Pick_User");
        const JobRun run = runHere<TraceTableModJob>(o);
        EXPECT_EQ(run.result, "Success") << model << run.out.out;
        auto table = DiskTable::instance(f.datasetPath + "/TraceTable", false);
        const int32_t pick = table->column_index("Pick_User");
        int64_t killed = 0;
        for (int64_t r = 0; r < static_cast<int64_t>(f.line.picks.size()); ++r)
            killed += table->getFloat(r, pick) == -9999.0f;
        return killed;
    };
    int64_t inBranch = 0;
    for (const auto& p : f.line.picks) {
        const double offset = std::fabs(f.line.stationX[static_cast<size_t>(p.station)] - f.line.shotX[static_cast<size_t>(p.shot)]);
        inBranch += 160 <= offset && offset <= 790;
    }
    ASSERT_GT(inBranch, 0);
    EXPECT_EQ(killedCount("narrow"), inBranch);
    // No valid branch, or no such model: the test is off and every pick goes.
    EXPECT_EQ(killedCount("empty"), static_cast<int64_t>(f.line.picks.size()));
}

// Shots 0 and 1 (x 100, 300; y 200) in the box, offsets from 195 to 260: the unkill's and the
// kill's selection in the tests below (traces 0 and 4 of shot 0, 3 and 4 of shot 1).
constexpr double kLo = 195, kHi = 260;
bool inSelection(const TraceAt& t)
{
    return t.sx() < 350 && kLo <= t.offset() && t.offset() <= kHi;
}
void select(const std::shared_ptr<DataStore>& o)
{
    o->value_putInt32("Offset_Method", 1);
    o->value_putDouble("MinOffset", kLo);
    o->value_putDouble("MaxOffset", kHi);
    o->buffer_put("Polygon", polygonBuffer({{50, 0}, {350, 0}, {350, 250}, {50, 250}}));
    o->value_putInt32("Polygon_ShotMethod", 1);
}

TEST(TraceTableMod, UnkillClearsTheKilledTracesSelectedOnly)
{
    JobMerge f(kShots, kTraces, 8, nullptr, 1, true);
    // Killed: every trace of shot 1 (some selected, some not) and trace 4 of shot 0.
    auto killedAtStart = [](const TraceAt& t) { return t.s == 1 || (t.s == 0 && t.i == 4); };
    addKilled(f.root, killedAtStart);
    int64_t selectedKilled = 0, selected = 0;
    for (int64_t r = 0; r < kShots * kTraces; ++r) {
        selected += inSelection(traceOfRow(r));
        selectedKilled += inSelection(traceOfRow(r)) && killedAtStart(traceOfRow(r));
    }
    ASSERT_GT(selectedKilled, 0);
    ASSERT_LT(selectedKilled, selected);

    auto o = modOptions(f.root);
    select(o);
    o->tree_put("TraceUnkill", DataStore::instance());
    const JobRun run = runHere<TraceTableModJob>(o);
    EXPECT_EQ(run.result, "Success") << run.out.out;
    EXPECT_TRUE(run.commented("Unkill traces: " + std::to_string(selectedKilled) + " traces unkilled")) << run.out.out;
    const std::vector<int32_t> killed = killedColumn(f.root);
    for (int64_t r = 0; r < kShots * kTraces; ++r) {
        const TraceAt t = traceOfRow(r);
        EXPECT_EQ(killed[static_cast<size_t>(r)], killedAtStart(t) && !inSelection(t) ? 1 : 0) << "row " << r;
    }
    // The picks are left as they were.
    for (const Stored& r : stored(f, 1, "Pick_User"))
        EXPECT_EQ(r.value, r.at.pickUser());

    // With no selection the rest are unkilled.
    auto all = modOptions(f.root);
    all->tree_put("TraceUnkill", DataStore::instance());
    const JobRun rest = runHere<TraceTableModJob>(all);
    EXPECT_TRUE(rest.commented("Unkill traces: " + std::to_string(kTraces + 1 - selectedKilled) + " traces unkilled"))
        << rest.out.out;
    for (const int32_t k : killedColumn(f.root))
        EXPECT_EQ(k, 0);
}

TEST(TraceTableMod, AnUnkillBesideAnotherOperationChangesNothingItDoes)
{
    // Each operation over the selection, alone and with "TraceUnkill" in the same request: its
    // column comes out the same (killed traces edited too), and only the unkill clears "Killed".
    auto killedAtStart = [](const TraceAt& t) { return t.s == 1 || (t.s == 0 && t.i == 4); };
    auto trendTime = [](const TraceAt& t) { return 10.0 * t.offset(); };
    auto trendError = [](const TraceAt& t) { return (t.s * kTraces + t.i) % 2 == 0 ? 20.0 : -80.0; };
    struct Case {
        std::string name;
        bool trendPicks; // Pick_User set to the trend's time plus trendError first
        std::function<void(const std::shared_ptr<DataStore>&)> operation;
        std::function<float(const TraceAt&)> expected; // Pick_User afterwards
    };
    const std::vector<Case> cases = {
        {"kill", false, [](const std::shared_ptr<DataStore>& o) { addKill(o, "Pick_User"); },
         [&](const TraceAt& t) { return inSelection(t) ? -9999.0f : t.pickUser(); }},
        {"copy", false,
         [](const std::shared_ptr<DataStore>& o) {
             auto copy = DataStore::instance();
             copy->value_put("Pick_From", "Pick_Back1");
             copy->value_put("Pick_To", "Pick_User");
             o->tree_put("PickCopy", copy);
         },
         [&](const TraceAt& t) { return inSelection(t) ? t.pickAlt() : t.pickUser(); }},
        {"trend kill", true,
         [](const std::shared_ptr<DataStore>& o) { addTrendKill(o, tenPerUnitTrend(), "Pick_User", "50"); },
         [&](const TraceAt& t) {
             return inSelection(t) && std::fabs(trendError(t)) > 50 ? -9999.0f
                                                                    : static_cast<float>(trendTime(t) + trendError(t));
         }},
    };
    int64_t selectedKilled = 0;
    for (int64_t r = 0; r < kShots * kTraces; ++r)
        selectedKilled += inSelection(traceOfRow(r)) && killedAtStart(traceOfRow(r));
    ASSERT_GT(selectedKilled, 1);
    for (const Case& c : cases)
        for (const bool unkill : {false, true}) {
            const std::string what = c.name + (unkill ? " with TraceUnkill" : " alone");
            JobMerge f(kShots, kTraces, 8, nullptr, 1, true);
            addKilled(f.root, killedAtStart);
            if (c.trendPicks)
                picksWithErrors(f.root, trendTime, trendError);
            auto o = modOptions(f.root);
            select(o);
            c.operation(o);
            if (unkill)
                o->tree_put("TraceUnkill", DataStore::instance());
            const JobRun run = runHere<TraceTableModJob>(o);
            EXPECT_EQ(run.result, "Success") << what << run.out.out;
            for (const Stored& r : stored(f, 1, "Pick_User"))
                EXPECT_EQ(r.value, c.expected(r.at)) << what << " shot " << r.at.s << " trace " << r.at.i;
            const std::vector<int32_t> killed = killedColumn(f.root);
            for (int64_t r = 0; r < kShots * kTraces; ++r) {
                const TraceAt t = traceOfRow(r);
                EXPECT_EQ(killed[static_cast<size_t>(r)], killedAtStart(t) && !(unkill && inSelection(t)) ? 1 : 0)
                    << what << " row " << r;
            }
            if (unkill) {
                EXPECT_TRUE(run.commented("Unkill traces: " + std::to_string(selectedKilled) + " traces unkilled"))
                    << what << run.out.out;
            }
        }
}

TEST(TraceTableMod, TrendKillReadsTheTrendsAzimuthTerm)
{
    // The trend's time grows with the cosine of the azimuth from its axis: up to 90 ms here.
    const double axis = 0.3, magnitude = 2000;
    auto trend = tenPerUnitTrend();
    auto& location = *trend->m_locations.front();
    location.m_useAzimuth = true;
    location.m_azimuth = axis;
    location.m_azimuthMagnitude = magnitude;
    auto timeOf = [&](const TraceAt& t) {
        const double d = t.offset();
        return 10 * d + std::cos(axis - azimuthOf(t)) * d * magnitude / 10000;
    };
    // Errors of ±20 and ±80 ms in turn from the azimuthal time.
    auto errorOf = [](const TraceAt& t) {
        const double e[] = {20, -80, -20, 80};
        return e[(t.s * kTraces + t.i) % 4];
    };
    JobMerge f(kShots, kTraces, 8, nullptr, 1, true);
    picksWithErrors(f.root, timeOf, errorOf);
    auto o = modOptions(f.root);
    addTrendKill(o, trend, "Pick_User", "50");
    const JobRun run = runHere<TraceTableModJob>(o);
    EXPECT_EQ(run.result, "Success") << run.out.out;
    int64_t beyond = 0, judgedOtherwise = 0;
    for (const Stored& r : stored(f, 1, "Pick_User")) {
        const bool bad = std::fabs(errorOf(r.at)) > 50;
        beyond += bad;
        // Measured from the time without the azimuth term, other picks would go.
        judgedOtherwise += bad != (std::fabs(timeOf(r.at) + errorOf(r.at) - 10 * r.at.offset()) > 50);
        EXPECT_EQ(r.value, bad ? -9999.0f : static_cast<float>(timeOf(r.at) + errorOf(r.at)))
            << "shot " << r.at.s << " trace " << r.at.i;
    }
    EXPECT_GT(judgedOtherwise, 0);
    EXPECT_TRUE(run.commented("Kill bad picks: " + std::to_string(beyond) + " of 15 picks of Pick_User killed, farther than 50 ms"))
        << run.out.out;
}

#ifdef QUANDOR_RUNNER

namespace {

// The summary file the runner wrote for the job (what the job monitor opens), named by the
// job's last status; empty when there is none.
std::string summaryOf(const RunnerResult& run)
{
    std::string path;
    for (const auto& e : run.events)
        if (e && e->tree_exists("JobData") && e->tree_get("JobData")->value_exists("SummaryFile"))
            path = e->tree_get("JobData")->value_get("SummaryFile", "");
    if (path.empty())
        return "";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The run ended "Success" and its last status and its summary both carry the comment.
void expectReported(const RunnerResult& run, const std::string& comment)
{
    const RunnerOutcome end = outcome(run);
    EXPECT_TRUE(end.finished) << run.out;
    EXPECT_EQ(end.result, "Success") << run.out;
    EXPECT_TRUE(std::find(end.comments.begin(), end.comments.end(), comment) != end.comments.end())
        << comment << "\n" << run.out;
    const std::string summary = summaryOf(run);
    EXPECT_NE(summary.find("\nComment: " + comment + "\n"), std::string::npos) << comment << "\n" << summary;
}

std::shared_ptr<DataStore> runnerOptions(const std::string& root)
{
    auto o = modOptions(root);
    o->value_put("ClassName", "TraceTableModJob");
    return o;
}

} // namespace

TEST(TraceTableModRoad, KillThenUnkillGivesBackTheTraceTable)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    JobMerge f(kShots, kTraces, 8, nullptr, 1, true);
    // Two traces outside the selection were killed before; they stay killed.
    auto before = [](const TraceAt& t) { return (t.s == 2 && t.i == 0) || (t.s == 0 && t.i == 1); };
    addKilled(f.root, before);
    const std::string data = tableFolder(f.root) + "/data";
    const std::string original = readFile(data);
    ASSERT_FALSE(original.empty());

    // The kill: the selected traces flagged in the table, as a window's trace kill leaves them.
    int64_t selected = 0;
    {
        auto table = DiskTable::instance(tableFolder(f.root), false);
        std::vector<std::pair<int64_t, float>> kills;
        for (int64_t r = 0; r < kShots * kTraces; ++r) {
            ASSERT_FALSE(inSelection(traceOfRow(r)) && before(traceOfRow(r)));
            if (inSelection(traceOfRow(r)))
                kills.emplace_back(r, 1.0f);
        }
        selected = static_cast<int64_t>(kills.size());
        table->column_updateWithList(table->column_index("Killed"), kills);
    }
    ASSERT_GT(selected, 1);
    ASSERT_NE(readFile(data), original);

    auto o = runnerOptions(f.root);
    select(o);
    o->tree_put("TraceUnkill", DataStore::instance());
    const RunnerResult run = runRunner(o, reader);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(data), original);
    expectReported(run, "Unkill traces: " + std::to_string(selected) + " traces unkilled");
}

TEST(TraceTableModRoad, TrendKillKillsThePicksBeyondMaxError)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    auto timeOf = [](const TraceAt& t) { return 10.0 * t.offset(); };
    // Each trace's pick lies this far from the trend (NaN: no pick; -1e9: a pick of 0).
    const double errors[kShots * kTraces] = {0,     4.5,    -5.5,   30,     -49.5, 50.5,  99.5, -100.5,
                                             999.5, -1000.5, 4999.5, 5000.5, 12000, NAN,   -1e9};
    auto errorOf = [&](const TraceAt& t) { return errors[t.s * kTraces + t.i]; };
    auto pickOf = [&](const TraceAt& t) {
        const double e = errorOf(t);
        return std::isnan(e) ? -9999.0f : e == -1e9 ? 0.0f : static_cast<float>(timeOf(t) + e);
    };
    struct Case {
        std::string maxError; // as the request gives it; empty: not given
        double applied;
    };
    const Case cases[] = {{"-3", 5},   {"0", 5},       {"5", 5},       {"50", 50},    {"100", 100},
                          {"1000", 1000}, {"5000", 5000}, {"8000", 5000}, {"", 100},     {"wide", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE("MaxError " + c.maxError);
        JobMerge f(kShots, kTraces, 8, nullptr, 1, true);
        rewriteTraceTable(tableFolder(f.root), {}, [&](Table& t) {
            const auto col = static_cast<size_t>(t.column_index("Pick_User", DataType::FloatIEEE));
            for (size_t r = 0; r < t.row_count(); ++r)
                t.putFloat(r, col, pickOf(traceOfRow(static_cast<int64_t>(r))));
        });
        auto o = runnerOptions(f.root);
        addTrendKill(o, tenPerUnitTrend(), "Pick_User", c.maxError);
        const RunnerResult run = runRunner(o, reader);
        ASSERT_EQ(run.status, 0) << run.out;
        int64_t killed = 0;
        for (const Stored& r : stored(f, 1, "Pick_User")) {
            const double e = errorOf(r.at);
            const bool pick = !std::isnan(e) && e != -1e9;
            const bool bad = pick && std::fabs(e) > c.applied;
            killed += bad;
            EXPECT_EQ(r.value, bad ? -9999.0f : pickOf(r.at)) << "shot " << r.at.s << " trace " << r.at.i;
        }
        std::ostringstream applied;
        applied << c.applied;
        expectReported(run, "Kill bad picks: " + std::to_string(killed) + " of 13 picks of Pick_User killed, farther than "
                                + applied.str() + " ms from the moveout trend");
        // The other columns as they were.
        for (const Stored& r : stored(f, 1, "Pick_Back1"))
            EXPECT_EQ(r.value, r.at.pickAlt());
    }
}

TEST(TraceTableModRoad, CopyAndKillInOneRequestEditAsEachAlone)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    auto copyOf = [](const std::shared_ptr<DataStore>& o) {
        auto copy = DataStore::instance();
        copy->value_put("Pick_From", "Pick_User");
        copy->value_put("Pick_To", "Pick_Back1");
        o->tree_put("PickCopy", copy);
    };
    auto request = [&](const std::string& root, bool copy, bool kill) {
        auto o = runnerOptions(root);
        select(o);
        if (copy)
            copyOf(o);
        if (kill)
            addKill(o, "Pick_User");
        return o;
    };
    JobMerge both(kShots, kTraces, 8, nullptr, 1, true), copyAlone(kShots, kTraces, 8, nullptr, 1, true),
        killAlone(kShots, kTraces, 8, nullptr, 1, true), inTurn(kShots, kTraces, 8, nullptr, 1, true);
    const RunnerResult b = runRunner(request(both.root, true, true), reader);
    const RunnerResult c = runRunner(request(copyAlone.root, true, false), reader);
    const RunnerResult k = runRunner(request(killAlone.root, false, true), reader);
    ASSERT_EQ(b.status, 0) << b.out;
    ASSERT_EQ(c.status, 0) << c.out;
    ASSERT_EQ(k.status, 0) << k.out;
    int64_t selected = 0;
    for (int64_t r = 0; r < kShots * kTraces; ++r)
        selected += inSelection(traceOfRow(r));
    ASSERT_GT(selected, 1);
    const std::string n = std::to_string(selected);
    expectReported(b, "Copy picks: " + n + " values copied from Pick_User to Pick_Back1 (" + n + " of them picks)");
    expectReported(b, "Kill picks: " + n + " picks of Pick_User killed");

    // Each column as the run of its own operation leaves it.
    auto column = [](const JobMerge& m, const std::string& name) {
        std::vector<float> values;
        for (const Stored& r : stored(m, 1, name))
            values.push_back(r.value);
        return values;
    };
    EXPECT_EQ(column(both, "Pick_Back1"), column(copyAlone, "Pick_Back1"));
    EXPECT_EQ(column(both, "Pick_User"), column(killAlone, "Pick_User"));
    for (const Stored& r : stored(both, 1, "Pick_Back1"))
        EXPECT_EQ(r.value, inSelection(r.at) ? r.at.pickUser() : r.at.pickAlt()) << "shot " << r.at.s << " trace " << r.at.i;
    for (const Stored& r : stored(both, 1, "Pick_User"))
        EXPECT_EQ(r.value, inSelection(r.at) ? -9999.0f : r.at.pickUser()) << "shot " << r.at.s << " trace " << r.at.i;
    // Alone, each leaves the other's column as it was.
    for (const Stored& r : stored(copyAlone, 1, "Pick_User"))
        EXPECT_EQ(r.value, r.at.pickUser());
    for (const Stored& r : stored(killAlone, 1, "Pick_Back1"))
        EXPECT_EQ(r.value, r.at.pickAlt());

    // The copy run then the kill run leave the whole table as the one request does.
    ASSERT_EQ(runRunner(request(inTurn.root, true, false), reader).status, 0);
    ASSERT_EQ(runRunner(request(inTurn.root, false, true), reader).status, 0);
    EXPECT_EQ(readFile(tableFolder(inTurn.root) + "/data"), readFile(tableFolder(both.root) + "/data"));
}

#endif // QUANDOR_RUNNER

// The job holds every table it changes for writing, from before its first reading to its end:
// held up by a writer of the second dataset's table, it already holds the first one's, so that a
// writer of that one waits, in the kernel, until the job has ended; the picks it killed are then
// killed in both tables.
TEST(TraceTableModHold, TheJobHoldsEveryTableItChangesUntilItEnds)
{
    JobMerge f(kShots, kTraces, 8, nullptr, 2, true);
    const std::string tables[2] = {tableFolder(f.root, 0), tableFolder(f.root, 1)};
    SteppedChild second([&](const SteppedChild::Side& side) {
        FolderLock lock(tables[1]);
        side.say(lock.exclusive() ? 'h' : 'n');
        side.hear();
        return 0;
    });
    ASSERT_EQ(second.next(), 'h');
    auto o = modOptions(f.root);
    addKill(o, "Pick_User");
    std::atomic<bool> done{false};
    JobRun run;
    std::thread job([&] {
        run = runHere<TraceTableModJob>(o);
        done = true;
    });
    ASSERT_TRUE(waitForLockWaiter(tables[1] + "/" + FolderLock::FileName, std::chrono::seconds(120)));
    // Meanwhile a writer of the first table comes: it waits for the job, or writes at once.
    SteppedChild first(writerComing(tables[0]));
    const WriterComing seen = watchWriter(first, tables[0]);
    EXPECT_TRUE(seen.waits) << "the first table was free to write while the job changed the merge";
    EXPECT_FALSE(seen.wrote);
    EXPECT_FALSE(done);
    second.tell();
    EXPECT_EQ(second.wait(), 0);
    job.join();
    EXPECT_EQ(first.next(), 'h');
    first.tell();
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(run.result, "Success") << run.out.out;
    expectKilled(stored(f, 2, "Pick_User"), [](const TraceAt&) { return true; }, "after the job");
}

// A merge whose two datasets are one folder (here through two links to it): two workers would each
// wait for the other's lock of the one table. The job refuses with the reason and changes nothing.
// Run in a child, so that a job that waits for ever ends with it.
TEST(TraceTableModHold, AMergeReachingOneTableThroughTwoDatasetsIsRefusedAndLeftAsItWas)
{
    JobMerge f(kShots, kTraces, 8, nullptr, 1, true);
    TempDir other;
    std::filesystem::create_directories(other.str() + "/Datasets");
    MergeBuilder_SeismicDataset builder;
    for (const char* name : {"A", "B"}) {
        std::filesystem::create_directory_symlink(f.root + "/Datasets/A", other.str() + "/Datasets/" + name);
        builder.datasets.push_back(other.str() + "/Datasets/" + name);
    }
    bool built = false;
    capture([&] { built = builder.build("M", other.str()); });
    ASSERT_TRUE(built);
    const std::string data = tableFolder(f.root) + "/data";
    const std::string before = readFile(data);
    SteppedChild job([&](const SteppedChild::Side& side) {
        auto o = modOptions(other.str());
        addKill(o, "Pick_User");
        const JobRun run = runHere<TraceTableModJob>(o);
        const auto refusal = std::find_if(run.comments.begin(), run.comments.end(), [](const std::string& c) {
            return c.find("is the table of two datasets of the merge") != std::string::npos;
        });
        side.sayLine(run.result + "|" + (refusal == run.comments.end() ? std::string() : *refusal));
        return 0;
    });
    const std::string said = job.nextLine();
    if (said.empty()) {
        job.kill();
        FAIL() << "the job never ended";
    }
    EXPECT_EQ(job.wait(), 0);
    EXPECT_NE(said.substr(0, said.find('|')), "Success") << said;
    EXPECT_NE(said.find("/TraceTable is the table of two datasets of the merge (also "), std::string::npos) << said;
    EXPECT_NE(said.find("nothing was changed"), std::string::npos) << said;
    EXPECT_TRUE(readFile(data) == before) << "the table changed";
}

// A reader of a table the job changes, in another process, waits in the kernel while the job
// holds the table and then reads it whole: the killed picks, not the rows it kept from its read
// before the job.
TEST(TraceTableModHold, AReaderOfATableTheJobChangesWaitsAndReadsTheChangeWhole)
{
    JobMerge f(kShots, kTraces, 8, nullptr, 2, true);
    const std::string tables[2] = {tableFolder(f.root, 0), tableFolder(f.root, 1)};
    // 'o': every pick as before, 'k': every pick killed, 'm': some of each.
    SteppedChild reader([&](const SteppedChild::Side& side) {
        auto table = DiskTable::instance(tables[0], false);
        const int32_t c = table->column_indexIfValid("Pick_User");
        const auto read = [&] {
            const DiskTable::ReadHold hold(*table);
            int64_t killed = 0, kept = 0;
            for (int64_t r = 0; r < table->m_totalRows; ++r)
                (table->getFloat(r, c) == -9999.0f ? killed : kept) += 1;
            return kept == 0 ? 'k' : killed == 0 ? 'o' : 'm';
        };
        side.say(read());
        side.hear();
        side.say(read());
        side.hear();
        return 0;
    });
    ASSERT_EQ(reader.next(), 'o');
    SteppedChild second([&](const SteppedChild::Side& side) {
        FolderLock lock(tables[1]);
        side.say(lock.exclusive() ? 'h' : 'n');
        side.hear();
        return 0;
    });
    ASSERT_EQ(second.next(), 'h');
    auto o = modOptions(f.root);
    addKill(o, "Pick_User");
    std::atomic<bool> done{false};
    JobRun run;
    std::thread job([&] {
        run = runHere<TraceTableModJob>(o);
        done = true;
    });
    ASSERT_TRUE(waitForLockWaiter(tables[1] + "/" + FolderLock::FileName, std::chrono::seconds(120)));
    reader.tell();
    bool waits = false, read = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         !waits && !read && std::chrono::steady_clock::now() < end;) {
        for (const LockLine& l : locksOn(tables[0] + "/" + FolderLock::FileName))
            waits = waits || l.waiting;
        read = reader.hasSaid();
        if (!read && !waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(waits) << "the reader read the first table while the job changed the merge";
    EXPECT_FALSE(read);
    EXPECT_FALSE(done);
    second.tell();
    EXPECT_EQ(second.wait(), 0);
    job.join();
    EXPECT_EQ(reader.next(), 'k');
    reader.tell();
    EXPECT_EQ(reader.wait(), 0);
    EXPECT_EQ(run.result, "Success") << run.out.out;
}

// A table that cannot be locked for writing refuses the whole job before anything changes: the
// other dataset keeps its picks too.
TEST(TraceTableModHold, ATableThatCannotBeLockedLeavesEveryTableAsItWas)
{
    JobMerge f(kShots, kTraces, 8, nullptr, 2, true);
    // The second table's lock file is a folder: no lock can be taken there.
    const std::string lockFile = tableFolder(f.root, 1) + "/" + FolderLock::FileName;
    fs::remove(lockFile);
    fs::create_directory(lockFile);
    auto o = modOptions(f.root);
    addKill(o, "Pick_User");
    const JobRun run = runHere<TraceTableModJob>(o);
    EXPECT_EQ(run.result, "Failed") << run.out.out;
    std::string said;
    for (const auto& c : run.comments)
        said += c + "\n";
    EXPECT_NE(said.find("The trace table " + tableFolder(f.root, 1) + " cannot be locked for writing"), std::string::npos)
        << said;
    EXPECT_NE(said.find("nothing was changed"), std::string::npos) << said;
    expectKilled(stored(f, 2, "Pick_User"), [](const TraceAt&) { return false; }, "after the refusal");
}

// A worker whose table takes none of its values (a writer that takes no lock, an earlier
// version's import, stopped in it while the worker held the table) stops there: the job ends
// "Failed" with the table's own reason, no serious error counted, and says what each table holds,
// as the tables bear out once the stopped write is put back at their next opening.
TEST(TraceTableModHold, AWorkerWhoseTableTakesNothingEndsTheJobFailedSayingWhy)
{
    JobMerge f(kShots, kTraces, 8, nullptr, 2, true);
    const std::string tables[2] = {tableFolder(f.root, 0), tableFolder(f.root, 1)};
    // Stopped in A's rows 5 on, the ones the job has not written when it comes to write them.
    auto write = pickWriteOf(tables[0], storedPicks(tables[0]), [](int64_t r) { return 1000.0f + float(r); });
    write.changes.erase(write.changes.begin(), write.changes.begin() + 5);
    const std::string token = endedRunToken();
    const int64_t windowRows = TraceTableModJob::s_windowRows;
    TraceTableModJob::s_windowRows = 5;
    TraceTableModJob::s_windowStep = [&](int32_t connection, int64_t row, bool writing) {
        if (connection == 0 && row == 5 && writing)
            leaveStoppedPickWrite(write, {tables[0], tables[1]}, token);
    };
    auto o = modOptions(f.root);
    addKill(o, "Pick_User");
    const JobRun run = runHere<TraceTableModJob>(o);
    TraceTableModJob::s_windowStep = nullptr;
    TraceTableModJob::s_windowRows = windowRows;
    EXPECT_EQ(run.result, "Failed");
    EXPECT_EQ(run.out.reports, 0) << run.out.out;
    const std::string why = "The trace table " + tables[0] +
                            " holds picks a stopped pick import left, to be put back before anything else is written "
                            "into it";
    const std::vector<std::string> expected = {
        "Modify table stopped: the edit of the trace table " + tables[0] + " failed (" + why + ")",
        "The trace table " + tables[0] + " holds the edit in its rows 0 to 4 only; the rows from 5 on are as they were",
        "The trace table " + tables[1] + " holds the whole edit",
        "Kill picks: 20 picks of Pick_User killed",
    };
    EXPECT_EQ(run.comments, expected);
    std::vector<Stored> rows;
    capture([&] { rows = stored(f, 2, "Pick_User"); });
    for (const Stored& r : rows) {
        const int d = r.at.s / kShots;
        const int64_t row = (r.at.s % kShots) * kTraces + r.at.i;
        EXPECT_EQ(r.value, d == 1 || row < 5 ? -9999.0f : r.at.pickUser()) << "dataset " << d << " row " << row;
    }
}

// A worker that throws (as a std::bad_alloc on its window would) ends its turn all the same: the
// job ends "Failed" with the reason, and says table by table what it holds, as the tables bear
// out. Each case runs in a child with a watchdog, since a worker left waiting for the one that
// threw would keep the job, and every table, for ever.
TEST(TraceTableModHold, AWorkerThatThrowsEndsTheJobFailedSayingWhatEachTableHolds)
{
    struct Case {
        const char* name;
        int32_t connection;
        int64_t row;
        bool writing;
        // The rows of each dataset (A, B) the job killed, 0 .. n − 1.
        int64_t killedA, killedB;
        const char* noteA;
        const char* noteB;
    };
    // Windows of 5 rows: each table of 15 rows is read in three.
    const Case cases[] = {
        {"the second worker at its first window", 1, 0, false, 15, 0, " holds the whole edit", " is as it was"},
        {"the first worker at its second window", 0, 5, false, 5, 15,
         " holds the edit in its rows 0 to 4 only; the rows from 5 on are as they were", " holds the whole edit"},
        {"the first worker as it writes its last window", 0, 10, true, 10, 15,
         " holds the edit in its rows 0 to 9 only; its rows 10 to 14 may hold part of it", " holds the whole edit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobMerge f(kShots, kTraces, 8, nullptr, 2, true);
        const std::string tables[2] = {tableFolder(f.root, 0), tableFolder(f.root, 1)};
        SteppedChild job([&](const SteppedChild::Side& side) {
            TraceTableModJob::s_windowRows = 5;
            TraceTableModJob::s_windowStep = [&c](int32_t connection, int64_t row, bool writing) {
                if (connection == c.connection && row == c.row && writing == c.writing)
                    throw std::bad_alloc();
            };
            auto o = modOptions(f.root);
            addKill(o, "Pick_User");
            const JobRun run = runHere<TraceTableModJob>(o);
            std::string said = run.result;
            for (const std::string& comment : run.comments)
                said += "|" + comment;
            side.sayLine(said);
            return 0;
        });
        const char first = job.next(60000);
        if (first == 0) {
            job.kill();
            ADD_FAILURE() << "the job never ended";
            continue;
        }
        const std::string said = first + job.nextLine();
        EXPECT_EQ(job.wait(), 0);
        std::vector<std::string> parts;
        for (size_t at = 0, bar; at <= said.size(); at = bar + 1) {
            bar = std::min(said.find('|', at), said.size());
            parts.push_back(said.substr(at, bar - at));
        }
        EXPECT_EQ(parts.at(0), "Failed") << said;
        const std::string failedTable = tables[c.connection];
        const std::vector<std::string> expected = {
            "Modify table stopped: the edit of the trace table " + failedTable + " failed (std::bad_alloc)",
            "The trace table " + tables[0] + c.noteA,
            "The trace table " + tables[1] + c.noteB,
            "Kill picks: " + std::to_string(c.killedA + c.killedB) + " picks of Pick_User killed",
        };
        EXPECT_EQ(std::vector<std::string>(parts.begin() + 1, parts.end()), expected) << said;
        const auto rows = stored(f, 2, "Pick_User");
        for (const Stored& r : rows) {
            const int d = r.at.s / kShots;
            const int64_t row = (r.at.s % kShots) * kTraces + r.at.i;
            const bool killed = row < (d == 0 ? c.killedA : c.killedB);
            EXPECT_EQ(r.value, killed ? -9999.0f : r.at.pickUser()) << "dataset " << d << " row " << row;
        }
    }
}
