// Profile collections laid along the model grid or along drawn polylines, filled with the
// merge's traces and written to disk.

#include "Job/Stack/GenerateProfileUsingGrid.h"
#include "Job/Stack/GenerateProfileUsingLines.h"
#include "Job/Stack/ProfileGeneration.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Grids/ModelGrid.h"
#include "Stack/Profile.h"

#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobRunHere.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Runs the grid job and the polyline job on small merges and compares the folders, options and
// bins they leave on disk with numbers worked out here. A test first saves a grid into the merge
// through setGrid, then passes profileOptions to the job, which finds the merge by name and root;
// the grid has to be on disk before the run. Results are read back through Profile and
// options.store. The expected bin contents come from midpoints, which recomputes the trace
// positions without asking the job.
std::shared_ptr<DataStore> profileOptions(const std::string& root, const std::string& collection = "C")
{
    auto o = DataStore::instance();
    o->value_put("Merge_Name", "M");
    o->value_put("QuandorPath", root);
    o->value_put("ProfileCollectionName", collection);
    return o;
}

// Nodes lie 25 apart from the origin, so node i is at 25 i. The change reaches a job only through
// grid_save. A failed ASSERT here returns from this helper alone; the calling test goes on.
void setGrid(JobMerge& f, int nx, int ny)
{
    auto merge = f.open();
    ASSERT_TRUE(merge);
    merge->grid_get()->set(0, 0, 25, 0, nx, ny);
    capture([&] { merge->grid_save(); });
}

// The error_code overload yields no entries for a folder that does not exist, so a missing and an
// empty folder both give an empty set. The set also makes comparisons independent of directory
// order.
std::set<std::string> profilesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(folder, error))
        names.insert(e.path().filename().string());
    return names;
}

// The midpoints of JobMerge's traces: shot s at (100 + 200 s, 200), trace i at (30 (1 + s + i), 10).
std::vector<std::pair<double, double>> midpoints(int shots, int traces)
{
    std::vector<std::pair<double, double>> list;
    // Shot 1, trace 2: (300 + 120) / 2 = 210. Every y is (200 + 10) / 2 = 105.
    for (int s = 0; s < shots; ++s)
        for (int i = 0; i < traces; ++i)
            list.emplace_back((100.0 + 200.0 * s + 30.0 * (1 + s + i)) / 2, 105.0);
    return list;
}

} // namespace

TEST(ProfileGeneration, TimeAxisAndGridSteps)
{
    // 4000 / 4 gives 1000 samples, but 100 / 4 = 25 comes back as 50, and so does a range that
    // ends before it starts: 50 is the least count.
    EXPECT_EQ(ProfileGeneration::samplesPerTrace(0, 100, 4), 50);
    EXPECT_EQ(ProfileGeneration::samplesPerTrace(100, 50, 4), 50);
    EXPECT_EQ(ProfileGeneration::samplesPerTrace(0, 4000, 4), 1000);
    EXPECT_EQ(GenerateProfileUsingGrid::stepNodes(5000, 25), 200);
    // 200 / 1000 would be a step of zero nodes; the step is held at one or more.
    EXPECT_EQ(GenerateProfileUsingGrid::stepNodes(200, 1000), 1);

    // leSpacingX stays unset, which puts the first X-index profile at index 100. A grid of 101
    // nodes just reaches it; one of 100 ends at index 99 and gets no profile, yet the job still
    // succeeds.
    for (int nx : {101, 100}) {
        JobMerge f(3, 4, 20);
        setGrid(f, nx, 30);
        auto o = profileOptions(f.root);
        // 30000 / 25 is a step of 1200 nodes, far beyond the 30 rows, so no profile is laid in the
        // other direction.
        o->value_putInt32("leSpacingY", 30000);
        const JobRun run = runHere<GenerateProfileUsingGrid>(o);
        EXPECT_EQ(run.result, "") << run.out.out;
        const std::string collection = f.path() + "/ProfileCollections/C";
        EXPECT_EQ(profilesIn(collection).size(), nx == 101 ? 1u : 0u) << nx;
        if (nx == 101) {
            // The X-index profile at index 100 runs along x = 2500.
            auto options = QuandorFileSystem::singleton().dataStore_read(collection + "/Profile_1001/options.store");
            EXPECT_EQ(options->value_getDouble("StartX", -1), 2500.0);
            // The profile ends on the last of the 30 nodes, index 29, not at 30 * 25.
            EXPECT_EQ(options->value_getDouble("EndY", -1), 29 * 25.0);
            EXPECT_EQ(options->value_getInt32("m_samplesPerTrace", -1), 1000);
        }
    }
}

TEST(ProfileGeneration, GridProfilesNumberAroundExistingFoldersAndHoldTraces)
{
    JobMerge f(6, 5, 20);
    setGrid(f, 25, 8); // the merge refits grids of fewer than 200 nodes
    const std::string collection = f.path() + "/ProfileCollections/C";
    // Both folders count as taken although Profile_1001 is empty: the three new profiles get 1002,
    // 1004 and 1005, and what stands in 1003 must survive untouched.
    fs::create_directories(collection + "/Profile_1001");
    fs::create_directories(collection + "/Profile_1003");
    writeText(collection + "/Profile_1003/keep.txt", "mine");
    auto o = profileOptions(f.root);
    o->value_putInt32("leSpacingX", 200); // 8 nodes: profiles at i = 4, 12 and 20
    o->value_putInt32("leSpacingY", 30000);
    o->value_putDouble("leMaxTime", 100);
    const JobRun run = runHere<GenerateProfileUsingGrid>(o);
    EXPECT_EQ(run.result, "") << run.out.out;
    EXPECT_EQ(profilesIn(collection), (std::set<std::string>{"Profile_1001", "Profile_1002", "Profile_1003", "Profile_1004", "Profile_1005"}));
    EXPECT_EQ(profilesIn(collection + "/Profile_1003"), (std::set<std::string>{"keep.txt"}));
    EXPECT_EQ(readFile(collection + "/Profile_1003/keep.txt"), "mine");
    const auto bytes = readBytes(collection + "/Profile_1002/bins.data");
    // Must be an ASSERT: begin() + 4 below would run past the end of a shorter file.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4), (std::vector<unsigned char>{0x09, 0xcb, 0x4d, 0x00}));
    EXPECT_EQ(fileLines(collection + "/Profile_1002/path.csv").size(), 2u);
    EXPECT_TRUE(run.out.printed("GenerateProfileUsingGrid::run() iter->Row 0")) << run.out.out;

    // Each trace lies in the bin of its midpoint's nearest node, when the profile has it.
    for (const auto& [name, index] : {std::pair<std::string, int>{"Profile_1002", 4}, {"Profile_1004", 12}, {"Profile_1005", 20}}) {
        Profile profile(name, collection + "/" + name);
        // One bin for each of the 8 nodes along y.
        ASSERT_EQ(profile.m_bins.size(), 8u);
        EXPECT_EQ(profile.m_samplesPerTrace, 50);
        size_t expected = 0;
        // Adding 0.5 before the cast rounds to the nearest node: x = 95 gives 4.3, so node 4,
        // while x = 80 gives 3.7, so node 3. Index 4 expects two traces (x = 95 and 110), index 12
        // two (295 and 310) and index 20 none, so a profile without traces is still written with
        // its bins.
        for (const auto& [x, y] : midpoints(6, 5))
            expected += static_cast<int>(x / 25 + 0.5) == index && static_cast<int>(y / 25 + 0.5) < 8;
        size_t held = 0;
        for (const auto& bin : profile.m_bins)
            held += bin->m_traces.size();
        EXPECT_EQ(held, expected) << name;
    }
}

TEST(ProfileGeneration, LinesLayBinsAlongPolylines)
{
    JobMerge f(6, 5, 20);
    setGrid(f, 40, 20);
    // Layout of the buffer: the number of polylines, then for each its number of points followed
    // by x, y pairs. The order of the puts is the format.
    auto buffer = Buffer::instance(0);
    buffer->putInt32(2);
    buffer->putInt32(2);
    for (double v : {0.0, 105.0, 450.0, 105.0})
        buffer->putDouble(v);
    buffer->putInt32(1);
    buffer->putDouble(10);
    buffer->putDouble(10);
    auto o = profileOptions(f.root);
    o->buffer_put("Profiles", buffer);
    o->value_putDouble("m_le_bin_radius", 150);
    const JobRun run = runHere<GenerateProfileUsingLines>(o);
    EXPECT_EQ(run.result, "") << run.out.out;
    const std::string collection = f.path() + "/ProfileCollections/C";

    Profile line("Profile_1001", collection + "/Profile_1001");
    ASSERT_EQ(line.m_bins.size(), 3u);
    for (size_t b = 0; b < 3; ++b) {
        // Centres lie 200 apart from the first point: 0, 200 and 400. The next, 600, would pass
        // the end at 450.
        EXPECT_EQ(line.m_bins[b]->m_x, 200.0 * static_cast<double>(b));
        // A midpoint within the radius of two centres is in both bins.
        size_t expected = 0;
        // All midpoints share the line's y of 105, so only x decides. x = 95 is 95 from the first
        // centre and 105 from the second and counts in both. The three bins expect 5, 14 and 12
        // traces.
        for (const auto& [x, y] : midpoints(6, 5))
            expected += (x - 200.0 * b) * (x - 200.0 * b) + (y - 105) * (y - 105) < 150.0 * 150.0;
        EXPECT_EQ(line.m_bins[b]->m_traces.size(), expected) << b;
    }
    EXPECT_EQ(fileLines(collection + "/Profile_1001/path.csv"), (std::vector<std::string>{"0.000000,105.000000", "450.000000,105.000000"}));
    auto options = QuandorFileSystem::singleton().dataStore_read(collection + "/Profile_1001/options.store");
    // EndX is the last bin centre, whereas path.csv keeps the drawn end at 450.
    EXPECT_EQ(options->value_getDouble("EndX", -1), 400.0);

    // One point: a folder without bins and without path.
    EXPECT_TRUE(fs::exists(collection + "/Profile_1002/options.store"));
    EXPECT_FALSE(fs::exists(collection + "/Profile_1002/path.csv"));
    EXPECT_FALSE(QuandorFileSystem::singleton().dataStore_read(collection + "/Profile_1002/options.store")->value_exists("StartX"));

    // No polylines: every gather read, the range printed, nothing written.
    const JobRun empty = runHere<GenerateProfileUsingLines>(profileOptions(f.root, "E"));
    EXPECT_EQ(empty.result, "");
    EXPECT_EQ(profilesIn(f.path() + "/ProfileCollections/E").size(), 0u);
    EXPECT_EQ(empty.out.linesStartingWith("GenerateProfileUsingLines::run() iter->Row "), 1);
    // This prefix also matches the iter->Row line counted above, so just one other line is
    // printed.
    EXPECT_EQ(empty.out.linesStartingWith("GenerateProfileUsingLines::run() "), 2) << empty.out.out;

    // Refusals: a bad collection name, a merge that does not open.
    EXPECT_EQ(runHere<GenerateProfileUsingLines>(profileOptions(f.root, "../C")).result, "Failed");
    auto missing = profileOptions(f.root);
    missing->value_put("Merge_Name", "Nothing");
    EXPECT_EQ(runHere<GenerateProfileUsingGrid>(missing).result, "Failed");
    EXPECT_FALSE(fs::exists(f.root + "/Merges/Nothing"));
}
