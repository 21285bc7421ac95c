// IndexSorter_Int64_Int64::quicksort on 10^7 entries with keys drawn as its test() draws them,
// beside std::sort of the same (key 1, key 2, index) triples in the same process (target:
// within 3 times); IndexSorter_Double_Double::sort of 10^6 entries beside std::sort on plain
// structs, reported.

#include "Shared/Numerics/IndexSorter_Double_Double.h"
#include "Shared/Numerics/IndexSorter_Int64_Int64.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

using namespace Velmora;

namespace {

// Compares two of the library's sorters with std::sort, both members of each pair drawing their
// keys from std::rand under one shared seed. Every iteration refills its data while the timer is
// paused, then resumes it just before the sort, so no iteration starts from the order the last one
// left. This constant sizes the two integer benchmarks; the double pair sorts 1000000 entries.
constexpr unsigned long kEntries = 10000000;

void Quicksort(benchmark::State& state)
{
    // Built once, outside the loop; the fill below overwrites entries 0 to kEntries - 1.
    IndexSorter_Int64_Int64 sorter(kEntries);
    for (auto _ : state) {
        state.PauseTiming();
        // Reseeding restarts the sequence, so all iterations sort the same keys.
        std::srand(1);
        for (unsigned long e = 0; e < kEntries; ++e)
            sorter.set(e, std::rand() % 10000, std::rand() % 10000, static_cast<long>(e));
        state.ResumeTiming();
        sorter.quicksort(false);
    }
}

void StdSortTriples(benchmark::State& state)
{
    std::vector<std::tuple<int64_t, int64_t, int64_t>> triples(kEntries);
    for (auto _ : state) {
        state.PauseTiming();
        std::srand(1);
        for (unsigned long e = 0; e < kEntries; ++e)
            triples[e] = {std::rand() % 10000, std::rand() % 10000, static_cast<int64_t>(e)};
        state.ResumeTiming();
        // The index takes no part in the comparison. Keys span 10^8 pairs for 10^7 entries, so
        // ties occur, and std::sort leaves tied triples in unspecified order.
        std::sort(triples.begin(), triples.end(), [](const auto& a, const auto& b) {
            return std::get<0>(a) < std::get<0>(b) || (std::get<0>(a) == std::get<0>(b) && std::get<1>(a) < std::get<1>(b));
        });
    }
}

void SortDoubleDouble(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Entries are appended, so a sorter kept across iterations would grow by a million each
        // time.
        IndexSorter_Double_Double sorter(0);
        std::srand(2);
        for (int64_t e = 0; e < 1000000; ++e)
            sorter.m_entries.push_back(std::make_shared<IndexSorter_Double_Double_Entry>(
                std::rand() % 10000, std::rand() % 10000, e));
        state.ResumeTiming();
        sorter.sort(true);
    }
}

void StdSortPlainStructs(benchmark::State& state)
{
    struct Plain {
        double key1, key2;
        int64_t index;
    };
    // Allocated once; the fill assigns in place.
    std::vector<Plain> plain(1000000);
    for (auto _ : state) {
        state.PauseTiming();
        std::srand(2);
        for (int64_t e = 0; e < 1000000; ++e)
            plain[static_cast<size_t>(e)] = {static_cast<double>(std::rand() % 10000),
                                             static_cast<double>(std::rand() % 10000), e};
        state.ResumeTiming();
        std::sort(plain.begin(), plain.end(), [](const Plain& a, const Plain& b) {
            return a.key1 < b.key1 || (a.key1 == b.key1 && a.key2 < b.key2);
        });
    }
}

} // namespace

// The fixed count bounds the run, since the paused refill costs real time that the timer does not
// see.
BENCHMARK(Quicksort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StdSortTriples)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SortDoubleDouble)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StdSortPlainStructs)->Unit(benchmark::kMillisecond)->Iterations(3);
