/*
 * Drives two min-heaps, FibHeap with pointer handles and IndexedFibHeap with 32-bit ones, through
 * inserts, decrease-keys and pops, and checks what comes out. Insert yields a handle, and the
 * tests keep it beside the item's id and current key, because decreaseKey can only be addressed by
 * handle. A handle counts as usable until its item is popped, so the longer tests track live ids
 * and skip the popped ones. Two tests replay one fixed operation sequence and compare a hash of
 * the popped ids, which pins the order among equal keys.
 */
#include "VNS/FibHeap.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The heap orders by Time and writes the node's address into HeapHandle on insert, both in the
// caller's object and in the copy inside the node.
struct Item {
    double Time = 0.0;
    int32_t id = 0;
    FibHeap<Item>::FibNode* HeapHandle = nullptr;
};

} // namespace

TEST(FibHeap, TenInsertsComeOutAscendingAndOneNodeEmpties)
{
    FibHeap<Item> heap;
    // A permutation of 0 to 9, so the n-th pop must return exactly n.
    std::vector<double> keys = {7, 3, 9, 1, 4, 8, 2, 6, 0, 5};
    for (size_t n = 0; n < keys.size(); ++n) {
        Item it{keys[n], static_cast<int32_t>(n)};
        heap.insert(it);
        EXPECT_EQ(it.HeapHandle->Item.id, it.id);
        EXPECT_EQ(it.HeapHandle->Item.HeapHandle, it.HeapHandle);
    }
    EXPECT_EQ(heap.Count, 10);
    for (int expected = 0; expected < 10; ++expected)
        EXPECT_EQ(heap.extractMin().Time, expected);
    EXPECT_EQ(heap.Count, 0);
    EXPECT_EQ(heap.Min, nullptr);

    // A heap that has been emptied must accept a new node, and popping that lone node must clear
    // Min again.
    Item one{4.0, 1};
    heap.insert(one);
    EXPECT_EQ(heap.extractMin().id, 1);
    EXPECT_EQ(heap.Min, nullptr);
    EXPECT_EQ(heap.Count, 0);
}

TEST(FibHeap, EqualKeysAndDecreaseKeyRules)
{
    FibHeap<Item> heap;
    Item a{5.0, 1}, b{5.0, 2}, c{9.0, 3};
    heap.insert(a);
    heap.insert(b);
    EXPECT_EQ(heap.Min->Item.id, 1) << "an equal key does not replace Min";
    heap.insert(c);

    // Same key: accepted, nothing moves.
    Item same = c;
    auto captured = capture([&] { heap.decreaseKey(c.HeapHandle, same); });
    EXPECT_EQ(captured.out, "");
    EXPECT_EQ(heap.Min->Item.id, 1);

    // Greater key: refused with the message.
    Item greater = c;
    greater.Time = 20.0;
    captured = capture([&] { heap.decreaseKey(c.HeapHandle, greater); });
    EXPECT_EQ(captured.out, "new key is greater than current key\n");
    EXPECT_EQ(c.HeapHandle->Item.Time, 9.0);

    // The copy keeps c's id, so after the decrease Min can be recognised as item 3 under its new
    // key 1.0.
    Item lower = c;
    lower.Time = 1.0;
    heap.decreaseKey(c.HeapHandle, lower);
    EXPECT_EQ(heap.Min->Item.id, 3);
    EXPECT_EQ(heap.extractMin().id, 3);
    // Consolidation walks right from a, then b: of two equal roots the later one becomes the
    // parent, so b comes out first.
    EXPECT_EQ(heap.extractMin().id, 2);
    EXPECT_EQ(heap.extractMin().id, 1);
}

// Random inserts, decrease-keys and extract-mins against a binary heap with lazy deletion.
TEST(FibHeap, MatchesPriorityQueueOnRandomOperations)
{
    FibHeap<Item> heap;
    using Entry = std::pair<double, int32_t>;
    // std::greater turns the queue into a min-heap. It cannot lower a key, so a decrease pushes a
    // second entry and the old one stays behind until it surfaces.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> reference;
    std::vector<double> current;
    std::vector<FibHeap<Item>::FibNode*> handles;
    std::vector<bool> live;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> key(0.0, 1000.0);
    std::uniform_int_distribution<int> op(0, 9);

    int32_t extracted = 0;
    for (int step = 0; step < 100000; ++step) {
        const int o = op(rng);
        // An empty heap forces an insert whatever was drawn, so the extract branch can rely on a
        // live item being present.
        if (o < 4 || heap.Count == 0) {
            Item it{key(rng), static_cast<int32_t>(current.size())};
            heap.insert(it);
            current.push_back(it.Time);
            handles.push_back(it.HeapHandle);
            live.push_back(true);
            reference.emplace(it.Time, it.id);
        } else if (o < 7) {
            // Picks among all ids ever inserted, including popped ones, whose handles must not be
            // used any more.
            std::uniform_int_distribution<size_t> pick(0, current.size() - 1);
            const size_t id = pick(rng);
            if (!live[id])
                continue;
            // The factor is at most 1, so the new key never exceeds the current one and is not
            // refused.
            Item it{current[id] * std::uniform_real_distribution<double>(0.0, 1.0)(rng), static_cast<int32_t>(id)};
            heap.decreaseKey(handles[id], it);
            current[id] = it.Time;
            reference.emplace(it.Time, it.id);
        } else {
            // Drops entries that are popped or outdated. An item inserted at 800 and lowered to
            // 300 has two entries: the one at 300 matches current, and the one at 800 is discarded
            // here later. The loop ends because every live item has an entry with its current key.
            while (!live[static_cast<size_t>(reference.top().second)]
                   || reference.top().first != current[static_cast<size_t>(reference.top().second)])
                reference.pop();
            const Item got = heap.extractMin();
            // Compares the key only; the order of ids among equal keys is left to the hash tests.
            ASSERT_EQ(got.Time, reference.top().first) << "step " << step;
            live[static_cast<size_t>(got.id)] = false;
            reference.pop();
            ++extracted;
        }
    }
    EXPECT_GT(extracted, 10000);
    // The heap is destroyed with nodes (and child rings) still in it: the sanitizer build checks
    // that every node is freed.
    EXPECT_GT(heap.Count, 0);
}

// NaN keys (from a NaN slowness) must not break the structure: every node still comes out once.
TEST(FibHeap, NanKeysKeepTheStructureSound)
{
    FibHeap<Item> heap;
    // Sized once, so each item stays in place and keeps the handle that insert writes into it.
    std::vector<Item> items(200);
    for (int n = 0; n < 200; ++n) {
        items[n].Time = (n % 7 == 0) ? std::nan("") : 1000.0 - n;
        items[n].id = n;
        heap.insert(items[n]);
    }
    std::vector<int> seen(200, 0);
    for (int round = 0; round < 100; ++round) {
        const Item got = heap.extractMin();
        ++seen[got.id];
        // Each round starts one index later and strides by 13, so keys change all over the heap
        // between pops. Items already seen are skipped because their nodes have left the heap.
        for (int n = round; n < 200; n += 13) {
            if (seen[n])
                continue;
            Item lower = items[n];
            // Multiples of 5 drop to 1.0 and the rest are offered NaN, for which every ordering
            // comparison is false.
            lower.Time = (n % 5 == 0) ? 1.0 : std::nan("");
            heap.decreaseKey(items[n].HeapHandle, lower);
        }
    }
    while (heap.Count > 0)
        ++seen[heap.extractMin().id];
    for (int n = 0; n < 200; ++n)
        EXPECT_EQ(seen[n], 1) << n;
    EXPECT_EQ(heap.Min, nullptr);
}

TEST(FibHeap, PopOrderAmongEqualKeysKeepsItsBits)
{
    // A front-like sequence whose keys are whole numbers a few apart, so that most pops choose
    // among equal keys: the order of the popped items, as a hash, is the one the heap gave before
    // its nodes and consolidation were reworked. The fast-marching solvers rely on that order.
    uint64_t hash = 1469598103934665603ull;
    uint32_t state = 12345u;
    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every platform. The
    // shift drops the low 8 bits, which repeat with short periods in such a generator.
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    FibHeap<Item> heap;
    std::vector<FibHeap<Item>::FibNode*> handles;
    std::vector<double> key;
    std::vector<bool> live;
    double now = 0;
    int pops = 0;
    for (int step = 0; step < 200000; ++step) {
        const uint32_t u = next() % 100;
        if (u < 40 || heap.Count == 0) {
            Item it{now + static_cast<double>(next() % 8), static_cast<int32_t>(handles.size())};
            heap.insert(it);
            handles.push_back(it.HeapHandle);
            key.push_back(it.Time);
            live.push_back(true);
        } else if (u < 62) {
            const size_t id = next() % handles.size();
            if (!live[id])
                continue;
            // Live keys are never below now, since pops come out in ascending order. With now 10
            // and key 13 the remainder is taken by 4, giving a new key from 10 to 13, so the
            // decrease is never refused.
            const double k = now + static_cast<double>(next() % (1 + static_cast<uint32_t>(key[id] - now)));
            key[id] = k;
            heap.decreaseKey(handles[id], Item{k, static_cast<int32_t>(id)});
        } else {
            const Item top = heap.extractMin();
            // Guards the rule that the key draw above depends on: time never runs backwards.
            ASSERT_GE(top.Time, now);
            live[static_cast<size_t>(top.id)] = false;
            now = top.Time;
            ++pops;
            // Feeds the id in byte by byte, lowest first. Each multiplication mixes in what came
            // before, so swapping two popped ids changes the result.
            for (int b = 0; b < 4; ++b) {
                hash ^= (static_cast<uint32_t>(top.id) >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
    EXPECT_EQ(pops, 76233);
    EXPECT_EQ(hash, 9445112756534301035ull);
}

TEST(FibHeap, IndexedHeapPopsInTheSameOrder)
{
    // The sequence of PopOrderAmongEqualKeysKeepsItsBits on the heap with 32-bit nodes: the same
    // popped items in the same order, ties included, and its pool reused after a reset.
    for (int round = 0; round < 2; ++round) {
        uint64_t hash = 1469598103934665603ull;
        uint32_t state = 12345u;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        // Static, so the second round runs on the pool the first one filled. Items are still
        // queued when a round ends, hence the reset before each.
        static IndexedFibHeap heap;
        heap.reset();
        std::vector<uint32_t> handles;
        std::vector<double> key;
        std::vector<bool> live;
        double now = 0;
        int pops = 0;
        for (int step = 0; step < 200000; ++step) {
            const uint32_t u = next() % 100;
            if (u < 40 || heap.Count == 0) {
                // The draws must be made in the same number and order as in the pointer-heap test,
                // or the two sequences part and the shared hash no longer applies.
                const double k = now + static_cast<double>(next() % 8);
                handles.push_back(heap.insert(static_cast<uint32_t>(handles.size()), k));
                key.push_back(k);
                live.push_back(true);
            } else if (u < 62) {
                const size_t id = next() % handles.size();
                if (!live[id])
                    continue;
                const double k = now + static_cast<double>(next() % (1 + static_cast<uint32_t>(key[id] - now)));
                key[id] = k;
                heap.decreaseKey(handles[id], k);
            } else {
                // Only the id comes back, so the popped time is read from key, which therefore has
                // to follow every decrease.
                const uint32_t top = heap.extractMin();
                ASSERT_GE(key[top], now);
                live[top] = false;
                now = key[top];
                ++pops;
                for (int b = 0; b < 4; ++b) {
                    hash ^= (top >> (8 * b)) & 0xffu;
                    hash *= 1099511628211ull;
                }
            }
        }
        EXPECT_EQ(pops, 76233);
        EXPECT_EQ(hash, 9445112756534301035ull);
    }
    IndexedFibHeap heap;
    const auto a = heap.insert(7, 2.0);
    heap.insert(8, 3.0);
    // Had 5.0 been accepted, item 8 with key 3.0 would come out first; 7 before 8 shows that the
    // key stayed at 2.0.
    auto c = capture([&] { heap.decreaseKey(a, 5.0); });
    EXPECT_TRUE(c.out.find("new key is greater than current key") != std::string::npos);
    EXPECT_EQ(heap.extractMin(), 7u);
    EXPECT_EQ(heap.extractMin(), 8u);
    EXPECT_TRUE(heap.empty());
}
