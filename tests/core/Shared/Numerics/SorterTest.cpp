/*
 * Sorters over one, two and three keys are checked against hand-worked orders, seeded random lists
 * and each other. For the double keys, the two ordering predicates are first tested for
 * consistency on a small table of numbers, NaNs and nulls, then a long random list is sorted and
 * its neighbours compared. The integer sorter's quicksort is held against its bubblesort, its
 * check is fed unsorted entries, and a long run of equal keys is sorted on a thread with a small
 * stack. Random data comes from fixed seeds, so a failure repeats on the same library.
 */
#include "Shared/Numerics/IndexSorter_Double.h"
#include "Shared/Numerics/IndexSorter_Double_Double.h"
#include "Shared/Numerics/IndexSorter_Int64_Int64.h"
#include "Shared/Numerics/NaiveSort.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Entry = std::shared_ptr<IndexSorter_Double_Double_Entry>;

Entry entry(double k1, double k2, int64_t index)
{
    return std::make_shared<IndexSorter_Double_Double_Entry>(k1, k2, index);
}

// 0 numbers, 1 NaN key 1, 2 NaN key 2 only, 3 null: the rank class the orders must keep.
int rankClass(const Entry& e)
{
    if (!e)
        return 3;
    if (std::isnan(e->m_key1))
        return 1;
    return 0;
}

} // namespace

TEST(IndexSorter_Double_Double, OrdersAndStrictWeakOrder)
{
    IndexSorter_Double_Double s(0);
    // Key 1 ties, so key 2 decides: 2 before 5 puts index 1 first ascending, and index 0 first
    // descending.
    s.m_entries = {entry(1, 5, 0), entry(1, 2, 1)};
    s.sort(true);
    EXPECT_EQ(s.m_entries[0]->m_index, 1);
    s.sort(false);
    EXPECT_EQ(s.m_entries[0]->m_index, 0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN stands in key 1, in key 2 and in both, and null appears twice, so that distinct entries
    // of equal rank get compared too.
    const std::vector<Entry> table = {entry(1, 1, 0), entry(1, 2, 1), entry(2, 0, 2), entry(nan, 1, 3),
                                      entry(nan, nan, 4), entry(1, nan, 5), entry(-3, 7, 6), nullptr,
                                      nullptr, entry(nan, 0, 7)};
    for (auto predicate : {sortISDD_ascend, sortISDD_descend}) {
        for (const auto& a : table) {
            // std::sort needs a strict weak order, and one that breaks it is undefined behaviour
            // there. The first rule is that nothing comes before itself.
            EXPECT_FALSE(predicate(a, a));
            for (const auto& b : table) {
                if (predicate(a, b)) {
                    EXPECT_FALSE(predicate(b, a));
                }
                for (const auto& c : table) {
                    // Being equivalent must carry over as well. A bare < on doubles fails here:
                    // NaN would equal both 1 and 2, although 1 comes before 2.
                    const bool abEq = !predicate(a, b) && !predicate(b, a);
                    const bool bcEq = !predicate(b, c) && !predicate(c, b);
                    if (abEq && bcEq) {
                        EXPECT_TRUE(!predicate(a, c) && !predicate(c, a));
                    }
                    if (predicate(a, b) && predicate(b, c)) {
                        EXPECT_TRUE(predicate(a, c));
                    }
                }
            }
        }
    }

    std::mt19937 generator(5);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<double> key(-100, 100);
    for (bool ascending : {true, false}) {
        IndexSorter_Double_Double big(0);
        // About one entry in ten is null and one in ten has a NaN key 1. Rounding a tenth of the
        // key leaves at most 21 values, -10 to 10, so key 1 ties often and key 2 has to decide.
        for (int64_t i = 0; i < 10000; ++i) {
            const int kind = pick(generator);
            if (kind == 0)
                big.m_entries.push_back(nullptr);
            else if (kind == 1)
                big.m_entries.push_back(entry(nan, key(generator), i));
            else
                big.m_entries.push_back(entry(std::round(key(generator) / 10), key(generator), i));
        }
        big.sort(ascending);
        for (size_t i = 1; i < big.m_entries.size(); ++i) {
            const auto& a = big.m_entries[i - 1];
            const auto& b = big.m_entries[i];
            // Nulls follow NaN keys and NaN keys follow numbers in both directions; descending
            // does not bring them to the front.
            ASSERT_LE(rankClass(a), rankClass(b)) << i;
            if (rankClass(a) == 0 && rankClass(b) == 0) {
                if (ascending) {
                    ASSERT_TRUE(a->m_key1 < b->m_key1 || (a->m_key1 == b->m_key1 && a->m_key2 <= b->m_key2)) << i;
                } else {
                    ASSERT_TRUE(a->m_key1 > b->m_key1 || (a->m_key1 == b->m_key1 && a->m_key2 >= b->m_key2)) << i;
                }
            }
        }
    }

    IndexSorter_Double one(0);
    one.m_entries = {{2, 5}, {1, 9}, {2, 1}, {nan, 0}, {1, 3}};
    // Here false gives ascending keys, unlike the two-key sorter above. Equal keys go by the
    // second member, so key 1 yields 3, 9 and key 2 yields 1, 5, with NaN last.
    one.sort(false);
    const std::vector<int64_t> order = {3, 9, 1, 5, 0};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(one.m_entries[i].second, order[i]);
}

TEST(IndexSorter_Int64_Int64, QuicksortAndBubblesort)
{
    IndexSorter_Int64_Int64 three(1);
    EXPECT_EQ(three.m_length, 3u);
    // An argument of 1 gave three entries, so 3 is the first index out of range.
    Captured c = capture([&] { three.set(3, 1, 1, 1); });
    EXPECT_EQ(c.messages(), std::vector<std::string>{"bad index"});

    three.set(0, 5, 1, 10);
    three.set(1, 1, 1, 11); // the middle entry holds the smallest keys: it becomes the pivot
    three.set(2, 3, 9, 12);
    c = capture([&] { three.quicksort(false); });
    EXPECT_TRUE(c.out.empty());
    EXPECT_EQ(three.m_index, (std::vector<int64_t>{11, 12, 10}));

    IndexSorter_Int64_Int64 bad(2);
    bad.set(0, 7, 0, 0);
    bad.set(1, 3, 0, 1);
    bad.set(2, 9, 0, 2);
    // The message gives the position, its key and the next key: entry 0 holds 7 and is followed by
    // 3.
    c = capture([&] { bad.check(); });
    EXPECT_TRUE(c.printed("IndexSorter::check() ERROR Key1 0  7  3"));
    // Key 1 now ties at 7, which lets the check reach key 2, where 0 is followed by -1.
    bad.set(1, 7, -1, 1);
    c = capture([&] { bad.check(); });
    EXPECT_TRUE(c.printed("IndexSorter::check() ERROR Key 2 0  0  -1"));

    std::mt19937 generator(9);
    std::uniform_int_distribution<long> key(0, 20);
    IndexSorter_Int64_Int64 q(1000), b(1000);
    for (unsigned long e = 0; e < 1000; ++e) {
        const long k1 = key(generator), k2 = key(generator);
        q.set(e, k1, k2, static_cast<long>(e));
        b.set(e, k1, k2, static_cast<long>(e));
    }
    c = capture([&] {
        q.quicksort(true);
        b.bubblesort(false);
    });
    EXPECT_TRUE(c.out.empty());
    // Only the keys are compared. There are 21 * 21 = 441 possible pairs for 1000 entries, so some
    // pairs repeat, and the two algorithms may leave their indices in different orders.
    EXPECT_EQ(q.m_key1, b.m_key1);
    EXPECT_EQ(q.m_key2, b.m_key2);
    EXPECT_GT(q.m_partitionCount, 0u);
}

TEST(IndexSorter_Int64_Int64, EqualKeysOnASmallStack)
{
    // A run of equal keys partitions one entry at a time; the sort must not recurse that deep.
    struct Job {
        IndexSorter_Int64_Int64 sorter{20000};
        uint64_t partitions = 0;
    } job;
    for (unsigned long e = 0; e < 20000; ++e)
        job.sorter.set(e, 4, 4, static_cast<long>(e));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 256 KiB shared by 20000 nested calls would leave about 13 bytes for each, so recursion as
    // deep as the run overflows this stack.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* p) -> void* {
                      auto* j = static_cast<Job*>(p);
                      j->sorter.quicksort(false);
                      j->partitions = j->sorter.m_partitionCount;
                      return nullptr;
                  },
                  &job),
              0);
    // The join must come before the results are read, and before job, a local the thread works on
    // through a pointer, goes out of scope.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // 20000 - 1: each partition settles a single entry, which shows that the worst case was really
    // reached.
    EXPECT_EQ(job.partitions, 19999u);
    EXPECT_EQ(job.sorter.m_badIndexCount, 0u);
}

TEST(NaiveSort, KeepsTheListSorted)
{
    NaiveSort s;
    s.add(2, 0, 0, 100);
    s.add(1, 5, 0, 101);
    s.add(1, 2, 0, 102);
    ASSERT_EQ(s.m_elements.size(), 3u);
    EXPECT_EQ(s.m_elements[0]->m_payload, 102);
    EXPECT_EQ(s.m_elements[1]->m_payload, 101);
    EXPECT_EQ(s.m_elements[2]->m_payload, 100);
    // The first two keys tie with payload 102, so the third decides, and -1 goes before 0.
    s.add(1, 2, -1, 103);
    EXPECT_EQ(s.m_elements[0]->m_payload, 103);
}
