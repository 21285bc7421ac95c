#include "Shared/Base/KeptScratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

using namespace Velmora;

namespace {

struct Work {
    int id = 0;
};

} // namespace

// Taken back in the reverse order of giving; a new object when none is kept; objects beyond the
// byte limit are not kept, and the room of a taken one is free again.
TEST(KeptScratch, KeepsUnderTheByteLimitAndGivesBackTheLastFirst)
{
    KeptScratch<Work> kept(100);
    auto fresh = kept.take();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->id, 0);
    EXPECT_EQ(kept.keptCount(), 0u);

    const struct {
        int id;
        size_t bytes;
        size_t keptAfter;
    } gives[] = {{1, 40, 1}, {2, 60, 2}, {3, 1, 2}, {4, 0, 3}};
    for (const auto& g : gives) {
        auto w = std::make_unique<Work>();
        w->id = g.id;
        kept.giveBack(std::move(w), g.bytes);
        EXPECT_EQ(kept.keptCount(), g.keptAfter) << "after " << g.id;
    }
    kept.giveBack(nullptr, 0);
    EXPECT_EQ(kept.keptCount(), 3u);

    EXPECT_EQ(kept.take()->id, 4);
    EXPECT_EQ(kept.take()->id, 2);
    // 60 bytes free again: one of 60 fits, then nothing more.
    auto w5 = std::make_unique<Work>();
    w5->id = 5;
    kept.giveBack(std::move(w5), 60);
    auto w6 = std::make_unique<Work>();
    w6->id = 6;
    kept.giveBack(std::move(w6), 1);
    EXPECT_EQ(kept.keptCount(), 2u);
    EXPECT_EQ(kept.take()->id, 5);
    EXPECT_EQ(kept.take()->id, 1);
    EXPECT_EQ(kept.take()->id, 0);

    // A single object over the limit is never kept.
    KeptScratch<Work> small(10);
    small.giveBack(std::make_unique<Work>(), 11);
    EXPECT_EQ(small.keptCount(), 0u);
    small.giveBack(std::make_unique<Work>(), 10);
    EXPECT_EQ(small.keptCount(), 1u);
    small.drop();
    EXPECT_EQ(small.keptCount(), 0u);
    small.giveBack(std::make_unique<Work>(), 10);
    EXPECT_EQ(small.keptCount(), 1u);
}

// Threads taking and giving back at once: every object given back is kept once (none lost or
// doubled), within the limit.
TEST(KeptScratch, ThreadsTakeAndGiveBackEachObjectOnce)
{
    KeptScratch<Work> kept(1000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&kept, t] {
            for (int round = 0; round < 200; ++round) {
                auto w = kept.take();
                if (w->id == 0)
                    w->id = t * 1000 + round + 1;
                kept.giveBack(std::move(w), 10);
            }
        });
    for (auto& t : threads)
        t.join();
    const size_t count = kept.keptCount();
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 8u);
    std::vector<int> ids;
    for (size_t k = 0; k < count; ++k)
        ids.push_back(kept.take()->id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(kept.take()->id, 0);
}
