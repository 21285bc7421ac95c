// Profile stacks of a collection: the deal of profiles to workers, and the stacks written for a
// collection laid along a polyline.

#include "Job/Stack/GenerateProfileStacks.h"
#include "Job/Stack/GenerateProfileUsingLines.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "Stack/Profile.h"

#include "JobMergeFixture.h"
#include "JobRunHere.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

// Checks how profile names are split among workers, then runs the whole chain on disk: a merge
// gets a grid and a velocity analysis, GenerateProfileUsingLines lays the collection, and
// GenerateProfileStacks stacks it. The order matters, since the stacks job is given only names and
// must find the velocity and the collection already saved. The outcome is read back through
// Profile, whose bins are the reference for the stack's header rows.
TEST(ProfileStacks, ProfilesAreDealtInTurn)
{
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("Profile_" + std::to_string(1001 + i));
    {
        // The braces end this override before the next one is made. Eight threads give seven
        // workers, one fewer; a single thread still gives one worker, not zero.
        ThreadOverride eight(8);
        EXPECT_EQ(GenerateProfileStacks::workerCount(), 7);
        std::vector<size_t> sizes;
        for (const auto& list : GenerateProfileStacks::deal(ten, 7))
            sizes.push_back(list.size());
        // Ten names over seven workers: one each, and the remaining three go to the first three
        // lists.
        EXPECT_EQ(sizes, (std::vector<size_t>{2, 2, 2, 1, 1, 1, 1}));
        const auto three = GenerateProfileStacks::deal({"a", "b", "c"}, 7);
        // Only lists that hold something are counted, as there are fewer names than workers.
        EXPECT_EQ(std::count_if(three.begin(), three.end(), [](const auto& l) { return !l.empty(); }), 3);
    }
    ThreadOverride one(1);
    EXPECT_EQ(GenerateProfileStacks::workerCount(), 1);
    // A lone worker gets every name in the original order.
    EXPECT_EQ(GenerateProfileStacks::deal(ten, 1)[0], ten);
}

TEST(ProfileStacks, StacksOfALineCollection)
{
    JobMerge f(6, 5, 40);
    {
        auto merge = f.open();
        ASSERT_TRUE(merge);
        // The merge is opened in a block of its own so that this handle is gone before the jobs
        // open the same merge by name; they see only what was saved here.
        merge->grid_get()->set(0, 0, 25, 0, 40, 20);
        capture([&] {
            merge->grid_save();
            merge->velocity_create("v", 0, 2, 40);
        });
    }
    auto buffer = Buffer::instance(0);
    buffer->putInt32(1);
    buffer->putInt32(2);
    for (double v : {0.0, 105.0, 450.0, 105.0})
        buffer->putDouble(v);
    auto lines = DataStore::instance();
    lines->value_put("Merge_Name", "M");
    lines->value_put("QuandorPath", f.root);
    lines->value_put("ProfileCollectionName", "C");
    lines->buffer_put("Profiles", buffer);
    lines->value_putDouble("m_le_bin_radius", 150);
    lines->value_putDouble("m_leDigi", 2);
    // Without a collection the stacks job has nothing to work on, so the test stops here if this
    // run fails.
    ASSERT_EQ(runHere<GenerateProfileUsingLines>(lines).result, "");

    auto o = DataStore::instance();
    o->value_put("Merge_Name", "M");
    o->value_put("QuandorPath", f.root);
    o->value_put("ProfileCollectionName", "C");
    o->value_put("Velocity", "v");
    const JobRun run = runHere<GenerateProfileStacks>(o);
    EXPECT_EQ(run.result, "") << run.out.out;
    const std::string path = f.path() + "/ProfileCollections/C/Profile_1001";
    Profile profile("Profile_1001", path);
    ASSERT_EQ(profile.m_bins.size(), 3u);
    // The options carry no leName, so the stack is stored under the name the job builds from its
    // defaults.
    ASSERT_TRUE(profile.stack_exists("prefix____NOSTATICS")) << run.out.out;
    auto stack = profile.stack_get("prefix____NOSTATICS");
    // The reference owns nothing; stack has to stay in scope for as long as header is used.
    Table& header = *stack->m_header;
    ASSERT_EQ(header.row_count(), 3u);
    // Header row b belongs to bin b, so both are read with the same index.
    for (size_t b = 0; b < 3; ++b) {
        // No offset window at the defaults: the fold is the bin's trace count.
        EXPECT_EQ(header.getInt32(b, static_cast<size_t>(header.column_index("Fold", DataType::Int32))),
                  static_cast<int32_t>(profile.m_bins[b]->m_traces.size()))
            << b;
        EXPECT_LE(header.getDouble(b, static_cast<size_t>(header.column_index("MinOffset", DataType::Float64))),
                  header.getDouble(b, static_cast<size_t>(header.column_index("MaxOffset", DataType::Float64))));
    }
    // A bin of one trace keeps its offset as both bounds and a zero stacked trace (stacks are
    // sums of two or more traces).
    auto data = stack->data_get("Stack");
    ASSERT_TRUE(data);
    for (size_t b = 0; b < 3; ++b) {
        const int32_t fold = header.getInt32(b, static_cast<size_t>(header.column_index("Fold", DataType::Int32)));
        float largest = 0;
        for (int32_t k = 0; k < data->m_length2; ++k)
            largest = std::max(largest, std::fabs(data->m_data[b][k]));
        if (fold <= 1) {
            EXPECT_EQ(largest, 0.0f) << b;
        }
    }

    // Refusals before any stack: a missing velocity analysis, a bad prefix, a missing collection.
    struct Case {
        std::string key, value;
    };
    // Each case changes one key in a clone of the options that have just succeeded, so a failure
    // can come only from that key.
    for (const Case& c : {Case{"Velocity", "../v"}, Case{"leName", "a/b"}, Case{"ProfileCollectionName", "None"}}) {
        auto bad = o->clone();
        bad->value_put(c.key, c.value);
        EXPECT_EQ(runHere<GenerateProfileStacks>(bad).result, "Failed") << c.key;
    }
}
