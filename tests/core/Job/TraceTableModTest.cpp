// Pick columns killed or copied in the trace tables of a merge's datasets: offset, polygon and
// window handling read back from disk, and the stream runner's split by header.

#include "DelayTime/Branch.h"
#include "Refraction/MoveoutTrendData.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/StreamRunnerThread.h"
#include "Job/TraceTableModJob.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Geometry/Polygon.h"

#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobRunHere.h"
#include "RunnerOutcome.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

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

    // With a kill as well the set bears the kill's column and holds the copied values.
    JobMerge g(kShots, kTraces, 8, nullptr, 1, true);
    auto both = modOptions(g.root);
    auto copy2 = DataStore::instance();
    copy2->value_put("Pick_From", "Pick_User");
    copy2->value_put("Pick_To", "Pick_Back1");
    both->tree_put("PickCopy", copy2);
    addKill(both, "Pick_User");
    const JobRun mixed = runHere<TraceTableModJob>(both);
    EXPECT_NE(mixed.out.out.find("picks->PickName Pick_User num_copy 15"), std::string::npos) << mixed.out.out;
    for (const Stored& r : stored(g, 1, "Pick_User"))
        EXPECT_EQ(r.value, r.at.pickUser());
    for (const Stored& r : stored(g, 1, "Pick_Back1"))
        EXPECT_EQ(r.value, r.at.pickAlt());
}

TEST(TraceTableMod, WindowsNoOperationAndUnavailableOperations)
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

    // The operations without a rule alone: a comment each, nothing loaded or written, and a
    // job that did all it was asked succeeds.
    auto alone = modOptions(g.root);
    alone->tree_put("TraceUnkill", DataStore::instance());
    alone->tree_put("PickKillUsingTrend", DataStore::instance());
    const JobRun nothing = runHere<TraceTableModJob>(alone);
    EXPECT_EQ(nothing.result, "Success");
    EXPECT_TRUE(nothing.commented("TraceUnkill changes nothing"));
    EXPECT_TRUE(nothing.commented("PickKillUsingTrend changes nothing"));
    EXPECT_EQ(nothing.out.linesStartingWith("TraceTableModJob::run_thread() "), 0);
    EXPECT_EQ(readBytes(g.root + "/Datasets/A/TraceTable/data"), before);

    // Beside a kill: the kill applied, the result that of the kill.
    auto u = modOptions(g.root);
    u->tree_put("TraceUnkill", DataStore::instance());
    u->tree_put("PickKillUsingTrend", DataStore::instance());
    addKill(u, "Pick_User");
    const JobRun withKill = runHere<TraceTableModJob>(u);
    EXPECT_EQ(withKill.result, "Success");
    EXPECT_TRUE(withKill.commented("TraceUnkill changes nothing"));
    EXPECT_TRUE(withKill.commented("PickKillUsingTrend changes nothing"));
    for (const Stored& r : stored(g, 1, "Pick_User"))
        EXPECT_EQ(r.value, -9999.0f);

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

#ifdef QUANDOR_RUNNER

namespace {

std::shared_ptr<Buffer> trendBuffer()
{
    auto trend = std::make_shared<MoveoutTrendData>();
    trend->add(300, 100, 1000);
    auto buffer = Buffer::instance(0);
    trend->serialize(buffer);
    return buffer;
}

} // namespace

TEST(TraceTableModRoad, KillBesideUnkillAndTrendKillEditsAsTheKillAlone)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    // The 15 offsets lie between 190 and 452: the window takes four traces.
    const double lo = 195, hi = 260;
    auto request = [&](const std::string& root, bool withOthers) {
        auto o = modOptions(root);
        o->value_put("ClassName", "TraceTableModJob");
        addKill(o, "Pick_User");
        o->value_putInt32("Offset_Method", 1);
        o->value_putDouble("MinOffset", lo);
        o->value_putDouble("MaxOffset", hi);
        if (withOthers) {
            o->tree_put("TraceUnkill", DataStore::instance());
            auto trend = DataStore::instance();
            trend->value_put("Pick", "Pick_Back1");
            trend->value_putDouble("MaxError", 50);
            o->tree_put("PickKillUsingTrend", trend);
            o->buffer_put("Trend", trendBuffer());
        }
        return o;
    };

    JobMerge alone(kShots, kTraces, 8, nullptr, 1, true), mixed(kShots, kTraces, 8, nullptr, 1, true);
    const std::string table = "/Datasets/A/TraceTable/data";
    const std::string before = readFile(mixed.root + table);
    ASSERT_FALSE(before.empty());
    const RunnerResult a = runRunner(request(alone.root, false), reader);
    const RunnerResult m = runRunner(request(mixed.root, true), reader);
    ASSERT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(m.status, 0) << m.out;

    // The window reads a success, with a comment for each operation that changed nothing.
    const RunnerOutcome end = outcome(m);
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(end.result, "Success");
    auto has = [&](const std::string& part) {
        return std::any_of(end.comments.begin(), end.comments.end(),
                           [&](const std::string& c) { return c.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("TraceUnkill changes nothing")) << m.out;
    EXPECT_TRUE(has("PickKillUsingTrend changes nothing")) << m.out;

    // The stored table: the kill took the window's traces in its own column; the trend's column
    // is as it was; the whole table as the kill alone leaves it.
    int64_t inWindow = 0;
    for (const Stored& r : stored(mixed, 1, "Pick_User")) {
        const bool in = lo <= r.at.offset() && r.at.offset() <= hi;
        inWindow += in;
        EXPECT_EQ(r.value, in ? -9999.0f : r.at.pickUser()) << "shot " << r.at.s << " trace " << r.at.i;
    }
    EXPECT_EQ(inWindow, 4);
    for (const Stored& r : stored(mixed, 1, "Pick_Back1"))
        EXPECT_EQ(r.value, r.at.pickAlt()) << "shot " << r.at.s << " trace " << r.at.i;
    EXPECT_NE(readFile(mixed.root + table), before);
    EXPECT_EQ(readFile(mixed.root + table), readFile(alone.root + table));
}

#endif // QUANDOR_RUNNER
