// The surface-wave batch inversion job on a project built in a synthetic merge: the results
// file's layout, the picks each inversion is given, units and written-back options, refusals.

#include "Job/SWI/SWI_InversionBatch.h"

#include "ProgramLogic/Program_Merge.h"
#include "SWI/SWI_Inversion.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "ThreadOverride.h"
#include "VnsJobFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

struct SwiLocation {
    int64_t id;
    double x, y;
    bool gather;
    std::vector<SWI_Pick> picks;
};

// Four mode-0 picks from 8 to 14 Hz.
std::vector<SWI_Pick> goodPicks(double base = 300)
{
    // Each pick is mode, frequency and velocity. The first has velocity base + 40, which Recorder
    // turns into its model and so tells locations apart: base 300 gives 340.
    return {{0, 8, base + 40}, {0, 10, base + 30}, {0, 12, base + 20}, {0, 14, base + 10}};
}

// A project "<merge>/SWI/<name>" with a gather for every location that has one and its picks.
std::string writeProject(VnsJobFixture& f, const std::string& name, const std::string& units,
                         const std::vector<SwiLocation>& locations)
{
    const std::string path = f.merge->merge->swi_path(name);
    fs::create_directories(path);
    auto d = DataStore::instance();
    d->value_put("Units", units);
    QuandorFileSystem::singleton().dataStore_save(path + "/Description.file", d);
    auto b = Buffer::instance(1000);
    int32_t count = 0;
    for (const auto& l : locations)
        count += l.gather;
    b->putInt32(count);
    for (const auto& l : locations) {
        if (!l.gather)
            continue;
        auto g = std::make_shared<SWI_Shot_Gather>(l.id, true, 20, 2.0);
        for (int t = 0; t < 2; ++t)
            g->add_trace(l.x - 10, l.y, 0, l.x + 10 * t, l.y, 0, 10 * (t + 1), 90, Array_Float_1D::instance(20));
        g->m_midpointEasting = l.x;
        g->m_midpointNorthing = l.y;
        g->serialize(b);
    }
    QuandorFileSystem::singleton().buffer_save(path + "/shot_seismic", b, true);
    capture([&] {
        SWI_Model m(name, path);
        for (const auto& l : locations) {
            auto list = std::make_shared<SWI_PickList>(l.id);
            for (const auto& p : l.picks)
                list->m_picks.push_back(std::make_shared<SWI_Pick>(p));
            m.PickLists[l.id] = list;
        }
        m.pick_save();
    });
    return path;
}

// Sets no inversion parameters, so a test that adds none runs on the job's own defaults, for
// example two layers and an AnalysisDF of 0.25. The result goes to inversions/run1 in the project
// folder.
std::shared_ptr<DataStore> batchOptions(VnsJobFixture& f, const std::string& project)
{
    auto o = DataStore::instance();
    o->value_put("ClassName", "SWI_InversionBatch");
    o->value_put("Merge_Name", f.merge->mergeName);
    o->value_put("QuandorPath", f.merge->root);
    o->value_put("ModelName_SWI", project);
    o->value_put("analysis_name", "run1");
    return o;
}

// What an inversion was given, and a model that tells the location apart.
struct Recorder {
    std::mutex mutex;
    std::vector<std::vector<SWI_Pick>> picks;
    std::vector<std::vector<double>> thickness, rho;
    std::vector<double> minH, maxH;
    void operator()(SWI_Inversion& inv)
    {
        // The job may call this from several workers at once. Entries are appended under the lock
        // in order of arrival, which need not be the order of ids.
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<SWI_Pick> given;
        for (const auto& p : inv.PickList->m_picks)
            given.push_back(*p);
        picks.push_back(given);
        std::vector<double> h, r;
        // N layers have N thicknesses but N + 1 densities and velocities: the last entry belongs
        // to the half-space below, which has no thickness.
        for (int k = 0; k < inv.N; ++k)
            h.push_back(inv.H->get(k));
        for (int k = 0; k <= inv.N; ++k)
            r.push_back(inv.Rho->get(k));
        thickness.push_back(h);
        rho.push_back(r);
        minH.push_back(inv.MinThickness);
        maxH.push_back(inv.MaxThickness);
        // A first velocity of 340 gives Vs = 340, 341, 342 for N = 2, an average error of 3.4 and
        // a maximum error of 6.8. An empty pick list gives 0 in place of reading a missing first
        // pick.
        const double key = given.empty() ? 0 : given.front().m_velocity;
        for (int k = 0; k <= inv.N; ++k) {
            inv.Vs->put(k, key + k);
            inv.Vp->put(k, 2 * key + k);
        }
        inv.AverageError = key / 100;
        inv.MaximumError = key / 50;
    }
};

// Runs the job in this process, its status kept to itself.
std::string runBatch(const std::shared_ptr<DataStore>& o, Recorder* recorder, std::string* result = nullptr)
{
    std::string status;
    capture([&] {
        SWI_InversionBatch job(true);
        job.prep_thread(o);
        // The lambda holds a pointer, so the records end up in the caller's Recorder, which its
        // mutex makes impossible to copy. Without a recorder the job keeps its own inversion.
        if (recorder)
            job.m_invert = [recorder](SWI_Inversion& inv) { (*recorder)(inv); };
        job.run();
        status = job.status_Get("Result");
    });
    if (result)
        *result = status;
    return status;
}

std::string fileOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// count stays -1 when the file could not be read, which tells that apart from a results file with
// no records.
struct Parsed {
    int32_t magic = 0, version = 0, count = -1;
    std::shared_ptr<DataStore> options;
    std::vector<int64_t> ids;
    std::vector<int32_t> n;
    std::vector<std::vector<uint64_t>> lengths;
    std::vector<std::shared_ptr<SWI_Inversion_Results_Shot>> records;
};

Parsed parse(const std::string& path)
{
    Parsed p;
    auto b = QuandorFileSystem::singleton().buffer_read_file(path);
    if (!b)
        return p;
    b->m_position = 0;
    // The reads must follow the order of the file: magic, version, options, count and then the
    // records, each of which starts where the previous one ended.
    p.magic = b->getInt32();
    p.version = b->getInt32();
    capture([&] { p.options = DataStore::instance(b, false); });
    p.count = b->getInt32();
    for (int32_t i = 0; i < p.count; ++i) {
        auto r = std::make_shared<SWI_Inversion_Results_Shot>(b);
        p.ids.push_back(r->ShotID);
        p.n.push_back(r->N);
        p.lengths.push_back({r->H->length(), r->Vp->length(), r->Vs->length(), r->Rho->length()});
        p.records.push_back(r);
    }
    return p;
}

} // namespace

// Nine locations are inverted with three thread settings under one analysis name, and the file's
// bytes are read before the next run writes it again. Workers can finish in a different order each
// time, yet the records must stay in id order.
TEST(SwiInversionBatch, ResultsFileLayoutAndOrderDoNotDependOnTheWorkers)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    std::vector<SwiLocation> locations;
    for (int i = 0; i < 9; ++i)
        locations.push_back({1000 + 7 * i, 100.0 * i, 50.0, true, goodPicks(300 + 10 * i)});
    const std::string path = writeProject(f, "p1", "Meters", locations);
    std::string first;
    for (const int threads : {1, 8, 0}) {
        ThreadOverride override(threads);
        Recorder r;
        std::string result;
        runBatch(batchOptions(f, "p1"), &r, &result);
        EXPECT_NE(result, "Failed") << threads;
        const std::string bytes = fileOf(path + "/inversions/run1");
        if (first.empty())
            first = bytes;
        EXPECT_EQ(bytes, first) << threads;
    }
    const Parsed p = parse(path + "/inversions/run1");
    EXPECT_EQ(p.magic, 9283333);
    EXPECT_EQ(p.version, 1000);
    ASSERT_EQ(p.count, 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(p.ids[static_cast<size_t>(i)], 1000 + 7 * i);
        EXPECT_EQ(p.n[static_cast<size_t>(i)], 2);
        // The arrays have 10 entries although N is 2. Velocities fill entries 0 to 2, and entry 3
        // must read 0.
        EXPECT_EQ(p.lengths[static_cast<size_t>(i)], (std::vector<uint64_t>{10, 10, 10, 10}));
        const auto& r = *p.records[static_cast<size_t>(i)];
        EXPECT_DOUBLE_EQ(r.X, 100.0 * i);
        EXPECT_DOUBLE_EQ(r.Y, 50.0);
        // For i = 3 the first pick has velocity 330 + 40 = 370, so Vs runs 370, 371, 372 and the
        // average error is 3.7. A record joined to another location's result would fail here.
        EXPECT_DOUBLE_EQ(r.Vs->get(0), 300 + 10 * i + 40);
        EXPECT_DOUBLE_EQ(r.Vs->get(2), 300 + 10 * i + 42);
        EXPECT_DOUBLE_EQ(r.Vs->get(3), 0);
        EXPECT_DOUBLE_EQ(r.AverageError, (300 + 10 * i + 40) / 100.0);
    }
    ASSERT_TRUE(p.options);
    for (const char* key : {"MaxMode", "Units", "N", "Poisson", "Rho", "VelocityStep", "Conversion", "MinFreq",
                            "MaxFreq", "EdgeRange", "EdgeWeight", "AnalysisDF", "TotalThickness",
                            "AllowThicknessUpdate"})
        EXPECT_TRUE(p.options->value_exists(key)) << key;
    EXPECT_EQ(p.options->value_getDouble("AnalysisDF", 0), 0.25);
}

TEST(SwiInversionBatch, PicksGivenToTheInversionTable)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    // Of the mode-0 picks, those at 6, 12 and 20 Hz are expected to survive, while the one at 21
    // Hz and the velocity of 100 at 10 Hz are not. Both higher-mode picks stay.
    std::vector<SWI_Pick> edge = {{0, 6, 500}, {0, 10, 100}, {0, 12, 400}, {0, 20, 450}, {0, 21, 460},
                                  {1, 12, 700}, {2, 14, 800}};
    const std::vector<SwiLocation> locations = {
        {1001, 0, 0, true, edge},                                      // 100 left out, ends kept
        {1002, 10, 0, true, {{0, 8, 300}, {0, 10, 290}, {1, 12, 500}}}, // two mode-0 picks: none
        {0, 20, 0, true, goodPicks()},
        {-5, 30, 0, true, goodPicks()},
        {1005, 40, 0, false, goodPicks()}, // no gather
    };
    const std::string path = writeProject(f, "p2", "Meters", locations);
    Recorder r;
    std::string result;
    runBatch(batchOptions(f, "p2"), &r, &result);
    EXPECT_NE(result, "Failed");
    const Parsed p = parse(path + "/inversions/run1");
    // 1002 has three picks but just two of mode 0, ids 0 and -5 are not positive and 1005 has no
    // gather, so none of them gets a record.
    EXPECT_EQ(p.ids, (std::vector<int64_t>{1001}));
    // 1001 first in id order among those that reached the inversion (ids 0, −5, 1005 also reach it).
    bool found = false;
    for (const auto& given : r.picks) {
        // Arrival order is not fixed, so the entry for 1001 is found by its first velocity, 500,
        // which no other location here uses. found then makes sure that it was met at all.
        if (given.empty() || given.front().m_velocity != 500)
            continue;
        found = true;
        std::vector<std::pair<int, double>> modeFreq;
        for (const auto& pick : given)
            modeFreq.emplace_back(pick.m_mode, pick.m_frequency);
        EXPECT_EQ(modeFreq, (std::vector<std::pair<int, double>>{{0, 6}, {0, 12}, {0, 20}, {1, 12}, {2, 14}}));
    }
    EXPECT_TRUE(found);
}

TEST(SwiInversionBatch, FeetProjectConvertsThicknessesAndDensity)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    writeProject(f, "p3", "Feet", {{1001, 0, 0, true, goodPicks(1000)}});
    auto o = batchOptions(f, "p3");
    o->value_put("m_le_total_thickness", "200");
    o->value_put("m_le_density", "2.2");
    Recorder r;
    runBatch(o, &r);
    ASSERT_EQ(r.thickness.size(), 1u);
    ASSERT_EQ(r.thickness[0].size(), 2u);
    // 200 feet over two layers is 100 feet each, or 30.48 m. The limits are half and one and a
    // half times that: 50 feet is 15.24 m and 150 feet is 45.72 m.
    EXPECT_NEAR(r.thickness[0][0], 30.48, 1e-3);
    EXPECT_NEAR(r.maxH[0], 45.72, 1e-3);
    EXPECT_NEAR(r.minH[0], 15.24, 1e-3);
    // The density of 2.2 reaches the inversion as 2200, once for each of the two layers and once
    // for the half-space.
    EXPECT_EQ(r.rho[0], (std::vector<double>{2200, 2200, 2200}));
    // Velocities are converted as well: the first pick is 1000 + 40 = 1040 feet per second, about
    // 317 in metres.
    EXPECT_NEAR(r.picks[0].front().m_velocity, 1040 / 3.2808, 1e-9);
    EXPECT_EQ(o->value_get("Units", ""), "Feet");
    EXPECT_DOUBLE_EQ(o->value_getDouble("Conversion", 0), 3.2808);

    // Layer counts outside the window's range are used as 1 and 10.
    for (const auto& [given, used] : {std::pair{"0", 1}, {"11", 10}}) {
        o->value_put("m_combo_layer_count", given);
        Recorder c;
        runBatch(o, &c);
        ASSERT_EQ(c.thickness.size(), 1u) << given;
        EXPECT_EQ(static_cast<int>(c.thickness[0].size()), used) << given;
    }
}

TEST(SwiInversionBatch, EmptyProjectsReplacementAndRefusals)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    const std::string path = writeProject(f, "p4", "Meters", {});
    // No recorder is needed, as there is nothing to invert. The file must still be written, with a
    // count of 0.
    runBatch(batchOptions(f, "p4"), nullptr);
    Parsed p = parse(path + "/inversions/run1");
    EXPECT_EQ(p.magic, 9283333);
    EXPECT_EQ(p.count, 0);

    // A second run of the same name replaces the file.
    writeProject(f, "p4", "Meters", {{1001, 0, 0, true, goodPicks()}});
    Recorder r;
    runBatch(batchOptions(f, "p4"), &r);
    p = parse(path + "/inversions/run1");
    EXPECT_EQ(p.count, 1);

    for (const std::string& bad : {std::string(""), std::string(".."), std::string("a/b"), std::string("a\tb")}) {
        auto o = batchOptions(f, "p4");
        o->value_put("analysis_name", bad);
        std::string result;
        runBatch(o, &r, &result);
        EXPECT_EQ(result, "Failed") << bad;
    }
    auto o = batchOptions(f, "p4");
    o->value_put("QuandorPath", f.root() + "/missing");
    // run2 has not been used before in this project, so the last check cannot be misled by a file
    // from an earlier run.
    o->value_put("analysis_name", "run2");
    std::string result;
    runBatch(o, &r, &result);
    EXPECT_EQ(result, "Failed");
    EXPECT_FALSE(fs::exists(path + "/inversions/run2"));
}
